// Control declarations of the dialect: the "*%QDXFlags" block with its group
// line and UI opener, Boolean and popup blocks, ranges, job notes (in a block
// and stand-alone), special options and refused "*OpenUIQDX" blocks.
#include <cstdlib>
#include <cstring>
#include <new>

#include "CFBase.h"
#include "CString.h"
#include "KeywordTo_PPDControl.h"
#include "PPDStream.h"
#include "PPDXBooleanControl.h"
#include "PPDXControl.h"
#include "PPDXControls.h"
#include "PPDXElement.h"
#include "PPDXErrors.h"
#include "PPDXGroups.h"
#include "PPDXJobNote.h"
#include "PPDXPopupControl.h"
#include "PPDXRangeControl.h"
#include "PPDXSpecialOption.h"
#include "QDXPPD.h"

namespace {

constexpr size_t kLineSize = 511;
constexpr size_t kTokenSize = 256;
const char kFlagDelimiters[] = "|:\"";

bool Is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

bool IsOpener(const char* token) {
  return Is(token, "*OpenUI") || Is(token, "*QDOpenUI") || Is(token, "*BeginUI");
}

bool IsBlockEnd(const char* token) {
  return Is(token, "*CloseUI") || Is(token, "*QDCloseUI") || Is(token, "*CloseUIQDX") ||
         Is(token, "*EndUI");
}

bool StartsWith(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Job-note flag names in table order; a flag's bit is 1 << its index.
const char* const kJobNoteFlagNames[] = {
    "Alpha",     "Numeric",    "Decimal",      "Required", "Remembered", "Password",
    "AlwaysDisplay", "Resume", "Member",       "OnOfSwitch", "LengthReq", "SecPrint",
    "Command",   "Space",      "Negative",     "Encrypt",  "MultiSpace", "MultiComma",
    "LCD",       "Hyphen",     "TwoCharField", "NoComma",  "MinLength",
};
constexpr int kJobNoteFlagCount = sizeof(kJobNoteFlagNames) / sizeof(kJobNoteFlagNames[0]);

// Number of leading table flags the extension level allows.
int AllowedJobNoteFlags(_EXTENSIONS_SUPPORT_ level) {
  switch (level) {
    case 0:
      return 9;
    case 1:
      return 12;
    case 2:
      return 15;
    default:
      return kJobNoteFlagCount;
  }
}

// The minimum length that the characters after "MinLength" give: one digit
// its value, two digits their number; -1 for a first character that is no
// digit, -3 for a second one that is no digit, -2 for three or more.
long MinLengthFrom(const char* rest) {
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (!digit(rest[0])) return -1;
  size_t n = std::strlen(rest);
  if (n == 1) return rest[0] - '0';
  if (n > 2) return -2;
  if (!digit(rest[1])) return -3;
  return (rest[0] - '0') * 10 + (rest[1] - '0');
}

long DecimalLong(const char* text) { return std::strtol(text, nullptr, 10); }

}  // namespace

// ---------------------------------------------------------------------------
// "*%QDXFlags" and what follows it

PPDXErrorObj* QDXPPD::ParseControl(PPDStream& line) {
  char key[kTokenSize];
  if (!NextToken(line, key, " \t:", true) || key[0] == '\0') return NewError(16, "", false);
  if (FindShownControl(key)) return NewError(23, nullptr, false);

  PointerList flags;
  char word[kTokenSize];
  while (!line.AtEnd()) {
    if (NextToken(line, word, kFlagDelimiters, true) && word[0] != '\0') {
      flags.PushBack(new CString(word));
    }
  }

  PPDXErrorObj* result = nullptr;
  char next[kLineSize];
  if (ReadLine(next)) {
    PPDStream ns(next, static_cast<long>(std::strlen(next)));
    char token[kTokenSize];
    if (NextToken(ns, token, " \t:", true) && token[0] != '\0') {
      if (Is(token, "*%QDXGroup")) {
        result = ParseGroup(ns, key, flags);
      } else if (IsOpener(token)) {
        result = ParseOpenUI(ns, key, flags, nullptr);
      } else if (Is(token, "*OpenUIQDX")) {
        result = ParseOpenUIQDX(key, flags);
      } else {
        result = NewError(16, key, false);
      }
    }
  }
  // Flags that no control took over.
  ClearStringList(flags);
  return result;
}

PPDXErrorObj* QDXPPD::ParseGroup(PPDStream& line, const char* key, PointerList& flags) {
  char groupKey[kTokenSize];
  if (!NextToken(line, groupKey, " \t:", true) || groupKey[0] == '\0') {
    return NewError(5, "", false);
  }
  if (!Is(groupKey, key)) return nullptr;
  char name[kTokenSize];
  if (!NextToken(line, name, "/:", true) || name[0] == '\0') return nullptr;
  PPDXGroup* group = FindGroup(name);
  if (!group) group = FindAndCreateParent(name);

  char next[kLineSize];
  if (!ReadLine(next)) return nullptr;
  PPDStream ns(next, static_cast<long>(std::strlen(next)));
  char token[kTokenSize];
  if (!NextToken(ns, token, " \t:", true) || token[0] == '\0') return nullptr;

  if (Is(token, "*%QDXJobNote")) {
    return ParseJobNote(ns, key, flags, dynamic_cast<PPDXRollDown*>(group));
  }
  if (Is(token, "*%QDXRange") || Is(token, "*%QDXUnitRange")) {
    return ParseRange(ns, key, flags, group);
  }
  if (IsOpener(token)) return ParseOpenUI(ns, key, flags, group);
  if (Is(token, "*OpenUIQDX")) return ParseOpenUIQDX(key, flags);
  return NewError(5, groupKey, false);
}

PPDXErrorObj* QDXPPD::ParseOpenUI(PPDStream& line, const char* key, PointerList& flags,
                                  PPDXGroup* group) {
  char ownKey[kTokenSize];
  if (!NextToken(line, ownKey, "/:", true) || ownKey[0] == '\0') return NewError(8, key, false);
  char translation[kTokenSize];
  CFStringRef text = nullptr;
  if (NextToken(line, translation, ":", true)) text = Translate(translation);

  char kind[kTokenSize];
  if (!NextToken(line, kind, ";(;)", true)) kind[0] = '\0';
  PPDXErrorObj* result = nullptr;
  if (Is(kind, "Boolean")) {
    result = ParseBooleanControl(key, text, flags, group);
  } else if (Is(kind, "PickOne")) {
    result = ParsePopupControl(key, text, flags, group, false);
  } else if (Is(kind, "PickMany")) {
    result = ParsePopupControl(key, text, flags, group, true);
  } else {
    result = NewError(31, key, false);
  }
  if (text) CFRelease(text);
  return result;
}

PPDXErrorObj* QDXPPD::ParseOpenUIQDX(const char* key, PointerList& flags) {
  RecordError(NewError(34, key, false));
  char line[kLineSize];
  while (ReadLine(line)) {
    PPDStream ls(line, static_cast<long>(std::strlen(line)));
    char token[kTokenSize];
    if (NextToken(ls, token, " \t:", true) && Is(token, "*CloseUIQDX")) return nullptr;
  }
  return NewError(10, key, true);
}

// ---------------------------------------------------------------------------
// Boolean and popup blocks

namespace {

// An option line of a block: "<key> <option>/<translation>: <code>".
struct OptionToken {
  char option[kTokenSize];
  char translation[kTokenSize];
  bool hasTranslation;
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The trimmed text of [begin, end) into `out` (which holds kTokenSize bytes).
void CopyTrimmed(const char* begin, const char* end, char* out) {
  while (begin < end && IsBlank(*begin)) ++begin;
  while (end > begin && IsBlank(end[-1])) --end;
  std::memcpy(out, begin, size_t(end - begin));
  out[end - begin] = '\0';
}

// The token is split as the tokenizer would split it: the key up to the
// first blank, the option up to a slash, the translation after it. A token
// of a block line holds no colon, line end or NUL, and is trimmed already.
bool ReadOptionToken(PPDX&, const char* token, OptionToken& out) {
  const char* end = token + std::strlen(token);
  const char* p = token;
  while (p < end && !IsBlank(*p)) ++p;
  if (p == token) return false;  // no key
  if (p == end) return false;    // nothing after it
  const char* option = p + 1;
  if (option == end) return false;
  const char* slash = static_cast<const char*>(std::memchr(option, '/', size_t(end - option)));
  const char* optionEnd = slash ? slash : end;
  if (optionEnd == option) return false;
  CopyTrimmed(option, optionEnd, out.option);
  if (out.option[0] == '\0') return false;
  const char* translation = slash ? slash + 1 : end;
  out.hasTranslation = translation < end;
  CopyTrimmed(translation, end, out.translation);
  return true;
}

// How the walk over a Boolean or popup block ended.
enum class BlockEnd { kMarker, kEndOfFile, kStopped };

// Walks the lines of a Boolean or popup block, cut into tokens at colons.
// An end marker ends the block (any of the four ends any block);
// "*OrderDependency" and empty tokens are passed over; every other token is
// handed to `take` with the line's stream after it, and a false answer
// stops the walk. `read` gives the block's next line.
template <typename Read, typename Take>
BlockEnd WalkBlock(PPDX& doc, Read read, Take take) {
  char line[kLineSize];
  for (;;) {
    if (!read(line)) return BlockEnd::kEndOfFile;
    PPDStream ls(line, static_cast<long>(std::strlen(line)));
    char token[kTokenSize];
    while (!ls.AtEnd()) {
      if (!doc.NextToken(ls, token, ":", true) || token[0] == '\0') continue;
      if (IsBlockEnd(token)) return BlockEnd::kMarker;
      // The tokens after it are looked at too and normally match nothing.
      if (Is(token, "*OrderDependency")) continue;
      if (!take(token, ls)) return BlockEnd::kStopped;
    }
  }
}

}  // namespace

PPDXErrorObj* QDXPPD::ParseBooleanControl(const char* key, CFStringRef translation,
                                          PointerList& flags, PPDXGroup* group) {
  bool value = false, sawDefault = false;
  CString* trueText = nullptr;
  CString* falseText = nullptr;
  unsigned char* trueCode = nullptr;
  unsigned char* falseCode = nullptr;
  long trueLength = 0, falseLength = 0;
  auto discard = [&]() {
    delete trueText;
    delete falseText;
    std::free(trueCode);
    std::free(falseCode);
  };

  auto read = [this](char* line) { return ReadLine(line); };
  const BlockEnd end = WalkBlock(*this, read, [&](const char* token, PPDStream& ls) {
    if (StartsWith(token, "*Default")) {
      char word[kTokenSize];
      sawDefault = true;
      if (NextToken(ls, word, "/:", true) && Is(word, "True")) value = true;
      return true;
    }
    if (!StartsWith(token, key)) return true;
    OptionToken option;
    if (!ReadOptionToken(*this, token, option)) return true;
    unsigned char* code = nullptr;
    long length = 0;
    ReadCode(ls, code, length);
    const bool isTrue = Is(option.option, "True");
    if (!isTrue && !Is(option.option, "False")) {
      std::free(code);
      return false;  // any other option ends the block with error 9
    }
    CString*& text = isTrue ? trueText : falseText;
    unsigned char*& target = isTrue ? trueCode : falseCode;
    delete text;
    text = option.hasTranslation ? new CString(option.translation) : nullptr;
    std::free(target);
    target = code;
    (isTrue ? trueLength : falseLength) = length;
    return true;
  });
  if (end != BlockEnd::kMarker) {
    discard();
    return end == BlockEnd::kStopped ? NewError(9, key, false) : nullptr;
  }

  if (!sawDefault) RecordError(NewError(33, key, false));
  if (!group && !ParseOrphans()) {
    discard();
    return NewError(21, key, false);
  }
  PPDXBooleanControl* control = new (std::nothrow) PPDXBooleanControl(
      key, translation, flags, true, trueText, trueCode, trueLength, falseText, falseCode,
      falseLength, value);
  if (!control) {
    discard();
    return NewError(1, key, true);
  }
  flags.MakeEmpty();  // the control owns the words now
  SetupControl(group, control, true);
  mKeywordTable->insert(key, control);
  return nullptr;
}

PPDXErrorObj* QDXPPD::ParsePopupControl(const char* key, CFStringRef translation,
                                        PointerList& flags, PPDXGroup* group, bool pickMany) {
  PointerList items;
  CString* defaultKeyword = nullptr;
  auto discard = [&]() {
    PPDXPopupControl::DeleteChoices(items);
    delete defaultKeyword;
    defaultKeyword = nullptr;
  };
  auto setDefault = [&](const char* word) -> bool {
    if (defaultKeyword) return false;
    defaultKeyword = new CString(word);
    return true;
  };

  auto read = [this](char* line) { return ReadLine(line); };
  const BlockEnd end = WalkBlock(*this, read, [&](const char* token, PPDStream& ls) {
    char word[kTokenSize];
    if (Is(token, "*Default")) {
      if (!NextToken(ls, word, "/:", true) || !Is(word, key)) return true;
      if (!NextToken(ls, word, kFlagDelimiters, true) || word[0] == '\0') return true;
      return setDefault(word);  // a second default ends the block
    }
    if (StartsWith(token, "*Default")) {
      if (!NextToken(ls, word, "/:", true) || word[0] == '\0') return true;
      return setDefault(word);
    }
    if (!StartsWith(token, key)) return true;
    OptionToken option;
    if (!ReadOptionToken(*this, token, option)) return true;
    _PopupItem* item = new (std::nothrow) _PopupItem();
    if (!item) return true;
    item->mKeyword = new CString(option.option);
    item->mLocalName = option.hasTranslation ? Translate(option.translation) : nullptr;
    unsigned char* code = nullptr;
    long length = 0;
    ReadCode(ls, code, length);
    item->mCode = code;
    item->mCodeLength = static_cast<int32_t>(length);
    items.PushBack(item);
    return true;
  });
  // The end of the file inside the block and a second default both stop
  // the parse.
  if (end != BlockEnd::kMarker) {
    discard();
    return NewError(11, key, true);
  }

  if (!defaultKeyword) RecordError(NewError(33, key, false));
  if (!group && !ParseOrphans()) {
    discard();
    return NewError(21, key, false);
  }
  PPDXPopupControl* control = new (std::nothrow)
      PPDXPopupControl(key, translation, flags, true, pickMany, items, defaultKeyword);
  if (!control) {
    discard();
    return NewError(1, key, false);
  }
  flags.MakeEmpty();
  items.MakeEmpty();  // the control owns the choices and the default now
  SetupControl(group, control, true);
  mKeywordTable->insert(key, control);
  return nullptr;
}

// ---------------------------------------------------------------------------
// Ranges

PPDXErrorObj* QDXPPD::ParseRange(PPDStream& line, const char* key, PointerList& flags,
                                 PPDXGroup* group) {
  char found[kTokenSize];
  if (!NextToken(line, found, "/:", true)) found[0] = '\0';
  if (found[0] == '\0' || !Is(found, key)) return NewError(7, found, false);
  char translation[kTokenSize];
  if (!NextToken(line, translation, ":", false)) return nullptr;

  line.SkipWhiteSpace();
  char open = 0;
  if (!line.GetChar(open) || open != '(') return NewError(7, found, false);
  // The four numbers are what stands inside the parentheses; three numbers
  // followed by the code must not take a piece of the code as the fourth.
  char inside[kLineSize];
  size_t n = 0;
  char c = 0;
  bool closed = false;
  while (n < sizeof(inside) - 1 && line.GetChar(c)) {
    if (c == ')') {
      closed = true;
      break;
    }
    inside[n++] = c;
  }
  inside[n] = '\0';
  if (!closed) return NewError(7, found, false);
  PPDStream numberStream(inside, static_cast<long>(n));
  long numbers[4];
  for (long& number : numbers) {
    char word[kTokenSize];
    if (!NextToken(numberStream, word, ";(;)", true) || word[0] == '\0') {
      return NewError(7, found, false);
    }
    number = DecimalLong(word);
  }

  unsigned char* code = nullptr;
  long length = 0;
  ReadCode(line, code, length);
  if (!code) RecordError(NewError(35, key, false));
  if (!group && !ParseOrphans()) {
    std::free(code);
    return NewError(21, key, false);
  }
  CFStringRef text = Translate(translation);
  PPDXRangeControl* control = new (std::nothrow) PPDXRangeControl(
      key, text, flags, code, length, numbers[0], numbers[1], numbers[2], numbers[3], true);
  if (text) CFRelease(text);
  if (!control) {
    std::free(code);
    return NewError(1, key, false);
  }
  flags.MakeEmpty();
  SetupControl(group, control, true);
  mKeywordTable->insert(key, control);
  return nullptr;
}

// ---------------------------------------------------------------------------
// Job notes

PPDXErrorObj* QDXPPD::ParseJobNote(PPDStream& line) {
  PointerList none;
  return MakeJobNote(line, nullptr, none, nullptr, false);
}

PPDXErrorObj* QDXPPD::ParseJobNote(PPDStream& line, const char* key, PointerList& flags,
                                   PPDXGroup* group) {
  return MakeJobNote(line, key, flags, group, true);
}

PPDXErrorObj* QDXPPD::MakeJobNote(PPDStream& line, const char* blockKey, PointerList& flags,
                                  PPDXGroup* group, bool inBlock) {
  char key[kTokenSize];
  if (!NextToken(line, key, "/:", true) || key[0] == '\0') {
    return NewError(6, inBlock ? "" : nullptr, false);
  }
  if (inBlock && !Is(key, blockKey)) return NewError(6, key, false);
  char translation[kTokenSize];
  if (!NextToken(line, translation, ":", false)) return nullptr;

  char word[kTokenSize];
  if (!NextToken(line, word, kFlagDelimiters, true)) return nullptr;
  long maxLength = DecimalLong(word);
  long minLength = 0;
  uint32_t bits = 0;
  const int allowed = AllowedJobNoteFlags(GetExtensions());
  while (!line.AtEnd()) {
    if (!NextToken(line, word, kFlagDelimiters, true) || word[0] == '\0') continue;
    const char* name = word;
    if (inBlock && StartsWith(word, "MinLength") && word[9] != '\0') {
      minLength = MinLengthFrom(word + 9);
      name = "MinLength";
    }
    int index = -1;
    for (int i = 0; i < kJobNoteFlagCount; ++i) {
      if (Is(name, kJobNoteFlagNames[i])) {
        index = i;
        break;
      }
    }
    if (index < 0) continue;
    if (index >= allowed) return NewError(32, key, false);
    bits |= 1u << index;
  }

  // The next line may hold the note's default text or its code. It is only
  // taken when it does; any other line stays for the main loop, so a
  // declaration right after the note is not lost.
  CString* notes = nullptr;
  unsigned char* code = nullptr;
  long length = 0;
  char next[kLineSize];
  if (ReadLine(next)) {
    PPDStream ns(next, static_cast<long>(std::strlen(next)));
    char token[kTokenSize];
    bool taken = false;
    if (NextToken(ns, token, " \t:", true) && token[0] != '\0') {
      if (StartsWith(token, "*%Default")) {
        taken = true;
        char text[kTokenSize];
        if (NextToken(ns, text, kFlagDelimiters, true) && text[0] != '\0') notes = new CString(text);
      } else if (std::strlen(token) >= 2 && Is(token + 2, key + 1)) {
        taken = true;
        ReadCode(ns, code, length);
      }
    }
    if (!taken) UnreadLine(next);
  }

  CFStringRef text = Translate(translation);
  PPDXJobNote* note = new (std::nothrow)
      PPDXJobNote(key, text, flags, code, length, notes, mLanguageEncoding, true, maxLength,
                  static_cast<JobNoteFlag>(bits), minLength);
  if (text) CFRelease(text);
  if (!note) {
    delete notes;
    std::free(code);
    return NewError(1, key, false);
  }
  flags.MakeEmpty();
  PlaceJobNote(note, group);
  mKeywordTable->insert(key, note);
  return nullptr;
}

void QDXPPD::PlaceJobNote(PPDXControl* note, PPDXGroup* group) {
  if (!group) group = FindGroup("VPQDNotes");
  SetupControl(group, note, false);
}

// ---------------------------------------------------------------------------
// Special options

PPDXErrorObj* QDXPPD::ParseSpecialOption(PPDStream& line) {
  char key[kTokenSize];
  char value[kTokenSize];
  if (!NextToken(line, key, ":", true) || key[0] == '\0') return nullptr;
  if (!NextToken(line, value, "\n\r", true) || value[0] == '\0') return nullptr;
  PointerList none;
  CFStringRef name = Translate(key);
  PPDXSpecialOption* option =
      new (std::nothrow) PPDXSpecialOption(key, name, none, value, nullptr, 0, false);
  if (name) CFRelease(name);
  if (option) SetupControl(nullptr, option, false);
  return nullptr;
}

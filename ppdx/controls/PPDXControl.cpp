/*
 * Gives printer options their common state, record keeping and job output. A control starts either
 * from ready parts that it takes over or from a settings record, and Save adds the order, code and
 * flag items that the record constructor looks for. The flag words sit in an owned list walked by
 * one member cursor, so a lookup moves a walk in progress. Output is two-pass: the same function
 * first reports a size and then fills the caller's buffer, so both passes must agree to the byte.
 * Inject prepares code that GeneratePSOutputData can wrap as a feature block.
 */
#include "PPDXControl.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include <CoreFoundation.h>

#include "CString.h"
#include "PPDXTags.h"
#include "Settings.h"

using namespace PPDXTags;

const char* const kMacJobnote = "MacVJN";
const char* const kMacImgShift = "MacIS";
const char* const kSetup = "Setup";
const char* const kCommand = "Command";
const char* const kSpooler = "Spooler";

// Entries keep their leading asterisk, so a keyword must be passed in that form to match. The
// header fixes the array size: with fewer strings than kInvalidKeywordCount the rest would be null
// pointers, which ValidKeyword would hand to strcmp.
const char* const kInvalidKeywords[kInvalidKeywordCount] = {
    "*QDHueMaster",
    "*QD_PROP_COLORMODE",
    "*QD_PROP_HM_PURE_BLACK",
    "*QD_PROP_HM_OVER_PRINT",
    "*QD_PROP_HM_RGB_SEPARATION",
    "*QD_PROP_HM_SOURCE_PROFILES",
    "*QD_PROP_HM_SIMULATION",
    "*QD_PROP_HM_SPOTCOLORS",
    "*QD_PROP_HM_OUTPUT_PROFILE",
    "*QD_PROP_HM_SIM_SPEED",
    "*QD_PROP_HM_COLOR_SMART",
    "*QD_PROP_HM_GAMMA",
    "*QD_PROP_HM_WHITEPOINT",
    "*QD_PROP_HM_PHOSPHORS",
    "*QD_PROP_HM_CRD",
    "*QD_PROP_HM_CRD_IMAGES",
    "*QD_PROP_HM_CRD_GRAPHICS",
    "*QD_PROP_HM_CRD_TEXT",
    "*QD_PROP_HM_CRD_IMAGES_HT",
    "*QD_PROP_HM_CRD_GRAPHICS_HT",
    "*QD_PROP_HM_CRD_TEXT_HT",
    "*QD_LOCAL_PROP_FIRSTPAGESOURCE",
    "*QD_LOCAL_PROP_FIRSTPAGEMEDIA",
    "*QD_LOCAL_PROP_BACKPAGESOURCE",
    "*QD_LOCAL_PROP_BACKPAGEMEDIA",
    "*QD_PROP_WATERMARK_FIRSTPAGEONLY",
    "*QD_PROP_WATERMARK_FOREGROUND",
    "*QD_PROP_WATERMARK_OUTLINE",
    "*QD_PROP_WATERMARK",
    "*QD_PROP_LOCAL_QDLANDSCAPE",
};

namespace {

constexpr char kBeginFeature[] = "%%BeginFeature: ";
constexpr char kEndFeature[] = "%%EndFeature\n";
// sizeof also counts the terminating NUL, which must not reach the job, hence the minus one.
constexpr long kBeginFeatureLength = sizeof(kBeginFeature) - 1;  // 16
constexpr long kEndFeatureLength = sizeof(kEndFeature) - 1;      // 13

// Folds ASCII letters only and ignores the locale, so bytes above 127 in binary code compare by
// their exact value.
inline unsigned char AsciiLower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

// Whether the placeholder "<" keyword ">" starts at code[at], letters
// compared without regard to case.
bool PlaceholderAt(const unsigned char* code, long codeLength, long at, const char* keyword, long keywordLength) {
  // The code has no NUL to stop at, so the whole placeholder must fit before a byte is read. The
  // 7-letter keyword "*Notes1" needs 9 bytes: in a block of 20, the last possible start is 11.
  if (at + keywordLength + 2 > codeLength) return false;
  // The closing bracket must follow the keyword directly, which keeps "<*Notes10>" from matching
  // the keyword "*Notes1".
  if (code[at] != '<' || code[at + keywordLength + 1] != '>') return false;
  for (long i = 0; i < keywordLength; ++i) {
    if (AsciiLower(code[at + 1 + i]) != AsciiLower(static_cast<unsigned char>(keyword[i]))) return false;
  }
  return true;
}

// The value as it must appear inside a PostScript string.
long EscapedLength(const char* value) {
  // Must count the same characters that WriteEscaped escapes, since Inject sizes its block with
  // this. "a(b)" has 4 characters and gives 6.
  long n = 0;
  for (const char* p = value; *p; ++p) n += (*p == '\\' || *p == '(' || *p == ')') ? 2 : 1;
  return n;
}

// Returns the position after the last byte written and adds no NUL. The caller provides room for
// EscapedLength bytes.
unsigned char* WriteEscaped(unsigned char* out, const char* value) {
  for (const char* p = value; *p; ++p) {
    if (*p == '\\' || *p == '(' || *p == ')') *out++ = '\\';
    *out++ = static_cast<unsigned char>(*p);
  }
  return out;
}

}  // namespace

// ---- helpers -------------------------------------------------------------

namespace PPDXControlUtil {

unsigned char* CopyBytes(const unsigned char* bytes, long length) {
  if (!bytes || length <= 0) return nullptr;
  unsigned char* copy = static_cast<unsigned char*>(malloc(static_cast<size_t>(length)));
  if (copy) memcpy(copy, bytes, static_cast<size_t>(length));
  return copy;
}

// On failure `bytes` and `length` keep their values, so callers can rely on the defaults they set
// before. On success the pointer is overwritten without being freed, so pass one that owns
// nothing.
bool GetBytes(Settings& settings, uint32_t tag, long id, unsigned char*& bytes, int32_t& length) {
  long size = 0;
  // The call without a buffer only asks for the size. Sizes above INT32_MAX are refused because
  // the length is handed back in 32 bits.
  if (settings.Get(tag, id, nullptr, size, false) != 0 || size <= 0 || size > INT32_MAX) return false;
  unsigned char* block = static_cast<unsigned char*>(malloc(static_cast<size_t>(size)));
  if (!block) return false;
  // `read` goes in as the room available and comes back as the size read; a difference counts as
  // failure, so a partly filled block never gets out.
  long read = size;
  if (settings.Get(tag, id, block, read, false) != 0 || read != size) {
    free(block);
    return false;
  }
  bytes = block;
  length = static_cast<int32_t>(size);
  return true;
}

OSStatus AddBytes(Settings& settings, uint32_t tag, long id, const unsigned char* bytes, long length) {
  return settings.Add(tag, id, const_cast<unsigned char*>(bytes), length);
}

OSStatus AddFixed32(Settings& settings, uint32_t tag, long id, uint32_t value) {
  return PPDXAddFixed32(settings, tag, id, value);
}

OSStatus AddText(Settings& settings, uint32_t tag, long id, const char* text) {
  // Nothing to add counts as success, so a chain of saves carries on; an empty text simply leaves
  // no item in the record.
  if (!text || !*text) return 0;
  return PPDXAddText(settings, tag, id, text);
}

OSStatus AddMarker(Settings& settings, uint32_t tag, long id) { return PPDXAddMarker(settings, tag, id); }

CFStringRef NewCFString(const char* text) {
  // The caller owns the new string. It can be null when the bytes are not valid in the system
  // encoding.
  return CFStringCreateWithCString(nullptr, text ? text : "", CFStringGetSystemEncoding());
}

}  // namespace PPDXControlUtil

// ---- construction --------------------------------------------------------

PPDXControl::PPDXControl() : mFlagCursor(mFlags.End()) {}

// The cursor is initialised from mFlags, which relies on the header declaring mFlags before
// mFlagCursor.
PPDXControl::PPDXControl(const char* keyword, CFStringRef translation, PointerList& flags, unsigned char* code,
                         const long& codeLength, const bool& visible)
    : PPDXElement(keyword, translation, visible), mFlagCursor(mFlags.End()) {
  mFlags.TakeAll(flags);
  mCode = code;
  // A length outside 1 to INT32_MAX becomes 0, so output treats the control as having no code. The
  // pointer is still kept, and the destructor frees it.
  mCodeLength = (code && codeLength > 0 && codeLength <= INT32_MAX) ? static_cast<int32_t>(codeLength) : 0;
}

// Missing items are no error here: order stays 0, the code stays null with length 0 and the flag
// list stays empty.
PPDXControl::PPDXControl(Settings& settings, const long& id)
    : PPDXElement(settings, id), mFlagCursor(mFlags.End()) {
  int16_t order = 0;
  if (PPDXGetFixed16(settings, kOrderTag, id, order) == noErr) mOrder = order;
  PPDXControlUtil::GetBytes(settings, kPostScriptTag, id, mCode, mCodeLength);

  CString* text = GetSettingsString(settings, kControlFlagsTag, id);
  if (text) {
    const char* p = *text;
    // Splits text such as "Setup|Command|" at the bars. After the closing bar `p` points at the
    // NUL, which ends the loop without producing an empty word.
    while (p && *p) {
      const char* bar = strchr(p, '|');
      size_t n = bar ? static_cast<size_t>(bar - p) : strlen(p);
      if (n > 0) {
        // The word ends at a bar, not at a NUL, so it is copied and terminated before a CString is
        // made from it. If memory runs out, this word is dropped and the split goes on.
        char* word = static_cast<char*>(malloc(n + 1));
        if (word) {
          memcpy(word, p, n);
          word[n] = '\0';
          CString* flag = new (std::nothrow) CString(word);
          if (flag) mFlags.PushBack(flag);
          free(word);
        }
      }
      p = bar ? bar + 1 : nullptr;
    }
    delete text;
  }
}

PPDXControl::~PPDXControl() {
  while (!mFlags.Empty()) {
    // The list stores untyped pointers; without the cast to CString no destructor would run and
    // the text would leak.
    delete static_cast<CString*>(const_cast<void*>(mFlags.Back()));
    mFlags.PopBack();
  }
  free(mCode);
}

// ---- flags ---------------------------------------------------------------

bool PPDXControl::ValidKeyword(const char* keyword) {
  if (!keyword) return false;
  for (const char* invalid : kInvalidKeywords) {
    if (strcmp(keyword, invalid) == 0) return false;
  }
  return true;
}

// Sets the cursor even when the list is empty, so a following NextString sees the end and returns
// null. The returned string still belongs to the list.
CString* PPDXControl::FirstString(PointerListItr& cursor, PointerList& list) {
  cursor = list.Begin();
  if (cursor == list.End()) return nullptr;
  return static_cast<CString*>(const_cast<void*>(*cursor));
}

CString* PPDXControl::NextString(PointerListItr& cursor, PointerList& list) {
  // Checked before the increment, so repeated calls after the last string keep returning null
  // instead of stepping past the end.
  if (cursor == list.End() || cursor.Node() == nullptr) return nullptr;
  ++cursor;
  if (cursor == list.End()) return nullptr;
  return static_cast<CString*>(const_cast<void*>(*cursor));
}

const char* PPDXControl::FirstControlFlag() {
  CString* word = FirstString(mFlagCursor, mFlags);
  return word ? static_cast<const char*>(*word) : nullptr;
}

const char* PPDXControl::NextControlFlag() {
  CString* word = NextString(mFlagCursor, mFlags);
  return word ? static_cast<const char*>(*word) : nullptr;
}

// Starts from the first word each time, and on a match leaves the cursor on it. Calling this, or
// IsSetup and its siblings, inside a First/Next walk therefore changes where the walk continues.
bool PPDXControl::FindControlFlag(const char* word) {
  if (!word) return false;
  for (const char* flag = FirstControlFlag(); flag; flag = NextControlFlag()) {
    if (strcmp(flag, word) == 0) return true;
  }
  return false;
}

// ---- output --------------------------------------------------------------

long PPDXControl::PostScript(unsigned char* out) {
  if (out && mCode && mCodeLength > 0) memcpy(out, mCode, static_cast<size_t>(mCodeLength));
  return mCodeLength;
}

long PPDXControl::GeneratePSOutputData(unsigned char* out, const unsigned char* code, const long& codeLength,
                                       const char* value, bool wrap) {
  const char* keyword = Keyword();
  const long k = keyword ? static_cast<long>(strlen(keyword)) : 0;
  const long v = value ? static_cast<long>(strlen(value)) : 0;
  const bool hasCode = code && codeLength > 0;
  // Without code the body is one line feed, so even an unwrapped call returns 1, not 0.
  const long body = hasCode ? codeLength : 1;
  // Keyword "*Duplex" (7), value "None" (4) and 10 bytes of code give 16 + 7 + 1 + 4 + 1 + 10 + 13
  // = 52.
  const long total = wrap ? kBeginFeatureLength + k + 1 + v + 1 + body + kEndFeatureLength : body;
  if (!out) return total;

  // From here on exactly `total` bytes are written and no NUL. Line breaks in the value are
  // swapped one for one with spaces, so the length counted above still holds.
  unsigned char* p = out;
  if (wrap) {
    memcpy(p, kBeginFeature, kBeginFeatureLength);
    p += kBeginFeatureLength;
    if (k) memcpy(p, keyword, static_cast<size_t>(k));
    p += k;
    *p++ = ' ';
    // The value sits on a comment line: a line break in it would end the
    // comment and let the rest run as PostScript.
    for (long i = 0; i < v; ++i) *p++ = (value[i] == '\n' || value[i] == '\r') ? ' ' : value[i];
    *p++ = '\n';
  }
  if (hasCode) {
    memcpy(p, code, static_cast<size_t>(codeLength));
    p += codeLength;
  } else {
    *p++ = '\n';
  }
  if (wrap) memcpy(p, kEndFeature, kEndFeatureLength);
  return total;
}

long PPDXControl::Inject(const char* keyword, const unsigned char* code, long codeLength, const char* value,
                         unsigned char*& result) {
  result = nullptr;
  // Missing code is treated as empty: the result is then a block holding just the NUL, with 0
  // returned, and not a null pointer.
  if (!code || codeLength < 0) codeLength = 0;
  if (!value) value = "";
  // A length of 0 turns replacement off; otherwise an empty keyword would match a plain "<>" in
  // the code.
  const long k = (keyword && *keyword) ? static_cast<long>(strlen(keyword)) : 0;
  const long escaped = EscapedLength(value);

  // First the length, then the bytes: every byte that is not part of a
  // placeholder, high ones included, is kept.
  long n = 0;
  // With keyword "*Notes1" and value "a(b", the 11 bytes "(<*Notes1>)" count as 1 + 4 + 1 = 6.
  for (long i = 0; i < codeLength;) {
    if (k && PlaceholderAt(code, codeLength, i, keyword, k)) {
      n += escaped;
      i += k + 2;
    } else {
      ++n;
      ++i;
    }
  }
  unsigned char* block = static_cast<unsigned char*>(malloc(static_cast<size_t>(n) + 1));
  if (!block) return 0;
  unsigned char* p = block;
  // Must take the same decisions as the counting loop, or the writes would overrun the block. The
  // inserted value is not scanned again, so a value containing the placeholder is not expanded a
  // second time.
  for (long i = 0; i < codeLength;) {
    if (k && PlaceholderAt(code, codeLength, i, keyword, k)) {
      p = WriteEscaped(p, value);
      i += k + 2;
    } else {
      *p++ = code[i++];
    }
  }
  *p = '\0';
  result = block;
  return n;
}

// ---- persistence ---------------------------------------------------------

OSStatus PPDXControl::Save(Settings& settings, const long& id) {
  // The base items go first. The first failure ends the save, and items added before it stay in
  // the record.
  OSStatus status = PPDXElement::Save(settings, id);
  if (status != 0) return status;
  int16_t order = mOrder;
  status = settings.Add(kOrderTag, id, &order, sizeof order);
  if (status != 0) return status;
  if (mCode && mCodeLength > 0) {
    status = PPDXControlUtil::AddBytes(settings, kPostScriptTag, id, mCode, mCodeLength);
    if (status != 0) return status;
  }
  if (!mFlags.Empty()) {
    std::string text;
    // Each word is followed by a bar: "Setup" and "Command" become the 14 bytes "Setup|Command|".
    // A word that itself contained a bar would come back as two.
    for (PointerListItr it = mFlags.Begin(); it != mFlags.End(); ++it) {
      const CString* word = static_cast<const CString*>(*it);
      if (!word || word->Empty()) continue;
      text += static_cast<const char*>(*word);
      text += '|';
    }
    // A list holding only null or empty words yields no text, and then no flag item is added.
    if (!text.empty()) {
      status = PPDXControlUtil::AddBytes(settings, kControlFlagsTag, id,
                                         reinterpret_cast<const unsigned char*>(text.data()),
                                         static_cast<long>(text.size()));
      if (status != 0) return status;
    }
  }
  return 0;
}

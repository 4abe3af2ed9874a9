// The dialect document: construction and assembly around the parse, the main
// loop with its header test and keyword dispatch, and the lines that declare
// the hierarchy (pages, group names, parents, shortcuts).
#include "QDXPPD.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "CFBase.h"
#include "CString.h"
#include "Constraints.h"
#include "FileMac.h"
#include "KeywordTo_PPDControl.h"
#include "PPDStream.h"
#include "PPDXControl.h"
#include "PPDXControls.h"
#include "PPDXElement.h"
#include "PPDXErrors.h"
#include "PPDXGroups.h"
#include "PPDXShortcuts.h"
#include "TextConverter.h"

namespace {

// Sizes of the parser's fixed buffers: a line as the file stream delivers it
// (up to two joined 255-byte halves and the NUL), and a token.
constexpr size_t kLineSize = 511;
constexpr size_t kTokenSize = 256;

const char kFlagDelimiters[] = "|:\"";

}  // namespace

// The file stream of a parse, with two additions: a line can be put back so
// that a handler may look at the next line without taking it, and a line the
// stream cannot deliver whole (longer than 255 characters) ends the input for
// good and is remembered so the document can report it. Every reader of the
// parse, the base's string readers included, goes through GetLine here.
class QDXPPD::ParseLineSource : public PPDFileStream {
 public:
  explicit ParseLineSource(PPDFile* file) : PPDFileStream(file, true) {}

  bool GetLine(char* line) override {
    if (mPending) {
      mPending = false;
      std::memcpy(line, mPendingText.c_str(), mPendingText.size() + 1);
      return true;
    }
    line[0] = '\0';
    if (mEnded) return false;
    if (PPDFileStream::GetLine(line)) return true;
    // The stream gives false at the end of the file, for a last line without
    // a line break, for a line too long for it, and after a failed read; a
    // failed read leaves it bad, and only a too-long line leaves bytes
    // behind it.
    mEnded = true;
    if (Bad()) {
      mReadFailed = true;
      line[0] = '\0';
      return false;
    }
    char rest;
    if (GetChar(rest)) {
      mTooLong = true;
      PPDStream piece(line, static_cast<long>(std::strlen(line)));
      char keyword[kTokenSize];
      const char* delimiters = " \t:";
      size_t n = 0;
      char c;
      while (n < kTokenSize - 1 && piece.GetChar(c) && std::strchr(delimiters, c) == nullptr) {
        keyword[n++] = c;
      }
      keyword[n] = '\0';
      mTooLongKeyword = keyword;
    }
    line[0] = '\0';
    return false;
  }

  void PutBack(const char* line) {
    mPendingText = line;
    mPending = true;
  }

  bool TooLong() const { return mTooLong; }
  bool ReadFailed() const { return mReadFailed; }
  const char* TooLongKeyword() const { return mTooLongKeyword.c_str(); }

 private:
  bool mPending = false;
  std::string mPendingText;
  bool mEnded = false;
  bool mTooLong = false;
  bool mReadFailed = false;
  std::string mTooLongKeyword;
};

// ---------------------------------------------------------------------------
// GroupName

GroupName::GroupName(const char* name, CFStringRef translation, bool visible)
    : mName(new CString(name ? name : "")),
      mTranslation(translation ? static_cast<CFStringRef>(CFRetain(translation)) : nullptr),
      mVisible(visible) {}

GroupName::~GroupName() {
  delete mName;
  if (mTranslation) CFRelease(mTranslation);
}

// ---------------------------------------------------------------------------
// Construction and destruction

QDXPPD::QDXPPD(CFURLRef ppd, const _PARSE_OPTIONS_& options, CFArrayRef names)
    : PPDX(ppd, names), mParseOptions(options) {
  if (mValidPrinterName) Build();
}

QDXPPD::QDXPPD(const FSSpec& ppd, const _PARSE_OPTIONS_& options, CFArrayRef names)
    : PPDX(ppd, names), mParseOptions(options) {
  if (mValidPrinterName) Build();
}

QDXPPD::QDXPPD(const _PARSE_OPTIONS_& options) : PPDX(), mParseOptions(options) { Build(); }

QDXPPD::~QDXPPD() {
  DeleteConstraintMaps();
  delete mKeywordTable;
  mKeywordTable = nullptr;
  delete mRequires;
  mRequires = nullptr;

  DiscardModel();  // every element, whatever the caller's display mode
  delete mQDFileVersion;
  delete mQDVersion;
  ClearGroupNameList();
  ClearStringList(mShortcutNames);
}

void QDXPPD::Build() {
  mProperties = new PPDXProperties();
  mGroups = new PPDXGroups();
  mControls = new PPDXControls();
  // Each document interns its constraint texts in a pool of its own, so that
  // another document's destruction cannot take them away.
  mConstraintStrings = ConstraintStringPool::Create();
  mKeywordTable = new KeywordTo_PPDControl();
  mConstraints = new ConstraintForest();
  mRequires = new ConstraintForest();
  if (!mPPDFile) return;

  Parse();

  if (mProperties->Empty()) RecordError(NewError(25, nullptr, false));
  if (mGroups->Empty()) RecordError(NewError(26, nullptr, false));
  if (mControls->Empty()) RecordError(NewError(27, nullptr, false));
}

void QDXPPD::DeleteConstraintMaps() {
  delete mConstraints;
  mConstraints = nullptr;
  if (mConstraintStrings) mConstraintStrings->Release();
  mConstraintStrings = nullptr;
}

// ---------------------------------------------------------------------------
// Small helpers

PPDXErrorObj* QDXPPD::NewError(short code, const char* keyword, bool fatal) {
  if (keyword == nullptr) return new PPDXErrorObj(code, fatal);
  return new PPDXErrorObj(code, CString(keyword), fatal);
}

void QDXPPD::RecordError(PPDXErrorObj* error) {
  if (!error) return;
  if (mErrors) {
    mErrors->Add(error);
  } else {
    delete error;
  }
}

bool QDXPPD::ReadLine(char* line) {
  if (mSource) return mSource->GetLine(line);
  line[0] = '\0';
  return false;
}

void QDXPPD::UnreadLine(const char* line) {
  if (mSource) mSource->PutBack(line);
}

CFStringRef QDXPPD::Translate(const char* text) const {
  if (!mTextConverter || !text) return nullptr;
  return mTextConverter->ConvertToCFString(text);
}

void QDXPPD::ReadCode(PPDStream& line, unsigned char*& code, long& length) {
  code = nullptr;
  length = 0;
  // One buffer for every block of the parse: it grows to the longest code
  // once instead of for each block.
  std::string& text = mCodeBuffer;
  if (GetPostscriptString(line, text) == 0 || text.empty()) return;
  code = static_cast<unsigned char*>(std::malloc(text.size()));
  if (!code) return;
  std::memcpy(code, text.data(), text.size());
  length = static_cast<long>(text.size());
}

void QDXPPD::ClearStringList(PointerList& list) {
  for (PointerListItr it = list.Begin(); it != list.End(); ++it) {
    delete static_cast<CString*>(const_cast<void*>(*it));
  }
  list.MakeEmpty();
}

void QDXPPD::ClearGroupNameList() {
  for (PointerListItr it = mGroupNames.Begin(); it != mGroupNames.End(); ++it) {
    delete static_cast<GroupName*>(const_cast<void*>(*it));
  }
  mGroupNames.MakeEmpty();
  mGroupNameIndex.clear();
}

// ---------------------------------------------------------------------------
// Lookups of the parse

PPDXGroup* QDXPPD::FindGroup(const char* name) {
  if (!name || !mGroups) return nullptr;
  if (!mIndexed) return mGroups->Find(name, true);
  auto found = mGroupIndex.find(name);
  return found == mGroupIndex.end() ? nullptr : found->second;
}

PPDXProperty* QDXPPD::FindPage(const char* name) {
  if (!name || !mProperties) return nullptr;
  if (!mIndexed) return mProperties->Find(name, true);
  auto found = mPageIndex.find(name);
  return found == mPageIndex.end() ? nullptr : found->second;
}

PPDXControl* QDXPPD::FindShownControl(const char* keyword) {
  if (!keyword || !mControls) return nullptr;
  if (!mIndexed) {
    CNTL_TYPE type = kNoControlType;
    return mControls->Find(keyword, type, true);
  }
  auto found = mControlIndex.find(keyword);
  return found == mControlIndex.end() ? nullptr : found->second;
}

void QDXPPD::AddGroup(PPDXGroup* group) {
  mGroups->Add(group);
  if (mIndexed && group->Keyword()) mGroupIndex.emplace(group->Keyword(), group);
}

void QDXPPD::AddPage(PPDXProperty* page) {
  mProperties->Add(page);
  if (mIndexed && page->Keyword()) mPageIndex.emplace(page->Keyword(), page);
}

void QDXPPD::AddControl(PPDXControl* control) {
  mControls->Add(control);
  // Controls are placed before they are added, so whether the mode shows
  // this one is settled now.
  if (mIndexed && control->Keyword() && control->OkayToDisplay(Options())) {
    mControlIndex.emplace(control->Keyword(), control);
  }
}

void QDXPPD::ClearIndexes() {
  mIndexed = false;
  mGroupIndex.clear();
  mPageIndex.clear();
  mControlIndex.clear();
}

const char* QDXPPD::DialectFileVersion() const {
  return mQDFileVersion ? static_cast<const char*>(*mQDFileVersion) : nullptr;
}

const char* QDXPPD::DialectVersion() const {
  return mQDVersion ? static_cast<const char*>(*mQDVersion) : nullptr;
}

bool QDXPPD::GetFileSpec(FSSpec& out) const {
  if (!mPPDFile) return false;
  mPPDFile->getFileInfo(&out);
  return true;
}

bool QDXPPD::operator==(const QDXPPD& other) const {
  if (!mPPDFile || !other.mPPDFile) return false;
  short volumeA = 0, volumeB = 0;
  long dirA = 0, dirB = 0;
  char nameA[64] = {0}, nameB[64] = {0};
  mPPDFile->getFileInfo(&volumeA, &dirA, nameA);
  other.mPPDFile->getFileInfo(&volumeB, &dirB, nameB);
  if (volumeA != volumeB || dirA != dirB || std::strcmp(nameA, nameB) != 0) return false;
  const char* a = PCFileName();
  const char* b = other.PCFileName();
  if (!a || !b) return a == b;
  return std::strcmp(a, b) == 0;
}

// ---------------------------------------------------------------------------
// Main loop

void QDXPPD::Parse() {
  if (!mProperties || !mGroups || !mControls) {
    // Without its containers nothing can be placed; going on would only
    // dereference them.
    RecordError(NewError(1, nullptr, true));
    return;
  }
  if (!mPPDFile) {
    mKeywordTable->EndInsertion();
    return;
  }

  ParseLineSource stream(mPPDFile);
  if (stream.Bad()) {
    RecordError(NewError(18, nullptr, true));
    mKeywordTable->EndInsertion();
    return;
  }
  mSource = &stream;
  SetLineSource(&stream);
  // The lists are empty when a parse starts, so the indexes start complete.
  mIndexed = true;

  PPDXErrorObj* headerError = nullptr;
  char token[kTokenSize];
  if (NextToken(stream, token, " \t:", true)) headerError = TestPPDFile(stream, token);

  char line[kLineSize];
  while (headerError == nullptr && ReadLine(line)) {
    PPDStream ls(line, static_cast<long>(std::strlen(line)));
    char keyword[kTokenSize];
    if (!NextToken(ls, keyword, " \t:", true) || keyword[0] == '\0') continue;

    PPDXErrorObj* error = nullptr;
    // Every dialect keyword begins "*%QD"; the rest of the file's keywords
    // go to the header reader after one look.
    if (std::strncmp(keyword, "*%QD", 4) != 0) {
      error = std::strcmp(keyword, "*UIConstraints") == 0 ? ParseUIConstraint(ls, false)
                                                          : ParsePSKeywords(ls, keyword);
    } else if (std::strcmp(keyword, "*%QDXUIConstraints") == 0) {
      error = ParseUIConstraint(ls, false);
    } else if (std::strcmp(keyword, "*%QDXUIRequires") == 0) {
      error = ParseUIConstraint(ls, true);
    } else if (std::strcmp(keyword, "*%QDXPropPage") == 0) {
      error = ParsePropertyPage(ls);
    } else if (std::strcmp(keyword, "*%QDXGroupName") == 0) {
      error = ParseGroupName(ls);
    } else if (std::strcmp(keyword, "*%QDXParent") == 0) {
      error = ParseParent(ls);
    } else if (std::strcmp(keyword, "*%QDXFlags") == 0) {
      error = ParseControl(ls);
    } else if (std::strcmp(keyword, "*%QDShortcut") == 0) {
      error = ParseShortcut(ls);
    } else if (std::strcmp(keyword, "*%QDXSpecialOption") == 0) {
      error = ParseSpecialOption(ls);
    } else if (std::strcmp(keyword, "*%QDXJobNote") == 0) {
      error = ParseJobNote(ls);
    } else {
      error = ParsePSKeywords(ls, keyword);
    }
    if (error) {
      bool stop = error->IsFatal() || mAllErrorsFatal;
      RecordError(error);
      if (stop) break;
    }
  }

  // A line the stream could not deliver whole ends the parse; say so, so
  // the document does not pass as complete.
  if (stream.TooLong()) {
    const char* keyword = stream.TooLongKeyword();
    RecordError(NewError(18, keyword[0] ? keyword : nullptr, true));
  }
  // So does a file that could not be read to its end.
  if (stream.ReadFailed()) RecordError(NewError(18, nullptr, true));

  // Both take their pending names off as they finish.
  ResolveShortcuts();
  CollectOrphanGroups();
  SetLineSource(nullptr);
  mSource = nullptr;
  ClearIndexes();
  RecordError(headerError);
  mKeywordTable->EndInsertion();
}

namespace {

// Reads the header keywords of a file as the base of a parsed document
// does, so that each text is exactly what the parse keeps.
class HeaderTexts : public PPDX {
 public:
  void Parse() override {}
  const char* Name() const { return PCFileName(); }
  const char* Version() const { return FileVersion(); }
};

bool SameText(const char* a, const char* b) { return std::strcmp(a ? a : "", b ? b : "") == 0; }

// The header test: the first token and the version that follows it.
bool IsHeader(PPDX& reader, PPDStream& stream, const char* firstToken) {
  if (!firstToken || std::strcmp(firstToken, "*PPD-Adobe") != 0) return false;
  char version[kTokenSize];
  return reader.GetQuotedString(stream, version, kTokenSize) > 0 && std::strcmp(version, "4.3") == 0;
}

}  // namespace

bool QDXPPD::HeaderMatchesFile(PPDFile& file) {
  ParseLineSource stream(&file);
  if (stream.Bad()) return false;
  HeaderTexts header;
  header.SetLineSource(&stream);
  // The steps of the main loop that reach these two keywords: the header
  // line (a failed test parses nothing), then every line up to one the
  // stream cannot deliver, each keyword's value read by the same reader
  // (which may take following lines), the last value kept.
  char token[kTokenSize];
  bool headerGood = true;
  if (header.NextToken(stream, token, " \t:", true)) headerGood = IsHeader(header, stream, token);
  char line[kLineSize];
  while (headerGood && stream.GetLine(line)) {
    // The keyword begins the line (a blank would end it empty): any other
    // line is passed over without being tokenized.
    if (line[0] != '*' || (std::strncmp(line, "*PCFileName", 11) != 0 && std::strncmp(line, "*FileVersion", 12) != 0))
      continue;
    PPDStream ls(line, static_cast<long>(std::strlen(line)));
    char keyword[kTokenSize];
    if (!header.NextToken(ls, keyword, " \t:", true)) continue;
    if (std::strcmp(keyword, "*PCFileName") == 0 || std::strcmp(keyword, "*FileVersion") == 0)
      header.ParsePSKeywords(ls, keyword);
  }
  header.SetLineSource(nullptr);
  if (stream.ReadFailed()) return false;
  return SameText(header.Name(), PCFileName()) && SameText(header.Version(), FileVersion());
}

PPDXErrorObj* QDXPPD::TestPPDFile(PPDStream& stream, const char* firstToken) {
  if (!IsHeader(*this, stream, firstToken)) return NewError(28, nullptr, true);
  SetValidPPD(true);
  return nullptr;
}

PPDXErrorObj* QDXPPD::ParsePSKeywords(PPDStream& line, const char* keyword) {
  // The four keywords of this level begin "*%", "*O" or "*C".
  if (!keyword || keyword[0] != '*' || (keyword[1] != '%' && keyword[1] != 'O' && keyword[1] != 'C'))
    return PPDX::ParsePSKeywords(line, keyword);
  char text[kTokenSize];
  if (std::strcmp(keyword, "*%QDFileVersion") == 0 || std::strcmp(keyword, "*%QDVersion") == 0) {
    if (!NextToken(line, text, "\n\r", true)) text[0] = '\0';
    CString*& target =
        std::strcmp(keyword, "*%QDFileVersion") == 0 ? mQDFileVersion : mQDVersion;
    delete target;
    target = new CString(text);
    return nullptr;
  }
  if (std::strcmp(keyword, "*OpenGroup") == 0) {
    if (!NextToken(line, text, "/:", true) || std::strcmp(text, "InstallableOptions") != 0) {
      return nullptr;
    }
    mInstallableOptions = true;
    if (!mInstallableRollDown && mGroups) {
      char translation[kTokenSize];
      CFStringRef name = nullptr;
      if (NextToken(line, translation, "/:", false)) name = Translate(translation);
      mInstallableRollDown = new PPDXRollDown("InstallableOptions", name, true);
      if (name) CFRelease(name);
      AddGroup(mInstallableRollDown);
    }
    return nullptr;
  }
  if (std::strcmp(keyword, "*CloseGroup") == 0) {
    if (NextToken(line, text, "/:", true) && std::strcmp(text, "InstallableOptions") == 0) {
      mInstallableOptions = false;
    }
    return nullptr;
  }
  return PPDX::ParsePSKeywords(line, keyword);
}

// ---------------------------------------------------------------------------
// Pages, group names and parents

namespace {

// Calls `take` with every non-empty word of the rest of `s`, split at the
// delimiters. Each call of the tokenizer consumes at least one character, so
// the walk ends with the stream; an empty piece between two delimiters does
// not end it early.
template <typename Take>
void ForEachWord(PPDX& doc, PPDStream& s, const char* delimiters, Take take) {
  char word[kTokenSize];
  while (!s.AtEnd()) {
    if (!doc.NextToken(s, word, delimiters, true)) continue;
    if (word[0] != '\0') take(word);
  }
}

}  // namespace

PPDXErrorObj* QDXPPD::ParsePropertyPage(PPDStream& line) {
  char name[kTokenSize];
  if (!NextToken(line, name, "/:", true) || name[0] == '\0') return NewError(4, nullptr, false);
  if (FindPage(name)) return NewError(23, nullptr, false);
  char translation[kTokenSize];
  if (!NextToken(line, translation, ":", false)) return nullptr;

  bool visible = false, showInPrintProp = true, showInApp = true;
  ForEachWord(*this, line, kFlagDelimiters, [&](const char* word) {
    if (std::strcmp(word, "True") == 0) visible = true;
    else if (std::strcmp(word, "App") == 0) showInPrintProp = false;
    else if (std::strcmp(word, "Prop") == 0) showInApp = false;
  });
  if (!visible && !ParseHidden()) return nullptr;

  CFStringRef text = Translate(translation);
  AddPage(new PPDXProperty(name, text, visible, showInPrintProp, showInApp));
  if (text) CFRelease(text);
  return nullptr;
}

PPDXErrorObj* QDXPPD::ParseGroupName(PPDStream& line) {
  char name[kTokenSize];
  if (!NextToken(line, name, "/:", true) || name[0] == '\0') return NewError(12, "", false);
  if (FindGroup(name)) return NewError(23, name, false);
  char translation[kTokenSize];
  if (!NextToken(line, translation, ":", false)) return nullptr;

  bool visible = false;
  ForEachWord(*this, line, kFlagDelimiters, [&](const char* word) {
    if (std::strcmp(word, "True") == 0) visible = true;
  });
  if (!visible && !ParseHidden()) return nullptr;

  CFStringRef text = Translate(translation);
  AddGroupNameToList(name, text, visible);
  if (text) CFRelease(text);
  return nullptr;
}

void QDXPPD::AddGroupNameToList(const char* name, CFStringRef translation, bool visible) {
  if (!mGroups || !name) return;
  if (FindGroup(name)) return;
  if (mProperties && FindPage(name)) return;
  GroupName* declared = new GroupName(name, translation, visible);
  mGroupNames.PushBack(declared);
  mGroupNameIndex.emplace(name, declared);  // the first record of a name stays the one found
}

GroupName* QDXPPD::FindGroupNameFromList(const char* name) {
  if (!name) return nullptr;
  auto found = mGroupNameIndex.find(name);
  return found == mGroupNameIndex.end() ? nullptr : found->second;
}

PPDXErrorObj* QDXPPD::ParseParent(PPDStream& line) {
  char child[kTokenSize];
  if (!NextToken(line, child, "/:", true) || child[0] == '\0') return NewError(15, nullptr, false);
  char parent[kTokenSize];
  if (!NextToken(line, parent, "/:", true) || parent[0] == '\0') return NewError(15, child, false);

  enum { kNone, kScrollPane, kRollDown } kind = kNone;
  bool visible = false;
  ForEachWord(*this, line, kFlagDelimiters, [&](const char* word) {
    if (std::strcmp(word, "True") == 0) visible = true;
    else if (std::strcmp(word, "Scrollpane") == 0) kind = kScrollPane;
    else if (std::strcmp(word, "Rolldown") == 0) kind = kRollDown;
  });
  if (kind == kNone) return nullptr;
  if (!visible && !ParseHidden()) return nullptr;
  GroupName* declared = FindGroupNameFromList(child);
  if (!declared) return nullptr;

  if (kind == kScrollPane) {
    PPDXProperty* page = FindPage(parent);
    if (!page) return NewError(14, parent, false);
    PPDXScrollPane* pane = new PPDXScrollPane(*declared->mName, declared->mTranslation, visible);
    pane->SetParent(page);
    page->SetScrollDown(pane);
    AddGroup(pane);
    return nullptr;
  }
  PPDXScrollPane* pane = dynamic_cast<PPDXScrollPane*>(FindGroup(parent));
  if (!pane) return NewError(14, parent, false);
  PPDXRollDown* rollDown = new PPDXRollDown(*declared->mName, declared->mTranslation, visible);
  rollDown->SetParent(pane);
  if (pane->RollDowns()) pane->RollDowns()->Add(rollDown);
  AddGroup(rollDown);
  return nullptr;
}

PPDXGroup* QDXPPD::FindAndCreateParent(const char* name) {
  if (!mGroups) return nullptr;
  GroupName* declared = FindGroupNameFromList(name);
  if (!declared) return nullptr;
  if (PPDXGroup* existing = FindGroup(name)) return existing;
  PPDXGroup* group = new PPDXGroup(*declared->mName, declared->mTranslation, declared->mVisible);
  AddGroup(group);
  return group;
}

void QDXPPD::CollectOrphanGroups() {
  if (ParseOrphans() && mGroups) {
    for (PointerListItr it = mGroupNames.Begin(); it != mGroupNames.End(); ++it) {
      GroupName* g = static_cast<GroupName*>(const_cast<void*>(*it));
      if (!g || !g->mName || FindGroup(*g->mName)) continue;
      AddGroup(new PPDXGroup(*g->mName, g->mTranslation, g->mVisible));
    }
  }
  ClearGroupNameList();
}

// ---------------------------------------------------------------------------
// Placing controls

void QDXPPD::SetupControl(PPDXGroup* group, PPDXControl* control, bool report) {
  if (!control || !mControls) return;
  if (!group) {
    if (mInstallableOptions && mInstallableRollDown) {
      group = mInstallableRollDown;
    } else if (!ParseOrphans()) {
      AddControl(control);
      return;
    }
  }
  if (PPDXRollDown* rollDown = dynamic_cast<PPDXRollDown*>(group)) {
    if (rollDown->Controls()) {
      control->SetParent(rollDown);
      rollDown->Controls()->Add(control);
    }
    AddControl(control);
    return;
  }
  if (report) RecordError(NewError(29, control->Keyword(), false));
  AddControl(control);
}

// ---------------------------------------------------------------------------
// Shortcuts

PPDXErrorObj* QDXPPD::ParseShortcut(PPDStream& line) {
  char text[kTokenSize];
  if (!NextToken(line, text, "\n\r", true) || text[0] == '\0') return nullptr;
  if (!PPDXControl::ValidKeyword(text)) return NewError(19, text, false);
  mShortcutNames.PushBack(new CString(text));
  return nullptr;
}

void QDXPPD::ResolveShortcuts() {
  if (!mControls) return;
  PointerList found;
  for (PointerListItr it = mShortcutNames.Begin(); it != mShortcutNames.End(); ++it) {
    const CString* name = static_cast<const CString*>(*it);
    if (!name) continue;
    PPDXControl* control = FindShownControl(*name);
    if (control) {
      found.PushBack(control);
    } else {
      RecordError(NewError(19, *name, false));
    }
  }
  delete mShortcuts;
  mShortcuts = new PPDXShortcuts(found);
  ClearStringList(mShortcutNames);
}

/*
 * Turns numeric parser error codes into error objects carrying readable text, and keeps those
 * objects in a list that callers walk. Constructing an error with a code looks its text up at once
 * in the indexed string list, so the object holds its own copy from then on. A process that relies
 * on the built-in table must therefore register it before it creates its first error. A walk
 * starts with First and goes on with Next until null, both moving the list's one cursor.
 */
#include "PPDXErrors.h"

#include <ResourceFiles.h>
#include <Resources.h>

#include <iterator>
#include <string>
#include <vector>

namespace {

// One description per error code; the index in the string list is the code.
// Codes the parser does not use have no text.
const char* const kDescriptions[] = {
    /* 1 */ "The document could not be set up, or an object for this line could not be made.",
    /* 2 */ "",
    /* 3 */ "",
    /* 4 */ "A property page line has no name.",
    /* 5 */ "A group line is malformed, or the line after it opens nothing a group may precede.",
    /* 6 */ "A job note line lacks its keyword, or names a keyword other than its block's.",
    /* 7 */ "A range line is malformed.",
    /* 8 */ "A UI opener lacks its option keyword.",
    /* 9 */ "A Boolean option is neither True nor False.",
    /* 10 */ "A block opened by *OpenUIQDX is not closed before the end of the file.",
    /* 11 */ "A second default, or the end of the file, inside a PickOne or PickMany block.",
    /* 12 */ "A group name line has no name.",
    /* 13 */ "",
    /* 14 */ "A parent line names a parent that is missing or of the wrong kind.",
    /* 15 */ "A parent line names a child or parent that is missing.",
    /* 16 */ "A flags line lacks its keyword, or is not followed by a group line or a UI opener.",
    /* 17 */ "",
    /* 18 */ "The PPD file cannot be read.",
    /* 19 */ "A shortcut names a reserved keyword or a keyword without a control.",
    /* 20 */ "",
    /* 21 */ "A control belongs to no group.",
    /* 22 */ "",
    /* 23 */ "A keyword is used twice (page, group name or control).",
    /* 24 */ "",
    /* 25 */ "The document has no property pages.",
    /* 26 */ "The document has no groups.",
    /* 27 */ "The document has no controls.",
    /* 28 */ "The file does not begin with *PPD-Adobe and version 4.3.",
    /* 29 */ "A control has no roll-down to hold it.",
    /* 30 */ "",
    /* 31 */ "A UI opener's type is missing or is not Boolean, PickOne or PickMany.",
    /* 32 */ "A job note flag is above the supported extension level.",
    /* 33 */ "A control has no default.",
    /* 34 */ "A block opened by *OpenUIQDX was skipped.",
    /* 35 */ "A range has no PostScript code.",
    /* 36 */ "A constraint line lacks its second keyword.",
};

}  // namespace

CError::CError() : mCode(0), mFatal(false) {}

CError::CError(const short& code, const CString& description, const bool& fatal)
    : mCode(code), mDescription(description), mFatal(fatal) {}

const char* CError::Description() const { return mDescription.Empty() ? nullptr : static_cast<const char*>(mDescription); }

PPDXErrorObj::PPDXErrorObj() = default;

PPDXErrorObj::PPDXErrorObj(const short& code, const CString& keyword, const bool& fatal)
    : CError(code, CString(), fatal), mKeyword(keyword) {
  // Runs in the body because the lookup uses mCode as its index, which the base constructor has
  // set by then.
  LoadDescription();
}

PPDXErrorObj::PPDXErrorObj(const short& code, const bool& fatal) : CError(code, CString(), fatal) {
  LoadDescription();
}

const char* PPDXErrorObj::Keyword() const { return mKeyword.Empty() ? nullptr : static_cast<const char*>(mKeyword); }

// Fetches the string whose 1-based index is mCode: code 4 gives "A property page line has no
// name." A failed lookup or an empty entry, such as code 2, leaves mDescription empty, so
// Description() answers null.
void PPDXErrorObj::LoadDescription() {
  // The lookup must leave the caller's current resource file as it was.
  ResFileRefNum saved = CurResFile();
  Str255 text;
  // Byte 0 of a Pascal string is its length; zeroing it makes an untouched buffer read as no text.
  text[0] = 0;
  GetIndString(text, kPPDXErrorStringsID, mCode);
  // Read before UseResFile, which sets a resource result of its own.
  OSErr err = ResError();
  UseResFile(saved);
  if (err != noErr || text[0] == 0) return;
  // Room for the longest Pascal string, 255 bytes, plus the terminating null.
  char c[256];
  mDescription = ptoCStr(text, c);
}

// mErrors is declared before mCursor, so the list exists when Begin() is called on it.
PPDXErrors::PPDXErrors() : mCursor(mErrors.Begin()) {}

PPDXErrors::~PPDXErrors() = default;

// The pointer must not be null, since a walk would take a null entry for its end.
void PPDXErrors::Add(PPDXErrorObj* error) { mErrors.PushBack(error); }

PPDXErrorObj* PPDXErrors::First() {
  if (mErrors.Empty()) return nullptr;
  mCursor = mErrors.Begin();
  return static_cast<PPDXErrorObj*>(const_cast<void*>(*mCursor));
}

// With two errors, First gives the first, Next the second, and further calls null.
PPDXErrorObj* PPDXErrors::Next() {
  if (mErrors.Empty()) return nullptr;
  // Past the end the cursor stays on the tail, which answers null.
  if (mCursor != mErrors.End()) ++mCursor;
  return static_cast<PPDXErrorObj*>(const_cast<void*>(*mCursor));
}

void PPDXErrors::RegisterDescriptions() {
  // Position sets the code: kDescriptions[3] becomes string 4. The empty entries must stay, or
  // later texts would shift to the wrong codes.
  RegisterIndStrings(kPPDXErrorStringsID, std::vector<std::string>(std::begin(kDescriptions), std::end(kDescriptions)));
}

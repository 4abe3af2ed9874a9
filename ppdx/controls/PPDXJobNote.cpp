/*
 * Keeps a note and its default text and turns the note into a feature block for the job.
 * PostScript builds the note's code on first use, through Inject when the option has code and
 * BuildPDLString when it has none, and caches it in mFeatureCode. The cache depends on the note's
 * text, so SetNotes, Restore and SetCurrentControlWithCFString drop it. Save stores note, default,
 * limits and flags, while Restore brings back the note alone.
 */
#include "PPDXJobNote.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include <CoreFoundation.h>

#include "CString.h"
#include "PPDXTags.h"
#include "Settings.h"

using namespace PPDXTags;
using namespace PPDXControlUtil;

namespace {


// The pointer belongs to the CString and must not outlive it or a change to it.
const char* TextOf(const CString* s) { return s ? static_cast<const char*>(*s) : nullptr; }

}  // namespace

PPDXJobNote::PPDXJobNote() { mType = kJobNoteType; }

// `languageEncoding` is neither stored nor deleted here, so it stays with the caller. The mFlags
// set here holds the note's bits and hides the base's list of the same name, whose flag words are
// reached through the base's methods.
PPDXJobNote::PPDXJobNote(const char* keyword, CFStringRef translation, PointerList& flags, unsigned char* code,
                         const long& codeLength, CString* notes, CString* languageEncoding, const bool& visible,
                         const long& maxLength, const JobNoteFlag& noteFlags, const long& minLength)
    : PPDXControl(keyword, translation, flags, code, codeLength, visible),
      mNotes(notes),
      mMaxLength(static_cast<int32_t>(maxLength)),
      mMinLength(static_cast<int32_t>(minLength)),
      mFlags(noteFlags) {
  mType = kJobNoteType;
  // A separate copy, so that later edits of mNotes cannot alter what ResetToDefaultValue brings
  // back.
  if (mNotes) mDefaultNotes = new (std::nothrow) CString(*mNotes);
}

PPDXJobNote::PPDXJobNote(Settings& settings, const long& id, CString* languageEncoding)
    : PPDXControl(settings, id) {
  mType = kJobNoteType;
  mNotes = GetSettingsString(settings, kJobNoteTextTag, id);
  mDefaultNotes = GetSettingsString(settings, kJobNoteDefaultTextTag, id);
  // `v` is reused for both limits and stored only after a successful read, so a missing item
  // leaves its limit at 0.
  uint32_t v = 0;
  if (PPDXGetFixed32(settings, kJobNoteMaxLengthTag, id, v) == 0) mMaxLength = static_cast<int32_t>(v);
  if (PPDXGetFixed32(settings, kJobNoteMinLengthTag, id, v) == 0) mMinLength = static_cast<int32_t>(v);
  PPDXGetFixed32(settings, kJobNoteFlagsTag, id, mFlags);
  PPDXGetFixed32(settings, kJobNoteOnTag, id, mNotesOn);
}

PPDXJobNote::~PPDXJobNote() {
  delete mNotes;
  delete mDefaultNotes;
  // free matches both sources of the block, Inject and CopyBytes, which use malloc.
  free(mFeatureCode);
}

bool PPDXJobNote::OkayToDisplay(const _DISPLAY_OPTIONS_& mode) const {
  if (mode == kDisplayVisibleParented || mode == kDisplayVisible) return IsVisible();
  return true;
}

const char* PPDXJobNote::GetNotes() const { return TextOf(mNotes); }

const char* PPDXJobNote::GetDefaultNotes() const { return TextOf(mDefaultNotes); }

// Pointer and length are cleared together, since PostScript passes both on and rebuilds only while
// the pointer is null.
void PPDXJobNote::DropFeatureCode() {
  free(mFeatureCode);
  mFeatureCode = nullptr;
  mFeatureCodeLength = 0;
}

void PPDXJobNote::SetNotes(const char* text) {
  DropFeatureCode();
  // Null removes the note altogether, whereas an empty text leaves an empty CString. PostScript
  // returns 0 for both.
  if (!text) {
    delete mNotes;
    mNotes = nullptr;
    return;
  }
  // The text may be our own default; copy before anything changes.
  std::string copy = text;
  if (!mNotes) mNotes = new (std::nothrow) CString();
  if (mNotes) *mNotes = copy.c_str();
}

// Without a default this passes null and so clears the note.
void PPDXJobNote::ResetToDefaultValue() { SetNotes(GetDefaultNotes()); }

CString* PPDXJobNote::BuildPDLString(const char* text) {
  if (!text) text = "";
  const char* keyword = Keyword();
  const char* prefix = nullptr;
  // The flag bits win over the keyword, and Resume wins over IsMember. For a plain "*Notes1"
  // option the text "Room 5" becomes "%%QDXCustom1: Room 5" and a line feed.
  if (Resume()) {
    prefix = "%%PersPassword: ";
  } else if (IsMember()) {
    prefix = "%%DeptPassword: ";
  } else if (keyword && strcmp(keyword, "*Notes1") == 0) {
    prefix = "%%QDXCustom1: ";
  } else if (keyword && strcmp(keyword, "*Notes2") == 0) {
    prefix = "%%QDXCustom2: ";
  } else if (keyword && strcmp(keyword, "*Instruc") == 0) {
    prefix = "%%QDXCustom3: ";
  }
  // Without a matching flag or keyword the note's text is left out and a fixed comment takes its
  // place.
  if (!prefix) return new (std::nothrow) CString("%%EmptyOption\n\n");
  std::string line = prefix;
  // One comment line: a line break in the note would end it and hand the
  // rest of the note to the interpreter as PostScript.
  for (const char* p = text; *p; ++p) line += (*p == '\n' || *p == '\r') ? ' ' : *p;
  line += '\n';
  return new (std::nothrow) CString(line.c_str());
}

long PPDXJobNote::PostScript(unsigned char* out) {
  const char* notes = TextOf(mNotes);
  if (!notes || !*notes || !Keyword()) return 0;
  // Built once and kept, so the sizing call and the writing call work from the same bytes.
  if (!mFeatureCode) {
    // The cut counts bytes and affects the code only. A note of 600 bytes puts 511 into the code,
    // while the feature line still gets all 600.
    std::string cut(notes, strnlen(notes, kMaxCodeNote));
    if (mCode && mCodeLength > 0) {
      unsigned char* result = nullptr;
      long n = Inject(Keyword(), mCode, mCodeLength, cut.c_str(), result);
      if (result) {
        mFeatureCode = result;
        mFeatureCodeLength = static_cast<int32_t>(n);
      }
    } else {
      CString* line = BuildPDLString(cut.c_str());
      if (line) {
        // Copied because `line` is deleted right after, and into malloc'ed memory because
        // DropFeatureCode uses free.
        mFeatureCode = CopyBytes(reinterpret_cast<const unsigned char*>(static_cast<const char*>(*line)),
                                 static_cast<long>(line->Size()));
        if (mFeatureCode) mFeatureCodeLength = static_cast<int32_t>(line->Size());
        delete line;
      }
    }
  }
  // If building failed, mFeatureCode is null and its length 0, so the block is still written with
  // a single line feed as its body.
  return GeneratePSOutputData(out, mFeatureCode, mFeatureCodeLength, notes, true);
}

OSStatus PPDXJobNote::Save(Settings& settings, const long& id) {
  // Each step runs only while the status is 0, so the first failure is what the caller gets.
  // AddText skips empty texts, so an empty note leaves no item.
  OSStatus status = PPDXControl::Save(settings, id);
  if (status == 0) status = AddMarker(settings, kJobNoteMarkerTag, id);
  if (status == 0 && mNotes) status = AddText(settings, kJobNoteTextTag, id, *mNotes);
  if (status == 0 && mDefaultNotes) status = AddText(settings, kJobNoteDefaultTextTag, id, *mDefaultNotes);
  if (status == 0) status = AddFixed32(settings, kJobNoteMaxLengthTag, id, static_cast<uint32_t>(mMaxLength));
  if (status == 0) status = AddFixed32(settings, kJobNoteMinLengthTag, id, static_cast<uint32_t>(mMinLength));
  if (status == 0) status = AddFixed32(settings, kJobNoteFlagsTag, id, mFlags);
  if (status == 0) status = AddFixed32(settings, kJobNoteOnTag, id, mNotesOn);
  return status;
}

OSStatus PPDXJobNote::Restore(Settings& settings, const long& id) {
  // Replaces the note with whatever the record yields; a null result leaves the control without a
  // note, and the return value is 0 even then.
  CString* saved = GetSettingsString(settings, kJobNoteTextTag, id);
  delete mNotes;
  mNotes = saved;
  DropFeatureCode();
  return 0;
}

// Without a note the result is an empty string.
CFStringRef PPDXJobNote::GetCurrentControlValueString() { return NewCFString(TextOf(mNotes)); }

void PPDXJobNote::SetCurrentControlWithCFString(CFStringRef text) {
  DropFeatureCode();
  // This local holds the converted text only until the function ends; SetNotes makes its own copy
  // of it.
  CString value(text);
  SetNotes(value);
}

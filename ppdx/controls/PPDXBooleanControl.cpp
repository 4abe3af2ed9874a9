/*
 * Models an on/off option that carries a display text and a block of output code for each of its
 * two states. It is built either from parsed values or from a Settings record, and Save writes the
 * items that the record constructor reads back under the same tags and id. The current value picks
 * which code PostScript passes on, and it can be exchanged as the text "True" or "False". The
 * control owns its texts and codes.
 */
#include "PPDXBooleanControl.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>

#include <CoreFoundation.h>

#include "CString.h"
#include "PPDXTags.h"
#include "Settings.h"

using namespace PPDXTags;
using namespace PPDXControlUtil;

namespace {

// A null code or a length outside 1 to INT32_MAX gives 0, which Save treats as no code. The
// narrowing cast therefore cannot change the value.
int32_t AdoptedLength(const unsigned char* code, long length) {
  return (code && length > 0 && length <= INT32_MAX) ? static_cast<int32_t>(length) : 0;
}

}  // namespace

PPDXBooleanControl::PPDXBooleanControl() { mType = kBooleanType; }

// Takes over the four pointers: the texts must come from new and the codes from malloc, to match
// the destructor. The given value becomes both the current and the default value.
PPDXBooleanControl::PPDXBooleanControl(const char* keyword, CFStringRef translation, PointerList& flags,
                                       const bool& visible, CString* trueText, unsigned char* trueCode,
                                       long trueLength, CString* falseText, unsigned char* falseCode,
                                       long falseLength, const bool& value)
    : PPDXControl(keyword, translation, flags, nullptr, 0, visible),
      mValue(value ? 1 : 0),
      mDefault(value ? 1 : 0),
      mTrueText(trueText),
      mFalseText(falseText),
      mTrueCode(trueCode),
      mTrueLength(AdoptedLength(trueCode, trueLength)),
      mFalseCode(falseCode),
      mFalseLength(AdoptedLength(falseCode, falseLength)) {
  mType = kBooleanType;
}

PPDXBooleanControl::PPDXBooleanControl(Settings& settings, const long& id) : PPDXControl(settings, id) {
  mType = kBooleanType;
  mTrueText = GetSettingsString(settings, kBooleanTrueTextTag, id);
  mFalseText = GetSettingsString(settings, kBooleanFalseTextTag, id);
  PPDXGetFixed32(settings, kBooleanCurrentTag, id, mValue);
  PPDXGetFixed32(settings, kBooleanDefaultTag, id, mDefault);
  GetBytes(settings, kBooleanTrueCodeTag, id, mTrueCode, mTrueLength);
  GetBytes(settings, kBooleanFalseCodeTag, id, mFalseCode, mFalseLength);
}

PPDXBooleanControl::~PPDXBooleanControl() {
  delete mTrueText;
  delete mFalseText;
  free(mTrueCode);
  free(mFalseCode);
}

const char* PPDXBooleanControl::TrueDisplayText() const {
  return mTrueText ? static_cast<const char*>(*mTrueText) : nullptr;
}

const char* PPDXBooleanControl::FalseDisplayText() const {
  return mFalseText ? static_cast<const char*>(*mFalseText) : nullptr;
}

long PPDXBooleanControl::PostScript(unsigned char* out) {
  if (IsTrue()) return GeneratePSOutputData(out, mTrueCode, mTrueLength, "True", true);
  return GeneratePSOutputData(out, mFalseCode, mFalseLength, "False", true);
}

// Each step runs only if those before it succeeded, so the first error is returned and later items
// are not written. Items already added stay in the record. Absent texts and empty codes are left
// out.
OSStatus PPDXBooleanControl::Save(Settings& settings, const long& id) {
  OSStatus status = PPDXControl::Save(settings, id);
  if (status == 0) status = AddMarker(settings, kBooleanMarkerTag, id);
  if (status == 0) status = AddFixed32(settings, kBooleanCurrentTag, id, mValue);
  if (status == 0) status = AddFixed32(settings, kBooleanDefaultTag, id, mDefault);
  if (status == 0 && mTrueText) status = AddText(settings, kBooleanTrueTextTag, id, *mTrueText);
  if (status == 0 && mFalseText) status = AddText(settings, kBooleanFalseTextTag, id, *mFalseText);
  if (status == 0 && mTrueCode && mTrueLength > 0)
    status = AddBytes(settings, kBooleanTrueCodeTag, id, mTrueCode, mTrueLength);
  if (status == 0 && mFalseCode && mFalseLength > 0)
    status = AddBytes(settings, kBooleanFalseCodeTag, id, mFalseCode, mFalseLength);
  return status;
}

// Reads back the current value alone; the default, texts and codes keep what the control already
// has, unlike in the record constructor.
OSStatus PPDXBooleanControl::Restore(Settings& settings, const long& id) {
  return PPDXGetFixed32(settings, kBooleanCurrentTag, id, mValue);
}

CFStringRef PPDXBooleanControl::GetCurrentControlValueString() {
  return NewCFString(IsTrue() ? "True" : "False");
}

void PPDXBooleanControl::SetCurrentControlWithCFString(CFStringRef text) {
  CString value(text);
  const char* s = value;
  // Only the first four characters count, in either case: "TRUE" and "Trueish" give 1, while
  // "Tru", "1" and a null string give 0. The text from GetCurrentControlValueString therefore
  // reads back to the same state.
  mValue = (s && strlen(s) >= 4 && strncasecmp(s, "True", 4) == 0) ? 1 : 0;
}

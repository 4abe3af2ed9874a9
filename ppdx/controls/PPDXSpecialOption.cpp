/*
 * Keeps a text value beside the common control data and carries it through settings records. The
 * object owns the CString behind mValue: constructors create or load it, Restore() swaps it, and
 * the destructor deletes it. The pointer can be null, so the methods that read the text test it
 * first.
 */
#include "PPDXSpecialOption.h"

#include <new>

#include <CoreFoundation.h>

#include "CString.h"
#include "PPDXTags.h"
#include "Settings.h"

using namespace PPDXTags;
using namespace PPDXControlUtil;

// The nothrow form yields null instead of throwing when memory runs out.
PPDXSpecialOption::PPDXSpecialOption() : mValue(new (std::nothrow) CString("")) { mType = kSpecialOptionType; }

PPDXSpecialOption::PPDXSpecialOption(const char* keyword, CFStringRef translation, PointerList& flags, char* value,
                                     unsigned char* code, const long& codeLength, const bool& visible)
    : PPDXControl(keyword, translation, flags, code, codeLength, visible),
      mValue(new (std::nothrow) CString(value ? value : "")) {
  mType = kSpecialOptionType;
}

PPDXSpecialOption::PPDXSpecialOption(Settings& settings, const long& id) : PPDXControl(settings, id) {
  mType = kSpecialOptionType;
  mValue = GetSettingsString(settings, kSpecialOptionValueTag, id);
}

PPDXSpecialOption::~PPDXSpecialOption() { delete mValue; }

// A missing value object is created first, so a reset also gives an option loaded without a value
// an empty text.
void PPDXSpecialOption::ResetToDefaultValue() {
  if (!mValue) mValue = new (std::nothrow) CString("");
  if (mValue) *mValue = "";
}

OSStatus PPDXSpecialOption::Save(Settings& settings, const long& id) {
  OSStatus status = PPDXControl::Save(settings, id);
  if (status != 0) return status;
  // Without its marker the option cannot be told from other controls on
  // rebuild, so a failed marker fails the save.
  status = AddMarker(settings, kSpecialOptionMarkerTag, id);
  if (status != 0) return status;
  // A null value writes no item and still counts as success.
  if (mValue) status = AddText(settings, kSpecialOptionValueTag, id, *mValue);
  return status;
}

// The loaded string replaces the old one even when it is null, and the status is 0 either way.
// Pointers obtained earlier from GetValue() are invalid afterwards.
OSStatus PPDXSpecialOption::Restore(Settings& settings, const long& id) {
  CString* saved = GetSettingsString(settings, kSpecialOptionValueTag, id);
  delete mValue;
  mValue = saved;
  return 0;
}

CFStringRef PPDXSpecialOption::GetCurrentControlValueString() {
  return NewCFString(mValue ? static_cast<const char*>(*mValue) : nullptr);
}

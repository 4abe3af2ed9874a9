// A named setting of the PPD that is not a user option: a keyword and a
// value text the plug-ins look up to adapt to the printer. It writes no
// feature block.
#pragma once

#include "PPDXControl.h"

class PPDXSpecialOption : public PPDXControl {
 public:
  PPDXSpecialOption();
  PPDXSpecialOption(const char* keyword, CFStringRef translation, PointerList& flags, char* value,
                    unsigned char* code, const long& codeLength, const bool& visible);
  PPDXSpecialOption(Settings& settings, const long& id);
  ~PPDXSpecialOption() override;

  // The option's own value (not a copy); null only after a rebuild from a
  // record without one.
  CString* GetValue() const { return mValue; }
  // The value becomes empty.
  void ResetToDefaultValue() override;

  OSStatus Save(Settings& settings, const long& id) override;
  OSStatus Restore(Settings& settings, const long& id) override;
  CFStringRef GetCurrentControlValueString() override;
  // A special option is not set from a text.
  void SetCurrentControlWithCFString(CFStringRef) override {}

 private:
  CString* mValue = nullptr;
};

// The on/off option: two choices "True" and "False", each with a display
// text and its own PostScript code.
#pragma once

#include "PPDXControl.h"

class PPDXBooleanControl : public PPDXControl {
 public:
  PPDXBooleanControl();
  // The texts and code blocks pass to the control.
  PPDXBooleanControl(const char* keyword, CFStringRef translation, PointerList& flags, const bool& visible,
                     CString* trueText, unsigned char* trueCode, long trueLength, CString* falseText,
                     unsigned char* falseCode, long falseLength, const bool& value);
  PPDXBooleanControl(Settings& settings, const long& id);
  ~PPDXBooleanControl() override;

  bool IsTrue() const { return mValue != 0; }
  void SetValue(const bool& value) { mValue = value ? 1 : 0; }
  bool DefaultState() const { return mDefault != 0; }
  void ResetToDefaultValue() override { mValue = mDefault; }

  const char* TrueDisplayText() const;
  const char* FalseDisplayText() const;
  const unsigned char* TrueCode() const { return mTrueCode; }
  long TrueCodeLength() const { return mTrueLength; }
  const unsigned char* FalseCode() const { return mFalseCode; }
  long FalseCodeLength() const { return mFalseLength; }

  long PostScript(unsigned char* out) override;
  OSStatus Save(Settings& settings, const long& id) override;
  OSStatus Restore(Settings& settings, const long& id) override;
  CFStringRef GetCurrentControlValueString() override;
  // True for any text that starts with "True", letter case ignored.
  void SetCurrentControlWithCFString(CFStringRef text) override;

 private:
  uint32_t mValue = 0;
  uint32_t mDefault = 0;
  CString* mTrueText = nullptr;
  CString* mFalseText = nullptr;
  unsigned char* mTrueCode = nullptr;
  int32_t mTrueLength = 0;
  unsigned char* mFalseCode = nullptr;
  int32_t mFalseLength = 0;
};

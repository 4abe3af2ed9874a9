// The numeric options: a value kept inside a range and snapped to its
// increment, injected into the code's placeholder for the job.
#pragma once

#include "PPDXControl.h"

class PPDXRangeControl : public PPDXControl {
 public:
  PPDXRangeControl();
  PPDXRangeControl(const char* keyword, CFStringRef translation, PointerList& flags, unsigned char* code,
                   const long& codeLength, const long& minimum, const long& maximum, const long& increment,
                   const long& defaultValue, const bool& visible);
  PPDXRangeControl(Settings& settings, const long& id);
  ~PPDXRangeControl() override;

  long MinVal() const { return mMinimum; }
  long MaxVal() const { return mMaximum; }
  long Increment() const { return mIncrement; }
  long DefaultValue() const { return mDefault; }
  long GetValue() const { return mValue; }
  // Clamped to the range, snapped toward zero to a multiple of the
  // increment, and clamped again so the snap never leaves the range.
  void SetValue(const long& value);
  void ResetToDefaultValue() override { SetValue(mDefault); }

  long PostScript(unsigned char* out) override;
  OSStatus Save(Settings& settings, const long& id) override;
  OSStatus Restore(Settings& settings, const long& id) override;
  CFStringRef GetCurrentControlValueString() override;
  void SetCurrentControlWithCFString(CFStringRef text) override;

 private:
  void DropInjected();

  int32_t mValue = 0;
  int32_t mMinimum = 0;
  int32_t mMaximum = 0;
  int32_t mIncrement = 0;
  int32_t mDefault = 0;
  unsigned char* mInjected = nullptr;
  int32_t mInjectedLength = 0;
};

// The same with floating-point numbers. Kind 2 like the integer range, but
// not one of them: the control lists keep it in their list of all controls
// only, and a saved one comes back as an integer range.
class PPDXFloatRangeControl : public PPDXControl {
 public:
  PPDXFloatRangeControl();
  PPDXFloatRangeControl(const char* keyword, CFStringRef translation, PointerList& flags, unsigned char* code,
                        const long& codeLength, const long& minimum, const long& maximum, const long& increment,
                        const long& defaultValue, const bool& visible);
  PPDXFloatRangeControl(Settings& settings, const long& id);
  ~PPDXFloatRangeControl() override;

  float MinVal() const { return mMinimum; }
  float MaxVal() const { return mMaximum; }
  float Increment() const { return mIncrement; }
  float DefaultValue() const { return mDefault; }
  float GetValue() const { return mValue; }
  void SetValue(const float& value);
  void ResetToDefaultValue() override { SetValue(mDefault); }

  long PostScript(unsigned char* out) override;
  OSStatus Save(Settings& settings, const long& id) override;
  OSStatus Restore(Settings& settings, const long& id) override;
  CFStringRef GetCurrentControlValueString() override;
  void SetCurrentControlWithCFString(CFStringRef text) override;

 private:
  void DropInjected();

  float mValue = 0;
  float mMinimum = 0;
  float mMaximum = 0;
  float mIncrement = 0;
  float mDefault = 0;
  unsigned char* mInjected = nullptr;
  int32_t mInjectedLength = 0;
};

// The numeric options: a value kept inside a range and snapped to its
// increment, injected into the code's placeholder for the job.
#pragma once

#include <cstdint>

#include "PPDXControl.h"

// What both range kinds keep and do alike: the five numbers, in whole or in
// floating-point numbers, the code with the value injected (kept until the
// value changes), the feature block, and the numbers' items in a record.
// Each kind is its own instantiation, so a floating-point range is never
// taken for an integer one.
template <typename T>
class PPDXRangeValues : public PPDXControl {
 public:
  ~PPDXRangeValues() override;

  long PostScript(unsigned char* out) override;
  // The base's items, the marker, then value, minimum, maximum, increment
  // and default, 4 bytes each; the first failing status, else 0.
  OSStatus Save(Settings& settings, const long& id) override;
  // The value, when the record holds it with 4 bytes; the injected code is
  // dropped with it.
  OSStatus Restore(Settings& settings, const long& id) override;

 protected:
  PPDXRangeValues();
  PPDXRangeValues(const char* keyword, CFStringRef translation, PointerList& flags, unsigned char* code,
                  const long& codeLength, T minimum, T maximum, T increment, T defaultValue, const bool& visible);
  // Missing or damaged numbers stay 0.
  PPDXRangeValues(Settings& settings, const long& id);

  void DropInjected();

  T mValue = 0;
  T mMinimum = 0;
  T mMaximum = 0;
  T mIncrement = 0;
  T mDefault = 0;
  unsigned char* mInjected = nullptr;
  int32_t mInjectedLength = 0;
};

extern template class PPDXRangeValues<int32_t>;
extern template class PPDXRangeValues<float>;

class PPDXRangeControl : public PPDXRangeValues<int32_t> {
 public:
  PPDXRangeControl();
  PPDXRangeControl(const char* keyword, CFStringRef translation, PointerList& flags, unsigned char* code,
                   const long& codeLength, const long& minimum, const long& maximum, const long& increment,
                   const long& defaultValue, const bool& visible);
  PPDXRangeControl(Settings& settings, const long& id);

  long MinVal() const { return mMinimum; }
  long MaxVal() const { return mMaximum; }
  long Increment() const { return mIncrement; }
  long DefaultValue() const { return mDefault; }
  long GetValue() const { return mValue; }
  // Clamped to the range, snapped toward zero to a multiple of the
  // increment, and clamped again so the snap never leaves the range.
  void SetValue(const long& value);
  void ResetToDefaultValue() override { SetValue(mDefault); }

  CFStringRef GetCurrentControlValueString() override;
  void SetCurrentControlWithCFString(CFStringRef text) override;
};

// The same with floating-point numbers. Kind 2 like the integer range, but
// not one of them: the control lists keep it in their list of all controls
// only, and a saved one comes back as an integer range.
class PPDXFloatRangeControl : public PPDXRangeValues<float> {
 public:
  PPDXFloatRangeControl();
  PPDXFloatRangeControl(const char* keyword, CFStringRef translation, PointerList& flags, unsigned char* code,
                        const long& codeLength, const long& minimum, const long& maximum, const long& increment,
                        const long& defaultValue, const bool& visible);
  PPDXFloatRangeControl(Settings& settings, const long& id);

  float MinVal() const { return mMinimum; }
  float MaxVal() const { return mMaximum; }
  float Increment() const { return mIncrement; }
  float DefaultValue() const { return mDefault; }
  float GetValue() const { return mValue; }
  void SetValue(const float& value);
  void ResetToDefaultValue() override { SetValue(mDefault); }

  CFStringRef GetCurrentControlValueString() override;
  void SetCurrentControlWithCFString(CFStringRef text) override;
};

#include "PPDXRangeControl.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <CoreFoundation.h>

#include "PPDXTags.h"
#include "Settings.h"

using namespace PPDXTags;
using namespace PPDXControlUtil;

namespace {

// Numbers are kept and saved in 32 bits; wider ones are held at the ends.
int32_t ToInt32(long v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

int64_t Clamp(int64_t v, int64_t minimum, int64_t maximum) {
  if (v < minimum) v = minimum;
  if (v > maximum) v = maximum;
  return v;
}

float ClampFloat(float v, float minimum, float maximum) {
  if (v < minimum) v = minimum;
  if (v > maximum) v = maximum;
  return v;
}

// The value cut toward zero, as the decimal text the code receives; NaN and
// values beyond 32 bits are held to something printable.
int32_t TruncatedFloat(float v) {
  if (std::isnan(v)) return 0;
  double t = std::trunc(static_cast<double>(v));
  if (t > INT32_MAX) return INT32_MAX;
  if (t < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(t);
}

void ReadFloat(Settings& settings, uint32_t tag, long id, float& value) {
  uint32_t bits = 0;
  if (GetFixed32(settings, tag, id, bits) == 0) memcpy(&value, &bits, sizeof value);
}

OSStatus AddFloat(Settings& settings, uint32_t tag, long id, float value) {
  uint32_t bits = 0;
  memcpy(&bits, &value, sizeof bits);
  return AddFixed32(settings, tag, id, bits);
}

// The feature block with the value injected into the code (made once and
// kept in `injected` until the value changes).
long RangePostScript(PPDXControl& control, const unsigned char* code, long codeLength, unsigned char*& injected,
                     int32_t& injectedLength, int32_t value, unsigned char* out) {
  if (!control.Keyword()) return 0;
  char text[16];
  snprintf(text, sizeof text, "%d", value);
  if (!injected && code && codeLength > 0) {
    unsigned char* result = nullptr;
    long n = PPDXControl::Inject(control.Keyword(), code, codeLength, text, result);
    if (result) {
      injected = result;
      injectedLength = static_cast<int32_t>(n);
    }
  }
  return control.GeneratePSOutputData(out, injected, injected ? injectedLength : 0, text, true);
}

}  // namespace

// ---- integer range -------------------------------------------------------

PPDXRangeControl::PPDXRangeControl() { mType = kRangeType; }

PPDXRangeControl::PPDXRangeControl(const char* keyword, CFStringRef translation, PointerList& flags,
                                   unsigned char* code, const long& codeLength, const long& minimum,
                                   const long& maximum, const long& increment, const long& defaultValue,
                                   const bool& visible)
    : PPDXControl(keyword, translation, flags, code, codeLength, visible),
      mValue(ToInt32(defaultValue)),
      mMinimum(ToInt32(minimum)),
      mMaximum(ToInt32(maximum)),
      mIncrement(ToInt32(increment)),
      mDefault(ToInt32(defaultValue)) {
  mType = kRangeType;
}

PPDXRangeControl::PPDXRangeControl(Settings& settings, const long& id) : PPDXControl(settings, id) {
  mType = kRangeType;
  uint32_t v = 0;
  if (GetFixed32(settings, kRangeValueTag, id, v) == 0) mValue = static_cast<int32_t>(v);
  if (GetFixed32(settings, kRangeMinimumTag, id, v) == 0) mMinimum = static_cast<int32_t>(v);
  if (GetFixed32(settings, kRangeMaximumTag, id, v) == 0) mMaximum = static_cast<int32_t>(v);
  if (GetFixed32(settings, kRangeIncrementTag, id, v) == 0) mIncrement = static_cast<int32_t>(v);
  if (GetFixed32(settings, kRangeDefaultTag, id, v) == 0) mDefault = static_cast<int32_t>(v);
}

PPDXRangeControl::~PPDXRangeControl() { free(mInjected); }

void PPDXRangeControl::DropInjected() {
  free(mInjected);
  mInjected = nullptr;
  mInjectedLength = 0;
}

void PPDXRangeControl::SetValue(const long& request) {
  // 64-bit arithmetic: no product or quotient of 32-bit numbers overflows.
  int64_t value = Clamp(request, mMinimum, mMaximum);
  if (mIncrement != 0 && value % mIncrement != 0) {
    value = static_cast<int64_t>(mIncrement) * (value / mIncrement);
    // Multiples are counted from zero, so the snap can step out of the range.
    value = Clamp(value, mMinimum, mMaximum);
  }
  mValue = static_cast<int32_t>(value);
  DropInjected();
}

long PPDXRangeControl::PostScript(unsigned char* out) {
  return RangePostScript(*this, mCode, mCodeLength, mInjected, mInjectedLength, mValue, out);
}

OSStatus PPDXRangeControl::Save(Settings& settings, const long& id) {
  OSStatus status = PPDXControl::Save(settings, id);
  if (status == 0) status = AddMarker(settings, kRangeMarkerTag, id);
  if (status == 0) status = AddFixed32(settings, kRangeValueTag, id, static_cast<uint32_t>(mValue));
  if (status == 0) status = AddFixed32(settings, kRangeMinimumTag, id, static_cast<uint32_t>(mMinimum));
  if (status == 0) status = AddFixed32(settings, kRangeMaximumTag, id, static_cast<uint32_t>(mMaximum));
  if (status == 0) status = AddFixed32(settings, kRangeIncrementTag, id, static_cast<uint32_t>(mIncrement));
  if (status == 0) status = AddFixed32(settings, kRangeDefaultTag, id, static_cast<uint32_t>(mDefault));
  return status;
}

OSStatus PPDXRangeControl::Restore(Settings& settings, const long& id) {
  long size = 0;
  OSStatus status = settings.Get(kRangeValueTag, id, nullptr, size, false);
  if (status != 0) return status;
  if (size != 4) return 0;
  uint32_t v = 0;
  status = GetFixed32(settings, kRangeValueTag, id, v);
  if (status != 0) return status;
  mValue = static_cast<int32_t>(v);
  DropInjected();
  return 0;
}

CFStringRef PPDXRangeControl::GetCurrentControlValueString() {
  char text[16];
  snprintf(text, sizeof text, "%d", mValue);
  return NewCFString(text);
}

void PPDXRangeControl::SetCurrentControlWithCFString(CFStringRef text) {
  mValue = text ? CFStringGetIntValue(text) : 0;
  DropInjected();
}

// ---- floating-point range ------------------------------------------------

PPDXFloatRangeControl::PPDXFloatRangeControl() { mType = kRangeType; }

PPDXFloatRangeControl::PPDXFloatRangeControl(const char* keyword, CFStringRef translation, PointerList& flags,
                                             unsigned char* code, const long& codeLength, const long& minimum,
                                             const long& maximum, const long& increment, const long& defaultValue,
                                             const bool& visible)
    : PPDXControl(keyword, translation, flags, code, codeLength, visible),
      mValue(static_cast<float>(defaultValue)),
      mMinimum(static_cast<float>(minimum)),
      mMaximum(static_cast<float>(maximum)),
      mIncrement(static_cast<float>(increment)),
      mDefault(static_cast<float>(defaultValue)) {
  mType = kRangeType;
}

PPDXFloatRangeControl::PPDXFloatRangeControl(Settings& settings, const long& id) : PPDXControl(settings, id) {
  mType = kRangeType;
  ReadFloat(settings, kRangeValueTag, id, mValue);
  ReadFloat(settings, kRangeMinimumTag, id, mMinimum);
  ReadFloat(settings, kRangeMaximumTag, id, mMaximum);
  ReadFloat(settings, kRangeIncrementTag, id, mIncrement);
  ReadFloat(settings, kRangeDefaultTag, id, mDefault);
}

PPDXFloatRangeControl::~PPDXFloatRangeControl() { free(mInjected); }

void PPDXFloatRangeControl::DropInjected() {
  free(mInjected);
  mInjected = nullptr;
  mInjectedLength = 0;
}

void PPDXFloatRangeControl::SetValue(const float& request) {
  // Not a number lies in no range: it counts as the minimum.
  float value = std::isnan(request) ? mMinimum : ClampFloat(request, mMinimum, mMaximum);
  // Within a hundredth above a multiple the value drops onto it (below a
  // multiple the fraction is negative and it drops too). An increment of 0,
  // or one that gives no number, leaves the value alone.
  if (mIncrement != 0.0f) {
    const float q = value / mIncrement;
    const float t = std::trunc(q);
    const float fraction = q - t;
    if (!std::isnan(fraction) && !(fraction > 0.01f)) value = ClampFloat(mIncrement * t, mMinimum, mMaximum);
  }
  mValue = value;
  DropInjected();
}

long PPDXFloatRangeControl::PostScript(unsigned char* out) {
  return RangePostScript(*this, mCode, mCodeLength, mInjected, mInjectedLength, TruncatedFloat(mValue), out);
}

OSStatus PPDXFloatRangeControl::Save(Settings& settings, const long& id) {
  OSStatus status = PPDXControl::Save(settings, id);
  if (status == 0) status = AddMarker(settings, kRangeMarkerTag, id);
  if (status == 0) status = AddFloat(settings, kRangeValueTag, id, mValue);
  if (status == 0) status = AddFloat(settings, kRangeMinimumTag, id, mMinimum);
  if (status == 0) status = AddFloat(settings, kRangeMaximumTag, id, mMaximum);
  if (status == 0) status = AddFloat(settings, kRangeIncrementTag, id, mIncrement);
  if (status == 0) status = AddFloat(settings, kRangeDefaultTag, id, mDefault);
  return status;
}

OSStatus PPDXFloatRangeControl::Restore(Settings& settings, const long& id) {
  long size = 0;
  OSStatus status = settings.Get(kRangeValueTag, id, nullptr, size, false);
  if (status != 0) return status;
  if (size != 4) return 0;
  uint32_t bits = 0;
  status = GetFixed32(settings, kRangeValueTag, id, bits);
  if (status != 0) return status;
  memcpy(&mValue, &bits, sizeof mValue);
  DropInjected();
  return 0;
}

CFStringRef PPDXFloatRangeControl::GetCurrentControlValueString() {
  char text[64];
  snprintf(text, sizeof text, "%f", static_cast<double>(mValue));
  return NewCFString(text);
}

void PPDXFloatRangeControl::SetCurrentControlWithCFString(CFStringRef text) {
  mValue = text ? static_cast<float>(CFStringGetDoubleValue(text)) : 0.0f;
  DropInjected();
}

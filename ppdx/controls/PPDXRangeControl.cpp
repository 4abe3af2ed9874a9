/*
 * Holds a number with its minimum, maximum, increment and default, as 32-bit integers or floats,
 * and writes it into the option's feature code. The shared template stores the five numbers, saves
 * and restores them, and builds the output; the two concrete classes add the clamping, snapping
 * and text conversion. PostScript() injects the value on first use and keeps the result, so
 * whatever changes mValue afterwards must call DropInjected(), or the next job would carry the old
 * number.
 */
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

// The maximum is tested last, so it wins when the bounds are crossed: 5 held to 10..3 becomes 10,
// then 3. A NaN fails both comparisons and comes back unchanged.
template <typename T>
T Clamp(T v, T minimum, T maximum) {
  if (v < minimum) v = minimum;
  if (v > maximum) v = maximum;
  return v;
}

// The value as the decimal text the code and the first line receive: a
// floating-point value is cut toward zero, NaN and values beyond 32 bits are
// held to something printable.
int32_t WholeValue(int32_t v) { return v; }
int32_t WholeValue(float v) {
  if (std::isnan(v)) return 0;
  // Widened to double because INT32_MAX has no exact float. 2147483648.0f is thus caught by the
  // next test and held at 2147483647, as is infinity; casting it directly would be undefined
  // behavior.
  double t = std::trunc(static_cast<double>(v));
  if (t > INT32_MAX) return INT32_MAX;
  if (t < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(t);
}

// A saved number is its 32 bits, an integer's or a float's, in host order.
template <typename T>
uint32_t Bits(T value) {
  static_assert(sizeof(T) == sizeof(uint32_t));
  uint32_t bits = 0;
  // Copying the bytes keeps the exact pattern, so FromBits() returns the same number, a float's
  // fraction included; a cast would convert the value instead.
  memcpy(&bits, &value, sizeof bits);
  return bits;
}

template <typename T>
T FromBits(uint32_t bits) {
  T value;
  memcpy(&value, &bits, sizeof value);
  return value;
}

// On a failing status `value` is left as it was, which for the record constructor means the
// member's initial 0.
template <typename T>
void ReadNumber(Settings& settings, uint32_t tag, long id, T& value) {
  uint32_t bits = 0;
  if (PPDXGetFixed32(settings, tag, id, bits) == 0) value = FromBits<T>(bits);
}

}  // namespace

// ---- what both kinds share -----------------------------------------------

template <typename T>
PPDXRangeValues<T>::PPDXRangeValues() {
  mType = kRangeType;
}

// The current value starts out equal to the default. The numbers are stored as handed in; clamping
// and snapping happen in SetValue() of the concrete class.
template <typename T>
PPDXRangeValues<T>::PPDXRangeValues(const char* keyword, CFStringRef translation, PointerList& flags,
                                    unsigned char* code, const long& codeLength, T minimum, T maximum, T increment,
                                    T defaultValue, const bool& visible)
    : PPDXControl(keyword, translation, flags, code, codeLength, visible),
      mValue(defaultValue),
      mMinimum(minimum),
      mMaximum(maximum),
      mIncrement(increment),
      mDefault(defaultValue) {
  mType = kRangeType;
}

template <typename T>
PPDXRangeValues<T>::PPDXRangeValues(Settings& settings, const long& id) : PPDXControl(settings, id) {
  mType = kRangeType;
  ReadNumber(settings, kRangeValueTag, id, mValue);
  ReadNumber(settings, kRangeMinimumTag, id, mMinimum);
  ReadNumber(settings, kRangeMaximumTag, id, mMaximum);
  ReadNumber(settings, kRangeIncrementTag, id, mIncrement);
  ReadNumber(settings, kRangeDefaultTag, id, mDefault);
}

template <typename T>
PPDXRangeValues<T>::~PPDXRangeValues() {
  free(mInjected);
}

// The pointer must become null along with the free: PostScript() takes a non-null mInjected as
// current, and the destructor frees it again.
template <typename T>
void PPDXRangeValues<T>::DropInjected() {
  free(mInjected);
  mInjected = nullptr;
  mInjectedLength = 0;
}

template <typename T>
long PPDXRangeValues<T>::PostScript(unsigned char* out) {
  if (!Keyword()) return 0;
  // Sixteen bytes hold the longest case, -2147483648, which takes 11 characters and the
  // terminator.
  char text[16];
  snprintf(text, sizeof text, "%d", WholeValue(mValue));
  // Injection runs only while nothing is kept. When it gives no result, mInjected stays null, the
  // output call gets no code, and the next PostScript() tries again.
  if (!mInjected && mCode && mCodeLength > 0) {
    unsigned char* result = nullptr;
    long n = Inject(Keyword(), mCode, mCodeLength, text, result);
    if (result) {
      mInjected = result;
      mInjectedLength = static_cast<int32_t>(n);
    }
  }
  return GeneratePSOutputData(out, mInjected, mInjected ? mInjectedLength : 0, text, true);
}

// Each step runs only if the previous ones returned 0, so a failure leaves the items after it
// unwritten and its status is what the caller sees.
template <typename T>
OSStatus PPDXRangeValues<T>::Save(Settings& settings, const long& id) {
  OSStatus status = PPDXControl::Save(settings, id);
  if (status == 0) status = AddMarker(settings, kRangeMarkerTag, id);
  if (status == 0) status = AddFixed32(settings, kRangeValueTag, id, Bits(mValue));
  if (status == 0) status = AddFixed32(settings, kRangeMinimumTag, id, Bits(mMinimum));
  if (status == 0) status = AddFixed32(settings, kRangeMaximumTag, id, Bits(mMaximum));
  if (status == 0) status = AddFixed32(settings, kRangeIncrementTag, id, Bits(mIncrement));
  if (status == 0) status = AddFixed32(settings, kRangeDefaultTag, id, Bits(mDefault));
  return status;
}

// Brings back the current value alone; range, increment and default stay those of this control.
// The size is asked for first, with no buffer, and an item that isn't 4 bytes long is passed over
// with status 0, leaving the value and the injected code untouched.
template <typename T>
OSStatus PPDXRangeValues<T>::Restore(Settings& settings, const long& id) {
  long size = 0;
  OSStatus status = settings.Get(kRangeValueTag, id, nullptr, size, false);
  if (status != 0) return status;
  if (size != 4) return 0;
  uint32_t bits = 0;
  status = PPDXGetFixed32(settings, kRangeValueTag, id, bits);
  if (status != 0) return status;
  mValue = FromBits<T>(bits);
  DropInjected();
  return 0;
}

// The member definitions live in this source file and the header declares both instantiations
// extern, so a further number type needs its own line here.
template class PPDXRangeValues<int32_t>;
template class PPDXRangeValues<float>;

// ---- integer range -------------------------------------------------------

PPDXRangeControl::PPDXRangeControl() = default;

PPDXRangeControl::PPDXRangeControl(const char* keyword, CFStringRef translation, PointerList& flags,
                                   unsigned char* code, const long& codeLength, const long& minimum,
                                   const long& maximum, const long& increment, const long& defaultValue,
                                   const bool& visible)
    : PPDXRangeValues(keyword, translation, flags, code, codeLength, ToInt32(minimum), ToInt32(maximum),
                      ToInt32(increment), ToInt32(defaultValue), visible) {}

PPDXRangeControl::PPDXRangeControl(Settings& settings, const long& id) : PPDXRangeValues(settings, id) {}

// With range 10..100 and increment 15, a request of 50 becomes 15 x 3 = 45, while 12 snaps to 0
// and the second clamp lifts it to 10.
void PPDXRangeControl::SetValue(const long& request) {
  // 64-bit arithmetic: no product or quotient of 32-bit numbers overflows.
  int64_t value = Clamp<int64_t>(request, mMinimum, mMaximum);
  // The zero test comes first because the remainder by 0 is undefined.
  if (mIncrement != 0 && value % mIncrement != 0) {
    value = static_cast<int64_t>(mIncrement) * (value / mIncrement);
    // Multiples are counted from zero, so the snap can step out of the range.
    value = Clamp<int64_t>(value, mMinimum, mMaximum);
  }
  mValue = static_cast<int32_t>(value);
  DropInjected();
}

CFStringRef PPDXRangeControl::GetCurrentControlValueString() {
  char text[16];
  snprintf(text, sizeof text, "%d", mValue);
  return NewCFString(text);
}

// Null text counts as 0, and so does text that CFStringGetIntValue() can't read as a number.
void PPDXRangeControl::SetCurrentControlWithCFString(CFStringRef text) {
  mValue = text ? CFStringGetIntValue(text) : 0;
  DropInjected();
}

// ---- floating-point range ------------------------------------------------

PPDXFloatRangeControl::PPDXFloatRangeControl() = default;

// The whole numbers become floats, which are exact only up to 16777216 in size; larger ones may be
// rounded.
PPDXFloatRangeControl::PPDXFloatRangeControl(const char* keyword, CFStringRef translation, PointerList& flags,
                                             unsigned char* code, const long& codeLength, const long& minimum,
                                             const long& maximum, const long& increment, const long& defaultValue,
                                             const bool& visible)
    : PPDXRangeValues(keyword, translation, flags, code, codeLength, static_cast<float>(minimum),
                      static_cast<float>(maximum), static_cast<float>(increment), static_cast<float>(defaultValue),
                      visible) {}

PPDXFloatRangeControl::PPDXFloatRangeControl(Settings& settings, const long& id) : PPDXRangeValues(settings, id) {}

// With increment 5, 10.02 gives the quotient 2.004 and drops to 10, 12 gives 2.4 and stays 12, and
// -12 gives -2.4 and moves to -10.
void PPDXFloatRangeControl::SetValue(const float& request) {
  // Not a number lies in no range: it counts as the minimum.
  float value = std::isnan(request) ? mMinimum : Clamp(request, mMinimum, mMaximum);
  // Within a hundredth above a multiple the value drops onto it (below a
  // multiple the fraction is negative and it drops too). An increment of 0,
  // or one that gives no number, leaves the value alone.
  if (mIncrement != 0.0f) {
    const float q = value / mIncrement;
    const float t = std::trunc(q);
    const float fraction = q - t;
    // An infinite quotient makes the fraction NaN, so it is tested separately: the negated
    // comparison alone would let it through.
    if (!std::isnan(fraction) && !(fraction > 0.01f)) value = Clamp(mIncrement * t, mMinimum, mMaximum);
  }
  mValue = value;
  DropInjected();
}

CFStringRef PPDXFloatRangeControl::GetCurrentControlValueString() {
  // "%f" writes out every whole digit, up to 39 for a float, plus sign, point and six decimals; 64
  // bytes cover that.
  char text[64];
  snprintf(text, sizeof text, "%f", static_cast<double>(mValue));
  return NewCFString(text);
}

void PPDXFloatRangeControl::SetCurrentControlWithCFString(CFStringRef text) {
  mValue = text ? static_cast<float>(CFStringGetDoubleValue(text)) : 0.0f;
  DropInjected();
}

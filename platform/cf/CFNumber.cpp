// Numbers, dates and error objects.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>

#include "CFInternal.h"
#include "PlatformFaults.h"

using namespace qdxcf;

namespace {

const __CFNumber* N(CFNumberRef n) { return Is(n, NumberType()) ? n : nullptr; }

bool IsFloatType(CFNumberType t) {
  return t == kCFNumberFloat32Type || t == kCFNumberFloat64Type || t == kCFNumberFloatType ||
         t == kCFNumberDoubleType || t == kCFNumberCGFloatType;
}

// Zero marks a type that is not supported, and the callers use it as their validity test. Long
// counts as 8 bytes, which assumes a platform with 64-bit long.
CFIndex ByteSize(CFNumberType t) {
  switch (t) {
    case kCFNumberSInt8Type:
    case kCFNumberCharType:
      return 1;
    case kCFNumberSInt16Type:
    case kCFNumberShortType:
      return 2;
    case kCFNumberSInt32Type:
    case kCFNumberIntType:
    case kCFNumberFloat32Type:
    case kCFNumberFloatType:
      return 4;
    case kCFNumberSInt64Type:
    case kCFNumberLongType:
    case kCFNumberLongLongType:
    case kCFNumberFloat64Type:
    case kCFNumberDoubleType:
    case kCFNumberCFIndexType:
    case kCFNumberNSIntegerType:
    case kCFNumberCGFloatType:
      return 8;
    default:
      return 0;
  }
}

// Stores the low bytes even when the value does not fit, and returns whether it did: 300 as SInt8
// stores 44 and gives false. memcpy lets `out` be unaligned.
template <typename T>
bool StoreInteger(SInt64 v, void* out) {
  T t = static_cast<T>(v);
  memcpy(out, &t, sizeof t);
  return v >= SInt64(std::numeric_limits<T>::min()) && v <= SInt64(std::numeric_limits<T>::max());
}

}  // namespace

bool __CFNumber::Equal(const __CFRuntimeBase* other) const {
  const auto* o = static_cast<const __CFNumber*>(other);
  // Two integers are compared as integers because double cannot tell some large ones apart, such
  // as 9007199254740992 and 9007199254740993. Any other pair is compared as double, so 3 equals
  // 3.0.
  if (!isFloat && !o->isFloat) return integer == o->integer;
  double a = isFloat ? real : double(integer);
  double b = o->isFloat ? o->real : double(o->integer);
  return a == b;
}

CFHashCode __CFNumber::Hash() const {
  if (!isFloat) return CFHashCode(integer);
  // Equal treats 3.0 and 3 as the same, so a whole real hashes as its integer. The 9e18 limit
  // keeps the cast inside the SInt64 range.
  if (real == std::floor(real) && std::fabs(real) < 9e18) return CFHashCode(SInt64(real));
  CFHashCode h;
  memcpy(&h, &real, sizeof h);
  return h;
}

CFStringRef __CFNumber::CopyDescription() const {
  char text[64];
  // Seventeen significant digits are enough to read the same double back, at the price of text
  // such as 0.10000000000000001 for 0.1.
  if (isFloat)
    snprintf(text, sizeof text, "%.17g", real);
  else
    snprintf(text, sizeof text, "%lld", static_cast<long long>(integer));
  return MakeStringUTF8(text);
}

// The value is widened to SInt64 or double, and `isFloat` says which of the two fields counts. The
// requested type is kept for later type and size queries.
CFNumberRef CFNumberCreate(CFAllocatorRef, CFNumberType type, const void* valuePtr) {
  if (!valuePtr || ByteSize(type) == 0 || PlatformFaults::ShouldFail("CFNumberCreate")) return nullptr;
  auto* n = new __CFNumber;
  n->type = type;
  n->isFloat = IsFloatType(type);
  switch (ByteSize(type)) {
    case 1: {
      SInt8 v;
      memcpy(&v, valuePtr, 1);
      n->integer = v;
      break;
    }
    case 2: {
      SInt16 v;
      memcpy(&v, valuePtr, 2);
      n->integer = v;
      break;
    }
    case 4:
      if (n->isFloat) {
        float f;
        memcpy(&f, valuePtr, 4);
        n->real = f;
      } else {
        SInt32 v;
        memcpy(&v, valuePtr, 4);
        n->integer = v;
      }
      break;
    default:
      if (n->isFloat) {
        memcpy(&n->real, valuePtr, 8);
      } else {
        memcpy(&n->integer, valuePtr, 8);
      }
      break;
  }
  return n;
}

CFNumberType CFNumberGetType(CFNumberRef number) {
  const __CFNumber* n = N(number);
  return n ? n->type : 0;
}

CFIndex CFNumberGetByteSize(CFNumberRef number) {
  const __CFNumber* n = N(number);
  return n ? ByteSize(n->type) : 0;
}

Boolean CFNumberIsFloatType(CFNumberRef number) {
  const __CFNumber* n = N(number);
  return n && n->isFloat;
}

// Returns whether the conversion was exact. A false result may still have written a rounded,
// clamped or cut value; nothing is written only when the number, pointer or type is unusable.
Boolean CFNumberGetValue(CFNumberRef number, CFNumberType type, void* valuePtr) {
  const __CFNumber* n = N(number);
  if (!n || !valuePtr || ByteSize(type) == 0) return false;
  if (IsFloatType(type)) {
    double v = n->isFloat ? n->real : double(n->integer);
    if (ByteSize(type) == 4) {
      float f = float(v);
      memcpy(valuePtr, &f, 4);
      // 0.1 held as a double changes when narrowed to float, so it is stored but reported as
      // inexact. NaN never equals itself and needs its own test to count as exact.
      return std::isnan(v) || double(f) == v;
    }
    memcpy(valuePtr, &v, 8);
    // Converting back shows whether the integer survived: 9007199254740993 becomes
    // 9007199254740992 as a double and gives false.
    return n->isFloat || SInt64(v) == n->integer;
  }
  SInt64 v;
  bool exact = true;
  if (n->isFloat) {
    // Casting NaN or an out-of-range double to an integer is undefined, so those cases are settled
    // first. The bounds differ because 2^63 is one above the SInt64 maximum, while -2^63 is
    // exactly its minimum.
    double r = n->real;
    if (std::isnan(r)) {
      v = 0;
      exact = false;
    } else if (r >= 9.2233720368547758e18) {
      v = std::numeric_limits<SInt64>::max();
      exact = false;
    } else if (r < -9.2233720368547758e18) {
      v = std::numeric_limits<SInt64>::min();
      exact = false;
    } else {
      // The cast drops the fraction toward zero, so 2.7 gives 2 and is not exact.
      v = SInt64(r);
      exact = double(v) == r;
    }
  } else {
    v = n->integer;
  }
  bool fits;
  switch (ByteSize(type)) {
    case 1: fits = StoreInteger<SInt8>(v, valuePtr); break;
    case 2: fits = StoreInteger<SInt16>(v, valuePtr); break;
    case 4: fits = StoreInteger<SInt32>(v, valuePtr); break;
    default: fits = StoreInteger<SInt64>(v, valuePtr); break;
  }
  return exact && fits;
}

CFComparisonResult CFNumberCompare(CFNumberRef a, CFNumberRef b, void*) {
  const __CFNumber* x = N(a);
  const __CFNumber* y = N(b);
  // Something that is not a number sorts below any number, and two such arguments are equal.
  if (!x || !y) return x == y ? kCFCompareEqualTo : (x ? kCFCompareGreaterThan : kCFCompareLessThan);
  if (!x->isFloat && !y->isFloat)
    return x->integer < y->integer ? kCFCompareLessThan : x->integer > y->integer ? kCFCompareGreaterThan : kCFCompareEqualTo;
  double p = x->isFloat ? x->real : double(x->integer);
  double q = y->isFloat ? y->real : double(y->integer);
  return p < q ? kCFCompareLessThan : p > q ? kCFCompareGreaterThan : kCFCompareEqualTo;
}

// Dates.
CFAbsoluteTime CFAbsoluteTimeGetCurrent() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9 - kCFAbsoluteTimeIntervalSince1970;
}

CFDateRef CFDateCreate(CFAllocatorRef, CFAbsoluteTime at) {
  auto* d = new __CFDate;
  d->at = at;
  return d;
}

// Zero is also a valid time, the reference date itself, so the result does not show whether `date`
// was a date.
CFAbsoluteTime CFDateGetAbsoluteTime(CFDateRef date) { return Is(date, DateType()) ? date->at : 0; }

CFComparisonResult CFDateCompare(CFDateRef a, CFDateRef b, void*) {
  CFAbsoluteTime x = CFDateGetAbsoluteTime(a), y = CFDateGetAbsoluteTime(b);
  return x < y ? kCFCompareLessThan : x > y ? kCFCompareGreaterThan : kCFCompareEqualTo;
}

CFStringRef __CFDate::CopyDescription() const {
  // Floor, not truncation, keeps times before 1970 in the right second: -0.5 becomes -1. The text
  // is in UTC and drops the fraction.
  time_t t = time_t(std::floor(at + kCFAbsoluteTimeIntervalSince1970));
  tm parts{};
  gmtime_r(&t, &parts);
  char text[64];
  strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S +0000", &parts);
  return MakeStringUTF8(text);
}

// Errors.
const CFStringRef kCFErrorDomainCocoa = __CFStringMakeConstantString("NSCocoaErrorDomain");
const CFStringRef kCFErrorDomainPOSIX = __CFStringMakeConstantString("NSPOSIXErrorDomain");
const CFStringRef kCFErrorDomainOSStatus = __CFStringMakeConstantString("NSOSStatusErrorDomain");
const CFStringRef kCFErrorDescriptionKey = __CFStringMakeConstantString("NSLocalizedDescription");

__CFError::~__CFError() {
  if (domain) CFRelease(domain);
  if (userInfo) CFRelease(userInfo);
}

// A string under kCFErrorDescriptionKey in `userInfo` wins. Otherwise the text is built from
// domain and code, as in "NSPOSIXErrorDomain error 2".
CFStringRef __CFError::CopyDescription() const {
  if (userInfo) {
    // Borrowed from `userInfo`, so it is not released here; the caller gets a new string instead.
    CFTypeRef d = CFDictionaryGetValue(userInfo, kCFErrorDescriptionKey);
    if (Is(d, StringType())) return MakeString(static_cast<CFStringRef>(d)->text);
  }
  char text[64];
  snprintf(text, sizeof text, "error %ld", static_cast<long>(code));
  std::string s = UTF8Of(domain);
  return MakeStringUTF8(s.empty() ? std::string(text) : s + " " + text);
}

// A domain string is required, while a `userInfo` that is not a dictionary is left out without
// failing.
CFErrorRef CFErrorCreate(CFAllocatorRef, CFStringRef domain, CFIndex code, CFDictionaryRef userInfo) {
  if (!Is(domain, StringType())) return nullptr;
  auto* e = new __CFError;
  e->domain = CFStringCreateCopy(nullptr, domain);
  // If the public copy call fails, the domain is built directly, so an error object always has
  // one.
  if (!e->domain) e->domain = MakeString(domain->text);
  e->code = code;
  // Retained, not copied: later changes to a mutable dictionary show in the error.
  if (Is(userInfo, DictionaryType())) e->userInfo = static_cast<CFDictionaryRef>(CFRetain(userInfo));
  return e;
}

// The domain stays owned by the error, so the caller must not release it.
CFStringRef CFErrorGetDomain(CFErrorRef error) { return Is(error, ErrorType()) ? error->domain : nullptr; }
CFIndex CFErrorGetCode(CFErrorRef error) { return Is(error, ErrorType()) ? error->code : 0; }
// The caller owns the result. An error without user info gives a new empty dictionary, so null
// means a wrong argument or a failed creation.
CFDictionaryRef CFErrorCopyUserInfo(CFErrorRef error) {
  if (!Is(error, ErrorType())) return nullptr;
  if (error->userInfo) return static_cast<CFDictionaryRef>(CFRetain(error->userInfo));
  return CFDictionaryCreate(nullptr, nullptr, nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                            &kCFTypeDictionaryValueCallBacks);
}
CFStringRef CFErrorCopyDescription(CFErrorRef error) {
  return Is(error, ErrorType()) ? error->CopyDescription() : nullptr;
}

/*
 * Keeps an ordered list of raw pointers and lets the callbacks given at creation decide what
 * holding, dropping, comparing and describing a value means. Array references are first narrowed
 * by A for reading or M for changing; a null, another type or, for M, an immutable array makes the
 * call do nothing or return an empty result. A value is retained on its way into the list and
 * released on its way out, so each slot owns one retain. Ranges are clamped to the current count,
 * not rejected.
 */
#include <algorithm>

#include "CFInternal.h"
#include "PlatformFaults.h"

using namespace qdxcf;

namespace {

const void* RetainType(CFAllocatorRef, const void* value) { return CFRetain(value); }
void ReleaseType(CFAllocatorRef, const void* value) { CFRelease(value); }
CFStringRef DescribeType(const void* value) { return CFCopyDescription(value); }
Boolean EqualType(const void* a, const void* b) { return CFEqual(a, b); }

const __CFArray* A(CFArrayRef a) { return Is(a, ArrayType()) ? a : nullptr; }
__CFArray* M(CFMutableArrayRef a) { return Is(a, ArrayType()) && a->isMutable ? a : nullptr; }

__CFArray* Make(const CFArrayCallBacks* callBacks, bool isMutable) {
  auto* a = new __CFArray;
  // Without callbacks the zeroed defaults stay: values are then kept as bare pointers, never
  // retained or released, and compared by address.
  if (callBacks) a->callBacks = *callBacks;
  a->isMutable = isMutable;
  return a;
}

}  // namespace

// Each slot holds one CF reference, and CFEqual decides matches, so two separate strings with the
// same text count as the same value.
const CFArrayCallBacks kCFTypeArrayCallBacks = {0, RetainType, ReleaseType, DescribeType, EqualType};

// The callback may return a different pointer from the one passed in, so callers must store the
// result and not their argument.
const void* __CFArray::Retain(const void* value) const {
  return callBacks.retain ? callBacks.retain(nullptr, value) : value;
}
void __CFArray::Release(const void* value) const {
  if (callBacks.release) callBacks.release(nullptr, value);
}
bool __CFArray::ValuesEqual(const void* a, const void* b) const {
  return callBacks.equal ? callBacks.equal(a, b) : a == b;
}

__CFArray::~__CFArray() {
  for (const void* v : values) Release(v);
}

// The cast is unchecked, so `other` must already be known to be an array. Order matters, and this
// array's callbacks judge the pairs.
bool __CFArray::Equal(const __CFRuntimeBase* other) const {
  const auto* o = static_cast<const __CFArray*>(other);
  if (values.size() != o->values.size()) return false;
  for (size_t i = 0; i < values.size(); ++i)
    if (!ValuesEqual(values[i], o->values[i])) return false;
  return true;
}

// A value with no description adds nothing but its separator, so two values without a describe
// callback give "(, )".
CFStringRef __CFArray::CopyDescription() const {
  std::u16string text = u"(";
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) text += u", ";
    CFStringRef d = callBacks.copyDescription ? callBacks.copyDescription(values[i]) : nullptr;
    // The description comes from a caller's callback, so its type is checked before its text is
    // read; it is released either way.
    if (Is(d, StringType())) text += d->text;
    if (d) CFRelease(d);
  }
  text += u")";
  return MakeString(text);
}

CFArrayRef CFArrayCreate(CFAllocatorRef, const void** values, CFIndex numValues, const CFArrayCallBacks* callBacks) {
  // The arguments are tested before the fault point, so a bad call never reaches it. The other
  // creation calls here use the same fault name.
  if (numValues < 0 || (numValues > 0 && !values) || PlatformFaults::ShouldFail("CFArrayCreate")) return nullptr;
  __CFArray* a = Make(callBacks, false);
  a->values.reserve(size_t(numValues));
  for (CFIndex i = 0; i < numValues; ++i) a->values.push_back(a->Retain(values[i]));
  return a;
}

CFArrayRef CFArrayCreateCopy(CFAllocatorRef, CFArrayRef array) {
  const __CFArray* src = A(array);
  if (!src || PlatformFaults::ShouldFail("CFArrayCreate")) return nullptr;
  // The copy takes over the source's callbacks, so its own retains and later releases match the
  // way the source treats its values.
  __CFArray* a = Make(&src->callBacks, false);
  for (const void* v : src->values) a->values.push_back(a->Retain(v));
  return a;
}

CFMutableArrayRef CFArrayCreateMutable(CFAllocatorRef, CFIndex, const CFArrayCallBacks* callBacks) {
  if (PlatformFaults::ShouldFail("CFArrayCreate")) return nullptr;
  return Make(callBacks, true);
}

CFMutableArrayRef CFArrayCreateMutableCopy(CFAllocatorRef, CFIndex, CFArrayRef array) {
  const __CFArray* src = A(array);
  if (PlatformFaults::ShouldFail("CFArrayCreate")) return nullptr;
  // A source that is not an array still gives a usable result: an empty mutable array that holds
  // CF objects.
  __CFArray* a = Make(src ? &src->callBacks : &kCFTypeArrayCallBacks, true);
  if (src)
    for (const void* v : src->values) a->values.push_back(a->Retain(v));
  return a;
}

CFIndex CFArrayGetCount(CFArrayRef array) {
  const __CFArray* a = A(array);
  return a ? CFIndex(a->values.size()) : 0;
}

// The value is returned without a new reference. Null can mean a bad index or a stored null.
const void* CFArrayGetValueAtIndex(CFArrayRef array, CFIndex index) {
  const __CFArray* a = A(array);
  if (!a || index < 0 || size_t(index) >= a->values.size()) return nullptr;
  return a->values[size_t(index)];
}

// The buffer needs room for the clamped range only: with 5 values, {3, 10} becomes {3, 2} and two
// pointers are written.
void CFArrayGetValues(CFArrayRef array, CFRange range, const void** values) {
  const __CFArray* a = A(array);
  if (!a || !values) return;
  CFRange r = ClampRange(range, a->values.size());
  std::copy(a->values.begin() + r.location, a->values.begin() + r.location + r.length, values);
}

// The result counts from the start of the array, not of the range.
CFIndex CFArrayGetFirstIndexOfValue(CFArrayRef array, CFRange range, const void* value) {
  const __CFArray* a = A(array);
  if (!a) return kCFNotFound;
  CFRange r = ClampRange(range, a->values.size());
  for (CFIndex i = r.location; i < r.location + r.length; ++i)
    if (a->ValuesEqual(a->values[size_t(i)], value)) return i;
  return kCFNotFound;
}

Boolean CFArrayContainsValue(CFArrayRef array, CFRange range, const void* value) {
  return CFArrayGetFirstIndexOfValue(array, range, value) != kCFNotFound;
}

CFIndex CFArrayGetCountOfValue(CFArrayRef array, CFRange range, const void* value) {
  const __CFArray* a = A(array);
  if (!a) return 0;
  CFRange r = ClampRange(range, a->values.size());
  CFIndex n = 0;
  for (CFIndex i = r.location; i < r.location + r.length; ++i)
    if (a->ValuesEqual(a->values[size_t(i)], value)) ++n;
  return n;
}

void CFArrayApplyFunction(CFArrayRef array, CFRange range, CFArrayApplierFunction applier, void* context) {
  const __CFArray* a = A(array);
  if (!a || !applier) return;
  CFRange r = ClampRange(range, a->values.size());
  // A copy, so an applier that changes the array does not upset the walk.
  std::vector<const void*> values(a->values.begin() + r.location, a->values.begin() + r.location + r.length);
  for (const void* v : values) applier(v, context);
}

void CFArrayAppendValue(CFMutableArrayRef array, const void* value) {
  if (__CFArray* a = M(array)) a->values.push_back(a->Retain(value));
}

// An index equal to the count appends: with three values, 3 is accepted and 4 is ignored.
void CFArrayInsertValueAtIndex(CFMutableArrayRef array, CFIndex index, const void* value) {
  __CFArray* a = M(array);
  if (!a || index < 0 || size_t(index) > a->values.size()) return;
  a->values.insert(a->values.begin() + index, a->Retain(value));
}

void CFArraySetValueAtIndex(CFMutableArrayRef array, CFIndex index, const void* value) {
  __CFArray* a = M(array);
  if (!a || index < 0 || size_t(index) > a->values.size()) return;
  // The new value is retained before the old one is released, because both may be the same object
  // and the slot may hold its last reference.
  const void* kept = a->Retain(value);
  if (size_t(index) == a->values.size()) {
    a->values.push_back(kept);
    return;
  }
  const void* old = a->values[size_t(index)];
  a->values[size_t(index)] = kept;
  a->Release(old);
}

void CFArrayRemoveValueAtIndex(CFMutableArrayRef array, CFIndex index) {
  __CFArray* a = M(array);
  if (!a || index < 0 || size_t(index) >= a->values.size()) return;
  const void* old = a->values[size_t(index)];
  a->values.erase(a->values.begin() + index);
  // Released only after the slot is gone, so a release callback that looks at the array no longer
  // finds the value.
  a->Release(old);
}

void CFArrayRemoveAllValues(CFMutableArrayRef array) {
  __CFArray* a = M(array);
  if (!a) return;
  std::vector<const void*> old;
  // The list is emptied before the first release, so code run by a release callback sees an empty
  // array and cannot disturb the loop.
  old.swap(a->values);
  for (const void* v : old) a->Release(v);
}

void CFArrayAppendArray(CFMutableArrayRef array, CFArrayRef other, CFRange otherRange) {
  __CFArray* a = M(array);
  const __CFArray* o = A(other);
  if (!a || !o) return;
  CFRange r = ClampRange(otherRange, o->values.size());
  // Copied first because `other` may be the array itself, and appending could then move the
  // storage being read.
  std::vector<const void*> values(o->values.begin() + r.location, o->values.begin() + r.location + r.length);
  for (const void* v : values) a->values.push_back(a->Retain(v));
}

void CFArrayExchangeValuesAtIndices(CFMutableArrayRef array, CFIndex x, CFIndex y) {
  __CFArray* a = M(array);
  if (!a || x < 0 || y < 0 || size_t(x) >= a->values.size() || size_t(y) >= a->values.size()) return;
  std::swap(a->values[size_t(x)], a->values[size_t(y)]);
}

// Only pointers move, so no retain or release happens. Values the comparator ranks equal keep
// their order. The comparator must be consistent, as std::stable_sort needs a strict weak
// ordering.
void CFArraySortValues(CFMutableArrayRef array, CFRange range, CFComparatorFunction comparator, void* context) {
  __CFArray* a = M(array);
  if (!a || !comparator) return;
  CFRange r = ClampRange(range, a->values.size());
  std::stable_sort(a->values.begin() + r.location, a->values.begin() + r.location + r.length,
                   [&](const void* x, const void* y) { return comparator(x, y, context) == kCFCompareLessThan; });
}

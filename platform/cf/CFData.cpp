/*
 * Holds byte buffers in a vector and gives out CF data objects, each with its own copy of the
 * bytes it was made from. The creation functions check their arguments, ask the shared fault point
 * and then build through MakeData, which has no fault point of its own. Reading goes through D and
 * changing through M, so a change to immutable data is silently ignored.
 */
#include <cstdlib>
#include <cstring>

#include "CFInternal.h"
#include "PlatformFaults.h"

namespace qdxcf {

// `bytes` may be null when `length` is zero, since it is then not read.
CFDataRef MakeData(const UInt8* bytes, size_t length, bool isMutable) {
  auto* d = new __CFData;
  if (length) d->bytes.assign(bytes, bytes + length);
  d->isMutable = isMutable;
  return d;
}

}  // namespace qdxcf

using namespace qdxcf;

namespace {

const __CFData* D(CFDataRef d) { return Is(d, DataType()) ? d : nullptr; }
__CFData* M(CFMutableDataRef d) { return Is(d, DataType()) && d->isMutable ? d : nullptr; }

bool Fails() { return PlatformFaults::ShouldFail("CFDataCreate"); }

}  // namespace

CFHashCode __CFData::Hash() const {
  CFHashCode h = 1469598103934665603ull;
  // At most 80 bytes are mixed in, which bounds the cost for large data. Buffers of equal length
  // that differ only later share a hash and are told apart by Equal.
  size_t n = bytes.size() < 80 ? bytes.size() : 80;
  for (size_t i = 0; i < n; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
  return h ^ bytes.size();
}

// Writes lower-case hex with a space after every four bytes: 01 02 03 04 ff gives "<01020304 ff>".
CFStringRef __CFData::CopyDescription() const {
  std::string text = "<";
  static const char kHex[] = "0123456789abcdef";
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i && i % 4 == 0) text.push_back(' ');
    text.push_back(kHex[bytes[i] >> 4]);
    text.push_back(kHex[bytes[i] & 15]);
  }
  text.push_back('>');
  return MakeStringUTF8(text);
}

CFDataRef CFDataCreate(CFAllocatorRef, const UInt8* bytes, CFIndex length) {
  if (length < 0 || (length > 0 && !bytes) || Fails()) return nullptr;
  return MakeData(bytes, size_t(length));
}

// The bytes are copied in spite of the name, and the caller's buffer is freed at once unless the
// deallocator is kCFAllocatorNull. It must therefore come from malloc and not be used afterwards.
// When null is returned the buffer has not been freed.
CFDataRef CFDataCreateWithBytesNoCopy(CFAllocatorRef, const UInt8* bytes, CFIndex length,
                                      CFAllocatorRef bytesDeallocator) {
  if (length < 0 || (length > 0 && !bytes) || Fails()) return nullptr;
  CFDataRef d = MakeData(bytes, size_t(length));
  if (bytesDeallocator != kCFAllocatorNull) free(const_cast<UInt8*>(bytes));
  return d;
}

CFDataRef CFDataCreateCopy(CFAllocatorRef, CFDataRef data) {
  const __CFData* d = D(data);
  if (!d || Fails()) return nullptr;
  // Immutable data cannot change, so another reference to the same object serves as the copy.
  if (!d->isMutable) return static_cast<CFDataRef>(CFRetain(d));
  return MakeData(d->bytes.data(), d->bytes.size());
}

CFMutableDataRef CFDataCreateMutable(CFAllocatorRef, CFIndex) {
  if (Fails()) return nullptr;
  return const_cast<CFMutableDataRef>(MakeData(nullptr, 0, true));
}

CFMutableDataRef CFDataCreateMutableCopy(CFAllocatorRef, CFIndex, CFDataRef data) {
  const __CFData* d = D(data);
  if (Fails()) return nullptr;
  return const_cast<CFMutableDataRef>(d ? MakeData(d->bytes.data(), d->bytes.size(), true) : MakeData(nullptr, 0, true));
}

CFIndex CFDataGetLength(CFDataRef data) {
  const __CFData* d = D(data);
  return d ? CFIndex(d->bytes.size()) : 0;
}

// The pointer belongs to the data and lasts until its bytes are resized or it is destroyed. For
// empty data it may be null, so test the length instead.
const UInt8* CFDataGetBytePtr(CFDataRef data) {
  const __CFData* d = D(data);
  return d ? d->bytes.data() : nullptr;
}

UInt8* CFDataGetMutableBytePtr(CFMutableDataRef data) {
  __CFData* d = M(data);
  return d ? d->bytes.data() : nullptr;
}

void CFDataGetBytes(CFDataRef data, CFRange range, UInt8* buffer) {
  const __CFData* d = D(data);
  if (!d || !buffer) return;
  CFRange r = ClampRange(range, d->bytes.size());
  if (r.length) memcpy(buffer, d->bytes.data() + r.location, size_t(r.length));
}

// Growing fills with zeros, shrinking cuts the tail, and a negative length changes nothing.
void CFDataSetLength(CFMutableDataRef data, CFIndex length) {
  if (__CFData* d = M(data))
    if (length >= 0) d->bytes.resize(size_t(length), 0);
}

void CFDataIncreaseLength(CFMutableDataRef data, CFIndex extraLength) {
  if (__CFData* d = M(data))
    if (extraLength > 0) d->bytes.resize(d->bytes.size() + size_t(extraLength), 0);
}

void CFDataAppendBytes(CFMutableDataRef data, const UInt8* bytes, CFIndex length) {
  __CFData* d = M(data);
  if (!d || !bytes || length <= 0) return;
  d->bytes.insert(d->bytes.end(), bytes, bytes + length);
}

void CFDataReplaceBytes(CFMutableDataRef data, CFRange range, const UInt8* newBytes, CFIndex newLength) {
  __CFData* d = M(data);
  if (!d || newLength < 0 || (newLength > 0 && !newBytes)) return;
  CFRange r = ClampRange(range, d->bytes.size());
  // The new bytes are copied before the erase because they may point into this same buffer.
  // Replacing {1, 2} of 01 02 03 04 with ff gives 01 ff 04.
  std::vector<UInt8> with(newBytes, newBytes + newLength);
  d->bytes.erase(d->bytes.begin() + r.location, d->bytes.begin() + r.location + r.length);
  d->bytes.insert(d->bytes.begin() + r.location, with.begin(), with.end());
}

void CFDataDeleteBytes(CFMutableDataRef data, CFRange range) {
  CFDataReplaceBytes(data, range, nullptr, 0);
}

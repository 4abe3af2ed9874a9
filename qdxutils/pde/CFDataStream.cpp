/*
 * Writes bytes to the end of a mutable data object and reads them back from mPosition, so writing
 * does not move the reading place. mDataSize follows the length of the data, which is kept within
 * 32 bits.
 */
#include "CFDataStream.h"

#include <cstring>

CFDataStream::CFDataStream() {
  mData = CFDataCreateMutable(kCFAllocatorDefault, 0);
  mValid = mData != nullptr;
  if (!mData) mLastError = -108;
}

CFDataStream::CFDataStream(CFDataRef data) {
  // A refused input leaves mData null, and in() and out() then return false.
  if (!data || CFGetTypeID(data) != CFDataGetTypeID() || CFDataGetLength(data) <= 0) return;
  // The stream counts in 32 bits.
  if (CFDataGetLength(data) > CFIndex(0xffffffffL)) return;
  mData = CFDataCreateMutableCopy(kCFAllocatorDefault, 0, data);
  if (!mData) {
    mLastError = -108;
    return;
  }
  mDataSize = uint32_t(CFDataGetLength(mData));
  mValid = true;
}

CFDataStream::~CFDataStream() {
  if (mData) CFRelease(mData);
}

bool CFDataStream::out(void* bytes, unsigned long count) {
  mLastError = 0;
  if (!mData || (count > 0 && !bytes)) return false;
  // Adding in 64 bits shows a sum too large for the counter: 0xfffffff0 + 0x20 is 0x100000010 and
  // is refused.
  if (uint64_t(mDataSize) + count > 0xffffffffULL) return false;
  CFDataAppendBytes(mData, static_cast<const UInt8*>(bytes), CFIndex(count));
  mDataSize += uint32_t(count);
  return true;
}

bool CFDataStream::in(void* buffer, unsigned long count, unsigned long* actual, short* error) {
  mLastError = 0;
  if (error) *error = 0;
  if (!mData) return false;
  unsigned long length = (unsigned long)CFDataGetLength(mData);
  // The position is tested first because length - mPosition could otherwise wrap; with length 10
  // and position 8, a count of 3 is refused and nothing moves.
  if (mPosition > length || count > length - mPosition) return false;
  if (count > 0) {
    if (!buffer) return false;
    std::memcpy(buffer, CFDataGetBytePtr(mData) + mPosition, count);
  }
  if (actual) *actual = count;
  mPosition += uint32_t(count);
  return true;
}

/*
 * Looks for the pattern by comparing from its last byte backwards and, on a mismatch, jumping
 * ahead by a table built from the pattern. The pattern is copied in and each change rebuilds the
 * table, while the data is only pointed to and must outlive the searches. The start offset is kept
 * too, so calling Search() again gives the same match, not the next one.
 */
#include "BoyerMoore.h"

#include <cstdint>
#include <cstring>

namespace {

// Offsets and lengths are kept in 32 bits; anything outside that range is
// made invalid (offset) or clamped (length) rather than wrapped.
int32_t OffsetOf(long offset) { return offset < 0 || offset > INT32_MAX ? -1 : static_cast<int32_t>(offset); }
int32_t LengthOf(long length) { return length < 0 ? 0 : length > INT32_MAX ? INT32_MAX : static_cast<int32_t>(length); }

}  // namespace

BoyerMoore::BoyerMoore()
    : mPattern{}, mPatternLength(0), mData(nullptr), mDataLength(0), mOffset(0), mStart(nullptr),
      mIgnoreCase(false) {
  BuildSkipTable();
}

BoyerMoore::BoyerMoore(const char* pattern, short patternLength, void* data, long dataLength)
    : BoyerMoore() {
  SetSearchString(pattern, patternLength);
  mOffset = 0;
  if (data) {
    mData = static_cast<const uint8_t*>(data);
    mDataLength = LengthOf(dataLength);
  }
  BuildSkipTable();
}

BoyerMoore::~BoyerMoore() = default;

void BoyerMoore::SetSearchString(const char* pattern, short length) {
  // The pattern holds at most 255 bytes; a negative length is none.
  if (!pattern || length < 0) length = 0;
  if (length > 255) length = 255;
  if (length) memcpy(mPattern, pattern, static_cast<size_t>(length));
  mPatternLength = length;
  BuildSkipTable();
}

void BoyerMoore::SetSearchString(unsigned char* counted) {
  if (!counted) {
    SetSearchString(nullptr, 0);
    return;
  }
  SetSearchString(reinterpret_cast<const char*>(counted + 1), counted[0]);
}

// `out` needs room for the pattern and a NUL, at most 256 bytes.
char* BoyerMoore::GetSearchString(char* out) {
  memcpy(out, mPattern, static_cast<size_t>(mPatternLength));
  out[mPatternLength] = '\0';
  return out;
}

void BoyerMoore::SetSearchData(void* data, long length) {
  mData = static_cast<const uint8_t*>(data);
  mDataLength = data ? LengthOf(length) : 0;
  mOffset = 0;
}

long BoyerMoore::Search(long offset, const char* pattern, short length) {
  if (pattern) SetSearchString(pattern, length);
  mOffset = OffsetOf(offset);
  return Search();
}

long BoyerMoore::Search(long offset, unsigned char* counted) {
  mOffset = OffsetOf(offset);
  if (counted) SetSearchString(counted);
  return Search();
}

long BoyerMoore::Search() {
  const long m = mPatternLength;
  // An offset outside the data finds nothing rather than reading outside it.
  if (m == 0 || !mData || mOffset < 0 || mOffset > mDataLength) return -1;
  const long remaining = static_cast<long>(mDataLength) - mOffset;
  // Past this check the first read, at m - 1, lies inside the data.
  if (remaining < m) return -1;
  PrepareSearchData();
  long result = -1;
  long i = m - 1;
  long j = m - 1;
  while (true) {
    uint8_t b = mStart[i];
    if (b == mPattern[j]) {
      if (j == 0) {
        result = i;
        break;
      }
      --i;
      --j;
    } else {
      // The table value lines `b` up with its last place in the pattern, but `i` has already
      // stepped back over the matched bytes, so it must move at least m - j for the pattern to
      // advance. For "BAA" in "AAABAA" the mismatch at j = 0 has a table value of 0; the shift of
      // 3 takes `i` to 3, and the match is found at 3.
      long shift = mSkip[b];
      if (m - j > shift) shift = m - j;
      i += shift;
      if (i >= remaining) break;
      j = m - 1;
    }
  }
  CleanupSearchData();
  return result;
}

void BoyerMoore::SetCaseSensitve(bool caseSensitive) { mIgnoreCase = !caseSensitive; }

bool BoyerMoore::GetCaseSensitive() { return !mIgnoreCase; }

short BoyerMoore::GetSearchStringLength() { return mPatternLength; }

void BoyerMoore::PrepareSearchData() { mStart = mData ? mData + mOffset : nullptr; }

void BoyerMoore::CleanupSearchData() {}

void BoyerMoore::BuildSkipTable() {
  const long m = mPatternLength;
  memset(mSkip, static_cast<int>(m), sizeof mSkip);
  // Later places overwrite earlier ones, leaving the distance from the last occurrence to the end:
  // "CAB" gives C 2, A 1, B 0 and other bytes 3.
  for (long k = 0; k < m; ++k) mSkip[mPattern[k]] = static_cast<uint8_t>(m - 1 - k);
}

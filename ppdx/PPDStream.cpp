#include "PPDStream.h"

#include <bit>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "FileMac.h"
#include "MacMemory.h"

PPDStream::PPDStream() : mBegin(nullptr), mEnd(nullptr), mCurrent(nullptr), mStatus(kGood) {}

PPDStream::PPDStream(const char* data, long size) : PPDStream() { Setup(data, size); }

PPDStream::PPDStream(const PPDStream& other)
    : mEndedInCR(other.mEndedInCR),
      mBegin(other.mBegin),
      mEnd(other.mEnd),
      mCurrent(other.mCurrent),
      mStatus(other.mStatus) {}

PPDStream::~PPDStream() {}

void PPDStream::Setup(const char* data, long size) {
  if (!data || size < 1) {
    mStatus = kBad;
    return;
  }
  mBegin = mCurrent = data;
  mEnd = data + size;
  mStatus = kGood;
}


void PPDStream::SkipWhiteSpace() {
  while (!AtEnd() && (*mCurrent == ' ' || *mCurrent == '\t')) ++mCurrent;
}

size_t PPDStream::TakeToken(char* out, size_t max, const uint64_t delimiters[4]) {
  auto in = [](const uint64_t* set, unsigned char u) { return ((set[u >> 6] >> (u & 63)) & 1) != 0; };
  // Ordinary bytes are copied in a tight loop; a line end or a delimiter
  // drops out of it to be looked at.
  const uint64_t stops[4] = {delimiters[0] | (uint64_t(1) << '\n') | (uint64_t(1) << '\r'), delimiters[1],
                             delimiters[2], delimiters[3]};
  const bool crDelimits = in(delimiters, '\r');
  const char* p = mCurrent;
  const char* const stop = mEnd;
  size_t n = 0;
  for (;;) {
    const size_t left = size_t(stop - p), room = max - n;
    const char* const limit = p + (left < room ? left : room);
    while (p != limit && !in(stops, static_cast<unsigned char>(*p))) out[n++] = *p++;
    if (p == limit) {
      // A full token before the end of the range, or the end of the range.
      if (n == max) {
        if (max) mStatus = kGood;
      } else {
        mStatus = kEndOfFile;
      }
      break;
    }
    const unsigned char c = static_cast<unsigned char>(*p++);
    mStatus = kGood;
    if (c == '\n') {
      if (n > 0 && out[n - 1] == '\r') --n;
      break;
    }
    // A CR followed by a LF is kept for the LF to drop; any other ends.
    if (c == '\r' && !crDelimits && p != stop && *p == '\n') {
      out[n++] = char(c);
      continue;
    }
    break;
  }
  mCurrent = p;
  return n;
}

int PPDStream::TakeUntil(char stop, std::string* out, size_t max) {
  const size_t left = size_t(mEnd - mCurrent);
  const size_t span = left < max ? left : max;
  const char* found = span ? static_cast<const char*>(memchr(mCurrent, stop, span)) : nullptr;
  if (found) {
    if (out) out->append(mCurrent, size_t(found - mCurrent));
    mCurrent = found + 1;
    mStatus = kGood;
    return 1;
  }
  if (out) out->append(mCurrent, span);
  mCurrent += span;
  if (span == max) {
    if (max) mStatus = kGood;
    return 0;
  }
  mStatus = kEndOfFile;
  return -1;
}

namespace {

// One flag bit (0x80) in each byte of `w` that is a CR or LF; the lowest flag
// is exact (borrows can only mark bytes above a real match).
inline uint64_t BreakBytes(uint64_t w) {
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  const uint64_t lf = w ^ (kOnes * '\n'), cr = w ^ (kOnes * '\r');
  return (((lf - kOnes) & ~lf) | ((cr - kOnes) & ~cr)) & kHighs;
}

}  // namespace

inline bool PPDStream::TakeLine(char* line, size_t limit) {
  mEndedInCR = false;
  const char* const cur = mCurrent;
  const size_t left = size_t(mEnd - cur);
  if (left == 0) {
    line[0] = '\0';
    mStatus = kEndOfFile;
    return false;
  }
  // One byte past the longest line: a break right after `limit` bytes still ends it.
  const size_t window = left <= limit ? left : limit + 1;
  size_t i = 0;
  bool found = false;
#if defined(__SSE2__)
  {
    const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
    for (; i + 16 <= window; i += 16) {
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cur + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(line + i), b);
      if (const int m = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(b, lf), _mm_cmpeq_epi8(b, cr)))) {
        i += size_t(std::countr_zero(unsigned(m)));
        found = true;
        break;
      }
    }
  }
#endif
  if constexpr (std::endian::native == std::endian::little) {
    // Whole words that lie inside the window (and so inside `line`, which
    // holds `limit` + 1 bytes); bytes copied after the break are cut off by the NUL.
    for (; !found && i + 8 <= window; i += 8) {
      uint64_t w;
      memcpy(&w, cur + i, 8);
      memcpy(line + i, &w, 8);
      if (const uint64_t m = BreakBytes(w)) {
        i += size_t(std::countr_zero(m)) / 8;
        found = true;
        break;
      }
    }
  }
  if (!found) {
    for (; i < window; ++i) {
      const char c = cur[i];
      if (c == '\n' || c == '\r') {
        found = true;
        break;
      }
      line[i] = c;
    }
  }
  if (!found) {
    // No break: the rest of the range, or the first `limit` bytes of a
    // longer line (its rest comes with the next call).
    const size_t n = window > limit ? limit : window;
    line[n] = '\0';
    mCurrent = cur + n;
    // The range ran out before a line break: this was the last of the bytes.
    mStatus = left <= limit ? kEndOfFile : kGood;
    return false;
  }
  mStatus = kGood;
  line[i] = '\0';
  mCurrent = cur + i + 1;
  if (cur[i] == '\r') {
    if (mCurrent == mEnd)
      mEndedInCR = true;
    else if (*mCurrent == '\n')
      ++mCurrent;
  }
  return true;
}

bool PPDStream::GetLine(char* line) { return TakeLine(line, kMaxLine); }

PPDFileStream::PPDFileStream(PPDFile* file, bool chunked)
    : mBuffer(nullptr), mTemporary(false), mChunked(chunked), mFile(file), mReadFailed(false) {
  if (!file) {
    mStatus = kBad;
    return;
  }
  if (chunked) {
    if (Allocate(kChunkSize)) Setup();
    return;
  }
  unsigned long whole = file->dataForkSize();
  if (whole == 0) return;
  long size = whole > static_cast<unsigned long>(kMaxHandleSize) ? long(kMaxHandleSize) : long(whole);
  while (!Allocate(size) && size > 256) {
    size >>= 1;
    mChunked = true;
  }
  if (mBuffer) Setup();
}

PPDFileStream::~PPDFileStream() {
  if (!mBuffer) return;
  if (mTemporary)
    TempDisposeHandle(mBuffer, nullptr);
  else
    DisposeHandle(mBuffer);
}

bool PPDFileStream::Allocate(long size) {
  OSErr err = noErr;
  mBuffer = TempNewHandle(size, &err);
  mTemporary = mBuffer != nullptr;
  if (!mBuffer) mBuffer = NewHandle(size);
  return mBuffer != nullptr;
}

void PPDFileStream::Setup() {
  if (!mBuffer || !mFile) return;
  unsigned long count = static_cast<unsigned long>(GetHandleSize(mBuffer));
  if (!mFile->dataForkOpen() && mFile->openDataFork(1) != noErr) {
    mStatus = kBad;
    mReadFailed = true;
    return;
  }
  OSErr err = mFile->dataForkRead(*mBuffer, &count);
  if (err != noErr && err != eofErr) {
    mStatus = kBad;
    mReadFailed = true;
    return;
  }
  if (count == 0) {
    mStatus = kBad;
    return;
  }
  PPDStream::Setup(*mBuffer, long(count));
}

bool PPDFileStream::GetLine(char* line) {
  if (mReadFailed) {
    line[0] = '\0';
    mStatus = kBad;
    return false;
  }
  const bool complete = TakeLine(line, kMaxLine);
  if (!mChunked) return complete;
  if (complete) {
    // A CR that closed the chunk may have its LF at the start of the next.
    if (mEndedInCR) {
      Setup();
      if (!mReadFailed && !AtEnd() && *mCurrent == '\n') ++mCurrent;
      if (!mReadFailed) mStatus = kGood;
      mEndedInCR = false;
    }
    return true;
  }
  if (!AtEnd()) return false;
  Setup();
  return FixLine(line);
}

bool PPDFileStream::FixLine(char* line) {
  if (mReadFailed) {
    mStatus = kBad;
    return false;
  }
  // The line goes on in the new chunk, within the same 255 bytes a line in
  // one piece has: where the boundary falls must not decide whether a line
  // is too long. A longer line gives its first 255 bytes and false, and the
  // rest follows with the next call, as it would away from a boundary.
  const size_t have = strlen(line);
  char rest[kMaxLine + 1];
  bool complete = TakeLine(rest, have < kMaxLine ? kMaxLine - have : 0);
  if (complete && mEndedInCR) {
    Setup();
    if (!mReadFailed && !AtEnd() && *mCurrent == '\n') ++mCurrent;
    if (!mReadFailed) mStatus = kGood;
    mEndedInCR = false;
  }
  const size_t more = strlen(rest);
  memcpy(line + have, rest, more);
  line[have + more] = '\0';
  if (mReadFailed) mStatus = kBad;
  return complete;
}

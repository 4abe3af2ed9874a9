#include "PPDStream.h"

#include <cstring>

#include "FileMac.h"
#include "MacMemory.h"

PPDStream::PPDStream() : mBegin(nullptr), mEnd(nullptr), mCurrent(nullptr), mStatus(kGood) {}

PPDStream::PPDStream(const char* data, long size) : PPDStream() { Setup(data, size); }

PPDStream::PPDStream(const PPDStream& other)
    : mEndedInCR(other.mEndedInCR),
      mNextCR(other.mNextCR),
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
  mNextCR = nullptr;
  mStatus = kGood;
}

bool PPDStream::GetChar(char& c) {
  if (AtEnd()) {
    c = char(0xFF);
    mStatus = kEndOfFile;
    return false;
  }
  c = *mCurrent++;
  mStatus = kGood;
  return true;
}

signed char PPDStream::PeekChar() const { return AtEnd() ? -1 : static_cast<signed char>(*mCurrent); }

void PPDStream::SkipWhiteSpace() {
  while (!AtEnd() && (*mCurrent == ' ' || *mCurrent == '\t')) ++mCurrent;
}

bool PPDStream::GetLine(char* line) {
  mEndedInCR = false;
  if (AtEnd()) {
    line[0] = '\0';
    mStatus = kEndOfFile;
    return false;
  }
  const size_t left = size_t(mEnd - mCurrent);
  // One byte past the longest line: a break right after 255 bytes still ends it.
  const size_t window = left < kMaxLine + 1 ? left : kMaxLine + 1;
  const char* lf = static_cast<const char*>(memchr(mCurrent, '\n', window));
  const char* stop = lf ? lf : mCurrent + window;
  if (!mNextCR || mNextCR < mCurrent) {
    mNextCR = static_cast<const char*>(memchr(mCurrent, '\r', left));
    if (!mNextCR) mNextCR = mEnd;
  }
  const char* brk = mNextCR < stop ? mNextCR : lf;
  mStatus = kGood;
  if (!brk) {
    size_t n = window > kMaxLine ? kMaxLine : window;
    memcpy(line, mCurrent, n);
    line[n] = '\0';
    mCurrent += n;
    // The range ran out before a line break: this was the last of the bytes.
    if (AtEnd() && n < kMaxLine + 1 && window == left && left <= kMaxLine) mStatus = kEndOfFile;
    return false;
  }
  size_t n = size_t(brk - mCurrent);
  memcpy(line, mCurrent, n);
  line[n] = '\0';
  mCurrent = brk + 1;
  if (*brk == '\r') {
    if (AtEnd())
      mEndedInCR = true;
    else if (*mCurrent == '\n')
      ++mCurrent;
  }
  return true;
}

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
  if (!mChunked) return PPDStream::GetLine(line);
  bool complete = PPDStream::GetLine(line);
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
  char rest[kMaxLine + 1];
  bool complete = PPDStream::GetLine(rest);
  if (complete && mEndedInCR) {
    Setup();
    if (!mReadFailed && !AtEnd() && *mCurrent == '\n') ++mCurrent;
    if (!mReadFailed) mStatus = kGood;
    mEndedInCR = false;
  }
  // The bytes after the boundary belong to this line whether or not a break
  // follows them: dropping them would lose text.
  size_t have = strlen(line);
  size_t more = strlen(rest);
  if (have + more > 2 * kMaxLine) more = 2 * kMaxLine - have;
  memcpy(line + have, rest, more);
  line[have + more] = '\0';
  if (mReadFailed) mStatus = kBad;
  return complete;
}

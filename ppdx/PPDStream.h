// Characters and lines of PPD text from a range of memory, and the stream
// that fills that range from a PPD file, whole or in chunks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "MacTypes.h"

class PPDFile;

class PPDStream {
 public:
  enum { kGood = 0, kBad = 1, kEndOfFile = 2 };
  // Longest line the PPD format allows.
  static constexpr unsigned long kMaxLine = 255;

  PPDStream();
  PPDStream(const char* data, long size);
  PPDStream(const PPDStream& other);
  virtual ~PPDStream();

  void Setup(const char* data, long size);

  bool GetChar(char& c) {
    if (AtEnd()) {
      c = char(0xFF);
      mStatus = kEndOfFile;
      return false;
    }
    c = *mCurrent++;
    mStatus = kGood;
    return true;
  }
  // The next byte, or -1 at the end. A byte 0xFF reads as -1 too: ask
  // AtEnd() whether any bytes are left.
  signed char PeekChar() const { return AtEnd() ? -1 : static_cast<signed char>(*mCurrent); }
  bool AtEnd() const { return mCurrent >= mEnd; }
  void SkipWhiteSpace();
  // What reading with GetChar until the byte `stop` leaves, taking at most
  // `max` other bytes: those bytes are appended to `out` (when given) and
  // consumed, and so is `stop` when it is reached. 1 when `stop` was
  // reached, 0 when `max` bytes were taken first, -1 at the end of the range.
  int TakeUntil(char stop, std::string* out, size_t max);
  // The tokenizer's reading of one token (PPDX::NextToken): bytes go into
  // `out` until the end of the range, a LF (a CR stored just before it is
  // dropped), a CR not followed by a LF, a byte of `delimiters` (bit c % 64
  // of word c / 64 for byte c), or `max` stored bytes. The ending byte is
  // consumed, not stored. Returns the bytes stored; no NUL is added.
  size_t TakeToken(char* out, size_t max, const uint64_t delimiters[4]);
  // `line` holds 256 bytes. True when a line break ended the line; false at
  // the end of the range or after 255 bytes without one (the rest follows).
  virtual bool GetLine(char* line);

  short Status() const { return mStatus; }
  bool Good() const { return mStatus == kGood; }
  bool Bad() const { return mStatus == kBad; }
  bool EndOfFile() const { return mStatus == kEndOfFile; }

 protected:
  // The line reader proper, shared by both streams' GetLine: one pass that
  // copies the line a block at a time and stops at its first CR or LF, or
  // after `limit` bytes (`line` holds `limit` + 1).
  bool TakeLine(char* line, size_t limit);

  // True when the line ended in CR at the very end of the range.
  bool mEndedInCR = false;

  const char* mBegin;
  const char* mEnd;
  const char* mCurrent;
  short mStatus;
};

class PPDFileStream : public PPDStream {
 public:
  // The size of one chunk of a chunked reading.
  static constexpr long kChunkSize = 10000;

  PPDFileStream(PPDFile* file, bool chunked);
  ~PPDFileStream() override;

  // Reads the next chunk.
  void Setup();
  // `line` holds 256 bytes. A line cut by a chunk boundary comes back whole,
  // with the results a reading in one piece gives: a line of more than 255
  // bytes gives its first 255 and false, then the rest. A CR closing one
  // chunk and its LF opening the next make one break.
  // After a failed open or read the stream stays bad.
  bool GetLine(char* line) override;
  bool FixLine(char* line);

 private:
  bool Allocate(long size);

  Handle mBuffer;
  bool mTemporary;
  bool mChunked;
  PPDFile* mFile;
  // A failed open or read: the stream stays bad instead of turning into an end of file.
  bool mReadFailed;
};

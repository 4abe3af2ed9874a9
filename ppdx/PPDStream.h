// Characters and lines of PPD text from a range of memory, and the stream
// that fills that range from a PPD file, whole or in chunks.
#pragma once

#include <cstddef>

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

  bool GetChar(char& c);
  // The next byte, or -1 at the end. A byte 0xFF reads as -1 too: ask
  // AtEnd() whether any bytes are left.
  signed char PeekChar() const;
  bool AtEnd() const { return mCurrent >= mEnd; }
  void SkipWhiteSpace();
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
  // Each chunk costs a call into the File Manager: 64 KiB keep that small
  // next to scanning the lines, and still fit the processor's caches.
  static constexpr long kChunkSize = 65536;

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

// Finds a byte pattern in a buffer with the bad-character rule of the
// Boyer-Moore search. The data is not owned.
#pragma once

#include <cstdint>

class BoyerMoore {
 public:
  BoyerMoore();
  BoyerMoore(const char* pattern, short patternLength, void* data, long dataLength);
  virtual ~BoyerMoore();

  virtual void SetSearchString(const char* pattern, short length);
  virtual void SetSearchString(unsigned char* counted);
  virtual char* GetSearchString(char* out);
  virtual void SetSearchData(void* data, long length);
  // Position of the first match counted from the start offset, or -1.
  virtual long Search();
  virtual long Search(long offset, const char* pattern, short length);
  virtual long Search(long offset, unsigned char* counted);
  // The stored flag is the inverse of the argument; the search itself always
  // compares bytes exactly.
  virtual void SetCaseSensitve(bool caseSensitive);
  virtual bool GetCaseSensitive();
  virtual short GetSearchStringLength();
  virtual void PrepareSearchData();
  virtual void CleanupSearchData();
  virtual void BuildSkipTable();

 protected:
  uint8_t mSkip[256];
  uint8_t mPattern[255];
  int16_t mPatternLength;
  const uint8_t* mData;
  int32_t mDataLength;
  int32_t mOffset;
  const uint8_t* mStart;
  bool mIgnoreCase;
};

// The owned byte string of the PPD library, the C string helpers, the string
// interning soup of the constraint tables, and the byte-pattern search.
#pragma once

#include <cstddef>

#include "BlockRecycler.h"
#include "MacTypes.h"

#include <CoreFoundation.h>

// A NUL-terminated byte string held in a buffer of its own (inside the
// object for short texts, malloc'ed for longer ones), or no buffer at all.
// The bytes are in whatever encoding the producer used.
class CString : public qdxblocks::Recycled {
 public:
  CString();
  CString(const char* text);
  CString(const CString& other);
  explicit CString(CFStringRef text);
  virtual ~CString();

  CString& operator=(const char* text);
  CString& operator=(const CString& other);
  CString& operator=(CFStringRef text);

  // Appends in place and returns this same string.
  CString& operator+(const char* text);

  bool operator==(const CString& other) const;
  bool operator==(const char* text) const;

  operator char const*() const { return mBuffer; }

  unsigned long Size() const { return mLength; }
  bool Empty() const { return mBuffer == nullptr || mBuffer[0] == '\0'; }

  // Whether `text` occurs in the string, ignoring case.
  bool Contains(const char* text) const;

  void Remove(char* at, unsigned long n);
  void Insert(char* at, char* text);
  void Replace(const CString& find, const CString& with);

 private:
  void SetBuffer(const char* text);
  // Takes `grown` (malloc'ed, `n` bytes and the NUL) as the new buffer.
  void Adopt(char* grown, size_t n);
  void FreeBuffer();

  char* mBuffer;
  uint32_t mLength;
  // Keywords, option names and flag words mostly fit here: no allocation.
  char mShort[24];
};

// Length-byte (Str255) and number helpers. The caller owns every buffer.
unsigned char* ctoPStr(const char* c, unsigned char* p);
char* ptoCStr(const unsigned char* p, char* c);
char* num2String(long n, char* out);
long string2Number(const char* text);
void deleteCharRangeInStr(char* s, short from, short to);
char* findChar(const char* s, char c);
char* newInitalizedCString(unsigned long n, char fill);
int validateRangeValues(const char* s, long maxDigits);

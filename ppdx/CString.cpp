/*
 * Stores a byte string as no buffer, as the short array inside the object or as a malloc'ed block,
 * with `mLength` following the text up to its NUL. SetBuffer chooses between these, Adopt installs
 * a finished block and FreeBuffer lets go of the old one. Appending and inserting build the new
 * text completely before the old buffer goes, so their argument may point into the string itself.
 * The free functions after the class work on plain C and length-byte strings.
 */
#include "CString.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <TextEncodingConverter.h>

namespace {

// Byte text of a string for comparisons: a string without buffer reads as "".
const char* TextOf(const char* p) { return p ? p : ""; }

// Lowers byte by byte under the current C locale. The cast matters because tolower is undefined
// for negative chars other than EOF. The caller frees the copy.
char* LoweredCopy(const char* text) {
  size_t n = strlen(text);
  char* copy = static_cast<char*>(malloc(n + 1));
  if (!copy) return nullptr;
  for (size_t i = 0; i < n; ++i) copy[i] = static_cast<char>(tolower(static_cast<unsigned char>(text[i])));
  copy[n] = '\0';
  return copy;
}

}  // namespace

CString::CString() : mBuffer(nullptr), mLength(0) {}

CString::CString(const char* text) : mBuffer(nullptr), mLength(0) { SetBuffer(text); }

// The text is copied, not the pointer, which may point into the other object's `mShort`.
CString::CString(const CString& other) : mBuffer(nullptr), mLength(0) { SetBuffer(other.mBuffer); }

CString::~CString() { FreeBuffer(); }

void CString::FreeBuffer() {
  if (mBuffer != mShort) free(mBuffer);
  mBuffer = nullptr;
  mLength = 0;
}

void CString::Adopt(char* grown, size_t n) {
  FreeBuffer();
  mBuffer = grown;
  mLength = static_cast<uint32_t>(n);
}

CString& CString::operator=(const char* text) {
  SetBuffer(text);
  return *this;
}

CString& CString::operator=(const CString& other) {
  SetBuffer(other.mBuffer);
  return *this;
}

void CString::SetBuffer(const char* text) {
  // Covers self-assignment, and null given to a string without a buffer.
  if (text == mBuffer) return;
  if (!text) {
    FreeBuffer();
    return;
  }
  const size_t n = strlen(text);
  // Up to 23 bytes fit beside the NUL; a text of 24 goes to malloc.
  if (n < sizeof mShort) {
    // The text may be a tail of our own buffer: moved, not copied, when
    // that is the short one; the old long buffer goes only afterwards.
    char* old = mBuffer != mShort ? mBuffer : nullptr;
    memmove(mShort, text, n + 1);
    free(old);
    mBuffer = mShort;
    mLength = static_cast<uint32_t>(n);
    return;
  }
  // Copied before the old buffer goes, which the text may point into.
  char* copy = static_cast<char*>(malloc(n + 1));
  if (copy) memcpy(copy, text, n + 1);
  // When memory runs out the string ends up with no buffer, not with its old text.
  if (copy)
    Adopt(copy, n);
  else
    FreeBuffer();
}

CString& CString::operator+(const char* text) {
  size_t add = text ? strlen(text) : 0;
  size_t n = add + (mBuffer ? mLength : 0);
  if (n == 0 || add == 0) return *this;
  char* grown = static_cast<char*>(malloc(n + 1));
  // A failed allocation leaves the text as it was, unlike in SetBuffer.
  if (!grown) return *this;
  size_t old = mBuffer ? mLength : 0;
  if (old) memcpy(grown, mBuffer, old);
  memcpy(grown + old, text, add);
  grown[n] = '\0';
  Adopt(grown, n);
  return *this;
}

bool CString::operator==(const CString& other) const {
  return strcmp(TextOf(mBuffer), TextOf(other.mBuffer)) == 0;
}

bool CString::operator==(const char* text) const { return strcmp(TextOf(mBuffer), TextOf(text)) == 0; }

// An empty `text` is found in any string that has a buffer; a failed allocation reads as not
// found.
bool CString::Contains(const char* text) const {
  if (!mBuffer || !text) return false;
  char* hay = LoweredCopy(mBuffer);
  char* needle = LoweredCopy(text);
  bool found = hay && needle && strstr(hay, needle) != nullptr;
  free(hay);
  free(needle);
  return found;
}

void CString::Remove(char* at, unsigned long n) {
  if (!mBuffer || !at || at < mBuffer || at > mBuffer + mLength) return;
  size_t pos = static_cast<size_t>(at - mBuffer);
  // Never move more than what lies between `at` and the end.
  if (n > mLength - pos) n = mLength - pos;
  // The extra byte carries the NUL along. Removing 3 bytes at position 2 of "abcdef" moves 2
  // bytes, "f" and the NUL, and leaves "abf".
  memmove(at, at + n, mLength - pos - n + 1);
  mLength -= static_cast<uint32_t>(n);
  mBuffer[mLength] = '\0';
}

void CString::Insert(char* at, char* text) {
  if (!mBuffer || !text || !*text || !at || at < mBuffer || at > mBuffer + mLength) return;
  size_t pos = static_cast<size_t>(at - mBuffer);
  size_t add = strlen(text);
  size_t n = mLength + add;
  char* grown = static_cast<char*>(malloc(n + 1));
  if (!grown) return;
  memcpy(grown, mBuffer, pos);
  memcpy(grown + pos, text, add);
  memcpy(grown + pos + add, mBuffer + pos, mLength - pos + 1);
  // The buffer is exchanged here, so `at` and other pointers into the old one are no longer valid.
  Adopt(grown, n);
}

// Replaces the first occurrence only: "%" with "xx" turns "a%b%" into "axxb%". An empty
// replacement just deletes.
void CString::Replace(const CString& find, const CString& with) {
  if (!mBuffer || !find.mBuffer || !*find.mBuffer) return;
  char* at = strstr(mBuffer, find.mBuffer);
  if (!at) return;
  size_t pos = static_cast<size_t>(at - mBuffer);
  // Copy the replacement first: it may be this very string.
  CString replacement(with);
  Remove(at, find.mLength);
  if (replacement.mBuffer) Insert(mBuffer + pos, replacement.mBuffer);
}

unsigned char* ctoPStr(const char* c, unsigned char* p) {
  size_t n = c ? strlen(c) : 0;
  // A length byte holds at most 255; longer text is cut rather than wrapped.
  if (n > 255) n = 255;
  p[0] = static_cast<unsigned char>(n);
  if (n) memcpy(p + 1, c, n);
  return p;
}

char* ptoCStr(const unsigned char* p, char* c) {
  size_t n = p[0];
  memcpy(c, p + 1, n);
  c[n] = '\0';
  return c;
}

// `out` must hold 21 bytes: the longest 64-bit value takes 20 characters with its sign, plus the
// NUL.
char* num2String(long n, char* out) {
  // The whole long, not its low 32 bits.
  snprintf(out, 21, "%ld", n);
  return out;
}

// `to` is exclusive and is cut to the text's length: 1 to 3 turns "abcdef" into "adef".
void deleteCharRangeInStr(char* s, short from, short to) {
  if (!s || from == to || from < 0 || to < from) return;
  size_t len = strlen(s);
  if (static_cast<size_t>(from) > len) return;
  size_t end = static_cast<size_t>(to) > len ? len : static_cast<size_t>(to);
  memmove(s + from, s + end, len - end + 1);
}

char* findChar(const char* s, char c) {
  if (!s) return nullptr;
  for (; *s; ++s)
    if (*s == c) return const_cast<char*>(s);
  return nullptr;
}

char* newInitalizedCString(unsigned long n, char fill) {
  // For this value n + 1 would wrap to 0 and the fill would overrun the block.
  if (n == static_cast<unsigned long>(-1)) return nullptr;
  char* p = static_cast<char*>(malloc(n + 1));
  if (!p) return nullptr;
  memset(p, fill, n);
  p[n] = '\0';
  return p;
}

// Answers 0 once a run of digits is longer than `maxDigits`. "12-345" passes with 3, since the
// dash restarts the count, and fails with 2.
int validateRangeValues(const char* s, long maxDigits) {
  if (!s) return 1;
  long run = 0;
  for (; *s; ++s) {
    if (isdigit(static_cast<unsigned char>(*s))) {
      if (++run > maxDigits) return 0;
    } else {
      run = 0;
    }
  }
  return 1;
}

// ---- Conversions through the platform string ----

CString::CString(CFStringRef text) : mBuffer(nullptr), mLength(0) {
  if (!text) return;
  // Allows two bytes for each UTF-16 unit and one for the NUL, so 4 units get 9 bytes. If the
  // conversion fails, the string stays without a buffer.
  CFIndex size = 2 * CFStringGetLength(text) + 1;
  char* buffer = static_cast<char*>(malloc(static_cast<size_t>(size)));
  if (!buffer) return;
  if (!CFStringGetCString(text, buffer, size, CFStringGetSystemEncoding())) {
    free(buffer);
    return;
  }
  mBuffer = buffer;
  mLength = static_cast<uint32_t>(strlen(buffer));
}

CString& CString::operator=(CFStringRef text) {
  char* scratch = nullptr;
  if (text) {
    CFIndex size = 2 * CFStringGetLength(text) + 1;
    scratch = static_cast<char*>(malloc(static_cast<size_t>(size)));
    if (scratch && !CFStringGetCString(text, scratch, size, GetApplicationTextEncoding())) {
      free(scratch);
      scratch = nullptr;
    }
  }
  // Null or a failed conversion gives an empty text here, where the constructor leaves no buffer.
  SetBuffer(scratch ? scratch : "");
  free(scratch);
  return *this;
}

// Null and text without a leading number both give 0, so a caller can't tell them from a real
// zero.
long string2Number(const char* text) {
  if (!text) return 0;
  CFStringRef s = CFStringCreateWithCString(kCFAllocatorDefault, text, kCFStringEncodingMacRoman);
  if (!s) return 0;
  long value = CFStringGetIntValue(s);
  CFRelease(s);
  return value;
}

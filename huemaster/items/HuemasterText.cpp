/*
 * Cuts and converts texts for fixed buffers and platform strings. CopyBounded asks WholeCharPrefix
 * how many bytes fit, and that relies on IsValidUTF8 to decide whether character boundaries
 * matter.
 */
#include "HuemasterText.h"

#include <cstring>

#include "QDXText.h"
#include "TextEncodingConverter.h"

namespace huemastertext {

namespace {
bool IsValidUTF8(const unsigned char* s, size_t n) {
  size_t i = 0;
  while (i < n) {
    unsigned char c = s[i];
    // The number of continuation bytes the lead byte calls for. A stray continuation byte, C0, C1
    // or anything above F4 cannot start a character and fails the whole text.
    size_t extra;
    if (c < 0x80) extra = 0;
    else if (c >= 0xC2 && c <= 0xDF) extra = 1;
    else if (c >= 0xE0 && c <= 0xEF) extra = 2;
    else if (c >= 0xF0 && c <= 0xF4) extra = 3;
    else return false;
    // The character would run past the end: with 2 bytes left and a lead byte that needs 2 more, 2
    // <= 2 rejects it.
    if (n - i <= extra) return false;
    for (size_t k = 1; k <= extra; ++k)
      if ((s[i + k] & 0xC0) != 0x80) return false;
    i += extra + 1;
  }
  return true;
}
}  // namespace

size_t WholeCharPrefix(const char* text, size_t limit) {
  if (!text) return 0;
  size_t n = std::strlen(text);
  if (n <= limit) return n;
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  if (!IsValidUTF8(s, n)) return limit;
  // For the bytes 61 C3 A9 and limit 2, s[2] is the continuation A9, so the cut moves to 1, where
  // C3 starts a character, and only 61 is kept.
  size_t cut = limit;
  // Back up over continuation bytes to the start of the character that does not fit.
  while (cut > 0 && (s[cut] & 0xC0) == 0x80) --cut;
  return cut;
}

size_t CopyBounded(char* out, size_t size, const char* text) {
  if (!out || size == 0) return 0;
  // The shared copy, cut where the whole characters end.
  return qdxtext::CopyBounded(out, size, text, WholeCharPrefix(text, size - 1));
}

CFStringRef NewAppString(const char* text) {
  return text ? CFStringCreateWithCString(kCFAllocatorDefault, text, CFStringEncoding(GetApplicationTextEncoding()))
              : nullptr;
}

}  // namespace huemastertext

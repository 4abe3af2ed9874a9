/*
 * Escapes text for PostScript string literals one byte at a time. EscapeByte decides the form of a
 * byte, and the bounded and the std::string versions both use it, so they differ only in where the
 * result goes.
 */
#include "PSStringEscape.h"

#include <cstring>

namespace {
// The escaped form of one byte into `unit` (at most 4 bytes); its length.
size_t EscapeByte(unsigned char c, char* unit) {
  // Newline (10) becomes \012 and carriage return (13) becomes \015. Always writing three digits
  // keeps a digit that follows in the text from being read as part of the escape.
  if (c == '\n' || c == '\r') {
    unit[0] = '\\';
    unit[1] = '0';
    unit[2] = static_cast<char>('0' + ((c >> 3) & 7));
    unit[3] = static_cast<char>('0' + (c & 7));
    return 4;
  }
  if (c == '(' || c == ')' || c == '\\') {
    unit[0] = '\\';
    unit[1] = static_cast<char>(c);
    return 2;
  }
  unit[0] = static_cast<char>(c);
  return 1;
}
}  // namespace

int EscapePSString(char* out, size_t size, const char* value, size_t length) {
  if (!out || size == 0) return 0;
  size_t written = 0;
  for (size_t i = 0; value && i < length; ++i) {
    char unit[4];
    size_t n = EscapeByte(static_cast<unsigned char>(value[i]), unit);
    // One byte is kept for the zero. With size 5, "ab(c" fills 4 bytes as ab\( and stops before c.
    // Splitting an escape could leave a lone backslash that would escape the literal's closing
    // parenthesis.
    if (written + n > size - 1) break;
    std::memcpy(out + written, unit, n);
    written += n;
  }
  out[written] = '\0';
  return static_cast<int>(written);
}

int EscapePSString(char* out, const char* value, size_t length) {
  return EscapePSString(out, kPSEscapeAreaSize, value, length);
}

std::string EscapePSString(const char* value) {
  std::string out;
  if (!value) return out;
  for (const char* p = value; *p; ++p) {
    char unit[4];
    out.append(unit, EscapeByte(static_cast<unsigned char>(*p), unit));
  }
  return out;
}

// Bounded copies of texts into fixed fields and caller buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qdxtext {

// Copies `text`, up to its terminating zero and at most `length` bytes, into
// `out` of `size` bytes: cut to size - 1, always terminated. A null text
// gives the empty text. Answers the bytes copied; nothing is written for a
// null `out` or a size of 0.
inline size_t CopyBounded(char* out, size_t size, const char* text, size_t length = SIZE_MAX) {
  if (!out || size == 0) return 0;
  size_t n = text ? strnlen(text, length < size - 1 ? length : size - 1) : 0;
  if (n) std::memcpy(out, text, n);
  out[n] = '\0';
  return n;
}

}  // namespace qdxtext

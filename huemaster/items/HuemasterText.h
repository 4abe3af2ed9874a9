// Bounded copies of texts that may come from a print server or a PPD into
// fixed buffers: never past the buffer, always terminated, and cut only
// between whole characters.
#pragma once

#include <cstddef>

#include "CFString.h"

namespace huemastertext {

// The byte length of `text` cut to at most `limit` bytes without splitting
// a character: for valid UTF-8 at a code-point start, otherwise (a
// single-byte encoding such as Mac Roman) at any byte.
size_t WholeCharPrefix(const char* text, size_t limit);
// Copies `text` into `out` (`size` bytes, terminating zero included); a null
// text gives the empty text. Answers the bytes copied. Nothing for a null out
// or size 0.
size_t CopyBounded(char* out, size_t size, const char* text);
// New platform string in the application text encoding; null for null.
CFStringRef NewAppString(const char* text);

}  // namespace huemastertext

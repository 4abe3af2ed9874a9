// Text written into a PostScript string literal: line breaks as octal
// escapes, and the parentheses and the backslash escaped, so that a value
// can never end the string.
#pragma once

#include <cstddef>
#include <string>

// Writes the escaped form of `length` bytes of `value` into `out` (`size`
// bytes, terminating zero included), stopping before an escape that does
// not fit whole. Answers the bytes written before the zero; 0 for a null out
// or size 0 (and the empty text for a null value).
int EscapePSString(char* out, size_t size, const char* value, size_t length);
// The escape's own work area: 512 bytes, terminating zero included.
inline constexpr size_t kPSEscapeAreaSize = 512;
// The same into a work area of kPSEscapeAreaSize bytes: `out` must hold that
// many, and a value whose escape is longer is cut before the escape that
// does not fit.
int EscapePSString(char* out, const char* value, size_t length);
// The escaped form of a whole text; empty for null.
std::string EscapePSString(const char* value);

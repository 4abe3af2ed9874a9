// Text copies shared by the server client classes: server texts into fixed
// fields and caller buffers (always bounded, always terminated) and into
// malloc'd blocks the classes own.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "CFString.h"
#include "TextEncodingConverter.h"

namespace lodestartext {

// A malloc'd copy (freed with free); null for null.
inline char* CopyText(const char* text) {
  if (!text) return nullptr;
  size_t n = std::strlen(text);
  auto* copy = static_cast<char*>(std::malloc(n + 1));
  if (copy) std::memcpy(copy, text, n + 1);
  return copy;
}

// Into `size` bytes (1 or more): cut to one short of them, always
// terminated; null copies as the empty text.
inline void CopyInto(char* out, size_t size, const char* text) {
  size_t n = text ? strnlen(text, size - 1) : 0;
  if (n) std::memcpy(out, text, n);
  out[n] = '\0';
}

// Into a fixed field: cut to one short of its size, always terminated.
template <size_t N>
void CopyField(char (&field)[N], const char* text) {
  CopyInto(field, N, text);
}

// Into a caller's 256-byte buffer: cut to 255, always terminated.
inline void CopyBounded(char* out, const char* text) { CopyInto(out, 256, text); }

// Server texts come in MacRoman; null for null.
inline CFStringRef FromMacRoman(const char* text) {
  return text ? CFStringCreateWithCString(kCFAllocatorDefault, text, kCFStringEncodingMacRoman) : nullptr;
}

// Attribute values and localized texts come in the application's encoding; null for null.
inline CFStringRef FromApplicationEncoding(const char* text) {
  return text ? CFStringCreateWithCString(kCFAllocatorDefault, text, CFStringEncoding(GetApplicationTextEncoding()))
              : nullptr;
}

}  // namespace lodestartext

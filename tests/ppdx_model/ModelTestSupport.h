// Small helpers for the option-model tests.
#pragma once

#include <string>

#include <CoreFoundation.h>

// An owned platform string for the length of a test.
class ScopedCFString {
 public:
  explicit ScopedCFString(const char* utf8)
      : mRef(CFStringCreateWithCString(nullptr, utf8, kCFStringEncodingUTF8)) {}
  ~ScopedCFString() {
    if (mRef) CFRelease(mRef);
  }
  ScopedCFString(const ScopedCFString&) = delete;
  ScopedCFString& operator=(const ScopedCFString&) = delete;
  operator CFStringRef() const { return mRef; }

 private:
  CFStringRef mRef;
};

// The platform string as UTF-8, "" for null.
inline std::string Utf8(CFStringRef s) {
  if (!s) return "";
  char buffer[1024];
  if (!CFStringGetCString(s, buffer, sizeof buffer, kCFStringEncodingUTF8)) return "<unconvertible>";
  return buffer;
}

inline std::string OrNull(const char* s) { return s ? s : "<null>"; }

// The object layouts behind the opaque CF references, shared by the CF sources.
#pragma once

#include <atomic>
#include <string>
#include <unordered_map>
#include <vector>

#include "CFRuntime.h"
#include "CoreFoundation.h"

namespace qdxcf {

CFTypeID StringType();
CFTypeID DataType();
CFTypeID NumberType();
CFTypeID BooleanType();
CFTypeID ArrayType();
CFTypeID DictionaryType();
CFTypeID URLType();
CFTypeID UUIDType();
CFTypeID DateType();
CFTypeID ErrorType();
CFTypeID NullType();

// True when `object` is a live CF object of `type` (null is not).
inline bool Is(CFTypeRef object, CFTypeID type) { return object && CFRuntimeBaseOf(object)->TypeID() == type; }

// A new string without the creation fault point (for internal use).
CFStringRef MakeString(std::u16string text, bool isMutable = false);
CFStringRef MakeStringUTF8(const std::string& text);
// The text of a string as UTF-8 (lossless for valid UTF-16).
std::string UTF8Of(CFStringRef string);
// The same as a C string: empty when the text cannot be written in UTF-8
// without loss, cut at an embedded NUL.
std::string CStringUTF8Of(CFStringRef string);
CFDataRef MakeData(const UInt8* bytes, size_t length, bool isMutable = false);

// Keeps a range within a sequence of `length` elements, so that an index
// outside it reads or changes nothing.
inline CFRange ClampRange(CFRange r, size_t length) {
  const CFIndex len = static_cast<CFIndex>(length);
  if (r.location < 0) r.location = 0;
  if (r.location > len) r.location = len;
  if (r.length < 0) r.length = 0;
  if (r.length > len - r.location) r.length = len - r.location;
  return r;
}

// The value of a hexadecimal digit (either case), or -1.
inline int HexDigitValue(unsigned c) {
  if (c >= '0' && c <= '9') return int(c - '0');
  if (c >= 'a' && c <= 'f') return int(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return int(c - 'A' + 10);
  return -1;
}

}  // namespace qdxcf

struct __CFString : __CFRuntimeBase {
  CFTypeID TypeID() const override { return qdxcf::StringType(); }
  bool Equal(const __CFRuntimeBase* other) const override {
    return text == static_cast<const __CFString*>(other)->text;
  }
  CFHashCode Hash() const override;
  CFStringRef CopyDescription() const override;
  ~__CFString() override;

  std::u16string text;
  bool isMutable = false;
  // The text in one byte encoding, made on the first CFStringGetCStringPtr
  // of an immutable string and kept with it.
  struct CStringCache {
    CFStringEncoding encoding;
    std::string bytes;
  };
  mutable std::atomic<CStringCache*> cache{nullptr};
};

struct __CFData : __CFRuntimeBase {
  CFTypeID TypeID() const override { return qdxcf::DataType(); }
  bool Equal(const __CFRuntimeBase* other) const override {
    return bytes == static_cast<const __CFData*>(other)->bytes;
  }
  CFHashCode Hash() const override;
  CFStringRef CopyDescription() const override;

  std::vector<UInt8> bytes;
  bool isMutable = false;
};

struct __CFNumber : __CFRuntimeBase {
  CFTypeID TypeID() const override { return qdxcf::NumberType(); }
  bool Equal(const __CFRuntimeBase* other) const override;
  CFHashCode Hash() const override;
  CFStringRef CopyDescription() const override;

  CFNumberType type = kCFNumberSInt32Type;
  bool isFloat = false;
  SInt64 integer = 0;
  double real = 0;
};

struct __CFBoolean : __CFRuntimeBase {
  CFTypeID TypeID() const override { return qdxcf::BooleanType(); }
  CFStringRef CopyDescription() const override;
  bool value = false;
};

struct __CFNull : __CFRuntimeBase {
  CFTypeID TypeID() const override { return qdxcf::NullType(); }
  CFStringRef CopyDescription() const override;
};

struct __CFDate : __CFRuntimeBase {
  CFTypeID TypeID() const override { return qdxcf::DateType(); }
  bool Equal(const __CFRuntimeBase* other) const override {
    return at == static_cast<const __CFDate*>(other)->at;
  }
  CFHashCode Hash() const override { return static_cast<CFHashCode>(at); }
  CFStringRef CopyDescription() const override;
  CFAbsoluteTime at = 0;
};

struct __CFArray : __CFRuntimeBase {
  CFTypeID TypeID() const override { return qdxcf::ArrayType(); }
  bool Equal(const __CFRuntimeBase* other) const override;
  CFHashCode Hash() const override { return values.size(); }
  CFStringRef CopyDescription() const override;
  ~__CFArray() override;

  const void* Retain(const void* value) const;
  void Release(const void* value) const;
  bool ValuesEqual(const void* a, const void* b) const;

  std::vector<const void*> values;
  CFArrayCallBacks callBacks{};
  bool isMutable = false;
};

struct __CFDictionary : __CFRuntimeBase {
  CFTypeID TypeID() const override { return qdxcf::DictionaryType(); }
  bool Equal(const __CFRuntimeBase* other) const override;
  CFHashCode Hash() const override { return keys.size(); }
  CFStringRef CopyDescription() const override;
  ~__CFDictionary() override;

  CFIndex IndexOf(const void* key) const;
  CFHashCode HashKey(const void* key) const;
  void Add(const void* key, const void* value);  // key known to be absent
  void ReplaceAt(size_t index, const void* value);
  void RemoveAt(size_t index);
  void Clear();

  std::vector<const void*> keys;
  std::vector<const void*> values;
  std::unordered_multimap<CFHashCode, size_t> index;
  CFDictionaryKeyCallBacks keyCallBacks{};
  CFDictionaryValueCallBacks valueCallBacks{};
  bool isMutable = false;
};

struct __CFURL : __CFRuntimeBase {
  CFTypeID TypeID() const override { return qdxcf::URLType(); }
  bool Equal(const __CFRuntimeBase* other) const override {
    return string == static_cast<const __CFURL*>(other)->string;
  }
  CFHashCode Hash() const override { return std::hash<std::string>()(string); }
  CFStringRef CopyDescription() const override;
  ~__CFURL() override;

  bool isFile = false;
  bool isDirectory = false;
  std::string path;    // file URLs: the absolute POSIX path (UTF-8), no trailing '/' but for "/"
  std::string string;  // the URL's text
  CFStringRef cfString = nullptr;
};

struct __CFUUID : __CFRuntimeBase {
  CFTypeID TypeID() const override { return qdxcf::UUIDType(); }
  bool Equal(const __CFRuntimeBase* other) const override;
  CFHashCode Hash() const override;
  CFStringRef CopyDescription() const override;
  UInt8 bytes[16] = {};
};

struct __CFError : __CFRuntimeBase {
  CFTypeID TypeID() const override { return qdxcf::ErrorType(); }
  CFStringRef CopyDescription() const override;
  ~__CFError() override;
  CFStringRef domain = nullptr;
  CFIndex code = 0;
  CFDictionaryRef userInfo = nullptr;
};

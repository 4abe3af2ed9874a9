// Formatting of platform strings: the printf conversions plus "%@" (a CF
// object's description), "%C" and "%S" (UTF-16 characters).
#include <cstdio>
#include <cstring>
#include <string>

#include "../textencoding/EncodingTable.h"
#include "CFInternal.h"
#include "PlatformFaults.h"

using namespace qdxcf;

namespace {

// Decodes into a separate string so that a failed decode adds nothing partial to out. On failure
// each byte becomes the code unit of the same value; the UInt8 cast keeps a byte such as 0xE9 from
// being sign-extended to 0xFFE9 where char is signed.
void AppendBytes(std::u16string& out, const char* bytes, size_t n, CFStringEncoding encoding) {
  std::u16string text;
  if (qdxtext::Decode(*qdxtext::FindEncoding(encoding), reinterpret_cast<const UInt8*>(bytes), n, false, text))
    out += text;
  else
    for (size_t i = 0; i < n; ++i) out.push_back(char16_t(UInt8(bytes[i])));
}

// Pads a converted text to the field width (the '-' flag pads on the right).
void AppendPadded(std::u16string& out, const std::u16string& text, int width, bool left) {
  // Width counts UTF-16 units, and a negative one means none was given. Width 6 with "abc" gives a
  // pad of 3; text that fills the field or overruns it gets 0 and is not cut. Comparing before
  // subtracting keeps the unsigned result from wrapping.
  size_t pad = width > 0 && size_t(width) > text.size() ? size_t(width) - text.size() : 0;
  if (!left) out.append(pad, u' ');
  out += text;
  if (left) out.append(pad, u' ');
}

// Runs one conversion through snprintf. T must be the type that spec names, since snprintf reads
// the value on the strength of spec alone.
template <typename T>
void AppendPrintf(std::u16string& out, const std::string& spec, T value) {
  char small[128];
  // The return value is the full length without the terminator, even when the output was cut. Up
  // to 127 characters fit in small; "%200d" returns 200 and goes to the second pass with a buffer
  // of 201 bytes. A negative result means the conversion failed, and nothing is appended.
  int n = snprintf(small, sizeof small, spec.c_str(), value);
  if (n < 0) return;
  if (size_t(n) < sizeof small) {
    AppendBytes(out, small, size_t(n), kCFStringEncodingMacRoman);
    return;
  }
  std::string big(size_t(n) + 1, '\0');
  snprintf(big.data(), big.size(), spec.c_str(), value);
  AppendBytes(out, big.data(), size_t(n), kCFStringEncodingMacRoman);
}

// Walks the format once, copying plain units and turning each '%' sequence into a narrow spec plus
// a conversion letter. Numbers and pointers go through AppendPrintf, where snprintf applies flags
// and width; objects, characters and strings are built as UTF-16 and padded by AppendPadded.
// Arguments are taken from left to right, so a va_arg of the wrong type also spoils the ones after
// it.
std::u16string Format(const std::u16string& format, va_list args) {
  std::u16string out;
  const size_t n = format.size();
  size_t i = 0;
  while (i < n) {
    char16_t c = format[i];
    if (c != '%') {
      out.push_back(c);
      ++i;
      continue;
    }
    // Remembers the '%' so that an unfinished or unknown sequence can be copied whole.
    size_t start = i++;
    // Flags, width, precision and length, copied into a printf spec as we go.
    std::string spec = "%";
    bool left = false;
    // The zero check is needed because strchr also matches the terminator, and the 0x80 check
    // because narrowing to char would turn U+012D into '-'.
    while (i < n && format[i] != 0 && format[i] < 0x80 && strchr("-+ #0'", char(format[i]))) {
      if (format[i] == '-') left = true;
      spec.push_back(char(format[i++]));
    }
    int width = -1;
    if (i < n && format[i] == '*') {
      width = va_arg(args, int);
      if (width < 0) left = true, width = -width;
      // The star's value is written out as digits, so snprintf needs no extra argument for it.
      spec += std::to_string(width);
      ++i;
    } else {
      int w = 0;
      bool any = false;
      while (i < n && format[i] >= '0' && format[i] <= '9') {
        // Stops growing at six digits, 999999 at most, so a long run of digits can't overflow the
        // int.
        if (w < 100000) w = w * 10 + (format[i] - '0');
        spec.push_back(char(format[i++]));
        any = true;
      }
      if (any) width = w;
    }
    if (i < n && format[i] == '.') {
      spec.push_back('.');
      ++i;
      if (i < n && format[i] == '*') {
        int p = va_arg(args, int);
        spec += std::to_string(p < 0 ? 0 : p);
        ++i;
      } else {
        while (i < n && format[i] >= '0' && format[i] <= '9') spec.push_back(char(format[i++]));
      }
    }
    // The modifier isn't added to spec here: the numeric cases below add their own letters, so 'q'
    // comes out as "ll".
    enum { kInt, kLong, kLongLong, kSize, kIntMax, kPtrDiff, kLongDouble, kShort, kChar } length = kInt;
    if (i < n) {
      switch (format[i]) {
        case 'h':
          ++i;
          length = kShort;
          if (i < n && format[i] == 'h') ++i, length = kChar;
          break;
        case 'l':
          ++i;
          length = kLong;
          if (i < n && format[i] == 'l') ++i, length = kLongLong;
          break;
        case 'q':
          ++i;
          length = kLongLong;
          break;
        case 'z':
          ++i;
          length = kSize;
          break;
        case 'j':
          ++i;
          length = kIntMax;
          break;
        case 't':
          ++i;
          length = kPtrDiff;
          break;
        case 'L':
          ++i;
          length = kLongDouble;
          break;
        default:
          break;
      }
    }
    if (i >= n) {
      // A lone '%' at the end stays as written.
      out.append(format, start, n - start);
      break;
    }
    char16_t conv = format[i++];
    switch (conv) {
      case '%':
        out.push_back('%');
        break;
      case '@': {
        CFTypeRef object = va_arg(args, CFTypeRef);
        // The description is a reference owned here. Its text is copied into out before the
        // release, and a null result prints as "(null)".
        CFStringRef d = CFCopyDescription(object);
        AppendPadded(out, d ? d->text : std::u16string(u"(null)"), width, left);
        if (d) CFRelease(d);
        break;
      }
      case 'd':
      case 'i':
      case 'D': {
        std::string s = spec;
        switch (length) {
          case kLong: AppendPrintf(out, s + "ld", va_arg(args, long)); break;
          case kLongLong: AppendPrintf(out, s + "lld", va_arg(args, long long)); break;
          case kSize: AppendPrintf(out, s + "zd", va_arg(args, ssize_t)); break;
          case kIntMax: AppendPrintf(out, s + "jd", va_arg(args, intmax_t)); break;
          case kPtrDiff: AppendPrintf(out, s + "td", va_arg(args, ptrdiff_t)); break;
          // Variadic calls promote short to int, so an int is read and then narrowed: 70000 under
          // "%hd" prints 4464.
          case kShort: AppendPrintf(out, s + "d", int(short(va_arg(args, int)))); break;
          case kChar: AppendPrintf(out, s + "d", int(static_cast<signed char>(va_arg(args, int)))); break;
          default: AppendPrintf(out, s + "d", conv == 'D' ? int(va_arg(args, long)) : va_arg(args, int)); break;
        }
        break;
      }
      case 'u':
      case 'o':
      case 'x':
      case 'X':
      case 'U':
      case 'O': {
        // Maps the capital forms to the letters snprintf knows, while 'x' and 'X' pass through
        // because their case picks the case of the digits.
        char k = conv == 'U' ? 'u' : conv == 'O' ? 'o' : char(conv);
        switch (length) {
          case kLong: AppendPrintf(out, spec + "l" + k, va_arg(args, unsigned long)); break;
          case kLongLong: AppendPrintf(out, spec + "ll" + k, va_arg(args, unsigned long long)); break;
          case kSize: AppendPrintf(out, spec + "z" + k, va_arg(args, size_t)); break;
          case kIntMax: AppendPrintf(out, spec + "j" + k, va_arg(args, uintmax_t)); break;
          case kPtrDiff: AppendPrintf(out, spec + "t" + k, va_arg(args, ptrdiff_t)); break;
          case kShort: AppendPrintf(out, spec + k, unsigned(static_cast<unsigned short>(va_arg(args, unsigned)))); break;
          case kChar: AppendPrintf(out, spec + k, unsigned(static_cast<unsigned char>(va_arg(args, unsigned)))); break;
          default: AppendPrintf(out, spec + k, va_arg(args, unsigned)); break;
        }
        break;
      }
      case 'f':
      case 'F':
      case 'e':
      case 'E':
      case 'g':
      case 'G':
      case 'a':
      case 'A':
        // A float argument arrives promoted to double, so only 'L' changes the type read.
        if (length == kLongDouble)
          AppendPrintf(out, spec + "L" + char(conv), va_arg(args, long double));
        else
          AppendPrintf(out, spec + char(conv), va_arg(args, double));
        break;
      case 'c': {
        int ch = va_arg(args, int);
        char b = char(ch);
        std::u16string t;
        AppendBytes(t, &b, 1, kCFStringEncodingMacRoman);
        AppendPadded(out, t, width, left);
        break;
      }
      case 'C': {
        char16_t ch = char16_t(va_arg(args, unsigned));
        AppendPadded(out, std::u16string(1, ch), width, left);
        break;
      }
      case 's': {
        const char* s = va_arg(args, const char*);
        if (!s) s = "(null)";
        // Precision limits the bytes taken; the width pads characters.
        size_t dot = spec.find('.');
        size_t len = strlen(s);
        // For "%.3s" the dot is at index 1 and atoi reads 3, so "abcdef" gives "abc". A dot
        // without digits reads as 0 and gives an empty text.
        if (dot != std::string::npos) {
          size_t p = size_t(atoi(spec.c_str() + dot + 1));
          if (p < len) len = p;
        }
        std::u16string t;
        AppendBytes(t, s, len, kCFStringEncodingMacRoman);
        AppendPadded(out, t, width, left);
        break;
      }
      case 'S': {
        const UniChar* s = va_arg(args, const UniChar*);
        std::u16string t;
        if (s)
          for (; *s; ++s) t.push_back(*s);
        else
          t = u"(null)";
        AppendPadded(out, t, width, left);
        break;
      }
      case 'p':
        AppendPrintf(out, spec + "p", va_arg(args, void*));
        break;
      default:
        // Unknown conversions are copied as written and take no argument.
        out.append(format, start, i - start);
        break;
    }
  }
  return out;
}

}  // namespace

// Returns null if the format isn't a string or the fault point fires. The list is copied because
// passing a va_list on can advance the caller's own; with the copy, the caller's stays where it
// was.
CFStringRef CFStringCreateWithFormatAndArguments(CFAllocatorRef, CFDictionaryRef, CFStringRef format, va_list arguments) {
  if (!Is(format, StringType()) || PlatformFaults::ShouldFail("CFStringCreate")) return nullptr;
  va_list copy;
  va_copy(copy, arguments);
  std::u16string text = Format(format->text, copy);
  va_end(copy);
  return MakeString(std::move(text));
}

CFStringRef CFStringCreateWithFormat(CFAllocatorRef alloc, CFDictionaryRef formatOptions, CFStringRef format, ...) {
  va_list args;
  va_start(args, format);
  CFStringRef result = CFStringCreateWithFormatAndArguments(alloc, formatOptions, format, args);
  va_end(args);
  return result;
}

void CFStringAppendFormatAndArguments(CFMutableStringRef string, CFDictionaryRef, CFStringRef format,
                                      va_list arguments) {
  if (!Is(string, StringType()) || !string->isMutable || !Is(format, StringType())) return;
  va_list copy;
  va_copy(copy, arguments);
  std::u16string text = Format(format->text, copy);
  va_end(copy);
  // Appended only once formatting is done: the format or a "%@" argument may be this same string,
  // and it must not change while being read.
  string->text += text;
}

void CFStringAppendFormat(CFMutableStringRef string, CFDictionaryRef formatOptions, CFStringRef format, ...) {
  va_list args;
  va_start(args, format);
  CFStringAppendFormatAndArguments(string, formatOptions, format, args);
  va_end(args);
}

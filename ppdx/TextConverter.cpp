/*
 * Decodes PPD translation strings and re-encodes text. Both public paths, ConvertToCFString and
 * Convert, first expand the <hex> substrings with DehexBufferFill and then decode the bytes by the
 * object's input encoding. ConvertToCFString makes a new platform string and depends only on the
 * input encoding, while Convert rewrites a buffer in place and needs the converter that Create
 * builds. Each path has its own cached converter, and the two share the input encoding. Convert
 * can switch that encoding to Mac Roman for good, which changes how later calls of either path
 * read their text.
 */
#include "TextConverter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The '>' is accepted because StepToDigit can land on it when white space stands before the close.
bool IsHexOrClose(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f') || c == '>';
}

// With "<4 >" the second digit is the '>' itself, so the byte is 4 * 16 + 0 = 0x40.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;  // the closing '>' read as a digit
}

// The next character after `p` that is not white space. Never passes the
// terminating NUL.
const char* StepToDigit(const char* p) {
  // The step comes before the test, so callers pass the '<' or the digit they have just used, not
  // the next candidate.
  ++p;
  while (IsWhite(*p)) ++p;
  return p;
}

// Whether the substring from `open` ('<') to `close` ('>') holds an even
// number of digits and nothing else but white space.
bool WellFormed(const char* open, const char* close) {
  // For "<41>" the walk visits '4' and '1', stops at close - 1 with a count of 2 and succeeds;
  // "<>" and "<4>" give a count of 1 and fail. A '>' that lies before the '<' also ends the walk
  // after one step, so it is rejected too.
  const char* p = open;
  long count = 0;
  do {
    p = StepToDigit(p);
    ++count;
    if (!IsHexOrClose(*p)) return false;
  } while (p < close - 1);
  return count % 2 == 0;
}

}  // namespace

HexLanguageExceptions TextConverter::mExceptionsList;

HexLanguageExceptions::HexLanguageExceptions()
    : mNames{"Japanese", "ChineseTrad", "ChineseSimp", "Chinese",    "Korean",   "Czech",
             "Russian",  "Bulg",        "Estonian",    "Greek",      "Hungarian", "Latvian",
             "Lithuanian", "Polish",    "Romanian",    "Slovak",     "Slovenian"} {}

HexLanguageExceptions::~HexLanguageExceptions() = default;

// The match is exact and case-sensitive. An empty name, which a converter built from two encodings
// has, is not in the list.
bool HexLanguageExceptions::IsException(std::string name) const { return mNames.count(name) != 0; }

// Copies plain stretches and turns each pair of digits into one byte. "Gr<9F>n" becomes 'G', 'r',
// 0x9F, 'n' and the NUL, so 5 is returned. The output cannot outgrow the input, which is why
// strlen(in) + 1 bytes are enough. The count can exceed strlen(out) + 1, since a decoded 00 is
// written like any other byte.
long TextConverter::DehexBufferFill(char* in, char* out) {
  if (!in || !out) return 0;
  const char* cur = in;
  char* w = out;
  while (true) {
    // Both searches start at the same place, just after the last substring. One malformed
    // substring ends the decoding: in "a<x><41>" the later "<41>" stays as written too.
    const char* open = strchr(cur, '<');
    const char* close = open ? strchr(cur, '>') : nullptr;
    if (!open || !close || !WellFormed(open, close)) {
      // No substring left, or a malformed one: the rest stays as written.
      size_t rest = strlen(cur) + 1;
      memmove(w, cur, rest);
      w += rest;
      break;
    }
    size_t prefix = static_cast<size_t>(open - cur);
    memmove(w, cur, prefix);
    w += prefix;
    const char* p = open;
    // WellFormed has already walked these same steps and found an even count, so taking two digits
    // a turn ends exactly where its walk did and does not run past the '>'.
    do {
      const char* high = StepToDigit(p);
      const char* low = StepToDigit(high);
      *w++ = static_cast<char>(HexValue(*high) * 16 + HexValue(*low));
      p = low;
    } while (p < close - 1);
    cur = close + 1;
  }
  return static_cast<long>(w - out);
}


namespace {

// Status values the converter reports when its output buffer is too small.
constexpr OSStatus kOutputFull = -8785;
constexpr OSStatus kOutputTooSmall = -8750;
// Convert with nothing to convert.
constexpr OSStatus kEmptyText = 5000;

TextEncoding UnicodeEncoding() {
  return CreateTextEncoding(kTextEncodingUnicodeDefault, kTextEncodingDefaultVariant, kUnicodeUTF16Format);
}

// Takes the pointer by reference and nulls it, so a repeated call does nothing and Create can
// store a new converter in the same member.
void Dispose(TECObjectRef& converter) {
  if (!converter) return;
  if (TECClearConverterContextInfo(converter) == noErr) TECDisposeConverter(converter);
  converter = nullptr;
}

// Makes a new string each time, so callers release it like any other result.
CFStringRef EmptyPlatformString() { return CFStringCreateWithCString(kCFAllocatorDefault, "", kCFStringEncodingMacRoman); }

}  // namespace

// The input encoding is copied in spite of the non-const reference, so a later switch to Mac Roman
// does not reach the caller's variable. If either encoding is unknown no converter is made, and
// Convert then returns at once with the text untouched.
TextConverter::TextConverter(unsigned long& inputEncoding, const unsigned long& outputEncoding)
    : mInputEncoding(inputEncoding), mOutputEncoding(outputEncoding), mConverter(nullptr), mLastStatus(noErr),
      mValidConverter(false), mToUnicodeConverter(nullptr), mToUnicodeEncoding(kUnknownEncoding) {
  if (mInputEncoding != kUnknownEncoding && mOutputEncoding != kUnknownEncoding) Create();
}

TextConverter::~TextConverter() { DisposeConverters(); }

void TextConverter::DisposeConverters() {
  Dispose(mConverter);
  Dispose(mToUnicodeConverter);
  mValidConverter = false;
}

// Drops the old converter first, so it can be called again after mInputEncoding changes, as
// Convert does. On failure the member is set to null, because the destructor would otherwise
// dispose whatever the failed call left there.
OSStatus TextConverter::Create() {
  Dispose(mConverter);
  mLastStatus = TECCreateConverter(&mConverter, static_cast<TextEncoding>(mInputEncoding),
                                   static_cast<TextEncoding>(mOutputEncoding));
  mValidConverter = mLastStatus == noErr;
  if (!mValidConverter) mConverter = nullptr;
  return mLastStatus;
}

// The fallback 0 is also the value of "MacStandard", so a failure means Mac Roman, not
// kUnknownEncoding.
unsigned long TextConverter::GetCurrentEncoding() {
  TextEncoding encoding = 0;
  if (UpgradeScriptInfoToTextEncoding(smSystemScript, kTextLanguageDontCare, kTextRegionDontCare, nullptr,
                                      &encoding) != noErr)
    return 0;
  return encoding;
}

unsigned long TextConverter::LanguageStringToEncoding(const char* name) {
  static const struct {
    const char* name;
    unsigned long encoding;
  } kTable[] = {
      {"ISOLatin1", 0x201}, {"ISOLatin2", 0x202},   {"ISOLatin5", 0x209},
      {"JIS83-RKSJ", 0xA01}, {"MacStandard", 0}, {"WindowsANSI", 0x500},
  };
  if (!name) return kUnknownEncoding;
  // Names are compared exactly, case included.
  for (const auto& row : kTable)
    if (strcmp(name, row.name) == 0) return row.encoding;
  // UTF-8 has no fixed row: the platform is asked for the nearest Mac encoding, so the result is
  // not the UTF-8 encoding value itself.
  if (strcmp(name, "UTF-8") == 0) {
    TextEncoding utf8 = CreateTextEncoding(kTextEncodingUnicodeDefault, kTextEncodingDefaultVariant, kUnicodeUTF8Format);
    unsigned long theEncoding = CFStringGetMostCompatibleMacStringEncoding(utf8);
    printf("CFStringGetMostCompatibleMacStringEncoding theEncoding = %lx (%ld)\n", theEncoding,
           static_cast<long>(theEncoding));
    return theEncoding;
  }
  return kUnknownEncoding;
}

// Returns null on any failure, which sends ConvertToCFString to its Mac Roman fallback. The
// converter is kept between calls because a PPD holds many strings; the encoding it was made for
// is compared each time, since Convert may have changed mInputEncoding.
CFStringRef TextConverter::ConvertThroughUnicode(const char* bytes, size_t length) {
  if (!mToUnicodeConverter || mToUnicodeEncoding != mInputEncoding) {
    Dispose(mToUnicodeConverter);
    if (TECCreateConverter(&mToUnicodeConverter, static_cast<TextEncoding>(mInputEncoding), UnicodeEncoding()) !=
        noErr) {
      mToUnicodeConverter = nullptr;
      return nullptr;
    }
    mToUnicodeEncoding = mInputEncoding;
  }
  // Every input byte gives at most two UTF-16 units.
  size_t outSize = 4 * (length + 1) + 1;
  // For 10 input bytes this is 45 bytes against the 40 they can need, so no growing loop is
  // required here.
  UInt8* out = static_cast<UInt8*>(malloc(outSize));
  if (!out) return nullptr;
  ByteCount read = 0, written = 0, flushed = 0;
  OSStatus status = TECConvertText(mToUnicodeConverter, reinterpret_cast<ConstTextPtr>(bytes),
                                   static_cast<ByteCount>(length), &read, out, static_cast<ByteCount>(outSize),
                                   &written);
  // The flush writes out what the converter still holds back, placed right after the text already
  // written. Without it the end of the string could be lost.
  if (status == noErr)
    status = TECFlushText(mToUnicodeConverter, out + written, static_cast<ByteCount>(outSize - written), &flushed);
  // A failed conversion may leave a partial character in the context.
  if (status != noErr) TECClearConverterContextInfo(mToUnicodeConverter);
  CFStringRef result = nullptr;
  // A call that stopped before the end of the input counts as a failure too, so a shortened string
  // is not passed off as the whole text.
  if (status == noErr && read == length) {
    // The converter's output is UTF-16 in the machine's byte order, in a
    // block malloc aligned for it. A text may convert to no characters.
    const CFIndex count = static_cast<CFIndex>((written + flushed) / sizeof(UniChar));
    result = count > 0 ? CFStringCreateWithCharacters(kCFAllocatorDefault, reinterpret_cast<const UniChar*>(out), count)
                       : EmptyPlatformString();
  }
  free(out);
  return result;
}

CFStringRef TextConverter::ConvertToCFString(const char* text, long) {
  if (!text) return EmptyPlatformString();
  size_t inLength = strlen(text);
  // Translations are short: those of a line's length are decoded on the stack.
  char local[512];
  // Most translations hold no hex substring: read in place, not copied.
  const bool hex = memchr(text, '<', inLength) != nullptr;
  // Three sources: the caller's text itself, the stack array for up to 511 bytes plus the NUL, or
  // a heap block. The const_cast is sound only while nothing below writes through `decoded` in the
  // first case.
  char* decoded = !hex ? const_cast<char*>(text)
                  : inLength < sizeof local ? local
                                            : static_cast<char*>(malloc(inLength + 1));
  if (!decoded) return CFStringCreateWithCString(kCFAllocatorDefault, "Out Of Memory", kCFStringEncodingMacRoman);
  size_t length = inLength;
  if (hex) {
    // The decoder only reads its input.
    DehexBufferFill(const_cast<char*>(text), decoded);
    // A decoded zero byte ends the text.
    length = strlen(decoded);
  }
  const UInt8* bytes = reinterpret_cast<const UInt8*>(decoded);

  CFStringRef result = nullptr;
  // The first group's values serve directly as CFString encodings; the second goes through the
  // Text Encoding Converter. Other values, kUnknownEncoding among them, are tried as UTF-8.
  switch (mInputEncoding) {
    case 0:
    case 0x201:
    case 0x500:
      result = CFStringCreateWithBytes(kCFAllocatorDefault, bytes, static_cast<CFIndex>(length),
                                       static_cast<CFStringEncoding>(mInputEncoding), false);
      break;
    case 0x202:
    case 0x209:
    case 0xA01:
      result = ConvertThroughUnicode(decoded, length);
      break;
    default:
      result = CFStringCreateWithBytes(kCFAllocatorDefault, bytes, static_cast<CFIndex>(length),
                                       kCFStringEncodingUTF8, false);
      break;
  }
  // Bytes that are not valid in the declared encoding: read them as Mac
  // Roman, where every byte is a character, so the text is still shown.
  if (!result)
    result = CFStringCreateWithBytes(kCFAllocatorDefault, bytes, static_cast<CFIndex>(length),
                                     kCFStringEncodingMacRoman, false);
  if (!result) result = EmptyPlatformString();
  // Only the heap block is freed; without hex, `decoded` is the caller's own text.
  if (hex && decoded != local) free(decoded);
  return result;
}

// CFStringGetCString fails when the string does not fit, so a long string is replaced by the error
// text, not cut. With a size of 8 the result is "Transla" and the NUL.
void TextConverter::CFStringToCstring(CFStringRef string, char* out, long size) {
  if (!out || size <= 0) return;
  if (string && CFStringGetCString(string, out, static_cast<CFIndex>(size), CFStringGetSystemEncoding())) return;
  static const char kError[] = "Translation Error";
  size_t n = sizeof kError - 1;
  if (n > static_cast<size_t>(size) - 1) n = static_cast<size_t>(size) - 1;
  memcpy(out, kError, n);
  out[n] = '\0';
}

// The text must end in a NUL, and its buffer must have room for `size` bytes, because the result
// may be longer than the input. The buffer is written only on success; after a failure the caller
// still has the original text.
OSStatus TextConverter::Convert(char* text, long size) {
  if (!mValidConverter) return mLastStatus;
  if (!text) return paramErr;
  OSStatus status = noErr;

  // With encoding 0 the text already counts as Mac Roman, so there is nothing to switch. The scan
  // looks at the raw text, so a high byte written as hex, such as <9F>, does not cause the switch.
  if (!mExceptionsList.IsException(mLanguage) && mInputEncoding != 0) {
    bool high = false;
    for (long i = 0; i < size && text[i]; ++i)
      if (static_cast<unsigned char>(text[i]) >= 0x80) {
        high = true;
        break;
      }
    if (high) {
      // Text with high bytes in a language we do not except is taken as Mac
      // Roman from now on.
      mInputEncoding = 0;
      Dispose(mConverter);
      if (Create() != noErr) return mLastStatus;
    }
  }

  size_t length = strlen(text);
  if (length == 0) {
    mLastStatus = kEmptyText;
    return mLastStatus;
  }
  std::vector<char> decoded(length + 1);
  DehexBufferFill(text, decoded.data());
  size_t decodedLength = strlen(decoded.data());
  if (mInputEncoding == 0xA01) decodedLength &= ~static_cast<size_t>(1);

  // The output grows by its first size whenever the converter runs out of
  // room.
  const size_t step = 3 * length;
  // The step comes from the length before decoding: 10 characters give 30 bytes at first, then 60,
  // then 90.
  size_t outSize = step;
  UInt8* out = static_cast<UInt8*>(malloc(outSize));
  if (!out) {
    mLastStatus = memFullErr;
    return mLastStatus;
  }
  // When realloc fails the old block is still valid and `out` still points to it, so the free at
  // the end holds for every path.
  auto grow = [&]() {
    UInt8* bigger = static_cast<UInt8*>(realloc(out, outSize + step));
    if (!bigger) return false;
    out = bigger;
    outSize += step;
    return true;
  };
  size_t consumed = 0;
  size_t produced = 0;
  // The block may move when it grows, so progress is kept as offsets. Each turn goes on from the
  // first unread byte and the first free output byte.
  while (true) {
    ByteCount read = 0, written = 0;
    status = TECConvertText(mConverter, reinterpret_cast<ConstTextPtr>(decoded.data() + consumed),
                            static_cast<ByteCount>(decodedLength - consumed), &read, out + produced,
                            static_cast<ByteCount>(outSize - produced), &written);
    consumed += read;
    produced += written;
    if (status != kOutputFull && status != kOutputTooSmall) break;
    if (!grow()) {
      status = memFullErr;
      break;
    }
  }
  while (status == noErr) {
    ByteCount flushed = 0;
    status = TECFlushText(mConverter, out + produced, static_cast<ByteCount>(outSize - produced), &flushed);
    produced += flushed;
    if (status != kOutputFull && status != kOutputTooSmall) break;
    // Resetting the status to noErr is what repeats the flush after growing; memFullErr ends the
    // loop and becomes the result.
    status = grow() ? noErr : memFullErr;
  }
  if (status == noErr && size > 0) {
    size_t n = produced;
    // One byte is kept for the NUL: with a size of 8 and 12 bytes produced, 7 are copied.
    if (n > static_cast<size_t>(size) - 1) n = static_cast<size_t>(size) - 1;
    memcpy(text, out, n);
    text[n] = '\0';
  }
  // The converter is reused by the next call, so state left by a failed text must not leak into
  // it.
  if (status != noErr) TECClearConverterContextInfo(mConverter);
  free(out);
  mLastStatus = status;
  return status;
}

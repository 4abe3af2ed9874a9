// Turns the translation strings of a PPD file (in the encoding its
// "*LanguageEncoding" names, with optional <hex> substrings) into platform
// strings, and converts text between two encodings.
#pragma once

#include <set>
#include <string>

#include "MacTypes.h"

#include <CoreFoundation.h>
#include <TextEncodingConverter.h>

class PPDX;

// Languages whose PPD text is left in its declared encoding by Convert even
// when it holds bytes of 0x80 and above.
class HexLanguageExceptions {
 public:
  HexLanguageExceptions();
  virtual ~HexLanguageExceptions();

  bool IsException(std::string name) const;

 private:
  std::set<std::string> mNames;
};

class TextConverter {
 public:
  // The value of an encoding we do not know.
  static constexpr unsigned long kUnknownEncoding = 0xFFFF;

  explicit TextConverter(PPDX* ppd);
  TextConverter(PPDX* ppd, const unsigned long& outputEncoding);
  TextConverter(unsigned long& inputEncoding, const unsigned long& outputEncoding);
  virtual ~TextConverter();

  TextConverter(const TextConverter&) = delete;
  TextConverter& operator=(const TextConverter&) = delete;

  OSStatus Create();
  bool ValidConverter() const { return mValidConverter; }
  unsigned long GetOutputEncoding() const { return mOutputEncoding; }
  unsigned long GetInputEncoding() const { return mInputEncoding; }
  OSStatus LastStatus() const { return mLastStatus; }

  // The text encoding of the system script; 0 when the platform gives none.
  static unsigned long GetCurrentEncoding();
  // Encoding value of a "*LanguageEncoding" name; 0xFFFF when unknown.
  static unsigned long LanguageStringToEncoding(const char* name);
  unsigned long GetPPDEncoding(PPDX* ppd);

  // A new platform string (the caller releases it) for a PPD string.
  CFStringRef ConvertToCFString(const char* text, long unused = 0);
  // `out` receives the string in the system encoding, or "Translation Error"
  // (both cut to `size` bytes with the NUL).
  static void CFStringToCstring(CFStringRef string, char* out, long size);
  // Decodes the hex substrings of `in` into `out` (which holds strlen(in) + 1
  // bytes); the number of bytes written, NUL included.
  long DehexBufferFill(char* in, char* out);
  // Converts `text` in place to the output encoding, at most `size` - 1 bytes.
  OSStatus Convert(char* text, long size);

  static HexLanguageExceptions mExceptionsList;

 private:
  void Init(PPDX* ppd, unsigned long outputEncoding);
  void DisposeConverters();
  CFStringRef ConvertThroughUnicode(const char* bytes, size_t length);

  unsigned long mInputEncoding;
  unsigned long mOutputEncoding;
  TECObjectRef mConverter;
  OSStatus mLastStatus;
  bool mValidConverter;
  TECObjectRef mToUnicodeConverter;
  unsigned long mToUnicodeEncoding;
  std::string mLanguage;
};

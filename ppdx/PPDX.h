// The PPD document base: what every PPD document has whatever its dialect.
// The file, the parse errors and validity, the six header keywords, the text
// converter made from the language keywords, a reference count, the tokenizer
// and string readers that the dialect parser uses, and the header part of the
// saved record.
#pragma once

#include <cstddef>
#include <string>

#include "MacTypes.h"

// Opaque platform objects, declared as the platform headers declare them.
typedef const struct __CFString* CFStringRef;
typedef const struct __CFArray* CFArrayRef;
typedef const struct __CFURL* CFURLRef;
struct FSSpec;

class CString;
class PPDFile;
class PPDStream;
class PPDFileStream;
class PPDXErrors;
class PPDXErrorObj;
class Settings;
class TextConverter;

class PPDX {
 public:
  PPDX();
  PPDX(const FSSpec& spec, CFArrayRef names);
  PPDX(CFURLRef url, CFArrayRef names);
  PPDX(Settings& settings, CFURLRef url, CFArrayRef names);
  virtual ~PPDX();

  PPDX(const PPDX&) = delete;
  PPDX& operator=(const PPDX&) = delete;

  virtual PPDX* Retain();
  // Deletes the document when the count drops to 0 or below; true then.
  virtual bool Release();
  virtual void Parse() = 0;
  // Reads the header keywords; never reports an error (always null).
  virtual PPDXErrorObj* ParsePSKeywords(PPDStream& line, const char* keyword);

  bool IsValidPPD() const;
  bool IsValidPrinterName() const { return mValidPrinterName; }
  void AllErrorsFatal(const bool& allFatal) { mAllErrorsFatal = allFatal; }
  bool AllErrorsFatal() const { return mAllErrorsFatal; }
  PPDXErrors* GetErrors() const { return mErrors; }

  const char* PCFileName() const;
  const char* LanguageVersion() const;
  const char* LanguageEncoding() const;
  const char* ModelName() const;

  TextConverter* GetTextConverter() const { return mTextConverter; }
  unsigned long GetStringTextEncoding() const;

  int32_t RefCount() const { return mRefCount; }
  PPDFile* GetPPDFile() const { return mPPDFile; }

  static long PPDXManagerVersion() { return 9; }

  // `out` receives the text after the first "/" of `text` (empty without
  // one), cut to `outSize` - 1 bytes. Always 0.
  static long ParseMainKeyword(const char* text, char* out, size_t outSize);

  // Supported-printer check: true when `names` is null, else whether the
  // file's "*PCFileName" value holds one of the names. Without `file` a
  // temporary one is made from the URL.
  static bool ValidateFileName(CFURLRef url, CFArrayRef names, PPDFile* file = nullptr);
  static bool ValidateAgainstPCFilename(CFArrayRef names, PPDFile* file);

  // The header items of the saved record; false when an addition fails.
  bool Save(Settings& settings);

  // ---- Tokenizer and string readers of the parser ----
  // A token ends at the end of the stream, a line end or a delimiter (null or
  // "" for none); at most 255 characters. `out` holds 256 bytes.
  bool NextToken(PPDStream& s, char* out, const char* delimiters, bool strip);
  // A quoted string, continued on the following lines of the line source
  // when it is not closed. Length + 1, a smaller count, or 0.
  unsigned long GetQuotedString(PPDStream& s, char* out, const unsigned long& size);
  // PostScript code between quotes, continued on following lines; always
  // ends with a line feed, no NUL; at most `size` bytes. 0 when none.
  unsigned long GetPostscriptString(PPDStream& s, char* out, const unsigned long& size);
  // The same without a size limit: the whole code, however long.
  unsigned long GetPostscriptString(PPDStream& s, std::string& out);
  static void StripLeadingWhiteSpace(char* text);
  static void StripTrailingWhiteSpace(char* text);

  // The stream that continuation lines are read from while a parse runs.
  void SetLineSource(PPDFileStream* source) { mLineSource = source; }
  PPDFileStream* LineSource() const { return mLineSource; }

 protected:
  // The header half of the rebuild from a record.
  void BuildFromSettings(Settings& settings, CFURLRef url);
  // Builds the file and runs the supported-printer check for the FSSpec and
  // URL constructors.
  void BuildFromFile(PPDFile* file);

  // Only saved; the dialect's rebuild may compare them.
  const char* FormatVersion() const;
  const char* FileVersion() const;

  void SetValidPPD(bool valid) { mValidPPD = valid; }

  bool mValidPPD = false;
  bool mValidPrinterName = true;
  PPDFile* mPPDFile = nullptr;
  PPDXErrors* mErrors = nullptr;
  bool mAllErrorsFatal = false;
  CString* mFormatVersion = nullptr;
  CString* mFileVersion = nullptr;
  CString* mPCFileName = nullptr;
  CString* mLanguageVersion = nullptr;
  CString* mLanguageEncoding = nullptr;
  CString* mModelName = nullptr;
  TextConverter* mTextConverter = nullptr;
  PPDFileStream* mLineSource = nullptr;
  CFArrayRef mNames = nullptr;
  int32_t mRefCount = 0;

 private:
  void ReplaceConverterIfReady();
  unsigned long ReadPostscript(PPDStream& s, std::string& out, size_t limit);
};

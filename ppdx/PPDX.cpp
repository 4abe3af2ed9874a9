#include "PPDX.h"

#include <cstdint>
#include <cstring>
#include <new>

#include <CoreFoundation.h>
#include <Files.h>

#include "CString.h"
#include "FileMac.h"
#include "PPDStream.h"
#include "PPDXErrors.h"
#include "PPDXTags.h"
#include "PPDXTypes.h"
#include "Settings.h"
#include "TextConverter.h"

using namespace PPDXTags;

namespace {

const char* Text(const CString* s) { return s ? (const char*)*s : nullptr; }

void ReplaceText(CString*& field, const char* text) {
  delete field;
  field = new CString(text);
}

// The name of a file specification as NUL-terminated text; the length byte
// is never trusted beyond the 63 bytes the name can hold.
void SpecName(const FSSpec& spec, char out[64]) {
  size_t length = spec.name[0];
  if (length > 63) length = 63;
  std::memcpy(out, spec.name + 1, length);
  out[length] = '\0';
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

// ---- construction ---------------------------------------------------------------

PPDX::PPDX() = default;

PPDX::PPDX(const FSSpec& spec, CFArrayRef names) : mNames(names) {
  char name[64];
  SpecName(spec, name);
  mErrors = new PPDXErrors;
  BuildFromFile(new PPDFile(spec.vRefNum, spec.parID, name));
}

PPDX::PPDX(CFURLRef url, CFArrayRef names) : mNames(names) {
  mErrors = new PPDXErrors;
  BuildFromFile(new PPDFile(url));
}

PPDX::PPDX(Settings& settings, CFURLRef url, CFArrayRef names) : mNames(names) {
  BuildFromSettings(settings, url);
  mNames = nullptr;
}

void PPDX::BuildFromFile(PPDFile* file) {
  mPPDFile = file;
  if (mNames) mValidPrinterName = ValidateAgainstPCFilename(mNames, mPPDFile);
  mNames = nullptr;
}

void PPDX::BuildFromSettings(Settings& settings, CFURLRef url) {
  uint32_t check = 0;
  if (PPDXGetFixed32(settings, kHeaderTag, kHeaderCheckID, check) != noErr) return;

  if (!mErrors) mErrors = new PPDXErrors;

  long size = 0;
  if (settings.Get(kHeaderTag, kPPDFileID, nullptr, size, false) == noErr &&
      size == long(kFSSpecItemSize)) {
    unsigned char raw[kFSSpecItemSize];
    size = sizeof raw;
    if (settings.Get(kHeaderTag, kPPDFileID, raw, size, true) == noErr && size == long(sizeof raw)) {
      int16_t vRefNum;
      int32_t dirID;
      std::memcpy(&vRefNum, raw, 2);
      std::memcpy(&dirID, raw + 2, 4);
      size_t length = raw[6];
      if (length > 63) length = 63;
      char name[64];
      std::memcpy(name, raw + 7, length);
      name[length] = '\0';
      delete mPPDFile;
      mPPDFile = new PPDFile(vRefNum, dirID, name);
      // A file rebuilt from a record is never trusted; the current PPD's URL
      // names the file that is used.
      if (!mPPDFile->valid() || !mPPDFile->exists()) {
        delete mPPDFile;
        mPPDFile = new PPDFile(url);
      }
    }
  }

  delete mPCFileName;
  mPCFileName = GetSettingsString(settings, kHeaderTag, kPCFileNameID);

  if (mNames) mValidPrinterName = mPPDFile && ValidateAgainstPCFilename(mNames, mPPDFile);
  mNames = nullptr;
  if (!mValidPrinterName) return;

  delete mFormatVersion;
  mFormatVersion = GetSettingsString(settings, kHeaderTag, kFormatVersionID);
  delete mFileVersion;
  mFileVersion = GetSettingsString(settings, kHeaderTag, kFileVersionID);
  delete mLanguageVersion;
  mLanguageVersion = GetSettingsString(settings, kHeaderTag, kLanguageVersionID);
  delete mLanguageEncoding;
  mLanguageEncoding = GetSettingsString(settings, kHeaderTag, kLanguageEncodingID);
  delete mModelName;
  mModelName = GetSettingsString(settings, kHeaderTag, kModelNameID);
  ReplaceConverterIfReady();
}

PPDX::~PPDX() {
  delete mPPDFile;
  if (mErrors) {
    for (PPDXErrorObj* error = mErrors->First(); error; error = mErrors->Next()) delete error;
    delete mErrors;
  }
  delete mFormatVersion;
  delete mFileVersion;
  delete mPCFileName;
  delete mLanguageVersion;
  delete mLanguageEncoding;
  delete mModelName;
  delete mTextConverter;
}

// ---- reference count ----------------------------------------------------------

PPDX* PPDX::Retain() {
  ++mRefCount;
  return this;
}

bool PPDX::Release() {
  if (--mRefCount > 0) return false;
  delete this;
  return true;
}

// ---- accessors ------------------------------------------------------------------

bool PPDX::IsValidPPD() const {
  if (!mValidPPD) return false;
  if (!mErrors) return true;
  if (mAllErrorsFatal && !mErrors->Empty()) return false;
  bool valid = true;
  for (PPDXErrorObj* error = mErrors->First(); error; error = mErrors->Next())
    if (error->IsFatal()) valid = false;
  return valid;
}

const char* PPDX::PCFileName() const { return Text(mPCFileName); }
const char* PPDX::LanguageVersion() const { return Text(mLanguageVersion); }
const char* PPDX::LanguageEncoding() const { return Text(mLanguageEncoding); }
const char* PPDX::ModelName() const { return Text(mModelName); }
const char* PPDX::FormatVersion() const { return Text(mFormatVersion); }
const char* PPDX::FileVersion() const { return Text(mFileVersion); }

unsigned long PPDX::GetStringTextEncoding() const {
  return mTextConverter ? mTextConverter->GetOutputEncoding() : 0;
}

long PPDX::ParseMainKeyword(const char* text, char* out, size_t outSize) {
  if (!out || outSize == 0) return 0;
  out[0] = '\0';
  if (!text) return 0;
  const char* slash = std::strchr(text, '/');
  if (!slash) return 0;
  size_t length = std::strlen(slash + 1);
  if (length > outSize - 1) length = outSize - 1;
  std::memcpy(out, slash + 1, length);
  out[length] = '\0';
  return 0;
}

void PPDX::ReplaceConverterIfReady() {
  if (!mLanguageVersion || !mLanguageEncoding) return;
  delete mTextConverter;
  mTextConverter = new TextConverter(this);
}

// ---- header keywords ------------------------------------------------------------

PPDXErrorObj* PPDX::ParsePSKeywords(PPDStream& line, const char* keyword) {
  if (!keyword) return nullptr;
  // The six header keywords begin "*P", "*F", "*M" or "*L".
  if (keyword[0] != '*' || !std::strchr("PFML", keyword[1]) || keyword[1] == '\0') return nullptr;
  CString** quoted = nullptr;
  if (std::strcmp(keyword, "*PCFileName") == 0)
    quoted = &mPCFileName;
  else if (std::strcmp(keyword, "*FormatVersion") == 0)
    quoted = &mFormatVersion;
  else if (std::strcmp(keyword, "*FileVersion") == 0)
    quoted = &mFileVersion;
  else if (std::strcmp(keyword, "*ModelName") == 0)
    quoted = &mModelName;

  if (quoted) {
    char value[256];
    // 0 is an empty value or nothing at all: the stored text stays.
    if (GetQuotedString(line, value, sizeof value) > 0) ReplaceText(*quoted, value);
    return nullptr;
  }

  CString** plain = nullptr;
  if (std::strcmp(keyword, "*LanguageVersion") == 0)
    plain = &mLanguageVersion;
  else if (std::strcmp(keyword, "*LanguageEncoding") == 0)
    plain = &mLanguageEncoding;
  if (plain) {
    char value[256];
    if (NextToken(line, value, nullptr, true)) {
      ReplaceText(*plain, value);
      ReplaceConverterIfReady();
    }
  }
  return nullptr;
}

// ---- tokenizer and string readers -------------------------------------------

void PPDX::StripLeadingWhiteSpace(char* text) {
  if (!text) return;
  char* p = text;
  while (IsBlank(*p)) ++p;
  if (p != text) std::memmove(text, p, std::strlen(p) + 1);
}

void PPDX::StripTrailingWhiteSpace(char* text) {
  if (!text) return;
  size_t length = std::strlen(text);
  while (length > 0 && IsBlank(text[length - 1])) --length;
  text[length] = '\0';
}

namespace {

// A set of bytes, one bit each, for the tokenizer's per-character test.
struct ByteSet {
  uint64_t bits[4] = {0, 0, 0, 0};
  // The delimiters of a token; a non-empty set also holds the NUL byte, as
  // a search of the delimiter text finds its terminator.
  explicit ByteSet(const char* text) {
    if (!text || !*text) return;
    Add(0);
    for (const char* p = text; *p; ++p) Add(static_cast<unsigned char>(*p));
  }
  void Add(unsigned char c) { bits[c >> 6] |= uint64_t(1) << (c & 63); }
};

}  // namespace

bool PPDX::NextToken(PPDStream& s, char* out, const char* delimiters, bool strip) {
  const size_t kMax = 255;
  const ByteSet delimiterSet(delimiters);
  // A line feed ends the token, and a carriage return stored just before it
  // belongs to the line end.
  const size_t n = s.TakeToken(out, kMax, delimiterSet.bits);
  out[n] = '\0';
  const bool stored = n > 0;
  if (!strip) return stored;
  // A non-empty delimiter set holds the NUL byte, so only a token read
  // without delimiters can hold one.
  if ((!delimiters || !*delimiters) && std::memchr(out, '\0', n)) {
    // A NUL among the bytes (no delimiters given): trimmed as the text it ends.
    StripTrailingWhiteSpace(out);
    StripLeadingWhiteSpace(out);
    return stored;
  }
  size_t end = n, begin = 0;
  while (end > 0 && IsBlank(out[end - 1])) --end;
  while (begin < end && IsBlank(out[begin])) ++begin;
  if (begin) std::memmove(out, out + begin, end - begin);
  out[end - begin] = '\0';
  return stored;
}

namespace {

// The next line of the line source, or false at its end. Empty lines count
// as lines here; the readers skip them.
bool NextSourceLine(PPDFileStream* source, char* line) {
  line[0] = '\0';
  if (!source) return false;
  bool complete = source->GetLine(line);
  return complete || line[0] != '\0';
}

// Reads on to the opening quotation mark; false when the stream ends first.
bool SkipToOpeningQuote(PPDStream& s) { return s.TakeUntil('"', nullptr, SIZE_MAX) == 1; }

}  // namespace

unsigned long PPDX::GetQuotedString(PPDStream& s, char* out, const unsigned long& size) {
  if (!out || size == 0) return 0;
  const unsigned long limit = size - 1;
  unsigned long count = 0;
  out[0] = '\0';
  if (limit == 0) return 0;

  char c;
  if (SkipToOpeningQuote(s)) {
    while (s.GetChar(c)) {
      if (c == '"') {
        out[count] = '\0';
        return count ? count + 1 : 0;
      }
      out[count++] = c;
      if (count == limit) {
        out[count] = '\0';
        return count;
      }
    }
  }

  // Not closed on this line: the value goes on over the following lines,
  // each one after a NUL.
  char line[511];
  while (NextSourceLine(mLineSource, line)) {
    if (line[0] == '\0') continue;
    out[count++] = '\0';
    if (count == limit) {
      out[count] = '\0';
      return count;
    }
    if (line[0] == '*') {
      out[count] = '\0';
      return count;
    }
    for (const char* p = line; *p; ++p) {
      if (*p == '"') {
        out[count] = '\0';
        return count + 1;
      }
      out[count++] = *p;
      if (count == limit) {
        out[count] = '\0';
        return count;
      }
    }
  }
  out[count] = '\0';
  return 0;
}

unsigned long PPDX::ReadPostscript(PPDStream& s, std::string& out, size_t limit) {
  // `limit` 0 means no limit. With a limit the code is cut at limit - 1
  // bytes and a line feed closes it. The code is taken a run of bytes at a
  // time, up to its closing quotation mark.
  out.clear();
  const size_t cap = limit ? limit - 1 : SIZE_MAX;
  auto cut = [&]() {
    out.push_back('\n');
    return (unsigned long)out.size();
  };

  if (!SkipToOpeningQuote(s)) return 0;
  if (out.size() == cap) return cut();
  switch (s.TakeUntil('"', &out, cap - out.size())) {
    case 1:
      if (out.empty()) return 0;
      out.push_back('\n');
      return (unsigned long)out.size();
    case 0:
      return cut();
    default:
      break;
  }

  char line[511];
  while (NextSourceLine(mLineSource, line)) {
    if (line[0] == '\0') continue;
    out.push_back('\n');
    if (out.size() == cap) return cut();
    const char* p = line;
    if (p[0] == '*') {
      if (p[1] != '%') {
        out.push_back('\n');
        return (unsigned long)out.size();
      }
      p += 2;
    }
    const size_t length = std::strlen(p);
    const char* quote = static_cast<const char*>(std::memchr(p, '"', length));
    const size_t run = quote ? size_t(quote - p) : length;
    const size_t room = cap - out.size();
    if (run >= room) {
      out.append(p, room);
      return cut();
    }
    out.append(p, run);
    if (quote) {
      out.push_back('\n');
      return (unsigned long)out.size();
    }
  }
  out.push_back('\n');
  return (unsigned long)out.size();
}

unsigned long PPDX::GetPostscriptString(PPDStream& s, char* out, const unsigned long& size) {
  if (!out || size < 2) return 0;
  std::string code;
  unsigned long n = ReadPostscript(s, code, size);
  if (n > size) n = size;
  std::memcpy(out, code.data(), n);
  return n;
}

unsigned long PPDX::GetPostscriptString(PPDStream& s, std::string& out) {
  return ReadPostscript(s, out, 0);
}

// ---- saving the header ------------------------------------------------------------

bool PPDX::Save(Settings& settings) {
  bool ok = PPDXAddFixed32(settings, kHeaderTag, kHeaderCheckID, kHeaderCheckValue) == noErr;
  if (mPPDFile) {
    FSSpec spec;
    std::memset(&spec, 0, sizeof spec);
    mPPDFile->getFileInfo(&spec);
    // Written field by field: volume, directory, then the 64-byte name.
    unsigned char raw[kFSSpecItemSize];
    std::memset(raw, 0, sizeof raw);
    int16_t vRefNum = spec.vRefNum;
    int32_t dirID = spec.parID;
    std::memcpy(raw, &vRefNum, 2);
    std::memcpy(raw + 2, &dirID, 4);
    size_t length = spec.name[0] > 63 ? 63 : spec.name[0];
    raw[6] = (unsigned char)length;
    std::memcpy(raw + 7, spec.name + 1, length);
    if (settings.Add(kHeaderTag, kPPDFileID, raw, sizeof raw) != noErr) ok = false;
  }
  const struct {
    int32_t id;
    const CString* text;
  } texts[] = {{kFormatVersionID, mFormatVersion},     {kFileVersionID, mFileVersion},
               {kPCFileNameID, mPCFileName},           {kLanguageVersionID, mLanguageVersion},
               {kLanguageEncodingID, mLanguageEncoding}, {kModelNameID, mModelName}};
  for (const auto& t : texts)
    if (Text(t.text) && PPDXAddText(settings, kHeaderTag, t.id, Text(t.text)) != noErr) ok = false;
  return ok;
}

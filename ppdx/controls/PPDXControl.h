// The base of every printer option: kind number, the flag words of the
// option's "*%QDXFlags" line, the raw PostScript code, saving into and
// rebuilding from a settings record, and the two operations every kind uses
// for its job output: the feature block and the injection of a value into
// the code's placeholder.
#pragma once

#include <cstdint>

#include "MacTypes.h"
#include "PPDXElement.h"
#include "PPDXTypes.h"
#include "PointerList.h"

class CString;
class Settings;

// Flag words the base recognises (compared exactly).
extern const char* const kMacJobnote;   // "MacVJN"
extern const char* const kMacImgShift;  // "MacIS"
extern const char* const kSetup;        // "Setup"
extern const char* const kCommand;      // "Command"
extern const char* const kSpooler;      // "Spooler"

// Main keywords that may not be named as shortcuts.
inline constexpr int kInvalidKeywordCount = 30;
extern const char* const kInvalidKeywords[kInvalidKeywordCount];

class PPDXControl : public PPDXElement {
 public:
  PPDXControl();
  // The flag words of `flags` (CString*) pass to the control, which deletes
  // them; they leave `flags` (only null entries stay). `code` (malloc'ed,
  // or null) is adopted as it is.
  PPDXControl(const char* keyword, CFStringRef translation, PointerList& flags, unsigned char* code,
              const long& codeLength, const bool& visible);
  PPDXControl(Settings& settings, const long& id);
  ~PPDXControl() override = 0;

  // Element items, then order, code (when there is code) and flag text (when
  // there are flags); the first failing status, else 0.
  OSStatus Save(Settings& settings, const long& id) override;
  virtual void ResetToDefaultValue() = 0;
  // Two-pass: without `out` the byte count, with it the bytes (no NUL). The
  // base writes its raw code unwrapped.
  virtual long PostScript(unsigned char* out);
  // Reads back the current value only.
  virtual OSStatus Restore(Settings& settings, const long& id) = 0;
  // A new string (the caller releases it) with the current value.
  virtual CFStringRef GetCurrentControlValueString() = 0;
  virtual void SetCurrentControlWithCFString(CFStringRef text) = 0;

  CNTL_TYPE Type() const { return mType; }
  int16_t Order() const { return mOrder; }
  const unsigned char* Code() const { return mCode; }
  long CodeLength() const { return mCodeLength; }

  // False for null and for the keywords of kInvalidKeywords (case-sensitive).
  static bool ValidKeyword(const char* keyword);

  long ControlFlagCount() const { return mFlags.Size(); }
  // Walk of the flag words with the one flag cursor; null at the end.
  const char* FirstControlFlag();
  const char* NextControlFlag();
  // Moves the flag cursor.
  bool FindControlFlag(const char* word);
  bool IsCommand() { return FindControlFlag(kCommand); }
  bool IsSpooler() { return FindControlFlag(kSpooler); }
  bool IsSetup() { return FindControlFlag(kSetup); }
  bool IsMacVJN() { return FindControlFlag(kMacJobnote); }
  bool IsMacImgShift() { return FindControlFlag(kMacImgShift); }

  static CString* FirstString(PointerListItr& cursor, PointerList& list);
  static CString* NextString(PointerListItr& cursor, PointerList& list);

  // The feature block for this control's keyword: with `wrap`, the
  // "%%BeginFeature: " line naming keyword and value, the code (a single line
  // feed without code) and the "%%EndFeature" line; without, the body alone.
  // Two-pass; returns the byte count.
  long GeneratePSOutputData(unsigned char* out, const unsigned char* code, const long& codeLength,
                            const char* value, bool wrap);

  // Replaces every "<" keyword ">" in the code (letter case ignored) by the
  // value, with backslash and both parentheses escaped so that the value
  // cannot end a PostScript string. Every other byte is kept as it is.
  // `result` gets a new malloc'ed block (the caller frees it) of the
  // returned length plus a NUL; null (and 0) only when allocation fails.
  static long Inject(const char* keyword, const unsigned char* code, long codeLength, const char* value,
                     unsigned char*& result);

 protected:
  CNTL_TYPE mType = kNoControlType;
  int16_t mOrder = 0;
  PointerList mFlags;
  PointerListItr mFlagCursor;
  unsigned char* mCode = nullptr;
  int32_t mCodeLength = 0;
};

// Helpers the kinds share.
namespace PPDXControlUtil {
// A malloc'ed copy of `length` bytes; null for no bytes or no memory.
unsigned char* CopyBytes(const unsigned char* bytes, long length);
// A byte item read into a new malloc'ed block; false (and nothing
// allocated) when it is missing, empty or unreadable.
bool GetBytes(Settings& settings, uint32_t tag, long id, unsigned char*& bytes, int32_t& length);
// Adds `length` bytes as one item.
OSStatus AddBytes(Settings& settings, uint32_t tag, long id, const unsigned char* bytes, long length);
OSStatus AddFixed32(Settings& settings, uint32_t tag, long id, uint32_t value);
// A text item without its NUL; nothing is added for a null or empty text.
OSStatus AddText(Settings& settings, uint32_t tag, long id, const char* text);
// The one-byte marker (value 0) that names a control's kind.
OSStatus AddMarker(Settings& settings, uint32_t tag, long id);
// A new platform string in the system encoding; an empty one for null text.
CFStringRef NewCFString(const char* text);
}  // namespace PPDXControlUtil

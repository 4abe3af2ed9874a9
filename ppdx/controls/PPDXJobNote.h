// The text-entry option: a note that travels with the job, injected into
// the PPD's code or, without code, written as a comment line the print
// server reads.
#pragma once

#include "PPDXControl.h"

typedef uint32_t JobNoteFlag;

// Bit n has the value 2 to the n.
enum : JobNoteFlag {
  kJobNoteAlpha = 1u << 0,
  kJobNoteNumeric = 1u << 1,
  kJobNoteDecimal = 1u << 2,
  kJobNoteRequired = 1u << 3,
  kJobNoteRemembered = 1u << 4,
  kJobNotePassword = 1u << 5,
  kJobNoteAlwaysDisplay = 1u << 6,
  kJobNoteResume = 1u << 7,
  kJobNoteMember = 1u << 8,
  kJobNoteOnOffSwitch = 1u << 9,
  kJobNoteLengthReq = 1u << 10,
  kJobNoteSecPrint = 1u << 11,
  kJobNoteCommand = 1u << 12,
  kJobNoteSpace = 1u << 13,
  kJobNoteNegative = 1u << 14,
  kJobNoteEncrypt = 1u << 15,
  kJobNoteMultiSpace = 1u << 16,
  kJobNoteMultiComma = 1u << 17,
  kJobNoteLCD = 1u << 18,
  kJobNoteHyphen = 1u << 19,
  kJobNoteTwoCharField = 1u << 20,
  kJobNoteNoComma = 1u << 21,
  kJobNoteMinLength = 1u << 22,
};

// The bits that restrict what may be typed; none set means any text.
inline constexpr JobNoteFlag kJobNoteTextKinds = kJobNoteAlpha | kJobNoteNumeric | kJobNoteDecimal |
                                                 kJobNoteSpace | kJobNoteNegative | kJobNoteMultiSpace |
                                                 kJobNoteMultiComma;

class PPDXJobNote : public PPDXControl {
 public:
  // The longest part of a note that goes into its code.
  static constexpr long kMaxCodeNote = 511;

  PPDXJobNote();
  // `notes` (may be null) passes to the control, which keeps a copy of its
  // text as the default. The encoding name is not kept.
  PPDXJobNote(const char* keyword, CFStringRef translation, PointerList& flags, unsigned char* code,
              const long& codeLength, CString* notes, CString* languageEncoding, const bool& visible,
              const long& maxLength, const JobNoteFlag& noteFlags, const long& minLength);
  PPDXJobNote(Settings& settings, const long& id, CString* languageEncoding);
  ~PPDXJobNote() override;

  // Modes 0 and 1: visible; every other mode: always. The parent does not
  // matter.
  bool OkayToDisplay(const _DISPLAY_OPTIONS_& mode) const override;

  const char* GetNotes() const;
  const char* GetDefaultNotes() const;
  void SetNotes(const char* text);
  void ResetToDefaultValue() override;

  long MaxLength() const { return mMaxLength; }
  long MinLength() const { return mMinLength; }
  JobNoteFlag Flags() const { return mFlags; }
  bool IsAlpha() const { return mFlags & kJobNoteAlpha; }
  bool IsNumeric() const { return mFlags & kJobNoteNumeric; }
  bool IsDecimal() const { return mFlags & kJobNoteDecimal; }
  bool IsRequired() const { return mFlags & kJobNoteRequired; }
  bool Remember() const { return mFlags & kJobNoteRemembered; }
  bool IsPassword() const { return mFlags & kJobNotePassword; }
  bool AlwaysDisplay() const { return mFlags & kJobNoteAlwaysDisplay; }
  bool Resume() const { return mFlags & kJobNoteResume; }
  bool IsMember() const { return mFlags & kJobNoteMember; }
  bool IsOnOffSwitch() const { return mFlags & kJobNoteOnOffSwitch; }
  bool IsLengthReq() const { return mFlags & kJobNoteLengthReq; }
  bool IsSecPrint() const { return mFlags & kJobNoteSecPrint; }
  bool IsSpace() const { return mFlags & kJobNoteSpace; }
  bool IsNegative() const { return mFlags & kJobNoteNegative; }
  bool IsEncrypt() const { return mFlags & kJobNoteEncrypt; }
  bool IsMultiSpace() const { return mFlags & kJobNoteMultiSpace; }
  bool IsMultiComma() const { return mFlags & kJobNoteMultiComma; }
  bool IsLCD() const { return mFlags & kJobNoteLCD; }
  bool IsHyphen() const { return mFlags & kJobNoteHyphen; }
  bool IsTwoCharFields() const { return mFlags & kJobNoteTwoCharField; }
  bool IsNoComma() const { return mFlags & kJobNoteNoComma; }
  bool IsAnyText() const { return (mFlags & kJobNoteTextKinds) == 0; }
  bool GetNotesOnValue() const { return mNotesOn != 0; }
  void SetNotesOnValue(bool on) { mNotesOn = on ? 1 : 0; }

  long PostScript(unsigned char* out) override;
  OSStatus Save(Settings& settings, const long& id) override;
  OSStatus Restore(Settings& settings, const long& id) override;
  CFStringRef GetCurrentControlValueString() override;
  void SetCurrentControlWithCFString(CFStringRef text) override;

  // The comment line the print server reads for a note without code; a new
  // CString the caller deletes.
  CString* BuildPDLString(const char* text);

 private:
  void DropFeatureCode();

  CString* mNotes = nullptr;
  int32_t mMaxLength = 0;
  int32_t mMinLength = 0;
  JobNoteFlag mFlags = 0;
  CString* mDefaultNotes = nullptr;
  uint32_t mNotesOn = 0;
  unsigned char* mFeatureCode = nullptr;
  int32_t mFeatureCodeLength = 0;
};

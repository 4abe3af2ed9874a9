// Types shared by the option model: the display mode that filters walks and
// counts, the control kind numbers, and the process-wide mode itself.
#pragma once

#include <cstdint>

// Display mode: 0 visible elements that have a parent, 1 visible elements,
// 2 elements that have a parent, 3 all elements; any other value shows
// everything to OkayToDisplay but counts as nothing in the containers.
typedef uint32_t _DISPLAY_OPTIONS_;

enum : _DISPLAY_OPTIONS_ {
  kDisplayVisibleParented = 0,
  kDisplayVisible = 1,
  kDisplayParented = 2,
  kDisplayAll = 3,
};

// Kind number kept in every control.
typedef uint32_t CNTL_TYPE;

enum : CNTL_TYPE {
  kNoControlType = 0,
  kJobNoteType = 1,
  kRangeType = 2,
  kBooleanType = 3,
  kPopupType = 4,
  kSpecialOptionType = 5,
};

// The one process-wide display mode. Each plug-in links its own copy of the
// library, so each has its own value; nothing locks it (main thread only).
// The document's static Options() reads and sets this same value.
class PPDXDisplayOptions {
 public:
  static _DISPLAY_OPTIONS_ Get() { return sDisplayOptions; }
  static void Set(_DISPLAY_OPTIONS_ mode) { sDisplayOptions = mode; }

 private:
  static inline _DISPLAY_OPTIONS_ sDisplayOptions = 0;
};

// Sets the display mode for the length of a scope and puts the previous one
// back, for the operations that must see another mode for a moment (saving,
// rebuilding, counting job notes and special options).
class StDisplayOptions {
 public:
  explicit StDisplayOptions(_DISPLAY_OPTIONS_ mode) : mSaved(PPDXDisplayOptions::Get()) {
    PPDXDisplayOptions::Set(mode);
  }
  ~StDisplayOptions() { PPDXDisplayOptions::Set(mSaved); }
  StDisplayOptions(const StDisplayOptions&) = delete;
  StDisplayOptions& operator=(const StDisplayOptions&) = delete;

 private:
  _DISPLAY_OPTIONS_ mSaved;
};

// Count of a container for a display mode, from counters kept when elements
// were added (total, orphans, invisible, both orphan and invisible).
inline long PPDXCountForMode(_DISPLAY_OPTIONS_ mode, long total, long orphans, long invisible,
                             long both) {
  switch (mode) {
    case kDisplayVisibleParented:
      return total - orphans - invisible + both;
    case kDisplayVisible:
      return total - invisible;
    case kDisplayParented:
      return total - orphans;
    case kDisplayAll:
      return total;
    default:
      return 0;
  }
}

// ---- Record helpers shared by the element, control and container classes ----
class Settings;

// A 4-byte (or 2-byte) number item read with the byte-order fix: noErr, or
// the item's status when it is missing or unreadable and 1000 when it has
// another size; `value` is set only on success.
OSStatus PPDXGetFixed32(Settings& settings, uint32_t tag, long id, uint32_t& value);
OSStatus PPDXGetFixed16(Settings& settings, uint32_t tag, long id, int16_t& value);

// The finders' test of an element's keyword against a text: equal to it
// when `exact`, else holding it, case-sensitive; false when either is null.
bool PPDXKeywordMatches(const char* keyword, const char* text, bool exact);

// Whether a count read back from a record can be right: never negative and
// never more than the items the record holds, so a damaged count cannot
// drive a loop over billions of ids or a huge allocation.
bool PPDXCountFits(Settings& settings, long count);

// A container's count read back from a record (a 4-byte item, byte order
// fixed): 0 when there is none usable (missing, of another size, below 1);
// -1 when it is damaged: more than the items the record holds, or so large
// that ids counted from `firstID` would leave the signed 32-bit range.
long PPDXReadCount(Settings& settings, uint32_t tag, long id, long firstID);

// Adders: a text without its NUL, a 4-byte number, a one-byte marker (0).
int32_t PPDXAddText(Settings& settings, uint32_t tag, long id, const char* text);
int32_t PPDXAddFixed32(Settings& settings, uint32_t tag, long id, uint32_t value);
int32_t PPDXAddMarker(Settings& settings, uint32_t tag, long id);

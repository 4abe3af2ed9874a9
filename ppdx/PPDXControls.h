// The control container of the option model: the document's list of every
// control and each roll-down's list of its own. It points to controls it does
// not own, keeps one list of all controls and one per kind, each with its one
// cursor, counts what every display mode shows from counters kept when the
// controls were added, finds controls by keyword, and saves and rebuilds the
// whole set in a settings record.
#pragma once

#include <cstdint>

#include "MacTypes.h"
#include "PPDXTypes.h"
#include "PointerList.h"

class PPDXControl;
class PPDXBooleanControl;
class PPDXPopupControl;
class PPDXRangeControl;
class PPDXJobNote;
class PPDXSpecialOption;
class Settings;

// Counters of one kind list, each describing a control's state at the moment
// it was added (later changes of parent or visibility are not followed).
struct CountArray {
  uint32_t total = 0;      // controls added
  uint32_t orphans = 0;    // of these, those without a parent
  uint32_t invisible = 0;  // those not visible
  uint32_t both = 0;       // those both without a parent and not visible
};

class PPDXControls {
 public:
  PPDXControls();
  // Rebuilds the controls of a saved document. The controls made here
  // belong to whoever owns the document, which deletes them; the container
  // only points to them.
  explicit PPDXControls(Settings& settings);
  virtual ~PPDXControls();

  PPDXControls(const PPDXControls&) = delete;
  PPDXControls& operator=(const PPDXControls&) = delete;

  // Null is ignored. Appended to the all list and to the first kind list
  // that matches: job note, Boolean, popup, range, special option. A
  // floating-point range goes to the all list only.
  void Add(PPDXControl* control);
  static void Increment(PPDXControl* control, CountArray& counts);

  // Counts for the process-wide display mode.
  static long Count(const CountArray& counts);
  long PopupCount() const;
  long BooleanCount() const;
  long RangeCount() const;
  // Visible job notes, whatever the current mode.
  long JobNoteCount() const;
  // Every special option, whatever the current mode.
  long SpecialOptionsCount() const;
  // Popups, Boolean controls, ranges and job notes; special options are not
  // user options and are left out.
  long ControlCount() const;

  bool NoPopups() const { return PopupCount() == 0; }
  bool NoBooleanControls() const { return BooleanCount() == 0; }
  bool NoRangeControls() const { return RangeCount() == 0; }
  bool NoJobNotes() const { return JobNoteCount() == 0; }
  bool NoSpecialOptions() const { return SpecialOptionsCount() == 0; }
  bool Empty() const { return NoPopups() && NoBooleanControls() && NoRangeControls() && NoJobNotes(); }

  // Walk of all controls that the current display mode shows; `type` gets
  // the kind of the control returned.
  PPDXControl* First(CNTL_TYPE& type);
  PPDXControl* Next(CNTL_TYPE& type);

  // Walks of one kind, unfiltered; null entries are skipped.
  PPDXPopupControl* FirstPopupControl();
  PPDXPopupControl* NextPopupControl();
  PPDXBooleanControl* FirstBooleanControl();
  PPDXBooleanControl* NextBooleanControl();
  PPDXRangeControl* FirstRangeControl();
  PPDXRangeControl* NextRangeControl();
  PPDXJobNote* FirstJobNote();
  PPDXJobNote* NextJobNote();
  PPDXSpecialOption* FirstSpecialOption();
  PPDXSpecialOption* NextSpecialOption();

  // Finds by keyword (with its leading '*'), case-sensitive: the whole
  // keyword equals `text` when `exact`, else it contains `text`. A null text
  // finds nothing; the first match in list order wins. Each find moves the
  // cursor of the list it walks. `Find` sees only what the display mode
  // shows; the kind finders see every control of their kind.
  PPDXControl* Find(const char* text, CNTL_TYPE& type, const bool& exact);
  PPDXPopupControl* FindPopup(const char* text, const bool& exact);
  PPDXBooleanControl* FindBoolean(const char* text, const bool& exact);
  PPDXRangeControl* FindRangeControl(const char* text, const bool& exact);
  PPDXJobNote* FindJobNote(const char* text, const bool& exact);
  PPDXSpecialOption* FindSpecialOption(const char* text, const bool& exact);
  // The first control of exactly that keyword among all controls, whatever the
  // display mode, leaving every cursor alone: a server popup outside the
  // hierarchy must still be found, or every fetch would add it again.
  PPDXControl* FindAnyExact(const char* keyword) const;

  // The count item, then each control of the filtered walk under ids 5001,
  // 5002, ... The caller sets display mode 3 so that every control is saved.
  OSStatus Save(Settings& settings);
  // Reads back each walked control's current value under the same ids.
  OSStatus Restore(Settings& settings);

  // Number of controls held, whatever the display mode.
  long Size() const { return mAll.Size(); }
  // 0, or the reason a rebuild gave up early: a count that the record cannot
  // hold (-50), or an allocation failure (-108).
  OSStatus LastError() const { return mLastError; }

  // Whether the record holds a control the rebuild makes under `id` (the
  // marker of one of the kinds).
  static bool SavedControlAt(Settings& settings, long id);

  // Every control held, in the order of adding, for owners that walk them
  // without the display filter (to delete them, for one).
  const PointerList& AllControls() const { return mAll; }

 private:
  static void AddToKind(PPDXControl* control, PointerList& list, CountArray& counts);
  PPDXControl* Filtered(PointerListItr& cursor, PointerList& list, CNTL_TYPE& type);
  static const void* Unfiltered(PointerListItr& cursor, PointerList& list);
  static bool Matches(const PPDXControl* control, const char* text, bool exact);
  long CountFor(const CountArray& counts, _DISPLAY_OPTIONS_ mode) const;
  void Rebuild(Settings& settings);

  PointerList mAll;
  PointerListItr mAllCursor;
  PointerList mPopups;
  PointerListItr mPopupCursor;
  CountArray mPopupCounts;
  PointerList mBooleans;
  PointerListItr mBooleanCursor;
  CountArray mBooleanCounts;
  PointerList mRanges;
  PointerListItr mRangeCursor;
  CountArray mRangeCounts;
  PointerList mJobNotes;
  PointerListItr mJobNoteCursor;
  CountArray mJobNoteCounts;
  PointerList mSpecialOptions;
  PointerListItr mSpecialOptionCursor;
  CountArray mSpecialOptionCounts;
  OSStatus mLastError = 0;
};

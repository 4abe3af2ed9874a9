/*
 * Sorts controls into one list of all and one list per kind, and answers counts, walks and keyword
 * searches from them. Add fills the lists and the counters, which the count methods read without
 * touching the controls again. The First and Next pairs and the finders built on them share one
 * cursor per list, so a search restarts any walk in progress on that list. Save and Restore number
 * the controls by their place in the full walk, and Rebuild recreates them from the same numbers,
 * so the order of adding is part of the saved format.
 */
#include "PPDXControls.h"

#include <cstring>
#include <new>

#include "CString.h"
#include "PPDXBooleanControl.h"
#include "PPDXControl.h"
#include "PPDXJobNote.h"
#include "PPDXPopupControl.h"
#include "PPDXRangeControl.h"
#include "PPDXSpecialOption.h"
#include "PPDXTags.h"
#include "Settings.h"

using namespace PPDXTags;

namespace {

// Status of a rebuild that met a count the record cannot hold.
constexpr OSStatus kBadCount = -50;

// Kinds that may be rebuilt, in the order their markers are tried.
enum class SavedKind { kNone, kBoolean, kJobNote, kPopup, kRange, kSpecialOption };

}  // namespace

// Each cursor is initialised from its list, which works because the class declares every list
// ahead of its cursor and members are built in declaration order. Moving a cursor above its list
// in the header would read a list that does not exist yet.
PPDXControls::PPDXControls()
    : mAllCursor(mAll.Begin()),
      mPopupCursor(mPopups.Begin()),
      mBooleanCursor(mBooleans.Begin()),
      mRangeCursor(mRanges.Begin()),
      mJobNoteCursor(mJobNotes.Begin()),
      mSpecialOptionCursor(mSpecialOptions.Begin()) {}

// Delegates first, so the lists, cursors and counters are complete before Rebuild starts adding to
// them.
PPDXControls::PPDXControls(Settings& settings) : PPDXControls() { Rebuild(settings); }

PPDXControls::~PPDXControls() = default;

// ---- Adding ----------------------------------------------------------------------

void PPDXControls::Add(PPDXControl* control) {
  if (!control) return;
  mAll.PushBack(control);
  // The kind the control names is tried first: a cast that succeeds is
  // cheap, the failing ones of the chain below are not.
  switch (control->Type()) {
    // Each case confirms the named kind with a cast, because the kind walks later downcast the
    // entries unchecked. When name and class disagree the break leads to the chain below, which
    // goes by class alone.
    case kJobNoteType:
      if (dynamic_cast<PPDXJobNote*>(control)) return AddToKind(control, mJobNotes, mJobNoteCounts);
      break;
    case kBooleanType:
      if (dynamic_cast<PPDXBooleanControl*>(control)) return AddToKind(control, mBooleans, mBooleanCounts);
      break;
    case kPopupType:
      if (dynamic_cast<PPDXPopupControl*>(control)) return AddToKind(control, mPopups, mPopupCounts);
      break;
    case kRangeType:
      if (dynamic_cast<PPDXRangeControl*>(control)) return AddToKind(control, mRanges, mRangeCounts);
      break;
    case kSpecialOptionType:
      if (dynamic_cast<PPDXSpecialOption*>(control)) return AddToKind(control, mSpecialOptions, mSpecialOptionCounts);
      break;
  }
  // The floating-point range is a variant that the kind lists do not carry;
  // it is reached through the all list only.
  if (dynamic_cast<PPDXFloatRangeControl*>(control)) return;
  // At most one branch runs, so a control is in one kind list at most and is counted once. A
  // control that fits no branch stays in the all list and in no counter.
  if (dynamic_cast<PPDXJobNote*>(control)) {
    mJobNotes.PushBack(control);
    Increment(control, mJobNoteCounts);
  } else if (dynamic_cast<PPDXBooleanControl*>(control)) {
    mBooleans.PushBack(control);
    Increment(control, mBooleanCounts);
  } else if (dynamic_cast<PPDXPopupControl*>(control)) {
    mPopups.PushBack(control);
    Increment(control, mPopupCounts);
  } else if (dynamic_cast<PPDXRangeControl*>(control)) {
    mRanges.PushBack(control);
    Increment(control, mRangeCounts);
  } else if (dynamic_cast<PPDXSpecialOption*>(control)) {
    mSpecialOptions.PushBack(control);
    Increment(control, mSpecialOptionCounts);
  }
}

void PPDXControls::AddToKind(PPDXControl* control, PointerList& list, CountArray& counts) {
  list.PushBack(control);
  Increment(control, counts);
}

// A control that is both orphan and invisible raises all four counters, so the groups overlap. Of
// 10 controls with 3 orphans, 4 invisible and 1 both, the visible ones with a parent number 10 - 3
// - 4 + 1 = 6; without the last counter that one control would be subtracted twice.
void PPDXControls::Increment(PPDXControl* control, CountArray& counts) {
  if (!control) return;
  bool orphan = control->IsOrphan();
  bool invisible = !control->IsVisible();
  ++counts.total;
  if (orphan) ++counts.orphans;
  if (invisible) ++counts.invisible;
  if (orphan && invisible) ++counts.both;
}

// ---- Counting --------------------------------------------------------------------

long PPDXControls::Count(const CountArray& counts) {
  return PPDXCountForMode(PPDXDisplayOptions::Get(), counts.total, counts.orphans,
                          counts.invisible, counts.both);
}

// Count takes no mode and reads the process-wide one, so the wanted mode is set there for the
// length of the call. The object needs its name: a temporary would be destroyed before Count runs.
long PPDXControls::CountFor(const CountArray& counts, _DISPLAY_OPTIONS_ mode) const {
  StDisplayOptions scoped(mode);
  return Count(counts);
}

long PPDXControls::PopupCount() const { return Count(mPopupCounts); }
long PPDXControls::BooleanCount() const { return Count(mBooleanCounts); }
long PPDXControls::RangeCount() const { return Count(mRangeCounts); }
long PPDXControls::JobNoteCount() const { return CountFor(mJobNoteCounts, kDisplayVisible); }
long PPDXControls::SpecialOptionsCount() const {
  return CountFor(mSpecialOptionCounts, kDisplayAll);
}

// Popups, Boolean controls and ranges follow the current mode while job notes do not, so a change
// of mode moves only part of this sum.
long PPDXControls::ControlCount() const {
  return PopupCount() + BooleanCount() + RangeCount() + JobNoteCount();
}

// ---- Walking ---------------------------------------------------------------------

PPDXControl* PPDXControls::Filtered(PointerListItr& cursor, PointerList& list, CNTL_TYPE& type) {
  // The mode is read anew on each call, so a change between two steps of a walk applies from the
  // next step on. The cursor is left on the control returned, which is why the Next methods
  // advance before they search. When nothing is left, the caller's type is not written.
  _DISPLAY_OPTIONS_ mode = PPDXDisplayOptions::Get();
  for (; cursor != list.End() && cursor.Node(); ++cursor) {
    auto* control = static_cast<PPDXControl*>(const_cast<void*>(*cursor));
    if (control && control->OkayToDisplay(mode)) {
      type = control->Type();
      return control;
    }
  }
  return nullptr;
}

// The cursor belongs to the container, not to the caller. A loop over First and Next loses its
// place if its body calls Find, Save or Restore on the same container, since these walk with the
// same cursor.
PPDXControl* PPDXControls::First(CNTL_TYPE& type) {
  mAllCursor = mAll.Begin();
  return Filtered(mAllCursor, mAll, type);
}

PPDXControl* PPDXControls::Next(CNTL_TYPE& type) {
  // Tested before the step, so calling Next again after the walk has ended keeps answering null
  // instead of moving past the end.
  if (mAllCursor == mAll.End()) return nullptr;
  ++mAllCursor;
  return Filtered(mAllCursor, mAll, type);
}

// Null entries are passed over, so a null result can only mean the end of the list.
const void* PPDXControls::Unfiltered(PointerListItr& cursor, PointerList& list) {
  for (; cursor != list.End() && cursor.Node(); ++cursor)
    if (*cursor) return *cursor;
  return nullptr;
}

namespace {

// The lists hold void pointers made from PPDXControl pointers, so an entry has to go back to that
// type before the downcast; casting straight to T could give a wrong address where the base is not
// at the start of the object. The downcast itself is unchecked and relies on Add having tested the
// class. Null stays null.
template <typename T>
T* AsKind(const void* entry) {
  return static_cast<T*>(static_cast<PPDXControl*>(const_cast<void*>(entry)));
}

}  // namespace

// Generates the First and Next pair of one kind. The Kind argument is pasted into the method
// names, so it must match the header's declarations, and the list and cursor passed must belong
// together.
#define PPDX_KIND_WALK(Kind, Type, List, Cursor)                  \
  Type* PPDXControls::First##Kind() {                             \
    Cursor = List.Begin();                                        \
    return AsKind<Type>(Unfiltered(Cursor, List));                \
  }                                                               \
  Type* PPDXControls::Next##Kind() {                              \
    if (Cursor == List.End()) return nullptr;                     \
    ++Cursor;                                                     \
    return AsKind<Type>(Unfiltered(Cursor, List));                \
  }

PPDX_KIND_WALK(PopupControl, PPDXPopupControl, mPopups, mPopupCursor)
PPDX_KIND_WALK(BooleanControl, PPDXBooleanControl, mBooleans, mBooleanCursor)
PPDX_KIND_WALK(RangeControl, PPDXRangeControl, mRanges, mRangeCursor)
PPDX_KIND_WALK(JobNote, PPDXJobNote, mJobNotes, mJobNoteCursor)
PPDX_KIND_WALK(SpecialOption, PPDXSpecialOption, mSpecialOptions, mSpecialOptionCursor)

#undef PPDX_KIND_WALK

// ---- Finding ---------------------------------------------------------------------

bool PPDXControls::Matches(const PPDXControl* control, const char* text, bool exact) {
  return control && PPDXKeywordMatches(control->Keyword(), text, exact);
}

// The walk writes kinds into a local, so the caller's type changes only on a match and not for
// each control passed over. After a match the cursor rests on it, and Next goes on from there.
PPDXControl* PPDXControls::Find(const char* text, CNTL_TYPE& type, const bool& exact) {
  if (!text) return nullptr;
  CNTL_TYPE found = kNoControlType;
  for (PPDXControl* control = First(found); control; control = Next(found)) {
    if (Matches(control, text, exact)) {
      type = found;
      return control;
    }
  }
  return nullptr;
}

// Generates one finder on top of the kind's own walk, so after a match the kind's Next method
// continues behind it.
#define PPDX_KIND_FIND(Name, Kind, Type)                                \
  Type* PPDXControls::Name(const char* text, const bool& exact) {      \
    if (!text) return nullptr;                                          \
    for (Type* control = First##Kind(); control; control = Next##Kind()) \
      if (Matches(control, text, exact)) return control;               \
    return nullptr;                                                     \
  }

PPDX_KIND_FIND(FindPopup, PopupControl, PPDXPopupControl)
PPDX_KIND_FIND(FindBoolean, BooleanControl, PPDXBooleanControl)
PPDX_KIND_FIND(FindRangeControl, RangeControl, PPDXRangeControl)
PPDX_KIND_FIND(FindJobNote, JobNote, PPDXJobNote)
PPDX_KIND_FIND(FindSpecialOption, SpecialOption, PPDXSpecialOption)

#undef PPDX_KIND_FIND

PPDXControl* PPDXControls::FindAnyExact(const char* keyword) const {
  if (!keyword) return nullptr;
  // Each fetch looks up every server popup among all the controls: most are
  // told apart by their length alone.
  const size_t length = std::strlen(keyword);
  // A local iterator is used here instead of First and Next, which would apply the display filter
  // and move the shared cursor.
  for (ConstPointerListItr it = mAll.Begin(); it != mAll.End(); ++it) {
    auto* control = static_cast<PPDXControl*>(const_cast<void*>(*it));
    if (control && control->KeywordIs(keyword, length)) return control;
  }
  return nullptr;
}

// ---- Persistence -----------------------------------------------------------------

OSStatus PPDXControls::Save(Settings& settings) {
  // Every control is saved whatever mode the caller is in: the count is the
  // total, and a filtered walk would leave controls out of the record.
  StDisplayOptions all(kDisplayAll);
  // Size equals the number of controls the walk below meets, because Add refuses null and this
  // mode shows everything. Three controls give a count of 3 and the ids 5001 to 5003, the same
  // range Rebuild goes through.
  OSStatus status = PPDXAddFixed32(settings, kControlCountTag, kControlCountID,
                                   static_cast<uint32_t>(mAll.Size()));
  if (status != 0) return status;
  long id = kFirstControlID;
  CNTL_TYPE type = kNoControlType;
  for (PPDXControl* control = First(type); control; control = Next(type), ++id) {
    status = control->Save(settings, id);
    // Stops at the first failure; the count and the controls already written stay in the record.
    if (status != 0) return status;
  }
  return 0;
}

OSStatus PPDXControls::Restore(Settings& settings) {
  // The ids follow the order of Save's walk, which sees every control.
  StDisplayOptions all(kDisplayAll);
  // Controls are paired with saved values by position alone, so the container must hold the same
  // controls in the same order as when it was saved. One extra control at the front would shift
  // every later id by one.
  long id = kFirstControlID;
  CNTL_TYPE type = kNoControlType;
  for (PPDXControl* control = First(type); control; control = Next(type), ++id) {
    OSStatus status = control->Restore(settings, id);
    if (status != 0) return status;
  }
  return 0;
}

namespace {

// The kind whose marker the record holds under `id`; kNone when none does or
// a lookup fails other than by a missing item.
SavedKind FindSavedKind(Settings& settings, long id) {
  static const struct {
    uint32_t tag;
    SavedKind kind;
  } kMarkers[] = {
      {kBooleanMarkerTag, SavedKind::kBoolean},
      {kJobNoteMarkerTag, SavedKind::kJobNote},
      {kPopupMarkerTag, SavedKind::kPopup},
      {kRangeMarkerTag, SavedKind::kRange},
      {kSpecialOptionMarkerTag, SavedKind::kSpecialOption},
  };
  for (const auto& marker : kMarkers) {
    long size = 0;
    OSStatus status = settings.Get(marker.tag, id, nullptr, size, false);
    if (status == 0) return marker.kind;
    // Only a missing item lets the search go on to the next marker; any other status ends it, so a
    // failing record is not taken for a different kind.
    if (status != kItemNotFound) return SavedKind::kNone;
  }
  return SavedKind::kNone;
}

}  // namespace

bool PPDXControls::SavedControlAt(Settings& settings, long id) {
  return FindSavedKind(settings, id) != SavedKind::kNone;
}

void PPDXControls::Rebuild(Settings& settings) {
  // Every saved control holds at least its marker, so a count above the
  // items present is damage; reading it would loop over ids that cannot
  // exist.
  long count = PPDXReadCount(settings, kControlCountTag, kControlCountID, kFirstControlID);
  // A negative count is the reader's sign for an impossible number. Zero, which also stands for a
  // missing count item, gives an empty container and no error.
  if (count < 0) mLastError = kBadCount;
  if (count < 1) return;

  // Read once and lent to every job note in the loop; this function owns the string and deletes it
  // at the end.
  CString* encoding = GetSettingsString(settings, kHeaderTag, kLanguageEncodingID);
  for (long index = 0; index < count; ++index) {
    long id = kFirstControlID + index;
    PPDXControl* control = nullptr;
    // An id without a marker is skipped without an error and does not shift the others. With a
    // count of 3 and nothing under 5002, the controls of 5001 and 5003 are made.
    SavedKind kind = FindSavedKind(settings, id);
    switch (kind) {
      case SavedKind::kBoolean:
        control = new (std::nothrow) PPDXBooleanControl(settings, id);
        break;
      case SavedKind::kJobNote:
        control = new (std::nothrow) PPDXJobNote(settings, id, encoding);
        break;
      case SavedKind::kPopup:
        control = new (std::nothrow) PPDXPopupControl(settings, id);
        break;
      case SavedKind::kRange:
        control = new (std::nothrow) PPDXRangeControl(settings, id);
        break;
      case SavedKind::kSpecialOption:
        control = new (std::nothrow) PPDXSpecialOption(settings, id);
        break;
      case SavedKind::kNone:
        break;
    }
    if (control)
      Add(control);
    else if (kind != SavedKind::kNone)
      mLastError = memFullErr;  // skipped, as the rebuild goes on
  }
  delete encoding;
}

// The document's shortcuts: popup options that the PPD offers directly,
// outside their place in the page and group hierarchy. The list points to
// controls it does not own. An entry is normally a popup, but may be null (a
// saved keyword that names no control any more) or a control of another kind;
// counts include such entries, walks and lookups skip them.
#pragma once

#include "MacTypes.h"
#include "PointerList.h"

class PPDXControls;
class PPDXPopupControl;
class Settings;

class PPDXShortcuts {
 public:
  // The entries are a copy of the pointers in `controls`, in order.
  explicit PPDXShortcuts(PointerList& controls);
  // Rebuilds the list from a record, looking each saved keyword up in
  // `controls`; with null `controls` the list stays empty.
  PPDXShortcuts(Settings& settings, PPDXControls* controls);
  virtual ~PPDXShortcuts();

  PPDXShortcuts(const PPDXShortcuts&) = delete;
  PPDXShortcuts& operator=(const PPDXShortcuts&) = delete;

  bool Empty() const { return mEntries.Empty(); }
  long Count() const { return mEntries.Size(); }

  // Walk of the popup entries with the list's one cursor.
  PPDXPopupControl* First();
  PPDXPopupControl* Next();

  // The first popup whose keyword equals `text` (exact) or contains it,
  // case-sensitive; null for a null text. Moves the cursor.
  PPDXPopupControl* Find(const char* text, const bool& exact);

  // Well-known options, by exact keyword.
  PPDXPopupControl* PageSize() { return Find("*PageSize", true); }
  PPDXPopupControl* InputSlot() { return Find("*InputSlot", true); }
  PPDXPopupControl* Duplex() { return Find("*QDDuplex", true); }
  PPDXPopupControl* Orientation() { return Find("*QD_PAPER_ORIENTATION", true); }
  // No keyword is assigned to these two; they answer null.
  PPDXPopupControl* MediaSource() { return nullptr; }
  PPDXPopupControl* Huemaster() { return nullptr; }

  // The entry count under id 6000, then each popup's keyword from id 6001.
  OSStatus Save(Settings& settings);

  // 0, or -50 when a rebuild met a count the record cannot hold.
  OSStatus LastError() const { return mLastError; }

 private:
  PPDXPopupControl* Advance();

  PointerList mEntries;
  PointerListItr mCursor;
  OSStatus mLastError = 0;
};

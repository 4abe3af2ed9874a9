// The option with a list of choices (pick one or pick many). It owns its
// choices, keeps a selected flag on each, a default, and one current choice:
// the one last touched, whose code goes into the job.
#pragma once

#include "BlockRecycler.h"
#include "PPDXControl.h"

// One choice of a popup, owned by its control.
struct _PopupItem : qdxblocks::Recycled {
  _PopupItem() = default;
  ~_PopupItem();
  _PopupItem(const _PopupItem&) = delete;
  _PopupItem& operator=(const _PopupItem&) = delete;

  // The local name in the system encoding, converted on first call and kept;
  // null without a local name.
  char* displayName();

  CString* mKeyword = nullptr;       // option keyword, owned
  CFStringRef mLocalName = nullptr;  // display name, owned (released)
  unsigned char* mCode = nullptr;    // malloc'ed, owned
  int32_t mCodeLength = 0;
  int32_t mSelected = 0;
  char* mDisplayName = nullptr;  // cache of displayName(), new[]
};

class PPDXPopupControl : public PPDXControl {
 public:
  PPDXPopupControl();
  // The choices of `items` (_PopupItem*) and the default keyword pass to the
  // control, the choices leaving `items` as the flags leave `flags`; the
  // named default choice is selected and made current.
  PPDXPopupControl(const char* keyword, CFStringRef translation, PointerList& flags, const bool& visible,
                   const bool& pickMany, PointerList& items, CString* defaultKeyword);
  PPDXPopupControl(Settings& settings, const long& id);
  ~PPDXPopupControl() override;

  long ItemCount() const { return mItems.Size(); }
  // Walk of the choices with the one choice cursor; null at the end.
  _PopupItem* FirstItem();
  _PopupItem* NextItem();
  void AppendPopupItem(_PopupItem* item);

  // Of the last choice with that keyword; null when none or without name.
  // The text lives as long as the control.
  const char* GetKeywordLocalName(const char* keyword);
  CFStringRef GetKeywordCFLocalName(const char* keyword) const;

  bool CanSelectMultipleItems() const { return mPickMany != 0; }
  const char* GetDefaultKeyword() const;
  // Positions count from 1; 0 is no choice.
  long GetValue() const;
  // Selects choice n alone and makes it current; outside 1..ItemCount()
  // deselects every choice and keeps the current one.
  void SetValue(long n);
  long DefaultValue() const;
  void ResetToDefaultValue() override { SetValue(DefaultValue()); }
  bool SetKeywordSelect(const char* keyword, const bool& select);
  bool IsKeywordSelected(const char* keyword) const;
  // The choice last touched; null until one is.
  _PopupItem* CurrentItem() const;

  // Feature block of the current choice.
  long PostScript(unsigned char* out) override;
  // Feature block of the first choice with that keyword.
  long GetKeywordPSData(const char* keyword, unsigned char* out);
  CFStringRef GetCurrentControlValueString() override;
  void SetCurrentControlWithCFString(CFStringRef text) override;

  OSStatus Save(Settings& settings, const long& id) override;
  OSStatus Restore(Settings& settings, const long& id) override;
  // 0, or why the record constructor gave up on the choices: a choice count
  // the record cannot hold, or ids out of range (1000).
  OSStatus RebuildStatus() const { return mRebuildStatus; }

  // Replaces the choices and the default with those handed in, keeping the
  // user's choice where it still exists. The default always passes to the
  // control. On false (no current choice) the choices in `items` are not
  // taken and stay the caller's to delete.
  bool Rebuild(const char* displayName, PointerList& items, CString* newDefault);

  // Record id of choice `index` (from 0) of the popup saved under
  // `controlID`: controlID x 100 + index below 100; above that, ids of a
  // range of their own that no other popup uses. False when the id does not
  // fit in 32 bits.
  static bool ItemID(long controlID, long index, int32_t& itemID);
  // Deletes every choice (_PopupItem*) of `items` and empties the list.
  static void DeleteChoices(PointerList& items);

 private:
  void DeleteItems();
  _PopupItem* ItemAt(long n) const;

  uint32_t mPickMany = 0;
  CString* mDefaultKeyword = nullptr;
  PointerList mItems;
  PointerListItr mCursor;
  _PopupItem* mCurrent = nullptr;  // one of mItems, or null
  OSStatus mRebuildStatus = 0;
};

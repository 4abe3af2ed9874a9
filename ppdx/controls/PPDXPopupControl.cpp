/*
 * Manages a list of choices, each with keyword, name, code and selected flag, and writes the
 * current choice's code to the job. Selection has two parts: the flag in each choice, and
 * mCurrent, the one choice that PostScript and the value string use. SetKeywordSelect and SetValue
 * update both, and the constructors, Restore and Rebuild go through SetKeywordSelect. The control
 * owns its choices, so mCurrent and the walking cursor must be reset whenever the list is emptied.
 * In a settings record each choice has its own id, computed by ItemID from the control's id and
 * the choice's position, so Save, Restore and the record constructor depend on list order.
 */
#include "PPDXPopupControl.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include <CoreFoundation.h>

#include "CString.h"
#include "PPDXTags.h"
#include "Settings.h"
#include "TextConverter.h"

using namespace PPDXTags;
using namespace PPDXControlUtil;

namespace {

// Choices beyond the first 100 of a popup take ids below zero, where no
// control of a document (ids from 5001 on) puts its first 100: block of
// 65536 per control id.
constexpr long kExtendedBlock = 65536;

// False when either keyword is missing, so two choices without a keyword never count as equal. The
// comparison respects letter case.
bool SameKeyword(const _PopupItem* item, const char* keyword) {
  return item && item->mKeyword && keyword && static_cast<const char*>(*item->mKeyword) &&
         strcmp(*item->mKeyword, keyword) == 0;
}

const char* KeywordOf(const _PopupItem* item) {
  return (item && item->mKeyword) ? static_cast<const char*>(*item->mKeyword) : nullptr;
}

}  // namespace

// ---- _PopupItem ----------------------------------------------------------

_PopupItem::~_PopupItem() {
  delete mKeyword;
  // CFRelease must not be given null, unlike delete and free, hence the test.
  if (mLocalName) CFRelease(mLocalName);
  free(mCode);
  delete[] mDisplayName;
}

// Converts the name on first use and keeps the result, which belongs to the item. A later change
// of mLocalName would not show up here.
char* _PopupItem::displayName() {
  if (!mLocalName) return nullptr;
  if (!mDisplayName) {
    // Room for the longest possible encoding plus a NUL. If the length calculation overflows, the
    // platform returns -1, the sum is 0, and the next line raises it to the one byte the NUL
    // needs.
    CFIndex size = CFStringGetMaximumSizeForEncoding(CFStringGetLength(mLocalName), CFStringGetSystemEncoding()) + 1;
    if (size < 1) size = 1;
    mDisplayName = new (std::nothrow) char[static_cast<size_t>(size)];
    if (!mDisplayName) return nullptr;
    // Leaves a valid empty string should the conversion write nothing.
    mDisplayName[0] = '\0';
    TextConverter::CFStringToCstring(mLocalName, mDisplayName, size);
  }
  return mDisplayName;
}

// ---- construction --------------------------------------------------------

PPDXPopupControl::PPDXPopupControl() : mCursor(mItems.End()) { mType = kPopupType; }

// The base gets no code because each choice carries its own.
PPDXPopupControl::PPDXPopupControl(const char* keyword, CFStringRef translation, PointerList& flags,
                                   const bool& visible, const bool& pickMany, PointerList& items,
                                   CString* defaultKeyword)
    : PPDXControl(keyword, translation, flags, nullptr, 0, visible),
      mPickMany(pickMany ? 1 : 0),
      mDefaultKeyword(defaultKeyword),
      mCursor(mItems.End()) {
  mType = kPopupType;
  mItems.TakeAll(items);
  // The cursor was set while the list was still empty, so it has to be placed again once the
  // choices have moved in.
  mCursor = mItems.Begin();
  // If the default names no choice, mCurrent stays null and PostScript produces nothing.
  if (mDefaultKeyword) SetKeywordSelect(*mDefaultKeyword, true);
}

PPDXPopupControl::PPDXPopupControl(Settings& settings, const long& id)
    : PPDXControl(settings, id), mCursor(mItems.End()) {
  mType = kPopupType;
  PPDXGetFixed32(settings, kPopupMultipleTag, id, mPickMany);
  mDefaultKeyword = GetSettingsString(settings, kPopupDefaultKeywordTag, id);
  // The default is only a fallback: a choice stored as selected replaces it in the loop below.
  // Both candidates point into objects this control keeps, so the pointer is still valid after the
  // loop.
  const char* candidate = mDefaultKeyword ? static_cast<const char*>(*mDefaultKeyword) : nullptr;

  uint32_t stored = 0;
  if (PPDXGetFixed32(settings, kPopupItemCountTag, id, stored) == 0) {
    // A damaged count must not drive the loop: every choice has at least
    // its selected flag in the record, so there cannot be more choices than
    // items.
    const long count = static_cast<int32_t>(stored);
    // The count is read as signed, so a huge stored value turns negative and is refused as well.
    if (count < 0 || count > static_cast<long>(settings.Count())) {
      mRebuildStatus = 1000;
    } else {
      for (long j = 0; j < count; ++j) {
        int32_t itemID = 0;
        // Errors inside the loop end it with mRebuildStatus set, but the choices read so far stay
        // in the list.
        if (!ItemID(id, j, itemID)) {
          mRebuildStatus = 1000;
          break;
        }
        _PopupItem* item = new (std::nothrow) _PopupItem;
        if (!item) {
          mRebuildStatus = memFullErr;
          break;
        }
        item->mKeyword = GetSettingsString(settings, kPopupItemKeywordTag, itemID);
        item->mLocalName = GetSettingsCFString(settings, kPopupItemNameTag, itemID);
        // Fallback for a record that holds the name as plain text: it is converted, and the
        // temporary CString is deleted.
        if (!item->mLocalName) {
          CString* text = GetSettingsString(settings, kPopupItemTextNameTag, itemID);
          if (text) {
            item->mLocalName = NewCFString(*text);
            delete text;
          }
        }
        GetBytes(settings, kPopupItemCodeTag, itemID, item->mCode, item->mCodeLength);
        uint32_t selected = 0;
        if (PPDXGetFixed32(settings, kPopupItemSelectedTag, itemID, selected) == 0) {
          item->mSelected = static_cast<int32_t>(selected);
          // With several selected choices the last one wins and becomes mCurrent below.
          if (selected) candidate = KeywordOf(item);
        }
        mItems.PushBack(item);
      }
    }
  }
  mCursor = mItems.Begin();
  // On a pick-one list this also clears the other stored flags; on a pick-many list they survive.
  if (candidate) SetKeywordSelect(candidate, true);
}

PPDXPopupControl::~PPDXPopupControl() {
  delete mDefaultKeyword;
  DeleteItems();
}

void PPDXPopupControl::DeleteChoices(PointerList& items) {
  // The cast lets the item's destructor run. The list is emptied after the walk, so the iterator
  // never stands on a removed node.
  for (PointerListItr it = items.Begin(); it != items.End(); ++it)
    delete static_cast<_PopupItem*>(const_cast<void*>(*it));
  items.MakeEmpty();
}

void PPDXPopupControl::DeleteItems() {
  DeleteChoices(mItems);
  // Both would otherwise still refer to deleted choices.
  mCursor = mItems.End();
  mCurrent = nullptr;
}

// Maps a choice to its own settings id. Control 5001 with index 7 gives 5001 * 100 + 7 = 500107;
// with index 100 it gives -(5001 * 65536 + 0) - 1 = -327745537. False means no id exists, and
// `itemID` is then unchanged.
bool PPDXPopupControl::ItemID(long controlID, long index, int32_t& itemID) {
  if (index < 0) return false;
  // Computed in 64 bits so that the product cannot overflow before the range test below.
  int64_t id;
  if (index < kPopupItemsPerControl) {
    id = static_cast<int64_t>(controlID) * kPopupItemsPerControl + index;
  } else {
    // An offset of 65536 or more would run into the next control's block.
    if (controlID < 0 || index - kPopupItemsPerControl >= kExtendedBlock) return false;
    // The final -1 keeps these ids below zero even for control 0, whose index 100 gives -1.
    id = -(static_cast<int64_t>(controlID) * kExtendedBlock + (index - kPopupItemsPerControl)) - 1;
  }
  // For extended ids this limits the control id to 32767, because 32768 * 65536 no longer fits.
  if (id < INT32_MIN || id > INT32_MAX) return false;
  itemID = static_cast<int32_t>(id);
  return true;
}

// ---- choices -------------------------------------------------------------

_PopupItem* PPDXPopupControl::FirstItem() {
  // FirstItem and NextItem share this one cursor, so two walks cannot be nested. The other lookups
  // use their own iterators and leave it alone.
  mCursor = mItems.Begin();
  return mCursor == mItems.End() ? nullptr : static_cast<_PopupItem*>(const_cast<void*>(*mCursor));
}

_PopupItem* PPDXPopupControl::NextItem() {
  if (mCursor == mItems.End() || mCursor.Node() == nullptr) return nullptr;
  ++mCursor;
  return mCursor == mItems.End() ? nullptr : static_cast<_PopupItem*>(const_cast<void*>(*mCursor));
}

void PPDXPopupControl::AppendPopupItem(_PopupItem* item) {
  // The control owns the item from here on and deletes it later. Appending does not change
  // mCurrent, even for an item already marked as selected.
  if (item) mItems.PushBack(item);
}

// Positions start at 1, as in GetValue and SetValue, where 0 means no choice.
_PopupItem* PPDXPopupControl::ItemAt(long n) const {
  if (n < 1 || n > mItems.Size()) return nullptr;
  long i = 1;
  for (ConstPointerListItr it = mItems.Begin(); it != mItems.End(); ++it, ++i) {
    if (i == n) return static_cast<_PopupItem*>(const_cast<void*>(*it));
  }
  return nullptr;
}

const char* PPDXPopupControl::GetKeywordLocalName(const char* keyword) {
  if (!keyword) return nullptr;
  _PopupItem* found = nullptr;
  for (PointerListItr it = mItems.Begin(); it != mItems.End(); ++it) {
    _PopupItem* item = static_cast<_PopupItem*>(const_cast<void*>(*it));
    // The search goes on after a match, so with duplicate keywords the last one supplies the name.
    // The text belongs to that item and goes away with it.
    if (SameKeyword(item, keyword)) found = item;
  }
  return found ? found->displayName() : nullptr;
}

// Returns the item's own reference without retaining it, so the caller must not release it.
CFStringRef PPDXPopupControl::GetKeywordCFLocalName(const char* keyword) const {
  if (!keyword) return nullptr;
  CFStringRef name = nullptr;
  for (ConstPointerListItr it = mItems.Begin(); it != mItems.End(); ++it) {
    const _PopupItem* item = static_cast<const _PopupItem*>(*it);
    if (SameKeyword(item, keyword)) name = item->mLocalName;
  }
  return name;
}

// ---- selection -----------------------------------------------------------

const char* PPDXPopupControl::GetDefaultKeyword() const {
  return mDefaultKeyword ? static_cast<const char*>(*mDefaultKeyword) : nullptr;
}

// Reports the first selected position, which on a pick-many list need not be the choice in
// mCurrent.
long PPDXPopupControl::GetValue() const {
  long n = 1;
  for (ConstPointerListItr it = mItems.Begin(); it != mItems.End(); ++it, ++n) {
    if (static_cast<const _PopupItem*>(*it)->mSelected) return n;
  }
  return 0;
}

void PPDXPopupControl::SetValue(long n) {
  // Any position outside 1 to the count clears all flags. Inside that range exactly one choice
  // ends up selected, on pick-many lists too.
  const bool inside = n >= 1 && n <= mItems.Size();
  long i = 1;
  for (PointerListItr it = mItems.Begin(); it != mItems.End(); ++it, ++i) {
    _PopupItem* item = static_cast<_PopupItem*>(const_cast<void*>(*it));
    item->mSelected = (inside && i == n) ? 1 : 0;
    if (inside && i == n) mCurrent = item;
  }
}

// Looks only at the default keyword, not at what is selected now; 0 means no default or one that
// names no choice.
long PPDXPopupControl::DefaultValue() const {
  const char* keyword = GetDefaultKeyword();
  if (!keyword) return 0;
  long n = 1;
  for (ConstPointerListItr it = mItems.Begin(); it != mItems.End(); ++it, ++n) {
    if (SameKeyword(static_cast<const _PopupItem*>(*it), keyword)) return n;
  }
  return 0;
}

// Selects or deselects by keyword and makes the match current in either case. On a pick-one list
// the choices that do not match are cleared, so an unknown keyword leaves nothing selected;
// callers that must keep the selection check that the keyword exists first.
bool PPDXPopupControl::SetKeywordSelect(const char* keyword, const bool& select) {
  if (!keyword || mItems.Empty()) return false;
  bool found = false;
  for (PointerListItr it = mItems.Begin(); it != mItems.End(); ++it) {
    _PopupItem* item = static_cast<_PopupItem*>(const_cast<void*>(*it));
    if (SameKeyword(item, keyword)) {
      item->mSelected = select ? 1 : 0;
      mCurrent = item;
      found = true;
      // A pick-many list leaves the other flags alone and can stop here. A pick-one list has to go
      // on, to clear the choices after the match.
      if (mPickMany) return true;
    } else if (!mPickMany) {
      item->mSelected = 0;
    }
  }
  return found;
}

bool PPDXPopupControl::IsKeywordSelected(const char* keyword) const {
  if (!keyword) return false;
  for (ConstPointerListItr it = mItems.Begin(); it != mItems.End(); ++it) {
    const _PopupItem* item = static_cast<const _PopupItem*>(*it);
    // With duplicate keywords one selected entry is enough.
    if (SameKeyword(item, keyword) && item->mSelected) return true;
  }
  return false;
}

_PopupItem* PPDXPopupControl::CurrentItem() const { return mCurrent; }

// ---- output and text -----------------------------------------------------

long PPDXPopupControl::PostScript(unsigned char* out) {
  // Only the current choice is written, even when a pick-many list has several selected.
  const char* keyword = KeywordOf(mCurrent);
  if (!keyword) return 0;
  return GetKeywordPSData(keyword, out);
}

// Works for a choice whether or not it is selected. The first match is used, and its keyword
// becomes the value on the feature line.
long PPDXPopupControl::GetKeywordPSData(const char* keyword, unsigned char* out) {
  if (!keyword || !Keyword()) return 0;
  for (PointerListItr it = mItems.Begin(); it != mItems.End(); ++it) {
    const _PopupItem* item = static_cast<const _PopupItem*>(*it);
    if (SameKeyword(item, keyword)) {
      // A length below zero counts as none, and the block then has a single line feed as its body.
      const long length = item->mCodeLength > 0 ? item->mCodeLength : 0;
      return GeneratePSOutputData(out, item->mCode, length, keyword, true);
    }
  }
  return 0;
}

CFStringRef PPDXPopupControl::GetCurrentControlValueString() {
  const char* keyword = KeywordOf(mCurrent);
  // Null when there is no current keyword, so the caller has to test the result before releasing
  // it.
  return keyword ? NewCFString(keyword) : nullptr;
}

void PPDXPopupControl::SetCurrentControlWithCFString(CFStringRef text) {
  CString value;
  value = text;
  const char* wanted = value;
  if (!wanted) return;
  long n = 1;
  for (PointerListItr it = mItems.Begin(); it != mItems.End(); ++it, ++n) {
    // The text must equal a keyword exactly. Without a match the selection stays as it was.
    if (SameKeyword(static_cast<const _PopupItem*>(*it), wanted)) {
      SetValue(n);
      return;
    }
  }
}

// ---- persistence ---------------------------------------------------------

OSStatus PPDXPopupControl::Save(Settings& settings, const long& id) {
  OSStatus status = PPDXControl::Save(settings, id);
  if (status == 0) status = AddMarker(settings, kPopupMarkerTag, id);
  if (status == 0) status = AddFixed32(settings, kPopupMultipleTag, id, mPickMany);
  if (status == 0 && mDefaultKeyword) status = AddText(settings, kPopupDefaultKeywordTag, id, *mDefaultKeyword);
  // An empty list writes no count item, and the record constructor then adds no choices.
  if (status != 0 || mItems.Empty()) return status;

  status = AddFixed32(settings, kPopupItemCountTag, id, static_cast<uint32_t>(mItems.Size()));
  long j = 0;
  for (PointerListItr it = mItems.Begin(); status == 0 && it != mItems.End(); ++it, ++j) {
    const _PopupItem* item = static_cast<const _PopupItem*>(*it);
    int32_t itemID = 0;
    // No id can be formed for this position, so the save stops, with the earlier choices already
    // in the record.
    if (!ItemID(id, j, itemID)) return paramErr;
    if (item->mKeyword) status = AddText(settings, kPopupItemKeywordTag, itemID, *item->mKeyword);
    if (status == 0 && item->mLocalName) {
      long size = 0;
      // The block is released with delete[] below. When there is none, the choice is saved without
      // its name.
      unsigned char* bytes = CFStringToExternal(item->mLocalName, &size);
      if (bytes) {
        status = AddBytes(settings, kPopupItemNameTag, itemID, bytes, size);
        delete[] bytes;
      }
    }
    if (status == 0 && item->mCode && item->mCodeLength > 0)
      status = AddBytes(settings, kPopupItemCodeTag, itemID, item->mCode, item->mCodeLength);
    // Written for every choice, selected or not: the record constructor's limit on the count
    // relies on it, and Restore fails when one is missing.
    if (status == 0)
      status = AddFixed32(settings, kPopupItemSelectedTag, itemID, static_cast<uint32_t>(item->mSelected));
  }
  return status;
}

// Matches saved flags to choices by position, so the list must have the order it had when it was
// saved. An error returns at once, and flags already read stay changed.
OSStatus PPDXPopupControl::Restore(Settings& settings, const long& id) {
  _PopupItem* remembered = nullptr;
  long j = 0;
  for (PointerListItr it = mItems.Begin(); it != mItems.End(); ++it, ++j) {
    _PopupItem* item = static_cast<_PopupItem*>(const_cast<void*>(*it));
    int32_t itemID = 0;
    if (!ItemID(id, j, itemID)) return paramErr;
    uint32_t selected = 0;
    OSStatus status = PPDXGetFixed32(settings, kPopupItemSelectedTag, itemID, selected);
    if (status != 0) return status;
    item->mSelected = static_cast<int32_t>(selected);
    if (selected) remembered = item;
  }
  // Makes the last selected choice current and, on a pick-one list, clears the others.
  if (remembered && KeywordOf(remembered)) SetKeywordSelect(KeywordOf(remembered), true);
  return 0;
}

// ---- server resync -------------------------------------------------------

bool PPDXPopupControl::Rebuild(const char* displayName, PointerList& items, CString* newDefault) {
  // The control takes over `newDefault`. The test allows passing the keyword it already holds,
  // which would otherwise be deleted and then used.
  if (newDefault != mDefaultKeyword) delete mDefaultKeyword;
  mDefaultKeyword = newDefault;
  // Without a current choice only the default has been replaced: the old list stays and the
  // choices in `items` remain the caller's.
  if (!mCurrent) return false;

  const char* current = KeywordOf(mCurrent);
  const bool hadKeyword = current != nullptr;
  // A copy, because DeleteItems below frees the keyword that `current` points to.
  std::string saved = current ? current : "";

  const char* userName = UserName();
  // An unchanged name is left alone. Otherwise translation and user name are replaced together,
  // and a null `displayName` clears both.
  if (!(userName && displayName && strcmp(userName, displayName) == 0)) {
    if (mTranslation) CFRelease(mTranslation);
    mTranslation = nullptr;
    delete mUserName;
    mUserName = nullptr;
    if (displayName) {
      mTranslation = NewCFString(displayName);
      if (mTranslation) {
        // The zero fill keeps the name a valid string if the conversion writes nothing; sizeof
        // limits it to the buffer.
        char name[256] = {0};
        TextConverter::CFStringToCstring(mTranslation, name, sizeof name);
        mUserName = new (std::nothrow) CString(name);
      }
    }
  }

  DeleteItems();
  for (PointerListItr it = items.Begin(); it != items.End(); ++it) {
    // The choices now belong to this control, although `items` still lists them, so the caller may
    // drop its list but must not delete them.
    if (*it) mItems.PushBack(*it);
  }
  mCursor = mItems.Begin();
  // The default goes first so that the saved choice can override it. On a pick-many list both end
  // up selected, with the saved one current.
  if (mDefaultKeyword) SetKeywordSelect(*mDefaultKeyword, true);
  // Only when the user's choice still exists: on a pick-one list a select
  // that finds nothing would clear the default chosen just above.
  if (hadKeyword) {
    for (PointerListItr it = mItems.Begin(); it != mItems.End(); ++it) {
      if (SameKeyword(static_cast<const _PopupItem*>(*it), saved.c_str())) {
        SetKeywordSelect(saved.c_str(), true);
        break;
      }
    }
  }
  return true;
}

#include "PPDXShortcuts.h"

#include <cstring>

#include "CString.h"
#include "PPDXControl.h"
#include "PPDXControls.h"
#include "PPDXPopupControl.h"
#include "PPDXTags.h"
#include "Settings.h"

using namespace PPDXTags;

namespace {

// Status of a rebuild that met a count the record cannot hold.
constexpr OSStatus kBadCount = -50;

PPDXPopupControl* AsPopup(const void* entry) {
  auto* control = static_cast<PPDXControl*>(const_cast<void*>(entry));
  return control ? dynamic_cast<PPDXPopupControl*>(control) : nullptr;
}

}  // namespace

PPDXShortcuts::PPDXShortcuts(PointerList& controls) : mEntries(controls), mCursor(mEntries.Begin()) {}

PPDXShortcuts::PPDXShortcuts(Settings& settings, PPDXControls* controls)
    : mCursor(mEntries.Begin()) {
  if (!controls) return;
  // A count above the items the record holds is damage; reading it would
  // loop over keywords that cannot be there.
  long count = PPDXReadCount(settings, kShortcutTag, kShortcutCountID, kFirstShortcutID);
  if (count < 0) mLastError = kBadCount;
  if (count < 1) return;
  // The lookup walks the display-filtered list: a shortcut to a control the
  // caller's mode hides must still be found.
  StDisplayOptions all(kDisplayAll);
  long id = kFirstShortcutID;
  for (long round = 0; round < count; ++round) {
    CString* keyword = GetSettingsString(settings, kShortcutTag, id);
    if (!keyword || keyword->Empty()) {
      // A missing or empty keyword does not advance the id, so every later
      // round would read the same gap: the reading ends here.
      delete keyword;
      break;
    }
    CNTL_TYPE type = kNoControlType;
    mEntries.PushBack(controls->Find(*keyword, type, true));
    delete keyword;
    ++id;
  }
  mCursor = mEntries.Begin();
}

PPDXShortcuts::~PPDXShortcuts() = default;

PPDXPopupControl* PPDXShortcuts::Advance() {
  for (; mCursor != mEntries.End(); ++mCursor)
    if (PPDXPopupControl* popup = AsPopup(*mCursor)) return popup;
  return nullptr;
}

PPDXPopupControl* PPDXShortcuts::First() {
  mCursor = mEntries.Begin();
  return Advance();
}

PPDXPopupControl* PPDXShortcuts::Next() {
  if (mCursor == mEntries.End()) return nullptr;
  ++mCursor;
  return Advance();
}

PPDXPopupControl* PPDXShortcuts::Find(const char* text, const bool& exact) {
  if (!text) return nullptr;
  for (PPDXPopupControl* popup = First(); popup; popup = Next())
    if (PPDXKeywordMatches(popup->Keyword(), text, exact)) return popup;
  return nullptr;
}

OSStatus PPDXShortcuts::Save(Settings& settings) {
  OSStatus status = PPDXAddFixed32(settings, kShortcutTag, kShortcutCountID,
                                   static_cast<uint32_t>(mEntries.Size()));
  if (status != 0) return status;
  long id = kFirstShortcutID;
  for (PPDXPopupControl* popup = First(); popup; popup = Next()) {
    const char* keyword = popup->Keyword();
    if (!keyword) continue;
    status = PPDXAddText(settings, kShortcutTag, id, keyword);
    if (status != 0) return status;
    ++id;
  }
  return 0;
}

/*
 * Reads the server's colour keywords into containers kept in a map and turns each of them into a
 * popup of the PPD option model. GetColorSettings steps the key cursor of the session record,
 * fills one container per keyword with its default, values and localized texts, and files it under
 * the keyword. The transfer classes at the end walk that map, first creating popups and then
 * rebuilding them from a second set of items. The order is therefore open, read, transfer: the
 * read works on the record an open fills in, and an empty map transfers nothing.
 */
#include "HueMasterSession.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "CString.h"
#include "Localization.h"
#include "LodestarText.h"
#include "PPDXControl.h"
#include "PPDXControls.h"
#include "PPDXPopupControl.h"
#include "PointerList.h"
#include "QDXPPD.h"

using lodestartext::CopyField;
using lodestartext::CopyText;
using lodestartext::FromMacRoman;

// ---- MenuItemsTriplet ----

MenuItemsTriplet::MenuItemsTriplet(const char* value, CFStringRef displayName, const char* description)
    : mValue(CopyText(value)), mDisplayName(displayName), mDescription(CopyText(description)) {}

// The two C strings are private copies, while the display name is a reference taken over from the
// caller. CFRelease, unlike free, must not be given null, hence the test.
MenuItemsTriplet::~MenuItemsTriplet() {
  std::free(mValue);
  if (mDisplayName) CFRelease(mDisplayName);
  std::free(mDescription);
}

// ---- KeywordContainer ----

KeywordContainer::KeywordContainer(const char* keyword) {
  CopyField(mKeyword, keyword);
  // Until SetDefaultItem is called the default reads as an empty string, never as uninitialized
  // bytes.
  mDefault[0] = '\0';
}

// The container owns its triplets, so pointers reached through FirstSetting end with it.
KeywordContainer::~KeywordContainer() {
  for (MenuItemsTriplet* t : mSettings) delete t;
  if (mLocalizedName) CFRelease(mLocalizedName);
}

// The caller's reference moves in here and must not be released by the caller afterwards. A second
// call replaces the first name and releases it.
void KeywordContainer::SetLocalizedName(CFStringRef name) {
  if (!name) name = FromMacRoman(mKeyword);
  if (mLocalizedName) CFRelease(mLocalizedName);
  mLocalizedName = name;
}

void KeywordContainer::SetDefaultItem(const char* value) { CopyField(mDefault, value); }

// The display name changes hands on every path: a null value or a failed allocation releases it
// here, so callers never clean up after a refused setting.
void KeywordContainer::AddSettingString(const char* value, CFStringRef displayName, const char* description) {
  if (!value) {
    if (displayName) CFRelease(displayName);
    return;
  }
  if (!displayName) displayName = FromMacRoman(value);
  auto* triplet = new (std::nothrow) MenuItemsTriplet(value, displayName, description);
  if (!triplet) {
    if (displayName) CFRelease(displayName);
    return;
  }
  mSettings.push_back(triplet);
}

// ---- HueMasterSession ----

HueMasterSession::HueMasterSession(Lodestar* owner, const char* device) : SessionBasedClass(owner) {
  SetSessionName(device);
}

HueMasterSession::~HueMasterSession() {
  HueMasterSession::CloseSession();
  for (auto& entry : mKeywords) delete entry.second;
  std::free(mSessionName);
}

void HueMasterSession::SetSessionName(const char* device) {
  if (!device) return;
  // Copied before the old name is freed, so the argument may point at the current name itself.
  char* copy = CopyText(device);
  std::free(mSessionName);
  mSessionName = copy;
}

long HueMasterSession::OpenSession(const char* device) {
  SetSessionName(device);
  // A session still open is closed first, so that none is left behind on the server.
  if (mOpen) CloseSession();
  // The null ticket makes this the blocking form, so the returned status already decides whether
  // the session counts as open.
  VTC_CLDF_STATUS st = CLDF_openSession(GetHandle(), mSessionName, "", "", "", "", 2, &mRecord, nullptr);
  mLastStatus = st;
  mOpen = st == 0;
  return st;
}

AsyncTicket* HueMasterSession::OpenSessionAsync(const char* device) {
  SetSessionName(device);
  auto* ticket = new (std::nothrow) AsyncTicket(this);
  if (!ticket) return nullptr;
  VTC_CLDF_STATUS st = CLDF_openSession(GetHandle(), mSessionName, "", "", "", "", 2, &mRecord, OwnTicket());
  // Only an accepted request is marked pending; the base class's IsDone looks at this mark before
  // it polls the session's own ticket.
  if (st == 0) mPending = kOpenPending;
  return ticket;
}

long HueMasterSession::CloseSession() {
  if (!mOpen) return 0;
  VTC_CLDF_STATUS st = CLDF_closeSession(&mRecord, 0);
  // Cleared even when the server reports an error, so that a later close or the destructor does
  // not send the record again.
  mOpen = false;
  mLastStatus = st;
  return st;
}

// The match is exact and byte-wise. The container stays owned by the session.
KeywordContainer* HueMasterSession::GetKeywordObject(const char* keyword) const {
  if (!keyword) return nullptr;
  auto it = mKeywords.find(keyword);
  return it == mKeywords.end() ? nullptr : it->second;
}

// Takes over the container. A keyword that is already present gets the new container and the old
// one is deleted, so a repeated read does not double entries, but pointers obtained earlier from
// GetKeywordObject become invalid.
void HueMasterSession::StoreContainer(KeywordContainer* container) {
  auto [it, added] = mKeywords.emplace(container->GetKeyword(), container);
  if (!added) {
    delete it->second;
    it->second = container;
  }
}

void HueMasterSession::GetColorSettings() {
  Localization* localization = mOwner ? mOwner->GetLocalizationObject() : nullptr;
  mLastError = 0;
  // Keeps the first failure; the end of a list or a missing item is none.
  auto note = [this](long status) {
    if (!mLastError && IsFailure(status)) mLastError = static_cast<int16_t>(status);
  };
  // A server text, noting a lookup that failed rather than found nothing.
  auto looked = [&](CFStringRef text) {
    // The argument is evaluated before this body runs, so the status read here belongs to exactly
    // that lookup. Another lookup in between would overwrite it.
    if (localization) note(localization->GetLastStatus());
    return text;
  };
  int keywords = 0;
  VTC_CLDF_STATUS st = CLDF_setNextKey(&mRecord, 0);
  note(st);
  while (st == 0) {
    char keyword[CLDF_KEY_BUFFER_SIZE];
    // Emptied before the call and terminated after it, so the buffer holds a proper string
    // whatever the server wrote.
    keyword[0] = '\0';
    st = CLDF_getCurrentKey(&mRecord, keyword, 0);
    note(st);
    if (st != 0) break;
    keyword[sizeof keyword - 1] = '\0';
    if (!keyword[0]) break;

    auto* container = new (std::nothrow) KeywordContainer(keyword);
    if (!container) {
      note(VT_ERR_MEMORY);
      break;
    }
    container->SetLocalizedName(localization ? looked(localization->GetKeywordString(keyword, nullptr)) : nullptr);

    // Reset before each read, so that the release afterwards cannot meet the pointer of the
    // previous round.
    char* text = nullptr;
    st = CLDF_getDefaultValue(&mRecord, &text, 0);
    note(st);
    if (st == 0 && text) container->SetDefaultItem(text);
    vantrel_free(text);

    // The status that ends the values leaves only this inner loop. The outer loop goes on because
    // setNextKey overwrites it further down.
    for (int values = 0; values < kMaxKeywordValues; ++values) {
      text = nullptr;
      st = CLDF_getNextValue(&mRecord, &text, 0);
      note(st);
      if (st != 0) {
        vantrel_free(text);
        break;
      }
      if (text) {
        CFStringRef display = localization ? looked(localization->GetOptionString(keyword, text)) : nullptr;
        // The server's text serves as value and as description; DeviceLinkHelper later maps that
        // description to a profile.
        container->AddSettingString(text, display, text);
      }
      vantrel_free(text);
    }
    // Stored even if the default or some values could not be read, which keeps the partial result.
    StoreContainer(container);
    // The 256th keyword is still stored; the loop then ends without asking for a 257th.
    if (++keywords >= kMaxColorKeywords) break;
    st = CLDF_setNextKey(&mRecord, 0);
    note(st);
  }

  // The mixed-media default is asked for by name; it has no values.
  st = CLDF_setCurrentKey(&mRecord, "USEMIXEDMEDIA", 0);
  note(st);
  char* text = nullptr;
  if (st == 0) {
    st = CLDF_getDefaultValue(&mRecord, &text, 0);
    note(st);
  }
  if (st == 0 && text) {
    // Should the loop have met this keyword too, StoreContainer replaces that entry with this one,
    // which has a default and no settings.
    auto* mixed = new (std::nothrow) KeywordContainer("USEMIXEDMEDIA");
    if (mixed) {
      mixed->SetDefaultItem(text);
      mixed->SetLocalizedName(nullptr);
      StoreContainer(mixed);
    } else {
      note(VT_ERR_MEMORY);
    }
  }
  vantrel_free(text);
  mLastStatus = mLastError;
}

// ---- Transfer into the PPD ----

namespace {

// The popup of exactly that keyword among all the document's controls,
// whatever the display mode, as the document's reconcile looks for it.
PPDXPopupControl* FindServerPopup(QDXPPD* ppd, const char* keyword) {
  PPDXControls* controls = ppd->GetControls();
  return controls ? dynamic_cast<PPDXPopupControl*>(controls->FindAnyExact(keyword)) : nullptr;
}

// The list holds untyped pointers, so each must be cast back to its type for the destructor to
// run.
void DeleteItems(PointerList& items) {
  for (PointerListItr it = items.Begin(); it != items.End(); ++it)
    delete static_cast<_PopupItem*>(const_cast<void*>(*it));
  items.MakeEmpty();
}

// The localized name in the system encoding, at most 255 bytes. A name that
// does not fit is cut at a whole character; characters the encoding lacks
// become '?'.
void UserInterfaceName(CFStringRef name, const char* keyword, char (&out)[256]) {
  out[0] = '\0';
  if (name) {
    CFIndex used = 0;
    CFStringGetBytes(name, CFRangeMake(0, CFStringGetLength(name)), CFStringGetSystemEncoding(), '?', false,
                     reinterpret_cast<UInt8*>(out), sizeof out - 1, &used);
    // At most 255 bytes count, which leaves out[255] for the terminator. An unusable length is
    // treated as no text, and the keyword then stands in.
    if (used < 0 || used > static_cast<CFIndex>(sizeof out - 1)) used = 0;
    out[used] = '\0';
  }
  if (!out[0]) CopyField(out, keyword);
}

enum class Transfer { kCreate, kReconcile };

// Carries one keyword over: "USEMIXEDMEDIA", for example, becomes the control "USEMIXEDMEDIABidi".
// Items and default are allocated here and handed to the document, and whatever it does not take
// is deleted at the end.
void TransferKeyword(QDXPPD* ppd, const KeywordContainer* container, Transfer how) {
  std::string control = std::string(container->GetKeyword()) + "Bidi";
  char name[256];
  UserInterfaceName(container->GetLocalizedName(), container->GetKeyword(), name);

  auto* defaultKeyword = new (std::nothrow) CString(container->GetDefaultItem());
  if (!defaultKeyword) return;
  PointerList items;
  for (auto it = container->FirstSetting(); it != container->EndSetting(); ++it) {
    auto* item = new (std::nothrow) _PopupItem;
    // Running out of memory for one choice drops that choice and keeps the rest.
    if (!item) continue;
    item->mKeyword = new (std::nothrow) CString((*it)->GetValue());
    // The item gets a reference of its own, so it does not depend on the container, which a later
    // read may delete.
    if ((*it)->GetDisplayName())
      item->mLocalName = CFStringCreateCopy(kCFAllocatorDefault, (*it)->GetDisplayName());
    if (!item->mKeyword) {
      delete item;
      continue;
    }
    items.PushBack(item);
  }

  bool defaultTaken;
  if (how == Transfer::kCreate) {
    defaultTaken = ppd->PPDCreatePopupMenu("VPHueMaster", control.c_str(), name, items, defaultKeyword) != nullptr;
  } else {
    // A popup that refuses the rebuild still adopts the default; without a
    // popup nothing is taken.
    bool exists = FindServerPopup(ppd, control.c_str()) != nullptr;
    bool rebuilt = ppd->PPDReconcilePopupMenu(control.c_str(), name, items, defaultKeyword);
    defaultTaken = rebuilt || exists;
  }
  // Whatever choices the document did not take are still ours.
  DeleteItems(items);
  if (!defaultTaken) delete defaultKeyword;
}

// Popups are handled in the map's byte-wise keyword order. A missing session or document makes
// this a no-op.
void TransferAll(HueMasterSession* session, QDXPPD* ppd, Transfer how) {
  if (!session || !ppd) return;
  for (auto it = session->KeywordObjectBegin(); it != session->KeywordObjectEnd(); ++it)
    if (it->second) TransferKeyword(ppd, it->second, how);
}

}  // namespace

// All work happens in the constructor. The rebuild needs items of its own, since those of the
// first pass have been taken by the document or deleted.
StHueMasterToPPDManager::StHueMasterToPPDManager(HueMasterSession* session, QDXPPD* ppd) {
  TransferAll(session, ppd, Transfer::kCreate);
  StResyncHuemasterToPPDManager resync(session, ppd);
}

StResyncHuemasterToPPDManager::StResyncHuemasterToPPDManager(HueMasterSession* session, QDXPPD* ppd) {
  TransferAll(session, ppd, Transfer::kReconcile);
}

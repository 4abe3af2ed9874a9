/*
 * Looks up the server's texts in a localization session and finds the device-link profile that
 * joins two colour settings. Localization keeps the current locale and encoding plus two lists
 * fetched from the server, and reopens its session when either setting is replaced. ColrSession
 * derives from HueMasterSession but opens and closes its record with calls of its own.
 * DeviceLinkHelper connects the two session kinds: it takes a value's description from the
 * settings' containers, has ColrSession map it to a profile id and asks for a link between two
 * such ids, so the settings must have been read before.
 */
#include "Localization.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "BundleIdentity.h"
#include "LodestarText.h"
#include "PDEBundle.h"

using lodestartext::CopyBounded;
using lodestartext::CopyField;
using lodestartext::CopyText;
using lodestartext::FromApplicationEncoding;
using lodestartext::FromMacRoman;

// ---- Localization ----

void Localization::Releaser(CFAllocatorRef, const void* value) {
  // CFRelease must not be given null.
  if (value) CFRelease(static_cast<CFTypeRef>(value));
}

Localization::Localization(Lodestar* owner) : SessionBasedClass(owner) {
  // There is a release callback but no retain callback, so appending a newly created string hands
  // its only reference to the array. Adding a retain here would leak every entry. Without an
  // equality callback the array compares entries by pointer, not by text.
  mCallbacks = CFArrayCallBacks{0, nullptr, &Localization::Releaser, nullptr, nullptr};
  mEncoding[0] = '\0';
  CopyField(mLocale, "en_US");
  CFStringRef key = CFSTR("ServerLanguage");
  CFStringRef text = PDEBundle::GetLocalizedCFString(key, GetBundleRef());
  if (text) {
    // Getting the key itself back means the bundle has no translation, and "en_US" stays. A text
    // that is not ASCII or exceeds 63 characters empties the locale instead, and FetchList later
    // fills an empty one with the server's default.
    if (CFStringCompare(text, key, 0) != kCFCompareEqualTo &&
        !CFStringGetCString(text, mLocale, sizeof mLocale, kCFStringEncodingASCII))
      mLocale[0] = '\0';
    CFRelease(text);
  }
}

Localization::~Localization() {
  if (mLocales) CFRelease(mLocales);
  if (mEncodings) CFRelease(mEncodings);
}

long Localization::CloseSession() {
  if (!mOpen) return 0;
  mOpen = false;
  return LOCL_closeSession(&mRecord, 0);
}

// A blocking open is the asynchronous one followed by a wait; WaitForOpen also deletes the ticket.
long Localization::OpenSession(int mode) { return WaitForOpen(OpenSessionAsync(mode)); }

AsyncTicket* Localization::OpenSessionAsync(int mode) {
  // Remembered so that SetLocaleAndEncoding can reopen in the same mode.
  mMode = mode;
  auto* ticket = new (std::nothrow) AsyncTicket(this);
  if (!ticket || !ticket->GetTicket()) {
    delete ticket;
    return nullptr;
  }
  // The call's own return value is not used: the outcome is read from the ticket when it
  // completes.
  LOCL_openSession(GetHandle(), mode, mLocale, mEncoding, &mRecord, ticket->GetTicket());
  return ticket;
}

void Localization::AsyncCompletion(AsyncTicket* ticket) {
  // The session answers lookups but is never counted as open.
  if (ticket) mLastStatus = ticket->GetLastResult();
  mPending = kNoOperation;
}

long Localization::CacheStrings() {
  if (!mOpen) return 0;
  return LOCL_cacheStrings(&mRecord, 0);
}

// Builds a new list that the caller owns. It returns null only if the array cannot be created; a
// failed server call merely leaves the list shorter, possibly empty.
CFMutableArrayRef Localization::FetchList(bool locales) {
  VT_HANDLE handle = GetHandle();
  char* fallback = nullptr;
  VT_STATUS st = locales ? LOCL_getDefaultLocale(handle, &fallback, 0) : LOCL_getDefaultEncoding(handle, &fallback, 0);
  if (st != VT_OK) fallback = nullptr;
  char(&current)[64] = locales ? mLocale : mEncoding;
  // A locale or encoding already chosen is not overridden by the server's default.
  if (fallback && !current[0]) CopyField(current, fallback);

  CFMutableArrayRef list = CFArrayCreateMutable(kCFAllocatorDefault, 0, &mCallbacks);
  if (!list) return nullptr;
  // Without a default the list starts with the server's own entries.
  if (CFStringRef entry = FromMacRoman(fallback)) CFArrayAppendValue(list, entry);

  char** entries = nullptr;
  int32_t count = 0;
  st = locales ? LOCL_getLocales(handle, &entries, &count, 0) : LOCL_getEncodings(handle, &entries, &count, 0);
  if (st == VT_OK && count > 0 && entries) {
    // Stops at the count or at the first null entry, whichever comes first: with a count of 3 and
    // a null second entry only the first is added. The default is not filtered out, so it can
    // appear both as entry 0 and again further down.
    for (int32_t i = 0; i < count && entries[i]; ++i)
      if (CFStringRef entry = FromMacRoman(entries[i])) CFArrayAppendValue(list, entry);
  }
  return list;
}

// The old list is released only once a new one exists. A list handed out earlier is borrowed and
// ends with the next fetch, unless the caller retained it.
CFArrayRef Localization::FetchValidLocaleList() {
  if (CFMutableArrayRef list = FetchList(true)) {
    if (mLocales) CFRelease(mLocales);
    mLocales = list;
  }
  return mLocales;
}

CFArrayRef Localization::FetchEncodingList() {
  if (CFMutableArrayRef list = FetchList(false)) {
    if (mEncodings) CFRelease(mEncodings);
    mEncodings = list;
  }
  return mEncodings;
}

// An empty list counts as held too, so only FetchValidLocaleList asks the server again.
CFArrayRef Localization::GetLocaleList() { return mLocales ? mLocales : FetchValidLocaleList(); }

CFArrayRef Localization::GetEncodingList() { return mEncodings ? mEncodings : FetchEncodingList(); }

long Localization::SetLocaleAndEncoding(const char* locale, const char* encoding) {
  bool changed = false;
  // Compares 63 characters, as many as the field can hold. A longer name that was cut when stored
  // therefore still matches when it is passed again.
  if (locale && std::strncmp(locale, mLocale, sizeof mLocale - 1) != 0) {
    CopyField(mLocale, locale);
    changed = true;
  }
  // A non-null encoding counts as a change even if it equals the current one, so it leads to a
  // reopen.
  if (encoding) {
    CopyField(mEncoding, encoding);
    changed = true;
  }
  if (!changed) return 0;
  CloseSession();
  long st = OpenSession(mMode);
  if (st == 0 && mCacheWanted) {
    mCacheWanted = false;
    CacheStrings();
  }
  return st;
}

// Tries the text within its context first and then without one. If the first try failed as an
// exchange but the retry finds a text, that text is returned while the last status still shows the
// failure, so callers should not take a non-null result as proof of a good status.
CFStringRef Localization::GetKeywordString(const char* text, const char* context) {
  if (!text) return nullptr;
  char* out = nullptr;
  VT_STATUS st = LOCL_getStringWithContext(&mRecord, context, text, &out, 0);
  mLastStatus = st;
  if (st != VT_OK && context) {
    out = nullptr;
    st = LOCL_getStringWithContext(&mRecord, nullptr, text, &out, 0);
    // A failed exchange stays the last status: the retry only meets its effects.
    if (!IsFailure(mLastStatus)) mLastStatus = st;
  }
  if (st != VT_OK || !out) return nullptr;
  return FromApplicationEncoding(out);
}

// The keyword serves as context and there is no retry. On null, AddSettingString shows the value
// itself.
CFStringRef Localization::GetOptionString(const char* keyword, const char* value) {
  if (!value) return nullptr;
  char* out = nullptr;
  mLastStatus = LOCL_getStringWithContext(&mRecord, keyword, value, &out, 0);
  if (mLastStatus != VT_OK || !out) return nullptr;
  return FromApplicationEncoding(out);
}

// ---- ColrSession ----

ColrSession::ColrSession(Lodestar* owner, const char* device) : HueMasterSession(owner, nullptr) {
  // The device is kept here and not as the base's session name, which stays null.
  mDevice = CopyText(device);
}

// This close clears the open mark, so the one in the base's destructor returns at once.
ColrSession::~ColrSession() {
  // Closed here: the base's destructor would only know the colour-setting kind.
  CloseSession();
  std::free(mDevice);
}

// Shared by both ways of opening. It leaves mOpen to its callers, because only the blocking one
// knows the outcome on return.
long ColrSession::Open(const char* device, VT_TICKET* ticket) {
  if (device) {
    char* copy = CopyText(device);
    std::free(mDevice);
    mDevice = copy;
  }
  // The record is about to be reused, and an open session could no longer be closed once it is
  // overwritten.
  if (mOpen) CloseSession();
  Localization* l = mOwner ? mOwner->GetLocalizationObject() : nullptr;
  VTC_COLR_STATUS st = COLR_openSession(GetHandle(), mDevice, "CSET", "GUEST", l ? l->GetCurrentLocale() : "",
                                        "MacLodestar", "", &mRecord, ticket);
  mLastStatus = st;
  return st;
}

long ColrSession::OpenSession(const char* device) {
  long st = Open(device, nullptr);
  mOpen = st == 0;
  return st;
}

AsyncTicket* ColrSession::OpenSessionAsync(const char* device) {
  auto* ticket = new (std::nothrow) AsyncTicket(this);
  if (!ticket) return nullptr;
  // If the request is refused, nothing is pending, and the session's IsDone reports 100 percent
  // with the status that Open stored.
  if (Open(device, OwnTicket()) == 0) mPending = kOpenPending;
  return ticket;
}

long ColrSession::CloseSession() {
  if (!mOpen) return 0;
  VTC_COLR_STATUS st = COLR_closeSession(&mRecord, 0);
  mOpen = false;
  mLastStatus = st;
  return st;
}

// A null description counts as a failure. An answer of 0 without a profile gives true with an
// empty id, so callers that need a profile must look at the id as well.
bool ColrSession::DescriptionToProfileID(const char* description, char* id) {
  char* out = nullptr;
  VTC_COLR_STATUS st = description ? ICCM_mapDescriptionToProfile(&mRecord, description, &out, 0) : VTC_COLR_STATUS(-1);
  if (st == 0 && out) {
    if (id) CopyBounded(id, out);
    vantrel_free(out);
    return true;
  }
  vantrel_free(out);
  if (id) id[0] = '\0';
  return st == 0;
}

bool ColrSession::GetDeviceLinkNameByProfileID(const char* id1, const char* id2, char* name,
                                               CFStringRef* localizedName) {
  if (!id1 || !id2) return false;
  char* out = nullptr;
  VTC_COLR_STATUS st = ICCM_doesDeviceLinkProfileExist(&mRecord, id1, id2, 0x7fffffff, &out, 0);
  if (st != 0 || !out) {
    vantrel_free(out);
    return false;
  }
  char found[256];
  // Copied out so that the server's string can be freed before the name is used twice, for the
  // output and for the lookup.
  CopyBounded(found, out);
  vantrel_free(out);
  if (name) CopyBounded(name, found);
  // The link exists even if it has no localized name, so the result can be true with a null string
  // here.
  if (localizedName) {
    Localization* l = mOwner ? mOwner->GetLocalizationObject() : nullptr;
    *localizedName = l ? l->GetKeywordString(found, nullptr) : nullptr;
  }
  return true;
}

bool ColrSession::GetDeviceLinkNameByKeywords(const char* description1, const char* description2, char* name,
                                              CFStringRef* localizedName) {
  char id1[256], id2[256];
  // The second description is not looked up once the first has failed.
  if (!DescriptionToProfileID(description1, id1) || !DescriptionToProfileID(description2, id2)) return false;
  return GetDeviceLinkNameByProfileID(id1, id2, name, localizedName);
}

// ---- DeviceLinkHelper ----

DeviceLinkHelper::DeviceLinkHelper(HueMasterSession* settings, ColrSession* colr) : mSettings(settings), mColr(colr) {}

// Requires mColr, which FindDeviceLink checks beforehand. The id starts empty and stays so when
// keyword or value is unknown.
void DeviceLinkHelper::ProfileOf(const char* keyword, const char* value, char* id) {
  id[0] = '\0';
  KeywordContainer* container = mSettings ? mSettings->GetKeywordObject(keyword) : nullptr;
  if (!container || !value) return;
  // The loop does not stop at a match: if a value occurs twice, the later description decides the
  // id.
  for (auto it = container->FirstSetting(); it != container->EndSetting(); ++it) {
    const MenuItemsTriplet* t = *it;
    if (t->GetValue() && std::strcmp(t->GetValue(), value) == 0 && t->GetDescription())
      mColr->DescriptionToProfileID(t->GetDescription(), id);
  }
}

bool DeviceLinkHelper::FindDeviceLink(const char* keyword1, const char* value1, const char* keyword2,
                                      const char* value2, char* name, CFStringRef* localizedName) {
  if (!mColr) return false;
  char id1[256], id2[256];
  ProfileOf(keyword1, value1, id1);
  ProfileOf(keyword2, value2, id2);
  // An empty id means no profile was found, and a link needs both ends.
  if (!id1[0] || !id2[0]) return false;
  return mColr->GetDeviceLinkNameByProfileID(id1, id2, name, localizedName);
}

/*
 * Reads the state of a print server's devices by asking for numbered text attributes and turning
 * the answers into tray and colorant objects. Constructing a ServerInfo counts the devices and
 * builds a ServerDevice for each, which opens its own Attributes session and passes its index as
 * the scope of its reads. Trays and colorants are built on demand, in a single pass per device;
 * after that only their levels are read again. Statuses travel upwards: a read leaves its status
 * in the Attributes session, and the device keeps the first real failure. Ownership runs
 * downwards, so deleting the ServerInfo deletes its devices, their lists and their sessions.
 */
#include "ServerInfo.h"

#include <cctype>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>

#include "Localization.h"
#include "LodestarText.h"

using lodestartext::CopyBounded;
using lodestartext::FromApplicationEncoding;
using lodestartext::FromMacRoman;

namespace {

// A numbered attribute key: `format` holds one "%d".
void NumberedKey(char (&key)[64], const char* format, int n) { std::snprintf(key, sizeof key, format, n); }

// Makes a new string on each call, because the TrayInfo that receives it will release it.
CFStringRef Unknown() { return FromMacRoman("unknown"); }

// An empty text counts as missing: it is released and null answered.
CFStringRef NonEmpty(CFStringRef text) {
  if (text && CFStringGetLength(text) == 0) {
    CFRelease(text);
    return nullptr;
  }
  return text;
}

// The leading decimal integer of a text, as the usual C reading does it but
// held within int range.
int LeadingInt(const char* text) {
  while (*text && std::isspace(static_cast<unsigned char>(*text))) ++text;
  // The sign is set aside and applied after the digits, so "-12 sheets" gives -12 and a text
  // without leading digits gives 0.
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  long long value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = value * 10 + (*text - '0');
    // Held at INT_MAX + 1 rather than INT_MAX so that INT_MIN stays reachable: "-99999999999" ends
    // at -2147483648, while the positive form is cut to 2147483647 below. Capping inside the loop
    // also keeps a very long run of digits from overflowing the long long.
    if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT_MAX) value = INT_MAX;
  return static_cast<int>(value);
}

// One read of an attribute's values, released when it goes.
struct AttributeValues {
  // A null key becomes VT_ERR_PARAM without any exchange.
  AttributeValues(VT_SESSION_REC* record, int scope, const char* key)
      : status(key ? ATTR_getAttributeValues(record, scope, key, &values, &aux, &count, 0) : VT_ERR_PARAM) {}
  ~AttributeValues() {
    vantrel_free(values);
    vantrel_free(aux);
  }
  // A copy would free the same two blocks a second time.
  AttributeValues(const AttributeValues&) = delete;
  AttributeValues& operator=(const AttributeValues&) = delete;
  // The first value; null on failure or without one.
  const char* First() const { return status == VT_OK && count > 0 && values ? values[0] : nullptr; }

  // The declaration order matters: members are initialized in this order, so the three outputs
  // must stand before status, whose initializer makes the call that fills them. With status first,
  // their defaults would overwrite what the call returned.
  char** values = nullptr;
  int32_t* aux = nullptr;
  int32_t count = 0;
  VT_STATUS status;
};

}  // namespace

// ---- Attributes ----

Attributes::Attributes(Lodestar* owner) : SessionBasedClass(owner) {}

Attributes::~Attributes() {
  // Closing has to happen here, since the base destructor can no longer reach this class's
  // CloseSession. A session its owner has already closed has mOpen false and is not closed twice.
  if (mOpen) CloseSession();
}

long Attributes::OpenSession() { return WaitForOpen(OpenSessionAsync()); }

AsyncTicket* Attributes::OpenSessionAsync() { return StartOpen(ATTR_openSession); }

long Attributes::CloseSession() {
  mOpen = false;
  mLastStatus = ATTR_closeSession(&mRecord, 0);
  return mLastStatus;
}

int Attributes::GetAttributeSingleAsInt(const char* key, int scope) {
  AttributeValues v(&mRecord, scope, key);
  mLastStatus = v.status;
  return v.First() ? LeadingInt(v.First()) : 0;
}

CFStringRef Attributes::GetAttributeSingleAsCFString(const char* key, int scope, bool localize) {
  AttributeValues v(&mRecord, scope, key);
  mLastStatus = v.status;
  // The text belongs to v and is freed on return, so the result must be a new string and never
  // this pointer.
  if (!v.First()) return nullptr;
  CFStringRef result = nullptr;
  if (localize) {
    Localization* l = mOwner ? mOwner->GetLocalizationObject() : nullptr;
    if (l) {
      result = l->GetKeywordString(v.First(), key);
      // Only a real failure replaces the status of the read; a keyword without a localized text
      // leaves it alone. Either way the raw value is used below when no localized text came back.
      if (IsFailure(l->GetLastStatus())) mLastStatus = l->GetLastStatus();
    }
  }
  return result ? result : FromApplicationEncoding(v.First());
}

int Attributes::GetTrayCount(int scope) { return GetAttributeSingleAsInt("vidInputNumOfTrays", scope); }

void Attributes::CheckScopes(int scope) {
  char** keys = nullptr;
  int32_t count = 0;
  if (ATTR_getAttributeKeys(&mRecord, scope, &keys, &count, 0) != VT_OK || !keys) return;
  for (int32_t i = 0; i < count && keys[i]; ++i) {
    AttributeValues v(&mRecord, scope, keys[i]);
    std::printf("%s\t\t%s\n", keys[i], v.First() ? v.First() : "");
  }
}

// ---- TrayInfo ----

TrayInfo::TrayInfo(CFStringRef name, CFStringRef media, CFStringRef type, int maxCapacity)
    : mName(name), mMedia(media), mType(type), mMaxCapacity(maxCapacity) {}

TrayInfo::~TrayInfo() {
  if (mName) CFRelease(mName);
  if (mMedia) CFRelease(mMedia);
  if (mType) CFRelease(mType);
}

void TrayInfo::SetMediaName(CFStringRef media) {
  // The new string is taken over without a retain, so the caller must hand in a reference of its
  // own, separate from the one released here.
  if (mMedia) CFRelease(mMedia);
  mMedia = media;
}

void TrayInfo::SetTrayLevel(int level) {
  // With a capacity of 500, a level of 620 is stored as 500 and -3 as 0. With a capacity of -2, a
  // level of 0 counts as above it and the earlier level stays.
  if (level > mMaxCapacity) {
    std::printf("TrayInfo::SetTrayLevel currentLevel %d > mMaxCapacity %d, limiting\n", level, mMaxCapacity);
    if (mMaxCapacity >= 0) mCurrentLevel = mMaxCapacity;
    return;
  }
  if (level < 0) {
    std::printf("TrayInfo::SetTrayLevel currentLevel %d < %d, limiting\n", level, 0);
    mCurrentLevel = 0;
    return;
  }
  mCurrentLevel = level;
}

// ---- DeviceColorInfo ----

DeviceColorInfo::DeviceColorInfo(CFStringRef name, int maxCapacity, int level)
    : mName(name), mMaxCapacity(maxCapacity), mCurrentLevel(level) {}

DeviceColorInfo::~DeviceColorInfo() {
  if (mName) CFRelease(mName);
}

// ---- ServerDevice ----

ServerDevice::ServerDevice(Lodestar* owner, int index) : mIndex(index), mOwner(owner) {
  mAttributes = new (std::nothrow) Attributes(owner);
  // The session object is kept even when the open fails; the failure shows in LastError.
  Note(mAttributes ? mAttributes->OpenSession() : VT_ERR_MEMORY);
}

void ServerDevice::Note(long status) {
  // The first failure sticks, so a later one cannot hide the original cause.
  if (!mLastError && SessionBasedClass::IsFailure(status)) mLastError = static_cast<int16_t>(status);
}

int ServerDevice::ReadInt(const char* key) {
  // Needs a non-null mAttributes; the callers check that before their first read.
  int value = mAttributes->GetAttributeSingleAsInt(key, mIndex);
  Note(mAttributes->GetLastStatus());
  return value;
}

CFStringRef ServerDevice::ReadText(const char* key, bool localize) {
  CFStringRef text = mAttributes->GetAttributeSingleAsCFString(key, mIndex, localize);
  Note(mAttributes->GetLastStatus());
  return text;
}

ServerDevice::~ServerDevice() {
  if (mAttributes) {
    if (mAttributes->IsSessionOpen()) mAttributes->CloseSession();
    delete mAttributes;
  }
  for (TrayInfo* t : mTrays) delete t;
  for (DeviceColorInfo* c : mColors) delete c;
}

void ServerDevice::FetchTrayInfo() {
  if (mTraysFetched || !mAttributes) return;
  // A failed or missing count reads as 0, which leaves the list empty.
  int n = ReadInt("vidInputNumOfTrays");
  if (n > kMaxTrays) n = kMaxTrays;

  VT_TRAY_RECORD** records = nullptr;
  int32_t recordCount = 0;
  VT_STATUS st = DEV_getTrayInfo(mOwner ? mOwner->GetServerHandle() : nullptr, mIndex, &records, &recordCount, 0);
  Note(st);
  // Without usable records the count drops to 0, which switches off the record fallback in the
  // loop.
  if (st != VT_OK || !records) recordCount = 0;

  char key[64];
  for (int i = 1; i <= n; ++i) {
    NumberedKey(key, "vidInput%dName", i);
    CFStringRef name = NonEmpty(ReadText(key, true));
    if (!name) name = Unknown();

    NumberedKey(key, "vidInput%dMaxCapacity", i);
    int capacity = ReadInt(key);
    NumberedKey(key, "vidInput%dCurrentLevel", i);
    int level = ReadInt(key);

    NumberedKey(key, "vidInput%dMediaName", i);
    CFStringRef media = NonEmpty(ReadText(key, true));
    // The media name is tried in order from the input's own attribute, the media attribute with
    // the same number, the first entry of the tray record, and finally "unknown".
    if (!media) {
      NumberedKey(key, "vidMedia%dName", i);
      media = NonEmpty(ReadText(key, true));
    }
    // Attribute numbers start at 1 and records at 0, so tray 3 uses records[2] and needs at least
    // three records.
    if (!media && i <= recordCount && records[i - 1]) {
      // The media list pointer is only 4-byte aligned in the record.
      char** info = nullptr;
      std::memcpy(&info, reinterpret_cast<const char*>(records[i - 1]) + offsetof(VT_TRAY_RECORD, mediaInfo),
                  sizeof info);
      if (info && info[0]) media = NonEmpty(FromMacRoman(info[0]));
    }
    if (!media) media = Unknown();

    NumberedKey(key, "vidInput%dMediaType", i);
    CFStringRef type = NonEmpty(ReadText(key, true));
    if (!type) type = Unknown();

    auto* tray = new (std::nothrow) TrayInfo(name, media, type, capacity);
    // No constructor ran, so nothing has taken over the three strings and they are released here.
    if (!tray) {
      if (name) CFRelease(name);
      if (media) CFRelease(media);
      if (type) CFRelease(type);
      Note(VT_ERR_MEMORY);
      continue;
    }
    // Goes through the setter so that the first level is held to the capacity like later ones.
    tray->SetTrayLevel(level);
    mTrays.push_back(tray);
  }
  // Freed only after the loop, because the media fallback reads from the records; the strings made
  // from them are copies.
  vantrel_free(records);
  mTraysFetched = true;
}

void ServerDevice::FetchColorInfo() {
  if (mColorsFetched || !mAttributes) return;
  int n = ReadInt("vidMarkerColorantNumOfColorants");
  // The count is the server's word: hold it to what the status display can show.
  if (n > kMaxColorants) n = kMaxColorants;
  char key[64];
  for (int i = 1; i <= n; ++i) {
    NumberedKey(key, "vidMarkerColorant%dValue", i);
    // Read without localizing and without an "unknown" fallback, so the name may be null.
    CFStringRef name = ReadText(key, false);
    NumberedKey(key, "vidMarkerSupply%dMaxCapacity", i);
    int capacity = ReadInt(key);
    NumberedKey(key, "vidMarkerSupply%dLevel", i);
    int level = ReadInt(key);
    auto* color = new (std::nothrow) DeviceColorInfo(name, capacity, level);
    if (!color) {
      if (name) CFRelease(name);
      Note(VT_ERR_MEMORY);
      continue;
    }
    mColors.push_back(color);
  }
  mColorsFetched = true;
}

void ServerDevice::UpdateDeviceInfo() {
  FetchTrayInfo();
  FetchColorInfo();
  if (!mAttributes) return;
  char key[64];
  for (size_t i = 0; i < mTrays.size(); ++i) {
    // Keys count from 1: list entry 0 reads "vidInput1CurrentLevel".
    NumberedKey(key, "vidInput%dCurrentLevel", static_cast<int>(i + 1));
    mTrays[i]->SetTrayLevel(ReadInt(key));
  }
  for (size_t i = 0; i < mColors.size(); ++i) {
    NumberedKey(key, "vidMarkerSupply%dLevel", static_cast<int>(i + 1));
    mColors[i]->SetCurrentLevel(ReadInt(key));
  }
}

void ServerDevice::GetAllDeviceInfo() {
  // The colorants are built first; UpdateDeviceInfo then adds the trays, and its own colorant
  // fetch returns at once.
  FetchColorInfo();
  UpdateDeviceInfo();
}

long ServerDevice::GetMessages(char* text1, char* text2) {
  char* a = nullptr;
  char* b = nullptr;
  VT_STATUS st = DEV_getMessages(mOwner ? mOwner->GetServerHandle() : nullptr, mIndex, &a, &b, 0);
  Note(st);
  if (st != VT_OK) {
    vantrel_free(a);
    vantrel_free(b);
    return st;
  }
  // Either buffer may be null when that text is not wanted. A null server text arrives as an empty
  // one, and a text of 300 bytes is cut to 255.
  if (text1) CopyBounded(text1, a);
  if (text2) CopyBounded(text2, b);
  vantrel_free(a);
  vantrel_free(b);
  return 0;
}

TrayInfo* ServerDevice::GetTrayInfo(int i) const {
  return i >= 0 && i < static_cast<int>(mTrays.size()) ? mTrays[static_cast<size_t>(i)] : nullptr;
}

DeviceColorInfo* ServerDevice::GetColorInfo(int i) const {
  return i >= 0 && i < static_cast<int>(mColors.size()) ? mColors[static_cast<size_t>(i)] : nullptr;
}

void ServerDevice::CheckAllScopes() {
  if (mAttributes) mAttributes->CheckScopes(0);
}

// ---- ServerInfo ----

ServerInfo::ServerInfo(Lodestar* owner) : SessionBasedClass(owner) {
  mOpen = true;
  // Runs during construction, so the owner's connection must already be up for the count to
  // succeed.
  GetNumberOfDevices();
}

ServerInfo::~ServerInfo() {
  for (ServerDevice* d : mDevices) delete d;
  delete mJobs;
}

long ServerInfo::OpenSession() {
  mOpen = true;
  return 0;
}

AsyncTicket* ServerInfo::OpenSessionAsync() { return new (std::nothrow) AsyncTicket(this); }

int ServerInfo::GetNumberOfDevices() {
  if (mDeviceCount >= 0) return mDeviceCount;
  int32_t count = 0;
  mLastStatus = DEV_getNumDevices(GetHandle(), &count, 0);
  // The count stays at -1 here, so the next call asks the server again.
  if (mLastStatus != VT_OK || count < 0) return mDeviceCount;
  // Each device opens a session of its own: a server's count is held to a sane limit.
  if (count > kMaxDevices) count = kMaxDevices;
  for (int32_t i = 0; i < count; ++i) {
    auto* device = new (std::nothrow) ServerDevice(mOwner, i);
    // Stopping rather than skipping keeps each list position equal to the device's index. The
    // count below is then the number actually built.
    if (!device) break;
    mDevices.push_back(device);
  }
  mDeviceCount = static_cast<int>(mDevices.size());
  return mDeviceCount;
}

bool ServerInfo::GetPrettyNames() {
  char** names = nullptr;
  int32_t count = 0;
  AsyncTicket ticket(this);
  VT_STATUS st;
  if (ticket.GetTicket()) {
    DEV_getPrettyDeviceNameList(GetHandle(), &names, &count, ticket.GetTicket());
    // The outputs and the result may be read only once the operation has ended.
    ticket.BlockUntilDone();
    st = ticket.GetLastResult();
  } else {
    st = DEV_getPrettyDeviceNameList(GetHandle(), &names, &count, nullptr);
  }
  mLastStatus = st;
  if (st != VT_OK || count < 0 || (count > 0 && !names)) {
    // A failed read leaves no names, as the framework leaves its outputs.
    mPrettyNames.clear();
    // Tells "read before, now empty" from "never read": a count of 5 drops to 0, while -1 stays
    // -1.
    mPrettyCount = mPrettyCount >= 0 ? 0 : -1;
    return false;
  }
  mPrettyNames.clear();
  for (int32_t i = 0; i < count && names[i]; ++i) mPrettyNames.emplace_back(names[i]);
  mPrettyCount = static_cast<int>(mPrettyNames.size());
  return true;
}

const char* ServerInfo::GetPrettyNameIndex(int i) const {
  if (i < 0 || i >= mPrettyCount) return nullptr;
  // The pointer lasts only until the next GetPrettyNames, which clears the list.
  return mPrettyNames[static_cast<size_t>(i)].c_str();
}

ServerDevice* ServerInfo::FetchDeviceInfo(int i) {
  // Checked against the devices built, so a failed count makes every index null. The device
  // returned stays owned by this object.
  if (i < 0 || i >= static_cast<int>(mDevices.size())) return nullptr;
  ServerDevice* device = mDevices[static_cast<size_t>(i)];
  if (device->IsLoaded())
    device->UpdateDeviceInfo();
  else
    device->GetAllDeviceInfo();
  return device;
}

int ServerInfo::GetNumberOfJobs() {
  if (!mJobs) {
    mJobs = new (std::nothrow) JobManagement(mOwner);
    if (!mJobs) return 0;
    mJobs->OpenSession();
  }
  return mJobs->GetJobCount();
}

void ServerInfo::CheckDeviceScopes() {
  // A temporary device with its own session, separate from the list and closed on return.
  ServerDevice device(mOwner, 0);
  device.CheckAllScopes();
}

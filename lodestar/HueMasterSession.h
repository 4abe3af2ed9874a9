// The server's colour settings: keywords with localized names, defaults and
// allowed values, read through a colour-setting session on one device, and
// their transfer into the PPD option model as "Bidi" popups.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "CFString.h"
#include "Lodestar.h"

class QDXPPD;

// Bounds on the keyword and value loops, so that a server that never says
// "no more" cannot keep the client reading.
inline constexpr int kMaxColorKeywords = 256;
inline constexpr int kMaxKeywordValues = 256;

// One allowed value of a keyword.
class MenuItemsTriplet {
 public:
  // Copies value and description, takes over the display name.
  MenuItemsTriplet(const char* value, CFStringRef displayName, const char* description);
  virtual ~MenuItemsTriplet();
  MenuItemsTriplet(const MenuItemsTriplet&) = delete;
  MenuItemsTriplet& operator=(const MenuItemsTriplet&) = delete;

  const char* GetValue() const { return mValue; }
  CFStringRef GetDisplayName() const { return mDisplayName; }
  const char* GetDescription() const { return mDescription; }

 private:
  char* mValue;
  CFStringRef mDisplayName;
  char* mDescription;
};

class KeywordContainer {
 public:
  using SettingList = std::vector<MenuItemsTriplet*>;

  explicit KeywordContainer(const char* keyword);
  virtual ~KeywordContainer();
  KeywordContainer(const KeywordContainer&) = delete;
  KeywordContainer& operator=(const KeywordContainer&) = delete;

  // Takes over the name; null stands for the keyword itself.
  void SetLocalizedName(CFStringRef name);
  // At most 255 characters.
  void SetDefaultItem(const char* value);
  // Takes over the display name; null stands for the value itself.
  void AddSettingString(const char* value, CFStringRef displayName, const char* description);

  const char* GetKeyword() const { return mKeyword; }
  const char* GetDefaultItem() const { return mDefault; }
  CFStringRef GetLocalizedName() const { return mLocalizedName; }
  SettingList::const_iterator FirstSetting() const { return mSettings.begin(); }
  SettingList::const_iterator EndSetting() const { return mSettings.end(); }
  int GetSettingsCount() const { return static_cast<int>(mSettings.size()); }

 private:
  char mKeyword[256];
  CFStringRef mLocalizedName = nullptr;
  char mDefault[256];
  SettingList mSettings;
};

class HueMasterSession : public SessionBasedClass {
 public:
  // Ordered by byte-wise comparison of the keywords.
  using KeywordMap = std::map<std::string, KeywordContainer*>;

  HueMasterSession(Lodestar* owner, const char* device);
  ~HueMasterSession() override;

  long OpenSession() override { return OpenSession(static_cast<const char*>(nullptr)); }
  AsyncTicket* OpenSessionAsync() override { return OpenSessionAsync(static_cast<const char*>(nullptr)); }
  long CloseSession() override;
  // A given device name replaces the session's.
  virtual long OpenSession(const char* device);
  virtual AsyncTicket* OpenSessionAsync(const char* device);

  // Reads every keyword into the map, then the mixed-media default. A read
  // that fails part way keeps what it read; LastError (and GetLastStatus,
  // until the next call) then tells it from a server without more data.
  void GetColorSettings();
  // The first failing status of the last GetColorSettings; 0 when it read
  // everything the server has.
  int16_t LastError() const { return mLastError; }

  KeywordMap::const_iterator KeywordObjectBegin() const { return mKeywords.begin(); }
  KeywordMap::const_iterator KeywordObjectEnd() const { return mKeywords.end(); }
  KeywordContainer* GetKeywordObject(const char* keyword) const;
  const char* GetSessionName() const { return mSessionName; }

 protected:
  void SetSessionName(const char* device);

 private:
  void StoreContainer(KeywordContainer* container);

  char* mSessionName = nullptr;
  KeywordMap mKeywords;
  int16_t mLastError = 0;
};

// Creates a popup "<keyword>Bidi" in the group "VPHueMaster" for every
// server keyword, then rebuilds them all from fresh items.
class StHueMasterToPPDManager {
 public:
  StHueMasterToPPDManager(HueMasterSession* session, QDXPPD* ppd);
};

// Rebuilds the existing server popups from the session's keywords.
class StResyncHuemasterToPPDManager {
 public:
  StResyncHuemasterToPPDManager(HueMasterSession* session, QDXPPD* ppd);
};

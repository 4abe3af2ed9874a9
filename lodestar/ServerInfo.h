// The server's devices and their state: paper trays, colorant supplies and
// status messages, read through per-device attribute sessions.
#pragma once

#include <string>
#include <vector>

#include "CFString.h"
#include "Lodestar.h"

class ServerDevice;

// Upper bounds on what a server's counts can make the client build: the
// status display shows ten trays and seven toners, and no real server
// drives more devices than this.
inline constexpr int kMaxTrays = 10;
inline constexpr int kMaxColorants = 7;
inline constexpr int kMaxDevices = 32;

// An attribute session for device attributes of any scope.
class Attributes : public SessionBasedClass {
 public:
  explicit Attributes(Lodestar* owner);
  ~Attributes() override;

  long OpenSession() override;
  AsyncTicket* OpenSessionAsync() override;
  long CloseSession() override;

  // The first value's leading decimal integer; 0 without one or on failure.
  // Each read leaves its status as the last status.
  int GetAttributeSingleAsInt(const char* key, int scope);
  // The first value as a new string the caller releases; null on failure or
  // without a value. With `localize`, the server's text for the value in the
  // context of the key is preferred; a lookup that failed, rather than found
  // no text, is then the last status.
  CFStringRef GetAttributeSingleAsCFString(const char* key, int scope, bool localize);
  int GetTrayCount(int scope);
  // Prints every key of the scope with its value.
  void CheckScopes(int scope);
};

// One paper tray. Takes over its strings.
class TrayInfo {
 public:
  TrayInfo(CFStringRef name, CFStringRef media, CFStringRef type, int maxCapacity);
  ~TrayInfo();
  TrayInfo(const TrayInfo&) = delete;
  TrayInfo& operator=(const TrayInfo&) = delete;

  CFStringRef GetTrayName() const { return mName; }
  CFStringRef GetMediaName() const { return mMedia; }
  CFStringRef GetMediaType() const { return mType; }
  int GetMaxLevel() const { return mMaxCapacity; }
  int GetCurrentLevel() const { return mCurrentLevel; }
  void SetMediaName(CFStringRef media);
  // Kept within 0 .. capacity; a level above a negative capacity is not stored.
  void SetTrayLevel(int level);

 private:
  CFStringRef mName;
  CFStringRef mMedia;
  CFStringRef mType;
  int mMaxCapacity;
  int mCurrentLevel = 0;
};

// One colorant supply. Takes over its name, which may be null.
class DeviceColorInfo {
 public:
  DeviceColorInfo(CFStringRef name, int maxCapacity, int level);
  virtual ~DeviceColorInfo();
  DeviceColorInfo(const DeviceColorInfo&) = delete;
  DeviceColorInfo& operator=(const DeviceColorInfo&) = delete;

  CFStringRef GetColorName() const { return mName; }
  int GetMaxCapacity() const { return mMaxCapacity; }
  int GetCurrentLevel() const { return mCurrentLevel; }
  void SetCurrentLevel(int level) { mCurrentLevel = level; }

 private:
  CFStringRef mName;
  int mMaxCapacity;
  int mCurrentLevel;
};

class ServerDevice {
 public:
  using TrayList = std::vector<TrayInfo*>;
  using ColorList = std::vector<DeviceColorInfo*>;

  // Opens the device's attribute session at once.
  ServerDevice(Lodestar* owner, int index);
  virtual ~ServerDevice();
  ServerDevice(const ServerDevice&) = delete;
  ServerDevice& operator=(const ServerDevice&) = delete;

  int GetIndex() const { return mIndex; }
  bool IsLoaded() const { return mLoaded; }

  // Each builds its list once; later calls return at once. A read that
  // fails part way keeps going with fallbacks ("unknown", 0, fewer entries);
  // LastError then tells that from a server without the data.
  void FetchTrayInfo();
  void FetchColorInfo();
  // Builds what is missing, then reads every level again.
  void UpdateDeviceInfo();
  void GetAllDeviceInfo();

  // Into buffers of 256 bytes; 0, or the framework's status with the
  // buffers untouched.
  long GetMessages(char* text1, char* text2);

  TrayList::const_iterator TrayInfoBegin() const { return mTrays.begin(); }
  TrayList::const_iterator TrayInfoEnd() const { return mTrays.end(); }
  ColorList::const_iterator ColorInfoBegin() const { return mColors.begin(); }
  ColorList::const_iterator ColorInfoEnd() const { return mColors.end(); }
  int GetTrayCount() const { return static_cast<int>(mTrays.size()); }
  int GetColorCount() const { return static_cast<int>(mColors.size()); }
  TrayInfo* GetTrayInfo(int i) const;
  DeviceColorInfo* GetColorInfo(int i) const;

  void CheckAllScopes();

  // The first failing status among this device's exchanges (its attribute
  // session's open and every read since); 0 while none has failed. A
  // missing attribute is no failure.
  int16_t LastError() const { return mLastError; }

 private:
  void Note(long status);
  // One attribute of this device, its status noted.
  int ReadInt(const char* key);
  CFStringRef ReadText(const char* key, bool localize);

  int mIndex;
  TrayList mTrays;
  ColorList mColors;
  Attributes* mAttributes = nullptr;
  Lodestar* mOwner;
  bool mLoaded = false;
  bool mTraysFetched = false;
  bool mColorsFetched = false;
  int16_t mLastError = 0;
};

// The server's devices. Open from construction on.
class ServerInfo : public SessionBasedClass {
 public:
  // Counts the devices at once.
  explicit ServerInfo(Lodestar* owner);
  ~ServerInfo() override;

  long OpenSession() override;
  AsyncTicket* OpenSessionAsync() override;
  long CloseSession() override { return 0; }

  // Counted once; -1 after a failed count, whose status is the last status.
  int GetNumberOfDevices();
  // Reads the display names; true on success.
  bool GetPrettyNames();
  // -1 before a successful read.
  int CountPrettyNames() const { return mPrettyCount; }
  const char* GetPrettyNameIndex(int i) const;
  // Null outside 0 .. device count - 1.
  ServerDevice* FetchDeviceInfo(int i);

  int GetNumberOfJobs();
  void CheckDeviceScopes();

 private:
  int mDeviceCount = -1;
  std::vector<ServerDevice*> mDevices;
  JobManagement* mJobs = nullptr;
  // Copies of the framework's names, which another client's unload could
  // release while this one is not connected.
  std::vector<std::string> mPrettyNames;
  int mPrettyCount = -1;
};

// The server's own texts (keywords, values, tray names, device-link names),
// looked up in a localization session, and the colour-management session
// that answers which device-link profiles exist.
#pragma once

#include "CFArray.h"
#include "CFString.h"
#include "HueMasterSession.h"
#include "Lodestar.h"

class Localization : public SessionBasedClass {
 public:
  // The locale comes from the plug-in bundle's "ServerLanguage" string,
  // "en_US" without one.
  explicit Localization(Lodestar* owner);
  ~Localization() override;

  // Without a mode nothing is opened.
  long OpenSession() override { return -1; }
  AsyncTicket* OpenSessionAsync() override { return nullptr; }
  // The session is never counted as open, so there is nothing to close.
  long CloseSession() override;
  // Blocking open; -1 when no ticket could be made.
  virtual long OpenSession(int mode);
  virtual AsyncTicket* OpenSessionAsync(int mode);
  void AsyncCompletion(AsyncTicket* ticket) override;
  long CacheStrings();

  const char* GetCurrentLocale() const { return mLocale; }
  const char* GetCurrentEncoding() const { return mEncoding; }

  // Fetch the server's default and its list again; the default is entry 0
  // and fills an empty current locale (encoding). The lists stay owned here.
  CFArrayRef FetchValidLocaleList();
  CFArrayRef FetchEncodingList();
  // Fetch only when no list is held.
  CFArrayRef GetLocaleList();
  CFArrayRef GetEncodingList();

  // Replaces what differs and reopens the session; 0 when nothing changed.
  long SetLocaleAndEncoding(const char* locale, const char* encoding);

  // New strings the caller releases, null when the server has no text.
  // A failed lookup with a context is retried without it. The last
  // lookup's status is the last status.
  CFStringRef GetKeywordString(const char* text, const char* context);
  CFStringRef GetOptionString(const char* keyword, const char* value);

  // Release callback of the lists: they own their strings.
  static void Releaser(CFAllocatorRef allocator, const void* value);

 private:
  CFMutableArrayRef FetchList(bool locales);

  CFArrayCallBacks mCallbacks;
  CFMutableArrayRef mLocales = nullptr;
  CFMutableArrayRef mEncodings = nullptr;
  bool mCacheWanted = true;
  int mMode = 0;
  char mLocale[64];
  char mEncoding[64];
};

// A colour-management session on one device.
class ColrSession : public HueMasterSession {
 public:
  ColrSession(Lodestar* owner, const char* device);
  ~ColrSession() override;

  using HueMasterSession::OpenSession;
  using HueMasterSession::OpenSessionAsync;
  long OpenSession(const char* device) override;
  AsyncTicket* OpenSessionAsync(const char* device) override;
  long CloseSession() override;

  // Into a buffer of 256 bytes (empty on failure); true when the server
  // answered 0.
  bool DescriptionToProfileID(const char* description, char* id);
  // `name`: 256 bytes. False, with the outputs untouched, when there is no link.
  bool GetDeviceLinkNameByProfileID(const char* id1, const char* id2, char* name, CFStringRef* localizedName);
  bool GetDeviceLinkNameByKeywords(const char* description1, const char* description2, char* name,
                                   CFStringRef* localizedName);
  const char* GetDeviceName() const { return mDevice; }

 private:
  long Open(const char* device, VT_TICKET* ticket);

  char* mDevice = nullptr;
};

// Finds the device link between two colour-setting values.
class DeviceLinkHelper {
 public:
  DeviceLinkHelper(HueMasterSession* settings, ColrSession* colr);
  virtual ~DeviceLinkHelper() = default;
  DeviceLinkHelper(const DeviceLinkHelper&) = delete;
  DeviceLinkHelper& operator=(const DeviceLinkHelper&) = delete;

  bool FindDeviceLink(const char* keyword1, const char* value1, const char* keyword2, const char* value2,
                      char* name, CFStringRef* localizedName);

 private:
  // The profile id of `value`'s description in `keyword`'s container; empty when none.
  void ProfileOf(const char* keyword, const char* value, char* id);

  HueMasterSession* mSettings;
  ColrSession* mColr;
};

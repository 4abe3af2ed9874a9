// The client of one print server: the connection through the maker's client
// frameworks, and the session objects through which everything else is
// asked. One thread at a time uses a client and its sessions; every call
// blocks until the server answers.
#pragma once

#include <cstdint>

#include "CFArray.h"
#include "CFString.h"
#include "vt10.h"
#include "vtqdx_color.h"

class AsyncTicket;
class ColrSession;
class HueMasterSession;
class Localization;
class Lodestar;
class ServerFeatures;
class ServerInfo;

// Base of every server session: the framework's session record, whether the
// session counts as open, and a pending non-blocking operation.
class SessionBasedClass {
 public:
  explicit SessionBasedClass(Lodestar* owner);
  virtual ~SessionBasedClass();
  SessionBasedClass(const SessionBasedClass&) = delete;
  SessionBasedClass& operator=(const SessionBasedClass&) = delete;

  // The framework status of the open (0 success).
  virtual long OpenSession() = 0;
  // Starts the open; the caller deletes the ticket. Null when none could be made.
  virtual AsyncTicket* OpenSessionAsync() = 0;
  virtual long CloseSession() = 0;
  // Progress of the session's own pending operation; 100 and the last
  // status when none is pending. True when it has ended.
  virtual bool IsDone(float* percent, long* status);
  // A ticket of this session has ended: an open that was pending and
  // succeeded makes the session open.
  virtual void AsyncCompletion(AsyncTicket* ticket);

  Lodestar* GetOwner() const { return mOwner; }
  // The owner's connection (null when it has none).
  VT_HANDLE GetHandle() const;
  VT_SESSION_REC* GetSessionRecord() { return &mRecord; }
  bool IsSessionOpen() const { return mOpen; }
  int16_t GetLastStatus() const { return mLastStatus; }

  // Whether a framework status says an exchange failed, rather than that
  // the server has no such item or no more of them.
  static bool IsFailure(long status) {
    return status != VT_OK && status != VT_ERR_NOT_FOUND && status != VT_ERR_NO_MORE;
  }

  // Pending operation values.
  static constexpr int kNoOperation = -1;
  static constexpr int kOpenPending = 2;

 protected:
  // Waits for an open started through `ticket`, deletes the ticket and
  // answers the open's status; -1 for a null ticket.
  static long WaitForOpen(AsyncTicket* ticket);
  // Starts `open` on this session's record through a new ticket, the open
  // pending until it ends; null when no ticket could be made.
  AsyncTicket* StartOpen(VT_STATUS (*open)(VT_HANDLE, VT_SESSION_REC*, VT_TICKET*));
  // The session's own ticket, for a non-blocking call it makes itself.
  VT_TICKET* OwnTicket();

  Lodestar* mOwner;
  VT_TICKET mTicket{};
  bool mTicketUsed = false;
  VT_SESSION_REC mRecord{};
  int16_t mLastStatus = 0;
  bool mOpen = false;
  int mPending = kNoOperation;
};

// A framework non-blocking ticket in storage of its own.
class AsyncTicket {
 public:
  explicit AsyncTicket(SessionBasedClass* owner);
  virtual ~AsyncTicket();
  AsyncTicket(const AsyncTicket&) = delete;
  AsyncTicket& operator=(const AsyncTicket&) = delete;

  // Null when the storage could not be allocated.
  virtual VT_TICKET* GetTicket();
  virtual int16_t GetLastResult();

  // Writes the percentage; once it reaches 100 the operation's status is
  // kept and the owner told (once).
  bool IsDone(float* percent);
  void BlockUntilDone();

 private:
  VT_TICKET* mTicket = nullptr;
  int16_t mLastResult = 0;
  SessionBasedClass* mOwner;
  bool mCompleted = false;
};

// The server's feature list: names with their values ("1" means offered).
class ServerFeatures : public SessionBasedClass {
 public:
  explicit ServerFeatures(Lodestar* owner);
  ~ServerFeatures() override;

  long OpenSession() override { return 0; }
  AsyncTicket* OpenSessionAsync() override;
  long CloseSession() override { return 0; }

  // True when the list is at hand, fetching it first when it is not.
  bool GetFeaturesList();
  // -1 when the list could not be fetched.
  int GetFeatureCount();
  bool SupportsNamedFeature(const char* name);
  bool SupportsHueMaster();
  // Both null outside 0 .. count - 1.
  void GetFeatureNameAndValue(int index, char*& name, char*& value);

 private:
  char** mNames = nullptr;
  char** mValues = nullptr;
  int mCount = -1;
};

// A job-management session.
class JobManagement : public SessionBasedClass {
 public:
  explicit JobManagement(Lodestar* owner);
  ~JobManagement() override;

  long OpenSession() override;
  AsyncTicket* OpenSessionAsync() override;
  long CloseSession() override;
  // 0 when unknown.
  int GetJobCount();
};

class Lodestar {
 public:
  // Copies the name; nothing is connected yet.
  Lodestar(const char* server, int timeout);
  ~Lodestar();
  Lodestar(const Lodestar&) = delete;
  Lodestar& operator=(const Lodestar&) = delete;

  // The name the next connect uses; the current connection stays until then.
  void SetTargetServer(const char* server);
  const char* GetTargetServer() const { return mServerName; }

  // Blocking (first argument false): closes a connection held, connects,
  // and answers whether the client is connected. Non-blocking: starts a
  // connect through a ticket and answers whether it was started; IsDone and
  // ConnectToServerCompletion follow it up.
  bool ConnectToServer(bool nonBlocking, bool unused);
  bool IsDone(float* percent);
  bool ConnectToServerCompletion();
  bool IsConnected() const { return mConnected; }

  // Stored; applied at once when connected (that status), else 0.
  long SetServerTimeout(int timeout);
  VT_HANDLE GetServerHandle() const { return mHandle; }

  // Each made on first request while connected and kept from then on, also
  // when the client is no longer connected; null while none exists and the
  // client is not connected.
  ServerFeatures* GetFeaturesObject();
  ServerInfo* GetServerInfoObject();
  HueMasterSession* GetHueMasterObject(const char* device);
  ColrSession* GetColrObject(const char* device);
  Localization* GetLocalizationObject();

  // Fetched again on every call, the server's default first; owned by the
  // Localization object. Fetching fills the Localization object's locale
  // (when empty) or encoding from the server's default.
  CFArrayRef GetLanguages();
  CFArrayRef GetEncodings();
  bool SetLanguage(const char* locale);
  bool SetEncoding(const char* encoding);

 private:
  void Disconnect();
  void DestroyConnectTicket();

  char* mServerName = nullptr;
  VT_HANDLE mHandle = nullptr;
  bool mConnected = false;
  int mTimeout = 0;
  ServerFeatures* mFeatures = nullptr;
  ServerInfo* mServerInfo = nullptr;
  HueMasterSession* mHueMaster = nullptr;
  ColrSession* mColr = nullptr;
  Localization* mLocalization = nullptr;
  VT_TICKET* mConnectTicket = nullptr;
  int mConnectState = -1;  // -1 none pending, 1 pending
};

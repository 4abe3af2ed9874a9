/*
 * Holds one server connection, hands out the session objects that work on it, and supplies the
 * tickets through which connects and opens run without blocking. Session objects are created on
 * first request and ask Lodestar for the handle whenever they need it, so a reconnect reaches
 * those that already exist. An asynchronous operation is started with a ticket, polled through
 * IsDone or waited for, and finished by a completion step that records its status. Teardown runs
 * the other way round: tickets, session objects, connection and finally the framework.
 */
#include "Lodestar.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "HueMasterSession.h"
#include "Localization.h"
#include "LodestarText.h"
#include "ServerInfo.h"

using lodestartext::CopyText;

namespace {

// Ticket storage is the framework's allocation, cleared before first use.
VT_TICKET* NewTicketStorage() {
  // Null when memory is short; callers test for it before starting a request.
  auto* ticket = static_cast<VT_TICKET*>(vantrel_malloc(sizeof(VT_TICKET)));
  if (ticket) std::memset(ticket, 0, sizeof *ticket);
  return ticket;
}

// The framework forgets the ticket but leaves its storage to us.
void FreeTicketStorage(VT_TICKET* ticket) {
  if (!ticket) return;
  // Must come before the release: the framework could otherwise still refer to storage that is
  // gone.
  NB_destroy(ticket);
  vantrel_free(ticket);
}

}  // namespace

// ---- SessionBasedClass ----

SessionBasedClass::SessionBasedClass(Lodestar* owner) : mOwner(owner) {}

SessionBasedClass::~SessionBasedClass() {
  // A pending operation of our own ticket would otherwise complete into a
  // record that no longer exists.
  if (mTicketUsed) NB_destroy(&mTicket);
}

// Read afresh from the owner and not cached, since connecting again changes it. Without an owner,
// the handle is null.
VT_HANDLE SessionBasedClass::GetHandle() const { return mOwner ? mOwner->GetServerHandle() : nullptr; }

// Marks the ticket as used before the request starts, so that the destructor knows to destroy it.
// There is just one per session, hence room for one pending operation.
VT_TICKET* SessionBasedClass::OwnTicket() {
  mTicketUsed = true;
  return &mTicket;
}

// Polls the session's own ticket. With nothing pending it reports 100 percent and the last status.
// A pending open at 40 percent returns false and changes nothing; at 100 percent with VT_OK it
// sets mOpen, clears the pending mark, and later calls repeat the stored status.
bool SessionBasedClass::IsDone(float* percent, long* status) {
  float p = 100.0f;
  if (mPending != kNoOperation) {
    int32_t state = 0;
    VT_STATUS result = 0;
    // A ticket that cannot be checked is treated as finished with an error, otherwise the caller
    // would poll forever.
    if (NB_checkTicket(&mTicket, &p, &state, &result) != VT_OK) {
      p = 100.0f;
      result = VT_ERR_TICKET;
    }
    if (p >= 100.0f) {
      mLastStatus = result;
      if (mPending == kOpenPending && result == VT_OK) mOpen = true;
      mPending = kNoOperation;
    }
  }
  if (percent) *percent = p;
  if (status) *status = mLastStatus;
  return p >= 100.0f;
}

// The counterpart of IsDone for operations carried by an AsyncTicket, which stores its result
// before calling this.
void SessionBasedClass::AsyncCompletion(AsyncTicket* ticket) {
  if (ticket) mLastStatus = ticket->GetLastResult();
  // Only an open that succeeded counts as open: a failed one left no session
  // on the server to close.
  if (mPending == kOpenPending && ticket && ticket->GetLastResult() == VT_OK) mOpen = true;
  mPending = kNoOperation;
}

AsyncTicket* SessionBasedClass::StartOpen(VT_STATUS (*open)(VT_HANDLE, VT_SESSION_REC*, VT_TICKET*)) {
  auto* ticket = new (std::nothrow) AsyncTicket(this);
  if (!ticket || !ticket->GetTicket()) {
    delete ticket;
    return nullptr;
  }
  // Set before the request starts, so that the completion recognizes it as an open.
  mPending = kOpenPending;
  // The return value is not used: success or failure arrives through the ticket, which the caller
  // then owns.
  open(GetHandle(), &mRecord, ticket->GetTicket());
  return ticket;
}

// Takes over the ticket and deletes it, so the result has to be read first. The caller must not
// use the ticket afterwards.
long SessionBasedClass::WaitForOpen(AsyncTicket* ticket) {
  if (!ticket) return -1;
  ticket->BlockUntilDone();
  long result = ticket->GetLastResult();
  delete ticket;
  return result;
}

// ---- AsyncTicket ----

AsyncTicket::AsyncTicket(SessionBasedClass* owner) : mTicket(NewTicketStorage()), mOwner(owner) {}

// Deleting a ticket makes the framework forget its operation; no completion is reported after
// that.
AsyncTicket::~AsyncTicket() { FreeTicketStorage(mTicket); }

VT_TICKET* AsyncTicket::GetTicket() { return mTicket; }

int16_t AsyncTicket::GetLastResult() { return mLastResult; }

// Polling is what triggers the completion, so the owner must still exist when this is called.
bool AsyncTicket::IsDone(float* percent) {
  float p = 100.0f;
  int32_t state = 0;
  VT_STATUS result = VT_ERR_TICKET;
  // A ticket the framework does not know has ended: nothing will complete it.
  if (!mTicket || NB_checkTicket(mTicket, &p, &state, &result) != VT_OK) {
    p = 100.0f;
    result = VT_ERR_TICKET;
  }
  if (percent) *percent = p;
  // The flag lets callers go on polling a finished ticket without running the owner's completion a
  // second time.
  if (p >= 100.0f && !mCompleted) {
    mCompleted = true;
    mLastResult = result;
    if (mOwner) mOwner->AsyncCompletion(this);
  }
  return p >= 100.0f;
}

// The wait alone records nothing; the IsDone call after it stores the result and informs the
// owner.
void AsyncTicket::BlockUntilDone() {
  if (mTicket) NB_block(mTicket);
  IsDone(nullptr);
}

// ---- ServerFeatures ----

ServerFeatures::ServerFeatures(Lodestar* owner) : SessionBasedClass(owner) {}

ServerFeatures::~ServerFeatures() {
  vantrel_free(mNames);
  vantrel_free(mValues);
}

// Features are read without a session, so the ticket comes back with no request started on it.
AsyncTicket* ServerFeatures::OpenSessionAsync() { return new (std::nothrow) AsyncTicket(this); }

bool ServerFeatures::GetFeaturesList() {
  // A negative count means not fetched yet. A fetched list of 0 features is kept and not requested
  // again, while a failed fetch leaves the count negative, so the next call retries.
  if (mCount >= 0) return true;
  char** names = nullptr;
  char** values = nullptr;
  int32_t count = 0;
  mLastStatus = FEAT_getFeatureList(GetHandle(), &names, &values, &count, 0);
  // Missing arrays are acceptable only for a count of 0; with a count of 3 and no values the list
  // is rejected, since later code indexes both arrays.
  if (mLastStatus != VT_OK || count < 0 || (count > 0 && (!names || !values))) {
    // A malformed list counts as a failed fetch.
    if (mLastStatus == VT_OK) mLastStatus = VT_ERR_PROTOCOL;
    vantrel_free(names);
    vantrel_free(values);
    return false;
  }
  mNames = names;
  mValues = values;
  mCount = count;
  return true;
}

// Tells a failed fetch, -1, from a server without features, 0.
int ServerFeatures::GetFeatureCount() { return GetFeaturesList() ? mCount : -1; }

bool ServerFeatures::SupportsNamedFeature(const char* name) {
  if (!name || GetFeatureCount() < 1) return false;
  for (int i = 0; i < mCount; ++i) {
    // The first entry of that name decides, and only the exact value "1" means supported; "01" or
    // a null value does not.
    if (mNames[i] && std::strcmp(mNames[i], name) == 0) return mValues[i] && std::strcmp(mValues[i], "1") == 0;
  }
  return false;
}

bool ServerFeatures::SupportsHueMaster() { return SupportsNamedFeature("HueMaster"); }

void ServerFeatures::GetFeatureNameAndValue(int index, char*& name, char*& value) {
  name = nullptr;
  value = nullptr;
  // After a failed fetch the count is -1, so even index 0 is refused and both outputs stay null.
  // Strings handed out remain owned by this object.
  if (index < 0 || index >= GetFeatureCount()) return;
  name = mNames[index];
  value = mValues[index];
}

// ---- JobManagement ----

JobManagement::JobManagement(Lodestar* owner) : SessionBasedClass(owner) {}

// Closed here because the base's destructor only deals with its ticket.
JobManagement::~JobManagement() {
  if (mOpen) CloseSession();
}

long JobManagement::OpenSession() {
  mLastStatus = JOBM_openSession(GetHandle(), &mRecord, nullptr);
  mOpen = mLastStatus == VT_OK;
  return mLastStatus;
}

AsyncTicket* JobManagement::OpenSessionAsync() { return StartOpen(JOBM_openSession); }

long JobManagement::CloseSession() {
  if (!mOpen) return 0;
  // Cleared first, so a failing close is not repeated by the destructor.
  mOpen = false;
  return JOBM_closeSession(&mRecord, 0);
}

// A failed query gives 0 as well, so callers cannot tell it from an empty queue, and the last
// status is left as it was.
int JobManagement::GetJobCount() {
  int32_t count = 0;
  if (JOBM_getNumJobs(&mRecord, &count, 0) != VT_OK || count < 0) return 0;
  return count;
}

// ---- Lodestar ----

Lodestar::Lodestar(const char* server, int timeout) : mServerName(CopyText(server)), mTimeout(timeout) {}

// The order matters. A pending connect is cancelled first because it writes into mHandle, the
// session objects close while the connection still stands, and the framework is unloaded last
// because all the steps before may call it.
Lodestar::~Lodestar() {
  if (mConnectState == 1 && mConnectTicket) NB_cancel(mConnectTicket);
  DestroyConnectTicket();
  delete mHueMaster;
  delete mColr;
  delete mLocalization;
  delete mServerInfo;
  delete mFeatures;
  // A connection is closed whatever became of the name, so none outlives us.
  Disconnect();
  std::free(mServerName);
  vantrel_unload();
}

// Takes effect at the next ConnectToServer; a current connection stays with the old server.
void Lodestar::SetTargetServer(const char* server) {
  char* copy = CopyText(server);
  std::free(mServerName);
  mServerName = copy;
}

void Lodestar::Disconnect() {
  if (mHandle) INIT_disconnectFromServer(mHandle, 0);
  // Clearing the handle makes a repeated call harmless.
  mHandle = nullptr;
  mConnected = false;
}

void Lodestar::DestroyConnectTicket() {
  if (!mConnectTicket) return;
  FreeTicketStorage(mConnectTicket);
  mConnectTicket = nullptr;
  // Marks that no connect is running. The handle is left alone, because the completion still has
  // to examine it.
  mConnectState = -1;
}

// Any current connection is dropped first. Blocking, the result says whether the connection
// stands; non-blocking, true only means that the attempt was started, and IsDone must be polled
// until it ends.
bool Lodestar::ConnectToServer(bool nonBlocking, bool) {
  Disconnect();
  if (!nonBlocking) {
    // A local handle keeps mHandle null unless the connect succeeds.
    VT_HANDLE handle = nullptr;
    VT_STATUS st = INIT_connect(mServerName, nullptr, nullptr, nullptr, nullptr, nullptr, -1, -1, 5, 1, 0, &handle,
                                nullptr);
    if (st == VT_OK && handle) {
      mHandle = handle;
      mConnected = true;
      if (mTimeout > 0) INIT_setTimeout(mHandle, mTimeout, 0);
      INIT_handleIsValid(mHandle, 0);
    }
    return mConnected;
  }
  DestroyConnectTicket();
  mConnectTicket = NewTicketStorage();
  if (!mConnectTicket) return false;
  mConnectState = 1;
  // The framework gets the address of mHandle, so this object has to stay in place until the
  // ticket is finished or destroyed.
  INIT_connect(mServerName, nullptr, nullptr, nullptr, nullptr, "trpc", -1, -1, 10, 1, 1, &mHandle, mConnectTicket);
  return true;
}

// True means the attempt has ended, not that it succeeded. The completion destroys the ticket, so
// later calls take the short way and report 100 percent.
bool Lodestar::IsDone(float* percent) {
  float p = 100.0f;
  if (mConnectState == 1 && mConnectTicket) {
    int32_t state = 0;
    VT_STATUS result = 0;
    if (NB_checkTicket(mConnectTicket, &p, &state, &result) != VT_OK) p = 100.0f;
    if (percent) *percent = p;
    if (p >= 100.0f) ConnectToServerCompletion();
    return p >= 100.0f;
  }
  if (percent) *percent = p;
  return true;
}

// Does not look at the progress, so it belongs after the ticket has reached 100 percent, which is
// when IsDone calls it. Without a running connect it just returns the current state.
bool Lodestar::ConnectToServerCompletion() {
  if (mConnectState != 1 || !mConnectTicket) return mConnected;
  float p = 0.0f;
  int32_t state = 0;
  VT_STATUS result = VT_ERR_TICKET;
  if (NB_checkTicket(mConnectTicket, &p, &state, &result) != VT_OK) result = VT_ERR_TICKET;
  // The result has been read by now; the ticket cannot be asked once it is destroyed.
  DestroyConnectTicket();
  mConnected = result == VT_OK && mHandle != nullptr;
  if (mConnected) {
    if (mTimeout > 0) INIT_setTimeout(mHandle, mTimeout, 0);
    INIT_handleIsValid(mHandle, 0);
  } else {
    // A failed attempt may still have left a handle, which is given back here.
    if (mHandle) INIT_disconnectFromServer(mHandle, 0);
    mHandle = nullptr;
  }
  return mConnected;
}

long Lodestar::SetServerTimeout(int timeout) {
  // Kept even while unconnected; a positive value is applied at each later connect.
  mTimeout = timeout;
  if (!mConnected) return 0;
  return INIT_setTimeout(mHandle, timeout, 0);
}

// A connection is needed only to create the object; an existing one is returned even after a
// disconnect. It belongs to Lodestar and must not be deleted by the caller.
ServerFeatures* Lodestar::GetFeaturesObject() {
  if (!mFeatures && mConnected) mFeatures = new (std::nothrow) ServerFeatures(this);
  return mFeatures;
}

ServerInfo* Lodestar::GetServerInfoObject() {
  if (!mServerInfo && mConnected) mServerInfo = new (std::nothrow) ServerInfo(this);
  return mServerInfo;
}

// The device counts only on the call that creates the object. To switch later, pass the new device
// to OpenSession; nothing is opened here.
HueMasterSession* Lodestar::GetHueMasterObject(const char* device) {
  if (!mHueMaster && mConnected) mHueMaster = new (std::nothrow) HueMasterSession(this, device);
  return mHueMaster;
}

ColrSession* Lodestar::GetColrObject(const char* device) {
  if (!mColr && mConnected) mColr = new (std::nothrow) ColrSession(this, device);
  return mColr;
}

Localization* Lodestar::GetLocalizationObject() {
  if (!mLocalization && mConnected) mLocalization = new (std::nothrow) Localization(this);
  return mLocalization;
}

// Asks the server on each call. The list is borrowed, and the next fetch replaces it.
CFArrayRef Lodestar::GetLanguages() {
  Localization* l = GetLocalizationObject();
  return l ? l->FetchValidLocaleList() : nullptr;
}

CFArrayRef Lodestar::GetEncodings() {
  Localization* l = GetLocalizationObject();
  return l ? l->FetchEncodingList() : nullptr;
}

// Also true when the locale is already the current one, as nothing then needs reopening.
bool Lodestar::SetLanguage(const char* locale) {
  Localization* l = GetLocalizationObject();
  return l && l->SetLocaleAndEncoding(locale, nullptr) == 0;
}

bool Lodestar::SetEncoding(const char* encoding) {
  Localization* l = GetLocalizationObject();
  return l && l->SetLocaleAndEncoding(nullptr, encoding) == 0;
}

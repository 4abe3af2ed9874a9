// Connection, ticket and output bookkeeping behind the vt10 and vtqdx_color calls.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "VantrelProtocol.h"
#include "vt10.h"

namespace vtclient {

using vtproto::Clock;
using vtproto::Plist;

// Largest list the client accepts in an answer; no real server comes near it.
constexpr size_t kMaxListCount = 4096;

struct TicketState;

struct Connection {
  uint64_t id = 0;
  int fd = -1;
  std::mutex io;  // socket, reader, sequence numbers, pending tickets
  vtproto::FrameReader reader;
  uint32_t nextSeq = 1;
  int answerTimeoutMs = VT_DEFAULT_ANSWER_TIMEOUT_MS;
  bool broken = false;  // closed: every call fails with VT_ERR_CONNECTION_LOST
  std::map<uint32_t, std::shared_ptr<TicketState>> pending;
  std::set<uint32_t> abandoned;  // requests whose caller stopped waiting
  ~Connection();
};

// Turns the server's answer into the operation's outputs; returns the final status.
// Runs with the connection's lock held; `result` may be null.
using Completion = std::function<VT_STATUS(VT_STATUS status, plist_t result)>;

struct TicketState {
  uint64_t id = 0;
  VT_TICKET* storage = nullptr;
  std::weak_ptr<Connection> connection;
  uint32_t seq = 0;
  Clock::time_point deadline;
  std::mutex mutex;  // the fields below
  bool done = false;
  bool cancelled = false;
  VT_STATUS result = VT_OK;
  Completion complete;
};

int DefaultAnswerTimeoutMs();

std::shared_ptr<Connection> FindConnection(VT_HANDLE handle);
VT_HANDLE RegisterConnection(const std::shared_ptr<Connection>& connection);
std::shared_ptr<Connection> UnregisterConnection(VT_HANDLE handle);

// One request and its answer. `args` is taken over (null: an empty dictionary).
// On status 0 *result holds the answer's result dictionary (possibly empty).
VT_STATUS Exchange(Connection& connection, const char* call, plist_t args, Plist* result,
                   int timeoutMs = -1);
// Same, on the connection named by a handle.
VT_STATUS Call(VT_HANDLE handle, const char* call, plist_t args, Plist* result);

// Starts a request whose answer completes `ticket`; returns 0 when it was sent.
VT_STATUS StartAsync(const std::shared_ptr<Connection>& connection, const char* call,
                     plist_t args, VT_TICKET* ticket, Completion complete);
// A ticket that has already ended with `status` (operations done at once).
void CompletedTicket(VT_TICKET* ticket, VT_STATUS status);

VT_STATUS CheckTicket(VT_TICKET* ticket, float* percent, int32_t* state, VT_STATUS* result);
VT_STATUS BlockTicket(VT_TICKET* ticket);
VT_STATUS CancelTicket(VT_TICKET* ticket, bool forget);

// Closes a connection: pending tickets end with VT_ERR_CONNECTION_LOST. A
// call that times out or breaks the stream closes its connection the same way.
void CloseConnection(Connection& connection);

// Framework-owned outputs: a malloc'd block kept per connection and kind,
// replacing the previous one of the same kind.
void Retain(uint64_t connectionId, const std::string& kind, void* block);
void Unload();

// Session records.
enum SessionKind : uint32_t { kAttr = 1, kLocl = 2, kJobm = 3, kCldf = 4, kColr = 5 };
void ClearRecord(VT_SESSION_REC* rec);
void WriteRecord(VT_SESSION_REC* rec, uint64_t connectionId, uint32_t session, SessionKind kind);
// The connection and session id of an open record of the given kind.
VT_STATUS ReadRecord(const VT_SESSION_REC* rec, SessionKind kind,
                     std::shared_ptr<Connection>* connection, uint32_t* session);
// A per-session request; adds the session id to the arguments.
VT_STATUS SessionCall(VT_SESSION_REC* rec, SessionKind kind, const char* call, plist_t args,
                      Plist* result, uint64_t* connectionId = nullptr);
// Opens a session of the given kind, blocking (ticket null) or through a ticket.
VT_STATUS OpenSession(VT_HANDLE handle, SessionKind kind, const char* call, plist_t args,
                      VT_SESSION_REC* rec, VT_TICKET* ticket);
// Closes a session; the record is cleared once the server has closed it, or
// when the connection is gone (nothing is left to close).
VT_STATUS CloseSession(VT_SESSION_REC* rec, SessionKind kind, const char* call);

// A text argument; a null text goes as an empty one.
void PutTextArg(plist_t args, const char* key, const char* text);

// Texts end at their first NUL, as C callers will read them: the length
// they will see.
size_t TextLength(const std::string& text);
// The text, cut to size - 1 bytes, and a NUL into `out` (size 1 or more);
// answers the byte after the NUL.
char* CopyText(char* out, size_t size, const std::string& text);

// Output builders. `owned` blocks come from vantrel_malloc for the caller to
// free; the others from malloc for Retain.
char* MakeText(const std::string& text, bool owned);
char** MakeTextArray(const std::vector<std::string>& texts, bool owned);

}  // namespace vtclient

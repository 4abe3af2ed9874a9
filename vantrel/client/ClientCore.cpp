/*
 * Sends property-list requests over a socket and matches each answer to its request by sequence
 * number, either for a blocking call or for a ticket polled later. Handles and tickets are ids
 * looked up in one process-wide registry, and session records carry a connection id that is
 * resolved the same way. Whichever thread reads the socket also completes other callers' tickets,
 * so there is no reader thread. A connection's io lock is taken before a ticket's mutex, and the
 * registry mutex is never held while taking either. Output builders at the end pack texts into
 * single blocks.
 */
#include "ClientCore.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace vtclient {

namespace {

struct Registry {
  std::mutex mutex;
  // Shared by connections and tickets. It starts at 1, so a zeroed handle or ticket storage
  // matches no entry.
  uint64_t nextId = 1;
  std::map<uint64_t, std::shared_ptr<Connection>> connections;
  std::map<uint64_t, std::shared_ptr<TicketState>> tickets;
  // Keyed by connection id and kind; the blocks are released with free, so they must come from
  // malloc or calloc.
  std::map<std::pair<uint64_t, std::string>, void*> retained;
};

Registry& Reg() {
  // Never destroyed: worker threads of the host may still call in at exit.
  static Registry* registry = new Registry;
  return *registry;
}

constexpr uint64_t kRecordMagic = 0x5654534553524543ull;  // "VTSESREC"

struct RecordLayout {
  uint64_t magic;
  uint64_t connectionId;
  uint32_t session;
  uint32_t kind;
  uint64_t check;
};
// Records are copied whole into and out of the caller's opaque storage, so both sizes must agree:
// 8 + 8 + 4 + 4 + 8 = 32 bytes.
static_assert(sizeof(RecordLayout) == sizeof(VT_SESSION_REC));

// Mixes every other varying field so that stray or partly overwritten storage is unlikely to
// match. The shift keeps session and kind in separate bits: session 5 of kind 2 contributes 0x500
// ^ 2 = 0x502.
uint64_t RecordCheck(const RecordLayout& r) {
  return (r.connectionId * 0x9E3779B97F4A7C15ull) ^ (uint64_t(r.session) << 8) ^ r.kind ^ kRecordMagic;
}

Clock::time_point DeadlineIn(int ms) { return Clock::now() + std::chrono::milliseconds(ms); }

// The first completion wins; later ones are ignored, so callers need not check whether the ticket
// has ended. The completion runs under the ticket's mutex and therefore must not call back into
// functions that lock the same ticket.
void CompleteTicket(TicketState& ticket, VT_STATUS status, plist_t result) {
  std::lock_guard<std::mutex> lock(ticket.mutex);
  if (ticket.done) return;
  ticket.done = true;
  if (ticket.cancelled) {
    ticket.result = VT_ERR_CANCELLED;
  } else if (ticket.complete) {
    ticket.result = ticket.complete(status, result);
  } else {
    ticket.result = status;
  }
  // Drops the closure and whatever it captured as soon as it can no longer run.
  ticket.complete = nullptr;
}

// An exchange that timed out or broke leaves the stream out of step: the
// connection is closed, every ticket waiting on it ends with `status`, and
// every later call fails at once with the connection error instead of
// waiting out a time-out of its own. Lock held.
void Break(Connection& c, VT_STATUS status) {
  c.broken = true;
  if (c.fd >= 0) {
    ::close(c.fd);
    c.fd = -1;
  }
  c.abandoned.clear();
  // The map is emptied before any completion runs, so no ticket can be found or ended through it a
  // second time.
  auto pending = std::move(c.pending);
  c.pending.clear();
  for (auto& [seq, ticket] : pending) CompleteTicket(*ticket, status, nullptr);
}

// An orderly close and a socket error look the same to callers; only a time-out keeps its own
// status.
VT_STATUS IoStatus(vtproto::IoResult r) {
  switch (r) {
    case vtproto::IoResult::kOk: return VT_OK;
    case vtproto::IoResult::kTimeout: return VT_ERR_TIMEOUT;
    case vtproto::IoResult::kClosed: return VT_ERR_CONNECTION_LOST;
    case vtproto::IoResult::kError: return VT_ERR_CONNECTION_LOST;
  }
  return VT_ERR_CONNECTION_LOST;
}

// Checks an answer's envelope. Status 0 with a result dictionary (or none).
bool ParseAnswer(const std::string& body, uint32_t* seq, VT_STATUS* status, Plist* result) {
  Plist root = vtproto::DecodeBody(body.data(), body.size());
  if (!root) return false;
  int64_t s = 0, st = 0;
  // Sequence 0 is refused because Receive uses it to mean that no particular answer is awaited.
  if (!vtproto::GetInt(root.get(), "Seq", &s) || s < 1 || s > UINT32_MAX) return false;
  if (!vtproto::GetInt(root.get(), "Status", &st) || st < INT16_MIN || st > INT16_MAX) return false;
  plist_t r = plist_dict_get_item(root.get(), "Result");
  if (r && plist_get_node_type(r) != PLIST_DICT) return false;
  *seq = static_cast<uint32_t>(s);
  *status = static_cast<VT_STATUS>(st);
  // The result is copied because the decoded root, which owns the original, is freed on return. A
  // missing result becomes an empty dictionary, so callers with status 0 always have one to query.
  result->reset(r ? plist_copy(r) : plist_new_dict());
  return true;
}

// Hands one received frame to whoever waits for it. Returns true when it was
// the answer to `waitingSeq`. Lock held.
bool Dispatch(Connection& c, const std::string& body, uint32_t waitingSeq, VT_STATUS* status,
              Plist* result) {
  uint32_t seq = 0;
  VT_STATUS st = VT_OK;
  Plist r;
  if (!ParseAnswer(body, &seq, &st, &r)) {
    Break(c, VT_ERR_PROTOCOL);
    return false;
  }
  // The blocking caller's own number is tested first; it is never in the pending map, which holds
  // ticket requests only.
  if (waitingSeq != 0 && seq == waitingSeq) {
    *status = st;
    *result = std::move(r);
    return true;
  }
  auto it = c.pending.find(seq);
  if (it != c.pending.end()) {
    auto ticket = it->second;
    c.pending.erase(it);
    CompleteTicket(*ticket, st, r.get());
    return false;
  }
  // A late answer to a cancelled ticket is expected once and swallowed; without this entry it
  // would count as out of step and close the connection.
  if (c.abandoned.erase(seq)) return false;
  // An answer to nothing we asked: the stream is out of step.
  Break(c, VT_ERR_PROTOCOL);
  return false;
}

// Reads and dispatches frames until `waitingSeq` is answered, the deadline
// passes or the stream breaks. waitingSeq 0: only what arrives before the deadline.
VT_STATUS Receive(Connection& c, uint32_t waitingSeq, Clock::time_point deadline, VT_STATUS* status,
                  Plist* result) {
  bool dispatched = false;
  for (;;) {
    // Tested on every round, since a dispatched frame can break the connection and leave no
    // descriptor to read from.
    if (c.broken) return VT_ERR_CONNECTION_LOST;
    std::string body;
    // Frames already buffered are used up before the socket is read, so one read that brings
    // several answers completes them all, even when the deadline has passed.
    auto fr = c.reader.Next(&body);
    if (fr == vtproto::FrameReader::Result::kBad) {
      Break(c, VT_ERR_PROTOCOL);
      return VT_ERR_PROTOCOL;
    }
    if (fr == vtproto::FrameReader::Result::kFrame) {
      if (Dispatch(c, body, waitingSeq, status, result)) return VT_OK;
      // Only a frame that put the stream out of step breaks it here.
      if (c.broken) return VT_ERR_PROTOCOL;
      dispatched = true;
      continue;
    }
    // Without an answer of its own to wait for, the caller only wants what has come.
    if (waitingSeq == 0 && dispatched) return VT_OK;
    auto io = vtproto::ReceiveSome(c.fd, &c.reader, deadline);
    // The connection is left open here because a poll times out routinely; Exchange and
    // ExpireIfLate decide whether a time-out is fatal.
    if (io == vtproto::IoResult::kTimeout) return VT_ERR_TIMEOUT;
    if (io != vtproto::IoResult::kOk) {
      // A frame cut short by a close is a lost connection, whatever was read.
      VT_STATUS st = IoStatus(io);
      Break(c, st);
      return st;
    }
  }
}

// Takes over args on every path: freed here when the connection is broken, otherwise owned by the
// message. The io lock must be held so that frames from two threads cannot interleave.
VT_STATUS Send(Connection& c, const char* call, plist_t args, uint32_t* seqOut, Clock::time_point deadline) {
  if (c.broken) {
    if (args) plist_free(args);
    return VT_ERR_CONNECTION_LOST;
  }
  uint32_t seq = c.nextSeq++;
  // After 4294967295 the counter wraps to 0, which is reserved, so numbering resumes at 1.
  if (c.nextSeq == 0) c.nextSeq = 1;
  Plist message(plist_new_dict());
  plist_dict_set_item(message.get(), "Call", plist_new_string(call));
  vtproto::PutInt(message.get(), "Seq", seq);
  plist_dict_set_item(message.get(), "Args", args ? args : plist_new_dict());
  std::string frame;
  // Nothing has been written yet, so the stream is still in step and the connection stays open;
  // the sequence number is simply skipped.
  if (!vtproto::EncodeFrame(message.get(), &frame)) return VT_ERR_PARAM;
  auto io = vtproto::SendAll(c.fd, frame.data(), frame.size(), deadline);
  if (io != vtproto::IoResult::kOk) {
    // Part of the frame may already have gone out, so even a time-out makes the stream unusable.
    // Other tickets end with a lost connection while this caller gets the actual cause.
    Break(c, VT_ERR_CONNECTION_LOST);
    return IoStatus(io);
  }
  *seqOut = seq;
  return VT_OK;
}

std::shared_ptr<TicketState> FindTicket(VT_TICKET* ticket) {
  if (!ticket) return nullptr;
  uint64_t id = 0;
  std::memcpy(&id, ticket, sizeof id);
  auto& reg = Reg();
  std::lock_guard<std::mutex> lock(reg.mutex);
  auto it = reg.tickets.find(id);
  // The storage must be the one the ticket was started with: stale or
  // uninitialised storage never reaches another caller's operation.
  if (it == reg.tickets.end() || it->second->storage != ticket) return nullptr;
  return it->second;
}

std::shared_ptr<TicketState> NewTicket(VT_TICKET* storage) {
  // Reusing storage whose operation is still registered cancels and forgets that operation first,
  // so its completion cannot write outputs after the new one starts.
  if (FindTicket(storage)) CancelTicket(storage, true);
  auto t = std::make_shared<TicketState>();
  t->storage = storage;
  auto& reg = Reg();
  std::lock_guard<std::mutex> lock(reg.mutex);
  t->id = reg.nextId++;
  reg.tickets[t->id] = t;
  std::memcpy(storage, &t->id, sizeof t->id);
  return t;
}

}  // namespace

Connection::~Connection() {
  if (fd >= 0) ::close(fd);
}

int DefaultAnswerTimeoutMs() {
  const char* text = std::getenv("VT10_TIMEOUT_MS");
  if (text && *text) {
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    // The whole text must be a number from 1 to 3600000: "2500" gives 2500, while "2500ms", "0"
    // and "3600001" fall back to the default.
    if (*end == '\0' && v > 0 && v <= 3600 * 1000) return static_cast<int>(v);
  }
  return VT_DEFAULT_ANSWER_TIMEOUT_MS;
}

// The returned reference keeps the connection object alive for the caller even if another thread
// unregisters it meanwhile.
std::shared_ptr<Connection> FindConnection(VT_HANDLE handle) {
  auto id = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(handle));
  auto& reg = Reg();
  std::lock_guard<std::mutex> lock(reg.mutex);
  auto it = reg.connections.find(id);
  return it == reg.connections.end() ? nullptr : it->second;
}

VT_HANDLE RegisterConnection(const std::shared_ptr<Connection>& connection) {
  auto& reg = Reg();
  std::lock_guard<std::mutex> lock(reg.mutex);
  connection->id = reg.nextId++;
  reg.connections[connection->id] = connection;
  // The handle is the id dressed as a pointer and must never be dereferenced.
  return reinterpret_cast<VT_HANDLE>(static_cast<uintptr_t>(connection->id));
}

// Only removes the name, so new lookups fail; the socket stays open until CloseConnection or the
// last reference goes.
std::shared_ptr<Connection> UnregisterConnection(VT_HANDLE handle) {
  auto id = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(handle));
  auto& reg = Reg();
  std::lock_guard<std::mutex> lock(reg.mutex);
  auto it = reg.connections.find(id);
  if (it == reg.connections.end()) return nullptr;
  auto c = it->second;
  reg.connections.erase(it);
  return c;
}

// Holds the io lock for the whole round trip, so other calls on this connection wait. Answers to
// pending tickets that arrive first are completed on the way.
VT_STATUS Exchange(Connection& c, const char* call, plist_t args, Plist* result, int timeoutMs) {
  std::lock_guard<std::mutex> lock(c.io);
  if (timeoutMs < 0) timeoutMs = c.answerTimeoutMs;
  // One deadline for the request and its answer together.
  auto deadline = DeadlineIn(timeoutMs);
  uint32_t seq = 0;
  VT_STATUS st = Send(c, call, args, &seq, deadline);
  if (st != VT_OK) return st;
  VT_STATUS answer = VT_OK;
  Plist r;
  st = Receive(c, seq, deadline, &answer, &r);
  // The answer could still arrive later and would match nothing, so the connection is given up.
  // This caller still gets the time-out status; waiting tickets get a lost connection.
  if (st == VT_ERR_TIMEOUT) Break(c, VT_ERR_CONNECTION_LOST);
  if (st != VT_OK) return st;
  // An error status from the server leaves the connection usable and *result untouched.
  if (answer != VT_OK) return answer;
  *result = std::move(r);
  return VT_OK;
}

VT_STATUS Call(VT_HANDLE handle, const char* call, plist_t args, Plist* result) {
  auto c = FindConnection(handle);
  if (!c) {
    if (args) plist_free(args);
    return VT_ERR_NOT_CONNECTED;
  }
  return Exchange(*c, call, args, result);
}

VT_STATUS StartAsync(const std::shared_ptr<Connection>& c, const char* call, plist_t args,
                     VT_TICKET* ticket, Completion complete) {
  auto t = NewTicket(ticket);
  t->complete = std::move(complete);
  // Held weakly: the connection's pending map owns the ticket, so a strong reference back would
  // form a cycle.
  t->connection = c;
  std::lock_guard<std::mutex> lock(c->io);
  uint32_t seq = 0;
  t->deadline = DeadlineIn(c->answerTimeoutMs);
  VT_STATUS st = Send(*c, call, args, &seq, t->deadline);
  if (st != VT_OK) {
    // The ticket is not in the pending map yet, so the Break inside Send cannot have ended it.
    CompleteTicket(*t, st, nullptr);
    return st;
  }
  t->seq = seq;
  // Registering after the send is sound because the io lock is still held: no other thread can
  // read the answer before the entry exists.
  c->pending[seq] = t;
  return VT_OK;
}

void CompletedTicket(VT_TICKET* ticket, VT_STATUS status) {
  auto t = NewTicket(ticket);
  CompleteTicket(*t, status, nullptr);
}

// Ends a ticket whose deadline has passed; as a blocking call's time-out
// does, it closes the connection. Connection lock held.
static void ExpireIfLate(Connection& c, TicketState& t) {
  if (Clock::now() < t.deadline) return;
  // Ended before Break so that this ticket reports the time-out; the others still pending report a
  // lost connection. Has no effect if the ticket has already ended.
  CompleteTicket(t, VT_ERR_TIMEOUT, nullptr);
  auto it = c.pending.find(t.seq);
  if (it != c.pending.end() && it->second.get() == &t) Break(c, VT_ERR_CONNECTION_LOST);
}

VT_STATUS CheckTicket(VT_TICKET* ticket, float* percent, int32_t* state, VT_STATUS* result) {
  auto t = FindTicket(ticket);
  if (!t) {
    if (percent) *percent = 0;
    if (state) *state = 0;
    if (result) *result = VT_ERR_TICKET;
    return VT_ERR_TICKET;
  }
  if (auto c = t->connection.lock()) {
    std::lock_guard<std::mutex> lock(c->io);
    bool done;
    {
      std::lock_guard<std::mutex> tl(t->mutex);
      done = t->done;
    }
    if (!done) {
      VT_STATUS ignored;
      Plist none;
      Receive(*c, 0, Clock::now(), &ignored, &none);
      ExpireIfLate(*c, *t);
    }
  }
  std::lock_guard<std::mutex> tl(t->mutex);
  // No real progress is known, so a running operation reports a fixed 50.
  if (percent) *percent = t->done ? 100.0f : 50.0f;
  if (state) *state = !t->done ? 1 : (t->cancelled ? 3 : 2);
  if (result) *result = t->done ? t->result : VT_ERR_PENDING;
  return VT_OK;
}

// VT_OK means only that the operation has ended; its own status is read through CheckTicket.
VT_STATUS BlockTicket(VT_TICKET* ticket) {
  auto t = FindTicket(ticket);
  if (!t) return VT_ERR_TICKET;
  for (;;) {
    {
      std::lock_guard<std::mutex> tl(t->mutex);
      if (t->done) return VT_OK;
    }
    // Declared before the lock so that the lock is released first; otherwise dropping the last
    // reference could destroy a mutex still held.
    auto c = t->connection.lock();
    if (!c) {
      CompleteTicket(*t, VT_ERR_CONNECTION_LOST, nullptr);
      return VT_OK;
    }
    std::lock_guard<std::mutex> lock(c->io);
    {
      std::lock_guard<std::mutex> tl(t->mutex);
      // Checked again because another thread may have received this ticket's answer while this one
      // waited for the io lock.
      if (t->done) return VT_OK;
    }
    VT_STATUS ignored;
    Plist none;
    // May return after completing somebody else's ticket, hence the loop. Errors other than a
    // time-out break the connection, which ends this ticket too.
    VT_STATUS st = Receive(*c, 0, t->deadline, &ignored, &none);
    if (st == VT_ERR_TIMEOUT) ExpireIfLate(*c, *t);
  }
}

VT_STATUS CancelTicket(VT_TICKET* ticket, bool forget) {
  auto t = FindTicket(ticket);
  if (!t) return VT_ERR_TICKET;
  if (auto c = t->connection.lock()) {
    std::lock_guard<std::mutex> lock(c->io);
    auto it = c->pending.find(t->seq);
    // The entry must be this very ticket: one that has ended is no longer listed, and then no
    // answer is outstanding to be marked abandoned.
    if (it != c->pending.end() && it->second == t) {
      c->pending.erase(it);
      c->abandoned.insert(t->seq);
    }
  }
  {
    std::lock_guard<std::mutex> tl(t->mutex);
    // A ticket that has already ended keeps its result; cancelling it still returns VT_OK.
    if (!t->done) {
      t->cancelled = true;
      t->done = true;
      t->result = VT_ERR_CANCELLED;
    }
    t->complete = nullptr;
  }
  if (forget) {
    auto& reg = Reg();
    std::lock_guard<std::mutex> lock(reg.mutex);
    reg.tickets.erase(t->id);
    std::memset(ticket, 0, sizeof *ticket);
  }
  return VT_OK;
}

// Waits for the io lock, so a blocking call in progress on another thread finishes or times out
// first.
void CloseConnection(Connection& c) {
  std::lock_guard<std::mutex> lock(c.io);
  Break(c, VT_ERR_CONNECTION_LOST);
}

void Retain(uint64_t connectionId, const std::string& kind, void* block) {
  auto& reg = Reg();
  std::lock_guard<std::mutex> lock(reg.mutex);
  auto& slot = reg.retained[{connectionId, kind}];
  // Pointers handed out earlier for this kind become invalid here. The first use frees null, which
  // does nothing.
  std::free(slot);
  slot = block;
}

void Unload() {
  auto& reg = Reg();
  std::lock_guard<std::mutex> lock(reg.mutex);
  // Another client in the process (the other plug-in) may still be using the
  // framework's outputs; then there is nothing that can safely go. Tickets
  // hold no framework-owned output, so they do not count.
  if (!reg.connections.empty()) return;
  for (auto& [key, block] : reg.retained) std::free(block);
  reg.retained.clear();
}

void ClearRecord(VT_SESSION_REC* rec) {
  if (rec) std::memset(rec, 0, sizeof *rec);
}

void WriteRecord(VT_SESSION_REC* rec, uint64_t connectionId, uint32_t session, SessionKind kind) {
  RecordLayout r{kRecordMagic, connectionId, session, kind, 0};
  r.check = RecordCheck(r);
  std::memcpy(rec, &r, sizeof r);
}

VT_STATUS ReadRecord(const VT_SESSION_REC* rec, SessionKind kind, std::shared_ptr<Connection>* connection,
                     uint32_t* session) {
  if (!rec) return VT_ERR_PARAM;
  RecordLayout r;
  std::memcpy(&r, rec, sizeof r);
  // Cleared or foreign storage fails on the magic or the check, and a valid record of another kind
  // fails on the kind; all give the same status.
  if (r.magic != kRecordMagic || r.check != RecordCheck(r) || r.kind != kind || r.session == 0)
    return VT_ERR_SESSION;
  auto c = FindConnection(reinterpret_cast<VT_HANDLE>(static_cast<uintptr_t>(r.connectionId)));
  if (!c) return VT_ERR_NOT_CONNECTED;
  *connection = std::move(c);
  *session = r.session;
  return VT_OK;
}

VT_STATUS SessionCall(VT_SESSION_REC* rec, SessionKind kind, const char* call, plist_t args,
                      Plist* result, uint64_t* connectionId) {
  std::shared_ptr<Connection> c;
  uint32_t session = 0;
  VT_STATUS st = ReadRecord(rec, kind, &c, &session);
  if (st != VT_OK) {
    if (args) plist_free(args);
    return st;
  }
  if (!args) args = plist_new_dict();
  vtproto::PutInt(args, "Session", session);
  // Set before the exchange, so the caller has the id even when the request fails.
  if (connectionId) *connectionId = c->id;
  return Exchange(*c, call, args, result);
}

static VT_STATUS SessionFromResult(VT_STATUS status, plist_t result, uint64_t connectionId,
                                   SessionKind kind, VT_SESSION_REC* rec) {
  // The result may be null when the status is an error, so it is not looked at until the status
  // has passed.
  if (status != VT_OK) return status;
  int64_t session = 0;
  if (!vtproto::GetInt(result, "Session", &session) || session < 1 || session > UINT32_MAX)
    return VT_ERR_PROTOCOL;
  WriteRecord(rec, connectionId, static_cast<uint32_t>(session), kind);
  return VT_OK;
}

VT_STATUS OpenSession(VT_HANDLE handle, SessionKind kind, const char* call, plist_t args,
                      VT_SESSION_REC* rec, VT_TICKET* ticket) {
  if (!rec) {
    if (args) plist_free(args);
    if (ticket) CompletedTicket(ticket, VT_ERR_PARAM);
    return VT_ERR_PARAM;
  }
  // Cleared first, so a failed or still pending open leaves a record that ReadRecord refuses.
  ClearRecord(rec);
  auto c = FindConnection(handle);
  if (!c) {
    if (args) plist_free(args);
    if (ticket) CompletedTicket(ticket, VT_ERR_NOT_CONNECTED);
    return VT_ERR_NOT_CONNECTED;
  }
  uint64_t id = c->id;
  if (ticket) {
    // The closure writes through rec when the answer comes, so the record's storage must outlive
    // the ticket's operation or its cancellation. It captures the connection's id, not a
    // reference, to avoid keeping the connection alive.
    return StartAsync(c, call, args, ticket, [rec, id, kind](VT_STATUS st, plist_t r) {
      return SessionFromResult(st, r, id, kind, rec);
    });
  }
  Plist result;
  VT_STATUS st = Exchange(*c, call, args, &result);
  return SessionFromResult(st, result.get(), id, kind, rec);
}

VT_STATUS CloseSession(VT_SESSION_REC* rec, SessionKind kind, const char* call) {
  Plist r;
  VT_STATUS st = SessionCall(rec, kind, call, nullptr, &r);
  // On other errors, such as a time-out, the record is kept, so the caller can still see it as
  // open.
  if (st == VT_OK || st == VT_ERR_NOT_CONNECTED) ClearRecord(rec);
  return st;
}

void PutTextArg(plist_t args, const char* key, const char* text) {
  vtproto::PutText(args, key, text ? std::string(text) : std::string());
}

static void* AllocateBlock(size_t size, bool owned) {
  // At least one byte is requested, because calloc may return null for size 0 and that would look
  // like a failure.
  return owned ? vantrel_malloc(size) : std::calloc(1, size ? size : 1);
}

size_t TextLength(const std::string& text) { return strnlen(text.c_str(), text.size()); }

char* CopyText(char* out, size_t size, const std::string& text) {
  size_t n = TextLength(text);
  // With size 4, "Letter" becomes "Let" plus a NUL and out + 4 is returned. A size of 0 would wrap
  // around in size - 1, hence the minimum of 1.
  if (n > size - 1) n = size - 1;
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
  return out + n + 1;
}

char* MakeText(const std::string& text, bool owned) {
  size_t size = TextLength(text) + 1;
  auto* p = static_cast<char*>(AllocateBlock(size, owned));
  if (p) CopyText(p, size, text);
  return p;
}

// One block holds the pointers first, for alignment, then the texts. With 8-byte pointers, {"A4",
// "A3"} needs 24 + 3 + 3 = 30 bytes, with the texts at offsets 24 and 27. An empty list still
// gives a block holding just the null terminator.
char** MakeTextArray(const std::vector<std::string>& texts, bool owned) {
  size_t head = (texts.size() + 1) * sizeof(char*);
  size_t total = head;
  for (const auto& t : texts) total += TextLength(t) + 1;
  auto* block = static_cast<char*>(AllocateBlock(total, owned));
  if (!block) return nullptr;
  auto** array = reinterpret_cast<char**>(block);
  char* cursor = block + head;
  for (size_t i = 0; i < texts.size(); ++i) {
    array[i] = cursor;
    // Uses the same length as the sizing pass above; the two must agree or the texts would run
    // past the block.
    cursor = CopyText(cursor, TextLength(texts[i]) + 1, texts[i]);
  }
  array[texts.size()] = nullptr;
  return array;
}

}  // namespace vtclient

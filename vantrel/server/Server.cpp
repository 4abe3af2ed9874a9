// The server's connections: one thread per client, one answer per request.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "VantrelProtocol.h"
#include "VyrelSim.h"

namespace vyrelsim {

using vtproto::Plist;

namespace {

// The kind a session was opened as. FindSession compares it, so an id opened with ATTR_openSession
// is turned down by a JOBM call.
enum class Kind { kAttr, kLocl, kJobm, kCldf, kColr };

// What one open session remembers between calls. Which fields matter depends on the kind: the
// locale picks texts for kLocl, while the key fields and the cursor hold the position of a kCldf
// walk.
struct Session {
  explicit Session(Kind k) : kind(k) {}
  Kind kind;
  int device = -1;
  std::string locale, encoding;
  bool cached = false;
  int keyIndex = -1;  // before the first CLDF_setNextKey
  // Kept as text rather than as a pointer into the description, because EditDescription may change
  // the keywords between two calls.
  std::optional<std::string> currentKey;
  size_t valueCursor = 0;
};

// A client cannot make the server keep more than this many sessions.
constexpr size_t kMaxSessions = 1024;

// Starts out as success with an empty dictionary, so a call with nothing to report returns
// Answer{} and a failing one changes just the status.
struct Answer {
  int status = 0;
  Plist result{plist_new_dict()};
};

// A missing argument reads as an empty string. Callers that must tell the two apart call GetText
// themselves, as LOCL_getStringWithContext does for its context.
std::string ArgText(plist_t args, const char* key) {
  std::string s;
  vtproto::GetText(args, key, &s);
  return s;
}

// Callers pass a fallback that fails their own range check, such as -1 for a device index or 0 for
// a session id, so a missing argument ends as an ordinary error status.
int64_t ArgInt(plist_t args, const char* key, int64_t fallback) {
  int64_t v = fallback;
  vtproto::GetInt(args, key, &v);
  return v;
}

// An entry for the call itself beats the "*" entry. With delayMs holding "*" = 100 and
// DEV_getTrayInfo = 500, that call waits 500 ms and the others 100. The pointer leads into the
// map, so the map must outlive it; Serve passes its own copy.
template <typename M>
auto FindFault(const M& m, const std::string& call) -> const typename M::mapped_type* {
  auto it = m.find(call);
  if (it == m.end()) it = m.find("*");
  return it == m.end() ? nullptr : &it->second;
}

bool HasFault(const std::set<std::string>& s, const std::string& call) { return s.count(call) || s.count("*"); }

}  // namespace

// Shared by the accept loop's list and the connection's own thread, so it lives until both have
// let go. The sessions need no lock of their own, since just the serving thread touches them, and
// they end with the connection.
struct Server::Client {
  int fd = -1;
  // Guards fd between Stop and the serving thread. Without it, Shutdown could act on a number that
  // was already closed and given to another connection.
  std::mutex fdMutex;
  std::atomic<bool> finished{false};
  std::map<uint32_t, Session> sessions;
  uint32_t nextSession = 1;

  // Wakes a serving thread blocked on the socket but leaves the closing to that thread. Once Serve
  // has set fd to -1 this does nothing.
  void Shutdown() {
    std::lock_guard<std::mutex> lock(fdMutex);
    if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
  }
};

// Answers one call from the description. Description lock held.
static Answer Handle(const Description& d, Server::Client& client, const std::string& call, plist_t args);

Server::Server(Description description) : description_(std::move(description)) {}

Server::~Server() { Stop(); }

// Calling it on a server that already listens succeeds and changes nothing, whatever port is
// passed. On failure listenFd_ is back at -1, so Start can be tried again.
bool Server::Start(uint16_t port, std::string* error) {
  auto fail = [&](const char* what) {
    // The message is built before close, which may overwrite errno.
    if (error) *error = std::string(what) + ": " + std::strerror(errno);
    if (listenFd_ >= 0) ::close(listenFd_);
    listenFd_ = -1;
    return false;
  };
  if (listenFd_ >= 0) return true;
  listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) return fail("socket");
  int one = 1;
  // Lets a restarted server bind the same port while old connections are still in TIME_WAIT.
  setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(listenFd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) return fail("bind");
  if (listen(listenFd_, 64) != 0) return fail("listen");
  socklen_t len = sizeof sa;
  // With port 0 the system picks the number at bind, so it has to be read back for Port().
  getsockname(listenFd_, reinterpret_cast<sockaddr*>(&sa), &len);
  port_ = ntohs(sa.sin_port);
  // Must be cleared before the thread starts, or a Start after a Stop would see the accept loop
  // end at once.
  stopping_ = false;
  acceptThread_ = std::thread([this] { AcceptLoop(); });
  return true;
}

// The order matters: raise the flag, wake sleepers, end the accept loop, then end the clients. A
// second call returns at the first line, which is also what makes the destructor harmless after an
// explicit Stop.
void Server::Stop() {
  if (listenFd_ < 0) return;
  stopping_ = true;
  {
    // A sleeper holds this mutex from testing stopping_ until it waits. Taking it here keeps the
    // notification from falling between the two, which would leave the sleeper to run out its
    // whole delay.
    std::lock_guard<std::mutex> lock(mutex_);
    wake_.notify_all();
  }
  // Joined before the list is taken, so no connection can be added behind it.
  if (acceptThread_.joinable()) acceptThread_.join();
  std::vector<std::pair<std::shared_ptr<Client>, std::thread>> clients;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The threads are moved out and joined without the lock, because Serve needs mutex_ to finish
    // a request and joining under it could deadlock.
    clients = std::move(clients_);
    clients_.clear();
  }
  for (auto& [c, t] : clients) {
    c->Shutdown();
    t.join();
  }
  ::close(listenFd_);
  listenFd_ = -1;
}

void Server::AcceptLoop() {
  // Out of descriptors or memory, accept fails while the connection still
  // waits: back off rather than spin, and try again.
  constexpr int kFirstBackoffMs = 10, kLongestBackoffMs = 1000;
  int backoffMs = kFirstBackoffMs;
  while (!stopping_) {
    pollfd p{listenFd_, POLLIN, 0};
    // Wakes at least every 100 ms so that a raised stopping_ is noticed without a connection
    // coming in.
    int n = poll(&p, 1, 100);
    if (n <= 0 || stopping_) continue;
    int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        SleepInterruptibly(backoffMs);
        // Doubles from 10 ms: 10, 20, 40 and so on to 640, then stays at 1000. A successful accept
        // sets it back to 10.
        backoffMs = std::min(backoffMs * 2, kLongestBackoffMs);
      }
      continue;
    }
    backoffMs = kFirstBackoffMs;
    ++accepted_;
    std::lock_guard<std::mutex> lock(mutex_);
    // Reaps ended connections before the limit is tested, so they don't count against
    // maxConnections. Joining under the lock is fine here: a client marks itself finished as its
    // last step and takes mutex_ no more.
    for (auto it = clients_.begin(); it != clients_.end();) {
      if (it->first->finished) {
        it->second.join();
        it = clients_.erase(it);
      } else {
        ++it;
      }
    }
    // A refused client sees its connection open and then close, since the system completed it
    // before accept. It has already been counted in accepted_.
    if (description_.faults.refuseConnections ||
        clients_.size() >= static_cast<size_t>(description_.limits.maxConnections)) {
      ::close(fd);
      continue;
    }
    int one = 1;
    // Answers are small and each client waits for its own, so they should not be held back to be
    // merged with later data.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    auto client = std::make_shared<Client>();
    client->fd = fd;
    // The lambda holds its own shared_ptr, so the Client survives being moved about or erased from
    // the list while the thread still runs.
    clients_.emplace_back(client, std::thread([this, client] { Serve(client); }));
  }
}

// True when the whole time passed, false when the server is stopping. The wait gives up mutex_
// meanwhile, so other connections go on; the caller must not hold it already.
bool Server::SleepInterruptibly(int ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  return !wake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_.load(); });
}

// What a logged request counts for: its texts and the bookkeeping around them.
static size_t LoggedBytes(const Server::Request& r) {
  constexpr size_t kPerArgument = 64;  // a map node and two string headers, about
  // For DEV_getTrayInfo with Device "0" this is sizeof r + 15 + 64 + 6 + 1. It uses sizes, not
  // capacities, so a request counts the same when it is dropped as when it was added and logBytes_
  // stays exact.
  size_t n = sizeof r + r.call.size();
  for (const auto& [key, value] : r.args) n += kPerArgument + key.size() + value.size();
  return n;
}

void Server::Log(Request request) {
  size_t bytes = LoggedBytes(request);
  size_t limit = description_.limits.requestLogBytes;
  // Drops from the front until the new request fits both the byte limit and the count. The limit
  // is read anew each time, so lowering it through EditDescription takes effect with the next
  // request.
  while (!log_.empty() && (logBytes_ + bytes > limit || log_.size() >= kMaxLogged)) {
    logBytes_ -= LoggedBytes(log_.front());
    log_.pop_front();
  }
  // A request larger than the whole log is not kept.
  if (bytes > limit) return;
  logBytes_ += bytes;
  log_.push_back(std::move(request));
}

// Runs one connection to its end on its own thread: read a frame, log it, apply the faults,
// answer, repeat. Whatever leaves the loop leads to the closing steps at the bottom, so use break,
// not return.
void Server::Serve(std::shared_ptr<Client> client) {
  vtproto::FrameReader reader;
  int fd = client->fd;
  int idleMs;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    idleMs = description_.limits.idleTimeoutMs;
  }
  // A client that sends no whole request within the idle time-out, or does
  // not take its answer within it, is closed.
  auto idleUntil = vtproto::Clock::now() + std::chrono::milliseconds(idleMs);
  while (!stopping_) {
    std::string body;
    // The reader is asked before the socket, so a request that is already buffered is answered
    // without waiting for more data.
    auto fr = reader.Next(&body);
    if (fr == vtproto::FrameReader::Result::kBad) break;
    if (fr == vtproto::FrameReader::Result::kNeedMore) {
      // Partial data does not move idleUntil; just a sent answer does. A client that trickles
      // bytes is therefore still closed on time. The receive below waits in slices of up to 100 ms
      // so that stopping_ is seen.
      if (vtproto::Clock::now() >= idleUntil) break;
      auto io = vtproto::ReceiveSome(fd, &reader,
                                     std::min(idleUntil, vtproto::Clock::now() + std::chrono::milliseconds(100)));
      if (io == vtproto::IoResult::kTimeout) continue;
      if (io != vtproto::IoResult::kOk) break;
      continue;
    }
    Plist request = vtproto::DecodeBody(body.data(), body.size());
    if (!request) break;
    plist_t callNode = plist_dict_get_item(request.get(), "Call");
    int64_t seq = 0;
    // Without a call name and a sequence number no matching answer can be formed, so the
    // connection ends instead.
    if (!callNode || plist_get_node_type(callNode) != PLIST_STRING || !vtproto::GetInt(request.get(), "Seq", &seq))
      break;
    std::string call = plist_get_string_ptr(callNode, nullptr);
    plist_t args = plist_dict_get_item(request.get(), "Args");
    if (!args || plist_get_node_type(args) != PLIST_DICT) args = nullptr;

    // A copy taken under the lock, so the delay and the sending below run without it and one
    // request sees one consistent set of faults.
    Faults faults;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      Request logged{call, {}};
      if (args) {
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(args, &it);
        for (;;) {
          // The iterator hands out an allocated copy of the key, to be freed here, while the value
          // still belongs to args. A null key marks the end.
          char* key = nullptr;
          plist_t value = nullptr;
          plist_dict_next_item(args, it, &key, &value);
          if (!key) break;
          std::string text;
          int64_t number = 0;
          // Values that are neither text nor integer are left out of the log; the call itself
          // still receives them.
          if (vtproto::NodeToText(value, &text)) logged.args[key] = text;
          else if (vtproto::NodeToInt(value, &number)) logged.args[key] = std::to_string(number);
          free(key);
        }
        free(it);
      }
      Log(std::move(logged));
      faults = description_.faults;
      // Read again for each request, so an edited time-out also reaches connections that are
      // already open.
      idleMs = description_.limits.idleTimeoutMs;
    }
    // The request is logged before the delay, so a test can see it arrive while its answer is
    // still held back.
    if (const int* ms = FindFault(faults.delayMs, call)) {
      if (!SleepInterruptibly(*ms)) break;
    }
    Answer answer;
    // Handle is skipped, so a call made to fail changes no session and its Result is an empty
    // dictionary.
    if (const int* status = FindFault(faults.fail, call)) {
      answer.status = *status;
    } else {
      Plist emptyArgs(plist_new_dict());
      // Held through Handle, which reads the description while other threads may edit it. The
      // answer owns its data, so the lock can go before encoding and sending.
      std::lock_guard<std::mutex> lock(mutex_);
      answer = Handle(description_, *client, call, args ? args : emptyArgs.get());
    }
    Plist message(plist_new_dict());
    vtproto::PutInt(message.get(), "Seq", seq);
    vtproto::PutInt(message.get(), "Status", answer.status);
    // release() hands the dictionary to message, which now frees it; answer must not be used for
    // its result after this.
    plist_dict_set_item(message.get(), "Result", answer.result.release());
    std::string frame;
    if (!vtproto::EncodeFrame(message.get(), &frame)) break;
    if (HasFault(faults.garbage, call)) {
      // A well-framed body that is no property list at all.
      std::string junk(48, '\0');
      // A fixed pattern, so each run sends the same bytes: 7, 158, 53 and so on.
      for (size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<char>((i * 151 + 7) & 0xFF);
      frame.resize(vtproto::kHeaderSize);
      // Rewrites the frame's length field, highest byte first, so that it matches the 48 bytes of
      // junk. The client then reads a complete frame and fails at decoding, not at framing.
      frame[4] = 0, frame[5] = 0, frame[6] = 0, frame[7] = static_cast<char>(junk.size());
      frame += junk;
    }
    auto sendBy = vtproto::Clock::now() + std::chrono::milliseconds(idleMs);
    // Tested after the garbage fault, so with both set the client gets half of the junk frame.
    if (HasFault(faults.closeMidAnswer, call)) {
      vtproto::SendAll(fd, frame.data(), frame.size() / 2, sendBy);
      break;
    }
    if (vtproto::SendAll(fd, frame.data(), frame.size(), sendBy) != vtproto::IoResult::kOk) break;
    // Closed after the answer has gone out, so the client still gets its status.
    if (call == "INIT_disconnectFromServer") break;
    // The idle time starts anew once the answer is sent, so a delay fault does not eat into the
    // client's time.
    idleUntil = vtproto::Clock::now() + std::chrono::milliseconds(idleMs);
  }
  std::lock_guard<std::mutex> lock(client->fdMutex);
  ::shutdown(client->fd, SHUT_RDWR);
  ::close(client->fd);
  client->fd = -1;
  // Set last: from here on the accept loop may join this thread.
  client->finished = true;
}

// Concerns new connections; those already open keep being served.
void Server::SetRefuseConnections(bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  description_.faults.refuseConnections = on;
}

// "*" is stored like a call name. Removing a named entry lets a "*" entry apply to that call
// again.
void Server::SetFailCall(const std::string& call, int status) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (status) description_.faults.fail[call] = status;
  else description_.faults.fail.erase(call);
}

void Server::SetDelayCall(const std::string& call, int ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (ms > 0) description_.faults.delayMs[call] = ms;
  else description_.faults.delayMs.erase(call);
}

void Server::SetCloseMidAnswer(const std::string& call, bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (on) description_.faults.closeMidAnswer.insert(call);
  else description_.faults.closeMidAnswer.erase(call);
}

void Server::SetGarbageAnswer(const std::string& call, bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (on) description_.faults.garbage.insert(call);
  else description_.faults.garbage.erase(call);
}

// Also drops the faults that came with the description file, and accepts connections again.
void Server::ClearFaults() {
  std::lock_guard<std::mutex> lock(mutex_);
  description_.faults = Faults{};
}

std::vector<std::string> Server::RequestLog() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> calls;
  calls.reserve(log_.size());
  for (const auto& r : log_) calls.push_back(r.call);
  return calls;
}

// Returns copies, so the caller can look through them while new requests push old ones out.
std::vector<Server::Request> Server::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return {log_.begin(), log_.end()};
}

void Server::ClearRequestLog() {
  std::lock_guard<std::mutex> lock(mutex_);
  log_.clear();
  // Must go back to 0 together with the log, or later requests would be dropped against bytes no
  // longer held.
  logBytes_ = 0;
}

void Server::EditDescription(const std::function<void(Description&)>& edit) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Runs with mutex_ held, so the function must not call methods of this server that lock it too,
  // such as SetFailCall or Requests; the mutex is not recursive and they would deadlock.
  edit(description_);
}

// ---- the calls ----

static Answer Status(int status) {
  Answer a;
  a.status = status;
  return a;
}

static Session* FindSession(Server::Client& client, plist_t args, Kind kind) {
  int64_t id = ArgInt(args, "Session", 0);
  // Checked before narrowing: 4294967297 would otherwise become 1 and reach a session the client
  // never named.
  if (id < 1 || id > UINT32_MAX) return nullptr;
  auto it = client.sessions.find(static_cast<uint32_t>(id));
  if (it == client.sessions.end() || it->second.kind != kind) return nullptr;
  return &it->second;
}

// Ids count up from 1 for each connection and a closed one is not handed out next, so a stale id
// fails instead of hitting a newer session. The limit counts open sessions, so closing some makes
// room.
static Answer Open(Server::Client& client, Session session) {
  if (client.sessions.size() >= kMaxSessions) return Status(vtproto::kStatusServer);
  uint32_t id = client.nextSession++;
  client.sessions.insert_or_assign(id, std::move(session));
  Answer a;
  vtproto::PutInt(a.result.get(), "Session", id);
  return a;
}

static Answer Close(Server::Client& client, plist_t args, Kind kind) {
  if (!FindSession(client, args, kind)) return Status(vtproto::kStatusSession);
  // The cast is sound because FindSession has already checked the range.
  client.sessions.erase(static_cast<uint32_t>(ArgInt(args, "Session", 0)));
  return Answer{};
}

// Names must match exactly; with duplicates the first device wins.
static int DeviceByName(const Description& d, const std::string& name) {
  for (size_t i = 0; i < d.devices.size(); ++i)
    if (d.devices[i].prettyName == name) return static_cast<int>(i);
  return -1;
}

static const Device* DeviceAt(const Description& d, int64_t index) {
  if (index < 0 || index >= static_cast<int64_t>(d.devices.size())) return nullptr;
  return &d.devices[static_cast<size_t>(index)];
}

static const ColorKeyword* FindKeyword(const Description& d, const std::string& keyword) {
  for (const auto& k : d.colorSettings)
    if (k.keyword == keyword) return &k;
  return nullptr;
}

static Answer Text(const char* key, const std::string& text) {
  Answer a;
  vtproto::PutText(a.result.get(), key, text);
  return a;
}

static Answer Texts(const char* key, const std::vector<std::string>& texts) {
  Answer a;
  vtproto::PutTextArray(a.result.get(), key, texts);
  return a;
}

// Tests the call names one after another; a name that matches none ends at kStatusParam. Session
// calls check the session before their other arguments, so a bad session is reported first.
static Answer Handle(const Description& d, Server::Client& client, const std::string& call, plist_t args) {
  using vtproto::kStatusNoMore;
  using vtproto::kStatusNotFound;
  using vtproto::kStatusSession;

  if (call == "INIT_connect" || call == "INIT_disconnectFromServer") return Answer{};

  if (call == "DEV_getNumDevices") {
    Answer a;
    vtproto::PutInt(a.result.get(), "Count", static_cast<int64_t>(d.devices.size()));
    return a;
  }
  if (call == "DEV_getPrettyDeviceNameList") {
    std::vector<std::string> names;
    for (const auto& dev : d.devices) names.push_back(dev.prettyName);
    return Texts("Names", names);
  }
  if (call == "DEV_getTrayInfo") {
    const Device* dev = DeviceAt(d, ArgInt(args, "Device", -1));
    if (!dev) return Status(kStatusNotFound);
    Answer a;
    plist_t trays = plist_new_array();
    for (const auto& r : dev->trayRecords) {
      plist_t t = plist_new_dict();
      vtproto::PutInt(t, "MaxCapacity", r.maxCapacity);
      vtproto::PutInt(t, "CurrentLevel", r.currentLevel);
      // Media is left out rather than sent empty, which is how the client learns that the tray has
      // no name.
      if (!r.media.empty()) vtproto::PutTextArray(t, "Media", r.media);
      plist_array_append_item(trays, t);
    }
    plist_dict_set_item(a.result.get(), "Trays", trays);
    return a;
  }
  if (call == "DEV_getMessages") {
    const Device* dev = DeviceAt(d, ArgInt(args, "Device", -1));
    if (!dev) return Status(kStatusNotFound);
    Answer a;
    if (dev->statusMessage) vtproto::PutText(a.result.get(), "Text1", *dev->statusMessage);
    if (dev->alertMessage) vtproto::PutText(a.result.get(), "Text2", *dev->alertMessage);
    return a;
  }

  if (call == "ATTR_openSession") return Open(client, Session(Kind::kAttr));
  if (call == "ATTR_closeSession") return Close(client, args, Kind::kAttr);
  if (call == "ATTR_getAttributeValues") {
    if (!FindSession(client, args, Kind::kAttr)) return Status(kStatusSession);
    const Device* dev = DeviceAt(d, ArgInt(args, "Scope", -1));
    if (!dev) return Status(kStatusNotFound);
    auto it = dev->attributes.find(ArgText(args, "Key"));
    if (it == dev->attributes.end()) return Status(kStatusNotFound);
    return Texts("Values", it->second);
  }
  if (call == "ATTR_getScopes") {
    if (!FindSession(client, args, Kind::kAttr)) return Status(kStatusSession);
    Answer a;
    plist_t scopes = plist_new_array();
    // A scope is a device index: three devices give 0, 1 and 2, the values the other ATTR calls
    // take as "Scope".
    for (size_t i = 0; i < d.devices.size(); ++i) plist_array_append_item(scopes, plist_new_uint(i));
    plist_dict_set_item(a.result.get(), "Scopes", scopes);
    return a;
  }
  if (call == "ATTR_getAttributeKeys") {
    if (!FindSession(client, args, Kind::kAttr)) return Status(kStatusSession);
    const Device* dev = DeviceAt(d, ArgInt(args, "Scope", -1));
    if (!dev) return Status(kStatusNotFound);
    std::vector<std::string> keys;
    for (const auto& [k, v] : dev->attributes) keys.push_back(k);
    return Texts("Keys", keys);
  }

  if (call == "FEAT_getFeatureList") {
    Answer a;
    std::vector<std::string> names, values;
    for (const auto& [n, v] : d.features) {
      // The two lists run in parallel: the value at a position belongs to the name at the same
      // position.
      names.push_back(n);
      values.push_back(v);
    }
    vtproto::PutTextArray(a.result.get(), "Names", names);
    vtproto::PutTextArray(a.result.get(), "Values", values);
    return a;
  }

  if (call == "LOCL_getDefaultLocale")
    return d.defaultLocale ? Text("Text", *d.defaultLocale) : Status(kStatusNotFound);
  if (call == "LOCL_getDefaultEncoding")
    return d.defaultEncoding ? Text("Text", *d.defaultEncoding) : Status(kStatusNotFound);
  if (call == "LOCL_getLocales") return Texts("List", d.locales);
  if (call == "LOCL_getEncodings") return Texts("List", d.encodings);
  if (call == "LOCL_openSession") {
    Session s(Kind::kLocl);
    s.locale = ArgText(args, "Locale");
    s.encoding = ArgText(args, "Encoding");
    return Open(client, std::move(s));
  }
  if (call == "LOCL_closeSession") return Close(client, args, Kind::kLocl);
  if (call == "LOCL_cacheStrings") {
    Session* s = FindSession(client, args, Kind::kLocl);
    if (!s) return Status(kStatusSession);
    s->cached = true;
    return Answer{};
  }
  if (call == "LOCL_getStringWithContext") {
    Session* s = FindSession(client, args, Kind::kLocl);
    if (!s) return Status(kStatusSession);
    std::string text = ArgText(args, "Text");
    std::optional<std::string> context;
    std::string c;
    // A missing context stays unset and matches just the entries without one; an empty context is
    // a different thing.
    if (vtproto::GetText(args, "Context", &c)) context = c;
    const LocalizedText* best = nullptr;
    for (const auto& e : d.localization) {
      if (e.text != text || e.context != context) continue;
      if (!e.locale.empty() && e.locale != s->locale) continue;
      // An entry for the session's own locale beats one for every locale.
      if (!best || (!e.locale.empty() && best->locale.empty())) best = &e;
    }
    return best ? Text("Text", best->value) : Status(kStatusNotFound);
  }

  if (call == "JOBM_openSession") return Open(client, Session(Kind::kJobm));
  if (call == "JOBM_closeSession") return Close(client, args, Kind::kJobm);
  if (call == "JOBM_getNumJobs") {
    if (!FindSession(client, args, Kind::kJobm)) return Status(kStatusSession);
    Answer a;
    vtproto::PutInt(a.result.get(), "Count", d.jobs);
    return a;
  }

  if (call == "CLDF_openSession" || call == "COLR_openSession") {
    int device = DeviceByName(d, ArgText(args, "Device"));
    if (device < 0) return Status(kStatusNotFound);
    Session s(call == "CLDF_openSession" ? Kind::kCldf : Kind::kColr);
    s.device = device;
    s.locale = ArgText(args, "Locale");
    return Open(client, std::move(s));
  }
  if (call == "CLDF_closeSession") return Close(client, args, Kind::kCldf);
  // Takes the remaining CLDF calls, which share the session check. CLDF_closeSession has to be
  // handled before this point.
  if (call.rfind("CLDF_", 0) == 0) {
    Session* s = FindSession(client, args, Kind::kCldf);
    if (!s) return Status(kStatusSession);
    if (call == "CLDF_setNextKey") {
      int n = static_cast<int>(d.colorSettings.size());
      // With two keywords keyIndex goes from -1 to 0, then 1, then 2, where it stays and each
      // further call answers kStatusNoMore. Each step also restarts the walk through the values.
      if (s->keyIndex < n) ++s->keyIndex;
      s->valueCursor = 0;
      if (s->keyIndex >= n) {
        s->currentKey.reset();
        return Status(kStatusNoMore);
      }
      s->currentKey = d.colorSettings[static_cast<size_t>(s->keyIndex)].keyword;
      return Answer{};
    }
    // Picks a key by name without moving keyIndex, so a later CLDF_setNextKey goes on from where
    // the walk stood.
    if (call == "CLDF_setCurrentKey") {
      std::string k = ArgText(args, "Keyword");
      // This keyword is accepted without an entry in colorSettings as long as the description
      // gives mixedMediaDefault.
      bool mixed = k == "USEMIXEDMEDIA" && d.mixedMediaDefault;
      if (!mixed && !FindKeyword(d, k)) return Status(kStatusNotFound);
      s->currentKey = k;
      s->valueCursor = 0;
      return Answer{};
    }
    if (!s->currentKey) return Status(kStatusNotFound);
    if (call == "CLDF_getCurrentKey") return Text("Keyword", *s->currentKey);
    // Null for USEMIXEDMEDIA without an entry of its own, or when an edit removed the keyword
    // after it was chosen.
    const ColorKeyword* k = FindKeyword(d, *s->currentKey);
    if (call == "CLDF_getDefaultValue") {
      if (k && k->defaultValue) return Text("Text", *k->defaultValue);
      // Used just when the keyword has no entry; an entry without a default answers
      // kStatusNotFound.
      if (!k && *s->currentKey == "USEMIXEDMEDIA" && d.mixedMediaDefault) return Text("Text", *d.mixedMediaDefault);
      return Status(kStatusNotFound);
    }
    if (call == "CLDF_getNextValue") {
      if (!k || s->valueCursor >= k->values.size()) return Status(kStatusNoMore);
      // Hands out one value per call and moves on. After the last one the cursor stays at the end
      // until a key is set again.
      return Text("Text", k->values[s->valueCursor++]);
    }
  }
  if (call == "COLR_closeSession") return Close(client, args, Kind::kColr);
  if (call == "ICCM_mapDescriptionToProfile") {
    if (!FindSession(client, args, Kind::kColr)) return Status(kStatusSession);
    std::string desc = ArgText(args, "Description");
    for (const auto& [description, id] : d.profiles)
      if (description == desc) return Text("ID", id);
    return Status(kStatusNotFound);
  }
  if (call == "ICCM_doesDeviceLinkProfileExist") {
    if (!FindSession(client, args, Kind::kColr)) return Status(kStatusSession);
    std::string source = ArgText(args, "Source"), destination = ArgText(args, "Destination");
    int64_t limit = ArgInt(args, "MaxLinks", INT32_MAX);
    int64_t seen = 0;
    for (const auto& link : d.deviceLinks) {
      // MaxLinks limits the links looked at, not the matches. With a limit of 2 the third link is
      // never compared, even if it is the one that fits; 0 or less looks at none.
      if (seen++ >= limit) break;
      if (link.source == source && link.destination == destination) return Text("Name", link.name);
    }
    return Status(kStatusNotFound);
  }
  return Status(vtproto::kStatusParam);
}

}  // namespace vyrelsim

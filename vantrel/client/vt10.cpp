// The vt10 calls: each is one request to the print server and its answer.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <thread>
#include <cstdlib>
#include <cstring>

#include "ClientCore.h"

using namespace vtclient;

namespace {

// Rejects a count that is missing, negative or above kMaxListCount, and writes *out only on
// success. A caller that zeroed its output beforehand therefore still reports 0 after a bad
// answer.
bool GetCount(plist_t r, const char* key, int32_t* out) {
  int64_t n = 0;
  if (!vtproto::GetInt(r, key, &n) || n < 0 || n > static_cast<int64_t>(kMaxListCount)) return false;
  *out = static_cast<int32_t>(n);
  return true;
}

// A host name lookup that may outlive the caller's patience: the lookup runs
// on its own thread, which keeps this state alive until it returns.
struct Lookup {
  // Guards the fields below, which the lookup thread writes and Resolve reads.
  std::mutex mutex;
  std::condition_variable done;
  // Tells an ended lookup from a wake-up without cause; ok and addresses mean something only once
  // this is true.
  bool finished = false;
  bool ok = false;
  std::vector<in_addr> addresses;
};

// IPv4 addresses of a host name, or VT_ERR_TIMEOUT when the resolver does not
// answer before the deadline.
VT_STATUS Resolve(const std::string& name, Clock::time_point deadline, std::vector<in_addr>* out) {
  // Shared between this call and the thread. When the wait times out, Resolve returns first and
  // the thread's own reference keeps the mutex and the result fields valid until it has written
  // them.
  auto lookup = std::make_shared<Lookup>();
  // Captures by value, since the detached thread may still run after Resolve has returned and its
  // locals and parameters are gone.
  std::thread([lookup, name] {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    std::vector<in_addr> found;
    bool ok = getaddrinfo(name.c_str(), nullptr, &hints, &list) == 0 && list;
    // Takes at most eight addresses, in resolver order, which is also the order OpenSocket tries
    // them in.
    for (addrinfo* a = ok ? list : nullptr; a && found.size() < 8; a = a->ai_next) {
      if (a->ai_family == AF_INET && a->ai_addrlen >= sizeof(sockaddr_in))
        found.push_back(reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr);
    }
    // The addresses were copied into found, so the resolver's list can go before the result is
    // published.
    if (list) freeaddrinfo(list);
    // Locked only now, after getaddrinfo. A waiter must get the mutex back before it can report
    // its time-out, so holding it during a slow lookup would stretch the wait past the deadline.
    std::lock_guard<std::mutex> lock(lookup->mutex);
    lookup->finished = true;
    // A lookup that succeeds without a usable IPv4 address counts as failed, so a caller that gets
    // VT_OK has at least one address to try.
    lookup->ok = ok && !found.empty();
    lookup->addresses = std::move(found);
    lookup->done.notify_all();
  }).detach();
  std::unique_lock<std::mutex> lock(lookup->mutex);
  // The predicate is tested before sleeping as well, so a lookup that ended before this line is
  // not missed.
  if (!lookup->done.wait_until(lock, deadline, [&] { return lookup->finished; })) return VT_ERR_TIMEOUT;
  if (!lookup->ok) return VT_ERR_CONNECT;
  *out = lookup->addresses;
  return VT_OK;
}

// A connected, non-blocking TCP socket to server:port within the time-out.
VT_STATUS OpenSocket(const char* server, uint16_t port, Clock::time_point deadline, int* fdOut) {
  std::vector<in_addr> addresses;
  in_addr direct{};
  if (inet_pton(AF_INET, server, &direct) == 1) {
    addresses.push_back(direct);
  } else {
    VT_STATUS st = Resolve(server, deadline, &addresses);
    if (st != VT_OK) return st;
  }
  // Holds the reason of the latest failure. If the first address times out and the second refuses,
  // the caller sees VT_ERR_CONNECT, not the time-out.
  VT_STATUS last = VT_ERR_CONNECT;
  // The addresses share one deadline instead of getting a time-out each, so a silent first address
  // can use up the time of those behind it.
  for (const auto& address : addresses) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return VT_ERR_CONNECT;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr = address;
    int rc = connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    // EINPROGRESS is the normal start of a non-blocking connect, not a failure; the outcome comes
    // later through poll.
    if (rc != 0 && errno == EINPROGRESS) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      pollfd p{fd, POLLOUT, 0};
      // A negative time-out would make poll wait without limit, so a deadline that has already
      // passed skips the call and counts as a time-out.
      int n = left > 0 ? poll(&p, 1, static_cast<int>(left)) : 0;
      if (n <= 0) {
        ::close(fd);
        last = VT_ERR_TIMEOUT;
        continue;
      }
      // A socket also turns writable when its connect fails, so poll alone proves nothing;
      // SO_ERROR holds the real outcome, 0 for connected.
      int err = 0;
      socklen_t len = sizeof err;
      getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
      rc = err == 0 ? 0 : -1;
    }
    if (rc != 0) {
      ::close(fd);
      last = VT_ERR_CONNECT;
      continue;
    }
    // Turns off the delay that gathers small writes, which would slow down short requests that
    // each wait for an answer.
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    *fdOut = fd;
    return VT_OK;
  }
  return last;
}

// Makes up to tries attempts, each a fresh socket followed by an INIT_connect exchange, and
// registers a handle only when both succeed. *handle is not touched on failure; the status of the
// last attempt is returned.
VT_STATUS Connect(const char* server, int32_t port, int32_t connectTimeout, int32_t attempts,
                  VT_HANDLE* handle) {
  if (!server || !*server || std::strlen(server) > 255) return VT_ERR_PARAM;
  // A port outside 1 to 65535, such as 0, means the one PortFromEnvironment gives.
  uint16_t p = (port >= 1 && port <= 65535) ? static_cast<uint16_t>(port) : vtproto::PortFromEnvironment();
  // Both limits are clamped instead of refused: a time-out of 0 becomes 1 second and 90 becomes
  // 60, and 9 attempts become 5.
  int seconds = connectTimeout < 1 ? 1 : (connectTimeout > 60 ? 60 : connectTimeout);
  int tries = attempts < 1 ? 1 : (attempts > 5 ? 5 : attempts);
  VT_STATUS st = VT_ERR_CONNECT;
  for (int i = 0; i < tries; ++i) {
    int fd = -1;
    // Each attempt gets its own deadline, covering lookup, connect and the first exchange. With a
    // 10 second time-out and 3 attempts the call can thus take about 30 seconds.
    auto deadline = Clock::now() + std::chrono::seconds(seconds);
    st = OpenSocket(server, p, deadline, &fd);
    if (st != VT_OK) continue;
    auto c = std::make_shared<Connection>();
    c->fd = fd;
    // Applies to the calls made later on this connection; the exchange below gets its own limit
    // from the deadline.
    c->answerTimeoutMs = DefaultAnswerTimeoutMs();
    plist_t args = plist_new_dict();
    vtproto::PutInt(args, "Version", vtproto::kProtocolVersion);
    Plist result;
    // The first exchange may use only what lookup and connect have left: after 3 of 10 seconds,
    // about 7000 ms. A spent deadline still passes 1 ms, never zero or a negative number.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    st = Exchange(*c, "INIT_connect", args, &result, left > 1 ? static_cast<int>(left) : 1);
    // A server that closes at once has turned the client away.
    if (st == VT_ERR_CONNECTION_LOST) st = VT_ERR_CONNECT;
    // Whatever the failure, the next attempt starts at once with a new socket and without a pause.
    if (st != VT_OK) continue;
    *handle = RegisterConnection(c);
    return VT_OK;
  }
  return st;
}

// Turns an answer's text array into a C list. The outputs are cleared before the status is looked
// at, so a failed call leaves null and 0. With owned the caller frees the block; otherwise it is
// handed to Retain under the connection id and kind, and the caller must not free it.
VT_STATUS TextArrayResult(VT_STATUS st, plist_t r, const char* key, bool owned, uint64_t connectionId,
                          const char* kind, char*** list, int32_t* count) {
  if (list) *list = nullptr;
  if (count) *count = 0;
  if (st != VT_OK) return st;
  std::vector<std::string> texts;
  if (!vtproto::GetTextArray(r, key, &texts, kMaxListCount)) return VT_ERR_PROTOCOL;
  char** block = MakeTextArray(texts, owned);
  if (!block) return VT_ERR_MEMORY;
  if (!owned) Retain(connectionId, kind, block);
  if (list) {
    *list = block;
  } else if (owned) {
    // Without a list pointer nobody could free an owned block later. A retained one must not be
    // freed here, since Retain already has it.
    vantrel_free(block);
  }
  if (count) *count = static_cast<int32_t>(texts.size());
  return VT_OK;
}

// Common body of the list calls that need only a handle. The call name serves twice, as the
// request name and as the kind under which the list is retained.
VT_STATUS HandleTextArray(VT_HANDLE handle, const char* call, char*** list, int32_t* count) {
  if (list) *list = nullptr;
  if (count) *count = 0;
  if (!list || !count) return VT_ERR_PARAM;
  auto c = FindConnection(handle);
  if (!c) return VT_ERR_NOT_CONNECTED;
  Plist r;
  VT_STATUS st = Exchange(*c, call, nullptr, &r);
  return TextArrayResult(st, r.get(), "List", false, c->id, call, list, count);
}

// The answer's "Text" as a framework-owned output of its kind.
VT_STATUS RetainedTextResult(VT_STATUS st, plist_t r, uint64_t connectionId, const char* kind, char** out) {
  // Leaves *out alone on failure, so callers set it to null before they come here.
  if (st != VT_OK) return st;
  std::string value;
  if (!vtproto::GetText(r, "Text", &value)) return VT_ERR_PROTOCOL;
  char* block = MakeText(value, false);
  if (!block) return VT_ERR_MEMORY;
  // From here on the text is in the hands of Retain, so the caller gets a pointer it must not pass
  // to vantrel_free.
  Retain(connectionId, kind, block);
  *out = block;
  return VT_OK;
}

// Single-text counterpart of HandleTextArray: the output is checked and cleared before the handle
// is looked up, so an unknown handle also leaves null.
VT_STATUS HandleText(VT_HANDLE handle, const char* call, char** text) {
  if (!text) return VT_ERR_PARAM;
  *text = nullptr;
  auto c = FindConnection(handle);
  if (!c) return VT_ERR_NOT_CONNECTED;
  Plist r;
  VT_STATUS st = Exchange(*c, call, nullptr, &r);
  return RetainedTextResult(st, r.get(), c->id, call, text);
}

}  // namespace

extern "C" {

VT_STATUS INIT_connect(const char* server, const char* user, const char* password, const char* domain,
                       const char* options, const char* transport, int32_t port, int32_t localPort,
                       int32_t connectTimeout, int32_t attempts, int32_t nonBlocking, VT_HANDLE* handle,
                       VT_TICKET* ticket) {
  // A non-blocking call reports its outcome only through the ticket, so it is refused without one.
  if (!handle || (nonBlocking && !ticket)) {
    if (ticket) CompletedTicket(ticket, VT_ERR_PARAM);
    return VT_ERR_PARAM;
  }
  *handle = nullptr;
  // The non-blocking form connects at once too; its ticket has then already ended.
  VT_STATUS st = Connect(server, port, connectTimeout, attempts, handle);
  // The return value now says only that the ticket was filled in. If the server cannot be reached,
  // the call returns VT_OK, the ticket carries the error and *handle stays null.
  if (nonBlocking) {
    CompletedTicket(ticket, st);
    return VT_OK;
  }
  return st;
}

// Zero or a negative time-out brings back the default instead of meaning no wait or an endless
// one.
VT_STATUS INIT_setTimeout(VT_HANDLE handle, int32_t timeoutMs, int32_t flags) {
  auto c = FindConnection(handle);
  if (!c) return VT_ERR_NOT_CONNECTED;
  std::lock_guard<std::mutex> lock(c->io);
  c->answerTimeoutMs = timeoutMs > 0 ? timeoutMs : DefaultAnswerTimeoutMs();
  return VT_OK;
}

// Asks the server nothing: it reports the broken flag as it stands, so a server that has gone away
// unnoticed still gives VT_OK.
VT_STATUS INIT_handleIsValid(VT_HANDLE handle, int32_t flags) {
  auto c = FindConnection(handle);
  if (!c) return VT_ERR_NOT_CONNECTED;
  std::lock_guard<std::mutex> lock(c->io);
  return c->broken ? VT_ERR_CONNECTION_LOST : VT_OK;
}

VT_STATUS INIT_disconnectFromServer(VT_HANDLE handle, int32_t flags) {
  // Taken out of the register first, so that the handle is no longer found while the goodbye is
  // under way and a second disconnect gets VT_ERR_NOT_CONNECTED.
  auto c = UnregisterConnection(handle);
  if (!c) return VT_ERR_NOT_CONNECTED;
  // Say goodbye so the server can drop its sessions; do not wait long for it.
  int timeout;
  {
    std::lock_guard<std::mutex> lock(c->io);
    // Waits one second at most: an answer time-out of 30000 ms becomes 1000, while one of 400
    // stays 400.
    timeout = c->answerTimeoutMs < 1000 ? c->answerTimeoutMs : 1000;
  }
  Plist r;
  // The status is ignored on purpose, as the connection is closed next whether or not the server
  // answered.
  Exchange(*c, "INIT_disconnectFromServer", nullptr, &r, timeout);
  CloseConnection(*c);
  return VT_OK;
}

void vantrel_unload(void) { Unload(); }

// Blocks come zeroed. A size of 0 is raised to 1 because calloc may answer null for an empty
// block, which callers would take for lack of memory.
void* vantrel_malloc(size_t size) { return std::calloc(1, size ? size : 1); }

// Null is allowed, and the error paths below rely on it when only one of two blocks could be made.
void vantrel_free(void* block) { std::free(block); }

VT_STATUS NB_checkTicket(VT_TICKET* ticket, float* percent, int32_t* state, VT_STATUS* result) {
  return CheckTicket(ticket, percent, state, result);
}

VT_STATUS NB_block(VT_TICKET* ticket) { return BlockTicket(ticket); }

// Shares CancelTicket with NB_destroy; the last argument is the only difference between the two.
VT_STATUS NB_cancel(VT_TICKET* ticket) { return CancelTicket(ticket, false); }

VT_STATUS NB_destroy(VT_TICKET* ticket) { return CancelTicket(ticket, true); }

VT_STATUS DEV_getNumDevices(VT_HANDLE handle, int32_t* count, int32_t flags) {
  if (!count) return VT_ERR_PARAM;
  *count = 0;
  Plist r;
  VT_STATUS st = Call(handle, "DEV_getNumDevices", nullptr, &r);
  if (st != VT_OK) return st;
  return GetCount(r.get(), "Count", count) ? VT_OK : VT_ERR_PROTOCOL;
}

// With a ticket the request is handed to StartAsync and the list is built in its completion;
// without one both happen before the return. Errors found before the request starts go to the
// ticket and the return value alike.
VT_STATUS DEV_getPrettyDeviceNameList(VT_HANDLE handle, char*** names, int32_t* count, VT_TICKET* ticket) {
  if (names) *names = nullptr;
  if (count) *count = 0;
  if (!names || !count) {
    if (ticket) CompletedTicket(ticket, VT_ERR_PARAM);
    return VT_ERR_PARAM;
  }
  auto c = FindConnection(handle);
  if (!c) {
    if (ticket) CompletedTicket(ticket, VT_ERR_NOT_CONNECTED);
    return VT_ERR_NOT_CONNECTED;
  }
  const char* call = "DEV_getPrettyDeviceNameList";
  uint64_t id = c->id;
  if (ticket) {
    // The completion writes through names and count, so both pointers must stay valid until it has
    // run. The id is copied beforehand because TextArrayResult needs it for Retain.
    return StartAsync(c, call, nullptr, ticket, [=](VT_STATUS st, plist_t r) {
      return TextArrayResult(st, r, "Names", false, id, call, names, count);
    });
  }
  Plist r;
  VT_STATUS st = Exchange(*c, call, nullptr, &r);
  return TextArrayResult(st, r.get(), "Names", false, id, call, names, count);
}

// Works in two passes: the whole answer is first checked and copied into trays, then laid out in
// one block. A malformed tray thus ends the call before anything is allocated, and a single
// vantrel_free releases the records with their media lists and texts.
VT_STATUS DEV_getTrayInfo(VT_HANDLE handle, int32_t device, VT_TRAY_RECORD*** records, int32_t* count,
                          int32_t flags) {
  if (records) *records = nullptr;
  if (count) *count = 0;
  if (!records || !count) return VT_ERR_PARAM;
  plist_t args = plist_new_dict();
  vtproto::PutInt(args, "Device", device);
  Plist r;
  VT_STATUS st = Call(handle, "DEV_getTrayInfo", args, &r);
  if (st != VT_OK) return st;

  struct Tray {
    int32_t max = 0, level = 0;
    std::vector<std::string> media;
  };
  std::vector<Tray> trays;
  plist_t array = plist_dict_get_item(r.get(), "Trays");
  if (!array || plist_get_node_type(array) != PLIST_ARRAY) return VT_ERR_PROTOCOL;
  uint32_t n = plist_array_get_size(array);
  if (n > kMaxListCount) return VT_ERR_PROTOCOL;
  for (uint32_t i = 0; i < n; ++i) {
    plist_t item = plist_array_get_item(array, i);
    if (!item || plist_get_node_type(item) != PLIST_DICT) return VT_ERR_PROTOCOL;
    Tray t;
    int64_t v = 0;
    // The server's integers arrive as 64 bits and the record fields hold 32, so a value that does
    // not fit is refused instead of cut.
    if (!vtproto::GetInt(item, "MaxCapacity", &v) || v < INT32_MIN || v > INT32_MAX) return VT_ERR_PROTOCOL;
    t.max = static_cast<int32_t>(v);
    if (!vtproto::GetInt(item, "CurrentLevel", &v) || v < INT32_MIN || v > INT32_MAX) return VT_ERR_PROTOCOL;
    t.level = static_cast<int32_t>(v);
    // Media may be absent, which leaves the list empty; if present it must be a text array within
    // the limit of 16.
    if (plist_dict_get_item(item, "Media") && !vtproto::GetTextArray(item, "Media", &t.media, 16))
      return VT_ERR_PROTOCOL;
    trays.push_back(std::move(t));
  }
  // No trays is a success with null and 0, so callers must test the count before using the
  // pointer.
  if (trays.empty()) return VT_OK;

  // One block: record pointers, records, media lists, texts.
  auto round8 = [](size_t x) { return (x + 7) & ~size_t(7); };
  size_t pointers = round8(trays.size() * sizeof(VT_TRAY_RECORD*));
  size_t stride = round8(sizeof(VT_TRAY_RECORD));
  size_t total = pointers + stride * trays.size();
  // This sum must follow the same steps as the fill loop below, or the cursor would run past the
  // block. With 8-byte pointers, two texts of length 2 need 24 bytes of list and 6 of text; 30 is
  // rounded to 32.
  for (const auto& t : trays) {
    if (t.media.empty()) continue;
    total += (t.media.size() + 1) * sizeof(char*);
    for (const auto& m : t.media) total += TextLength(m) + 1;
    total = round8(total);
  }
  auto* block = static_cast<char*>(vantrel_malloc(total));
  if (!block) return VT_ERR_MEMORY;
  auto** ptrs = reinterpret_cast<VT_TRAY_RECORD**>(block);
  // Media lists and texts start behind the last record, at an offset that is a multiple of 8
  // already.
  char* cursor = block + pointers + stride * trays.size();
  for (size_t i = 0; i < trays.size(); ++i) {
    auto* rec = reinterpret_cast<VT_TRAY_RECORD*>(block + pointers + stride * i);
    ptrs[i] = rec;
    // Tray numbers are positions in the answer counted from 1; the server's array order decides
    // them.
    rec->trayNumber = static_cast<int32_t>(i + 1);
    rec->maxCapacity = trays[i].max;
    rec->currentLevel = trays[i].level;
    rec->mediaCount = static_cast<int32_t>(trays[i].media.size());
    rec->flags = 0;
    rec->mediaInfo = nullptr;
    // Such a tray keeps a null mediaInfo and takes no room behind the records, matching the skip
    // in the size loop.
    if (trays[i].media.empty()) continue;
    auto** list = reinterpret_cast<char**>(cursor);
    // Leaves room for one pointer more than there are texts, for the closing null. The texts
    // follow directly, and CopyText returns where the next one begins.
    cursor += (trays[i].media.size() + 1) * sizeof(char*);
    for (size_t k = 0; k < trays[i].media.size(); ++k) {
      list[k] = cursor;
      cursor = CopyText(cursor, TextLength(trays[i].media[k]) + 1, trays[i].media[k]);
    }
    list[trays[i].media.size()] = nullptr;
    // The texts may end at an odd offset, so the cursor is rounded again before the next tray's
    // pointer list.
    cursor = block + round8(static_cast<size_t>(cursor - block));
    rec->mediaInfo = list;
  }
  *records = ptrs;
  *count = static_cast<int32_t>(trays.size());
  return VT_OK;
}

// Either text may be missing from the answer, which is a success with a null output; a text that
// is present but empty gives an allocated empty string. Both blocks belong to the caller.
VT_STATUS DEV_getMessages(VT_HANDLE handle, int32_t device, char** text1, char** text2, int32_t flags) {
  if (text1) *text1 = nullptr;
  if (text2) *text2 = nullptr;
  if (!text1 || !text2) return VT_ERR_PARAM;
  plist_t args = plist_new_dict();
  vtproto::PutInt(args, "Device", device);
  Plist r;
  VT_STATUS st = Call(handle, "DEV_getMessages", args, &r);
  if (st != VT_OK) return st;
  std::string a, b;
  bool hasA = plist_dict_get_item(r.get(), "Text1") != nullptr;
  bool hasB = plist_dict_get_item(r.get(), "Text2") != nullptr;
  if ((hasA && !vtproto::GetText(r.get(), "Text1", &a)) || (hasB && !vtproto::GetText(r.get(), "Text2", &b)))
    return VT_ERR_PROTOCOL;
  char* pa = hasA ? MakeText(a, true) : nullptr;
  char* pb = hasB ? MakeText(b, true) : nullptr;
  // Both copies are made before either output is set, so the caller gets both texts or none and
  // has nothing to free after an error.
  if ((hasA && !pa) || (hasB && !pb)) {
    vantrel_free(pa);
    vantrel_free(pb);
    return VT_ERR_MEMORY;
  }
  *text1 = pa;
  *text2 = pb;
  return VT_OK;
}

// The kind constant, here kAttr, goes along with the open, the close and each call of a session
// family; a new call must pass the one its session was opened with.
VT_STATUS ATTR_openSession(VT_HANDLE handle, VT_SESSION_REC* rec, VT_TICKET* ticket) {
  return OpenSession(handle, kAttr, "ATTR_openSession", nullptr, rec, ticket);
}

VT_STATUS ATTR_closeSession(VT_SESSION_REC* rec, int32_t flags) {
  return CloseSession(rec, kAttr, "ATTR_closeSession");
}

// values and aux are separate blocks, each freed by the caller. aux is optional; when asked for,
// it receives the length in bytes of the text at the same index, so "A4" and "Letter" give 2 and
// 6.
VT_STATUS ATTR_getAttributeValues(VT_SESSION_REC* rec, int32_t scope, const char* key, char*** values,
                                  int32_t** aux, int32_t* count, int32_t flags) {
  if (values) *values = nullptr;
  if (aux) *aux = nullptr;
  if (count) *count = 0;
  if (!key || !values || !count) return VT_ERR_PARAM;
  plist_t args = plist_new_dict();
  vtproto::PutInt(args, "Scope", scope);
  PutTextArg(args, "Key", key);
  Plist r;
  VT_STATUS st = SessionCall(rec, kAttr, "ATTR_getAttributeValues", args, &r);
  if (st != VT_OK) return st;
  std::vector<std::string> texts;
  if (!vtproto::GetTextArray(r.get(), "Values", &texts, kMaxListCount)) return VT_ERR_PROTOCOL;
  // An attribute without values is a success with null outputs and a count of 0.
  if (texts.empty()) return VT_OK;
  char** block = MakeTextArray(texts, true);
  int32_t* lengths = nullptr;
  if (aux) {
    lengths = static_cast<int32_t*>(vantrel_malloc(texts.size() * sizeof(int32_t)));
    // block is checked only further down, so the loop has to cope with a null one.
    if (lengths)
      for (size_t i = 0; i < texts.size(); ++i) lengths[i] = static_cast<int32_t>(std::strlen(block ? block[i] : ""));
  }
  if (!block || (aux && !lengths)) {
    vantrel_free(block);
    vantrel_free(lengths);
    return VT_ERR_MEMORY;
  }
  *values = block;
  if (aux) *aux = lengths;
  *count = static_cast<int32_t>(texts.size());
  return VT_OK;
}

VT_STATUS ATTR_getScopes(VT_SESSION_REC* rec, int32_t** scopes, int32_t* count, int32_t flags) {
  if (scopes) *scopes = nullptr;
  if (count) *count = 0;
  if (!scopes || !count) return VT_ERR_PARAM;
  Plist r;
  uint64_t id = 0;
  // Also fetches the connection id, which Retain needs below.
  VT_STATUS st = SessionCall(rec, kAttr, "ATTR_getScopes", nullptr, &r, &id);
  if (st != VT_OK) return st;
  plist_t array = plist_dict_get_item(r.get(), "Scopes");
  if (!array || plist_get_node_type(array) != PLIST_ARRAY) return VT_ERR_PROTOCOL;
  uint32_t n = plist_array_get_size(array);
  if (n > kMaxListCount) return VT_ERR_PROTOCOL;
  // The extra element keeps the size above zero, so an empty list still gives a valid pointer, and
  // a 0 follows the last scope.
  auto* block = static_cast<int32_t*>(std::calloc(n + 1, sizeof(int32_t)));
  if (!block) return VT_ERR_MEMORY;
  for (uint32_t i = 0; i < n; ++i) {
    int64_t v = 0;
    if (!vtproto::NodeToInt(plist_array_get_item(array, i), &v) || v < INT32_MIN || v > INT32_MAX) {
      // The block has not been passed to Retain yet, so this exit must free it itself.
      std::free(block);
      return VT_ERR_PROTOCOL;
    }
    block[i] = static_cast<int32_t>(v);
  }
  Retain(id, "ATTR_getScopes", block);
  *scopes = block;
  *count = static_cast<int32_t>(n);
  return VT_OK;
}

VT_STATUS ATTR_getAttributeKeys(VT_SESSION_REC* rec, int32_t scope, char*** keys, int32_t* count,
                                int32_t flags) {
  if (keys) *keys = nullptr;
  if (count) *count = 0;
  if (!keys || !count) return VT_ERR_PARAM;
  plist_t args = plist_new_dict();
  vtproto::PutInt(args, "Scope", scope);
  Plist r;
  uint64_t id = 0;
  // On failure id may still be 0, which does no harm: TextArrayResult returns on the status before
  // it uses the id.
  VT_STATUS st = SessionCall(rec, kAttr, "ATTR_getAttributeKeys", args, &r, &id);
  return TextArrayResult(st, r.get(), "Keys", false, id, "ATTR_getAttributeKeys", keys, count);
}

// names[i] belongs to values[i], so lists of different length are refused as a protocol error.
// They are two blocks, and the caller frees both.
VT_STATUS FEAT_getFeatureList(VT_HANDLE handle, char*** names, char*** values, int32_t* count, int32_t flags) {
  if (names) *names = nullptr;
  if (values) *values = nullptr;
  if (count) *count = 0;
  if (!names || !values || !count) return VT_ERR_PARAM;
  Plist r;
  VT_STATUS st = Call(handle, "FEAT_getFeatureList", nullptr, &r);
  if (st != VT_OK) return st;
  std::vector<std::string> n, v;
  if (!vtproto::GetTextArray(r.get(), "Names", &n, kMaxListCount) ||
      !vtproto::GetTextArray(r.get(), "Values", &v, kMaxListCount) || n.size() != v.size())
    return VT_ERR_PROTOCOL;
  char** bn = MakeTextArray(n, true);
  char** bv = MakeTextArray(v, true);
  if (!bn || !bv) {
    vantrel_free(bn);
    vantrel_free(bv);
    return VT_ERR_MEMORY;
  }
  *names = bn;
  *values = bv;
  *count = static_cast<int32_t>(n.size());
  return VT_OK;
}

VT_STATUS LOCL_getDefaultLocale(VT_HANDLE handle, char** text, int32_t flags) {
  return HandleText(handle, "LOCL_getDefaultLocale", text);
}

VT_STATUS LOCL_getDefaultEncoding(VT_HANDLE handle, char** text, int32_t flags) {
  return HandleText(handle, "LOCL_getDefaultEncoding", text);
}

VT_STATUS LOCL_getLocales(VT_HANDLE handle, char*** list, int32_t* count, int32_t flags) {
  return HandleTextArray(handle, "LOCL_getLocales", list, count);
}

VT_STATUS LOCL_getEncodings(VT_HANDLE handle, char*** list, int32_t* count, int32_t flags) {
  return HandleTextArray(handle, "LOCL_getEncodings", list, count);
}

VT_STATUS LOCL_openSession(VT_HANDLE handle, int32_t mode, const char* locale, const char* encoding,
                           VT_SESSION_REC* rec, VT_TICKET* ticket) {
  // The limit is 63 bytes, not characters. A longer name is refused before any request, with the
  // record cleared and the ticket, if given, completed so that a waiting caller is not left
  // hanging.
  if ((locale && std::strlen(locale) > 63) || (encoding && std::strlen(encoding) > 63)) {
    ClearRecord(rec);
    if (ticket) CompletedTicket(ticket, VT_ERR_TOO_LONG);
    return VT_ERR_TOO_LONG;
  }
  plist_t args = plist_new_dict();
  vtproto::PutInt(args, "Mode", mode);
  PutTextArg(args, "Locale", locale);
  PutTextArg(args, "Encoding", encoding);
  return OpenSession(handle, kLocl, "LOCL_openSession", args, rec, ticket);
}

VT_STATUS LOCL_closeSession(VT_SESSION_REC* rec, int32_t flags) {
  return CloseSession(rec, kLocl, "LOCL_closeSession");
}

// Only the status matters; the content of the answer is dropped when r goes out of scope.
VT_STATUS LOCL_cacheStrings(VT_SESSION_REC* rec, int32_t flags) {
  Plist r;
  return SessionCall(rec, kLocl, "LOCL_cacheStrings", nullptr, &r);
}

VT_STATUS LOCL_getStringWithContext(VT_SESSION_REC* rec, const char* context, const char* text, char** out,
                                    int32_t flags) {
  if (out) *out = nullptr;
  if (!text || !out) return VT_ERR_PARAM;
  plist_t args = plist_new_dict();
  // Context is left out of the request when null, while text is required. The resulting string is
  // retained, so the caller must not free it.
  if (context) PutTextArg(args, "Context", context);
  PutTextArg(args, "Text", text);
  Plist r;
  uint64_t id = 0;
  VT_STATUS st = SessionCall(rec, kLocl, "LOCL_getStringWithContext", args, &r, &id);
  return RetainedTextResult(st, r.get(), id, "LOCL_getStringWithContext", out);
}

VT_STATUS JOBM_openSession(VT_HANDLE handle, VT_SESSION_REC* rec, VT_TICKET* ticket) {
  return OpenSession(handle, kJobm, "JOBM_openSession", nullptr, rec, ticket);
}

VT_STATUS JOBM_closeSession(VT_SESSION_REC* rec, int32_t flags) {
  return CloseSession(rec, kJobm, "JOBM_closeSession");
}

VT_STATUS JOBM_getNumJobs(VT_SESSION_REC* rec, int32_t* count, int32_t flags) {
  if (!count) return VT_ERR_PARAM;
  *count = 0;
  Plist r;
  VT_STATUS st = SessionCall(rec, kJobm, "JOBM_getNumJobs", nullptr, &r);
  if (st != VT_OK) return st;
  int64_t n = 0;
  // Accepts up to INT32_MAX instead of kMaxListCount as GetCount does, since no list of that size
  // has to be built from the number.
  if (!vtproto::GetInt(r.get(), "Count", &n) || n < 0 || n > INT32_MAX) return VT_ERR_PROTOCOL;
  *count = static_cast<int32_t>(n);
  return VT_OK;
}

}  // extern "C"

// A scripted peer that greets properly and then answers one request with a
// crafted frame: the client must answer an error status, never crash or over-read.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <chrono>
#include <functional>
#include <future>
#include <random>
#include <thread>

#include "ServerFixture.h"
#include "VantrelProtocol.h"

namespace {

using vtproto::Plist;

// Runs client calls against a small TCP peer on the loopback interface that sends whatever bytes a
// test composes. The helpers first build frames, sound or broken, and then wrap single calls so
// that their outputs are checked along with the status. The tests feed these a table of fixed
// malformations, a frame cut off by a close, and 150 rounds of seeded random damage. A handle has
// to be disconnected before its peer is destroyed or joined, because the peer's thread may be
// reading until the client closes.
std::string Frame(plist_t message) {
  std::string f;
  EXPECT_TRUE(vtproto::EncodeFrame(message, &f));
  return f;
}

// Writes the magic and then the length, four bytes each, highest byte first: a length of 10
// becomes 00 00 00 0A. The length is taken as given, so a header can promise a size that its body
// does not have.
std::string RawHeader(uint32_t magic, uint32_t length) {
  std::string h(8, '\0');
  for (int i = 0; i < 4; ++i) {
    h[i] = static_cast<char>(magic >> (24 - 8 * i));
    h[4 + i] = static_cast<char>(length >> (24 - 8 * i));
  }
  return h;
}

// An answer envelope for `seq` with a result filled by `fill`.
std::string Answer(uint32_t seq, int64_t status, const std::function<void(plist_t)>& fill) {
  Plist m(plist_new_dict());
  vtproto::PutInt(m.get(), "Seq", seq);
  vtproto::PutInt(m.get(), "Status", status);
  plist_t r = plist_new_dict();
  if (fill) fill(r);
  // The envelope takes ownership of the result here, and both are freed together once the frame
  // has been encoded. A null `fill` leaves the result an empty dictionary, not an absent one.
  plist_dict_set_item(m.get(), "Result", r);
  return Frame(m.get());
}

// Serves one connection and one scripted reply. `reply` runs on the peer's own thread, so whatever
// it captures by reference must outlive this object. Destruction blocks until that thread has
// ended.
class ScriptedPeer {
 public:
  // `reply` makes the bytes sent for the request after the greeting.
  explicit ScriptedPeer(std::function<std::string(uint32_t seq)> reply) : reply_(std::move(reply)) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    listen(fd_, 4);
    socklen_t len = sizeof sa;
    // The port was bound as 0, which lets the system pick a free one; the number it chose is read
    // back here for Port().
    getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len);
    port_ = ntohs(sa.sin_port);
    // The thread starts last, when the socket is listening and the members it uses are set. A
    // client may connect before accept is reached, since the connection waits in the queue.
    thread_ = std::thread([this] { Run(); });
  }
  ~ScriptedPeer() {
    ::shutdown(fd_, SHUT_RDWR);
    // The shutdown before this is there to wake a thread still waiting in accept. The descriptor
    // is closed only after the join, so its number cannot be reused while the thread still holds
    // it.
    thread_.join();
    ::close(fd_);
  }
  uint16_t Port() const { return port_; }

 private:
  // Gives 0 when no whole frame arrives within five seconds.
  static uint32_t ReadSeq(int fd, vtproto::FrameReader* reader) {
    std::string body;
    bool bad = false;
    auto deadline = vtproto::Clock::now() + std::chrono::seconds(5);
    if (vtproto::ReceiveFrame(fd, reader, &body, deadline, &bad) != vtproto::IoResult::kOk) return 0;
    Plist m = vtproto::DecodeBody(body.data(), body.size());
    int64_t seq = 0;
    vtproto::GetInt(m.get(), "Seq", &seq);
    return static_cast<uint32_t>(seq);
  }
  void Run() {
    int c = accept(fd_, nullptr, nullptr);
    if (c < 0) return;
    vtproto::FrameReader reader;
    // Both sends share this deadline, fixed when the connection is accepted, so a test has about
    // five seconds from connecting to making its call.
    auto deadline = vtproto::Clock::now() + std::chrono::seconds(5);
    uint32_t hello = ReadSeq(c, &reader);
    // Echoing the request's own number with status 0 and an empty result is enough for
    // INIT_connect to succeed.
    std::string greet = Answer(hello, 0, nullptr);
    vtproto::SendAll(c, greet.data(), greet.size(), deadline);
    uint32_t seq = ReadSeq(c, &reader);
    std::string bytes = reply_(seq);
    vtproto::SendAll(c, bytes.data(), bytes.size(), deadline);
    // Hold the connection until the client is done with it.
    char sink[256];
    // Closing straight after the reply could turn an expected time-out into a lost connection.
    // Later requests, the disconnect among them, are read and dropped without an answer.
    while (recv(c, sink, sizeof sink, 0) > 0) {
    }
    ::close(c);
  }
  std::function<std::string(uint32_t)> reply_;
  int fd_ = -1;
  uint16_t port_ = 0;
  std::thread thread_;
};

VT_HANDLE ConnectTo(uint16_t port) {
  VT_HANDLE h = nullptr;
  EXPECT_EQ(VT_OK, INIT_connect("127.0.0.1", 0, 0, 0, 0, nullptr, port, -1, 5, 1, 0, &h, nullptr));
  if (h) INIT_setTimeout(h, 2000, 0);
  return h;
}

int NumDevices(VT_HANDLE h) {
  // The 99 is a marker: on failure the call must have overwritten it with 0. On success the
  // comparison holds by itself, and the value is not judged.
  int32_t n = 99;
  int st = DEV_getNumDevices(h, &n, 0);
  EXPECT_EQ(st == VT_OK ? n : 0, n);
  return st;
}

int PrettyNames(VT_HANDLE h) {
  // An address no list can have, so a call that fails without setting its output to null is
  // noticed.
  char** names = reinterpret_cast<char**>(1);
  int32_t n = 99;
  int st = DEV_getPrettyDeviceNameList(h, &names, &n, nullptr);
  if (st != VT_OK) {
    EXPECT_EQ(nullptr, names);
    EXPECT_EQ(0, n);
  } else {
    for (int i = 0; i < n; ++i) EXPECT_NE(nullptr, names[i]);
  }
  return st;
}

int Features(VT_HANDLE h) {
  char **n = nullptr, **v = nullptr;
  int32_t c = 0;
  int st = FEAT_getFeatureList(h, &n, &v, &c, 0);
  vantrel_free(n);
  vantrel_free(v);
  return st;
}

int Trays(VT_HANDLE h) {
  VT_TRAY_RECORD** r = nullptr;
  int32_t c = 0;
  int st = DEV_getTrayInfo(h, 0, &r, &c, 0);
  for (int i = 0; i < c; ++i) {
    // A tray may have no media list, but a list that is present must hold at least one entry.
    if (r[i]->mediaInfo) {
      EXPECT_NE(nullptr, r[i]->mediaInfo[0]);
    }
  }
  vantrel_free(r);
  return st;
}

int OpenAttr(VT_HANDLE h) {
  VT_SESSION_REC rec{};
  int st = ATTR_openSession(h, &rec, nullptr);
  if (st != VT_OK) {
    // A failed open must not leave a record that passes for an open session, so closing it has to
    // be refused.
    EXPECT_EQ(VT_ERR_SESSION, ATTR_closeSession(&rec, 0));
  }
  return st;
}

auto Texts(const char* key, size_t n) {
  // The lambda copies the `key` pointer, not the text, so the key must be a literal or otherwise
  // outlive it. Texts("Names", 3) fills in the list x, x, x.
  return [=](plist_t r) { vtproto::PutTextArray(r, key, std::vector<std::string>(n, "x")); };
}

TEST(MalformedAnswerTest, EveryMalformedAnswerIsAnErrorStatus) {
  // `reply` is given the number of the request, so that a case can answer it correctly and be
  // wrong in just one other respect.
  struct Case {
    const char* what;
    std::function<std::string(uint32_t)> reply;
    std::function<int(VT_HANDLE)> call;
    int expected;
  } cases[] = {
      {"bad magic", [](uint32_t) { return RawHeader(0x12345678, 10) + std::string(10, 'x'); }, NumDevices, VT_ERR_PROTOCOL},
      {"huge length", [](uint32_t) { return RawHeader(vtproto::kFrameMagic, 0x7fffffff); }, NumDevices, VT_ERR_PROTOCOL},
      {"length above the maximum", [](uint32_t) { return RawHeader(vtproto::kFrameMagic, vtproto::kMaxMessageSize + 1); },
       NumDevices, VT_ERR_PROTOCOL},
      {"zero length", [](uint32_t) { return RawHeader(vtproto::kFrameMagic, 0); }, NumDevices, VT_ERR_PROTOCOL},
      {"truncated then closed",
       [](uint32_t s) { return Answer(s, 0, [](plist_t r) { vtproto::PutInt(r, "Count", 1); }).substr(0, 20); },
       NumDevices, VT_ERR_TIMEOUT},
      {"body no property list", [](uint32_t) { return RawHeader(vtproto::kFrameMagic, 12) + "bplist00zzzz"; }, NumDevices,
       VT_ERR_PROTOCOL},
      {"body an array",
       [](uint32_t) {
         Plist a(plist_new_array());
         return Frame(a.get());
       },
       NumDevices, VT_ERR_PROTOCOL},
      {"answer to another request", [](uint32_t s) { return Answer(s + 5, 0, nullptr); }, NumDevices, VT_ERR_PROTOCOL},
      {"status beyond 16 bits", [](uint32_t s) { return Answer(s, 100000, nullptr); }, NumDevices, VT_ERR_PROTOCOL},
      {"status a string",
       [](uint32_t s) {
         // Built by hand because Answer can only write an integer status.
         Plist m(plist_new_dict());
         vtproto::PutInt(m.get(), "Seq", s);
         plist_dict_set_item(m.get(), "Status", plist_new_string("0"));
         return Frame(m.get());
       },
       NumDevices, VT_ERR_PROTOCOL},
      {"result an array",
       [](uint32_t s) {
         Plist m(plist_new_dict());
         vtproto::PutInt(m.get(), "Seq", s);
         vtproto::PutInt(m.get(), "Status", 0);
         plist_dict_set_item(m.get(), "Result", plist_new_array());
         return Frame(m.get());
       },
       NumDevices, VT_ERR_PROTOCOL},
      {"count missing", [](uint32_t s) { return Answer(s, 0, nullptr); }, NumDevices, VT_ERR_PROTOCOL},
      {"count negative", [](uint32_t s) { return Answer(s, 0, [](plist_t r) { vtproto::PutInt(r, "Count", -1); }); },
       NumDevices, VT_ERR_PROTOCOL},
      {"count huge", [](uint32_t s) { return Answer(s, 0, [](plist_t r) { vtproto::PutInt(r, "Count", 1ll << 40); }); },
       NumDevices, VT_ERR_PROTOCOL},
      {"names not a list",
       [](uint32_t s) { return Answer(s, 0, [](plist_t r) { vtproto::PutText(r, "Names", "one"); }); }, PrettyNames,
       VT_ERR_PROTOCOL},
      {"a name not a text",
       [](uint32_t s) {
         return Answer(s, 0, [](plist_t r) {
           plist_t a = plist_new_array();
           plist_array_append_item(a, plist_new_uint(7));
           plist_dict_set_item(r, "Names", a);
         });
       },
       PrettyNames, VT_ERR_PROTOCOL},
      {"more names than any server has", [](uint32_t s) { return Answer(s, 0, Texts("Names", 4097)); }, PrettyNames,
       VT_ERR_PROTOCOL},
      {"names with embedded zeros",
       [](uint32_t s) {
         // The explicit length 5 keeps the zero byte and the text after it; the bare literal would
         // end at "ab". This is the one case in the table that is expected to succeed.
         return Answer(s, 0, [](plist_t r) { vtproto::PutTextArray(r, "Names", {std::string("ab\0cd", 5)}); });
       },
       PrettyNames, VT_OK},
      {"feature names and values of different lengths",
       [](uint32_t s) {
         // The caller gets a single count for both lists, so with three names and two values it
         // would read past the end of the values.
         return Answer(s, 0, [](plist_t r) {
           Texts("Names", 3)(r);
           Texts("Values", 2)(r);
         });
       },
       Features, VT_ERR_PROTOCOL},
      {"tray without capacity",
       [](uint32_t s) {
         return Answer(s, 0, [](plist_t r) {
           plist_t a = plist_new_array();
           plist_t t = plist_new_dict();
           vtproto::PutInt(t, "CurrentLevel", 1);
           plist_array_append_item(a, t);
           plist_dict_set_item(r, "Trays", a);
         });
       },
       Trays, VT_ERR_PROTOCOL},
      {"tray capacity beyond 32 bits",
       [](uint32_t s) {
         return Answer(s, 0, [](plist_t r) {
           plist_t a = plist_new_array();
           plist_t t = plist_new_dict();
           vtproto::PutInt(t, "CurrentLevel", 1);
           // 1ll << 33 is 8589934592, whose low 32 bits are all zero. Simply narrowed, it would
           // pass as a plausible capacity of 0.
           vtproto::PutInt(t, "MaxCapacity", 1ll << 33);
           plist_array_append_item(a, t);
           plist_dict_set_item(r, "Trays", a);
         });
       },
       Trays, VT_ERR_PROTOCOL},
      {"tray media list too long",
       [](uint32_t s) {
         return Answer(s, 0, [](plist_t r) {
           plist_t a = plist_new_array();
           plist_t t = plist_new_dict();
           vtproto::PutInt(t, "CurrentLevel", 1);
           vtproto::PutInt(t, "MaxCapacity", 1);
           // Level and capacity are valid here, which leaves the 17 entries as the only ground for
           // refusal.
           Texts("Media", 17)(t);
           plist_array_append_item(a, t);
           plist_dict_set_item(r, "Trays", a);
         });
       },
       Trays, VT_ERR_PROTOCOL},
      {"a good answer hiding a deeply nested value",
       [](uint32_t s) {
         return Answer(s, 0, [](plist_t r) {
           vtproto::PutInt(r, "Count", 1);
           plist_t inner = plist_new_uint(1);
           // Builds from the inside out: each pass puts the value so far into a new array, which
           // then owns it, until the number 1 lies under 64 arrays. The valid Count beside it
           // would satisfy the call on its own.
           for (int i = 0; i < 64; ++i) {
             plist_t a = plist_new_array();
             plist_array_append_item(a, inner);
             inner = a;
           }
           plist_dict_set_item(r, "Extra", inner);
         });
       },
       NumDevices, VT_ERR_PROTOCOL},
      {"session number zero",
       [](uint32_t s) { return Answer(s, 0, [](plist_t r) { vtproto::PutInt(r, "Session", 0); }); }, OpenAttr,
       VT_ERR_PROTOCOL},
  };
  for (const auto& c : cases) {
    ScriptedPeer peer(c.reply);
    VT_HANDLE h = ConnectTo(peer.Port());
    // The peer sends the first 20 bytes and then keeps the connection open, so the client waits
    // for the rest until its time-out. The shorter limit saves the case from taking the full two
    // seconds.
    if (std::string(c.what) == "truncated then closed") INIT_setTimeout(h, 200, 0);
    EXPECT_EQ(c.expected, c.call(h)) << c.what;
    // The peer stays silent after its one reply, so a disconnect that waits for an answer is held
    // to 100 ms.
    INIT_setTimeout(h, 100, 0);
    INIT_disconnectFromServer(h, 0);
  }
  vantrel_unload();
}

TEST(MalformedAnswerTest, AFrameCutShortByACloseIsALostConnection) {
  // The peer answers half a frame and hangs up.
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  listen(fd, 1);
  socklen_t len = sizeof sa;
  getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
  // ScriptedPeer holds its connection open after replying, so this test needs a thread of its own
  // that closes instead.
  std::thread peer([fd] {
    int c = accept(fd, nullptr, nullptr);
    vtproto::FrameReader reader;
    std::string body;
    bool bad;
    auto deadline = vtproto::Clock::now() + std::chrono::seconds(5);
    vtproto::ReceiveFrame(c, &reader, &body, deadline, &bad);
    // The numbers 1 here and 2 below are fixed, which relies on the client counting its requests
    // from 1 on a new connection.
    std::string greet = Answer(1, 0, nullptr);
    vtproto::SendAll(c, greet.data(), greet.size(), deadline);
    vtproto::ReceiveFrame(c, &reader, &body, deadline, &bad);
    std::string half = Answer(2, 0, Texts("Names", 10));
    // The half still contains the whole header with the full length, so the client knows that
    // bytes are missing when the close arrives.
    half.resize(half.size() / 2);
    vtproto::SendAll(c, half.data(), half.size(), deadline);
    ::close(c);
  });
  VT_HANDLE h = ConnectTo(ntohs(sa.sin_port));
  EXPECT_EQ(VT_ERR_CONNECTION_LOST, PrettyNames(h));
  EXPECT_EQ(VT_ERR_CONNECTION_LOST, NumDevices(h));  // the stream stays broken
  INIT_disconnectFromServer(h, 0);
  peer.join();
  ::close(fd);
  vantrel_unload();
}

// How a damaged frame reads as the answer to `seq`: its status, or -1 when
// its envelope is no longer an answer to that request.
int EnvelopeStatus(const std::string& frame, uint32_t seq) {
  Plist root = vtproto::DecodeBody(frame.data() + vtproto::kHeaderSize, frame.size() - vtproto::kHeaderSize);
  int64_t s = 0, st = 0;
  // The order matters: a body that does not decode is caught before its fields are read. The
  // number is compared in 64 bits, so one that matches only in its low 32 bits does not count.
  if (!root || !vtproto::GetInt(root.get(), "Seq", &s) || s != seq || !vtproto::GetInt(root.get(), "Status", &st) ||
      st < INT16_MIN || st > INT16_MAX)
    return -1;
  plist_t result = plist_dict_get_item(root.get(), "Result");
  // A missing result still leaves a usable envelope; only one of another type spoils it.
  if (result && plist_get_node_type(result) != PLIST_DICT) return -1;
  return static_cast<int>(st);
}

// Damaged copies of a good answer, bytes flipped within the body. The call
// never waits (the frame is whole) and its outputs are null unless it
// succeeds. A damaged envelope is VT_ERR_PROTOCOL and closes the connection;
// an intact one answers its own status, or success with well-formed outputs,
// or VT_ERR_PROTOCOL for a result it cannot use, and the connection goes on.
TEST(MalformedAnswerTest, DamagedAnswersNeverCrash) {
  // The fixed seed makes the standard generator yield the same flip counts and damage seeds on
  // every run, so a failing round can be repeated.
  std::mt19937 random(1234);
  int succeeded = 0, closed = 0;
  for (int round = 0; round < 150; ++round) {
    uint32_t flips = 1 + random() % 6;
    uint32_t seed = random();
    // Carries the damaged frame from the peer's thread to the test. It is declared before the peer
    // and so destroyed after it, when the thread that refers to it has been joined.
    std::promise<std::pair<uint32_t, std::string>> sent;
    ScriptedPeer peer([&sent, flips, seed](uint32_t s) {
      std::string f = Answer(s, 0, [](plist_t r) {
        vtproto::PutTextArray(r, "Names", {"Press A", "Press B", "Press C"});
      });
      std::mt19937 damage(seed);
      // Positions start after the header, so the announced length stays true. The mask runs from 1
      // to 255 and is never 0, so each flip changes its byte, though two flips on the same byte
      // can cancel out.
      for (uint32_t i = 0; i < flips; ++i)
        f[vtproto::kHeaderSize + damage() % (f.size() - vtproto::kHeaderSize)] ^= static_cast<char>(1 + damage() % 255);
      sent.set_value({s, f});
      return f;
    });
    VT_HANDLE h = ConnectTo(peer.Port());
    INIT_setTimeout(h, 2000, 0);
    char** names = reinterpret_cast<char**>(1);
    int32_t n = 99;
    auto start = std::chrono::steady_clock::now();
    int st = DEV_getPrettyDeviceNameList(h, &names, &n, nullptr);
    // The limit is half the client's time-out, so a call that returned only by timing out would
    // fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000)) << "round " << round;
    auto [seq, frame] = sent.get_future().get();
    int envelope = EnvelopeStatus(frame, seq);
    if (st == VT_OK) {
      ++succeeded;
      ASSERT_NE(nullptr, names) << "round " << round;
      ASSERT_GE(n, 0);
      for (int i = 0; i < n; ++i) ASSERT_NE(nullptr, names[i]) << "round " << round;
      // The list has one entry beyond the count, a null that ends it.
      EXPECT_EQ(nullptr, names[n]) << "round " << round;
    } else {
      EXPECT_EQ(nullptr, names) << "round " << round;
      EXPECT_EQ(0, n) << "round " << round;
    }
    if (envelope < 0) {
      ++closed;
      EXPECT_EQ(VT_ERR_PROTOCOL, st) << "round " << round;
      int32_t count = 0;
      EXPECT_EQ(VT_ERR_CONNECTION_LOST, DEV_getNumDevices(h, &count, 0)) << "round " << round;
    } else {
      if (envelope != VT_OK) {
        EXPECT_EQ(envelope, st) << "round " << round;
      } else {
        // Damage within the text of a name can still leave a usable list, while a changed "Names"
        // key leaves none, so either outcome is accepted.
        EXPECT_TRUE(st == VT_OK || st == VT_ERR_PROTOCOL) << "round " << round << ": " << st;
      }
      EXPECT_EQ(VT_OK, INIT_handleIsValid(h, 0)) << "round " << round;
    }
    INIT_setTimeout(h, 50, 0);
    INIT_disconnectFromServer(h, 0);
  }
  // The damage reached both ends of the table.
  EXPECT_GT(succeeded, 0);
  EXPECT_GT(closed, 0);
  vantrel_unload();
}

}  // namespace

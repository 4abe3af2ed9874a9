// Frames nested deeper than any message are refused before they are decoded,
// by the client and by the server alike.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ServerFixture.h"
#include "VantrelProtocol.h"

namespace {

using vtproto::Plist;

// A binary property list written object by object, so that a test can
// give it shapes a writer would not: shared containers, cycles, stray
// references, tens of thousands of levels.
struct RawList {
  struct Object {
    bool container = false;
    std::vector<uint32_t> refs;
    bool dict = false;  // refs: the keys, then the values
  };
  std::vector<Object> objects;
  uint32_t top = 0;

  uint32_t Scalar() {
    objects.push_back({});
    return static_cast<uint32_t>(objects.size() - 1);
  }
  uint32_t Array(std::vector<uint32_t> refs) {
    objects.push_back({true, std::move(refs)});
    return static_cast<uint32_t>(objects.size() - 1);
  }
  uint32_t Dict(uint32_t key, uint32_t value) {
    objects.push_back({true, {key, value}, true});
    return static_cast<uint32_t>(objects.size() - 1);
  }
  // Arrays each holding the next, `levels` of them above a scalar.
  uint32_t Chain(int levels) {
    uint32_t below = Scalar();
    for (int i = 0; i < levels; ++i) below = Array({below});
    return below;
  }

  std::string Bytes() const {
    const size_t refSize = objects.size() > 0xFFFF ? 4 : 2;
    auto put = [](std::string* out, uint64_t v, size_t size) {
      for (size_t i = size; i-- > 0;) out->push_back(static_cast<char>(v >> (8 * i)));
    };
    std::string out = "bplist00";
    std::vector<uint64_t> offsets;
    for (const Object& o : objects) {
      offsets.push_back(out.size());
      if (!o.container) {
        out += "\x51k";  // the text "k"
        continue;
      }
      size_t count = o.dict ? o.refs.size() / 2 : o.refs.size();
      if (count < 15) {
        out += static_cast<char>((o.dict ? 0xD0 : 0xA0) | count);
      } else {
        out += o.dict ? '\xDF' : '\xAF';
        out += '\x12';
        put(&out, count, 4);
      }
      for (uint32_t r : o.refs) put(&out, r, refSize);
    }
    uint64_t table = out.size();
    for (uint64_t o : offsets) put(&out, o, 4);
    out.append(6, '\0');
    out += '\x04';
    out += static_cast<char>(refSize);
    put(&out, objects.size(), 8);
    put(&out, top, 8);
    put(&out, table, 8);
    return out;
  }
};

TEST(NestingTest, GraphsAreMeasuredByTheirDeepestPath) {
  struct Case {
    const char* what;
    std::function<void(RawList&)> build;
    bool within;
  } cases[] = {
      {"as deep as the deepest message", [](RawList& l) { l.top = l.Chain(vtproto::kMaxNesting); }, true},
      {"one level deeper", [](RawList& l) { l.top = l.Chain(vtproto::kMaxNesting + 1); }, false},
      {"wide but shallow",
       [](RawList& l) {
         std::vector<uint32_t> refs;
         for (int i = 0; i < 3000; ++i) refs.push_back(l.Chain(2));
         l.top = l.Array(refs);
       },
       true},
      {"a container holding itself",
       [](RawList& l) {
         l.Scalar();
         l.objects[0] = {true, {0}};
       },
       false},
      {"a reference past the last object", [](RawList& l) { l.top = l.Array({7}); }, false},
      // The shared chain fits where it is met first and is too deep where it
      // is met again: its depth must count at every place it is used.
      {"a shared container met again further down",
       [](RawList& l) {
         uint32_t shared = l.Chain(3);
         uint32_t deeper = l.Array({l.Array({shared})});
         l.top = l.Array({shared, deeper});
       },
       false},
      {"a shared container met again at the same depth",
       [](RawList& l) {
         uint32_t shared = l.Chain(3);
         l.top = l.Array({shared, l.Array({shared}), shared});
       },
       true},
  };
  for (const Case& c : cases) {
    RawList list;
    c.build(list);
    std::string bytes = list.Bytes();
    EXPECT_EQ(c.within, vtproto::NestingWithin(bytes.data(), bytes.size(), vtproto::kMaxNesting)) << c.what;
  }
}

TEST(NestingTest, AFrameOfTensOfThousandsOfLevelsIsRefusedUndecoded) {
  // A dictionary, as every message is, holding 35,000 levels of arrays.
  RawList list;
  uint32_t key = list.Scalar();
  list.top = list.Dict(key, list.Chain(35000));
  std::string bytes = list.Bytes();
  ASSERT_GT(bytes.size(), 200u * 1024);
  ASSERT_LE(bytes.size(), vtproto::kMaxMessageSize);
  EXPECT_FALSE(vtproto::NestingWithin(bytes.data(), bytes.size(), vtproto::kMaxNesting));
  EXPECT_EQ(nullptr, vtproto::DecodeBody(bytes.data(), bytes.size()));
}

// A dictionary holding `levels` arrays, each within the one before.
plist_t Nested(int levels) {
  plist_t inner = plist_new_uint(1);
  for (int i = 0; i < levels; ++i) {
    plist_t a = plist_new_array();
    plist_array_append_item(a, inner);
    inner = a;
  }
  return inner;
}

TEST(NestingTest, TheDeepestMessagesOfTheProtocolStillDecode) {
  // An answer carrying trays with media lists nests as deep as any message.
  Plist answer(plist_new_dict());
  vtproto::PutInt(answer.get(), "Seq", 1);
  vtproto::PutInt(answer.get(), "Status", 0);
  plist_t result = plist_new_dict();
  plist_t trays = plist_new_array();
  plist_t tray = plist_new_dict();
  vtproto::PutTextArray(tray, "Media", {"A4", "Plain"});
  plist_array_append_item(trays, tray);
  plist_dict_set_item(result, "Trays", trays);
  plist_dict_set_item(answer.get(), "Result", result);
  std::string frame;
  ASSERT_TRUE(vtproto::EncodeFrame(answer.get(), &frame));
  EXPECT_NE(nullptr, vtproto::DecodeBody(frame.data() + vtproto::kHeaderSize, frame.size() - vtproto::kHeaderSize));

  // The same answer with one more level inside is refused.
  plist_dict_set_item(tray, "Media", Nested(2));
  ASSERT_TRUE(vtproto::EncodeFrame(answer.get(), &frame));
  EXPECT_EQ(nullptr, vtproto::DecodeBody(frame.data() + vtproto::kHeaderSize, frame.size() - vtproto::kHeaderSize));
}

class ServerNestingTest : public ServerTest {};

TEST_F(ServerNestingTest, TheServerHangsUpOnADeeplyNestedRequest) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(server->Port());
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(0, connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa));
  // A well-formed request whose arguments hide a deep value.
  Plist request(plist_new_dict());
  plist_dict_set_item(request.get(), "Call", plist_new_string("DEV_getNumDevices"));
  vtproto::PutInt(request.get(), "Seq", 1);
  plist_t args = plist_new_dict();
  plist_dict_set_item(args, "Extra", Nested(64));
  plist_dict_set_item(request.get(), "Args", args);
  std::string frame;
  ASSERT_TRUE(vtproto::EncodeFrame(request.get(), &frame));
  auto deadline = vtproto::Clock::now() + std::chrono::seconds(5);
  ASSERT_EQ(vtproto::IoResult::kOk, vtproto::SendAll(fd, frame.data(), frame.size(), deadline));
  vtproto::FrameReader reader;
  std::string body;
  bool bad = false;
  EXPECT_EQ(vtproto::IoResult::kClosed, vtproto::ReceiveFrame(fd, &reader, &body, deadline, &bad));
  ::close(fd);
  EXPECT_EQ(std::vector<std::string>{}, server->RequestLog());
}

}  // namespace

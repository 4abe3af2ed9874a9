/*
 * Exercises a linked list that deletes its own elements, IPv4 host lookup, and a bounded text
 * copy. The list test hands over heap elements whose destructors log their ids, so the log shows
 * both who deletes and in which order. The lookup and copy tests fill their output with a known
 * pattern before many of the calls, so that what a call wrote, cleared or left alone can be told
 * from old contents.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "HostAddress.h"
#include "PtrLinkList.h"
#include "QDXText.h"

namespace {

// Null turns the logging off. It points at a vector local to the test, so it must be reset before
// that vector goes out of scope.
std::vector<int>* gDestroyed = nullptr;

class Item : public LinkElement_Dual {
 public:
  explicit Item(int id) : mId(id) {}
  ~Item() override {
    if (gDestroyed) gDestroyed->push_back(mId);
  }
  int mId;
};

}  // namespace

TEST(PtrLinkList, AppendLinksIndexAndDeleteHeadToTail) {
  std::vector<int> destroyed;
  gDestroyed = &destroyed;
  {
    auto* a = new Item(1);
    PtrLinkList list(a);
    EXPECT_EQ(list.first(), a);
    EXPECT_EQ(list.count(), 1);
    EXPECT_FALSE(list.add(nullptr));
    EXPECT_EQ(list.count(), 1);
    auto* b = new Item(2);
    auto* c = new Item(3);
    EXPECT_TRUE(list.add(b));
    EXPECT_TRUE(list.add(c));
    EXPECT_EQ(a->next(), b);
    EXPECT_EQ(c->prev(), b);
    EXPECT_EQ(a->prev(), nullptr);
    EXPECT_EQ(c->next(), nullptr);
    EXPECT_EQ(list.index(0), a);
    EXPECT_EQ(list.index(2), c);
    // With three elements the valid indexes are 0 to 2; the count itself and anything beyond give
    // null.
    EXPECT_EQ(list.index(3), nullptr);
    EXPECT_EQ(list.index(4), nullptr);

    LinkElementDualIterator it(list);
    ++it;
    ++it;
    // Starting at element 1, the third step runs off element 3. From there neither a further step
    // nor a step back returns to the list.
    ++it;
    EXPECT_EQ(it.current(), nullptr);
    ++it;
    --it;
    EXPECT_EQ(it.current(), nullptr);
  }
  EXPECT_EQ(destroyed, (std::vector<int>{1, 2, 3}));
  gDestroyed = nullptr;

  destroyed.clear();
  gDestroyed = &destroyed;
  {
    PtrLinkList list(new Item(4));
    list.add(new Item(5));
    list.clear();
    EXPECT_EQ(destroyed, (std::vector<int>{4, 5}));
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.first(), nullptr);
    // A cleared list can be filled again: 6 becomes the head, with no link back to the deleted 5.
    auto* f = new Item(6);
    EXPECT_TRUE(list.add(f));
    EXPECT_EQ(list.first(), f);
    EXPECT_EQ(f->prev(), nullptr);
  }
  // 4 and 5 appear once, so the list's destructor deleted just the element added after the clear.
  EXPECT_EQ(destroyed, (std::vector<int>{4, 5, 6}));
  gDestroyed = nullptr;

  PtrLinkList empty;
  EXPECT_EQ(empty.index(0), nullptr);
  EXPECT_EQ(empty.first(), nullptr);
}

TEST(HostAddress, DottedAddressesNamesAndFailures) {
  char text[16];
  std::memset(text, 'x', sizeof text);
  EXPECT_TRUE(ResolveHostToAddrString("192.168.1.20", text));
  EXPECT_STREQ(text, "192.168.1.20");

  EXPECT_EQ(InetToAddr("255.255.255.255"), 0xFFFFFFFFu);
  EXPECT_EQ(InetToAddr("not an address"), 0xFFFFFFFFu);

  sockaddr_in record;
  EXPECT_EQ(LookupHostAddress(nullptr, &record), 22);
  EXPECT_EQ(LookupHostAddress("localhost", nullptr), 22);

  EXPECT_EQ(LookupHostAddress("localhost", &record), 0);
  EXPECT_EQ(record.sin_family, AF_INET);
  EXPECT_EQ(record.sin_port, 0);
  // Compares the top byte after conversion to host order, so any 127.x.x.x address passes.
  EXPECT_EQ(ntohl(record.sin_addr.s_addr) >> 24, 127u);

  std::memset(text, 0, sizeof text);
  EXPECT_EQ(LookupHostAddress("no-such-host.invalid", &record), 65);
  EXPECT_EQ(record.sin_family, 0);
  EXPECT_FALSE(ResolveHostToAddrString("no-such-host.invalid", text));
  EXPECT_EQ(text[0], '\0');

  // Text no resolver can answer: each fails cleanly and leaves the record cleared.
  const std::string tooLong(4096, 'a');
  for (const char* bad : {"", " ", tooLong.c_str(), "host\nname", "a..b"}) {
    // The fill ensures that the zeros checked below were written by the failing call.
    std::memset(&record, 0x5a, sizeof record);
    EXPECT_EQ(LookupHostAddress(bad, &record), 65) << '"' << bad << '"';
    EXPECT_EQ(record.sin_family, 0);
    EXPECT_EQ(record.sin_addr.s_addr, 0u);
  }

  uint32_t address = 0;
  EXPECT_TRUE(ResolveHostToAddr("10.0.0.1", &address));
  // The address comes back in network byte order, as inet_addr gives it.
  EXPECT_EQ(address, inet_addr("10.0.0.1"));
}

TEST(QDXText, BoundedCopiesNeverPassTheBufferAndAlwaysTerminate) {
  struct Case {
    const char* text;
    size_t size;
    size_t length;  // most bytes taken from the text
    const char* want;
    size_t copied;
  } cases[] = {
      {"vyrel.example.com", 6, SIZE_MAX, "vyrel", 5},  // cut to one short of the size
      {"vyrel", 6, SIZE_MAX, "vyrel", 5},              // just fits
      {"vyrel", 12, 3, "vyr", 3},                      // a counted text
      {"", 8, SIZE_MAX, "", 0},
      {nullptr, 8, SIZE_MAX, "", 0},                   // no text gives the empty text
      {"abc", 1, SIZE_MAX, "", 0},                     // room for the zero only
  };
  for (const Case& c : cases) {
    char buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(qdxtext::CopyBounded(buffer, c.size, c.text, c.length), c.copied) << c.want;
    EXPECT_STREQ(buffer, c.want);
    // The largest size is 12 and the buffer holds 16, so this index stays inside it.
    EXPECT_EQ(buffer[c.size], '#') << "wrote past the buffer for " << c.want;
  }
  char untouched[4] = "xyz";
  // Size 0 has no room even for the terminator, so nothing is written.
  EXPECT_EQ(qdxtext::CopyBounded(untouched, 0, "abc"), 0u);
  EXPECT_STREQ(untouched, "xyz");
  EXPECT_EQ(qdxtext::CopyBounded(nullptr, 8, "abc"), 0u);
}

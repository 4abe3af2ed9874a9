// Collection Manager: keys, order, attributes, and the flattened form.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Collections.h"
#include "MacMemory.h"
#include "PlatformFaults.h"

namespace {

struct Owned {
  Collection c = NewCollection();
  ~Owned() { DisposeCollection(c); }
};

struct OwnedHandle {
  Handle h;
  explicit OwnedHandle(Size n = 0) : h(NewHandle(n)) {}
  ~OwnedHandle() { DisposeHandle(h); }
};

std::string Item(Collection c, CollectionTag tag, SInt32 id) {
  SInt32 size = 0;
  if (GetCollectionItem(c, tag, id, &size, nullptr) != noErr) return "<missing>";
  std::string s(size_t(size), '\0');
  GetCollectionItem(c, tag, id, &size, s.data());
  return s;
}

void Fill(Collection c) {
  AddCollectionItem(c, FourCC("KyWd"), 1, 3, "one");
  AddCollectionItem(c, 1000, -7, 0, nullptr);
  AddCollectionItem(c, FourCC("KyWd"), 2, 5, "two\0x");
  SetCollectionItemInfo(c, 1000, -7, kCollectionAllAttributes, 0x1234);
}

}  // namespace

TEST(Collection, ItemsKeepInsertionOrderAndAddReplacesInPlace) {
  Owned o;
  Fill(o.c);
  ASSERT_EQ(AddCollectionItem(o.c, FourCC("KyWd"), 1, 4, "uno!"), noErr);
  ASSERT_EQ(CountCollectionItems(o.c), 3);
  CollectionTag tag = 0;
  SInt32 id = 0, size = 0, attrs = 0;
  ASSERT_EQ(GetIndexedCollectionItemInfo(o.c, 1, &tag, &id, &size, &attrs), noErr);
  EXPECT_EQ(tag, FourCC("KyWd"));
  EXPECT_EQ(id, 1);
  EXPECT_EQ(size, 4);
  ASSERT_EQ(GetIndexedCollectionItemInfo(o.c, 2, &tag, &id, &size, &attrs), noErr);
  EXPECT_EQ(id, -7);
  EXPECT_EQ(attrs, 0x1234);
  EXPECT_EQ(GetIndexedCollectionItemInfo(o.c, 4, &tag, &id, &size, &attrs), collectionIndexRangeErr);
  EXPECT_EQ(Item(o.c, FourCC("KyWd"), 1), "uno!");
  EXPECT_EQ(Item(o.c, FourCC("KyWd"), 2), std::string("two\0x", 5));
}

TEST(Collection, MissingItemsAnswerNotFound) {
  Owned o;
  Fill(o.c);
  SInt32 size = 0;
  EXPECT_EQ(GetCollectionItem(o.c, FourCC("KyWd"), 3, &size, nullptr), collectionItemNotFoundErr);
  EXPECT_EQ(GetCollectionItemInfo(o.c, 1001, -7, nullptr, nullptr, nullptr), collectionItemNotFoundErr);
  EXPECT_EQ(RemoveCollectionItem(o.c, FourCC("KyWd"), 9), collectionItemNotFoundErr);
  EXPECT_EQ(SetCollectionItemInfo(o.c, 5, 5, 1, 1), collectionItemNotFoundErr);
  ASSERT_EQ(RemoveCollectionItem(o.c, 1000, -7), noErr);
  SInt32 index = 0;
  ASSERT_EQ(GetCollectionItemInfo(o.c, FourCC("KyWd"), 2, &index, nullptr, nullptr), noErr);
  EXPECT_EQ(index, 2);
}

TEST(Collection, ReadingCopiesNoMoreThanTheRoomGiven) {
  Owned o;
  Fill(o.c);
  char buf[4] = {'-', '-', '-', '-'};
  SInt32 size = 2;
  ASSERT_EQ(GetCollectionItem(o.c, FourCC("KyWd"), 2, &size, buf), noErr);
  EXPECT_EQ(size, 5);
  EXPECT_EQ(std::string(buf, 4), "tw--");
}

TEST(Collection, AttributeBitsChangeOnlyWhereAsked) {
  Owned o;
  Fill(o.c);
  ASSERT_EQ(SetCollectionItemInfo(o.c, 1000, -7, kCollectionLockMask, kCollectionLockMask), noErr);
  SInt32 attrs = 0;
  GetCollectionItemInfo(o.c, 1000, -7, nullptr, nullptr, &attrs);
  EXPECT_EQ(UInt32(attrs), 0x80001234u);
  ASSERT_EQ(SetCollectionItemInfo(o.c, 1000, -7, kCollectionLockMask, 0), noErr);
  GetCollectionItemInfo(o.c, 1000, -7, nullptr, nullptr, &attrs);
  EXPECT_EQ(attrs, 0x1234);
}

TEST(Collection, CopyIntoAnExistingCollectionReplacesItsItems) {
  Owned a, b;
  Fill(a.c);
  AddCollectionItem(b.c, 9, 9, 1, "z");
  ASSERT_EQ(CopyCollection(a.c, b.c), b.c);
  EXPECT_EQ(CountCollectionItems(b.c), 3);
  EXPECT_EQ(Item(b.c, 9, 9), "<missing>");
  Collection fresh = CopyCollection(a.c, nullptr);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(Item(fresh, FourCC("KyWd"), 1), "one");
  DisposeCollection(fresh);
  PlatformFaults::Scoped fail("CopyCollection");
  EXPECT_EQ(CopyCollection(a.c, nullptr), nullptr);
}

TEST(Collection, FlattenedBlockRoundTripsAndAddsToWhatIsThere) {
  Owned src, dst;
  Fill(src.c);
  OwnedHandle h;
  ASSERT_EQ(FlattenCollectionToHdl(src.c, h.h), noErr);
  AddCollectionItem(dst.c, 7, 7, 1, "k");
  AddCollectionItem(dst.c, FourCC("KyWd"), 1, 3, "old");
  ASSERT_EQ(UnflattenCollectionFromHdl(dst.c, h.h), noErr);
  EXPECT_EQ(CountCollectionItems(dst.c), 4);
  EXPECT_EQ(Item(dst.c, 7, 7), "k");
  EXPECT_EQ(Item(dst.c, FourCC("KyWd"), 1), "one");
  EXPECT_EQ(Item(dst.c, FourCC("KyWd"), 2), std::string("two\0x", 5));
  SInt32 attrs = 0;
  GetCollectionItemInfo(dst.c, 1000, -7, nullptr, nullptr, &attrs);
  EXPECT_EQ(attrs, 0x1234);
}

// Lookups by key and by index must agree after removals, copies and
// unflattening, over enough items that a stale position would show.
TEST(Collection, KeysAndIndexesAgreeAfterRemovalsCopiesAndUnflattening) {
  Owned o;
  constexpr SInt32 kItems = 3000;
  for (SInt32 i = 0; i < kItems; ++i) {
    std::string v = std::to_string(i);
    ASSERT_EQ(AddCollectionItem(o.c, FourCC("Ctrl"), i, SInt32(v.size()), v.data()), noErr);
  }
  // Same id under another tag is another key.
  AddCollectionItem(o.c, FourCC("Grop"), 5, 1, "g");
  ASSERT_EQ(RemoveCollectionItem(o.c, FourCC("Ctrl"), 10), noErr);
  ASSERT_EQ(RemoveIndexedCollectionItem(o.c, 1), noErr);  // id 0
  ASSERT_EQ(RemoveCollectionItem(o.c, FourCC("Ctrl"), kItems - 1), noErr);
  EXPECT_EQ(Item(o.c, FourCC("Ctrl"), 10), "<missing>");
  EXPECT_EQ(Item(o.c, FourCC("Grop"), 5), "g");

  auto check = [&](Collection c) {
    ASSERT_EQ(CountCollectionItems(c), kItems - 2);
    for (SInt32 index = 1; index <= CountCollectionItems(c); ++index) {
      CollectionTag tag = 0;
      SInt32 id = 0, found = 0;
      ASSERT_EQ(GetIndexedCollectionItemInfo(c, index, &tag, &id, nullptr, nullptr), noErr);
      ASSERT_EQ(GetCollectionItemInfo(c, tag, id, &found, nullptr, nullptr), noErr);
      ASSERT_EQ(found, index) << "tag " << tag << " id " << id;
      if (tag == FourCC("Ctrl")) {
        ASSERT_EQ(Item(c, tag, id), std::to_string(id));
      }
    }
  };
  check(o.c);

  Collection copy = CopyCollection(o.c, nullptr);
  ASSERT_NE(copy, nullptr);
  check(copy);
  // Replacing through the copy leaves the original alone.
  AddCollectionItem(copy, FourCC("Ctrl"), 20, 1, "x");
  EXPECT_EQ(Item(o.c, FourCC("Ctrl"), 20), "20");
  DisposeCollection(copy);

  OwnedHandle h;
  ASSERT_EQ(FlattenCollectionToHdl(o.c, h.h), noErr);
  Owned back;
  AddCollectionItem(back.c, FourCC("Ctrl"), 2, 3, "old");
  ASSERT_EQ(UnflattenCollectionFromHdl(back.c, h.h), noErr);
  // The existing key keeps its first place; everything else follows in order.
  SInt32 index = 0;
  GetCollectionItemInfo(back.c, FourCC("Ctrl"), 2, &index, nullptr, nullptr);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(Item(back.c, FourCC("Ctrl"), 2), "2");
  GetCollectionItemInfo(back.c, FourCC("Ctrl"), 1, &index, nullptr, nullptr);
  EXPECT_EQ(index, 2);
  EXPECT_EQ(CountCollectionItems(back.c), kItems - 2);
  EmptyCollection(back.c);
  EXPECT_EQ(Item(back.c, FourCC("Ctrl"), 2), "<missing>");
}

TEST(Collection, DamagedBlocksAreRefusedAndChangeNothing) {
  Owned src;
  Fill(src.c);
  OwnedHandle h;
  ASSERT_EQ(FlattenCollectionToHdl(src.c, h.h), noErr);
  const std::vector<char> good(*h.h, *h.h + GetHandleSize(h.h));

  Owned dst;
  AddCollectionItem(dst.c, 1, 1, 1, "a");
  // Every truncation, and one byte too many.
  for (size_t n = 0; n <= good.size(); ++n) {
    if (n == good.size()) continue;
    OwnedHandle cut{Size(n)};
    memcpy(*cut.h, good.data(), n);
    EXPECT_NE(UnflattenCollectionFromHdl(dst.c, cut.h), noErr) << n;
  }
  OwnedHandle longer{Size(good.size() + 1)};
  memcpy(*longer.h, good.data(), good.size());
  EXPECT_NE(UnflattenCollectionFromHdl(dst.c, longer.h), noErr);

  // A header claiming a vast count, and an item claiming a vast size.
  std::vector<char> vast = good;
  vast[8] = vast[9] = vast[10] = vast[11] = char(0xFF);
  OwnedHandle v{Size(vast.size())};
  memcpy(*v.h, vast.data(), vast.size());
  EXPECT_NE(UnflattenCollectionFromHdl(dst.c, v.h), noErr);
  vast = good;
  vast[12 + 12] = char(0x7F);
  memcpy(*v.h, vast.data(), vast.size());
  EXPECT_NE(UnflattenCollectionFromHdl(dst.c, v.h), noErr);

  // Random bytes, with and without a good header in front.
  std::mt19937 rng(7);
  for (int round = 0; round < 2000; ++round) {
    size_t n = rng() % 200;
    OwnedHandle r{Size(n)};
    for (size_t i = 0; i < n; ++i) (*r.h)[i] = char(rng());
    if (round % 2 && n >= 12) memcpy(*r.h, good.data(), 8);
    UnflattenCollectionFromHdl(dst.c, r.h);
  }
  // Flipping bytes of a good block either reads back or is refused whole.
  for (size_t i = 0; i < good.size(); ++i) {
    Owned probe;
    OwnedHandle f{Size(good.size())};
    memcpy(*f.h, good.data(), good.size());
    (*f.h)[i] = char((*f.h)[i] ^ 0x5A);
    if (UnflattenCollectionFromHdl(probe.c, f.h) != noErr) {
      EXPECT_EQ(CountCollectionItems(probe.c), 0) << i;
    }
  }
}

TEST(Collection, NullArgumentsAndFaults) {
  EXPECT_EQ(AddCollectionItem(nullptr, 1, 1, 0, nullptr), paramErr);
  EXPECT_EQ(CountCollectionItems(nullptr), 0);
  Owned o;
  EXPECT_EQ(AddCollectionItem(o.c, 1, 1, 4, nullptr), paramErr);
  EXPECT_EQ(AddCollectionItem(o.c, 1, 1, -1, "x"), paramErr);
  EXPECT_EQ(UnflattenCollectionFromHdl(o.c, nullptr), paramErr);
  {
    PlatformFaults::Scoped fail("AddCollectionItem");
    EXPECT_EQ(AddCollectionItem(o.c, 1, 1, 1, "x"), memFullErr);
  }
  PlatformFaults::Scoped fail("NewCollection");
  EXPECT_EQ(NewCollection(), nullptr);
}

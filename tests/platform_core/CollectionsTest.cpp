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

// Disposes the collection on scope exit, which also covers a test that leaves early through a
// failed ASSERT.
struct Owned {
  Collection c = NewCollection();
  ~Owned() { DisposeCollection(c); }
};

// The default size of zero suits a handle that flattening will fill; tests with hand-made blocks
// pass the exact length, because the block's length is part of what is checked.
struct OwnedHandle {
  Handle h;
  explicit OwnedHandle(Size n = 0) : h(NewHandle(n)) {}
  ~OwnedHandle() { DisposeHandle(h); }
};

// Reads in two steps: a null buffer asks for the size alone, then the second call copies that many
// bytes. An absent item gives a marker text, so it cannot be confused with a present item of
// length zero.
std::string Item(Collection c, CollectionTag tag, SInt32 id) {
  SInt32 size = 0;
  if (GetCollectionItem(c, tag, id, &size, nullptr) != noErr) return "<missing>";
  std::string s(size_t(size), '\0');
  GetCollectionItem(c, tag, id, &size, s.data());
  return s;
}

// Three items that later tests count on by position: plain text at 1, an empty item with a
// negative id and attributes at 2, and five bytes with a zero in the middle at 3. The zero byte
// catches code that treats data as C strings.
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
  // The key exists, so the data grows from 3 to 4 bytes while the count stays 3 and the index
  // stays 1.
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
  // Indexes start at 1, so 4 is the first one past three items.
  EXPECT_EQ(GetIndexedCollectionItemInfo(o.c, 4, &tag, &id, &size, &attrs), collectionIndexRangeErr);
  EXPECT_EQ(Item(o.c, FourCC("KyWd"), 1), "uno!");
  EXPECT_EQ(Item(o.c, FourCC("KyWd"), 2), std::string("two\0x", 5));
}

TEST(Collection, MissingItemsAnswerNotFound) {
  Owned o;
  Fill(o.c);
  SInt32 size = 0;
  EXPECT_EQ(GetCollectionItem(o.c, FourCC("KyWd"), 3, &size, nullptr), collectionItemNotFoundErr);
  // Tag 1000 does hold an id of -7, so a lookup that compared only the id would wrongly succeed.
  EXPECT_EQ(GetCollectionItemInfo(o.c, 1001, -7, nullptr, nullptr, nullptr), collectionItemNotFoundErr);
  EXPECT_EQ(RemoveCollectionItem(o.c, FourCC("KyWd"), 9), collectionItemNotFoundErr);
  EXPECT_EQ(SetCollectionItemInfo(o.c, 5, 5, 1, 1), collectionItemNotFoundErr);
  // Taking out the middle item moves the one behind it from index 3 to 2.
  ASSERT_EQ(RemoveCollectionItem(o.c, 1000, -7), noErr);
  SInt32 index = 0;
  ASSERT_EQ(GetCollectionItemInfo(o.c, FourCC("KyWd"), 2, &index, nullptr, nullptr), noErr);
  EXPECT_EQ(index, 2);
}

TEST(Collection, ReadingCopiesNoMoreThanTheRoomGiven) {
  Owned o;
  Fill(o.c);
  char buf[4] = {'-', '-', '-', '-'};
  // The size goes in as the room available and comes back as the item's full length. Here 2 goes
  // in and 5 comes out, which tells the caller that the copy was cut; the two bytes beyond the
  // room stay untouched.
  SInt32 size = 2;
  ASSERT_EQ(GetCollectionItem(o.c, FourCC("KyWd"), 2, &size, buf), noErr);
  EXPECT_EQ(size, 5);
  EXPECT_EQ(std::string(buf, 4), "tw--");
}

TEST(Collection, AttributeBitsChangeOnlyWhereAsked) {
  Owned o;
  Fill(o.c);
  // The mask names the bits to change and the last argument gives their new values. Setting the
  // top bit turns 0x1234 into 0x80001234, which is negative as SInt32, hence the unsigned
  // comparison.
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
  // With a destination given, that same collection is returned and its old items are gone. With
  // null, a new collection is made and the caller has to dispose it.
  ASSERT_EQ(CopyCollection(a.c, b.c), b.c);
  EXPECT_EQ(CountCollectionItems(b.c), 3);
  EXPECT_EQ(Item(b.c, 9, 9), "<missing>");
  Collection fresh = CopyCollection(a.c, nullptr);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(Item(fresh, FourCC("KyWd"), 1), "one");
  DisposeCollection(fresh);
  // Set last because it stays active until the test ends and would make the copies above fail.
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
  // Two items were there and three arrive, one of them under an existing key: 2 + 3 - 1 = 4.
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
  // After this first removal, the next two take the front item and the last Ctrl item, so
  // positions must be corrected at both ends as well as inside.
  ASSERT_EQ(RemoveCollectionItem(o.c, FourCC("Ctrl"), 10), noErr);
  ASSERT_EQ(RemoveIndexedCollectionItem(o.c, 1), noErr);  // id 0
  ASSERT_EQ(RemoveCollectionItem(o.c, FourCC("Ctrl"), kItems - 1), noErr);
  EXPECT_EQ(Item(o.c, FourCC("Ctrl"), 10), "<missing>");
  EXPECT_EQ(Item(o.c, FourCC("Grop"), 5), "g");

  // Goes from index to key and back to index for each item, so the two lookups must agree. A
  // failed ASSERT in here leaves only the lambda, not the test.
  auto check = [&](Collection c) {
    // 3000 Ctrl items and one Grop item, less three removals, leave 2998.
    ASSERT_EQ(CountCollectionItems(c), kItems - 2);
    for (SInt32 index = 1; index <= CountCollectionItems(c); ++index) {
      CollectionTag tag = 0;
      SInt32 id = 0, found = 0;
      ASSERT_EQ(GetIndexedCollectionItemInfo(c, index, &tag, &id, nullptr, nullptr), noErr);
      ASSERT_EQ(GetCollectionItemInfo(c, tag, id, &found, nullptr, nullptr), noErr);
      ASSERT_EQ(found, index) << "tag " << tag << " id " << id;
      // The Grop item holds "g" and not its id as text, so it is left out of this comparison.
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
  // This key is also in the block, so it is replaced where it stands and the total does not grow.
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
  // Removes the items but keeps the collection itself, which is still disposed at scope exit.
  EmptyCollection(back.c);
  EXPECT_EQ(Item(back.c, FourCC("Ctrl"), 2), "<missing>");
}

TEST(Collection, DamagedBlocksAreRefusedAndChangeNothing) {
  Owned src;
  Fill(src.c);
  OwnedHandle h;
  ASSERT_EQ(FlattenCollectionToHdl(src.c, h.h), noErr);
  // A private copy of the block's bytes, used as the starting point for each damaged version
  // below.
  const std::vector<char> good(*h.h, *h.h + GetHandleSize(h.h));

  Owned dst;
  AddCollectionItem(dst.c, 1, 1, 1, "a");
  // Every truncation, and one byte too many.
  for (size_t n = 0; n <= good.size(); ++n) {
    // The full length is skipped because the undamaged block is valid.
    if (n == good.size()) continue;
    OwnedHandle cut{Size(n)};
    memcpy(*cut.h, good.data(), n);
    EXPECT_NE(UnflattenCollectionFromHdl(dst.c, cut.h), noErr) << n;
  }
  // The extra byte is not set, since the length alone must cause the refusal.
  OwnedHandle longer{Size(good.size() + 1)};
  memcpy(*longer.h, good.data(), good.size());
  EXPECT_NE(UnflattenCollectionFromHdl(dst.c, longer.h), noErr);

  // A header claiming a vast count, and an item claiming a vast size.
  std::vector<char> vast = good;
  // The count sits in bytes 8 to 11. All ones must be refused before anything is looped over or
  // allocated on its word.
  vast[8] = vast[9] = vast[10] = vast[11] = char(0xFF);
  OwnedHandle v{Size(vast.size())};
  memcpy(*v.h, vast.data(), vast.size());
  EXPECT_NE(UnflattenCollectionFromHdl(dst.c, v.h), noErr);
  vast = good;
  // The header is 12 bytes long, so this is byte 12 of the first item, part of its size. The block
  // has kept its length, so the same handle can be written again.
  vast[12 + 12] = char(0x7F);
  memcpy(*v.h, vast.data(), vast.size());
  EXPECT_NE(UnflattenCollectionFromHdl(dst.c, v.h), noErr);

  // Random bytes, with and without a good header in front.
  std::mt19937 rng(7);
  for (int round = 0; round < 2000; ++round) {
    size_t n = rng() % 200;
    OwnedHandle r{Size(n)};
    for (size_t i = 0; i < n; ++i) (*r.h)[i] = char(rng());
    // Odd rounds with enough room get the first 8 good bytes, which leaves the count after them
    // random and takes the reader further in. The result is ignored because only staying in bounds
    // matters.
    if (round % 2 && n >= 12) memcpy(*r.h, good.data(), 8);
    UnflattenCollectionFromHdl(dst.c, r.h);
  }
  // Flipping bytes of a good block either reads back or is refused whole.
  for (size_t i = 0; i < good.size(); ++i) {
    // A new collection for each flip, so a count of zero after a refusal proves that no item was
    // added before the fault was found.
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
  // Null data is refused only because the size is not zero; an empty item with null data is
  // allowed, as Fill shows.
  EXPECT_EQ(AddCollectionItem(o.c, 1, 1, 4, nullptr), paramErr);
  EXPECT_EQ(AddCollectionItem(o.c, 1, 1, -1, "x"), paramErr);
  EXPECT_EQ(UnflattenCollectionFromHdl(o.c, nullptr), paramErr);
  {
    PlatformFaults::Scoped fail("AddCollectionItem");
    EXPECT_EQ(AddCollectionItem(o.c, 1, 1, 1, "x"), memFullErr);
  }
  // Set after the collection above exists, because that one is made by the same call.
  PlatformFaults::Scoped fail("NewCollection");
  EXPECT_EQ(NewCollection(), nullptr);
}

namespace {

// What a collection must hold, kept the plain way: items in insertion order.
struct ModelItem {
  CollectionTag tag;
  SInt32 id;
  // Holds the length along with the bytes, so zero-length items compare correctly.
  std::string data;
  SInt32 attributes;
};

// Checks count, order, sizes, attributes, data and both kinds of lookup against the model. The
// last argument may list keys that are still present; those are filtered out, and the rest must be
// missing. A failed ASSERT returns from this function only, so the caller carries on.
void ExpectSame(Collection c, const std::vector<ModelItem>& model, const std::vector<std::pair<CollectionTag, SInt32>>& gone) {
  ASSERT_EQ(CountCollectionItems(c), SInt32(model.size()));
  for (size_t i = 0; i < model.size(); ++i) {
    CollectionTag tag = 0;
    // Size starts at -1 so that a call which failed to store it cannot pass for an empty item.
    SInt32 id = 0, size = -1, attributes = 0, index = 0;
    ASSERT_EQ(GetIndexedCollectionItemInfo(c, SInt32(i + 1), &tag, &id, &size, &attributes), noErr);
    ASSERT_EQ(tag, model[i].tag);
    ASSERT_EQ(id, model[i].id);
    ASSERT_EQ(size, SInt32(model[i].data.size()));
    ASSERT_EQ(attributes, model[i].attributes);
    ASSERT_EQ(GetCollectionItemInfo(c, tag, id, &index, nullptr, nullptr), noErr);
    ASSERT_EQ(index, SInt32(i + 1));
    ASSERT_EQ(Item(c, tag, id), model[i].data);
  }
  for (const auto& [tag, id] : gone) {
    bool present = false;
    for (const ModelItem& m : model) present |= (m.tag == tag && m.id == id);
    if (!present) {
      ASSERT_EQ(Item(c, tag, id), "<missing>");
    }
  }
}

}  // namespace

// Random adds, growing replacements, removals, attribute changes, copies and
// flatten/unflatten round trips, checked against a plain model after every
// step: the item store reuses and compacts its bytes, and this is what shows
// a stale offset or index.
TEST(Collection, RandomEditsMatchAPlainModel) {
  std::mt19937 rng(20261219);
  Owned o;
  std::vector<ModelItem> model;
  std::vector<std::pair<CollectionTag, SInt32>> touched;
  const CollectionTag tags[] = {FourCC("Ctrl"), FourCC("Grop"), 1000};
  // The pointer leads into the vector and is good only until the next insertion or erasure, so
  // callers use it at once.
  auto find = [&](CollectionTag tag, SInt32 id) -> ModelItem* {
    for (ModelItem& m : model)
      if (m.tag == tag && m.id == id) return &m;
    return nullptr;
  };
  for (int step = 0; step < 3000; ++step) {
    // Three tags and 200 ids, from -20 to 179, make 600 possible keys. Over 3000 steps the same
    // keys come up repeatedly, which brings about replacements and removals.
    CollectionTag tag = tags[rng() % 3];
    SInt32 id = SInt32(rng() % 200) - 20;
    // Recorded whatever the step goes on to do, even if the key is never added. Repeats do no
    // harm.
    touched.emplace_back(tag, id);
    // Sizes grow over the run so replacements outgrow their old room.
    std::string data(rng() % (1 + step / 10), char('a' + rng() % 26));
    // Two of the six cases add, so additions are drawn twice as often as any other edit.
    switch (rng() % 6) {
      case 0:
      case 1: {
        ASSERT_EQ(AddCollectionItem(o.c, tag, id, SInt32(data.size()), data.data()), noErr);
        // A replacement changes the data only, keeping place and attributes; a new item goes to
        // the end with attributes 0.
        if (ModelItem* m = find(tag, id))
          m->data = data;
        else
          model.push_back({tag, id, data, 0});
        break;
      }
      case 2: {
        // This break leaves the switch, not the loop, so the periodic comparison below still runs.
        if (model.empty()) break;
        size_t at = rng() % model.size();
        // The model counts from 0 and the collection from 1, hence at + 1.
        ASSERT_EQ(ReplaceIndexedCollectionItem(o.c, SInt32(at + 1), SInt32(data.size()), data.data()), noErr);
        model[at].data = data;
        break;
      }
      case 3: {
        // Worked out before the removal, while the model still shows whether the key is present.
        OSErr expected = find(tag, id) ? noErr : collectionItemNotFoundErr;
        ASSERT_EQ(RemoveCollectionItem(o.c, tag, id), expected);
        for (auto it = model.begin(); it != model.end(); ++it)
          if (it->tag == tag && it->id == id) {
            // Erasing invalidates the iterator, so the loop has to stop here; keys are unique in
            // the model, so there is no second match to find.
            model.erase(it);
            break;
          }
        break;
      }
      case 4: {
        if (model.empty()) break;
        size_t at = rng() % model.size();
        ASSERT_EQ(RemoveIndexedCollectionItem(o.c, SInt32(at + 1)), noErr);
        model.erase(model.begin() + std::ptrdiff_t(at));
        break;
      }
      case 5: {
        ModelItem* m = find(tag, id);
        SInt32 mask = SInt32(rng()), bits = SInt32(rng());
        ASSERT_EQ(SetCollectionItemInfo(o.c, tag, id, mask, bits), m ? noErr : collectionItemNotFoundErr);
        // Bits outside the mask are kept and those inside are taken from bits. With attributes
        // 0x1234, mask 0xFF and bits 0xABCD, this gives 0x1200 | 0xCD = 0x12CD.
        if (m) m->attributes = (m->attributes & ~mask) | (bits & mask);
        break;
      }
    }
    // A full comparison walks each item and each key touched so far, so it runs at step 0 and
    // every 250th step after it, then once more after the loop. The copy and the unflattened
    // collection are held to the same model, so order and attributes must survive both.
    if (step % 250 == 0) {
      ExpectSame(o.c, model, touched);
      Collection copy = CopyCollection(o.c, nullptr);
      ASSERT_NE(copy, nullptr);
      ExpectSame(copy, model, touched);
      DisposeCollection(copy);
      OwnedHandle h;
      ASSERT_EQ(FlattenCollectionToHdl(o.c, h.h), noErr);
      Owned back;
      ASSERT_EQ(UnflattenCollectionFromHdl(back.c, h.h), noErr);
      ExpectSame(back.c, model, touched);
    }
  }
  ExpectSame(o.c, model, touched);
}

// A block that names one key twice: the later item wins, in the earlier one's
// place.
TEST(Collection, ARepeatedKeyInABlockKeepsTheLastItemInTheFirstPlace) {
  Owned a, b;
  AddCollectionItem(a.c, FourCC("KyWd"), 1, 5, "first");
  AddCollectionItem(a.c, FourCC("KyWd"), 2, 3, "mid");
  AddCollectionItem(b.c, FourCC("KyWd"), 1, 4, "last");
  // A value unlike that of the first item shows that attributes are replaced together with the
  // data.
  SetCollectionItemInfo(b.c, FourCC("KyWd"), 1, kCollectionAllAttributes, 0x55);
  OwnedHandle ha, hb;
  ASSERT_EQ(FlattenCollectionToHdl(a.c, ha.h), noErr);
  ASSERT_EQ(FlattenCollectionToHdl(b.c, hb.h), noErr);
  Owned target;
  // The order matters: the block loaded second supplies the item that wins.
  ASSERT_EQ(UnflattenCollectionFromHdl(target.c, ha.h), noErr);
  ASSERT_EQ(UnflattenCollectionFromHdl(target.c, hb.h), noErr);
  // Two items from the first block and one from the second, which reuses a key, leave 2.
  ASSERT_EQ(CountCollectionItems(target.c), 2);
  SInt32 index = 0, attributes = 0;
  ASSERT_EQ(GetCollectionItemInfo(target.c, FourCC("KyWd"), 1, &index, nullptr, &attributes), noErr);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(attributes, 0x55);
  EXPECT_EQ(Item(target.c, FourCC("KyWd"), 1), "last");
}

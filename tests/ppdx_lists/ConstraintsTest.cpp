// Constraint tables and the constraint-string pool.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "Constraints.h"
#include "QDXPPD.h"

namespace {

using Pairs = std::vector<std::pair<long, long>>;

Pairs PairsOf(const ItemConstraintList* list) {
  Pairs out;
  if (!list) return out;
  for (unsigned long i = 0; i < list->size(); ++i) {
    std::unique_ptr<std::pair<long, long>> pair((*list)[i]);
    out.push_back(*pair);
  }
  return out;
}

TEST(ConstraintForest, LinesOfOneKeyAndOptionShareOneList) {
  ConstraintForest forest;
  forest.insert(1, 2, 3, 4);
  forest.insert(1, 2, 5, 6);
  forest.insert(1, 2, 3, 4);  // the same line again is kept twice
  EXPECT_EQ(forest.size(), 1u);
  std::unique_ptr<ItemConstraintList> list(forest.GetConstraintList(1, 2));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->Id(), 2);
  EXPECT_EQ(PairsOf(list.get()), (Pairs{{3, 4}, {5, 6}, {3, 4}}));
}

TEST(ConstraintForest, LookupsOfUnknownKeysAndOptions) {
  ConstraintForest forest;
  forest.insert(1, 2, 3, 4);
  EXPECT_EQ(forest.GetConstraintList(9, 2), nullptr);
  std::unique_ptr<ItemConstraintList> none(forest.GetConstraintList(1, 7));
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->size(), 0u);
  EXPECT_EQ(none->Id(), 7);
}

TEST(ConstraintForest, AnyOptionGathersEveryOptionInAscendingOrder) {
  ConstraintForest forest;
  // Inserted out of order: the merged list follows the option ids.
  forest.insert(1, 8, 80, 81);
  forest.insert(1, 2, 20, 21);
  forest.insert(1, 5, 50, 51);
  forest.insert(1, 2, 22, 23);
  forest.insert(4, 2, 99, 99);  // another keyword stays out
  std::unique_ptr<ItemConstraintList> all(forest.GetConstraintList(1, -1));
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(all->Id(), -1);
  EXPECT_EQ(PairsOf(all.get()), (Pairs{{20, 21}, {22, 23}, {50, 51}, {80, 81}}));
}

TEST(ItemConstraintList, IndexingCopyingAndAppending) {
  ItemConstraintList a(3);
  a.insert(1, 2);
  a.insert(std::pair<long, long>(3, 4));
  EXPECT_EQ(a[2], nullptr);  // past the end: no pair, no read past the array
  EXPECT_EQ(a.at(5), (std::pair<long, long>(-1, -1)));

  ItemConstraintList b(a);
  EXPECT_EQ(b.Id(), 3);
  EXPECT_EQ(PairsOf(&b), PairsOf(&a));

  ItemConstraintList c(9);
  c = a;
  EXPECT_EQ(c.Id(), 3);

  // operator+ appends to the left list itself; += with itself doubles it.
  ItemConstraintList& sum = b + a;
  EXPECT_EQ(&sum, &b);
  EXPECT_EQ(b.size(), 4u);
  a += a;
  EXPECT_EQ(PairsOf(&a), (Pairs{{1, 2}, {3, 4}, {1, 2}, {3, 4}}));
}

TEST(ConstraintForest, RecordInternsTextsOnceAndStoresTheirIds) {
  ConstraintStringPool* pool = ConstraintStringPool::Create();
  ASSERT_NE(pool, nullptr);
  ConstraintForest forest;
  ASSERT_TRUE(forest.Record(*pool, "*Duplex", "", "*PageSize", "Env10"));
  ASSERT_TRUE(forest.Record(*pool, "*Duplex", nullptr, "*MediaType", "Transparency"));
  // O2, K2, O1 and K1 are interned in that order; the empty option once.
  EXPECT_EQ(pool->size(), 6);
  long k1 = pool->Find("*Duplex");
  long o1 = pool->Find("");
  ASSERT_GE(k1, 0);
  ASSERT_GE(o1, 0);
  std::unique_ptr<ItemConstraintList> list(forest.GetConstraintList(k1, o1));
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->size(), 2u);
  EXPECT_STREQ(pool->Find(list->at(0).first), "*PageSize");
  EXPECT_STREQ(pool->Find(list->at(0).second), "Env10");
  EXPECT_STREQ(pool->Find(list->at(1).first), "*MediaType");
  EXPECT_TRUE(pool->Release());
}

// Two documents each hold their own pool: destroying the one built first
// leaves the other's ids readable, and the current pool is only cleared when
// it is the one going away.
TEST(ConstraintStringPool, EachDocumentKeepsItsOwnStrings) {
  ConstraintStringPool* first = ConstraintStringPool::Create();
  long firstId = first->Insert("*InputSlot");
  ConstraintStringPool* second = ConstraintStringPool::Create();
  long secondId = second->Insert("*OutputBin");
  EXPECT_EQ(gConstraintStrings, second);
  EXPECT_EQ(firstId, secondId);  // ids are per pool: both start at 0
  EXPECT_STREQ(first->Find(firstId), "*InputSlot");

  EXPECT_TRUE(first->Release());
  EXPECT_EQ(gConstraintStrings, second);
  EXPECT_STREQ(second->Find(secondId), "*OutputBin");

  // A second holder keeps the pool alive past the document's release.
  second->Retain();
  EXPECT_EQ(second->RefCount(), 2);
  EXPECT_FALSE(second->Release());
  EXPECT_STREQ(second->Find(secondId), "*OutputBin");
  EXPECT_TRUE(second->Release());
  EXPECT_EQ(gConstraintStrings, nullptr);
}

TEST(SharedConstraintRec, ArraysStartWithDefinedValues) {
  std::unique_ptr<SharedConstraintRec[]> records(new SharedConstraintRec[4]);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(records[i].control, nullptr);
    EXPECT_EQ(records[i].item, kAnyConstraintItem);
  }
}

}  // namespace

namespace {

// The same at the document level: a document destroyed after another was
// built leaves the later one's pool, and the current pointer, alone.
TEST(ConstraintStringPool, DestroyingOneDocumentLeavesAnothersPool) {
  auto* first = new QDXPPD(_PARSE_OPTIONS_(0));
  auto* second = new QDXPPD(_PARSE_OPTIONS_(0));
  ConstraintStringPool* firstPool = first->GetConstraintStrings();
  ConstraintStringPool* secondPool = second->GetConstraintStrings();
  ASSERT_NE(firstPool, nullptr);
  ASSERT_NE(secondPool, nullptr);
  EXPECT_NE(firstPool, secondPool);
  long id = secondPool->Insert("*MediaType");

  delete first;
  EXPECT_EQ(gConstraintStrings, secondPool);
  EXPECT_STREQ(secondPool->Find(id), "*MediaType");
  delete second;
  EXPECT_EQ(gConstraintStrings, nullptr);
}

}  // namespace

/*
 * Files each constraint line as four string ids in nested ordered maps, and later turns the stored
 * ids back into controls and item numbers. Record interns the texts and passes their ids from
 * ConstraintForest to the K1 tree to the O1 list, creating tree and list on first use.
 * GetConstraintList follows the same path and hands back a merged copy, which
 * ProcessConstraintList resolves into records. Ids are positions in one pool, so a table must be
 * read with the pool it was recorded with. Failed allocations are mostly swallowed, leaving the
 * tables usable but without that pair.
 */
#include "Constraints.h"

#include <cstring>
#include <new>

#include "KeywordTo_PPDControl.h"
#include "PPDXBooleanControl.h"
#include "PPDXControl.h"
#include "PPDXPopupControl.h"

ConstraintStringPool* gConstraintStrings = nullptr;
int32_t gProcessedConstraints = 0;
int32_t gProcessedRequires = 0;

// ---- ItemConstraintList ------------------------------------------------------

ItemConstraintList::ItemConstraintList(long id) : mId(static_cast<int32_t>(id)) {}

ItemConstraintList::ItemConstraintList(const ItemConstraintList& other) = default;

ItemConstraintList& ItemConstraintList::operator=(const ItemConstraintList& other) {
  if (this != &other) {
    mId = other.mId;
    mPairs = other.mPairs;
  }
  return *this;
}

ItemConstraintList::~ItemConstraintList() = default;

void ItemConstraintList::insert(std::pair<long, long> constrained) {
  insert(constrained.first, constrained.second);
}

// Ids are narrowed to 32 bits for storage and widened again on reading, so -1 comes back as -1.
// Duplicate pairs are kept.
void ItemConstraintList::insert(long k2, long o2) {
  try {
    mPairs.emplace_back(static_cast<int32_t>(k2), static_cast<int32_t>(o2));
  } catch (const std::bad_alloc&) {
    // The pair is lost; the table stays as it was.
  }
}

// Pairs are stored as 32-bit values, so there is no pair of longs to point at: the result is a
// copy, and changing it does not change the list.
std::pair<long, long>* ItemConstraintList::operator[](unsigned long index) const {
  if (index >= mPairs.size()) return nullptr;
  return new (std::nothrow) std::pair<long, long>(mPairs[index].first, mPairs[index].second);
}

std::pair<long, long> ItemConstraintList::at(unsigned long index) const {
  if (index >= mPairs.size()) return {-1, -1};
  return {mPairs[index].first, mPairs[index].second};
}

ItemConstraintList& ItemConstraintList::operator+=(const ItemConstraintList& other) {
  if (&other == this) {
    // Appending a list to itself doubles it; copy first so the source does
    // not grow under the loop.
    std::vector<std::pair<int32_t, int32_t>> copy = other.mPairs;
    try {
      mPairs.insert(mPairs.end(), copy.begin(), copy.end());
    } catch (const std::bad_alloc&) {
    }
    return *this;
  }
  try {
    // Appending keeps the order of both lists and removes no duplicates: (3,4) followed by
    // (3,4),(5,6) gives three pairs.
    mPairs.insert(mPairs.end(), other.mPairs.begin(), other.mPairs.end());
  } catch (const std::bad_alloc&) {
  }
  return *this;
}

ItemConstraintList& ItemConstraintList::operator+(const ItemConstraintList& other) {
  return *this += other;
}

// ---- KeyConstraintTree ---------------------------------------------------------

KeyConstraintTree::KeyConstraintTree(long keyId) : mKeyId(static_cast<int32_t>(keyId)) {}

// The map holds plain pointers and would not free them itself; the tree is the owner of its lists.
KeyConstraintTree::~KeyConstraintTree() {
  for (auto& entry : mLists) delete entry.second;
}

void KeyConstraintTree::insert(long o1, std::pair<long, long> constrained) {
  int32_t key = static_cast<int32_t>(o1);
  auto found = mLists.find(key);
  if (found != mLists.end()) {
    found->second->insert(constrained);
    return;
  }
  ItemConstraintList* list = new (std::nothrow) ItemConstraintList(o1);
  if (!list) return;
  // Until emplace succeeds nothing else owns the new list, so a throw has to delete it here.
  try {
    mLists.emplace(key, list);
  } catch (const std::bad_alloc&) {
    delete list;
    return;
  }
  // The list is already in the map at this point. If the pair cannot be stored, an empty list
  // remains, which a query reports just like an option without pairs.
  list->insert(constrained);
}

// Builds a fresh list, so callers can change or delete it without touching the tree. With 2
// holding (5,6) and 7 holding (8,9), asking for -1 gives (5,6),(8,9), asking for 2 gives (5,6),
// and asking for 4 gives an empty list.
ItemConstraintList* KeyConstraintTree::GetItemConstraintList(long o1) const {
  ItemConstraintList* result = new (std::nothrow) ItemConstraintList(o1);
  if (!result) return nullptr;
  if (o1 == -1) {
    for (const auto& entry : mLists) *result += *entry.second;
  } else {
    auto found = mLists.find(static_cast<int32_t>(o1));
    if (found != mLists.end()) *result += *found->second;
  }
  return result;
}

// ---- ConstraintForest ----------------------------------------------------------

ConstraintForest::ConstraintForest() = default;

ConstraintForest::~ConstraintForest() {
  for (auto& entry : mTrees) delete entry.second;
}

void ConstraintForest::insert(long k1, long o1, long k2, long o2) {
  insert(k1, o1, std::pair<long, long>(k2, o2));
}

// The tree is found or made first, and the pair is then passed down. A new tree stays in the map
// even if the pair is lost below, so GetConstraintList then returns an empty list for this key
// instead of null.
void ConstraintForest::insert(long k1, long o1, std::pair<long, long> constrained) {
  int32_t key = static_cast<int32_t>(k1);
  KeyConstraintTree* tree = nullptr;
  auto found = mTrees.find(key);
  if (found != mTrees.end()) {
    tree = found->second;
  } else {
    tree = new (std::nothrow) KeyConstraintTree(k1);
    if (!tree) return;
    try {
      mTrees.emplace(key, tree);
    } catch (const std::bad_alloc&) {
      delete tree;
      return;
    }
  }
  tree->insert(o1, constrained);
}

ItemConstraintList* ConstraintForest::GetConstraintList(long k1, long o1) const {
  auto found = mTrees.find(static_cast<int32_t>(k1));
  if (found == mTrees.end()) return nullptr;
  return found->second->GetItemConstraintList(o1);
}

// The interning order fixes the ids of new texts and with them the order of the maps. If an empty
// pool gets K1 "*A", O1 "x", K2 "*B", O2 "y", then "y" is 0, "*B" is 1, "x" is 2 and "*A" is 3,
// and the forest stores (1,0) under 3 and 2. Texts interned before a failure stay in the pool.
bool ConstraintForest::Record(CStringSoup& pool, const char* k1, const char* o1, const char* k2,
                              const char* o2) {
  long o2Id = pool.Insert(o2 ? o2 : "");
  long k2Id = pool.Insert(k2 ? k2 : "");
  long o1Id = pool.Insert(o1 ? o1 : "");
  long k1Id = pool.Insert(k1 ? k1 : "");
  if (o2Id < 0 || k2Id < 0 || o1Id < 0 || k1Id < 0) return false;
  insert(k1Id, o1Id, k2Id, o2Id);
  return true;
}

// ---- ConstraintStringPool ------------------------------------------------------

ConstraintStringPool::ConstraintStringPool() = default;

ConstraintStringPool::~ConstraintStringPool() {
  // A pool created later may be the current one by now; the test keeps an older pool's end from
  // clearing it.
  if (gConstraintStrings == this) gConstraintStrings = nullptr;
}

// Replacing the current pool does not release the previous one, which lives on through its own
// references. On failure the current pool is unchanged.
ConstraintStringPool* ConstraintStringPool::Create() {
  ConstraintStringPool* pool = new (std::nothrow) ConstraintStringPool();
  if (pool) gConstraintStrings = pool;
  return pool;
}

ConstraintStringPool* ConstraintStringPool::Retain() {
  ++mRefCount;
  return this;
}

// The destructor is private, so outside code ends a pool through here. After true the pointer is
// dead. The count is a plain integer, so threads sharing a pool need their own locking.
bool ConstraintStringPool::Release() {
  if (--mRefCount > 0) return false;
  delete this;
  return true;
}

// ---- Query results -------------------------------------------------------------

uint16_t ConstraintItemNumber(PPDXControl* control, const char* option) {
  if (!control || !option || !*option) return kAnyConstraintItem;
  if (auto* popup = dynamic_cast<PPDXPopupControl*>(control)) {
    // Item numbers are 16-bit and 0xFFFF means "any": a choice past that
    // cannot be named in a record.
    long number = 1;
    // The largest number handed out is 65534, because the loop stops before it reaches the "any"
    // value.
    for (_PopupItem* item = popup->FirstItem(); item && number < kAnyConstraintItem;
         item = popup->NextItem(), ++number) {
      // A choice without a keyword cannot match but still takes a number: with keywords "A", none,
      // "B", option "B" is item 3.
      const char* keyword = item->mKeyword ? static_cast<const char*>(*item->mKeyword) : nullptr;
      if (keyword && strcmp(keyword, option) == 0) return static_cast<uint16_t>(number);
    }
    return kAnyConstraintItem;
  }
  if (dynamic_cast<PPDXBooleanControl*>(control)) {
    // The comparison is case-sensitive: "true" falls through to "any item".
    if (strcmp(option, "True") == 0) return 1;
    if (strcmp(option, "False") == 0) return 0;
  }
  return kAnyConstraintItem;
}

// The result can be added to `start` to append another list to the same array. With start 2, count
// 5 and a list of four pairs, records 2, 3 and 4 are written and 3 is returned; the fourth pair is
// dropped.
unsigned long ProcessConstraintList(const ItemConstraintList* list, SharedConstraintRec* records,
                                    unsigned long start, unsigned long count,
                                    CStringSoup& pool, const KeywordTo_PPDControl& keywords) {
  if (!list || !records || start >= count) return 0;
  unsigned long written = 0;
  long poolSize = pool.size();
  for (unsigned long i = 0; i < list->size() && start + i < count; ++i) {
    std::pair<long, long> pair = list->at(i);
    SharedConstraintRec& record = records[start + i];
    // The range test covers the (-1, -1) that at() gives past the end, as well as ids from outside
    // this pool.
    const char* k2 = (pair.first >= 0 && pair.first < poolSize) ? pool.Find(pair.first) : nullptr;
    const char* o2 =
        (pair.second >= 0 && pair.second < poolSize) ? pool.Find(pair.second) : nullptr;
    // An empty or unknown K2 still uses up a record, so records stay in step with the list's
    // pairs. The control must be set before the item, which is worked out from it.
    record.control = k2 && *k2 ? keywords.Lookup(k2) : nullptr;
    record.item = ConstraintItemNumber(record.control, o2);
    ++written;
  }
  return written;
}

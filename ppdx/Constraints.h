// Tables of option constraints and requirements. Each line of such a table
// says that keyword K1 with option O1 constrains (or requires) keyword K2 with
// option O2, either option possibly empty. The four texts are interned in the
// document's constraint-string pool and the tables keep only their ids:
// a ConstraintForest maps K1 to a KeyConstraintTree, which maps O1 to an
// ItemConstraintList of (K2, O2) pairs. Maps are ordered by id, so lookups
// and merged lists come in ascending id order.
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "CStringSoup.h"

class PPDXControl;
class KeywordTo_PPDControl;

class ItemConstraintList {
 public:
  explicit ItemConstraintList(long id);
  ItemConstraintList(const ItemConstraintList& other);
  ItemConstraintList& operator=(const ItemConstraintList& other);
  virtual ~ItemConstraintList();

  long Id() const { return mId; }

  void insert(std::pair<long, long> constrained);
  void insert(long k2, long o2);
  unsigned long size() const { return mPairs.size(); }

  // A new pair (the caller deletes it) holding the pair at `index`; null for
  // an index at or past size().
  std::pair<long, long>* operator[](unsigned long index) const;
  // The pair at `index` by value; (-1, -1) past the end.
  std::pair<long, long> at(unsigned long index) const;

  ItemConstraintList& operator+=(const ItemConstraintList& other);
  // Appends to this same list and returns it; no new list is made.
  ItemConstraintList& operator+(const ItemConstraintList& other);

 private:
  int32_t mId;
  std::vector<std::pair<int32_t, int32_t>> mPairs;
};

class KeyConstraintTree {
 public:
  explicit KeyConstraintTree(long keyId);
  virtual ~KeyConstraintTree();

  KeyConstraintTree(const KeyConstraintTree&) = delete;
  KeyConstraintTree& operator=(const KeyConstraintTree&) = delete;

  long KeyId() const { return mKeyId; }

  void insert(long o1, std::pair<long, long> constrained);
  // A new list (the caller deletes it) with id `o1`: the pairs stored for
  // `o1`, or for -1 the pairs of every option one after the other in
  // ascending option id. An option without pairs gives an empty list. Null
  // only when the list cannot be allocated.
  ItemConstraintList* GetItemConstraintList(long o1) const;

 private:
  int32_t mKeyId;
  std::map<int32_t, ItemConstraintList*> mLists;
};

class ConstraintForest {
 public:
  ConstraintForest();
  virtual ~ConstraintForest();

  ConstraintForest(const ConstraintForest&) = delete;
  ConstraintForest& operator=(const ConstraintForest&) = delete;

  void insert(long k1, long o1, long k2, long o2);
  void insert(long k1, long o1, std::pair<long, long> constrained);
  // Null when `k1` has no tree; otherwise a new list owned by the caller
  // (see KeyConstraintTree::GetItemConstraintList).
  ItemConstraintList* GetConstraintList(long k1, long o1) const;

  // Interns the four texts of one line in `pool` (O2, K2, O1, K1, in that
  // order; a null text counts as empty) and inserts their ids. False, with
  // nothing inserted, when a text cannot be interned.
  bool Record(CStringSoup& pool, const char* k1, const char* o1, const char* k2,
              const char* o2);

  // Number of K1 keys with a tree.
  unsigned long size() const { return mTrees.size(); }

 private:
  std::map<int32_t, KeyConstraintTree*> mTrees;
};

// ---- The constraint-string pool -------------------------------------------
// Each document that records constraints has a pool of its own and keeps one
// reference to it; so does anything else that keeps ids for later. The pool
// goes away with its last reference, so one document's destruction never
// takes the strings from under another document's tables.
class ConstraintStringPool : public CStringSoup {
 public:
  // A new pool with one reference, held by the caller. It becomes the
  // process's current pool (gConstraintStrings).
  static ConstraintStringPool* Create();

  ConstraintStringPool* Retain();
  // Drops one reference; the last deletes the pool and, when it was the
  // current pool, clears gConstraintStrings. True when deleted.
  bool Release();
  long RefCount() const { return mRefCount; }

  ConstraintStringPool(const ConstraintStringPool&) = delete;
  ConstraintStringPool& operator=(const ConstraintStringPool&) = delete;

 private:
  ConstraintStringPool();
  ~ConstraintStringPool() override;

  int32_t mRefCount = 1;
};

// The pool of the document built last, or null once that pool is gone. It
// holds no reference of its own: a document keeps its own pointer and asks
// that, not this, about its own tables.
extern ConstraintStringPool* gConstraintStrings;

// Lines stored in the constraint table and in the requires table since the
// process started; counted only.
extern int32_t gProcessedConstraints;
extern int32_t gProcessedRequires;

// ---- Query results ----------------------------------------------------------
// Item number that stands for every item of the constrained control.
constexpr uint16_t kAnyConstraintItem = 0xFFFF;

// One constrained control and item, as the constraint queries return them.
// Both fields always hold a defined value, even in an array made with
// new SharedConstraintRec[n]: no control and "any item" until filled.
struct SharedConstraintRec {
  PPDXControl* control = nullptr;
  uint16_t item = kAnyConstraintItem;
};

// The item number that option text `option` stands for in `control`: for a
// popup the 1-based index of its first choice with that option keyword; for a
// Boolean 1 for "True" and 0 for "False"; "any item" for an empty or null
// option, a text that names no item, a control of another kind or no control.
uint16_t ConstraintItemNumber(PPDXControl* control, const char* option);

// Fills records[start, start + list->size()) from `list`, never writing at or
// past `count`: each record's control is the one `keywords` finds for K2's
// text, its item the item number of O2's text. Ids that `pool` does not hold
// give no control and "any item". Returns the number of records written.
unsigned long ProcessConstraintList(const ItemConstraintList* list, SharedConstraintRec* records,
                                    unsigned long start, unsigned long count,
                                    CStringSoup& pool, const KeywordTo_PPDControl& keywords);

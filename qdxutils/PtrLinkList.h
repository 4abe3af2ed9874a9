// An intrusive doubly linked list that owns its elements.
#pragma once

#include <cstdint>

// Keeps heap-allocated elements in insertion order, with the links stored in the elements
// themselves. An object derived from LinkElement_Dual is handed to PtrLinkList::add(), which links
// it at the tail; from then on the list deletes it through the virtual destructor.
// LinkElementDualIterator starts at first() and follows the same links without owning anything, so
// it must not be used once its element is deleted.
class LinkElement_Dual {
 public:
  LinkElement_Dual() = default;
  virtual ~LinkElement_Dual() = default;
  LinkElement_Dual(const LinkElement_Dual&) = delete;
  LinkElement_Dual& operator=(const LinkElement_Dual&) = delete;

  // References to the link fields themselves, so the list can rewrite them.
  LinkElement_Dual*& next() { return mNext; }
  LinkElement_Dual*& prev() { return mPrev; }

 private:
  LinkElement_Dual* mNext = nullptr;
  LinkElement_Dual* mPrev = nullptr;
};

class PtrLinkList {
 public:
  explicit PtrLinkList(LinkElement_Dual* initial = nullptr);
  virtual ~PtrLinkList();
  virtual void dumpEntireList(char* caption);
  PtrLinkList(const PtrLinkList&) = delete;
  PtrLinkList& operator=(const PtrLinkList&) = delete;

  bool add(LinkElement_Dual* element);
  LinkElement_Dual* first() const { return mHead; }
  int32_t count() const { return mCount; }
  LinkElement_Dual* index(unsigned short n) const;
  // Deletes every element, head to tail, and leaves the list empty.
  void clear();

 private:
  // Both ends are null when the list is empty; add() tests mTail to tell the first element from
  // later ones.
  LinkElement_Dual* mHead = nullptr;
  LinkElement_Dual* mTail = nullptr;
  int32_t mCount = 0;
};

class LinkElementDualIterator {
 public:
  explicit LinkElementDualIterator(PtrLinkList& list) : mCurrent(list.first()) {}

  LinkElement_Dual* current() const { return mCurrent; }
  LinkElementDualIterator& operator++() {
    // Stepping past the last element leaves null, and a null iterator stays null in either
    // direction.
    if (mCurrent) mCurrent = mCurrent->next();
    return *this;
  }
  LinkElementDualIterator operator++(int) {
    LinkElementDualIterator before = *this;
    ++*this;
    return before;
  }
  LinkElementDualIterator& operator--() {
    if (mCurrent) mCurrent = mCurrent->prev();
    return *this;
  }
  LinkElementDualIterator operator--(int) {
    LinkElementDualIterator before = *this;
    --*this;
    return before;
  }
  bool operator==(const LinkElementDualIterator& other) const { return mCurrent == other.mCurrent; }
  bool operator!=(const LinkElementDualIterator& other) const { return mCurrent != other.mCurrent; }

 private:
  LinkElement_Dual* mCurrent;
};

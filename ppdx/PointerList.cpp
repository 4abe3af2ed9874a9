/*
 * Keeps a doubly linked list by relinking the nodes around each change. Two sentinels bracket the
 * list, so a real node has a neighbour on both sides and no step needs a special case for an empty
 * list or an end. Single insertions and removals go through InsertBefore and the one-position
 * Erase, which keep mCount in step; MakeEmpty and TakeAll relink and count for themselves.
 */
#include "PointerList.h"

#include <new>

#include "BlockRecycler.h"

namespace {

// Nodes are the most frequent small block of a parse and of its teardown.
void DeleteNode(PNode* node) {
  // The block comes from Take, not plain new, so it is destroyed by hand and returned with the
  // size it was taken with.
  node->~PNode();
  qdxblocks::Give(node, sizeof(PNode));
}

}  // namespace

PNode::~PNode() {
  mPrevious = nullptr;
  mNext = nullptr;
}

PointerList::PointerList() : mCount(0), mHead(&mHeadNode), mTail(&mTailNode) {
  mHead->mNext = mTail;
  mTail->mPrevious = mHead;
}

PointerList::PointerList(const PointerList& other) : PointerList() { AppendAll(other); }

PointerList& PointerList::operator=(const PointerList& other) {
  // Emptying first would destroy the source of a self-assignment.
  if (&other == this) return *this;
  MakeEmpty();
  AppendAll(other);
  return *this;
}

PointerList::~PointerList() { MakeEmpty(); }

void PointerList::AppendAll(const PointerList& other) {
  for (ConstPointerListItr it = other.Begin(); it != other.End(); ++it) PushBack(*it);
}

PointerListItr PointerList::InsertBefore(PointerListItr at, const void* element) {
  PNode* next = at.Node();
  if (!next || next == mHead) next = mTail;  // nowhere valid to put it: append
  PNode* node = ::new (qdxblocks::Take(sizeof(PNode))) PNode(element, next->mPrevious, next);
  next->mPrevious->mNext = node;
  next->mPrevious = node;
  ++mCount;
  return PointerListItr(node);
}

PointerListItr PointerList::Erase(PointerListItr at) {
  PNode* node = at.Node();
  if (!node) return Begin();
  // The sentinels are never erased.
  if (node == mHead || node == mTail) return PointerListItr(node == mHead ? mHead->mNext : mTail);
  PNode* next = node->mNext;
  next->mPrevious = node->mPrevious;
  node->mPrevious->mNext = next;
  DeleteNode(node);
  --mCount;
  return PointerListItr(next);
}

// Stops at the tail sentinel when `last` is not ahead of `first`, yet still returns `last`.
PointerListItr PointerList::Erase(PointerListItr first, PointerListItr last) {
  while (first != last && first.Node() && first.Node() != mTail) first = Erase(first);
  return last;
}

void PointerList::PopFront() {
  if (mCount) Erase(Begin());
}

void PointerList::PopBack() {
  if (mCount) Erase(PointerListItr(mTail->mPrevious));
}

void PointerList::MakeEmpty() {
  PNode* node = mHead->mNext;
  while (node != mTail) {
    PNode* next = node->mNext;
    DeleteNode(node);
    node = next;
  }
  mHead->mNext = mTail;
  mTail->mPrevious = mHead;
  mCount = 0;
}

void PointerList::TakeAll(PointerList& from) {
  // With two or more non-null elements, moving nodes behind themselves would never reach the tail.
  if (&from == this) return;
  PNode* node = from.mHead->mNext;
  while (node != from.mTail) {
    // Saved first, because the move overwrites mNext. Taking [a, null, b] into [x] leaves [x, a,
    // b] and [null], with counts 3 and 1.
    PNode* next = node->mNext;
    if (node->mElement) {
      node->mPrevious->mNext = next;
      next->mPrevious = node->mPrevious;
      --from.mCount;
      node->mPrevious = mTail->mPrevious;
      node->mNext = mTail;
      mTail->mPrevious->mNext = node;
      mTail->mPrevious = node;
      ++mCount;
    }
    node = next;
  }
}

#include "PointerList.h"

#include <new>

#if defined(__has_include)
#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#endif
#endif
#ifndef ASAN_POISON_MEMORY_REGION
#define ASAN_POISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#endif

namespace {

// Nodes are the most frequent small block of a parse and of its teardown:
// each thread keeps the blocks of the nodes it erased and hands them to the
// next insertions instead of going through the allocator each time. The
// number kept is bounded; the blocks go back to the allocator when the
// thread ends. A kept block is poisoned for the address checker, so a use
// after erase is still caught.
struct FreeBlock {
  FreeBlock* next;
};
static_assert(sizeof(FreeBlock) <= sizeof(PNode), "a node block holds the link of the free list");

constexpr unsigned kKeptNodes = 16384;

// Plain thread-locals, readable even while the thread's objects are being
// destroyed; `tClosed` turns the recycling off after the drain below.
thread_local FreeBlock* tFree = nullptr;
thread_local unsigned tKept = 0;
thread_local bool tClosed = false;

struct Drain {
  Drain() = default;
  Drain(const Drain&) = delete;
  Drain& operator=(const Drain&) = delete;
  ~Drain() {
    tClosed = true;
    while (tFree) {
      FreeBlock* block = tFree;
      ASAN_UNPOISON_MEMORY_REGION(block, sizeof(PNode));
      tFree = block->next;
      ::operator delete(block);
    }
    tKept = 0;
  }
};
thread_local Drain tDrain;

void* NodeBlock() {
  FreeBlock* block = tFree;
  if (!block) return ::operator new(sizeof(PNode));
  ASAN_UNPOISON_MEMORY_REGION(block, sizeof(PNode));
  tFree = block->next;
  --tKept;
  return block;
}

void DeleteNode(PNode* node) {
  node->~PNode();
  if (tClosed || tKept >= kKeptNodes) {
    ::operator delete(node);
    return;
  }
  // Registers the drain of this thread with its first kept block.
  if (!tFree) static_cast<void>(&tDrain);
  FreeBlock* block = ::new (static_cast<void*>(node)) FreeBlock{tFree};
  ASAN_POISON_MEMORY_REGION(block, sizeof(PNode));
  tFree = block;
  ++tKept;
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
  PNode* node = ::new (NodeBlock()) PNode(element, next->mPrevious, next);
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
  if (&from == this) return;
  PNode* node = from.mHead->mNext;
  while (node != from.mTail) {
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

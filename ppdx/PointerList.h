// The general list of the PPD library: a doubly linked list of untyped element
// pointers between two sentinel nodes. A list never owns its elements.
#pragma once

#include <cstdint>

class PNode {
 public:
  PNode(const void* element = nullptr, PNode* previous = nullptr, PNode* next = nullptr)
      : mElement(element), mPrevious(previous), mNext(next) {}
  virtual ~PNode();

  const void* mElement;
  PNode* mPrevious;
  PNode* mNext;
};

// Stepping, reading and comparing, shared by the two iterators; a step from
// an iterator that holds no node stays there.
template <class Self, class NodePtr>
class PointerListStep {
 public:
  const void* operator*() const { return mNode ? mNode->mElement : nullptr; }
  Self& operator++() {
    if (mNode) mNode = mNode->mNext;
    return static_cast<Self&>(*this);
  }
  Self operator++(int) {
    Self old = static_cast<Self&>(*this);
    ++*this;
    return old;
  }
  Self& operator--() {
    if (mNode) mNode = mNode->mPrevious;
    return static_cast<Self&>(*this);
  }
  Self operator--(int) {
    Self old = static_cast<Self&>(*this);
    --*this;
    return old;
  }
  // Hidden friends on the derived type, so C++20's reversed candidates are
  // not ambiguous with a member taking the base.
  friend bool operator==(const Self& a, const Self& b) { return a.Node() == b.Node(); }

  NodePtr Node() const { return mNode; }

 protected:
  explicit PointerListStep(NodePtr node) : mNode(node) {}

 private:
  NodePtr mNode;
};

class PointerListItr : public PointerListStep<PointerListItr, PNode*> {
 public:
  PointerListItr(PNode* node = nullptr) : PointerListStep(node) {}
};

class ConstPointerListItr : public PointerListStep<ConstPointerListItr, const PNode*> {
 public:
  ConstPointerListItr(const PNode* node = nullptr) : PointerListStep(node) {}
  ConstPointerListItr(const PointerListItr& it) : PointerListStep(it.Node()) {}
};

class PointerList {
 public:
  PointerList();
  PointerList(const PointerList& other);
  PointerList& operator=(const PointerList& other);
  ~PointerList();

  PointerListItr Begin() { return PointerListItr(mHead->mNext); }
  ConstPointerListItr Begin() const { return ConstPointerListItr(mHead->mNext); }
  PointerListItr End() { return PointerListItr(mTail); }
  ConstPointerListItr End() const { return ConstPointerListItr(mTail); }

  long Size() const { return mCount; }
  bool Empty() const { return mCount == 0; }

  const void* Front() const { return mCount ? mHead->mNext->mElement : nullptr; }
  const void* Back() const { return mCount ? mTail->mPrevious->mElement : nullptr; }

  PointerListItr InsertBefore(PointerListItr at, const void* element);
  PointerListItr PushBack(const void* element) { return InsertBefore(End(), element); }
  PointerListItr PushFront(const void* element) { return InsertBefore(Begin(), element); }

  PointerListItr Erase(PointerListItr at);
  PointerListItr Erase(PointerListItr first, PointerListItr last);
  void PopFront();
  void PopBack();
  void MakeEmpty();
  // Moves every non-null element of `from` to the end of this list, node
  // and all, in order; null elements stay in `from`.
  void TakeAll(PointerList& from);

 private:
  void AppendAll(const PointerList& other);

  int32_t mCount;
  // The two sentinels live in the list itself: a list costs no allocation
  // until it holds something.
  PNode mHeadNode;
  PNode mTailNode;
  PNode* mHead;
  PNode* mTail;
};

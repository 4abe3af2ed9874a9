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

class PointerListItr {
 public:
  PointerListItr(PNode* node = nullptr) : mNode(node) {}

  const void* operator*() const { return mNode ? mNode->mElement : nullptr; }
  PointerListItr& operator++() {
    if (mNode) mNode = mNode->mNext;
    return *this;
  }
  PointerListItr operator++(int) {
    PointerListItr old = *this;
    ++*this;
    return old;
  }
  PointerListItr& operator--() {
    if (mNode) mNode = mNode->mPrevious;
    return *this;
  }
  PointerListItr operator--(int) {
    PointerListItr old = *this;
    --*this;
    return old;
  }
  bool operator==(const PointerListItr& other) const { return mNode == other.mNode; }
  bool operator!=(const PointerListItr& other) const { return mNode != other.mNode; }

  PNode* Node() const { return mNode; }

 private:
  PNode* mNode;
};

class ConstPointerListItr {
 public:
  ConstPointerListItr(const PNode* node = nullptr) : mNode(node) {}
  ConstPointerListItr(const PointerListItr& it) : mNode(it.Node()) {}

  const void* operator*() const { return mNode ? mNode->mElement : nullptr; }
  ConstPointerListItr& operator++() {
    if (mNode) mNode = mNode->mNext;
    return *this;
  }
  ConstPointerListItr operator++(int) {
    ConstPointerListItr old = *this;
    ++*this;
    return old;
  }
  ConstPointerListItr& operator--() {
    if (mNode) mNode = mNode->mPrevious;
    return *this;
  }
  ConstPointerListItr operator--(int) {
    ConstPointerListItr old = *this;
    --*this;
    return old;
  }
  bool operator==(const ConstPointerListItr& other) const { return mNode == other.mNode; }
  bool operator!=(const ConstPointerListItr& other) const { return mNode != other.mNode; }

  const PNode* Node() const { return mNode; }

 private:
  const PNode* mNode;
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

 private:
  void AppendAll(const PointerList& other);

  int32_t mCount;
  PNode* mHead;
  PNode* mTail;
};

/*
 * Appends at the tail, walks from the head by position and deletes everything in clear(), which
 * the destructor also runs.
 */
#include "PtrLinkList.h"

PtrLinkList::PtrLinkList(LinkElement_Dual* initial) {
  if (initial) add(initial);
}

PtrLinkList::~PtrLinkList() { clear(); }

void PtrLinkList::clear() {
  LinkElement_Dual* element = mHead;
  mHead = mTail = nullptr;
  mCount = 0;
  while (element) {
    // Read the link before the delete, which destroys it.
    LinkElement_Dual* following = element->next();
    delete element;
    element = following;
  }
}

void PtrLinkList::dumpEntireList(char*) {}

bool PtrLinkList::add(LinkElement_Dual* element) {
  if (!element) return false;
  if (mTail) {
    mTail->next() = element;
    element->prev() = mTail;
    element->next() = nullptr;
  } else {
    mHead = element;
  }
  mTail = element;
  ++mCount;
  return true;
}

LinkElement_Dual* PtrLinkList::index(unsigned short n) const {
  // Positions start at 0; n equal to the count passes this test, but the walk then ends on null.
  if (n > mCount) return nullptr;
  LinkElement_Dual* element = mHead;
  for (unsigned short i = 0; i < n && element; ++i) element = element->next();
  return element;
}

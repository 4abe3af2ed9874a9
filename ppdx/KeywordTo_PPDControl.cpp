/*
 * Collects keyword and control pairs in a vector, sorts them once and then finds them by binary
 * search. insert appends and clears mSorted, EndInsertion sorts and sets it, and Lookup by keyword
 * picks its search by that flag.
 */
#include "KeywordTo_PPDControl.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// Null keywords compare as equal to everything, which would break the sort; insert keeps them out
// of the table.
bool MyLessThanBinary(const KeywordTo_PPDControl::Entry* a, const KeywordTo_PPDControl::Entry* b) {
  return a && b && a->first && b->first && std::strcmp(a->first, b->first) < 0;
}

KeywordTo_PPDControl::KeywordTo_PPDControl() : mEntries(new std::vector<Entry*>), mSorted(true) {}

KeywordTo_PPDControl::~KeywordTo_PPDControl() { DeleteKeyVector(); }

// The keyword is copied, so the caller may reuse its buffer. Duplicates are kept, and inserting
// after EndInsertion puts lookups back on the linear walk.
void KeywordTo_PPDControl::insert(const char* keyword, PPDXControl* control) {
  if (!mEntries || !keyword) return;
  char* copy = strdup(keyword);
  if (!copy) return;
  mEntries->push_back(new Entry(copy, control));
  mSorted = false;
}

void KeywordTo_PPDControl::EndInsertion() {
  if (mEntries) std::sort(mEntries->begin(), mEntries->end(), MyLessThanBinary);
  mSorted = true;
}

PPDXControl* KeywordTo_PPDControl::Lookup(const char* keyword) const {
  if (!mEntries || !keyword) return nullptr;
  if (!mSorted) {
    // Before the end of insertion the order is that of the appends; a linear
    // walk still answers correctly.
    for (const Entry* e : *mEntries)
      if (std::strcmp(e->first, keyword) == 0) return e->second;
    return nullptr;
  }
  Entry probe(const_cast<char*>(keyword), nullptr);
  // Finds the first entry not below the keyword, which may be a different one: with "*A" and "*C"
  // stored, "*B" lands on "*C", so the strcmp must confirm it.
  auto it = std::lower_bound(mEntries->begin(), mEntries->end(), &probe, MyLessThanBinary);
  if (it == mEntries->end() || std::strcmp((*it)->first, keyword) != 0) return nullptr;
  return (*it)->second;
}

// Sorting is by keyword, so this walks the whole table; the text returned belongs to the table.
const char* KeywordTo_PPDControl::Lookup(PPDXControl* control) const {
  if (!mEntries) return nullptr;
  for (const Entry* e : *mEntries)
    if (e->second == control) return e->first;
  return nullptr;
}

KeywordTo_PPDControl::Entry* KeywordTo_PPDControl::operator[](unsigned long index) const {
  if (!mEntries || index >= mEntries->size()) return nullptr;
  return (*mEntries)[index];
}

unsigned long KeywordTo_PPDControl::size() const { return mEntries ? mEntries->size() : 0; }

void KeywordTo_PPDControl::DeleteKeyVector() {
  if (!mEntries) return;
  for (auto it = mEntries->rbegin(); it != mEntries->rend(); ++it) {
    // The text came from strdup and the entry from new, so each needs its own way of freeing.
    std::free((*it)->first);
    delete *it;
  }
  delete mEntries;
  mEntries = nullptr;
}

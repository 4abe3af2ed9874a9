/*
 * Numbers distinct strings from 0 in order of insertion and looks them up by text or by number;
 * inserting a known text returns its old number. The soup owns its copies, and Clear ends the life
 * of every pointer that Find returned.
 */
#include "CStringSoup.h"

#include <new>

CStringSoup::CStringSoup() = default;

CStringSoup::~CStringSoup() { Clear(); }

long CStringSoup::Insert(const char* text) {
  if (!text) return -1;
  long id = Find(text);
  if (id >= 0) return id;
  CString* copy = new (std::nothrow) CString(text);
  if (!copy || !static_cast<const char*>(*copy)) {
    delete copy;
    return -1;
  }
  long next = static_cast<long>(mStrings.size());
  try {
    mStrings.push_back(copy);
    mIndex.emplace(std::string_view(*copy), next);
  } catch (const std::bad_alloc&) {
    // The push may have succeeded before the index ran out of memory; it is undone so both stay in
    // step.
    if (mStrings.size() > static_cast<size_t>(next)) mStrings.pop_back();
    delete copy;
    return -1;
  }
  return next;
}

const char* CStringSoup::Find(long id) {
  if (id < 0 || static_cast<size_t>(id) >= mStrings.size()) return nullptr;
  return *mStrings[static_cast<size_t>(id)];
}

long CStringSoup::Find(const char* text) {
  if (!text) return -1;
  auto it = mIndex.find(std::string_view(text));
  return it == mIndex.end() ? -1 : it->second;
}

void CStringSoup::Clear() {
  mIndex.clear();
  for (CString* s : mStrings) delete s;
  mStrings.clear();
}

long CStringSoup::size() { return static_cast<long>(mStrings.size()); }

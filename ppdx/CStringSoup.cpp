#include "CStringSoup.h"

#include <cstring>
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
  try {
    mStrings.push_back(copy);
  } catch (const std::bad_alloc&) {
    delete copy;
    return -1;
  }
  return static_cast<long>(mStrings.size()) - 1;
}

const char* CStringSoup::Find(long id) {
  if (id < 0 || static_cast<size_t>(id) >= mStrings.size()) return nullptr;
  return *mStrings[static_cast<size_t>(id)];
}

long CStringSoup::Find(const char* text) {
  if (!text) return -1;
  for (size_t i = 0; i < mStrings.size(); ++i)
    if (strcmp(*mStrings[i], text) == 0) return static_cast<long>(i);
  return -1;
}

void CStringSoup::Clear() {
  for (CString* s : mStrings) delete s;
  mStrings.clear();
}

long CStringSoup::size() { return static_cast<long>(mStrings.size()); }

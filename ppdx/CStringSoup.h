// Interns keyword and option strings so the constraint tables can keep them
// as small integers: a string's id is its index, never reused while the soup
// lives.
#pragma once

#include <string_view>
#include <unordered_map>
#include <vector>

#include "CString.h"

class CStringSoup {
 public:
  CStringSoup();
  virtual ~CStringSoup();

  // The id of `text`, interning it first when absent; -1 when it cannot be
  // stored.
  virtual long Insert(const char* text);
  // The text of entry `id`; null for an id outside the soup.
  virtual const char* Find(long id);
  // The id of the first entry equal to `text`, or -1.
  virtual long Find(const char* text);
  virtual void Clear();
  virtual long size();

  CStringSoup(const CStringSoup&) = delete;
  CStringSoup& operator=(const CStringSoup&) = delete;

 private:
  std::vector<CString*> mStrings;
  // Text to id, so interning stays linear in the number of texts. The views
  // point into the CStrings above, which never move while the soup holds them.
  std::unordered_map<std::string_view, long> mIndex;
};

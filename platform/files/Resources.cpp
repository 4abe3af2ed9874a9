/*
 * Keeps lists of strings by ID behind one mutex and returns single entries as Pascal strings, with
 * a length byte first.
 */
#include "Resources.h"

#include <cstring>
#include <map>
#include <mutex>

namespace {

std::mutex& Lock() {
  static std::mutex m;
  return m;
}

std::map<short, std::vector<std::string>>& Lists() {
  static std::map<short, std::vector<std::string>> lists;
  return lists;
}

}  // namespace

void GetIndString(Str255 theString, short strListID, short index) {
  if (!theString) return;
  theString[0] = 0;
  std::lock_guard<std::mutex> guard(Lock());
  auto it = Lists().find(strListID);
  // Indexes start at 1; a missing list or entry leaves the empty string set above.
  if (it == Lists().end() || index < 1 || size_t(index) > it->second.size()) return;
  const std::string& s = it->second[size_t(index) - 1];
  // One length byte can count no further than 255, so longer strings are cut.
  size_t n = s.size() > 255 ? 255 : s.size();
  theString[0] = static_cast<unsigned char>(n);
  memcpy(theString + 1, s.data(), n);
}

void RegisterIndStrings(short strListID, std::vector<std::string> strings) {
  std::lock_guard<std::mutex> guard(Lock());
  Lists()[strListID] = std::move(strings);
}

void UnregisterIndStrings(short strListID) {
  std::lock_guard<std::mutex> guard(Lock());
  Lists().erase(strListID);
}

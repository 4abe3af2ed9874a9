/*
 * Counts plug-in instances per factory UUID in one map under a lock. Adding raises the count and
 * removing lowers it; an entry that reaches zero is erased, so a factory without an entry reads as
 * 0.
 */
#include "CFPlugIn.h"

#include <array>
#include <map>
#include <mutex>

#include "../cf/CFInternal.h"

using namespace qdxcf;

namespace {

using Key = std::array<UInt8, 16>;

struct Registry {
  std::mutex lock;
  std::map<Key, CFIndex> counts;
};

Registry& TheRegistry() {
  static auto* registry = new Registry;  // outlives plug-ins torn down at exit
  return *registry;
}

// Copies the 16 bytes so that equal UUIDs in different objects share one count.
bool KeyOf(CFUUIDRef factoryID, Key& key) {
  if (!Is(factoryID, UUIDType())) return false;
  for (size_t i = 0; i < key.size(); ++i) key[i] = factoryID->bytes[i];
  return true;
}

}  // namespace

void CFPlugInAddInstanceForFactory(CFUUIDRef factoryID) {
  Key key;
  if (!KeyOf(factoryID, key)) return;
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  ++r.counts[key];
}

void CFPlugInRemoveInstanceForFactory(CFUUIDRef factoryID) {
  Key key;
  if (!KeyOf(factoryID, key)) return;
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  auto it = r.counts.find(key);
  if (it == r.counts.end()) return;
  // Stored counts stay above zero, so a removal too many finds no entry and changes nothing.
  if (--it->second <= 0) r.counts.erase(it);
}

CFIndex CFPlugInInstanceCountForFactory(CFUUIDRef factoryID) {
  Key key;
  if (!KeyOf(factoryID, key)) return 0;
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  auto it = r.counts.find(key);
  return it == r.counts.end() ? 0 : it->second;
}

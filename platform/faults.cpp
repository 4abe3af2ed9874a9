/*
 * Makes chosen calls fail on demand: code asks ShouldFail at a named point, and Arm decides which
 * of those hits fail. All points share one map behind one lock, and an atomic flag lets ShouldFail
 * return early while the map is empty.
 */
#include "PlatformFaults.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>

namespace PlatformFaults {
namespace {

struct Point {
  bool armed = false;
  int skip = 0;
  // Failures left to give; a negative count never runs out.
  int count = 0;
  int hits = 0;
};

std::mutex& Lock() {
  static std::mutex m;
  return m;
}

std::map<std::string, Point>& Points() {
  static std::map<std::string, Point> points;
  return points;
}

// Whether any point is armed, kept beside the map (under the lock) so that
// the many hits while nothing is armed take no lock.
std::atomic<bool> gAnyArmed{false};
// Call with the lock held, after each change to the map.
void NoteArmed() { gAnyArmed.store(!Points().empty(), std::memory_order_release); }

}  // namespace

void Arm(const char* point, int skip, int count) {
  std::lock_guard<std::mutex> guard(Lock());
  Points()[point] = Point{true, skip, count, 0};
  NoteArmed();
}

void Disarm(const char* point) {
  std::lock_guard<std::mutex> guard(Lock());
  Points().erase(point);
  NoteArmed();
}

void DisarmAll() {
  std::lock_guard<std::mutex> guard(Lock());
  Points().clear();
  NoteArmed();
}

// With skip 2 and count 1, hits one and two pass, the third fails and later ones pass. A used-up
// point stays in the map and goes on counting hits.
bool ShouldFail(const char* point) {
  if (!gAnyArmed.load(std::memory_order_acquire)) return false;
  std::lock_guard<std::mutex> guard(Lock());
  auto& points = Points();
  auto it = points.find(point);
  if (it == points.end()) return false;
  Point& p = it->second;
  ++p.hits;
  if (!p.armed) return false;
  if (p.skip > 0) {
    --p.skip;
    return false;
  }
  if (p.count == 0) return false;
  if (p.count > 0) --p.count;
  return true;
}

int Hits(const char* point) {
  std::lock_guard<std::mutex> guard(Lock());
  auto it = Points().find(point);
  return it == Points().end() ? 0 : it->second.hits;
}

}  // namespace PlatformFaults

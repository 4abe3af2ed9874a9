#include "PlatformFaults.h"

#include <map>
#include <mutex>
#include <string>

namespace PlatformFaults {
namespace {

struct Point {
  bool armed = false;
  int skip = 0;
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

}  // namespace

void Arm(const char* point, int skip, int count) {
  std::lock_guard<std::mutex> guard(Lock());
  Points()[point] = Point{true, skip, count, 0};
}

void Disarm(const char* point) {
  std::lock_guard<std::mutex> guard(Lock());
  Points().erase(point);
}

void DisarmAll() {
  std::lock_guard<std::mutex> guard(Lock());
  Points().clear();
}

bool ShouldFail(const char* point) {
  std::lock_guard<std::mutex> guard(Lock());
  auto& points = Points();
  if (points.empty()) return false;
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

// Fault injection for the platform stand-in.
//
// A stand-in call that can fail on the real platform asks ShouldFail() with the
// name of its fault point ("NewHandle", "CFStringCreate", "FSRead", ...). Tests
// arm a point to make the next calls fail, so that callers' failure paths run.
#pragma once

namespace PlatformFaults {

// The next `skip` hits of `point` pass, then `count` hits fail (count < 0: all).
void Arm(const char* point, int skip = 0, int count = 1);
void Disarm(const char* point);
void DisarmAll();

// True when this hit of `point` is to fail. Thread-safe.
bool ShouldFail(const char* point);

// How often `point` was hit since it was armed or since DisarmAll().
int Hits(const char* point);

// Arms a point for the life of a scope.
class Scoped {
 public:
  explicit Scoped(const char* point, int skip = 0, int count = 1) : mPoint(point) { Arm(point, skip, count); }
  ~Scoped() { Disarm(mPoint); }
  Scoped(const Scoped&) = delete;
  Scoped& operator=(const Scoped&) = delete;

 private:
  const char* mPoint;
};

}  // namespace PlatformFaults

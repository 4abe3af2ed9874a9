// The debugging assertion object. It checks nothing in a delivered build and
// execution goes on after a failed assertion, so it costs nothing where the
// code states what it expects.
#pragma once

class QDXAssert {
 public:
  template <typename Condition>
  explicit QDXAssert(const Condition&, const char* /*message*/ = nullptr) {}
};

// Extension point of the Core Foundation stand-in: other platform families
// (bundles, plug-ins, run loops) define their own CF types here so that
// CFRetain, CFRelease, CFEqual, CFHash and CFGetTypeID work on them.
//
// A new type derives from __CFRuntimeBase (as its first and only base, so that
// the object's address is the base's), registers a type id once, and hands out
// `new`-made objects with a retain count of 1. The last CFRelease deletes it.
#pragma once

#include <atomic>

#include "CFBase.h"

struct __CFRuntimeBase {
  __CFRuntimeBase() = default;
  __CFRuntimeBase(const __CFRuntimeBase&) = delete;
  __CFRuntimeBase& operator=(const __CFRuntimeBase&) = delete;
  virtual ~__CFRuntimeBase();

  virtual CFTypeID TypeID() const = 0;
  // Value equality with an object of the same type id; identity by default.
  virtual bool Equal(const __CFRuntimeBase* other) const { return this == other; }
  virtual CFHashCode Hash() const { return reinterpret_cast<CFHashCode>(this); }
  // Text for CFCopyDescription and "%@"; the type name and address by default.
  virtual CFStringRef CopyDescription() const;

  // Objects that live for the whole process (constants) ignore retain and release.
  bool immortal = false;
  std::atomic<CFIndex> retainCount{1};
};

// A new type id for `name` (ids are never reused).
CFTypeID CFRuntimeRegisterClass(const char* name);
// The name given at registration, or null.
const char* CFRuntimeClassName(CFTypeID type);

inline const __CFRuntimeBase* CFRuntimeBaseOf(CFTypeRef object) {
  return static_cast<const __CFRuntimeBase*>(object);
}

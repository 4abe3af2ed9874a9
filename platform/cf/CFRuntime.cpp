/*
 * Gives all the object types their shared behaviour: reference counting, type numbers, equality,
 * hashing and descriptions. The free functions handle null themselves and pass the rest to the
 * object's virtual methods. Type numbers are positions in one locked list of names, filled as each
 * type is first asked for. Objects marked immortal, among them the Boolean and null constants,
 * ignore retain and release.
 */
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "CFInternal.h"

namespace {

// A function-local static is built on first use, so registration also works from static
// initializers in other files.
std::mutex& RegistryLock() {
  static std::mutex m;
  return m;
}

std::vector<std::string>& Names() {
  // The placeholder takes position 0, so no registered type gets the number that CFGetTypeID
  // returns for null.
  static std::vector<std::string> names{"(none)"};
  return names;
}

// Allocators are placeholders: callers pass them, nothing reads them.
struct __CFAllocatorStub {
  int unused;
};
const __CFAllocatorStub kSystemAllocator{0}, kMallocAllocator{0}, kNullAllocator{0};

}  // namespace

__CFRuntimeBase::~__CFRuntimeBase() = default;

CFStringRef __CFRuntimeBase::CopyDescription() const {
  char text[128];
  const char* name = CFRuntimeClassName(TypeID());
  snprintf(text, sizeof text, "<%s %p>", name ? name : "CFType", static_cast<const void*>(this));
  return qdxcf::MakeStringUTF8(text);
}

CFTypeID CFRuntimeRegisterClass(const char* name) {
  std::lock_guard<std::mutex> guard(RegistryLock());
  Names().emplace_back(name ? name : "");
  // The number is the position just filled: the first class registered gets 1. This must happen
  // under the same lock as the insertion, or another thread's entry could be counted.
  return Names().size() - 1;
}

const char* CFRuntimeClassName(CFTypeID type) {
  std::lock_guard<std::mutex> guard(RegistryLock());
  if (type == 0 || type >= Names().size()) return nullptr;
  return Names()[type].c_str();
}

// Only the addresses matter. They differ, which lets CFStringCreateWithCStringNoCopy recognize
// kCFAllocatorNull.
const CFAllocatorRef kCFAllocatorSystemDefault = reinterpret_cast<CFAllocatorRef>(&kSystemAllocator);
const CFAllocatorRef kCFAllocatorMalloc = reinterpret_cast<CFAllocatorRef>(&kMallocAllocator);
const CFAllocatorRef kCFAllocatorNull = reinterpret_cast<CFAllocatorRef>(&kNullAllocator);

CFTypeRef CFRetain(CFTypeRef object) {
  if (!object) return nullptr;
  auto* base = const_cast<__CFRuntimeBase*>(CFRuntimeBaseOf(object));
  // Relaxed order is enough because the caller already holds a reference, so the object cannot
  // vanish during the call.
  if (!base->immortal) base->retainCount.fetch_add(1, std::memory_order_relaxed);
  return object;
}

void CFRelease(CFTypeRef object) {
  if (!object) return;
  auto* base = const_cast<__CFRuntimeBase*>(CFRuntimeBaseOf(object));
  if (base->immortal) return;
  // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
  // The acquire and release order makes other threads' earlier writes visible before the delete.
  if (base->retainCount.fetch_sub(1, std::memory_order_acq_rel) == 1) delete base;
}

CFIndex CFGetRetainCount(CFTypeRef object) {
  if (!object) return 0;
  const auto* base = CFRuntimeBaseOf(object);
  // Constants report a count that no caller will release down to zero.
  return base->immortal ? 0x7FFFFFFF : base->retainCount.load(std::memory_order_relaxed);
}

CFTypeID CFGetTypeID(CFTypeRef object) { return object ? CFRuntimeBaseOf(object)->TypeID() : 0; }

Boolean CFEqual(CFTypeRef a, CFTypeRef b) {
  // Covers the same object and also two nulls.
  if (a == b) return true;
  if (!a || !b) return false;
  const auto* x = CFRuntimeBaseOf(a);
  const auto* y = CFRuntimeBaseOf(b);
  // Types are compared first, so Equal is handed an object of its own type.
  if (x->TypeID() != y->TypeID()) return false;
  return x->Equal(y);
}

CFHashCode CFHash(CFTypeRef object) { return object ? CFRuntimeBaseOf(object)->Hash() : 0; }

CFStringRef CFCopyDescription(CFTypeRef object) {
  if (!object) return qdxcf::MakeStringUTF8("(null)");
  return CFRuntimeBaseOf(object)->CopyDescription();
}

CFStringRef CFCopyTypeIDDescription(CFTypeID type) {
  const char* name = CFRuntimeClassName(type);
  return name ? qdxcf::MakeStringUTF8(name) : nullptr;
}

void CFShow(CFTypeRef) {}

namespace qdxcf {

// The static registers the name once, on the first call, even with several threads. The numbers
// therefore depend on the order of first use and must not be stored between runs.
#define QDX_CF_TYPE(fn, name)                                \
  CFTypeID fn() {                                            \
    static const CFTypeID id = CFRuntimeRegisterClass(name); \
    return id;                                               \
  }
QDX_CF_TYPE(StringType, "CFString")
QDX_CF_TYPE(DataType, "CFData")
QDX_CF_TYPE(NumberType, "CFNumber")
QDX_CF_TYPE(BooleanType, "CFBoolean")
QDX_CF_TYPE(ArrayType, "CFArray")
QDX_CF_TYPE(DictionaryType, "CFDictionary")
QDX_CF_TYPE(URLType, "CFURL")
QDX_CF_TYPE(UUIDType, "CFUUID")
QDX_CF_TYPE(DateType, "CFDate")
QDX_CF_TYPE(ErrorType, "CFError")
QDX_CF_TYPE(NullType, "CFNull")
#undef QDX_CF_TYPE

}  // namespace qdxcf

CFTypeID CFStringGetTypeID() { return qdxcf::StringType(); }
CFTypeID CFDataGetTypeID() { return qdxcf::DataType(); }
CFTypeID CFNumberGetTypeID() { return qdxcf::NumberType(); }
CFTypeID CFBooleanGetTypeID() { return qdxcf::BooleanType(); }
CFTypeID CFArrayGetTypeID() { return qdxcf::ArrayType(); }
CFTypeID CFDictionaryGetTypeID() { return qdxcf::DictionaryType(); }
CFTypeID CFURLGetTypeID() { return qdxcf::URLType(); }
CFTypeID CFUUIDGetTypeID() { return qdxcf::UUIDType(); }
CFTypeID CFDateGetTypeID() { return qdxcf::DateType(); }
CFTypeID CFErrorGetTypeID() { return qdxcf::ErrorType(); }
CFTypeID CFNullGetTypeID() { return qdxcf::NullType(); }

// Constants: Booleans and null, made before any other code runs (constant
// initialization), so that static initializers elsewhere may use them.
namespace {
struct ConstantBoolean : __CFBoolean {
  constexpr explicit ConstantBoolean(bool v) {
    value = v;
    // These objects have static storage and must not reach the delete in CFRelease.
    immortal = true;
  }
};
struct ConstantNull : __CFNull {
  constexpr ConstantNull() { immortal = true; }
};
constinit ConstantBoolean sTrue(true);
constinit ConstantBoolean sFalse(false);
constinit ConstantNull sNull;
}  // namespace

constinit const CFBooleanRef kCFBooleanTrue = &sTrue;
constinit const CFBooleanRef kCFBooleanFalse = &sFalse;
constinit const CFNullRef kCFNull = &sNull;

Boolean CFBooleanGetValue(CFBooleanRef boolean) {
  // Null or an object of another type reads as false.
  return qdxcf::Is(boolean, qdxcf::BooleanType()) && boolean->value;
}

CFStringRef __CFBoolean::CopyDescription() const { return qdxcf::MakeStringUTF8(value ? "true" : "false"); }
CFStringRef __CFNull::CopyDescription() const { return qdxcf::MakeStringUTF8("<null>"); }

// Base types of the Core Foundation stand-in: the polymorphic type calls
// (retain, release, equality, hash, type id) that every CF object answers.
#pragma once

#include "MacTypes.h"

typedef long CFIndex;
typedef unsigned long CFTypeID;
typedef unsigned long CFOptionFlags;
typedef unsigned long CFHashCode;
typedef const void* CFTypeRef;
typedef const struct __CFString* CFStringRef;
typedef struct __CFString* CFMutableStringRef;
typedef const struct __CFAllocator* CFAllocatorRef;
typedef CFTypeRef CFPropertyListRef;

enum { kCFNotFound = -1 };

struct CFRange {
  CFIndex location;
  CFIndex length;
};
inline CFRange CFRangeMake(CFIndex location, CFIndex length) { return CFRange{location, length}; }

typedef CFIndex CFComparisonResult;
enum : CFIndex { kCFCompareLessThan = -1, kCFCompareEqualTo = 0, kCFCompareGreaterThan = 1 };
typedef CFComparisonResult (*CFComparatorFunction)(const void* a, const void* b, void* context);

// Allocators are accepted for the callers' sake; every object comes from the
// C++ heap. kCFAllocatorDefault is null as on the platform.
#define kCFAllocatorDefault ((CFAllocatorRef) nullptr)
extern const CFAllocatorRef kCFAllocatorSystemDefault;
extern const CFAllocatorRef kCFAllocatorMalloc;
extern const CFAllocatorRef kCFAllocatorNull;

CFTypeRef CFRetain(CFTypeRef object);
void CFRelease(CFTypeRef object);
CFIndex CFGetRetainCount(CFTypeRef object);
CFTypeID CFGetTypeID(CFTypeRef object);
Boolean CFEqual(CFTypeRef a, CFTypeRef b);
CFHashCode CFHash(CFTypeRef object);
// A short text describing the object (a string's own text, a number's value).
CFStringRef CFCopyDescription(CFTypeRef object);
CFStringRef CFCopyTypeIDDescription(CFTypeID type);
// Diagnostics print nothing in this system.
void CFShow(CFTypeRef object);

// The null object of property lists and collections.
typedef const struct __CFNull* CFNullRef;
extern const CFNullRef kCFNull;
CFTypeID CFNullGetTypeID();

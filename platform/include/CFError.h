// Error objects as the property-list calls hand them out.
#pragma once

#include "CFDictionary.h"

// Declares an opaque, reference-counted error that pairs a numeric code with a domain; the same
// code can mean different things in two domains, so compare both.
typedef const struct __CFError* CFErrorRef;

extern const CFStringRef kCFErrorDomainCocoa;
extern const CFStringRef kCFErrorDomainPOSIX;
extern const CFStringRef kCFErrorDomainOSStatus;
extern const CFStringRef kCFErrorDescriptionKey;

CFTypeID CFErrorGetTypeID();
CFErrorRef CFErrorCreate(CFAllocatorRef alloc, CFStringRef domain, CFIndex code, CFDictionaryRef userInfo);
CFStringRef CFErrorGetDomain(CFErrorRef error);
CFIndex CFErrorGetCode(CFErrorRef error);
// By the Core Foundation naming rule the caller releases this result, whereas the domain from
// CFErrorGetDomain is borrowed from the error.
CFDictionaryRef CFErrorCopyUserInfo(CFErrorRef error);
CFStringRef CFErrorCopyDescription(CFErrorRef error);

// Compiled into each plug-in with its own values; see qdx_bundle_identity.
#include "BundleIdentity.h"

#include "MacTypes.h"

#if !defined(QDX_BUNDLE_CREATOR) || !defined(QDX_BUNDLE_ID) || !defined(QDX_BUNDLE_NIB)
#error "BundleIdentity.cpp is built through qdx_bundle_identity(), which supplies the plug-in's values"
#endif

// Answers with the plug-in's identity from three macros set at build time; the bundle lookup, the
// settings key and the client identifier are all built on the bundle ID.
void GetCreatorID(unsigned long& creator) { creator = FourCC(QDX_BUNDLE_CREATOR); }

CFStringRef GetBundleID() { return CFSTR(QDX_BUNDLE_ID); }

CFBundleRef GetBundleRef() { return CFBundleGetBundleWithIdentifier(GetBundleID()); }

CFStringRef CreateNIBFileName() { return CFStringCreateCopy(kCFAllocatorDefault, CFSTR(QDX_BUNDLE_NIB)); }

CFStringRef CreatePostscriptDataFileKey() {
  // Adjacent literals join at compile time: an ID of "a.b" gives "QDX.PSData.a.b".
  return CFStringCreateCopy(kCFAllocatorDefault, CFSTR("QDX.PSData." QDX_BUNDLE_ID));
}

CFMutableStringRef CreateClientIdentifier(CFStringRef suffix) {
  // A maximum length of 0 means no limit, so the suffix can be appended.
  CFMutableStringRef id = CFStringCreateMutableCopy(kCFAllocatorDefault, 0, GetBundleID());
  if (id && suffix) CFStringAppend(id, suffix);
  return id;
}

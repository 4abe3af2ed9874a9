/*
 * Finds the plug-in's bundle and fetches localized text from it or from the host application. Two
 * bundle references exist side by side: InitBundle records one without retaining it for the
 * PDEBundle string calls, while MyGetBundle keeps a retained one until MyFreeBundle. Setting one
 * does not set the other. A custom title is cached separately until MyFreeTitle, and the remaining
 * helpers resolve session tickets, release blocks and print debug text.
 */
#include "PDEBundle.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "QuickDraw.h"
#include "TextEncodingConverter.h"

inline constexpr OSStatus kTicketValueNotNumber = -30889;

Bundle::Bundle(CFStringRef identifier)
    : mID(identifier ? CFStringCreateCopy(kCFAllocatorDefault, identifier) : nullptr) {}

Bundle::~Bundle() {
  if (mID) CFRelease(mID);
}

SaveRestoreResFile::SaveRestoreResFile() : mResFile(CurResFile()) {}
SaveRestoreResFile::~SaveRestoreResFile() { UseResFile(mResFile); }

CFBundleRef PDEBundle::mBundle = nullptr;
bool PDEBundle::mInit = false;

// The bundle is not retained, so the caller must keep it alive while strings are fetched.
// isInitialized() then answers true even if the bundle passed was null.
void PDEBundle::InitBundle(CFBundleRef bundle) {
  mBundle = bundle;
  mInit = true;
}

CFStringRef PDEBundle::GetLocalizedCFString(CFStringRef key, CFBundleRef bundle) {
  return GetLocalizedCFStringFromFile(key, nullptr, bundle);
}

CFStringRef PDEBundle::GetLocalizedCFStringFromFile(CFStringRef key, CFStringRef table, CFBundleRef bundle) {
  CFBundleRef from = bundle ? bundle : mBundle;
  if (!from || !key) return nullptr;
  // The key doubles as the fallback text, and a null table selects the bundle's default one.
  return CFBundleCopyLocalizedString(from, key, key, table);
}

CFStringRef PDEBundle::GetBidiString(CFStringRef key) { return GetLocalizedCFStringFromFile(key, CFSTR("BidiStrings")); }

CFStringRef PDEBundle::GetBidiString(const char* key) {
  // Bytes outside ASCII make the conversion fail, and the result is then null.
  CFStringRef keyString = key ? CFStringCreateWithCString(kCFAllocatorDefault, key, kCFStringEncodingASCII) : nullptr;
  if (!keyString) return nullptr;
  CFStringRef text = GetBidiString(keyString);
  CFRelease(keyString);
  return text;
}

unsigned long PDEBundle::GetLocalizedString(CFStringRef key, char* buffer, unsigned long size, CFBundleRef bundle) {
  if (!buffer || size == 0) return 0;
  buffer[0] = '\0';
  CFStringRef text = GetLocalizedCFString(key, bundle);
  if (text) {
    if (!ConvertCFString(text, buffer, size, CFStringEncoding(GetApplicationTextEncoding()))) SysBeep(1);
    CFRelease(text);
  }
  return std::strlen(buffer);
}

bool PDEBundle::ConvertCFString(CFStringRef string, char* buffer, unsigned long size, CFStringEncoding encoding) {
  if (buffer && size > 0) buffer[0] = '\0';
  // The size includes the terminating zero: "Print" in a one-byte encoding needs 6 bytes, and with
  // 5 the call fails instead of cutting the text.
  if (string && buffer && size > 0 && CFStringGetCString(string, buffer, CFIndex(size), encoding)) return true;
  // Cleared again because a failed conversion may have left part of the text behind.
  if (buffer && size > 0) buffer[0] = '\0';
  SysBeep(1);
  return false;
}

// ---- PDE utilities ----

namespace {
CFBundleRef gKeptBundle = nullptr;  // retained
CFStringRef gCustomTitle = nullptr;
}  // namespace

CFBundleRef MyGetBundle(CFStringRef identifier) {
  // A failed search is not remembered, so a later call tries again.
  if (!gKeptBundle && identifier) {
    CFBundleRef bundle = CFBundleGetBundleWithIdentifier(identifier);
    // The search returns a reference the caller does not own, hence the retain that MyFreeBundle
    // balances.
    if (bundle) gKeptBundle = static_cast<CFBundleRef>(const_cast<void*>(CFRetain(bundle)));
  }
  return gKeptBundle;
}

// Drops the bundle at once, however often MyGetBundle was called; the next MyGetBundle searches
// afresh. The result is always null, so a caller can assign it to its own pointer.
CFBundleRef MyFreeBundle(CFStringRef) {
  if (gKeptBundle) CFRelease(gKeptBundle);
  gKeptBundle = nullptr;
  return nullptr;
}

CFURLRef CreatePDEContentsURL(CFStringRef identifier) {
  CFBundleRef bundle = identifier ? CFBundleGetBundleWithIdentifier(identifier) : nullptr;
  if (!bundle) return nullptr;
  CFURLRef bundleURL = CFBundleCopyBundleURL(bundle);
  if (!bundleURL) return nullptr;
  CFURLRef contents = CFURLCreateCopyAppendingPathComponent(kCFAllocatorDefault, bundleURL, CFSTR("Contents"), true);
  CFRelease(bundleURL);
  return contents;
}

CFStringRef MyGetTitle() { return nullptr; }

// With get false this empties the cache. Otherwise the title belongs to the cache and callers must
// not release it; once it is loaded, the identifier is ignored until the cache is emptied.
CFStringRef MyGetCustomTitle(Boolean get, CFStringRef identifier) {
  if (!get) {
    if (gCustomTitle) CFRelease(gCustomTitle);
    gCustomTitle = nullptr;
    return nullptr;
  }
  if (!gCustomTitle) {
    CFBundleRef bundle = MyGetBundle(identifier);
    if (bundle)
      gCustomTitle = CFBundleCopyLocalizedString(bundle, CFSTR("String Desired "), CFSTR("String Desired "),
                                                 CFSTR("Localized File Resource Name"));
  }
  return gCustomTitle;
}

CFStringRef MyFreeTitle(CFStringRef identifier) { return MyGetCustomTitle(false, identifier); }

// Passes session errors through unchanged and, unlike JobTicket's numeric Get, does not reject a
// handle of 0. noErr can come with a null ticket when the handle is unknown, so callers must test
// both.
OSStatus MyGetTicket(PMPrintSession session, CFStringRef key, PMTicketRef* ticket) {
  if (!ticket) return paramErr;
  *ticket = nullptr;
  CFTypeRef value = nullptr;
  OSStatus status = PMSessionGetDataFromSession(session, key, &value);
  if (status != noErr) return status;
  SInt32 handle = 0;
  if (!value || CFGetTypeID(value) != CFNumberGetTypeID() ||
      !CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberSInt32Type, &handle))
    return kTicketValueNotNumber;
  *ticket = PMTicketFromHandle(handle);
  return noErr;
}

// The block must come from malloc or its relatives, not from new.
void MyReleaseContext(void* block) { std::free(block); }

void MyDebugMessage(const char* text, long number) {
  // The variable only has to exist; its value is not looked at.
  if (std::getenv("PDEDebug")) std::fprintf(stderr, "%s (%d)\n", text ? text : "", int(number));
}

unsigned long GetLocalizedString(CFStringRef key, char* buffer, unsigned long size) {
  if (!buffer || size == 0) return 0;
  buffer[0] = '\0';
  // Reads the host application's bundle, not the plug-in's, and does not beep on failure as the
  // PDEBundle version does.
  CFBundleRef host = CFBundleGetMainBundle();
  if (!host || !key) return 0;
  CFStringRef text = CFBundleCopyLocalizedString(host, key, key, nullptr);
  if (!text) return 0;
  if (!CFStringGetCString(text, buffer, CFIndex(size), CFStringEncoding(GetApplicationTextEncoding())))
    buffer[0] = '\0';
  CFRelease(text);
  return std::strlen(buffer);
}

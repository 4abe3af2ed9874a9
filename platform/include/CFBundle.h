// Bundles: folders laid out as <name>/Contents/{Info.plist, MacOS/<executable>,
// Resources/...}. A bundle is registered by creating it from its folder's URL;
// from then on it is found by its identifier ("CFBundleIdentifier" in
// Info.plist). The registry keeps each bundle for the life of the process.
#pragma once

#include "CFArray.h"
#include "CFDictionary.h"
#include "CFString.h"
#include "CFURL.h"

typedef struct __CFBundle* CFBundleRef;

#define kCFBundleIdentifierKey CFSTR("CFBundleIdentifier")
#define kCFBundleExecutableKey CFSTR("CFBundleExecutable")
#define kCFBundleNameKey CFSTR("CFBundleName")
#define kCFBundleVersionKey CFSTR("CFBundleVersion")
#define kCFBundleInfoDictionaryVersionKey CFSTR("CFBundleInfoDictionaryVersion")

CFTypeID CFBundleGetTypeID();

// Registers the bundle at `bundleURL` (a folder holding Contents/) and returns
// it retained; a folder already registered gives the same bundle. Null when
// the folder does not exist, and at the fault point "CFBundleCreate". A
// bundle whose Info.plist is missing or unreadable has an empty info dictionary.
CFBundleRef CFBundleCreate(CFAllocatorRef alloc, CFURLRef bundleURL);
// The registered bundle with that identifier (not retained), or null.
CFBundleRef CFBundleGetBundleWithIdentifier(CFStringRef bundleID);
// The bundle standing for the host application; null until one is set.
CFBundleRef CFBundleGetMainBundle();
void CFBundleSetMainBundle(CFBundleRef bundle);  // stand-in only: the host names its bundle
// Every registered bundle (a new array, the caller releases it).
CFArrayRef CFBundleCopyAllBundles();

CFStringRef CFBundleGetIdentifier(CFBundleRef bundle);            // not retained
CFDictionaryRef CFBundleGetInfoDictionary(CFBundleRef bundle);    // not retained; never null for a bundle
CFTypeRef CFBundleGetValueForInfoDictionaryKey(CFBundleRef bundle, CFStringRef key);  // not retained

// New URLs, the caller releases them.
CFURLRef CFBundleCopyBundleURL(CFBundleRef bundle);
// Contents/MacOS/<CFBundleExecutable>; null when Info.plist names none.
CFURLRef CFBundleCopyExecutableURL(CFBundleRef bundle);
CFURLRef CFBundleCopyResourcesDirectoryURL(CFBundleRef bundle);
// A resource "<name>.<type>" (no dot without a type) in Contents/Resources/
// [subDir/], then in Contents/Resources/English.lproj/[subDir/]; null when
// neither file exists.
CFURLRef CFBundleCopyResourceURL(CFBundleRef bundle, CFStringRef resourceName, CFStringRef resourceType,
                                 CFStringRef subDirName);

// The string for `key` in Contents/Resources/English.lproj/<table>.strings
// ("Localizable" when `tableName` is null). A key the table lacks gives
// `value` when that is a non-empty string, else the key. A new string, the
// caller releases it; null only for a null bundle or key.
//
// Tables are read once per bundle, in the usual form: `"key" = "value";`
// lines with /* */ and // comments, backslash escapes (\" \\ \n \t \r \Uxxxx),
// UTF-8 or UTF-16 with a byte-order mark. A malformed table keeps the entries
// read before the fault.
CFStringRef CFBundleCopyLocalizedString(CFBundleRef bundle, CFStringRef key, CFStringRef value, CFStringRef tableName);

#define CFCopyLocalizedString(key, comment) \
  CFBundleCopyLocalizedString(CFBundleGetMainBundle(), (key), (key), nullptr)
#define CFCopyLocalizedStringFromTable(key, tbl, comment) \
  CFBundleCopyLocalizedString(CFBundleGetMainBundle(), (key), (key), (tbl))
#define CFCopyLocalizedStringFromTableInBundle(key, tbl, bundle, comment) \
  CFBundleCopyLocalizedString((bundle), (key), (key), (tbl))
#define CFCopyLocalizedStringWithDefaultValue(key, tbl, bundle, value, comment) \
  CFBundleCopyLocalizedString((bundle), (key), (value), (tbl))

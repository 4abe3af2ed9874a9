/*
 * Turns numeric error codes into localized text and shows it in an alert. A code is first mapped
 * to a key, the key is looked up in the strings table of the bundle, and the resulting string goes
 * to the alert. A failure at an early step ends the chain with null, and then no alert appears.
 */
#include "HuemasterErrors.h"

#include "PDEBundle.h"
#include "TextEncodingConverter.h"
#include "UI_QDXAlert.h"

namespace {
// Indexed directly by error code, so the order must match the enum from 0 to 24 without gaps. A
// key inserted in the middle would shift the text of each later code.
const char* const kKeys[] = {
    "kHuemasterNoErr",
    "kHuemasterNoBundleErr",
    "kHuemasterPPDInitErr",
    "kHuemasterServerNameErr",
    "kHuemasterConnErr",
    "kHuemasterPrinterNameErr",
    "kHuemasterNotSupportedErr",
    "kHuemasterNIBErr",
    "kHuemasterWindowErr",
    "kHuemasterItemsListInitErr",
    "kHuemasterControlNotFoundErr",
    "kHuemasterLodestarInitErr",
    "kHuemasterDeviceErr",
    "kHuemasterVantrelFeaturesErr",
    "kHuemasterSesssionErr",
    "kHuemasterInvalidItemsListErr",
    "kHuemasterRolldownNotFoundErr",
    "kHuemasterNoControlsErr",
    "kHuemasterItemsNotInitialized",
    "kHuemasterPPDErr",
    "kHuemasterMemoryErr",
    "kHuemasterBidiPPDErr",
    "kHuemasterParamErr",
    "kHuemasterHostNotFoundErr",
    "kHuemasterServerErr",
};
constexpr unsigned long kKeyCount = sizeof kKeys / sizeof kKeys[0];

CFStringRef TableName() {
  return CFStringCreateWithCString(kCFAllocatorDefault, HuemasterErrors::kStringsTable, kCFStringEncodingMacRoman);
}
}  // namespace

// Code 24 is the last one answered from the table; 25 has no key and gives null. The codes 1001
// and 1002 lie far outside the table and are therefore matched one by one.
const char* HuemasterErrors::HuemasterErrorKey(unsigned long code) {
  if (code < kKeyCount) return kKeys[code];
  if (code == kHuemasterUserCancelErr) return "kHuemasterUserCancelErr";
  if (code == kHuemasterGeneralErr) return "kHuemasterGeneralErr";
  return nullptr;
}

CFStringRef HuemasterErrors::HuemasterErrorString(unsigned long code) {
  const char* key = HuemasterErrorKey(code);
  if (!key) return nullptr;
  CFStringRef keyString =
      CFStringCreateWithCString(kCFAllocatorDefault, key, CFStringEncoding(GetApplicationTextEncoding()));
  if (!keyString) return nullptr;
  // The key string is needed only for the lookup and is released here, while the text passes to
  // the caller.
  CFStringRef text = HuemasterErrorString(keyString);
  CFRelease(keyString);
  return text;
}

CFStringRef HuemasterErrors::HuemasterErrorString(CFStringRef key) {
  if (!key) return nullptr;
  CFStringRef table = TableName();
  CFStringRef text = PDEBundle::GetLocalizedCFStringFromFile(key, table, nullptr);
  if (table) CFRelease(table);
  return text;
}

OSType HuemasterErrors::ReportHuemasterError(unsigned long code, WindowRef parent) {
  // A code without a key has no text to show; no text is ever used as a format.
  CFStringRef text = HuemasterErrorString(code);
  // Code 0 has a key too, so it is not filtered out here; callers decide whether there is an error
  // to report.
  if (!text) return 0;
  // The alert takes over the text.
  return UI_QDXAlert::TellUser(text, 1, parent, nullptr);
}

// The session's printer: its PPD file, name and connection kind.
#include "PPDUtils.h"

// The URL is cleared first so that callers can test it after any failure. When the URL yields no
// file reference, the result is fnfErr but the URL is still set and must be released by the
// caller.
OSStatus GetPPDFile(PMPrintSession session, CFURLRef& url, FSRef& file) {
  url = nullptr;
  PMPrinter printer = nullptr;
  OSStatus status = PMSessionGetCurrentPrinter(session, &printer);
  if (status != noErr) return status;
  status = PMPrinterCopyDescriptionURL(printer, CFSTR(kPMPPDDescriptionType), &url);
  if (status != noErr) return status;
  if (!url) return fnfErr;
  if (!CFURLGetFSRef(url, &file)) return fnfErr;
  return noErr;
}

CFStringRef GetCurrentPrinterName(PMPrintSession session) {
  PMPrinter printer = nullptr;
  if (PMSessionGetCurrentPrinter(session, &printer) != noErr || !printer) return nullptr;
  return PMPrinterGetName(printer);
}

CFStringRef CopyPrinterConnectionType(PMPrintSession session) {
  PMPrinter printer = nullptr;
  if (PMSessionGetCurrentPrinter(session, &printer) != noErr || !printer) return nullptr;
  CFURLRef uri = nullptr;
  if (PMPrinterCopyDeviceURI(printer, &uri) != noErr || !uri) return nullptr;
  CFStringRef scheme = CFURLCopyScheme(uri);
  CFRelease(uri);
  return scheme;
}

namespace {
// The comparison is exact, including case. A printer or scheme that cannot be read also gives
// false, so false does not prove another kind of connection.
bool SchemeIs(PMPrintSession session, CFStringRef wanted) {
  CFStringRef scheme = CopyPrinterConnectionType(session);
  bool same = scheme && CFStringCompare(scheme, wanted, 0) == kCFCompareEqualTo;
  if (scheme) CFRelease(scheme);
  return same;
}
}  // namespace

bool isUSBPrinterConnection(PMPrintSession session) { return SchemeIs(session, CFSTR("usb")); }
bool isAppleTalkPrinterConnection(PMPrintSession session) { return SchemeIs(session, CFSTR("pap")); }
bool isIPPrinterConnection(PMPrintSession session) { return SchemeIs(session, CFSTR("ipp")); }

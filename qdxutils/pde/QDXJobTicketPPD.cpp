// The PPD document's saved state in the print-settings ticket.
#include "CFDataStream.h"
#include "PDEBundle.h"
#include "PropertyListFile.h"
#include "QDXJobTicket.h"
#include "QDXPPD.h"
#include "Settings.h"

// The state is packed in three steps: a Settings record, the bytes of a CFDataStream, then an XML
// property list whose root is those bytes as CFData. It is stored with `client` itself as the key,
// not under mKey, which is for the injection file's path. RestorePPD must undo the same steps.
bool QDXJobTicket::SavePPD(QDXPPD* document, CFStringRef client) {
  if (!client || !document || !mSettings) return false;
  Settings record;
  if (!document->Save(record)) return false;
  CFDataStream stream;
  OSStatus status = record.Save(&stream);
  if (status != noErr) {
    mLastStatus = status;
    return false;
  }
  if (!stream.getCFData()) return false;
  CFDataRef xml = CFPropertyListCreateXMLData(kCFAllocatorDefault, stream.getCFData());
  if (!xml) return false;
  status = mSettings->Set(client, client, xml, false);
  CFRelease(xml);
  if (status != noErr) {
    mLastStatus = status;
    return false;
  }
  return true;
}

QDXPPD* QDXJobTicket::RestorePPD(CFStringRef client, CFURLRef ppd) {
  if (!client || !mSettings) return nullptr;
  CFDataRef stored = nullptr;
  OSStatus status = mSettings->Get(client, stored);
  if (status != noErr) {
    mLastStatus = status;
    return nullptr;
  }
  CFPropertyListRef plist = CFPropertyListCreateFromXMLData(kCFAllocatorDefault, stored, kCFPropertyListImmutable, nullptr);
  if (!plist) return nullptr;
  // SavePPD writes CFData as the root, so another type is refused before the cast below relies on
  // it.
  if (CFGetTypeID(plist) != CFDataGetTypeID()) {
    CFRelease(plist);
    return nullptr;
  }
  CFDataStream stream(static_cast<CFDataRef>(plist));
  CFRelease(plist);
  Settings record;

  CFURLRef contents = CreatePDEContentsURL(client);
  if (!contents) return nullptr;
  PrinterListFile list(contents, kCFPropertyListImmutable);
  CFRelease(contents);
  if (!list.Valid()) return nullptr;

  status = record.Read(&stream, 0);
  if (status != noErr) {
    mLastStatus = status;
    return nullptr;
  }
  // `list` retains the array it hands out and lives until this method returns, so the array holds
  // good through the constructor and both checks.
  QDXPPD* document = new QDXPPD(record, ppd, list.Get());
  // A rebuilt document that fails either check is deleted, and the caller sees null with
  // mLastStatus unchanged. Otherwise the caller owns the document.
  if (!document->IsValidPrinterName() || !document->IsValidPPD()) {
    delete document;
    return nullptr;
  }
  return document;
}

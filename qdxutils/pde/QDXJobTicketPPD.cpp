// The job ticket's side of the PPD document: its feature code as entries, and
// its saved state in the print-settings ticket.
#include <memory>
#include <vector>

#include "CFDataStream.h"
#include "PDEBundle.h"
#include "PPDXControl.h"
#include "PropertyListFile.h"
#include "QDXJobTicket.h"
#include "QDXPPD.h"
#include "Settings.h"

namespace {
constexpr long kLocalCodeBuffer = 1024;
}

bool QDXJobTicket::Add(PostScriptInjectionSite site, PPDXControl* control) {
  if (!control) return false;
  long size = control->PostScript(nullptr);
  if (size < 0) return false;
  if (size == 0) return Add(site, static_cast<unsigned char*>(nullptr), 0);
  unsigned char local[kLocalCodeBuffer];
  std::unique_ptr<unsigned char[]> heap;
  unsigned char* buffer = local;
  if (size > kLocalCodeBuffer) {
    heap.reset(new (std::nothrow) unsigned char[size_t(size)]);
    if (!heap) return false;
    buffer = heap.get();
  }
  long count = control->PostScript(buffer);
  // The second pass may not claim more than the first measured.
  if (count < 0 || count > size) return false;
  return Add(site, buffer, (unsigned long)count);
}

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
  QDXPPD* document = new QDXPPD(record, ppd, list.Get());
  if (!document->IsValidPrinterName() || !document->IsValidPPD()) {
    delete document;
    return nullptr;
  }
  return document;
}

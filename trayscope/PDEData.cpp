/*
 * Looks up the current printer's name, its stored server address and two PPD options, and hands
 * out summary lines one at a time. The constructor needs the printer name first, then loads the
 * address list, then searches it. The address returned by a lookup belongs to that list, so
 * reloading or changing the list drops the remembered one. The summary position is shared by every
 * object in the process and returns to zero when a sequence ends.
 */
#include "PDEData.h"

#include "CString.h"
#include "PDEBundle.h"
#include "PPDUtils.h"
#include "PPDXControls.h"
#include "PrinterInfo.h"
#include "PropertyListFile.h"
#include "QDXJobTicket.h"
#include "QDXPPD.h"
#include "TextEncodingConverter.h"

namespace {
// The summary's line number, kept across calls within one GetSummaryText.
int sSummaryLine = 0;
}  // namespace

PDEData::PDEData(PMPrintSession session, QDXPPD* ppd, ProjectPDE*) {
  mPrinterName = GetCurrentPrinterName(session);
  // Without a printer name the object stays invalid and has no address list. A missing PPD or an
  // unreadable list doesn't make it invalid.
  if (!mPrinterName) return;
  ResetVantrelPrinterList();
  GetVantrelPrinterAddress(mPrinterName);
  if (ppd) {
    if (PPDXControls* controls = ppd->GetControls()) {
      const bool exact = true;
      mHideToner = controls->FindSpecialOption("*QDConsumableHideToner", exact) != nullptr;
      mBinPaperLevel = controls->FindSpecialOption("*QDConsumableBinPaperLevel", exact) != nullptr;
    }
  }
  mValid = true;
}

PDEData::~PDEData() { delete mAddressList; }

bool PDEData::ResetVantrelPrinterList() {
  delete mAddressList;
  // The old address belonged to the list just deleted.
  mServerAddress = nullptr;
  mAddressList = new (std::nothrow) QDXVantrelPrinterPList();
  return mAddressList && mAddressList->Valid();
}

CFStringRef PDEData::GetVantrelPrinterAddress(CFStringRef printerName) {
  if (!mAddressList || !printerName) return nullptr;
  mServerAddress = mAddressList->Find(printerName);
  return mServerAddress;
}

bool PDEData::SetVantrelPrinterAddress(CFStringRef printerName, CString* address) {
  if (!printerName) printerName = mPrinterName;
  if (!printerName || !address || !mAddressList) return false;
  // A CString without text is stored as an empty address rather than refused.
  const char* text = *address;
  CFStringRef addressString = CFStringCreateWithCString(kCFAllocatorDefault, text ? text : "",
                                                        CFStringEncoding(GetApplicationTextEncoding()));
  if (!addressString) return false;
  bool ok = mAddressList->Add(printerName, addressString, false);
  CFRelease(addressString);
  if (ok) ok = mAddressList->Save();
  // The address looked up last may have gone with the old list contents.
  mServerAddress = nullptr;
  return ok;
}

bool PDEData::GetSummaryLine(CFMutableStringRef title, CFMutableStringRef value, bool& hasLine) {
  // False only when a status display has no further line; without a display the method returns
  // false but leaves this true. With toner and two trays, calls 0, 1 and 2 give lines, and the
  // fourth resets the counter.
  hasLine = true;
  if (mStatusDisplay) {
    if (mStatusDisplay->PrepareSummary(title, value, sSummaryLine)) {
      ++sSummaryLine;
      return true;
    }
    hasLine = false;
  }
  sSummaryLine = 0;
  return false;
}

long PDEData::OutPostscriptData(QDXJobTicket&) { return 0; }

void PDEData::ReportDummySummaryData(CFMutableStringRef title, CFMutableStringRef value) {
  if (title) CFStringAppend(title, CFSTR("Printer Status"));
  if (value) CFStringAppend(value, CFSTR("N/A"));
}

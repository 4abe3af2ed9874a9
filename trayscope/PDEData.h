// The status plug-in's small data model: the current printer's name, the
// print-server address stored for it in the per-user printer-address list,
// and two display options read from the printer's PPD. Main thread only.
#pragma once

#include "CoreFoundation.h"
#include "PMPrinting.h"

class CString;
class ProjectPDE;
class QDXJobTicket;
class QDXPPD;
class QDXVantrelPrinterPList;
class UI_PrinterInfo;

class PDEData {
 public:
  // The owner is not used.
  PDEData(PMPrintSession session, QDXPPD* ppd, ProjectPDE* owner);
  ~PDEData();
  PDEData(const PDEData&) = delete;
  PDEData& operator=(const PDEData&) = delete;

  bool Valid() const { return mValid; }
  CFStringRef GetPrinterName() const { return mPrinterName; }
  bool HideToner() const { return mHideToner; }
  bool BinPaperLevel() const { return mBinPaperLevel; }

  // The pane's status object; set and cleared by the pane.
  UI_PrinterInfo* GetStatusDisplay() const { return mStatusDisplay; }
  void SetStatusDisplay(UI_PrinterInfo* display) { mStatusDisplay = display; }

  // The next summary line; false (and the line count back at 0) when the
  // sequence has ended.
  bool GetSummaryLine(CFMutableStringRef title, CFMutableStringRef value, bool& hasLine);
  // The address stored for the printer (owned by the list), or null.
  CFStringRef GetVantrelPrinterAddress(CFStringRef printerName);
  // Stores the address with two-way communication off and writes the list.
  // A null name means the current printer.
  bool SetVantrelPrinterAddress(CFStringRef printerName, CString* address);
  // Reads the list afresh; true when it could be read.
  bool ResetVantrelPrinterList();
  // The status plug-in writes nothing into the job.
  long OutPostscriptData(QDXJobTicket& ticket);
  void ReportDummySummaryData(CFMutableStringRef title, CFMutableStringRef value);

 private:
  UI_PrinterInfo* mStatusDisplay = nullptr;
  bool mHideToner = false;
  bool mBinPaperLevel = false;
  CFStringRef mPrinterName = nullptr;    // not owned
  CFStringRef mServerAddress = nullptr;  // the list's
  QDXVantrelPrinterPList* mAddressList = nullptr;
  bool mValid = false;
};

// The colour plug-in's dialog-extension object: the context the Print dialog
// gets from Prologue. It decides whether the current printer is one of ours,
// owns the printer's PPD document, the colour data model and the pane, and
// writes the job's colour settings at Sync. Main thread only.
#pragma once

#include "CFBundle.h"
#include "CoreFoundation.h"
#include "Controls.h"
#include "IBCarbonRuntime.h"
#include "MacTypes.h"
#include "PMPrinting.h"
#include "ResourceFiles.h"

class HuemasterData;
class QDXJobTicket;
class QDXPPD;
class UI_Panel;

class HuemasterPDE {
 public:
  HuemasterPDE();
  virtual ~HuemasterPDE();
  HuemasterPDE(const HuemasterPDE&) = delete;
  HuemasterPDE& operator=(const HuemasterPDE&) = delete;

  bool Valid() const { return mValid; }
  void PaneSize(unsigned long& width, unsigned long& height) const;
  // The object keeps its own reference; no new one for the caller.
  void GetTitle(CFStringRef* title) const;

  // 0 when the pane was built, 1 for a printer that is not ours or any failure.
  OSStatus Initialize(unsigned long* flags, long hostRef, ControlRef parentPane, PMPrintSession session);
  OSStatus Sync(PMPrintSession session, bool reinitialize);
  OSStatus GetSummaryText(CFArrayRef* titles, CFArrayRef* values);
  OSStatus Open();
  OSStatus Close();
  // The document from the saved state in the ticket (`restored`), else a
  // fresh parse of the PPD file; false only without a bundle identifier.
  bool SetupPPD(QDXJobTicket& ticket, bool& restored);

  OSStatus LastStatus() const { return mLastStatus; }
  QDXPPD* GetPPD() const { return mPPD; }
  HuemasterData* GetData() const { return mData; }
  UI_Panel* GetPane() const { return mPane; }

 private:
  // Deletes the data model before the document: its loader's worker may
  // still be reading the document.
  void DiscardModel();
  // After a failed rebuild: the pane and what it placed in the host's pane.
  void DiscardPane();

  PMPrintSession mSession = nullptr;
  long mHostRef = 0;
  ResFileRefNum mResFile = -1;
  ControlRef mParentPane = nullptr;
  CFBundleRef mBundle = nullptr;  // not owned
  IBNibRef mNib = nullptr;
  UI_Panel* mPane = nullptr;
  CFStringRef mTitle = nullptr;
  HuemasterData* mData = nullptr;
  QDXPPD* mPPD = nullptr;
  bool mValid = false;
  OSStatus mLastStatus = noErr;
};

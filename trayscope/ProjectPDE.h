// The status plug-in's dialog-extension object: the context the Print dialog
// gets from Prologue. It decides whether the current printer is one of ours,
// owns the printer's PPD document, the data model and the status pane, and
// saves the document's state at Sync. Main thread only.
#pragma once

#include "CFBundle.h"
#include "CoreFoundation.h"
#include "Controls.h"
#include "IBCarbonRuntime.h"
#include "MacTypes.h"
#include "PMPrinting.h"
#include "ResourceFiles.h"

class PDEData;
class QDXPPD;
namespace trayscope {
class UI_Panel;
}

class ProjectPDE {
 public:
  ProjectPDE();
  virtual ~ProjectPDE();
  ProjectPDE(const ProjectPDE&) = delete;
  ProjectPDE& operator=(const ProjectPDE&) = delete;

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
  // A fresh parse of the PPD file (never the saved state); false only
  // without a bundle identifier.
  bool SetupPPD(bool& restored);

  // Slides the Print dialog's window up the screen in steps of four pixels
  // until its content top is 64 or less; a sheet is never moved.
  static void SlideWindowUp(ControlRef parentPane);

  OSStatus LastStatus() const { return mLastStatus; }
  QDXPPD* GetPPD() const { return mPPD; }
  PDEData* GetData() const { return mData; }
  trayscope::UI_Panel* GetPane() const { return mPane; }
  ControlRef GetParentPane() const { return mParentPane; }

 private:
  void DiscardPane();

  QDXPPD* mPPD = nullptr;
  PMPrintSession mSession = nullptr;
  long mHostRef = 0;
  ResFileRefNum mResFile = -1;
  ControlRef mParentPane = nullptr;
  CFBundleRef mBundle = nullptr;  // not owned
  IBNibRef mNib = nullptr;
  bool mValid = false;
  OSStatus mLastStatus = noErr;
  trayscope::UI_Panel* mPane = nullptr;
  CFStringRef mTitle = nullptr;
  PDEData* mData = nullptr;
};

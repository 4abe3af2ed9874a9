// The stand-in Print dialog: a print session for one printer, the plug-ins of
// a folder loaded through their factories, their panes in one dialog window,
// the lifecycle driven in the order the Print dialog follows, and a script of
// user input run against it.
#pragma once

#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "CoreFoundation.h"
#include "HIToolbox.h"
#include "PDEPlugInFactory.h"
#include "PMPrinting.h"
#include "Script.h"
#include "ScriptedInput.h"

namespace printdialog {

struct Options {
  std::string printer;
  std::string ppd;
  std::string plugins;
  std::string script;
  std::string snapshots;  // empty: no pictures
  bool commit = false;
};

// One plug-in bundle as the dialog holds it.
struct PlugIn {
  std::string name;  // the bundle's folder name without ".plugin"
  std::string path;
  CFBundleRef bundle = nullptr;
  void* module = nullptr;
  CFPlugInFactoryFunction factoryFunction = nullptr;
  IUnknownVTbl** factory = nullptr;
  PDEInterfaceObject* extension = nullptr;
  bool retained = false;
  PDEContext context = nullptr;
  OSType creator = 0;
  CFStringRef kind = nullptr;  // owned
  CFStringRef title = nullptr;  // not owned
  UInt32 maxWidth = 0, maxHeight = 0;
  ControlRef userPane = nullptr;
  bool initialized = false;  // Initialize answered 0: the plug-in has a pane
};

class PrintDialog {
 public:
  PrintDialog(const Options& options, std::ostream& out, std::ostream& err);
  ~PrintDialog();
  PrintDialog(const PrintDialog&) = delete;
  PrintDialog& operator=(const PrintDialog&) = delete;

  // Everything --commit and the options ask for; the process exit status.
  int Run(const std::vector<Step>& steps);

 private:
  // False with the reason in `why` (a PPD that cannot be read above all).
  bool MakeSession(const std::string& printer, const std::string& ppd, std::string& why);
  void FreeSession();
  bool MakeWindow();
  void FindPlugIns();
  void Load(PlugIn& plugIn);
  void Drop(PlugIn& plugIn);
  void InitializeAll();
  void ShowPane(PlugIn* plugIn);
  void SettleShownPane();
  void LoadAndShowFirstPane();
  void CloseDialog(bool commit);
  void Commit();
  void ReportTicket();
  void Reinitialize();
  bool Reopen(const Step& step);

  // Script running: each step queues the next once it has run, so a step
  // that opens a modal loop finds the rest of the script running inside it.
  void QueueNext();
  void QueueStep(const Step& step);
  void AfterStep(const Step& step);
  void WaitFor(const Step& step, double deadline);
  bool HostStep(const Step& step);
  // Stops the run at the step; `status` is the exit status.
  void Fail(const Step& step, const std::string& why, int status = 3);
  const char* DialogBlocked() const;
  ScriptedInput::Target WindowOf(const std::string& name);
  void NoteFrontWindow();
  void Snapshot(WindowRef window, const std::string& name);
  PlugIn* FindPlugIn(const std::string& name);

  void WatchCommandsFirst();
  static OSStatus CommandSeen(EventHandlerCallRef, EventRef event, void* self);

  Options mOptions;
  std::ostream& mOut;
  std::ostream& mErr;
  std::string mPrinter, mPPD;
  PMPrintSession mSession = nullptr;
  PMPrinter mPrinterRef = nullptr;
  PMTicketRef mSettings = nullptr;
  PMTicketRef mInfo = nullptr;
  WindowRef mWindow = nullptr;
  EventHandlerRef mCommandHandler = nullptr;
  EventHandlerRef mWindowCommandHandler = nullptr;  // ahead of the plug-ins' own
  EventHandlerUPP mCommandProc = nullptr;
  std::vector<PlugIn> mPlugIns;
  PlugIn* mShown = nullptr;
  std::map<UInt32, int> mCommandsSeen;  // handled commands not yet waited for
  const std::vector<Step>* mSteps = nullptr;
  size_t mNext = 0;
  int mFailure = 0;  // exit status of a failed step
  WindowRef mLastFront = nullptr;
  int mPictures = 0;
  bool mPictureFailed = false;
};

}  // namespace printdialog

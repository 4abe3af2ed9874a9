// The status plug-in's pane, built inside the Print dialog's user pane from
// the interface window "PDEMain": the two-way section (address only), the
// status display and the worker that refreshes it. Main thread only.
#pragma once

#include "CString.h"
#include "HIToolbox.h"
#include "IBCarbonRuntime.h"

class PDEData;
class PrinterInfoProgressHandler;
class PrinterInfoThread;
class UI_IPAddressPanel;
class UI_PrinterInfo;

namespace trayscope {

class UI_Panel {
 public:
  UI_Panel(IBNibRef nib, ControlRef parentPane, PDEData* data);
  virtual ~UI_Panel();
  UI_Panel(const UI_Panel&) = delete;
  UI_Panel& operator=(const UI_Panel&) = delete;

  void Show();
  void Hide();
  // The refresh: stops the running worker, clears the display and starts a new query.
  void UpdatePrinterInfoUI();
  void CommitUserChanges() {}
  long ResetUI(PDEData* data);
  long SyncUI() { return 0; }
  long ValidateUISettings(char*) { return 0; }

  static OSStatus EventHandler(EventHandlerCallRef callRef, EventRef event, void* pane);
  OSStatus ProcessIPAddressEvent(EventHandlerCallRef callRef, EventRef event);
  OSStatus ProcessCommandEvent(HICommand command, UI_Panel* pane);
  OSStatus ProcessControlHit(EventRef event, ControlRef control, UI_Panel* pane);

  bool BuildUI(IBNibRef nib);
  bool MergeEmbedUI(WindowRef nibWindow, ControlRef parentPane, Rect& bounds);
  // Moves the control (with what it holds) so the interface window's layout
  // is centred in the parent pane, never left of or above it.
  static void AdjustSubControl(Rect& windowBounds, Rect& paneBounds, ControlRef control);

  // For the dialog-extension object and tests.
  UI_PrinterInfo* GetPrinterInfo() const { return mInfo; }
  UI_IPAddressPanel* GetTwoWayPanel() const { return mTwoWayPanel; }
  PrinterInfoThread* GetWorker() const { return mWorker; }
  PrinterInfoProgressHandler* GetProgressHandler() const { return mProgress; }
  bool UIBuilt() const { return mUIBuilt; }
  OSStatus LastStatus() const { return mLastStatus; }
  WindowRef GetWindow() const { return mWindow; }

 private:
  // Deletes the current worker: it is cancelled and waited for.
  void StopWorker();
  void InstallHandlers();
  ControlRef RefreshButton() const;
  void RemoveHandlers();
  static void StatusAreaDrawProc(ControlRef control, ControlPartCode part);

  UI_IPAddressPanel* mTwoWayPanel = nullptr;
  PDEData* mData = nullptr;
  ControlRef mStatusArea = nullptr;
  ControlUserPaneDrawUPP mStatusAreaDrawProc = nullptr;
  WindowRef mWindow = nullptr;
  EventHandlerUPP mHandlerProc = nullptr;
  EventHandlerRef mWindowHandler = nullptr;
  ControlRef mParentPane = nullptr;
  // Only the placeholder's bounds are used; it goes with the interface window.
  Rect mTwoWayPlaceholder{0, 0, 0, 0};
  bool mHasTwoWayPlaceholder = false;
  CString mAddressText;
  CFStringRef mPrinterName = nullptr;
  bool mUIBuilt = false;
  PrinterInfoProgressHandler* mProgress = nullptr;
  PrinterInfoThread* mWorker = nullptr;
  OSStatus mLastStatus = noErr;
  EventHandlerRef mRefreshHandler = nullptr;
  UI_PrinterInfo* mInfo = nullptr;
  ControlRef mArrowsPlaceholder = nullptr;
};

}  // namespace trayscope

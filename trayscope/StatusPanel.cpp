/*
 * Moves controls from a nib window into the dialog's parent pane and runs the status queries shown
 * there. Show, the refresh button and command, and changes in the address panel lead to
 * UpdatePrinterInfoUI, which replaces the worker with a new one; the worker's completion command
 * comes back through EventHandler and redraws the result. The worker and the pane share mInfo, so
 * the worker is stopped before mInfo is cleared, given another address or deleted. gPrinterInfo
 * makes the same object reachable for the draw callback.
 */
#include "StatusPanel.h"

#include <new>

#include "PDEData.h"
#include "PrinterInfo.h"
#include "PrinterInfoThread.h"
#include "UI_IPAddressPanel.h"

namespace trayscope {

namespace {

// InstallHandlers passes the number of entries as a literal 3, which must follow any change here.
// EventHandler itself acts on commands and hits; clicks are only offered to the address panel.
constexpr EventTypeSpec kPaneEvents[] = {
    {kEventClassCommand, kEventCommandProcess}, {kEventClassControl, kEventControlClick}, {kEventClassControl, kEventControlHit}};
constexpr ControlID kTwoWayPlaceholderID{FourCC("User"), 101};
constexpr ControlID kStatusAreaID{FourCC("ResU"), 1000};
constexpr ControlID kArrowsPlaceholderID{FourCC("arro"), 1};
constexpr ControlID kRefreshButtonID{FourCC("cUpd"), 1000};
constexpr UInt32 kRefreshCommand = FourCC("cUpd");

ControlRef FindControl(WindowRef window, const ControlID& id) {
  ControlRef control = nullptr;
  if (!window || GetControlByID(window, &id, &control) != noErr) return nullptr;
  return control;
}

// Bounds are window-local whatever the embedding, so a control is moved
// together with everything it holds.
void OffsetControlTree(ControlRef control, short dh, short dv) {
  Rect bounds{0, 0, 0, 0};
  GetControlBounds(control, &bounds);
  OffsetRect(&bounds, dh, dv);
  SetControlBounds(control, &bounds);
  UInt16 count = 0;
  if (CountSubControls(control, &count) != noErr) return;
  // The Control Manager numbers sub-controls from 1, so the loop includes count.
  for (UInt16 i = 1; i <= count; ++i) {
    ControlRef child = nullptr;
    if (GetIndexedSubControl(control, i, &child) == noErr && child) OffsetControlTree(child, dh, dv);
  }
}

}  // namespace

UI_Panel::UI_Panel(IBNibRef nib, ControlRef parentPane, PDEData* data) : mData(data), mParentPane(parentPane) {
  mWindow = parentPane ? GetControlOwner(parentPane) : nullptr;
  // Without a model or printer name the pane stays empty: mInfo remains null, and the methods that
  // need it test for that.
  if (!data || !data->GetPrinterName()) return;
  mPrinterName = data->GetPrinterName();
  // The name is used until the destructor, so the pane holds its own reference.
  CFRetain(mPrinterName);
  // Comes before the rest because it finds mStatusArea, which the draw callback and mInfo below
  // both need.
  BuildUI(nib);
  if (mStatusArea) {
    mStatusAreaDrawProc = NewControlUserPaneDrawUPP(StatusAreaDrawProc);
    ControlUserPaneDrawUPP proc = mStatusAreaDrawProc;
    SetControlData(mStatusArea, kControlNoPart, kControlUserPaneDrawProcTag, sizeof proc, &proc);
  }
  mInfo = new (std::nothrow) UI_PrinterInfo(mWindow, data->HideToner(), data->BinPaperLevel(), data, mStatusArea);
  data->SetStatusDisplay(mInfo);
  // With several panes alive the one built last is drawn.
  gPrinterInfo = mInfo;
}

UI_Panel::~UI_Panel() {
  // The worker uses mInfo and mProgress, so it goes before either of them.
  StopWorker();
  RemoveHandlers();
  // The status area goes before its draw UPP, since a redraw in between would call through a
  // disposed pointer.
  if (mStatusArea && IsValidControlHandle(mStatusArea)) DisposeControl(mStatusArea);
  mStatusArea = nullptr;
  if (mStatusAreaDrawProc) DisposeControlUserPaneDrawUPP(mStatusAreaDrawProc);
  mStatusAreaDrawProc = nullptr;
  // A newer pane may have put its own object here or in the data model; each is cleared only if it
  // is still this pane's.
  if (gPrinterInfo == mInfo) gPrinterInfo = nullptr;
  if (mData && mData->GetStatusDisplay() == mInfo) mData->SetStatusDisplay(nullptr);
  delete mInfo;
  mInfo = nullptr;
  delete mTwoWayPanel;
  mTwoWayPanel = nullptr;
  if (mPrinterName) CFRelease(mPrinterName);
  mPrinterName = nullptr;
  // Deleted after mInfo, which was given a pointer to it.
  delete mProgress;
  mProgress = nullptr;
  // The arrows went with the progress handler; their placeholder goes with the pane.
  if (mArrowsPlaceholder && IsValidControlHandle(mArrowsPlaceholder)) DisposeControl(mArrowsPlaceholder);
  mArrowsPlaceholder = nullptr;
}

long UI_Panel::ResetUI(PDEData* data) {
  mData = data;
  return 0;
}

// The callback gets no user data, hence the global; a draw that comes before it is set or after it
// is cleared does nothing.
void UI_Panel::StatusAreaDrawProc(ControlRef, ControlPartCode) {
  if (gPrinterInfo) gPrinterInfo->UpdateUI();
}

bool UI_Panel::BuildUI(IBNibRef nib) {
  Rect bounds{0, 0, 0, 0};
  if (mParentPane) GetControlBounds(mParentPane, &bounds);
  WindowRef nibWindow = nullptr;
  OSStatus status = nib ? CreateWindowFromNib(nib, CFSTR("PDEMain"), &nibWindow) : paramErr;
  // Set before MergeEmbedUI is called, because that method returns it.
  mUIBuilt = status == noErr;
  if (!nibWindow) return false;
  if (mParentPane && MergeEmbedUI(nibWindow, mParentPane, bounds)) {
    mTwoWayPanel = new (std::nothrow) UI_IPAddressPanel(mWindow, mParentPane, mTwoWayPlaceholder, mAddressText,
                                                        mPrinterName, false, true, false);
    if (mTwoWayPanel) {
      // The parent pane is enlarged to take in the address panel and the embedded controls, and
      // only when the panel could be made.
      UnionRect(&bounds, &mTwoWayPlaceholder, &bounds);
      SetControlBounds(mParentPane, &bounds);
    }
  }
  // Takes along what was not embedded elsewhere, including the address panel's placeholder, of
  // which only the rectangle was needed.
  DisposeWindow(nibWindow);
  return mUIBuilt;
}

bool UI_Panel::MergeEmbedUI(WindowRef nibWindow, ControlRef parentPane, Rect& bounds) {
  Rect w{0, 0, 0, 0}, p{0, 0, 0, 0};
  GetWindowBounds(nibWindow, kWindowContentRgn, &w);
  GetControlBounds(parentPane, &p);
  ControlRef placeholder = FindControl(nibWindow, kTwoWayPlaceholderID);
  // Without this placeholder nothing is embedded, so the status area and the arrows are missing
  // too.
  if (!placeholder) return false;
  AdjustSubControl(w, p, placeholder);
  GetControlBounds(placeholder, &mTwoWayPlaceholder);
  mHasTwoWayPlaceholder = true;
  UnionRect(&bounds, &mTwoWayPlaceholder, &bounds);
  for (const ControlID& id : {kStatusAreaID, kArrowsPlaceholderID}) {
    ControlRef control = FindControl(nibWindow, id);
    if (!control) continue;
    // Moved before embedding, while its coordinates are still those of the nib window from which
    // the offset is worked out.
    AdjustSubControl(w, p, control);
    EmbedControl(control, parentPane);
    Rect r{0, 0, 0, 0};
    GetControlBounds(control, &r);
    UnionRect(&bounds, &r, &bounds);
    // Kept from here: the dialog's window holds other panes whose controls may carry the same IDs.
    if (id.signature == kArrowsPlaceholderID.signature)
      mArrowsPlaceholder = control;
    else
      mStatusArea = control;
  }
  return mUIBuilt;
}

// Centres the nib window's content in the parent. With a parent 525 wide at left 20 and a nib
// window 485 wide, dx is 20 and controls move right by 40. With heights of 200 and 240, dy would
// be -20; it becomes 0, so content that is too large starts at the parent's top edge.
void UI_Panel::AdjustSubControl(Rect& w, Rect& p, ControlRef control) {
  if (!control) return;
  int dx = ((int(p.right) - int(p.left)) - (int(w.right) - int(w.left))) / 2;
  int dy = ((int(p.bottom) - int(p.top)) - (int(w.bottom) - int(w.top))) / 2;
  if (dx < 0) dx = 0;
  if (dy < 0) dy = 0;
  OffsetControlTree(control, short(p.left + dx), short(p.top + dy));
}

ControlRef UI_Panel::RefreshButton() const {
  // The search is limited to this pane's own status area when there is one; the whole window is
  // searched only without it.
  if (mStatusArea) return FindControlIn(mStatusArea, kRefreshButtonID.signature, kRefreshButtonID.id);
  return FindControl(mWindow, kRefreshButtonID);
}

void UI_Panel::InstallHandlers() {
  // Show may come twice without a Hide between; removing first keeps an event from being handled
  // twice.
  RemoveHandlers();
  mHandlerProc = NewEventHandlerUPP(EventHandler);
  if (!mHandlerProc) {
    mLastStatus = memFullErr;
    return;
  }
  mLastStatus = mWindow ? InstallEventHandler(GetWindowEventTarget(mWindow), mHandlerProc, 3, kPaneEvents, this,
                                              &mWindowHandler)
                        : paramErr;
  if (ControlRef refresh = RefreshButton()) {
    OSStatus status =
        InstallEventHandler(GetControlEventTarget(refresh), mHandlerProc, 3, kPaneEvents, this, &mRefreshHandler);
    // The window's error, if there was one, is kept over the button's.
    if (mLastStatus == noErr) mLastStatus = status;
  }
}

void UI_Panel::RemoveHandlers() {
  if (mWindowHandler) RemoveEventHandler(mWindowHandler);
  mWindowHandler = nullptr;
  if (mRefreshHandler) RemoveEventHandler(mRefreshHandler);
  mRefreshHandler = nullptr;
  // Both handlers call through this one UPP, so it goes after them.
  if (mHandlerProc) DisposeEventHandlerUPP(mHandlerProc);
  mHandlerProc = nullptr;
}

void UI_Panel::Show() {
  InstallHandlers();
  if (mStatusArea) SetControlVisibility(mStatusArea, true, true);
  if (!mData) return;
  mData->ResetVantrelPrinterList();
  if (!mInfo) return;
  if (!mInfo->IsInitialized()) mInfo->Initialize();
  if (CFStringRef address = mData->GetVantrelPrinterAddress(mPrinterName)) {
    // The worker reads the server address on its own thread, so it is stopped before the address
    // changes.
    StopWorker();
    CString text(address);
    mInfo->SetServerAddress(text);
  }
  // With no address known, no query is started.
  if (mInfo->GetServerAddress()[0]) {
    if (mTwoWayPanel) mTwoWayPanel->setIPAddress(mInfo->GetServerAddress());
    UpdatePrinterInfoUI();
  }
}

// The worker is not stopped. With the handlers gone its completion no longer reaches this pane,
// and the next Show starts a new query if there is an address.
void UI_Panel::Hide() {
  if (mStatusArea) SetControlVisibility(mStatusArea, false, true);
  RemoveHandlers();
}

// Deleting the worker cancels its query through its destructor; a null worker is fine.
void UI_Panel::StopWorker() {
  delete mWorker;
  mWorker = nullptr;
}

void UI_Panel::UpdatePrinterInfoUI() {
  if (!mInfo) return;
  StopWorker();
  mInfo->Initialize();
  // The progress handler is made once and serves every later run, so its owner tag stays the same
  // for this pane.
  if (!mProgress) {
    mProgress = new (std::nothrow) PrinterInfoProgressHandler(mWindow, nullptr, mArrowsPlaceholder);
    mInfo->SetProgressHandler(mProgress);
  }
  // Has to come after StopWorker, whose cancel went to this same handler, and before the new run,
  // whose connection SetLiveConnection would refuse while the handler counts as cancelled.
  if (mProgress) mProgress->reset();
  mInfo->EnableRefreshButton(false);
  mWorker = new (std::nothrow) PrinterInfoThread(mInfo, mProgress);
  if (!mWorker || mWorker->run() != 0) {
    // No worker will post a completion: the button must not stay disabled.
    StopWorker();
    mInfo->EnableRefreshButton(true);
  }
}

OSStatus UI_Panel::EventHandler(EventHandlerCallRef callRef, EventRef event, void* userData) {
  auto* pane = static_cast<UI_Panel*>(userData);
  if (!pane) return eventNotHandledErr;
  // The address panel sees each event first, and whatever it handles goes no further.
  OSStatus result = pane->ProcessIPAddressEvent(callRef, event);
  if (result != eventNotHandledErr) return result;
  UInt32 eventClass = GetEventClass(event), kind = GetEventKind(event);
  if (eventClass == kEventClassCommand && kind == kEventCommandProcess) {
    HICommand command{};
    if (GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command, nullptr,
                          &command) == noErr)
      result = pane->ProcessCommandEvent(command, pane);
  } else if (eventClass == kEventClassControl && kind == kEventControlHit) {
    ControlRef control = nullptr;
    if (GetEventParameter(event, kEventParamDirectObject, typeControlRef, nullptr, sizeof control, nullptr,
                          &control) == noErr &&
        control)
      result = pane->ProcessControlHit(event, control, pane);
  }
  // This also records eventNotHandledErr, so the last status is not necessarily an error.
  pane->mLastStatus = result;
  return result;
}

OSStatus UI_Panel::ProcessIPAddressEvent(EventHandlerCallRef callRef, EventRef event) {
  return mTwoWayPanel ? mTwoWayPanel->HandleIPAddressPanelEvent(callRef, event) : eventNotHandledErr;
}

// Returns eventNotHandledErr even for commands it acted on, so that other handlers on the same
// window still get them.
OSStatus UI_Panel::ProcessCommandEvent(HICommand command, UI_Panel* pane) {
  if (!pane || !mInfo) return eventNotHandledErr;
  switch (command.commandID) {
    case kPrinterInfoDoneCommand:
      // Only the current worker's completion counts: a replaced worker's
      // arrives while the next one runs and must not draw.
      if (mWorker && mWorker->IsFinished()) {
        mInfo->UpdateUI();
        mInfo->EnableRefreshButton(true);
        if (ControlRef refresh = RefreshButton()) Draw1Control(refresh);
      }
      break;
    case kCommandTwoWayChanged:
      if (mTwoWayPanel && mTwoWayPanel->isBidiMode()) {
        UpdatePrinterInfoUI();
      } else {
        // Two-way mode is off: any running query is dropped and the status cleared, with no new
        // query.
        StopWorker();
        mInfo->Initialize();
      }
      break;
    case kCommandAddressChanged: {
      if (!mTwoWayPanel) break;
      mTwoWayPanel->IPAddressHasChanged(nullptr, 0);
      const char* address = mTwoWayPanel->getIPAddress();
      // An emptied address field leaves the former address and its status in place.
      if (!address || !*address) break;
      // Copied because the text belongs to the panel, while it is still needed after the calls
      // below.
      CString copy(address);
      StopWorker();
      mInfo->SetServerAddress(copy);
      UpdatePrinterInfoUI();
      if (mData) mData->SetVantrelPrinterAddress(nullptr, &copy);
      break;
    }
    case kRefreshCommand:
      UpdatePrinterInfoUI();
      break;
    default:
      break;
  }
  return eventNotHandledErr;
}

OSStatus UI_Panel::ProcessControlHit(EventRef, ControlRef control, UI_Panel* pane) {
  ControlID id{0, 0};
  if (!pane || !control || GetControlID(control, &id) != noErr || id.id != 1000) return eventNotHandledErr;
  UpdatePrinterInfoUI();
  // Unlike a command, a hit that started a refresh ends here and is not passed on.
  return noErr;
}

}  // namespace trayscope

/*
 * Carries the progress of a status query from the worker thread to the main thread and lets the
 * main thread cancel it. The worker's calls end in Post, which packs them into a Carbon event; the
 * handler installed on the window unpacks that event and works the arrows and the alert. The two
 * threads share the query's connection handle, guarded by mConnectionLock, and an atomic finished
 * flag. The worker keeps a plain pointer to the progress handler, so the handler has to outlive
 * it.
 */
#include "PrinterInfoThread.h"

#include "CustomCarbonEvent.h"
#include "PDEBundle.h"
#include "PrinterInfo.h"
#include "UI_QDXAlert.h"

namespace {

constexpr EventTypeSpec kProgressEvents[] = {{kPrinterInfoEventClass, kPrinterInfoEventKind}};
constexpr ControlID kArrowsPlaceholder{FourCC("arro"), 1};

// One counter serves all handlers in the process, so two handlers made on different threads still
// get different tags: the first gets 1, the next 2.
UInt32 NextOwnerTag() {
  static std::atomic<UInt32> next{1};
  return next.fetch_add(1);
}

}  // namespace

// ---- progress handler ----

PrinterInfoProgressHandler::PrinterInfoProgressHandler(WindowRef window, void* userData, ControlRef placeholder)
    : ProgressHandler(window, userData), mOwnerTag(NextOwnerTag()) {
  // Without a window nothing is installed, and Post and done() then do nothing either. Without the
  // event handler arrows would be useless, since only its events drive them.
  if (!window) return;
  if (!InstallMyEventHandler()) return;
  InitializeChasingArrows(placeholder);
}

// The event handler goes first, so that no event can reach this object once its arrows are
// deleted. The join is needed because destroying a std::thread that is still joinable ends the
// process.
PrinterInfoProgressHandler::~PrinterInfoProgressHandler() {
  RemoveMyEventHandler();
  delete mArrows;
  mArrows = nullptr;
  JoinDisconnect();
}

bool PrinterInfoProgressHandler::InstallMyEventHandler() {
  if (!mHandlerProc) mHandlerProc = NewEventHandlerUPP(PrinterInfoProgressEventHandler);
  if (!mHandlerProc) return false;
  OSStatus status = InstallEventHandler(GetWindowEventTarget(mWindow), mHandlerProc, 1, kProgressEvents, this,
                                        &mHandlerRef);
  // The UPP survives a failed installation; RemoveMyEventHandler disposes of it, or a second
  // attempt uses it again.
  if (status != noErr) {
    mHandlerRef = nullptr;
    return false;
  }
  return true;
}

void PrinterInfoProgressHandler::RemoveMyEventHandler() {
  // The installed handler calls through the UPP, so it must be removed before the UPP is disposed
  // of.
  if (mHandlerRef) RemoveEventHandler(mHandlerRef);
  mHandlerRef = nullptr;
  if (mHandlerProc) DisposeEventHandlerUPP(mHandlerProc);
  mHandlerProc = nullptr;
}

void PrinterInfoProgressHandler::InitializeChasingArrows(ControlRef placeholder) {
  if (!placeholder && GetControlByID(mWindow, &kArrowsPlaceholder, &placeholder) != noErr) placeholder = nullptr;
  if (!placeholder) return;
  Rect bounds{0, 0, 0, 0};
  GetControlBounds(placeholder, &bounds);
  mArrows = new (std::nothrow) UI_ChasingArrows(mWindow, bounds, false, placeholder, true, CFSTR(""));
}

// Both numbers are narrowed to UInt32 because the parameters are declared typeUInt32, while
// unsigned long may be eight bytes wide.
void PrinterInfoProgressHandler::Post(UInt32 attributes, unsigned long code, const unsigned long* error) {
  if (!mWindow) return;
  HICommand command{};
  command.attributes = attributes;
  command.commandID = kPrinterInfoProgressCommand;
  CustomCarbonEvent event(command, mWindow, kPrinterInfoEventClass, kPrinterInfoEventKind);
  UInt32 codeValue = UInt32(code);
  event.addParameter(kParamProgressCode, &codeValue, sizeof codeValue, typeUInt32);
  UInt32 owner = mOwnerTag;
  event.addParameter(kParamProgressOwner, &owner, sizeof owner, typeUInt32);
  // The error comes by pointer so that error 0 can still be sent; null means that the event
  // carries no error parameter.
  if (error) {
    UInt32 errorValue = UInt32(*error);
    event.addParameter(kParamErrorCode, &errorValue, sizeof errorValue, typeUInt32);
  }
  event.send(nullptr, kEventPriorityHigh);
}

long PrinterInfoProgressHandler::startImp(unsigned long code, void*, int) {
  Post(kProgressStartEvent, code, nullptr);
  return 0;
}

long PrinterInfoProgressHandler::updateImp(unsigned long code, void*, int) {
  Post(kProgressUpdateEvent, code, nullptr);
  return 0;
}

long PrinterInfoProgressHandler::endImp(unsigned long code, void*, int) {
  Post(kProgressEndEvent, code, nullptr);
  return 0;
}

long PrinterInfoProgressHandler::errorImp(unsigned long error, unsigned long code, void*, int) {
  Post(kProgressErrorEvent, code, &error);
  return 0;
}

long PrinterInfoProgressHandler::initImp() { return 0; }

// This command bears no owner tag, so the pane that receives it has to check for itself that its
// own worker has finished.
void PrinterInfoProgressHandler::done() {
  if (mWindow) PostCommandToWindow(mWindow, kPrinterInfoDoneCommand);
}

void PrinterInfoProgressHandler::reset() { ProgressHandler::reset(); }

// The base class is told before the lock is taken. A worker that calls SetLiveConnection at the
// same moment has either stored its handle already, and it is closed here, or comes later and is
// refused.
void PrinterInfoProgressHandler::user_cancel() {
  ProgressHandler::user_cancel();
  std::lock_guard<std::mutex> lock(mConnectionLock);
  if (!mLiveConnection) return;
  VT_HANDLE handle = mLiveConnection;
  // Clearing the handle makes a second cancel return early, so one connection is not disconnected
  // twice.
  mLiveConnection = nullptr;
  // The framework forgets the connection at once, so every later call of the
  // query fails without waiting; the call in flight ends as it would.
  JoinDisconnect();
  // Assigning to a joinable std::thread would end the process, hence the join before it. The
  // handle is captured by value, so the new thread touches no member.
  mDisconnect = std::thread([handle] { INIT_disconnectFromServer(handle, 0); });
}

bool PrinterInfoProgressHandler::SetLiveConnection(VT_HANDLE handle) {
  std::lock_guard<std::mutex> lock(mConnectionLock);
  // Null is accepted even after a cancel, so a query that ends can always withdraw its handle.
  if (handle && isCancelled()) {
    mLiveConnection = nullptr;
    return false;
  }
  mLiveConnection = handle;
  return true;
}

void PrinterInfoProgressHandler::JoinDisconnect() {
  if (mDisconnect.joinable()) mDisconnect.join();
}

void PrinterInfoProgressHandler::StopProgress() {
  if (mArrows) mArrows->hide();
}

OSStatus PrinterInfoProgressHandler::PrinterInfoProgressEventHandler(EventHandlerCallRef, EventRef event,
                                                                     void* handler) {
  HICommand command{};
  if (GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command, nullptr, &command) !=
          noErr ||
      command.commandID != kPrinterInfoProgressCommand || !handler)
    return eventNotHandledErr;
  auto* self = static_cast<PrinterInfoProgressHandler*>(handler);
  // Progress posted by another status handler to the same window is left to
  // it; an event that names no poster is taken.
  UInt32 owner = 0;
  if (GetEventParameter(event, kParamProgressOwner, typeUInt32, nullptr, sizeof owner, nullptr, &owner) == noErr &&
      owner != self->mOwnerTag)
    return eventNotHandledErr;
  self->ProcessProgressEvent(&command, event);
  return noErr;
}

OSStatus PrinterInfoProgressHandler::ProcessProgressEvent(HICommand* command, EventRef event) {
  if (!mArrows || !command) return noErr;
  UInt32 code = 0;
  if (GetEventParameter(event, kParamProgressCode, typeUInt32, nullptr, sizeof code, nullptr, &code) != noErr)
    code = 0;
  // The caption is owned here and released after the switch, so each case must leave by break, not
  // by return.
  CFStringRef caption = getProgressString(code);
  switch (command->attributes) {
    case kProgressStartEvent:
      if (caption) mArrows->setCaption(caption, true);
      mArrows->show();
      break;
    case kProgressEndEvent:
      mArrows->hide();
      break;
    case kProgressUpdateEvent:
      mArrows->setCaption(caption, true);
      break;
    case kProgressErrorEvent: {
      UInt32 error = 0;
      GetEventParameter(event, kParamErrorCode, typeUInt32, nullptr, sizeof error, nullptr, &error);
      SysBeep(1);
      CFStringRef first = PDEBundle::GetLocalizedCFStringFromFile(CFSTR("IP_NOT_CONFIG"), CFSTR("BidiStrings"));
      CFStringRef second = PDEBundle::GetLocalizedCFStringFromFile(CFSTR("PRESS_OKAY"), CFSTR("BidiStrings"));
      // When the lookup yields nothing, the key itself serves as the text.
      if (!first) first = CFStringCreateCopy(kCFAllocatorDefault, CFSTR("IP_NOT_CONFIG"));
      if (!second) second = CFStringCreateCopy(kCFAllocatorDefault, CFSTR("PRESS_OKAY"));
      UI_QDXAlert::TellUser(first, second, 0x202, mWindow, nullptr, nullptr);
      break;
    }
    default:
      break;
  }
  if (caption) CFRelease(caption);
  return noErr;
}

// ---- worker ----

PrinterInfoThread::PrinterInfoThread(UI_PrinterInfo* info, PrinterInfoProgressHandler* handler)
    : QDXThread(info, false), mHandler(handler) {}

// The cancel has to happen here: in the base destructor the call would no longer reach this
// class's cancelProc, and the handler would not hear of it.
PrinterInfoThread::~PrinterInfoThread() {
  cancel();
  mHandler = nullptr;
}

// A null info skips the query and counts as a server not reached. Finishing and end are reported
// on both outcomes, so the arrows are hidden after a failure too.
void* PrinterInfoThread::threadProc(void* arg) {
  auto* info = static_cast<UI_PrinterInfo*>(arg);
  if (mHandler) mHandler->startProgress(kStatusCodeConnecting, nullptr, 0);
  bool reached = info && info->QueryLodestar(info->GetServerAddress(), info);
  // The error report goes out even after a cancel: the user hears of a
  // server that could not be reached once per refresh.
  if (!reached && mHandler) mHandler->reportError(0, 0, nullptr, 0);
  if (mHandler) {
    mHandler->updateProgress(kStatusCodeFinishing, nullptr, 0);
    mHandler->endProgress(0, nullptr, 0);
  }
  return nullptr;
}

void PrinterInfoThread::cancelProc() {
  if (mHandler) mHandler->user_cancel();
}

void PrinterInfoThread::threadDone(void*) {
  // The flag is set before the command is posted. In the other order the main thread could receive
  // 'QDFe', find IsFinished() false and ignore the only completion of this run.
  mFinished.store(true);
  if (mHandler) mHandler->done();
}

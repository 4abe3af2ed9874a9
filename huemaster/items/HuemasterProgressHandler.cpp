/*
 * Carries progress reports from the thread that does the work to the window's event handler. The
 * start, update, end and error reports go through Post, which wraps them in a custom event; the
 * installed handler unpacks it and ProcessProgressEvent changes the chasing arrows. The last error
 * travels separately in an atomic, so the loader can read it without handling events. Without a
 * window nothing is installed, posted or shown.
 */
#include "HuemasterProgressHandler.h"

#include "CustomCarbonEvent.h"

namespace {

constexpr EventTypeSpec kProgressEvents[] = {{kHuemasterProgressClass, kHuemasterProgressKind}};

}  // namespace

HuemasterProgressHandler::HuemasterProgressHandler(WindowRef window, void* userData)
    : ProgressHandler(window, userData) {
  if (!window) return;
  mHandlerProc = NewEventHandlerUPP(HuemasterProgressEventHandler);
  if (!mHandlerProc) return;
  // The object itself is the handler's user data and comes back as `self`, so the handler must be
  // removed before the object goes away.
  if (InstallEventHandler(GetWindowEventTarget(window), mHandlerProc, 1, kProgressEvents, this, &mHandler) != noErr) {
    mHandler = nullptr;
    return;
  }
  ControlID placeholderID{FourCC("arro"), 0};
  ControlRef placeholder = nullptr;
  // Without the placeholder the event handler stays installed and mArrows stays null: progress
  // events are still consumed, but nothing is drawn.
  if (GetControlByID(window, &placeholderID, &placeholder) != noErr || !placeholder) return;
  Rect bounds{0, 0, 0, 0};
  GetControlBounds(placeholder, &bounds);
  mArrows = new UI_ChasingArrows(window, bounds, false, placeholder, true, CFSTR(""));
}

HuemasterProgressHandler::~HuemasterProgressHandler() {
  // The handler goes first, since it calls through the UPP that is disposed of next; the arrows go
  // last, when no event can reach them any more.
  if (mHandler) RemoveEventHandler(mHandler);
  if (mHandlerProc) DisposeEventHandlerUPP(mHandlerProc);
  delete mArrows;
}

void HuemasterProgressHandler::reset() {
  mLastError.store(0, std::memory_order_release);
  ProgressHandler::reset();
}

long HuemasterProgressHandler::initImp() {
  mLastError.store(0, std::memory_order_release);
  return 0;
}

void HuemasterProgressHandler::Post(UInt32 attributes, UInt32 code, const UInt32* error) {
  if (!mWindow) return;
  HICommand command{};
  command.attributes = attributes;
  command.commandID = kHuemasterProgressCommand;
  CustomCarbonEvent event(command, mWindow, kHuemasterProgressClass, kHuemasterProgressKind);
  event.addParameter(kHuemasterProgressCode, &code, sizeof code, typeUInt32);
  // Only a failure carries the error parameter; the other reports pass null and leave it out of
  // the event.
  if (error) {
    UInt32 e = *error;
    event.addParameter(kHuemasterProgressError, &e, sizeof e, typeUInt32);
  }
  event.send(nullptr, kEventPriorityHigh);
}

long HuemasterProgressHandler::startImp(unsigned long code, void*, int) {
  Post(kHuemasterProgressStart, UInt32(code), nullptr);
  return 0;
}

long HuemasterProgressHandler::endImp(unsigned long code, void*, int) {
  Post(kHuemasterProgressEnd, UInt32(code), nullptr);
  return 0;
}

long HuemasterProgressHandler::updateImp(unsigned long code, void*, int) {
  Post(kHuemasterProgressUpdate, UInt32(code), nullptr);
  return 0;
}

long HuemasterProgressHandler::errorImp(unsigned long error, unsigned long code, void*, int) {
  if (!mWindow) return 0;
  UInt32 e = UInt32(error);
  Post(kHuemasterProgressFailed, UInt32(code), &e);
  // The release store pairs with the acquire load in getError. The event has its own copy of the
  // error, so posting it first does not depend on this value. Without a window the error is
  // neither posted nor kept.
  mLastError.store(uint32_t(error), std::memory_order_release);
  return 0;
}

void HuemasterProgressHandler::done() {
  if (mWindow) PostCommandToWindow(mWindow, kHuemasterFetchDone);
}

void HuemasterProgressHandler::StopProgress() {
  if (mArrows) mArrows->hide();
}

OSStatus HuemasterProgressHandler::HuemasterProgressEventHandler(EventHandlerCallRef, EventRef event, void* self) {
  HICommand command{};
  // An event without an HICommand, or with another command, is declined so that other handlers can
  // still take it.
  if (GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command, nullptr, &command) !=
          noErr ||
      command.commandID != kHuemasterProgressCommand)
    return eventNotHandledErr;
  static_cast<HuemasterProgressHandler*>(self)->ProcessProgressEvent(event, command.attributes);
  return noErr;
}

void HuemasterProgressHandler::ProcessProgressEvent(EventRef event, UInt32 attributes) {
  if (!mArrows) return;
  UInt32 code = 0;
  // The result is not checked: if the parameter is missing, the code stays 0 and the caption is
  // looked up for 0.
  GetEventParameter(event, kHuemasterProgressCode, typeUInt32, nullptr, sizeof code, nullptr, &code);
  CFStringRef caption = getProgressString(code);
  switch (attributes) {
    case kHuemasterProgressStart:
      // The fallback is passed directly and not stored in `caption`, because `caption` is released
      // at the end and a CFSTR constant must not be.
      mArrows->setCaption(caption ? caption : CFSTR("Contacting server ..."), true);
      mArrows->show();
      break;
    case kHuemasterProgressUpdate:
      mArrows->setCaption(caption ? caption : CFSTR("Getting features..."), true);
      break;
    case kHuemasterProgressEnd:
    case kHuemasterProgressFailed:
      // The error code itself goes to the loader, not to the caption.
      mArrows->hide();
      break;
    default:
      break;
  }
  if (caption) CFRelease(caption);
}

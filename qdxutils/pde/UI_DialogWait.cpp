/*
 * Gives NIB windows a modal life: the window is created, gets its command handler, is shown, and
 * waitForUser then blocks until onOK or onCancel quits the modal loop. Button commands reach
 * waitDialogHandler, which asks validateInput before it accepts an OK. The user's answer is left
 * in mResult, apart from the loop status that waitForUser returns. show records whether the window
 * went up as a sheet, and hide relies on that to take it down the matching way.
 */
#include "UI_DialogWait.h"

#include "ControlUtils.h"
#include "PDEBundle.h"

UI_DialogWait::UI_DialogWait(WindowRef parent) : mParent(parent) {}

// The handler carries `this` as its user data, so it must not outlive the object. The window and
// the NIB reference are left to the subclass.
UI_DialogWait::~UI_DialogWait() { removeEventHandler(); }

int UI_DialogWait::validateInput() { return 1; }

// Each handle becomes null once freed, so a second call, or the destructor afterwards, finds
// nothing left to free.
void UI_DialogWait::disposeDialog(IBNibRef& nib) {
  removeEventHandler();
  if (mWindow) DisposeWindow(mWindow);
  mWindow = nullptr;
  if (nib) DisposeNibReference(nib);
  nib = nullptr;
}

bool UI_DialogWait::createWindowFromBundleNib(CFStringRef nibName, CFStringRef windowName, IBNibRef& nib) {
  CFBundleRef bundle = PDEBundle::GetBundle();
  if (!bundle) return false;
  if (CreateNibReferenceWithCFBundle(bundle, nibName, &nib) != noErr) {
    nib = nullptr;
    return false;
  }
  if (CreateWindowFromNib(nib, windowName, &mWindow) != noErr || !mWindow) {
    mWindow = nullptr;
    return false;
  }
  return true;
}

void UI_DialogWait::enableOK(bool on) {
  if (ControlRef ok = getControlByID(kHICommandOK, 0)) on ? EnableControl(ok) : DisableControl(ok);
}

void UI_DialogWait::enableCancel(bool on) {
  // The Cancel button is found by the control signature 'canc', which differs from
  // kHICommandCancel, the command waitDialogHandler looks for. The OK button is found by
  // kHICommandOK itself.
  if (ControlRef cancel = getControlByID(FourCC("canc"), 0)) on ? EnableControl(cancel) : DisableControl(cancel);
}

void UI_DialogWait::onOK() {
  hide();
  // The result is set before the loop is told to end, so the code that resumes after waitForUser
  // finds the answer in place.
  mResult = kDialogResultOK;
  if (mWindow) QuitAppModalLoopForWindow(mWindow);
}

void UI_DialogWait::onCancel() {
  hide();
  mResult = kDialogResultCancel;
  if (mWindow) QuitAppModalLoopForWindow(mWindow);
}

bool UI_DialogWait::IsSheetWindow(WindowRef window) {
  WindowClass windowClass = 0;
  if (!window || GetWindowClass(window, &windowClass) != noErr) return false;
  return windowClass == kSheetWindowClass || windowClass == kSheetAlertWindowClass;
}

void UI_DialogWait::show() {
  if (!mWindow) return;
  // A sheet needs a parent to hang from; without one it is shown as a
  // window, so that the modal loop never waits on something nobody sees.
  if (IsSheetWindow(mWindow) && mParent && ShowSheetWindow(mWindow, mParent) == noErr) {
    mShownAsSheet = true;
    return;
  }
  mShownAsSheet = false;
  SelectWindow(mWindow);
  ShowWindow(mWindow);
}

void UI_DialogWait::hide() {
  if (!mWindow) return;
  if (mShownAsSheet) {
    HideSheetWindow(mWindow);
    // Clearing the flag makes a later hide take the plain route until show puts the window up as a
    // sheet again.
    mShownAsSheet = false;
  } else {
    HideWindow(mWindow);
  }
}

OSStatus UI_DialogWait::installEventHandler(WindowRef window) {
  // A second installation would run each command twice, so an installed handler is kept and the
  // call counts as a success.
  if (mHandler) return noErr;
  if (!window) return paramErr;
  if (!mHandlerProc) mHandlerProc = NewEventHandlerUPP(waitDialogHandler);
  if (!mHandlerProc) return memFullErr;
  static const EventTypeSpec kCommands[] = {{kEventClassCommand, kEventCommandProcess}};
  OSStatus status = InstallEventHandler(GetWindowEventTarget(window), mHandlerProc, 1, kCommands, this, &mHandler);
  if (status != noErr) mHandler = nullptr;
  return status;
}

void UI_DialogWait::removeEventHandler() {
  // The handler goes first because, while installed, it is still called through the UPP disposed
  // of next.
  if (mHandler) RemoveEventHandler(mHandler);
  mHandler = nullptr;
  if (mHandlerProc) DisposeEventHandlerUPP(mHandlerProc);
  mHandlerProc = nullptr;
}

OSStatus UI_DialogWait::waitDialogHandler(EventHandlerCallRef, EventRef event, void* dialog) {
  auto* self = static_cast<UI_DialogWait*>(dialog);
  if (!self || GetEventClass(event) != kEventClassCommand || GetEventKind(event) != kEventCommandProcess)
    return eventNotHandledErr;
  HICommand command{};
  if (GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command, nullptr, &command) !=
      noErr)
    return eventNotHandledErr;
  if (command.commandID == kHICommandCancel) {
    self->onCancel();
    return noErr;
  }
  if (command.commandID == kHICommandOK) {
    // A verdict of 0 leaves the dialog open, yet noErr is still returned below, so the OK command
    // counts as handled and goes no further.
    int verdict = self->validateInput();
    if (verdict == 1)
      self->onOK();
    else if (verdict == -1)
      self->onCancel();
    return noErr;
  }
  return eventNotHandledErr;
}

OSStatus UI_DialogWait::waitForUser() {
  if (!mWindow) return paramErr;
  return RunAppModalLoopForWindow(mWindow);
}

ControlRef UI_DialogWait::getControlByID(OSType signature, int id) const {
  if (!mWindow) return nullptr;
  ControlID controlID{signature, SInt32(id)};
  ControlRef control = nullptr;
  if (GetControlByID(mWindow, &controlID, &control) != noErr) return nullptr;
  return control;
}

OSStatus UI_DialogWait::setFontInfo(ControlRef control, short font, short size, short style) {
  return ControlUtils::changeControlFont(control, font, size, style, -1, false);
}

void UI_DialogWait::setStandardButtonTitles() {
  struct Button {
    OSType signature;
    CFStringRef key;
    bool growRight;
  };
  const Button buttons[] = {{kHICommandOK, CFSTR("OK"), true}, {FourCC("canc"), CFSTR("Cancel"), false}};
  for (const Button& b : buttons) {
    ControlRef control = getControlByID(b.signature, 0);
    if (!control) continue;
    CFStringRef title = PDEBundle::GetLocalizedCFStringFromFile(b.key, CFSTR("Dialogs"));
    // Without a localized title the button keeps the title and size it already has.
    if (!title) continue;
    SetControlTitleWithCFString(control, title);
    CFRelease(title);
    ControlUtils::SizeControl(control, mWindow, b.growRight);
  }
}

/*
 * Builds a pane with a two-way communication switch, the printer's address and a configure button,
 * and keeps them in step with the user's choices. Control events come in through
 * HandleIPAddressPanelEvent and lead either to handleBiDi and switchBidiMode or to the address
 * dialog. Turning the mode on without an address opens that dialog too, and anything but OK turns
 * the mode off again. Changes are kept as bits in mChanged and announced by commands posted to the
 * window; IPAddressHasChanged then hands over a new address. mBuilt is set last in the
 * constructor, so setting up neither opens the dialog nor posts commands.
 */
#include "UI_IPAddressPanel.h"

#include <cstring>
#include <initializer_list>

#include "ControlUtils.h"
#include "CustomCarbonEvent.h"
#include "PDEBundle.h"
#include "QDXText.h"
#include "TextEncodingConverter.h"
#include "UI_DialogWait.h"
#include "UI_TwoWayCommDialog.h"

namespace {

// Each of these codes serves both as a control signature and as the command ID of the same
// control; the event handler matches the signature together with kPanelControlID.
constexpr OSType kSwitchSignature = FourCC("bidi");
constexpr OSType kConfigureSignature = FourCC("conf");
constexpr SInt32 kPanelControlID = 10;
// A click that is never released cannot keep the panel tracking forever.
constexpr int kMaxTrackingSteps = 100000;

// A window disposed of takes its controls with it, so a stored reference may be stale. The methods
// ask here before they touch one.
bool Alive(ControlRef control) { return control && IsValidControlHandle(control); }

// The text must not be null. The copy includes the terminating zero and is to be freed with
// delete[].
char* CopyText(const char* text) {
  size_t length = std::strlen(text);
  char* copy = new char[length + 1];
  std::memcpy(copy, text, length + 1);
  return copy;
}

}  // namespace

UI_IPAddressPanel::UI_IPAddressPanel(WindowRef window, ControlRef container, Rect bounds, const char* address,
                                     CFStringRef printerName, bool twoWayOn, bool visible, bool showCheckBox)
    : mWindow(window), mShowCheckBox(showCheckBox) {
  bool haveAddress = address && address[0];
  // Two-way mode needs an address: with twoWayOn true and an empty address the panel starts with
  // the mode off.
  mBidiMode = twoWayOn && haveAddress;
  mBounds = bounds;
  InsetRect(&mBounds, 2, 2);
  if (!window) return;
  ControlRef root = nullptr;
  // Embedding needs a root control in the window, so one is created when there is none yet.
  if (GetRootControl(window, &root) != noErr) CreateRootControl(window, &root);
  if (CreateUserPaneControl(window, &mBounds, kControlSupportsEmbedding, &mUserPane) != noErr) {
    mUserPane = nullptr;
    return;
  }
  if (container) EmbedControl(mUserPane, container);
  // The pane stays hidden while its controls are made and is shown with them in one go at the end,
  // if `visible` asks for it.
  SetControlVisibility(mUserPane, false, false);
  if (!initialize()) return;
  if (haveAddress) {
    storeAddress(address);
    showAddress();
  } else {
    // Matters for a panel without a check box: initialize turns the mode on there, and with no
    // address it has to go off again.
    mBidiMode = false;
  }
  if (printerName) mPrinterName = static_cast<CFStringRef>(CFRetain(printerName));
  SetControlVisibility(mUserPane, visible, true);
  mBuilt = true;
}

UI_IPAddressPanel::~UI_IPAddressPanel() {
  delete mDialog;
  delete[] mAddress;
  if (mPrinterName) CFRelease(mPrinterName);
  // The user pane takes every control embedded in it along; a window
  // disposed of before the panel has taken them already.
  if (Alive(mUserPane)) DisposeControl(mUserPane);
}

bool UI_IPAddressPanel::initialize() {
  int width = int(mBounds.right) - int(mBounds.left);
  int height = int(mBounds.bottom) - int(mBounds.top);
  // mBounds is already inset by 2 on every side, so the caller's rectangle must be at least 254
  // wide and 54 high.
  if (!PDEBundle::GetBundle() || width < 250 || height < 50) return false;
  const SInt16 top = mBounds.top, left = mBounds.left, right = mBounds.right;

  // Null counts as a failure as well, so one test covers creating and embedding. When initialize
  // gives up, the controls embedded so far stay in the pane and go with it in the destructor.
  auto embed = [this](ControlRef control) { return control && EmbedControl(control, mUserPane) == noErr; };

  // Row 1: the switch, then the separator to the right edge.
  Rect r{top, left, SInt16(top + 20), SInt16(left + width / 2)};
  CFStringRef title = PDEBundle::GetBidiString("USE_BIDI");
  OSStatus status;
  if (mShowCheckBox) {
    // A missing localized string gives a control without a title; it does not stop the panel from
    // being built.
    status = CreateCheckBoxControl(mWindow, &r, title ? title : CFSTR(""), mBidiMode ? 1 : 0, true, &mSwitch);
    if (status == noErr) {
      ControlID id{kSwitchSignature, kPanelControlID};
      SetControlID(mSwitch, &id);
      SetControlCommandID(mSwitch, kSwitchSignature);
    }
  } else {
    // Without a check box mSwitch is only a line of text with no value to read, so the mode is
    // fixed on and handleBiDi does not ask the control.
    status = CreateStaticTextControl(mWindow, &r, title ? title : CFSTR(""), nullptr, &mSwitch);
    mBidiMode = true;
  }
  if (title) CFRelease(title);
  if (status != noErr || !embed(mSwitch)) return false;
  ControlUtils::SizeControl(mSwitch, mWindow, true);
  Rect sized{0, 0, 0, 0};
  GetControlBounds(mSwitch, &sized);

  r = Rect{SInt16(top + 9), SInt16(sized.right + 5), SInt16(top + 11), right};
  if (CreateSeparatorControl(mWindow, &r, &mSeparator) != noErr || !embed(mSeparator)) return false;

  // Row 2: caption, address, configure button.
  r = Rect{SInt16(top + 25), left, SInt16(top + 65), SInt16(left + width / 3)};
  title = PDEBundle::GetBidiString("PRINTER_ADDR");
  status = CreateStaticTextControl(mWindow, &r, title ? title : CFSTR(""), nullptr, &mAddressCaption);
  if (title) CFRelease(title);
  if (status != noErr || !embed(mAddressCaption)) return false;

  // With left 0 and right 300 the caption runs from 0 to 100, the address from 105 to 160 and the
  // button from 160 to 300.
  r = Rect{SInt16(top + 25), SInt16(left + width / 3 + 5), SInt16(top + 45), SInt16(right - 140)};
  if (CreateStaticTextControl(mWindow, &r, CFSTR(""), nullptr, &mAddressText) != noErr || !embed(mAddressText))
    return false;

  r = Rect{SInt16(top + 25), SInt16(right - 140), SInt16(top + 45), right};
  title = PDEBundle::GetBidiString("CONFIG_BTN");
  status = CreatePushButtonControl(mWindow, &r, title ? title : CFSTR(""), &mConfigure);
  if (title) CFRelease(title);
  if (status != noErr || !embed(mConfigure)) return false;
  ControlID id{kConfigureSignature, kPanelControlID};
  SetControlID(mConfigure, &id);
  SetControlCommandID(mConfigure, kConfigureSignature);
  ControlUtils::SizeControl(mConfigure, mWindow, false);

  // Brings the enabled state of the address texts into line with the starting mode. mBuilt is not
  // set yet, so a missing address opens no dialog here.
  handleBiDi();
  return true;
}

bool UI_IPAddressPanel::isVisible() const { return Alive(mUserPane) && IsControlVisible(mUserPane); }

void UI_IPAddressPanel::show() {
  if (Alive(mUserPane)) SetControlVisibility(mUserPane, true, true);
}

void UI_IPAddressPanel::hide() {
  if (Alive(mUserPane)) SetControlVisibility(mUserPane, false, true);
}

// An empty text is stored as null, so a non-null mAddress means there is an address to show.
// `address` must not point into mAddress, because the old text is freed before the new one is
// copied.
void UI_IPAddressPanel::storeAddress(const char* address) {
  delete[] mAddress;
  mAddress = address && address[0] ? CopyText(address) : nullptr;
}

void UI_IPAddressPanel::showAddress() {
  if (!Alive(mAddressText)) return;
  // The bytes are read in the application's text encoding. If they do not convert, the result is
  // null and the field is shown empty.
  CFStringRef text = mAddress ? CFStringCreateWithCString(kCFAllocatorDefault, mAddress,
                                                          CFStringEncoding(GetApplicationTextEncoding()))
                              : nullptr;
  ControlUtils::SetControlTitle(mAddressText, text ? text : CFSTR(""));
  if (text) CFRelease(text);
  Draw1Control(mAddressText);
}

void UI_IPAddressPanel::setIPAddress(const char* address) {
  storeAddress(address);
  // With no address the old one must not stay on show either.
  showAddress();
  if (mAddress && mDialog) mDialog->setServerName(mAddress);
}

void UI_IPAddressPanel::setPrinterName(CFStringRef name) {
  if (mPrinterName) CFRelease(mPrinterName);
  mPrinterName = name ? static_cast<CFStringRef>(CFRetain(name)) : nullptr;
  if (mDialog) mDialog->setPrinterName(mPrinterName);
}

bool UI_IPAddressPanel::setCheckBoxState(bool on) {
  if (!mShowCheckBox || !Alive(mSwitch)) return false;
  SetControl32BitValue(mSwitch, on ? 1 : 0);
  // Setting the value from code does not bring a hit event, so the switch is handled here
  // directly. The answer is the mode that came out: asking for on without an address gives false
  // if the user cancels the dialog.
  return handleBiDi();
}

void UI_IPAddressPanel::enableBidiUI(bool on) {
  // The configure button is left out on purpose of the loop's list of controls: it stays usable,
  // so an address can be entered while the mode is off.
  for (ControlRef control : {mAddressText, mAddressCaption}) {
    if (!Alive(control)) continue;
    if (on)
      EnableControl(control);
    else
      DisableControl(control);
  }
}

bool UI_IPAddressPanel::IPAddressHasChanged(char* address, size_t size) {
  if (mChanged == 0) return false;
  bool changed = (mChanged & kAddressChanged) != 0;
  // Asking clears both bits, so an address change is reported once. If only kModeChanged was set,
  // it is cleared too and the answer is false.
  mChanged = 0;
  if (!changed) return false;
  // When the address is now null the caller's buffer is left as it was, though the answer is still
  // true.
  if (mAddress) qdxtext::CopyBounded(address, size, mAddress);
  return true;
}

void UI_IPAddressPanel::postCommand(UInt32 command) { PostCommandToWindow(mWindow, command); }

bool UI_IPAddressPanel::handleBiDi() {
  if (!Alive(mSwitch)) return false;
  bool on = mShowCheckBox ? GetControl32BitValue(mSwitch) != 0 : true;
  bool result = switchBidiMode(on);
  if (result) mChanged |= kModeChanged;
  return result;
}

// Returns the mode that results, not whether the call succeeded.
bool UI_IPAddressPanel::switchBidiMode(bool on) {
  if (on && !mAddress && mBuilt) {
    // Anything but OK counts as a refusal, including a dialog that is already running or could not
    // be built. The check box was already ticked by then, so it has to be cleared again.
    if (ShowTwoWayCommuncationsDialog() != kDialogResultOK) {
      if (mShowCheckBox && Alive(mSwitch)) SetControl32BitValue(mSwitch, 0);
      on = false;
      postCommand(kCommandTwoWayChanged);
    }
    // After OK the dialog's 'IPcm' tells the pane.
  } else if (mBuilt) {
    postCommand(kCommandTwoWayChanged);
  }
  mBidiMode = on;
  enableBidiUI(on);
  return on;
}

OSType UI_IPAddressPanel::ShowTwoWayCommuncationsDialog() {
  // One dialog at a time: a second request while it waits would delete it
  // under the first.
  if (mDialogRunning) return kDialogResultCancel;
  if (!mDialog)
    mDialog = new UI_TwoWayCommDialog(mWindow, mAddress, mPrinterName, false);
  else
    mDialog->setServerName(mAddress ? mAddress : "");
  // A dialog that could not be built stays for later attempts.
  if (!mDialog->isValid()) return kDialogResultCancel;
  // One more than the longest server name, for the terminating zero.
  char entered[UI_TwoWayCommDialog::kMaxServerName + 1] = {0};
  mDialogRunning = true;
  OSType result = mDialog->waitforResults(entered, sizeof entered);
  mDialogRunning = false;
  if (result == kDialogResultOK) {
    storeAddress(entered);
    showAddress();
    // The bit is set before the command is posted, so whoever answers the command with
    // IPAddressHasChanged finds it.
    mChanged |= kAddressChanged;
    postCommand(kCommandAddressChanged);
  }
  // The dialog is dropped after each wait, so the next one is built from the address and printer
  // name held at that time.
  delete mDialog;
  mDialog = nullptr;
  return result;
}

// Tracks the mouse itself for a check box or push button and answers through its reference
// arguments. Letting go inside turns `kind` into kEventControlHit; letting go outside leaves it a
// click. `result` becomes noErr in both cases, so the click counts as handled. For other kinds of
// control both stay unchanged.
void UI_IPAddressPanel::MSWordWorkaround(ControlRef control, unsigned long& kind, long& result) {
  ControlKind controlKind{0, 0};
  if (kind != kEventControlClick || GetControlKind(control, &controlKind) != noErr) return;
  bool checkBox = controlKind.kind == kControlKindCheckBox;
  if (!checkBox && controlKind.kind != kControlKindPushButton) return;
  ControlPartCode part = checkBox ? ControlPartCode(kControlCheckBoxPart) : ControlPartCode(kControlButtonPart);
  Rect bounds{0, 0, 0, 0};
  GetControlBounds(control, &bounds);

  // Tracking in the port of the control's own window gives the mouse position in that window's
  // coordinates, which PtInRect can compare with the control's bounds.
  GrafPtr port = GetWindowPort(GetControlOwner(control));
  HiliteControl(control, part);
  bool inside = true;
  for (int step = 0; step < kMaxTrackingSteps; ++step) {
    Point where{0, 0};
    MouseTrackingResult tracking = kMouseTrackingMouseUp;
    if (TrackMouseLocation(port, &where, &tracking) != noErr) {
      inside = false;
      break;
    }
    inside = PtInRect(where, &bounds);
    if (tracking == kMouseTrackingMouseUp) break;
    HiliteControl(control, inside ? part : ControlPartCode(kControlNoPart));
  }
  // Reached after a tracking error as well, so the control is never left highlighted.
  HiliteControl(control, kControlNoPart);
  result = noErr;
  if (!inside) return;
  kind = kEventControlHit;
  // Nothing else has changed the value during this tracking, so it is flipped here, 0 to 1 and
  // anything else to 0, before handleBiDi reads it.
  if (checkBox) SetControl32BitValue(control, GetControl32BitValue(control) ? 0 : 1);
}

OSStatus UI_IPAddressPanel::HandleIPAddressPanelEvent(EventHandlerCallRef, EventRef event) {
  // A hidden or already disposed pane takes no events.
  if (!isVisible() || GetEventClass(event) != kEventClassControl) return eventNotHandledErr;
  ControlRef control = nullptr;
  if (GetEventParameter(event, kEventParamDirectObject, typeControlRef, nullptr, sizeof control, nullptr, &control) !=
          noErr ||
      !control)
    return eventNotHandledErr;
  ControlID id{0, 0};
  if (GetControlID(control, &id) != noErr || id.id != kPanelControlID ||
      (id.signature != kSwitchSignature && id.signature != kConfigureSignature))
    return eventNotHandledErr;
  // Only the panel's own controls (another window may use the same IDs).
  if (control != mSwitch && control != mConfigure) return eventNotHandledErr;

  unsigned long kind = GetEventKind(event);
  long result = eventNotHandledErr;
  if (kind == kEventControlClick) {
    MSWordWorkaround(control, kind, result);
    // A click that became a hit goes on below like an ordinary one. One let go outside ends here
    // with noErr, and one that was not tracked with eventNotHandledErr.
    if (kind != kEventControlHit) return OSStatus(result);
  }
  if (kind != kEventControlHit) return eventNotHandledErr;
  if (id.signature == kSwitchSignature)
    handleBiDi();
  else
    ShowTwoWayCommuncationsDialog();
  return noErr;
}

// Static entry for the event manager: `panel` is the user data given at installation, and a null
// one is ignored.
OSStatus UI_IPAddressPanel::IPAddressPanelEventHandler(EventHandlerCallRef callRef, EventRef event, void* panel) {
  if (panel) static_cast<UI_IPAddressPanel*>(panel)->HandleIPAddressPanelEvent(callRef, event);
  return eventNotHandledErr;
}

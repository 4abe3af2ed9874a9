/*
 * Asks for a print server address in a modal window and returns the text if the user accepts it.
 * ShowTwoWayCommDialog builds the dialog on the stack, and waitforResults shows it, waits and
 * copies the address out. mServerName carries the address both ways: show puts it into the edit
 * field, and onOK reads the field back into it before hiding the window. mDialogResult records
 * which of onOK and onCancel ran. validateInput judges the field's text; onOK stores that text
 * without judging it again.
 */
#include "UI_TwoWayCommDialog.h"

#include <cstring>

#include "ControlUtils.h"
#include "PDEBundle.h"
#include "QDXText.h"
#include "TextEncodingConverter.h"
#include "UI_QDXAlert.h"

namespace {

CFStringEncoding AppEncoding() { return CFStringEncoding(GetApplicationTextEncoding()); }

void SetFieldText(ControlRef control, CFStringRef text) {
  if (!control || !text) return;
  // This tag passes the string reference itself, so the size is that of the pointer and the data
  // is its address.
  SetControlData(control, kControlNoPart, kControlEditTextCFStringTag, sizeof text, &text);
}

}  // namespace

UI_TwoWayCommDialog::UI_TwoWayCommDialog(WindowRef parent, const char* serverName, CFStringRef printerName,
                                         bool allowEmpty)
    : UI_DialogWait(parent), mAllowEmpty(allowEmpty) {
  setServerName(serverName);
  setPrinterName(printerName);
  InitializeUI();
}

UI_TwoWayCommDialog::~UI_TwoWayCommDialog() {
  disposeDialog(mNib);
  if (mPrinterName) CFRelease(mPrinterName);
}

void UI_TwoWayCommDialog::setServerName(const char* serverName) {
  qdxtext::CopyBounded(mServerName, sizeof mServerName, serverName);
}

void UI_TwoWayCommDialog::setPrinterName(CFStringRef printerName) {
  CFStringRef name = printerName ? printerName : CFSTR("");
  // Retaining before releasing keeps the string alive when the same object is set again. The
  // constant empty string is retained too, so the destructor can release mPrinterName the same way
  // in both cases.
  CFRetain(name);
  if (mPrinterName) CFRelease(mPrinterName);
  mPrinterName = name;
}

void UI_TwoWayCommDialog::setStaticText(OSType signature, CFStringRef key, bool smallFont) {
  ControlRef control = getControlByID(signature, 0);
  if (!control) return;
  // The string is owned here and released after use. If the key has no string, the control keeps
  // the text it has from the nib.
  if (CFStringRef text = PDEBundle::GetBidiString(key)) {
    ControlUtils::SetControlTitle(control, text);
    CFRelease(text);
  }
  if (smallFont) setFontInfo(control, 0, 11, 0);
}

void UI_TwoWayCommDialog::InitializeUI() {
  if (!createWindowFromBundleNib(CFSTR("BidiUI"), CFSTR("Two Way Communcations"), mNib)) return;
  setStandardButtonTitles();
  mAddressField = getControlByID(FourCC("paed"), 0);
  mPrinterNameField = getControlByID(FourCC("pnam"), 0);
  // Both fields are required because show() uses them unchecked; leaving here keeps mBuilt false.
  // The captions set further down are optional.
  if (!mAddressField || !mPrinterNameField) return;
  if (CFStringRef title = PDEBundle::GetLocalizedCFString(CFSTR("TWO_WAY_TITLE"))) {
    SetWindowTitleWithCFString(mWindow, title);
    CFRelease(title);
  }
  installEventHandler(mWindow);
  setStaticText(FourCC("pncp"), CFSTR("PRINTER_NAME"), false);
  setStaticText(FourCC("pacp"), CFSTR("PRINTER_ADDR"), false);
  setStaticText(FourCC("pdcp"), CFSTR("IP_OR_DNS_NAME"), true);
  setStaticText(FourCC("ptit"), CFSTR("ENTER_TWO_WAY"), false);
  setStaticText(FourCC("pres"), CFSTR("NO_IP_ADDRESS"), true);
  mBuilt = true;
}

// Refills both fields from the stored values each time, so edits left over from a cancelled run
// disappear.
void UI_TwoWayCommDialog::show() {
  if (!mBuilt) return;
  ControlUtils::SetControlTitle(mPrinterNameField, mPrinterName);
  CFStringRef address = CFStringCreateWithCString(kCFAllocatorDefault, mServerName, AppEncoding());
  // The conversion gives null if the stored bytes are not valid in the encoding; the field then
  // starts empty.
  SetFieldText(mAddressField, address ? address : CFSTR(""));
  if (address) CFRelease(address);
  Draw1Control(mPrinterNameField);
  Draw1Control(mAddressField);
  ActivateControl(mAddressField);
  SetKeyboardFocus(mWindow, mAddressField, kControlFocusNextPart);
  UI_DialogWait::show();
}

OSType UI_TwoWayCommDialog::waitforResults(char* address, size_t size) {
  // Both results are cleared so that a second run on the same object cannot return the answer of
  // the first.
  mDialogResult = 0;
  mResult = 0;
  show();
  if (waitForUser() != noErr && mDialogResult == 0) {
    // The modal loop ended without an answer: nothing was accepted.
    hide();
    mDialogResult = kDialogResultCancel;
  }
  // On any other answer the caller's buffer is left untouched.
  if (mDialogResult == kDialogResultOK) qdxtext::CopyBounded(address, size, mServerName);
  return mDialogResult;
}

size_t UI_TwoWayCommDialog::getServerNameField(char* buffer, size_t size) {
  if (!mAddressField) return 0;
  CFStringRef text = nullptr;
  if (GetControlData(mAddressField, kControlNoPart, kControlEditTextCFStringTag, sizeof text, &text, nullptr) !=
          noErr ||
      !text)
    return 0;
  // Characters the encoding lacks become '?', which the address check
  // rejects, rather than making the whole field read as empty.
  char field[kMaxServerName + 1];
  // At most 255 bytes are converted, so the terminator always fits: 300 ASCII characters give used
  // = 255 and the zero goes into field[255], the last byte.
  CFIndex used = 0;
  CFStringGetBytes(text, CFRangeMake(0, CFStringGetLength(text)), AppEncoding(), '?', false,
                   reinterpret_cast<UInt8*>(field), CFIndex(kMaxServerName), &used);
  CFRelease(text);
  size_t length = size_t(used);
  field[length] = '\0';
  // When empty input is allowed, a length of 0 goes on to the copy instead of returning early.
  if (length == 0 && !mAllowEmpty) return 0;
  return qdxtext::CopyBounded(buffer, size, field, length);
}

bool UI_TwoWayCommDialog::validateAddress(const char* address) {
  if (!address) return false;
  for (const char* c = address; *c; ++c) {
    char ch = *c;
    bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '-' ||
              ch == '.';
    if (!ok) return false;
  }
  return true;
}

// Returns 1 when the input is acceptable, -1 when the user cancels the alert about it, and 0 for
// any other answer to that alert.
int UI_TwoWayCommDialog::validateInput() {
  char address[kMaxServerName + 1] = {0};
  size_t length = getServerNameField(address, sizeof address);
  CFStringRef messageKey = nullptr;
  if (length > 0) {
    if (validateAddress(address)) return 1;
    messageKey = CFSTR("INVALID_IP_ADDRESS");
  } else {
    if (mAllowEmpty) return 1;
    SysBeep(1);
    messageKey = CFSTR("IP_NOT_CONFIG");
  }
  // The alert takes over both strings, so they must not be released here.
  OSType answer = UI_QDXAlert::TellUser(PDEBundle::GetBidiString(messageKey), PDEBundle::GetBidiString(CFSTR("PRESS_OKAY")),
                                        UI_QDXAlert::kSmallSecondLine | 0x2, mWindow, nullptr, nullptr);
  return answer == kDialogResultCancel ? -1 : 0;
}

void UI_TwoWayCommDialog::onOK() {
  mDialogResult = kDialogResultOK;
  // The buffer starts zeroed because getServerNameField writes nothing when it returns early; the
  // stored name then becomes empty.
  char address[kMaxServerName + 1] = {0};
  getServerNameField(address, sizeof address);
  setServerName(address);
  hide();
  UI_DialogWait::onOK();
}

// mServerName is not touched, so it still holds the address from before the edit.
void UI_TwoWayCommDialog::onCancel() {
  mDialogResult = kDialogResultCancel;
  hide();
  UI_DialogWait::onCancel();
}

bool UI_TwoWayCommDialog::ShowTwoWayCommDialog(const char* serverName, CFStringRef printerName, char* address,
                                               size_t size, WindowRef parent, bool allowEmpty) {
  // False covers a missing buffer, a dialog that could not be built and a cancel alike; the caller
  // cannot tell them apart.
  if (!address || size == 0) return false;
  UI_TwoWayCommDialog dialog(parent, serverName, printerName, allowEmpty);
  if (!dialog.isValid()) return false;
  return dialog.waitforResults(address, size) == kDialogResultOK;
}

/*
 * Builds an alert from a nib, runs it modally and hands back a four-character answer; a second
 * class builds a progress window whose texts can be changed later. Each TellUser overload makes
 * its alert on the stack and passes it to Run, so the window and both lines are released before
 * the call returns. The char overloads convert their text and then use the same constructor as the
 * CFString ones. When the nib window cannot be made, mBuilt stays false and Run answers without
 * showing anything.
 */
#include "UI_QDXAlert.h"

#include "ControlUtils.h"
#include "PDEBundle.h"
#include "TextEncodingConverter.h"

namespace {

// The new string belongs to the caller; here it goes straight into the alert, whose destructor
// releases it. Null text stays null, and so does text that is not valid in the application's
// encoding, so a bad second line gives a one-line alert.
CFStringRef CreateAppString(const char* text) {
  if (!text) return nullptr;
  return CFStringCreateWithCString(kCFAllocatorDefault, text, CFStringEncoding(GetApplicationTextEncoding()));
}

constexpr OSType kAlertLine = FourCC("alrt");
constexpr OSType kCancelButton = FourCC("canc");

}  // namespace

UI_QDXAlert::UI_QDXAlert(CFStringRef line1, CFStringRef line2, unsigned long flags, WindowRef parent,
                         CFStringRef okTitle, CFStringRef cancelTitle)
    : UI_DialogWait(parent), mLine1(line1), mLine2(line2), mFlags(uint32_t(flags)) {
  if (mLine1) initRefs(okTitle, cancelTitle);
}

UI_QDXAlert::UI_QDXAlert(const char* line1, const char* line2, unsigned long flags, WindowRef parent)
    : UI_QDXAlert(CreateAppString(line1), CreateAppString(line2), flags, parent, nullptr, nullptr) {}

UI_QDXAlert::~UI_QDXAlert() {
  disposeDialog(mNib);
  if (mLine1) CFRelease(mLine1);
  if (mLine2) CFRelease(mLine2);
}

void UI_QDXAlert::initRefs(CFStringRef okTitle, CFStringRef cancelTitle) {
  // No sheet on a sheet: an alert over a sheet comes as a window of its own.
  bool asSheet = mParent && !IsSheetWindow(mParent);
  // With an ordinary parent window and no second line this picks "One Line Sheet"; with no parent
  // and two lines it picks "Two Line".
  CFStringRef name = asSheet ? (mLine2 ? CFSTR("Two Line Sheet") : CFSTR("One Line Sheet"))
                             : (mLine2 ? CFSTR("Two Line") : CFSTR("One Line"));
  if (!createWindowFromBundleNib(CFSTR("AlertUI"), name, mNib)) return;
  installEventHandler(mWindow);

  // The standard titles go in first so that okTitle and cancelTitle can replace them below.
  setStandardButtonTitles();
  ControlRef ok = getControlByID(kHICommandOK, 0);
  ControlRef cancel = getControlByID(kCancelButton, 0);
  if (cancel && (mFlags & kHideCancel)) HideControl(cancel);
  if (ok && okTitle) {
    SetControlTitleWithCFString(ok, okTitle);
    ControlUtils::SizeControl(ok, mWindow, true);
  }
  if (cancel && cancelTitle) {
    SetControlTitleWithCFString(cancel, cancelTitle);
    ControlUtils::SizeControl(cancel, mWindow, false);
  }

  if (ControlRef line = getControlByID(kAlertLine, 1)) {
    ControlUtils::SetControlTitle(line, mLine1);
    if (mFlags & kSmallFirstLine) setFontInfo(line, 0, 11, 0);
  }
  if (mLine2) {
    if (ControlRef line = getControlByID(kAlertLine, 2)) {
      ControlUtils::SetControlTitle(line, mLine2);
      if (mFlags & kSmallSecondLine) setFontInfo(line, 0, 11, 0);
    }
  }
  // Reached once the window exists, even if a button or line control was not found in it.
  mBuilt = true;
}

OSType UI_QDXAlert::Run(UI_QDXAlert& alert) {
  if (!alert.isInitialized()) return kDialogResultFailed;
  alert.show();
  // An error that comes after a result has been set does not override it; that result is returned
  // below.
  if (alert.waitForUser() != noErr && alert.getResult() == 0) {
    // The modal loop gave up without an answer: take it as Cancel.
    alert.hide();
    return kDialogResultCancel;
  }
  return alert.getResult();
}

OSType UI_QDXAlert::TellUser(CFStringRef line, unsigned long flags, WindowRef parent, CFStringRef okTitle) {
  UI_QDXAlert alert(line, nullptr, flags, parent, okTitle, nullptr);
  return Run(alert);
}

OSType UI_QDXAlert::TellUser(CFStringRef line1, CFStringRef line2, unsigned long flags, WindowRef parent,
                             CFStringRef okTitle, CFStringRef cancelTitle) {
  UI_QDXAlert alert(line1, line2, flags, parent, okTitle, cancelTitle);
  return Run(alert);
}

OSType UI_QDXAlert::TellUser(const char* line, unsigned long flags, WindowRef parent) {
  UI_QDXAlert alert(line, nullptr, flags, parent);
  return Run(alert);
}

OSType UI_QDXAlert::TellUser(const char* line1, const char* line2, unsigned long flags, WindowRef parent) {
  UI_QDXAlert alert(line1, line2, flags, parent);
  return Run(alert);
}

// Unlike the alert, this class does not take over title and caption: they stay the caller's to
// release.
UI_ProgressDialog::UI_ProgressDialog(CFStringRef title, CFStringRef caption) : UI_DialogWait(nullptr) {
  if (!createWindowFromBundleNib(CFSTR("BidiUI"), CFSTR("Progress Dialog"), mNib)) return;
  setStandardButtonTitles();
  update(title, caption);
  mBuilt = true;
}

UI_ProgressDialog::~UI_ProgressDialog() { disposeDialog(mNib); }

void UI_ProgressDialog::update(CFStringRef title, CFStringRef caption) {
  // Without a window there is nothing to update, so calls after a failed build do nothing.
  if (!mWindow) return;
  if (title) SetWindowTitleWithCFString(mWindow, title);
  if (caption) ControlUtils::SetControlTitle(getControlByID(FourCC("capt"), 1), caption);
}

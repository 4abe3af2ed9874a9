// Modal windows from NIB files: a command handler on the window, showing as
// a sheet or a free window, and an application-modal wait until OK or Cancel.
// Main thread only.
#pragma once

#include "HIToolbox.h"

inline constexpr OSType kDialogResultOK = FourCC("ok  ");
inline constexpr OSType kDialogResultCancel = FourCC("not!");
inline constexpr OSType kDialogResultFailed = FourCC("canc");

class UI_DialogWait {
 public:
  explicit UI_DialogWait(WindowRef parent);
  virtual ~UI_DialogWait();
  UI_DialogWait(const UI_DialogWait&) = delete;
  UI_DialogWait& operator=(const UI_DialogWait&) = delete;

  // On OK: 1 accept, 0 stay open, -1 cancel.
  virtual int validateInput();
  virtual void enableOK(bool on);
  virtual void enableCancel(bool on);
  virtual void onCancel();
  virtual void onOK();
  virtual void show();
  virtual void hide();

  // Installs waitDialogHandler for command-process events, once.
  OSStatus installEventHandler(WindowRef window);
  void removeEventHandler();
  static OSStatus waitDialogHandler(EventHandlerCallRef callRef, EventRef event, void* dialog);

  // Runs the window's application-modal loop until onOK or onCancel ends it.
  OSStatus waitForUser();

  OSType getResult() const { return mResult; }
  void setResult(OSType result) { mResult = result; }
  void setWaitOver(OSType result) { mResult = result; }
  WindowRef getWindow() const { return mWindow; }
  WindowRef getParent() const { return mParent; }

  ControlRef getControlByID(OSType signature, int id) const;
  // Each of font, size and style applies only when 0 or more; -50 without a control.
  OSStatus setFontInfo(ControlRef control, short font, short size, short style);
  // Localized "OK" and "Cancel" ("Dialogs" table), each button fitted to its title.
  void setStandardButtonTitles();

  static bool IsSheetWindow(WindowRef window);

 protected:
  // Opens the NIB file of the recorded bundle into `nib` and makes the
  // named window of it into mWindow. False when either fails; a NIB
  // reference that was opened stays in `nib` for the subclass to dispose of.
  bool createWindowFromBundleNib(CFStringRef nibName, CFStringRef windowName, IBNibRef& nib);
  // The subclasses' teardown: the handler goes before the window it is
  // installed on, then the window, then the NIB reference (set to null).
  void disposeDialog(IBNibRef& nib);

  WindowRef mWindow = nullptr;  // made and disposed of by the subclass
  OSType mResult = 0;
  WindowRef mParent;

 private:
  EventHandlerRef mHandler = nullptr;
  EventHandlerUPP mHandlerProc = nullptr;
  bool mShownAsSheet = false;
};

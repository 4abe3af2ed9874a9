// The two-way-communication section both panes embed: the on/off switch (a
// check box, or a label in its place), the server address and the button
// that opens the address dialog. It tells the pane about changes by posting
// 'IPcm' (address changed) and 'IPcb' (two-way mode changed) to the pane's
// window. Main thread only.
#pragma once

#include <cstddef>

#include "HIToolbox.h"

class UI_TwoWayCommDialog;

inline constexpr UInt32 kCommandAddressChanged = FourCC("IPcm");
inline constexpr UInt32 kCommandTwoWayChanged = FourCC("IPcb");

class UI_IPAddressPanel {
 public:
  enum : unsigned long { kAddressChanged = 1, kModeChanged = 2 };

  UI_IPAddressPanel(WindowRef window, ControlRef container, Rect bounds, const char* address, CFStringRef printerName,
                    bool twoWayOn, bool visible, bool showCheckBox);
  ~UI_IPAddressPanel();
  UI_IPAddressPanel(const UI_IPAddressPanel&) = delete;
  UI_IPAddressPanel& operator=(const UI_IPAddressPanel&) = delete;

  bool isValid() const { return mBuilt; }
  ControlRef getControlRef() const { return mUserPane; }
  bool isVisible() const;
  void show();
  void hide();

  const char* getIPAddress() const { return mAddress; }
  bool isBidiMode() const { return mBidiMode; }
  // A null or empty address leaves the panel without one and shows none.
  void setIPAddress(const char* address);
  void setPrinterName(CFStringRef name);
  // False without a check box.
  bool setCheckBoxState(bool on);
  void enableBidiUI(bool on);

  unsigned long ChangedState() const { return mChanged; }
  void ResetState() { mChanged = 0; }
  // True when the address changed; then the stored address is copied into
  // the caller's buffer of `size` bytes (cut to fit, always terminated) when
  // one is given (null and 0 for none). Clears the change flags in every case.
  bool IPAddressHasChanged(char* address, size_t size);

  OSStatus HandleIPAddressPanelEvent(EventHandlerCallRef callRef, EventRef event);
  static OSStatus IPAddressPanelEventHandler(EventHandlerCallRef callRef, EventRef event, void* panel);

  OSType ShowTwoWayCommuncationsDialog();
  bool switchBidiMode(bool on);
  bool handleBiDi();
  // Tracks a click on a check box or push button itself. kind becomes
  // kEventControlHit when the mouse went up inside; result is 0 (handled).
  void MSWordWorkaround(ControlRef control, unsigned long& kind, long& result);

 private:
  bool initialize();
  void storeAddress(const char* address);
  void showAddress();
  void postCommand(UInt32 command);

  char* mAddress = nullptr;            // owned
  CFStringRef mPrinterName = nullptr;  // retained
  bool mBidiMode = false;
  bool mBuilt = false;
  ControlRef mAddressText = nullptr;
  ControlRef mSwitch = nullptr;  // check box, or label
  ControlRef mAddressCaption = nullptr;
  ControlRef mSeparator = nullptr;
  ControlRef mConfigure = nullptr;
  ControlRef mUserPane = nullptr;
  Rect mBounds{0, 0, 0, 0};
  WindowRef mWindow;
  UI_TwoWayCommDialog* mDialog = nullptr;
  bool mDialogRunning = false;
  unsigned long mChanged = 0;
  bool mShowCheckBox;
};

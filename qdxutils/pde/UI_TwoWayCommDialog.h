// The modal dialog in which the user enters the print server's address (a
// host name or a dotted address) for the current printer. Main thread only.
#pragma once

#include <cstddef>

#include "UI_DialogWait.h"

class UI_TwoWayCommDialog : public UI_DialogWait {
 public:
  // Longest server name kept (the field holds this many bytes and a zero).
  static constexpr size_t kMaxServerName = 255;

  UI_TwoWayCommDialog(WindowRef parent, const char* serverName, CFStringRef printerName, bool allowEmpty);
  ~UI_TwoWayCommDialog() override;

  bool isValid() const { return mBuilt; }
  // At most 255 characters; null gives the empty string.
  void setServerName(const char* serverName);
  // Null gives the empty string.
  void setPrinterName(CFStringRef printerName);
  const char* getServerName() const { return mServerName; }

  int validateInput() override;
  void onCancel() override;
  void onOK() override;
  void show() override;

  // Shows the dialog and waits; on 'ok  ' the address goes into the caller's
  // buffer of `size` bytes (cut to fit, always terminated).
  OSType waitforResults(char* address, size_t size);
  // The address field's text into the caller's buffer of `size` bytes; its
  // length, or 0 (nothing written) for an empty field when empty input is
  // not allowed, or when the field cannot be read.
  size_t getServerNameField(char* buffer, size_t size);
  // Only ASCII letters, digits, '-' and '.'.
  static bool validateAddress(const char* address);

  static bool ShowTwoWayCommDialog(const char* serverName, CFStringRef printerName, char* address, size_t size,
                                   WindowRef parent, bool allowEmpty);

 private:
  void InitializeUI();
  void setStaticText(OSType signature, CFStringRef key, bool smallFont);

  ControlRef mAddressField = nullptr;
  ControlRef mPrinterNameField = nullptr;
  IBNibRef mNib = nullptr;
  OSType mDialogResult = 0;
  char mServerName[kMaxServerName + 1] = {0};
  CFStringRef mPrinterName = nullptr;  // retained
  bool mBuilt = false;
  bool mAllowEmpty;
};

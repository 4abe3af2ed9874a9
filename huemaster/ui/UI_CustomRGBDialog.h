// The custom RGB sheet: gamma and white point of a custom RGB source, opened
// from the Expert Color sheet, in an application-modal loop until OK or
// Cancel. A pick goes into its item at once; Cancel puts back the values
// the items had when the sheet was shown. Main thread only.
#pragma once

#include <cstdint>

#include "HIToolbox.h"
#include "UI_HuemasterDialogBase.h"

class HuemasterItem;
class UI_ExpertColor;

inline constexpr OSType kCustomRGBSignature = FourCC("RGBs");

class UI_CustomRGBDialog : public UI_HuemasterDialogBase {
 public:
  UI_CustomRGBDialog(IBNibRef nib, UI_ExpertColor* owner, WindowRef parent);
  ~UI_CustomRGBDialog() override;

  void Initialize();
  void verifyRGBControl();
  void installEventHandler();
  // Shows the saved values and waits for OK or Cancel.
  void show() override;
  bool revertUserSettings();
  bool restoreDefaults();
  void onOK() override;
  void onCancel() override;
  void updateUIControl(HuemasterItem*, ControlRef, int) override {}
  void InitializeRadioGroups(HuemasterItem*, ControlRef) override {}

  uint16_t getResult() const { return mResult; }
  bool isInitialized() const { return mInitialized; }
  // The status of the last modal wait (an error when the script ran out).
  OSStatus lastWaitStatus() const { return mWaitStatus; }
  HuemasterItem* gammaItem() const { return mGamma; }
  HuemasterItem* whitePointItem() const { return mWhitePoint; }

  static OSStatus CustomRGBDialogEventHandler(EventHandlerCallRef call, EventRef event, void* self);
  static ControlRef LastControl();

 private:
  void restoreRow(HuemasterItem* item, int popupId, uint16_t value, bool writeItem);

  IBNibRef mNib = nullptr;  // the owner's
  UI_ExpertColor* mOwner = nullptr;
  HuemasterItem* mGamma = nullptr;
  HuemasterItem* mWhitePoint = nullptr;
  bool mInitialized = false;
  uint16_t mSavedGamma = 0;
  uint16_t mSavedWhitePoint = 0;
  uint16_t mResult = 0;
  OSStatus mWaitStatus = noErr;
};

// Base of the colour plug-in's sheets: a window from the plug-in's NIB file,
// shown as a sheet on its parent (or as a window when its class is not a
// sheet class), and colour items bound to popups, check boxes and radio
// groups through each control's reference value. The base fills controls
// from their items and writes changed controls back; the subclass reacts to
// every value a control comes to show (updateUIControl). Main thread only.
#pragma once

#include <cstdint>

#include "HIToolbox.h"

class HuemasterItem;

// The text appended to row titles that stand before a popup.
extern const char* const gTitleTermination;

class UI_HuemasterDialogBase {
 public:
  explicit UI_HuemasterDialogBase(WindowRef parent);
  // Disposes of the window; the subclass removes its handler first.
  virtual ~UI_HuemasterDialogBase();
  UI_HuemasterDialogBase(const UI_HuemasterDialogBase&) = delete;
  UI_HuemasterDialogBase& operator=(const UI_HuemasterDialogBase&) = delete;

  virtual void fillPopup(HuemasterItem* item, ControlRef popup);
  virtual void setCheckbox(HuemasterItem* item, ControlRef checkBox, int value);
  virtual void fillRadioGroup(HuemasterItem* item, ControlRef group);
  virtual bool setPPDFromCheckBox(ControlRef checkBox, HuemasterItem* item);
  virtual void setPPDFromPopup(HuemasterItem* item, long value);
  virtual void setPPDFromRadioGroup(ControlRef group, HuemasterItem* item);
  // Position (from 1) of the first choice whose keyword equals `keyword`
  // ignoring case, after making it the item's value; 0 (item unchanged) when none.
  virtual int setByValueKeyword(HuemasterItem* item, const char* keyword);
  virtual void show();
  virtual void hide();
  virtual void removeEventHandler();
  // The subclass's reaction to a control that now shows `value`.
  virtual void updateUIControl(HuemasterItem* item, ControlRef control, int value) = 0;
  virtual void InitializeRadioGroups(HuemasterItem* item, ControlRef group) = 0;
  virtual void onCancel();
  virtual void onOK();
  virtual void setStandardButtonTitles();

  ControlRef getControlByID(OSType signature, int id) const;
  void DrawControlByID(OSType signature, int id) const;
  // Runs the window's application-modal loop; OK and Cancel end it. The
  // loop's status (an error when the script ran out first).
  OSStatus waitForResponse();

  void setHuemasterControlData(ControlRef control, HuemasterItem* item);
  void setHuemasterControlTitle(ControlRef control, HuemasterItem* item, bool addColon);
  OSStatus setHuemasterControlFontInfo(ControlRef control, short font, short size, short style);
  // Shows the value in the control (the item is not written) and runs the rules.
  void setHuemasterControl(ControlRef control, HuemasterItem* item, short value, bool onlyThisChoice);
  // Writes the control's value into its item and runs the rules.
  void setPPDFromControl(ControlRef control, HuemasterItem* item, int value);
  bool setPPDControlOnOff(HuemasterItem* item, bool on);

  static bool checkForBooleanValue(const char* text, bool on);
  // Keyword of choice n (from 1) into `out` (256 bytes); its length, 0 when none.
  static int getIndKeyword(HuemasterItem* item, char* out, int n);
  static int getDisplayNameFromKeyword(HuemasterItem* item, const char* keyword, char* nameOut);
  static int findItemKeyword(HuemasterItem* item, const char* keyword, char* keywordOut);

  WindowRef getWindow() const { return mWindowRef; }
  WindowRef getParentWindow() const { return mParentWindow; }
  bool hasChanged() const { return mChanged; }
  bool isModal() const { return mModal; }
  static bool IsSheetWindow(WindowRef window);
  static OSType ControlKindOf(ControlRef control);

 protected:
  // Installs `proc` on the window for the given events, with this dialog's
  // subclass as user data; once (a second call does nothing).
  OSStatus installWindowHandler(EventHandlerProcPtr proc, const EventTypeSpec* types, ItemCount count, void* self);
  // The platform string of the key from the "Dialogs" table, or from the
  // default table when "Dialogs" lacks it; null without a bundle.
  static CFStringRef DialogString(CFStringRef key);
  void setButtonTitle(OSType signature, CFStringRef title, bool growRight);

  EventHandlerRef mEventHandler = nullptr;
  EventHandlerUPP mEventHandlerProc = nullptr;
  WindowRef mWindowRef = nullptr;
  WindowRef mParentWindow = nullptr;
  bool mChanged = false;
  bool mModal = false;

 private:
  // The walk over the item's choices: position of the first keyword equal
  // to `keyword` ignoring case, with its keyword and name copied out.
  static int findChoice(HuemasterItem* item, const char* keyword, char* keywordOut, char* nameOut);
};

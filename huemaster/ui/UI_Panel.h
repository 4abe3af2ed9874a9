// The colour plug-in's pane in the Print dialog, built from the NIB window
// "PDEMain": the Print Mode box (three colour-mode buttons and Settings),
// the extra PPD controls, the two-way-communication panel and the chasing
// arrows. Its event handler turns clicks and commands into calls on the
// data model, the extra controls and the Expert Color sheet; it starts
// fetches of the expert colour list and takes up each one's result when the
// completion command 'QDFe' arrives. Main thread only.
#pragma once

#include <vector>

#include "CString.h"
#include "HIToolbox.h"

class HuemasterData;
class HuemasterPaneItemList;
class HuemasterProgressHandler;
class PPDXPopupControl;
class UI_ExpertColor;
class UI_HuemasterControls;
class UI_IPAddressPanel;

class UI_Panel {
 public:
  // Builds the pane into `pane` (the host's user pane, whose window is the
  // Print dialog's) over the data model; both stay the caller's.
  UI_Panel(IBNibRef nib, ControlRef pane, HuemasterData* data);
  virtual ~UI_Panel();
  UI_Panel(const UI_Panel&) = delete;
  UI_Panel& operator=(const UI_Panel&) = delete;

  bool isValid() const { return mValid; }

  // Open: installs the handler (once), reads the printer's address and
  // two-way flag and hands over or fetches the expert list.
  OSStatus Show();
  // Close: removes every installation of the handler.
  void Hide();
  // Sync with a rebuilt data model. A null or invalid model (the rebuild
  // failed) leaves the pane disabled and without a model until the next call.
  OSStatus ResetUI(HuemasterData* data);
  void CommitUserChanges() {}
  OSStatus SyncUI() { return noErr; }
  OSStatus ValidateUISettings(char*) { return noErr; }
  // Shows the stored colour mode again on the radio buttons (through the
  // colour-mode rules).
  void DoSetColorModeEvent();
  // Each fills the pane popup that carries the option's command from the
  // data model's control of that option, or disables it and blanks its
  // title when the model has none.
  void SetupSubstColor();
  void SetupImageSmoothing();
  void SetupBrightness();
  void SetupColorSeparation();
  ControlRef getSeparationPopup() const { return mSeparationPopup; }
  ControlRef getBrightnessPopup() const { return mBrightnessPopup; }
  ControlRef getImageSmoothingPopup() const { return mImageSmoothingPopup; }
  ControlRef getSubstColorPopup() const { return mSubstColorPopup; }

  long SettingsChanged();
  bool UpdateExpertColorUI();
  long InitializeExpertColorList();
  void EnableExpertSettings(bool enable);
  bool CanHandle() const { return mExpertSettingsEnabled; }
  bool BIDIEnabled() const;
  const char* GetHostName() const;

  OSStatus HandleColorModeRadioButtonCommand(unsigned long id);
  void SetColorModeButton(unsigned short mode);
  OSStatus SetColorModeRadioButtons(unsigned short mode);

  static OSStatus EventHandler(EventHandlerCallRef call, EventRef event, void* pane);
  static OSStatus ProcessCommandEvent(HICommand command, UI_Panel* pane);
  static OSStatus ProcessControlHit(ControlRef control, UI_Panel* pane);
  OSStatus ProcessIPAddressEvent(EventHandlerCallRef call, EventRef event);

  UI_HuemasterControls* getHuemasterUIPane() const { return mControls; }
  UI_ExpertColor* getExpertColor() const { return mExpertColor; }
  UI_IPAddressPanel* getIPAddressPanel() const { return mIPPanel; }
  HuemasterData* getData() const { return mData; }
  WindowRef getWindow() const { return mWindow; }
  ControlRef getPane() const { return mPane; }
  OSStatus lastStatus() const { return mLastStatus; }
  // Installations of the handler now in place (window and controls).
  size_t handlerInstallations() const { return mInstallations.size(); }
  bool fetchPending() const { return mFetchPending; }

 private:
  struct Installation {
    ControlRef control;  // null: the window
    EventHandlerRef ref;
  };

  bool BuildUI(IBNibRef nib);
  bool MergeEmbedUI(WindowRef nibWindow, ControlRef pane, Rect& r);
  void WidenControl(const Rect& nib, const Rect& pane, ControlRef control, SInt16 dy2);
  bool SetupColorMode();
  OSStatus SetColorModeRadioButtonText();
  void SetupColorModeValue();
  ControlRef FindControl(OSType signature, SInt32 id) const;
  void Install(ControlRef control);
  void Uninstall(ControlRef control);
  void EnableCheckBoxes(bool enable, bool markOff);
  // The pane popup whose command is `command`, filled from `option`.
  ControlRef SetupOptionPopup(UInt32 command, PPDXPopupControl* option, long value);
  OSStatus TakeUpFetch();
  void DropProgressHandler();
  void DetachData();

  HuemasterData* mData = nullptr;
  HuemasterProgressHandler* mProgress = nullptr;
  UI_IPAddressPanel* mIPPanel = nullptr;
  UI_ExpertColor* mExpertColor = nullptr;
  WindowRef mWindow = nullptr;
  EventHandlerUPP mHandlerProc = nullptr;
  std::vector<Installation> mInstallations;
  HuemasterPaneItemList* mPaneList = nullptr;
  UI_HuemasterControls* mControls = nullptr;
  ControlRef mPane = nullptr;
  ControlRef mBox = nullptr;
  ControlRef mRadioGroup = nullptr;
  ControlRef mStandard = nullptr, mGrayscale = nullptr, mExpert = nullptr;
  ControlRef mSettings = nullptr;
  ControlRef mSeparationPopup = nullptr, mBrightnessPopup = nullptr, mImageSmoothingPopup = nullptr,
             mSubstColorPopup = nullptr;
  Rect mUserPaneBounds{0, 0, 0, 0};
  CFStringRef mPrinterName = nullptr;
  CString* mServerAddress = nullptr;
  bool mValid = false;
  OSStatus mLastStatus = noErr;
  bool mExpertSettingsEnabled = false;
  CFStringRef mStandardTitle = nullptr, mExpertTitle = nullptr, mGrayscaleTitle = nullptr, mBoxTitle = nullptr;
  // A fetch whose result is still to be taken up: each 'QDFe' is taken up
  // once, later ones (of a model replaced meanwhile) only enable the pane.
  bool mFetchPending = false;
  // The event a handler installation last handled: the same event reaching
  // the next installation up the embedders is passed on untouched.
  EventRef mLastEvent = nullptr;
};

// The Expert Color sheet: the expert colour settings (keyword rows 1 to 18)
// as popups, check boxes and radio groups bound to the items of the expert
// list, beside a colour-flow diagram. Every change goes into its item at
// once and runs the rules between the rows; OK keeps the changes, Cancel puts
// back the snapshot taken when the sheet was shown, Defaults sets every row
// to its default and, with a server-backed list, Update reads the server's
// settings again. Main thread only.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "HIToolbox.h"
#include "UI_HuemasterDialogBase.h"

class ExpertColorFeatures;
class HuemasterItem;
class HuemasterItemList;
class HuemasterPPDItemList;
class PPDXPopupControl;
class QDXPPD;
class UI_CustomRGBDialog;
class UI_HuemasterControls;

inline constexpr OSType kExpertSignature = FourCC("HMSE");
inline constexpr OSType kExpertServerSignature = FourCC("BIDI");
inline constexpr OSType kDiagramSignature = FourCC("Line");
inline constexpr int kDiagramPaneCount = 26;

class UI_ExpertColor : public UI_HuemasterDialogBase {
 public:
  UI_ExpertColor(WindowRef parent, UI_HuemasterControls* paneControls);
  // With the list at once (the loader's, or a list of the caller's).
  UI_ExpertColor(ExpertColorFeatures* ecFeatures, WindowRef parent);
  UI_ExpertColor(HuemasterItemList* list, WindowRef parent);
  ~UI_ExpertColor() override;

  // Keeps the loader and hands over its expert list; the list's error code
  // (0: the pane may enable its Settings button).
  uint32_t setExpertColorFeatures(ExpertColorFeatures* ecFeatures);
  uint32_t setExpertColorItemsList(HuemasterItemList* list);
  // A new fetch has started: show does nothing until the next list arrives.
  void resetExpertColorItemsList();
  void setExpertColorDefaults();
  void onRevert() { setExpertColorDefaults(); }
  bool handleHuemasterError(unsigned long code);
  bool ShowCustomRGBDialog();
  // Drops the custom RGB sheet and makes the window again.
  int refreshHuemasterUI();
  // The one-line error alert on the parent window.
  OSType showHuemasterError(uint32_t code);
  bool setValuesFromItemList();
  // A row's item set to a choice position, or to the choice of a keyword; shown and the rules run.
  bool setUIControl(int row, long value);
  bool setUIControlByKeyword(int row, const char* keyword);

  void show() override;
  void onOK() override;
  void onCancel() override;
  void setStandardButtonTitles() override;
  void updateUIControl(HuemasterItem* item, ControlRef control, int value) override;
  void InitializeRadioGroups(HuemasterItem* item, ControlRef group) override;
  virtual OSStatus showmodal();

  bool isValid() const { return mValid; }
  bool isBidiMode() const { return mServerMode; }
  HuemasterItemList* getExpertColorItemsList() const { return mPPDItemsList; }
  ExpertColorFeatures* getFeatures() const { return mFeatures; }
  UI_CustomRGBDialog* getCustomRGBDialog() const { return mCustomRGB; }
  bool featuresSet() const { return mFeaturesSet; }

  // Row controls and titles (server-mode controls first where the window has them).
  ControlRef getHuemasterUIControl(int row) const;
  ControlRef getHuemasterUITitle(int row) const;
  HuemasterItem* rowItem(int row) const;

  // The sheet's window is built when it is shown and goes on OK or Cancel.
  int createHuemasterWindow();
  void destroyHuemasterWindow();

  // The most recently made sheet: the diagram's draw procedure draws for it.
  static UI_ExpertColor* CurrentSheet();
  // The last clicked control of a sheet window and the item bound to it.
  static ControlRef LastControl();
  static HuemasterItem* LastItem();
  // The process-wide media-profile choice (0 before the first decision).
  static int MediaProfileChoice();
  static void SetMediaProfileChoice(int choice);

  // ---- Rules ----
  void DisableUIControl(short row);
  void EnableUIControl(short row);
  void setUIControlToValue(HuemasterItem* item, long value, bool onlyThisChoice);
  void setUIControlToDefaultValue(HuemasterItem* item, bool onlyThisChoice);
  void setUIControlToDefault(short row, bool onlyThisChoice);
  void setUIControlOnOff(short row, bool on, bool onlyThisChoice);
  void enableOffValue(short row);
  void enableDefaultandOnValue(short row);
  void enableAllItems(short row);
  // The row set to the choice of `keyword` (exact) with only that menu item
  // enabled; a row without such a choice stays as it is.
  void enableSpecificValue(short row, const char* keyword);
  // Only the choices of the keywords stay enabled in the row's menu; a value
  // outside them moves to the first of them. How many were found (0: the
  // row is left alone).
  int enableSpecificValues(short row, std::initializer_list<const char*> keywords);
  void enableDefaultandOffValue(short row);
  // The selected radio button's choice into the item.
  void setBidiCMYKSimulationtion(HuemasterItem* item, ControlRef group);
  // The three speed buttons (full output, full source, quick), shown only
  // when the item has more than one of their choices.
  void InitializeBidiCMYKSimSpeed(HuemasterItem* item, ControlRef group);
  bool enableRGBCustomSettings(bool enable);
  bool IsDeviceLinkEnabled() const;
  bool IsBidiMediaDefinedProfileEnabled() const;
  bool CheckForDeviceLink(HuemasterItem* item);
  void InitializeDeviceLink();
  void initializeMediaDefinedProfiles(bool reinitialize);
  void initializePrintGrayAsBlack();
  void InitializeCMYKRenderingStyle();
  void initalizeSpecialConstraints();
  void syncFeatureSettingsToUI();

  // ---- Diagram ----
  static void HuemasterDrawArrorProc(ControlRef pane, ControlPartCode part);
  void DrawLineProc(ControlRef pane);
  void ShowUIArrow(short id);
  void HideUIArrow(short id);
  void setControlRect(short id, bool erase);
  void joinDialogArrows(short a, short b, bool arrow, bool horizontal);
  bool adjustArrowWidth(short controlId, short paneId);
  void InitializeLineHandlers();
  void initializeUIControl(HuemasterItem* item, ControlRef control);
  void adjustHiddenControls();
  void DrawRGBSourceArrow(ControlRef pane);

  // Flags the rules keep and the diagram draws by.
  struct Flags {
    bool spotColor = false;
    bool pureBlack = false;
    bool blackOverprint = false;
    bool overprintForcedOff = false;
    bool rgbSimulation = true;
    bool rgbOutput = true;
    bool noRGBSource = false;
    bool hasItems = false;
    bool overprintHandled = false;
    bool customButtonMoved = false;
    bool hideCustom = false;
    bool mediaProfile = false;
    bool simulationOff = false;
  };
  const Flags& flags() const { return mFlags; }
  const Rect* controlRects() const { return mControlRects; }
  const char* specialKeyword(int which) const;
  enum SpecialKeyword {
    kRGBSepOutput,
    kRGBSepSimulation,
    kCMYKSimSpeedQuick,
    kCMYKSimSpeedSourceGCR,
    kCMYKSimSpeedOutputGCR,
    kBlackOverprintStyleText,
    kBlackOverprintStyleTextGraphics,
    kSpecialKeywordCount
  };

  static OSStatus WindowEventHandler(EventHandlerCallRef call, EventRef event, void* self);

 private:
  int initializeUI();
  int InitializeUIFromPPD();
  void InitializeSpecialOptions();
  void InitializeSpecialKeywords();
  OSStatus ProcessCommand(const HICommand& command);
  void RememberHit(ControlRef control);
  // The PPD document of the item list, or null.
  QDXPPD* ppd() const;
  PPDXPopupControl* ppdPopup(const char* keyword) const;
  bool ppdSeparationsOn() const;
  bool ppdHasSeparations() const;
  void disableSeparations(bool disable);
  bool isListItem(HuemasterItem* item) const;
  void setVisible(OSType signature, int id, bool visible);
  void setEnabled(ControlRef control, bool enabled);
  void redraw(std::initializer_list<short> panes);
  void restoreMediaProfileMenu();
  void enableDefaultandValue(short row, const char* keyword);
  struct ChoiceButton {
    int index;    // of the radio button in its group
    int keyword;  // the special keyword it stands for
  };
  // Titles each button with its choice's name, gives it the choice's
  // position and selects the one of the current value; a button whose
  // choice is missing is hidden. The number of choices found.
  int bindChoiceButtons(HuemasterItem* item, ControlRef group, std::initializer_list<ChoiceButton> buttons);

  // Row handlers.
  void RGBSourceHandler(int value);
  void HandleCMYKSimulationProfile(HuemasterItem* item);
  void HandleRGBSeperation(HuemasterItem* item, ControlRef control, int value);
  void HandleCYMKSimSpeed(HuemasterItem* item, int value);
  void HandleSpotColor(HuemasterItem* item, int value);
  void PureBlacksHandler(HuemasterItem* item, int value);
  void HandleBlackOverprintStyle(HuemasterItem* item, ControlRef control);
  void HandleBlackOverprint(HuemasterItem* item, int row, int value);
  void handleMediaProfileCommand();

  // Diagram primitives and pens.
  void setDrawingPen(bool enabled);
  void focusWindowPort();
  ControlRef diagramPane(short id) const;

  ControlUserPaneDrawUPP mDrawProc = nullptr;
  UI_CustomRGBDialog* mCustomRGB = nullptr;
  IBNibRef mNib = nullptr;
  HuemasterItemList* mPPDItemsList = nullptr;
  Rect* mControlRects = nullptr;
  ExpertColorFeatures* mFeatures = nullptr;
  bool mServerMode = false;
  Flags mFlags;
  bool mValid = false;
  bool mFeaturesSet = false;
  char mSpecial[kSpecialKeywordCount][256] = {};
  const char* mCMYKDeviceLink = nullptr;
  const char* mRGBDeviceLink = nullptr;
  UI_HuemasterControls* mPaneControls = nullptr;
  HuemasterItem* mPendingRGBSep = nullptr;
  uint32_t mPendingRGBSepValue = 0;
  bool mCapture = false;
  // The output-profile menu lists only the real profiles (its first two choices went).
  bool mMenuTrimmed = false;
};

// Drawing primitives of the colour-flow diagram, on the current port.
namespace HuemasterDiagram {
void DrawVerticalLine(Rect r);
void DrawHorizontalLine(Rect r);
void DrawVerticalArrow(Rect r, bool up);
void DrawHorizontalArrow(Rect r, bool draw);
void DrawText(Rect r, CFStringRef text);
// The pens: enabled and disabled.
RGBColor EnabledPen();
RGBColor DisabledPen();
RGBColor Background();
}  // namespace HuemasterDiagram

/*
 * Binds the items of a colour settings list to the controls of a sheet window and carries clicks
 * back into the items. The list's type fixes the mode, server-backed or PPD; show then snapshots
 * the list, builds the window from the nib, fills it and runs the set-up rules. A click is handled
 * in two steps: the control hit is remembered in file-wide state, and the command after it is
 * applied to that control and item. OK and Cancel dispose of the window, while the list, which the
 * sheet does not own, and the nib stay for the next show.
 */
#include "UI_ExpertColor.h"

#include <strings.h>

#include <cstring>

#include "CString.h"
#include "ControlUtils.h"
#include "ExpertColorFeatures.h"
#include "HuemasterBIDIItemList.h"
#include "HuemasterErrors.h"
#include "HuemasterItem.h"
#include "HuemasterKeywords.h"
#include "HuemasterPPDItemList.h"
#include "PDEBundle.h"
#include "PPDXControls.h"
#include "PPDXSpecialOption.h"
#include "QDXPPD.h"
#include "UI_CustomRGBDialog.h"
#include "UI_QDXAlert.h"

namespace {

// Points at the newest sheet and is not owned. The destructor clears it only while it still names
// the dying sheet, so a newer sheet stays current.
UI_ExpertColor* sCurrentSheet = nullptr;
// Shared by all sheets and borrowed from the window and the list, so both this and the item below
// can go stale. ProcessCommand checks the item against the current list before using it.
ControlRef sLastControl = nullptr;
HuemasterItem* sLastItem = nullptr;
int sMediaProfileChoice = 0;

constexpr OSType kCommandRevert = FourCC("rvrt");
constexpr OSType kCommandUpdate = FourCC("upda");
constexpr OSType kCommandCustom = FourCC("cust");
constexpr OSType kCommandMediaProfile = FourCC("mdpr");
constexpr OSType kCommandOverprint = FourCC("ovrp");
constexpr OSType kCommandSimulation = FourCC("simu");

CFStringRef Localized(CFStringRef key) { return PDEBundle::GetLocalizedCFString(key); }

void SetLocalizedTitle(ControlRef control, CFStringRef key) {
  if (!control) return;
  if (CFStringRef text = Localized(key)) {
    ControlUtils::SetControlTitle(control, text);
    CFRelease(text);
  }
}

}  // namespace

UI_ExpertColor* UI_ExpertColor::CurrentSheet() { return sCurrentSheet; }
ControlRef UI_ExpertColor::LastControl() { return sLastControl; }
HuemasterItem* UI_ExpertColor::LastItem() { return sLastItem; }
int UI_ExpertColor::MediaProfileChoice() { return sMediaProfileChoice; }
void UI_ExpertColor::SetMediaProfileChoice(int choice) { sMediaProfileChoice = choice; }

// With no list yet, initializeUI only marks the sheet valid and returns; the window waits for
// createHuemasterWindow.
UI_ExpertColor::UI_ExpertColor(WindowRef parent, UI_HuemasterControls* paneControls)
    : UI_HuemasterDialogBase(parent), mPaneControls(paneControls) {
  sCurrentSheet = this;
  initializeUI();
}

UI_ExpertColor::UI_ExpertColor(ExpertColorFeatures* ecFeatures, WindowRef parent) : UI_HuemasterDialogBase(parent) {
  sCurrentSheet = this;
  initializeUI();
  setExpertColorFeatures(ecFeatures);
}

UI_ExpertColor::UI_ExpertColor(HuemasterItemList* list, WindowRef parent) : UI_HuemasterDialogBase(parent) {
  sCurrentSheet = this;
  initializeUI();
  setExpertColorItemsList(list);
}

// The order matters: the event handler goes first as it holds this sheet, then the custom RGB
// dialog, which was made with this nib and window, then the window, and only after it the draw
// procedure its panes call.
UI_ExpertColor::~UI_ExpertColor() {
  removeEventHandler();
  delete mCustomRGB;
  mCustomRGB = nullptr;
  if (mWindowRef) {
    // Asked before DisposeWindow, while the control still exists. A click remembered from another
    // sheet's window is left alone.
    if (sLastControl && GetControlOwner(sLastControl) == mWindowRef) sLastControl = nullptr, sLastItem = nullptr;
    DisposeWindow(mWindowRef);
    mWindowRef = nullptr;
  }
  if (mDrawProc) DisposeControlUserPaneDrawUPP(mDrawProc);
  delete[] mControlRects;
  if (mNib) DisposeNibReference(mNib);
  if (sCurrentSheet == this) sCurrentSheet = nullptr;
}

const char* UI_ExpertColor::specialKeyword(int which) const {
  return which >= 0 && which < kSpecialKeywordCount ? mSpecial[which] : "";
}

QDXPPD* UI_ExpertColor::ppd() const {
  auto* list = dynamic_cast<HuemasterPPDItemList*>(mPPDItemsList);
  return list ? list->getPPD() : nullptr;
}

PPDXPopupControl* UI_ExpertColor::ppdPopup(const char* keyword) const {
  QDXPPD* document = ppd();
  PPDXControls* controls = document ? document->GetControls() : nullptr;
  return controls ? controls->FindPopup(keyword, true) : nullptr;
}

// Rows count from 1 and index gHuemasterKeywords directly, so the range test has to stay in front
// of the lookup.
HuemasterItem* UI_ExpertColor::rowItem(int row) const {
  if (!mPPDItemsList || row < 1 || row > kLastExpertRow) return nullptr;
  return mPPDItemsList->findByKeyword(gHuemasterKeywords[row]);
}

// Compares addresses only and never reads through the argument, which lets callers pass a pointer
// that may be stale or not an item at all.
bool UI_ExpertColor::isListItem(HuemasterItem* item) const {
  if (!item || !mPPDItemsList) return false;
  for (HuemasterItem* i = mPPDItemsList->firstItem(); i; i = i->nextItem())
    if (i == item) return true;
  return false;
}

// Control ids are 200 plus the row, so row 6 is control 206. In server mode the server's own
// control wins, and a row without one falls back to the common set.
ControlRef UI_ExpertColor::getHuemasterUIControl(int row) const {
  if (mServerMode)
    if (ControlRef c = getControlByID(kExpertServerSignature, 200 + row)) return c;
  return getControlByID(kExpertSignature, 200 + row);
}

// In server mode a row's server control at 200 + row serves as its title too, so row 3 gives 203
// there and 103 otherwise. The two excepted rows keep their separate title at 100 + row.
ControlRef UI_ExpertColor::getHuemasterUITitle(int row) const {
  if (mServerMode && row != kPureBlackRow && row != kBlkOvpCtrlRow)
    if (ControlRef c = getControlByID(kExpertServerSignature, 200 + row)) return c;
  return getControlByID(kExpertSignature, 100 + row);
}

void UI_ExpertColor::setVisible(OSType signature, int id, bool visible) {
  if (ControlRef c = getControlByID(signature, id)) SetControlVisibility(c, visible, true);
}

void UI_ExpertColor::setEnabled(ControlRef control, bool enabled) {
  if (!control) return;
  if (enabled)
    EnableControl(control);
  else
    DisableControl(control);
}

// ---- Item list ----

uint32_t UI_ExpertColor::setExpertColorFeatures(ExpertColorFeatures* ecFeatures) {
  mFeatures = ecFeatures;
  if (!ecFeatures) return 0;
  InitializeDeviceLink();
  return setExpertColorItemsList(ecFeatures->getExpertColorFeatures());
}

// The list's type decides the mode, and the server type is tried first. The mode must be set
// before anything is filled in, because control lookup depends on it.
uint32_t UI_ExpertColor::setExpertColorItemsList(HuemasterItemList* list) {
  mPPDItemsList = list;
  if (!list) return 0;
  if (dynamic_cast<HuemasterBIDIItemList*>(list))
    mServerMode = true;
  else if (dynamic_cast<HuemasterPPDItemList*>(list))
    mServerMode = false;
  else
    return kHuemasterInvalidItemsListErr;
  // The special keywords must be ready before the fill, since bindChoiceButtons looks its choices
  // up by them.
  InitializeSpecialOptions();
  InitializeSpecialKeywords();
  return uint32_t(InitializeUIFromPPD());
}

void UI_ExpertColor::resetExpertColorItemsList() { mFeaturesSet = false; }

void UI_ExpertColor::InitializeSpecialOptions() {
  QDXPPD* document = ppd();
  PPDXControls* controls = document ? document->GetControls() : nullptr;
  PPDXSpecialOption* option = controls ? controls->FindSpecialOption("*QDHideClrCstm", true) : nullptr;
  // The option's value is a handle, hence the extra dereference. A missing document, option or
  // value ends as null and leaves the custom button shown.
  const char* value = option && option->GetValue() ? static_cast<const char*>(*option->GetValue()) : nullptr;
  mFlags.hideCustom = value && (std::strcmp(value, "True") == 0 || std::strcmp(value, "true") == 0);
  setVisible(FourCC("cust"), 0, !mFlags.hideCustom);
}

// Finds which of two spellings the list uses for each special choice, trying the second only when
// the first is absent. The RGB separation row may match "SEPOUT" or "Output", and either one fills
// mSpecial[kRGBSepOutput].
void UI_ExpertColor::InitializeSpecialKeywords() {
  struct Lookup {
    int which;
    int row;
    const char* first;
    const char* second;
  };
  static const Lookup kLookups[] = {
      {kRGBSepOutput, kRGBSepRow, "SEPOUT", "Output"},
      {kRGBSepSimulation, kRGBSepRow, "SEPSIM", "Simulation"},
      {kCMYKSimSpeedQuick, kSimSpeedRow, "FAST", "Quick"},
      {kCMYKSimSpeedSourceGCR, kSimSpeedRow, "BETR", "FullSource"},
      {kCMYKSimSpeedOutputGCR, kSimSpeedRow, "S4X4", "FullOutput"},
      {kBlackOverprintStyleText, kBlkOvpCtrlRow, "TEXTONLY", "TextOnly"},
      {kBlackOverprintStyleTextGraphics, kBlkOvpCtrlRow, "TEXTGRAPHICS", "TextGraphics"},
  };
  for (auto& text : mSpecial) text[0] = '\0';
  for (const Lookup& l : kLookups) {
    HuemasterItem* item = rowItem(l.row);
    if (!item) continue;
    if (!findItemKeyword(item, l.first, mSpecial[l.which])) findItemKeyword(item, l.second, mSpecial[l.which]);
  }
}

// ---- Window ----

int UI_ExpertColor::initializeUI() {
  // Set before the early return, so a sheet still waiting for its list counts as valid.
  mValid = true;
  if (!mPPDItemsList || mWindowRef) return 0;
  if (!mParentWindow) return kHuemasterWindowErr;
  CFBundleRef bundle = PDEBundle::GetBundle();
  if (!bundle) return kHuemasterNoBundleErr;
  // The nib reference outlives the window: destroyHuemasterWindow leaves it open for the next
  // show, and the destructor disposes of it.
  if (!mNib && CreateNibReferenceWithCFBundle(bundle, CFSTR("HueMaster"), &mNib) != noErr) {
    mNib = nullptr;
    mValid = false;
    return kHuemasterNIBErr;
  }
  QDXPPD* document = ppd();
  PPDXControls* controls = document ? document->GetControls() : nullptr;
  PPDXSpecialOption* option = controls ? controls->FindSpecialOption("*HueMaster", true) : nullptr;
  const char* value = option && option->GetValue() ? static_cast<const char*>(*option->GetValue()) : nullptr;
  CFStringRef name = value && std::strcmp(value, "CTP") == 0 ? CFSTR("HuemasterUICTP") : CFSTR("HuemasterUI");
  if (CreateWindowFromNib(mNib, name, &mWindowRef) != noErr || !mWindowRef) {
    mWindowRef = nullptr;
    mValid = false;
    return kHuemasterWindowErr;
  }
  setStandardButtonTitles();
  // Must run while the panes still have their bounds from the nib, because it records them as the
  // positions that setControlRect later restores.
  InitializeLineHandlers();
  static const EventTypeSpec kTypes[] = {{kEventClassCommand, kEventCommandProcess},
                                         {kEventClassControl, kEventControlHit},
                                         {kEventClassWindow, kEventWindowActivated},
                                         {kEventClassWindow, kEventWindowDeactivated}};
  installWindowHandler(WindowEventHandler, kTypes, 4, this);
  static const CFStringRef kLabels[] = {CFSTR("RGB"), CFSTR("CMYK"), CFSTR("SPOT"), CFSTR("BLACK")};
  for (int i = 0; i < 4; ++i) SetLocalizedTitle(getControlByID(kExpertSignature, 501 + i), kLabels[i]);
  if (ControlRef custom = getControlByID(FourCC("cust"), 0)) {
    SetLocalizedTitle(custom, CFSTR("CustomSetup"));
    ControlUtils::SizeControl(custom, mWindowRef, true);
  }
  if (CFStringRef title = Localized(CFSTR("ExpertColor"))) {
    SetWindowTitleWithCFString(mWindowRef, title);
    CFRelease(title);
  }
  mPendingRGBSep = nullptr;
  mPendingRGBSepValue = 0;
  mCapture = false;
  return 0;
}

int UI_ExpertColor::createHuemasterWindow() {
  int err = initializeUI();
  if (err) {
    SysBeep(1);
    return err;
  }
  // Capturing is on only for this fill, so bindChoiceButtons notes the RGB separation as it stood
  // on opening and not a value set later. onCancel puts it back.
  mCapture = true;
  err = InitializeUIFromPPD();
  mCapture = false;
  return err;
}

// Undoes what createHuemasterWindow made but keeps the list, the nib and the draw procedure, so
// the sheet can be shown again.
void UI_ExpertColor::destroyHuemasterWindow() {
  removeEventHandler();
  delete mCustomRGB;
  mCustomRGB = nullptr;
  mFlags.customButtonMoved = true;
  if (mWindowRef) DisposeWindow(mWindowRef);
  mWindowRef = nullptr;
  mValid = false;
  // InitializeLineHandlers does nothing while this array exists, so freeing it is what makes the
  // next window record its own pane bounds and receive the draw procedure.
  delete[] mControlRects;
  mControlRects = nullptr;
  // What was clicked belonged to the window just disposed of.
  sLastControl = nullptr;
  sLastItem = nullptr;
  mMenuTrimmed = false;
}

void UI_ExpertColor::setStandardButtonTitles() {
  CFStringRef defaults = DialogString(CFSTR("Defaults"));
  setButtonTitle(FourCC("defs"), defaults, true);
  if (defaults) CFRelease(defaults);
  CFStringRef update = DialogString(CFSTR("Update"));
  setButtonTitle(FourCC("upda"), update, true);
  if (update) CFRelease(update);
  setVisible(FourCC("upda"), 0, mServerMode);
  UI_HuemasterDialogBase::setStandardButtonTitles();
}

// Works in passes: hide and unbind the row controls, bind title and data for each listed item, set
// the values, then let adjustHiddenControls arrange the diagram. Because it starts by unbinding,
// it can be run again whenever a new list arrives.
int UI_ExpertColor::InitializeUIFromPPD() {
  if (!mPPDItemsList) return kHuemasterNotSupportedErr;
  mFlags.hasItems = false;
  mFlags.overprintHandled = false;
  // Every row's control and title, also past a row the window lacks.
  for (int base : {200, 100}) {
    for (int id = base + 1; id <= base + kLastExpertRow; ++id) {
      if (ControlRef c = getControlByID(kExpertSignature, id)) {
        SetControlVisibility(c, false, false);
        // The reference is the item pointer RememberHit reads back, so one left from an earlier
        // list must not remain.
        SetControlReference(c, 0);
      }
    }
  }
  for (int id = 203; id <= 212; ++id) {
    if (ControlRef c = getControlByID(kExpertServerSignature, id)) {
      SetControlVisibility(c, false, false);
      SetControlReference(c, 0);
    }
  }
  InitializeDeviceLink();

  int count = 0;
  for (HuemasterItem* item = mPPDItemsList->firstItem(); item; item = item->nextItem()) {
    int row = item->getIndex();
    ControlRef title = getHuemasterUITitle(row);
    ControlRef control = getHuemasterUIControl(row);
    if (title) {
      setHuemasterControlFontInfo(title, 0, 11, 0);
      setHuemasterControlTitle(title, item, ControlKindOf(control) == kControlKindPopupButton);
    }
    if (control) setHuemasterControlData(control, item);
    ++count;
  }
  mFlags.hasItems = count > 0;
  if (!mFlags.hasItems) {
    // Nothing to show until a list with items arrives.
    mFeaturesSet = false;
    return kHuemasterNotSupportedErr;
  }
  // A second walk, so each listed row has its title and data before the first value is set.
  for (HuemasterItem* item = mPPDItemsList->firstItem(); item; item = item->nextItem()) {
    ControlRef control = getHuemasterUIControl(item->getIndex());
    if (!control) continue;
    setHuemasterControl(control, item, short(item->getValue()), false);
    initializeUIControl(item, control);
  }
  // Comes last because it goes by which controls ended up visible.
  adjustHiddenControls();
  mFeaturesSet = mFlags.hasItems;
  return 0;
}

void UI_ExpertColor::InitializeRadioGroups(HuemasterItem* item, ControlRef group) {
  if (!item || !group) return;
  int row = item->getIndex();
  if (row == kRGBSepRow) {
    if (ControlRef title = getControlByID(kExpertSignature, 105)) setHuemasterControlTitle(title, item, false);
    // Button numbers do not follow the order of the pairs: button 2 is the output choice and
    // button 1 the simulation choice.
    bindChoiceButtons(item, group, {{2, kRGBSepOutput}, {1, kRGBSepSimulation}});
  } else if (row == kBlkOvpStyleRow) {
    if (ControlRef title = getControlByID(kExpertSignature, 109)) setHuemasterControlTitle(title, item, false);
    bindChoiceButtons(item, group, {{1, kBlackOverprintStyleText}, {2, kBlackOverprintStyleTextGraphics}});
  }
}

// Three numberings meet here: the button's place in the group, the choice's position in the item,
// and the keyword that links them. If the output choice has position 1 and the item's value is 1,
// the pair {2, kRGBSepOutput} gives button 2 the reference 1 and sets the group to 2.
int UI_ExpertColor::bindChoiceButtons(HuemasterItem* item, ControlRef group,
                                      std::initializer_list<ChoiceButton> buttons) {
  int found = 0;
  for (const ChoiceButton& b : buttons) {
    ControlRef button = nullptr;
    if (GetIndexedSubControl(group, UInt16(b.index), &button) != noErr || !button) continue;
    char name[256] = {};
    int position = getDisplayNameFromKeyword(item, mSpecial[b.keyword], name);
    if (position == 0) {
      SetControlVisibility(button, false, true);
      continue;
    }
    ++found;
    ControlUtils::SetControlTitle(button, name);
    SetControlVisibility(button, true, true);
    SetControlReference(button, SRefCon(position));
    if (item->getValue() == uint32_t(position)) {
      SetControl32BitValue(group, b.index);
      if (item->getIndex() == kRGBSepRow && mCapture && !mPendingRGBSep) {
        mPendingRGBSep = item;
        mPendingRGBSepValue = uint32_t(position);
      }
    }
  }
  return found;
}

void UI_ExpertColor::InitializeBidiCMYKSimSpeed(HuemasterItem* item, ControlRef group) {
  if (!item || !group) return;
  SetControlReference(group, SRefCon(item));
  int found = bindChoiceButtons(
      item, group, {{1, kCMYKSimSpeedOutputGCR}, {2, kCMYKSimSpeedSourceGCR}, {3, kCMYKSimSpeedQuick}});
  // With only the quick speed present, found is 1 and the loop below hides button 3 again along
  // with the other two.
  if (found > 1) return;
  // A single speed is no choice.
  for (UInt16 i = 1; i <= 3; ++i) {
    ControlRef button = nullptr;
    if (GetIndexedSubControl(group, i, &button) == noErr && button) SetControlVisibility(button, false, true);
  }
}

void UI_ExpertColor::setBidiCMYKSimulationtion(HuemasterItem* item, ControlRef group) {
  setPPDFromRadioGroup(group, item);
}

// ---- Showing, OK, Cancel ----

void UI_ExpertColor::show() {
  if (!mFeaturesSet || !mPPDItemsList) return;
  // Taken before the window is filled, so nothing that the set-up below does to the items gets
  // into what onCancel restores.
  mPPDItemsList->saveSettings();
  if (createHuemasterWindow() != 0) return;
  setStandardButtonTitles();
  initializeMediaDefinedProfiles(false);
  initializePrintGrayAsBlack();
  InitializeCMYKRenderingStyle();
  initalizeSpecialConstraints();
  UI_HuemasterDialogBase::show();
}

// Unlike show, this does not build the window: createHuemasterWindow must have succeeded first, or
// the call returns paramErr.
OSStatus UI_ExpertColor::showmodal() {
  if (!mPPDItemsList) return paramErr;
  mPPDItemsList->saveSettings();
  if (!mWindowRef) return paramErr;
  if (mParentWindow)
    ShowSheetWindow(mWindowRef, mParentWindow);
  else
    UI_HuemasterDialogBase::show();
  return waitForResponse();
}

void UI_ExpertColor::onOK() {
  hide();
  UI_HuemasterDialogBase::onOK();
  mPendingRGBSep = nullptr;
}

// Restores the list first and then pushes its values to the controls. The window is only hidden at
// this point; ProcessCommand disposes of it after this returns.
void UI_ExpertColor::onCancel() {
  hide();
  if (mPPDItemsList) mPPDItemsList->restoreSettings();
  if (mCustomRGB) mCustomRGB->revertUserSettings();
  syncFeatureSettingsToUI();
  UI_HuemasterDialogBase::onCancel();
  if (mPendingRGBSep) {
    // Written straight to the item and after the sync, so that it overrides anything the sync did
    // to the RGB separation. The list check covers a list replaced while the sheet was open.
    if (isListItem(mPendingRGBSep)) mPendingRGBSep->setValue(mPendingRGBSepValue);
    mPendingRGBSep = nullptr;
  }
}

void UI_ExpertColor::setExpertColorDefaults() {
  if (!mPPDItemsList) return;
  mPPDItemsList->setToDefaults();
  if (mCustomRGB) mCustomRGB->restoreDefaults();
  syncFeatureSettingsToUI();
  initializeMediaDefinedProfiles(true);
}

void UI_ExpertColor::syncFeatureSettingsToUI() {
  if (!mPPDItemsList) return;
  for (HuemasterItem* item = mPPDItemsList->firstItem(); item; item = item->nextItem())
    setUIControlToValue(item, long(item->getValue()), false);
}

// Returns whether the code stood for an error, not whether an alert was shown: true also comes
// back for a code without text.
bool UI_ExpertColor::handleHuemasterError(unsigned long code) {
  if (code == 0) return false;
  // Codes without a text of their own (101 has none either) show nothing.
  CFStringRef text = HuemasterErrors::HuemasterErrorString(uint32_t(code));
  if (!text) return true;
  CFStringRef first = HuemasterErrors::HuemasterErrorString(uint32_t(kHuemasterServerErr));
  if (!first) first = static_cast<CFStringRef>(CFRetain(text));
  UI_QDXAlert::TellUser(first, text, UI_QDXAlert::kHideCancel | UI_QDXAlert::kSmallSecondLine, mParentWindow);
  return true;
}

bool UI_ExpertColor::ShowCustomRGBDialog() {
  // Made on first use and kept between clicks, so onCancel and setExpertColorDefaults can still
  // act on its settings.
  if (!mCustomRGB) mCustomRGB = new UI_CustomRGBDialog(mNib, this, mWindowRef);
  if (!mCustomRGB->isInitialized()) return false;
  mCustomRGB->show();
  if (mCustomRGB->getResult() != 1) return false;
  mChanged = true;
  return true;
}

int UI_ExpertColor::refreshHuemasterUI() {
  delete mCustomRGB;
  mCustomRGB = nullptr;
  return initializeUI();
}

OSType UI_ExpertColor::showHuemasterError(uint32_t code) {
  return HuemasterErrors::ReportHuemasterError(code, mParentWindow);
}

bool UI_ExpertColor::setValuesFromItemList() { return mPPDItemsList && mPPDItemsList->setToDefaults(); }

bool UI_ExpertColor::setUIControl(int row, long value) {
  HuemasterItem* item = rowItem(row);
  if (!item) return false;
  setUIControlToValue(item, value, false);
  return true;
}

bool UI_ExpertColor::setUIControlByKeyword(int row, const char* keyword) {
  HuemasterItem* item = rowItem(row);
  int position = findItemKeyword(item, keyword, nullptr);
  if (!position) return false;
  setUIControlToValue(item, position, false);
  return true;
}

// ---- Events ----

void UI_ExpertColor::RememberHit(ControlRef control) {
  // A radio button stands for its group, which is what is bound.
  ControlRef parent = nullptr;
  if (ControlKindOf(control) == kControlKindRadioButton && GetSuperControl(control, &parent) == noErr &&
      ControlKindOf(parent) == kControlKindRadioGroup)
    control = parent;
  sLastControl = control;
  auto* item = control ? reinterpret_cast<HuemasterItem*>(GetControlReference(control)) : nullptr;
  // Only references that are items of the list are items: others (the
  // diagram panes carry the sheet) are not.
  sLastItem = isListItem(item) ? item : nullptr;
}

// Hits are only recorded and then passed on as not handled, so normal processing continues.
// ProcessCommand works on the recorded control, so the hit has to arrive before its command.
// Window activation events also pass through.
OSStatus UI_ExpertColor::WindowEventHandler(EventHandlerCallRef, EventRef event, void* self) {
  auto* sheet = static_cast<UI_ExpertColor*>(self);
  if (!sheet) return eventNotHandledErr;
  UInt32 eventClass = GetEventClass(event), kind = GetEventKind(event);
  if (eventClass == kEventClassControl && kind == kEventControlHit) {
    ControlRef control = nullptr;
    if (GetEventParameter(event, kEventParamDirectObject, typeControlRef, nullptr, sizeof control, nullptr,
                          &control) == noErr)
      sheet->RememberHit(control);
    return eventNotHandledErr;
  }
  if (eventClass == kEventClassCommand && kind == kEventCommandProcess) {
    HICommand command{};
    OSStatus status = GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command,
                                        nullptr, &command);
    if (status != noErr) return status;
    return sheet->ProcessCommand(command);
  }
  return eventNotHandledErr;
}

OSStatus UI_ExpertColor::ProcessCommand(const HICommand& command) {
  ControlRef last = sLastControl;
  HuemasterItem* item = isListItem(sLastItem) ? sLastItem : nullptr;
  switch (command.commandID) {
    case kHICommandOK:
      onOK();
      destroyHuemasterWindow();
      return noErr;
    case kHICommandCancel:
      onCancel();
      destroyHuemasterWindow();
      return noErr;
    case kCommandRevert:
      onRevert();
      return noErr;
    case kCommandUpdate:
      // For a list of another type the cast gives null, and Update then does the same as Defaults.
      if (auto* server = dynamic_cast<HuemasterBIDIItemList*>(mPPDItemsList)) server->refreshLodestarData();
      onRevert();
      return noErr;
    case kCommandCustom:
      ShowCustomRGBDialog();
      return noErr;
    case kCommandMediaProfile:
      handleMediaProfileCommand();
      return noErr;
    case kCommandOverprint:
    case kCommandSimulation:
      // A popup in this row fails the check box test and takes the general path below.
      if (last && last == getControlByID(kExpertSignature, 200 + kPaperSimRow) &&
          ControlKindOf(last) == kControlKindCheckBox && item) {
        // The on/off form of paper-white simulation stands for its "ABSOLUTE" choice.
        int position = findItemKeyword(item, GetControl32BitValue(last) ? "ABSOLUTE" : "OFF", nullptr);
        if (position) {
          setPPDFromPopup(item, position);
          updateUIControl(item, last, position);
        }
        return noErr;
      }
      // A check box reports the state it now shows.
      setPPDFromControl(last, item, ControlKindOf(last) == kControlKindCheckBox ? GetControl32BitValue(last) : 0);
      return noErr;
    case FourCC("psim"):
    case FourCC("bid1"):
    case FourCC("bid2"):
    case FourCC("bid3"):
    case FourCC("bid4"):
      if (last) setPPDFromControl(last, item, GetControl32BitValue(last));
      return noErr;
    default:
      break;
  }
  if (command.attributes & kHICommandFromMenu) {
    int value = command.menu.menuItemIndex;
    // The trimmed menu has lost its first two choices, so its item 1 is really choice 3; the
    // offset turns the menu index back into a position.
    if (item && item->getIndex() == kOutProfileRow && mFlags.mediaProfile && !mServerMode && mMenuTrimmed)
      value += 2;
    setPPDFromControl(last, item, value);
  }
  // Menu choices also end here: the value has been taken, but the command is passed on as not
  // handled.
  return eventNotHandledErr;
}

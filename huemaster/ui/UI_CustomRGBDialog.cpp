/*
 * Runs the sheet that edits two expert colour items, gamma and white point, through popups. The
 * constructor loads the window and ties each row to its item; show then saves both values, brings
 * the popups in line and blocks in the modal wait. During the wait the event handler notes the
 * last control hit, and a following menu command applies the pick to that control's item. OK and
 * Cancel both hide the sheet and end the loop, but only Cancel writes the saved values back.
 */
#include "UI_CustomRGBDialog.h"

#include "HuemasterItem.h"
#include "HuemasterItemList.h"
#include "HuemasterKeywords.h"
#include "PDEBundle.h"
#include "UI_ExpertColor.h"

namespace {

// Shared by all instances: a control hit fills these two, and the menu command that follows reads
// them, since the command handling takes only the menu index from its event.
ControlRef sLastControl = nullptr;
HuemasterItem* sLastItem = nullptr;

constexpr int kGammaTitle = 101, kGammaPopup = 201, kWhiteTitle = 102, kWhitePopup = 202;

}  // namespace

ControlRef UI_CustomRGBDialog::LastControl() { return sLastControl; }

// A missing nib, owner or window leaves mInitialized false and no window, and the event handler is
// not installed.
UI_CustomRGBDialog::UI_CustomRGBDialog(IBNibRef nib, UI_ExpertColor* owner, WindowRef parent)
    : UI_HuemasterDialogBase(parent), mNib(nib), mOwner(owner) {
  if (!nib || !owner) return;
  if (CreateWindowFromNib(nib, CFSTR("RGBCustomSetup"), &mWindowRef) != noErr || !mWindowRef) {
    mWindowRef = nullptr;
    return;
  }
  UI_HuemasterDialogBase::setStandardButtonTitles();
  if (CFStringRef title = PDEBundle::GetLocalizedCFString(CFSTR("RGBCustomSetup"))) {
    SetWindowTitleWithCFString(mWindowRef, title);
    CFRelease(title);
  }
  Initialize();
}

// The handler goes first because it carries this object as its user data. The shared record is
// cleared only if its control lies in this window, so a record from another window survives.
UI_CustomRGBDialog::~UI_CustomRGBDialog() {
  removeEventHandler();
  if (sLastControl && mWindowRef && GetControlOwner(sLastControl) == mWindowRef) {
    sLastControl = nullptr;
    sLastItem = nullptr;
  }
}

void UI_CustomRGBDialog::Initialize() {
  verifyRGBControl();
  installEventHandler();
  mInitialized = true;
}

// Hides both rows first and then fills those whose item is in the owner's list, so a row without
// an item stays hidden.
void UI_CustomRGBDialog::verifyRGBControl() {
  HuemasterItemList* list = mOwner ? mOwner->getExpertColorItemsList() : nullptr;
  mGamma = list ? list->findByKeyword(gHuemasterKeywords[kRGBOtherGammaRow]) : nullptr;
  mWhitePoint = list ? list->findByKeyword(gHuemasterKeywords[kRGBOtherWtPtRow]) : nullptr;
  for (int id : {kGammaTitle, kGammaPopup, kWhiteTitle, kWhitePopup})
    if (ControlRef c = getControlByID(kCustomRGBSignature, id)) SetControlVisibility(c, false, false);
  installEventHandler();
  if (mGamma) {
    setHuemasterControlTitle(getControlByID(kCustomRGBSignature, kGammaTitle), mGamma, false);
    setHuemasterControlData(getControlByID(kCustomRGBSignature, kGammaPopup), mGamma);
  }
  if (mWhitePoint) {
    setHuemasterControlTitle(getControlByID(kCustomRGBSignature, kWhiteTitle), mWhitePoint, false);
    setHuemasterControlData(getControlByID(kCustomRGBSignature, kWhitePopup), mWhitePoint);
  }
}

void UI_CustomRGBDialog::installEventHandler() {
  static const EventTypeSpec kTypes[] = {{kEventClassCommand, kEventCommandProcess},
                                         {kEventClassControl, kEventControlHit},
                                         {kEventClassWindow, kEventWindowActivated},
                                         {kEventClassWindow, kEventWindowDeactivated}};
  // The count must match the number of entries in kTypes.
  installWindowHandler(CustomRGBDialogEventHandler, kTypes, 4, this);
}

// Without writeItem only the popup changes, which serves to display a value; with it the item
// takes the value as well.
void UI_CustomRGBDialog::restoreRow(HuemasterItem* item, int popupId, uint16_t value, bool writeItem) {
  if (!item) return;
  if (writeItem) item->setValue(value);
  if (ControlRef popup = getControlByID(kCustomRGBSignature, popupId)) setHuemasterControl(popup, item, short(value), false);
}

void UI_CustomRGBDialog::show() {
  // Saved before the wait, because picks change the items while the sheet is open. The 0 for a
  // missing item is never used, as restoreRow returns early without one.
  mSavedGamma = mGamma ? uint16_t(mGamma->getValue()) : 0;
  mSavedWhitePoint = mWhitePoint ? uint16_t(mWhitePoint->getValue()) : 0;
  revertUserSettings();
  UI_HuemasterDialogBase::show();
  mWaitStatus = waitForResponse();
  // A loop that ended without OK or Cancel (its script ran out) leaves
  // the sheet as Cancel would.
  if (mWaitStatus != noErr && IsWindowVisible(mWindowRef)) onCancel();
}

bool UI_CustomRGBDialog::revertUserSettings() {
  restoreRow(mGamma, kGammaPopup, mSavedGamma, false);
  restoreRow(mWhitePoint, kWhitePopup, mSavedWhitePoint, false);
  return true;
}

bool UI_CustomRGBDialog::restoreDefaults() {
  if (mGamma) mSavedGamma = uint16_t(mGamma->getDefaultValue());
  if (mWhitePoint) mSavedWhitePoint = uint16_t(mWhitePoint->getDefaultValue());
  return revertUserSettings();
}

// Writes nothing, since the picks are already in the items. Quitting the modal loop lets the wait
// in show return.
void UI_CustomRGBDialog::onOK() {
  hide();
  mResult = 1;
  if (mWindowRef) QuitAppModalLoopForWindow(mWindowRef);
}

// If gamma was 2 when the sheet opened and 5 was picked, the item already holds 5, so the saved 2
// must go into both the item and the popup.
void UI_CustomRGBDialog::onCancel() {
  hide();
  restoreRow(mGamma, kGammaPopup, mSavedGamma, true);
  restoreRow(mWhitePoint, kWhitePopup, mSavedWhitePoint, true);
  mResult = 0;
  if (mWindowRef) QuitAppModalLoopForWindow(mWindowRef);
}

OSStatus UI_CustomRGBDialog::CustomRGBDialogEventHandler(EventHandlerCallRef, EventRef event, void* self) {
  auto* dialog = static_cast<UI_CustomRGBDialog*>(self);
  if (!dialog) return eventNotHandledErr;
  UInt32 eventClass = GetEventClass(event), kind = GetEventKind(event);
  if (eventClass == kEventClassControl && kind == kEventControlHit) {
    ControlRef control = nullptr;
    if (GetEventParameter(event, kEventParamDirectObject, typeControlRef, nullptr, sizeof control, nullptr,
                          &control) == noErr) {
      sLastControl = control;
      auto* item = control ? reinterpret_cast<HuemasterItem*>(GetControlReference(control)) : nullptr;
      // The control's reference is only compared, never followed, until it proves to be one of
      // this sheet's two items. Other controls record a null item.
      sLastItem = item == dialog->mGamma || item == dialog->mWhitePoint ? item : nullptr;
    }
    // Reported as not handled so that the control's normal processing goes on after the hit is
    // noted.
    return eventNotHandledErr;
  }
  if (eventClass != kEventClassCommand || kind != kEventCommandProcess) return eventNotHandledErr;
  HICommand command{};
  OSStatus status =
      GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command, nullptr, &command);
  if (status != noErr) return status;
  if (command.commandID == kHICommandCancel) {
    dialog->onCancel();
    return noErr;
  }
  if (command.commandID == kHICommandOK) {
    dialog->onOK();
    return noErr;
  }
  // The menu part of the command has meaning only when this attribute is set, so commands from
  // other sources are left alone.
  if (command.attributes & kHICommandFromMenu)
    dialog->setPPDFromControl(sLastControl, sLastItem, command.menu.menuItemIndex);
  return eventNotHandledErr;
}

/*
 * Moves values between colour items and the controls of a sheet, and runs the window around them.
 * setHuemasterControlData fills a control according to its kind and stores the item in its
 * reference, setHuemasterControl then shows a value, and setPPDFromControl writes the user's
 * choice back and marks the dialog as changed. The last two end in updateUIControl, where the
 * subclass applies its rules. Choices are counted from 1, which leaves 0 free to mean that none
 * was found. Nothing here creates mWindowRef; the subclass has to supply it before the window
 * methods have any effect.
 */
#include "UI_HuemasterDialogBase.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "ControlUtils.h"
#include "HuemasterItem.h"
#include "MenuUtils.h"
#include "PDEBundle.h"
#include "TextEncodingConverter.h"

// setHuemasterControlTitle compares only the first character but appends the whole string, into a
// buffer with room for two extra characters.
const char* const gTitleTermination = ":";

namespace {

// Size of the keyword and name buffers handed to the item's choice walk. Callers' output buffers
// need the same size, because matches are copied out without a length check.
constexpr size_t kWorkText = 256;

// Null equals nothing, not even another null.
bool SameText(const char* a, const char* b) { return a && b && strcasecmp(a, b) == 0; }

CFStringEncoding AppEncoding() { return CFStringEncoding(GetApplicationTextEncoding()); }

}  // namespace

UI_HuemasterDialogBase::UI_HuemasterDialogBase(WindowRef parent) : mParentWindow(parent) {}

// Only the dialog's own window is disposed of; the parent window is borrowed.
UI_HuemasterDialogBase::~UI_HuemasterDialogBase() {
  if (mWindowRef) DisposeWindow(mWindowRef);
  mWindowRef = nullptr;
}

// Returns 0 for a null control or a failed query, so the switches on the kind fall into their
// default case.
OSType UI_HuemasterDialogBase::ControlKindOf(ControlRef control) {
  ControlKind kind{0, 0};
  if (!control || GetControlKind(control, &kind) != noErr) return 0;
  return kind.kind;
}

bool UI_HuemasterDialogBase::IsSheetWindow(WindowRef window) {
  WindowClass c = 0;
  if (!window || GetWindowClass(window, &c) != noErr) return false;
  return c == kSheetWindowClass || c == kSheetAlertWindowClass;
}

ControlRef UI_HuemasterDialogBase::getControlByID(OSType signature, int id) const {
  if (!mWindowRef) return nullptr;
  ControlID cid{signature, SInt32(id)};
  ControlRef control = nullptr;
  if (GetControlByID(mWindowRef, &cid, &control) != noErr) return nullptr;
  return control;
}

void UI_HuemasterDialogBase::DrawControlByID(OSType signature, int id) const {
  if (ControlRef control = getControlByID(signature, id)) Draw1Control(control);
}

// A sheet needs a parent to attach to, so without one it is not shown; a window of any other class
// is shown and selected by itself.
void UI_HuemasterDialogBase::show() {
  if (!mWindowRef) return;
  if (!IsSheetWindow(mWindowRef)) {
    ShowWindow(mWindowRef);
    SelectWindow(mWindowRef);
    return;
  }
  if (mParentWindow) ShowSheetWindow(mWindowRef, mParentWindow);
}

void UI_HuemasterDialogBase::hide() {
  if (!mWindowRef) return;
  if (!IsSheetWindow(mWindowRef)) {
    HideWindow(mWindowRef);
    // Hiding a plain window hands the selection back to the parent.
    if (mParentWindow) SelectWindow(mParentWindow);
    return;
  }
  HideSheetWindow(mWindowRef);
}

OSStatus UI_HuemasterDialogBase::waitForResponse() {
  if (!mWindowRef) return paramErr;
  // Must be set before the loop starts: the handlers run inside it, and onOK and onCancel end the
  // loop only when this flag is set.
  mModal = true;
  return RunAppModalLoopForWindow(mWindowRef);
}

// Ends the loop and nothing more. onCancel does the same, so the status from waitForResponse does
// not tell which button was pressed; a subclass that needs to know records it in its override.
void UI_HuemasterDialogBase::onOK() {
  if (mModal && mWindowRef) QuitAppModalLoopForWindow(mWindowRef);
}

void UI_HuemasterDialogBase::onCancel() {
  if (mModal && mWindowRef) QuitAppModalLoopForWindow(mWindowRef);
}

OSStatus UI_HuemasterDialogBase::installWindowHandler(EventHandlerProcPtr proc, const EventTypeSpec* types,
                                                     ItemCount count, void* self) {
  // An installed handler makes this return noErr whatever proc is passed. After a failed
  // installation the UPP is kept, and the next attempt uses it again.
  if (mEventHandler) return noErr;
  if (!mWindowRef) return paramErr;
  if (!mEventHandlerProc) mEventHandlerProc = NewEventHandlerUPP(proc);
  if (!mEventHandlerProc) return memFullErr;
  OSStatus status = InstallWindowEventHandler(mWindowRef, mEventHandlerProc, count, types, self, &mEventHandler);
  if (status != noErr) mEventHandler = nullptr;
  return status;
}

// The handler goes before its UPP, since the handler calls through it. Clearing both fields makes
// a repeated call harmless and lets installWindowHandler start afresh.
void UI_HuemasterDialogBase::removeEventHandler() {
  if (mEventHandler) RemoveEventHandler(mEventHandler);
  mEventHandler = nullptr;
  if (mEventHandlerProc) DisposeEventHandlerUPP(mEventHandlerProc);
  mEventHandlerProc = nullptr;
}

// The caller releases the result, as setStandardButtonTitles does. If the default table has no
// answer either, the key itself is returned as the text.
CFStringRef UI_HuemasterDialogBase::DialogString(CFStringRef key) {
  CFStringRef text = PDEBundle::GetLocalizedCFStringFromFile(key, CFSTR("Dialogs"));
  // The shared table answers a key it lacks with the key itself; the
  // plug-in's own keys then come from its default table.
  if (text && CFStringCompare(text, key, 0) == kCFCompareEqualTo) {
    if (CFStringRef own = PDEBundle::GetLocalizedCFString(key)) {
      CFRelease(text);
      text = own;
    }
  }
  return text;
}

// Finds the button by signature with id 0. Sizing comes after the title because the new width
// depends on the text.
void UI_HuemasterDialogBase::setButtonTitle(OSType signature, CFStringRef title, bool growRight) {
  ControlRef button = getControlByID(signature, 0);
  if (!button || !title) return;
  SetControlTitleWithCFString(button, title);
  ControlUtils::SizeControl(button, mWindowRef, growRight);
}

void UI_HuemasterDialogBase::setStandardButtonTitles() {
  CFStringRef ok = DialogString(CFSTR("OK"));
  setButtonTitle(FourCC("ok  "), ok, true);
  if (ok) CFRelease(ok);
  CFStringRef cancel = DialogString(CFSTR("Cancel"));
  setButtonTitle(FourCC("canc"), cancel, false);
  if (cancel) CFRelease(cancel);
}

// ---- Filling controls ----

void UI_HuemasterDialogBase::setHuemasterControlData(ControlRef control, HuemasterItem* item) {
  if (!control || !item) return;
  // The reference holds the item's address without owning it, so the item must stay alive as long
  // as the control may be used.
  SetControlReference(control, SRefCon(item));
  SetControlVisibility(control, true, true);
  switch (ControlKindOf(control)) {
    case kControlKindPopupButton:
      fillPopup(item, control);
      break;
    case kControlKindRadioGroup:
      fillRadioGroup(item, control);
      break;
    case kControlKindCheckBox:
      ControlUtils::SetControlTitle(control, item->getFeatureDisplayName());
      SetControlReference(control, SRefCon(item));
      break;
    default:
      break;
  }
}

// Rebuilds the menu while the popup is hidden. The walk ends at the first null or empty name, and
// the count becomes the maximum, so three choices allow the values 1 to 3. The current value is
// left for setHuemasterControl to set.
void UI_HuemasterDialogBase::fillPopup(HuemasterItem* item, ControlRef popup) {
  if (!item || !popup) return;
  MenuRef menu = GetControlPopupMenuHandle(popup);
  SetControlVisibility(popup, false, true);
  if (menu) resetMenu(menu);
  SInt32 count = 0;
  for (const char* name = item->getFirstItem(); name && *name; name = item->getNextItem()) {
    ++count;
    if (!menu) continue;
    CFStringRef text = CFStringCreateWithCString(kCFAllocatorDefault, name, AppEncoding());
    if (!text) continue;
    AppendMenuItemTextWithCFString(menu, text, 0, 0, nullptr);
    CFRelease(text);
  }
  if (menu) CalcMenuSize(menu);
  SetControl32BitMaximum(popup, count);
  SetControlVisibility(popup, true, true);
}

// The group's reference is the item, while each button's reference must hold the position of its
// choice, because setPPDFromRadioGroup reads it from there. Giving the buttons those references is
// up to InitializeRadioGroups.
void UI_HuemasterDialogBase::fillRadioGroup(HuemasterItem* item, ControlRef group) {
  if (!item || !group) return;
  SetControlReference(group, SRefCon(item));
  InitializeRadioGroups(item, group);
}

void UI_HuemasterDialogBase::setHuemasterControlTitle(ControlRef control, HuemasterItem* item, bool addColon) {
  if (!control || !item) return;
  const char* name = item->getFeatureDisplayName();
  if (name && *name) {
    char text[kWorkText + 2];
    std::snprintf(text, kWorkText, "%s", name);
    size_t n = std::strlen(text);
    // "Resolution" becomes "Resolution:", while a name that already ends in a colon is left alone.
    // Names are cut to 255 bytes above, so the addition fits.
    if (addColon && (n == 0 || text[n - 1] != gTitleTermination[0])) std::strcat(text, gTitleTermination);
    ControlUtils::SetControlTitle(control, text);
  }
  SetControlVisibility(control, true, true);
  SetControlReference(control, SRefCon(item));
  ControlUtils::SizeControl(control, mWindowRef, true);
}

// A negative argument leaves that attribute out of the flags and so unchanged; zero is a real
// value, so style 0 asks for plain text.
OSStatus UI_HuemasterDialogBase::setHuemasterControlFontInfo(ControlRef control, short font, short size,
                                                            short style) {
  if (!control) return paramErr;
  ControlFontStyleRec rec{};
  if (font >= 0) {
    rec.flags |= kControlUseFontMask;
    rec.font = font;
  }
  if (style >= 0) {
    rec.flags |= kControlUseFaceMask;
    rec.style = style;
  }
  if (size >= 0) {
    rec.flags |= kControlUseSizeMask;
    rec.size = size;
  }
  return SetControlData(control, 0, kControlFontStyleTag, sizeof rec, &rec);
}

// Radio groups have no case here: their value is not set, but updateUIControl still runs for them.
void UI_HuemasterDialogBase::setHuemasterControl(ControlRef control, HuemasterItem* item, short value,
                                                 bool onlyThisChoice) {
  if (!item) return;
  switch (ControlKindOf(control)) {
    case kControlKindPopupButton: {
      SetControl32BitValue(control, value);
      MenuRef menu = GetControlPopupMenuHandle(control);
      if (menu) {
        // Enabling all entries in the other case undoes a restriction left by an earlier call.
        if (onlyThisChoice)
          EnableOnly1MenuItem(menu, UInt16(value));
        else
          EnableAllMenuItems(menu);
      }
      break;
    }
    case kControlKindCheckBox:
      setCheckbox(item, control, value);
      break;
    default:
      break;
  }
  updateUIControl(item, control, value);
}

// `value` is a choice position, not 0 or 1. With the choices "Off" and "On", value 2 stops at "On"
// and checks the box, and value 1 stops at "Off" and clears it. An item without choices leaves the
// box cleared.
void UI_HuemasterDialogBase::setCheckbox(HuemasterItem* item, ControlRef checkBox, int value) {
  if (!item || !checkBox) return;
  SetControlReference(checkBox, SRefCon(item));
  char keyword[kWorkText] = {};
  char name[kWorkText] = {};
  bool found = false;
  // Choice `value`, or the last one when there are fewer.
  int n = 1;
  for (const char* k = item->getFirstKeyword(keyword, name); k; k = item->getNextKeyword(keyword, name), ++n) {
    found = true;
    if (n >= value) break;
  }
  SetControl32BitValue(checkBox, found && checkForBooleanValue(keyword, true) ? 1 : 0);
}

// ---- Writing controls back ----

void UI_HuemasterDialogBase::setPPDFromControl(ControlRef control, HuemasterItem* item, int value) {
  // `value` is written only for a popup; radio groups and check boxes are read from the control
  // itself. updateUIControl receives `value` in every case, even when nothing was written.
  if (!item) return;
  switch (ControlKindOf(control)) {
    case kControlKindPopupButton:
      setPPDFromPopup(item, value);
      break;
    case kControlKindRadioGroup:
      setPPDFromRadioGroup(control, item);
      break;
    case kControlKindCheckBox:
      setPPDFromCheckBox(control, item);
      break;
    default:
      break;
  }
  updateUIControl(item, control, value);
}

void UI_HuemasterDialogBase::setPPDFromPopup(HuemasterItem* item, long value) {
  if (!item) return;
  item->setValue(uint32_t(value < 0 ? 0 : value));
  // Set on every write, even if the value is the one the item already had.
  mChanged = true;
}

void UI_HuemasterDialogBase::setPPDFromRadioGroup(ControlRef group, HuemasterItem* item) {
  if (!group || !item) return;
  // The group's value is the index of the selected button, below 1 when none is. The choice comes
  // from that button's reference, so the buttons need not follow the order of the choices: if the
  // second button holds 4, the item is set to 4.
  SInt32 index = GetControl32BitValue(group);
  ControlRef button = nullptr;
  if (index < 1 || GetIndexedSubControl(group, UInt16(index), &button) != noErr || !button) return;
  SRefCon position = GetControlReference(button);
  if (position < 1) return;
  item->setValue(uint32_t(position));
  mChanged = true;
}

bool UI_HuemasterDialogBase::setPPDFromCheckBox(ControlRef checkBox, HuemasterItem* item) {
  if (!checkBox || !item) return false;
  switch (GetControl32BitValue(checkBox)) {
    case 0:
      return setPPDControlOnOff(item, false);
    case 1:
      return setPPDControlOnOff(item, true);
    default:  // mixed: nothing to write
      return false;
  }
}

// Tries ON or OFF first, then True or False. For the choices "False" and "True" with `on` set,
// "ON" yields 0, "True" is then found at position 2, and 2 becomes the item's value. Returns
// false, with the item unchanged, when neither spelling exists.
bool UI_HuemasterDialogBase::setPPDControlOnOff(HuemasterItem* item, bool on) {
  int position = setByValueKeyword(item, on ? "ON" : "OFF");
  if (position == 0) position = setByValueKeyword(item, on ? "True" : "False");
  return position != 0;
}

int UI_HuemasterDialogBase::setByValueKeyword(HuemasterItem* item, const char* keyword) {
  int position = findChoice(item, keyword, nullptr, nullptr);
  if (position == 0) return 0;
  item->setValue(uint32_t(position));
  mChanged = true;
  return position;
}

// ---- Choices ----

bool UI_HuemasterDialogBase::checkForBooleanValue(const char* text, bool on) {
  // A keyword that is neither spelling gives false for both values of `on`, so a false answer for
  // on does not mean off.
  return on ? (SameText(text, "ON") || SameText(text, "True")) : (SameText(text, "OFF") || SameText(text, "False"));
}

// Returns a length, unlike the lookups below, which return positions. `out` may be null when only
// the length is wanted, and it is left untouched when n is beyond the last choice.
int UI_HuemasterDialogBase::getIndKeyword(HuemasterItem* item, char* out, int n) {
  if (!item || n < 1) return 0;
  char keyword[kWorkText] = {};
  char name[kWorkText] = {};
  int position = 1;
  for (const char* k = item->getFirstKeyword(keyword, name); k; k = item->getNextKeyword(keyword, name), ++position) {
    if (position != n) continue;
    size_t length = std::strlen(keyword);
    if (out) std::memcpy(out, keyword, length + 1);
    return int(length);
  }
  return 0;
}

// Either output may be null, and both stay untouched when nothing matches. With duplicate keywords
// the first one wins.
int UI_HuemasterDialogBase::findChoice(HuemasterItem* item, const char* keyword, char* keywordOut, char* nameOut) {
  if (!item || !keyword) return 0;
  char k[kWorkText] = {};
  char name[kWorkText] = {};
  int position = 1;
  for (const char* p = item->getFirstKeyword(k, name); p; p = item->getNextKeyword(k, name), ++position) {
    if (!SameText(k, keyword)) continue;
    if (keywordOut) std::memcpy(keywordOut, k, std::strlen(k) + 1);
    if (nameOut) std::memcpy(nameOut, name, std::strlen(name) + 1);
    return position;
  }
  return 0;
}

// The result is the position of the choice, not the length of the name copied.
int UI_HuemasterDialogBase::getDisplayNameFromKeyword(HuemasterItem* item, const char* keyword, char* nameOut) {
  return findChoice(item, keyword, nullptr, nameOut);
}

int UI_HuemasterDialogBase::findItemKeyword(HuemasterItem* item, const char* keyword, char* keywordOut) {
  return findChoice(item, keyword, keywordOut, nullptr);
}

// The rules between the rows of the Expert Color sheet, the set-ups run
// when it opens, the media-defined-profile choice and the device-link notes.
#include <strings.h>

#include <cstdio>
#include <cstring>

#include "CString.h"
#include "ControlUtils.h"
#include "MenuUtils.h"
#include "ExpertColorFeatures.h"
#include "HuemasterBIDIItemList.h"
#include "HuemasterItem.h"
#include "HuemasterKeywords.h"
#include "PDEBundle.h"
#include "PPDXBooleanControl.h"
#include "PPDXControls.h"
#include "PPDXPopupControl.h"
#include "QDXPPD.h"
#include "TextEncodingConverter.h"
#include "UI_ExpertColor.h"
#include "UI_HuemasterControls.h"

namespace {

// Compares without regard to case. An empty or null first string matches nothing, so a keyword
// buffer that stayed empty cannot pass for a match.
bool SameText(const char* a, const char* b) { return a && b && *b && strcasecmp(a, b) == 0; }
// Case matters here, unlike in SameText, and two empty strings do match. Null on either side gives
// false.
bool Exactly(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

// Gives null for a missing control and for any control that is not a popup button, so callers can
// skip their menu edits when a row is shown as a check box or a radio group.
MenuRef PopupMenu(ControlRef control) {
  ControlKind kind{0, 0};
  if (!control || GetControlKind(control, &kind) != noErr || kind.kind != kControlKindPopupButton) return nullptr;
  return GetControlPopupMenuHandle(control);
}

// The "DevLinkInUse" note with the link's name, at most 255 bytes.
CFStringRef DeviceLinkNote(const char* name) {
  // The caller owns the returned string and must release it, as CheckForDeviceLink does. The
  // format string is released here on each path once it has been fetched.
  CFStringRef format = PDEBundle::GetLocalizedCFString(CFSTR("DevLinkInUse"));
  if (!format) return nullptr;
  // The result is null when the bytes of the name are not valid in the application's text
  // encoding. In that case there is no note at all.
  CFStringRef link = CFStringCreateWithCString(kCFAllocatorDefault, name, CFStringEncoding(GetApplicationTextEncoding()));
  CFStringRef note = link ? CFStringCreateWithFormat(kCFAllocatorDefault, nullptr, format, link) : nullptr;
  if (link) CFRelease(link);
  CFRelease(format);
  if (!note) return nullptr;
  // The buffer serves only as a length test: the conversion fails when the UTF-8 text and its
  // terminator need more than 256 bytes. The text itself is not used.
  char text[256];
  if (!CFStringGetCString(note, text, sizeof text, kCFStringEncodingUTF8)) {
    // Too long: keep what fits.
    CFIndex length = CFStringGetLength(note);
    // The range counts UTF-16 units, not bytes. Taking the smaller of the length and 120 keeps it
    // inside the string, since a range past the end is an error.
    CFStringRef cut = CFStringCreateWithSubstring(kCFAllocatorDefault, note, CFRangeMake(0, length < 120 ? length : 120));
    CFRelease(note);
    return cut;
  }
  return note;
}

}  // namespace

// Tells whether the printer description has the separations option at all, whatever its state.
// Without a document or its controls the answer is false.
bool UI_ExpertColor::ppdHasSeparations() const {
  QDXPPD* document = ppd();
  PPDXControls* controls = document ? document->GetControls() : nullptr;
  return controls && controls->FindBoolean(gHuemasterKeywords[kSeparationsRow], true);
}

// Needs the option to be both present and on, so false can mean either "off" or "not offered". Use
// ppdHasSeparations to tell the two apart.
bool UI_ExpertColor::ppdSeparationsOn() const {
  QDXPPD* document = ppd();
  PPDXControls* controls = document ? document->GetControls() : nullptr;
  PPDXBooleanControl* separations = controls ? controls->FindBoolean(gHuemasterKeywords[kSeparationsRow], true) : nullptr;
  return separations && separations->IsTrue();
}

// Does nothing for a printer without the separations option, so rules may call it without asking
// first.
void UI_ExpertColor::disableSeparations(bool disable) {
  if (mPaneControls && ppdHasSeparations())
    mPaneControls->DisableHuemasterControl(gHuemasterKeywords[kSeparationsRow], disable);
}

// ---- Row helpers ----

void UI_ExpertColor::DisableUIControl(short row) {
  ControlRef control = getHuemasterUIControl(row);
  setEnabled(control, false);
  setEnabled(getHuemasterUITitle(row), false);
  // A row without an item or a control gets no further than the dimmed look, as there is no
  // feature state to change.
  if (!rowItem(row) || !control) return;
  // The reference of a row's control is read as an item pointer. It may be followed only after
  // isListItem accepts it, because references can also hold plain numbers, as those of the radio
  // buttons in HandleRGBSeperation do.
  auto* bound = reinterpret_cast<HuemasterItem*>(GetControlReference(control));
  if (isListItem(bound)) bound->setFeatureDisabled();
}

void UI_ExpertColor::EnableUIControl(short row) {
  // A row without an item has nothing to edit, so a request to enable it disables it instead.
  // Rules can therefore enable a row without checking that the printer offers it.
  if (!rowItem(row)) {
    DisableUIControl(row);
    return;
  }
  ControlRef control = getHuemasterUIControl(row);
  setEnabled(control, true);
  setEnabled(getHuemasterUITitle(row), true);
  auto* bound = control ? reinterpret_cast<HuemasterItem*>(GetControlReference(control)) : nullptr;
  if (isListItem(bound)) bound->setFeatureEnabled();
}

void UI_ExpertColor::setUIControlToValue(HuemasterItem* item, long value, bool onlyThisChoice) {
  if (!item) return;
  // The item keeps the full choice position, and negative values are stored as 0. The shift for a
  // trimmed menu below affects only what the control shows.
  item->setValue(uint32_t(value < 0 ? 0 : value));
  int row = item->getIndex();
  ControlRef control = getHuemasterUIControl(row);
  long shown = value;
  // The trimmed output-profile menu starts at the third choice.
  if (row == kOutProfileRow && mMenuTrimmed) shown = value > 2 ? value - 2 : 1;
  // With the trimmed menu, choice 5 is stored as 5 but shown as entry 3. Choices 1 and 2 have no
  // entry of their own there and show as entry 1.
  setHuemasterControl(control, item, short(shown), onlyThisChoice);
}

void UI_ExpertColor::setUIControlToDefaultValue(HuemasterItem* item, bool onlyThisChoice) {
  if (!item) return;
  // setDefaultValue resets the item and returns the position it chose, which is then passed on so
  // that the control follows.
  setUIControlToValue(item, long(item->setDefaultValue()), onlyThisChoice);
}

void UI_ExpertColor::setUIControlToDefault(short row, bool onlyThisChoice) {
  setUIControlToDefaultValue(rowItem(row), onlyThisChoice);
}

void UI_ExpertColor::setUIControlOnOff(short row, bool on, bool onlyThisChoice) {
  HuemasterItem* item = rowItem(row);
  if (!item) return;
  uint32_t position = item->getValueByKeyword(on ? "ON" : "OFF");
  // Position 0 means the item has no such keyword. On/off options come with either pair of words,
  // so the second pair is tried next, and if that is missing too the row stays unchanged.
  if (position == 0) position = item->getValueByKeyword(on ? "True" : "False");
  if (position > 0) setUIControlToValue(item, long(position), onlyThisChoice);
}

void UI_ExpertColor::enableOffValue(short row) { enableSpecificValue(row, "OFF"); }

// Forces the row to one choice and leaves that choice as the sole enabled menu entry.
// enableAllItems lifts the restriction again.
void UI_ExpertColor::enableSpecificValue(short row, const char* keyword) {
  HuemasterItem* item = rowItem(row);
  if (!item || !keyword) return;
  uint32_t position = item->getValueByKeyword(keyword);
  // Without that choice there is nothing to force: the item stays as it is.
  if (position == 0) return;
  ControlRef control = getHuemasterUIControl(row);
  // With a control, the new value goes through setPPDFromControl. Without one, the item is set
  // directly and the sheet has to be marked as changed here.
  if (control) {
    setPPDFromControl(control, item, int(position));
  } else {
    item->setValue(position);
    mChanged = true;
  }
  setHuemasterControl(control, item, short(position), false);
  // This must follow setHuemasterControl, because showing a value enables the menu entries again
  // and would undo the restriction.
  if (MenuRef menu = PopupMenu(control)) EnableOnly1MenuItem(menu, UInt16(position));
}

// Limits the row to the listed choices and returns how many of them the item knows. A result of 0
// means that neither the menu nor the value was touched.
int UI_ExpertColor::enableSpecificValues(short row, std::initializer_list<const char*> keywords) {
  HuemasterItem* item = rowItem(row);
  if (!item) return 0;
  uint32_t first = 0;
  bool currentAllowed = false;
  int found = 0;
  MenuRef menu = PopupMenu(getHuemasterUIControl(row));
  for (const char* keyword : keywords) {
    uint32_t position = keyword ? item->getValueByKeyword(keyword) : 0;
    if (position == 0) continue;
    // The menu is cleared at the first match rather than before the loop, so a list with no known
    // keyword does not leave the user with a fully disabled menu.
    if (found++ == 0) {
      first = position;
      if (menu) DisableAllMenuItems(menu);
    }
    if (menu) EnableMenuItem(menu, MenuItemIndex(position));
    if (position == item->getValue()) currentAllowed = true;
  }
  // A current value outside the list is replaced by the first known keyword in list order, not
  // menu order. If the keywords stand at positions 4 and 2 and the current value is 1, the row
  // moves to 4, and entries 4 and 2 stay enabled.
  if (found && !currentAllowed) {
    setUIControlToValue(item, long(first), false);
    // Showing the value enabled every menu item again.
    if (menu) {
      DisableAllMenuItems(menu);
      for (const char* keyword : keywords)
        if (uint32_t position = keyword ? item->getValueByKeyword(keyword) : 0)
          EnableMenuItem(menu, MenuItemIndex(position));
    }
  }
  return found;
}

void UI_ExpertColor::enableDefaultandOnValue(short row) { enableDefaultandValue(row, "ON"); }

void UI_ExpertColor::enableDefaultandOffValue(short row) { enableDefaultandValue(row, "OFF"); }

void UI_ExpertColor::enableDefaultandValue(short row, const char* keyword) {
  HuemasterItem* item = rowItem(row);
  if (!item) return;
  uint32_t d = item->getDefaultValue();
  uint32_t n = item->getValueByKeyword(keyword);
  ControlRef control = getHuemasterUIControl(row);
  // In server mode the control is moved to the keyword's choice, and the default stays disabled
  // below. Otherwise the shown value is left alone and both choices remain open.
  if (mServerMode) setHuemasterControl(control, item, short(n), false);
  MenuRef menu = PopupMenu(control);
  if (!menu) return;
  DisableAllMenuItems(menu);
  // A position of 0 means the choice is missing and must be skipped, because the Menu Manager
  // takes item 0 to mean the whole menu.
  if (!mServerMode && d) EnableMenuItem(menu, MenuItemIndex(d));
  if (n) EnableMenuItem(menu, MenuItemIndex(n));
}

void UI_ExpertColor::enableAllItems(short row) {
  if (MenuRef menu = PopupMenu(getHuemasterUIControl(row))) EnableAllMenuItems(menu);
}

bool UI_ExpertColor::enableRGBCustomSettings(bool enable) {
  for (int row : {kRGBOtherGammaRow, kRGBOtherWtPtRow, kRGBOtherPhosRow}) {
    HuemasterItem* item = rowItem(row);
    if (!item) continue;
    if (enable) {
      item->setFeatureEnabled();
    } else {
      item->setFeatureDisabled();
      // Turning the custom settings off also returns each one to its default, so values entered
      // for "OTHER" do not linger under another RGB source.
      setUIControlToValue(item, long(item->getDefaultValue()), false);
    }
  }
  return true;
}

bool UI_ExpertColor::IsDeviceLinkEnabled() const { return mFeatures && mFeatures->DeviceLinkIsAvailable(); }

// Reads the default keyword of the popup, not its current selection.
// initializeMediaDefinedProfiles uses the answer to start with choice 1 or choice 3.
bool UI_ExpertColor::IsBidiMediaDefinedProfileEnabled() const {
  PPDXPopupControl* popup = ppdPopup("USEMIXEDMEDIABidi");
  return popup && Exactly(popup->GetDefaultKeyword(), "ON");
}

// ---- The dispatch ----

void UI_ExpertColor::updateUIControl(HuemasterItem* item, ControlRef control, int value) {
  if (!item) return;
  GrafPtr saved = nullptr;
  // The handlers erase and redraw parts of the sheet, which needs its window as the current port.
  // The caller's port is put back at the end.
  GetPort(&saved);
  if (mWindowRef) focusWindowPort();
  int row = item->getIndex();
  // Each handler updates its flags and the rows that depend on it, then redraws its part of the
  // diagram. Rows not listed have no rule of their own.
  switch (row) {
    case kRGBOverrideRow: RGBSourceHandler(value); break;
    case kSimulationRow: HandleCMYKSimulationProfile(item); break;
    case kRGBSepRow: HandleRGBSeperation(item, control, value); break;
    case kSimSpeedRow: HandleCYMKSimSpeed(item, value); break;
    case kSpotColorsRow: HandleSpotColor(item, value); break;
    case kPureBlackRow: PureBlacksHandler(item, value); break;
    case kBlkOvpStyleRow: HandleBlackOverprintStyle(item, control); break;
    case kBlkOverprintRow:
    case kBlkOvpCtrlRow: HandleBlackOverprint(item, row, value); break;
    default: break;
  }
  // A device link depends on the RGB source, the simulation and the output profile, so a change to
  // one of these looks it up again. This comes after the switch because a link that is found hides
  // rows and arrows the handlers have just shown.
  if ((row == kRGBOverrideRow || row == kSimulationRow || row == kOutProfileRow) && mServerMode &&
      IsDeviceLinkEnabled())
    CheckForDeviceLink(item);
  if (saved) SetPort(saved);
}

void UI_ExpertColor::RGBSourceHandler(int value) {
  HuemasterItem* item = rowItem(kRGBOverrideRow);
  char k[256] = {};
  if (getIndKeyword(item, k, value)) {
    // Any readable choice clears the flag first, and only "NONE" sets it again below. If no
    // keyword can be read, the flag keeps its old state.
    mFlags.noRGBSource = false;
    if (SameText(k, "OTHER")) {
      if (ControlRef custom = getControlByID(FourCC("cust"), 0)) {
        SetControlVisibility(custom, true, true);
        EnableControl(custom);
      }
      enableRGBCustomSettings(true);
      redraw({5, 6, 7, 101, 102});
      return;
    }
    if (SameText(k, "NONE")) mFlags.noRGBSource = true;
  }
  // Reached for each choice but "OTHER", and also when no keyword was found: the custom button
  // goes away and the custom rows return to their defaults.
  setVisible(FourCC("cust"), 0, false);
  enableRGBCustomSettings(false);
  redraw({5, 6, 7, 101, 102});
}

void UI_ExpertColor::HandleCMYKSimulationProfile(HuemasterItem* item) {
  uint32_t value = item->getValue();
  uint32_t matchCopy = item->getValueByKeyword("MATCHCOPY"), none = item->getValueByKeyword("NONE");
  // The test for 0 is needed because getValueByKeyword returns 0 for a missing keyword. Without
  // it, a value of 0 would count as off on printers that lack one of these choices.
  bool off = value != 0 && (value == matchCopy || value == none);
  // While simulation is off, its speed has no meaning: server mode disables the row, and the other
  // mode holds it at its default choice.
  if (off) {
    mFlags.simulationOff = true;
    if (mServerMode)
      DisableUIControl(kSimSpeedRow);
    else
      setUIControlToDefault(kSimSpeedRow, true);
  } else if (mFlags.simulationOff) {
    mFlags.simulationOff = false;
    if (mServerMode)
      EnableUIControl(kSimSpeedRow);
    else
      setUIControlToDefault(kSimSpeedRow, false);
  } else if (auto* server = dynamic_cast<HuemasterBIDIItemList*>(mPPDItemsList)) {
    if (Exactly(server->GetDeviceName(), "oPal7")) EnableUIControl(kPaperSimRow);
  }
}

void UI_ExpertColor::HandleRGBSeperation(HuemasterItem* item, ControlRef control, int value) {
  char k[256] = {};
  bool haveKeyword = getIndKeyword(item, k, value) > 0;
  if (mServerMode) {
    int index = value;
    if (ControlKindOf(control) == kControlKindRadioGroup) {
      // The value is a choice position (binding, rules) or a button of the
      // group (a click): a button carrying that position wins.
      UInt16 buttons = 0;
      CountSubControls(control, &buttons);
      int byPosition = 0;
      // The group's value is the place of a button, while the item stores the choice position in
      // that button's reference, and the two can differ. If buttons 1 and 2 carry positions 2 and
      // 1, a value of 2 selects button 1 and stores 2.
      for (UInt16 b = 1; b <= buttons && value != 0; ++b) {
        ControlRef button = nullptr;
        if (GetIndexedSubControl(control, b, &button) == noErr && GetControlReference(button) == value)
          byPosition = b;
      }
      ControlRef button = nullptr;
      if (byPosition) {
        index = byPosition;
        // No button carries the value as its position, so it is taken as a button number, and the
        // item gets the position which that button carries.
        item->setValue(uint32_t(value));
      } else if (value != 0 && GetIndexedSubControl(control, UInt16(value), &button) == noErr &&
                 GetControlReference(button) >= 1) {
        // A value of 0 names neither a position nor a button, so the button the group shows at
        // present decides.
        item->setValue(uint32_t(GetControlReference(button)));
      } else if (value == 0) {
        index = GetControl32BitValue(control);
        if (index >= 1 && GetIndexedSubControl(control, UInt16(index), &button) == noErr &&
            GetControlReference(button) >= 1)
          item->setValue(uint32_t(GetControlReference(button)));
      }
      SetControl32BitValue(control, index);
      // The item may have just received a different position from the one passed in, so the
      // keyword is read again from its stored value. The later comparison would otherwise use the
      // old choice.
      char current[256] = {};
      haveKeyword = getIndKeyword(item, current, int(item->getValue())) > 0;
      std::memcpy(k, current, sizeof k);
    }
    // In server mode the index decides the route: 1 means simulation, with K-only gray set to off
    // and locked, and 2 means output, with K-only gray set to on and open.
    if (index == 1) {
      mFlags.rgbSimulation = true;
      mFlags.rgbOutput = false;
      setUIControlOnOff(kKOnlyGrayRGBRow, false, false);
      DisableUIControl(kKOnlyGrayRGBRow);
    } else if (index == 2) {
      mFlags.rgbSimulation = false;
      mFlags.rgbOutput = true;
      setUIControlOnOff(kKOnlyGrayRGBRow, true, false);
      EnableUIControl(kKOnlyGrayRGBRow);
    }
  } else if (haveKeyword) {
    if (SameText(k, mSpecial[kRGBSepSimulation])) {
      mFlags.rgbSimulation = true;
      mFlags.rgbOutput = false;
    } else if (SameText(k, mSpecial[kRGBSepOutput])) {
      mFlags.rgbSimulation = false;
      mFlags.rgbOutput = true;
    } else {
      // A keyword that is neither of the two special ones leaves both routes marked as in use.
      mFlags.rgbSimulation = true;
      mFlags.rgbOutput = true;
    }
  }
  // Runs in both modes, so in server mode the keyword has the last word on whether the gray row is
  // enabled, after the index has set it above.
  if (haveKeyword) {
    PPDXPopupControl* gray = ppdPopup(gHuemasterKeywords[kKOnlyGrayRGBRow]);
    if (SameText(k, mSpecial[kRGBSepSimulation]) && gray) {
      if (!mServerMode && !gray->IsKeywordSelected("OFF")) setUIControlToDefault(kKOnlyGrayRGBRow, false);
      DisableUIControl(kKOnlyGrayRGBRow);
    } else if (gray) {
      EnableUIControl(kKOnlyGrayRGBRow);
    }
  }
  redraw({8, 9, 10, 1, 2, 3, 4, 22, 23});
}

void UI_ExpertColor::HandleCYMKSimSpeed(HuemasterItem* item, int value) {
  char k[256] = {};
  if (getIndKeyword(item, k, value)) {
    // These two speeds rule out paper simulation, so its row is disabled and set to off. Any other
    // speed opens it again.
    if (SameText(k, mSpecial[kCMYKSimSpeedQuick]) || SameText(k, mSpecial[kCMYKSimSpeedSourceGCR])) {
      DisableUIControl(kPaperSimRow);
      setUIControlOnOff(kPaperSimRow, false, false);
    } else {
      EnableUIControl(kPaperSimRow);
      // The paper row exists in a popup form and an on/off form, so after enabling it the right
      // one has to be picked again.
      InitializeCMYKRenderingStyle();
    }
  }
  redraw({11, 12, 13});
}

void UI_ExpertColor::HandleSpotColor(HuemasterItem* item, int value) {
  if (mServerMode) {
    mFlags.spotColor = value == 1;
  } else {
    char k[256] = {};
    if (getIndKeyword(item, k, value)) mFlags.spotColor = !SameText(k, "OFF") && !SameText(k, "False");
  }
  ControlRef pane = diagramPane(15);
  Rect r{0, 0, 0, 0};
  if (pane) {
    // The old area is erased before the pane changes size; otherwise the part it gives up would
    // keep its old drawing.
    GetControlBounds(pane, &r);
    if (mWindowRef) EraseRect(&r);
  }
  if (mFlags.spotColor) {
    if (pane) {
      // Shrinks the pane to a strip of 15 pixels at its lower edge: bounds from 100 to 160 become
      // 145 to 160. The stored bounds in mControlRects undo this when spot color is turned off.
      r.top = SInt16(r.bottom - 15);
      SetControlBounds(pane, &r);
    }
    // Spot color and separations exclude each other here, so the separations control is locked
    // while spot color is on.
    disableSeparations(true);
  } else {
    if (!mControlRects) return;
    if (pane) SetControlBounds(pane, &mControlRects[15]);
    disableSeparations(false);
  }
  redraw({15, 16});
}

void UI_ExpertColor::PureBlacksHandler(HuemasterItem* item, int value) {
  char k[256] = {};
  bool haveKeyword = getIndKeyword(item, k, value) > 0;
  mFlags.pureBlack = true;
  bool blackOn = haveKeyword && (Exactly(k, "BLACKRICHON") || Exactly(k, "BLACKNORMAL"));
  // Separations that are on have the same effect as a pure black choice: black overprint is forced
  // to off.
  if (ppdSeparationsOn()) {
    mFlags.blackOverprint = false;
    blackOn = true;
  }
  PPDXPopupControl* control = ppdPopup(gHuemasterKeywords[kBlkOvpCtrlRow]);
  if (blackOn) {
    // Both the printer's popup and the row are set to "OFF", and the row's other entries are
    // disabled. The flag set below records that this rule did it.
    if (control) control->SetKeywordSelect("OFF", true);
    enableOffValue(kBlkOvpCtrlRow);
    mFlags.blackOverprint = false;
    mFlags.overprintForcedOff = true;
  } else if (mFlags.overprintForcedOff) {
    // Lifts the lock once, when the forcing condition has ended. A selection other than the
    // default keyword or "OFF" is returned to the row's default before the entries open up again.
    if (control && !control->IsKeywordSelected("QDBlkOvpCtrlDEF") && !control->IsKeywordSelected("OFF"))
      setUIControlToDefault(kBlkOvpCtrlRow, false);
    enableAllItems(kBlkOvpCtrlRow);
    mFlags.blackOverprint = false;
    mFlags.overprintForcedOff = false;
  }
  redraw({17, 18, 19, 20, 21});
}

void UI_ExpertColor::HandleBlackOverprintStyle(HuemasterItem* item, ControlRef group) {
  if (!mServerMode || ControlKindOf(group) != kControlKindRadioGroup) return;
  SInt32 index = GetControl32BitValue(group);
  ControlRef button = nullptr;
  if (index < 1 || GetIndexedSubControl(group, UInt16(index), &button) != noErr || !button) return;
  // The group's value is a button number, while the item needs the choice position in that
  // button's reference: button 2 with reference 3 stores 3. With no button selected, the item
  // keeps its value.
  SRefCon position = GetControlReference(button);
  if (position >= 1) item->setValue(uint32_t(position));
}

void UI_ExpertColor::HandleBlackOverprint(HuemasterItem* item, int row, int value) {
  char k[256] = {};
  bool haveKeyword = getIndKeyword(item, k, value) > 0;
  // Two rows share this handler. The server-mode check box is judged by its value, the other cases
  // by keyword, and without a keyword the flag stays as it was.
  if (mServerMode && row == kBlkOverprintRow)
    mFlags.blackOverprint = value == 1;
  else if (haveKeyword)
    mFlags.blackOverprint = !SameText(k, "OFF") && !SameText(k, "False");
  mFlags.overprintHandled = true;
  if (mFlags.blackOverprint)
    EnableUIControl(kBlkOvpStyleRow);
  else
    DisableUIControl(kBlkOvpStyleRow);
  if (ppdHasSeparations()) {
    // An unchecked server-mode box names no choice: it counts as off.
    bool off = !haveKeyword || Exactly(k, "QDBlkOvpCtrlDEF") || Exactly(k, "OFF");
    // Separations stay available while overprint is off or at its default. "QDBlkOvpCtrlDEF"
    // therefore counts as on for the style row when judged by keyword, yet does not lock
    // separations.
    disableSeparations(!off);
  }
  redraw({18, 20});
}

// ---- Set-ups when the sheet opens ----

void UI_ExpertColor::initializePrintGrayAsBlack() {
  for (int row : {kKOnlyGrayCMYKRow, kKOnlyGrayRGBRow}) {
    // These rows appear only if the printer description has a popup for them. The title is
    // switched with its control so that no label is left standing alone.
    bool present = ppdPopup(gHuemasterKeywords[row]) != nullptr;
    if (ControlRef c = getHuemasterUIControl(row)) SetControlVisibility(c, present, true);
    if (ControlRef t = getHuemasterUITitle(row)) SetControlVisibility(t, present, true);
  }
}

void UI_ExpertColor::InitializeCMYKRenderingStyle() {
  // Decides which form of the paper simulation row is visible: none without a popup in the printer
  // description, the on/off form for a two-choice row with "ABSOLUTE", and the usual control
  // otherwise.
  if (!mPPDItemsList) return;
  PPDXPopupControl* paper = ppdPopup(gHuemasterKeywords[kPaperSimRow]);
  ControlRef alternate = getControlByID(kExpertSignature, 2111);
  auto drop = [this](ControlRef c) {
    if (!c) return;
    DisableControl(c);
    SetControlVisibility(c, false, true);
  };
  if (!paper) {
    drop(getControlByID(kExpertSignature, 100 + kPaperSimRow));
    drop(getControlByID(kExpertSignature, 200 + kPaperSimRow));
    drop(alternate);
    return;
  }
  ControlRef control = getHuemasterUIControl(kPaperSimRow);
  // An on/off form can stand in only for a control with exactly two values. After the swap the
  // alternate no longer has ID 2111, so later calls do not find it there and leave the swap in
  // place.
  if (alternate && paper->GetKeywordLocalName("ABSOLUTE") && control && GetControl32BitMaximum(control) == 2) {
    drop(control);
    // The old control gives up its ID before the alternate takes it over. Two controls with the
    // same ID would make lookups for this row ambiguous.
    ControlID gone{FourCC("bye1"), 0};
    SetControlID(control, &gone);
    ControlID row11{kExpertSignature, 200 + kPaperSimRow};
    SetControlID(alternate, &row11);
    EnableControl(alternate);
    SetControlVisibility(alternate, true, true);
    // The on/off form is bound as the popup was: on is the "ABSOLUTE" choice.
    if (HuemasterItem* item = rowItem(kPaperSimRow)) {
      SetControlReference(alternate, SRefCon(item));
      ControlUtils::SetControlTitle(alternate, item->getFeatureDisplayName());
      char k[256] = {};
      getIndKeyword(item, k, int(item->getValue()));
      SetControl32BitValue(alternate, SameText(k, "ABSOLUTE") ? 1 : 0);
    }
  } else {
    drop(alternate);
  }
}

void UI_ExpertColor::initalizeSpecialConstraints() {
  // Applies the separations rules to the state found at opening: black overprint is held at its
  // default, and spot colors are limited to the default and "ON".
  if (ppdSeparationsOn()) {
    mFlags.blackOverprint = false;
    setUIControlToDefault(kBlkOvpCtrlRow, true);
    enableDefaultandOnValue(kSpotColorsRow);
  }
  redraw({18, 20});
}

void UI_ExpertColor::initializeMediaDefinedProfiles(bool reinitialize) {
  // Sets up a group of three buttons beside the output profile popup. Values 1 and 2 stand for the
  // popup's first two choices, and 3 hands the decision to the popup.
  ControlRef group = getControlByID(FourCC("mdpr"), 100);
  PPDXPopupControl* output = ppdPopup(gHuemasterKeywords[kOutProfileRow]);
  auto hideGroup = [group] {
    if (group) SetControlVisibility(group, false, true);
  };
  if (!output) {
    hideGroup();
    return;
  }
  HuemasterItem* item = rowItem(kOutProfileRow);
  uint32_t mPos = item ? item->getValueByKeyword("DEFAULT_MEDIA") : 0;
  uint32_t sPos = item ? item->getValueByKeyword("QDOutProfileDEF") : 0;
  if (!item) {
    // Without an item the popup's own choices tell.
    long n = 1;
    for (_PopupItem* choice = output->FirstItem(); choice; choice = output->NextItem(), ++n) {
      if (!choice->mKeyword) continue;
      if (!mPos && Exactly(*choice->mKeyword, "DEFAULT_MEDIA")) mPos = uint32_t(n);
      if (!sPos && Exactly(*choice->mKeyword, "QDOutProfileDEF")) sPos = uint32_t(n);
    }
  }
  bool both = mPos && sPos;
  if (!mPos) mPos = 1;
  if (!sPos) sPos = 2;
  // Both positions are at least 1, so a sum of 3 means they are 1 and 2 in either order. The group
  // needs this, because its values 1 and 2 are stored directly as choice positions.
  if (!both || mPos + sPos != 3) {
    hideGroup();
    return;
  }
  ControlRef control = getHuemasterUIControl(kOutProfileRow);
  if (mServerMode) {
    // A choice of 0 means none has been made yet. An existing choice survives a new set-up unless
    // reinitialize asks for a fresh start from the printer's setting.
    if (MediaProfileChoice() == 0 || reinitialize) SetMediaProfileChoice(IsBidiMediaDefinedProfileEnabled() ? 1 : 3);
    if (group) SetControl32BitValue(group, MediaProfileChoice());
    if (MediaProfileChoice() <= 2) {
      setEnabled(control, false);
      if (item) item->setValue(uint32_t(MediaProfileChoice()));
    } else {
      setEnabled(control, true);
      if (item && control) item->setValue(uint32_t(GetControl32BitValue(control)));
    }
    output->SetValue(MediaProfileChoice());
  } else if (item) {
    // Here the item's value alone tells the state: 1 or 2 selects that button and disables the
    // popup. A value of 5 selects button 3 and shows popup entry 5, or entry 3 once the menu is
    // trimmed.
    uint32_t v = item->getValue();
    if (v <= 2) {
      if (group) SetControl32BitValue(group, SInt32(v));
      if (control) SetControl32BitValue(control, 1);
      setEnabled(control, false);
    } else {
      if (group) SetControl32BitValue(group, 3);
      if (control) SetControl32BitValue(control, SInt32(mMenuTrimmed ? v - 2 : v));
      setEnabled(control, true);
    }
  }
  if (group) {
    SetControlVisibility(group, true, true);
    Draw1Control(group);
  }
  ControlRef popup = getControlByID(kExpertSignature, 200 + kOutProfileRow);
  MenuRef menu = PopupMenu(popup);
  if (!reinitialize && menu) {
    // The first two choices now live in the button group, so they leave the menu. The flag
    // prevents a second deletion, and the count makes sure that at least one entry remains.
    if (!mServerMode && !mMenuTrimmed && CountMenuItems(menu) > 2) {
      DeleteMenuItems(menu, 1, 2);
      SetControl32BitMaximum(popup, CountMenuItems(menu));
      mMenuTrimmed = true;
      uint32_t v = item ? item->getValue() : 1;
      // After the deletion each remaining entry has moved up by two, so the shown value must
      // follow: choice 5 is now entry 3.
      SetControl32BitValue(popup, SInt32(v > 2 ? v - 2 : 1));
    }
    if (ControlRef title = getControlByID(kExpertSignature, 100 + kOutProfileRow); title && group) {
      Rect g{0, 0, 0, 0}, t{0, 0, 0, 0};
      GetControlBounds(group, &g);
      GetControlBounds(title, &t);
      // Places the title 18 pixels above the top of the group and in line with its left edge.
      MoveControl(title, g.left, SInt16(g.top - 18));
    }
    if (group) {
      static const CFStringRef kKeys[] = {CFSTR("Use Media Defined Profile"), CFSTR("Use Server's Default"),
                                          CFSTR("Use Output Profile")};
      // The titles follow the order of the choices in the popup. If "DEFAULT_MEDIA" is the second
      // choice, its title goes on button 2, which keeps button numbers and choice positions equal.
      const int buttons[] = {int(mPos), int(sPos), 3};
      for (int i = 0; i < 3; ++i) {
        ControlRef button = nullptr;
        if (GetIndexedSubControl(group, UInt16(buttons[i]), &button) != noErr || !button) continue;
        if (CFStringRef text = PDEBundle::GetLocalizedCFString(kKeys[i])) {
          SetControlTitleWithCFString(button, text);
          CFRelease(text);
        }
      }
    }
  }
  mFlags.mediaProfile = true;
}

void UI_ExpertColor::handleMediaProfileCommand() {
  ControlRef last = LastControl();
  if (!last) return;
  // Expects the control used last to be the media profile group: 1 and 2 are complete choices, and
  // any other value gives control to the output profile popup.
  SInt32 c = GetControl32BitValue(last);
  SetMediaProfileChoice(c);
  HuemasterItem* item = rowItem(kOutProfileRow);
  ControlRef control = getHuemasterUIControl(kOutProfileRow);
  PPDXPopupControl* output = ppdPopup(gHuemasterKeywords[kOutProfileRow]);
  if (c == 1 || c == 2) {
    setEnabled(control, false);
    if (item) item->setValue(uint32_t(c));
    if (mServerMode && output) output->SetValue(c);
  } else {
    setEnabled(control, true);
    SInt32 shown = control ? GetControl32BitValue(control) : 1;
    if (!mServerMode) {
      // Turns the menu entry back into a choice position, the reverse of the shift in
      // setUIControlToValue: entry 3 of a trimmed menu is choice 5.
      if (item) item->setValue(uint32_t(shown + (mMenuTrimmed ? 2 : 0)));
    } else {
      // The printer's popup gets 3, the group's value for "use the output profile", while the item
      // gets the chosen entry. No shift is needed because the menu is not trimmed in server mode.
      if (output) output->SetValue(3);
      if (item) item->setValue(uint32_t(shown));
    }
  }
  mChanged = true;
}

// ---- Device links ----

void UI_ExpertColor::InitializeDeviceLink() {
  if (!mServerMode || !IsDeviceLinkEnabled()) return;
  mCMYKDeviceLink = nullptr;
  mRGBDeviceLink = nullptr;
  // The button is moved by an offset from where it stands, so the flag is needed to keep a second
  // call from pushing it down another 12 pixels.
  if (!mFlags.customButtonMoved) {
    if (ControlRef custom = getControlByID(FourCC("cust"), 0)) {
      Rect r{0, 0, 0, 0};
      GetControlBounds(custom, &r);
      MoveControl(custom, r.left, SInt16(r.top + 12));
    }
    mFlags.customButtonMoved = true;
  }
}

bool UI_ExpertColor::CheckForDeviceLink(HuemasterItem* item) {
  ControlRef rgbNote = getControlByID(FourCC("dev1"), 0);
  ControlRef cmykNote = getControlByID(FourCC("dev2"), 0);
  // Both notes are blanked first, so the name of an earlier link cannot remain when the new lookup
  // finds none.
  for (ControlRef note : {rgbNote, cmykNote})
    if (note) ControlUtils::SetControlTitle(note, CFSTR(""));
  if (!IsDeviceLinkEnabled()) {
    for (ControlRef note : {rgbNote, cmykNote})
      if (note) SetControlVisibility(note, false, true);
    return false;
  }
  if (!item || !mFeatures) return false;
  HuemasterItem* out = rowItem(kOutProfileRow);
  HuemasterItem* sim = rowItem(kSimulationRow);
  HuemasterItem* rgb = rowItem(kRGBOverrideRow);
  // Only the links affected by the changed row are looked up again, and the other keeps its last
  // result. The simulation row affects the CMYK link, the RGB source the RGB link, and the output
  // profile both.
  switch (item->getIndex()) {
    case kSimulationRow:
      mCMYKDeviceLink = mFeatures->CYMKSimulationDeviceLinkExists(sim, out);
      break;
    case kOutProfileRow:
      mCMYKDeviceLink = mFeatures->CYMKSimulationDeviceLinkExists(sim, out);
      mRGBDeviceLink = mFeatures->RGBSeparationDeviceLinkExists(rgb, out);
      break;
    case kRGBOverrideRow:
      mRGBDeviceLink = mFeatures->RGBSeparationDeviceLinkExists(rgb, out);
      break;
    default:
      break;
  }
  struct Id {
    OSType signature;
    int id;
  };
  // The controls that an RGB device link replaces. They are hidden while the note is shown and
  // brought back when there is no link.
  static const Id kRGBRows[] = {{kExpertServerSignature, 205}, {kExpertSignature, 105}, {kExpertSignature, 202},
                                {kExpertSignature, 102},       {FourCC("cust"), 0}};
  if (mRGBDeviceLink) {
    mFlags.rgbSimulation = true;
    if (CFStringRef note = DeviceLinkNote(mRGBDeviceLink)) {
      if (rgbNote) ControlUtils::SetControlTitle(rgbNote, note);
      CFRelease(note);
    }
    for (const Id& id : kRGBRows) setVisible(id.signature, id.id, false);
    setVisible(kExpertSignature, 217, false);
    setVisible(kExpertSignature, 117, false);
    if (rgbNote) SetControlVisibility(rgbNote, true, true);
    for (short pane : {22, 8, 9, 10}) HideUIArrow(pane);
    // The panes get their places before the arrows are joined and shown, so the path is drawn
    // straight past the hidden steps.
    for (short pane : {4, 23, 24}) setControlRect(pane, true);
    joinDialogArrows(23, 4, true, false);
    HideUIArrow(23);
    ShowUIArrow(4);
    ShowUIArrow(24);
    HideUIArrow(2);
  } else {
    // Brings back the rows, panes and arrows of the normal path, since an earlier call may have
    // hidden them for a link.
    for (const Id& id : kRGBRows) setVisible(id.signature, id.id, true);
    if (rgbNote) SetControlVisibility(rgbNote, false, true);
    for (short pane : {23, 4, 8}) setControlRect(pane, true);
    HideUIArrow(24);
    for (short pane : {23, 22, 8, 9, 10, 4, 2}) ShowUIArrow(pane);
  }
  if (rgbNote) Draw1Control(rgbNote);
  for (const Id& id : kRGBRows)
    if (id.signature != FourCC("cust")) DrawControlByID(id.signature, id.id);

  if (mCMYKDeviceLink) {
    if (CFStringRef note = DeviceLinkNote(mCMYKDeviceLink)) {
      if (cmykNote) ControlUtils::SetControlTitle(cmykNote, note);
      CFRelease(note);
    }
    if (cmykNote) Draw1Control(cmykNote);
    for (int id : {206, 106, 218, 118, 211, 111}) setVisible(kExpertSignature, id, false);
    setControlRect(12, true);
    setControlRect(13, true);
    joinDialogArrows(12, 13, true, true);
    ShowUIArrow(12);
    ShowUIArrow(13);
    if (cmykNote) SetControlVisibility(cmykNote, true, true);
  } else {
    // The speed control and its title return only if the printer has that item; otherwise an empty
    // row would appear.
    if (rowItem(kSimSpeedRow)) {
      setVisible(kExpertSignature, 206, true);
      setVisible(kExpertSignature, 106, true);
    }
    setVisible(kExpertSignature, 211, true);
    setVisible(kExpertSignature, 111, true);
    if (cmykNote) SetControlVisibility(cmykNote, false, true);
  }
  DrawControlByID(kExpertSignature, 206);
  if (cmykNote) Draw1Control(cmykNote);
  // The code above may have made the paper simulation row visible without asking whether the
  // printer has it. This call settles which form may stay, or hides the row.
  InitializeCMYKRenderingStyle();
  return mRGBDeviceLink || mCMYKDeviceLink;
}

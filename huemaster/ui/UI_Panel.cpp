/*
 * Moves controls out of a NIB window into the host's pane, then keeps the colour mode, the option
 * popups and the expert colour list in step with a data model. One static handler sits on the
 * window and on chosen controls; it offers an event to the address panel first, then sorts it into
 * a command or a control hit, and both paths meet in the same command and colour-mode methods.
 * Starting a fetch locks Settings and raises a pending flag; the completion command unlocks it and
 * consumes the flag. The caller owns the model and may replace it, after which ResetUI rebuilds
 * the helpers made over the old one.
 */
#include "UI_Panel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ControlUtils.h"
#include "ExpertColorFeatures.h"
#include "HuemasterData.h"
#include "HuemasterKeywords.h"
#include "HuemasterPPDItemList.h"
#include "HuemasterPaneItemList.h"
#include "HuemasterProgressHandler.h"
#include "MenuUtils.h"
#include "PPDXPopupControl.h"
#include "PDEBundle.h"
#include "UI_ExpertColor.h"
#include "UI_HuemasterControls.h"
#include "UI_IPAddressPanel.h"

namespace {

// Lookups pair a signature with an id. The box and the user pane share id 101 and differ by
// signature alone.
constexpr OSType kBoxSignature = FourCC("BoxC");
constexpr OSType kRadioSignature = FourCC("sRd1");
constexpr OSType kUserPaneSignature = FourCC("User");
constexpr OSType kArrowsSignature = FourCC("arro");
constexpr OSType kSwitchSignature = FourCC("bidi");
// The three radio ids must stay consecutive, because ProcessControlHit tests them as the range 301
// to 303.
constexpr SInt32 kStandardButton = 301, kExpertButton = 302, kGrayscaleButton = 303, kSettingsButton = 108;
constexpr UInt32 kCommandExpertColor = FourCC("EClr");
constexpr UInt32 kCommandStandard = FourCC("StdR"), kCommandExpert = FourCC("ExpR"), kCommandGrayscale = FourCC("GryR");

// The on/off options that grayscale switches off and disables.
const char* const kModeCheckBoxes[] = {"*QDCompOverprint", "*QDMltClrPrntMap", "*QDSeparations"};

// Install passes the length of this table as a literal 3, so an entry added here needs that count
// changed too.
const EventTypeSpec kPaneEvents[] = {{kEventClassCommand, kEventCommandProcess},
                                     {kEventClassControl, kEventControlClick},
                                     {kEventClassControl, kEventControlHit}};

// An empty rectangle is not skipped: its corners count like any others. For example {top 10, left
// 10, bottom 50, right 200} joined with {60, 20, 90, 240} gives {10, 10, 90, 240}, while a zero
// rectangle would pull top and left to 0.
void Union(Rect& into, const Rect& r) {
  into.top = std::min(into.top, r.top);
  into.left = std::min(into.left, r.left);
  into.bottom = std::max(into.bottom, r.bottom);
  into.right = std::max(into.right, r.right);
}

// Controls keep window coordinates whatever their embedder: moving a
// container moves what is embedded in it by hand.
void ShiftSubtree(ControlRef control, int dh, int dv) {
  UInt16 count = 0;
  CountSubControls(control, &count);
  // Sub-control indexes start at 1. A child that can't be fetched is skipped along with its own
  // subtree.
  for (UInt16 i = 1; i <= count; ++i) {
    ControlRef child = nullptr;
    if (GetIndexedSubControl(control, i, &child) != noErr || !child) continue;
    Rect r{0, 0, 0, 0};
    GetControlBounds(child, &r);
    MoveControl(child, SInt16(r.left + dh), SInt16(r.top + dv));
    ShiftSubtree(child, dh, dv);
  }
}

// The slot owns one reference, released here on replacement and in the destructor at the end. The
// returned string is the slot's own, so callers must not release it; it is null when no localized
// string was found.
CFStringRef Replace(CFStringRef& slot, CFStringRef key) {
  if (slot) CFRelease(slot);
  slot = PDEBundle::GetLocalizedCFString(key);
  return slot;
}

}  // namespace

// If an argument or the printer name is missing, the panel stays an empty shell: mValid is false,
// and the null mData makes the other methods return early.
UI_Panel::UI_Panel(IBNibRef nib, ControlRef pane, HuemasterData* data) : mData(data), mPane(pane) {
  CFStringRef printer = data ? data->GetCurrentPrinterName() : nullptr;
  if (!nib || !pane || !data || !printer) {
    mData = nullptr;
    return;
  }
  mWindow = GetControlOwner(pane);
  // Retained because the destructor and the address calls use the name independently of the model,
  // which may be gone by then.
  mPrinterName = static_cast<CFStringRef>(CFRetain(printer));
  mServerAddress = new CString("");
  mValid = mWindow && BuildUI(nib);
  // Clears whatever the build left behind, so a failed build shows in isValid() and not in
  // lastStatus().
  mLastStatus = noErr;
}

UI_Panel::~UI_Panel() {
  // The data model may be gone already: nothing here touches it.
  delete mControls;
  delete mIPPanel;
  delete mExpertColor;
  // The installed handlers call through mHandlerProc, so they must be removed before that UPP is
  // disposed of.
  for (const Installation& i : mInstallations) RemoveEventHandler(i.ref);
  mInstallations.clear();
  if (mHandlerProc) DisposeEventHandlerUPP(mHandlerProc);
  delete mProgress;
  // Balances the RetainEvent in EventHandler; the last event seen stays retained until another
  // replaces it or the panel goes.
  if (mLastEvent) ReleaseEvent(mLastEvent);
  if (mPrinterName) CFRelease(mPrinterName);
  delete mServerAddress;
  for (CFStringRef s : {mStandardTitle, mExpertTitle, mGrayscaleTitle, mBoxTitle})
    if (s) CFRelease(s);
}

// Searches the dialog's window, not the NIB window, so a control can be found here only once the
// merge has moved it over. A missing window and a failed lookup both give null.
ControlRef UI_Panel::FindControl(OSType signature, SInt32 id) const {
  ControlID cid{signature, id};
  ControlRef control = nullptr;
  if (!mWindow || GetControlByID(mWindow, &cid, &control) != noErr) return nullptr;
  return control;
}

// ---- Building ----

bool UI_Panel::BuildUI(IBNibRef nib) {
  Rect paneBounds{0, 0, 0, 0};
  GetControlBounds(mPane, &paneBounds);
  // Grows over everything placed, from the pane's top edge.
  Rect r{paneBounds.top, paneBounds.left, paneBounds.top, paneBounds.right};
  WindowRef nibWindow = nullptr;
  mLastStatus = CreateWindowFromNib(nib, CFSTR("PDEMain"), &nibWindow);
  if (mLastStatus != noErr || !nibWindow) return false;
  bool built = false;
  // The loop runs once: each break skips the remaining steps but still reaches the disposal of the
  // NIB window. Helpers made before a break stay in their members for the destructor to delete.
  do {
    mPaneList = mData->GetHuemasterPaneItemList();
    if (!mPaneList) break;
    mControls = new UI_HuemasterControls(mPaneList);
    if (!MergeEmbedUI(nibWindow, mPane, r)) break;
    // Must follow the merge, which works out mUserPaneBounds. The user pane from the NIB isn't
    // embedded; it serves as a placeholder for this panel's position.
    mIPPanel = new UI_IPAddressPanel(mWindow, mPane, mUserPaneBounds, "", mPrinterName, false, true, true);
    if (!mIPPanel->isValid()) break;
    mExpertColor = new UI_ExpertColor(mWindow, mControls);
    if (!mExpertColor->isValid()) break;
    if (!SetupColorMode()) break;
    SetControlBounds(mPane, &r);
    built = true;
  } while (false);
  // Controls that were not moved into the pane go with the NIB window.
  DisposeWindow(nibWindow);
  return built;
}

// Gives a narrow control the pane's width less 20 and shifts it so that the NIB's layout is
// centred vertically in the pane. In a pane from 0 to 500, a control from 20 to 400 is narrower
// than 480, so it becomes 0 to 480 and then, moved by 10, 10 to 490. A control already wide enough
// keeps its width and is only moved.
void UI_Panel::WidenControl(const Rect& nib, const Rect& pane, ControlRef control, SInt16 dy2) {
  Rect b{0, 0, 0, 0};
  GetControlBounds(control, &b);
  int paneWidth = pane.right - pane.left, paneHeight = pane.bottom - pane.top, nibHeight = nib.bottom - nib.top;
  int width = paneWidth - 20;
  if (b.right - b.left < width) {
    b.left = SInt16(b.left - 20);
    b.right = SInt16(b.left + width);
  }
  int dh = pane.left + std::max(0, (paneWidth - width) / 2);
  // When the pane is shorter than the NIB window the centring term is 0, so the layout starts at
  // the pane's top instead of above it.
  int dv = pane.top + std::max(0, (paneHeight - nibHeight) / 2) + dy2;
  OffsetRect(&b, SInt16(dh), SInt16(dv));
  SetControlBounds(control, &b);
}

bool UI_Panel::MergeEmbedUI(WindowRef nibWindow, ControlRef pane, Rect& r) {
  Rect nib{0, 0, 0, 0}, paneBounds{0, 0, 0, 0};
  GetWindowBounds(nibWindow, kWindowContentRgn, &nib);
  GetControlBounds(pane, &paneBounds);
  // FindControl can't be used here, because these controls still belong to the NIB window.
  auto find = [nibWindow](OSType signature, SInt32 id) {
    ControlID cid{signature, id};
    ControlRef c = nullptr;
    return GetControlByID(nibWindow, &cid, &c) == noErr ? c : nullptr;
  };
  ControlRef box = find(kBoxSignature, 101);
  ControlRef user = find(kUserPaneSignature, 101);
  ControlRef arrows = find(kArrowsSignature, 0);
  // All three are checked before anything moves, so a NIB that lacks one leaves the pane as it
  // was.
  if (!box || !user || !arrows) {
    mLastStatus = errUnknownControl;
    return false;
  }
  Rect before{0, 0, 0, 0}, after{0, 0, 0, 0};
  GetControlBounds(box, &before);
  WidenControl(nib, paneBounds, box, 0);
  GetControlBounds(box, &after);
  // WidenControl changed the box alone, so its contents follow by the distance its top left corner
  // moved. If the left edge went from 20 to 10, the children move by -10.
  ShiftSubtree(box, after.left - before.left, after.top - before.top);
  mLastStatus = EmbedControl(box, pane);
  if (mLastStatus != noErr) return false;
  mBox = box;
  Union(r, after);

  // Runs between the box and the two-way panel because the offset below is worked out from the
  // height that r has reached by now.
  if (!mControls->MergeEmbedUI(nibWindow, pane, r)) return false;

  // The two-way panel goes 10 pixels below everything placed so far.
  Rect u{0, 0, 0, 0};
  GetControlBounds(user, &u);
  // The negated value cancels the control's own NIB top and puts the height used so far plus 10 in
  // its place. With r from 0 to 200 and u.top 150, extra is 150 - 200 - 10 = -60, so the control
  // moves down 60, to 210.
  SInt16 extra = SInt16(u.top + (r.top - r.bottom) - 10);
  WidenControl(nib, paneBounds, user, SInt16(-extra));
  GetControlBounds(user, &mUserPaneBounds);
  Union(r, mUserPaneBounds);

  // The arrows take the same vertical offset as the user pane, which keeps the two in their NIB
  // arrangement.
  mControls->AdjustSubControl(nib, paneBounds, arrows, SInt16(-extra));
  mLastStatus = EmbedControl(arrows, pane);
  Rect a{0, 0, 0, 0};
  Union(r, *GetControlBounds(arrows, &a));
  return mLastStatus == noErr;
}

bool UI_Panel::SetupColorMode() {
  // The radio group is taken to be the first control embedded in the box. Without it the set-up
  // fails before any title is changed.
  if (!mBox || GetIndexedSubControl(mBox, 1, &mRadioGroup) != noErr || !mRadioGroup) return false;
  if (CFStringRef title = Replace(mBoxTitle, CFSTR("Print Mode"))) {
    SetControlTitleWithCFString(mBox, title);
    if (mData) mData->SetPrintModeTitle(title);
  }
  // A missing radio button doesn't stop the set-up here. Its status stays in mLastStatus and turns
  // the final return into false, after Settings has been placed.
  if (OSStatus status = SetColorModeRadioButtonText()) mLastStatus = status;
  mSettings = FindControl(kHuemasterControlSignature, kSettingsButton);
  if (!mSettings) {
    mLastStatus = errUnknownControl;
    return false;
  }
  EmbedControl(mSettings, mBox);
  CFStringRef settings = PDEBundle::GetLocalizedCFString(CFSTR("Settings"));
  if (settings) {
    SetControlTitleWithCFString(mSettings, settings);
    CFRelease(settings);
  }
  // The button is sized to its localized title first, because the move below needs the final width
  // to align it to the right. With the box ending at 490 and a button 80 wide, its left edge goes
  // to 490 - 20 - 80 = 390.
  ControlUtils::SizeControl(mSettings, mWindow, true);
  Rect box{0, 0, 0, 0}, b{0, 0, 0, 0};
  GetControlBounds(mBox, &box);
  GetControlBounds(mSettings, &b);
  MoveControl(mSettings, SInt16(box.right - 20 - (b.right - b.left)), b.top);
  // The flag starts out false and is also cleared by each new fetch, so a button set up again
  // during a fetch remains locked.
  if (!mExpertSettingsEnabled) DisableControl(mSettings);
  SetupColorModeValue();
  return mLastStatus == noErr;
}

OSStatus UI_Panel::SetColorModeRadioButtonText() {
  struct Button {
    SInt32 id;
    ControlRef* slot;
    CFStringRef* title;
    CFStringRef key;
  };
  const Button buttons[] = {{kStandardButton, &mStandard, &mStandardTitle, CFSTR("Standard Color")},
                            {kGrayscaleButton, &mGrayscale, &mGrayscaleTitle, CFSTR("Grayscale")},
                            {kExpertButton, &mExpert, &mExpertTitle, CFSTR("Expert Color")}};
  for (const Button& b : buttons) {
    *b.slot = FindControl(kRadioSignature, b.id);
    // Stops at the first missing button; those earlier in the table are already embedded and
    // titled.
    if (!*b.slot) return errUnknownControl;
    EmbedControl(*b.slot, mBox);
    if (CFStringRef title = Replace(*b.title, b.key)) SetControlTitleWithCFString(*b.slot, title);
  }
  return noErr;
}

void UI_Panel::SetupColorModeValue() {
  if (!mData) return;
  int mode = HuemasterData::kColorModeUnknown;
  mData->GetColorModeValue(mode);
  // A negative mode means the model has no number to give, so its stored keyword is compared with
  // the model's keywords for the three modes. If nothing matches, the mode stays 0, which shows
  // Standard through the special case for id 0.
  if (mode < 0) {
    char keyword[256] = {};
    mode = 0;
    if (mData->GetColorModeValueKeyword(keyword)) {
      auto is = [&keyword](const char* k) { return k && *k && std::strcmp(keyword, k) == 0; };
      if (is(mData->GetStandardColorKeyword()))
        mode = HuemasterData::kColorModeStandard;
      else if (is(mData->GetGrayscaleColorKeyword()))
        mode = HuemasterData::kColorModeGrayscale;
      else if (is(mData->GetExpertColorKeyword()))
        mode = HuemasterData::kColorModeExpert;
    }
  }
  SetColorModeButton(static_cast<unsigned short>(mode));
}

// ---- Colour mode ----

void UI_Panel::EnableCheckBoxes(bool enable, bool markOff) {
  if (!mControls) return;
  for (const char* keyword : kModeCheckBoxes) {
    // Marking off is one-way: leaving grayscale enables the boxes again but doesn't restore the
    // marks they had before.
    if (markOff) mControls->MarkHuemasterControl(keyword, false);
    mControls->DisableHuemasterControl(keyword, !enable);
  }
}

// Takes either a radio button's id (301 to 303) or its command code, so hits and commands end in
// the same code. It returns eventNotHandledErr even after acting, which lets the event travel on
// to other handlers.
OSStatus UI_Panel::HandleColorModeRadioButtonCommand(unsigned long id) {
  if (!mData) return eventNotHandledErr;
  if (id == unsigned(kStandardButton) || id == kCommandStandard) {
    mData->SetColorMode(HuemasterData::kStandardColorMode);
    SetColorModeRadioButtons(HuemasterData::kColorModeStandard);
    if (mExpertColor) mExpertColor->setExpertColorDefaults();
    mData->SetColorModeValue(mStandardTitle, HuemasterData::kColorModeStandard);
    EnableCheckBoxes(true, false);
  } else if (id == unsigned(kExpertButton) || id == kCommandExpert) {
    // Expert shares the model's standard colour mode and is told apart by the mode value stored
    // below. Unlike the other modes it doesn't reset the sheet's defaults, so the user's expert
    // settings survive the switch.
    mData->SetColorMode(HuemasterData::kStandardColorMode);
    SetColorModeRadioButtons(HuemasterData::kColorModeExpert);
    mData->SetColorModeValue(mExpertTitle, HuemasterData::kColorModeExpert);
    EnableCheckBoxes(true, false);
  } else if (id == unsigned(kGrayscaleButton) || id == kCommandGrayscale) {
    mData->SetColorMode(HuemasterData::kGrayscaleColorMode);
    if (mExpertColor) mExpertColor->setExpertColorDefaults();
    SetColorModeRadioButtons(HuemasterData::kColorModeGrayscale);
    mData->SetColorModeValue(mGrayscaleTitle, HuemasterData::kColorModeGrayscale);
    EnableCheckBoxes(false, true);
  } else if (id == 0) {
    // Reached when no stored mode was recognised. Standard is shown and stored, but SetColorMode
    // isn't called and the check boxes stay as they are.
    SetColorModeRadioButtons(HuemasterData::kColorModeStandard);
    if (mExpertColor) mExpertColor->setExpertColorDefaults();
    mData->SetColorModeValue(mStandardTitle, HuemasterData::kColorModeStandard);
  }
  return eventNotHandledErr;
}

OSStatus UI_Panel::SetColorModeRadioButtons(unsigned short mode) {
  // Modes outside 1 to 3 leave the buttons untouched; a valid one switches a single button on and
  // the other two off.
  if (mode < 1 || mode > 3) return eventNotHandledErr;
  if (mStandard) SetControl32BitValue(mStandard, mode == HuemasterData::kColorModeStandard);
  if (mExpert) SetControl32BitValue(mExpert, mode == HuemasterData::kColorModeExpert);
  if (mGrayscale) SetControl32BitValue(mGrayscale, mode == HuemasterData::kColorModeGrayscale);
  return noErr;
}

// Translates a mode number into the command a user's click would send, so a mode set by the
// program follows the same rules. Numbers above 3 are ignored.
void UI_Panel::SetColorModeButton(unsigned short mode) {
  switch (mode) {
    case 0: HandleColorModeRadioButtonCommand(0); break;
    case 1: HandleColorModeRadioButtonCommand(kCommandStandard); break;
    case 2: HandleColorModeRadioButtonCommand(kCommandExpert); break;
    case 3: HandleColorModeRadioButtonCommand(kCommandGrayscale); break;
    default: break;
  }
}

void UI_Panel::DoSetColorModeEvent() {
  if (mData) SetupColorModeValue();
}

// ---- The option popups ----

ControlRef UI_Panel::SetupOptionPopup(UInt32 command, PPDXPopupControl* option, long value) {
  ControlRef popup = nullptr;
  // The popup for an option isn't at a fixed id, so the slots are searched in order until one
  // carries the wanted command. If none does, nothing is changed and null is returned.
  for (SInt32 id = kHuemasterPopupBase + 1; id <= kHuemasterPopupBase + kHuemasterPaneSlots && !popup; ++id) {
    ControlRef c = FindControl(kHuemasterControlSignature, id);
    UInt32 cmd = 0;
    if (c && GetControlCommandID(c, &cmd) == noErr && cmd == command) popup = c;
  }
  if (!popup) return nullptr;
  if (!option) {
    DisableControl(popup);
    ControlUtils::SetControlTitle(popup, "");
    return popup;
  }
  char title[256];
  const char* name = option->UserName();
  // A user name of "Brightness" becomes the title "Brightness: ". Names too long for the buffer
  // are cut off, and a missing name leaves just the colon and the space.
  std::snprintf(title, sizeof title, "%s: ", name ? name : "");
  ControlUtils::SetControlTitle(popup, title);
  // The maximum is set before the value because the Control Manager limits a value to the
  // control's current range. With an empty menu both stay as they were.
  if (UInt16 n = SetupMenuFromPPDControl(*option, GetControlPopupMenuHandle(popup))) {
    SetControl32BitMaximum(popup, n);
    SetControl32BitValue(popup, SInt32(value));
  }
  EnableControl(popup);
  return popup;
}

void UI_Panel::SetupSubstColor() {
  if (mData)
    mSubstColorPopup = SetupOptionPopup(FourCC("Subs"), mData->GetColorSubstPPDControl(), mData->GetSubstColor());
}

void UI_Panel::SetupImageSmoothing() {
  if (mData)
    mImageSmoothingPopup =
        SetupOptionPopup(FourCC("Smth"), mData->GetImageSmoothingPPDControl(), mData->GetImageSmoothing());
}

void UI_Panel::SetupBrightness() {
  if (mData)
    mBrightnessPopup = SetupOptionPopup(FourCC("Brit"), mData->GetBrightnessPPDControl(), mData->GetBrightNess());
}

void UI_Panel::SetupColorSeparation() {
  if (mData)
    mSeparationPopup =
        SetupOptionPopup(FourCC("CSep"), mData->GetColorSeparationPPDControl(), mData->GetSeparation());
}

// ---- Showing ----

void UI_Panel::Install(ControlRef control) {
  for (const Installation& i : mInstallations)
    if (i.control == control) return;
  // A null control stands for the window itself, both here and in the installation list.
  EventTargetRef target = control ? GetControlEventTarget(control) : GetWindowEventTarget(mWindow);
  EventHandlerRef ref = nullptr;
  mLastStatus = InstallEventHandler(target, mHandlerProc, 3, kPaneEvents, this, &ref);
  // Failed installations aren't recorded, so Hide and the destructor remove just the handlers that
  // are really in place.
  if (mLastStatus == noErr && ref) mInstallations.push_back({control, ref});
}

void UI_Panel::Uninstall(ControlRef control) {
  for (auto i = mInstallations.begin(); i != mInstallations.end();) {
    if (i->control == control) {
      RemoveEventHandler(i->ref);
      // erase returns the next element, so the iterator moves on by itself in this branch.
      i = mInstallations.erase(i);
    } else {
      ++i;
    }
  }
}

OSStatus UI_Panel::Show() {
  if (!mValid || !mData) return noErr;
  // The list is empty before the first Show and after a Hide, so calling Show twice in a row
  // doesn't install the handlers again.
  if (mInstallations.empty()) {
    if (!mHandlerProc) mHandlerProc = NewEventHandlerUPP(EventHandler);
    if (mHandlerProc) {
      Install(nullptr);
      if (ControlRef box = FindControl(kBoxSignature, 101)) Install(box);
      for (SInt32 id = 103; id <= 107; ++id)
        if (ControlRef c = FindControl(kHuemasterControlSignature, id)) Install(c);
      for (SInt32 id = 303; id <= 307; ++id)
        if (ControlRef c = FindControl(kHuemasterControlSignature, id)) Install(c);
      if (ControlRef c = FindControl(kSwitchSignature, 10)) Install(c);
    }
  }
  // The printer list is reset before the address is looked up. A stored two-way flag can switch
  // the check box on below, but a false one doesn't switch it off.
  mData->ResetVantrelPrinterList();
  bool twoWay = false;
  CFStringRef address = mData->GetVantrelPrinterAddress(mPrinterName, &twoWay);
  CString* replaced = address ? new CString(address) : new CString("");
  delete mServerAddress;
  mServerAddress = replaced;
  if (mIPPanel) {
    mIPPanel->setIPAddress(*mServerAddress);
    if (twoWay) mIPPanel->setCheckBoxState(true);
  }
  // The status is really the result of InitializeExpertColorList: 0 or 1 when a list already
  // exists, otherwise whatever starting the fetch returned.
  return OSStatus(InitializeExpertColorList());
}

void UI_Panel::Hide() {
  // Handlers go before the UPP they call through. Clearing mHandlerProc makes the next Show create
  // a new one; the model and a running fetch are left alone.
  for (const Installation& i : mInstallations) RemoveEventHandler(i.ref);
  mInstallations.clear();
  if (mHandlerProc) DisposeEventHandlerUPP(mHandlerProc);
  mHandlerProc = nullptr;
}

void UI_Panel::DropProgressHandler() {
  delete mProgress;
  mProgress = nullptr;
}

void UI_Panel::DetachData() {
  // The sheet and the extra controls hold items of the discarded model.
  delete mExpertColor;
  mExpertColor = nullptr;
  delete mControls;
  mControls = nullptr;
  DropProgressHandler();
  mData = nullptr;
  mPaneList = nullptr;
  // The address panel is kept on purpose: the next ResetUI reads the user's two-way choice from
  // it.
  mFetchPending = false;
  EnableExpertSettings(false);
  if (mPane) DisableControl(mPane);
}

OSStatus UI_Panel::ResetUI(HuemasterData* data) {
  if (!mPane || !mWindow || !mBox) return paramErr;
  // What the user chose stays: the rebuilt panel starts in the same mode.
  bool twoWay = mIPPanel ? mIPPanel->isBidiMode() : false;
  if (!data || !data->Valid() || !data->GetHuemasterPaneItemList()) {
    DetachData();
    return paramErr;
  }
  // The old model is gone with its worker: its handler has nothing left to report.
  DropProgressHandler();
  mFetchPending = false;
  delete mControls;
  mControls = nullptr;
  // Done while the old switch can still be found by its id, since the address panel it goes with
  // is deleted next. The new switch gets its handler further down.
  if (ControlRef old = FindControl(kSwitchSignature, 10)) Uninstall(old);
  delete mIPPanel;
  mIPPanel = nullptr;
  delete mExpertColor;
  mExpertColor = nullptr;
  mData = data;
  mPaneList = data->GetHuemasterPaneItemList();
  mControls = new UI_HuemasterControls(mPaneList);
  mExpertColor = new UI_ExpertColor(mWindow, mControls);
  // Comes after the new sheet is made, because applying a stored Standard or Grayscale mode resets
  // the defaults through mExpertColor.
  SetupColorMode();
  mIPPanel = new UI_IPAddressPanel(mWindow, mPane, mUserPaneBounds, *mServerAddress, mPrinterName, twoWay, true,
                                   true);
  // An empty list means the pane isn't open; the next Show then installs the handler on the switch
  // along with the rest.
  if (!mInstallations.empty())
    if (ControlRef c = FindControl(kSwitchSignature, 10)) Install(c);
  mControls->RefreshUIControls(mWindow, mPaneList);
  // The boxes are bound only now: grayscale's off-and-disabled state again.
  int mode = HuemasterData::kColorModeUnknown;
  mData->GetColorModeValue(mode);
  if (mode == HuemasterData::kColorModeGrayscale) EnableCheckBoxes(false, true);
  EnableControl(mPane);
  SettingsChanged();
  return noErr;
}

// ---- Fetches ----

void UI_Panel::EnableExpertSettings(bool enable) {
  mExpertSettingsEnabled = enable;
  if (!mSettings) return;
  if (enable)
    EnableControl(mSettings);
  else
    DisableControl(mSettings);
}

bool UI_Panel::BIDIEnabled() const { return mIPPanel && mIPPanel->isBidiMode(); }

const char* UI_Panel::GetHostName() const { return mIPPanel ? mIPPanel->getIPAddress() : nullptr; }

long UI_Panel::SettingsChanged() {
  if (!mData) return 0;
  // Locks the pane until the completion command arrives: CanHandle() reads the same flag, so
  // clicks in between are refused with a beep.
  EnableExpertSettings(false);
  if (!mProgress) mProgress = new HuemasterProgressHandler(mWindow, nullptr);
  // Every request gets the handler, so that every one ends in a 'QDFe'
  // (a model made meanwhile has none of its own).
  mData->AddProgressHandler(mProgress, true);
  if (mExpertColor) mExpertColor->resetExpertColorItemsList();
  // Set before the request goes out, so that a completion arriving during the call would still
  // find the flag raised.
  mFetchPending = true;
  return mData->UpdateSettings(nullptr, BIDIEnabled(), GetHostName(), true);
}

OSStatus UI_Panel::TakeUpFetch() {
  EnableExpertSettings(true);
  if (!mData) return eventNotHandledErr;
  if (ExpertColorFeatures* loader = mData->GetExpertColorFeatures()) loader->cancelExpertColorFeaturesAsync();
  // The loader keeps no handler that is about to go.
  mData->AddProgressHandler(nullptr, true);
  DropProgressHandler();
  // A 'QDFe' of a fetch whose result was taken up already only enables.
  if (mFetchPending) {
    // Cleared before the update, which may switch two-way communication off. If that starts
    // another fetch, clearing the flag afterwards would wipe out the new request's mark and its
    // result would be ignored.
    mFetchPending = false;
    UpdateExpertColorUI();
  }
  return eventNotHandledErr;
}

// Returns false if the model reports an error or the sheet rejects the features. It returns true
// when the list was taken over, and also when there is no valid list or no sheet to fill.
bool UI_Panel::UpdateExpertColorUI() {
  if (!mData) return false;
  if (unsigned long err = mData->GetHuemasterErr()) {
    // Two-way communication goes off once; a fetch from the PPD then
    // follows. An error of that fetch is shown but starts nothing more.
    if (mExpertColor && mExpertColor->handleHuemasterError(err) && BIDIEnabled() && mIPPanel)
      mIPPanel->setCheckBoxState(false);
    return false;
  }
  HuemasterPPDItemList* list = mData->GetExpertColorFeaturesList();
  if (list && list->isValid() && mExpertColor) {
    uint32_t err = mExpertColor->setExpertColorFeatures(mData->GetExpertColorFeatures());
    if (err == 0) EnableExpertSettings(true);
    return err == 0;
  }
  return true;
}

long UI_Panel::InitializeExpertColorList() {
  if (!mData) return 0;
  // An existing list is used without a new fetch, and the result is turned into 0 for success and
  // 1 for failure.
  if (mData->GetExpertColorFeaturesList()) return UpdateExpertColorUI() ? 0 : 1;
  return SettingsChanged();
}

// ---- Events ----

OSStatus UI_Panel::ProcessIPAddressEvent(EventHandlerCallRef call, EventRef event) {
  return mIPPanel ? mIPPanel->HandleIPAddressPanelEvent(call, event) : eventNotHandledErr;
}

OSStatus UI_Panel::EventHandler(EventHandlerCallRef call, EventRef event, void* self) {
  auto* pane = static_cast<UI_Panel*>(self);
  if (!pane || !pane->mData) return eventNotHandledErr;
  // The same event comes up from the control through each installation on
  // its way to the window; it is handled at the first.
  if (event == pane->mLastEvent) return eventNotHandledErr;
  if (pane->mLastEvent) ReleaseEvent(pane->mLastEvent);
  // Retaining the event keeps its memory from being reused, so a later event can't have the same
  // address and be mistaken for this one.
  pane->mLastEvent = RetainEvent(event);

  OSStatus result = pane->ProcessIPAddressEvent(call, event);
  // Whatever the address panel handled, or failed on, ends here; the code below sees just the
  // events it declined.
  if (result != eventNotHandledErr) return pane->mLastStatus = result;
  UInt32 eventClass = GetEventClass(event), kind = GetEventKind(event);
  result = eventNotHandledErr;
  if (eventClass == kEventClassCommand && kind == kEventCommandProcess) {
    HICommand command{};
    OSStatus status = GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command,
                                        nullptr, &command);
    result = status != noErr ? status : ProcessCommandEvent(command, pane);
  } else if (eventClass == kEventClassControl && (kind == kEventControlHit || kind == kEventControlClick)) {
    ControlRef control = nullptr;
    OSStatus status = GetEventParameter(event, kEventParamDirectObject, typeControlRef, nullptr, sizeof control,
                                        nullptr, &control);
    if (status != noErr) {
      result = status;
    } else if (kind == kEventControlHit) {
      // A hit the pane took up (Settings, an extra control) is answered as
      // handled, so that no command of the same control applies it again.
      result = ProcessControlHit(control, pane);
    } else if (pane->CanHandle()) {
      // The result stays eventNotHandledErr, so the system still tracks the click in the usual way
      // and a hit can follow.
      if (pane->mControls) pane->mControls->HandleHuemasterControl(control);
    } else {
      // A fetch runs: the click is refused.
      SysBeep(1);
      // Reporting the click as handled stops the system's own tracking, so the control doesn't
      // change while the list is being fetched.
      result = noErr;
    }
  }
  return pane->mLastStatus = result;
}

OSStatus UI_Panel::ProcessCommandEvent(HICommand command, UI_Panel* pane) {
  if (!pane || !pane->mData) return eventNotHandledErr;
  HuemasterPPDItemList* list = pane->mData->GetExpertColorFeaturesList();
  bool usable = list && list->isValid();
  switch (command.commandID) {
    case kCommandTwoWayChanged:
      // With no list this starts a first fetch, and with a valid one it fetches again under the
      // new setting. A list that exists but is invalid triggers neither.
      if (!list) {
        pane->InitializeExpertColorList();
      } else if (usable) {
        pane->SettingsChanged();
        pane->mData->SetIPAddressEnabled(pane->BIDIEnabled());
      }
      return eventNotHandledErr;
    case kCommandAddressChanged:
      if (usable) pane->SettingsChanged();
      if (pane->mIPPanel && pane->mIPPanel->IPAddressHasChanged(static_cast<char*>(nullptr), 0)) {
        // The copy is made before the old address is deleted. The panel keeps it so that ResetUI
        // can hand it to the next address panel.
        CString* address = new CString(pane->mIPPanel->getIPAddress() ? pane->mIPPanel->getIPAddress() : "");
        delete pane->mServerAddress;
        pane->mServerAddress = address;
        pane->mData->SetVantrelPrinterAddress(pane->mPrinterName, address, pane->BIDIEnabled());
      }
      return eventNotHandledErr;
    case kCommandExpertColor:
      // The sheet opens only over a valid list; otherwise the user hears a beep and the colour
      // mode is unchanged. Both outcomes count as handled.
      if (usable && pane->mExpertColor) {
        pane->mExpertColor->show();
        pane->SetColorModeButton(HuemasterData::kColorModeExpert);
      } else {
        SysBeep(1);
      }
      return noErr;
    case kCommandStandard:
    case kCommandExpert:
    case kCommandGrayscale:
      return pane->HandleColorModeRadioButtonCommand(command.commandID);
    case kHuemasterFetchDone:
      return pane->TakeUpFetch();
    case FourCC("Brit"):
    case FourCC("CSep"):
    case FourCC("Smth"):
    case FourCC("Subs"):
    case FourCC("Subt"):
    case FourCC("Subu"):
    case FourCC("Subv"):
    case FourCC("chk3"):
    case FourCC("chk4"):
    case FourCC("chk5"):
    case FourCC("chk6"):
    case FourCC("chk7"):
    case FourCC("chk8"):
    case FourCC("chk9"):
      if (pane->mControls) pane->mControls->ProcessHuemasterCommand();
      return noErr;
    default:
      return eventNotHandledErr;
  }
}

OSStatus UI_Panel::ProcessControlHit(ControlRef control, UI_Panel* pane) {
  if (!pane || !pane->mData || !control) return eventNotHandledErr;
  ControlID id{0, 0};
  if (GetControlID(control, &id) != noErr) return eventNotHandledErr;
  HICommand command{};
  command.attributes = kHICommandFromControl;
  // Some controls carry a command code as their signature. Their hits are turned into that command
  // here, whatever their id is.
  if (id.signature == kCommandTwoWayChanged) {
    command.commandID = kCommandTwoWayChanged;
    ProcessCommandEvent(command, pane);
    // Repeated because the command above passes the setting on only when a valid list exists; the
    // model has to learn of it in the other cases too.
    if (pane->mData && pane->mIPPanel) pane->mData->SetIPAddressEnabled(pane->mIPPanel->isBidiMode());
    return eventNotHandledErr;
  }
  if (id.signature == kCommandAddressChanged || id.signature == kHuemasterFetchDone) {
    command.commandID = id.signature;
    ProcessCommandEvent(command, pane);
    return eventNotHandledErr;
  }
  if (id.signature == kRadioSignature && id.id >= kStandardButton && id.id <= kGrayscaleButton)
    return pane->HandleColorModeRadioButtonCommand(unsigned(id.id));
  if (id.signature == kHuemasterControlSignature) {
    // Must be tested before the range below, since 108 is also greater than 106 and would be
    // treated as an extra control.
    if (id.id == kSettingsButton) {
      command.commandID = kCommandExpertColor;
      return ProcessCommandEvent(command, pane);
    }
    // Controls with ids such as 107 or 303 are applied on the hit itself. Ids up to 106 fall
    // through as not handled, so a command they carry can still arrive and be processed there.
    if (id.id > 106) {
      if (pane->mControls) pane->mControls->ProcessHuemasterCommand();
      return noErr;
    }
  }
  return eventNotHandledErr;
}

/*
 * Ties pane items to slot controls by storing the ControlRef in the item's reference constant 0,
 * and carries values both ways over that link. MergeEmbedUI or RefreshUIControls has to run first,
 * since both make the links through BindSlot and set mValid. A click then takes two calls:
 * HandleHuemasterControl finds the item and parks it with its control in mControl and mItem, and
 * ProcessHuemasterCommand writes the value and clears the pair. Writing the trapping option also
 * changes the separations check box through the keyword methods at the end.
 */
#include "UI_HuemasterControls.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ControlUtils.h"
#include "HuemasterItem.h"
#include "HuemasterKeywords.h"
#include "HuemasterPaneItemList.h"
#include "MenuUtils.h"
#include "PPDXBooleanControl.h"
#include "PPDXPopupControl.h"

namespace {

constexpr const char* kTrappingKeyword = "*QDTrapping";

ControlRef SlotControl(WindowRef window, SInt32 id) {
  ControlID cid{kHuemasterControlSignature, id};
  ControlRef control = nullptr;
  if (!window || GetControlByID(window, &cid, &control) != noErr) return nullptr;
  return control;
}

bool IsPopupButton(ControlRef control) {
  ControlKind kind{};
  return control && GetControlKind(control, &kind) == noErr && kind.kind == kControlKindPopupButton;
}

// There is no special case for an empty rectangle: {0, 0, 0, 0} united with {20, 30, 40, 90} gives
// {0, 0, 40, 90}, so the caller's starting bounds matter.
void Union(Rect& into, const Rect& r) {
  into.top = std::min(into.top, r.top);
  into.left = std::min(into.left, r.left);
  into.bottom = std::max(into.bottom, r.bottom);
  into.right = std::max(into.right, r.right);
}

// The option's display name followed by ": ".
void PrepForPopup(const char* name, char (&out)[256]) { std::snprintf(out, sizeof out, "%s: ", name ? name : ""); }

}  // namespace

UI_HuemasterControls::UI_HuemasterControls(HuemasterPaneItemList* list) : mList(list) {}

bool UI_HuemasterControls::usable() const { return mList && mList->isValid(); }

// Reads back what BindSlot stored; a zero reference means the item is unbound and comes out as
// null.
ControlRef UI_HuemasterControls::BoundControl(HuemasterItem* item) {
  return reinterpret_cast<ControlRef>(item->GetRefCon(0));
}

// The shift is added to the control's current bounds, so a second call moves it again. With a pane
// 400 wide at left 50 and a NIB window 300 wide, dx is 50 and a control at left 10 lands at 110. A
// NIB window larger than the pane gives a negative margin, which is held at 0 so the content
// starts at the pane's top left corner.
void UI_HuemasterControls::AdjustSubControl(Rect& nib, Rect& pane, ControlRef control, SInt16 dy2) {
  if (!control) return;
  int dx = std::max(0, ((pane.right - pane.left) - (nib.right - nib.left)) / 2);
  int dy = std::max(0, ((pane.bottom - pane.top) - (nib.bottom - nib.top)) / 2);
  Rect r{0, 0, 0, 0};
  GetControlBounds(control, &r);
  int h = pane.left + dx, v = pane.top + dy + dy2;
  r.left = SInt16(r.left + h), r.right = SInt16(r.right + h);
  r.top = SInt16(r.top + v), r.bottom = SInt16(r.bottom + v);
  SetControlBounds(control, &r);
}

ControlRef UI_HuemasterControls::BindSlot(WindowRef window, HuemasterItem* item, int k) {
  PPDXControl* control = item->getPPDXControl();
  ControlRef ctl = nullptr;
  SInt32 value = 0;
  // A slot whose control is missing leaves its item unbound, not bound to
  // whatever it was bound to before.
  item->SetRefCon(0, 0);
  if (auto* popup = dynamic_cast<PPDXPopupControl*>(control)) {
    // Only a popup button: slot 6's identifier is also the Settings button's.
    ctl = SlotControl(window, kHuemasterPopupBase + k);
    if (!IsPopupButton(ctl)) return nullptr;
    value = SInt32(popup->GetValue());
  } else if (auto* onOff = dynamic_cast<PPDXBooleanControl*>(control)) {
    ctl = SlotControl(window, kHuemasterCheckBoxBase + k);
    if (!ctl) return nullptr;
    value = onOff->IsTrue() ? 1 : 0;
  } else {
    return nullptr;
  }
  // Stored only once the control is known to exist and to be of the right kind, because
  // HandleHuemasterControl and the keyword methods act on whatever control they find here.
  item->SetRefCon(0, reinterpret_cast<uintptr_t>(ctl));
  SetControl32BitValue(ctl, value);
  return ctl;
}

bool UI_HuemasterControls::MergeEmbedUI(WindowRef nibWindow, ControlRef pane, Rect& bounds) {
  if (!nibWindow || !pane) return false;
  // A colour group without pane options places nothing; the pane is still built.
  if (!usable()) return true;
  Rect nib{0, 0, 0, 0}, paneBounds{0, 0, 0, 0};
  GetWindowBounds(nibWindow, kWindowContentRgn, &nib);
  GetControlBounds(pane, &paneBounds);
  HuemasterItem* item = mList->firstItem();
  // k advances with every item, bound or not, so an item of another kind leaves its slot empty and
  // the third item still gets popup 105 or check box 305.
  for (int k = 1; k <= kHuemasterPaneSlots && item; ++k, item = item->nextItem()) {
    ControlRef ctl = BindSlot(nibWindow, item, k);
    if (!ctl) continue;
    AdjustSubControl(nib, paneBounds, ctl);
    EmbedControl(ctl, pane);
    Rect r{0, 0, 0, 0};
    Union(bounds, *GetControlBounds(ctl, &r));
    if (auto* popup = dynamic_cast<PPDXPopupControl*>(item->getPPDXControl())) {
      char title[256];
      PrepForPopup(item->getFeatureDisplayName(), title);
      ControlUtils::SetControlTitle(ctl, title);
      ControlUtils::setControlFontInfo(ctl, -1, -1, -1, 0);
      // The menu is filled only now, after BindSlot has set the value, so the maximum is raised to
      // the number of entries and the value set again within the new range. With no entries both
      // stay as they were.
      if (UInt16 n = SetupMenuFromPPDControl(*popup, GetControlPopupMenuHandle(ctl))) {
        SetControl32BitMaximum(ctl, n);
        SetControl32BitValue(ctl, SInt32(popup->GetValue()));
      }
    } else {
      ControlUtils::SetControlTitle(ctl, item->getFeatureDisplayName());
      SetControlVisibility(ctl, true, false);
    }
  }
  mValid = true;
  return true;
}

// Only links and values are renewed; titles, menus and maxima stay as MergeEmbedUI left them. An
// invalid list changes nothing, not even mList. The parked control and item are dropped because
// the item belongs to the previous list.
void UI_HuemasterControls::RefreshUIControls(WindowRef window, HuemasterPaneItemList* list) {
  if (!list || !list->isValid()) return;
  mList = list;
  mControl = nullptr;
  mItem = nullptr;
  HuemasterItem* item = mList->firstItem();
  for (int k = 1; k <= kHuemasterPaneSlots && item; ++k, item = item->nextItem()) BindSlot(window, item, k);
  mValid = true;
}

bool UI_HuemasterControls::HandleHuemasterControl(ControlRef control) {
  if (!usable() || !mValid || !control) return false;
  // This walk keeps its position inside the list, unlike the firstItem and nextItem walks
  // elsewhere. Only popup and on/off items are compared, the two kinds that BindSlot links to a
  // control.
  for (HuemasterItem* item = mList->getFirstFeature(); item; item = mList->getNextFeature()) {
    PPDXControl* ppd = item->getPPDXControl();
    bool kind = dynamic_cast<PPDXPopupControl*>(ppd) || dynamic_cast<PPDXBooleanControl*>(ppd);
    if (kind && BoundControl(item) == control) {
      mControl = control;
      mItem = item;
      return true;
    }
  }
  return false;
}

// Uses up the pair parked by HandleHuemasterControl, so a second call without a new hit returns
// false and writes nothing.
bool UI_HuemasterControls::ProcessHuemasterCommand() {
  if (!usable() || !mControl || !mItem) return false;
  SInt32 value = GetControl32BitValue(mControl);
  Draw1Control(mControl);
  mItem->setValue(uint32_t(value < 0 ? 0 : value));
  const char* keyword = mItem->getFeatureKeyword();
  if (keyword && std::strcmp(keyword, kTrappingKeyword) == 0) {
    const char* separations = gHuemasterKeywords[kSeparationsRow];
    // Trapping on rules out combined separations. An on/off option is on by
    // its value; a pick-one option by its choice "True".
    bool trapping = false;
    if (dynamic_cast<PPDXBooleanControl*>(mItem->getPPDXControl())) {
      trapping = mItem->getValue() != 0;
    } else {
      const char* choice = mItem->getValueKeyword();
      trapping = choice && std::strcmp(choice, "True") == 0;
    }
    if (trapping) {
      // The separations option is switched off as well as disabled. Turning trapping off later
      // only enables the check box again; its earlier value is not restored.
      MarkHuemasterControl(separations, false);
      DisableHuemasterControl(separations, true);
    } else {
      DisableHuemasterControl(separations, false);
    }
  }
  mControl = nullptr;
  mItem = nullptr;
  return true;
}

// Compares the PPD control's own keyword, with case. A non-null result guarantees an on/off
// control, which MarkHuemasterControl relies on for its static_cast.
HuemasterItem* UI_HuemasterControls::FindBooleanItem(const char* keyword) {
  if (!usable() || !keyword) return nullptr;
  HuemasterItem* item = mList->firstItem();
  for (int k = 1; k <= kHuemasterPaneSlots && item; ++k, item = item->nextItem()) {
    auto* onOff = dynamic_cast<PPDXBooleanControl*>(item->getPPDXControl());
    if (onOff && onOff->Keyword() && std::strcmp(onOff->Keyword(), keyword) == 0) return item;
  }
  return nullptr;
}

void UI_HuemasterControls::DisableHuemasterControl(const char* keyword, bool disable) {
  HuemasterItem* item = FindBooleanItem(keyword);
  ControlRef ctl = item ? BoundControl(item) : nullptr;
  if (!ctl) return;
  if (disable)
    DisableControl(ctl);
  else
    EnableControl(ctl);
}

// Works by keyword, so the check box affected is that of the first matching pane item, even if
// that item holds a different control object.
void UI_HuemasterControls::DisableHuemasterControl(PPDXBooleanControl* control, bool disable) {
  if (control) DisableHuemasterControl(control->Keyword(), disable);
}

// The PPD value is set even when the item has no check box on screen; the control is updated only
// if one is bound.
void UI_HuemasterControls::MarkHuemasterControl(const char* keyword, bool on) {
  HuemasterItem* item = FindBooleanItem(keyword);
  if (!item) return;
  static_cast<PPDXBooleanControl*>(item->getPPDXControl())->SetValue(on);
  if (ControlRef ctl = BoundControl(item)) SetControl32BitValue(ctl, on ? 1 : 0);
}

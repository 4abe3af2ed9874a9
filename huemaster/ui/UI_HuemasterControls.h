// The colour pane's extra controls: up to seven popups and check boxes of
// the NIB window bound to the first seven pane items, moved into the pane,
// and the user's changes copied back into the PPD controls. Also the
// operations the sheets' rules use to set, enable and disable an on/off
// option's check box by keyword. Main thread only.
#pragma once

#include "HIToolbox.h"

class HuemasterItem;
class HuemasterPaneItemList;
class PPDXBooleanControl;

inline constexpr int kHuemasterPaneSlots = 7;
inline constexpr OSType kHuemasterControlSignature = FourCC("Cntl");
// Slot k (1 .. 7) offers the popup {'Cntl', 102 + k} and the check box {'Cntl', 302 + k}.
inline constexpr SInt32 kHuemasterPopupBase = 102;
inline constexpr SInt32 kHuemasterCheckBoxBase = 302;

class UI_HuemasterControls {
 public:
  explicit UI_HuemasterControls(HuemasterPaneItemList* list);
  UI_HuemasterControls(const UI_HuemasterControls&) = delete;
  UI_HuemasterControls& operator=(const UI_HuemasterControls&) = delete;

  // Moves the slot controls of the NIB window into the pane, binds them to
  // their items and grows `bounds` over each control moved. Without pane
  // options nothing is placed and the answer is still true; false only
  // without a window or a pane.
  bool MergeEmbedUI(WindowRef nibWindow, ControlRef pane, Rect& bounds);
  // Binds the controls already in the window to the items of a new list.
  void RefreshUIControls(WindowRef window, HuemasterPaneItemList* list);
  // Mouse-down: remembers the control and its item; false when it is none of ours.
  bool HandleHuemasterControl(ControlRef control);
  // The command or hit that follows: the control's value into its item.
  bool ProcessHuemasterCommand();
  void DisableHuemasterControl(const char* keyword, bool disable);
  void DisableHuemasterControl(PPDXBooleanControl* control, bool disable);
  void MarkHuemasterControl(const char* keyword, bool on);
  // Centres the NIB window's content in the pane: the control moves with it.
  void AdjustSubControl(Rect& nibBounds, Rect& paneBounds, ControlRef control, SInt16 dy2 = 0);

  bool isValid() const { return mValid; }
  HuemasterPaneItemList* getList() const { return mList; }

 private:
  bool usable() const;
  // Among the first seven items, the first over an on/off control of that keyword.
  HuemasterItem* FindBooleanItem(const char* keyword);
  static ControlRef BoundControl(HuemasterItem* item);
  // Binds item k to its slot's control of the window (the popup button or
  // the check box, by the item's kind) and shows its value there; null when
  // the window has no such control.
  static ControlRef BindSlot(WindowRef window, HuemasterItem* item, int k);

  HuemasterPaneItemList* mList;
  bool mValid = false;
  ControlRef mControl = nullptr;
  HuemasterItem* mItem = nullptr;
};

// The pane's extra controls: the slot controls of the NIB window bound to
// the pane items, placed in the pane, the user's changes copied into the
// PPD, and the trapping rule on the separations check box.
#include "HuemasterPaneItemList.h"
#include "HuemasterPPDItem.h"
#include "Menus.h"
#include "ModelFixture.h"
#include "PPDXBooleanControl.h"
#include "PPDXControls.h"
#include "PPDXPopupControl.h"
#include "UI_HuemasterControls.h"

using namespace hmtest;

namespace {

ControlRef Find(WindowRef window, SInt32 id) {
  ControlID cid{FourCC("Cntl"), id};
  ControlRef c = nullptr;
  return GetControlByID(window, &cid, &c) == noErr ? c : nullptr;
}

std::string Title(ControlRef control) {
  CFStringRef s = nullptr;
  if (!control || CopyControlTitleAsCFString(control, &s) != noErr) return "";
  std::string text = Text(s);
  if (s) CFRelease(s);
  return text;
}

Rect Bounds(ControlRef control) {
  Rect r{0, 0, 0, 0};
  GetControlBounds(control, &r);
  return r;
}

// The slot controls as the pane's NIB window offers them: popups 103 to 109
// (108 is the Settings button) and check boxes 303 to 309, each row 20 high.
class NibWindow {
 public:
  NibWindow() : window(NewWindow(Rect{0, 0, 150, 500})) {
    for (SInt32 k = 1; k <= 7; ++k) {
      Rect r{SInt16(20 * k), 20, SInt16(20 * k + 18), 240};
      ControlRef c = nullptr;
      if (k == 6) {
        CreatePushButtonControl(window, &r, CFSTR("Settings"), &c);
      } else {
        CreatePopupButtonControl(window, &r, CFSTR(""), -12345, false, 0, 0, 0, &c);
        MenuRef menu = nullptr;
        CreateNewMenu(SInt16(100 + k), 0, &menu);
        SetControlPopupMenuHandle(c, menu);
      }
      ControlID popupID{FourCC("Cntl"), 102 + k};
      SetControlID(c, &popupID);
      Rect box{SInt16(20 * k), 260, SInt16(20 * k + 18), 480};
      CreateCheckBoxControl(window, &box, CFSTR(""), 0, true, &c);
      ControlID boxID{FourCC("Cntl"), 302 + k};
      SetControlID(c, &boxID);
    }
  }
  ~NibWindow() { DisposeWindow(window); }
  NibWindow(const NibWindow&) = delete;
  NibWindow& operator=(const NibWindow&) = delete;
  WindowRef window = nullptr;
};

}  // namespace

// The pane, its controls merged from the NIB window, over a printer's pane items.
class PaneControlsOver : public ::testing::Test {
 protected:
  explicit PaneControlsOver(const char* printer) : ppd(LoadPPD(printer)), list(ppd.get()), controls(&list) {}
  void SetUp() override {
    host = NewWindow(Rect{50, 50, 450, 650});
    Rect paneBounds{10, 10, 210, 535};  // 525 by 200
    ASSERT_EQ(CreateUserPaneControl(host, &paneBounds, 0, &pane), noErr);
    ASSERT_TRUE(list.isValid());
    placed = Rect{10, 10, 10, 10};
    ASSERT_TRUE(controls.MergeEmbedUI(nib.window, pane, placed));
  }
  void TearDown() override { DisposeWindow(host); }

  PPDXBooleanControl* OnOff(const char* keyword) { return ppd->GetControls()->FindBoolean(keyword, true); }

  // A click as the pane routes it: mouse-down, then the control's command.
  void Click(SInt32 id, SInt32 value) {
    ControlRef c = Find(host, id);
    ASSERT_NE(c, nullptr) << id;
    ASSERT_TRUE(controls.HandleHuemasterControl(c));
    SetControl32BitValue(c, value);
    EXPECT_TRUE(controls.ProcessHuemasterCommand());
  }

  std::unique_ptr<QDXPPD> ppd;
  HuemasterPaneItemList list;
  UI_HuemasterControls controls;
  NibWindow nib;
  WindowRef host = nullptr;
  ControlRef pane = nullptr;
  Rect placed{};
};

class HuemasterPaneControls : public PaneControlsOver {
 protected:
  HuemasterPaneControls() : PaneControlsOver(kSamplePrinter) {}
};

// Popups "*QDTrapping" (False, True) and "*QDBrightness", then the on/off
// options "*QDSeparations" and "*QDExtra1" to "*QDExtra5": the eighth has no slot.
class HuemasterPaneControlsEightOptions : public PaneControlsOver {
 protected:
  HuemasterPaneControlsEightOptions() : PaneControlsOver("ppd/HueEightPaneOptions.ppd") {}
};

TEST_F(HuemasterPaneControls, PopupsTakeTheirSlotsPopupAndOnOffOptionsTheirSlotsCheckBox) {
  // Three popups, then four on/off options: slots 1-3 popups, 4-7 check boxes.
  const SInt32 bound[] = {103, 104, 105, 306, 307, 308, 309};
  int k = 0;
  for (HuemasterItem* item = list.firstItem(); item; item = item->nextItem(), ++k) {
    SCOPED_TRACE(item->getFeatureKeyword());
    ControlRef c = reinterpret_cast<ControlRef>(item->GetRefCon(0));
    ASSERT_NE(c, nullptr);
    ControlID id{};
    GetControlID(c, &id);
    EXPECT_EQ(id.id, bound[k]);
    EXPECT_EQ(GetControlOwner(c), host);
  }
  // The other slot controls stay in the NIB window.
  for (SInt32 id : {106, 107, 108, 109, 303, 304, 305}) EXPECT_EQ(GetControlOwner(Find(nib.window, id)), nib.window) << id;

  ControlRef brightness = Find(host, 103);
  EXPECT_EQ(Title(brightness), "Brightness: ");
  EXPECT_EQ(CountMenuItems(GetControlPopupMenuHandle(brightness)), 7);
  EXPECT_EQ(GetControl32BitMaximum(brightness), 7);
  EXPECT_EQ(GetControl32BitValue(brightness), 1);
  ControlRef separations = Find(host, 306);
  EXPECT_EQ(Title(separations), "Combine Separations");
  EXPECT_EQ(GetControl32BitValue(separations), 0);
  EXPECT_TRUE(IsControlVisible(separations));

  // The NIB content (500 by 150) centred in the pane (525 by 200 at 10,10):
  // every control moves by 10 + 12 across and 10 + 25 down.
  Rect b = Bounds(brightness);
  EXPECT_EQ(b.left, 20 + 22);
  EXPECT_EQ(b.top, 20 + 35);
  Rect last = Bounds(Find(host, 309));
  EXPECT_EQ(placed.top, 10);
  EXPECT_EQ(placed.bottom, last.bottom);
  EXPECT_EQ(placed.right, last.right);
}

TEST_F(HuemasterPaneControls, AClickCopiesTheControlsValueIntoItsOption) {
  Click(103, 3);
  EXPECT_EQ(ppd->GetControls()->FindPopup("*QDBrightness", true)->GetValue(), 3);
  Click(308, 1);
  EXPECT_TRUE(OnOff("*QDCompOverprint")->IsTrue());

  // A control of no item, or a command with nothing remembered, does nothing.
  EXPECT_FALSE(controls.HandleHuemasterControl(Find(nib.window, 303)));
  EXPECT_FALSE(controls.ProcessHuemasterCommand());
}

TEST_F(HuemasterPaneControls, TrappingOnTurnsSeparationsOffAndDisablesItsCheckBoxTrappingOffEnablesIt) {
  ControlRef separations = Find(host, 306);
  Click(306, 1);
  EXPECT_TRUE(OnOff("*QDSeparations")->IsTrue());

  Click(307, 1);
  EXPECT_TRUE(OnOff("*QDTrapping")->IsTrue());
  EXPECT_FALSE(OnOff("*QDSeparations")->IsTrue());
  EXPECT_EQ(GetControl32BitValue(separations), 0);
  EXPECT_FALSE(IsControlEnabled(separations));

  Click(307, 0);
  EXPECT_FALSE(OnOff("*QDTrapping")->IsTrue());
  EXPECT_TRUE(IsControlEnabled(separations));
  EXPECT_FALSE(OnOff("*QDSeparations")->IsTrue());  // enabled again, still off
}

TEST_F(HuemasterPaneControls, MarkAndDisableFindTheOnOffOptionByKeyword) {
  controls.MarkHuemasterControl("*QDMltClrPrntMap", true);
  EXPECT_TRUE(OnOff("*QDMltClrPrntMap")->IsTrue());
  EXPECT_EQ(GetControl32BitValue(Find(host, 309)), 1);
  controls.DisableHuemasterControl(OnOff("*QDMltClrPrntMap"), true);
  EXPECT_FALSE(IsControlEnabled(Find(host, 309)));
  // A popup's keyword, or one the pane does not show, finds nothing.
  controls.MarkHuemasterControl("*QDBrightness", true);
  controls.DisableHuemasterControl("*QDGamutWarn", true);
  EXPECT_EQ(ppd->GetControls()->FindPopup("*QDBrightness", true)->GetValue(), 1);
}

TEST_F(HuemasterPaneControls, ANewListIsBoundToTheControlsAlreadyInThePane) {
  auto other = LoadPPD(kSamplePrinter);
  other->GetControls()->FindPopup("*QDBrightness", true)->SetValue(4);
  other->GetControls()->FindBoolean("*QDTrapping", true)->SetValue(true);
  HuemasterPaneItemList newList(other.get());
  controls.RefreshUIControls(host, &newList);
  EXPECT_EQ(GetControl32BitValue(Find(host, 103)), 4);
  EXPECT_EQ(GetControl32BitValue(Find(host, 307)), 1);
  Click(104, 2);
  EXPECT_EQ(other->GetControls()->FindPopup("*QDImageSmooth", true)->GetValue(), 2);
  EXPECT_EQ(ppd->GetControls()->FindPopup("*QDImageSmooth", true)->GetValue(), 1);
}

TEST_F(HuemasterPaneControlsEightOptions, TrappingAsAPickOneOptionRulesSeparationsByItsChoiceTrue) {
  ControlRef separations = Find(host, 305);
  Click(305, 1);
  ASSERT_TRUE(OnOff("*QDSeparations")->IsTrue());
  Click(103, 1);  // "False"
  EXPECT_TRUE(OnOff("*QDSeparations")->IsTrue());
  EXPECT_TRUE(IsControlEnabled(separations));

  Click(103, 2);  // "True"
  EXPECT_FALSE(OnOff("*QDSeparations")->IsTrue());
  EXPECT_EQ(GetControl32BitValue(separations), 0);
  EXPECT_FALSE(IsControlEnabled(separations));
  Click(103, 1);
  EXPECT_TRUE(IsControlEnabled(separations));
}

TEST_F(HuemasterPaneControlsEightOptions, TheEighthOptionIsListedButNeitherShownNorTouchedByTheControls) {
  ASSERT_EQ(list.count(), 8);
  HuemasterItem* eighth = list.firstItem();
  for (int k = 1; k < 8; ++k) eighth = eighth->nextItem();
  EXPECT_STREQ(eighth->getFeatureKeyword(), "*QDExtra5");
  EXPECT_EQ(eighth->GetRefCon(0), 0u);

  controls.DisableHuemasterControl("*QDExtra5", true);
  controls.MarkHuemasterControl("*QDExtra5", true);
  EXPECT_FALSE(OnOff("*QDExtra5")->IsTrue());
  for (SInt32 id : {305, 306, 307, 308, 309}) {
    SCOPED_TRACE(id);
    EXPECT_TRUE(IsControlEnabled(Find(host, id)));
    EXPECT_EQ(GetControl32BitValue(Find(host, id)), 0);
  }
}

TEST(HuemasterPaneControlsWithoutOptions, AColourGroupWithoutPaneOptionsPlacesNothingAndLetsThePaneBeBuilt) {
  auto ppd = LoadPPD("ppd/HueExtrasGray.ppd");  // colour mode and one expert option only
  HuemasterPaneItemList list(ppd.get());
  ASSERT_FALSE(list.isValid());
  UI_HuemasterControls controls(&list);
  NibWindow nib;
  WindowRef host = NewWindow(Rect{50, 50, 450, 650});
  ControlRef pane = nullptr;
  Rect paneBounds{10, 10, 210, 535};
  ASSERT_EQ(CreateUserPaneControl(host, &paneBounds, 0, &pane), noErr);
  Rect placed{10, 10, 10, 10};
  EXPECT_TRUE(controls.MergeEmbedUI(nib.window, pane, placed));
  EXPECT_EQ(placed.bottom, 10);
  EXPECT_EQ(GetControlOwner(Find(nib.window, 103)), nib.window);
  EXPECT_FALSE(controls.isValid());
  EXPECT_FALSE(controls.HandleHuemasterControl(Find(nib.window, 103)));
  // The pane still places its own controls through the centring.
  ControlRef box = Find(nib.window, 303);
  Rect nibBounds{0, 0, 150, 500};
  controls.AdjustSubControl(nibBounds, paneBounds, box);
  EXPECT_EQ(Bounds(box).left, 260 + 22);
  EXPECT_EQ(Bounds(box).top, 20 + 35);
  DisposeWindow(host);
}

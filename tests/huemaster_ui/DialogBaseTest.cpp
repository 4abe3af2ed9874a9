// The sheets' dialog base over the sample printer's colour items (whose
// on/off choices are all "ON" and "OFF"): choices
// looked up by keyword, check boxes and radio groups written back into their
// items, popups filled from them, and the diagram's drawing primitives.
#include <cstring>

#include "PaneFixture.h"
#include "UI_HuemasterDialogBase.h"

using namespace hmui;

namespace {

// The base with a window of the test's own and a record of the rules' calls.
class Dialog : public UI_HuemasterDialogBase {
 public:
  // Builds a window 200 high and 300 wide, since Rect lists top, left, bottom, right. The root
  // control sets up the embedding hierarchy that EmbedControl needs in the radio group test.
  Dialog() : UI_HuemasterDialogBase(nullptr) {
    Rect bounds{100, 100, 300, 400};
    CreateNewWindow(kDocumentWindowClass, kWindowNoAttributes, &bounds, &mWindowRef);
    ControlRef root = nullptr;
    CreateRootControl(mWindowRef, &root);
  }
  // Records the call and applies no rule, so a test can tell whether the base asked for an update,
  // and with which item and value.
  void updateUIControl(HuemasterItem* item, ControlRef, int value) override { updates.push_back({item, value}); }
  void InitializeRadioGroups(HuemasterItem*, ControlRef) override {}
  ControlRef CheckBox() {
    Rect r{10, 10, 30, 200};
    ControlRef c = nullptr;
    CreateCheckBoxControl(mWindowRef, &r, CFSTR(""), 0, true, &c);
    return c;
  }
  struct Update {
    HuemasterItem* item;
    int value;
  };
  std::vector<Update> updates;
};

}  // namespace

class DialogBase : public PaneTest {
 protected:
  // Builds the model and pane without showing them; the items are available as soon as the expert
  // list has been built.
  void SetUp() override {
    PaneTest::SetUp();
    Build();
  }
};

TEST_F(DialogBase, OnAndOffAreFoundAsOnOffOrTrueFalseIgnoringCase) {
  struct Case {
    const char* what;
    HuemasterItem* item;
    bool on;
    bool written;
    const char* choice;  // the item's keyword afterwards
  };
  HuemasterItem* spot = Item(kSpotColorsRow);        // "ON" / "OFF"
  HuemasterItem* simulation = Item(kSimulationRow);  // neither
  ASSERT_TRUE(spot && simulation);
  // The order matters because the first two cases share one item: it goes to OFF, then back to ON,
  // which makes the second write visible. The simulation item has no on/off choice, so the call
  // returns false and its keyword stays.
  const Case cases[] = {
      {"off by OFF", spot, false, true, "OFF"},     {"on by ON", spot, true, true, "ON"},
      {"neither", simulation, true, false, "QDSimulationDEF"},
  };
  Dialog dialog;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(dialog.setPPDControlOnOff(c.item, c.on), c.written);
    EXPECT_STREQ(c.item->getValueKeyword(), c.choice);
  }
  // The result is the choice's position counted from 1, so "off" finds "OFF" at 2. An unknown
  // keyword gives 0 and leaves the earlier choice in place.
  EXPECT_EQ(dialog.setByValueKeyword(spot, "off"), 2);
  EXPECT_EQ(dialog.setByValueKeyword(spot, "maybe"), 0);
  EXPECT_STREQ(spot->getValueKeyword(), "OFF");
  EXPECT_TRUE(dialog.hasChanged());
  // The second argument is the state asked about: "Off" matches false, while "ON" does not.
  EXPECT_TRUE(UI_HuemasterDialogBase::checkForBooleanValue("true", true));
  EXPECT_TRUE(UI_HuemasterDialogBase::checkForBooleanValue("Off", false));
  EXPECT_FALSE(UI_HuemasterDialogBase::checkForBooleanValue("ON", false));
}

TEST_F(DialogBase, CheckBoxesShowAndWriteTheirItems) {
  Dialog dialog;
  HuemasterItem* spot = Item(kSpotColorsRow);
  ControlRef box = dialog.CheckBox();
  struct Shown {
    int value;   // choice position shown
    SInt32 box;  // the check box then
  };
  // Choice 1 is "ON", 2 "OFF"; a position past the choices tests the last one.
  for (Shown s : {Shown{1, 1}, Shown{2, 0}, Shown{9, 0}}) {
    dialog.setCheckbox(spot, box, s.value);
    EXPECT_EQ(GetControl32BitValue(box), s.box) << s.value;
  }
  // The control carries its item in its reference, so the item can be found again from the control
  // alone.
  EXPECT_EQ(GetControlReference(box), SRefCon(spot));
  SetControl32BitValue(box, 1);
  dialog.setPPDFromControl(box, spot, 1);
  EXPECT_STREQ(spot->getValueKeyword(), "ON");
  // One record in total: writing from the control calls the rules once, and the three setCheckbox
  // calls above called them not at all.
  ASSERT_EQ(dialog.updates.size(), 1u);
  EXPECT_EQ(dialog.updates[0].item, spot);
  // A control's value is held to its range, so the maximum is raised before the mixed value 2 is
  // set.
  SetControl32BitMaximum(box, 2);
  SetControl32BitValue(box, 2);  // mixed: nothing written
  EXPECT_FALSE(dialog.setPPDFromCheckBox(box, spot));
  EXPECT_STREQ(spot->getValueKeyword(), "ON");
  // Without an item nothing happens, not even the rules.
  dialog.setPPDFromControl(box, nullptr, 1);
  EXPECT_EQ(dialog.updates.size(), 1u);
}

TEST_F(DialogBase, RadioGroupsWriteTheChoiceTheirButtonCarries) {
  Dialog dialog;
  HuemasterItem* style = Item(kBlkOvpStyleRow);
  Rect r{40, 10, 80, 200};
  ControlRef group = nullptr;
  ASSERT_EQ(CreateRadioGroupControl(dialog.getWindow(), &r, &group), noErr);
  // The first button carries choice 2 and the second carries 0, meaning no choice. Button order
  // and choice differ on purpose, so using the group's value as the choice would fail the test.
  for (SRefCon position : {SRefCon(2), SRefCon(0)}) {
    Rect b{40, 10, 58, 200};
    ControlRef button = nullptr;
    CreateRadioButtonControl(dialog.getWindow(), &b, CFSTR(""), 0, true, &button);
    EmbedControl(button, group);
    SetControlReference(button, position);
  }
  uint32_t before = style->getValue();
  SetControl32BitValue(group, 2);  // the button without a choice
  dialog.setPPDFromRadioGroup(group, style);
  EXPECT_EQ(style->getValue(), before);
  // Group value 1 selects the first button, whose reference is 2, so the item gets choice 2 and
  // not 1.
  SetControl32BitValue(group, 1);
  dialog.setPPDFromRadioGroup(group, style);
  EXPECT_EQ(style->getValue(), 2u);
}

TEST_F(DialogBase, PopupsAndTitlesComeFromTheItem) {
  Dialog dialog;
  HuemasterItem* simulation = Item(kSimulationRow);
  Rect r{10, 10, 30, 200};
  ControlRef popup = nullptr;
  ASSERT_EQ(CreatePopupButtonControl(dialog.getWindow(), &r, CFSTR(""), -12345, false, 0, 0, 0, &popup), noErr);
  dialog.setHuemasterControlData(popup, simulation);
  // Filling the popup sets the menu, the control's maximum and its reference together; with a
  // smaller maximum the later choices could not be selected.
  EXPECT_EQ(CountMenuItems(GetControlPopupMenuHandle(popup)), simulation->itemCount());
  EXPECT_EQ(GetControl32BitMaximum(popup), simulation->itemCount());
  EXPECT_EQ(GetControlReference(popup), SRefCon(simulation));
  dialog.setHuemasterControl(popup, simulation, 3, true);
  EXPECT_EQ(GetControl32BitValue(popup), 3);
  EXPECT_FALSE(IsMenuItemEnabled(GetControlPopupMenuHandle(popup), 1));
  EXPECT_TRUE(IsMenuItemEnabled(GetControlPopupMenuHandle(popup), 3));
  EXPECT_STREQ(simulation->getValueKeyword(), "QDSimulationDEF");  // shown, not written

  Rect t{40, 10, 56, 300};
  ControlRef title = nullptr;
  CreateStaticTextControl(dialog.getWindow(), &t, CFSTR(""), nullptr, &title);
  // The flag decides whether the item's title is followed by a colon.
  dialog.setHuemasterControlTitle(title, simulation, true);
  EXPECT_EQ(StaticText(title), "CMYK Simulation:");
  dialog.setHuemasterControlTitle(title, simulation, false);
  EXPECT_EQ(StaticText(title), "CMYK Simulation");

  char keyword[256] = "untouched";
  // Copies the keyword of choice 3 and returns its length, 9 for "MATCHCOPY". A position past the
  // choices returns 0 and leaves the buffer alone, which the "untouched" filler makes visible.
  EXPECT_EQ(UI_HuemasterDialogBase::getIndKeyword(simulation, keyword, 3), int(std::strlen("MATCHCOPY")));
  EXPECT_STREQ(keyword, "MATCHCOPY");
  std::strcpy(keyword, "untouched");
  EXPECT_EQ(UI_HuemasterDialogBase::getIndKeyword(simulation, keyword, 99), 0);
  EXPECT_STREQ(keyword, "untouched");
  char spelled[256] = {};
  // The search ignores case, and the buffer receives the item's own spelling rather than the one
  // passed in.
  EXPECT_EQ(UI_HuemasterDialogBase::findItemKeyword(simulation, "swop", spelled), 4);
  EXPECT_STREQ(spelled, "SWOP");
}

TEST_F(DialogBase, DiagramPrimitivesNarrowToTheirBands) {
  Dialog dialog;
  WindowRef w = dialog.getWindow();
  // The drawing functions take only a rectangle and paint into the current port, so the port must
  // be this window for its log to record them.
  SetPortWindowPort(w);
  struct Case {
    const char* what;
    void (*draw)(Rect);
    Rect pane;
    Rect painted;  // PaintRect's rectangle, or the polygon's bounding box
  };
  // Lines narrow to a band of 5 and arrows to 15, centred across the pane at full length. A pane
  // 11 wide starting at 10 is inset by (11 - 5) / 2 = 3, giving 13 to 18; one 12 high also gets 3,
  // as the half is dropped. The arrow 25 high is inset by 5, giving 5 to 20.
  const Case cases[] = {
      {"vertical line in 11 pixels", HuemasterDiagram::DrawVerticalLine, {0, 10, 40, 21}, {0, 13, 40, 18}},
      {"vertical line in 5 pixels", HuemasterDiagram::DrawVerticalLine, {0, 10, 40, 15}, {0, 10, 40, 15}},
      {"horizontal line in 12", HuemasterDiagram::DrawHorizontalLine, {10, 0, 22, 50}, {13, 0, 18, 50}},
      {"right arrow 25 high", [](Rect r) { HuemasterDiagram::DrawHorizontalArrow(r, true); }, {0, 0, 25, 60},
       {5, 0, 20, 60}},
      {"down arrow 21 wide", [](Rect r) { HuemasterDiagram::DrawVerticalArrow(r, false); }, {0, 0, 40, 21},
       {0, 3, 40, 18}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Emptied for each case, so the last record belongs to this drawing.
    ScriptedInput::ClearDrawLog(w);
    c.draw(c.pane);
    auto log = ScriptedInput::DrawLog(w);
    ASSERT_FALSE(log.empty());
    const auto& rec = log.back();
    Rect got = rec.rect;
    if (!rec.points.empty()) {
      // Starts as an inside-out rectangle at the limits of the 16-bit coordinates, so the first
      // point replaces all four sides.
      got = Rect{32767, 32767, -32768, -32768};
      for (Point p : rec.points) {
        got.top = std::min(got.top, p.v), got.bottom = std::max(got.bottom, p.v);
        got.left = std::min(got.left, p.h), got.right = std::max(got.right, p.h);
      }
    }
    EXPECT_EQ((std::vector<int>{got.top, got.left, got.bottom, got.right}),
              (std::vector<int>{c.painted.top, c.painted.left, c.painted.bottom, c.painted.right}));
  }
}

TEST_F(DialogBase, ArrowsKeepTheirGapToAControlAndJoinIntoOneBand) {
  ShowPane();
  OpenSheet();
  UI_ExpertColor* sheet = Sheet();
  WindowRef w = SheetWindow();
  ControlRef control = Find(w, kExpertSignature, 201);
  ControlRef arrow = Find(w, kDiagramSignature, 2);
  // The arrow starts at 90, inside the control that ends at 100. Its left edge has to move to 104,
  // a gap of 4; the second call finds the gap already there and returns false.
  Rect c{30, 20, 50, 100}, a{32, 90, 48, 120};
  SetControlBounds(control, &c);
  SetControlBounds(arrow, &a);
  EXPECT_TRUE(sheet->adjustArrowWidth(201, 2));
  EXPECT_EQ(Bounds(arrow).left, 104);
  EXPECT_FALSE(sheet->adjustArrowWidth(201, 2));
  // Panes 12 and 13 as the interface file has them, joined: one band of 15.
  Rect p12 = sheet->controlRects()[12], p13 = sheet->controlRects()[13];
  sheet->joinDialogArrows(12, 13, true, true);
  Rect joined = Bounds(Find(w, kDiagramSignature, 13));
  int height = std::max(p12.bottom, p13.bottom) - std::min(p12.top, p13.top);
  EXPECT_EQ(joined.left, std::min(p12.left, p13.left));
  EXPECT_EQ(joined.right, std::max(p12.right, p13.right));
  // The band is centred in the height the two panes span together: a span of 25, for example,
  // would put it 5 below the top. Pane 13 takes the joined bounds.
  EXPECT_EQ(joined.top, std::min(p12.top, p13.top) + (height - 15) / 2);
  EXPECT_EQ(joined.bottom - joined.top, 15);
  // The join moves the control and not the stored rectangle, so the original layout can still be
  // read afterwards.
  EXPECT_TRUE(EqualRect(&sheet->controlRects()[12], &p12));
}

// The option rules of the Expert Color sheet over the sample printer, from
// the user's picks in its popups: what each pick enables, disables,
// restricts to one choice or forces, and the pane's separations check box.
#include "PaneFixture.h"

using namespace hmui;

namespace {

// One pick in the sheet: the row and the keyword of the choice, not its menu position.
struct Step {
  int row;
  const char* keyword;
};

// One expectation about a row after the picks.
struct Expect {
  int row;
  int enabled;            // -1: not checked
  const char* choice;     // the item's keyword, or null
  int onlyChoice;         // the one menu item left enabled (0: all enabled, -1: not checked)
};

// The picks run in order in a newly opened sheet, and the expectations describe only the state
// after the last one. An empty expect list leaves just the two flags to check.
struct Case {
  const char* what;
  std::vector<Step> picks;
  std::vector<Expect> expect;
  int separationsEnabled;  // -1: not checked
  int customVisible;       // -1: not checked
};

}  // namespace

class SheetRules : public PaneTest {};

TEST_F(SheetRules, PicksEnableRestrictAndForceOtherRows) {
  // Menu items count from 1. In "match copy", FAST is picked first so that the fall back to
  // QDSimSpeedDEF shows, and then item 1 must be the only one open. The overprint cases first turn
  // spot colours off, because spot colours that are on rule separations out by themselves and
  // would hide what the overprint pick does.
  const Case cases[] = {
      {"custom RGB source", {{kRGBOverrideRow, "OTHER"}}, {}, -1, 1},
      {"back from custom", {{kRGBOverrideRow, "OTHER"}, {kRGBOverrideRow, "SRGB"}}, {}, -1, 0},
      {"match copy: speed at its default, alone",
       {{kSimSpeedRow, "FAST"}, {kSimulationRow, "MATCHCOPY"}},
       {{kSimSpeedRow, 1, "QDSimSpeedDEF", 1}}, -1, -1},
      {"simulation again: speed at its default, every choice",
       {{kSimSpeedRow, "BETR"}, {kSimulationRow, "MATCHCOPY"}, {kSimulationRow, "SWOP"}},
       {{kSimSpeedRow, 1, "QDSimSpeedDEF", 0}}, -1, -1},
      {"a further change leaves speed alone",
       {{kSimulationRow, "MATCHCOPY"}, {kSimulationRow, "SWOP"}, {kSimSpeedRow, "S4X4"}, {kSimulationRow, "GRACOL"}},
       {{kSimSpeedRow, 1, "S4X4", 0}}, -1, -1},
      {"quick simulation: paper white off and disabled", {{kSimSpeedRow, "FAST"}}, {{kPaperSimRow, 0, "OFF", -1}}, -1, -1},
      {"full output GCR: paper white enabled", {{kSimSpeedRow, "S4X4"}}, {{kPaperSimRow, 1, nullptr, -1}}, -1, -1},
      {"rich black: overprint control off, alone", {{kPureBlackRow, "BLACKRICHON"}},
       {{kBlkOvpCtrlRow, -1, "OFF", 2}}, -1, -1},
      {"normal black again: every overprint choice",
       {{kPureBlackRow, "BLACKRICHON"}, {kPureBlackRow, "OFF"}}, {{kBlkOvpCtrlRow, -1, nullptr, 0}}, -1, -1},
      {"overprint off: style disabled, separations allowed",
       {{kSpotColorsRow, "OFF"}, {kBlkOverprintRow, "OFF"}}, {{kBlkOvpStyleRow, 0, nullptr, -1}}, 1, -1},
      {"overprint on: style enabled, separations not",
       {{kSpotColorsRow, "OFF"}, {kBlkOverprintRow, "ON"}}, {{kBlkOvpStyleRow, 1, nullptr, -1}}, 0, -1},
      {"spot colours on rule separations out", {{kSpotColorsRow, "OFF"}, {kSpotColorsRow, "ON"}}, {}, 0, -1},
      {"spot colours off allow them", {{kSpotColorsRow, "OFF"}}, {}, 1, -1},
      {"RGB separation simulated: gray as black disabled", {{kRGBSepRow, "SEPSIM"}},
       {{kKOnlyGrayRGBRow, 0, "OFF", -1}}, -1, -1},
      {"RGB separation to output: gray as black enabled", {{kRGBSepRow, "SEPSIM"}, {kRGBSepRow, "SEPOUT"}},
       {{kKOnlyGrayRGBRow, 1, nullptr, -1}}, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own host pane, model and sheet, since the rules change rows other than
    // the one picked and those changes would carry over into the next case.
    NewHostPane();
    Build();
    ShowPane();
    OpenSheet();
    for (const Step& p : c.picks) PickInSheet(p.row, p.keyword);
    // The message is built only when the expectation fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(ScriptedInput::Failures().empty()) << ScriptedInput::Failures().front();
    for (const Expect& e : c.expect) {
      SCOPED_TRACE(e.row);
      ControlRef control = RowControl(e.row);
      ASSERT_NE(control, nullptr);
      // Any negative number skips the check. Otherwise 1 means enabled and 0 means disabled.
      if (e.enabled >= 0) {
        EXPECT_EQ(IsControlEnabled(control), e.enabled == 1);
      }
      if (e.choice) {
        EXPECT_EQ(Choice(e.row), e.choice);
      }
      if (e.onlyChoice > 0) {
        // The whole list is compared, so a second item left enabled fails just as a wrong one
        // does.
        EXPECT_EQ(EnabledChoices(e.row), std::vector<int>{e.onlyChoice});
      }
      if (e.onlyChoice == 0) {
        // Zero asks for no restriction: the number of enabled choices must equal the number of
        // items in the row's own menu.
        EXPECT_EQ(EnabledChoices(e.row).size(), size_t(CountMenuItems(GetControlPopupMenuHandle(control))));
      }
    }
    if (c.separationsEnabled >= 0) {
      EXPECT_EQ(IsControlEnabled(CheckBox("Combine Separations")), c.separationsEnabled == 1);
    }
    if (c.customVisible >= 0) {
      EXPECT_EQ(IsControlVisible(Find(SheetWindow(), FourCC("cust"), 0)), c.customVisible == 1);
    }
    // Without this, a failure recorded in one case would be reported again under the names of all
    // later cases.
    ScriptedInput::ClearFailures();
    Finish();
  }
}

// Follows the three custom rows through one switch to "OTHER" and back, then the flag that tells
// whether there is an RGB source at all.
TEST_F(SheetRules, CustomSourceEnablesTheCustomRowsAnyOtherPutsThemBackToTheirDefaults) {
  Build();
  ShowPane();
  OpenSheet();
  PickInSheet(kRGBOverrideRow, "OTHER");
  for (int row : {kRGBOtherGammaRow, kRGBOtherWtPtRow, kRGBOtherPhosRow}) EXPECT_TRUE(Item(row)->featureIsEnabled());
  // Two of the rows get choices of their own, so that leaving "OTHER" has something to undo. The
  // white point row is left as it was.
  Pick(kRGBOtherGammaRow, "G18");
  Pick(kRGBOtherPhosRow, "P22");
  PickInSheet(kRGBOverrideRow, "EBU");
  for (int row : {kRGBOtherGammaRow, kRGBOtherWtPtRow, kRGBOtherPhosRow}) {
    EXPECT_FALSE(Item(row)->featureIsEnabled()) << row;
    // Disabling a row is not enough: a custom value left behind would stay in the model although
    // the user could no longer see or change it.
    EXPECT_EQ(Item(row)->getValue(), Item(row)->getDefaultValue()) << row;
  }
  PickInSheet(kRGBOverrideRow, "NONE");
  // The flag follows the current pick in both directions: "NONE" sets it and "SRGB" clears it
  // again.
  EXPECT_TRUE(Sheet()->flags().noRGBSource);
  PickInSheet(kRGBOverrideRow, "SRGB");
  EXPECT_FALSE(Sheet()->flags().noRGBSource);
}

TEST_F(SheetRules, SeparationsOnAtOpenLimitsSpotColoursAndOverprintControl) {
  Build();
  ShowPane();
  ControlRef separations = CheckBox("Combine Separations");
  // The check box is found by its title, and the lambda, called on the spot, turns it into the
  // control number that the click needs.
  ScriptedInput::Click(window, FourCC("Cntl"), [&] {
    ControlID id{0, 0};
    GetControlID(separations, &id);
    return id.id;
  }());
  ScriptedInput::Pump();
  // The option has to be on before the sheet opens, because the limits checked below are those
  // applied at opening and not by a later pick.
  ASSERT_TRUE(OptionOn("*QDSeparations"));
  OpenSheet();
  // Spot colours: only the default and "ON" (the same choice here); overprint
  // control at its default, alone.
  EXPECT_EQ(EnabledChoices(kSpotColorsRow), std::vector<int>{Position(kSpotColorsRow, "ON")});
  // Separations hold this row at its default, unlike the rich black rule, which forces it to
  // "OFF".
  EXPECT_EQ(Choice(kBlkOvpCtrlRow), "QDBlkOvpCtrlDEF");
  EXPECT_EQ(EnabledChoices(kBlkOvpCtrlRow), std::vector<int>{Position(kBlkOvpCtrlRow, "QDBlkOvpCtrlDEF")});
}

TEST_F(SheetRules, ForcingOffARowWithoutAnOffChoiceLeavesIt) {
  Build();
  ShowPane();
  OpenSheet();
  PickInSheet(kSimulationRow, "SWOP");
  // Counted before the call, so that the test can show that no choice was disabled along the way.
  size_t all = EnabledChoices(kSimulationRow).size();
  Sheet()->enableOffValue(kSimulationRow);
  EXPECT_EQ(Choice(kSimulationRow), "SWOP");
  // The item and its popup are checked separately, since one could change without the other.
  // Position and the control's value use the same numbering.
  EXPECT_EQ(GetControl32BitValue(RowControl(kSimulationRow)), Position(kSimulationRow, "SWOP"));
  EXPECT_EQ(EnabledChoices(kSimulationRow).size(), all);
  // A row with one is forced to it.
  Sheet()->enableOffValue(kBlkOvpCtrlRow);
  EXPECT_EQ(Choice(kBlkOvpCtrlRow), "OFF");
  EXPECT_EQ(EnabledChoices(kBlkOvpCtrlRow), std::vector<int>{Position(kBlkOvpCtrlRow, "OFF")});
}

// The Expert Color sheet's buttons and life: Defaults, OK, Cancel restoring
// every item, the output-profile choice of the media, the window it opens,
// and what a reset of its list or the end of its window leaves behind.
#include <fstream>
#include <sstream>

#include "HuemasterErrors.h"
#include "PaneFixture.h"

using namespace hmui;

// Both helpers walk the same list from its first item to its last, so their results match index by
// index and can be compared as whole vectors. They read the model and not the popups, which makes
// them usable while no sheet is open.
class ExpertSheet : public PaneTest {
 protected:
  std::vector<uint32_t> Values() {
    std::vector<uint32_t> out;
    for (HuemasterItem* i = data->GetExpertColorFeaturesList()->firstItem(); i; i = i->nextItem())
      out.push_back(i->getValue());
    return out;
  }
  std::vector<uint32_t> Defaults() {
    std::vector<uint32_t> out;
    for (HuemasterItem* i = data->GetExpertColorFeaturesList()->firstItem(); i; i = i->nextItem())
      out.push_back(i->getDefaultValue());
    return out;
  }
};

TEST_F(ExpertSheet, CancelPutsBackEveryItemAndShowsItOkKeepsTheChanges) {
  Build();
  ShowPane();
  Pick(kColorRendDictRow, "PHOTOGRAPHIC");  // changed before the sheet opens: part of the snapshot
  OpenSheet();
  // Taken with the sheet open but before its picks, so it includes the PHOTOGRAPHIC choice that
  // Cancel has to keep.
  std::vector<uint32_t> before = Values();
  PickInSheet(kSimulationRow, "FOGRA39");
  PickInSheet(kPureBlackRow, "BLACKNORMAL");
  PickInSheet(kProofProfileRow, "ISOCOATED");
  // Guards the test itself: if the picks had changed nothing, the comparison after Cancel would
  // pass without proving anything.
  ASSERT_NE(Values(), before);
  ScriptedInput::PressButton(SheetWindow(), kHICommandCancel);
  ScriptedInput::Pump();
  EXPECT_EQ(Values(), before);
  EXPECT_EQ(Choice(kColorRendDictRow), "PHOTOGRAPHIC");
  EXPECT_EQ(SheetWindow(), nullptr);  // the window goes with the sheet's end
  // These two belong to the class and not to one sheet, so they would outlive the window and point
  // at a control that is gone.
  EXPECT_EQ(UI_ExpertColor::LastControl(), nullptr);
  EXPECT_EQ(UI_ExpertColor::LastItem(), nullptr);

  OpenSheet();
  // The popups show the restored values.
  EXPECT_EQ(GetControl32BitValue(RowControl(kSimulationRow)), Position(kSimulationRow, "QDSimulationDEF"));
  EXPECT_EQ(GetControl32BitValue(RowControl(kColorRendDictRow)), Position(kColorRendDictRow, "PHOTOGRAPHIC"));
  // The same route with the other button: after OK the pick must survive the end of the window.
  PickInSheet(kSimulationRow, "GRACOL");
  ScriptedInput::PressButton(SheetWindow(), kHICommandOK);
  ScriptedInput::Pump();
  EXPECT_EQ(Choice(kSimulationRow), "GRACOL");
  EXPECT_EQ(SheetWindow(), nullptr);
  EXPECT_TRUE(ScriptedInput::Failures().empty());
}

// Checks two ways to the defaults: the sheet's own button, with popups to bring up to date, and a
// colour-mode button in the pane while the sheet is closed.
TEST_F(ExpertSheet, DefaultsSetsEveryRowToItsDefaultAndTheColourModeDoesTheSameWithoutAWindow) {
  Build();
  ShowPane();
  OpenSheet();
  PickInSheet(kSimulationRow, "SWOP");
  PickInSheet(kSpotColorsRow, "OFF");
  PickInSheet(kBlkOverprintRow, "ON");
  ScriptedInput::Click(SheetWindow(), FourCC("defs"), 0);
  ScriptedInput::Pump();
  // Compares all items, so rows that the rules changed as a side effect of the three picks must be
  // back as well.
  EXPECT_EQ(Values(), Defaults());
  EXPECT_EQ(GetControl32BitValue(RowControl(kSimulationRow)), Position(kSimulationRow, "QDSimulationDEF"));
  EXPECT_EQ(Title(Find(SheetWindow(), FourCC("defs"), 0)), "Defaults");
  // In PPD mode the Update button stays hidden.
  EXPECT_FALSE(IsControlVisible(Find(SheetWindow(), FourCC("upda"), 0)));
  ScriptedInput::PressButton(SheetWindow(), kHICommandOK);
  ScriptedInput::Pump();

  Pick(kSimulationRow, "SWOP");
  // Button 301 is already the checked one after this build, so choosing the current mode again
  // must also reset the rows.
  ScriptedInput::Click(window, FourCC("sRd1"), 301);
  ScriptedInput::Pump();
  EXPECT_EQ(Values(), Defaults());
}

TEST_F(ExpertSheet, OutputProfileListsOnlyRealProfilesBehindTheMediaChoice) {
  Build();
  ShowPane();
  OpenSheet();
  ControlRef group = Find(SheetWindow(), FourCC("mdpr"), 100);
  ASSERT_NE(group, nullptr);
  EXPECT_TRUE(IsControlVisible(group));
  // "DEFAULT_MEDIA" is choice 1 and "QDOutProfileDEF" choice 2 of the sample.
  ControlRef first = nullptr, second = nullptr;
  GetIndexedSubControl(group, 1, &first);
  GetIndexedSubControl(group, 2, &second);
  EXPECT_EQ(Title(first), "Use Media Defined Profile");
  EXPECT_EQ(Title(second), "Use Server's Default");
  EXPECT_EQ(GetControl32BitValue(group), 2);  // the item's default
  ControlRef popup = RowControl(kOutProfileRow);
  EXPECT_FALSE(IsControlEnabled(popup));
  // The two choices that have buttons of their own are left out of the menu, so menu item n is
  // choice n + 2: item 1 is choice 3, "PLAIN", and item 2 is choice 4, "COATED".
  EXPECT_EQ(CountMenuItems(GetControlPopupMenuHandle(popup)), 3);

  ControlID use{FourCC("mdpr"), 3};
  ScriptedInput::Click(SheetWindow(), use);
  ScriptedInput::Pump();
  EXPECT_TRUE(IsControlEnabled(popup));
  // The third button stands for no choice of its own, so pressing it takes the first profile of
  // the menu.
  EXPECT_EQ(Choice(kOutProfileRow), "PLAIN");
  // Menu item 2 is the fourth choice.
  ScriptedInput::PickPopupItem(SheetWindow(), ControlID{kExpertSignature, 200 + kOutProfileRow}, 2);
  ScriptedInput::Pump();
  EXPECT_EQ(Item(kOutProfileRow)->getValue(), 4u);
  EXPECT_EQ(Choice(kOutProfileRow), "COATED");
  ControlID media{FourCC("mdpr"), 1};
  ScriptedInput::Click(SheetWindow(), media);
  ScriptedInput::Pump();
  // Going back to a button choice replaces the profile in the model as well as disabling the
  // popup.
  EXPECT_EQ(Choice(kOutProfileRow), "DEFAULT_MEDIA");
  EXPECT_FALSE(IsControlEnabled(popup));
  EXPECT_TRUE(ScriptedInput::Failures().empty());
}

TEST_F(ExpertSheet, ShowWaitsForTheNextListAfterAResetAndASheetWithoutItemsStaysClosed) {
  Build();
  ShowPane();
  Sheet()->resetExpertColorItemsList();
  Sheet()->show();
  // After the reset the sheet has no list to show, so show must return without opening a window.
  EXPECT_EQ(SheetWindow(), nullptr);
  // Zero means success. From here on show works again with the new list.
  EXPECT_EQ(Sheet()->setExpertColorFeatures(data->GetExpertColorFeatures()), 0u);
  Sheet()->show();
  EXPECT_NE(SheetWindow(), nullptr);
  ScriptedInput::PressButton(SheetWindow(), kHICommandCancel);
  ScriptedInput::Pump();

  // A list without items: 6, and show does nothing.
  HuemasterPPDItemList empty(nullptr, false, nullptr);
  EXPECT_EQ(Sheet()->setExpertColorItemsList(&empty), uint32_t(kHuemasterNotSupportedErr));
  Sheet()->show();
  EXPECT_EQ(SheetWindow(), nullptr);
  // The list is local to this test, while the sheet lives on in the fixture's pane. Taking the
  // list away here keeps the sheet from holding a pointer to a destroyed object.
  Sheet()->setExpertColorItemsList(nullptr);
}

// Does by hand what Build does in the other tests, because the document has to come from an edited
// copy of the sample.
TEST_F(ExpertSheet, APrinterMarkedCTPOpensItsOwnWindow) {
  // The sample printer with the special option that names the CTP layout.
  std::ifstream in(SamplePath(hmtest::kSamplePrinter));
  std::stringstream text;
  text << in.rdbuf();
  std::string ppd = text.str();
  size_t at = ppd.find("*%QDXSpecialOption *DeviceLink");
  // Must stop the test: insert throws when given npos as its position.
  ASSERT_NE(at, std::string::npos);
  ppd.insert(at, "*%QDXSpecialOption *HueMaster: CTP\n");
  std::string path = std::string(std::getenv("HOME")) + "/VyrelHM550CTP.ppd";
  // The unnamed stream is closed at the end of this statement, so the whole text is on disk before
  // the document reads it.
  std::ofstream(path) << ppd;
  document = nullptr;
  {
    CFURLRef url = CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(path.c_str()),
                                                           CFIndex(path.size()), false);
    document = std::make_unique<QDXPPD>(url, 3, nullptr);
    CFRelease(url);
  }
  ASSERT_TRUE(document->IsValidPPD());
  data = Model(document.get());
  // The pane is made only once the model's list is there, so that the sheet can open straight
  // away.
  WaitForList();
  pane = std::make_unique<UI_Panel>(nib, hostPane, data.get());
  ShowPane();
  OpenSheet();
  EXPECT_EQ(Text(QDXGetWindowNibName(SheetWindow())), "HuemasterUICTP");
  CFStringRef title = nullptr;
  CopyWindowTitleAsCFString(SheetWindow(), &title);
  EXPECT_EQ(Text(title), "Expert Color");
  // The title stays null if the copy fails, and CFRelease must not be given null.
  if (title) CFRelease(title);
}

TEST_F(ExpertSheet, RowsSetByPositionOrKeywordRunTheRulesAsAPickWould) {
  Build();
  ShowPane();
  // A sheet of its own over the same list, without a window.
  UI_ExpertColor own(data->GetExpertColorFeaturesList(), window);
  EXPECT_TRUE(own.featuresSet());
  // The lower-case spelling must find BLACKRICHON, so keywords are matched without regard to case.
  EXPECT_TRUE(own.setUIControlByKeyword(kPureBlackRow, "blackrichon"));
  EXPECT_EQ(Choice(kPureBlackRow), "BLACKRICHON");
  EXPECT_EQ(Choice(kBlkOvpCtrlRow), "OFF");  // the rule ran
  EXPECT_TRUE(own.setUIControl(kSimulationRow, Position(kSimulationRow, "SWOP")));
  EXPECT_EQ(Choice(kSimulationRow), "SWOP");
  // An unknown keyword and a row number outside the sheet are both refused with false, and the
  // test goes on with the same sheet afterwards.
  EXPECT_FALSE(own.setUIControlByKeyword(kSimulationRow, "NOSUCH"));
  EXPECT_FALSE(own.setUIControl(kRGBOtherPhosRow + 100, 1));
  EXPECT_TRUE(own.setValuesFromItemList());
  // Simulation is back at the value it had when this sheet was made, so the "SWOP" set above is
  // undone.
  EXPECT_EQ(Choice(kSimulationRow), "QDSimulationDEF");
}

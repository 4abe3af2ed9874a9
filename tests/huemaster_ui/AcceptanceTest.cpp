// The pane's option popups and colour-mode commands, the two-way hit, and
// the sheet's helpers that restrict rows and bind speed buttons; a sheet
// handed a list without one of its rows clears that row's controls.
#include <string>

#include "PPDXPopupControl.h"
#include "PaneFixture.h"
#include "UI_HuemasterControls.h"
#include "UI_IPAddressPanel.h"

using namespace hmui;

namespace {

// The caller owns the returned document. The URL follows the Core Foundation create rule, so it is
// released here once the document is built; creation can give null, and CFRelease must not be
// handed null.
std::unique_ptr<QDXPPD> LoadFixture(const char* name) {
  std::string path = std::string(QDX_TEST_DIR) + "/fixtures/" + name;
  CFURLRef url = CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(path.c_str()),
                                                         CFIndex(path.size()), false);
  auto doc = std::make_unique<QDXPPD>(url, 3, nullptr);
  if (url) CFRelease(url);
  return doc;
}

// Walks the slot IDs from the base plus 1 up to the number of slots and gives the first control
// whose command matches. A slot with no control, or whose command cannot be read, is passed over,
// and null means that no slot carries the command.
ControlRef PaneControlWithCommand(WindowRef window, UInt32 command) {
  for (SInt32 id = kHuemasterPopupBase + 1; id <= kHuemasterPopupBase + kHuemasterPaneSlots; ++id) {
    ControlRef c = Find(window, kHuemasterControlSignature, id);
    UInt32 cmd = 0;
    if (c && GetControlCommandID(c, &cmd) == noErr && cmd == command) return c;
  }
  return nullptr;
}

}  // namespace

class Acceptance : public PaneTest {};

TEST_F(Acceptance, OptionPopupsAreFilledFromTheModelOrDisabledWithoutIt) {
  // Member pointers let one loop drive all four options: run `setup`, compare the popup `field`
  // returns with the one found in the window, then check it against the model through `option` and
  // `value`. A null from `option` means the model lacks that option.
  struct Case {
    const char* what;
    UInt32 command;
    void (UI_Panel::*setup)();
    ControlRef (UI_Panel::*field)() const;
    PPDXPopupControl* (HuemasterData::*option)() const;
    long (HuemasterData::*value)() const;
  };
  const Case cases[] = {
      {"brightness", FourCC("Brit"), &UI_Panel::SetupBrightness, &UI_Panel::getBrightnessPopup,
       &HuemasterData::GetBrightnessPPDControl, &HuemasterData::GetBrightNess},
      {"image smoothing", FourCC("Smth"), &UI_Panel::SetupImageSmoothing, &UI_Panel::getImageSmoothingPopup,
       &HuemasterData::GetImageSmoothingPPDControl, &HuemasterData::GetImageSmoothing},
      {"colour substitution", FourCC("Subs"), &UI_Panel::SetupSubstColor, &UI_Panel::getSubstColorPopup,
       &HuemasterData::GetColorSubstPPDControl, &HuemasterData::GetSubstColor},
      {"separations", FourCC("CSep"), &UI_Panel::SetupColorSeparation, &UI_Panel::getSeparationPopup,
       &HuemasterData::GetColorSeparationPPDControl, &HuemasterData::GetSeparation},
  };
  // The sample has the three popups; the other printer's pane popups carry
  // commands of options its model lacks.
  int filled = 0, blanked = 0;
  // Two printers are needed to reach both outcomes below. Each turn gets its own host pane and
  // ends with Finish, so the second printer does not meet the first one's controls.
  for (const char* printer : {hmtest::kSamplePrinter, "ppd/HueEightPaneOptions.ppd"}) {
    SCOPED_TRACE(printer);
    NewHostPane();
    Build(printer);
    ShowPane();
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      ControlRef popup = PaneControlWithCommand(window, c.command);
      if (popup) {
        // A title of the pane's own binding, to see it replaced.
        SetControlTitleWithCFString(popup, CFSTR("before"));
        // Enabled beforehand, so a disabled popup after the setup call can only be the work of
        // that call.
        EnableControl(popup);
      }
      (pane.get()->*c.setup)();
      // Compared before the null check on purpose: when the window has no popup for the command,
      // the pane's field must be null too.
      EXPECT_EQ((pane.get()->*c.field)(), popup);
      if (!popup) continue;
      if (PPDXPopupControl* option = (data.get()->*c.option)()) {
        ++filled;
        // The expected title is the option's own name with a colon and a space, so an option named
        // Brightness reads "Brightness: ".
        EXPECT_EQ(Title(popup), std::string(option->UserName()) + ": ");
        EXPECT_TRUE(IsControlEnabled(popup));
        EXPECT_EQ(GetControl32BitMaximum(popup), option->ItemCount());
        EXPECT_EQ(GetControl32BitValue(popup), (data.get()->*c.value)());
      } else {
        ++blanked;
        EXPECT_EQ(Title(popup), "");
        EXPECT_FALSE(IsControlEnabled(popup));
      }
    }
    Finish();
  }
  // Popups missing from the window are skipped, so without these counts the loop could pass having
  // checked nothing.
  EXPECT_GT(filled, 0);
  EXPECT_GT(blanked, 0);
}

TEST_F(Acceptance, ColourModeButtonsCarryTheirCommandsAndTheStoredModeCanBeShownAgain) {
  Build();
  ShowPane();
  struct Case {
    SInt32 id;
    UInt32 command;
    int mode;
  };
  // Standard comes last so that radio 301 is the one lit when the loop ends; the checks after the
  // loop start from that state.
  const Case cases[] = {{303, FourCC("GryR"), 3}, {302, FourCC("ExpR"), 2}, {301, FourCC("StdR"), 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ControlRef radio = Find(window, FourCC("sRd1"), c.id);
    ASSERT_NE(radio, nullptr);
    UInt32 cmd = 0;
    ASSERT_EQ(GetControlCommandID(radio, &cmd), noErr);
    EXPECT_EQ(cmd, c.command);
    HICommand command{};
    command.commandID = cmd;
    // The handler does its work and still answers eventNotHandledErr, which lets the event travel
    // on to other handlers. The effect therefore has to be read from the mode and the radio, not
    // from the result.
    EXPECT_EQ(UI_Panel::ProcessCommandEvent(command, pane.get()), eventNotHandledErr);
    EXPECT_EQ(ColorModeValue(), c.mode);
    EXPECT_EQ(GetControl32BitValue(radio), 1);
  }
  // The model's stored mode changed behind the radios: shown again on request.
  data->SetColorModeValue(CFSTR("Grayscale"), HuemasterData::kColorModeGrayscale);
  // Writing the mode to the model does not move the radios: 301 stays lit although the model now
  // says 3, until DoSetColorModeEvent brings them into step.
  EXPECT_EQ(GetControl32BitValue(Find(window, FourCC("sRd1"), 301)), 1);
  pane->DoSetColorModeEvent();
  EXPECT_EQ(GetControl32BitValue(Find(window, FourCC("sRd1"), 303)), 1);
  EXPECT_EQ(GetControl32BitValue(Find(window, FourCC("sRd1"), 301)), 0);
  EXPECT_EQ(ColorModeValue(), 3);
}

TEST_F(Acceptance, ATwoWayHitStoresThePanelsStateAlsoWhileAFetchHoldsTheList) {
  // Made before the pane, because its constructor puts the server's port and the answer time-out
  // of 400 into the environment. The delay of 300 used below stays under that figure.
  hmtest::ColorServer server;
  ListPrinter("127.0.0.1", true);
  Build();
  ShowPane();
  ASSERT_TRUE(pane->BIDIEnabled());
  // The next fetch waits on the server, so the list stays away meanwhile.
  server.server->SetDelayCall("CLDF_openSession", 300);
  pane->SettingsChanged();
  // The precondition of the test: a null list shows that the fetch is still under way when the hit
  // arrives.
  ASSERT_EQ(data->GetExpertColorFeaturesList(), nullptr);
  // The state is set on the panel itself. The control made next only lends its ID to the hit and
  // is not the panel's own check box.
  pane->getIPAddressPanel()->setCheckBoxState(false);
  Rect place{0, 0, 10, 10};
  ControlRef hit = nullptr;
  ASSERT_EQ(CreateCheckBoxControl(window, &place, CFSTR(""), 0, false, &hit), noErr);
  ControlID id{FourCC("IPcb"), 0};
  SetControlID(hit, &id);
  EXPECT_EQ(UI_Panel::ProcessControlHit(hit, pane.get()), eventNotHandledErr);
  {
    // Constructed after the hit, so that it looks up what the hit stored, and gone again before
    // the fetch is allowed to settle.
    QDXVantrelPrinterPList stored;
    EXPECT_FALSE(stored.getIPEnabled(CFSTR("Vyrel HM550")));
  }
  // The delay is lifted before settling, so that later sessions are not held up as well.
  server.server->SetDelayCall("CLDF_openSession", 0);
  EXPECT_TRUE(Settle());
}

TEST_F(Acceptance, SheetHelpersRestrictARowToTheNamedChoices) {
  Build();
  ShowPane();
  OpenSheet();
  // One named choice: forced and alone; an unknown one leaves the row.
  Sheet()->enableSpecificValue(kSimulationRow, "SWOP");
  EXPECT_EQ(Choice(kSimulationRow), "SWOP");
  EXPECT_EQ(EnabledChoices(kSimulationRow), std::vector<int>{Position(kSimulationRow, "SWOP")});
  // Needed between the two calls: SWOP was left as the only enabled choice, and the full count
  // expected below would fail even if the unknown name changed nothing. The selection itself stays
  // on SWOP.
  Sheet()->enableAllItems(kSimulationRow);
  Sheet()->enableSpecificValue(kSimulationRow, "NOSUCH");
  EXPECT_EQ(Choice(kSimulationRow), "SWOP");
  EXPECT_EQ(EnabledChoices(kSimulationRow).size(), size_t(CountMenuItems(GetControlPopupMenuHandle(RowControl(kSimulationRow)))));

  struct Case {
    const char* what;
    const char* start;
    std::initializer_list<const char*> keywords;
    int found;
    const char* after;
    std::vector<const char*> enabled;  // empty: every choice
  };
  const Case cases[] = {
      {"current not allowed: moves to the first", "QDSimSpeedDEF", {"FAST", "S4X4"}, 2, "FAST", {"FAST", "S4X4"}},
      {"current allowed: stays", "S4X4", {"FAST", "S4X4"}, 2, "S4X4", {"FAST", "S4X4"}},
      {"unknown names: row left alone", "BETR", {"NOSUCH"}, 0, "BETR", {}},
  };
  // In the first case the row starts at QDSimSpeedDEF, which is not among FAST and S4X4, so the
  // selection moves to FAST and the call returns 2, the number of names found. In the last case
  // nothing is found, so it returns 0 and BETR stays.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Lifts the restriction left by the case before; otherwise the starting choice might be
    // disabled when it is picked.
    Sheet()->enableAllItems(kSimSpeedRow);
    PickInSheet(kSimSpeedRow, c.start);
    EXPECT_EQ(Sheet()->enableSpecificValues(kSimSpeedRow, c.keywords), c.found);
    EXPECT_EQ(Choice(kSimSpeedRow), c.after);
    std::vector<int> expected;
    for (const char* k : c.enabled) expected.push_back(Position(kSimSpeedRow, k));
    // Menu items count from 1, so an unrestricted row is 1 up to the item count. The vectors are
    // compared in order, so the names in `enabled` must follow the order in which EnabledChoices
    // reports them.
    if (c.enabled.size() == 0)
      for (int i = 1; i <= CountMenuItems(GetControlPopupMenuHandle(RowControl(kSimSpeedRow))); ++i)
        expected.push_back(i);
    EXPECT_EQ(EnabledChoices(kSimSpeedRow), expected);
  }

  // Default and off: both stay enabled, the item is not written.
  PickInSheet(kBlkOvpCtrlRow, "TEXTONLY");
  Sheet()->enableDefaultandOffValue(kBlkOvpCtrlRow);
  // TEXTONLY remains the current choice although it is no longer enabled. This differs from
  // enableSpecificValues, which moves the selection to an allowed choice.
  EXPECT_EQ(Choice(kBlkOvpCtrlRow), "TEXTONLY");
  EXPECT_EQ(EnabledChoices(kBlkOvpCtrlRow),
            (std::vector<int>{Position(kBlkOvpCtrlRow, "QDBlkOvpCtrlDEF"), Position(kBlkOvpCtrlRow, "OFF")}));
  ScriptedInput::PressButton(SheetWindow(), kHICommandOK);
  ScriptedInput::Pump();
}

TEST_F(Acceptance, SpeedButtonsStandForTheirChoicesAndWriteTheSelectedOne) {
  Build();
  ShowPane();
  OpenSheet();
  WindowRef w = SheetWindow();
  Rect place{0, 0, 60, 100};
  ControlRef group = nullptr;
  ASSERT_EQ(CreateRadioGroupControl(w, &place, &group), noErr);
  // The buttons are embedded in the group one by one, at tops 0, 20 and 40. The group's value is
  // the number of the selected button, counted from 1.
  for (int i = 0; i < 3; ++i) {
    Rect b{SInt16(20 * i), 0, SInt16(20 * i + 18), 100};
    ControlRef button = nullptr;
    ASSERT_EQ(CreateRadioButtonControl(w, &b, CFSTR(""), 0, false, &button), noErr);
    EmbedControl(button, group);
  }
  auto button = [group](UInt16 i) {
    ControlRef b = nullptr;
    GetIndexedSubControl(group, i, &b);
    return b;
  };
  HuemasterItem* speed = Item(kSimSpeedRow);
  // Picked before the buttons are initialized, because the group takes its first selection from
  // the item: BETR belongs to button 2, hence the value 2 checked below.
  Pick(kSimSpeedRow, "BETR");
  Sheet()->InitializeBidiCMYKSimSpeed(speed, group);
  struct Expect {
    UInt16 button;
    const char* keyword;
    const char* title;
  };
  const Expect expected[] = {{1, "S4X4", "Full (Output GCR)"}, {2, "BETR", "Full (Source GCR)"}, {3, "FAST", "Quick"}};
  for (const Expect& e : expected) {
    SCOPED_TRACE(e.keyword);
    // Each button's reference holds the menu position of its choice, which ties the fixed button
    // order to whatever order the row's menu has.
    EXPECT_EQ(GetControlReference(button(e.button)), Position(kSimSpeedRow, e.keyword));
    EXPECT_EQ(Title(button(e.button)), e.title);
    EXPECT_TRUE(IsControlVisible(button(e.button)));
  }
  EXPECT_EQ(GetControl32BitValue(group), 2);

  // Selecting button 3 in the group is only half of the change; the item becomes FAST when
  // setBidiCMYKSimulationtion carries the selection over.
  SetControl32BitValue(group, 3);
  Sheet()->setBidiCMYKSimulationtion(speed, group);
  EXPECT_EQ(Choice(kSimSpeedRow), "FAST");

  // An item with none of the speeds: no button is offered.
  Sheet()->InitializeBidiCMYKSimSpeed(Item(kRGBSepRow), group);
  for (UInt16 i = 1; i <= 3; ++i) EXPECT_FALSE(IsControlVisible(button(i))) << i;
  ScriptedInput::PressButton(SheetWindow(), kHICommandOK);
  ScriptedInput::Pump();
}

TEST_F(Acceptance, AListWithoutARowClearsThatRowsControlsEvenPastARowTheWindowLacks) {
  Build();
  ShowPane();
  OpenSheet();
  ControlRef gray = RowControl(kKOnlyGrayCMYKRow);
  ASSERT_NE(gray, nullptr);
  // The row's control keeps a plain pointer to its item as its reference. Checking it first makes
  // the zero expected later a real change.
  ASSERT_EQ(GetControlReference(gray), SRefCon(Item(kKOnlyGrayCMYKRow)));
  // Kept so that the sheet can be given its own list back before the second model goes away.
  HuemasterPPDItemList* own = data->GetExpertColorFeaturesList();

  auto other = LoadFixture("NoCMYKGrayAsBlack.ppd");
  ASSERT_TRUE(other->IsValidPPD());
  auto otherData = Model(other.get());
  ASSERT_TRUE(otherData->Valid());
  // Comes before the list is asked for, since the list is null while a build is running.
  otherData->GetExpertColorFeatures()->cancelExpertColorFeaturesAsync();
  HuemasterPPDItemList* list = otherData->GetExpertColorFeaturesList();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->findByKeyword(gHuemasterKeywords[kKOnlyGrayCMYKRow]), nullptr);

  EXPECT_EQ(Sheet()->setExpertColorItemsList(list), 0u);
  // Nothing of the first list stays bound to the row the new list lacks.
  EXPECT_EQ(GetControlReference(gray), 0);
  EXPECT_FALSE(IsControlVisible(gray));
  // A second control of the same row, numbered 100 above it, must drop its reference as well.
  EXPECT_EQ(GetControlReference(Find(SheetWindow(), kExpertSignature, 100 + kKOnlyGrayCMYKRow)), 0);
  // Rows the new list has are bound to its items.
  EXPECT_EQ(GetControlReference(RowControl(kKOnlyGrayRGBRow)),
            SRefCon(list->findByKeyword(gHuemasterKeywords[kKOnlyGrayRGBRow])));

  // Must come before otherData is reset: until then the sheet's controls point at items of the
  // other model's list and would be left dangling.
  EXPECT_EQ(Sheet()->setExpertColorItemsList(own), 0u);
  ScriptedInput::PressButton(SheetWindow(), kHICommandOK);
  ScriptedInput::Pump();
  // The model was built on the document's raw pointer, so it is destroyed before the document.
  otherData.reset();
  other.reset();
}

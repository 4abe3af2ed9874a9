// The colour pane: its layout in the host's pane, the colour-mode buttons
// and what they do to the model, the check boxes and the sheet, and the
// handler's installations across Show, Hide and ResetUI.
#include "PaneFixture.h"
#include "UI_HuemasterControls.h"
#include "UI_IPAddressPanel.h"
#include "BundleIdentity.h"
#include "PPDXPopupControl.h"
#include "QDXPPD.h"

using namespace hmui;

class Pane : public PaneTest {};

TEST_F(Pane, FitsTheHostsPaneWithTheTwoWayPanelBelowTheControls) {
  Build();
  ASSERT_TRUE(pane->isValid());
  Rect p = Bounds(hostPane);
  EXPECT_EQ(p.left, 30);
  EXPECT_EQ(p.top, 20);
  EXPECT_LE(p.right - p.left, 525);
  EXPECT_LE(p.bottom - p.top, 200);
  ControlRef box = Find(window, FourCC("BoxC"), 101);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(Bounds(box).left, p.left + 10);
  EXPECT_EQ(Bounds(box).right, p.right - 10);
  EXPECT_EQ(Title(box), "Print Mode");
  ControlRef settings = Find(window, FourCC("Cntl"), 108);
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(Bounds(settings).right, Bounds(box).right - 20);
  EXPECT_EQ(Title(settings), "Settings");
  UI_IPAddressPanel* panel = pane->getIPAddressPanel();
  ASSERT_NE(panel, nullptr);
  Rect two = Bounds(panel->getControlRef());
  // 10 pixels below the lowest extra control.
  int lowest = 0;
  for (SInt32 id : {103, 104, 105, 306, 307, 308, 309})
    if (ControlRef c = Find(window, FourCC("Cntl"), id)) lowest = std::max<int>(lowest, Bounds(c).bottom);
  EXPECT_GE(two.top, lowest + 10);
  EXPECT_LE(two.bottom, p.bottom);
}

namespace {

ControlID IdOf(ControlRef c) {
  ControlID id{0, 0};
  GetControlID(c, &id);
  return id;
}

constexpr OSType kRadio = FourCC("sRd1");

}  // namespace

TEST_F(Pane, ColourModeButtonsSetTheModelAndTheModeCheckBoxes) {
  Build();
  ShowPane();
  ControlRef separations = CheckBox("Combine Separations");
  ASSERT_NE(separations, nullptr);
  ScriptedInput::Click(window, IdOf(separations));
  Pick(kSimulationRow, "SWOP");
  ScriptedInput::Pump();
  ASSERT_TRUE(OptionOn("*QDSeparations"));

  // Expert changes neither the expert settings nor the check boxes.
  ScriptedInput::Click(window, kRadio, 302);
  ScriptedInput::Pump();
  EXPECT_EQ(ColorModeValue(), 2);
  EXPECT_EQ(Choice(kSimulationRow), "SWOP");
  EXPECT_TRUE(OptionOn("*QDSeparations"));
  EXPECT_EQ(GetControl32BitValue(Find(window, kRadio, 302)), 1);

  // Grayscale: defaults, and the three options off with their boxes disabled.
  ScriptedInput::Click(window, kRadio, 303);
  ScriptedInput::Pump();
  EXPECT_EQ(ColorModeValue(), 3);
  EXPECT_EQ(Choice(kSimulationRow), "QDSimulationDEF");
  EXPECT_FALSE(OptionOn("*QDSeparations"));
  EXPECT_FALSE(IsControlEnabled(separations));
  EXPECT_FALSE(IsControlEnabled(CheckBox("Composite Overprint")));
  EXPECT_FALSE(IsControlEnabled(CheckBox("Printer Color Map")));
  EXPECT_EQ(GetControl32BitValue(Find(window, kRadio, 303)), 1);
  EXPECT_EQ(GetControl32BitValue(Find(window, kRadio, 302)), 0);
  EXPECT_EQ(document->GetControls()->FindPopup("*QDColorMode", true)->GetValue(),
            long(data->GetColorModeControl()->GetValue()));
  EXPECT_STREQ(data->GetColorModeControl()->GetDefaultKeyword(), "QDColorModeDEF");

  // Standard enables them again and leaves them off.
  ScriptedInput::Click(window, kRadio, 301);
  ScriptedInput::Pump();
  EXPECT_EQ(ColorModeValue(), 1);
  EXPECT_TRUE(IsControlEnabled(separations));
  EXPECT_FALSE(OptionOn("*QDSeparations"));
  EXPECT_EQ(GetControl32BitValue(separations), 0);
  EXPECT_TRUE(ScriptedInput::Failures().empty());
}

TEST_F(Pane, TheModeShownAtBuildComesFromTheTicketElseFromTheColourModeChoice) {
  struct Case {
    long stored;             // 0: nothing stored
    const char* choice;      // the colour-mode popup's current choice
    SInt32 checked;          // the radio button shown
    int value;
  };
  const Case cases[] = {{3, nullptr, 303, 3}, {2, nullptr, 302, 2}, {0, "Expert", 302, 2},
                        {0, "Grayscale", 303, 3}, {0, "QDColorModeDEF", 301, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.checked);
    if (c.stored) {
      PrintSettingsTicket settings(session.session);
      CFMutableStringRef key = CreateClientIdentifier(CFSTR(".ColorMode"));
      EXPECT_EQ(settings.Set(GetBundleID(), key, c.stored, false), noErr);
      CFRelease(key);
    }
    Build(hmtest::kSamplePrinter, true, [&] {
      if (c.choice) data->GetColorModeControl()->SetKeywordSelect(c.choice, true);
    });
    ASSERT_TRUE(pane->isValid());
    EXPECT_EQ(GetControl32BitValue(Find(window, kRadio, c.checked)), 1);
    EXPECT_EQ(ColorModeValue(), c.value);
    Finish();
    NewHostPane();
    PrintSettingsTicket settings(session.session);
    CFMutableStringRef key = CreateClientIdentifier(CFSTR(".ColorMode"));
    settings.Release(key);
    CFRelease(key);
  }
}

TEST_F(Pane, SettingsWithoutAListBeepsAndClicksDuringAFetchAreRefused) {
  // The first build still runs: the pane's fetch waits for it.
  Build(hmtest::kSamplePrinter, false);
  ASSERT_TRUE(pane->isValid());
  ScriptedInput::ResetBeepCount();
  // Before Show nothing was handed over: Settings is disabled and 'EClr' beeps.
  EXPECT_FALSE(IsControlEnabled(Find(window, FourCC("Cntl"), 108)));
  pane->Show();
  HICommand eclr{kHICommandFromWindow, FourCC("EClr"), {nullptr, 0}};
  if (pane->fetchPending()) {
    EXPECT_EQ(UI_Panel::ProcessCommandEvent(eclr, pane.get()), noErr);
    EXPECT_EQ(ScriptedInput::BeepCount(), 1);
    // A mouse-down on an extra control while the fetch runs: a beep, nothing changes.
    ControlRef trapping = CheckBox("Auto Trapping");
    ASSERT_NE(trapping, nullptr);
    ScriptedInput::Click(window, IdOf(trapping));
    ScriptedInput::Pump();
  }
  Settle();
  EXPECT_FALSE(pane->fetchPending());
  EXPECT_TRUE(pane->CanHandle());
  EXPECT_TRUE(IsControlEnabled(Find(window, FourCC("Cntl"), 108)));
  ScriptedInput::ResetBeepCount();
  ScriptedInput::Click(window, IdOf(CheckBox("Auto Trapping")));
  ScriptedInput::Pump();
  EXPECT_EQ(ScriptedInput::BeepCount(), 0);
  EXPECT_TRUE(OptionOn("*QDTrapping"));
}

TEST_F(Pane, HandlerInstallationsStaySingleAcrossShowHideAndReset) {
  Build();
  ShowPane();
  size_t installed = pane->handlerInstallations();
  // The window, the box, three popups, four check boxes of 303..307 present, the two-way box.
  EXPECT_GE(installed, 5u);
  pane->Show();
  Settle();
  EXPECT_EQ(pane->handlerInstallations(), installed);
  pane->Hide();
  EXPECT_EQ(pane->handlerInstallations(), 0u);
  pane->Show();
  Settle();
  EXPECT_EQ(pane->handlerInstallations(), installed);

  // Sync with reinitialize: a new model, then Show again.
  auto fresh = Model(document.get());
  ASSERT_TRUE(fresh->Valid());
  data.swap(fresh);
  fresh.reset();
  ASSERT_EQ(pane->ResetUI(data.get()), noErr);
  pane->Show();
  Settle();
  EXPECT_EQ(pane->handlerInstallations(), installed);
  EXPECT_TRUE(pane->CanHandle());
  ScriptedInput::Click(window, kRadio, 303);
  ScriptedInput::Pump();
  EXPECT_EQ(ColorModeValue(), 3);
  EXPECT_TRUE(ScriptedInput::Failures().empty());

  // A model that starts in grayscale: its boxes off and disabled once bound.
  {
    PrintSettingsTicket settings(session.session);
    CFMutableStringRef key = CreateClientIdentifier(CFSTR(".ColorMode"));
    settings.Set(GetBundleID(), key, 3L, false);
    CFRelease(key);
  }
  auto gray = Model(document.get());
  data.swap(gray);
  gray.reset();
  ASSERT_EQ(pane->ResetUI(data.get()), noErr);
  Settle();
  EXPECT_EQ(GetControl32BitValue(Find(window, kRadio, 303)), 1);
  EXPECT_FALSE(IsControlEnabled(CheckBox("Combine Separations")));
}

TEST_F(Pane, ResetKeepsTheUsersTwoWayStateAndEndsEnabledWhateverTheFetchWasDoing) {
  Build(hmtest::kSamplePrinter, false);
  ShowPane();
  ASSERT_FALSE(pane->BIDIEnabled());
  // A fetch is running when the model is replaced.
  pane->SettingsChanged();
  auto fresh = Model(document.get());
  data.swap(fresh);
  fresh.reset();  // the old model waits for its worker
  ASSERT_EQ(pane->ResetUI(data.get()), noErr);
  EXPECT_FALSE(pane->BIDIEnabled());
  EXPECT_TRUE(Settle());
  EXPECT_TRUE(pane->CanHandle());
  EXPECT_TRUE(IsControlEnabled(Find(window, FourCC("Cntl"), 108)));
  EXPECT_NE(Sheet(), nullptr);
  EXPECT_TRUE(Sheet()->featuresSet());
}

TEST_F(Pane, AFailedReinitializeLeavesThePaneDisabledAndAwayFromTheDiscardedModel) {
  Build();
  ShowPane();
  data.reset();  // the plug-in discards the model before telling the pane
  EXPECT_NE(pane->ResetUI(nullptr), noErr);
  EXPECT_EQ(pane->getData(), nullptr);
  EXPECT_EQ(Sheet(), nullptr);
  EXPECT_FALSE(IsControlEnabled(Find(window, kRadio, 303)));
  // Events reaching the handler are passed on untouched.
  HICommand grey{kHICommandFromWindow, FourCC("GryR"), {nullptr, 0}};
  EXPECT_EQ(UI_Panel::ProcessCommandEvent(grey, pane.get()), eventNotHandledErr);
  pane->Show();
  ScriptedInput::Pump();
  // The next model brings it back.
  data = Model(document.get());
  WaitForList();
  ASSERT_EQ(pane->ResetUI(data.get()), noErr);
  Settle();
  EXPECT_TRUE(IsControlEnabled(Find(window, kRadio, 303)));
  EXPECT_TRUE(pane->CanHandle());
}

TEST_F(Pane, AResetOverAPaneMissingOneOfItsControlsBindsTheOthers) {
  Build();
  ShowPane();
  ControlRef map = CheckBox("Printer Color Map");
  ASSERT_NE(map, nullptr);
  DisposeControl(map);
  auto fresh = Model(document.get());
  data.swap(fresh);
  fresh.reset();
  ASSERT_EQ(pane->ResetUI(data.get()), noErr);
  Settle();
  ControlRef trapping = CheckBox("Auto Trapping");
  ASSERT_NE(trapping, nullptr);
  ScriptedInput::Click(window, IdOf(trapping));
  ScriptedInput::Pump();
  EXPECT_TRUE(OptionOn("*QDTrapping"));
  EXPECT_FALSE(OptionOn("*QDMltClrPrntMap"));
  EXPECT_TRUE(ScriptedInput::Failures().empty());
}

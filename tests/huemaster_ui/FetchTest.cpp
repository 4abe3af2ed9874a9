// Fetches of the expert colour list with two-way communication on, from the
// sample colour server in-process: the server-backed sheet, its Update and
// device-link notes, and a server fault shown once with a fetch from the
// PPD after it.
#include "PaneFixture.h"
#include "UI_IPAddressPanel.h"

using namespace hmui;

class Fetch : public PaneTest {};

TEST_F(Fetch, TwoWayCommunicationFetchesFromTheServerAndUpdateReadsItAgain) {
  hmtest::ColorServer server;
  ListPrinter("127.0.0.1", true);
  Build();
  ShowPane();
  ASSERT_TRUE(pane->BIDIEnabled());
  ASSERT_NE(Sheet(), nullptr);
  EXPECT_TRUE(Sheet()->isBidiMode());
  EXPECT_TRUE(pane->CanHandle());
  OpenSheet();
  ControlRef update = Find(SheetWindow(), FourCC("upda"), 0);
  ASSERT_NE(update, nullptr);
  EXPECT_TRUE(IsControlVisible(update));
  EXPECT_EQ(Title(update), "Update");
  // The RGB separation is a radio group of the server's two choices.
  ControlRef separation = RowControl(kRGBSepRow);
  ASSERT_NE(separation, nullptr);
  EXPECT_EQ(UI_HuemasterDialogBase::ControlKindOf(separation), kControlKindRadioGroup);

  PickInSheet(kSimulationRow, "SWOP");
  server.server->ClearRequestLog();
  ScriptedInput::Click(SheetWindow(), FourCC("upda"), 0);
  ScriptedInput::Pump();
  EXPECT_FALSE(server.server->RequestLog().empty());
  EXPECT_EQ(Choice(kSimulationRow), "QDSimulationDEF");
  EXPECT_TRUE(ScriptedInput::Failures().empty()) << ScriptedInput::Failures().front();
}

TEST_F(Fetch, DeviceLinkNotesNameTheLinkAndHideTheRowsItReplaces) {
  hmtest::ColorServer server;
  ListPrinter("127.0.0.1", true);
  Build();
  ShowPane();
  ASSERT_TRUE(Sheet() && Sheet()->isBidiMode());
  OpenSheet();
  ControlRef note = Find(SheetWindow(), FourCC("dev1"), 0);
  ASSERT_NE(note, nullptr);
  EXPECT_FALSE(IsControlVisible(note));
  PickInSheet(kOutProfileRow, "GLOSSY");
  PickInSheet(kRGBOverrideRow, "SRGB");
  EXPECT_TRUE(IsControlVisible(note));
  EXPECT_EQ(StaticText(note), "Device link in use: sRGB to Glossy Paper");  // the server's localized name
  for (ControlRef hidden : {Find(SheetWindow(), kExpertSignature, 202), Find(SheetWindow(), kExpertSignature, 102),
                            Find(SheetWindow(), kExpertServerSignature, 205), Find(SheetWindow(), FourCC("cust"), 0)})
    if (hidden) {
      EXPECT_FALSE(IsControlVisible(hidden));
    }
  EXPECT_TRUE(IsControlVisible(Find(SheetWindow(), kDiagramSignature, 24)));
  // A source without a link brings the rows back.
  PickInSheet(kRGBOverrideRow, "EBU");
  EXPECT_FALSE(IsControlVisible(note));
  EXPECT_TRUE(IsControlVisible(Find(SheetWindow(), kExpertSignature, 202)));
  EXPECT_FALSE(IsControlVisible(Find(SheetWindow(), kDiagramSignature, 24)));

  // The CMYK note: simulation and output profile with a link.
  ControlRef cmyk = Find(SheetWindow(), FourCC("dev2"), 0);
  PickInSheet(kSimulationRow, "FOGRA39");
  EXPECT_TRUE(IsControlVisible(cmyk));
  EXPECT_EQ(StaticText(cmyk), "Device link in use: ISO Coated v2 on Glossy Paper");
  EXPECT_FALSE(IsControlVisible(Find(SheetWindow(), kExpertSignature, 206)));
}

TEST_F(Fetch, AServerFaultIsShownOnceThenTwoWayGoesOffAndThePPDIsUsed) {
  hmtest::ColorServer server;
  server.server->SetRefuseConnections(true);
  ListPrinter("127.0.0.1", true);
  Build();
  int alerts = 0;
  std::vector<std::string> texts;
  bool watching = true;
  // Watches for the alert inside its modal loop and answers it.
  std::function<void()> watch = [&] {
    if (!watching) return;
    WindowRef front = FrontWindow();
    if (ScriptedInput::ModalDepth() > 0 && front && Find(front, FourCC("alrt"), 1)) {
      ++alerts;
      texts.push_back(StaticText(Find(front, FourCC("alrt"), 1)) + " / " + StaticText(Find(front, FourCC("alrt"), 2)));
      ScriptedInput::PressButton(front, kHICommandOK);
    }
    ScriptedInput::Call(watch);
  };
  ScriptedInput::Call(watch);
  pane->Show();
  bool done = ScriptedInput::PumpUntil(
      [&] { return alerts >= 1 && !pane->fetchPending() && !pane->BIDIEnabled() && Sheet()->featuresSet(); }, 30);
  ScriptedInput::PumpUntil([] { return false; }, 0.5);
  watching = false;
  ScriptedInput::Clear();
  ScriptedInput::Pump();
  ASSERT_TRUE(done);
  EXPECT_EQ(alerts, 1);
  ASSERT_FALSE(texts.empty());
  EXPECT_NE(texts[0].find("could not be reached"), std::string::npos) << texts[0];
  EXPECT_FALSE(Sheet()->isBidiMode());
  EXPECT_TRUE(pane->CanHandle());
  EXPECT_TRUE(IsControlEnabled(Find(window, FourCC("Cntl"), 108)));
}

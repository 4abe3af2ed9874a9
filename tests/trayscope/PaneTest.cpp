// The status pane in a dialog window: refresh on Show, on Refresh and on an
// address from the two-way section; a refresh replacing a running one; Hide
// during a query; server faults; what the pane takes with it.
#include <chrono>

#include "PDEData.h"
#include "PrinterInfo.h"
#include "PrinterInfoThread.h"
#include "StatusPanel.h"
#include "TrayscopeFixture.h"
#include "UI_IPAddressPanel.h"

using namespace traytest;
using trayscope::UI_Panel;

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

class PaneTest : public TrayscopeTest {
 protected:
  void SetUp() override {
    TrayscopeTest::SetUp();
    ASSERT_EQ(CreateNibReferenceWithCFBundle(TrayscopeBundle::Get().ref(), CFSTR("Trayscope"), &nib), noErr);
  }
  void TearDown() override {
    // The pane goes first because it works on data, the nib and the dialog window. The recorder
    // then takes its handler off a window that still exists.
    pane.reset();
    data.reset();
    recorder.reset();
    if (nib) DisposeNibReference(nib);
    // The environment belongs to the whole process, so the short timeout is removed here even when
    // the test that set it stopped early.
    unsetenv("VT10_TIMEOUT_MS");
    TrayscopeTest::TearDown();
  }

  // The pane for the sample printer, with HOME holding `address` (or no list).
  void MakePane(const char* address, bool twoWay = false) {
    // HOME has to hold the list before the pane is made and looks up its stored address.
    home = std::make_unique<TempHome>(address, twoWay);
    data = std::make_unique<PDEData>(session.session, nullptr, nullptr);
    ASSERT_TRUE(data->Valid());
    pane = std::make_unique<UI_Panel>(nib, dialog.pane, data.get());
    // Handlers installed later on a target run first, so the recorder sees an event before a
    // pane's handler on the window can take it; it passes all of them on.
    recorder = std::make_unique<EventRecorder>(dialog.window);
  }

  ControlRef Control(OSType signature, SInt32 id) const { return Find(dialog.window, signature, id); }
  // Looks inside the 'ResU' group instead of the whole window, where another pane may have a
  // button with the same ID.
  ControlRef Refresh() const { return FindControlIn(Control(FourCC("ResU"), 1000), FourCC("cUpd"), 1000); }
  UI_PrinterInfo* Info() const { return pane->GetPrinterInfo(); }
  bool RefreshEnabled() const { return IsControlEnabled(Refresh()); }
  // The current refresh has ended and its completion was handled.
  bool Settled() const { return pane->GetWorker() && pane->GetWorker()->IsFinished() && RefreshEnabled(); }
  // Counts PaintRect calls that fall within the tray area's left and right edges, with 60 more
  // allowed on the right. The vertical position isn't checked.
  size_t TrayPaints() const {
    Rect area = Bounds(Control(FourCC("TraY"), 1000));
    size_t n = 0;
    for (const auto& r : ScriptedInput::DrawLog(dialog.window))
      if (r.op == "PaintRect" && r.rect.left >= area.left && r.rect.right <= area.right + 60) ++n;
    return n;
  }

  Session session;
  DialogWindow dialog;
  IBNibRef nib = nullptr;
  std::unique_ptr<TempHome> home;
  std::unique_ptr<PDEData> data;
  std::unique_ptr<UI_Panel> pane;
  std::unique_ptr<EventRecorder> recorder;
};

TEST_F(PaneTest, ShowWithAStoredAddressQueriesAtOnceAndDrawsOnCompletion) {
  Serve(LoadSample("vyrel-status-server.plist"));
  MakePane("127.0.0.1");
  ASSERT_TRUE(pane->UIBuilt());
  EXPECT_EQ(data->GetStatusDisplay(), Info());
  pane->Show();
  ASSERT_NE(pane->GetWorker(), nullptr);
  // No events have been pumped since Show(), so the button must be disabled even if the query has
  // already ended.
  EXPECT_FALSE(RefreshEnabled());
  EXPECT_STREQ(pane->GetTwoWayPanel()->getIPAddress(), "127.0.0.1");
  ASSERT_TRUE(PumpUntil([&] { return Settled(); }));
  EXPECT_EQ(Info()->TrayCount(), 10);
  // Tray labels start at ID 130, so ID 139 is the tenth.
  EXPECT_TRUE(IsControlVisible(Control(0, 139)));
  EXPECT_EQ(StaticText(Control(0, 130)), "Tray 1 (Letter)");
  EXPECT_EQ(StaticText(Control(FourCC("StaT"), 1002)), "Tray 3 is empty");
  EXPECT_TRUE(IsControlVisible(Control(FourCC("Stat"), 0)));

  // The rendered window: the status area's draw procedure draws the display.
  std::string png = (fs::temp_directory_path() / "trayscope-pane.png").string();
  // Rendering runs the draw procedures; the file itself isn't needed, as the colours are read from
  // the window.
  ASSERT_EQ(ScriptedInput::RenderWindowToPNG(dialog.window, png.c_str()), noErr);
  std::remove(png.c_str());
  Rect graphic = Bounds(Control(FourCC("TraY"), 1000));
  // The first row lies at top + 8. Tray 3 is two rows further down, at B0 + 44.
  int L = graphic.left + 2, B0 = graphic.top - 6 + 14;  // ten trays: rows 22 apart
  EXPECT_TRUE(SameColor(Pixel(dialog.window, L + 80, B0), RGBColor{0, 0, 0}));          // tray 1 full
  EXPECT_TRUE(SameColor(Pixel(dialog.window, L + 80, B0 + 2 * 22), Classic(redColor)));  // tray 3 empty
  Rect toner = Bounds(Control(FourCC("TonR"), 1000));
  EXPECT_TRUE(SameColor(Pixel(dialog.window, toner.left + 2, toner.bottom - 30), RGBColor{0, 0, 0}));  // a frame
}

TEST_F(PaneTest, ControlsOfAnotherPaneWithTheSameIDsAreLeftAlone) {
  // Another plug-in's pane in the same window, found first by ID.
  Rect r{50, 30, 70, 100};
  ControlRef otherRefresh = nullptr, otherArrows = nullptr, otherLabel = nullptr;
  ASSERT_EQ(CreatePushButtonControl(dialog.window, &r, CFSTR("Other"), &otherRefresh), noErr);
  ASSERT_EQ(CreateUserPaneControl(dialog.window, &r, kControlSupportsEmbedding, &otherArrows), noErr);
  ASSERT_EQ(CreateStaticTextControl(dialog.window, &r, CFSTR("theirs"), nullptr, &otherLabel), noErr);
  const ControlID ids[] = {{FourCC("cUpd"), 1000}, {FourCC("arro"), 1}, {0, 130}};
  ControlRef others[] = {otherRefresh, otherArrows, otherLabel};
  for (int i = 0; i < 3; ++i) {
    SetControlID(others[i], &ids[i]);
    EmbedControl(others[i], dialog.pane);
  }
  Serve(LoadSample("vyrel-status-server.plist"));
  MakePane("127.0.0.1");
  pane->Show();
  // The pane's own button is disabled while its query runs; a lookup by ID across the window would
  // have disabled this one instead.
  EXPECT_TRUE(IsControlEnabled(otherRefresh));
  ASSERT_TRUE(PumpUntil([&] { return pane->GetWorker()->IsFinished(); }));
  ScriptedInput::Pump();
  EXPECT_EQ(Info()->TrayCount(), 10);
  EXPECT_EQ(StaticText(otherLabel), "theirs");
  // Starts at 1 so that the 0 below must come from the call.
  UInt16 inOther = 1;
  CountSubControls(otherArrows, &inOther);
  EXPECT_EQ(inOther, 0);
  ControlRef arrows = pane->GetProgressHandler()->GetArrows()->getArrowsControl();
  ControlRef holder = nullptr;
  GetSuperControl(arrows, &holder);
  // Same signature but a different control: the arrows sit in the pane's own holder.
  EXPECT_NE(holder, otherArrows);
  ControlID holderID{0, 0};
  GetControlID(holder, &holderID);
  EXPECT_EQ(holderID.signature, FourCC("arro"));
}

TEST_F(PaneTest, ShowWithoutAnAddressRunsNoQueryAndShowsNoIcon) {
  MakePane(nullptr);
  pane->Show();
  EXPECT_EQ(pane->GetWorker(), nullptr);
  EXPECT_FALSE(RefreshEnabled());
  for (int n = 0; n < 4; ++n) EXPECT_FALSE(IsControlVisible(Control(FourCC("Stat"), n))) << n;
  EXPECT_FALSE(IsControlVisible(Control(0, 130)));
}

TEST_F(PaneTest, RefreshTwiceQuicklyActsOnlyOnTheSecondQuerysCompletion) {
  Serve(LoadSample("vyrel-status-server.plist"));
  // Slows each answer by 30 ms so that the first query is still running when the second refresh
  // replaces it.
  server->SetDelayCall("*", 30);
  MakePane("127.0.0.1");
  pane->Show();
  auto start = Clock::now();
  pane->UpdatePrinterInfoUI();
  // Replacing a worker waits for its current server call at most, not for the rest of its query.
  EXPECT_LT(SecondsSince(start), 1.0);
  ScriptedInput::ClearDrawLog(dialog.window);
  // The replaced worker's completion arrives while the second query runs: no drawing.
  ASSERT_TRUE(PumpUntil([&] { return recorder->Done() >= 1; }));
  // If the second query has already ended, its own completion may have drawn, and the two checks
  // would prove nothing.
  if (!pane->GetWorker()->IsFinished()) {
    EXPECT_EQ(TrayPaints(), 0u);
    EXPECT_FALSE(RefreshEnabled());
  }
  ASSERT_TRUE(PumpUntil([&] { return Settled(); }));
  // A replaced worker posts its completion too, so two refreshes give two.
  EXPECT_EQ(recorder->Done(), 2);
  EXPECT_EQ(Info()->TrayCount(), 10);
  EXPECT_GT(TrayPaints(), 0u);
  EXPECT_EQ(ScriptedInput::BeepCount(), 0);
}

TEST_F(PaneTest, HideDuringAQueryReturnsAtOnceAndTheCompletionDrawsNothing) {
  Serve(LoadSample("vyrel-status-server.plist"));
  server->SetDelayCall("*", 20);
  MakePane("127.0.0.1");
  pane->Show();
  auto start = Clock::now();
  pane->Hide();
  EXPECT_LT(SecondsSince(start), 0.5);
  EXPECT_FALSE(IsControlVisible(Control(FourCC("ResU"), 1000)));
  // Clears what was drawn until now, so that a later paint can be blamed on the completion alone.
  ScriptedInput::ClearDrawLog(dialog.window);
  ASSERT_TRUE(PumpUntil([&] { return recorder->Done() >= 1; }));
  ScriptedInput::Pump();
  EXPECT_EQ(TrayPaints(), 0u);
  EXPECT_FALSE(RefreshEnabled());
  // The next Show refreshes again.
  server->ClearFaults();
  pane->Show();
  ASSERT_TRUE(PumpUntil([&] { return Settled(); }));
  EXPECT_GT(TrayPaints(), 0u);
}

TEST_F(PaneTest, RefreshButtonAndANewAddressStartQueries) {
  Serve(LoadSample("vyrel-status-server.plist"));
  // Two-way starts as on, which makes the "false" in the list at the end a real change.
  MakePane("127.0.0.1", true);
  pane->Show();
  ASSERT_TRUE(PumpUntil([&] { return Settled(); }));
  int connections = server->AcceptedConnections();

  // A click on Refresh: the hit is handled by the pane, the button disabled meanwhile.
  ScriptedInput::Click(dialog.window, FourCC("cUpd"), 1000);
  // Settled() is still true from the previous refresh until the click is handled, so the new
  // connection is awaited first.
  ASSERT_TRUE(PumpUntil([&] { return server->AcceptedConnections() > connections; }));
  ASSERT_TRUE(PumpUntil([&] { return Settled(); }));
  EXPECT_TRUE(ScriptedInput::Failures().empty());

  // An address from the two-way section: a query of that server, and the
  // list holds the address with two-way communication off.
  connections = server->AcceptedConnections();
  // A different text for the same machine: the server is reached again, and the new address can be
  // told from the stored one.
  pane->GetTwoWayPanel()->setIPAddress("localhost");
  ScriptedInput::SendCommand(dialog.window, kCommandAddressChanged);
  ASSERT_TRUE(PumpUntil([&] { return server->AcceptedConnections() > connections && Settled(); }));
  EXPECT_STREQ(Info()->GetServerAddress(), "localhost");
  EXPECT_EQ(home->Entries(), (std::vector<std::string>{kPrinter, "localhost", "false"}));

  // Every command goes on to other handlers.
  HICommand command{};
  command.commandID = FourCC("cUpd");
  EXPECT_EQ(pane->ProcessCommandEvent(command, pane.get()), eventNotHandledErr);
  ASSERT_TRUE(PumpUntil([&] { return Settled(); }));
}

TEST_F(PaneTest, TwoWayOffClearsTheDisplayWithoutAQuery) {
  Serve(LoadSample("vyrel-status-server.plist"));
  MakePane("127.0.0.1");
  pane->Show();
  ASSERT_TRUE(PumpUntil([&] { return Settled(); }));
  // The list was written with two-way off, so the command below reports a mode that is already
  // off.
  ASSERT_FALSE(pane->GetTwoWayPanel()->isBidiMode());
  int connections = server->AcceptedConnections();
  ScriptedInput::SendCommand(dialog.window, kCommandTwoWayChanged);
  ScriptedInput::Pump();
  EXPECT_EQ(pane->GetWorker(), nullptr);
  EXPECT_EQ(Info()->TrayCount(), 0);
  EXPECT_FALSE(IsControlVisible(Control(0, 130)));
  EXPECT_EQ(server->AcceptedConnections(), connections);
}

TEST_F(PaneTest, ServerFaultsGiveOneAlertPerRefreshAndTheNextRefreshWorks) {
  struct Fault {
    const char* name;
    std::function<void(vyrelsim::Server&)> arm;
  };
  const Fault faults[] = {
      {"refuse", [](vyrelsim::Server& s) { s.SetRefuseConnections(true); }},
      {"stall", [](vyrelsim::Server& s) { s.SetDelayCall("ATTR_getAttributeValues", 3000); }},
      {"close mid-answer", [](vyrelsim::Server& s) { s.SetCloseMidAnswer("DEV_getPrettyDeviceNameList", true); }},
      {"garbage", [](vyrelsim::Server& s) { s.SetGarbageAnswer("DEV_getMessages", true); }},
  };
  // The stalled call answers after 3000 ms, ten times this limit, so it fails by timeout while the
  // prompt calls still succeed.
  setenv("VT10_TIMEOUT_MS", "300", 1);
  Serve(LoadSample("vyrel-status-server.plist"));
  MakePane("127.0.0.1");
  pane->Show();
  ASSERT_TRUE(PumpUntil([&] { return Settled(); }));
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.name);
    server->ClearFaults();
    fault.arm(*server);
    // Not reset again before the good refresh: the count still being 1 there shows that recovery
    // raises no alert.
    ScriptedInput::ResetBeepCount();
    pane->UpdatePrinterInfoUI();
    ASSERT_TRUE(PumpUntil([&] { return Settled(); }));
    ScriptedInput::Pump();
    EXPECT_EQ(ScriptedInput::BeepCount(), 1);
    EXPECT_FALSE(Info()->IsConnected());
    EXPECT_TRUE(IsControlVisible(Control(FourCC("Stat"), 1)));

    server->ClearFaults();
    pane->UpdatePrinterInfoUI();
    ASSERT_TRUE(PumpUntil([&] { return Settled(); }));
    ScriptedInput::Pump();
    EXPECT_EQ(ScriptedInput::BeepCount(), 1);
    EXPECT_TRUE(Info()->IsConnected());
    EXPECT_EQ(Info()->TrayCount(), 10);
  }
}

TEST_F(PaneTest, DeletingThePaneDuringAQueryIsPromptAndTakesItsControls) {
  Serve(LoadSample("vyrel-status-server.plist"));
  server->SetDelayCall("*", 150);
  MakePane("127.0.0.1");
  pane->Show();
  // The query is under way: it has asked the server a few things already.
  ASSERT_TRUE(PumpUntil([&] { return server->RequestLog().size() >= 3; }));
  // Checked before the deletion, as the same lookup giving null later would otherwise prove
  // nothing.
  ASSERT_NE(Control(FourCC("arro"), 1), nullptr);
  auto start = Clock::now();
  // The destructor has to stop the worker, which takes up to one delayed call of 150 ms rather
  // than the rest of the query.
  pane.reset();
  EXPECT_LT(SecondsSince(start), 1.0);
  EXPECT_EQ(data->GetStatusDisplay(), nullptr);
  EXPECT_EQ(gPrinterInfo, nullptr);
  EXPECT_EQ(Control(FourCC("arro"), 1), nullptr);
  EXPECT_EQ(Control(FourCC("ResU"), 1000), nullptr);
  // Delivers events still queued from the deleted pane's query, which must find no handler of it
  // left.
  ScriptedInput::Pump();
}

TEST_F(PaneTest, WithoutItsInterfaceFileThePaneIsEmptyButWorks) {
  Serve(LoadSample("vyrel-status-server.plist"));
  // Built by hand because MakePane passes the nib; here it must be null.
  home = std::make_unique<TempHome>("127.0.0.1");
  data = std::make_unique<PDEData>(session.session, nullptr, nullptr);
  pane = std::make_unique<UI_Panel>(nullptr, dialog.pane, data.get());
  EXPECT_FALSE(pane->UIBuilt());
  EXPECT_EQ(pane->GetTwoWayPanel(), nullptr);
  pane->Show();
  ASSERT_NE(pane->GetWorker(), nullptr);
  // Settled() can't be used: it needs the Refresh button, which comes from the interface file.
  ASSERT_TRUE(PumpUntil([&] { return pane->GetWorker()->IsFinished(); }));
  ScriptedInput::Pump();
  EXPECT_EQ(Info()->TrayCount(), 10);
  pane->Hide();
  pane.reset();
}

}  // namespace

// The status query on its worker: the events one refresh posts, in order,
// for a server reached, one without devices, one not reached and a query
// cancelled while the server is slow.
#include <chrono>

#include "PrinterInfo.h"
#include "PrinterInfoThread.h"
#include "TrayscopeFixture.h"

using namespace traytest;

namespace {

using Clock = std::chrono::steady_clock;

class QueryTest : public TrayscopeTest {
 protected:
  void SetUp() override {
    TrayscopeTest::SetUp();
    info = std::make_unique<UI_PrinterInfo>(win.window, false, false, nullptr);
    handler = std::make_unique<PrinterInfoProgressHandler>(win.window, nullptr);
    recorder = std::make_unique<EventRecorder>(win.window);
    info->SetProgressHandler(handler.get());
    info->Initialize();
    info->SetServerAddress("127.0.0.1");
  }
  void TearDown() override {
    worker.reset();
    recorder.reset();
    handler.reset();
    info.reset();
    TrayscopeTest::TearDown();
  }

  // One refresh's worker, run to its 'QDFe'.
  void Refresh() {
    handler->reset();
    worker = std::make_unique<PrinterInfoThread>(info.get(), handler.get());
    ASSERT_EQ(worker->run(), 0);
    ASSERT_TRUE(PumpUntil([&] { return recorder->Done() > 0; }));
  }

  StatusWindow win;
  std::unique_ptr<UI_PrinterInfo> info;
  std::unique_ptr<PrinterInfoProgressHandler> handler;
  std::unique_ptr<EventRecorder> recorder;
  std::unique_ptr<PrinterInfoThread> worker;
};

using Events = std::vector<std::string>;

TEST_F(QueryTest, AServerReachedGivesStartStatusFinishEndAndCompletion) {
  Serve(LoadSample("vyrel-status-server.plist"));
  Refresh();
  EXPECT_EQ(recorder->events, (Events{"100:1", "102:8", "102:5", "101:0", "QDFe"}));
  EXPECT_EQ(ScriptedInput::BeepCount(), 0);
  EXPECT_TRUE(info->IsConnected());
  EXPECT_EQ(info->TrayCount(), 10);
  EXPECT_EQ(info->TonerCount(), 7);
  EXPECT_TRUE(worker->IsFinished());
  // The arrows came and went, their caption emptied by the last update.
  ASSERT_NE(handler->GetArrows(), nullptr);
  EXPECT_FALSE(IsControlVisible(handler->GetArrows()->getArrowsControl()));
  EXPECT_EQ(StaticText(handler->GetArrows()->getCaptionControl()), "");
}

TEST_F(QueryTest, AServerWithoutDevicesIsReachedWithNothingToShow) {
  Serve(MakeDescription({}));
  Refresh();
  EXPECT_EQ(recorder->events, (Events{"100:1", "102:8", "102:5", "101:0", "QDFe"}));
  EXPECT_EQ(ScriptedInput::BeepCount(), 0);
  EXPECT_TRUE(info->IsConnected());
  EXPECT_EQ(info->TrayCount(), 0);
  EXPECT_EQ(info->TonerCount(), 0);
}

TEST_F(QueryTest, AnUnreachableServerBeepsAndAlertsOnceThenCompletes) {
  ServeNothing();
  Refresh();
  EXPECT_EQ(recorder->events, (Events{"100:1", "103:0:0", "102:5", "101:0", "QDFe"}));
  EXPECT_EQ(ScriptedInput::BeepCount(), 1);
  EXPECT_FALSE(info->IsConnected());
}

TEST_F(QueryTest, ACancelEndsTheQueryAtItsNextServerCallWithoutAnAlert) {
  Serve(LoadSample("vyrel-status-server.plist"));
  // Every answer 150 ms late: the whole query would take many seconds.
  server->SetDelayCall("*", 150);
  handler->reset();
  worker = std::make_unique<PrinterInfoThread>(info.get(), handler.get());
  ASSERT_EQ(worker->run(), 0);
  ASSERT_TRUE(PumpUntil([&] {
    for (const std::string& e : recorder->events)
      if (e == "102:8") return true;
    return false;
  }));
  size_t seen = recorder->events.size();
  auto start = Clock::now();
  worker.reset();  // cancels and waits
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  EXPECT_LT(seconds, 1.0);
  // The worker had posted its completion before the deletion returned.
  ScriptedInput::Pump();
  EXPECT_EQ(recorder->Done(), 1);
  // Nothing after the cancel but the completion; no alert for a query given up on.
  EXPECT_EQ(Events(recorder->events.begin() + long(seen), recorder->events.end()), (Events{"QDFe"}));
  EXPECT_EQ(ScriptedInput::BeepCount(), 0);
  // A query given up on hands nothing over.
  EXPECT_EQ(info->TrayCount(), 0);

  // The next refresh, with the server prompt again, runs to its end.
  server->ClearFaults();
  recorder->events.clear();
  info->Initialize();
  Refresh();
  EXPECT_EQ(recorder->events.back(), "QDFe");
  EXPECT_EQ(info->TrayCount(), 10);
}

TEST_F(QueryTest, AWorkerCancelledBeforeItStartsOnlyConnectsAndAlertsWhenTheServerIsUnreachable) {
  struct Case {
    bool reachable;
    Events events;
    int beeps;
  };
  const Case cases[] = {{true, {"QDFe"}, 0}, {false, {"103:0:0", "QDFe"}, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reachable ? "reachable" : "unreachable");
    recorder->events.clear();
    ScriptedInput::ResetBeepCount();
    if (c.reachable)
      Serve(LoadSample("vyrel-status-server.plist"));
    else
      ServeNothing();
    handler->reset();
    worker = std::make_unique<PrinterInfoThread>(info.get(), handler.get());
    handler->user_cancel();
    ASSERT_EQ(worker->run(), 0);
    ASSERT_TRUE(PumpUntil([&] { return recorder->Done() > 0; }));
    worker.reset();
    ScriptedInput::Pump();
    EXPECT_EQ(recorder->events, c.events);
    EXPECT_EQ(ScriptedInput::BeepCount(), c.beeps);
    if (c.reachable) {
      // The connection is all it asks for.
      EXPECT_EQ(server->AcceptedConnections(), 1);
      for (const std::string& call : server->RequestLog())
        EXPECT_TRUE(call.rfind("INIT_", 0) == 0) << call;
    }
  }
}

TEST_F(QueryTest, ProgressEventsOfOtherCommandsOrOtherPostersAreLeftToOtherHandlers) {
  struct Case {
    UInt32 command;
    std::optional<UInt32> owner;
    OSStatus result;
  };
  // Another status handler's progress comes to the same window with its own tag;
  // an event without a tag is taken.
  const Case cases[] = {{FourCC("othr"), handler->OwnerTag(), eventNotHandledErr},
                        {kPrinterInfoProgressCommand, std::nullopt, noErr},
                        {kPrinterInfoProgressCommand, handler->OwnerTag() + 1, eventNotHandledErr},
                        {kPrinterInfoProgressCommand, handler->OwnerTag(), noErr}};
  for (const Case& c : cases) {
    handler->StopProgress();
    HICommand command{};
    command.attributes = kProgressStartEvent;
    command.commandID = c.command;
    EventRef event = nullptr;
    ASSERT_EQ(CreateEvent(nullptr, kPrinterInfoEventClass, kPrinterInfoEventKind, 0, 0, &event), noErr);
    SetEventParameter(event, kEventParamDirectObject, typeHICommand, sizeof command, &command);
    if (c.owner) SetEventParameter(event, kParamProgressOwner, typeUInt32, sizeof *c.owner, &*c.owner);
    EXPECT_EQ(PrinterInfoProgressHandler::PrinterInfoProgressEventHandler(nullptr, event, handler.get()), c.result);
    EXPECT_EQ(IsControlVisible(handler->GetArrows()->getArrowsControl()), c.result == noErr);
    ReleaseEvent(event);
  }
}

}  // namespace

namespace {

TEST_F(QueryTest, TheSampleServerServesBothTheStatusAndTheColourSettings) {
  vyrelsim::Description sample = LoadSample("vyrel-sample-server.plist");
  vyrelsim::Description colour = LoadSample("vyrel-color-server.plist");
  EXPECT_EQ(sample.colorSettings.size(), colour.colorSettings.size());
  EXPECT_EQ(sample.features, colour.features);
  ASSERT_EQ(sample.devices.size(), 1u);
  EXPECT_EQ(sample.devices[0].prettyName, colour.devices[0].prettyName);
  Serve(std::move(sample));
  Refresh();
  EXPECT_EQ(info->TrayCount(), 10);
  EXPECT_EQ(info->TonerCount(), 7);
  CFMutableStringRef title = CFStringCreateMutable(nullptr, 0), value = CFStringCreateMutable(nullptr, 0);
  EXPECT_TRUE(info->PrepareSummary(title, value, 0));
  EXPECT_EQ(Text(value), "C 64%, M 33%, Y 90%, K 12%, R 100%, G 0%, B 47%");
  CFRelease(title);
  CFRelease(value);
}

}  // namespace

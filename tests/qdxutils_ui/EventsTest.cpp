// Events posted from worker threads to a window on the main event queue.
#include <thread>

#include "CustomCarbonEvent.h"
#include "UiFixture.h"

using namespace uitest;

namespace {

// PostProgress stamps its events with this class and kind, and the handler type lists below filter
// on the same pair, so both sides have to change together or nothing arrives.
constexpr UInt32 kProgressClass = FourCC("QDCl");
constexpr UInt32 kProgressKind = FourCC("QDTy");

// Flat copy of one event: attributes and command come out of the HICommand in the direct object,
// code and error out of the separate "kcod" and "kerc" parameters.
struct Received {
  UInt32 attributes;
  UInt32 command;
  UInt32 code;
  UInt32 error;
};

// Appends one Received to the vector given as user data. The locals start at zero because the
// GetEventParameter results are not checked, so an absent parameter is recorded as 0. Answering
// noErr ends the handling of the event here.
OSStatus RecordProgress(EventHandlerCallRef, EventRef event, void* sink) {
  HICommand command{};
  UInt32 code = 0, error = 0;
  GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command, nullptr, &command);
  GetEventParameter(event, FourCC("kcod"), typeUInt32, nullptr, sizeof code, nullptr, &code);
  GetEventParameter(event, FourCC("kerc"), typeUInt32, nullptr, sizeof error, nullptr, &error);
  static_cast<std::vector<Received>*>(sink)->push_back({command.attributes, command.commandID, code, error});
  return noErr;
}

// Declines the event after counting it, so a count on the window does not stop the same event from
// travelling on to the application.
OSStatus CountAny(EventHandlerCallRef, EventRef, void* count) {
  ++*static_cast<int*>(count);
  return eventNotHandledErr;
}

// Builds and sends one event on whichever thread calls it. Both parameters are attached before
// send, so they travel with the posted event. The window may already be disposed, as the last
// calls in EventsForADisposedWindowAreDropped show.
void PostProgress(WindowRef window, UInt32 attributes, UInt32 code, UInt32 error) {
  HICommand command{};
  command.attributes = attributes;
  command.commandID = FourCC("tApp");
  CustomCarbonEvent event(command, window, kProgressClass, kProgressKind);
  event.addParameter(FourCC("kcod"), &code, sizeof code, typeUInt32);
  event.addParameter(FourCC("kerc"), &error, sizeof error, typeUInt32);
  event.send(nullptr, kEventPriorityHigh);
}

// Counts what reaches the application for the length of a test.
class ApplicationCounter {
 public:
  // The handler keeps the address of count, so the object must stay where it was built until the
  // destructor removes the handler.
  ApplicationCounter() {
    static const EventTypeSpec kTypes[] = {{kProgressClass, kProgressKind}, {kEventClassCommand, kEventCommandProcess}};
    InstallApplicationEventHandler(CountAny, 2, kTypes, &count, &mHandler);
  }
  ~ApplicationCounter() { RemoveEventHandler(mHandler); }
  int count = 0;

 private:
  EventHandlerRef mHandler = nullptr;
};

}  // namespace

class CrossThreadEvents : public UiUtilsTest {};

TEST_F(CrossThreadEvents, WorkerPostsArriveInOrderWithTheirParameters) {
  HostWindow host;
  std::vector<Received> received;
  static const EventTypeSpec kTypes[] = {{kProgressClass, kProgressKind}};
  EventHandlerRef handler = nullptr;
  ASSERT_EQ(InstallWindowEventHandler(host.window, RecordProgress, 1, kTypes, &received, &handler), noErr);

  // Three progress events and one plain command: only the first three match kTypes, so received
  // ends up with 3 entries and the command shows up in host.commands.
  std::thread worker([w = host.window] {
    PostProgress(w, 100, 1, 0);
    PostProgress(w, 102, 3, 0);
    PostProgress(w, 103, 4, 17);
    PostCommandToWindow(w, FourCC("QDFe"));
  });
  // Joining before the pump puts all four events in the queue first, and leaves received to be
  // filled by the pumping thread after the worker has ended.
  worker.join();
  ScriptedInput::Pump();

  // Fatal on a wrong count, because the checks below index the vector.
  ASSERT_EQ(received.size(), 3u);
  EXPECT_EQ(received[0].attributes, 100u);
  EXPECT_EQ(received[0].code, 1u);
  EXPECT_EQ(received[1].attributes, 102u);
  EXPECT_EQ(received[1].code, 3u);
  EXPECT_EQ(received[2].attributes, 103u);
  EXPECT_EQ(received[2].code, 4u);
  EXPECT_EQ(received[2].error, 17u);
  for (const Received& r : received) EXPECT_EQ(r.command, FourCC("tApp"));
  EXPECT_EQ(host.commands, std::vector<std::string>{"QDFe"});
}

TEST_F(CrossThreadEvents, WithoutAWindowNothingIsMadeOrPosted) {
  ApplicationCounter app;
  HICommand command{};
  command.commandID = FourCC("QDFe");
  CustomCarbonEvent event(command, nullptr, kEventClassCommand, kEventCommandProcess);
  UInt32 code = 1;
  EXPECT_FALSE(event.isValid());
  EXPECT_EQ(event.addParameter(FourCC("kcod"), &code, sizeof code, typeUInt32), paramErr);
  EXPECT_EQ(event.setEventTarget(GetApplicationEventTarget()), paramErr);
  // Measured just before send, so events already waiting for other reasons do not disturb the
  // comparison.
  ItemCount before = GetNumEventsInQueue(GetMainEventQueue());
  event.send(nullptr, kEventPriorityHigh);
  EXPECT_EQ(GetNumEventsInQueue(GetMainEventQueue()), before);
  // The queue length alone would miss an event delivered directly, so the application count is
  // checked after a pump as well.
  ScriptedInput::Pump();
  EXPECT_EQ(app.count, 0);
}

TEST_F(CrossThreadEvents, ANullTargetIsRefused) {
  HostWindow host;
  HICommand command{};
  CustomCarbonEvent event(command, host.window, kEventClassCommand, kEventCommandProcess);
  ASSERT_TRUE(event.isValid());
  EXPECT_EQ(event.setEventTarget(nullptr), paramErr);
}

TEST_F(CrossThreadEvents, EventsForADisposedWindowAreDropped) {
  ApplicationCounter app;
  WindowRef window = nullptr;
  Rect bounds{0, 0, 100, 100};
  ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &bounds, &window), noErr);
  int windowCount = 0;
  static const EventTypeSpec kTypes[] = {{kProgressClass, kProgressKind}};
  InstallWindowEventHandler(window, CountAny, 1, kTypes, &windowCount, nullptr);

  // Posted while the window lives, delivered after it is gone.
  std::thread worker([window] { PostProgress(window, 102, 3, 0); });
  // The join fixes the order: this event is queued before the window is disposed.
  worker.join();
  DisposeWindow(window);
  // Sent after it is gone: there is no target to aim at.
  PostProgress(window, 102, 3, 0);
  PostCommandToWindow(window, FourCC("QDFe"));
  ScriptedInput::Pump();
  // CountAny passes on what it counts, so zero in both places means the events neither reached the
  // window nor fell through to the application.
  EXPECT_EQ(windowCount, 0);
  EXPECT_EQ(app.count, 0);
}

TEST_F(CrossThreadEvents, TheWakeUpSourceIsSetUpOnce) { EXPECT_EQ(gEventHack.testHack(), -1); }

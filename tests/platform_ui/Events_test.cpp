// Event dispatch up the containment chain, the main queue across threads,
// run-loop sources and the fault points of event creation and handlers.
#include <chrono>
#include <thread>
#include <vector>

#include "PlatformFaults.h"
#include "UiTestSupport.h"

namespace {

using Events = UiTest;

// Checks event delivery by letting handlers write what they receive into records that the tests
// own, then comparing those records with the expected order. SendHit sends straight to a control's
// target, so its handlers have run by the time it returns. PostCommand puts events on a queue
// instead, and Collect sees them once ScriptedInput pumps. Handlers get their record as a raw data
// pointer, so the record must stay alive for as long as events can reach the handler. The later
// tests cover typed parameters, armed fault points and a signalled run-loop source.
struct Recorder {
  std::vector<std::string>* log;
  std::string name;
  OSStatus answer;
  bool callNext = false;
};

// The name is logged before the event is passed on, so the log shows the order in which handlers
// were entered. The result of CallNextEventHandler is logged too but does not affect the return
// value, which is the configured answer.
OSStatus Record(EventHandlerCallRef call, EventRef event, void* data) {
  auto* r = static_cast<Recorder*>(data);
  r->log->push_back(r->name);
  if (r->callNext) {
    OSStatus next = CallNextEventHandler(call, event);
    r->log->push_back(r->name + " after next " + std::to_string(next));
  }
  return r->answer;
}

const EventTypeSpec kHit{kEventClassControl, kEventControlHit};

// Sends one hit with the control as direct object and returns what the dispatch answered. The send
// is synchronous, so the event can be released right after it.
OSStatus SendHit(ControlRef c) {
  EventRef e = nullptr;
  EXPECT_EQ(CreateEvent(nullptr, kEventClassControl, kEventControlHit, GetCurrentEventTime(), 0, &e), noErr);
  SetEventParameter(e, kEventParamDirectObject, typeControlRef, sizeof c, &c);
  OSStatus r = SendEventToEventTarget(e, GetControlEventTarget(c));
  ReleaseEvent(e);
  return r;
}

TEST_F(Events, ControlEventsRiseThroughEmbeddersWindowAndApplicationNewestFirstUntilAnswered) {
  NibWindow nib("Main Pane");
  ControlRef standard = nib.Control("sRd1", 301);
  ControlRef box = nib.Control("BoxC", 101);
  std::vector<std::string> log;
  Recorder button{&log, "button", eventNotHandledErr}, boxOld{&log, "box old", eventNotHandledErr},
      boxNew{&log, "box new", eventNotHandledErr}, window{&log, "window", eventNotHandledErr},
      app{&log, "app", eventNotHandledErr};
  EventHandlerUPP upp = NewEventHandlerUPP(Record);
  // The references are kept so that single handlers can be removed later: refs[2] is the newer box
  // handler and refs[4] the application's.
  EventHandlerRef refs[5] = {};
  InstallControlEventHandler(standard, upp, 1, &kHit, &button, &refs[0]);
  InstallControlEventHandler(box, upp, 1, &kHit, &boxOld, &refs[1]);
  InstallControlEventHandler(box, upp, 1, &kHit, &boxNew, &refs[2]);
  InstallWindowEventHandler(nib.window, upp, 1, &kHit, &window, &refs[3]);
  InstallApplicationEventHandler(upp, 1, &kHit, &app, &refs[4]);

  // All five recorders answer eventNotHandledErr here, so the event travels the whole chain and
  // the sender gets that same code back.
  EXPECT_EQ(SendHit(standard), eventNotHandledErr);
  EXPECT_EQ(log, (std::vector<std::string>{"button", "box new", "box old", "window", "app"}));

  // The first answer other than -9874 ends the dispatch, whatever it is.
  log.clear();
  boxNew.answer = paramErr;
  EXPECT_EQ(SendHit(standard), paramErr);
  EXPECT_EQ(log, (std::vector<std::string>{"button", "box new"}));

  // A handler may pass the event on and see what the rest answered.
  log.clear();
  boxNew.answer = eventNotHandledErr;
  window.answer = noErr;
  button.callNext = true;
  button.answer = noErr;
  EXPECT_EQ(SendHit(standard), noErr);
  // The box handlers decline and the window answers 0, so the application is not reached. The
  // button's second entry comes last because its CallNextEventHandler returns after the others
  // have run.
  EXPECT_EQ(log, (std::vector<std::string>{"button", "box new", "box old", "window", "button after next 0"}));

  // A removed handler is no longer called; handlers of other event kinds never were.
  log.clear();
  button.callNext = false;
  button.answer = eventNotHandledErr;
  window.answer = eventNotHandledErr;
  ASSERT_EQ(RemoveEventHandler(refs[2]), noErr);
  // Removing the same reference twice must be reported as paramErr and leave the remaining
  // handlers in place, which the next send confirms.
  EXPECT_EQ(RemoveEventHandler(refs[2]), paramErr);
  EXPECT_EQ(SendHit(standard), eventNotHandledErr);
  EXPECT_EQ(log, (std::vector<std::string>{"button", "box old", "window", "app"}));
  // The application target outlives the test's window, and this handler's data is a local
  // variable, so it is taken off before the test returns.
  RemoveEventHandler(refs[4]);
  DisposeEventHandlerUPP(upp);
}

// Both vectors grow together, so one index describes one event in each. The thread is that of the
// latest delivery.
struct Received {
  std::vector<UInt32> commands;
  std::vector<UInt32> codes;
  std::thread::id thread;
};

// An event without an HICommand as direct object is declined and leaves no trace in the record. A
// missing code parameter is recorded as 0, because its result is not checked.
OSStatus Collect(EventHandlerCallRef, EventRef event, void* data) {
  auto* r = static_cast<Received*>(data);
  HICommand cmd{};
  if (GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof cmd, nullptr, &cmd)) return eventNotHandledErr;
  UInt32 code = 0;
  GetEventParameter(event, FourCC("kcod"), typeUInt32, nullptr, sizeof code, nullptr, &code);
  r->commands.push_back(cmd.commandID);
  r->codes.push_back(code);
  r->thread = std::this_thread::get_id();
  return noErr;
}

void PostCommand(WindowRef w, UInt32 command, UInt32 code, EventPriority priority) {
  EventRef e = nullptr;
  // ASSERT_EQ leaves the function on failure, so the lines below do not work on a null event. It
  // compiles only in functions that return void, hence no result here.
  ASSERT_EQ(CreateEvent(nullptr, FourCC("QDCl"), FourCC("QDTy"), GetCurrentEventTime(), kEventAttributeUserEvent, &e), noErr);
  HICommand cmd{};
  cmd.commandID = command;
  SetEventParameter(e, kEventParamDirectObject, typeHICommand, sizeof cmd, &cmd);
  SetEventParameter(e, FourCC("kcod"), typeUInt32, sizeof code, &code);
  // The destination travels inside the event as a parameter, since posting to a queue names no
  // target of its own.
  EventTargetRef target = GetWindowEventTarget(w);
  SetEventParameter(e, kEventParamPostTarget, typeEventTargetRef, sizeof target, &target);
  EXPECT_EQ(PostEventToQueue(nullptr, e, priority), noErr);
  ReleaseEvent(e);  // the queue keeps its own reference
}

TEST_F(Events, PostsFromAWorkerArriveOnTheMainThreadInOrderHighPriorityFirst) {
  NibWindow nib("Main Pane");
  Received got;
  EventTypeSpec spec{FourCC("QDCl"), FourCC("QDTy")};
  EventHandlerRef ref = nullptr;
  InstallWindowEventHandler(nib.window, NewEventHandlerUPP(Collect), 1, &spec, &got, &ref);
  std::thread worker([&] {
    for (UInt32 i = 1; i <= 50; ++i) PostCommand(nib.window, FourCC("tApp"), i, kEventPriorityStandard);
    PostCommand(nib.window, FourCC("urge"), 99, kEventPriorityHigh);
  });
  // Joining before the pump guarantees that all 51 events are queued first. Otherwise the urgent
  // one, posted last, could arrive after standard ones already delivered.
  worker.join();
  ScriptedInput::Pump();
  ASSERT_EQ(got.codes.size(), 51u);
  EXPECT_EQ(got.commands[0], FourCC("urge"));
  // The urgent event takes index 0, so the standard event with code i sits at index i: code 1 at
  // 1, code 50 at 50.
  for (UInt32 i = 1; i <= 50; ++i) EXPECT_EQ(got.codes[i], i);
  EXPECT_EQ(got.thread, std::this_thread::get_id());
}

TEST_F(Events, PumpingUntilDoneWaitsForPostsStillToCome) {
  NibWindow nib("Main Pane");
  Received got;
  EventTypeSpec spec{FourCC("QDCl"), FourCC("QDTy")};
  InstallWindowEventHandler(nib.window, NewEventHandlerUPP(Collect), 1, &spec, &got, nullptr);
  std::thread worker([&] {
    // The delay makes it likely that the pump starts with nothing queued and really has to wait
    // for the post.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    PostCommand(nib.window, FourCC("QDFe"), 1, kEventPriorityHigh);
  });
  EXPECT_TRUE(ScriptedInput::PumpUntil([&] { return !got.commands.empty(); }, 5.0));
  worker.join();
  // A condition that stays false must end the wait at its limit and return false.
  EXPECT_FALSE(ScriptedInput::PumpUntil([] { return false; }, 0.02));
}

TEST_F(Events, EventsQueuedForAWindowDisposedSinceAreDropped) {
  Received got;
  EventTypeSpec spec{FourCC("QDCl"), FourCC("QDTy")};
  WindowRef w = nullptr;
  Rect b{0, 0, 100, 100};
  CreateNewWindow(kDocumentWindowClass, 0, &b, &w);
  InstallWindowEventHandler(w, NewEventHandlerUPP(Collect), 1, &spec, &got, nullptr);
  PostCommand(w, FourCC("tApp"), 1, kEventPriorityHigh);
  DisposeWindow(w);
  // A new window may reuse the memory; it must not receive the old window's event.
  WindowRef again = nullptr;
  CreateNewWindow(kDocumentWindowClass, 0, &b, &again);
  // Both windows share one record, so a delivery to either of them would show up in got.
  InstallWindowEventHandler(again, NewEventHandlerUPP(Collect), 1, &spec, &got, nullptr);
  // Disposing the window leaves its event in the queue, so the count is still 1. The event goes
  // away at the pump, without reaching a handler.
  EXPECT_EQ(GetNumEventsInQueue(GetMainEventQueue()), 1u);
  ScriptedInput::Pump();
  EXPECT_TRUE(got.codes.empty());
  EXPECT_EQ(GetNumEventsInQueue(GetMainEventQueue()), 0u);
  DisposeWindow(again);
}

TEST_F(Events, ParametersAreTypedAndBounded) {
  EventRef e = nullptr;
  ASSERT_EQ(CreateEvent(nullptr, kEventClassCommand, kEventCommandProcess, 0, 0, &e), noErr);
  UInt32 v = 7;
  SetEventParameter(e, FourCC("kerc"), typeUInt32, sizeof v, &v);
  SInt16 small = 0;
  // The stored UInt32 is not converted to a smaller integer type, even though 7 would fit.
  EXPECT_EQ(GetEventParameter(e, FourCC("kerc"), typeSInt16, nullptr, sizeof small, nullptr, &small), errAECoercionFail);
  EXPECT_EQ(GetEventParameter(e, FourCC("none"), typeUInt32, nullptr, sizeof v, nullptr, &v), eventParameterNotFoundErr);
  UInt8 one = 0;
  ByteCount size = 0;
  EventParamType type = 0;
  // The wildcard accepts the stored type and reports it. With a buffer of 1 byte the call still
  // succeeds, and size gives the full 4 bytes of the value, not the amount copied.
  EXPECT_EQ(GetEventParameter(e, FourCC("kerc"), typeWildCard, &type, 1, &size, &one), noErr);
  EXPECT_EQ(type, typeUInt32);
  EXPECT_EQ(size, 4u);
  ReleaseEvent(e);

  PlatformFaults::Scoped f1("CreateEvent");
  EXPECT_NE(CreateEvent(nullptr, 1, 1, 0, 0, &e), noErr);
  // Before this call e still held the pointer of the released event, so null proves that a failed
  // creation clears its output.
  EXPECT_EQ(e, nullptr);
}

TEST_F(Events, HandlerFaultPointsFailTheInstall) {
  NibWindow nib("Main Pane");
  {
    PlatformFaults::Scoped f("NewEventHandlerUPP");
    EXPECT_EQ(NewEventHandlerUPP(Collect), nullptr);
  }
  PlatformFaults::Scoped f("InstallEventHandler");
  // A non-null starting value makes the check below meaningful: the failed install itself must set
  // the reference to null.
  EventHandlerRef ref = reinterpret_cast<EventHandlerRef>(1);
  EventTypeSpec spec{kEventClassCommand, kEventCommandProcess};
  EXPECT_NE(InstallWindowEventHandler(nib.window, Collect, 1, &spec, nullptr, &ref), noErr);
  EXPECT_EQ(ref, nullptr);
}

// The context's info pointer is left null, so Perform has nowhere else to count. The test resets
// the counter before signalling.
int gPerformed = 0;
void Perform(void*) { ++gPerformed; }

TEST_F(Events, ASignalledSourceOnTheMainRunLoopRunsOnTheNextPump) {
  CFRunLoopSourceContext ctx{};
  ctx.perform = Perform;
  CFRunLoopSourceRef source = CFRunLoopSourceCreate(nullptr, 0, &ctx);
  ASSERT_NE(source, nullptr);
  CFRunLoopAddSource(CFRunLoopGetCurrent(), source, kCFRunLoopCommonModes);
  CFRelease(source);  // the run loop keeps it
  EXPECT_EQ(CFRunLoopGetCurrent(), CFRunLoopGetMain());
  gPerformed = 0;
  // The thread is joined at once, so the signal is certain to be set before the pump looks for it.
  std::thread([&] {
    CFRunLoopSourceSignal(source);
    CFRunLoopWakeUp(CFRunLoopGetMain());
  }).join();
  ScriptedInput::Pump();
  EXPECT_EQ(gPerformed, 1);
  ScriptedInput::Pump();
  EXPECT_EQ(gPerformed, 1);  // once per signal
  // Invalidation takes the source off the run loop, which held the remaining reference, so the
  // pointer must not be used after this.
  CFRunLoopSourceInvalidate(source);
  EXPECT_FALSE(CFRunLoopContainsSource(CFRunLoopGetMain(), nullptr, kCFRunLoopCommonModes));

  PlatformFaults::Scoped f("CFRunLoopSourceCreate");
  EXPECT_EQ(CFRunLoopSourceCreate(nullptr, 0, &ctx), nullptr);
}

}  // namespace

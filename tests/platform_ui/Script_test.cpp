// Scripted user input: the platform's click sequence, popup picks, typing,
// button presses and modal loops that end by script or run dry.
#include <vector>

#include "UiTestSupport.h"

namespace {

using Script = UiTest;

// Plays user input from a script and checks which events it causes, which control values it
// changes and which actions are refused. ScriptedInput calls queue actions, and these run when the
// test pumps or enters a modal loop, so results are read after that point. Watch and DialogHandler
// turn the resulting events into a log or a dialog result held by the test. Refused actions raise
// no event but are added to a shared failure list, which the tests count and clear between phases.
struct Seen {
  std::vector<std::string> log;
  OSStatus clickAnswer = eventNotHandledErr;
  OSStatus hitAnswer = eventNotHandledErr;
};

// Turns a four-character code back into text, highest byte first. The code 0x6F6B2020 gives "ok"
// followed by two spaces, so the padding is kept.
std::string Code(UInt32 c) {
  return std::string{char(c >> 24), char(c >> 16), char(c >> 8), char(c)};
}

// Commands are dealt with first, because their direct object is an HICommand and not a control.
// They are logged and answered with noErr. Clicks and hits return the answers set in Seen, which
// lets a test decide how far the sequence goes.
OSStatus Watch(EventHandlerCallRef, EventRef event, void* data) {
  auto* seen = static_cast<Seen*>(data);
  if (GetEventClass(event) == kEventClassCommand) {
    HICommand cmd{};
    GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof cmd, nullptr, &cmd);
    seen->log.push_back("command " + Code(cmd.commandID) + " item " + std::to_string(cmd.menu.menuItemIndex));
    return noErr;
  }
  ControlRef c = nullptr;
  GetEventParameter(event, kEventParamDirectObject, typeControlRef, nullptr, sizeof c, nullptr, &c);
  ControlID id{};
  GetControlID(c, &id);
  if (GetEventKind(event) == kEventControlClick) {
    seen->log.push_back("click " + Code(id.signature));
    return seen->clickAnswer;
  }
  ControlPartCode part = 0;
  GetEventParameter(event, kEventParamControlPart, typeControlPartCode, nullptr, sizeof part, nullptr, &part);
  // The value is read while the hit is being handled, so the log shows whether the control had
  // changed before its handler was told.
  seen->log.push_back("hit " + Code(id.signature) + " part " + std::to_string(part) + " value " +
                      std::to_string(GetControl32BitValue(c)));
  return seen->hitAnswer;
}

// The handlers are installed with a count of 3, which must match the length of this table.
const EventTypeSpec kTypes[] = {{kEventClassControl, kEventControlClick},
                                {kEventClassControl, kEventControlHit},
                                {kEventClassCommand, kEventCommandProcess}};

TEST_F(Script, AClickSendsClickThenHitThenTheControlsCommandToTheWindow) {
  NibWindow nib("Main Pane");
  Seen seen;
  InstallWindowEventHandler(nib.window, Watch, 3, kTypes, &seen, nullptr);
  // This queues the click. The events arise during the pump below.
  ScriptedInput::Click(nib.window, FourCC("bidi"), 10);
  ScriptedInput::Pump();
  // The box goes from 0 to 1 before the hit is sent, so the hit already reports value 1. The
  // command comes from a control and not from a menu, so its item index is 0.
  EXPECT_EQ(seen.log, (std::vector<std::string>{"click bidi", "hit bidi part 11 value 1", "command bidi item 0"}));
  EXPECT_EQ(GetControl32BitValue(nib.Control("bidi", 10)), 1);

  // Released outside: nothing after the click, and the box keeps its value.
  seen.log.clear();
  // The last argument says that the button is released outside the control.
  ScriptedInput::Click(nib.window, FourCC("bidi"), 10, false);
  ScriptedInput::Pump();
  EXPECT_EQ(seen.log, (std::vector<std::string>{"click bidi"}));
  EXPECT_EQ(GetControl32BitValue(nib.Control("bidi", 10)), 1);

  // A handled click swallows the rest; a handled hit keeps the command back.
  seen.clickAnswer = noErr;
  seen.log.clear();
  ScriptedInput::Click(nib.window, FourCC("bidi"), 10);
  ScriptedInput::Pump();
  EXPECT_EQ(seen.log, (std::vector<std::string>{"click bidi"}));
  seen.clickAnswer = eventNotHandledErr;
  seen.hitAnswer = noErr;
  seen.log.clear();
  ScriptedInput::Click(nib.window, FourCC("sRd1"), 301);
  ScriptedInput::Pump();
  EXPECT_EQ(seen.log, (std::vector<std::string>{"click sRd1", "hit sRd1 part 11 value 1"}));
  // Answering the hit holds back the command but does not undo the change: the first button is on,
  // so the other one in the group has gone off.
  EXPECT_EQ(GetControl32BitValue(nib.Control("sRd1", 302)), 0);
}

TEST_F(Script, PopupPicksSetTheValueAndSendTheItemsCommand) {
  NibWindow nib("Main Pane");
  Seen seen;
  InstallWindowEventHandler(nib.window, Watch, 3, kTypes, &seen, nullptr);
  ControlID popup{FourCC("HMSE"), 201};
  // Of these three picks the first one takes effect. Item 3 is disabled and item 9 lies beyond the
  // three-item menu, so both are reported as failures and raise no events, not even a click.
  ScriptedInput::PickPopupItem(nib.window, popup, 2);
  ScriptedInput::PickPopupItem(nib.window, popup, 3);  // disabled item
  ScriptedInput::PickPopupItem(nib.window, popup, 9);
  ScriptedInput::Pump();
  EXPECT_EQ(seen.log, (std::vector<std::string>{"click HMSE", "hit HMSE part 2 value 2", "command fast item 2"}));
  EXPECT_EQ(GetControl32BitValue(nib.Control("HMSE", 201)), 2);
  EXPECT_EQ(ScriptedInput::Failures().size(), 2u);
}

// Four clicks fail for four different reasons: a disabled control, a hidden one, an unknown id and
// an unknown window. One bad action does not stop the script, since all four are reported.
TEST_F(Script, HiddenDisabledOrMissingTargetsAreReportedNotClicked) {
  NibWindow nib("Main Pane");
  Seen seen;
  InstallWindowEventHandler(nib.window, Watch, 3, kTypes, &seen, nullptr);
  DisableControl(nib.Control("bidi", 10));
  ScriptedInput::Click(nib.window, FourCC("bidi"), 10);
  ScriptedInput::Click(nib.window, FourCC("capt"), 1);  // hidden in the file
  ScriptedInput::Click(nib.window, FourCC("none"), 1);
  ScriptedInput::Click("No Such Window", FourCC("ok  "), 0);
  ScriptedInput::Pump();
  EXPECT_TRUE(seen.log.empty());
  EXPECT_EQ(ScriptedInput::Failures().size(), 4u);
}

// The handler needs the window to hide it and to end its loop. A result of 0 means that neither OK
// nor Cancel has arrived.
struct Dialog {
  WindowRef window;
  OSType result = 0;
};

OSStatus DialogHandler(EventHandlerCallRef, EventRef event, void* data) {
  auto* d = static_cast<Dialog*>(data);
  HICommand cmd{};
  GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof cmd, nullptr, &cmd);
  // Other commands are passed on unanswered. The record is zeroed first, so an event without a
  // command also ends up here.
  if (cmd.commandID != kHICommandOK && cmd.commandID != kHICommandCancel) return eventNotHandledErr;
  // The result is stored before the loop is told to quit, so it is ready when
  // RunAppModalLoopForWindow returns.
  d->result = cmd.commandID;
  HideWindow(d->window);
  QuitAppModalLoopForWindow(d->window);
  return noErr;
}

TEST_F(Script, AModalLoopRunsTheScriptUntilTheDialogQuitsIt) {
  NibWindow ask("Ask");
  Dialog d{ask.window};
  EventTypeSpec spec{kEventClassCommand, kEventCommandProcess};
  InstallWindowEventHandler(ask.window, DialogHandler, 1, &spec, &d, nullptr);
  ShowWindow(ask.window);
  // The front window is the dialog's when the actions run.
  ScriptedInput::TypeText(ScriptedInput::FrontWindow(), ControlID{FourCC("paed"), 0}, "printer-1.local");
  ScriptedInput::Click(ScriptedInput::FrontWindow(), FourCC("ok  "), 0);
  // This action is queued behind the click that ends the loop, so it must still be waiting
  // afterwards. It is the one counted by Pending below.
  ScriptedInput::Call([] { ADD_FAILURE() << "ran after the loop ended"; });
  EXPECT_EQ(RunAppModalLoopForWindow(ask.window), noErr);
  EXPECT_EQ(d.result, kHICommandOK);
  EXPECT_EQ(ScriptedInput::Pending(), 1u);
  // The leftover action has to be dropped, or the second modal loop would run it and report a
  // failure.
  ScriptedInput::Clear();
  ControlRef field = ask.Control("paed", 0);
  CFStringRef text = nullptr;
  GetControlData(field, 0, kControlEditTextCFStringTag, sizeof text, &text, nullptr);
  EXPECT_EQ(Text(text), "printer-1.local");
  CFRelease(text);
  ControlRef focus = nullptr;
  GetKeyboardFocus(ask.window, &focus);
  // Typing into the field also gives it the keyboard focus, and the focus is still there after the
  // window was hidden.
  EXPECT_EQ(focus, field);

  // A press of the Cancel button by its command, the window found by name.
  ShowWindow(ask.window);
  ScriptedInput::PressButton("ask", kHICommandCancel);
  EXPECT_EQ(RunAppModalLoopForWindow(ask.window), noErr);
  // The result was OK after the first loop, so Cancel here shows that the second loop delivered
  // its own command.
  EXPECT_EQ(d.result, kHICommandCancel);
}

// Reading the text hands over a reference, which is released once the characters have been copied
// into the result.
std::string FieldText(const NibWindow& w) {
  CFStringRef text = nullptr;
  GetControlData(w.Control("paed", 0), 0, kControlEditTextCFStringTag, sizeof text, &text, nullptr);
  std::string result = Text(text);
  if (text) CFRelease(text);
  return result;
}

// Every kind of user input aimed at the Main Pane window (typing at a second
// "Ask" window, as the pane has no field); each must be refused.
void QueueInputAt(WindowRef pane, WindowRef fieldWindow) {
  // These four actions are only queued here. When they run, each should add one entry to the
  // failure list, which is the count of 4 that ExpectAllRefused requires.
  ScriptedInput::Click(pane, FourCC("bidi"), 10);
  ScriptedInput::PickPopupItem(pane, ControlID{FourCC("HMSE"), 201}, 2);
  ScriptedInput::PressButton(pane, kHICommandOK);
  ScriptedInput::TypeText(fieldWindow, ControlID{FourCC("paed"), 0}, "typed behind");
}

void ExpectAllRefused(const char* why) {
  // The list is copied, so it stays intact for the checks. Clearing the shared list at the end
  // lets later checks count from zero.
  auto failures = ScriptedInput::Failures();
  ASSERT_EQ(failures.size(), 4u);
  for (const std::string& f : failures) EXPECT_NE(f.find(why), std::string::npos) << f;
  ScriptedInput::ClearFailures();
}

TEST_F(Script, InputBehindAnApplicationModalWindowIsRefused) {
  // Two of the windows come from the same "Ask" entry, so the actions below use window references,
  // as a name could not tell them apart.
  NibWindow pane("Main Pane"), behind("Ask"), ask("Ask");
  for (WindowRef w : {pane.window, behind.window, ask.window}) ShowWindow(w);
  Seen seen;
  InstallWindowEventHandler(pane.window, Watch, 3, kTypes, &seen, nullptr);
  Dialog d{ask.window};
  EventTypeSpec spec{kEventClassCommand, kEventCommandProcess};
  InstallWindowEventHandler(ask.window, DialogHandler, 1, &spec, &d, nullptr);

  QueueInputAt(pane.window, behind.window);
  // The check is itself a queued action, so it runs inside the modal loop, after the four refused
  // inputs and before the ones meant to succeed.
  ScriptedInput::Call([] { ExpectAllRefused("refused: the window is behind an application-modal window"); });
  // The modal window itself takes input.
  ScriptedInput::TypeText(ask.window, ControlID{FourCC("paed"), 0}, "in front");
  ScriptedInput::Click(ask.window, FourCC("ok  "), 0);
  EXPECT_EQ(RunAppModalLoopForWindow(ask.window), noErr);
  EXPECT_EQ(d.result, kHICommandOK);
  EXPECT_TRUE(seen.log.empty());
  // The check box still has 0 and the popup its first item, so the refused input changed no values
  // in addition to raising no events.
  EXPECT_EQ(GetControl32BitValue(pane.Control("bidi", 10)), 0);
  EXPECT_EQ(GetControl32BitValue(pane.Control("HMSE", 201)), 1);
  EXPECT_EQ(FieldText(behind), "");
  EXPECT_EQ(FieldText(ask), "in front");

  // Once the loop has ended the same click reaches the control.
  ScriptedInput::Click(pane.window, FourCC("bidi"), 10);
  ScriptedInput::Pump();
  EXPECT_EQ(GetControl32BitValue(pane.Control("bidi", 10)), 1);
  EXPECT_TRUE(ScriptedInput::Failures().empty());
}

TEST_F(Script, AWindowWithASheetAttachedTakesNoInputWhileTheSheetDoes) {
  // Both blocked windows get a sheet: one covers the pane with the controls, the other covers the
  // window with the text field. That way all four kinds of input meet an attached sheet.
  NibWindow pane("Main Pane"), sheetOnField("Main Pane"), fieldWindow("Ask"), sheet("Ask");
  ShowWindow(pane.window);
  ShowWindow(fieldWindow.window);
  ASSERT_EQ(ShowSheetWindow(sheet.window, pane.window), noErr);
  ASSERT_EQ(ShowSheetWindow(sheetOnField.window, fieldWindow.window), noErr);
  Seen seen;
  InstallWindowEventHandler(pane.window, Watch, 3, kTypes, &seen, nullptr);

  QueueInputAt(pane.window, fieldWindow.window);
  ScriptedInput::TypeText(sheet.window, ControlID{FourCC("paed"), 0}, "on the sheet");
  // No modal loop is running here, so the attached sheets are what causes the refusals.
  ScriptedInput::Pump();
  ExpectAllRefused("refused: a sheet is attached to the window");
  EXPECT_TRUE(seen.log.empty());
  EXPECT_EQ(GetControl32BitValue(pane.Control("bidi", 10)), 0);
  EXPECT_EQ(FieldText(fieldWindow), "");
  EXPECT_EQ(FieldText(sheet), "on the sheet");

  // A sheet of the modal window takes input; its parent still does not.
  NibWindow modal("Ask");
  ShowWindow(modal.window);
  // The sheet is taken off the pane before it is shown on the modal window. This also frees the
  // pane, which the final click of the test depends on.
  ASSERT_EQ(HideSheetWindow(sheet.window), noErr);
  ASSERT_EQ(ShowSheetWindow(sheet.window, modal.window), noErr);
  Dialog d{modal.window};
  EventTypeSpec spec{kEventClassCommand, kEventCommandProcess};
  InstallWindowEventHandler(modal.window, DialogHandler, 1, &spec, &d, nullptr);
  ScriptedInput::TypeText(sheet.window, ControlID{FourCC("paed"), 0}, "sheet of the modal window");
  ScriptedInput::Click(modal.window, FourCC("ok  "), 0);  // refused: the sheet covers it
  // The OK click above is refused and so cannot end the loop. This action does it instead, which
  // is why the dialog result stays 0.
  ScriptedInput::Call([&] {
    HideSheetWindow(sheet.window);
    QuitAppModalLoopForWindow(modal.window);
  });
  EXPECT_EQ(RunAppModalLoopForWindow(modal.window), noErr);
  EXPECT_EQ(FieldText(sheet), "sheet of the modal window");
  EXPECT_EQ(d.result, 0u);
  ASSERT_EQ(ScriptedInput::Failures().size(), 1u);
  // The window is the modal one itself, so the reason given must be its sheet and not a modal
  // window in front of it.
  EXPECT_NE(ScriptedInput::Failures()[0].find("refused: a sheet is attached"), std::string::npos);
  ScriptedInput::ClearFailures();

  // With the sheet gone the pane takes the click.
  ScriptedInput::Click(pane.window, FourCC("bidi"), 10);
  ScriptedInput::Pump();
  EXPECT_EQ(GetControl32BitValue(pane.Control("bidi", 10)), 1);
  EXPECT_TRUE(ScriptedInput::Failures().empty());
}

TEST_F(Script, AModalLoopWhoseScriptRunsOutEndsWithAnErrorInsteadOfHanging) {
  NibWindow ask("Ask");
  ShowWindow(ask.window);
  // A short wait keeps the test quick: once the script is empty, the loop gives up after this time
  // and returns eventLoopTimedOutErr.
  ScriptedInput::SetModalIdleWait(0.01);
  int depthInside = 0;
  // The depth has to be read by an action, because it is 1 only while the loop runs. It must be
  // back at 0 afterwards even though the loop ended with an error.
  ScriptedInput::Call([&] { depthInside = ScriptedInput::ModalDepth(); });
  EXPECT_EQ(RunAppModalLoopForWindow(ask.window), eventLoopTimedOutErr);
  EXPECT_EQ(depthInside, 1);
  EXPECT_EQ(ScriptedInput::ModalDepth(), 0);
  // The wait is set on ScriptedInput and not on a single loop, so the very short value is replaced
  // before the test ends.
  ScriptedInput::SetModalIdleWait(0.1);
}

}  // namespace

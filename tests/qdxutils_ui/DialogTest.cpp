// Modal dialogs and alerts answered by script, and the address dialog.
#include <cstring>

#include "UI_QDXAlert.h"
#include "UI_TwoWayCommDialog.h"
#include "UiFixture.h"

using namespace uitest;

namespace {

constexpr OSType kOK = FourCC("ok  ");
// Differs from 'canc', which these tests use as the signature of the Cancel button and as the
// answer of an alert that could not be built.
constexpr OSType kCancel = FourCC("not!");

// What the front window looked like when the script got to it.
struct Seen {
  // The defaults are what a test sees if the script never reaches the window.
  std::string nib;
  WindowClass windowClass = 0;
  WindowRef sheetParent = nullptr;
  bool cancelVisible = false;
  std::string line1, line2;
  short line2Size = 0;
};

// Queues a look at the front window; nothing is read until the script runs. It must therefore be
// queued before the button press that closes the window, and the Seen object must outlive the
// modal call.
void Look(Seen* seen) {
  ScriptedInput::Call([seen] {
    WindowRef w = FrontWindow();
    seen->nib = Text(QDXGetWindowNibName(w));
    GetWindowClass(w, &seen->windowClass);
    GetSheetWindowParent(w, &seen->sheetParent);
    ControlRef cancel = Find(w, FourCC("canc"), 0);
    // A window without a Cancel button counts the same as one whose button is hidden.
    seen->cancelVisible = cancel && IsControlVisible(cancel);
    seen->line1 = StaticText(Find(w, FourCC("alrt"), 1));
    seen->line2 = StaticText(Find(w, FourCC("alrt"), 2));
    ControlFontStyleRec style{};
    // The one-line alert may have no second line; the size then stays at the zero set above.
    if (ControlRef l2 = Find(w, FourCC("alrt"), 2)) GetControlData(l2, 0, kControlFontStyleTag, sizeof style, &style, nullptr);
    seen->line2Size = style.size;
  });
}

}  // namespace

class Alerts : public UiUtilsTest {};

TEST_F(Alerts, OKOnlyAlertAnswersOK) {
  Seen seen;
  Look(&seen);
  // The answer has to be queued first, because TellUser does not return until the alert has ended.
  ScriptedInput::PressButton(ScriptedInput::FrontWindow(), kOK);
  EXPECT_EQ(UI_QDXAlert::TellUser("The server did not answer.", UI_QDXAlert::kHideCancel, nullptr), kOK);
  EXPECT_EQ(seen.nib, "One Line");
  EXPECT_FALSE(seen.cancelVisible);
  EXPECT_EQ(seen.line1, "The server did not answer.");
  EXPECT_EQ(ScriptedInput::ModalDepth(), 0);
}

TEST_F(Alerts, TwoLineAlertOnAWindowIsASheetAndCancelAnswersNotOK) {
  HostWindow parent;
  Seen seen;
  Look(&seen);
  ScriptedInput::PressButton(ScriptedInput::FrontWindow(), kCancel);
  // The test keeps no pointer to the two new strings, so their ownership goes with the call.
  EXPECT_EQ(UI_QDXAlert::TellUser(NewString("No address."), NewString("Press OK."), 0x202, parent.window, nullptr,
                                  nullptr),
            kCancel);
  EXPECT_EQ(seen.nib, "Two Line Sheet");
  EXPECT_EQ(seen.sheetParent, parent.window);
  EXPECT_TRUE(seen.cancelVisible);
  EXPECT_EQ(seen.line2, "Press OK.");
  EXPECT_EQ(seen.line2Size, 11);
}

TEST_F(Alerts, AlertOverASheetIsAWindowOfItsOwn) {
  // The parent is itself a sheet. The alert is then not attached to it: it uses the plain "One
  // Line" window and has no sheet parent.
  HostWindow parent(Rect{100, 100, 300, 400}, kSheetWindowClass);
  Seen seen;
  Look(&seen);
  ScriptedInput::PressButton(ScriptedInput::FrontWindow(), kOK);
  EXPECT_EQ(UI_QDXAlert::TellUser(NewString("Line"), 0, parent.window, CFSTR("Continue")), kOK);
  EXPECT_EQ(seen.nib, "One Line");
  EXPECT_EQ(seen.sheetParent, nullptr);
}

TEST_F(Alerts, UnbuildableAlertsAnswerCancWithoutShowing) {
  // The answer is 'canc' and not the kCancel that a pressed button gives, so comparing with
  // kCancel alone would miss it.
  EXPECT_EQ(UI_QDXAlert::TellUser(static_cast<const char*>(nullptr), 0, nullptr), FourCC("canc"));
  EXPECT_EQ(UI_QDXAlert::TellUser(nullptr, NewString("second line is released"), 0, nullptr, nullptr, nullptr),
            FourCC("canc"));
  // Without the bundle there is no nib to build the alert from, although the text is valid.
  PDEBundle::InitBundle(nullptr);
  EXPECT_EQ(UI_QDXAlert::TellUser("no bundle", 0, nullptr), FourCC("canc"));
  EXPECT_EQ(ScriptedInput::ModalDepth(), 0);
}

TEST_F(Alerts, AnAlertNobodyAnswersEndsInsteadOfHanging) {
  // No answer is queued, so only the idle wait ends the alert. The short time keeps the test
  // quick.
  ScriptedInput::SetModalIdleWait(0.01);
  EXPECT_EQ(UI_QDXAlert::TellUser("Nobody is there.", 0, nullptr), kCancel);
  // The setting is static and would otherwise carry over, so a longer wait is set again.
  ScriptedInput::SetModalIdleWait(0.1);
}

namespace {

// A dialog over the one-line alert window whose verdict on OK the test sets.
class VerdictDialog : public UI_DialogWait {
 public:
  VerdictDialog() : UI_DialogWait(nullptr) {
    CreateNibReferenceWithCFBundle(PDEBundle::GetBundle(), CFSTR("AlertUI"), &mNib);
    CreateWindowFromNib(mNib, CFSTR("One Line"), &mWindow);
    installEventHandler(mWindow);
  }
  // Undoes the constructor in reverse: the handler goes before the window it is installed on, and
  // the nib goes last.
  ~VerdictDialog() override {
    removeEventHandler();
    DisposeWindow(mWindow);
    DisposeNibReference(mNib);
  }
  // The comma counts the question first and then returns the verdict.
  int validateInput() override { return ++asked, verdict; }
  // In the tests below, 0 keeps the dialog open after OK and -1 ends it as cancelled.
  int verdict = 1;
  int asked = 0;

 private:
  IBNibRef mNib = nullptr;
};

}  // namespace

TEST_F(Alerts, ValidationKeepsTheDialogOpenOrCancelsIt) {
  VerdictDialog dialog;
  dialog.verdict = 0;
  ScriptedInput::PressButton(ScriptedInput::FrontWindow(), kOK);
  bool stillOpen = false;
  // Runs between the two presses, inside waitForUser. It sees the dialog still open with no result
  // after the first OK, then changes the verdict so that the second OK ends it.
  ScriptedInput::Call([&] {
    stillOpen = IsWindowVisible(dialog.getWindow()) && dialog.getResult() == 0;
    dialog.verdict = -1;
  });
  ScriptedInput::PressButton(ScriptedInput::FrontWindow(), kOK);
  dialog.show();
  EXPECT_EQ(dialog.waitForUser(), noErr);
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(dialog.asked, 2);
  // OK was pressed both times, yet the result is Cancel, because the verdict of -1 overrides the
  // button.
  EXPECT_EQ(dialog.getResult(), kCancel);
  EXPECT_FALSE(IsWindowVisible(dialog.getWindow()));
}

TEST_F(Alerts, OtherCommandsPassThrough) {
  VerdictDialog dialog;
  // An unknown command must not end the dialog; the Cancel queued after it does.
  ScriptedInput::SendCommand(dialog.getWindow(), FourCC("what"));
  ScriptedInput::PressButton(ScriptedInput::FrontWindow(), kCancel);
  dialog.show();
  dialog.waitForUser();
  EXPECT_EQ(dialog.getResult(), kCancel);
  // Neither the unknown command nor Cancel asks for validation; only OK does.
  EXPECT_EQ(dialog.asked, 0);
}

class AddressDialog : public UiUtilsTest {
 protected:
  // The scripts find the dialog by this name, so its spelling has to stay as it is.
  static constexpr const char* kDialog = "Two Way Communcations";
  static ControlID Field() { return ControlID{FourCC("paed"), 0}; }
};

TEST_F(AddressDialog, OKReturnsTheEnteredAddress) {
  UI_TwoWayCommDialog dialog(nullptr, "old.example.com", CFSTR("Office Printer"), false);
  ASSERT_TRUE(dialog.isValid());
  std::string shownAddress, shownPrinter;
  // Queued ahead of the typing, so it reads the address passed to the constructor and not the new
  // one.
  ScriptedInput::Call([&] {
    WindowRef w = FrontWindow();
    shownAddress = StaticText(Find(w, FourCC("paed"), 0));
    shownPrinter = StaticText(Find(w, FourCC("pnam"), 0));
  });
  ScriptedInput::TypeText(kDialog, Field(), "printer-2.example.com");
  ScriptedInput::PressButton(kDialog, kOK);
  char address[256] = {0};
  EXPECT_EQ(dialog.waitforResults(address, sizeof address), kOK);
  EXPECT_STREQ(address, "printer-2.example.com");
  EXPECT_EQ(shownAddress, "old.example.com");
  EXPECT_EQ(shownPrinter, "Office Printer");
  EXPECT_TRUE(ScriptedInput::Failures().empty());
}

TEST_F(AddressDialog, InvalidCharactersBringTheAlertAndItsOKAllowsCorrection) {
  // The last literal is split because a hex escape takes as many hex digits as follow, and the "c"
  // of "cker" would be read as part of it.
  for (const char* bad : {"my printer", "print_server", "dr\xc3\xbc" "cker"}) {
    SCOPED_TRACE(bad);
    UI_TwoWayCommDialog dialog(nullptr, "", nullptr, false);
    Seen alert;
    ScriptedInput::TypeText(kDialog, Field(), bad);
    ScriptedInput::PressButton(kDialog, kOK);
    // The OK before this opens the alert on top of the dialog, so the front window is now the
    // alert. Its OK returns to the dialog, where the address is typed again.
    Look(&alert);
    ScriptedInput::PressButton(ScriptedInput::FrontWindow(), kOK);  // the alert: correct it
    ScriptedInput::TypeText(kDialog, Field(), "10.0.0.7");
    ScriptedInput::PressButton(kDialog, kOK);
    char address[256] = {0};
    EXPECT_EQ(dialog.waitforResults(address, sizeof address), kOK);
    EXPECT_STREQ(address, "10.0.0.7");
    EXPECT_EQ(alert.line1, Bidi("INVALID_IP_ADDRESS"));
    EXPECT_EQ(alert.line2, Bidi("PRESS_OKAY"));
    EXPECT_EQ(alert.line2Size, 11);
  }
  // Wrong characters bring only the alert; the beep belongs to empty input, as the next test
  // shows.
  EXPECT_EQ(ScriptedInput::BeepCount(), 0);
}

TEST_F(AddressDialog, EmptyInputBeepsAndTheAlertsCancelEndsTheDialog) {
  // The last argument says whether an empty address is allowed. Here it is not, so OK on an empty
  // field brings the alert.
  UI_TwoWayCommDialog dialog(nullptr, "", nullptr, false);
  Seen alert;
  ScriptedInput::TypeText(kDialog, Field(), "");
  ScriptedInput::PressButton(kDialog, kOK);
  Look(&alert);
  ScriptedInput::PressButton(ScriptedInput::FrontWindow(), kCancel);
  char address[256] = "untouched";
  EXPECT_EQ(dialog.waitforResults(address, sizeof address), kCancel);
  // A cancelled dialog must not write to the caller's buffer.
  EXPECT_STREQ(address, "untouched");
  EXPECT_EQ(alert.line1, Bidi("IP_NOT_CONFIG"));
  EXPECT_EQ(ScriptedInput::BeepCount(), 1);
  EXPECT_EQ(ScriptedInput::ModalDepth(), 0);
}

TEST_F(AddressDialog, EmptyInputIsAcceptedWhenAllowed) {
  UI_TwoWayCommDialog dialog(nullptr, "", nullptr, true);
  ScriptedInput::PressButton(kDialog, kOK);
  // Starts non-empty, so the empty string below shows that an accepted empty address is really
  // written.
  char address[256] = "x";
  EXPECT_EQ(dialog.waitforResults(address, sizeof address), kOK);
  EXPECT_STREQ(address, "");
}

TEST_F(AddressDialog, NamesAreCutToTheirFieldAndCallersBuffersAreRespected) {
  std::string longName(300, 'a');
  UI_TwoWayCommDialog dialog(nullptr, longName.c_str(), nullptr, false);
  // A name of 300 characters is cut to 255.
  EXPECT_EQ(std::strlen(dialog.getServerName()), 255u);

  // The caller's buffer is smaller than the address: cut, terminated, no overrun.
  ScriptedInput::TypeText(kDialog, Field(), "printer.example.com");
  ScriptedInput::PressButton(kDialog, kOK);
  char buffer[16];
  std::memset(buffer, '#', sizeof buffer);
  // The dialog is told of 8 bytes, so the address is cut to the seven characters of "printer" plus
  // the terminator. The other eight bytes must keep their filling.
  EXPECT_EQ(dialog.waitforResults(buffer, 8), kOK);
  EXPECT_STREQ(buffer, "printer");
  for (size_t i = 8; i < sizeof buffer; ++i) EXPECT_EQ(buffer[i], '#');
}

// The empty string passes here although the dialog can refuse it: emptiness is decided by the
// dialog's own flag, apart from the character rules. Null fails.
TEST_F(AddressDialog, AddressCharacterRules) {
  struct Case {
    const char* address;
    bool ok;
  };
  for (const Case& c : {Case{"printer-1.example.com", true}, Case{"192.168.0.20", true}, Case{"", true},
                        Case{"a b", false}, Case{"a_b", false}, Case{"a/b", false}, Case{"caf\xc3\xa9", false},
                        Case{nullptr, false}})
    EXPECT_EQ(UI_TwoWayCommDialog::validateAddress(c.address), c.ok) << (c.address ? c.address : "null");
}

TEST_F(AddressDialog, WithoutTheBundleNothingIsBuiltOrShown) {
  PDEBundle::InitBundle(nullptr);
  char address[256] = "kept";
  EXPECT_FALSE(UI_TwoWayCommDialog::ShowTwoWayCommDialog("x", nullptr, address, sizeof address, nullptr, false));
  EXPECT_STREQ(address, "kept");
  EXPECT_EQ(ScriptedInput::ModalDepth(), 0);
}

TEST_F(Alerts, ProgressDialogTakesItsTitleAndCaption) {
  UI_ProgressDialog dialog(CFSTR("Printer status"), CFSTR("Connecting"));
  ASSERT_TRUE(dialog.isInitialized());
  CFStringRef title = nullptr;
  CopyWindowTitleAsCFString(dialog.getWindow(), &title);
  EXPECT_EQ(Text(title), "Printer status");
  // The copy call hands over a reference, so the test has to release it.
  if (title) CFRelease(title);
  ControlRef caption = dialog.getControlByID(FourCC("capt"), 1);
  EXPECT_EQ(StaticText(caption), "Connecting");
  // The first argument may be null; the second replaces the caption while the dialog stays the
  // same.
  dialog.update(nullptr, CFSTR("Getting features"));
  EXPECT_EQ(StaticText(caption), "Getting features");
  EXPECT_EQ(Title(dialog.getControlByID(FourCC("canc"), 0)), "Cancel");
}

// Calls the handler directly with hand-made events, without a modal loop, so its return status can
// be checked as well as the dialog's result.
TEST_F(Alerts, TheWaitHandlerAnswersOnlyOKAndCancel) {
  VerdictDialog dialog;
  dialog.verdict = 0;
  struct Case {
    UInt32 eventClass, kind, command;
    OSStatus answer;
    OSType result;
  };
  // The cases share one dialog and its result carries over, so Cancel has to come last. The second
  // case has OK's command ID but a control event, which shows that the event's class matters too.
  const Case cases[] = {
      {kEventClassCommand, kEventCommandProcess, FourCC("what"), eventNotHandledErr, 0},
      {kEventClassControl, kEventControlHit, kOK, eventNotHandledErr, 0},
      {kEventClassCommand, kEventCommandProcess, kOK, noErr, 0},  // validation said stay
      {kEventClassCommand, kEventCommandProcess, kCancel, noErr, kCancel},
  };
  for (const Case& c : cases) {
    EventRef event = nullptr;
    ASSERT_EQ(CreateEvent(nullptr, c.eventClass, c.kind, 0, 0, &event), noErr);
    HICommand command{};
    command.commandID = c.command;
    // The command travels as the event's direct object, the parameter where a command event
    // carries it.
    SetEventParameter(event, kEventParamDirectObject, typeHICommand, sizeof command, &command);
    EXPECT_EQ(UI_DialogWait::waitDialogHandler(nullptr, event, &dialog), c.answer) << Fourcc(c.command);
    EXPECT_EQ(dialog.getResult(), c.result) << Fourcc(c.command);
    ReleaseEvent(event);
  }
}

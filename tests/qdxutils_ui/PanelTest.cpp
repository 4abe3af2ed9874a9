// The two-way-communication panel: layout, switching on and off with and
// without a stored address, the commands it posts, and its address copies.
#include <cstring>
#include <memory>

#include "UI_IPAddressPanel.h"
#include "UiFixture.h"

using namespace uitest;

namespace {

constexpr OSType kOK = FourCC("ok  ");
constexpr OSType kCancel = FourCC("not!");
constexpr const char* kDialog = "Two Way Communcations";

// A buffer always comes with its size: a forgotten size must not compile
// into a call that answers true and leaves the buffer as it was.
template <class Panel>
concept TakesBufferWithoutSize = requires(Panel& p, char* b) { p.IPAddressHasChanged(b); };

// Lists the edges in the order Rect stores them, so one comparison covers all four and a failure
// prints them together.
std::vector<int> Edges(const Rect& r) { return {r.top, r.left, r.bottom, r.right}; }

// The pane: a window whose handler gives every control event to the panel.
class Pane : public HostWindow {
 public:
  // The handler is installed before there is a panel and receives this as user data, which is how
  // the static Forward finds its way back to the pane.
  Pane() {
    static const EventTypeSpec kTypes[] = {{kEventClassControl, kEventControlClick},
                                           {kEventClassControl, kEventControlHit}};
    InstallWindowEventHandler(window, Forward, 2, kTypes, this, nullptr);
  }
  // Builds a panel, replacing any earlier one; the new panel is constructed before the old one is
  // destroyed. The pump delivers whatever construction posted and the clear drops it, so commands
  // afterwards holds only what the test itself causes. The default bounds are 400 wide and 80
  // high.
  void Make(const char* address, bool twoWay, bool checkBox = true,
                                          Rect bounds = Rect{20, 20, 100, 420}) {
    panel = std::make_unique<UI_IPAddressPanel>(window, nullptr, bounds, address, CFSTR("Office Printer"), twoWay,
                                                true, checkBox);
    ScriptedInput::Pump();
    commands.clear();
  }
  // Resetting here removes the panel while the window still exists. The pointer becomes null
  // before the panel is deleted, so Forward declines any event that arrives during the teardown.
  ~Pane() { panel.reset(); }
  std::unique_ptr<UI_IPAddressPanel> panel;

 private:
  static OSStatus Forward(EventHandlerCallRef call, EventRef event, void* self) {
    auto* pane = static_cast<Pane*>(self);
    // Events can reach the window before the first Make or during teardown, when there is no panel
    // to ask.
    return pane->panel ? pane->panel->HandleIPAddressPanelEvent(call, event) : eventNotHandledErr;
  }
};

ControlID Switch() { return ControlID{FourCC("bidi"), 10}; }
ControlID Configure() { return ControlID{FourCC("conf"), 10}; }

}  // namespace

class AddressPanel : public UiUtilsTest {};

TEST_F(AddressPanel, LaysOutItsRowsInsideTheInsetBounds) {
  // With every character 10 pixels wide, the expected widths below follow from the length of the
  // localized strings, whatever language they are in.
  ScriptedInput::SetFixedTextWidth(10);
  Pane pane;
  pane.Make("10.0.0.5", true);
  ASSERT_TRUE(pane.panel->isValid());
  WindowRef w = pane.window;
  // Inset bounds {22, 22, 98, 418}: W = 396, H = 76.
  EXPECT_EQ(Edges(Bounds(pane.panel->getControlRef())), (std::vector<int>{22, 22, 98, 418}));
  ControlRef box = Find(w, FourCC("bidi"), 10);
  ASSERT_NE(box, nullptr);
  int boxText = int(Bidi("USE_BIDI").size()) * 10;
  // The box is 20 high and as wide as its text plus 20 pixels.
  EXPECT_EQ(Edges(Bounds(box)), (std::vector<int>{22, 22, 42, 22 + boxText + 20}));
  EXPECT_EQ(GetControl32BitValue(box), 1);
  ControlRef configure = Find(w, FourCC("conf"), 10);
  ASSERT_NE(configure, nullptr);
  int needed = int(Bidi("CONFIG_BTN").size()) * 10 + 28;
  Rect c = Bounds(configure);
  EXPECT_EQ(c.right, 418);
  // The button ends at the right edge, 418, and is at least 140 wide. A 10-character title needs
  // 10 * 10 + 28 = 128, so the left edge is 418 - 140 = 278. A 12-character title needs 148, which
  // is over 140, so the left edge moves to 418 - 148 - 28 = 242.
  EXPECT_EQ(c.left, needed > 140 ? 418 - needed - 28 : 278);
  EXPECT_EQ(c.top, 47);
  // Every control lives in the user pane.
  UInt16 children = 0;
  CountSubControls(pane.panel->getControlRef(), &children);
  EXPECT_EQ(children, 5);
  EXPECT_STREQ(pane.panel->getIPAddress(), "10.0.0.5");
  EXPECT_TRUE(pane.panel->isBidiMode());
  EXPECT_TRUE(pane.panel->isVisible());
}

TEST_F(AddressPanel, TooSmallOrWithoutBundleBuildsNothing) {
  Pane pane;
  // The inset takes 2 pixels from each side, so 253 becomes 249 while the height, 56, is enough:
  // only the width can be the cause here.
  pane.Make("h", true, true, Rect{0, 0, 60, 253});  // 249 wide once inset
  EXPECT_FALSE(pane.panel->isValid());
  pane.Make("h", true, true, Rect{0, 0, 53, 400});  // 49 high once inset
  EXPECT_FALSE(pane.panel->isValid());
  // Leaves exactly 50 by 250 after the inset, which is the smallest size accepted; one pixel less
  // in either direction failed above.
  pane.Make("h", true, true, Rect{0, 0, 54, 254});
  EXPECT_TRUE(pane.panel->isValid());
  // The bounds used next are the good default ones, so the missing bundle is what makes the build
  // fail. It comes last because no later step here can build a panel.
  PDEBundle::InitBundle(nullptr);
  pane.Make("h", true);
  EXPECT_FALSE(pane.panel->isValid());
  // The valid panel made earlier was replaced by this Make, so finding no button also shows that
  // its controls went with it.
  EXPECT_EQ(Find(pane.window, FourCC("conf"), 10), nullptr);
}

TEST_F(AddressPanel, TwoWayNeedsAnAddressToStartOn) {
  Pane pane;
  // Null and empty both mean no address, and both read back as null. The cast gives the list a
  // single element type.
  for (const char* address : {static_cast<const char*>(nullptr), ""}) {
    pane.Make(address, true);
    EXPECT_FALSE(pane.panel->isBidiMode());
    EXPECT_EQ(pane.panel->getIPAddress(), nullptr);
    EXPECT_EQ(GetControl32BitValue(Find(pane.window, FourCC("bidi"), 10)), 0);
  }
}

TEST_F(AddressPanel, SwitchingOnWithoutAnAddressAsksAndCancelTurnsItBackOff) {
  Pane pane;
  pane.Make(nullptr, false);
  bool dialogShown = false;
  // Scripted steps are queued and then run in order by Pump. The click opens the dialog, and the
  // steps after it run while that dialog is waiting.
  ScriptedInput::Click(pane.window, Switch());
  ScriptedInput::Call([&] { dialogShown = QDXGetWindowNibName(FrontWindow()) != nullptr; });
  ScriptedInput::PressButton(kDialog, kCancel);
  ScriptedInput::Pump();
  EXPECT_TRUE(dialogShown);
  // Cancelling still posts one "IPcb", although the mode and the box both end where they began.
  EXPECT_EQ(pane.commands, std::vector<std::string>{"IPcb"});
  EXPECT_FALSE(pane.panel->isBidiMode());
  EXPECT_EQ(GetControl32BitValue(Find(pane.window, FourCC("bidi"), 10)), 0);
  EXPECT_EQ(pane.panel->getIPAddress(), nullptr);
  EXPECT_TRUE(ScriptedInput::Failures().empty());
}

TEST_F(AddressPanel, SwitchingOnWithoutAnAddressAndOKStoresItAndPostsIPcm) {
  Pane pane;
  pane.Make(nullptr, false);
  ScriptedInput::Click(pane.window, Switch());
  ScriptedInput::TypeText(kDialog, ControlID{FourCC("paed"), 0}, "vyrel.example.com");
  ScriptedInput::PressButton(kDialog, kOK);
  ScriptedInput::Pump();
  // The accepted address and the new mode are announced by a single "IPcm", with no extra "IPcb".
  EXPECT_EQ(pane.commands, std::vector<std::string>{"IPcm"});
  EXPECT_TRUE(pane.panel->isBidiMode());
  EXPECT_STREQ(pane.panel->getIPAddress(), "vyrel.example.com");
  // Both bits are set: the address went from none to a name, and the mode from off to on.
  EXPECT_EQ(pane.panel->ChangedState(), UI_IPAddressPanel::kAddressChanged | UI_IPAddressPanel::kModeChanged);
  EXPECT_EQ(GetControl32BitValue(Find(pane.window, FourCC("bidi"), 10)), 1);

  static_assert(!TakesBufferWithoutSize<UI_IPAddressPanel>);
  char small[8];
  std::memset(small, '#', sizeof small);
  // The buffer has 8 bytes but the call is told 6, so five characters and the terminator fill
  // indexes 0 to 5 and the '#' at index 6 must survive. The full address is longer, so a cut copy
  // still answers true, and the call clears both change bits.
  EXPECT_TRUE(pane.panel->IPAddressHasChanged(small, 6));
  EXPECT_STREQ(small, "vyrel");
  EXPECT_EQ(small[6], '#');
  EXPECT_EQ(pane.panel->ChangedState(), 0u);
}

TEST_F(AddressPanel, SwitchingWithAStoredAddressPostsIPcbWithoutADialog) {
  Pane pane;
  pane.Make("10.1.1.1", false);
  int deepest = 0;
  ScriptedInput::Click(pane.window, Switch());
  // Queued right behind the click, so it would run inside the dialog's modal loop if one had been
  // opened; a depth of 0 shows that none was.
  ScriptedInput::Call([&] { deepest = ScriptedInput::ModalDepth(); });
  ScriptedInput::Pump();
  EXPECT_EQ(deepest, 0);
  EXPECT_EQ(pane.commands, std::vector<std::string>{"IPcb"});
  EXPECT_TRUE(pane.panel->isBidiMode());
  EXPECT_EQ(pane.panel->ChangedState(), UI_IPAddressPanel::kModeChanged);
  // A mode change alone is no address change; the flags go either way.
  char buffer[64] = "untouched";
  EXPECT_FALSE(pane.panel->IPAddressHasChanged(buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "untouched");
  EXPECT_EQ(pane.panel->ChangedState(), 0u);

  // And back off from the code side.
  pane.commands.clear();
  EXPECT_FALSE(pane.panel->setCheckBoxState(false));
  ScriptedInput::Pump();
  EXPECT_EQ(pane.commands, std::vector<std::string>{"IPcb"});
  EXPECT_FALSE(pane.panel->isBidiMode());
  // Caption and address are greyed out while two-way is off.
  for (UInt16 index : {3, 4}) {
    ControlRef c = nullptr;
    GetIndexedSubControl(pane.panel->getControlRef(), index, &c);
    EXPECT_FALSE(IsControlEnabled(c)) << index;
  }
}

TEST_F(AddressPanel, AClickReleasedOutsideDoesNothing) {
  Pane pane;
  pane.Make(nullptr, false);
  // The false releases the mouse outside the control, so no hit follows. With no address stored, a
  // completed click on the switch would have opened the dialog, which makes the depth of 0 below
  // meaningful.
  ScriptedInput::Click(pane.window, Configure(), false);
  ScriptedInput::Click(pane.window, Switch(), false);
  int deepest = 0;
  ScriptedInput::Call([&] { deepest = ScriptedInput::ModalDepth(); });
  ScriptedInput::Pump();
  EXPECT_EQ(deepest, 0);
  EXPECT_TRUE(pane.commands.empty());
  EXPECT_EQ(GetControl32BitValue(Find(pane.window, FourCC("bidi"), 10)), 0);
}

TEST_F(AddressPanel, ConfigureOpensTheDialogWithTheStoredAddress) {
  Pane pane;
  pane.Make("old.example.com", true);
  std::string shown;
  ScriptedInput::Click(pane.window, Configure());
  // Runs while the dialog is in front and before TypeText, so it reads what the dialog was filled
  // with and not the new entry.
  ScriptedInput::Call([&] { shown = StaticText(Find(FrontWindow(), FourCC("paed"), 0)); });
  ScriptedInput::TypeText(kDialog, ControlID{FourCC("paed"), 0}, "new.example.com");
  ScriptedInput::PressButton(kDialog, kOK);
  ScriptedInput::Pump();
  EXPECT_EQ(shown, "old.example.com");
  EXPECT_EQ(pane.commands, std::vector<std::string>{"IPcm"});
  EXPECT_STREQ(pane.panel->getIPAddress(), "new.example.com");
}

TEST_F(AddressPanel, ClearingTheAddressClearsWhatItShows) {
  Pane pane;
  pane.Make("10.0.0.5", true);
  UInt16 count = 0;
  ControlRef userPane = pane.panel->getControlRef();
  CountSubControls(userPane, &count);
  // Fetches the control anew on each call, so it reads the text on screen and not the stored
  // address that getIPAddress returns.
  auto shownAddress = [&] {
    // The address text is the fourth control of the section.
    ControlRef text = nullptr;
    GetIndexedSubControl(userPane, 4, &text);
    return StaticText(text);
  };
  EXPECT_EQ(shownAddress(), "10.0.0.5");
  pane.panel->setIPAddress("10.0.0.6");
  EXPECT_EQ(shownAddress(), "10.0.0.6");
  pane.panel->setIPAddress(nullptr);
  EXPECT_EQ(pane.panel->getIPAddress(), nullptr);
  EXPECT_EQ(shownAddress(), "");
  // The null above has already blanked the text; a visible address is put back first so that the
  // empty string has something to clear.
  pane.panel->setIPAddress("10.0.0.7");
  pane.panel->setIPAddress("");
  EXPECT_EQ(shownAddress(), "");
}

TEST_F(AddressPanel, WithoutTheCheckBoxTheModeFollowsTheAddress) {
  Pane pane;
  // Two-way is passed as false and still comes out on: without a check box the stored address
  // decides.
  pane.Make("10.0.0.5", false, false);
  EXPECT_TRUE(pane.panel->isValid());
  EXPECT_TRUE(pane.panel->isBidiMode());
  EXPECT_EQ(Find(pane.window, FourCC("bidi"), 10), nullptr);
  // Asking for on is answered with false, since there is no box to switch.
  EXPECT_FALSE(pane.panel->setCheckBoxState(true));
  pane.Make(nullptr, false, false);
  EXPECT_FALSE(pane.panel->isBidiMode());
}

TEST_F(AddressPanel, OnlyHitsOnItsOwnControlsWhileShownAreHandled) {
  Pane pane;
  pane.Make("10.0.0.5", false);
  ControlRef box = Find(pane.window, FourCC("bidi"), 10);
  // A button in the same window that does not belong to the panel, for the foreign-control case.
  ControlRef other = nullptr;
  Rect r{200, 20, 220, 120};
  ASSERT_EQ(CreatePushButtonControl(pane.window, &r, CFSTR("Refresh"), &other), noErr);
  // Calls the panel's handler directly, so the status is the panel's own answer and not the result
  // of the whole dispatch chain. The event keeps its own copy of the control reference and is
  // released here after use.
  auto send = [&](ControlRef control, UInt32 eventClass, UInt32 kind) {
    EventRef event = nullptr;
    CreateEvent(nullptr, eventClass, kind, GetCurrentEventTime(), 0, &event);
    SetEventParameter(event, kEventParamDirectObject, typeControlRef, sizeof control, &control);
    OSStatus status = pane.panel->HandleIPAddressPanelEvent(nullptr, event);
    ReleaseEvent(event);
    return status;
  };
  // Each of these three sends gets one thing wrong: the control, then the event class, then the
  // event kind.
  EXPECT_EQ(send(other, kEventClassControl, kEventControlHit), eventNotHandledErr);
  EXPECT_EQ(send(box, kEventClassCommand, kEventCommandProcess), eventNotHandledErr);
  EXPECT_EQ(send(box, kEventClassControl, kEventControlDraw), eventNotHandledErr);
  // The same hit that is accepted further down is declined while the panel is hidden; the single
  // "IPcb" at the end shows that it posted nothing either.
  pane.panel->hide();
  EXPECT_EQ(send(box, kEventClassControl, kEventControlHit), eventNotHandledErr);
  pane.panel->show();
  // A hit made by hand does not flip the box as a real click does, so the value is set first.
  SetControl32BitValue(box, 1);
  EXPECT_EQ(send(box, kEventClassControl, kEventControlHit), noErr);
  ScriptedInput::Pump();
  EXPECT_EQ(pane.commands, std::vector<std::string>{"IPcb"});
  EXPECT_TRUE(pane.panel->isBidiMode());
  // The static handler never answers for the pane.
  EventRef event = nullptr;
  CreateEvent(nullptr, kEventClassControl, kEventControlHit, 0, 0, &event);
  SetEventParameter(event, kEventParamDirectObject, typeControlRef, sizeof box, &box);
  EXPECT_EQ(UI_IPAddressPanel::IPAddressPanelEventHandler(nullptr, event, pane.panel.get()), eventNotHandledErr);
  ReleaseEvent(event);
}

TEST_F(AddressPanel, ASecondConfigureWhileTheDialogWaitsIsRefused) {
  Pane pane;
  pane.Make("old.example.com", true);
  // Zero differs from kCancel, so a step that never ran cannot pass for a refusal.
  OSType nested = 0;
  ScriptedInput::Click(pane.window, Configure());
  // Called from inside the first dialog's modal loop. The refusal looks like a cancel to the
  // caller, and the first dialog carries on: its OK still stores the address and posts one "IPcm".
  ScriptedInput::Call([&] { nested = pane.panel->ShowTwoWayCommuncationsDialog(); });
  ScriptedInput::TypeText(kDialog, ControlID{FourCC("paed"), 0}, "new.example.com");
  ScriptedInput::PressButton(kDialog, kOK);
  ScriptedInput::Pump();
  EXPECT_EQ(nested, kCancel);
  EXPECT_STREQ(pane.panel->getIPAddress(), "new.example.com");
  EXPECT_EQ(pane.commands, std::vector<std::string>{"IPcm"});
}

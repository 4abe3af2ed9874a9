// Scripted user input: queued actions that run, one at a time, when the main
// loop is pumped or a modal loop runs.
#include <chrono>
#include <deque>
#include <cstring>
#include <mutex>

#include "CFString.h"
#include "UIInternal.h"

namespace qdxui {
// Turns requests such as clicks, typing and popup picks into closures on a locked queue, which
// RunOneAction takes off and runs. A closure looks up its window and control only when it runs, so
// it sees the state left by earlier actions, and a failed lookup adds a line to the failure list
// because the caller has long since returned. Clicks and button presses end in HitAndCommand,
// which sends the hit event and then the command. Pump and PumpUntil drive events, run loop
// sources and these actions from the calling thread.
extern std::atomic<int> gBeeps;
extern std::atomic<int> gFixedWidth;

namespace {

std::mutex gScriptLock;
std::deque<std::function<void()>>& Script() {
  static auto* d = new std::deque<std::function<void()>>();
  return *d;
}
std::vector<std::string>& FailureList() {
  static auto* v = new std::vector<std::string>();
  return *v;
}
// Seconds an idle modal loop waits for activity before it gives up with a timeout error.
double gModalIdleWait = 0.1;

void Fail(std::string what) { FailureList().push_back(std::move(what)); }

bool SameText(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// Picks the window in three ways: an explicit reference, which gives null if it is dead; a name,
// compared without regard to case with title and nib name; or, with neither, the innermost live
// modal window and then the front window.
WindowRef Resolve(const ScriptedInput::Target& t) {
  if (t.window) return WindowAlive(t.window) ? t.window : nullptr;
  if (!t.name.empty()) {
    WindowRef best = nullptr;
    for (WindowRef w : AllWindows()) {
      bool match = SameText(UTF8Of(w->title), t.name) || (w->nibName && SameText(UTF8Of(w->nibName), t.name));
      // A visible window beats a hidden one, and zOrder decides only between equals: visible with
      // zOrder 2 wins over hidden with zOrder 9. On a full tie the later window in the list is
      // taken.
      if (match && (!best || (w->visible && !best->visible) ||
                    (w->visible == best->visible && w->zOrder >= best->zOrder)))
        best = w;
    }
    return best;
  }
  auto& st = ModalStack();
  for (auto it = st.rbegin(); it != st.rend(); ++it)
    if (WindowAlive(*it)) return *it;
  return FrontWindow();
}

// Why a user could not reach the window now, or null. An application-modal
// loop takes all input for its window and the sheets hanging from it; a
// window with a sheet attached takes none.
const char* Refusal(WindowRef w) {
  for (WindowRef other : AllWindows())
    if (other != w && other->visible && other->sheetParent == w) return "refused: a sheet is attached to the window";
  WindowRef modal = nullptr;
  auto& st = ModalStack();
  // Searched from the innermost loop outwards, passing over windows that died while their loop was
  // still unwinding.
  for (auto it = st.rbegin(); it != st.rend() && !modal; ++it)
    if (WindowAlive(*it)) modal = *it;
  if (!modal) return nullptr;
  WindowRef up = w;
  // Climbs from a sheet to its parent until it meets the modal window, so a visible sheet on a
  // sheet of that window is accepted. A hidden window on the way breaks the chain, and the limit
  // of 64 steps ends the climb if parents form a circle.
  for (int depth = 0; up && up != modal && depth < 64; ++depth) up = up->visible ? up->sheetParent : nullptr;
  return up == modal ? nullptr : "refused: the window is behind an application-modal window";
}

// Spells the signature as four characters, high byte first: "click" with signature 0x54455354 and
// id 5 gives click {'TEST', 5}. A zero byte in the signature cuts the text short there.
std::string Describe(const char* what, ControlID id) {
  char sig[5] = {char(id.signature >> 24), char(id.signature >> 16), char(id.signature >> 8), char(id.signature), 0};
  return std::string(what) + " {'" + sig + "', " + std::to_string(id.id) + "}";
}

// Gives the control if a user could operate it now. Otherwise it records the first obstacle met
// and returns null, so callers just stop without reporting again.
ControlRef Usable(const ScriptedInput::Target& t, ControlID id, const char* what) {
  WindowRef w = Resolve(t);
  if (!w) {
    Fail(Describe(what, id) + ": no such window");
    return nullptr;
  }
  if (const char* refused = Refusal(w)) {
    Fail(Describe(what, id) + ": " + refused);
    return nullptr;
  }
  ControlRef c = nullptr;
  if (GetControlByID(w, &id, &c) != noErr || !c) {
    Fail(Describe(what, id) + ": no such control");
    return nullptr;
  }
  if (!IsControlVisible(c) || !IsControlEnabled(c)) {
    Fail(Describe(what, id) + ": hidden or disabled");
    return nullptr;
  }
  return c;
}

Point Centre(ControlRef c) {
  return Point{short((c->bounds.top + c->bounds.bottom) / 2), short((c->bounds.left + c->bounds.right) / 2)};
}

// Hit, then, unless the hit was handled, the control's command.
void HitAndCommand(ControlRef c, ControlPartCode part) {
  // Copied before the hit is sent, because its handlers may dispose of the control and c must not
  // be read afterwards.
  UInt64 target = c->targetId;
  UInt32 command = c->command;
  MenuRef menu = nullptr;
  MenuItemIndex item = 0;
  // Popup values count from 1, so value 3 reads items[2], and a value outside the menu leaves menu
  // null. An item whose command is zero falls back to the control's own command.
  if (c->kind == kControlKindPopupButton && c->menu && c->value >= 1 &&
      c->value <= SInt32(c->menu->items.size())) {
    menu = c->menu;
    item = MenuItemIndex(c->value);
    if (MenuCommand mc = c->menu->items[item - 1].command) command = mc;
  }
  OSStatus r = SendControlEvent(c, kEventClassControl, kEventControlHit, part, nullptr);
  // Any result but eventNotHandledErr, errors included, counts as the hit being dealt with, and no
  // command follows.
  if (r != eventNotHandledErr || !command) return;
  // The hit's handlers may have disposed of the control.
  if (!FindTarget(target)) return;
  SendCommand(target, command, menu, item, menu ? kHICommandFromMenu : kHICommandFromControl);
}

// Sends the click event first and does the default work, changing the value and then sending hit
// and command, only if no handler took the click. A popupItem of 0 leaves a popup's value as it
// is.
void DoClick(ControlRef c, bool releaseInside, int popupItem) {
  Point at = Centre(c);
  UInt64 target = c->targetId;
  MouseState& m = Mouse();
  m.down = true;
  m.trackedUp = false;
  // Set before the event goes out, so that handlers consulting the mouse state find the release
  // point. A release outside lies 50 below and right of the control: bottom 100 and right 200 give
  // (150, 250).
  m.releaseAt = releaseInside ? at : Point{short(c->bounds.bottom + 50), short(c->bounds.right + 50)};
  OSStatus r = SendControlEvent(c, kEventClassControl, kEventControlClick, kControlNoPart, &at);
  m.down = false;
  // The handlers may have disposed of the control, so it is checked before being used again.
  if (r != eventNotHandledErr || !FindTarget(target) || !ControlAlive(c)) return;
  if (!releaseInside) return;
  ControlPartCode part = TestControl(c, at);
  if (!part) return;
  if (c->kind == kControlKindPopupButton) {
    // The new value must be in place before HitAndCommand, which reads it to find the chosen
    // item's command.
    if (popupItem >= 1) SetControl32BitValue(c, popupItem);
  } else if (c->autoToggle) {
    if (c->kind == kControlKindCheckBox) SetControl32BitValue(c, c->value ? 0 : 1);
    if (c->kind == kControlKindRadioButton) SetControl32BitValue(c, 1);
  }
  HitAndCommand(c, part);
}

void Queue(std::function<void()> f) {
  std::lock_guard<std::mutex> g(gScriptLock);
  Script().push_back(std::move(f));
}

}  // namespace

// Returns false if nothing was queued. The action is taken off the queue and the lock released
// before it runs, so it may queue further actions or enter a modal loop that calls this function
// again.
bool RunOneAction() {
  std::function<void()> f;
  {
    std::lock_guard<std::mutex> g(gScriptLock);
    if (Script().empty()) return false;
    f = std::move(Script().front());
    Script().pop_front();
  }
  f();
  return true;
}

double ModalIdleWait() { return gModalIdleWait; }

}  // namespace qdxui

using namespace qdxui;

namespace ScriptedInput {

void Click(Target window, ControlID control, bool releaseInside) {
  // The closure keeps copies of its arguments, since it runs after this call has returned.
  Queue([=] {
    if (ControlRef c = Usable(window, control, "click")) DoClick(c, releaseInside, 0);
  });
}
void Click(Target window, OSType signature, SInt32 id, bool releaseInside) {
  Click(std::move(window), ControlID{signature, id}, releaseInside);
}

void PickPopupItem(Target window, ControlID popup, UInt16 item) {
  Queue([=] {
    ControlRef c = Usable(window, popup, "pick");
    if (!c) return;
    // Items count from 1, so 0 is refused and the menu's size is the last one accepted.
    if (c->kind != kControlKindPopupButton || !c->menu || item < 1 || item > c->menu->items.size()) {
      Fail(Describe("pick", popup) + ": no such item " + std::to_string(item));
      return;
    }
    if (!IsMenuItemEnabled(c->menu, item)) {
      Fail(Describe("pick", popup) + ": item " + std::to_string(item) + " disabled");
      return;
    }
    DoClick(c, true, item);
  });
}

void TypeText(Target window, ControlID field, const char* text) {
  // Copied because the caller's buffer may be gone when the action runs; null is treated as empty
  // text.
  std::string utf8 = text ? text : "";
  Queue([=] {
    ControlRef c = Usable(window, field, "type");
    if (!c) return;
    if (c->kind != kControlKindEditText && c->kind != kControlKindEditUnicodeText) {
      Fail(Describe("type", field) + ": not an edit field");
      return;
    }
    CFStringRef s = CFStringCreateWithCString(nullptr, utf8.c_str(), kCFStringEncodingUTF8);
    if (!s) {
      Fail(Describe("type", field) + ": text is not UTF-8");
      return;
    }
    // The data is the string reference itself, so its address and the size of a pointer are
    // passed, not the characters.
    SetControlData(c, kControlEditTextPart, kControlEditTextCFStringTag, sizeof(s), &s);
    CFRelease(s);
    SetKeyboardFocus(c->owner, c, kControlEditTextPart);
  });
}

// Searches depth first, a control before its children, so the first match in child order wins.
static ControlRef FindButton(ControlRef c, UInt32 command) {
  if (c->kind == kControlKindPushButton && c->command == command && IsControlVisible(c) && IsControlEnabled(c))
    return c;
  for (ControlRef k : c->children)
    if (ControlRef f = FindButton(k, command)) return f;
  return nullptr;
}

// Goes straight to the hit, without the click event and mouse state that DoClick sets up. A window
// that cannot be found is reported as a missing button.
void PressButton(Target window, UInt32 commandID) {
  Queue([=] {
    WindowRef w = Resolve(window);
    if (const char* refused = w ? Refusal(w) : nullptr) {
      Fail(Describe("press", ControlID{commandID, 0}) + ": " + refused);
      return;
    }
    ControlRef b = w && w->root ? FindButton(w->root, commandID) : nullptr;
    if (!b) {
      Fail(Describe("press", ControlID{commandID, 0}) + ": no enabled button with that command");
      return;
    }
    HitAndCommand(b, kControlButtonPart);
  });
}

// Does not ask Refusal, so a command also reaches a window that has a sheet or lies behind a modal
// one.
void SendCommand(Target window, UInt32 commandID) {
  Queue([=] {
    WindowRef w = Resolve(window);
    if (!w) {
      Fail(Describe("command", ControlID{commandID, 0}) + ": no such window");
      return;
    }
    qdxui::SendCommand(w->targetId, commandID, nullptr, 0, kHICommandFromWindow);
  });
}

void Call(std::function<void()> action) {
  // An empty function is dropped here, since calling it later would throw.
  if (action) Queue(std::move(action));
}

size_t Pending() {
  std::lock_guard<std::mutex> g(gScriptLock);
  return Script().size();
}
// An action already running has left the queue and is not affected.
void Clear() {
  std::lock_guard<std::mutex> g(gScriptLock);
  Script().clear();
}
std::vector<std::string> Failures() { return FailureList(); }
void ClearFailures() { FailureList().clear(); }

// Runs until a pass does nothing and no event is queued, and returns the steps taken: two events,
// one source and one action make 4. Events and sources go before each action, so the effects of
// one action settle before the next.
int Pump() {
  int steps = 0;
  for (;;) {
    bool did = false;
    while (DeliverOneEvent()) {
      ++steps;
      did = true;
    }
    if (int n = RunSignalledSources()) {
      steps += n;
      did = true;
    }
    if (RunOneAction()) {
      ++steps;
      did = true;
    }
    if (!did && QueueEmpty()) return steps;
  }
}

// An action runs only when neither an event nor a source was handled, and done is tested around
// each step so that as little as possible happens after it turns true. Without a done function it
// pumps until the timeout and returns false.
bool PumpUntil(const std::function<bool()>& done, double timeoutSeconds) {
  auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
  for (;;) {
    if (done && done()) return true;
    bool did = DeliverOneEvent();
    if (RunSignalledSources()) did = true;
    if (!did && RunOneAction()) did = true;
    if (done && done()) return true;
    auto now = std::chrono::steady_clock::now();
    if (now >= until) return done ? done() : false;
    // Waits are capped at 10 ms so that done and the source flags are polled even if nothing
    // signals activity.
    if (!did) WaitForActivity(std::min(0.01, std::chrono::duration<double>(until - now).count()));
  }
}

void SetModalIdleWait(double seconds) { gModalIdleWait = seconds < 0 ? 0 : seconds; }
int ModalDepth() { return ModalDepthRef(); }

int BeepCount() { return gBeeps.load(); }
void ResetBeepCount() { gBeeps = 0; }
void SetFixedTextWidth(int pixelsPerCharacter) { gFixedWidth = pixelsPerCharacter < 0 ? 0 : pixelsPerCharacter; }

std::vector<DrawRecord> DrawLog(WindowRef window) {
  return WindowAlive(window) ? window->port.log : std::vector<DrawRecord>();
}
void ClearDrawLog(WindowRef window) {
  if (WindowAlive(window)) window->port.log.clear();
}

OSStatus RenderWindowToPNG(WindowRef window, const char* path) {
  if (!WindowAlive(window) || !path) return paramErr;
  // Draws the controls first so that the picture shows their present state.
  DrawControls(window);
  cairo_surface_t* s = SurfaceOf(window);
  cairo_surface_flush(s);
  return cairo_surface_write_to_png(s, path) == CAIRO_STATUS_SUCCESS ? noErr : ioErr;
}

bool GetWindowPixel(WindowRef window, int h, int v, RGBColor* outColor) {
  if (!WindowAlive(window) || !outColor) return false;
  cairo_surface_t* s = SurfaceOf(window);
  // Cairo may hold back drawing, so it is flushed before the pixels are read directly.
  cairo_surface_flush(s);
  if (h < 0 || v < 0 || h >= cairo_image_surface_get_width(s) || v >= cairo_image_surface_get_height(s)) return false;
  // Rows are stride bytes apart, which can be more than four times the width.
  const unsigned char* row = cairo_image_surface_get_data(s) + v * cairo_image_surface_get_stride(s);
  uint32_t px;
  // Read as one 32-bit word, so the shifts below work on either byte order. Multiplying by 257
  // spreads 8 bits over 16: 0xFF becomes 65535 and 0x80 becomes 0x8080.
  std::memcpy(&px, row + 4 * h, 4);
  *outColor = RGBColor{UInt16(((px >> 16) & 0xFF) * 257), UInt16(((px >> 8) & 0xFF) * 257), UInt16((px & 0xFF) * 257)};
  return true;
}

}  // namespace ScriptedInput

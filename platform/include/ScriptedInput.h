// Scripted user input and the main-loop pump, for the tests and the host.
//
// Actions are queued and run one at a time, in order, when the main loop is
// pumped or a modal loop runs; queued events are delivered before each
// action. A window is chosen when the action runs: a given window, a window
// by NIB name or title (any case), or the front window (the window of the
// innermost modal loop, else the frontmost visible window).
//
// A click goes through the platform's sequence, each event sent to the
// control and propagated up to its window and the application:
//   kEventControlClick (13); unless handled: tracking (a check box or radio
//   button toggles when released inside), kEventControlHit (1) with the part;
//   unless handled and when the control has a command ID: kEventCommandProcess
//   with its HICommand. Released outside, nothing after the click.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "HIToolbox.h"

namespace ScriptedInput {

struct Target {
  Target() = default;
  Target(WindowRef w) : window(w) {}                 // NOLINT: implicit on purpose
  Target(const char* windowName) : name(windowName ? windowName : "") {}  // NOLINT
  WindowRef window = nullptr;
  std::string name;  // NIB name or title; empty with no window: the front window
};
inline Target FrontWindow() { return Target(); }

// Queueing.
void Click(Target window, ControlID control, bool releaseInside = true);
void Click(Target window, OSType signature, SInt32 id, bool releaseInside = true);
void PickPopupItem(Target window, ControlID popup, UInt16 item);
// Replaces the field's text (UTF-8) and gives it the focus.
void TypeText(Target window, ControlID field, const char* text);
// A keyboard press of the enabled, visible push button with that command
// (Return for 'ok  ', Escape for 'not!'): hit and command as for a click.
void PressButton(Target window, UInt32 commandID);
// Sends a command-process event with the command to the window.
void SendCommand(Target window, UInt32 commandID);
// Any code, run in order with the other actions.
void Call(std::function<void()> action);

size_t Pending();
void Clear();
// Actions that could not run (no window, no control, hidden or disabled),
// as text; cleared by ClearFailures. A click, pick, typing or button press
// that no user could make is refused, as the platform refuses it, and its
// text says "refused": one aimed at a window behind the window of a running
// application-modal loop (that window's sheets take input), or at a window
// with a sheet attached.
std::vector<std::string> Failures();
void ClearFailures();

// Pumping, on the main thread. Pump: deliver events, run signalled run-loop
// sources and actions until the queue and the script are empty; answers the
// number of events delivered and actions run.
int Pump();
// Pumps until done() holds (checked between steps) or the time is up, waiting
// for posts from other threads in between; answers done()'s last value.
bool PumpUntil(const std::function<bool()>& done, double timeoutSeconds);
// How long an idle modal loop waits for a post from another thread before it
// gives up (seconds, default 0.1).
void SetModalIdleWait(double seconds);
// Depth of running modal loops.
int ModalDepth();

// Beeps sounded since the last reset.
int BeepCount();
void ResetBeepCount();

// Text measuring: a fixed width per character (0: measure with the font).
void SetFixedTextWidth(int pixelsPerCharacter);

// Drawing log of a window, in call order.
struct DrawRecord {
  std::string op;            // "FrameRect", "PaintRect", "EraseRect", "LineTo", "FramePoly", "DrawText",
                             // "DrawImage", "Control", ...
  Rect rect{0, 0, 0, 0};     // window-local
  std::vector<Point> points;  // lines and polygons
  RGBColor color{0, 0, 0};   // foreground (EraseRect: background)
  std::string text;          // text drawn (UTF-8); for "Control" the control kind
  short penWidth = 1;
};
std::vector<DrawRecord> DrawLog(WindowRef window);
void ClearDrawLog(WindowRef window);

// Redraws the window (background and visible controls) and writes its
// surface as a PNG file.
OSStatus RenderWindowToPNG(WindowRef window, const char* path);
// A pixel of the window's surface as it stands (no redraw).
bool GetWindowPixel(WindowRef window, int h, int v, RGBColor* outColor);

}  // namespace ScriptedInput

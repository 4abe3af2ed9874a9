// Headless windows: registry, classes, visibility, sheets, bounds, titles.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "CFString.h"
#include "PlatformFaults.h"
#include "UIInternal.h"

namespace qdxui {
namespace {

// Keeps the set of live windows and controls and carries out the window calls on plain
// OpaqueWindowPtr records. A window enters the registry in CreateNewWindow and leaves it in
// DisposeWindow; in between, the calls that take a window look its pointer up there before
// touching the record, so a disposed or null window gives an error or no effect. Stacking is a
// single rising counter stamped on a window when it is shown or selected, and FrontWindow picks
// the visible window with the highest stamp. Moving, sizing and showing only change fields; pixels
// are produced when DrawControls runs.
std::vector<WindowRef>& Windows() {
  static auto* v = new std::vector<WindowRef>();
  return *v;
}
// Allocated on first use and never freed, so the registry stays usable while static objects are
// being destroyed at exit.
std::unordered_set<ControlRef>& Controls() {
  static auto* s = new std::unordered_set<ControlRef>();
  return *s;
}
// Read from any thread (GetWindowEventTarget on a worker).
std::mutex gWindowTargetsLock;
// Holds a copy of each window's target id, so a worker can get the id without reading the window
// record, which the main thread may be deleting.
std::unordered_map<WindowRef, uint64_t>& WindowTargets() {
  static auto* m = new std::unordered_map<WindowRef, uint64_t>();
  return *m;
}
// The last stamp given out. Stamps start at 1, so a zOrder of 0 marks a window never shown or
// selected.
uint64_t gOrder = 0;

}  // namespace

// Compares the address only and never dereferences it, which is what makes a stale pointer
// acceptable here.
bool WindowAlive(WindowRef w) {
  if (!w) return false;
  std::lock_guard<std::mutex> g(gWindowTargetsLock);
  return WindowTargets().count(w) != 0;
}
bool ControlAlive(ControlRef c) { return c && Controls().count(c) != 0; }

// The window's targetId must be set before this call, because its value is copied into the map.
void RegisterWindow(WindowRef w) {
  Windows().push_back(w);
  std::lock_guard<std::mutex> g(gWindowTargetsLock);
  WindowTargets()[w] = w->targetId;
}
void UnregisterWindow(WindowRef w) {
  std::erase(Windows(), w);
  std::lock_guard<std::mutex> g(gWindowTargetsLock);
  WindowTargets().erase(w);
}
void RegisterControl(ControlRef c) { Controls().insert(c); }
void UnregisterControl(ControlRef c) { Controls().erase(c); }
// Returns a copy, so a caller's loop survives windows being created or disposed during it.
std::vector<WindowRef> AllWindows() { return Windows(); }
void TouchWindowOrder(WindowRef w) { w->zOrder = ++gOrder; }

}  // namespace qdxui

using namespace qdxui;

// Gives 0 for a window that is not registered.
uint64_t QDXWindowTargetId(WindowRef window) {
  std::lock_guard<std::mutex> g(gWindowTargetsLock);
  auto it = WindowTargets().find(window);
  return it == WindowTargets().end() ? 0 : it->second;
}

OSStatus CreateNewWindow(WindowClass windowClass, WindowAttributes attributes, const Rect* contentBounds,
                         WindowRef* outWindow) {
  if (!outWindow) return paramErr;
  *outWindow = nullptr;
  // The result is already null by this point, so every later failure leaves the caller with no
  // window.
  if (!contentBounds) return paramErr;
  if (PlatformFaults::ShouldFail("CreateNewWindow")) return memFullErr;
  auto* w = new OpaqueWindowPtr();
  w->windowClass = windowClass;
  w->attributes = attributes;
  w->bounds = *contentBounds;
  // Inverted bounds collapse to zero size: left 100 with right 40 becomes right 100, width 0.
  if (w->bounds.right < w->bounds.left) w->bounds.right = w->bounds.left;
  if (w->bounds.bottom < w->bounds.top) w->bounds.bottom = w->bounds.top;
  w->title = CFStringCreateWithCString(nullptr, "", kCFStringEncodingMacRoman);
  // The target comes before RegisterWindow, which copies its id. The new window is still hidden.
  w->targetId = NewTarget(TargetKind::Window, w);
  w->port.window = w;
  RegisterWindow(w);
  *outWindow = w;
  return noErr;
}

Boolean IsValidWindowPtr(WindowRef window) { return WindowAlive(window); }

void DisposeWindow(WindowRef window) {
  if (!WindowAlive(window)) return;
  // Sheets of this window lose their parent.
  for (WindowRef w : AllWindows())
    if (w->sheetParent == window) {
      // The sheet is hidden but stays alive; its owner must still dispose of it.
      w->sheetParent = nullptr;
      w->visible = false;
    }
  // Controls go first, while the window is still registered and its record intact.
  if (window->root) DisposeControl(window->root);
  window->root = nullptr;
  UnregisterWindow(window);
  DropTarget(window->targetId);
  // Drops every entry for this window, so the modal stack keeps no pointer to freed memory.
  std::erase(ModalStack(), window);
  if (window->title) CFRelease(window->title);
  if (window->nibName) CFRelease(window->nibName);
  FreePort(window->port);
  delete window;
}

OSStatus GetWindowClass(WindowRef window, WindowClass* outClass) {
  if (!WindowAlive(window) || !outClass) return errInvalidWindowRef;
  *outClass = window->windowClass;
  return noErr;
}
OSStatus GetWindowAttributes(WindowRef window, WindowAttributes* outAttributes) {
  if (!WindowAlive(window) || !outAttributes) return errInvalidWindowRef;
  *outAttributes = window->attributes;
  return noErr;
}

void ShowWindow(WindowRef window) {
  if (!WindowAlive(window)) return;
  window->visible = true;
  TouchWindowOrder(window);
}
void HideWindow(WindowRef window) {
  if (!WindowAlive(window)) return;
  window->visible = false;
  // Hiding also ends a sheet's attachment, so a later ShowWindow brings it back as an ordinary
  // window.
  window->sheetParent = nullptr;
}
void ShowHide(WindowRef window, Boolean show) { show ? ShowWindow(window) : HideWindow(window); }
Boolean IsWindowVisible(WindowRef window) { return WindowAlive(window) && window->visible; }
void SelectWindow(WindowRef window) {
  if (WindowAlive(window)) TouchWindowOrder(window);
}
void BringToFront(WindowRef window) { SelectWindow(window); }

// Null when no window is visible. Sheets compete on the same terms as other windows.
WindowRef FrontWindow() {
  WindowRef best = nullptr;
  for (WindowRef w : AllWindows())
    if (w->visible && (!best || w->zOrder > best->zOrder)) best = w;
  return best;
}
WindowRef FrontNonFloatingWindow() { return FrontWindow(); }
WindowRef ActiveNonFloatingWindow() { return FrontWindow(); }

OSStatus ShowSheetWindow(WindowRef sheet, WindowRef parent) {
  if (!WindowAlive(sheet) || !WindowAlive(parent) || sheet == parent) return errInvalidWindowRef;
  sheet->sheetParent = parent;
  // A sheet hangs from the top of its parent, centred.
  short w = sheet->bounds.right - sheet->bounds.left, h = sheet->bounds.bottom - sheet->bounds.top;
  // A parent spanning 200 to 800 and a sheet 300 wide give 200 + (600 - 300) / 2 = 350. A sheet
  // wider than its parent gets a negative offset and sticks out on both sides.
  short left = parent->bounds.left + ((parent->bounds.right - parent->bounds.left) - w) / 2;
  sheet->bounds = Rect{parent->bounds.top, left, short(parent->bounds.top + h), short(left + w)};
  sheet->visible = true;
  TouchWindowOrder(sheet);
  return noErr;
}

OSStatus HideSheetWindow(WindowRef sheet) {
  if (!WindowAlive(sheet)) return errInvalidWindowRef;
  sheet->visible = false;
  sheet->sheetParent = nullptr;
  return noErr;
}
OSStatus DetachSheetWindow(WindowRef sheet) { return HideSheetWindow(sheet); }

OSStatus GetSheetWindowParent(WindowRef sheet, WindowRef* outParent) {
  if (outParent) *outParent = nullptr;
  if (!WindowAlive(sheet) || !outParent) return errInvalidWindowRef;
  // A hidden sheet counts as having no parent, and the caller's result stays null.
  if (!sheet->sheetParent || !sheet->visible) return errInvalidWindowRef;
  *outParent = sheet->sheetParent;
  return noErr;
}

OSStatus GetWindowBounds(WindowRef window, WindowRegionCode region, Rect* outBounds) {
  if (!WindowAlive(window) || !outBounds) return errInvalidWindowRef;
  *outBounds = window->bounds;
  return noErr;
}

OSStatus SetWindowBounds(WindowRef window, WindowRegionCode region, const Rect* bounds) {
  if (!WindowAlive(window) || !bounds) return errInvalidWindowRef;
  Rect b = *bounds;
  if (b.right < b.left) b.right = b.left;
  if (b.bottom < b.top) b.bottom = b.top;
  window->bounds = b;
  return noErr;
}

void MoveWindow(WindowRef window, short hGlobal, short vGlobal, Boolean front) {
  if (!WindowAlive(window)) return;
  Rect& b = window->bounds;
  // The size is taken first because b refers to the window's own bounds, which the next line
  // overwrites.
  short w = b.right - b.left, h = b.bottom - b.top;
  b = Rect{vGlobal, hGlobal, short(vGlobal + h), short(hGlobal + w)};
  if (front) TouchWindowOrder(window);
}

void SizeWindow(WindowRef window, short width, short height, Boolean update) {
  // Zero is accepted, a negative size is ignored; the top left corner stays put.
  if (!WindowAlive(window) || width < 0 || height < 0) return;
  window->bounds.right = window->bounds.left + width;
  window->bounds.bottom = window->bounds.top + height;
}

OSStatus RepositionWindow(WindowRef window, WindowRef parent, WindowPositionMethod method) {
  if (!WindowAlive(window)) return errInvalidWindowRef;
  // Without a live parent the area is 1024 wide and 768 high.
  Rect area{0, 0, 768, 1024};
  if (parent && WindowAlive(parent)) area = parent->bounds;
  short w = window->bounds.right - window->bounds.left, h = window->bounds.bottom - window->bounds.top;
  // Centred across, with a third of the spare height above: a 400 by 300 window in the default
  // area lands at left 312, top 156. Stacking order is unchanged.
  MoveWindow(window, area.left + ((area.right - area.left) - w) / 2, area.top + ((area.bottom - area.top) - h) / 3,
             false);
  return noErr;
}

OSStatus SetWindowTitleWithCFString(WindowRef window, CFStringRef title) {
  if (!WindowAlive(window)) return errInvalidWindowRef;
  // Copied before the old title is released, so a failed copy keeps the old title, and passing the
  // window's own title string is fine.
  CFStringRef copy = CopyOrEmpty(title);
  if (!copy) return memFullErr;
  if (window->title) CFRelease(window->title);
  window->title = copy;
  return noErr;
}

OSStatus CopyWindowTitleAsCFString(WindowRef window, CFStringRef* outTitle) {
  if (!WindowAlive(window) || !outTitle) return errInvalidWindowRef;
  *outTitle = CFStringCreateCopy(nullptr, window->title);
  return noErr;
}

void SetWRefCon(WindowRef window, SRefCon data) {
  if (WindowAlive(window)) window->refCon = data;
}
SRefCon GetWRefCon(WindowRef window) { return WindowAlive(window) ? window->refCon : 0; }

void DrawControls(WindowRef window) {
  if (!WindowAlive(window)) return;
  // The background goes first, since painting it later would cover the controls.
  PaintWindowBackground(window);
  if (window->root) DrawControlTree(window->root);
}
// The region is ignored and the whole window is redrawn.
void UpdateControls(WindowRef window, RgnHandle) { DrawControls(window); }
// Only checks the window; no redraw is queued.
OSStatus InvalWindowRect(WindowRef window, const Rect*) {
  return WindowAlive(window) ? noErr : errInvalidWindowRef;
}

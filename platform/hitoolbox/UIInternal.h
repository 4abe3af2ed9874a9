// Internal model of the headless toolkit: windows, controls, menus, event
// targets and the drawing port each window owns. Main thread only, except
// where a lock is named.
#pragma once

#include <cairo.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "HIToolbox.h"
#include "ScriptedInput.h"

namespace qdxcf {
std::string UTF8Of(CFStringRef string);  // cf/CFString.cpp
}

namespace qdxui {

struct HandlerRec {
  EventHandlerUPP proc = nullptr;
  void* userData = nullptr;
  std::vector<EventTypeSpec> types;
  uint64_t targetId = 0;
  bool alive = true;
  bool Wants(UInt32 cls, UInt32 kind) const {
    for (const auto& t : types)
      if (t.eventClass == cls && t.eventKind == kind) return true;
    return false;
  }
};

enum class TargetKind { Application, Window, Control, Menu };

struct TargetRec {
  uint64_t id = 0;
  TargetKind kind = TargetKind::Application;
  void* owner = nullptr;
  std::vector<std::shared_ptr<HandlerRec>> handlers;  // oldest first
};

// Targets: ids are never reused, so a stale target reference finds nothing.
uint64_t NewTarget(TargetKind kind, void* owner);
void DropTarget(uint64_t id);
TargetRec* FindTarget(uint64_t id);  // main thread
inline EventTargetRef TargetRefOf(uint64_t id) { return reinterpret_cast<EventTargetRef>(static_cast<uintptr_t>(id)); }
inline uint64_t TargetIdOf(EventTargetRef ref) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(ref)); }

}  // namespace qdxui

struct OpaqueGrafPtr {
  WindowRef window = nullptr;
  cairo_surface_t* surface = nullptr;
  Point pen{0, 0};
  short penWidth = 1, penHeight = 1;
  int penLevel = 0;  // drawing shows when 0 or more
  short penMode = patCopy;
  RGBColor fore{0, 0, 0};
  RGBColor back{0xFFFF, 0xFFFF, 0xFFFF};
  short textFont = 0, textSize = 0, textMode = srcOr;
  Style textFace = normal;
  Rect clip{-32768, -32768, 32767, 32767};
  bool recordingPoly = false;
  std::vector<Point> polyPoints;
  std::vector<ScriptedInput::DrawRecord> log;
};

struct OpaqueWindowPtr {
  WindowClass windowClass = kDocumentWindowClass;
  WindowAttributes attributes = 0;
  Rect bounds{0, 0, 0, 0};  // content, global
  CFStringRef title = nullptr;
  CFStringRef nibName = nullptr;
  bool visible = false;
  WindowRef sheetParent = nullptr;  // when shown as a sheet
  ControlRef root = nullptr;
  ControlRef focus = nullptr;
  uint64_t targetId = 0;
  SRefCon refCon = 0;
  uint64_t zOrder = 0;
  bool quitModal = false;
  OpaqueGrafPtr port;
};

struct OpaqueControlRef {
  WindowRef owner = nullptr;
  ControlRef parent = nullptr;
  std::vector<ControlRef> children;
  OSType kind = 0;
  ControlID id{0, 0};
  Rect bounds{0, 0, 0, 0};
  CFStringRef title = nullptr;
  CFStringRef text = nullptr;  // static and edit text
  SInt32 value = 0, minimum = 0, maximum = 0;
  SRefCon refCon = 0;
  bool visible = true;
  bool enabled = true;
  bool active = true;
  ControlPartCode hilite = 0;
  ControlFontStyleRec font{};
  UInt32 command = 0;
  MenuRef menu = nullptr;  // popup: retained
  SInt16 menuID = 0;
  ControlUserPaneDrawUPP drawProc = nullptr;
  bool autoToggle = true;
  bool isDefault = false, isCancel = false, animating = true, indeterminate = false, password = false;
  SInt16 trunc = 0;
  ControlEditTextSelectionRec selection{0, 0};
  uint64_t targetId = 0;
};

struct MenuItemRec {
  CFStringRef text = nullptr;
  bool enabled = true;
  bool checked = false;
  MenuCommand command = 0;
  UInt32 refCon = 0;
  MenuItemAttributes attributes = 0;
};

struct OpaqueMenuRef {
  MenuID id = 0;
  int refs = 1;
  bool enabled = true;
  SInt16 fixedWidth = -1;
  std::vector<MenuItemRec> items;
  uint64_t targetId = 0;
};

namespace qdxui {

// Registries (main thread).
bool WindowAlive(WindowRef w);
bool ControlAlive(ControlRef c);
bool MenuAlive(MenuRef m);
void RegisterWindow(WindowRef w);
void UnregisterWindow(WindowRef w);
void RegisterControl(ControlRef c);
void UnregisterControl(ControlRef c);
std::vector<WindowRef> AllWindows();  // in creation order
void TouchWindowOrder(WindowRef w);

// Makes the window's root control when it has none; answers it or null.
ControlRef EnsureRoot(WindowRef w);
// Sets the owner of a control subtree.
void SetSubtreeOwner(ControlRef c, WindowRef w);

// The window's surface, made or resized to the bounds.
cairo_surface_t* SurfaceOf(WindowRef w);
void FreePort(OpaqueGrafPtr& port);
void LogDraw(OpaqueGrafPtr* port, ScriptedInput::DrawRecord rec);
// Draws a control (and its visible subtree) onto its window's surface.
void DrawControlTree(ControlRef c);
void PaintWindowBackground(WindowRef w);

// Text.
using qdxcf::UTF8Of;
// A copy of a title or text to keep, or a new empty string for none.
CFStringRef CopyOrEmpty(CFStringRef s);
double MeasureText(const std::string& utf8, double size, bool boldFace);
void ThemeFontOf(ThemeFontID font, double* size, bool* boldFace);
// Lines of the text broken at spaces and line ends to fit the width.
std::vector<std::string> WrapText(const std::string& utf8, double width, double size, bool boldFace);
// Draws text with its baseline at (x, y) in window coordinates on the surface.
void DrawTextAt(WindowRef w, const std::string& utf8, double x, double y, double size, bool boldFace,
                const RGBColor& color);

// Dispatch.
OSStatus SendToTarget(EventRef event, uint64_t targetId);
OSStatus SendControlEvent(ControlRef c, UInt32 cls, UInt32 kind, ControlPartCode part, Point* where);
OSStatus SendCommand(uint64_t targetId, UInt32 commandID, MenuRef menu, MenuItemIndex item, UInt32 attributes);

// The pump: one step each.
bool DeliverOneEvent();
int RunSignalledSources();
bool RunOneAction();
bool QueueEmpty();
// Waits up to `seconds` for a post or a wake-up; answers whether one came.
bool WaitForActivity(double seconds);
double ModalIdleWait();
int& ModalDepthRef();
std::vector<WindowRef>& ModalStack();

// Scripted mouse for tracking inside handlers.
struct MouseState {
  bool down = false;
  Point releaseAt{0, 0};
  bool trackedUp = false;
};
MouseState& Mouse();

}  // namespace qdxui

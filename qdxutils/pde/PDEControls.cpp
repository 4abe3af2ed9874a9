/*
 * Moves controls from a NIB window into a pane of the dialog, and installs and removes a window's
 * command handler. Controls can be given directly or by ID, the latter being looked up and passed
 * to the direct form. The handler and its routine pointer are created together, held by the
 * caller, and must be given back together.
 */
#include "PDEControls.h"

#include <algorithm>

OSStatus MyEmbedControl(WindowRef window, ControlRef parent, ControlRef control, ControlRef* out) {
  if (!window || !parent || !control) return paramErr;
  Rect content{}, pane{}, bounds{};
  OSStatus status = GetWindowBounds(window, kWindowContentRgn, &content);
  if (status != noErr) return status;
  GetControlBounds(parent, &pane);
  GetControlBounds(control, &bounds);
  // Only the sizes of the content matter, not its screen position. With a pane at left 20 and 400
  // wide and content 300 wide, dh is 20 + 50 = 70, so a control at 10 moves to 80. With content
  // 500 wide the room is negative, max makes it 0, and dh is 20.
  int dh = pane.left + std::max(0, ((pane.right - pane.left) - (content.right - content.left)) / 2);
  int dv = pane.top + std::max(0, ((pane.bottom - pane.top) - (content.bottom - content.top)) / 2);
  MoveControl(control, SInt16(bounds.left + dh), SInt16(bounds.top + dv));
  ShowControl(control);
  status = EmbedControl(control, parent);
  // If embedding fails, out is untouched although the control has already been moved and shown.
  if (status == noErr && out) *out = control;
  return status;
}

OSStatus MyEmbedControl(WindowRef window, ControlRef parent, const ControlID* id, ControlRef* out) {
  if (!window || !id) return paramErr;
  ControlRef control = nullptr;
  OSStatus status = GetControlByID(window, id, &control);
  if (status != noErr) return status;
  return MyEmbedControl(window, parent, control, out);
}

namespace {
OSStatus HelpHandler(EventHandlerCallRef, EventRef event, void*) {
  HICommand command{};
  GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command, nullptr, &command);
  // This result lets the command travel on to the next handler.
  return eventNotHandledErr;
}
}  // namespace

OSStatus MyInstallHelpEventHandler(WindowRef window, EventHandlerRef* handler, EventHandlerUPP* routine) {
  if (!window || !handler || !routine) return paramErr;
  *handler = nullptr;
  *routine = NewEventHandlerUPP(HelpHandler);
  if (!*routine) return memFullErr;
  const EventTypeSpec types[] = {{kEventClassCommand, kEventCommandProcess}};
  OSStatus status = InstallWindowEventHandler(window, *routine, 1, types, nullptr, handler);
  // Undoes the routine pointer so a failed install leaves the caller nothing to remove.
  if (status != noErr) {
    DisposeEventHandlerUPP(*routine);
    *routine = nullptr;
    *handler = nullptr;
  }
  return status;
}

OSStatus MyRemoveHelpEventHandler(EventHandlerRef* handler, EventHandlerUPP* routine) {
  OSStatus status = noErr;
  if (handler && *handler) {
    // The handler goes before the routine it calls. Both pointers are nulled, so a second call
    // does nothing and returns noErr; a failed removal still disposes of the routine.
    status = RemoveEventHandler(*handler);
    *handler = nullptr;
  }
  if (routine && *routine) {
    DisposeEventHandlerUPP(*routine);
    *routine = nullptr;
  }
  return status;
}

// Placing a NIB window's controls into the Print dialog's pane, and the help
// command handler of a window.
#pragma once

#include "CarbonEvents.h"
#include "Controls.h"
#include "MacWindows.h"

// Moves `control` by the parent's top-left corner plus half the room (at
// least 0) the parent has beyond the window's content, shows it and embeds
// it in `parent`; `out` receives the control on success.
OSStatus MyEmbedControl(WindowRef window, ControlRef parent, ControlRef control, ControlRef* out);
OSStatus MyEmbedControl(WindowRef window, ControlRef parent, const ControlID* id, ControlRef* out);

// A command handler that reads the command and always passes it on.
OSStatus MyInstallHelpEventHandler(WindowRef window, EventHandlerRef* handler, EventHandlerUPP* routine);
OSStatus MyRemoveHelpEventHandler(EventHandlerRef* handler, EventHandlerUPP* routine);

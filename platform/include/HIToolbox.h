// The user-interface toolkit: events, windows, controls, menus, NIBs, theme
// text, and the drawing they stand on.
#pragma once

#include "CoreFoundation.h"
#include "Appearance.h"
#include "CFRunLoop.h"
#include "CarbonEvents.h"
#include "Controls.h"
#include "CoreGraphics.h"
#include "IBCarbonRuntime.h"
#include "MacWindows.h"
#include "Menus.h"
#include "QuickDraw.h"

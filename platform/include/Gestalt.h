// Gestalt values and the system beep.
#pragma once

#include "MacTypes.h"

inline constexpr OSErr gestaltUndefSelectorErr = -5551;
inline constexpr OSErr gestaltDupSelectorErr = -5552;


// Values are `long` so that a registered value may carry a pointer on LP64.
OSErr Gestalt(OSType selector, long* response);
OSErr NewGestaltValue(OSType selector, long value);
OSErr ReplaceGestaltValue(OSType selector, long value);
OSErr DeleteGestaltValue(OSType selector);

// The alert sound (QuickDraw.h); counted, and the count read here or
// through ScriptedInput.h.
void SysBeep(short duration);
int SysBeepCount();
void ResetSysBeepCount();

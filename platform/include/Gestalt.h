// Gestalt values.
#pragma once

#include "MacTypes.h"

inline constexpr OSErr gestaltUndefSelectorErr = -5551;
inline constexpr OSErr gestaltDupSelectorErr = -5552;

// The running system's version as a four-digit BCD code (0x1049 is 10.4.9).
inline constexpr OSType gestaltSystemVersion = FourCC("sysv");
inline constexpr long kQDXSystemVersion = 0x1049;  // what this stand-in reports

// Values are `long` so that a registered value may carry a pointer on LP64.
OSErr Gestalt(OSType selector, long* response);
OSErr NewGestaltValue(OSType selector, long value);
OSErr ReplaceGestaltValue(OSType selector, long value);
OSErr DeleteGestaltValue(OSType selector);

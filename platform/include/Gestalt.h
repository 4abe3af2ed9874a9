// Gestalt values.
#pragma once

#include "MacTypes.h"

inline constexpr OSErr gestaltUndefSelectorErr = -5551;
inline constexpr OSErr gestaltDupSelectorErr = -5552;

// Values are `long` so that a registered value may carry a pointer on LP64.
OSErr Gestalt(OSType selector, long* response);
OSErr NewGestaltValue(OSType selector, long value);
OSErr ReplaceGestaltValue(OSType selector, long value);
OSErr DeleteGestaltValue(OSType selector);

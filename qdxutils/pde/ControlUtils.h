// Helpers that adjust the controls of NIB-built windows at run time: font
// attributes, titles, radio-group buttons, fitting controls to their text,
// and drawing the bundle's PNG files into controls. Main thread only.
#pragma once

#include <cstddef>

#include "CoreGraphics.h"
#include "HIToolbox.h"

namespace ControlUtils {

// Each attribute given as -1 is left out: only the given ones stay in force.
OSStatus setControlFontInfo(ControlRef control, short font, short size, short face, short just);
// The same, keeping the attributes already in force when `onlyThese` is false.
OSStatus changeControlFont(ControlRef control, short font, short size, short face, short just, bool onlyThese);

// Radio groups and static texts take the string as their text, other
// controls as their title. Null strings do nothing.
void SetControlTitle(ControlRef control, CFStringRef title);
void SetControlTitle(ControlRef control, const char* title);

// index counts the group's buttons from 1; a missing button is ignored.
void SetRadioButtonText(ControlRef group, int index, const char* text);
void ShowRadioButton(ControlRef group, int index);
void HideRadioButton(ControlRef group, int index);

// Fits push buttons, check boxes, static texts and popup buttons to their
// text; other kinds are left alone.
void SizeControl(ControlRef control, WindowRef window, bool growRight);
void sizePushButton(ControlRef control, WindowRef window, bool growRight);
void sizeCheckBox(ControlRef control, WindowRef window, bool growRight);
void sizeTextControl(ControlRef control, WindowRef window, bool growRight);
void sizePopup(ControlRef control, bool growRight);

// Draws Contents/Resources/<fileName> of the plug-in's bundle scaled into the
// control's bounds; draws nothing when the file is no readable PNG.
void DrawPNG(GrafPtr port, ControlRef control, const char* fileName);
// The bundle's Contents/Resources/ folder with a trailing slash, or the
// empty string. Never writes more than `size` bytes.
void GetResourceURL(char* buffer, size_t size);
// Null when the URL names no PNG image; the caller releases the image.
CGImageRef LoadAnImageRef(CFURLRef url);
CGRect ConvertQDRectToCGRect(GrafPtr port, CGContextRef context, Rect* rect);

void DrawResourcePicture(ControlRef control, long id);

}  // namespace ControlUtils

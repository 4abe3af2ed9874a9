// Theme text: measuring, drawing in a box, truncation.
//
// Text is measured with DejaVu Sans at the theme font's size, or, when a test
// fixes text widths (ScriptedInput.h), at a fixed number of pixels per
// character.
#pragma once

#include "CFBase.h"
#include "CFString.h"
#include "MacTypes.h"
#include "QuickDraw.h"

typedef UInt16 ThemeFontID;
typedef UInt32 ThemeDrawState;
typedef SInt16 TruncCode;

enum : ThemeFontID {
  kThemeSystemFont = 0,
  kThemeSmallSystemFont = 1,
  kThemeSmallEmphasizedSystemFont = 2,
  kThemeViewsFont = 3,
  kThemeEmphasizedSystemFont = 4,
  kThemeApplicationFont = 5,
  kThemeLabelFont = 6,
  kThemeMenuTitleFont = 100,
  kThemeMenuItemFont = 101,
  kThemeMenuItemMarkFont = 102,
  kThemeMenuItemCmdKeyFont = 103,
  kThemeWindowTitleFont = 104,
  kThemePushButtonFont = 105,
  kThemeUtilityWindowTitleFont = 106,
  kThemeAlertHeaderFont = 107,
  kThemeToolbarFont = 108,
  kThemeMiniSystemFont = 109,
  kThemeCurrentPortFont = 200
};

enum : ThemeDrawState { kThemeStateInactive = 0, kThemeStateActive = 1, kThemeStatePressed = 2 };
enum : TruncCode { truncEnd = 0, truncMiddle = 0x4000, smTruncEnd = 0, smTruncMiddle = 0x4000 };

// Point size and face of a theme font (kThemeCurrentPortFont: the current
// port's, 12 when it has none).
void QDXThemeFontMetrics(ThemeFontID font, short* outSize, Style* outFace);

// ioBounds.h on entry is the wrapping width (when wrapToWidth); on return
// ioBounds holds the text's height (v) and width (h).
OSStatus GetThemeTextDimensions(CFStringRef text, ThemeFontID font, ThemeDrawState state, Boolean wrapToWidth,
                                Point* ioBounds, SInt16* outBaseline);
OSStatus GetThemeFont(ThemeFontID font, ScriptCode script, StringPtr outFontName, SInt16* outSize, Style* outStyle);
// Draws on the current port (the context argument is accepted and ignored).
OSStatus DrawThemeTextBox(CFStringRef text, ThemeFontID font, ThemeDrawState state, Boolean wrapToWidth,
                          const Rect* box, SInt16 just, void* context);
// Shortens the string in place to fit the width, with an ellipsis at the
// end or in the middle.
OSStatus TruncateThemeText(CFMutableStringRef text, ThemeFontID font, ThemeDrawState state, SInt16 pixelWidthLimit,
                           TruncCode truncWhere, Boolean* outTruncated);
OSStatus SetThemeWindowBackground(WindowRef window, SInt16 brush, Boolean update);

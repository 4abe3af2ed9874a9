/*
 * Changes fonts, titles, visibility and sizes of Carbon controls, and draws bundle images into
 * them. SizeControl picks a fitting routine by control kind; push buttons, check boxes and static
 * texts share MeasureAndResize, which measures the text and lets a callback set the new bounds,
 * while popups go by their menu's width. DrawPNG chains GetResourceURL, LoadAnImageRef and
 * ConvertQDRectToCGRect. Code that changes the current port saves it first and puts it back.
 */
#include "ControlUtils.h"

#include <algorithm>
#include <cstring>

#include "PDEBundle.h"
#include "TextEncodingConverter.h"

namespace ControlUtils {

namespace {

// Bounds are 16-bit, so a result outside the range stops at the limit instead of wrapping: 40000
// becomes 32767.
SInt16 Coord(long v) { return SInt16(std::clamp<long>(v, -32768, 32767)); }

// Answers 0 for a null control or an unreadable kind, which SizeControl ignores and
// SetControlTitle treats as a plain titled control.
OSType KindOf(ControlRef control) {
  ControlKind kind{0, 0};
  if (!control || GetControlKind(control, &kind) != noErr) return 0;
  return kind.kind;
}

CFStringRef CreateAppString(const char* text) {
  if (!text) return nullptr;
  return CFStringCreateWithCString(kCFAllocatorDefault, text, CFStringEncoding(GetApplicationTextEncoding()));
}

ControlRef RadioButton(ControlRef group, int index) {
  // The upper limit keeps the cast to UInt16 exact; 65537 would otherwise ask for button 1.
  if (!group || index < 1 || index > 0xFFFF) return nullptr;
  ControlRef button = nullptr;
  if (GetIndexedSubControl(group, UInt16(index), &button) != noErr) return nullptr;
  return button;
}

// The text a control is fitted to: a static text's text, else its title.
CFStringRef CopyMeasuredText(ControlRef control, bool staticText) {
  CFStringRef text = nullptr;
  if (staticText) {
    if (GetControlData(control, kControlNoPart, kControlStaticTextCFStringTag, sizeof text, &text, nullptr) !=
        noErr)
      text = nullptr;
  } else if (CopyControlTitleAsCFString(control, &text) != noErr) {
    text = nullptr;
  }
  return text;
}

// Measures the control's text in its font and resizes it by `resize(bounds,
// width)`. A control whose font record cannot be read keeps its bounds.
template <typename Resize>
void MeasureAndResize(ControlRef control, WindowRef window, bool staticText, Resize resize) {
  GrafPtr savedPort = nullptr;
  GetPort(&savedPort);
  // The fonts below are set on the current port, so the window's port has to be made current
  // first.
  if (window) SetPortWindowPort(window);

  ControlFontStyleRec style{};
  if (GetControlData(control, kControlNoPart, kControlFontStyleTag, sizeof style, &style, nullptr) != noErr) {
    SetPort(savedPort);
    return;
  }
  GrafPtr port = nullptr;
  GetPort(&port);
  short savedFont = GetPortTextFont(port);
  Style savedFace = GetPortTextFace(port);
  short savedSize = GetPortTextSize(port);
  if (window) {
    if (style.font >= 0) TextFont(style.font);
    if (style.size >= 0) TextSize(style.size);
    if (style.style >= 0) TextFace(style.style);
  } else {
    TextSize(0);
  }

  CFStringRef text = CopyMeasuredText(control, staticText);
  Point dims{0, 0};
  SInt16 baseline = 0;
  // Without text the width stays 0 and the callback still runs. Only a font size of 11 selects the
  // small system font.
  if (text)
    GetThemeTextDimensions(text, style.size == 11 ? kThemeSmallSystemFont : kThemeSystemFont, kThemeStateActive,
                           false, &dims, &baseline);
  Rect bounds{0, 0, 0, 0};
  GetControlBounds(control, &bounds);
  // The callback edits the bounds and returns false to leave the control untouched.
  if (resize(bounds, long(dims.h))) SetControlBounds(control, &bounds);

  if (window) {
    TextFont(savedFont);
    TextSize(savedSize);
    TextFace(savedFace);
  }
  if (text) CFRelease(text);
  SetPort(savedPort);
}

}  // namespace

OSStatus changeControlFont(ControlRef control, short font, short size, short face, short just, bool onlyThese) {
  if (!control) return paramErr;
  ControlFontStyleRec style{};
  OSStatus status = GetControlData(control, kControlNoPart, kControlFontStyleTag, sizeof style, &style, nullptr);
  if (status != noErr) return status;
  // Clearing the flags switches off the attributes set earlier, though their values stay in the
  // record; with size 12 and -1 for the rest, kControlUseSizeMask is the one flag written back.
  if (onlyThese) style.flags = 0;
  if (font >= 0) {
    style.font = font;
    style.flags |= kControlUseFontMask;
  }
  if (size >= 0) {
    style.size = size;
    style.flags |= kControlUseSizeMask;
  }
  if (face >= 0) {
    style.style = face;
    style.flags |= kControlUseFaceMask;
  }
  if (just >= 0) {
    style.just = just;
    style.flags |= kControlUseJustMask;
  }
  return SetControlData(control, kControlNoPart, kControlFontStyleTag, sizeof style, &style);
}

OSStatus setControlFontInfo(ControlRef control, short font, short size, short face, short just) {
  return changeControlFont(control, font, size, face, just, true);
}

void SetControlTitle(ControlRef control, CFStringRef title) {
  if (!control || !title) return;
  OSType kind = KindOf(control);
  if (kind == kControlKindRadioGroup || kind == kControlKindStaticText)
    SetControlData(control, kControlNoPart, kControlStaticTextCFStringTag, sizeof title, &title);
  else
    SetControlTitleWithCFString(control, title);
}

void SetControlTitle(ControlRef control, const char* title) {
  CFStringRef string = CreateAppString(title);
  if (!string) return;
  SetControlTitle(control, string);
  CFRelease(string);
}

void SetRadioButtonText(ControlRef group, int index, const char* text) {
  ControlRef button = RadioButton(group, index);
  if (!button) return;
  CFStringRef string = CreateAppString(text);
  if (!string) return;
  SetControlTitleWithCFString(button, string);
  CFRelease(string);
}

void ShowRadioButton(ControlRef group, int index) {
  if (ControlRef button = RadioButton(group, index)) SetControlVisibility(button, true, true);
}

void HideRadioButton(ControlRef group, int index) {
  if (ControlRef button = RadioButton(group, index)) SetControlVisibility(button, false, true);
}

void SizeControl(ControlRef control, WindowRef window, bool growRight) {
  switch (KindOf(control)) {
    case kControlKindPopupButton: sizePopup(control, growRight); break;
    case kControlKindCheckBox: sizeCheckBox(control, window, growRight); break;
    case kControlKindPushButton: sizePushButton(control, window, growRight); break;
    case kControlKindStaticText: sizeTextControl(control, window, growRight); break;
    default: break;
  }
}

void sizePushButton(ControlRef control, WindowRef window, bool growRight) {
  if (!control) return;
  MeasureAndResize(control, window, false, [growRight](Rect& b, long w) {
    // The button is left alone when the text plus 28 already fits. Otherwise, for a button from
    // 100 to 170 and a text 60 wide, needed is 88: growing right puts the right edge at 100 + 88 +
    // 28 = 216, growing left puts the left edge at 170 - 88 - 28 = 54. The limit of 200 applies to
    // growing right only.
    long needed = w + 28;
    if (needed <= long(b.right) - long(b.left)) return false;
    if (growRight)
      b.right = Coord(long(b.left) + std::min(needed, 200L) + 28);
    else
      b.left = Coord(long(b.right) - needed - 28);
    return true;
  });
}

void sizeCheckBox(ControlRef control, WindowRef window, bool growRight) {
  if (!control) return;
  MeasureAndResize(control, window, false, [growRight](Rect& b, long w) {
    // The width is set even when the box is already wide enough, so it can shrink as well: a text
    // 75 wide gives 95, measured from the edge that stays put.
    long width = w + 20;
    if (growRight)
      b.right = Coord(long(b.left) + width);
    else
      b.left = Coord(long(b.right) - width);
    return true;
  });
}

void sizeTextControl(ControlRef control, WindowRef window, bool) {
  if (!control) return;
  MeasureAndResize(control, window, true, [](Rect& b, long w) {
    // The left edge stays whichever direction was asked for; a text 72 wide makes the control 100
    // wide.
    b.right = Coord(long(b.left) + w + 28);
    return true;
  });
}

void sizePopup(ControlRef control, bool) {
  if (!control) return;
  MenuRef menu = GetControlPopupMenuHandle(control);
  if (!menu) return;
  long menuWidth = GetMenuWidth(menu);
  Rect b{0, 0, 0, 0};
  GetControlBounds(control, &b);
  // A control exactly as wide as its menu is left as it is. Otherwise a menu 120 wide gives 144,
  // and one 180 wide gives 190 because 204 is over the limit.
  if (menuWidth == long(b.right) - long(b.left)) return;
  b.right = Coord(long(b.left) + std::min(menuWidth + 24, 190L));
  SetControlBounds(control, &b);
}

void GetResourceURL(char* buffer, size_t size) {
  if (!buffer || size == 0) return;
  // Set first, so that each early return below leaves an empty string, which DrawPNG takes as
  // failure.
  buffer[0] = '\0';
  CFBundleRef bundle = PDEBundle::GetBundle();
  if (!bundle) return;
  CFURLRef exe = CFBundleCopyExecutableURL(bundle);
  if (!exe) return;
  CFStringRef path = CFURLCopyFileSystemPath(exe, kCFURLPOSIXPathStyle);
  CFRelease(exe);
  if (!path) return;
  char full[1024];
  // Fails when the path does not fit in 1024 bytes or has characters outside MacRoman.
  bool converted = CFStringGetCString(path, full, sizeof full, kCFStringEncodingMacRoman);
  CFRelease(path);
  if (!converted) return;
  // Cut at the bundle's own Contents/MacOS: the last one, since the
  // executable's name holds no slash; a "/MacOS" higher up the path belongs
  // to some folder the bundle happens to sit in.
  static const char kMacOS[] = "/Contents/MacOS/";
  char* cut = nullptr;
  for (char* at = std::strstr(full, kMacOS); at; at = std::strstr(at + 1, kMacOS)) cut = at;
  if (!cut) return;
  // For /P/X.plugin/Contents/MacOS/X the cut is at 11 and keep is 20; with the 11 characters of
  // /Resources/ and the zero, the buffer needs 32 bytes.
  size_t keep = size_t(cut - full) + std::strlen("/Contents");
  static const char kResources[] = "/Resources/";
  if (keep + std::strlen(kResources) + 1 > size) return;
  std::memcpy(buffer, full, keep);
  std::memcpy(buffer + keep, kResources, sizeof kResources);
}

CGImageRef LoadAnImageRef(CFURLRef url) {
  if (!url) return nullptr;
  CGDataProviderRef provider = CGDataProviderCreateWithURL(url);
  if (!provider) return nullptr;
  CGImageRef image = CGImageCreateWithPNGDataProvider(provider, nullptr, true, kCGRenderingIntentDefault);
  // The image holds its own reference to the provider.
  CGDataProviderRelease(provider);
  return image;
}

CGRect ConvertQDRectToCGRect(GrafPtr port, CGContextRef context, Rect* rect) {
  if (!rect) return CGRectZero;
  Rect portBounds{0, 0, 0, 0};
  GetPortBounds(port, &portBounds);
  CGFloat height = CGFloat(portBounds.bottom) - CGFloat(portBounds.top);
  // These two calls change the caller's context and are not undone here. Starting from an identity
  // transform and a port 200 high, a rectangle with left 10 and bottom 60 gets the corner (10,
  // 140).
  CGContextTranslateCTM(context, 0, height);
  CGContextScaleCTM(context, 1, -1);
  CGAffineTransform inverse = CGAffineTransformInvert(CGContextGetCTM(context));
  CGPoint corner = CGPointApplyAffineTransform(CGPointMake(rect->left, rect->bottom), inverse);
  return CGRectMake(corner.x, corner.y, CGFloat(rect->right) - CGFloat(rect->left),
                    CGFloat(rect->bottom) - CGFloat(rect->top));
}

void DrawPNG(GrafPtr port, ControlRef control, const char* fileName) {
  if (!port || !control || !fileName) return;
  char path[1024];
  GetResourceURL(path, sizeof path);
  size_t used = std::strlen(path);
  if (used == 0) return;
  // A name that does not fit would name some other file: draw nothing.
  size_t nameLength = std::strlen(fileName);
  // The + 1 is the terminating zero: after 1000 characters of path, a name of 23 fits and one of
  // 24 does not.
  if (used + nameLength + 1 > sizeof path) return;
  std::memcpy(path + used, fileName, nameLength + 1);

  CFStringRef pathString = CFStringCreateWithCString(kCFAllocatorDefault, path, kCFStringEncodingMacRoman);
  if (!pathString) return;
  CFURLRef url = CFURLCreateWithFileSystemPath(kCFAllocatorDefault, pathString, kCFURLPOSIXPathStyle, false);
  CFRelease(pathString);
  if (!url) return;
  // Loaded before anything is erased, so a missing or unreadable file leaves the control's present
  // look.
  CGImageRef image = LoadAnImageRef(url);
  CFRelease(url);
  if (!image) return;

  Rect bounds{0, 0, 0, 0};
  GetControlBounds(control, &bounds);
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPort(port);
  EraseRect(&bounds);
  CGContextRef context = nullptr;
  // Once begun, the context must be ended before QuickDraw uses the port again.
  if (QDBeginCGContext(port, &context) == noErr && context) {
    CGRect target = ConvertQDRectToCGRect(port, context, &bounds);
    SyncCGContextOriginWithPort(context, port);
    CGContextDrawImage(context, target, image);
    QDEndCGContext(port, &context);
  }
  SetPort(saved);
  CGImageRelease(image);
}

void DrawResourcePicture(ControlRef control, long id) {
  if (!control) return;
  // Resource IDs are 16-bit; clamping turns 40000 into 32767 where a plain cast would give -25536.
  PicHandle picture = GetPicture(short(std::clamp<long>(id, -32768, 32767)));
  if (!picture) return;
  Rect bounds{0, 0, 0, 0};
  GetControlBounds(control, &bounds);
  DrawPicture(picture, &bounds);
}

}  // namespace ControlUtils

// QuickDraw: ports, pens, colours, rectangles, lines, polygons and text.
//
// Each window has one port whose drawing goes to the window's image surface
// in window-local coordinates. Drawing with no current port does nothing.
// Every drawing call is also logged for the port's window (ScriptedInput.h).
#pragma once

#include "MacTypes.h"

typedef struct OpaqueGrafPtr* GrafPtr;
typedef GrafPtr CGrafPtr;
typedef struct OpaqueWindowPtr* WindowRef;
typedef struct OpaquePolyHandle* PolyHandle;
typedef struct OpaquePicHandle* PicHandle;
typedef struct OpaqueRgnHandle* RgnHandle;

struct RGBColor {
  UInt16 red;
  UInt16 green;
  UInt16 blue;
};

struct Pattern {
  UInt8 pat[8];
};

struct FontInfo {
  short ascent;
  short descent;
  short widMax;
  short leading;
};

typedef unsigned char Style;
typedef short StyleParameter;
typedef short CharParameter;

enum : Style { normal = 0, bold = 1, italic = 2, underline = 4, outline = 8, shadow = 0x10, condense = 0x20, extend = 0x40 };

// The classic eight colours of ForeColor and BackColor.
enum : long {
  blackColor = 33,
  whiteColor = 30,
  redColor = 205,
  greenColor = 341,
  blueColor = 409,
  cyanColor = 273,
  magentaColor = 137,
  yellowColor = 69
};

enum : short { srcCopy = 0, srcOr = 1, srcXor = 2, srcBic = 3, patCopy = 8, patOr = 9, patXor = 10, patBic = 11 };

// Font numbers: 0 is the system font, 1 the application font.
enum : short { systemFont = 0, applFont = 1 };

// Ports.
void GetPort(GrafPtr* port);
void SetPort(GrafPtr port);
// Makes the window's port current and answers the previous one.
Boolean QDSwapPort(CGrafPtr newPort, CGrafPtr* oldPort);
void SetPortWindowPort(WindowRef window);
CGrafPtr GetWindowPort(WindowRef window);
WindowRef GetWindowFromPort(CGrafPtr port);
Rect* GetPortBounds(CGrafPtr port, Rect* bounds);
Boolean IsValidPort(CGrafPtr port);
short GetPortTextFont(CGrafPtr port);
Style GetPortTextFace(CGrafPtr port);
short GetPortTextSize(CGrafPtr port);
short GetPortTextMode(CGrafPtr port);
void ClipRect(const Rect* r);

// Text attributes of the current port.
void TextFont(short font);
void TextFace(StyleParameter face);
void TextSize(short size);
void TextMode(short mode);
void GetFontInfo(FontInfo* info);

// Pens.
void PenSize(short width, short height);
void PenNormal();
void PenMode(short mode);
void ShowPen();
void HidePen();
void MoveTo(short h, short v);
void Move(short dh, short dv);
void LineTo(short h, short v);
void Line(short dh, short dv);
void GetPen(Point* pt);

// Colours.
void ForeColor(long color);
void BackColor(long color);
void RGBForeColor(const RGBColor* color);
void RGBBackColor(const RGBColor* color);
void GetForeColor(RGBColor* color);
void GetBackColor(RGBColor* color);

// Shapes.
void FrameRect(const Rect* r);
void PaintRect(const Rect* r);
void EraseRect(const Rect* r);
void InvertRect(const Rect* r);
void FillRect(const Rect* r, const Pattern* pat);
void FrameOval(const Rect* r);
void PaintOval(const Rect* r);
void EraseOval(const Rect* r);
void FrameRoundRect(const Rect* r, short ovalWidth, short ovalHeight);
void PaintRoundRect(const Rect* r, short ovalWidth, short ovalHeight);

// Polygons: the lines drawn between OpenPoly and ClosePoly make the polygon.
PolyHandle OpenPoly();
void ClosePoly();
void KillPoly(PolyHandle poly);
void FramePoly(PolyHandle poly);
void PaintPoly(PolyHandle poly);
void ErasePoly(PolyHandle poly);
void OffsetPoly(PolyHandle poly, short dh, short dv);

// Text at the pen, which then advances by the text's width.
void DrawChar(CharParameter ch);
void DrawString(ConstStr255Param s);
void DrawText(const void* text, short firstByte, short byteCount);
short CharWidth(CharParameter ch);
short StringWidth(ConstStr255Param s);
short TextWidth(const void* text, short firstByte, short byteCount);

// Pictures: there are no picture resources; GetPicture answers null and
// DrawPicture of null draws nothing.
PicHandle GetPicture(short pictureID);
void DrawPicture(PicHandle picture, const Rect* dst);
void KillPicture(PicHandle picture);

// Rectangle arithmetic.
void SetRect(Rect* r, short left, short top, short right, short bottom);
void OffsetRect(Rect* r, short dh, short dv);
void InsetRect(Rect* r, short dh, short dv);
Boolean SectRect(const Rect* a, const Rect* b, Rect* dst);
void UnionRect(const Rect* a, const Rect* b, Rect* dst);
Boolean PtInRect(Point pt, const Rect* r);
Boolean EqualRect(const Rect* a, const Rect* b);
Boolean EmptyRect(const Rect* r);
void SetPt(Point* pt, short h, short v);

// Sounds the alert sound (counted for tests, ScriptedInput.h).
void SysBeep(short duration);

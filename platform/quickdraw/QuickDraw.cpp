// QuickDraw onto a window's cairo surface, in window-local coordinates.
// Pixels are crisp (no antialiasing) so that tests can read them.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "CFString.h"
#include "../hitoolbox/UIInternal.h"

namespace qdxui {

// Keeps one current port and draws QuickDraw shapes, lines and text from its settings onto the
// window's surface. Drawing calls fetch the port through Current, which yields null once its
// window is gone, and they then do nothing. For shapes and lines, Begin opens a clipped cairo
// context that its caller must destroy, and a record goes into the port's log after the drawing.
// While a polygon is open, LineTo collects points instead of drawing. SurfaceOf makes the surface
// on first use and again when the window's size changes.
std::atomic<int> gBeeps{0};

cairo_surface_t* SurfaceOf(WindowRef w) {
  int width = std::max(1, w->bounds.right - w->bounds.left);
  int height = std::max(1, w->bounds.bottom - w->bounds.top);
  // A reference to the port's field, so the new surface is stored there before
  // PaintWindowBackground runs. That function calls SurfaceOf again and would recurse without end
  // if the field were still null.
  cairo_surface_t*& s = w->port.surface;
  // A changed size starts over with a fresh background, so earlier drawing is gone until the
  // window is drawn again.
  if (s && (cairo_image_surface_get_width(s) != width || cairo_image_surface_get_height(s) != height)) {
    cairo_surface_destroy(s);
    s = nullptr;
  }
  if (!s) {
    s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    PaintWindowBackground(w);
  }
  return s;
}

void PaintWindowBackground(WindowRef w) {
  cairo_surface_t* s = SurfaceOf(w);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 0xEC / 255.0, 0xEC / 255.0, 0xEC / 255.0);
  cairo_paint(cr);
  cairo_destroy(cr);
}

// Read it through Current, which checks that the port still belongs to a window.
static GrafPtr gCurrentPort = nullptr;

void FreePort(OpaqueGrafPtr& port) {
  if (gCurrentPort == &port) gCurrentPort = nullptr;
  if (port.surface) cairo_surface_destroy(port.surface);
  // Null lets a later SurfaceOf start afresh and a second FreePort do nothing.
  port.surface = nullptr;
}

// Dropping 50000 records in one go keeps the costly shift rare, but positions in the log change
// when it happens.
void LogDraw(OpaqueGrafPtr* port, ScriptedInput::DrawRecord rec) {
  // Bounded: a window redrawn without end keeps only its recent records.
  if (port->log.size() >= 100000) port->log.erase(port->log.begin(), port->log.begin() + 50000);
  port->log.push_back(std::move(rec));
}

}  // namespace qdxui

using namespace qdxui;

namespace {

// Compares addresses and never looks inside port, so a pointer left over from a closed window can
// be tested.
bool PortAlive(GrafPtr port) {
  if (!port) return false;
  for (WindowRef w : AllWindows())
    if (&w->port == port) return true;
  return false;
}

GrafPtr Current() { return PortAlive(gCurrentPort) ? gCurrentPort : nullptr; }

void SetColor(cairo_t* cr, const RGBColor& c) {
  cairo_set_source_rgb(cr, c.red / 65535.0, c.green / 65535.0, c.blue / 65535.0);
}

// A cairo context on the current port's surface, clipped, or null when there
// is nothing to draw on or the pen is hidden.
cairo_t* Begin(GrafPtr port, bool needPen = true) {
  // A hidden pen gives null as well, so callers skip both the pixels and the record.
  if (!port || (needPen && port->penLevel < 0)) return nullptr;
  cairo_t* cr = cairo_create(SurfaceOf(port->window));
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  const Rect& c = port->clip;
  cairo_rectangle(cr, c.left, c.top, double(c.right) - c.left, double(c.bottom) - c.top);
  cairo_clip(cr);
  return cr;
}

RGBColor ClassicColor(long color) {
  switch (color) {
    case whiteColor: return {0xFFFF, 0xFFFF, 0xFFFF};
    case redColor: return {0xDD6B, 0x08C2, 0x06A2};
    case greenColor: return {0x0000, 0x8000, 0x11B0};
    case blueColor: return {0x0000, 0x0000, 0xD400};
    case cyanColor: return {0x0241, 0xAB54, 0xEAFF};
    case magentaColor: return {0xF2D7, 0x0856, 0x84EC};
    case yellowColor: return {0xFC00, 0xF37D, 0x052F};
    // Black lands here, as does an unknown number.
    default: return {0, 0, 0};
  }
}

void Log(GrafPtr port, const char* op, const Rect& r, RGBColor color, std::vector<Point> pts = {},
         std::string text = {}) {
  ScriptedInput::DrawRecord rec;
  rec.op = op;
  rec.rect = r;
  rec.color = color;
  rec.points = std::move(pts);
  rec.text = std::move(text);
  rec.penWidth = port->penWidth;
  LogDraw(port, std::move(rec));
}

void FillR(GrafPtr port, const Rect& r, const RGBColor& c, const char* op) {
  cairo_t* cr = Begin(port);
  if (!cr) return;
  SetColor(cr, c);
  cairo_rectangle(cr, r.left, r.top, double(r.right) - r.left, double(r.bottom) - r.top);
  cairo_fill(cr);
  cairo_destroy(cr);
  Log(port, op, r, c);
}

// QuickDraw pens hang below and to the right of the line they draw.
void PenLine(cairo_t* cr, GrafPtr port, Point a, Point b) {
  // A pen with a zero side draws nothing. With a 1 by 1 pen from h 0 to h 10 on row 0, the outline
  // runs from 0 to 11, so the end point's own pixel is painted too.
  double pw = port->penWidth, ph = port->penHeight;
  if (pw <= 0 || ph <= 0) return;
  cairo_move_to(cr, a.h, a.v);
  cairo_line_to(cr, a.h + pw, a.v);
  cairo_line_to(cr, b.h + pw, b.v);
  cairo_line_to(cr, b.h + pw, b.v + ph);
  cairo_line_to(cr, b.h, b.v + ph);
  cairo_line_to(cr, a.h, a.v + ph);
  cairo_close_path(cr);
  cairo_fill(cr);
  // The hexagon covers the pen's sweep; the end squares complete it.
  cairo_rectangle(cr, a.h, a.v, pw, ph);
  cairo_rectangle(cr, b.h, b.v, pw, ph);
  cairo_fill(cr);
}

Rect BoundsOf(const std::vector<Point>& pts) {
  // Bounds the points alone, without the pen's thickness, so a level line has a height of zero.
  if (pts.empty()) return Rect{0, 0, 0, 0};
  Rect r{pts[0].v, pts[0].h, pts[0].v, pts[0].h};
  for (const Point& p : pts) {
    r.top = std::min(r.top, p.v);
    r.left = std::min(r.left, p.h);
    r.bottom = std::max(r.bottom, p.v);
    r.right = std::max(r.right, p.h);
  }
  return r;
}

// A size of 0 stands for the default of 12, which also serves when there is no port.
double PortTextSize(GrafPtr port) { return port && port->textSize > 0 ? port->textSize : 12; }
bool PortBold(GrafPtr port) { return port && (port->textFace & bold); }

}  // namespace

struct OpaquePolyHandle {
  std::vector<Point> points;
};
// Shared by all ports, so at most one polygon records at a time.
static PolyHandle gOpenPoly = nullptr;

// Ports.
void GetPort(GrafPtr* port) {
  if (port) *port = Current();
}
// A port that isn't alive leaves no current port, and drawing calls do nothing until a live one is
// set.
void SetPort(GrafPtr port) { gCurrentPort = PortAlive(port) ? port : nullptr; }
Boolean QDSwapPort(CGrafPtr newPort, CGrafPtr* oldPort) {
  // Read before SetPort replaces it; a current port whose window has closed is reported as null.
  GrafPtr old = Current();
  if (oldPort) *oldPort = old;
  SetPort(newPort);
  return old != newPort;
}
void SetPortWindowPort(WindowRef window) { SetPort(GetWindowPort(window)); }
CGrafPtr GetWindowPort(WindowRef window) { return WindowAlive(window) ? &window->port : nullptr; }
WindowRef GetWindowFromPort(CGrafPtr port) { return PortAlive(port) ? port->window : nullptr; }
Boolean IsValidPort(CGrafPtr port) { return PortAlive(port); }

Rect* GetPortBounds(CGrafPtr port, Rect* bounds) {
  if (!bounds) return nullptr;
  *bounds = Rect{0, 0, 0, 0};
  if (PortAlive(port)) {
    // Local coordinates start at 0, 0: a window with top 40, left 10, bottom 240 and right 310
    // gives 0, 0, 200, 300.
    const Rect& b = port->window->bounds;
    *bounds = Rect{0, 0, short(b.bottom - b.top), short(b.right - b.left)};
  }
  return bounds;
}
short GetPortTextFont(CGrafPtr port) { return PortAlive(port) ? port->textFont : 0; }
Style GetPortTextFace(CGrafPtr port) { return PortAlive(port) ? port->textFace : Style(0); }
short GetPortTextSize(CGrafPtr port) { return PortAlive(port) ? port->textSize : 0; }
short GetPortTextMode(CGrafPtr port) { return PortAlive(port) ? port->textMode : 0; }
void ClipRect(const Rect* r) {
  // Replaces the old clip rather than narrowing it; Begin applies it to each context it opens.
  if (GrafPtr p = Current(); p && r) p->clip = *r;
}

void TextFont(short font) {
  if (GrafPtr p = Current()) p->textFont = font;
}
void TextFace(StyleParameter face) {
  if (GrafPtr p = Current()) p->textFace = Style(face);
}
void TextSize(short size) {
  if (GrafPtr p = Current()) p->textSize = size;
}
void TextMode(short mode) {
  if (GrafPtr p = Current()) p->textMode = mode;
}
void GetFontInfo(FontInfo* info) {
  if (!info) return;
  double size = PortTextSize(Current());
  // Size 12 gives an ascent of 12, from 11.16, and a descent of 3, from 2.88.
  info->ascent = short(std::ceil(size * 0.93));
  info->descent = short(std::ceil(size * 0.24));
  info->widMax = short(std::ceil(size));
  info->leading = 0;
}

// Pens.
void PenSize(short width, short height) {
  if (GrafPtr p = Current()) {
    // Negative sizes become 0, which PenLine treats as no pen.
    p->penWidth = std::max<short>(0, width);
    p->penHeight = std::max<short>(0, height);
  }
}
void PenNormal() {
  if (GrafPtr p = Current()) {
    p->penWidth = p->penHeight = 1;
    p->penMode = patCopy;
  }
}
void PenMode(short mode) {
  if (GrafPtr p = Current()) p->penMode = mode;
}
// A counter, so calls nest: the pen is visible from level 0 up, and two HidePen calls need two
// ShowPen calls.
void ShowPen() {
  if (GrafPtr p = Current()) p->penLevel++;
}
void HidePen() {
  if (GrafPtr p = Current()) p->penLevel--;
}
void MoveTo(short h, short v) {
  // Point holds v first, the reverse of the parameter order.
  if (GrafPtr p = Current()) p->pen = Point{v, h};
}
void Move(short dh, short dv) {
  if (GrafPtr p = Current()) p->pen = Point{short(p->pen.v + dv), short(p->pen.h + dh)};
}
void LineTo(short h, short v) {
  GrafPtr p = Current();
  if (!p) return;
  Point from = p->pen, to{v, h};
  // Set before the returns below, so the pen advances even when it is hidden or a polygon is open.
  p->pen = to;
  if (gOpenPoly) {
    // Just the first line adds its start, so MoveTo(0, 0), LineTo(10, 0), LineTo(10, 10) records
    // three points.
    if (gOpenPoly->points.empty()) gOpenPoly->points.push_back(from);
    gOpenPoly->points.push_back(to);
    return;
  }
  cairo_t* cr = Begin(p);
  if (!cr) return;
  SetColor(cr, p->fore);
  PenLine(cr, p, from, to);
  cairo_destroy(cr);
  Log(p, "LineTo", BoundsOf({from, to}), p->fore, {from, to});
}
void Line(short dh, short dv) {
  if (GrafPtr p = Current()) LineTo(short(p->pen.h + dh), short(p->pen.v + dv));
}
void GetPen(Point* pt) {
  if (!pt) return;
  GrafPtr p = Current();
  *pt = p ? p->pen : Point{0, 0};
}

// Colours.
void ForeColor(long color) {
  if (GrafPtr p = Current()) p->fore = ClassicColor(color);
}
void BackColor(long color) {
  if (GrafPtr p = Current()) p->back = ClassicColor(color);
}
void RGBForeColor(const RGBColor* color) {
  if (GrafPtr p = Current(); p && color) p->fore = *color;
}
void RGBBackColor(const RGBColor* color) {
  if (GrafPtr p = Current(); p && color) p->back = *color;
}
void GetForeColor(RGBColor* color) {
  if (!color) return;
  GrafPtr p = Current();
  *color = p ? p->fore : RGBColor{0, 0, 0};
}
void GetBackColor(RGBColor* color) {
  if (!color) return;
  GrafPtr p = Current();
  *color = p ? p->back : RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
}

// Shapes.
void FrameRect(const Rect* r) {
  GrafPtr p = Current();
  if (!p || !r || EmptyRect(r)) return;
  cairo_t* cr = Begin(p);
  if (!cr) return;
  SetColor(cr, p->fore);
  double w = double(r->right) - r->left, h = double(r->bottom) - r->top;
  // The frame lies inside the rectangle, and a strip takes at most half a side so that opposite
  // ones don't overlap: at a height of 4, a pen of 3 is cut to 2 and the side strips shrink to
  // nothing.
  double pw = std::min<double>(p->penWidth, w / 2), ph = std::min<double>(p->penHeight, h / 2);
  cairo_rectangle(cr, r->left, r->top, w, ph);
  cairo_rectangle(cr, r->left, r->bottom - ph, w, ph);
  cairo_rectangle(cr, r->left, r->top + ph, pw, h - 2 * ph);
  cairo_rectangle(cr, r->right - pw, r->top + ph, pw, h - 2 * ph);
  cairo_fill(cr);
  cairo_destroy(cr);
  Log(p, "FrameRect", *r, p->fore);
}
void PaintRect(const Rect* r) {
  if (GrafPtr p = Current(); p && r && !EmptyRect(r)) FillR(p, *r, p->fore, "PaintRect");
}
void EraseRect(const Rect* r) {
  if (GrafPtr p = Current(); p && r && !EmptyRect(r)) FillR(p, *r, p->back, "EraseRect");
}
void InvertRect(const Rect* r) {
  GrafPtr p = Current();
  if (!p || !r || EmptyRect(r)) return;
  cairo_t* cr = Begin(p);
  if (!cr) return;
  // Difference with white turns each channel d into 1 - d, so inverting twice restores the pixels.
  cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_rectangle(cr, r->left, r->top, double(r->right) - r->left, double(r->bottom) - r->top);
  cairo_fill(cr);
  cairo_destroy(cr);
  Log(p, "InvertRect", *r, p->fore);
}
void FillRect(const Rect* r, const Pattern* pat) {
  GrafPtr p = Current();
  if (!p || !r || EmptyRect(r)) return;
  // Patterns other than solid black are drawn as their average grey.
  int bits = 0;
  if (pat)
    for (UInt8 b : pat->pat) bits += __builtin_popcount(b);
  // Set bits are black: 32 of 64 give 65535 - 32767 = 32768, all 64 give black, and a null pattern
  // counts none and gives white. The port's own colours play no part.
  UInt16 level = UInt16(65535 - (65535 * bits) / 64);
  FillR(p, *r, RGBColor{level, level, level}, "FillRect");
}

static void Oval(const Rect* r, bool fill, bool erase, const char* op) {
  GrafPtr p = Current();
  if (!p || !r || EmptyRect(r)) return;
  cairo_t* cr = Begin(p);
  if (!cr) return;
  const RGBColor& c = erase ? p->back : p->fore;
  SetColor(cr, c);
  double w = double(r->right) - r->left, h = double(r->bottom) - r->top;
  // The scale turns the unit circle into an ellipse and is undone before stroking, since it would
  // stretch the pen's width as well. The path itself survives the restore.
  cairo_save(cr);
  cairo_translate(cr, r->left + w / 2, r->top + h / 2);
  cairo_scale(cr, w / 2, h / 2);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_restore(cr);
  if (fill) {
    cairo_fill(cr);
  } else {
    cairo_set_line_width(cr, p->penWidth);
    cairo_stroke(cr);
  }
  cairo_destroy(cr);
  Log(p, op, *r, c);
}
void FrameOval(const Rect* r) { Oval(r, false, false, "FrameOval"); }
void PaintOval(const Rect* r) { Oval(r, true, false, "PaintOval"); }
void EraseOval(const Rect* r) { Oval(r, true, true, "EraseOval"); }
// The corner sizes are ignored: FrameRect does the drawing, and its record is then renamed after
// the call that was made.
void FrameRoundRect(const Rect* r, short, short) {
  FrameRect(r);
  if (GrafPtr p = Current(); p && !p->log.empty() && p->log.back().op == "FrameRect") p->log.back().op = "FrameRoundRect";
}
void PaintRoundRect(const Rect* r, short, short) {
  PaintRect(r);
  if (GrafPtr p = Current(); p && !p->log.empty() && p->log.back().op == "PaintRect") p->log.back().op = "PaintRoundRect";
}

// Polygons.
PolyHandle OpenPoly() {
  if (!Current()) return nullptr;
  // The caller owns the result and frees it with KillPoly; ClosePoly just ends the recording.
  auto* poly = new OpaquePolyHandle();
  gOpenPoly = poly;
  return poly;
}
void ClosePoly() { gOpenPoly = nullptr; }
void KillPoly(PolyHandle poly) {
  // Without this, LineTo would go on adding points to freed memory.
  if (gOpenPoly == poly) gOpenPoly = nullptr;
  delete poly;
}
// Mode 0 frames, 1 paints and 2 erases with the back colour. Framing draws the recorded segments
// and doesn't join the last point to the first, while the filled modes close the outline.
static void DrawPoly(PolyHandle poly, int mode, const char* op) {
  GrafPtr p = Current();
  if (!p || !poly || poly->points.size() < 2) return;
  cairo_t* cr = Begin(p);
  if (!cr) return;
  const RGBColor& c = mode == 2 ? p->back : p->fore;
  SetColor(cr, c);
  if (mode == 0) {
    for (size_t i = 1; i < poly->points.size(); ++i) PenLine(cr, p, poly->points[i - 1], poly->points[i]);
  } else {
    cairo_move_to(cr, poly->points[0].h, poly->points[0].v);
    for (size_t i = 1; i < poly->points.size(); ++i) cairo_line_to(cr, poly->points[i].h, poly->points[i].v);
    cairo_close_path(cr);
    cairo_fill(cr);
  }
  cairo_destroy(cr);
  Log(p, op, BoundsOf(poly->points), c, poly->points);
}
void FramePoly(PolyHandle poly) { DrawPoly(poly, 0, "FramePoly"); }
void PaintPoly(PolyHandle poly) { DrawPoly(poly, 1, "PaintPoly"); }
void ErasePoly(PolyHandle poly) { DrawPoly(poly, 2, "ErasePoly"); }
void OffsetPoly(PolyHandle poly, short dh, short dv) {
  if (!poly) return;
  for (Point& pt : poly->points) pt = Point{short(pt.v + dv), short(pt.h + dh)};
}

// Text.
static std::string FromMacRoman(const void* text, int count) {
  if (!text || count <= 0) return std::string();
  CFStringRef s = CFStringCreateWithBytes(nullptr, static_cast<const UInt8*>(text), count, kCFStringEncodingMacRoman,
                                          false);
  std::string out = UTF8Of(s);
  // The created string has to be released here, once its text is copied out.
  if (s) CFRelease(s);
  return out;
}

static void DrawPortText(const std::string& utf8) {
  GrafPtr p = Current();
  if (!p || utf8.empty()) return;
  double size = PortTextSize(p);
  bool b = PortBold(p);
  double w = MeasureText(utf8, size, b);
  // The pen marks the baseline at the left of the text. Copied because the pen advances below,
  // which happens for a hidden pen as well.
  Point at = p->pen;
  if (p->penLevel >= 0) {
    DrawTextAt(p->window, utf8, at.h, at.v, size, b, p->fore);
    // Runs from the text size above the baseline down to it, without descenders: size 12 at h 20,
    // v 50 with a width of 30.4 gives top 38, left 20, bottom 50, right 50.
    Rect r{short(at.v - std::ceil(size)), at.h, at.v, short(at.h + std::lround(w))};
    Log(p, "DrawText", r, p->fore, {at}, utf8);
  }
  p->pen.h = short(p->pen.h + std::lround(w));
}

void DrawChar(CharParameter ch) {
  char c = char(ch);
  DrawPortText(FromMacRoman(&c, 1));
}
void DrawString(ConstStr255Param s) {
  // A Pascal string: the first byte holds the length and the text follows.
  if (s) DrawPortText(FromMacRoman(s + 1, s[0]));
}
void DrawText(const void* text, short firstByte, short byteCount) {
  if (!text || firstByte < 0 || byteCount <= 0) return;
  DrawPortText(FromMacRoman(static_cast<const char*>(text) + firstByte, byteCount));
}
short TextWidth(const void* text, short firstByte, short byteCount) {
  if (!text || firstByte < 0 || byteCount <= 0) return 0;
  GrafPtr p = Current();
  // Measured and rounded as in DrawPortText, so the result matches the pen's advance. Without a
  // port it assumes plain text at size 12.
  return short(std::lround(MeasureText(FromMacRoman(static_cast<const char*>(text) + firstByte, byteCount),
                                       PortTextSize(p), PortBold(p))));
}
short CharWidth(CharParameter ch) {
  char c = char(ch);
  return TextWidth(&c, 0, 1);
}
short StringWidth(ConstStr255Param s) { return s ? TextWidth(s + 1, 0, s[0]) : 0; }

PicHandle GetPicture(short) { return nullptr; }
void DrawPicture(PicHandle, const Rect*) {}
void KillPicture(PicHandle) {}

// Rectangles.
void SetRect(Rect* r, short left, short top, short right, short bottom) {
  if (r) *r = Rect{top, left, bottom, right};
}
void OffsetRect(Rect* r, short dh, short dv) {
  if (!r) return;
  r->left += dh;
  r->right += dh;
  r->top += dv;
  r->bottom += dv;
}
void InsetRect(Rect* r, short dh, short dv) {
  if (!r) return;
  r->left += dh;
  r->right -= dh;
  r->top += dv;
  r->bottom -= dv;
  // A rectangle inset to nothing becomes all zeros, as one 10 wide inset by 5 does.
  if (r->left >= r->right || r->top >= r->bottom) *r = Rect{0, 0, 0, 0};
}
Boolean SectRect(const Rect* a, const Rect* b, Rect* dst) {
  if (!a || !b) return false;
  // Worked out before dst is written, so dst may be a or b. Touching edges don't count: 0 to 10
  // and 10 to 20 give left 10 and right 10, which is empty.
  Rect r{std::max(a->top, b->top), std::max(a->left, b->left), std::min(a->bottom, b->bottom),
         std::min(a->right, b->right)};
  bool any = r.left < r.right && r.top < r.bottom;
  if (dst) *dst = any ? r : Rect{0, 0, 0, 0};
  return any;
}
void UnionRect(const Rect* a, const Rect* b, Rect* dst) {
  if (!a || !b || !dst) return;
  *dst = Rect{std::min(a->top, b->top), std::min(a->left, b->left), std::max(a->bottom, b->bottom),
              std::max(a->right, b->right)};
}
Boolean PtInRect(Point pt, const Rect* r) {
  // Left and top edges are inside, right and bottom are not, so adjoining rectangles share no
  // point.
  return r && pt.h >= r->left && pt.h < r->right && pt.v >= r->top && pt.v < r->bottom;
}
Boolean EqualRect(const Rect* a, const Rect* b) {
  return a && b && a->top == b->top && a->left == b->left && a->bottom == b->bottom && a->right == b->right;
}
// Null counts as empty, and so does a rectangle with its edges crossed; the shape calls above draw
// nothing for either.
Boolean EmptyRect(const Rect* r) { return !r || r->left >= r->right || r->top >= r->bottom; }
void SetPt(Point* pt, short h, short v) {
  if (pt) *pt = Point{v, h};
}

// Makes no sound but counts the call, atomically, so that beeps from several threads are not lost.
void SysBeep(short) { gBeeps++; }

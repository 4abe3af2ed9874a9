// Core Graphics contexts on window ports, transforms and PNG images.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "CFRuntime.h"
#include "CoreGraphics.h"
#include "../hitoolbox/UIInternal.h"

namespace {

// Draws in Core Graphics terms on a window's cairo surface and loads PNG files for it.
// QDBeginCGContext ties a context to a port; transform, colours and line width stay in the
// context's own state and reach cairo when something is drawn or a path point is added. User space
// has y pointing up, so DeviceOf adds the flip into window pixels. Fills, strokes and images also
// leave a record in the port's log. For images, a provider holds a file's bytes,
// CGImageCreateWithPNGDataProvider decodes them and CGContextDrawImage paints the result.
CFTypeID ContextType() {
  static CFTypeID id = CFRuntimeRegisterClass("CGContext");
  return id;
}
// The function-local static registers the class once, on the first call; later calls return the
// same id, which the type checks below compare against.
CFTypeID ImageType() {
  static CFTypeID id = CFRuntimeRegisterClass("CGImage");
  return id;
}
CFTypeID ProviderType() {
  static CFTypeID id = CFRuntimeRegisterClass("CGDataProvider");
  return id;
}

struct GState {
  CGAffineTransform ctm;
  double fill[4];
  double stroke[4];
  double lineWidth;
};

}  // namespace

// Owns its cairo context but not the port, whose window may close first; hence Ready looks for the
// window before drawing. The cairo context holds its own reference to the surface, so it can be
// destroyed after the port has let go of it.
struct CGContext : __CFRuntimeBase {
  CFTypeID TypeID() const override { return ContextType(); }
  ~CGContext() override {
    if (cr) cairo_destroy(cr);
  }
  GrafPtr port = nullptr;
  cairo_t* cr = nullptr;
  // Window height when the context was begun, needed for the flip.
  double height = 0;
  GState g{CGAffineTransformIdentity, {0, 0, 0, 1}, {0, 0, 0, 1}, 1};
  std::vector<GState> saved;
};

struct CGImage : __CFRuntimeBase {
  CFTypeID TypeID() const override { return ImageType(); }
  ~CGImage() override {
    if (surface) cairo_surface_destroy(surface);
  }
  cairo_surface_t* surface = nullptr;
};

struct CGDataProvider : __CFRuntimeBase {
  CFTypeID TypeID() const override { return ProviderType(); }
  std::vector<unsigned char> bytes;
};

const CGAffineTransform CGAffineTransformIdentity = {1, 0, 0, 1, 0, 0};
const CGRect CGRectZero = {{0, 0}, {0, 0}};

CGAffineTransform CGAffineTransformMake(CGFloat a, CGFloat b, CGFloat c, CGFloat d, CGFloat tx, CGFloat ty) {
  return CGAffineTransform{a, b, c, d, tx, ty};
}
CGAffineTransform CGAffineTransformMakeTranslation(CGFloat tx, CGFloat ty) { return {1, 0, 0, 1, tx, ty}; }
CGAffineTransform CGAffineTransformMakeScale(CGFloat sx, CGFloat sy) { return {sx, 0, 0, sy, 0, 0}; }
// t1 first, then t2.
CGAffineTransform CGAffineTransformConcat(CGAffineTransform t1, CGAffineTransform t2) {
  // Order matters: moving by 10 and then scaling by 2 gives tx 20, while the reverse order gives
  // 10.
  return CGAffineTransform{t1.a * t2.a + t1.b * t2.c,
                           t1.a * t2.b + t1.b * t2.d,
                           t1.c * t2.a + t1.d * t2.c,
                           t1.c * t2.b + t1.d * t2.d,
                           t1.tx * t2.a + t1.ty * t2.c + t2.tx,
                           t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}
CGAffineTransform CGAffineTransformTranslate(CGAffineTransform t, CGFloat tx, CGFloat ty) {
  // The new step goes in front, so it is measured in t's own units: with t scaling by 2, a shift
  // of 5 becomes tx 10.
  return CGAffineTransformConcat(CGAffineTransformMakeTranslation(tx, ty), t);
}
CGAffineTransform CGAffineTransformScale(CGAffineTransform t, CGFloat sx, CGFloat sy) {
  return CGAffineTransformConcat(CGAffineTransformMakeScale(sx, sy), t);
}
CGAffineTransform CGAffineTransformInvert(CGAffineTransform t) {
  double det = t.a * t.d - t.b * t.c;
  // A transform that cannot be inverted comes back unchanged, which also avoids dividing by zero.
  if (det == 0 || !std::isfinite(det)) return t;
  CGAffineTransform r{t.d / det, -t.b / det, -t.c / det, t.a / det, 0, 0};
  // Carries the translation back through the inverted matrix: {2, 0, 0, 4, 10, 20} gives scales
  // 0.5 and 0.25 and an offset of -5, -5.
  r.tx = -(t.tx * r.a + t.ty * r.c);
  r.ty = -(t.tx * r.b + t.ty * r.d);
  return r;
}
CGPoint CGPointApplyAffineTransform(CGPoint p, CGAffineTransform t) {
  return CGPoint{t.a * p.x + t.c * p.y + t.tx, t.b * p.x + t.d * p.y + t.ty};
}
// Returns the upright box around all four moved corners, since a turn or flip can make a different
// corner the extreme one.
CGRect CGRectApplyAffineTransform(CGRect r, CGAffineTransform t) {
  CGPoint pts[4] = {CGPointApplyAffineTransform(r.origin, t),
                    CGPointApplyAffineTransform({r.origin.x + r.size.width, r.origin.y}, t),
                    CGPointApplyAffineTransform({r.origin.x, r.origin.y + r.size.height}, t),
                    CGPointApplyAffineTransform({r.origin.x + r.size.width, r.origin.y + r.size.height}, t)};
  double x0 = pts[0].x, x1 = pts[0].x, y0 = pts[0].y, y1 = pts[0].y;
  for (auto& p : pts) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  return CGRect{{x0, y0}, {x1 - x0, y1 - y0}};
}
bool CGAffineTransformEqualToTransform(CGAffineTransform t1, CGAffineTransform t2) {
  // Exact, with no tolerance: transforms that differ by a rounding error are unequal.
  return std::memcmp(&t1, &t2, sizeof t1) == 0;
}

namespace {

bool IsContext(CGContextRef c) { return c && CFGetTypeID(c) == ContextType(); }

// User space through the CTM, then the flip into the window's y-down pixels.
CGAffineTransform DeviceOf(CGContextRef c) {
  // With a height of 200, user y 30 lands on y 170 in the window.
  return CGAffineTransformConcat(c->g.ctm, CGAffineTransform{1, 0, 0, -1, 0, c->height});
}

// Setters that just change the kept state make do with IsContext; drawing goes through this
// stricter test, because the window may have closed since the context was begun.
bool Ready(CGContextRef c) { return IsContext(c) && c->cr && qdxui::WindowAlive(GetWindowFromPort(c->port)); }

// Cairo fixes path points in device space as they are added, so this has to run before a point
// goes in, and again before painting, where the matrix decides the line width.
void ApplyDevice(CGContextRef c) {
  CGAffineTransform d = DeviceOf(c);
  cairo_matrix_t m;
  cairo_matrix_init(&m, d.a, d.b, d.c, d.d, d.tx, d.ty);
  cairo_set_matrix(c->cr, &m);
}

void LogRect(CGContextRef c, const char* op, CGRect r, const double* rgba) {
  CGRect d = CGRectApplyAffineTransform(r, DeviceOf(c));
  ScriptedInput::DrawRecord rec;
  rec.op = op;
  // Rect lists top, left, bottom, right. The values are window pixels, already flipped, so they
  // compare directly with QuickDraw's records.
  rec.rect = Rect{short(std::lround(d.origin.y)), short(std::lround(d.origin.x)),
                  short(std::lround(d.origin.y + d.size.height)), short(std::lround(d.origin.x + d.size.width))};
  // Expects components from 0 to 1, so 0.5 becomes 32767. Alpha is not recorded, and a null rgba
  // leaves the record's colour at its default.
  if (rgba) rec.color = RGBColor{UInt16(rgba[0] * 65535), UInt16(rgba[1] * 65535), UInt16(rgba[2] * 65535)};
  qdxui::LogDraw(c->port, std::move(rec));
}

}  // namespace

OSStatus QDBeginCGContext(CGrafPtr port, CGContextRef* outContext) {
  if (!outContext) return paramErr;
  *outContext = nullptr;
  WindowRef w = GetWindowFromPort(port);
  if (!w) return paramErr;
  auto* c = new CGContext();
  c->port = port;
  c->cr = cairo_create(qdxui::SurfaceOf(w));
  c->height = double(w->bounds.bottom) - w->bounds.top;
  *outContext = c;
  return noErr;
}

OSStatus QDEndCGContext(CGrafPtr port, CGContextRef* inoutContext) {
  if (!inoutContext || !IsContext(*inoutContext)) return paramErr;
  // Drops one reference; a context that someone else retained lives on, though the caller's
  // pointer is cleared.
  CFRelease(*inoutContext);
  *inoutContext = nullptr;
  return noErr;
}

OSStatus SyncCGContextOriginWithPort(CGContextRef context, CGrafPtr port) {
  if (!IsContext(context)) return paramErr;
  // Identity is enough to put the origin at the bottom left, because the flip isn't part of the
  // CTM.
  context->g.ctm = CGAffineTransformIdentity;
  return noErr;
}

CGContextRef CGContextRetain(CGContextRef c) {
  if (IsContext(c)) CFRetain(c);
  return c;
}
void CGContextRelease(CGContextRef c) {
  if (IsContext(c)) CFRelease(c);
}
void CGContextSaveGState(CGContextRef c) {
  // The limit bounds the stack when saves are not matched by restores.
  if (IsContext(c) && c->saved.size() < 1000) c->saved.push_back(c->g);
}
void CGContextRestoreGState(CGContextRef c) {
  if (!IsContext(c) || c->saved.empty()) return;
  c->g = c->saved.back();
  c->saved.pop_back();
}
void CGContextTranslateCTM(CGContextRef c, CGFloat tx, CGFloat ty) {
  if (IsContext(c)) c->g.ctm = CGAffineTransformTranslate(c->g.ctm, tx, ty);
}
void CGContextScaleCTM(CGContextRef c, CGFloat sx, CGFloat sy) {
  if (IsContext(c)) c->g.ctm = CGAffineTransformScale(c->g.ctm, sx, sy);
}
void CGContextRotateCTM(CGContextRef c, CGFloat angle) {
  if (!IsContext(c)) return;
  // The angle is in radians and turns counterclockwise with y pointing up: a quarter turn takes
  // (1, 0) to (0, 1).
  CGAffineTransform r{std::cos(angle), std::sin(angle), -std::sin(angle), std::cos(angle), 0, 0};
  c->g.ctm = CGAffineTransformConcat(r, c->g.ctm);
}
void CGContextConcatCTM(CGContextRef c, CGAffineTransform t) {
  if (IsContext(c)) c->g.ctm = CGAffineTransformConcat(t, c->g.ctm);
}
CGAffineTransform CGContextGetCTM(CGContextRef c) { return IsContext(c) ? c->g.ctm : CGAffineTransformIdentity; }
void CGContextSetInterpolationQuality(CGContextRef, CGInterpolationQuality) {}
void CGContextSetShouldAntialias(CGContextRef c, bool on) {
  if (Ready(c)) cairo_set_antialias(c->cr, on ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
}
void CGContextSetRGBFillColor(CGContextRef c, CGFloat r, CGFloat g, CGFloat b, CGFloat a) {
  if (IsContext(c)) {
    // Going through v converts to the element type of the state's array, as memcpy copies raw
    // bytes. Cairo has a single source for fill and stroke, so the colour is kept here and set
    // just before painting.
    double v[4] = {r, g, b, a};
    std::memcpy(c->g.fill, v, sizeof v);
  }
}
void CGContextSetRGBStrokeColor(CGContextRef c, CGFloat r, CGFloat g, CGFloat b, CGFloat a) {
  if (IsContext(c)) {
    double v[4] = {r, g, b, a};
    std::memcpy(c->g.stroke, v, sizeof v);
  }
}
void CGContextSetGrayFillColor(CGContextRef c, CGFloat gray, CGFloat a) { CGContextSetRGBFillColor(c, gray, gray, gray, a); }
void CGContextSetGrayStrokeColor(CGContextRef c, CGFloat gray, CGFloat a) {
  CGContextSetRGBStrokeColor(c, gray, gray, gray, a);
}
void CGContextSetLineWidth(CGContextRef c, CGFloat width) {
  if (IsContext(c)) c->g.lineWidth = width;
}

namespace {

// Starts a path holding just `r` on a drawable context; false when there is none.
bool RectPath(CGContextRef c, CGRect r) {
  if (!Ready(c)) return false;
  ApplyDevice(c);
  // Discards a path still being built, so one begun with CGContextBeginPath does not survive a
  // rectangle call.
  cairo_new_path(c->cr);
  cairo_rectangle(c->cr, r.origin.x, r.origin.y, r.size.width, r.size.height);
  return true;
}

}  // namespace

void CGContextFillRect(CGContextRef c, CGRect r) {
  if (!RectPath(c, r)) return;
  cairo_set_source_rgba(c->cr, c->g.fill[0], c->g.fill[1], c->g.fill[2], c->g.fill[3]);
  cairo_fill(c->cr);
  LogRect(c, "CGFillRect", r, c->g.fill);
}
void CGContextStrokeRect(CGContextRef c, CGRect r) {
  if (!RectPath(c, r)) return;
  cairo_set_source_rgba(c->cr, c->g.stroke[0], c->g.stroke[1], c->g.stroke[2], c->g.stroke[3]);
  // The CTM is still in force, so the width scales with it: 2 under a scale of 3 strokes 6 pixels.
  cairo_set_line_width(c->cr, c->g.lineWidth);
  cairo_stroke(c->cr);
  LogRect(c, "CGStrokeRect", r, c->g.stroke);
}
void CGContextClearRect(CGContextRef c, CGRect r) {
  if (!RectPath(c, r)) return;
  // Clearing paints the same grey as PaintWindowBackground and leaves no record.
  cairo_set_source_rgb(c->cr, 0xEC / 255.0, 0xEC / 255.0, 0xEC / 255.0);
  cairo_fill(c->cr);
}
void CGContextBeginPath(CGContextRef c) {
  if (Ready(c)) cairo_new_path(c->cr);
}
// Path points go in through the transform in force when they are added.
void CGContextMoveToPoint(CGContextRef c, CGFloat x, CGFloat y) {
  if (!Ready(c)) return;
  ApplyDevice(c);
  cairo_move_to(c->cr, x, y);
}
void CGContextAddLineToPoint(CGContextRef c, CGFloat x, CGFloat y) {
  if (!Ready(c)) return;
  ApplyDevice(c);
  cairo_line_to(c->cr, x, y);
}
void CGContextAddRect(CGContextRef c, CGRect r) {
  if (!Ready(c)) return;
  ApplyDevice(c);
  cairo_rectangle(c->cr, r.origin.x, r.origin.y, r.size.width, r.size.height);
}
void CGContextClosePath(CGContextRef c) {
  if (Ready(c)) cairo_close_path(c->cr);
}
void CGContextDrawPath(CGContextRef c, CGPathDrawingMode mode) {
  if (!Ready(c)) return;
  ApplyDevice(c);
  bool fill = mode != kCGPathStroke, stroke = mode == kCGPathStroke || mode == kCGPathFillStroke ||
                                               mode == kCGPathEOFillStroke;
  cairo_set_fill_rule(c->cr, (mode == kCGPathEOFill || mode == kCGPathEOFillStroke) ? CAIRO_FILL_RULE_EVEN_ODD
                                                                                     : CAIRO_FILL_RULE_WINDING);
  double x0, y0, x1, y1;
  // Read before painting, because fill and stroke consume the path. The extents come back in user
  // space under the matrix just applied, and LogRect turns them into pixels with the same one.
  cairo_path_extents(c->cr, &x0, &y0, &x1, &y1);
  if (fill) {
    cairo_set_source_rgba(c->cr, c->g.fill[0], c->g.fill[1], c->g.fill[2], c->g.fill[3]);
    stroke ? cairo_fill_preserve(c->cr) : cairo_fill(c->cr);
  }
  if (stroke) {
    cairo_set_source_rgba(c->cr, c->g.stroke[0], c->g.stroke[1], c->g.stroke[2], c->g.stroke[3]);
    cairo_set_line_width(c->cr, c->g.lineWidth);
    cairo_stroke(c->cr);
  }
  // One record per call: a fill with a stroke is logged as a fill, in the fill colour.
  LogRect(c, fill ? "CGFillPath" : "CGStrokePath", CGRect{{x0, y0}, {x1 - x0, y1 - y0}}, fill ? c->g.fill : c->g.stroke);
}
void CGContextStrokePath(CGContextRef c) { CGContextDrawPath(c, kCGPathStroke); }
void CGContextFillPath(CGContextRef c) { CGContextDrawPath(c, kCGPathFill); }
void CGContextClipToRect(CGContextRef c, CGRect r) {
  if (!RectPath(c, r)) return;
  // Cairo intersects this with the clip already in force, so repeated calls can narrow it but not
  // widen it.
  cairo_clip(c->cr);
}
void CGContextFlush(CGContextRef c) {
  if (Ready(c)) cairo_surface_flush(cairo_get_target(c->cr));
}
void CGContextSynchronize(CGContextRef c) { CGContextFlush(c); }

void CGContextDrawImage(CGContextRef c, CGRect r, CGImageRef image) {
  if (!Ready(c) || !image || CFGetTypeID(image) != ImageType() || !image->surface) return;
  int iw = cairo_image_surface_get_width(image->surface), ih = cairo_image_surface_get_height(image->surface);
  // A zero size would make the matrix singular, which puts a cairo context into a lasting error
  // state.
  if (iw <= 0 || ih <= 0 || r.size.width == 0 || r.size.height == 0) return;
  ApplyDevice(c);
  cairo_save(c->cr);
  // Image rows run downwards while user y runs up, so the origin moves to the top edge and y is
  // scaled negatively: an image 32 high drawn 16 high at y 10 has its first row at 26 and its
  // lower edge at 10.
  cairo_translate(c->cr, r.origin.x, r.origin.y + r.size.height);
  cairo_scale(c->cr, r.size.width / iw, -r.size.height / ih);
  cairo_set_source_surface(c->cr, image->surface, 0, 0);
  cairo_paint(c->cr);
  cairo_restore(c->cr);
  LogRect(c, "DrawImage", r, nullptr);
}

// Providers and images.
CGDataProviderRef CGDataProviderCreateWithFilename(const char* path) {
  if (!path) return nullptr;
  FILE* f = std::fopen(path, "rb");
  if (!f) return nullptr;
  auto* p = new CGDataProvider();
  unsigned char buf[65536];
  size_t n;
  const size_t cap = size_t(64) << 20;  // far beyond any icon
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && p->bytes.size() <= cap) p->bytes.insert(p->bytes.end(), buf, buf + n);
  // The loop ends once the cap is passed, so the size shows a file that is too big, and ferror
  // tells a failed read from the end of the file. An empty file gives an empty provider, which the
  // PNG step refuses.
  bool bad = std::ferror(f) || p->bytes.size() > cap;
  std::fclose(f);
  if (bad) {
    CFRelease(p);
    return nullptr;
  }
  return p;
}

CGDataProviderRef CGDataProviderCreateWithURL(CFURLRef url) {
  if (!url) return nullptr;
  char path[4096];
  if (!CFURLGetFileSystemRepresentation(url, true, reinterpret_cast<UInt8*>(path), sizeof path)) return nullptr;
  return CGDataProviderCreateWithFilename(path);
}
CGDataProviderRef CGDataProviderRetain(CGDataProviderRef provider) {
  if (provider) CFRetain(provider);
  return provider;
}
void CGDataProviderRelease(CGDataProviderRef provider) {
  if (provider) CFRelease(provider);
}

namespace {
// Cursor over a provider's bytes, which it borrows for the length of one decode.
struct Reader {
  const std::vector<unsigned char>* bytes;
  size_t at;
};
cairo_status_t ReadPNG(void* closure, unsigned char* data, unsigned int length) {
  auto* r = static_cast<Reader*>(closure);
  // Cairo wants exactly length bytes or an error: at 96 of 100 bytes a request for 8 fails, and
  // the decode with it.
  if (r->at + length > r->bytes->size()) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, r->bytes->data() + r->at, length);
  r->at += length;
  return CAIRO_STATUS_SUCCESS;
}
}  // namespace

CGImageRef CGImageCreateWithPNGDataProvider(CGDataProviderRef source, const CGFloat*, bool, CGColorRenderingIntent) {
  if (!source || CFGetTypeID(source) != ProviderType()) return nullptr;
  static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (source->bytes.size() < 8 || std::memcmp(source->bytes.data(), sig, 8) != 0) return nullptr;
  Reader r{&source->bytes, 0};
  cairo_surface_t* s = cairo_image_surface_create_from_png_stream(ReadPNG, &r);
  // Cairo reports failure through an error surface rather than null, and that too has to be
  // destroyed.
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  auto* img = new CGImage();
  // The image takes over the surface. Its pixels are decoded by now, so the provider may be
  // released.
  img->surface = s;
  return img;
}
CGImageRef CGImageRetain(CGImageRef image) {
  if (image) CFRetain(image);
  return image;
}
void CGImageRelease(CGImageRef image) {
  if (image) CFRelease(image);
}
size_t CGImageGetWidth(CGImageRef image) {
  return image && image->surface ? size_t(cairo_image_surface_get_width(image->surface)) : 0;
}
size_t CGImageGetHeight(CGImageRef image) {
  return image && image->surface ? size_t(cairo_image_surface_get_height(image->surface)) : 0;
}

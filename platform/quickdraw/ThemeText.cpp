// Theme text: measuring, boxes and truncation with one font (DejaVu Sans),
// or at a fixed width per character when a test asks for it.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "CFString.h"
#include "../hitoolbox/UIInternal.h"

namespace qdxui {

// Zero means measure with the real font; any other value is the width in pixels of one code point,
// so at 7 the text "abc" measures 21. It is atomic because one thread may set it while another
// measures.
std::atomic<int> gFixedWidth{0};

namespace {

// Counts the bytes that start a character by skipping UTF-8 continuation bytes (binary 10xxxxxx).
// An accented letter stored in two bytes counts once.
size_t CodePoints(const std::string& utf8) {
  size_t n = 0;
  for (unsigned char c : utf8)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// The font belongs to the cairo context, so it has to be set on every context before use.
// Measuring and drawing both come through here, which keeps measured widths in step with what is
// drawn.
void SetFont(cairo_t* cr, double size, bool boldFace) {
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                         boldFace ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
}

// The measuring context. At exit it goes, and cairo lets go of the font
// data it cached, so that nothing of ours is left allocated.
struct ScratchContext {
  // Nothing is painted on this surface; cairo just needs a target before it can measure text, and
  // one pixel is enough.
  ScratchContext() {
    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cr = cairo_create(surface);
  }
  ~ScratchContext() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    // This must come last: cairo may drop its static caches only once no live cairo object uses
    // them.
    cairo_debug_reset_static_data();
  }
  cairo_surface_t* surface;
  cairo_t* cr;
};

// Built on the first real measurement and shared by all later ones. Its font is whatever the last
// caller left, so set the font before measuring.
cairo_t* Scratch() {
  static ScratchContext scratch;
  return scratch.cr;
}

}  // namespace

// Uses the advance, not the ink width, so trailing spaces count. Rounding up to a whole pixel
// means a box of the returned width is never narrower than the text's advance.
double MeasureText(const std::string& utf8, double size, bool boldFace) {
  if (utf8.empty()) return 0;
  if (int fixed = gFixedWidth.load()) return double(fixed) * double(CodePoints(utf8));
  cairo_t* cr = Scratch();
  SetFont(cr, size, boldFace);
  cairo_text_extents_t ext;
  cairo_text_extents(cr, utf8.c_str(), &ext);
  return std::ceil(ext.x_advance);
}

// Font codes without a case keep the default of 13 points, not bold. Either output pointer may be
// null.
void ThemeFontOf(ThemeFontID font, double* size, bool* boldFace) {
  double s = 13;
  bool b = false;
  switch (font) {
    case kThemeSmallSystemFont: s = 11; break;
    case kThemeSmallEmphasizedSystemFont: s = 11; b = true; break;
    case kThemeViewsFont: s = 12; break;
    case kThemeEmphasizedSystemFont: s = 13; b = true; break;
    case kThemeApplicationFont: s = 12; break;
    case kThemeLabelFont: s = 10; break;
    case kThemeMenuTitleFont:
    case kThemeMenuItemFont:
    case kThemeMenuItemMarkFont:
    case kThemeMenuItemCmdKeyFont: s = 14; break;
    case kThemeWindowTitleFont:
    case kThemeAlertHeaderFont: s = 13; b = true; break;
    case kThemeUtilityWindowTitleFont:
    case kThemeToolbarFont: s = 11; break;
    case kThemeMiniSystemFont: s = 9; break;
    case kThemeCurrentPortFont: {
      GrafPtr p = nullptr;
      GetPort(&p);
      // Without a current port, or when its text size is zero, the size falls back to 12.
      s = p && GetPortTextSize(p) > 0 ? GetPortTextSize(p) : 12;
      b = p && (GetPortTextFace(p) & bold);
      break;
    }
    default: break;
  }
  if (size) *size = s;
  if (boldFace) *boldFace = b;
}

// The point (x, y) is the left end of the baseline, not the top of the line; callers add the
// ascent themselves.
void DrawTextAt(WindowRef w, const std::string& utf8, double x, double y, double size, bool boldFace,
                const RGBColor& color) {
  // The window has to be checked before SurfaceOf is asked for its surface.
  if (!WindowAlive(w) || utf8.empty()) return;
  cairo_t* cr = cairo_create(SurfaceOf(w));
  SetFont(cr, size, boldFace);
  cairo_set_source_rgb(cr, color.red / 65535.0, color.green / 65535.0, color.blue / 65535.0);
  cairo_move_to(cr, x, y);
  cairo_show_text(cr, utf8.c_str());
  cairo_destroy(cr);
}

}  // namespace qdxui

using namespace qdxui;

void QDXThemeFontMetrics(ThemeFontID font, short* outSize, Style* outFace) {
  double s = 13;
  bool b = false;
  ThemeFontOf(font, &s, &b);
  if (outSize) *outSize = short(s);
  if (outFace) *outFace = b ? bold : normal;
}

namespace {

// These two place every line: at 13 points the line height is 15.6 rounded up to 16, and the
// ascent 12.09 rounded up to 13.
double LineHeight(double size) { return std::ceil(size * 1.2); }
double Ascent(double size) { return std::ceil(size * 0.93); }

// Lines of the text broken at spaces to fit the width (a word wider than the
// width gets a line of its own).
std::vector<std::string> Wrap(const std::string& text, double width, double size, bool b) {
  std::vector<std::string> lines;
  std::string para;
  auto flushPara = [&](const std::string& p) {
    std::string line;
    size_t i = 0;
    // The test is <= so that an empty paragraph still makes one pass and yields one empty line.
    // Past the last word, i becomes size + 1 and the loop ends.
    while (i <= p.size()) {
      size_t j = p.find(' ', i);
      if (j == std::string::npos) j = p.size();
      std::string word = p.substr(i, j - i);
      std::string trial = line.empty() ? word : line + " " + word;
      // The whole trial line is measured, not a sum of word widths. With 10 pixels per character
      // and a width of 50, "ab cd ef" keeps "ab cd" (exactly 50) and moves "ef" to the next line.
      // An empty line always takes the word, however wide.
      if (!line.empty() && MeasureText(trial, size, b) > width) {
        lines.push_back(line);
        line = word;
      } else {
        line = trial;
      }
      i = j + 1;
    }
    lines.push_back(line);
  };
  size_t start = 0;
  for (;;) {
    size_t nl = text.find_first_of("\r\n", start);
    // Each paragraph adds at least one line, so the result is never empty, even for empty text.
    flushPara(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return lines;
}

}  // namespace

namespace qdxui {
std::vector<std::string> WrapText(const std::string& utf8, double width, double size, bool boldFace) {
  return Wrap(utf8, width, size, boldFace);
}
}  // namespace qdxui

// ioBounds is both input and output: on entry h is the width to wrap to, on return h and v hold
// the measured size.
OSStatus GetThemeTextDimensions(CFStringRef text, ThemeFontID font, ThemeDrawState, Boolean wrapToWidth,
                                Point* ioBounds, SInt16* outBaseline) {
  if (!text || !ioBounds) return paramErr;
  double size = 13;
  bool b = false;
  ThemeFontOf(font, &size, &b);
  std::string utf8 = UTF8Of(text);
  double width = 0, height = LineHeight(size);
  // A wrap width of zero or less is ignored and the text is measured as one line.
  if (wrapToWidth && ioBounds->h > 0) {
    auto lines = Wrap(utf8, ioBounds->h, size, b);
    for (auto& l : lines) width = std::max(width, MeasureText(l, size, b));
    height = LineHeight(size) * double(lines.size());
  } else {
    width = MeasureText(utf8, size, b);
  }
  // The fields are 16-bit, so larger sizes are capped before the cast to keep them from wrapping
  // round.
  ioBounds->h = short(std::min(32767.0, width));
  ioBounds->v = short(std::min(32767.0, height));
  // The baseline is given as a negative offset from the bottom of a line: at 13 points, -(16 - 13)
  // = -3.
  if (outBaseline) *outBaseline = SInt16(-(LineHeight(size) - Ascent(size)));
  return noErr;
}

OSStatus GetThemeFont(ThemeFontID font, ScriptCode, StringPtr outFontName, SInt16* outSize, Style* outStyle) {
  double size = 13;
  bool b = false;
  ThemeFontOf(font, &size, &b);
  if (outFontName) {
    const char* name = "DejaVu Sans";
    // A Pascal string: a length byte of 11, then the characters with no terminating zero. The
    // caller's buffer needs at least 12 bytes.
    outFontName[0] = UInt8(std::strlen(name));
    std::memcpy(outFontName + 1, name, outFontName[0]);
  }
  if (outSize) *outSize = SInt16(size);
  if (outStyle) *outStyle = b ? bold : normal;
  return noErr;
}

OSStatus DrawThemeTextBox(CFStringRef text, ThemeFontID font, ThemeDrawState state, Boolean wrapToWidth,
                          const Rect* box, SInt16 just, void*) {
  if (!text || !box) return paramErr;
  GrafPtr port = nullptr;
  GetPort(&port);
  if (!port) return noErr;
  double size = 13;
  bool b = false;
  ThemeFontOf(font, &size, &b);
  std::string utf8 = UTF8Of(text);
  double width = double(box->right) - box->left;
  std::vector<std::string> lines = wrapToWidth ? Wrap(utf8, width, size, b) : std::vector<std::string>{utf8};
  RGBColor color{0, 0, 0};
  GetForeColor(&color);
  // The inactive state overrides the port's foreground colour with mid grey.
  if (state == kThemeStateInactive) color = RGBColor{0x8000, 0x8000, 0x8000};
  double y = box->top + Ascent(size);
  for (const std::string& line : lines) {
    // Stops at the first line whose top is at or below the box's bottom. A line that starts inside
    // is drawn in full: at 13 points a box 20 high gets lines at 0 and 16, but not at 32.
    if (y - Ascent(size) >= box->bottom) break;
    double w = MeasureText(line, size, b);
    double x = box->left;
    if (just == teCenter) x = box->left + (width - w) / 2;
    if (just == teFlushRight) x = box->right - w;
    DrawTextAt(GetWindowFromPort(port), line, std::floor(x), y, size, b, color);
    y += LineHeight(size);
  }
  // One record is logged per call, with the full text and box, even when some lines did not fit.
  ScriptedInput::DrawRecord rec;
  rec.op = "DrawText";
  rec.rect = *box;
  rec.color = color;
  rec.text = utf8;
  LogDraw(port, std::move(rec));
  return noErr;
}

OSStatus TruncateThemeText(CFMutableStringRef text, ThemeFontID font, ThemeDrawState, SInt16 pixelWidthLimit,
                           TruncCode truncWhere, Boolean* outTruncated) {
  if (outTruncated) *outTruncated = false;
  if (!text) return paramErr;
  double size = 13;
  bool b = false;
  ThemeFontOf(font, &size, &b);
  if (MeasureText(UTF8Of(text), size, b) <= pixelWidthLimit) return noErr;
  CFIndex n = CFStringGetLength(text);
  std::vector<UniChar> chars(static_cast<size_t>(n));
  CFStringGetCharacters(text, CFRangeMake(0, n), chars.data());
  const UniChar ellipsis = 0x2026;
  auto build = [&](CFIndex keep) {
    std::vector<UniChar> out;
    if (truncWhere == truncMiddle) {
      // An odd count gives the extra character to the head: keeping 5 leaves 3 before the ellipsis
      // and 2 after it.
      CFIndex head = (keep + 1) / 2, tail = keep / 2;
      out.insert(out.end(), chars.begin(), chars.begin() + head);
      out.push_back(ellipsis);
      out.insert(out.end(), chars.end() - tail, chars.end());
    } else {
      out.insert(out.end(), chars.begin(), chars.begin() + keep);
      out.push_back(ellipsis);
    }
    return out;
  };
  auto width = [&](const std::vector<UniChar>& u) {
    CFStringRef s = CFStringCreateWithCharacters(nullptr, u.data(), CFIndex(u.size()));
    double w = MeasureText(UTF8Of(s), size, b);
    if (s) CFRelease(s);
    return w;
  };
  // Widths grow with the characters kept: search for the most that fit.
  CFIndex lo = 0, hi = n - 1;
  while (lo < hi) {
    // Rounding up is what ends the search: with lo 3 and hi 4, mid must be 4, since a mid of 3
    // that fits would leave lo unchanged for ever. hi starts at n - 1 because the full text is
    // already known not to fit.
    CFIndex mid = (lo + hi + 1) / 2;
    if (width(build(mid)) <= pixelWidthLimit)
      lo = mid;
    else
      hi = mid - 1;
  }
  std::vector<UniChar> out = build(lo);
  // The search never tests zero kept characters, so the ellipsis alone may still be too wide; the
  // text then becomes empty.
  if (width(out) > pixelWidthLimit) out.clear();
  CFStringRef s = CFStringCreateWithCharacters(nullptr, out.data(), CFIndex(out.size()));
  // The caller's text is replaced only once the new string exists, so on this error it is
  // unchanged and outTruncated stays false.
  if (!s) return memFullErr;
  CFStringReplaceAll(text, s);
  CFRelease(s);
  if (outTruncated) *outTruncated = true;
  return noErr;
}

OSStatus SetThemeWindowBackground(WindowRef window, SInt16, Boolean) {
  return WindowAlive(window) ? noErr : errInvalidWindowRef;
}

// fontconfig, which cairo asks for the font, loses a little memory while it
// parses its own configuration; that is none of ours, and leak checks of the
// programs that draw text must not fail on it.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

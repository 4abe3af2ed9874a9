// Standard controls drawn plainly, so that a rendered pane reads like the
// real one: frames, boxes, marks and titles in DejaVu Sans.
#include <cmath>

#include "CFString.h"
#include "../hitoolbox/UIInternal.h"

namespace qdxui {
namespace {

// Draws a window's controls onto its cairo surface, parents before children, so that a child
// covers what lies beneath it. DrawControlTree walks the tree; for each visible control DrawOne
// works out font, text colour and title, paints the shape its kind calls for, and logs one record
// on the port, the root control excepted. Bounds serve directly as surface pixels. A user pane's
// own draw procedure runs between the pane and its children, and the walk then checks again that
// the controls still exist.
struct Font {
  double size;
  bool bold;
};

// The three masks apply in turn and later ones win: a small bold system font with a size of 14
// gives 14 bold, and a face mask without the bold bit then makes it 14 plain.
Font FontOf(ControlRef c) {
  Font f{13, false};
  const ControlFontStyleRec& r = c->font;
  if (r.flags & kControlUseFontMask) {
    switch (r.font) {
      case kControlFontSmallSystemFont: f = {11, false}; break;
      case kControlFontSmallBoldSystemFont: f = {11, true}; break;
      case kControlFontViewSystemFont: f = {12, false}; break;
      case kControlFontMiniSystemFont: f = {9, false}; break;
      default: break;
    }
  }
  if ((r.flags & kControlUseSizeMask) && r.size > 0) f.size = r.size;
  if (r.flags & kControlUseFaceMask) f.bold = (r.style & bold) != 0;
  return f;
}

void Rgb(cairo_t* cr, unsigned rgb) {
  cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

void Box(cairo_t* cr, double l, double t, double r, double b, unsigned fill, unsigned frame) {
  Rgb(cr, fill);
  cairo_rectangle(cr, l, t, r - l, b - t);
  cairo_fill(cr);
  Rgb(cr, frame);
  // The half pixel puts the 1-wide stroke on whole pixels just inside the bounds: with l 10 and r
  // 30 the path runs from 10.5 to 29.5 and covers columns 10 and 29. It follows the fill, which
  // would otherwise cover it.
  cairo_rectangle(cr, l + 0.5, t + 0.5, r - l - 1, b - t - 1);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
}

RGBColor TextColor(ControlRef c) {
  // Disabled grey wins even over a colour set in the control's own style.
  if (!IsControlEnabled(c)) return RGBColor{0x9999, 0x9999, 0x9999};
  if (c->font.flags & kControlUseForeColorMask) return c->font.foreColor;
  return RGBColor{0, 0, 0};
}

void Title(WindowRef w, const std::string& text, double left, double right, double top, double bottom, Font f,
           const RGBColor& color, int just) {
  if (text.empty()) return;
  double width = MeasureText(text, f.size, f.bold);
  double x = left;
  if (just == teCenter) x = left + (right - left - width) / 2;
  if (just == teFlushRight) x = right - width;
  // Sets the baseline a little below the middle: from top 0 to bottom 20 at size 13, 10 + 4.55 is
  // floored to 14 when drawn.
  double baseline = top + (bottom - top) / 2 + f.size * 0.35;
  DrawTextAt(w, text, std::floor(x), std::floor(baseline), f.size, f.bold, color);
}

std::string PopupText(ControlRef c) {
  // Values count menu items from 1, so value 3 reads items[2]. A missing menu or a value out of
  // range gives an empty string, which Title skips.
  if (!c->menu || c->value < 1 || c->value > SInt32(c->menu->items.size())) return std::string();
  return UTF8Of(c->menu->items[size_t(c->value - 1)].text);
}

void DrawOne(ControlRef c) {
  WindowRef w = c->owner;
  cairo_t* cr = cairo_create(SurfaceOf(w));
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  const Rect& b = c->bounds;
  double l = b.left, t = b.top, r = b.right, bt = b.bottom;
  Font f = FontOf(c);
  RGBColor tc = TextColor(c);
  std::string label = UTF8Of(c->title);
  // Just the static text case reads this; the other titles are centred or start at the left.
  int just = (c->font.flags & kControlUseJustMask) ? int(c->font.just) : int(teFlushDefault);
  switch (c->kind) {
    case kControlKindPushButton:
    case kControlKindBevelButton:
      Box(cr, l, t, r, bt, c->isDefault ? 0x9FC4F2 : (c->hilite ? 0xCCCCCC : 0xFFFFFF), 0x808080);
      Title(w, label, l, r, t, bt, f, tc, teCenter);
      break;
    case kControlKindCheckBox:
    case kControlKindRadioButton: {
      double mid = t + (bt - t) / 2;
      if (c->kind == kControlKindRadioButton) {
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
        // Radius 5.5 plus half the line width reaches 6, so the circle spans l + 1 to l + 13, as
        // the check box does.
        cairo_arc(cr, l + 7, mid, 5.5, 0, 2 * M_PI);
        Rgb(cr, 0xFFFFFF);
        cairo_fill_preserve(cr);
        Rgb(cr, 0x606060);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        if (c->value == 1) {
          Rgb(cr, 0x000000);
          cairo_arc(cr, l + 7, mid, 2.5, 0, 2 * M_PI);
          cairo_fill(cr);
        }
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        Title(w, label, l + 18, r, t, bt, f, tc, teFlushDefault);
        break;
      }
      Box(cr, l + 1, mid - 6, l + 13, mid + 6, 0xFFFFFF, 0x606060);
      if (c->value == 1) {
        Rgb(cr, 0x000000);
        cairo_rectangle(cr, l + 4, mid - 3, 6, 6);
        cairo_fill(cr);
      } else if (c->value == 2) {
        Rgb(cr, 0x000000);
        cairo_rectangle(cr, l + 4, mid - 1, 6, 2);
        cairo_fill(cr);
      }
      Title(w, label, l + 18, r, t, bt, f, tc, teFlushDefault);
      break;
    }
    case kControlKindPopupButton:
      Box(cr, l, t, r, bt, 0xFFFFFF, 0x808080);
      Rgb(cr, 0x3A6FD8);
      cairo_rectangle(cr, r - 18, t + 1, 17, bt - t - 2);
      cairo_fill(cr);
      Title(w, PopupText(c), l + 8, r - 20, t, bt, f, tc, teFlushDefault);
      break;
    case kControlKindStaticText: {
      // Static text wraps inside its bounds, top down, as far as they reach.
      double y = t + std::ceil(f.size * 0.93);
      double lineH = std::ceil(f.size * 1.2);
      for (const std::string& line : WrapText(UTF8Of(c->text), r - l, f.size, f.bold)) {
        // Stops at the first line whose top is past the bottom, so a partly visible line is still
        // drawn. With size 13, t 0 and bt 40 the baselines are 13, 29 and 45; the next, 61, ends
        // the loop because 61 - 13 is 48.
        if (y - f.size >= bt) break;
        double width = MeasureText(line, f.size, f.bold);
        double x = l;
        if (just == teCenter) x = l + (r - l - width) / 2;
        if (just == teFlushRight) x = r - width;
        DrawTextAt(w, line, std::floor(x), y, f.size, f.bold, tc);
        y += lineH;
      }
      break;
    }
    case kControlKindEditText:
    case kControlKindEditUnicodeText: {
      Box(cr, l, t, r, bt, 0xFFFFFF, 0x707070);
      std::string text = UTF8Of(c->text);
      if (c->password) text = std::string(text.size(), '*');
      Title(w, text, l + 3, r - 3, t, bt, f, tc, teFlushDefault);
      break;
    }
    case kControlKindGroupBox: {
      Rgb(cr, 0xA0A0A0);
      // With a label the top edge drops by 7 to run through the middle of the 14-high label strip.
      // The strip is then painted over it in the window's background grey, which makes the gap for
      // the title.
      double top = t + (label.empty() ? 0 : 7);
      cairo_rectangle(cr, l + 0.5, top + 0.5, r - l - 1, bt - top - 1);
      cairo_set_line_width(cr, 1);
      cairo_stroke(cr);
      if (!label.empty()) {
        double tw = MeasureText(label, f.size, f.bold);
        Rgb(cr, 0xECECEC);
        cairo_rectangle(cr, l + 8, t, tw + 6, 14);
        cairo_fill(cr);
        Title(w, label, l + 11, l + 11 + tw, t, t + 14, f, tc, teFlushDefault);
      }
      break;
    }
    case kControlKindSeparator:
      Rgb(cr, 0x999999);
      if (r - l >= bt - t)
        cairo_rectangle(cr, l, std::floor(t + (bt - t) / 2), r - l, 1);
      else
        cairo_rectangle(cr, std::floor(l + (r - l) / 2), t, 1, bt - t);
      cairo_fill(cr);
      break;
    case kControlKindChasingArrows:
      if (c->animating) {
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
        Rgb(cr, 0x606060);
        cairo_set_line_width(cr, 2);
        // The radius stays at 1 or more, so tiny bounds cannot make it negative.
        cairo_arc(cr, l + (r - l) / 2, t + (bt - t) / 2, std::max(1.0, std::min(r - l, bt - t) / 2 - 2), 0, 1.5 * M_PI);
        cairo_stroke(cr);
      }
      break;
    case kControlKindProgressBar: {
      Box(cr, l, t, r, bt, 0xFFFFFF, 0x808080);
      // An empty range or an indeterminate bar shows just the frame. With 0 to 200, value 50 and a
      // width of 102, the bar is 100 * 50 / 200 = 25 wide.
      double span = double(c->maximum) - c->minimum;
      if (span > 0 && !c->indeterminate) {
        Rgb(cr, 0x3A6FD8);
        cairo_rectangle(cr, l + 1, t + 1, (r - l - 2) * (c->value - c->minimum) / span, bt - t - 2);
        cairo_fill(cr);
      }
      break;
    }
    default:
      break;
  }
  cairo_destroy(cr);
  if (c->kind != kControlKindRootControl) {
    ScriptedInput::DrawRecord rec;
    rec.op = "Control";
    rec.rect = b;
    rec.color = tc;
    // Unpacks the four-character kind, high byte first: 0x41424344 is logged as ABCD.
    char kind[5] = {char(c->kind >> 24), char(c->kind >> 16), char(c->kind >> 8), char(c->kind), 0};
    rec.text = kind;
    LogDraw(&w->port, std::move(rec));
  }
}

}  // namespace

void DrawControlTree(ControlRef c) {
  // A hidden control hides its whole subtree, since the walk ends here.
  if (!IsControlVisible(c) || !WindowAlive(c->owner)) return;
  DrawOne(c);
  if (c->kind == kControlKindUserPane && c->drawProc) {
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPortWindowPort(c->owner);
    c->drawProc(c, kControlNoPart);
    // SetPort checks the saved port, so if the procedure closed that window, no port is current
    // afterwards.
    SetPort(saved);
  }
  // The draw procedure may have disposed of things: walk a copy, checking each.
  if (!ControlAlive(c)) return;
  std::vector<ControlRef> kids = c->children;
  for (ControlRef k : kids)
    if (ControlAlive(k)) DrawControlTree(k);
}

}  // namespace qdxui

// The colour-flow diagram of the Expert Color sheet: the user panes
// {'Line', n} each draw one fixed shape in a pen that follows the rules'
// flags; the rules and the binding move, join, show and hide them.
#include <algorithm>
#include <new>

#include "Appearance.h"
#include "HuemasterItem.h"
#include "HuemasterKeywords.h"
#include "PDEBundle.h"
#include "UI_ExpertColor.h"

namespace {

// The crossing of panes 19 and 20: pane 20's up arrow and pen, pane 19's left segment.
Rect sCrossingLeft{0, 0, 0, 0};
// Both rectangles outlive a single draw call because panes 19 and 20 draw separately: each stores
// its part for the other to use, so the crossing matches only when both have been drawn.
Rect sCrossingArrow{0, 0, 0, 0};
bool sCrossingPen = true;

Rect R(int top, int left, int bottom, int right) {
  return Rect{SInt16(top), SInt16(left), SInt16(bottom), SInt16(right)};
}

// Between OpenPoly and ClosePoly the moves are recorded instead of drawn, so ClosePoly must run
// even when no polygon came back. The point lists end on their first point to close the outline.
void Paint(std::initializer_list<Point> points) {
  PolyHandle poly = OpenPoly();
  bool first = true;
  for (Point p : points) {
    if (first)
      MoveTo(p.h, p.v);
    else
      LineTo(p.h, p.v);
    first = false;
  }
  ClosePoly();
  if (poly) {
    PaintPoly(poly);
    KillPoly(poly);
  }
}

Point P(int h, int v) { return Point{SInt16(v), SInt16(h)}; }

// Narrows the span lo..hi to `band` pixels, centred, when it is wider.
void Narrow(SInt16& lo, SInt16& hi, int band) {
  // For 10..30 and a band of 5 the span is 20: lo becomes 10 + 15/2 = 17 and hi 22. A span already
  // within the band is left as it is, never widened.
  int span = hi - lo;
  if (span <= band) return;
  lo = SInt16(lo + (span - band) / 2);
  hi = SInt16(lo + band);
}

}  // namespace

namespace HuemasterDiagram {

// The focus-highlight brush and the secondary highlight colour.
RGBColor EnabledPen() { return RGBColor{0x2E2E, 0x6B6B, 0xD0D0}; }
RGBColor DisabledPen() { return RGBColor{0xB4B4, 0xB4B4, 0xB4B4}; }
RGBColor Background() { return RGBColor{0xECEC, 0xECEC, 0xECEC}; }

void DrawVerticalLine(Rect r) {
  Narrow(r.left, r.right, 5);
  PaintRect(&r);
}

void DrawHorizontalLine(Rect r) {
  Narrow(r.top, r.bottom, 5);
  PaintRect(&r);
}

// At the full width of 15 the shaft takes the middle 5 pixels and the head is 7 high. With left 0,
// right 15, top 0 and bottom 40, an up arrow has its tip at (7, 0) and a shaft from 5 to 10
// across, reaching down to 40.
void DrawVerticalArrow(Rect r, bool up) {
  Narrow(r.left, r.right, 15);
  int l = r.left, t = r.top, b = r.bottom, rt = r.right;
  if (up)
    Paint({P(l + 5, b), P(rt - 5, b), P(rt - 5, t + 7), P(rt, t + 7), P(l + 7, t), P(l, t + 7), P(l + 5, t + 7),
           P(l + 5, b - 5), P(l + 5, b)});
  else
    Paint({P(l + 5, t), P(rt - 5, t), P(rt - 5, b - 7), P(rt, b - 7), P(l + 7, b), P(l, b - 7), P(l + 5, b - 7),
           P(l + 5, t + 5), P(l + 5, t)});
}

// Points right only, with the proportions of the vertical arrow. False for draw paints nothing.
void DrawHorizontalArrow(Rect r, bool draw) {
  if (!draw) return;
  Narrow(r.top, r.bottom, 15);
  int l = r.left, t = r.top, b = r.bottom, rt = r.right;
  Paint({P(l, t + 5), P(rt - 7, t + 5), P(rt - 7, t), P(rt, t + 7), P(rt - 7, b), P(rt - 7, b - 5), P(l, b - 5),
         P(l, t + 5)});
}

void DrawText(Rect r, CFStringRef text) {
  if (text) DrawThemeTextBox(text, kThemeSmallSystemFont, kThemeStateActive, false, &r, teCenter, nullptr);
}

}  // namespace HuemasterDiagram

using namespace HuemasterDiagram;

// Changes the current port, so each caller saves the old one first and sets it back afterwards.
// The window must exist. The back colour is set here because EraseRect fills with it.
void UI_ExpertColor::focusWindowPort() {
  SetPortWindowPort(mWindowRef);
  // Erasing leaves the sheet's own background.
  RGBColor back = Background();
  RGBBackColor(&back);
}

void UI_ExpertColor::setDrawingPen(bool enabled) {
  RGBColor pen = enabled ? EnabledPen() : DisabledPen();
  RGBForeColor(&pen);
}

ControlRef UI_ExpertColor::diagramPane(short id) const { return getControlByID(kDiagramSignature, id); }

// The callback is not handed a sheet, so it asks CurrentSheet; DrawLineProc then turns away a pane
// that belongs to another window.
void UI_ExpertColor::HuemasterDrawArrorProc(ControlRef pane, ControlPartCode) {
  if (UI_ExpertColor* sheet = CurrentSheet()) sheet->DrawLineProc(pane);
}

// Draw1Control paints at once and in the order given, which matters for panes 19 and 20, as each
// uses what the other last stored.
void UI_ExpertColor::redraw(std::initializer_list<short> panes) {
  if (!mWindowRef) return;
  for (short id : panes)
    if (ControlRef pane = diagramPane(id)) Draw1Control(pane);
}

// Picks the shape by the pane's id and derives it from the pane's present bounds, so a moved or
// joined pane needs no other change. Cases end with break and not return, because the saved port
// is set back after the switch.
void UI_ExpertColor::DrawLineProc(ControlRef pane) {
  ControlID id{0, 0};
  if (!pane || !mWindowRef || GetControlID(pane, &id) != noErr || GetControlOwner(pane) != mWindowRef) return;
  GrafPtr saved = nullptr;
  GetPort(&saved);
  focusWindowPort();
  Rect r{0, 0, 0, 0};
  GetControlBounds(pane, &r);
  const int t = r.top, l = r.left, b = r.bottom, rt = r.right;
  const bool blackPen = mFlags.pureBlack && mFlags.blackOverprint;
  switch (id.id) {
    case 1:
    case 2:
      setDrawingPen(true);
      DrawHorizontalArrow(r, true);
      break;
    case 3:
      setDrawingPen(mFlags.rgbOutput);
      DrawHorizontalLine(r);
      break;
    case 4:
      setDrawingPen(mFlags.rgbOutput);
      // A bend: the arrow's shaft lies 10 to 5 pixels in from the right edge, so the line stops at
      // rt - 5 to meet it. With rt at 100 the arrow spans 85 to 100, its shaft 90 to 95, and the
      // line ends at 95.
      DrawHorizontalLine(R(t, l, t + 5, rt - 5));
      DrawVerticalArrow(R(t, rt - 15, b - 5, rt), false);
      break;
    case 23:
      setDrawingPen(mFlags.rgbOutput);
      DrawVerticalArrow(r, false);
      break;
    case 5:
    case 6:
    case 7:
    case 101:
    case 102:
      if (!mFlags.noRGBSource) {
        EraseRect(&r);
        break;
      }
      setDrawingPen(true);
      if (id.id == 5) DrawVerticalLine(r);
      if (id.id == 6) DrawHorizontalLine(r);
      if (id.id == 7) DrawVerticalArrow(r, false);
      if (id.id >= 101) {
        CFStringRef text =
            PDEBundle::GetLocalizedCFString(id.id == 101 ? CFSTR("EPS") : CFSTR("Other formats"));
        HuemasterDiagram::DrawText(r, text);
        if (text) CFRelease(text);
      }
      break;
    case 8:
      setDrawingPen(mFlags.rgbSimulation);
      // Outside server mode pane 8 is a plain line, which is why adjustHiddenControls joins it
      // there with the narrow band and no arrowhead.
      if (mServerMode)
        DrawVerticalArrow(r, false);
      else
        DrawVerticalLine(r);
      break;
    case 9:
      setDrawingPen(mFlags.rgbSimulation);
      DrawHorizontalLine(r);
      break;
    case 10:
      setDrawingPen(mFlags.rgbSimulation);
      DrawVerticalLine(R(t, l, b - 5, l + 5));
      DrawHorizontalArrow(R(b - 15, l, b, rt), true);
      break;
    case 22:
      setDrawingPen(mFlags.rgbSimulation);
      DrawVerticalLine(r);
      break;
    case 11:
    case 12:
    case 13:
      EraseRect(&r);
      setDrawingPen(true);
      DrawHorizontalArrow(r, true);
      break;
    case 25:
      EraseRect(&r);
      setDrawingPen(true);
      DrawHorizontalLine(r);
      break;
    case 14: {
      setDrawingPen(true);
      DrawVerticalLine(R(t, l, b, l + 5));
      int top = t + (b - t - 15) / 2;
      DrawHorizontalArrow(R(top, l + 5, top + 15, rt), true);
      break;
    }
    case 15:
      if (mFlags.spotColor) {
        EraseRect(&r);
        setDrawingPen(true);
        DrawHorizontalArrow(r, true);
      } else {
        setDrawingPen(true);
        DrawHorizontalLine(R(b - 10, l, b - 5, l + 15));
        DrawVerticalLine(R(t + 5, l + 10, b - 5, l + 15));
        DrawHorizontalArrow(R(t, l + 15, t + 15, rt), true);
      }
      break;
    case 16:
      if (mFlags.spotColor) {
        EraseRect(&r);
        setDrawingPen(true);
      } else {
        setDrawingPen(false);
      }
      DrawHorizontalArrow(r, true);
      break;
    case 17:
      EraseRect(&r);
      setDrawingPen(mFlags.pureBlack);
      DrawHorizontalArrow(r, true);
      break;
    case 19: {
      EraseRect(&r);
      setDrawingPen(mFlags.pureBlack);
      // Splits the line at the middle of pane 20's up arrow; 200 to 215 gives 207. Only the right
      // part is painted here, and the left is stored for pane 20 to paint.
      int mid = (sCrossingArrow.left + sCrossingArrow.right) / 2;
      sCrossingLeft = R(t, l, b, mid);
      DrawHorizontalLine(R(t, mid, b, rt));
      break;
    }
    case 21:
      EraseRect(&r);
      setDrawingPen(mFlags.pureBlack);
      DrawHorizontalLine(R(b - 5, l, b, rt - 5));
      DrawVerticalArrow(R(t + 5, rt - 15, b, rt), true);
      break;
    case 18:
      EraseRect(&r);
      setDrawingPen(blackPen);
      DrawVerticalLine(R(t, l, b - 5, l + 5));
      DrawHorizontalArrow(R(b - 15, l, b, rt), true);
      break;
    case 20: {
      EraseRect(&r);
      setDrawingPen(blackPen);
      DrawHorizontalLine(R(b - 10, l, b - 5, rt - 5));
      sCrossingArrow = R(t, rt - 15, b - 5, rt);
      sCrossingPen = blackPen;
      DrawVerticalArrow(sCrossingArrow, true);
      // Comes after the arrow so the segment lies on top where they cross. It takes the opposite
      // pen, so just one of the two appears enabled.
      EraseRect(&sCrossingLeft);
      setDrawingPen(!sCrossingPen);
      DrawHorizontalLine(sCrossingLeft);
      break;
    }
    // Pane 24 has no case of its own and is painted here as a solid block.
    default:
      EraseRect(&r);
      setDrawingPen(true);
      PaintRect(&r);
      break;
  }
  if (saved) SetPort(saved);
}

void UI_ExpertColor::DrawRGBSourceArrow(ControlRef pane) {
  if (!pane || !mWindowRef) return;
  GrafPtr saved = nullptr;
  GetPort(&saved);
  focusWindowPort();
  Rect r{0, 0, 0, 0};
  GetControlBounds(pane, &r);
  EraseRect(&r);
  setDrawingPen(mFlags.pureBlack && mFlags.blackOverprint);
  DrawHorizontalArrow(r, true);
  if (saved) SetPort(saved);
}

void UI_ExpertColor::ShowUIArrow(short id) {
  if (ControlRef pane = diagramPane(id)) {
    SetControlVisibility(pane, true, false);
    Draw1Control(pane);
  }
}

void UI_ExpertColor::HideUIArrow(short id) {
  if (ControlRef pane = diagramPane(id)) {
    SetControlVisibility(pane, false, false);
    Draw1Control(pane);
  }
}

// Puts a pane back to the bounds recorded from the nib. Only ids 1 to 25 have such bounds, so 101
// and 102 are refused. The erase has to come before the move, while the control still reports its
// old bounds.
void UI_ExpertColor::setControlRect(short id, bool erase) {
  ControlRef pane = diagramPane(id);
  if (!pane || !mControlRects || id < 1 || id >= kDiagramPaneCount) return;
  if (erase && mWindowRef) {
    GrafPtr saved = nullptr;
    GetPort(&saved);
    focusWindowPort();
    Rect r{0, 0, 0, 0};
    GetControlBounds(pane, &r);
    EraseRect(&r);
    if (saved) SetPort(saved);
  }
  SetControlBounds(pane, &mControlRects[id]);
}

// Pane b grows over the stretch of both panes, while a keeps its own bounds and hiding it is left
// to the caller. Both start from their recorded bounds, so repeated joins do not add up.
void UI_ExpertColor::joinDialogArrows(short a, short b, bool arrow, bool horizontal) {
  ControlRef paneA = diagramPane(a), paneB = diagramPane(b);
  if (!paneA || !paneB) return;
  setControlRect(a, false);
  setControlRect(b, false);
  Rect ra{0, 0, 0, 0}, rb{0, 0, 0, 0}, u{0, 0, 0, 0};
  GetControlBounds(paneA, &ra);
  GetControlBounds(paneB, &rb);
  UnionRect(&ra, &rb, &u);
  const int band = arrow ? 15 : 5;
  if (horizontal) {
    int height = u.bottom - u.top;
    if (height != band) {
      // Centres the band: top 40 and bottom 70 become 47 and 62 for an arrow. Unlike Narrow this
      // also widens, so a height of 5 at top 40 becomes 35 to 50.
      u.top = SInt16(u.top + (height - band) / 2);
      u.bottom = SInt16(u.top + band);
    }
  } else {
    int width = u.right - u.left;
    if (width != band) {
      u.left = SInt16(u.left + (width - band) / 2);
      u.right = SInt16(u.left + band);
    }
  }
  SetControlBounds(paneB, &u);
}

// Moves only the pane's left edge, to 4 pixels right of the control, so the arrow stretches or
// shrinks to meet it: a control ending at 180 gives 184. True means the bounds changed; false also
// covers a pane already in place.
bool UI_ExpertColor::adjustArrowWidth(short controlId, short paneId) {
  ControlRef pane = diagramPane(paneId);
  if (!pane) return false;
  ControlRef control = mServerMode ? getControlByID(kExpertServerSignature, controlId) : nullptr;
  if (!control) control = getControlByID(kExpertSignature, controlId);
  if (!control) return false;
  Rect c{0, 0, 0, 0}, p{0, 0, 0, 0};
  GetControlBounds(control, &c);
  GetControlBounds(pane, &p);
  if (c.left <= p.left && p.left != c.right + 4) {
    p.left = SInt16(c.right + 4);
    SetControlBounds(pane, &p);
    return true;
  }
  return false;
}

// Runs once per window, as destroyHuemasterWindow frees the array. Slot 0 stays unused because
// pane ids count from 1, and a pane the window lacks keeps an all-zero rectangle.
void UI_ExpertColor::InitializeLineHandlers() {
  if (mControlRects) return;
  mControlRects = new (std::nothrow) Rect[kDiagramPaneCount]();
  if (!mControlRects) return;
  if (!mDrawProc) mDrawProc = NewControlUserPaneDrawUPP(HuemasterDrawArrorProc);
  for (short i = 1; i < kDiagramPaneCount; ++i) {
    ControlRef pane = diagramPane(i);
    if (!pane) continue;
    GetControlBounds(pane, &mControlRects[i]);
    SetControlData(pane, 0, kControlUserPaneDrawProcTag, sizeof mDrawProc, &mDrawProc);
    SetControlReference(pane, SRefCon(this));
  }
  // The two text panes lie outside the array: they get the draw procedure but no recorded bounds.
  for (short i : {101, 102})
    if (ControlRef pane = diagramPane(i)) SetControlData(pane, 0, kControlUserPaneDrawProcTag, sizeof mDrawProc, &mDrawProc);
}

void UI_ExpertColor::initializeUIControl(HuemasterItem* item, ControlRef) {
  if (!item) return;
  switch (int row = item->getIndex()) {
    case kRGBOverrideRow: adjustArrowWidth(201, 2); break;
    case kColorRendDictRow: adjustArrowWidth(202, 3); break;
    case kSimulationRow:
      if (!mServerMode) {
        // An earlier join may have stretched the pane, so it returns to its recorded bounds before
        // being fitted.
        setControlRect(12, true);
        adjustArrowWidth(203, 12);
      }
      break;
    case kSimSpeedRow:
      setControlRect(13, true);
      adjustArrowWidth(206, 13);
      ShowUIArrow(13);
      break;
    case kSpotColorsRow: adjustArrowWidth(207, 16); break;
    case kPureBlackRow: adjustArrowWidth(208, 19); break;
    case kBlkOverprintRow:
    case kBlkOvpCtrlRow:
      ShowUIArrow(18);
      ShowUIArrow(20);
      adjustArrowWidth(short(200 + row), 20);
      break;
    default: break;
  }
}

// Fits the diagram to the rows that ended up shown, so it must run after the controls have been
// bound. Where the separation or speed row is hidden, neighbouring panes are joined to close the
// gap.
void UI_ExpertColor::adjustHiddenControls() {
  for (int row = 1; row <= kPaperSimRow; ++row) {
    ControlRef control = getHuemasterUIControl(row);
    if (!control) continue;
    bool visible = IsControlVisible(control);
    if (mServerMode) {
      if (row == kRGBSepRow) {
        if (visible) {
          ShowUIArrow(23);
          ShowUIArrow(22);
          for (short pane : {23, 23, 4, 8}) setControlRect(pane, true);
          for (short pane : {4, 8, 23}) ShowUIArrow(pane);
        } else {
          for (short pane : {22, 8, 9, 10, 23}) HideUIArrow(pane);
          joinDialogArrows(23, 4, true, false);
        }
      } else if (row == kSimSpeedRow && !rowItem(kSimSpeedRow)) {
        setVisible(kExpertSignature, 206, false);
        setVisible(kExpertSignature, 106, false);
        adjustArrowWidth(203, 13);
        joinDialogArrows(12, 13, true, true);
      } else if (row == kBlkOverprintRow) {
        if (mFlags.overprintHandled) {
          ShowUIArrow(18);
          ShowUIArrow(20);
        } else {
          HideUIArrow(18);
          HideUIArrow(20);
        }
      }
    } else if (visible) {
      if (row == kRGBSepRow) {
        // In this mode pane 4 covers pane 23's stretch and pane 8 covers pane 22's, so the two
        // covered panes are hidden.
        joinDialogArrows(23, 4, true, false);
        joinDialogArrows(22, 8, false, false);
        HideUIArrow(23);
        HideUIArrow(22);
      } else if (row == kSimSpeedRow) {
        ShowUIArrow(12);
      }
    } else {
      if (row == kBlkOverprintRow && !mFlags.overprintHandled) {
        HideUIArrow(18);
        HideUIArrow(20);
      } else if (row == kSimSpeedRow) {
        adjustArrowWidth(203, 13);
        joinDialogArrows(12, 13, true, true);
      }
    }
  }
}

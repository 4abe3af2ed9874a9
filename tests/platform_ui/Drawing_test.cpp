// Theme text measuring and truncation, QuickDraw onto a window's surface,
// user-pane drawing, PNG images through Core Graphics, and rendering.
#include <unistd.h>

#include <cstdio>

#include "UiTestSupport.h"

namespace {

using Drawing = UiTest;

// Tests text measuring, QuickDraw painting, control rendering and PNG drawing by reading pixels
// back from a window and comparing its log of drawing calls. Window owns a window for one scope
// and disposes it at the end; QuickDraw calls reach it only after its port is made current. A
// fixed text width makes measurements exact, where real fonts allow only comparisons. Images come
// from rendering a window to a temporary PNG, which is then loaded and drawn into a second window.
struct Window {
  explicit Window(short w = 200, short h = 100) {
    Rect b{0, 0, h, w};
    CreateNewWindow(kDocumentWindowClass, 0, &b, &ref);
  }
  ~Window() { DisposeWindow(ref); }
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  // Takes the horizontal coordinate first, while a Rect lists top, left, bottom, right.
  RGBColor Pixel(int h, int v) const {
    RGBColor c{1, 1, 1};
    EXPECT_TRUE(ScriptedInput::GetWindowPixel(ref, h, v, &c));
    return c;
  }
  WindowRef ref = nullptr;
};

// Compares only the high byte of each 16-bit channel, so colours that differ merely in their low
// bytes count as equal.
bool Same(RGBColor a, RGBColor b) { return a.red >> 8 == b.red >> 8 && a.green >> 8 == b.green >> 8 && a.blue >> 8 == b.blue >> 8; }
const RGBColor kRed{0xFFFF, 0, 0}, kBlue{0, 0, 0xFFFF}, kWhite{0xFFFF, 0xFFFF, 0xFFFF}, kBlack{0, 0, 0};
const RGBColor kBackground{0xECEC, 0xECEC, 0xECEC};

TEST_F(Drawing, TextMeasuresAtTheFixedWidthPerCharacterWhenATestAsksForIt) {
  ScriptedInput::SetFixedTextWidth(7);
  Str text("Größe 10");  // 8 characters, some of them two bytes
  Point size{0, 0};
  SInt16 baseline = 0;
  ASSERT_EQ(GetThemeTextDimensions(text, kThemeSmallSystemFont, kThemeStateActive, false, &size, &baseline), noErr);
  // 8 characters times 7 is 56; counting UTF-8 bytes instead would give 70.
  EXPECT_EQ(size.h, 56);
  EXPECT_GT(size.v, 0);
  EXPECT_LT(baseline, 0);

  // Wrapped to a width, the text breaks at spaces.
  Point wrap{0, 40};
  GetThemeTextDimensions(text, kThemeSmallSystemFont, kThemeStateActive, true, &wrap, nullptr);
  EXPECT_EQ(wrap.h, 35);
  EXPECT_EQ(wrap.v, 2 * size.v);

  // Zero turns the fixed width off and brings back measuring with the real fonts.
  ScriptedInput::SetFixedTextWidth(0);
  Point real{0, 0}, small{0, 0};
  GetThemeTextDimensions(text, kThemeSystemFont, kThemeStateActive, false, &real, nullptr);
  GetThemeTextDimensions(text, kThemeSmallSystemFont, kThemeStateActive, false, &small, nullptr);
  EXPECT_GT(real.h, small.h);  // the small system font is smaller
  Point again{0, 0};
  GetThemeTextDimensions(text, kThemeSystemFont, kThemeStateActive, false, &again, nullptr);
  EXPECT_EQ(again.h, real.h);
}

TEST_F(Drawing, TruncationKeepsWhatFitsWithAnEllipsis) {
  ScriptedInput::SetFixedTextWidth(10);
  // With 10 per character, a width of 50 holds five: four letters and the ellipsis. At 60,
  // truncMiddle keeps three letters in front and two behind, the odd one going to the front. A
  // width of 5 cannot hold even the ellipsis, so the text becomes empty.
  struct Case {
    const char* text;
    SInt16 width;
    TruncCode where;
    const char* expect;
    bool truncated;
  } cases[] = {
      {"Magenta toner", 200, truncEnd, "Magenta toner", false},
      {"Magenta toner", 50, truncEnd, "Mage\xE2\x80\xA6", true},
      {"Magenta toner", 60, truncEnd, "Magen\xE2\x80\xA6", true},
      {"Magenta toner", 60, truncMiddle, "Mag\xE2\x80\xA6" "er", true},
      {"Magenta toner", 5, truncEnd, "", true},
  };
  for (const Case& c : cases) {
    CFMutableStringRef s = CFStringCreateMutable(nullptr, 0);
    CFStringAppendCString(s, c.text, kCFStringEncodingUTF8);
    // Starts as the opposite of the expected answer, so a call that leaves it unwritten fails the
    // check.
    Boolean truncated = !c.truncated;
    ASSERT_EQ(TruncateThemeText(s, kThemeSmallSystemFont, kThemeStateActive, c.width, c.where, &truncated), noErr);
    EXPECT_EQ(Text(s), c.expect) << c.width;
    EXPECT_EQ(bool(truncated), c.truncated);
    CFRelease(s);
  }
}

TEST_F(Drawing, QuickDrawPaintsInWindowCoordinatesAndLogsEachCall) {
  Window w;
  SetPortWindowPort(w.ref);
  RGBForeColor(&kRed);
  Rect r{10, 20, 30, 60};
  PaintRect(&r);
  ForeColor(blueColor);
  PenSize(2, 2);
  MoveTo(100, 50);
  LineTo(150, 50);
  ForeColor(blackColor);
  PenSize(1, 1);
  Rect frame{60, 10, 90, 40};
  FrameRect(&frame);
  HidePen();
  PaintRect(&frame);  // hidden pen: nothing drawn
  ShowPen();

  EXPECT_TRUE(Same(w.Pixel(20, 10), kRed));
  // The right and bottom edges are exclusive: for a right of 60 and a bottom of 30, (59, 29) is
  // the last pixel painted and (60, 30) is still background.
  EXPECT_TRUE(Same(w.Pixel(59, 29), kRed));
  EXPECT_TRUE(Same(w.Pixel(60, 30), kBackground));
  // ForeColor's blue is darker than kBlue, which is why it is compared with its own value.
  EXPECT_TRUE(Same(w.Pixel(125, 51), RGBColor{0, 0, 0xD400}));
  EXPECT_TRUE(Same(w.Pixel(125, 52), kBackground));  // a 2-pixel pen hangs below the line
  EXPECT_TRUE(Same(w.Pixel(10, 75), kBlack));
  EXPECT_TRUE(Same(w.Pixel(25, 75), kBackground));

  auto log = ScriptedInput::DrawLog(w.ref);
  // Three entries for four drawing calls: the PaintRect made with the pen hidden is neither drawn
  // nor logged.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].op, "PaintRect");
  EXPECT_TRUE(EqualRect(&log[0].rect, &r));
  EXPECT_TRUE(Same(log[0].color, kRed));
  EXPECT_EQ(log[1].op, "LineTo");
  ASSERT_EQ(log[1].points.size(), 2u);
  EXPECT_EQ(log[1].points[1].h, 150);
  EXPECT_EQ(log[1].penWidth, 2);
  EXPECT_EQ(log[2].op, "FrameRect");

  // Polygons are made of the lines drawn while they are open.
  ScriptedInput::ClearDrawLog(w.ref);
  PolyHandle poly = OpenPoly();
  MoveTo(150, 60);
  LineTo(190, 60);
  LineTo(170, 90);
  LineTo(150, 60);
  ClosePoly();
  EXPECT_TRUE(ScriptedInput::DrawLog(w.ref).empty());
  RGBForeColor(&kBlue);
  PaintPoly(poly);
  KillPoly(poly);
  log = ScriptedInput::DrawLog(w.ref);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].op, "PaintPoly");
  // The MoveTo gives the first point and each of the three LineTo calls adds one; the closing
  // point repeats the first.
  EXPECT_EQ(log[0].points.size(), 4u);
  EXPECT_TRUE(Same(w.Pixel(170, 70), kBlue));
  SetPort(nullptr);
}

TEST_F(Drawing, ADisposedWindowsPortIsNoLongerDrawnOn) {
  GrafPtr port = nullptr;
  {
    Window w;
    SetPortWindowPort(w.ref);
    GetPort(&port);
    EXPECT_NE(port, nullptr);
  }
  // A non-null start value shows that GetPort really writes null once the window is gone.
  GrafPtr now = reinterpret_cast<GrafPtr>(1);
  GetPort(&now);
  EXPECT_EQ(now, nullptr);
  Rect r{0, 0, 10, 10};
  PaintRect(&r);  // no port: nothing happens
  // The saved pointer now refers to a disposed port. SetPort must not make it current again.
  SetPort(port);
  GetPort(&now);
  EXPECT_EQ(now, nullptr);
}

int gDrawn = 0;
void DrawPane(ControlRef pane, ControlPartCode) {
  ++gDrawn;
  Rect b;
  GetControlBounds(pane, &b);
  RGBForeColor(&kBlue);
  PaintRect(&b);
}

TEST_F(Drawing, RenderedWindowShowsItsControlsAndUserPanesDrawnByTheirProcedures) {
  NibWindow nib("Main Pane");
  ControlRef pane = nib.Control("User", 101);
  ControlUserPaneDrawUPP upp = NewControlUserPaneDrawUPP(DrawPane);
  ASSERT_EQ(SetControlData(pane, 0, kControlUserPaneDrawProcTag, sizeof upp, &upp), noErr);
  SetControl32BitValue(nib.Control("bidi", 10), 1);
  // The counter is global, so it is cleared just before rendering; a count of 1 then means the
  // pane's procedure ran exactly once for the render.
  gDrawn = 0;
  char path[] = "/tmp/qdx-render-XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  // Only the unique name is needed; the renderer opens the path itself.
  close(fd);
  ASSERT_EQ(ScriptedInput::RenderWindowToPNG(nib.window, path), noErr);
  EXPECT_EQ(gDrawn, 1);
  FILE* f = std::fopen(path, "rb");
  ASSERT_NE(f, nullptr);
  unsigned char sig[4] = {0};
  EXPECT_EQ(std::fread(sig, 1, 4, f), 4u);
  std::fclose(f);
  std::remove(path);
  EXPECT_EQ(sig[1], 'P');

  auto px = [&](int h, int v) {
    RGBColor c{1, 1, 1};
    EXPECT_TRUE(ScriptedInput::GetWindowPixel(nib.window, h, v, &c));
    return c;
  };
  EXPECT_TRUE(Same(px(300, 140), kBlue));        // the user pane, painted by its procedure
  EXPECT_TRUE(Same(px(5, 190), kBackground));    // nothing there
  EXPECT_TRUE(Same(px(15, 127), kBlack));        // the check box's mark, drawn as checked
  EXPECT_TRUE(Same(px(305, 175), RGBColor{0x9F9F, 0xC4C4, 0xF2F2}));  // the default button's face
  EXPECT_TRUE(Same(px(150, 152), kWhite));  // the popup face, between its text and its arrows

  auto log = ScriptedInput::DrawLog(nib.window);
  int controls = 0;
  // The log also holds what the pane's procedure painted, so only the "Control" entries are
  // counted.
  for (auto& rec : log) controls += rec.op == "Control";
  EXPECT_EQ(controls, 8);  // every visible control; the hidden caption is not drawn
}

// Red on top, blue below.
void TwoColours(ControlRef, ControlPartCode) {
  Rect top{0, 0, 10, 20}, bottom{10, 0, 20, 20};
  RGBForeColor(&kRed);
  PaintRect(&top);
  RGBForeColor(&kBlue);
  PaintRect(&bottom);
}

TEST_F(Drawing, PNGImagesAreDrawnUprightIntoTheRectangleTheCallerConverted) {
  // A 20x20 image made by rendering a window.
  char path[] = "/tmp/qdx-image-XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  {
    Window src(20, 20);
    ControlRef pane = nullptr;
    Rect all{0, 0, 20, 20};
    CreateUserPaneControl(src.ref, &all, 0, &pane);
    ControlUserPaneDrawUPP upp = TwoColours;
    SetControlData(pane, 0, kControlUserPaneDrawProcTag, sizeof upp, &upp);
    ASSERT_EQ(ScriptedInput::RenderWindowToPNG(src.ref, path), noErr);
  }
  Window w(200, 100);
  CGrafPtr port = GetWindowPort(w.ref);
  CFStringRef p = CFStringCreateWithCString(nullptr, path, kCFStringEncodingUTF8);
  CFURLRef url = CFURLCreateWithFileSystemPath(nullptr, p, kCFURLPOSIXPathStyle, false);
  CGDataProviderRef provider = CGDataProviderCreateWithURL(url);
  ASSERT_NE(provider, nullptr);
  CGImageRef image = CGImageCreateWithPNGDataProvider(provider, nullptr, true, kCGRenderingIntentDefault);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(CGImageGetWidth(image), 20u);

  // The caller's conversion of a QuickDraw rectangle: flip, invert, map the
  // bottom-left corner, then draw with the origin synchronized to the port.
  Rect qd{40, 100, 80, 140};
  CGContextRef ctx = nullptr;
  ASSERT_EQ(QDBeginCGContext(port, &ctx), noErr);
  Rect pb;
  GetPortBounds(port, &pb);
  CGContextTranslateCTM(ctx, 0, pb.bottom - pb.top);
  CGContextScaleCTM(ctx, 1, -1);
  CGAffineTransform inv = CGAffineTransformInvert(CGContextGetCTM(ctx));
  // In a 100-high port whose context starts unflipped, the corner (100, 80) becomes (100, 20),
  // measured from the bottom. The target then spans 20 to 60 from the bottom, which is rows 40 to
  // 80 from the top.
  CGPoint corner = CGPointApplyAffineTransform(CGPointMake(qd.left, qd.bottom), inv);
  CGRect target = CGRectMake(corner.x, corner.y, qd.right - qd.left, qd.bottom - qd.top);
  SyncCGContextOriginWithPort(ctx, port);
  CGContextDrawImage(ctx, target, image);
  QDEndCGContext(port, &ctx);
  EXPECT_EQ(ctx, nullptr);

  // The halves meet at row 60, so row 45 must be red and row 75 blue. The next two points lie just
  // above and just left of the target and must stay untouched.
  EXPECT_TRUE(Same(w.Pixel(120, 45), kRed));
  EXPECT_TRUE(Same(w.Pixel(120, 75), kBlue));
  EXPECT_TRUE(Same(w.Pixel(120, 35), kBackground));
  EXPECT_TRUE(Same(w.Pixel(95, 60), kBackground));
  auto log = ScriptedInput::DrawLog(w.ref);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].op, "DrawImage");
  EXPECT_TRUE(EqualRect(&log[0].rect, &qd));

  CGImageRelease(image);
  CGDataProviderRelease(provider);
  CFRelease(url);
  CFRelease(p);
  std::remove(path);

  // A file that is no PNG gives no image.
  CGDataProviderRef text = CGDataProviderCreateWithFilename((std::string(QDX_TEST_DIR) + "/CMakeLists.txt").c_str());
  // A provider only supplies bytes, so any readable file gives one and the failure comes when the
  // image is decoded. A missing file already fails at the provider.
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(CGImageCreateWithPNGDataProvider(text, nullptr, true, kCGRenderingIntentDefault), nullptr);
  CGDataProviderRelease(text);
  EXPECT_EQ(CGDataProviderCreateWithFilename("/nonexistent/icon.png"), nullptr);
}

TEST_F(Drawing, MenuWidthFollowsTheWidestItemUnlessFixed) {
  ScriptedInput::SetFixedTextWidth(10);
  MenuRef menu = nullptr;
  CreateNewMenu(0, 0, &menu);
  Str a("Short"), b("Much longer");
  AppendMenuItemTextWithCFString(menu, a, 0, 0, nullptr);
  AppendMenuItemTextWithCFString(menu, b, 0, 0, nullptr);
  // "Much longer" has 11 characters of 10 each, plus 32 that the menu adds around its text.
  EXPECT_EQ(GetMenuWidth(menu), 110 + 32);
  SetMenuWidth(menu, 180);
  EXPECT_EQ(GetMenuWidth(menu), 180);
  DeleteMenuItem(menu, 2);
  // Deleting an item drops the fixed 180 and measures again: "Short" gives 50, plus the same 32.
  EXPECT_EQ(GetMenuWidth(menu), 50 + 32);
  DisposeMenu(menu);
}

}  // namespace

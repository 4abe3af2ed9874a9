// Font attributes, titles, radio buttons, fitting controls to their text,
// and PNG drawing from the bundle's resources.
#include <cstring>

#include "ControlUtils.h"
#include "UiFixture.h"

using namespace uitest;

namespace {

// Gives top, left, bottom, right, the order in which a Rect is initialised, so expected lists can
// be read like the rectangles passed in.
std::vector<int> Edges(const Rect& r) { return {r.top, r.left, r.bottom, r.right}; }

// Uses EXPECT because ASSERT needs a function without a result. If creation fails, the caller gets
// whatever the call left in c, which starts as null.
ControlRef Push(WindowRef w, Rect r, const char* title) {
  ControlRef c = nullptr;
  Str t(title);
  EXPECT_EQ(CreatePushButtonControl(w, &r, t, &c), noErr);
  return c;
}

}  // namespace

class ControlUtilsTest : public UiUtilsTest {};

// Negative arguments mean "not given". Zero is a real value: the second case passes a
// justification of 0 and expects its flag to be set.
TEST_F(ControlUtilsTest, FontInfoKeepsOnlyTheGivenAttributes) {
  HostWindow host;
  ControlRef c = Push(host.window, Rect{10, 10, 30, 110}, "OK");
  ControlFontStyleRec full{};
  full.flags = kControlUseFontMask | kControlUseFaceMask | kControlUseSizeMask | kControlUseJustMask;
  full.font = 3;
  full.size = 18;
  full.style = bold;
  full.just = teCenter;
  struct Case {
    short font, size, face, just;
    SInt16 flags;
  };
  for (const Case& k : {Case{-1, 10, -1, -1, kControlUseSizeMask}, Case{-1, -1, -1, 0, kControlUseJustMask},
                        Case{1, -1, 2, -1, kControlUseFontMask | kControlUseFaceMask}}) {
    // Puts the four attributes back before each case, so that flags left over from the old style
    // would show up.
    SetControlFontStyle(c, &full);
    EXPECT_EQ(ControlUtils::setControlFontInfo(c, k.font, k.size, k.face, k.just), noErr);
    ControlFontStyleRec got{};
    GetControlData(c, 0, kControlFontStyleTag, sizeof got, &got, nullptr);
    // The flags must match exactly. With only size 10 given, the font, face and justification
    // flags set just before must be gone, not merged.
    EXPECT_EQ(got.flags, k.flags);
    if (k.size >= 0) {
      EXPECT_EQ(got.size, k.size);
    }
    if (k.just >= 0) {
      EXPECT_EQ(got.just, k.just);
    }
    if (k.font >= 0) {
      EXPECT_EQ(got.font, k.font);
    }
  }
  EXPECT_EQ(ControlUtils::setControlFontInfo(nullptr, 0, 0, 0, 0), paramErr);
}

TEST_F(ControlUtilsTest, TitlesGoToStaticTextAsTextAndToButtonsAsTitle) {
  HostWindow host;
  ControlRef button = Push(host.window, Rect{10, 10, 30, 110}, "Old");
  ControlRef label = nullptr;
  Rect r{40, 10, 60, 200};
  ASSERT_EQ(CreateStaticTextControl(host.window, &r, CFSTR("old"), nullptr, &label), noErr);
  ControlUtils::SetControlTitle(button, "Configure");
  ControlUtils::SetControlTitle(label, CFSTR("Printer address:"));
  EXPECT_EQ(Title(button), "Configure");
  EXPECT_EQ(StaticText(label), "Printer address:");
  // A null title leaves the old text in place. The casts select the C string form and the CFString
  // form in turn.
  ControlUtils::SetControlTitle(label, static_cast<const char*>(nullptr));
  ControlUtils::SetControlTitle(label, static_cast<CFStringRef>(nullptr));
  EXPECT_EQ(StaticText(label), "Printer address:");
}

TEST_F(ControlUtilsTest, RadioButtonsOfAGroupByIndex) {
  HostWindow host;
  ControlRef group = nullptr;
  Rect g{10, 10, 80, 200};
  ASSERT_EQ(CreateRadioGroupControl(host.window, &g, &group), noErr);
  ControlRef buttons[3] = {};
  for (int i = 0; i < 3; ++i) {
    // Each button sits 20 below the last: the second spans 30 to 50.
    Rect r{SInt16(10 + 20 * i), 10, SInt16(30 + 20 * i), 200};
    ASSERT_EQ(CreateRadioButtonControl(host.window, &r, CFSTR("r"), 0, true, &buttons[i]), noErr);
    // The calls below find a button through its group by an index that starts at 1, so the buttons
    // must be embedded. Index 2 is buttons[1].
    EmbedControl(buttons[i], group);
  }
  ControlUtils::SetRadioButtonText(group, 2, "Grayscale");
  EXPECT_EQ(Title(buttons[1]), "Grayscale");
  ControlUtils::HideRadioButton(group, 3);
  EXPECT_FALSE(IsControlVisible(buttons[2]));
  ControlUtils::ShowRadioButton(group, 3);
  EXPECT_TRUE(IsControlVisible(buttons[2]));
  // Buttons that are not there are ignored.
  ControlUtils::SetRadioButtonText(group, 4, "x");
  // With three buttons, 0 and 4 lie just outside the valid indexes on either side.
  ControlUtils::HideRadioButton(group, 0);
  ControlUtils::SetRadioButtonText(nullptr, 1, "x");
}

TEST_F(ControlUtilsTest, PushButtonsGrowToTheirTitle) {
  // Ten units for each character make the expected edges independent of the fonts installed.
  ScriptedInput::SetFixedTextWidth(10);
  HostWindow host;
  struct Case {
    int width;
    int titleChars;
    bool growRight;
    std::vector<int> edges;
  };
  // A button needs its text width plus 28, so ten characters need 128. A narrower button becomes
  // 28 wider than that, 156; one of 150 already exceeds 128 and keeps its width, although 156
  // would be more.
  const Case cases[] = {
      {100, 10, true, {10, 100, 30, 256}},   // needed 128: min(128, 200) + 28
      {100, 30, true, {10, 100, 30, 328}},   // capped at 200 + 28
      {150, 10, true, {10, 100, 30, 250}},   // wide enough already
      {100, 10, false, {10, 44, 30, 200}},   // right edge kept, 156 wide
      {100, 30, false, {10, -156, 30, 200}}  // no cap growing left: 356
  };
  for (const Case& c : cases) {
    ControlRef b = Push(host.window, Rect{10, 100, 30, SInt16(100 + c.width)}, std::string(c.titleChars, 'W').c_str());
    // The last argument picks the edge that moves. Growing right keeps the left edge at 100;
    // growing left keeps the right edge, so 156 wide from 200 gives a left edge of 44.
    ControlUtils::SizeControl(b, host.window, c.growRight);
    EXPECT_EQ(Edges(Bounds(b)), c.edges) << c.width << " " << c.titleChars << " " << c.growRight;
  }
}

TEST_F(ControlUtilsTest, CheckBoxesAndTextsTakeTheirMeasuredWidth) {
  ScriptedInput::SetFixedTextWidth(10);
  HostWindow host;
  // One width is below the 90 needed and one above it, so the box has to grow in one case and
  // shrink in the other, unlike a push button, which does not shrink.
  for (int width : {40, 300}) {
    for (bool right : {true, false}) {
      ControlRef box = nullptr;
      Rect r{10, 100, 30, SInt16(100 + width)};
      ASSERT_EQ(CreateCheckBoxControl(host.window, &r, CFSTR("Two-way"), 0, true, &box), noErr);
      ControlUtils::SizeControl(box, host.window, right);
      Rect b = Bounds(box);
      EXPECT_EQ(b.right - b.left, 90);  // 7 characters + 20
      // Checks the edge that must stay. Growing left from a width of 40 keeps the right edge at
      // 140, which puts the left edge at 50.
      EXPECT_EQ(right ? b.left : b.right, right ? 100 : 100 + width);
    }
  }
  ControlRef label = nullptr;
  Rect r{40, 50, 60, 400};
  ASSERT_EQ(CreateStaticTextControl(host.window, &r, CFSTR("Address:"), nullptr, &label), noErr);
  // Static text keeps its left edge even when asked to grow left: it shrinks from 350 wide to 108,
  // from 50 to 158.
  ControlUtils::SizeControl(label, host.window, false);
  EXPECT_EQ(Edges(Bounds(label)), (std::vector<int>{40, 50, 60, 158}));  // 80 + 28
}

TEST_F(ControlUtilsTest, TextOfSize11IsMeasuredInTheSmallSystemFont) {
  HostWindow host;
  const char* text = "Printer address and more words";
  Str s(text);
  Point small{0, 0}, normal{0, 0};
  SInt16 baseline = 0;
  GetThemeTextDimensions(s, kThemeSmallSystemFont, kThemeStateActive, false, &small, &baseline);
  GetThemeTextDimensions(s, kThemeSystemFont, kThemeStateActive, false, &normal, &baseline);
  // If both fonts gave the same width, the checks below could not tell which one was used.
  ASSERT_NE(small.h, normal.h);
  for (short size : {11, 13}) {
    ControlRef label = nullptr;
    Rect r{10, 10, 30, 20};
    ControlFontStyleRec style{};
    style.flags = kControlUseSizeMask;
    style.size = size;
    ASSERT_EQ(CreateStaticTextControl(host.window, &r, s, &style, &label), noErr);
    ControlUtils::SizeControl(label, host.window, true);
    // Measured from the unchanged left edge of 10, with the same margin of 28 as in the
    // fixed-width cases.
    EXPECT_EQ(Bounds(label).right, 10 + (size == 11 ? small.h : normal.h) + 28) << size;
  }
}

TEST_F(ControlUtilsTest, PopupsTakeTheirMenuWidthPlus24UpTo190) {
  HostWindow host;
  struct Case {
    int menuWidth, controlWidth, expected;
  };
  // A menu of 180 would give 204 and is capped at 190. A menu of 100 makes a control of 150 shrink
  // to 124. A control exactly as wide as its menu stays at 120 instead of becoming 144.
  for (const Case& c : {Case{180, 100, 190}, Case{100, 150, 124}, Case{120, 120, 120}}) {
    ControlRef popup = nullptr;
    Rect r{10, 10, 30, SInt16(10 + c.controlWidth)};
    ASSERT_EQ(CreatePopupButtonControl(host.window, &r, CFSTR(""), -12345, false, 0, 0, 0, &popup), noErr);
    MenuRef menu = GetControlPopupMenuHandle(popup);
    ASSERT_NE(menu, nullptr);
    AppendMenuItemTextWithCFString(menu, CFSTR("Choice"), 0, 0, nullptr);
    // Set outright, so that the case's number decides and not the width of the item's text.
    SetMenuWidth(menu, SInt16(c.menuWidth));
    ControlUtils::SizeControl(popup, host.window, false);
    Rect b = Bounds(popup);
    EXPECT_EQ(b.right - b.left, c.expected) << c.menuWidth;
    EXPECT_EQ(b.left, 10);
  }
}

TEST_F(ControlUtilsTest, ResourceFolderIsCutAtTheBundlesOwnContents) {
  char buffer[1024];
  ControlUtils::GetResourceURL(buffer, sizeof buffer);
  // The bundle sits below a folder named "MacOS": that one must not count.
  EXPECT_EQ(std::string(buffer), TestBundle::Get().resources());

  // A buffer too small gets the empty string and nothing past its end.
  char small[24];
  std::memset(small, 'x', sizeof small);
  ControlUtils::GetResourceURL(small, 16);
  EXPECT_EQ(small[0], '\0');
  for (size_t i = 16; i < sizeof small; ++i) EXPECT_EQ(small[i], 'x');

  // With no bundle there is no folder to report, and the caller's buffer must become an empty
  // string instead of keeping the earlier path.
  PDEBundle::InitBundle(nullptr);
  ControlUtils::GetResourceURL(buffer, sizeof buffer);
  EXPECT_EQ(buffer[0], '\0');
}

TEST_F(ControlUtilsTest, QuickDrawRectanglesMapToFlippedCoreGraphicsSpace) {
  HostWindow host(Rect{100, 100, 400, 700});  // 300 high
  CGrafPtr port = GetWindowPort(host.window);
  CGContextRef context = nullptr;
  ASSERT_EQ(QDBeginCGContext(port, &context), noErr);
  Rect r{20, 30, 60, 130};
  // QuickDraw counts down from the top, Core Graphics up from the bottom. The rectangle's bottom
  // at 60 in a window 300 high becomes y = 300 - 60 = 240; its size stays 100 by 40.
  CGRect cg = ControlUtils::ConvertQDRectToCGRect(port, context, &r);
  // Each begun context has to be ended on the same port. The converted rectangle is a plain value
  // and remains usable afterwards.
  QDEndCGContext(port, &context);
  EXPECT_DOUBLE_EQ(cg.origin.x, 30);
  EXPECT_DOUBLE_EQ(cg.origin.y, 240);
  EXPECT_DOUBLE_EQ(cg.size.width, 100);
  EXPECT_DOUBLE_EQ(cg.size.height, 40);
}

TEST_F(ControlUtilsTest, PNGFilesAreDrawnIntoTheControlsBounds) {
  HostWindow host(Rect{100, 100, 300, 400});
  ControlRef well = nullptr;
  Rect r{20, 40, 52, 72};
  ASSERT_EQ(CreateUserPaneControl(host.window, &r, 0, &well), noErr);
  ScriptedInput::RenderWindowToPNG(host.window, "/dev/null");
  RGBColor before{};
  // The point at 50 across and 30 down lies inside the well, so it would change if a bad file were
  // drawn.
  ASSERT_TRUE(ScriptedInput::GetWindowPixel(host.window, 50, 30, &before));

  // Missing and broken files draw nothing.
  ScriptedInput::ClearDrawLog(host.window);
  for (const char* name : {"missing.png", "not-a-png.png"}) ControlUtils::DrawPNG(GetWindowPort(host.window), well, name);
  EXPECT_TRUE(ScriptedInput::DrawLog(host.window).empty());
  RGBColor same{};
  ScriptedInput::GetWindowPixel(host.window, 50, 30, &same);
  EXPECT_EQ(same.red, before.red);

  // Four coloured quadrants: a picture drawn upside down or mirrored puts
  // another colour at every quadrant's centre.
  ControlUtils::DrawPNG(GetWindowPort(host.window), well, "quadrants.png");
  enum Colour { kRedish, kGreenish, kBlueish, kYellowish, kNone };
  auto colourOf = [](const RGBColor& c) {
    // A channel counts as on above 0xE000 and off below 0x2000, which leaves room for small shifts
    // in colour. A value in between gives kNone, and so does white, with its three channels on.
    bool r = c.red > 0xE000, g = c.green > 0xE000, b = c.blue > 0xE000;
    bool r0 = c.red < 0x2000, g0 = c.green < 0x2000, b0 = c.blue < 0x2000;
    if (r && g0 && b0) return kRedish;
    if (r0 && g && b0) return kGreenish;
    if (r0 && g0 && b) return kBlueish;
    if (r && g && b0) return kYellowish;
    return kNone;
  };
  // The first four points are quadrant centres, such as 40 + 8 and 20 + 8. The next two lie near
  // opposite corners and show that the picture fills the well. The last three lie left of, below
  // and right of it.
  struct Pixel {
    int h, v;
    Colour colour;
  };
  // The well is 32 pixels square at (40, 20); each quadrant 16 pixels.
  for (const Pixel& p : {Pixel{48, 28, kRedish}, Pixel{64, 28, kGreenish}, Pixel{48, 44, kBlueish},
                         Pixel{64, 44, kYellowish}, Pixel{42, 22, kRedish}, Pixel{68, 48, kYellowish},
                         Pixel{38, 36, kNone}, Pixel{56, 54, kNone}, Pixel{74, 21, kNone}}) {
    RGBColor c{};
    ASSERT_TRUE(ScriptedInput::GetWindowPixel(host.window, p.h, p.v, &c));
    EXPECT_EQ(colourOf(c), p.colour) << p.h << "," << p.v;
  }
  // Outside the well the window is as it was.
  RGBColor outside{};
  ASSERT_TRUE(ScriptedInput::GetWindowPixel(host.window, 56, 54, &outside));
  EXPECT_EQ(outside.red, before.red);
}

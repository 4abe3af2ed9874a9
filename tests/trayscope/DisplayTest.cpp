// The status display: its computations, and what it draws for one query's
// results (geometry and colours from the drawing log, and pixels of the pane).
#include <climits>
#include <cstring>

#include "PrinterInfo.h"
#include "TrayscopeFixture.h"

using namespace traytest;
using ScriptedInput::DrawRecord;

namespace {

// The level is not a plain percentage. Negative inputs carry meanings of their own and are
// answered before any division, so the table pairs each special value with an ordinary partner.
TEST(StatusComputations, TonerLevelsFollowTheServersSpecialValues) {
  struct Case {
    int current, max, level;
  };
  // A current of -2 comes back as -2, -3 becomes 5 and -1 becomes 100. A maximum of 0 gives -2
  // instead of dividing by zero. Ordinary values give a whole percentage, 1 of 3 being 33, and are
  // not capped: 150 of 100 stays 150, which the drawing has to cope with.
  const Case cases[] = {{0, 100, 0},  {-2, 100, -2}, {-3, 100, 5},  {1, -2, 25},   {50, -2, 100},  {50, -3, 5},
                        {50, 0, -2},  {50, 200, 25}, {1, 3, 33},    {-1, 100, 100}, {50, -1, 100}, {150, 100, 150},
                        {100, 100, 100}};
  for (const Case& c : cases) EXPECT_EQ(GetTonerLevel(c.current, c.max), c.level) << c.current << " of " << c.max;
}

TEST(StatusComputations, TrayLevelsArePercentagesRoundedHalfAwayFromZero) {
  struct Case {
    int current, max, level;
  };
  // 1 of 8 is 12.5 and rounds up to 13. Unlike toner, trays are held to 0 through 100: 600 of 500
  // gives 100, and a negative current or a maximum of zero or below gives 0 with no special value
  // passed on.
  const Case cases[] = {{3, 4, 75}, {1, 8, 13}, {5, 0, 0}, {-1, 100, 0}, {5, -2, 0}, {600, 500, 100}, {0, 500, 0}};
  for (const Case& c : cases) EXPECT_EQ(GetTrayLevel(c.current, c.max), c.level) << c.current << " of " << c.max;
}

TEST(StatusComputations, ColorantValuesGiveLettersAndColours) {
  // A plain TEST has no fixture SetUp to choose the bundle, so it is chosen here before localized
  // names are asked for.
  PDEBundle::InitBundle(TrayscopeBundle::Get().ref());
  struct Case {
    const char* value;
    const char* letter;
    int color;
  };
  // The match is exact, case included: "attr_vpmcv6" and the readable name "Cyan" both fall
  // outside the table. They give the letter "N/F" and the colour -1, which is none of the classic
  // colour constants.
  const Case cases[] = {{"ATTR_VPMCV3", "R", redColor},  {"ATTR_VPMCV4", "G", greenColor},
                        {"ATTR_VPMCV5", "B", blueColor}, {"ATTR_VPMCV6", "C", cyanColor},
                        {"ATTR_VPMCV7", "M", magentaColor}, {"ATTR_VPMCV8", "Y", yellowColor},
                        {"ATTR_VPMCV9", "K", blackColor},   {"Cyan", "N/F", -1},
                        {"attr_vpmcv6", "N/F", -1}};
  for (const Case& c : cases) {
    Str value(c.value);
    EXPECT_EQ(Text(GetLocalizedColorName(value)), c.letter) << c.value;
    EXPECT_EQ(GetColorIntensity(value), c.color) << c.value;
  }
  // A null value takes the same way out as an unknown one, so callers may pass a missing colorant.
  EXPECT_EQ(Text(GetLocalizedColorName(nullptr)), "N/F");
  EXPECT_EQ(GetColorIntensity(nullptr), -1);
}

// Both heights are the level's share of the bar, cut down to a whole pixel: 10% of 75 is 7.5 and
// gives 7, and 50% of 17 is 8.5 and gives 8. Levels below zero give 0 and those above 100 give the
// full height, so the special value -2 and an uncapped 150% can be passed in as they are.
TEST(StatusComputations, FillsStayInsideTheirBars) {
  struct Case {
    int level, toner, tray;
  };
  // Tray rows 17 high; toner bars hold at most 75.
  const Case cases[] = {{0, 0, 0}, {-2, 0, 0}, {10, 7, 1}, {50, 37, 8}, {100, 75, 17}, {150, 75, 17}, {1000, 75, 17}};
  for (const Case& c : cases) {
    EXPECT_EQ(TonerFillHeight(c.level), c.toner) << c.level;
    EXPECT_EQ(TrayFillHeight(c.level, 17), c.tray) << c.level;
  }
}

// The switch lies between seven and eight trays. Row height plus gap is the distance from one row
// to the next: seven rows at 27 take 189 pixels, and ten at 22 take 220 where 27 would need 270.
// The tighter layout also has shorter tabs and starts 6 pixels higher.
TEST(StatusComputations, RowsTightenForMoreThanSevenTrays) {
  for (int count : {0, 1, 7}) {
    TrayRowLayout l = TrayRowLayoutFor(count);
    EXPECT_EQ(l.rowHeight + l.gap, 27) << count;
    EXPECT_EQ(l.tabHeight, 15);
    EXPECT_EQ(l.areaRaise, 0);
  }
  for (int count : {8, 10}) {
    TrayRowLayout l = TrayRowLayoutFor(count);
    EXPECT_EQ(l.rowHeight + l.gap, 22) << count;
    EXPECT_EQ(l.tabHeight, 12);
    EXPECT_EQ(l.areaRaise, 6);
  }
}

TEST(StatusComputations, ShrinkRectTakesOnePixelFromEachSide) {
  // A Rect lists top, left, bottom, right, so the first number is a vertical one. The rectangles
  // built further down use the same order.
  Rect r{10, 20, 30, 40};
  ShrinkRect(&r);
  EXPECT_TRUE(r.top == 11 && r.left == 21 && r.bottom == 29 && r.right == 39);
}

std::vector<DrawRecord> Records(WindowRef window, const std::string& op, const Rect& within) {
  std::vector<DrawRecord> out;
  // A record counts when its rectangle lies wholly inside the given one, shared edges allowed. Log
  // order is kept, and the tests rely on it when they find a bar's background and fill by index.
  for (const DrawRecord& r : ScriptedInput::DrawLog(window))
    if (r.op == op && r.rect.top >= within.top && r.rect.left >= within.left && r.rect.bottom <= within.bottom &&
        r.rect.right <= within.right)
      out.push_back(r);
  return out;
}

bool Equal(const Rect& a, const Rect& b) {
  return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

// The platform's classic red, as the low levels are painted.
RGBColor Red() { return Classic(redColor); }
// The inside of a bar behind its fill, and also the stripes across a tray's fill. Toner bars at
// 10% or less have red there instead; tray bars stay grey and show a low level on their tab.
constexpr RGBColor kLightGrey{0xC000, 0xC000, 0xC000};
// The fill of a tray bar. It differs from the 0xFFFF white of the tab numbers.
constexpr RGBColor kNearWhite{0xFF00, 0xFF00, 0xFF00};

// Googletest builds a new fixture object for each test, so the window starts with its controls
// where the interface file put them. That matters because drawing moves some of them. Status
// objects made inside a test are destroyed before this window.
class DisplayTest : public TrayscopeTest {
 protected:
  // A status object on the interface window after one query of a server
  // serving this device, drawn once with the drawing log cleared before.
  std::unique_ptr<UI_PrinterInfo> Query(const TestDevice& device, bool hideToner = false, bool binPaper = false) {
    return QueryDrawn(win.window, device, hideToner, binPaper);
  }

  Rect TonerArea() const { return Bounds(win.Control(FourCC("TonR"), 1000)); }
  Rect TrayArea() const {
    Rect r = Bounds(win.Control(FourCC("TraY"), 1000));
    r.top = SInt16(r.top - 12);  // rows of more than seven trays start above the graphic
    r.bottom = SInt16(r.bottom + 12);
    r.right = SInt16(r.right + 60);
    return r;
  }

  StatusWindow win;
};

TEST_F(DisplayTest, TonerBarsStandTwentyFivePixelsApartOnOneBottomWithLowLevelsInRed) {
  TestDevice device;
  // A device entry gives the maximum before the current level, the reverse of GetTonerLevel's
  // arguments. The levels 10 and 11 sit on either side of the limit for red.
  device.colorants = {{"ATTR_VPMCV6", 100, 10}, {"ATTR_VPMCV7", 100, 11}, {"ATTR_VPMCV8", 100, 60}};
  auto info = Query(device);
  ASSERT_EQ(info->TonerCount(), 3);
  Rect area = TonerArea();
  // One frame is drawn per bar, so the number of frames is the number of bars.
  auto frames = Records(win.window, "FrameRect", area);
  ASSERT_EQ(frames.size(), 3u);
  for (size_t i = 0; i < frames.size(); ++i) {
    const Rect& bar = frames[i].rect;
    EXPECT_EQ(bar.left, area.left + 2 + 25 * int(i));
    EXPECT_EQ(bar.right - bar.left, 15);
    EXPECT_EQ(bar.bottom, area.bottom - 5);
    EXPECT_EQ(bar.bottom - bar.top, 78);
  }
  // Each bar: its inner rectangle, then the fill of the level.
  auto paints = Records(win.window, "PaintRect", area);
  ASSERT_EQ(paints.size(), 6u);
  struct Expect {
    RGBColor background;
    int fill;
  };
  // The fills are 75 times the level, cut to a whole number: 7.5 to 7, 8.25 to 8, and 45.
  const Expect expected[] = {{Red(), 7}, {kLightGrey, 8}, {kLightGrey, 45}};
  for (size_t i = 0; i < 3; ++i) {
    Rect inner = frames[i].rect;
    ShrinkRect(&inner);
    EXPECT_TRUE(Equal(paints[2 * i].rect, inner)) << i;
    EXPECT_TRUE(SameColor(paints[2 * i].color, expected[i].background)) << i;
    // The fill's top is measured from the inner bottom, but its lower edge stops one pixel above
    // it, so a fill height of 7 paints 6 rows. The sides are also one pixel further in, leaving a
    // rim of background.
    Rect fill{SInt16(inner.bottom - expected[i].fill), SInt16(inner.left + 1), SInt16(inner.bottom - 1),
              SInt16(inner.right - 1)};
    EXPECT_TRUE(Equal(paints[2 * i + 1].rect, fill)) << i;
  }
  // Labels: percentage in red at 10 or less, the letter of the colorant.
  const char* percents[] = {"10%", "11%", "60%"};
  const char* names[] = {"C", "M", "Y"};
  for (int i = 0; i < 3; ++i) {
    // Percentage labels are numbered from 200 and colorant letters from 500, both in bar order.
    ControlRef percent = win.Control(0, 200 + i);
    EXPECT_EQ(StaticText(percent), percents[i]);
    EXPECT_EQ(StaticText(win.Control(0, 500 + i)), names[i]);
    EXPECT_TRUE(IsControlVisible(percent));
    // The colour in a font style counts only when its flag is set, so both are checked.
    bool red = (FontOf(percent).flags & kControlUseForeColorMask) && FontOf(percent).foreColor.red == 0xFF00;
    EXPECT_EQ(red, i == 0) << i;
    EXPECT_EQ(FontOf(percent).font, kControlFontSmallSystemFont);
  }
  // The label after the last bar in use must be hidden.
  EXPECT_FALSE(IsControlVisible(win.Control(0, 203)));
}

TEST_F(DisplayTest, TonerAboveOneHundredFillsToTheBarTopAndTurnsPercentagesMini) {
  TestDevice device;
  // The three kinds of odd input: a level over 100, the unknown value -2, and a colorant outside
  // the table. The order fixes the paint indexes below: records 0 and 1 belong to the first bar, 2
  // to the second, 3 and 4 to the third.
  device.colorants = {{"ATTR_VPMCV9", 100, 150}, {"ATTR_VPMCV6", 100, -2}, {"Cyan", 100, 40}};
  auto info = Query(device);
  Rect area = TonerArea();
  auto frames = Records(win.window, "FrameRect", area);
  auto paints = Records(win.window, "PaintRect", area);
  ASSERT_EQ(frames.size(), 3u);
  // 150 of 100: the fill stops just inside the bar's top.
  Rect inner = frames[0].rect;
  ShrinkRect(&inner);
  ASSERT_GE(paints.size(), 2u);
  // The inside of the bar is 76 high and the fill is capped at 75, which leaves one row of
  // background. The label is not capped and still says 150%.
  EXPECT_EQ(paints[1].rect.top, inner.top + 1);
  EXPECT_GT(paints[1].rect.top, frames[0].rect.top);
  EXPECT_EQ(StaticText(win.Control(0, 200)), "150%");
  // -2, unknown: red background, no fill, "???".
  ASSERT_GE(paints.size(), 3u);
  EXPECT_TRUE(SameColor(paints[2].color, Red()));
  EXPECT_EQ(StaticText(win.Control(0, 201)), "???");
  // A colorant value outside the table: "N/F", still a fill.
  EXPECT_EQ(StaticText(win.Control(0, 502)), "N/F");
  // Three backgrounds and two fills, since the unknown level has none.
  EXPECT_EQ(paints.size(), 5u);
  // A single level above 100 changes the font of all three labels, not just its own.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(FontOf(win.Control(0, 200 + i)).font, kControlFontMiniSystemFont) << i;
}

TEST_F(DisplayTest, MoreThanSevenColorantsKeepTheFirstSeven) {
  TestDevice device;
  // Nine colorants at 5%, 15% and so on up to 85%. The last two repeat the values of the first
  // two, so a wrong choice of seven would show in the levels.
  for (int i = 0; i < 9; ++i) device.colorants.push_back({"ATTR_VPMCV" + std::to_string(3 + i % 7), 100, 10 * i + 5});
  auto info = Query(device);
  EXPECT_EQ(info->TonerCount(), 7);
  EXPECT_EQ(Records(win.window, "FrameRect", TonerArea()).size(), 7u);
  EXPECT_EQ(StaticText(win.Control(0, 206)), "65%");
  // The length 0 means no limit. The strings belong to the caller, who releases them whatever
  // PrepareSummary returns.
  CFMutableStringRef title = CFStringCreateMutable(nullptr, 0), value = CFStringCreateMutable(nullptr, 0);
  EXPECT_TRUE(info->PrepareSummary(title, value, 0));
  EXPECT_EQ(Text(value), "R 5%, G 15%, B 25%, C 35%, M 45%, Y 55%, K 65%");
  CFRelease(title);
  CFRelease(value);
}

TEST_F(DisplayTest, TrayRowsTabsAndLabelsFollowTheTrayCount) {
  struct Case {
    int trays, pitch, firstTabBelowArea, labelShift0;
  };
  // Up to seven rows 27 apart; more are 22 apart, start 6 higher and their
  // labels move up by 15, 20, 25 ...
  const Case cases[] = {{3, 27, 5, 0}, {7, 27, 5, 0}, {8, 22, -1, 15}, {10, 22, -1, 15}};
  for (const Case& c : cases) {
    // Each case needs its own window, because the labels are moved from their starting places and
    // a used window would begin already shifted.
    StatusWindow fresh;
    TestDevice device;
    // The second tray has 9% to give one row with a red tab and no visible fill among ordinary
    // ones.
    for (int i = 0; i < c.trays; ++i) device.trays.push_back({"T" + std::to_string(i + 1), 100, i == 1 ? 9 : 60});
    Serve(MakeDescription({device}));
    UI_PrinterInfo info(fresh.window, false, false, nullptr);
    std::vector<SInt16> nibTops;
    // The label positions must be read before UpdateUI moves them, since the shifts below are
    // measured from here.
    for (int i = 0; i < 10; ++i) nibTops.push_back(Bounds(fresh.Control(0, 130 + i)).top);
    info.Initialize();
    info.SetServerAddress("127.0.0.1");
    ASSERT_TRUE(info.QueryLodestar(info.GetServerAddress(), &info));
    ScriptedInput::ClearDrawLog(fresh.window);
    info.UpdateUI();
    Rect graphic = Bounds(fresh.Control(FourCC("TraY"), 1000));
    Rect area = graphic;
    // Records drops rectangles that stick out, so the area is widened: with eight or more trays
    // the first tab starts one pixel above the graphic, 5 less the raise of 6.
    area.top = SInt16(area.top - 12);
    area.right = SInt16(area.right + 60);
    area.bottom = SInt16(area.bottom + 12);
    // Paints per row: tab, bar inside, fill (none for a fill too low to show).
    auto paints = Records(fresh.window, "PaintRect", area);
    // In a row 17 high, 9% is 1.53, cut to 1, and a fill of height 1 leaves nothing to paint once
    // its bottom edge is taken in. Three trays thus give 8 paints, not 9.
    ASSERT_EQ(paints.size(), size_t(3 * c.trays - (c.trays > 1 ? 1 : 0))) << c.trays;
    // Records 3 and 4 are the second row's tab and bar. A copy of 4 goes in at index 5 to stand
    // for the absent fill, so that row i starts at 3 * i again; its colour is not checked.
    DrawRecord noFill = paints[4];
    paints.insert(paints.begin() + 5, noFill);
    for (int i = 0; i < c.trays; ++i) {
      const Rect& tab = paints[size_t(3 * i)].rect;
      EXPECT_EQ(tab.top, graphic.top + c.firstTabBelowArea + c.pitch * i) << c.trays << " row " << i;
      EXPECT_EQ(tab.right - tab.left, 105);
      EXPECT_EQ(tab.left, graphic.left + 2);
      EXPECT_TRUE(SameColor(paints[size_t(3 * i)].color, i == 1 ? Red() : RGBColor{0, 0, 0})) << i;
      if (i != 1) {
        EXPECT_TRUE(SameColor(paints[size_t(3 * i + 2)].color, kNearWhite));
      }
      ControlRef name = fresh.Control(0, 130 + i);
      // Rows 22 apart fall 5 pixels further behind the 27 of the interface file with each row,
      // hence 5 * i on top of the first row's 15. The third row's labels move up by 25.
      int shift = c.trays > 7 ? 5 * i + 15 : 0;
      EXPECT_EQ(Bounds(name).top, nibTops[size_t(i)] - shift) << c.trays << " row " << i;
      EXPECT_EQ(Bounds(fresh.Control(0, 150 + i)).top, nibTops[size_t(i)] - shift);
      EXPECT_EQ(StaticText(name), "T" + std::to_string(i + 1) + " (LETTER)");
      // Levels below 10 get a leading space so that the numbers line up.
      EXPECT_EQ(StaticText(fresh.Control(0, 150 + i)), i == 1 ? " 9%" : "60%");
      EXPECT_TRUE(IsControlVisible(name));
    }
    if (c.trays < 10) {
      EXPECT_FALSE(IsControlVisible(fresh.Control(0, 130 + c.trays)));
    }
    // Tab numbers in white: the tenth reads "1" then "0", six pixels apart.
    std::vector<DrawRecord> digits;
    for (const DrawRecord& r : ScriptedInput::DrawLog(fresh.window))
      if (r.op == "DrawText") digits.push_back(r);
    // Each digit is drawn by itself, so ten trays give nine single digits and two more for the
    // tenth.
    ASSERT_EQ(digits.size(), size_t(c.trays == 10 ? 11 : c.trays));
    EXPECT_EQ(digits[0].text, "1");
    EXPECT_TRUE(SameColor(digits[0].color, RGBColor{0xFFFF, 0xFFFF, 0xFFFF}));
    if (c.trays == 10) {
      EXPECT_EQ(digits[9].text, "1");
      EXPECT_EQ(digits[10].text, "0");
      EXPECT_EQ(digits[10].points[0].h - digits[9].points[0].h, 6);
    }
  }
}

TEST_F(DisplayTest, BinPaperLevelSaysWhetherATrayHoldsPaperAndShiftsTheGraphicOnce) {
  TestDevice device;
  // 5 of 500 is 1%.
  device.trays = {{"TRAY1", 500, 0}, {"TRAY2", 500, 5}};
  StatusWindow& w = win;
  // Both positions have to be read before Query, whose one drawing already makes the shift.
  Rect before = Bounds(w.Control(FourCC("TraY"), 1000));
  Rect nameBefore = Bounds(w.Control(0, 130));
  auto info = Query(device, false, true);
  // A level of 0 reads as empty, and even 1% counts as loaded.
  EXPECT_EQ(StaticText(w.Control(0, 150)), "Tray Empty");
  EXPECT_EQ(StaticText(w.Control(0, 151)), "Paper Loaded");
  Rect after = Bounds(w.Control(FourCC("TraY"), 1000));
  EXPECT_EQ(after.left, before.left + 53);
  EXPECT_EQ(Bounds(w.Control(0, 130)).left, nameBefore.left + 53);
  // The name label gives up width on its left and keeps its right edge, so it narrows by 53
  // pixels.
  EXPECT_EQ(Bounds(w.Control(0, 130)).right, nameBefore.right);
  // Another drawing on the same object must not add a further 53, or the graphic would creep right
  // with each refresh.
  info->UpdateUI();
  EXPECT_EQ(Bounds(w.Control(FourCC("TraY"), 1000)).left, before.left + 53);
  EXPECT_EQ(Bounds(w.Control(0, 130)).left, nameBefore.left + 53);
}

TEST_F(DisplayTest, HiddenTonerShowsTheNoteCentredAndNoBars) {
  TestDevice device;
  device.colorants = {{"ATTR_VPMCV6", 100, 50}};
  auto info = Query(device, true, false);
  EXPECT_TRUE(Records(win.window, "FrameRect", TonerArea()).empty());
  ControlRef note = win.Control(FourCC("StaT"), 1004);
  EXPECT_TRUE(IsControlVisible(note));
  Rect area = TonerArea(), b = Bounds(note);
  // The centring starts from the two-pixel inset where the first bar would stand, not from the
  // control's own edge, and the halving drops an odd pixel.
  int areaLeft = area.left + 2, areaWidth = area.right - areaLeft;
  EXPECT_EQ(b.left, areaLeft + (areaWidth - (b.right - b.left)) / 2);
  EXPECT_EQ(b.top, area.top);
  EXPECT_FALSE(IsControlVisible(win.Control(0, 200)));
  // The summary still lists the toners.
  CFMutableStringRef title = CFStringCreateMutable(nullptr, 0), value = CFStringCreateMutable(nullptr, 0);
  EXPECT_TRUE(info->PrepareSummary(title, value, 0));
  EXPECT_EQ(Text(title), "Toner Levels");
  EXPECT_EQ(Text(value), "C 50%");
  CFRelease(title);
  CFRelease(value);
}

TEST_F(DisplayTest, StatusLineAndIconFollowTheConnectionAndTheAlert) {
  ControlRef line = win.Control(FourCC("StaT"), 1002);
  // The icons' signature "Stat" and the text's "StaT" differ in case alone and are different
  // codes. Icon 3 shows a connection without alert, 0 an alert and 1 a server not reached.
  auto iconShown = [&](int n) { return IsControlVisible(win.Control(FourCC("Stat"), n)); };

  TestDevice quiet;
  quiet.status = "Printing page 3";
  auto info = Query(quiet);
  EXPECT_EQ(StaticText(line), "Printing page 3");
  EXPECT_TRUE(iconShown(3));
  EXPECT_FALSE(iconShown(0) || iconShown(1) || iconShown(2));
  EXPECT_FALSE(FontOf(line).flags & kControlUseForeColorMask);

  TestDevice alarmed;
  alarmed.alert = "Tray 3 is empty";
  Serve(MakeDescription({alarmed}));
  // The same object is used for the next query. Initialize begins the refresh and hides the icons;
  // UpdateUI then shows the one that fits the result.
  info->Initialize();
  // While refreshing no icon shows.
  EXPECT_FALSE(iconShown(0) || iconShown(1) || iconShown(2) || iconShown(3));
  ASSERT_TRUE(info->QueryLodestar(info->GetServerAddress(), info.get()));
  info->UpdateUI();
  EXPECT_EQ(StaticText(line), "Tray 3 is empty");
  EXPECT_TRUE(iconShown(0));
  EXPECT_TRUE(FontOf(line).flags & kControlUseForeColorMask);
  EXPECT_EQ(FontOf(line).foreColor.red, 0xFF00);

  // Not reached: the grey icon, and the line keeps the last text it had.
  server->Stop();
  info->Initialize();
  EXPECT_FALSE(info->QueryLodestar(info->GetServerAddress(), info.get()));
  // A failed query still needs UpdateUI, which is what brings up the icon for a server not
  // reached.
  info->UpdateUI();
  EXPECT_TRUE(iconShown(1));
  EXPECT_FALSE(info->IsConnected());
  EXPECT_EQ(StaticText(line), "Tray 3 is empty");
}

TEST_F(DisplayTest, DrawnPaneShowsBarsTabsAndFillsAtKnownPixels) {
  TestDevice device;
  device.trays = {{"TRAY1", 100, 100}, {"TRAY2", 100, 5}};
  device.colorants = {{"ATTR_VPMCV6", 100, 80}, {"ATTR_VPMCV4", 100, 8}};
  // The surface as the drawing left it.
  auto info = Query(device);

  Rect toner = TonerArea();
  int bottom = toner.bottom - 5, left = toner.left + 2;
  // Cyan fill low in the first bar; the second bar's background red above its small green fill.
  EXPECT_TRUE(SameColor(Pixel(win.window, left + 7, bottom - 5), Classic(cyanColor)));
  // The second bar's 8% fill is 6 pixels high, so 40 above the bottom is plain background. Seven
  // pixels in is the middle of a bar 15 wide.
  RGBColor low = Pixel(win.window, left + 25 + 7, bottom - 40);
  EXPECT_TRUE(SameColor(low, Red()));
  RGBColor frame = Pixel(win.window, left, bottom - 40);
  EXPECT_TRUE(SameColor(frame, RGBColor{0, 0, 0}));

  Rect graphic = Bounds(win.Control(FourCC("TraY"), 1000));
  // L is the left edge of the tray bars and B0 the bottom of the first one. A bar is 70 wide, so L
  // + 80 lies on the tab beside it.
  int L = graphic.left + 2, B0 = graphic.top + 17;
  // Row 0: black tab right of the bar, near-white fill inside it; row 1: red tab.
  EXPECT_TRUE(SameColor(Pixel(win.window, L + 80, B0), RGBColor{0, 0, 0}));
  EXPECT_TRUE(SameColor(Pixel(win.window, L + 80, B0 + 27), Red()));
  EXPECT_TRUE(SameColor(Pixel(win.window, L + 30, B0 - 4), kNearWhite));
  // A full tray has stripes on every other row from B0 - 17 to B0 - 3. This row is the last
  // stripe, and the one above it, checked before, shows the fill between two stripes.
  EXPECT_TRUE(SameColor(Pixel(win.window, L + 30, B0 - 3), kLightGrey));
  // Row 1 at 5%: no fill, the bar's inside light grey.
  EXPECT_TRUE(SameColor(Pixel(win.window, L + 30, B0 + 27 - 10), kLightGrey));
}

TEST_F(DisplayTest, DrawingLeavesThePenAsItFoundIt) {
  TestDevice device;
  device.trays = {{"TRAY1", 100, 50}};
  device.colorants = {{"ATTR_VPMCV6", 100, 50}};
  auto info = Query(device);
  // A second drawing still paints the toner bars, and drawing after it shows.
  ScriptedInput::ClearDrawLog(win.window);
  info->UpdateUI();
  EXPECT_EQ(Records(win.window, "FrameRect", TonerArea()).size(), 1u);
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPortWindowPort(win.window);
  Rect probe{2, 2, 6, 6};
  // PaintRect draws with the port's current pen pattern and mode. The colour is set here, so a
  // missing black pixel would mean that the pane's drawing left one of those changed.
  ForeColor(blackColor);
  PaintRect(&probe);
  // The port is global state, so the earlier one is put back before the test goes on.
  SetPort(saved);
  EXPECT_TRUE(SameColor(Pixel(win.window, 3, 3), RGBColor{0, 0, 0}));
}

TEST_F(DisplayTest, SummaryHasTheTonerLineThenOneLinePerTray) {
  TestDevice device;
  device.trays = {{"TRAY1", 4, 3}, {"TRAY2", 8, 1}};
  device.colorants = {{"ATTR_VPMCV6", 100, 80}, {"ATTR_VPMCV7", 100, 45}};
  auto info = Query(device);
  std::vector<std::pair<std::string, std::string>> lines;
  for (int n = 0;; ++n) {
    CFMutableStringRef title = CFStringCreateMutable(nullptr, 0), value = CFStringCreateMutable(nullptr, 0);
    bool more = info->PrepareSummary(title, value, n);
    if (more) lines.emplace_back(Text(title), Text(value));
    CFRelease(title);
    CFRelease(value);
    if (!more) break;
  }
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], std::make_pair(std::string("Toner Levels"), std::string("C 80%, M 45%")));
  // The summary puts a space before a two-digit tray level, which the labels on the pane do not.
  EXPECT_EQ(lines[1], std::make_pair(std::string("TRAY1 (LETTER)"), std::string(" 75%")));
  EXPECT_EQ(lines[2], std::make_pair(std::string("TRAY2 (LETTER)"), std::string(" 13%")));

  TestDevice traysOnly;
  traysOnly.trays = {{"TRAY1", 4, 3}};
  auto bare = Query(traysOnly);
  CFMutableStringRef title = CFStringCreateMutable(nullptr, 0), value = CFStringCreateMutable(nullptr, 0);
  EXPECT_FALSE(bare->PrepareSummary(title, value, 0));
  EXPECT_TRUE(bare->PrepareSummary(title, value, 1));
  CFRelease(title);
  CFRelease(value);
}

TEST_F(DisplayTest, AnAddressLongerThanTheObjectHoldsIsCut) {
  UI_PrinterInfo info(win.window, false, false, nullptr);
  std::string longAddress(400, 'a');
  info.SetServerAddress(longAddress.c_str());
  // 400 characters are cut to 255. The shorter address set next must replace the long one whole,
  // with nothing left of its tail.
  EXPECT_EQ(std::strlen(info.GetServerAddress()), 255u);
  info.SetServerAddress("printer.example");
  EXPECT_STREQ(info.GetServerAddress(), "printer.example");
}

TEST_F(DisplayTest, AWindowWithoutTheControlsDrawsNothingAndDoesNotFail) {
  TestDevice device;
  device.trays = {{"TRAY1", 100, 50}};
  device.colorants = {{"ATTR_VPMCV6", 100, 50}};
  Serve(MakeDescription({device}));
  Rect bounds{100, 100, 400, 600};
  WindowRef bare = nullptr;
  ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, kWindowNoAttributes, &bounds, &bare), noErr);
  // Hiding the toner or not leads to the note or to the bars, and the bin paper option adds the
  // shift of the tray graphic, so these paths are run with their controls absent.
  for (bool hide : {false, true}) {
    UI_PrinterInfo info(bare, hide, true, nullptr);
    info.Initialize();
    info.SetServerAddress("127.0.0.1");
    ASSERT_TRUE(info.QueryLodestar(info.GetServerAddress(), &info));
    ScriptedInput::ClearDrawLog(bare);
    info.UpdateUI();
    info.EnableRefreshButton(true);
    EXPECT_TRUE(ScriptedInput::DrawLog(bare).empty());
    // The query's data does not depend on the controls: the tray is counted although nothing could
    // be drawn.
    EXPECT_EQ(info.TrayCount(), 1);
  }
  // The status objects ended with each pass of the loop, so none still refers to the window when
  // it goes.
  DisposeWindow(bare);
}

}  // namespace

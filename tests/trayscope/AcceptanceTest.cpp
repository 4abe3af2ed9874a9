// Checks of the status plug-in against what it must do to the letter: levels
// at the ends of their range, the stripes of a tray's fill, and one alert
// for every refresh that cannot reach the server, a replaced one included.
#include <climits>

#include "PDEData.h"
#include "PrinterInfo.h"
#include "PrinterInfoThread.h"
#include "StatusPanel.h"
#include "TrayscopeFixture.h"

using namespace traytest;

namespace {

TEST(StatusLevelsAtTheEnds, LevelsFarOutOfRangeStayWithinTheirNumbers) {
  struct Case {
    int current, max, toner, tray;
  };
  const Case cases[] = {{INT_MAX, 1, INT_MAX, 100},   {INT_MAX, INT_MAX, 100, 100}, {1, INT_MAX, 0, 0},
                        {INT_MIN, 100, 100, 0},       {100, INT_MIN, 100, 0},       {INT_MIN, INT_MIN, 100, 0},
                        {2000000000, 3, INT_MAX, 100}};
  for (const Case& c : cases) {
    EXPECT_EQ(GetTonerLevel(c.current, c.max), c.toner) << c.current << " of " << c.max;
    EXPECT_EQ(GetTrayLevel(c.current, c.max), c.tray) << c.current << " of " << c.max;
  }
}

class AcceptanceTest : public TrayscopeTest {
 protected:
  // One query of a server serving `device`, drawn once on a cleared log.
  std::unique_ptr<UI_PrinterInfo> Query(const TestDevice& device) { return QueryDrawn(win.window, device); }

  StatusWindow win;
};

TEST_F(AcceptanceTest, AHugeTonerLevelIsShownWhole) {
  TestDevice device;
  device.colorants = {{"ATTR_VPMCV9", 1, INT_MAX}};
  auto info = Query(device);
  ASSERT_EQ(info->TonerCount(), 1);
  EXPECT_EQ(StaticText(win.Control(0, 200)), "2147483647%");
  Rect area = Bounds(win.Control(FourCC("TonR"), 1000));
  int bottom = area.bottom - 5;
  // The fill ends just inside the bar's top.
  bool filled = false;
  for (const ScriptedInput::DrawRecord& r : ScriptedInput::DrawLog(win.window))
    if (r.op == "PaintRect" && r.rect.bottom == bottom - 2 && r.rect.top == bottom - 2 - 74) filled = true;
  EXPECT_TRUE(filled);
}

TEST_F(AcceptanceTest, ATraysFillIsStripedEveryOtherRowAcrossItsWholeWidth) {
  struct Case {
    int level, lines;
  };
  // Rows 17 high: a full tray fills 17 and gets 8 stripes; 2 rows of fill get one, 1 row none.
  const Case cases[] = {{100, 8}, {12, 1}, {6, 0}};
  for (const Case& c : cases) {
    TestDevice device;
    device.trays = {{"TRAY1", 100, c.level}};
    auto info = Query(device);
    Rect graphic = Bounds(win.Control(FourCC("TraY"), 1000));
    int L = graphic.left + 2, B = graphic.top + 17;
    int fill = TrayFillHeight(c.level, 17);
    // The fill: inside the bar (B - 20, L, B, L + 70) shrunk by one, less one more at the sides and bottom.
    Rect f{SInt16(B - 1 - fill), SInt16(L + 2), SInt16(B - 2), SInt16(L + 68)};
    std::vector<ScriptedInput::DrawRecord> lines;
    for (const ScriptedInput::DrawRecord& r : ScriptedInput::DrawLog(win.window))
      if (r.op == "LineTo") lines.push_back(r);
    ASSERT_EQ(lines.size(), size_t(c.lines)) << c.level;
    for (size_t i = 0; i < lines.size(); ++i) {
      ASSERT_EQ(lines[i].points.size(), 2u);
      int y = f.top + 1 + 2 * int(i);
      EXPECT_EQ(lines[i].points[0].v, y) << c.level << " line " << i;
      EXPECT_EQ(lines[i].points[1].v, y);
      EXPECT_EQ(lines[i].points[0].h, f.left);
      EXPECT_EQ(lines[i].points[1].h, f.right);
      EXPECT_LE(y, f.bottom);
      EXPECT_TRUE(SameColor(lines[i].color, RGBColor{0xC000, 0xC000, 0xC000}));
    }
  }
}

TEST_F(AcceptanceTest, EveryRefreshThatCannotReachTheServerAlertsOnceEvenWhenReplaced) {
  ServeNothing();
  TempHome home("127.0.0.1");
  Session session;
  DialogWindow dialog;
  IBNibRef nib = nullptr;
  ASSERT_EQ(CreateNibReferenceWithCFBundle(TrayscopeBundle::Get().ref(), CFSTR("Trayscope"), &nib), noErr);
  PDEData data(session.session, nullptr, nullptr);
  {
    trayscope::UI_Panel pane(nib, dialog.pane, &data);
    EventRecorder recorder(dialog.window);
    ScriptedInput::ResetBeepCount();
    pane.Show();
    // Replaced at once, whether or not the first has tried the server yet.
    pane.UpdatePrinterInfoUI();
    ASSERT_TRUE(PumpUntil([&] { return recorder.Done() >= 2 && pane.GetWorker()->IsFinished(); }));
    ScriptedInput::Pump();
    EXPECT_EQ(ScriptedInput::BeepCount(), 2);
    EXPECT_FALSE(pane.GetPrinterInfo()->IsConnected());
    EXPECT_TRUE(IsControlVisible(Find(dialog.window, FourCC("Stat"), 1)));
    pane.Hide();
  }
  DisposeNibReference(nib);
}

}  // namespace

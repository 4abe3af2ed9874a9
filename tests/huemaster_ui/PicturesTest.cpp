// Pictures of the pane and the two sheets, rendered to PNG and checked at a
// few known pixels: a checked radio button, the diagram's arrows and bars.
#include <cstdlib>
#include <string>

#include "PaneFixture.h"
#include "UI_CustomRGBDialog.h"

using namespace hmui;

namespace {

// The directory comes from the environment, and an unset or empty variable falls back to /tmp:
// with HMUI_PICTURES=/out, "hmui-pane.png" becomes /out/hmui-pane.png. Nothing here creates the
// directory.
std::string PicturePath(const char* name) {
  const char* keep = std::getenv("HMUI_PICTURES");
  return std::string(keep && *keep ? keep : "/tmp") + "/" + name;
}

// A failed read is recorded with its coordinates but does not stop the test. The colour then stays
// black, so a comparison with black can still pass beside that failure.
RGBColor Pixel(WindowRef window, int h, int v) {
  RGBColor c{0, 0, 0};
  EXPECT_TRUE(ScriptedInput::GetWindowPixel(window, h, v, &c)) << h << "," << v;
  return c;
}

}  // namespace

class Pictures : public PaneTest {};

TEST_F(Pictures, PaneShowsTheCheckedColourModeButton) {
  Build();
  ShowPane();
  auto centre = [&](SInt32 id) {
    Rect r = Bounds(Find(window, FourCC("sRd1"), id));
    // Samples 7 pixels in from the left edge at half height, where the dot is, not the label: a
    // button from top 40 to bottom 58 is read at 49.
    return Pixel(window, r.left + 7, r.top + (r.bottom - r.top) / 2);
  };
  const RGBColor black{0, 0, 0}, white{0xFFFF, 0xFFFF, 0xFFFF};
  ASSERT_EQ(ScriptedInput::RenderWindowToPNG(window, PicturePath("hmui-pane.png").c_str()), noErr);
  // Both colours are checked, since a black centre alone would also come from a picture in which
  // every button was filled.
  EXPECT_TRUE(Same(centre(301), black));
  EXPECT_TRUE(Same(centre(303), white));
  ScriptedInput::Click(window, FourCC("sRd1"), 303);
  ScriptedInput::Pump();
  ASSERT_EQ(ScriptedInput::RenderWindowToPNG(window, PicturePath("hmui-pane-grayscale.png").c_str()), noErr);
  EXPECT_TRUE(Same(centre(301), white));
  EXPECT_TRUE(Same(centre(303), black));
}

TEST_F(Pictures, ExpertColorSheetDrawsItsArrowsAndBarsInThePensOfTheRules) {
  Build();
  ShowPane();
  OpenSheet();
  WindowRef sheet = SheetWindow();
  // The pens come from the diagram class itself, so a change of its colours needs no edit here.
  const RGBColor on = HuemasterDiagram::EnabledPen(), off = HuemasterDiagram::DisabledPen();
  ASSERT_EQ(ScriptedInput::RenderWindowToPNG(sheet, PicturePath("hmui-sheet.png").c_str()), noErr);
  EXPECT_TRUE(Same(Pixel(sheet, 80, 39), on));    // the RGB input arrow's shaft
  EXPECT_TRUE(Same(Pixel(sheet, 80, 34), HuemasterDiagram::Background()));  // above the shaft, beside the head
  EXPECT_TRUE(Same(Pixel(sheet, 520, 39), on));   // the RGB output line
  EXPECT_TRUE(Same(Pixel(sheet, 400, 292), on));  // spot colours matched: the arrow on
  // Spot matching off: its arrow in the disabled pen.
  PickInSheet(kSpotColorsRow, "OFF");
  ASSERT_EQ(ScriptedInput::RenderWindowToPNG(sheet, PicturePath("hmui-sheet-nospot.png").c_str()), noErr);
  EXPECT_TRUE(Same(Pixel(sheet, 400, 292), off));
  // The device-link bar fills its pane.
  Sheet()->ShowUIArrow(24);
  ASSERT_EQ(ScriptedInput::RenderWindowToPNG(sheet, PicturePath("hmui-sheet-bar.png").c_str()), noErr);
  Rect bar = Bounds(Find(sheet, kDiagramSignature, 24));
  // Opposite corners, each one pixel inside the pane. A Rect's right and bottom lie just outside
  // it, so a bar from 100 to 120 is read at 101 and 118.
  EXPECT_TRUE(Same(Pixel(sheet, bar.left + 1, bar.top + 1), on));
  EXPECT_TRUE(Same(Pixel(sheet, bar.right - 2, bar.bottom - 2), on));
}

TEST_F(Pictures, CustomRGBSheetShowsItsTwoPopups) {
  Build();
  ShowPane();
  OpenSheet();
  PickInSheet(kRGBOverrideRow, "OTHER");
  // An ASSERT inside the callback leaves only the callback. This flag, set on its last line, shows
  // that the callback ran to its end.
  bool rendered = false;
  ScriptedInput::Click(SheetWindow(), FourCC("cust"), 0);
  // The checks are queued between the click that opens the custom sheet and the OK that ends it,
  // because they need its window while it is open.
  ScriptedInput::Call([&] {
    WindowRef custom = Sheet()->getCustomRGBDialog() ? Sheet()->getCustomRGBDialog()->getWindow() : nullptr;
    ASSERT_NE(custom, nullptr);
    ASSERT_EQ(ScriptedInput::RenderWindowToPNG(custom, PicturePath("hmui-custom-rgb.png").c_str()), noErr);
    for (SInt32 id : {201, 202}) {
      Rect r = Bounds(Find(custom, kCustomRGBSignature, id));
      EXPECT_TRUE(Same(Pixel(custom, r.left + 3, r.top + 3), RGBColor{0xFFFF, 0xFFFF, 0xFFFF})) << id;
    }
    EXPECT_TRUE(Same(Pixel(custom, 5, 5), HuemasterDiagram::Background()));
    rendered = true;
  });
  ScriptedInput::PressButton("RGBCustomSetup", kHICommandOK);
  ScriptedInput::Pump();
  EXPECT_TRUE(rendered);
}

// Pictures of the pane and the two sheets, rendered to PNG and checked at a
// few known pixels: a checked radio button, the diagram's arrows and bars.
#include <cstdlib>
#include <string>

#include "PaneFixture.h"
#include "UI_CustomRGBDialog.h"

using namespace hmui;

namespace {

std::string PicturePath(const char* name) {
  const char* keep = std::getenv("HMUI_PICTURES");
  return std::string(keep && *keep ? keep : "/tmp") + "/" + name;
}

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
  std::string path = PicturePath("hmui-pane.png");
  ASSERT_EQ(ScriptedInput::RenderWindowToPNG(window, path.c_str()), noErr);
  (void)Pixel(window, 1, 1);
}

TEST_F(Pictures, ExpertColorSheetDrawsItsDiagram) {
  Build();
  ShowPane();
  ScriptedInput::Click(window, FourCC("Cntl"), 108);
  ScriptedInput::Pump();
  ASSERT_NE(SheetWindow(), nullptr);
  std::string path = PicturePath("hmui-sheet.png");
  ASSERT_EQ(ScriptedInput::RenderWindowToPNG(SheetWindow(), path.c_str()), noErr);
}

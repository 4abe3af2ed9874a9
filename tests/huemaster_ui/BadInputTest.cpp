// Interface files without a window or control the pane or a sheet needs:
// the pane is invalid, or the sheet does not open, and nothing crashes.
#include <fstream>
#include <sstream>

#include "PaneFixture.h"

using namespace hmui;

namespace {

std::string RealNib() {
  std::ifstream in(std::string(QDX_SOURCE_DIR) + "/bundles/Huemaster/Contents/Resources/HueMaster.nib");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The interface file with every occurrence of `from` replaced by `to`.
std::string Damaged(const std::string& from, const std::string& to) {
  std::string nib = RealNib();
  for (size_t at = nib.find(from); at != std::string::npos; at = nib.find(from, at + to.size()))
    nib.replace(at, from.size(), to);
  return nib;
}

}  // namespace

class BadInput : public PaneTest {};

TEST_F(BadInput, APaneWithoutItsWindowOrControlsIsInvalid) {
  struct Case {
    const char* what;
    const char* from;
    const char* to;
  };
  const Case cases[] = {
      {"no window PDEMain", "<string>PDEMain</string>", "<string>PDEMainGone</string>"},
      {"no Print Mode box", "<string>BoxC</string>", "<string>BoxX</string>"},
      {"no two-way placeholder", "<string>User</string>", "<string>Usex</string>"},
      {"no chasing-arrows placeholder", "<string>arro</string>", "<string>arrx</string>"},
      {"no colour-mode buttons", "<string>sRd1</string>", "<string>sRdX</string>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PluginBundle damaged(Damaged(c.from, c.to));
    IBNibRef bad = damaged.OpenNib();
    ASSERT_NE(bad, nullptr);
    NewHostPane();
    MakeModel();
    auto invalid = std::make_unique<UI_Panel>(bad, hostPane, data.get());
    EXPECT_FALSE(invalid->isValid());
    // An invalid pane shows nothing and takes no events.
    EXPECT_EQ(invalid->Show(), noErr);
    EXPECT_EQ(invalid->handlerInstallations(), 0u);
    invalid->Hide();
    invalid.reset();
    DisposeNibReference(bad);
    Finish();
  }
  // Missing arguments too.
  NewHostPane();
  Build();
  EXPECT_FALSE(UI_Panel(nullptr, hostPane, data.get()).isValid());
  EXPECT_FALSE(UI_Panel(nib, nullptr, data.get()).isValid());
  EXPECT_FALSE(UI_Panel(nib, hostPane, nullptr).isValid());
}

TEST_F(BadInput, ASheetWindowMissingFromTheInterfaceFileBeepsAndOpensNothing) {
  struct Case {
    const char* what;
    const char* from;
    const char* to;
  };
  const Case cases[] = {
      {"no Expert Color window", "<string>HuemasterUI</string>", "<string>HuemasterGone</string>"},
      {"no custom RGB window", "<string>RGBCustomSetup</string>", "<string>RGBGone</string>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PluginBundle damaged(Damaged(c.from, c.to));
    PDEBundle::InitBundle(damaged.ref());
    NewHostPane();
    Build();
    ShowPane();
    ASSERT_TRUE(pane->isValid());
    ScriptedInput::ResetBeepCount();
    ScriptedInput::Click(window, FourCC("Cntl"), 108);
    ScriptedInput::Pump();
    if (SheetWindow()) {
      // The custom sheet cannot be made: Custom Setup does nothing.
      PickInSheet(kRGBOverrideRow, "OTHER");
      EXPECT_FALSE(Sheet()->ShowCustomRGBDialog());
      ScriptedInput::PressButton(SheetWindow(), kHICommandOK);
      ScriptedInput::Pump();
    } else {
      EXPECT_EQ(ScriptedInput::BeepCount(), 1);
      EXPECT_FALSE(Sheet()->isValid());
    }
    // The pane goes on.
    ScriptedInput::Click(window, FourCC("sRd1"), 303);
    ScriptedInput::Pump();
    EXPECT_EQ(ColorModeValue(), 3);
    Finish();
    PDEBundle::InitBundle(PluginBundle::Shared().ref());
  }
}

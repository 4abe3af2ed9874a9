// Jobs through the stand-in Print dialog and the colour plug-in: what Sync
// writes (the injection file byte for byte, with two-way communication off
// and on), the saved state a second Initialize uses, Sync with reinitialize,
// and the pictures.
#include <cairo.h>

#include "HostFixture.h"

namespace hosttest {
namespace {

using JobTest = HostTest;

std::string Fixture(const std::string& name) { return std::string(QDX_TEST_DIR) + "/fixtures/" + name; }

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST_F(JobTest, CommittedJobWritesTheInjectionFileByteForByte) {
  struct Case {
    bool twoWay;
    std::string script;
    std::string expected;
  } cases[] = {
      // The pane's brightness popup and Expert Color, from the PPD alone.
      {false, "click dialog sRd1 302\npick dialog Cntl 103 5\n", "job-two-way-off.plist"},
      // The expert settings from the server, two of them changed in the sheet.
      {true,
       "wait QDFe\nclick dialog sRd1 302\nclick dialog Cntl 108\npick HuemasterUI HMSE 201 2\n"
       "pick HuemasterUI HMSE 203 3\npress HuemasterUI ok\n",
       "job-two-way-on.plist"},
  };
  Server server(Sample("servers/vyrel-color-server.plist"), mDir);
  ASSERT_NE(server.Port(), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    PlaceAddressList(c.twoWay);
    Result r = SamplePrinter({"--script", Script(c.script), "--commit"}, server.Port());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("Huemaster: Initialize 0"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Huemaster: Sync 0"), std::string::npos);
    std::string path = InjectionPath(r.out);
    ASSERT_EQ(path.rfind("/tmp/Vyrel.temp", 0), 0u) << r.out;
    EXPECT_EQ(ReadFile(path), ReadFile(Fixture(c.expected)));
    // The dialog lists the same file it found in the ticket.
    EXPECT_NE(r.out.find("Injection file " + kInjectionKey + ": " + path + "\n" + ReadFile(path)), std::string::npos);
    EXPECT_EQ(TicketItem(r.out, kBundleID + ".ColorMode"), "2");  // Expert
    EXPECT_EQ(TicketItem(r.out, kBundleID).rfind("data, ", 0), 0u);
  }
}

// The second Initialize over the same session rebuilds the document from the
// state the first Sync saved: the brightness chosen before is there although
// the PPD file says Normal and nobody picks it again.
TEST_F(JobTest, SecondInitializeUsesTheSavedState) {
  PlaceAddressList(false);
  Result r = SamplePrinter({"--script", Script("pick dialog Cntl 103 5\nreopen\n"), "--commit"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(Count(r.out, "Huemaster: Initialize 0"), 2u) << r.out;
  ASSERT_EQ(Count(r.out, "Injection file "), 2u) << r.out;
  size_t second = r.out.find("Reopened for");
  ASSERT_NE(second, std::string::npos);
  std::string first = r.out.substr(0, second), last = r.out.substr(second);
  for (const std::string* pass : {&first, &last}) {
    EXPECT_NE(pass->find("%%BeginFeature: *QDBrightness DARK"), std::string::npos) << *pass;
    EXPECT_NE(pass->find("105% Dark"), std::string::npos) << *pass;  // the summary
  }
  // A pass without the saved state (a new session) has the file's default.
  Result fresh = SamplePrinter({"--commit"});
  EXPECT_EQ(fresh.out.find("*QDBrightness DARK"), std::string::npos) << fresh.out;
}

TEST_F(JobTest, UnsupportedPrinterLosesThisPlugInsInjectionFileItem) {
  PlaceAddressList(false);
  Result r = SamplePrinter(
      {"--script", Script("click dialog sRd1 302\nreopen 'Other Laser' " + Sample("ppd/OtherLaser20.ppd") + "\n"),
       "--commit"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  size_t second = r.out.find("Reopened for Other Laser");
  ASSERT_NE(second, std::string::npos) << r.out;
  EXPECT_NE(InjectionPath(r.out.substr(0, second)), "");  // written by the first pass
  std::string last = r.out.substr(second);
  EXPECT_NE(last.find("Huemaster: declined the printer (Initialize 1), no pane"), std::string::npos) << last;
  EXPECT_EQ(TicketItem(last, kInjectionKey), "") << last;
  EXPECT_NE(TicketItem(last, kBundleID), "");  // the saved state stays
}

// Sync with reinitialize rebuilds the model under the pane whether or not the
// pane is shown; the pane shows again when its parent does, and the clicks
// that follow reach the new model.
TEST_F(JobTest, SyncWithReinitializeWhileThePaneIsHiddenOrShown) {
  PlaceAddressList(false);
  struct Case {
    std::string script, report;
  } cases[] = {
      {"pane none\nreinit\npane Huemaster\n", "Huemaster: Sync with reinitialize 0 (parent pane hidden, "},
      {"reinit\n", "Huemaster: Sync with reinitialize 0 (parent pane visible, "},
  };
  for (const Case& c : cases) {
    Result r = SamplePrinter({"--script", Script(c.script + "click dialog sRd1 303\n"), "--commit"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find(c.report), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(" 0 controls in it)"), std::string::npos) << r.out;
    // Grayscale, clicked after the rebuild, is the job's mode.
    EXPECT_EQ(TicketItem(r.out, kBundleID + ".ColorMode"), "3") << r.out;
  }
}

// A rebuild for a printer the data model cannot serve fails; the pane goes
// with the discarded model, controls and all, so no later click can reach
// that model (a sanitized run stops on a use of freed memory otherwise), and
// Sync writes nothing for the job.
TEST_F(JobTest, FailedReinitializeLeavesNoPaneOnTheDiscardedModel) {
  PlaceAddressList(false);
  Result r = SamplePrinter({"--script", Script("reinit 'Other Laser' " + Sample("ppd/OtherLaser20.ppd") +
                                               "\nclick dialog sRd1 302\n"),
                            "--commit"});
  EXPECT_NE(r.out.find("Huemaster: Sync with reinitialize -108 (parent pane visible, 0 controls in it)"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_NE(r.err.find(":2: click dialog sRd1 302"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("Huemaster: Terminate 0"), std::string::npos);

  // Printing after the failed rebuild: Sync has no document and writes nothing.
  Result printed = SamplePrinter(
      {"--script", Script("reinit 'Other Laser' " + Sample("ppd/OtherLaser20.ppd") + "\n"), "--commit"});
  EXPECT_EQ(printed.status, 0) << printed.err;
  EXPECT_NE(printed.out.find("Huemaster: Sync 0"), std::string::npos);
  EXPECT_EQ(TicketItem(printed.out, kBundleID), "");
  EXPECT_EQ(TicketItem(printed.out, kInjectionKey), "");
}

struct Pixel {
  int r, g, b;
};

bool PixelAt(const std::string& png, int x, int y, Pixel& out, int& width, int& height) {
  cairo_surface_t* surface = cairo_image_surface_create_from_png(png.c_str());
  bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  if (ok) {
    cairo_surface_flush(surface);
    width = cairo_image_surface_get_width(surface);
    height = cairo_image_surface_get_height(surface);
    ok = x < width && y < height;
    if (ok) {
      const unsigned char* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
      uint32_t argb = reinterpret_cast<const uint32_t*>(row)[x];
      out = Pixel{int((argb >> 16) & 0xFF), int((argb >> 8) & 0xFF), int(argb & 0xFF)};
    }
  }
  cairo_surface_destroy(surface);
  return ok;
}

TEST_F(JobTest, PicturesOfThePaneAndTheSheetAreWritten) {
  PlaceAddressList(false);
  std::string pictures = mDir + "/pictures";
  Result r = SamplePrinter({"--script", Script("click dialog sRd1 302\nclick dialog Cntl 108\nsnapshot sheet-open\n"
                                               "press HuemasterUI ok\n"),
                            "--snapshot", pictures});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  for (const char* name : {"pane-Huemaster.png", "sheet-open.png"})
    EXPECT_TRUE(fs::is_regular_file(pictures + "/" + name)) << name << "\n" << r.out;
  bool sheet = false;
  for (const auto& entry : fs::directory_iterator(pictures))
    sheet = sheet || entry.path().filename().string().rfind("sheet-1-HuemasterUI", 0) == 0;
  EXPECT_TRUE(sheet) << r.out;

  // Known pixels of the pane (its user pane sits at (20, 40)): the "Print
  // Mode" box's frame, and the radio buttons with Expert Color chosen.
  struct Probe {
    const char* file;
    int x, y;
    Pixel colour;
  } probes[] = {
      {"pane-Huemaster.png", 2, 2, {0xEC, 0xEC, 0xEC}},     // the window's background
      {"pane-Huemaster.png", 280, 53, {0xA0, 0xA0, 0xA0}},  // the box's top edge
      {"pane-Huemaster.png", 293, 76, {0, 0, 0}},           // Expert Color: checked
      {"pane-Huemaster.png", 53, 76, {0xFF, 0xFF, 0xFF}},   // Standard Color: not
  };
  for (const Probe& p : probes) {
    Pixel got{};
    int width = 0, height = 0;
    ASSERT_TRUE(PixelAt(pictures + "/" + p.file, p.x, p.y, got, width, height)) << p.file;
    EXPECT_GE(width, 565);
    EXPECT_GE(height, 280);
    EXPECT_TRUE(got.r == p.colour.r && got.g == p.colour.g && got.b == p.colour.b)
        << p.file << " (" << p.x << ", " << p.y << "): " << got.r << " " << got.g << " " << got.b;
  }
  // The sheet's picture has the sheet's own size.
  Pixel any{};
  int width = 0, height = 0;
  ASSERT_TRUE(PixelAt(pictures + "/sheet-open.png", 0, 0, any, width, height));
  EXPECT_EQ(width, 780);
  EXPECT_EQ(height, 500);
}

}  // namespace
}  // namespace hosttest

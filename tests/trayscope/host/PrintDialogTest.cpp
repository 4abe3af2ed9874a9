// The status plug-in loaded by the stand-in Print dialog from its bundle: a
// printer it does not serve, the sample status server's ten trays and seven
// colorants, and both plug-ins side by side on the sample server.
#include <cairo.h>

#include "HostFixture.h"

using namespace hosttest;

namespace {

class StatusDialogTest : public HostTest {
 protected:
  // A plug-ins folder holding only the status plug-in's bundle.
  std::string StatusOnly() {
    std::string folder = mDir + "/plugins";
    fs::create_directories(folder);
    fs::create_directory_symlink(std::string(QDX_BUNDLES) + "/Trayscope.plugin", folder + "/Trayscope.plugin");
    return folder;
  }

  Result Run(const std::string& ppd, const std::string& plugins, const std::string& script, int port,
             std::vector<std::string> more = {}) {
    std::vector<std::string> args{"--printer", kPrinter, "--ppd", Sample(ppd), "--plugins", plugins, "--script",
                                  Script(script)};
    args.insert(args.end(), more.begin(), more.end());
    return Dialog(args, port);
  }
};

// The lines of one plug-in's summary.
std::vector<std::string> SummaryOf(const std::string& out, const std::string& plugIn) {
  std::vector<std::string> lines;
  size_t at = out.find("  " + plugIn + " (GetSummaryText");
  if (at == std::string::npos) return lines;
  std::istringstream rest(out.substr(out.find('\n', at) + 1));
  for (std::string line; std::getline(rest, line) && line.rfind("    ", 0) == 0;) lines.push_back(line.substr(4));
  return lines;
}

TEST_F(StatusDialogTest, APrinterItDoesNotServeIsDeclined) {
  Server server(Sample("servers/vyrel-status-server.plist"), mDir);
  ASSERT_NE(server.Port(), 0);
  PlaceAddressList(false);
  Result r = Run("ppd/OtherLaser20.ppd", StatusOnly(), "", server.Port(), {"--commit"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Trayscope: declined the printer (Initialize 1)"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Trayscope: Open"), std::string::npos) << r.out;
  EXPECT_TRUE(SummaryOf(r.out, "Trayscope").empty()) << r.out;
  EXPECT_EQ(TicketItem(r.out, "com.vantrel.print.pde.4E8B2C17-95AD-4F03-B7C2-61D0E5A3F98C.PInf"), "");
}

TEST_F(StatusDialogTest, TheSampleStatusServersTenTraysAndSevenColorantsReachTheSummary) {
  Server server(Sample("servers/vyrel-status-server.plist"), mDir);
  ASSERT_NE(server.Port(), 0);
  PlaceAddressList(false);
  Result r = Run("ppd/VyrelHM550.ppd", StatusOnly(), "wait QDFe 30\n", server.Port(), {"--commit"});
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  std::vector<std::string> lines = SummaryOf(r.out, "Trayscope");
  ASSERT_EQ(lines.size(), 11u) << r.out;
  EXPECT_EQ(lines[0], "Toner Levels: N/F 64%, N/F 33%, N/F 90%, N/F 12%, N/F 100%, N/F 0%, N/F 47%");
  EXPECT_EQ(lines[1], "Tray 1 (Letter):  100%");
  EXPECT_EQ(lines[3], "Tray 3 (Tabloid):  0%");
  EXPECT_EQ(lines[10], "Tray 10 (Transparency):  0%");
}

TEST_F(StatusDialogTest, ThePicturesTenRowsShowTheirTabsAndLevels) {
  Server server(Sample("servers/vyrel-status-server.plist"), mDir);
  ASSERT_NE(server.Port(), 0);
  PlaceAddressList(false);
  std::string pictures = mDir + "/pictures";
  Result r = Run("ppd/VyrelHM550.ppd", StatusOnly(), "wait QDFe 30\nsnapshot status\n", server.Port(),
                 {"--snapshot", pictures});
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  cairo_surface_t* image = cairo_image_surface_create_from_png((pictures + "/status.png").c_str());
  ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS);
  cairo_surface_flush(image);
  auto pixel = [&](int x, int y) {
    const unsigned char* data = cairo_image_surface_get_data(image);
    uint32_t v = *reinterpret_cast<const uint32_t*>(data + y * cairo_image_surface_get_stride(image) + x * 4);
    return v & 0xFFFFFF;
  };
  // The sample printer reports paper as loaded or not: the tray graphic sits
  // 53 pixels right of its place in the interface file (left 52, top 96, in
  // a pane at 20, 40). Ten rows 22 apart, the first bottom 8 below the top.
  int L = 20 + 52 + 53 + 2, B0 = 40 + 96 - 6 + 14;
  for (int row = 0; row < 10; ++row) {
    // Trays 3 and 10 are empty (red tabs), tray 5 at 2%; the others black.
    bool low = row == 2 || row == 4 || row == 9;
    uint32_t tab = pixel(L + 80, B0 + 22 * row);
    EXPECT_EQ(tab, low ? 0xDD0806u : 0x000000u) << "row " << row << " " << std::hex << tab;
  }
  cairo_surface_destroy(image);
}

TEST_F(StatusDialogTest, BothPlugInsShowTheirPanesAndSummariesOnTheSampleServer) {
  Server server(Sample("servers/vyrel-sample-server.plist"), mDir);
  ASSERT_NE(server.Port(), 0);
  PlaceAddressList(true);
  Result r = Run("ppd/VyrelHM550.ppd", QDX_BUNDLES, "wait QDFe 30\npane Trayscope\nwait QDFe 30\n", server.Port(),
                 {"--commit"});
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  EXPECT_NE(r.out.find("Huemaster: Initialize 0"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Trayscope: Initialize 0"), std::string::npos) << r.out;
  EXPECT_FALSE(SummaryOf(r.out, "Huemaster").empty()) << r.out;
  std::vector<std::string> status = SummaryOf(r.out, "Trayscope");
  ASSERT_EQ(status.size(), 11u) << r.out;
  EXPECT_EQ(status[0], "Toner Levels: C 64%, M 33%, Y 90%, K 12%, R 100%, G 0%, B 47%");
}

}  // namespace

// The summary lines: the colour mode, each pane item, each expert item, and
// then no more, with every series starting again at the colour mode.
#include <string>
#include <utility>
#include <vector>

#include "ExpertColorFeatures.h"
#include "HuemasterData.h"
#include "JobTicket.h"
#include "ModelFixture.h"
#include "QDXJobTicket.h"

using namespace hmtest;

namespace {

using SummaryLine = std::pair<std::string, std::string>;

// One full series of calls, as the dialog extension makes it.
std::vector<SummaryLine> Summary(HuemasterData& data) {
  std::vector<SummaryLine> lines;
  for (int guard = 0; guard < 100; ++guard) {
    CFMutableStringRef title = CFStringCreateMutable(nullptr, 0);
    CFMutableStringRef value = CFStringCreateMutable(nullptr, 0);
    bool flag = false;
    bool more = data.GetSummaryLine(title, value, flag);
    EXPECT_TRUE(flag);
    if (more) lines.emplace_back(Text(title), Text(value));
    CFRelease(title);
    CFRelease(value);
    if (!more) break;
  }
  return lines;
}

const std::vector<SummaryLine> kPaneLines = {
    {"Brightness", "Normal"},       {"Image Smoothing", "Off"},     {"Color Substitution", "Off"},
    {"Combine Separations", "Off"}, {"Auto Trapping", "Off"},       {"Composite Overprint", "Off"},
    {"Printer Color Map", "Off"},
};

}  // namespace

class HuemasterSummary : public ::testing::Test {
 protected:
  std::unique_ptr<HuemasterData> Model(bool twoWay, const char* server) {
    PrintSettingsTicket settings(session.session);
    QDXJobTicket unused(&settings, nullptr);
    auto data = std::make_unique<HuemasterData>(session.session, ppd.get(), unused, twoWay, server);
    EXPECT_TRUE(data->Valid());
    return data;
  }

  TempHome home;
  Session session;
  std::unique_ptr<QDXPPD> ppd = LoadPPD(kSamplePrinter);
};

TEST_F(HuemasterSummary, ASeriesGivesTheColourModeThePaneItemsAndTheExpertItemsThenStartsAgain) {
  auto data = Model(false, nullptr);
  // Before the pane has named the colour mode there is no summary at all.
  EXPECT_TRUE(Summary(*data).empty());

  data->SetPrintModeTitle(CFSTR("Print Mode"));
  data->SetColorModeValue(CFSTR("Grayscale"), 3);
  std::vector<SummaryLine> lines = Summary(*data);
  ASSERT_EQ(lines.size(), 1u + 7u + 18u);
  EXPECT_EQ(lines[0], SummaryLine("Print Mode", "Grayscale"));
  EXPECT_EQ(std::vector<SummaryLine>(lines.begin() + 1, lines.begin() + 8), kPaneLines);
  EXPECT_EQ(lines[8], SummaryLine("RGB Source", "Printer's Default"));
  EXPECT_EQ(lines[25], SummaryLine("Print CMYK Gray as Black", "Off"));

  // An expert walk given up half-way does not shorten the next series.
  ExpertColorFeatures* loader = data->GetExpertColorFeatures();
  bool enabled = false;
  CFMutableStringRef name = CFStringCreateMutable(nullptr, 0);
  CFMutableStringRef value = CFStringCreateMutable(nullptr, 0);
  EXPECT_TRUE(loader->getExpertColorFeatureInfo(name, value, enabled));
  EXPECT_TRUE(loader->getExpertColorFeatureInfo(name, value, enabled));
  EXPECT_TRUE(loader->getHuemasterPaneFeatureInfo(name, value, enabled));
  CFRelease(name);
  CFRelease(value);
  EXPECT_EQ(Summary(*data), lines);
  EXPECT_EQ(Summary(*data), lines);
}

TEST_F(HuemasterSummary, TheSummaryWaitsForARunningServerBuildAndShowsItsItems) {
  ColorServer server;
  server.server->SetDelayCall("DEV_getPrettyDeviceNameList", 150);
  auto data = Model(true, "127.0.0.1");
  EXPECT_EQ(data->GetExpertColorFeaturesList(), nullptr);  // the first build still runs
  data->SetPrintModeTitle(CFSTR("Print Mode"));
  data->SetColorModeValue(CFSTR("Expert Color"), 2);
  std::vector<SummaryLine> lines = Summary(*data);
  // The plain custom RGB rows and the eighteen server keywords.
  ASSERT_EQ(lines.size(), 1u + 7u + 3u + 18u);
  EXPECT_EQ(lines[0], SummaryLine("Print Mode", "Expert Color"));
  EXPECT_EQ(lines[8], SummaryLine("Gamma", "2.2"));
  EXPECT_NE(data->GetExpertColorFeaturesList(), nullptr);
  EXPECT_EQ(data->GetHuemasterErr(), 0u);
}

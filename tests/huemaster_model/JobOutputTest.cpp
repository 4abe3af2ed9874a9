// What a job carries: the injection file a job output produces, byte for
// byte (sites, order, contents), with two-way communication off and on.
#include <cstring>

#include "ExpertColorFeatures.h"
#include "HuemasterKeywords.h"
#include "JobOutput.h"
#include "PPDXControls.h"
#include "PPDXPopupControl.h"

using namespace hmtest;

namespace {

Entry Omit(const char* keyword) { return {-9, keyword}; }

struct Feature {
  const char* keyword;
  const char* choice;
  const char* code;  // the option's code as the PPD gives it
};

// The feature block of one choice.
std::string Block(const Feature& f) {
  return std::string("%%BeginFeature: ") + f.keyword + " " + f.choice + "\n" + f.code + "\n%%EndFeature\n";
}

std::string Snippet(const char* keyword, const char* value, const char* escaped) {
  return std::string("%%BeginFeature: ") + keyword + " " + value + "\n /VRVsetDynamicOption where\n" +
         "        { pop (" + keyword + ") (" + escaped + ") VRVsetDynamicOption } if\n%%EndFeature\n";
}

const Feature kGrayscale = {"*QDColorMode", "Grayscale",
                            "\n  << /ProcessColorModel /DeviceGray >> setpagedevice\n"
                            "  userdict /VyrelColorMode (Gray) put"};
const Feature kSeparationsOff = {"*QDSeparations", "False", "userdict /VyrelCombineSeps false put"};

// The pane's seven options at the sample printer's defaults.
const Feature kPane[] = {
    {"*QDBrightness", "QDBrightnessDEF", ""},
    {"*QDImageSmooth", "OFF", "userdict /VyrelSmooth 0 put"},
    {"*QDSubstColors", "OFF", "userdict /VyrelSubst false put"},
    kSeparationsOff,
    {"*QDTrapping", "False", "\n  userdict /VyrelTrapping false put\n  << /Trapping false >> setpagedevice"},
    {"*QDCompOverprint", "False", "userdict /VyrelCompOvp false put"},
    {"*QDMltClrPrntMap", "False", "userdict /VyrelColorMap false put"},
};

// The expert options, by row, at the sample printer's defaults.
const Feature kExpert[] = {
    {},
    {"*QDRGBOverride", "QDRGBOverrideDEF", ""},
    {"*QDColorRendDict", "QDColorRendDictDEF", ""},
    {"*QDSimulation", "QDSimulationDEF", ""},
    {"*QDOutProfile", "QDOutProfileDEF", ""},
    {"*QDRGBSep", "QDRGBSepDEF", ""},
    {"*QDSimSpeed", "QDSimSpeedDEF", ""},
    {"*QDSpotColors", "ON", "userdict /VyrelSpotColors true put"},
    {"*QDPureBlack", "QDPureBlackDEF", ""},
    {"*QDBlkOvpStyle", "TEXTONLY", "userdict /VyrelOvpStyle (TEXTONLY) put"},
    {"*QDBlkOverprint", "OFF", "false setoverprint"},
    {"*QDPaperSim", "OFF", "userdict /VyrelPaperSim (OFF) put"},
    {"*QDBlkOvpCtrl", "QDBlkOvpCtrlDEF", ""},
    {"*QDProofProfile", "NONE", ""},
    {"*QDRGBOtherGamma", "G22", "userdict /VyrelGamma 2.2 put"},
    {"*QDRGBOtherWtPt", "D65", "userdict /VyrelWhitePoint [0.9505 1.0 1.0890] put"},
    {"*QDRGBOtherPhos", "EBUPHOS", "userdict /VyrelPhosphors (EBU) put"},
    {"*QDKOnlyGrayRGB", "OFF", "userdict /VyrelKOnlyRGB false put"},
    {"*QDKOnlyGrayCMYK", "OFF", "userdict /VyrelKOnlyCMYK false put"},
};

// The server's keywords in the order the colour group holds their popups.
const int kServerRows[] = {10, 12, 9, 2, 18, 17, 4, 11, 13, 8, 14, 16, 15, 1, 5, 6, 3, 7};

PPDXPopupControl* Popup(QDXPPD& ppd, const char* keyword) { return ppd.GetControls()->FindPopup(keyword, true); }

}  // namespace

class HuemasterJobOutput : public ::testing::Test {
 protected:
  // The data model as the dialog extension makes it, in grayscale mode.
  std::unique_ptr<HuemasterData> Model(QDXPPD* document, bool twoWay, const char* server) {
    PrintSettingsTicket settings(session.session);
    QDXJobTicket unused(&settings, nullptr);
    auto data = std::make_unique<HuemasterData>(session.session, document, unused, twoWay, server);
    EXPECT_TRUE(data->Valid());
    data->SetColorMode(HuemasterData::kGrayscaleColorMode);
    return data;
  }

  TempHome home;
  Session session;
  std::unique_ptr<QDXPPD> ppd = LoadPPD(kSamplePrinter);
};

TEST_F(HuemasterJobOutput, WithoutTwoWayTheFileHoldsTheOmittedKeywordsThenTheCodeThenTheSeparations) {
  auto data = Model(ppd.get(), false, nullptr);
  std::vector<Entry> expected = {Omit("*QDColorMode")};
  for (const Feature& f : kPane) expected.push_back(Omit(f.keyword));
  for (int row = 1; row <= 18; ++row) expected.push_back(Omit(kExpert[row].keyword));
  expected.push_back({81, Block(kGrayscale)});
  for (const Feature& f : kPane) expected.push_back({81, Block(f)});
  for (int row = 1; row <= 18; ++row) expected.push_back({81, Block(kExpert[row])});
  expected.push_back({11, Block(kSeparationsOff)});

  // The first build may still run: the job waits for it and has its items.
  EXPECT_EQ(WriteJob(*data, session), expected);
  // A second job is the same: every walk starts at the first item.
  EXPECT_EQ(WriteJob(*data, session), expected);
}

TEST_F(HuemasterJobOutput, WithTwoWayServerItemsAreOmittedUnderTheirPlainKeywordAndWrittenAsSnippetOrTwin) {
  // Server choices the PPD's defaults do not have: a paper simulation the
  // plain twin offers, a separation it does not, and an RGB source value
  // with PostScript's special characters.
  ColorServer server(kColorServer, [](vyrelsim::Description& d) {
    for (vyrelsim::ColorKeyword& k : d.colorSettings) {
      if (k.keyword == "*QDPaperSim") k.defaultValue = "ABSOLUTE";
      if (k.keyword == "*QDRGBSep") k.defaultValue = "ON";
      if (k.keyword == "*QDRGBOverride") {
        k.values.push_back("A(B)\\C\nD");
        k.defaultValue = "A(B)\\C\nD";
      }
    }
  });
  auto data = Model(ppd.get(), true, "127.0.0.1");

  std::vector<Entry> expected = {Omit("*QDColorMode")};
  for (const Feature& f : kPane) expected.push_back(Omit(f.keyword));
  for (int row : {14, 15, 16}) expected.push_back(Omit(kExpert[row].keyword));  // the plain custom RGB rows
  for (int row : kServerRows) expected.push_back(Omit(kExpert[row].keyword));
  expected.push_back({81, Block(kGrayscale)});
  for (const Feature& f : kPane) expected.push_back({81, Block(f)});
  for (int row : {14, 15, 16}) expected.push_back({81, Block(kExpert[row])});
  for (int row : kServerRows) {
    std::string code = Block(kExpert[row]);
    if (row == 1) code = Snippet("*QDRGBOverride", "A(B)\\C D", "A\\(B\\)\\\\C\\012D");
    if (row == 2) code = Snippet("*QDColorRendDict", "QDColorRendDictDEF", "QDColorRendDictDEF");
    if (row == 3) code = Snippet("*QDSimulation", "QDSimulationDEF", "QDSimulationDEF");
    // Row 4 takes the PPD's own output profile: its server default is chosen there.
    if (row == 11) code = Block({"*QDPaperSim", "ABSOLUTE", "userdict /VyrelPaperSim (ABSOLUTE) put"});
    expected.push_back({81, code});
  }
  expected.push_back({11, Block(kSeparationsOff)});

  EXPECT_EQ(WriteJob(*data, session), expected);
  // The plain twins keep their own choices.
  EXPECT_STREQ(Popup(*ppd, "*QDPaperSim")->CurrentItem()->mKeyword->operator const char*(), "OFF");
  EXPECT_EQ(Popup(*ppd, "*QDPaperSimBidi")->GetValue(), 2);
}

TEST_F(HuemasterJobOutput, AServerItemWithoutAPlainTwinIsSteppedOverAndTheItemsAfterItKeepTheirCode) {
  ColorServer server("servers/vyrel-color-notwin.plist");
  std::unique_ptr<QDXPPD> few = LoadPPD("ppd/HueServerNoTwin.ppd");
  auto data = Model(few.get(), true, "127.0.0.1");
  std::vector<Entry> expected = {
      Omit("*QDColorMode"),
      Omit("*QDBlkOvpStyle"),
      Omit("*QDPaperSim"),
      Omit("*QDRGBOverride"),
      Omit("*QDSimSpeed"),
      {81, Block({"*QDColorMode", "Grayscale", "userdict /VyrelColorMode (Gray) put"})},
      {81, Block({"*QDPaperSim", "ON", "userdict /VyrelPaperSim true put"})},
      {81, Snippet("*QDRGBOverride", "NONE", "NONE")},
      {81, Block({"*QDSimSpeed", "FULL", "userdict /VyrelSimSpeed (Full) put"})},
  };
  EXPECT_EQ(WriteJob(*data, session), expected);
  EXPECT_EQ(Popup(*few, "*QDPaperSim")->GetValue(), 1);
  EXPECT_EQ(Popup(*few, "*QDSimSpeed")->GetValue(), 1);
}

TEST_F(HuemasterJobOutput, AnExpertItemsCodeLongerThanTheLocalBufferIsAddedWhole) {
  // Each line feed of the server's value is written as a space and escaped in four bytes.
  const std::string value(250, '\n');
  ColorServer server(kColorServer, [&](vyrelsim::Description& d) {
    for (vyrelsim::ColorKeyword& k : d.colorSettings)
      if (k.keyword == "*QDRGBOverride") {
        k.values.push_back(value);
        k.defaultValue = value;
      }
  });
  auto data = Model(ppd.get(), true, "127.0.0.1");
  std::string escaped;
  for (size_t i = 0; i < value.size(); ++i) escaped += "\\012";
  const std::string code = Snippet("*QDRGBOverride", std::string(value.size(), ' ').c_str(), escaped.c_str());
  ASSERT_GT(code.size(), 1024u);
  std::vector<Entry> entries = WriteJob(*data, session);
  long found = 0;
  for (const Entry& e : entries) found += e == Entry{81, code};
  EXPECT_EQ(found, 1);
  // The walk went on after it: the last expert item and the separations code end the file.
  ASSERT_GE(entries.size(), 2u);
  EXPECT_EQ(entries[entries.size() - 2].second.rfind("%%BeginFeature: *QDSpotColors ", 0), 0u);
  EXPECT_EQ(entries.back(), (Entry{11, Block(kSeparationsOff)}));
}

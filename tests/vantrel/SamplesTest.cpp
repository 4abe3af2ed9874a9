// The sample server descriptions load and match the sample printer.
#include <fstream>
#include <map>
#include <set>

#include "ServerFixture.h"

namespace {

// EXPECT_TRUE is used because ASSERT_TRUE can only return from a void function. If loading fails,
// the test is marked as failed but still goes on with whatever the description holds.
vyrelsim::Description LoadSample(const char* name) {
  vyrelsim::Description d;
  std::string error;
  EXPECT_TRUE(vyrelsim::LoadDescription(std::string(QDX_SOURCE_DIR) + "/samples/servers/" + name, &d, &error))
      << error;
  return d;
}

// Choice keywords of each "*QD..." option of the sample printer's PPD.
std::map<std::string, std::vector<std::string>> PpdChoices() {
  // A file that can't be opened gives no lines and so an empty map; the colour test then stops at
  // its first ppd.count check.
  std::ifstream in(std::string(QDX_SOURCE_DIR) + "/samples/ppd/VyrelHM550.ppd");
  std::map<std::string, std::vector<std::string>> choices;
  std::string line;
  while (std::getline(in, line)) {
    // "*QDKeyword CHOICE/Display: ..." lines; "*QDKeyword: ..." lines are no choices.
    if (line.rfind("*QD", 0) != 0) continue;
    size_t space = line.find(' '), slash = line.find('/'), colon = line.find(':');
    // The comparisons with the space drop "*QDKeyword: ..." lines, whose colon comes first. For
    // "*QDOutProfile A/B: x" the space is at 13 and the slash at 15, so the key is "*QDOutProfile"
    // and the choice is the one character "A".
    if (space == std::string::npos || slash == std::string::npos || colon < space || slash < space) continue;
    choices[line.substr(0, space)].push_back(line.substr(space + 1, slash - space - 1));
  }
  return choices;
}

TEST(SamplesTest, ColourServerOffersThePrintersExpertColourChoices) {
  auto d = LoadSample("vyrel-color-server.plist");
  auto ppd = PpdChoices();
  ASSERT_EQ(18u, d.colorSettings.size());
  for (const auto& k : d.colorSettings) {
    // Checked before the lookup below, since operator[] would quietly add an empty entry for an
    // unknown keyword.
    ASSERT_TRUE(ppd.count(k.keyword)) << k.keyword;
    // Vectors are compared, so the server must list the choices in the PPD's order as well as with
    // the same names.
    EXPECT_EQ(ppd[k.keyword], k.values) << k.keyword;
    ASSERT_TRUE(k.defaultValue) << k.keyword;
  }
  EXPECT_EQ("*QDRGBOverride", d.colorSettings[0].keyword);
  EXPECT_EQ("*QDOutProfile", d.colorSettings[3].keyword);
  // Device links between choices of the RGB source or CMYK simulation and the output profile.
  std::map<std::string, std::string> descriptionOf;
  // Turns description-to-id into id-to-description, because device links name their profiles by id
  // while the PPD choices are matched against descriptions.
  for (const auto& [desc, id] : d.profiles) descriptionOf[id] = desc;
  auto has = [&](const std::string& keyword, const std::string& choice) {
    auto& c = ppd[keyword];
    return std::find(c.begin(), c.end(), choice) != c.end();
  };
  int rgb = 0, cmyk = 0;
  for (const auto& link : d.deviceLinks) {
    ASSERT_TRUE(descriptionOf.count(link.source) && descriptionOf.count(link.destination)) << link.name;
    ASSERT_TRUE(has("*QDOutProfile", descriptionOf[link.destination])) << link.name;
    // A bool adds 0 or 1. A link whose source is neither an RGB nor a CMYK choice is tolerated;
    // the checks after the loop ask for at least one of each kind.
    rgb += has("*QDRGBOverride", descriptionOf[link.source]);
    cmyk += has("*QDSimulation", descriptionOf[link.source]);
  }
  EXPECT_GT(rgb, 0);
  EXPECT_GT(cmyk, 0);
  ASSERT_EQ(1u, d.devices.size());
  EXPECT_GE(std::stoi(d.devices[0].attributes["vidInputNumOfTrays"][0]), 2);
  // A set makes the order of the four colorants irrelevant, yet a repeated one still fails because
  // the set would then hold fewer than four names.
  std::set<std::string> toners;
  for (int i = 1; i <= 4; ++i) toners.insert(d.devices[0].attributes["vidMarkerColorant" + std::to_string(i) + "Value"][0]);
  EXPECT_EQ((std::set<std::string>{"Cyan", "Magenta", "Yellow", "Black"}), toners);
}

TEST(SamplesTest, StatusServerHasTenTraysAndSevenColorantsAndNoColourSettings) {
  auto d = LoadSample("vyrel-status-server.plist");
  EXPECT_TRUE(d.colorSettings.empty());
  ASSERT_EQ(1u, d.devices.size());
  auto& a = d.devices[0].attributes;
  // Attribute values are text, so the count is compared as a string, while the tray records below
  // are really counted.
  EXPECT_EQ("10", a["vidInputNumOfTrays"][0]);
  EXPECT_EQ("7", a["vidMarkerColorantNumOfColorants"][0]);
  EXPECT_EQ(10u, d.devices[0].trayRecords.size());
}

// The colour server answers the colour plug-in's exchange with localized names.
class ColourSampleTest : public ServerTest {
 protected:
  // Replaces the base SetUp, so the sample is served instead of the test fixture; the base
  // TearDown still stops the server. The port is known only after Start, hence the environment
  // variable is set last.
  void SetUp() override {
    vyrelsim::Description d = LoadSample("vyrel-color-server.plist");
    server = std::make_unique<vyrelsim::Server>(std::move(d));
    ASSERT_TRUE(server->Start(0));
    setenv("VT10_PORT", std::to_string(server->Port()).c_str(), 1);
  }
};

TEST_F(ColourSampleTest, KeywordsValuesAndTheirNames) {
  VT_HANDLE h = ConnectOrFail();
  VT_SESSION_REC cldf{}, locl{};
  ASSERT_EQ(0, CLDF_openSession(h, "Vyrel HM550 Color Server", "", "", "", "", 2, &cldf, nullptr));
  ASSERT_EQ(VT_OK, LOCL_openSession(h, 0, "de_DE", "MacRoman", &locl, nullptr));
  // Positions the session at the first keyword, which the value calls below then go through.
  ASSERT_EQ(0, CLDF_setNextKey(&cldf, 0));
  char key[CLDF_KEY_BUFFER_SIZE];
  ASSERT_EQ(0, CLDF_getCurrentKey(&cldf, key, 0));
  char* name = nullptr;
  ASSERT_EQ(VT_OK, LOCL_getStringWithContext(&locl, nullptr, key, &name, 0));
  EXPECT_STREQ("RGB-Quelle", name);
  char* value = nullptr;
  ASSERT_EQ(0, CLDF_getNextValue(&cldf, &value, 0));
  EXPECT_STREQ("QDRGBOverrideDEF", value);
  // Freed before the next call overwrites the only pointer to it.
  vantrel_free(value);
  ASSERT_EQ(0, CLDF_getNextValue(&cldf, &value, 0));
  // A value is looked up with its keyword as context, whereas the keyword itself was looked up
  // with none.
  ASSERT_EQ(VT_OK, LOCL_getStringWithContext(&locl, key, value, &name, 0));
  EXPECT_STREQ("None", name);
  vantrel_free(value);
  INIT_disconnectFromServer(h, 0);
}

}  // namespace

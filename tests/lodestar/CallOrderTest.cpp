// The order in which the two plug-ins' exchanges reach the server, checked
// against the server's log of requests, and how each exchange ends when the
// server cannot serve it.
#include "Callers.h"
#include "LodestarFixture.h"

using namespace lodestartest;

namespace {

// Condensed makes long runs of attribute reads comparable by key. Tests that care about the text
// lookups use the full log instead.
class CallOrderTest : public LodestarTest {
 protected:
  // Call names, with each attribute read shown by its key and the text
  // lookups left out.
  std::vector<std::string> Condensed() const {
    std::vector<std::string> out;
    for (const auto& r : server->Requests()) {
      // The number of lookups depends on which texts the server has, so they are counted
      // separately and kept out of the order.
      if (r.call == "LOCL_getStringWithContext") continue;
      out.push_back(r.call == "ATTR_getAttributeValues" ? r.args.at("Key") : r.call);
    }
    return out;
  }
};

// Builds the expected order phase by phase: connection and locale, sessions, toners, trays, a
// second round of levels, then messages and closing. The loops follow the sample's 7 toners and 10
// trays.
TEST_F(CallOrderTest, TheStatusQueryAsksInTheStatusWorkersOrder) {
  ServeSample(kStatusServer);
  StatusQuery q = QueryStatus("127.0.0.1");
  ASSERT_TRUE(q.connected);
  EXPECT_EQ(10, q.trays);
  EXPECT_EQ(7, q.toners);
  EXPECT_STREQ("Printing job 1042 (page 12 of 40)", q.status);
  EXPECT_STREQ("Tray 3 is empty", q.alert);

  std::vector<std::string> expected{"INIT_connect",          "LOCL_getDefaultLocale",       "LOCL_getLocales",
                                    "LOCL_getDefaultEncoding", "LOCL_getEncodings",         "DEV_getNumDevices",
                                    "ATTR_openSession",      "DEV_getPrettyDeviceNameList", "LOCL_openSession",
                                    "vidMarkerColorantNumOfColorants"};
  // Three reads for each toner, finished before the next toner starts: 21 in all, beginning with
  // vidMarkerColorant1Value, vidMarkerSupply1MaxCapacity and vidMarkerSupply1Level.
  for (int i = 1; i <= 7; ++i) {
    std::string n = std::to_string(i);
    expected.insert(expected.end(), {"vidMarkerColorant" + n + "Value", "vidMarkerSupply" + n + "MaxCapacity",
                                     "vidMarkerSupply" + n + "Level"});
  }
  expected.insert(expected.end(), {"vidInputNumOfTrays", "DEV_getTrayInfo"});
  // Five reads for each tray, 50 in all. DEV_getTrayInfo is asked only once, before the first of
  // them.
  for (int i = 1; i <= 10; ++i) {
    std::string p = "vidInput" + std::to_string(i);
    expected.insert(expected.end(),
                    {p + "Name", p + "MaxCapacity", p + "CurrentLevel", p + "MediaName", p + "MediaType"});
  }
  // The second round repeats only the levels, trays first and then toners, while names and
  // capacities are not read again. That makes 17 more reads.
  for (int i = 1; i <= 10; ++i) expected.push_back("vidInput" + std::to_string(i) + "CurrentLevel");
  for (int i = 1; i <= 7; ++i) expected.push_back("vidMarkerSupply" + std::to_string(i) + "Level");
  expected.insert(expected.end(), {"DEV_getMessages", "ATTR_closeSession", "INIT_disconnectFromServer"});
  // The vectors are compared whole, so an extra, missing or swapped request fails the test.
  EXPECT_EQ(expected, Condensed());

  // Each localized attribute is looked up right after its read, first in
  // the context of its key, then once without context when that fails.
  auto requests = server->Requests();
  // Holds the key of the latest attribute read. A lookup that names another key as its context was
  // made for the wrong attribute or came too late.
  std::string lastKey;
  int withContext = 0, without = 0;
  for (const auto& r : requests) {
    if (r.call == "ATTR_getAttributeValues") lastKey = r.args.at("Key");
    if (r.call != "LOCL_getStringWithContext") continue;
    if (r.args.count("Context")) {
      ++withContext;
      EXPECT_EQ(lastKey, r.args.at("Context"));
    } else {
      // A lookup without context carries no key to compare, so it is only counted.
      ++without;
    }
  }
  // Every one of the 30 texts is first tried in context. The ten names are found that way, and the
  // other 20 need the second try.
  EXPECT_EQ(30, withContext);  // name, media and type of ten trays
  EXPECT_EQ(20, without);      // media and type have texts without context only
}

// An empty device list still counts as connected and must end with a disconnect, but no attribute
// session is opened. A refused connection gives connected as false.
TEST_F(CallOrderTest, AStatusQueryEndsEarlyWithoutServerOrDevices) {
  ServeSample(kStatusServer, [](vyrelsim::Description& d) { d.devices.clear(); });
  StatusQuery q = QueryStatus("127.0.0.1");
  EXPECT_TRUE(q.connected);
  EXPECT_EQ(0, q.trays);
  EXPECT_EQ(0, q.toners);
  EXPECT_STREQ("", q.status);
  EXPECT_EQ((std::vector<std::string>{"INIT_connect", "LOCL_getDefaultLocale", "LOCL_getLocales",
                                      "LOCL_getDefaultEncoding", "LOCL_getEncodings", "DEV_getNumDevices",
                                      "DEV_getPrettyDeviceNameList", "INIT_disconnectFromServer"}),
            Log());

  server->SetRefuseConnections(true);
  // Clears the first query's requests, so that the empty log below speaks for the refused attempt
  // alone.
  server->ClearRequestLog();
  EXPECT_FALSE(QueryStatus("127.0.0.1").connected);
  EXPECT_TRUE(Log().empty());
}

TEST_F(CallOrderTest, TheColourExchangeAsksInTheColourWorkersOrder) {
  vyrelsim::Description d = LoadSample(kColorServer);
  // Copied before the description is moved into the server, because the expected order is built
  // from these keywords afterwards.
  const std::vector<vyrelsim::ColorKeyword> keywords = d.colorSettings;
  Serve(std::move(d));

  CFURLRef url = CFURLCreateFromFileSystemRepresentation(
      nullptr, reinterpret_cast<const UInt8*>(QDX_SOURCE_DIR "/samples/ppd/VyrelHM550.ppd"),
      static_cast<CFIndex>(std::strlen(QDX_SOURCE_DIR "/samples/ppd/VyrelHM550.ppd")), false);
  QDXPPD ppd(url, 3, nullptr);
  CFRelease(url);
  Lodestar lodestar("127.0.0.1", 0);
  char device[256];
  ASSERT_EQ(kExchangeOK, ExchangeColourKeywords(lodestar, &ppd, device));
  EXPECT_STREQ(kColorDevice, device);

  std::vector<std::string> expected{"INIT_connect",          "FEAT_getFeatureList",
                                    "DEV_getNumDevices",     "ATTR_openSession",
                                    "DEV_getPrettyDeviceNameList", "LOCL_getDefaultEncoding",
                                    "LOCL_getEncodings",     "LOCL_getDefaultLocale",
                                    "LOCL_getLocales",       "CLDF_openSession",
                                    "LOCL_openSession",      "CLDF_setNextKey"};
  // Each keyword costs 5 calls plus 2 for each value, so one with two values takes 9. The
  // additional CLDF_getNextValue at the end is the one that finds no further value, and
  // CLDF_setNextKey then moves on or finds no further key.
  for (const auto& k : keywords) {
    expected.insert(expected.end(), {"CLDF_getCurrentKey", "LOCL_getStringWithContext", "CLDF_getDefaultValue"});
    for (size_t v = 0; v < k.values.size(); ++v)
      expected.insert(expected.end(), {"CLDF_getNextValue", "LOCL_getStringWithContext"});
    expected.insert(expected.end(), {"CLDF_getNextValue", "CLDF_setNextKey"});
  }
  // After the last key, one key is selected directly and its default read before the session
  // closes.
  expected.insert(expected.end(), {"CLDF_setCurrentKey", "CLDF_getDefaultValue", "CLDF_closeSession"});
  EXPECT_EQ(expected, Log());
  EXPECT_NE(nullptr, ppd.GetControls()->FindPopup("*QDRGBOverrideBidi", true));

  // The sheet's Update repeats the read on the same client and reconciles.
  long controls = ppd.GetControls()->Size();
  server->ClearRequestLog();
  ASSERT_EQ(kExchangeOK, ReadColourSettings(lodestar, device));
  CarryIntoPPD(lodestar, &ppd);
  EXPECT_EQ(controls, ppd.GetControls()->Size());
  auto again = Log();
  ASSERT_FALSE(again.empty());
  // The repeat starts at the colour session, with no INIT_connect before it, so the client has
  // kept its connection.
  EXPECT_EQ("CLDF_openSession", again.front());
  EXPECT_EQ("CLDF_closeSession", again.back());
}

TEST_F(CallOrderTest, TheColourExchangeEndsWithTheErrorOfTheStepThatFailed) {
  struct Case {
    const char* what;
    std::function<void(vyrelsim::Description&)> edit;
    int error;
  };
  // Not every failed step is an error. A list that gives HueMaster as "0" ends the exchange, but a
  // list that is empty or cannot be read does not, and neither does a colour session that fails to
  // open.
  const Case cases[] = {
      {"refused", [](vyrelsim::Description& d) { d.faults.refuseConnections = true; }, kNotConnected},
      {"status-only server", [](vyrelsim::Description& d) { d.features = {{"HueMaster", "0"}}; }, kNoColourFeature},
      {"no devices", [](vyrelsim::Description& d) { d.devices.clear(); }, kNoDeviceNames},
      {"no feature list", [](vyrelsim::Description& d) { d.faults.fail["FEAT_getFeatureList"] = 14; }, kExchangeOK},
      {"empty feature list", [](vyrelsim::Description& d) { d.features.clear(); }, kExchangeOK},
      {"no colour session", [](vyrelsim::Description& d) { d.faults.fail["CLDF_openSession"] = 14; }, kExchangeOK},
  };
  for (const Case& k : cases) {
    ServeSample(kColorServer, k.edit);
    Lodestar lodestar("127.0.0.1", 0);
    char device[256];
    // No PPD is passed, so the exchange has to accept null there, including in the cases that end
    // with kExchangeOK.
    EXPECT_EQ(k.error, ExchangeColourKeywords(lodestar, nullptr, device)) << k.what;
  }
}

}  // namespace

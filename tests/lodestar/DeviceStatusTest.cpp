// Devices, trays, colorants and status messages.
#include <climits>
#include <cstring>

#include "Localization.h"
#include "LodestarFixture.h"
#include "ServerInfo.h"

using namespace lodestartest;

namespace {

// Reads devices, trays, colorants, messages and job counts through the client's ServerInfo while a
// simulated server plays the other side. A test serves a sample description, often edited by a
// lambda, connects, and compares what the client hands back with that description. The server also
// logs requests, so several tests clear the log and then check which reads were made and in what
// order. A test that checks localized names has to open the localization session after connecting
// and before the first device fetch, because that fetch builds the trays and colorants once and
// later ones refresh only the levels.
class DeviceStatusTest : public LodestarTest {
 protected:
  // Tray and media names are localized through the client's localization
  // session, which the status query opens first.
  void OpenLocalization() {
    client->GetEncodings();
    // A failed ASSERT here returns from this helper only; the calling test carries on.
    ASSERT_EQ(0, client->GetLocalizationObject()->OpenSession(0));
  }

  // Uses EXPECT because ASSERT cannot be used in a function that returns a value. On failure the
  // result is null, so callers assert on it before using it.
  ServerDevice* FirstDevice() {
    OpenLocalization();
    ServerInfo* info = client->GetServerInfoObject();
    EXPECT_NE(nullptr, info);
    return info ? info->FetchDeviceInfo(0) : nullptr;
  }

  // The keys of the attribute reads in the order they were asked, with the
  // tray-record read shown as "records".
  std::vector<std::string> AttributeReads() const {
    // Covers only requests logged since the last ClearRequestLog. Calls other than these two are
    // skipped, so the list shows the order of the reads but not what ran between them.
    std::vector<std::string> keys;
    for (const auto& r : server->Requests()) {
      if (r.call == "ATTR_getAttributeValues") keys.push_back(r.args.at("Key"));
      if (r.call == "DEV_getTrayInfo") keys.push_back("records");
    }
    return keys;
  }
};

TEST_F(DeviceStatusTest, TheStatusServerGivesTenTraysSevenColorantsAndTwoMessages) {
  ServeSample(kStatusServer);
  Connect();
  OpenLocalization();
  ServerInfo* info = client->GetServerInfoObject();
  ASSERT_NE(nullptr, info);
  EXPECT_EQ(1, info->GetNumberOfDevices());
  // This call reads the names; the count and the index lookups below answer from what it stored.
  ASSERT_TRUE(info->GetPrettyNames());
  EXPECT_EQ(1, info->CountPrettyNames());
  EXPECT_STREQ("Vyrel Production Press", info->GetPrettyNameIndex(0));
  // One past the end and a negative index both give null.
  EXPECT_EQ(nullptr, info->GetPrettyNameIndex(1));
  EXPECT_EQ(nullptr, info->GetPrettyNameIndex(-1));

  // Tray 10's level is limited during the fetch itself, so the capture must start before this
  // call.
  testing::internal::CaptureStdout();
  ServerDevice* device = info->FetchDeviceInfo(0);
  std::string console = testing::internal::GetCapturedStdout();
  ASSERT_NE(nullptr, device);
  EXPECT_FALSE(device->IsLoaded());
  EXPECT_EQ(nullptr, info->FetchDeviceInfo(1));

  // An ASSERT, since the lines below dereference trays up to index 9 without a null check.
  ASSERT_EQ(10, device->GetTrayCount());
  TrayInfo* first = device->GetTrayInfo(0);
  EXPECT_EQ("Tray 1", Text(first->GetTrayName()));
  EXPECT_EQ("Letter", Text(first->GetMediaName()));  // found without the key as context
  EXPECT_EQ("Plain Paper", Text(first->GetMediaType()));
  EXPECT_EQ(500, first->GetMaxLevel());
  EXPECT_EQ(500, first->GetCurrentLevel());
  EXPECT_EQ("Tray 4", Text(device->GetTrayInfo(3)->GetTrayName()));
  EXPECT_EQ(1200, device->GetTrayInfo(3)->GetCurrentLevel());
  // Tray 10 reports -1: held at 0, once per read of its level.
  EXPECT_EQ(0, device->GetTrayInfo(9)->GetCurrentLevel());
  // Searched for instead of compared whole, because a first fetch reads each level twice and so
  // prints the message more than once.
  EXPECT_NE(std::string::npos, console.find("TrayInfo::SetTrayLevel currentLevel -1 < 0, limiting\n"));
  EXPECT_EQ(nullptr, device->GetTrayInfo(10));

  ASSERT_EQ(7, device->GetColorCount());
  std::vector<std::string> names;
  for (auto it = device->ColorInfoBegin(); it != device->ColorInfoEnd(); ++it) names.push_back(Text((*it)->GetColorName()));
  EXPECT_EQ((std::vector<std::string>{"Cyan", "Magenta", "Yellow", "Black", "Clear", "White", "Silver"}), names);
  EXPECT_EQ(64, device->GetColorInfo(0)->GetCurrentLevel());
  EXPECT_EQ(100, device->GetColorInfo(0)->GetMaxCapacity());
  EXPECT_EQ(nullptr, device->GetColorInfo(7));

  // Both buffers start with a marker, so a call that wrote nothing would not pass for one that
  // did.
  char status[256] = "x", alert[256] = "x";
  EXPECT_EQ(0, device->GetMessages(status, alert));
  EXPECT_STREQ("Printing job 1042 (page 12 of 40)", status);
  EXPECT_STREQ("Tray 3 is empty", alert);
}

TEST_F(DeviceStatusTest, AFullFetchReadsColorantsThenTraysThenBothLevelsAgain) {
  ServeSample(kColorServer);
  Connect();
  ServerInfo* info = client->GetServerInfoObject();
  // Cleared after the ServerInfo object is made, so that the log holds the requests of the fetch
  // alone.
  server->ClearRequestLog();
  ASSERT_NE(nullptr, info->FetchDeviceInfo(0));

  // The list is the complete sequence for four colorants and four trays: 1 count, 12 colorant
  // reads, 2 for the tray count and records, 21 for the trays, then 8 levels, 44 in all.
  std::vector<std::string> expected{"vidMarkerColorantNumOfColorants"};
  for (int i = 1; i <= 4; ++i) {
    std::string n = std::to_string(i);
    expected.insert(expected.end(), {"vidMarkerColorant" + n + "Value", "vidMarkerSupply" + n + "MaxCapacity",
                                     "vidMarkerSupply" + n + "Level"});
  }
  // The records are fetched once, after the tray count and before any single tray is read.
  expected.insert(expected.end(), {"vidInputNumOfTrays", "records"});
  for (int i = 1; i <= 4; ++i) {
    std::string p = "vidInput" + std::to_string(i);
    // Five reads for each tray, and a sixth for tray 4, whose empty media name sends the client on
    // to the next source.
    expected.insert(expected.end(), {p + "Name", p + "MaxCapacity", p + "CurrentLevel", p + "MediaName"});
    // Tray 4's media name is empty: the second source is asked before the tray record.
    if (i == 4) expected.push_back("vidMedia4Name");
    expected.push_back(p + "MediaType");
  }
  // The closing refresh takes trays before colorants, the reverse of the order in which they were
  // built.
  for (int i = 1; i <= 4; ++i) expected.push_back("vidInput" + std::to_string(i) + "CurrentLevel");
  for (int i = 1; i <= 4; ++i) expected.push_back("vidMarkerSupply" + std::to_string(i) + "Level");
  EXPECT_EQ(expected, AttributeReads());

  // Built once: a second fetch reads only the levels.
  server->ClearRequestLog();
  ServerDevice* device = info->FetchDeviceInfo(0);
  // Four tray levels and four supply levels; names, capacities, counts and records are not asked
  // for again.
  EXPECT_EQ(8u, AttributeReads().size());
  EXPECT_FALSE(device->IsLoaded());
  // With trays and colorants already built, these two send no attribute reads, so the total stays
  // at eight.
  device->FetchTrayInfo();
  device->FetchColorInfo();
  EXPECT_EQ(8u, AttributeReads().size());
}

// The counts come from server text and decide how many trays and colorants are built, so they are
// held to 0 to 10 and 0 to 7.
TEST_F(DeviceStatusTest, TrayAndColorantCountsFromTheServerAreBounded) {
  struct Case {
    std::string trays, colorants;
    int expectTrays, expectColorants;
  };
  // 12 and 9 are cut to the limits. The two huge numbers do not fit an int and still end at the
  // limits, negative numbers and text without digits give 0, and "3 trays" counts as 3.
  for (const Case& k : {Case{"12", "9", 10, 7}, Case{"99999999999999999999", "2147483648", 10, 7},
                        Case{"-3", "-1", 0, 0}, Case{"none", "", 0, 0}, Case{"3 trays", "2", 3, 2}}) {
    ServeSample(kStatusServer, [&](vyrelsim::Description& d) {
      auto& a = d.devices[0].attributes;
      a["vidInputNumOfTrays"] = {k.trays};
      a["vidMarkerColorantNumOfColorants"] = {k.colorants};
      // The server does have entries past both limits here, so it is the client's bound that stops
      // the reading, not a lack of data.
      for (int i = 11; i <= 12; ++i) a["vidInput" + std::to_string(i) + "Name"] = {"TRAY" + std::to_string(i)};
      for (int i = 8; i <= 9; ++i) a["vidMarkerColorant" + std::to_string(i) + "Value"] = {"Extra"};
    });
    Connect();
    // The limiting message for tray 10 is expected here and is captured only to keep it off the
    // console.
    testing::internal::CaptureStdout();
    ServerDevice* device = FirstDevice();
    testing::internal::GetCapturedStdout();
    ASSERT_NE(nullptr, device);
    EXPECT_EQ(k.expectTrays, device->GetTrayCount()) << k.trays;
    EXPECT_EQ(k.expectColorants, device->GetColorCount()) << k.colorants;
    if (k.expectTrays == 10) {
      EXPECT_EQ("Tray 10", Text(device->GetTrayInfo(9)->GetTrayName()));
    }
    // The key just past each limit must not even be asked for, whatever count the server gave.
    for (const auto& key : AttributeReads()) {
      EXPECT_NE("vidInput11Name", key);
      EXPECT_NE("vidMarkerColorant8Value", key);
    }
  }
}

// Each case leaves one more or one fewer source for tray 4's media name, which shows their rank:
// with both the second source and the record present, "Manual Feed" wins over "Envelope #10".
TEST_F(DeviceStatusTest, MediaNamesFallBackFromAttributeToSecondSourceToTrayRecordToUnknown) {
  struct Case {
    const char* what;
    bool altName;
    bool records;
    const char* expected;
  };
  // The sample's fourth tray (BYPASS) has an empty media name and a record naming "Envelope #10".
  for (const Case& k : {Case{"record", false, true, "Envelope #10"}, Case{"second source", true, true, "Manual Feed"},
                        Case{"nothing", false, false, "unknown"}}) {
    ServeSample(kColorServer, [&](vyrelsim::Description& d) {
      auto& dev = d.devices[0];
      if (k.altName) dev.attributes["vidMedia4Name"] = {"Manual Feed"};
      if (!k.records) dev.trayRecords.clear();
      // One attribute is missing and the other is present but empty; both must end as "unknown".
      dev.attributes.erase("vidInput4MediaType");
      dev.attributes["vidInput4Name"] = {""};
    });
    Connect();
    ServerDevice* device = FirstDevice();
    ASSERT_NE(nullptr, device);
    ASSERT_EQ(4, device->GetTrayCount());
    TrayInfo* bypass = device->GetTrayInfo(3);
    EXPECT_EQ(k.expected, Text(bypass->GetMediaName())) << k.what;
    EXPECT_EQ("unknown", Text(bypass->GetTrayName())) << k.what;
    EXPECT_EQ("unknown", Text(bypass->GetMediaType())) << k.what;
    // Tray 1 has its own media name, so neither the second source nor the cleared records may
    // change it.
    EXPECT_EQ("Letter", Text(device->GetTrayInfo(0)->GetMediaName())) << k.what;
  }
}

TEST_F(DeviceStatusTest, TrayLevelsAreHeldWithinTheCapacity) {
  struct Case {
    // The level in before is set first, so that a second call which stored nothing would leave 7
    // behind and fail the check.
    int capacity, before, level, stored;
    const char* console;
  };
  const Case cases[] = {
      {100, 7, 150, 100, "TrayInfo::SetTrayLevel currentLevel 150 > mMaxCapacity 100, limiting\n"},
      {100, 7, -5, 0, "TrayInfo::SetTrayLevel currentLevel -5 < 0, limiting\n"},
      {-1, 7, 0, 0, "TrayInfo::SetTrayLevel currentLevel 0 > mMaxCapacity -1, limiting\n"},
      {100, 7, 100, 100, ""},
      {100, 7, 0, 0, ""},
  };
  for (const Case& k : cases) {
    TrayInfo tray(nullptr, nullptr, nullptr, k.capacity);
    // Runs outside the capture: with capacity -1 this call is limited too, and its message must
    // not mix with the one under test.
    tray.SetTrayLevel(k.before);
    testing::internal::CaptureStdout();
    tray.SetTrayLevel(k.level);
    // The whole output is compared, so exactly one message is printed when a level is limited and
    // none at the bounds themselves, 0 and 100. With capacity -1 the upper limit is reported, yet
    // 0 is stored, not -1.
    EXPECT_EQ(k.console, testing::internal::GetCapturedStdout());
    EXPECT_EQ(k.stored, tray.GetCurrentLevel()) << k.level << " in " << k.capacity;
  }
}

// A count of zero is an answer like any other: the client remembers it and does not ask again just
// because its list is empty.
TEST_F(DeviceStatusTest, ADeviceWithoutColorantsIsNotAskedAgain) {
  ServeSample(kColorServer, [](vyrelsim::Description& d) {
    d.devices[0].attributes["vidMarkerColorantNumOfColorants"] = {"0"};
  });
  Connect();
  ServerDevice* device = FirstDevice();
  ASSERT_NE(nullptr, device);
  EXPECT_EQ(0, device->GetColorCount());
  server->ClearRequestLog();
  device->FetchColorInfo();
  EXPECT_TRUE(AttributeReads().empty());
}

TEST_F(DeviceStatusTest, MessagesAreCutTo255AndAMissingOneIsEmpty) {
  std::string longText(300, 'm');
  // Marks the start of the text, so the check also proves that the beginning is kept and the tail
  // dropped.
  longText[0] = 'A';
  ServeSample(kColorServer, [&](vyrelsim::Description& d) {
    d.devices[0].statusMessage = longText;
    // Leaves the message absent, which is different from an empty text; the caller must still get
    // an empty string over its stale one.
    d.devices[0].alertMessage.reset();
  });
  Connect();
  ServerDevice* device = client->GetServerInfoObject()->FetchDeviceInfo(0);
  ASSERT_NE(nullptr, device);
  char status[256], alert[256] = "stale";
  // No terminator is left anywhere in the buffer, so the string read below ends only where the
  // call wrote one: 255 characters and the null fill all 256 bytes.
  std::memset(status, 'x', sizeof status);
  EXPECT_EQ(0, device->GetMessages(status, alert));
  EXPECT_EQ(longText.substr(0, 255), std::string(status));
  EXPECT_STREQ("", alert);

  // A failed call passes the server's status on and writes to neither buffer, unlike a successful
  // call with a missing message.
  server->SetFailCall("DEV_getMessages", 14);
  std::strcpy(status, "kept");
  std::strcpy(alert, "kept too");
  EXPECT_EQ(14, device->GetMessages(status, alert));
  EXPECT_STREQ("kept", status);
  EXPECT_STREQ("kept too", alert);
}

TEST_F(DeviceStatusTest, TheDeviceCountIsHeldToASaneLimit) {
  ServeSample(kStatusServer, [](vyrelsim::Description& d) {
    vyrelsim::Device extra;
    extra.prettyName = "Extra";
    d.devices.resize(100, extra);
  });
  Connect();
  ServerInfo* info = client->GetServerInfoObject();
  EXPECT_EQ(kMaxDevices, info->GetNumberOfDevices());
  // One attribute session for each device kept; the devices past the limit cost no session.
  EXPECT_EQ(kMaxDevices, Count("ATTR_openSession"));
  EXPECT_NE(nullptr, info->FetchDeviceInfo(kMaxDevices - 1));
  EXPECT_EQ(nullptr, info->FetchDeviceInfo(kMaxDevices));
}

TEST_F(DeviceStatusTest, AFailedCountLeavesNoDevicesAndFailedNameReadsCountNothing) {
  ServeSample(kColorServer);
  Connect();
  // Armed before the ServerInfo object is created, because its creation already asks the server.
  server->SetFailCall("DEV_getNumDevices", 14);
  server->SetFailCall("DEV_getPrettyDeviceNameList", 14);
  ServerInfo* info = client->GetServerInfoObject();
  EXPECT_EQ(-1, info->GetNumberOfDevices());
  EXPECT_EQ(14, info->GetLastStatus());  // the count's failure, for the caller to report
  EXPECT_EQ(nullptr, info->FetchDeviceInfo(0));
  EXPECT_FALSE(info->GetPrettyNames());
  EXPECT_EQ(-1, info->CountPrettyNames());
  EXPECT_EQ(nullptr, info->GetPrettyNameIndex(0));

  server->ClearFaults();
  EXPECT_EQ(1, info->GetNumberOfDevices());  // a failed count is not kept
  EXPECT_NE(nullptr, info->FetchDeviceInfo(0));
  ASSERT_TRUE(info->GetPrettyNames());
  EXPECT_STREQ(kColorDevice, info->GetPrettyNameIndex(0));
  // A failed second read also drops the names from the first, so index 0 goes back to null instead
  // of giving an old name.
  server->SetFailCall("DEV_getPrettyDeviceNameList", 14);
  EXPECT_FALSE(info->GetPrettyNames());
  EXPECT_GT(1, info->CountPrettyNames());
  EXPECT_EQ(nullptr, info->GetPrettyNameIndex(0));
}

TEST_F(DeviceStatusTest, AttributeIntegersAreTheirLeadingDigits) {
  struct Case {
    const char* text;
    int value;
  };
  // Numbers too large for an int stop at INT_MAX or INT_MIN and do not wrap around.
  const Case cases[] = {{"42", 42}, {"42 sheets", 42}, {"sheets", 0}, {"", 0}, {"-5", -5},
                        {"99999999999999999999", INT_MAX}, {"-99999999999999999999", INT_MIN}};
  ServeSample(kColorServer, [&](vyrelsim::Description& d) {
    for (const Case& k : cases) d.devices[0].attributes[std::string("test ") + k.text] = {k.text};
    // An attribute with no values at all, unlike the case above whose single value is an empty
    // text.
    d.devices[0].attributes["empty"] = {};
  });
  Connect();
  Attributes attributes(client.get());
  ASSERT_EQ(0, attributes.OpenSession());
  EXPECT_TRUE(attributes.IsSessionOpen());
  for (const Case& k : cases)
    EXPECT_EQ(k.value, attributes.GetAttributeSingleAsInt((std::string("test ") + k.text).c_str(), 0)) << k.text;
  // A missing attribute and one without values both read as 0, so the integer alone cannot tell
  // them from a real 0.
  EXPECT_EQ(0, attributes.GetAttributeSingleAsInt("missing", 0));
  EXPECT_EQ(0, attributes.GetAttributeSingleAsInt("empty", 0));
  EXPECT_EQ(nullptr, attributes.GetAttributeSingleAsCFString("empty", 0, true));
  EXPECT_EQ(nullptr, attributes.GetAttributeSingleAsCFString("test 42", 1, false));  // no such scope
  // The caller owns the returned string and has to release it.
  CFStringRef text = attributes.GetAttributeSingleAsCFString("test 42 sheets", 0, false);
  EXPECT_EQ("42 sheets", Text(text));
  CFRelease(text);
  EXPECT_EQ(0, attributes.CloseSession());
  EXPECT_FALSE(attributes.IsSessionOpen());
}

TEST_F(DeviceStatusTest, TheJobCountComesFromAJobSession) {
  ServeSample(kColorServer);
  Connect();
  EXPECT_EQ(2, client->GetServerInfoObject()->GetNumberOfJobs());
  EXPECT_EQ(1, Count("JOBM_openSession"));
  // The second count reuses the job session; it stays open until the client is destroyed.
  EXPECT_EQ(2, client->GetServerInfoObject()->GetNumberOfJobs());
  EXPECT_EQ(1, Count("JOBM_openSession"));
  client.reset();
  EXPECT_EQ(1, Count("JOBM_closeSession"));
}

}  // namespace

namespace {

TEST_F(DeviceStatusTest, DeviceNamesOutliveAnotherClientsUnload) {
  ServeSample(kColorServer);
  Connect();
  ServerInfo* info = client->GetServerInfoObject();
  ASSERT_TRUE(info->GetPrettyNames());
  // This client loses its connection; another one comes and goes, and its
  // unload finds no connection open.
  server->SetRefuseConnections(true);
  // The failed reconnect leaves this client without a connection, but its ServerInfo and the names
  // already read remain.
  EXPECT_FALSE(client->ConnectToServer(false, false));
  server->SetRefuseConnections(false);
  {
    // The inner scope destroys this client before the check below, so its clean-up has run by
    // then.
    Lodestar other("127.0.0.1", 0);
    ASSERT_TRUE(other.ConnectToServer(false, false));
    ASSERT_TRUE(other.GetServerInfoObject()->GetPrettyNames());
  }
  EXPECT_STREQ(kColorDevice, info->GetPrettyNameIndex(0));
}

}  // namespace

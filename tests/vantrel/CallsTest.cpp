// Every vt10 and vtqdx_color call against the in-process server.
#include <cstring>
#include <vector>

#include "ServerFixture.h"

namespace {

// Runs the client calls against the fixture's in-process server and compares what they return with
// the devices, trays, texts and colour settings it describes. A connection is opened before each
// test and closed after it. Tests that need a session open a record on that handle, work through
// the record, and then check that a closed or foreign record is refused with a status. Outputs are
// often preset to -1 or null, so a call that succeeds without writing them shows up.
class CallsTest : public ServerTest {
 protected:
  // The base set-up runs first; tear-down goes the other way round, so the handle is closed before
  // the base cleans up.
  void SetUp() override {
    ServerTest::SetUp();
    handle = ConnectOrFail();
  }
  void TearDown() override {
    // GoogleTest runs TearDown even after a failed SetUp, so there may be no connection to close.
    if (handle) INIT_disconnectFromServer(handle, 0);
    ServerTest::TearDown();
  }

  // First value of an attribute of device 0, or "<none>" / "<status N>".
  std::string Attribute(VT_SESSION_REC* rec, int scope, const char* key) {
    // Failures and missing values are folded into the returned text, so one table can expect a
    // value, no value or a status with the same string comparison.
    char** values = nullptr;
    int32_t* aux = nullptr;
    int32_t count = -1;
    VT_STATUS st = ATTR_getAttributeValues(rec, scope, key, &values, &aux, &count, 0);
    if (st != VT_OK) return "<status " + std::to_string(st) + ">";
    // The text is copied here because values[0] must not be read once the block is freed below.
    std::string v = count > 0 ? values[0] : "<none>";
    if (count > 0) {
      // The second array holds the length of each value in bytes, without the terminator. EXPECT
      // is used because ASSERT only compiles in functions that return void.
      EXPECT_EQ(static_cast<int32_t>(v.size()), aux[0]);
    }
    vantrel_free(values);
    vantrel_free(aux);
    return v;
  }

  VT_HANDLE handle = nullptr;
};

TEST_F(CallsTest, DevicesAndTheirDisplayNames) {
  int32_t count = -1;
  ASSERT_EQ(VT_OK, DEV_getNumDevices(handle, &count, 0));
  EXPECT_EQ(2, count);

  char** names = nullptr;
  ASSERT_EQ(VT_OK, DEV_getPrettyDeviceNameList(handle, &names, &count, nullptr));
  ASSERT_EQ(2, count);
  EXPECT_STREQ("Test Press One", names[0]);
  EXPECT_STREQ("Test Press Two", names[1]);
  // The list ends with a null entry that the count leaves out: two names, then null at index 2.
  EXPECT_EQ(nullptr, names[2]);
  // Framework-owned: still readable after other calls, never freed by the caller.
  ASSERT_EQ(VT_OK, DEV_getNumDevices(handle, &count, 0));
  EXPECT_STREQ("Test Press One", names[0]);
}

TEST_F(CallsTest, TrayRecordsAreOneBlockWithTheMediaListAtOffset20) {
  VT_TRAY_RECORD** records = nullptr;
  int32_t count = -1;
  ASSERT_EQ(VT_OK, DEV_getTrayInfo(handle, 0, &records, &count, 0));
  ASSERT_EQ(2, count);
  static_assert(offsetof(VT_TRAY_RECORD, mediaInfo) == 20);
  char** list = nullptr;
  // Offset 20 is not a multiple of 8, so where pointers take 8 bytes the field is misaligned;
  // memcpy reads it without a misaligned load.
  std::memcpy(&list, reinterpret_cast<char*>(records[0]) + 20, sizeof list);
  ASSERT_NE(nullptr, list);
  EXPECT_STREQ("Letter", list[0]);
  EXPECT_STREQ("Plain", list[1]);
  EXPECT_EQ(nullptr, list[2]);
  EXPECT_EQ(500, records[0]->maxCapacity);
  // The record keeps its media name although the attribute is empty; Mac Roman bytes.
  EXPECT_STREQ("L\x8Egal", records[1]->mediaInfo[0]);
  EXPECT_EQ(2, records[1]->trayNumber);
  // One free for the whole result: the records, their media lists and the strings are not released
  // one by one.
  vantrel_free(records);

  // Device 1 exists but has no trays, which is a success with count 0 and a null block. Device 7
  // does not exist, which is an error.
  ASSERT_EQ(VT_OK, DEV_getTrayInfo(handle, 1, &records, &count, 0));
  EXPECT_EQ(0, count);
  EXPECT_EQ(nullptr, records);
  EXPECT_EQ(VT_ERR_NOT_FOUND, DEV_getTrayInfo(handle, 7, &records, &count, 0));
}

TEST_F(CallsTest, MessagesAreFreedSeparatelyAndNullWhenMissing) {
  char* status = nullptr;
  char* alert = nullptr;
  ASSERT_EQ(VT_OK, DEV_getMessages(handle, 0, &status, &alert, 0));
  EXPECT_STREQ("Ready", status);
  EXPECT_STREQ("Tray 2 low", alert);
  vantrel_free(status);
  vantrel_free(alert);
  // Both pointers still hold freed addresses here, so the null checks also prove that the call
  // overwrites its outputs when there is no message.
  ASSERT_EQ(VT_OK, DEV_getMessages(handle, 1, &status, &alert, 0));
  EXPECT_EQ(nullptr, status);
  EXPECT_EQ(nullptr, alert);
}

TEST_F(CallsTest, AttributesByKeyAndScope) {
  VT_SESSION_REC rec{};
  ASSERT_EQ(VT_OK, ATTR_openSession(handle, &rec, nullptr));
  struct Case {
    int scope;
    const char* key;
    const char* expected;
  } cases[] = {
      {0, "vidInputNumOfTrays", "2"},
      {0, "vidInput1Name", "Tray1"},
      {0, "vidInput1MaxCapacity", "500"},
      {0, "vidInput2CurrentLevel", "-5"},
      {0, "vidInput1MediaName", "Letter"},
      {0, "vidInput2MediaName", ""},
      {0, "vidMedia2Name", "<status 10>"},
      {0, "vidInput1MediaType", "Plain"},
      {0, "vidMarkerColorantNumOfColorants", "2"},
      {0, "vidMarkerColorant2Value", "Magenta"},
      {0, "vidMarkerSupply1MaxCapacity", "100"},
      {0, "vidMarkerSupply2Level", "60"},
      {0, "vidSerial", "SN-1"},
      {0, "vidNothing", "<none>"},
      {1, "vidInputNumOfTrays", "0"},
      {1, "vidSerial", "<status 10>"},
      {5, "vidInputNumOfTrays", "<status 10>"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.expected, Attribute(&rec, c.scope, c.key)) << c.scope << " " << c.key;

  int32_t* scopes = nullptr;
  int32_t count = 0;
  ASSERT_EQ(VT_OK, ATTR_getScopes(&rec, &scopes, &count, 0));
  ASSERT_EQ(2, count);
  // A scope is the device's index, which is why the table above uses 0 and 1 for the two devices.
  EXPECT_EQ(1, scopes[1]);
  char** keys = nullptr;
  ASSERT_EQ(VT_OK, ATTR_getAttributeKeys(&rec, 0, &keys, &count, 0));
  EXPECT_GT(count, 10);

  EXPECT_EQ(VT_OK, ATTR_closeSession(&rec, 0));
  // After the close the record is refused although the connection is still open, and a second
  // close is an error too.
  EXPECT_EQ("<status 8>", Attribute(&rec, 0, "vidInputNumOfTrays"));
  EXPECT_EQ(VT_ERR_SESSION, ATTR_closeSession(&rec, 0));
}

TEST_F(CallsTest, FeatureListIsTwoParallelBlocks) {
  char** names = nullptr;
  char** values = nullptr;
  int32_t count = 0;
  ASSERT_EQ(VT_OK, FEAT_getFeatureList(handle, &names, &values, &count, 0));
  ASSERT_EQ(3, count);
  std::map<std::string, std::string> features;
  // Name and value belong together by index alone. The map makes the checks below independent of
  // the order in which features arrive.
  for (int i = 0; i < count; ++i) features[names[i]] = values[i];
  EXPECT_EQ("1", features["HueMaster"]);
  EXPECT_EQ("10", features["Spooler"]);
  EXPECT_EQ("", features["Archive"]);
  vantrel_free(names);
  vantrel_free(values);
}

TEST_F(CallsTest, LocalesAndEncodings) {
  char* text = nullptr;
  ASSERT_EQ(VT_OK, LOCL_getDefaultLocale(handle, &text, 0));
  EXPECT_STREQ("en_US", text);
  ASSERT_EQ(VT_OK, LOCL_getDefaultEncoding(handle, &text, 0));
  EXPECT_STREQ("MacRoman", text);
  char** list = nullptr;
  int32_t count = 0;
  ASSERT_EQ(VT_OK, LOCL_getLocales(handle, &list, &count, 0));
  ASSERT_EQ(2, count);
  EXPECT_STREQ("de_DE", list[1]);
  ASSERT_EQ(VT_OK, LOCL_getEncodings(handle, &list, &count, 0));
  ASSERT_EQ(2, count);
  EXPECT_STREQ("UTF-8", list[1]);
}

TEST_F(CallsTest, LocalizedTextsByContextTextAndLocale) {
  VT_SESSION_REC en{}, de{};
  ASSERT_EQ(VT_OK, LOCL_openSession(handle, 0, "en_US", "MacRoman", &en, nullptr));
  // Called for the English record only, so the table covers lookups both with and without this
  // step.
  ASSERT_EQ(VT_OK, LOCL_cacheStrings(&en, 0));
  ASSERT_EQ(VT_OK, LOCL_openSession(handle, 0, "de_DE", "MacRoman", &de, nullptr));
  // The context is part of the key and a null context is no wildcard. "Tray1" gives "Upper Tray"
  // under vidInput1Name and "Tray One" under null, but nothing under vidInput2Name, since there is
  // no fallback to the null entry. In the same way "sRGB" is found only under its keyword.
  struct Case {
    VT_SESSION_REC* rec;
    const char* context;
    const char* text;
    const char* expected;  // null: not found
  } cases[] = {
      {&en, "vidInput1Name", "Tray1", "Upper Tray"},
      {&en, nullptr, "Tray1", "Tray One"},
      {&de, nullptr, "Tray1", "Fach Eins"},
      {&en, "vidInput2Name", "Tray1", nullptr},  // a context must match exactly
      {&en, "*QDRGBOverride", "sRGB", "Standard RGB"},
      {&en, nullptr, "sRGB", nullptr},
      {&en, nullptr, "*QDRGBOverride", "RGB Source"},
  };
  for (const auto& c : cases) {
    char* out = nullptr;
    VT_STATUS st = LOCL_getStringWithContext(c.rec, c.context, c.text, &out, 0);
    if (c.expected) {
      ASSERT_EQ(VT_OK, st) << c.text;
      EXPECT_STREQ(c.expected, out);
    } else {
      EXPECT_EQ(VT_ERR_NOT_FOUND, st) << c.text;
      // A failed lookup leaves null, not the untranslated text, so a caller has to supply its own
      // fallback.
      EXPECT_EQ(nullptr, out);
    }
  }
  EXPECT_EQ(VT_OK, LOCL_closeSession(&en, 0));
  char* out = nullptr;
  EXPECT_EQ(VT_ERR_SESSION, LOCL_getStringWithContext(&en, nullptr, "Tray1", &out, 0));

  // A locale of 64 characters is refused outright, not cut to fit. The English record was closed
  // above, so it can be used again here.
  std::string tooLong(64, 'x');
  EXPECT_EQ(VT_ERR_TOO_LONG, LOCL_openSession(handle, 0, tooLong.c_str(), "MacRoman", &en, nullptr));
}

TEST_F(CallsTest, JobSession) {
  VT_SESSION_REC rec{};
  ASSERT_EQ(VT_OK, JOBM_openSession(handle, &rec, nullptr));
  int32_t jobs = -1;
  ASSERT_EQ(VT_OK, JOBM_getNumJobs(&rec, &jobs, 0));
  EXPECT_EQ(3, jobs);
  EXPECT_EQ(VT_OK, JOBM_closeSession(&rec, 0));
}

TEST_F(CallsTest, ColourKeywordsInOrderWithDefaultsAndValues) {
  VT_SESSION_REC rec{};
  ASSERT_EQ(0, CLDF_openSession(handle, "Test Press One", "", "", "", "", 2, &rec, nullptr));
  std::vector<std::string> seen;
  // A new session stands before its first keyword, so the first step moves onto it. Each keyword
  // then has its own run of values, read until the call stops returning 0.
  while (CLDF_setNextKey(&rec, 0) == 0) {
    char key[CLDF_KEY_BUFFER_SIZE];
    ASSERT_EQ(0, CLDF_getCurrentKey(&rec, key, 0));
    std::string line = key;
    // Declared anew for each keyword, so a missing default cannot leave the previous keyword's
    // freed pointer for the free below.
    char* text = nullptr;
    line += CLDF_getDefaultValue(&rec, &text, 0) == 0 ? std::string(" =") + text : std::string(" =?");
    vantrel_free(text);
    while (CLDF_getNextValue(&rec, &text, 0) == 0) {
      line += std::string(" ") + text;
      vantrel_free(text);
    }
    seen.push_back(line);
  }
  // The second keyword has no default, so its line is built as "*QDOutProfile", then " =?", then
  // its three values in the server's order.
  EXPECT_EQ((std::vector<std::string>{"*QDRGBOverride =sRGB sRGB AdobeRGB", "*QDOutProfile =? Glossy Matte Draft"}),
            seen);
  // The end is lasting: the loop has already received this status once, and asking again does not
  // start over.
  EXPECT_EQ(VT_ERR_NO_MORE, CLDF_setNextKey(&rec, 0));

  // Selecting by name works after the walk has ended and reaches a keyword that the walk did not
  // list. It has a default but no values, so the first request for a value already reports the
  // end.
  ASSERT_EQ(0, CLDF_setCurrentKey(&rec, "USEMIXEDMEDIA", 0));
  char* text = nullptr;
  ASSERT_EQ(0, CLDF_getDefaultValue(&rec, &text, 0));
  EXPECT_STREQ("False", text);
  vantrel_free(text);
  EXPECT_EQ(VT_ERR_NO_MORE, CLDF_getNextValue(&rec, &text, 0));
  EXPECT_EQ(VT_ERR_NOT_FOUND, CLDF_setCurrentKey(&rec, "*QDUnknown", 0));
  EXPECT_EQ(0, CLDF_closeSession(&rec, 0));
  EXPECT_NE(0, CLDF_setNextKey(&rec, 0));

  // Only a device the server has can be opened; the record is then unusable.
  EXPECT_EQ(VT_ERR_NOT_FOUND, CLDF_openSession(handle, "No Such Press", "", "", "", "", 2, &rec, nullptr));
  EXPECT_EQ(VT_ERR_SESSION, CLDF_setNextKey(&rec, 0));
}

TEST_F(CallsTest, CurrentKeyIsCutToTheBuffer) {
  std::string longKey = "*" + std::string(300, 'K');
  // Changes the running server's description after the fixture has connected; the session opened
  // below sees the new settings. The only keyword is 301 characters long, the asterisk and 300
  // letters.
  server->EditDescription([&](vyrelsim::Description& d) {
    d.colorSettings = {{longKey, std::nullopt, {}}};
  });
  VT_SESSION_REC rec{};
  ASSERT_EQ(0, CLDF_openSession(handle, "Test Press One", "", "", "", "", 2, &rec, nullptr));
  ASSERT_EQ(0, CLDF_setNextKey(&rec, 0));
  // The 16 extra bytes are a guard zone. If the first of them is still '#' afterwards, the
  // terminator was written inside the buffer.
  std::vector<char> buffer(CLDF_KEY_BUFFER_SIZE + 16, '#');
  ASSERT_EQ(0, CLDF_getCurrentKey(&rec, buffer.data(), 0));
  EXPECT_EQ(longKey.substr(0, 255), std::string(buffer.data()));
  EXPECT_EQ('#', buffer[CLDF_KEY_BUFFER_SIZE]);
  CLDF_closeSession(&rec, 0);
}

TEST_F(CallsTest, ProfilesAndDeviceLinks) {
  VT_SESSION_REC rec{};
  ASSERT_EQ(0, COLR_openSession(handle, "Test Press One", "CSET", "GUEST", "en_US", "MacLodestar", "", &rec, nullptr));
  char* id1 = nullptr;
  char* id2 = nullptr;
  ASSERT_EQ(0, ICCM_mapDescriptionToProfile(&rec, "sRGB", &id1, 0));
  ASSERT_EQ(0, ICCM_mapDescriptionToProfile(&rec, "Glossy", &id2, 0));
  EXPECT_STREQ("P-SRGB", id1);
  char* name = nullptr;
  ASSERT_EQ(0, ICCM_doesDeviceLinkProfileExist(&rec, id1, id2, 0x7fffffff, &name, 0));
  EXPECT_STREQ("sRGB to Glossy", name);
  vantrel_free(name);
  // Cleared after the free, so the null check below does not look at a stale pointer.
  name = nullptr;
  // A link has a direction: sRGB to Glossy exists, but the same two profiles swapped are not
  // found.
  EXPECT_EQ(VT_ERR_NOT_FOUND, ICCM_doesDeviceLinkProfileExist(&rec, id2, id1, 0x7fffffff, &name, 0));
  EXPECT_EQ(nullptr, name);
  vantrel_free(id1);
  vantrel_free(id2);
  char* id = nullptr;
  EXPECT_EQ(VT_ERR_NOT_FOUND, ICCM_mapDescriptionToProfile(&rec, "Nothing", &id, 0));
  EXPECT_EQ(nullptr, id);
  EXPECT_EQ(0, COLR_closeSession(&rec, 0));
}

TEST_F(CallsTest, SessionRecordsAreCheckedForKindAndState) {
  VT_SESSION_REC attr{};
  ASSERT_EQ(VT_OK, ATTR_openSession(handle, &attr, nullptr));
  // A record of one kind is no record of another.
  EXPECT_EQ(VT_ERR_SESSION, CLDF_setNextKey(&attr, 0));
  EXPECT_EQ(VT_ERR_SESSION, LOCL_cacheStrings(&attr, 0));
  // Garbage in a record is refused, never followed.
  VT_SESSION_REC junk;
  // Every field, pointers included, becomes nonsense. The call must reject the record by its
  // contents, whereas a null record is a parameter error.
  std::memset(&junk, 0xA5, sizeof junk);
  EXPECT_EQ(VT_ERR_SESSION, ATTR_closeSession(&junk, 0));
  EXPECT_EQ(VT_ERR_PARAM, ATTR_closeSession(nullptr, 0));
  ATTR_closeSession(&attr, 0);
}

TEST_F(CallsTest, NullOutputsAreParameterErrors) {
  // Left unset on purpose: the calls must refuse the null argument before they use the other
  // outputs.
  int32_t count;
  char** names;
  EXPECT_EQ(VT_ERR_PARAM, DEV_getNumDevices(handle, nullptr, 0));
  EXPECT_EQ(VT_ERR_PARAM, DEV_getPrettyDeviceNameList(handle, nullptr, &count, nullptr));
  // One missing output out of three is enough for a refusal.
  EXPECT_EQ(VT_ERR_PARAM, FEAT_getFeatureList(handle, &names, nullptr, &count, 0));
  EXPECT_EQ(VT_ERR_PARAM, LOCL_getDefaultLocale(handle, nullptr, 0));
  EXPECT_EQ(VT_ERR_PARAM, CLDF_getCurrentKey(nullptr, nullptr, 0));
}

}  // namespace

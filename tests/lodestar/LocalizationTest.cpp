// Server texts through the localization session, the client's locale, and
// device-link lookups through the colour-management session.
#include <cstring>

#include "BundleIdentity.h"
#include "HueMasterSession.h"
#include "Localization.h"
#include "LodestarFixture.h"

using namespace lodestartest;

namespace {

// Checks text lookups through the localization session, the choice of locale, and the search for
// profiles and device links through the colour-management session. Most tests start from a
// connected client with an open localization session and an empty request log, so the counts they
// check cover only their own calls. The lookups hand back strings the caller must release, and the
// log shows how many requests each one cost and which arguments were sent.
class LocalizationTest : public LodestarTest {
 protected:
  void SetUp() override { ServeSample(kColorServer); }

  // A connected client whose localization session is open, as the callers leave it.
  Localization* OpenLocalization() {
    // Connect replaces the client, so a Localization or session pointer from an earlier call must
    // not be used afterwards.
    Connect();
    client->GetEncodings();
    client->GetLanguages();
    Localization* l = client->GetLocalizationObject();
    EXPECT_EQ(0, l->OpenSession(0));
    server->ClearRequestLog();
    return l;
  }

  // Searches from the newest request back. The two marker texts keep a call sent without the
  // argument apart from a call that was not made.
  std::string LastArg(const char* call, const char* arg) const {
    auto requests = server->Requests();
    for (auto it = requests.rbegin(); it != requests.rend(); ++it)
      if (it->call == call) return it->args.count(arg) ? it->args.at(arg) : "<none>";
    return "<no request>";
  }
};

// Depends on the state of the process: the first half needs the bundle not to be registered yet,
// and once created it stays registered for whatever runs later.
TEST_F(LocalizationTest, TheLocaleComesFromThePlugInBundleAndIsEnUSWithoutIt) {
  // No bundle of ours is loaded yet.
  ASSERT_EQ(nullptr, GetBundleRef());
  Localization* l = OpenLocalization();
  EXPECT_STREQ("en_US", l->GetCurrentLocale());
  // Opened a second time because the helper has cleared the log, and LastArg needs a request to
  // look at.
  l->OpenSession(0);
  EXPECT_EQ("en_US", LastArg("LOCL_openSession", "Locale"));

  // The fixture bundle's strings table names another locale.
  std::string path = std::string(QDX_TEST_DIR) + "/fixtures/Lodestar.plugin";
  CFURLRef url = CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(path.c_str()),
                                                         static_cast<CFIndex>(path.size()), true);
  CFBundleRef bundle = CFBundleCreate(nullptr, url);
  // The URL came from a Create function, so it is released here, once the bundle has been made
  // from it.
  CFRelease(url);
  ASSERT_NE(nullptr, bundle);
  CFRelease(bundle);  // the registry keeps it
  ASSERT_NE(nullptr, GetBundleRef());
  // A fresh client is connected now that the bundle can be found; the old pointer went with the
  // old client.
  l = OpenLocalization();
  EXPECT_STREQ("fr_FR", l->GetCurrentLocale());
  client->GetLanguages();
  EXPECT_STREQ("fr_FR", l->GetCurrentLocale());  // a locale of our own is not replaced
  l->OpenSession(0);
  EXPECT_EQ("fr_FR", LastArg("LOCL_openSession", "Locale"));
  EXPECT_EQ("MacRoman", LastArg("LOCL_openSession", "Encoding"));
}

TEST_F(LocalizationTest, AKeywordLookupWithAContextFallsBackToNoContextOnce) {
  Localization* l = OpenLocalization();
  // "*QDOutProfile" has a text without context only.
  CFStringRef s = l->GetKeywordString("*QDOutProfile", "vidInput1Name");
  EXPECT_EQ("Output Profile", Text(s));
  if (s) CFRelease(s);
  // One request with the context and one without it.
  EXPECT_EQ(2, Count("LOCL_getStringWithContext"));

  server->ClearRequestLog();
  // Without a context there is nothing to fall back to, so a miss costs a single request.
  EXPECT_EQ(nullptr, l->GetKeywordString("*NoSuchText", nullptr));
  EXPECT_EQ(1, Count("LOCL_getStringWithContext"));
  EXPECT_EQ(nullptr, l->GetKeywordString(nullptr, nullptr));

  server->ClearRequestLog();
  s = l->GetOptionString("*QDOutProfile", "PLAIN");
  EXPECT_EQ("Plain Paper", Text(s));
  if (s) CFRelease(s);
  // An option text has no fallback: the context must match.
  EXPECT_EQ(nullptr, l->GetOptionString("*QDSimulation", "PLAIN"));
  // One request for the hit and one for the miss, which proves that the miss was not retried
  // without its context.
  EXPECT_EQ(2, Count("LOCL_getStringWithContext"));
}

TEST_F(LocalizationTest, LookupsKeepAnsweringAfterTheCallerClosesTheSession) {
  Localization* l = OpenLocalization();
  EXPECT_EQ(0, l->CacheStrings());
  EXPECT_EQ(0, l->CloseSession());
  // The session never counts as open: neither call reached the server.
  EXPECT_TRUE(Log().empty());
  // Still answered after CloseSession, because the close sent nothing and the server's session is
  // still there.
  CFStringRef s = l->GetKeywordString("*QDRGBOverride", nullptr);
  EXPECT_EQ("RGB Source", Text(s));
  if (s) CFRelease(s);
  // Without any session opened there is nothing to look up in.
  Connect();
  EXPECT_EQ(nullptr, client->GetLocalizationObject()->GetKeywordString("*QDRGBOverride", nullptr));
  EXPECT_EQ(-1, client->GetLocalizationObject()->OpenSession());
  EXPECT_EQ(nullptr, client->GetLocalizationObject()->OpenSessionAsync());
}

TEST_F(LocalizationTest, ProfileIDsAndDeviceLinksAreFoundByDescription) {
  Localization* l = OpenLocalization();
  ColrSession* colr = client->GetColrObject(nullptr);
  ASSERT_NE(nullptr, colr);
  ASSERT_EQ(0, colr->OpenSession(kColorDevice));
  EXPECT_TRUE(colr->IsSessionOpen());
  EXPECT_EQ("CSET", LastArg("COLR_openSession", "Set"));
  EXPECT_EQ("GUEST", LastArg("COLR_openSession", "User"));
  EXPECT_EQ("MacLodestar", LastArg("COLR_openSession", "Application"));
  // The colour-management session is opened with the same locale as the localization session.
  EXPECT_EQ(l->GetCurrentLocale(), LastArg("COLR_openSession", "Locale"));
  EXPECT_STREQ(kColorDevice, colr->GetDeviceName());

  char id[256] = "stale";
  EXPECT_TRUE(colr->DescriptionToProfileID("SRGB", id));
  EXPECT_STREQ("VY-SRGB", id);
  std::strcpy(id, "stale");
  // A failed search empties the ID buffer, whereas a failed link search further down leaves its
  // outputs alone.
  EXPECT_FALSE(colr->DescriptionToProfileID("NO-SUCH-PROFILE", id));
  EXPECT_STREQ("", id);

  char name[256] = "";
  // A constant string serves as a marker: it needs no release, and its address shows later whether
  // the output was written.
  CFStringRef localized = CFSTR("untouched");
  EXPECT_TRUE(colr->GetDeviceLinkNameByKeywords("SRGB", "GLOSSY", name, &localized));
  EXPECT_STREQ("sRGB to Glossy", name);
  EXPECT_EQ("sRGB to Glossy Paper", Text(localized));
  if (localized) CFRelease(localized);

  // A link the server has no text for.
  localized = CFSTR("untouched");
  EXPECT_TRUE(colr->GetDeviceLinkNameByKeywords("SRGB", "COATED", name, &localized));
  EXPECT_STREQ("sRGB to Coated", name);
  // The link exists, so the call succeeds; null only says that there is no localized text, and
  // callers have to check for it.
  EXPECT_EQ(nullptr, localized);

  // No link: the outputs stay as they were.
  std::strcpy(name, "kept");
  localized = CFSTR("untouched");
  EXPECT_FALSE(colr->GetDeviceLinkNameByKeywords("SRGB", "PLAIN", name, &localized));
  EXPECT_STREQ("kept", name);
  // Compares addresses, not contents, to show that the pointer itself was never written.
  EXPECT_EQ(CFSTR("untouched"), localized);

  // A description without a profile: the link is not asked for.
  server->ClearRequestLog();
  // The descriptions are turned into profile IDs first, and a failure there ends the search before
  // any link request.
  EXPECT_FALSE(colr->GetDeviceLinkNameByKeywords("NO-SUCH-PROFILE", "GLOSSY", name, &localized));
  EXPECT_EQ(0, Count("ICCM_doesDeviceLinkProfileExist"));

  EXPECT_EQ(0, colr->CloseSession());
  EXPECT_FALSE(colr->IsSessionOpen());
  // Closing again succeeds without a request, hence the single close in the log.
  EXPECT_EQ(0, colr->CloseSession());
  EXPECT_EQ(1, Count("COLR_closeSession"));
}

TEST_F(LocalizationTest, AColourManagementSessionLeftOpenIsClosedWithItsClient) {
  OpenLocalization();
  ColrSession* colr = client->GetColrObject(nullptr);
  ASSERT_EQ(0, colr->OpenSession(kColorDevice));
  client.reset();
  auto log = Log();
  EXPECT_EQ(1, Count("COLR_closeSession"));
  // No colour-settings session was opened, so none is closed; the disconnect must come last, while
  // the session's close can still be sent.
  EXPECT_EQ(0, Count("CLDF_closeSession"));
  EXPECT_EQ("INIT_disconnectFromServer", log.back());
}

TEST_F(LocalizationTest, ALongDeviceLinkNameIsCutToItsBuffer) {
  std::string longName(300, 'L');
  // Served again over the sample from SetUp; the helper connects afterwards and so reaches the
  // edited description.
  ServeSample(kColorServer, [&](vyrelsim::Description& d) { d.deviceLinks.push_back({"VY-EBU", "VY-PLAIN", longName}); });
  OpenLocalization();
  ColrSession* colr = client->GetColrObject(nullptr);
  ASSERT_EQ(0, colr->OpenSession(kColorDevice));
  char name[256];
  CFStringRef localized = nullptr;
  // Takes the profile IDs directly, without the search by description.
  ASSERT_TRUE(colr->GetDeviceLinkNameByProfileID("VY-EBU", "VY-PLAIN", name, &localized));
  // 255 characters and the terminator fill the buffer, which had no contents before the call.
  EXPECT_EQ(longName.substr(0, 255), name);
  EXPECT_EQ(nullptr, localized);
}

TEST_F(LocalizationTest, TheDeviceLinkHelperFindsALinkBetweenTwoKeywordValues) {
  Localization* l = OpenLocalization();
  HueMasterSession* settings = client->GetHueMasterObject(nullptr);
  settings->OpenSession(kColorDevice);
  settings->GetColorSettings();
  // The helper works from the keywords already read into the settings object, so that session may
  // be closed before it is used.
  settings->CloseSession();
  ColrSession* colr = client->GetColrObject(nullptr);
  ASSERT_EQ(0, colr->OpenSession(kColorDevice));
  (void)l;

  DeviceLinkHelper helper(settings, colr);
  char name[256] = "";
  CFStringRef localized = nullptr;
  // Each keyword and value pair leads to one profile, and the link is then looked up from the
  // first profile to the second.
  EXPECT_TRUE(helper.FindDeviceLink("*QDSimulation", "FOGRA39", "*QDOutProfile", "GLOSSY", name, &localized));
  EXPECT_STREQ("FOGRA39 to Glossy", name);
  EXPECT_EQ("ISO Coated v2 on Glossy Paper", Text(localized));
  if (localized) CFRelease(localized);

  EXPECT_FALSE(helper.FindDeviceLink("*QDSimulation", "SWOP", "*QDOutProfile", "GLOSSY", name, &localized));
  // A value the keyword does not offer, or a keyword the server has not, gives no profile.
  server->ClearRequestLog();
  EXPECT_FALSE(helper.FindDeviceLink("*QDSimulation", "SRGB", "*QDOutProfile", "GLOSSY", name, &localized));
  EXPECT_FALSE(helper.FindDeviceLink("*Missing", "SRGB", "*QDOutProfile", "GLOSSY", name, &localized));
  // Both searches ended at the first keyword, so the server was not asked about a link.
  EXPECT_EQ(0, Count("ICCM_doesDeviceLinkProfileExist"));
}

}  // namespace

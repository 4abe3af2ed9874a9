// Connecting, reconnecting, the session getters, server features and the
// server's locale and encoding lists.
#include "HueMasterSession.h"
#include "Localization.h"
#include "LodestarFixture.h"
#include "ServerInfo.h"

#include <unistd.h>

using namespace lodestartest;

namespace {

// Tests that need their own address, time-out or lifetime make a Lodestar on the stack; the others
// use the client from the fixture's Connect().
class ConnectionTest : public LodestarTest {
 protected:
  void SetUp() override { ServeSample(kColorServer); }
};

TEST_F(ConnectionTest, SessionObjectsExistOnlyAfterAConnectAndSurviveAFailedReconnect) {
  Lodestar client("127.0.0.1", 0);
  EXPECT_FALSE(client.IsConnected());
  EXPECT_EQ(nullptr, client.GetHueMasterObject(nullptr));
  EXPECT_EQ(nullptr, client.GetFeaturesObject());
  EXPECT_EQ(nullptr, client.GetServerInfoObject());
  EXPECT_EQ(nullptr, client.GetColrObject(nullptr));
  EXPECT_EQ(nullptr, client.GetLocalizationObject());
  EXPECT_EQ(nullptr, client.GetLanguages());
  // Asking for the objects does not connect behind the caller's back: the server has accepted
  // nothing so far.
  EXPECT_EQ(0, server->AcceptedConnections());

  ASSERT_TRUE(client.ConnectToServer(false, false));
  HueMasterSession* session = client.GetHueMasterObject(nullptr);
  ASSERT_NE(nullptr, session);
  // The device name does not select a session. A client has one such object and returns it for any
  // name once it exists.
  EXPECT_EQ(session, client.GetHueMasterObject("another device"));

  server->SetRefuseConnections(true);
  EXPECT_FALSE(client.ConnectToServer(false, false));
  EXPECT_FALSE(client.IsConnected());
  EXPECT_EQ(nullptr, client.GetServerHandle());
  // The failed reconnect clears the handle, but pointers handed out earlier remain valid, so a
  // caller has to check IsConnected() and not the pointer.
  EXPECT_EQ(session, client.GetHueMasterObject(nullptr));
  // Objects not made while connected are not made now.
  EXPECT_EQ(nullptr, client.GetColrObject(nullptr));
}

TEST_F(ConnectionTest, AReconnectClosesTheFirstConnectionBeforeConnectingAgain) {
  Lodestar* c = Connect();
  // The handle is saved because the reconnect replaces it, and the old value is needed to show
  // that it no longer names a connection.
  VT_HANDLE first = c->GetServerHandle();
  ASSERT_TRUE(c->ConnectToServer(false, false));
  EXPECT_NE(first, c->GetServerHandle());
  EXPECT_EQ((std::vector<std::string>{"INIT_disconnectFromServer", "INIT_connect"}), Log());
  // The old handle names no connection any more.
  EXPECT_NE(VT_OK, INIT_handleIsValid(first, 0));
  EXPECT_EQ(VT_OK, INIT_handleIsValid(c->GetServerHandle(), 0));
}

TEST_F(ConnectionTest, TheTargetServerIsUsedFromTheNextConnectOn) {
  Lodestar* c = Connect();
  c->SetTargetServer("no-such-host.invalid");
  // Setting the target changes only the stored name; the connection in use goes on until the next
  // ConnectToServer().
  EXPECT_TRUE(c->IsConnected());
  EXPECT_STREQ("no-such-host.invalid", c->GetTargetServer());
  EXPECT_FALSE(c->ConnectToServer(false, false));
  c->SetTargetServer("localhost");
  EXPECT_TRUE(c->ConnectToServer(false, false));
}

TEST_F(ConnectionTest, ConnectFailsForUnusableAddresses) {
  // These are an empty name, a name under the reserved domain "invalid", which does not resolve,
  // and an address whose first part exceeds 255.
  for (const char* address : {"", "no-such-host.invalid", "300.1.1.1"}) {
    Lodestar c(address, 0);
    EXPECT_FALSE(c.ConnectToServer(false, false)) << address;
  }
  Lodestar none(nullptr, 0);
  EXPECT_FALSE(none.ConnectToServer(false, false));
  // Refusing is switched on only now, so the failures above come from the addresses alone.
  server->SetRefuseConnections(true);
  Lodestar refused("127.0.0.1", 0);
  EXPECT_FALSE(refused.ConnectToServer(false, false));
}

TEST_F(ConnectionTest, DeletingAClientDisconnectsOnlyWhatItConnected) {
  { Lodestar never("127.0.0.1", 0); }
  // A client that never connected has no connection to end, so its destructor sends nothing.
  EXPECT_TRUE(Log().empty());
  {
    Lodestar c("127.0.0.1", 0);
    ASSERT_TRUE(c.ConnectToServer(false, false));
    // A name dropped after connecting does not keep the connection alive.
    c.SetTargetServer(nullptr);
  }
  EXPECT_EQ((std::vector<std::string>{"INIT_connect", "INIT_disconnectFromServer"}), Log());
  // The framework was unloaded; connecting works again.
  Lodestar again("127.0.0.1", 0);
  EXPECT_TRUE(again.ConnectToServer(false, false));
}

TEST_F(ConnectionTest, TheTimeOutIsAppliedOnConnectAndWhenSetWhileConnected) {
  // The delay of 600 lies between the two time-outs: with 150 the call times out, and with 5000
  // the same call ends normally.
  server->SetDelayCall("DEV_getNumDevices", 600);
  Lodestar c("127.0.0.1", 150);
  EXPECT_EQ(0, c.SetServerTimeout(150));  // not connected: only stored
  ASSERT_TRUE(c.ConnectToServer(false, false));
  int32_t count = 0;
  EXPECT_EQ(VT_ERR_TIMEOUT, DEV_getNumDevices(c.GetServerHandle(), &count, 0));

  // The second half starts on a new connection, so the longer time-out is seen to take effect
  // without another connect.
  ASSERT_TRUE(c.ConnectToServer(false, false));
  EXPECT_EQ(VT_OK, c.SetServerTimeout(5000));
  EXPECT_EQ(VT_OK, DEV_getNumDevices(c.GetServerHandle(), &count, 0));
  EXPECT_EQ(1, count);
}

TEST_F(ConnectionTest, TheNonBlockingConnectEndsThroughItsTicket) {
  Lodestar c("127.0.0.1", 0);
  ASSERT_TRUE(c.ConnectToServer(true, false));
  float percent = 0;
  EXPECT_TRUE(c.IsDone(&percent));
  EXPECT_GE(percent, 100.0f);
  EXPECT_TRUE(c.IsConnected());
  EXPECT_EQ(VT_OK, INIT_handleIsValid(c.GetServerHandle(), 0));

  Lodestar bad("no-such-host.invalid", 0);
  // The non-blocking form returns true once the attempt is under way, even for a host that cannot
  // be found. The real result comes from ConnectToServerCompletion().
  ASSERT_TRUE(bad.ConnectToServer(true, false));
  EXPECT_FALSE(bad.ConnectToServerCompletion());
  EXPECT_FALSE(bad.IsConnected());
}

// ---- features ----

TEST_F(ConnectionTest, ANamedFeatureIsOfferedOnlyWithTheValueOne) {
  struct Case {
    const char* value;
    bool offered;
  };
  // The whole text is compared: "10" would pass a test of the first character, and " 1" would pass
  // a conversion to a number.
  for (const Case& k : {Case{"1", true}, Case{"10", false}, Case{"", false}, Case{"0", false}, Case{" 1", false}}) {
    ServeSample(kColorServer, [&](vyrelsim::Description& d) { d.features = {{"Spooling", "1"}, {"HueMaster", k.value}}; });
    Lodestar* c = Connect();
    EXPECT_EQ(k.offered, c->GetFeaturesObject()->SupportsHueMaster()) << '"' << k.value << '"';
    // The count includes features whose value means they are not offered, so it says nothing about
    // support.
    EXPECT_EQ(2, c->GetFeaturesObject()->GetFeatureCount());
  }
  Lodestar* c = Connect();
  ServerFeatures* f = c->GetFeaturesObject();
  EXPECT_FALSE(f->SupportsNamedFeature("huemaster"));  // names compare exactly
  EXPECT_FALSE(f->SupportsNamedFeature("Missing"));
  EXPECT_FALSE(f->SupportsNamedFeature(nullptr));
  char* name = nullptr;
  char* value = nullptr;
  f->GetFeatureNameAndValue(0, name, value);
  ASSERT_NE(nullptr, name);
  EXPECT_STREQ("1", value);
  // The valid indexes here are 0 and 1, so the count, 2, is one past the end. Both pointers still
  // hold the texts of index 0 and must be set to null.
  f->GetFeatureNameAndValue(f->GetFeatureCount(), name, value);
  EXPECT_EQ(nullptr, name);
  EXPECT_EQ(nullptr, value);
  f->GetFeatureNameAndValue(-1, name, value);
  EXPECT_EQ(nullptr, name);
}

TEST_F(ConnectionTest, AFailedFeatureFetchCountsMinusOneAndIsRetried) {
  Lodestar* c = Connect();
  server->SetFailCall("FEAT_getFeatureList", 14);
  ServerFeatures* f = c->GetFeaturesObject();
  EXPECT_EQ(-1, f->GetFeatureCount());
  EXPECT_EQ(14, f->GetLastStatus());
  EXPECT_FALSE(f->SupportsHueMaster());
  server->ClearFaults();
  // This is the third fetch: the count and the support query above each tried once and failed. The
  // query that follows uses the list fetched here.
  EXPECT_EQ(3, f->GetFeatureCount());
  EXPECT_TRUE(f->SupportsHueMaster());
  // Every call after a failure fetches again; a list at hand is kept.
  EXPECT_EQ(3, Count("FEAT_getFeatureList"));
}

TEST_F(ConnectionTest, AnEmptyFeatureListCountsZero) {
  ServeSample(kColorServer, [](vyrelsim::Description& d) { d.features.clear(); });
  Lodestar* c = Connect();
  // Zero means a list that arrived empty, unlike the -1 of a failed fetch. ExchangeColourKeywords
  // goes on in both cases, since it stops only when features are listed without the colour one.
  EXPECT_EQ(0, c->GetFeaturesObject()->GetFeatureCount());
  EXPECT_FALSE(c->GetFeaturesObject()->SupportsHueMaster());
}

// ---- locales and encodings ----

TEST_F(ConnectionTest, LanguagesAreFetchedOnEveryCallWithTheServerDefaultFirst) {
  Lodestar* c = Connect();
  CFArrayRef languages = c->GetLanguages();
  // en_US appears twice because the default is put in front of the server's full list, which
  // contains it as well.
  EXPECT_EQ((std::vector<std::string>{"en_US", "en_US", "de_DE", "fr_FR", "ja_JP"}), Texts(languages));
  c->GetLanguages();
  EXPECT_EQ(2, Count("LOCL_getDefaultLocale"));
  EXPECT_EQ(2, Count("LOCL_getLocales"));
  CFArrayRef latest = c->GetLanguages();
  EXPECT_EQ(latest, c->GetLocalizationObject()->GetLocaleList());
  EXPECT_EQ(3, Count("LOCL_getLocales"));  // a list held is not fetched again
}

TEST_F(ConnectionTest, TheFirstEncodingFetchSetsTheCurrentEncodingToTheServerDefault) {
  Lodestar* c = Connect();
  Localization* l = c->GetLocalizationObject();
  EXPECT_STREQ("", l->GetCurrentEncoding());
  EXPECT_EQ((std::vector<std::string>{"MacRoman", "MacRoman", "ISOLatin1", "UTF-8"}), Texts(c->GetEncodings()));
  EXPECT_STREQ("MacRoman", l->GetCurrentEncoding());
  server->EditDescription([](vyrelsim::Description& d) { d.defaultEncoding = "UTF-8"; });
  c->GetEncodings();
  // The current encoding is already set, so a later fetch does not replace it even though the
  // server's default has changed.
  EXPECT_STREQ("MacRoman", l->GetCurrentEncoding());
}

TEST_F(ConnectionTest, UnlistableLocalesLeaveTheDefaultAloneAndAMissingDefaultLeavesTheLocale) {
  Lodestar* c = Connect();
  server->SetFailCall("LOCL_getLocales", 14);
  // With the list call failing, the result is just the default that was fetched separately.
  EXPECT_EQ((std::vector<std::string>{"en_US"}), Texts(c->GetLanguages()));
  server->ClearFaults();
  server->SetFailCall("LOCL_getDefaultEncoding", 10);
  EXPECT_EQ((std::vector<std::string>{"MacRoman", "ISOLatin1", "UTF-8"}), Texts(c->GetEncodings()));
  // Without a default there is nothing to put in front or to set, so the list has no repeated
  // entry and the current encoding stays empty.
  EXPECT_STREQ("", c->GetLocalizationObject()->GetCurrentEncoding());
}

TEST_F(ConnectionTest, ALongServerDefaultIsCutToTheFieldOf63Characters) {
  std::string longName(100, 'e');
  ServeSample(kColorServer, [&](vyrelsim::Description& d) { d.defaultEncoding = longName; });
  Lodestar* c = Connect();
  c->GetEncodings();
  EXPECT_EQ(longName.substr(0, 63), c->GetLocalizationObject()->GetCurrentEncoding());
}

TEST_F(ConnectionTest, ChangingTheLanguageReopensTheLocalizationSession) {
  Lodestar* c = Connect();
  // The encodings are fetched first so that the reopened session has a current encoding, MacRoman,
  // to send along with the new locale.
  c->GetEncodings();
  ASSERT_TRUE(c->SetLanguage("de_DE"));
  EXPECT_STREQ("de_DE", c->GetLocalizationObject()->GetCurrentLocale());
  auto requests = server->Requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ("LOCL_openSession", requests.back().call);
  EXPECT_EQ("de_DE", requests.back().args["Locale"]);
  EXPECT_EQ("MacRoman", requests.back().args["Encoding"]);
  // Clearing the log makes the next check exact: an empty log then means that setting the same
  // language sent no request.
  server->ClearRequestLog();
  EXPECT_TRUE(c->SetLanguage("de_DE"));  // unchanged: nothing reopened
  EXPECT_TRUE(Log().empty());
  server->SetFailCall("LOCL_openSession", 14);
  // The result reports whether the reopen worked, so a refused session makes the change of
  // encoding return false.
  EXPECT_FALSE(c->SetEncoding("UTF-8"));
}

}  // namespace

namespace {

// Polls a session's own pending operation until it ends (at most two seconds).
bool WaitUntilDone(SessionBasedClass* s, long* status) {
  float percent = 0;
  for (int i = 0; i < 2000; ++i) {
    // An operation that ends below 100 percent counts as a failed wait. The status is filled in by
    // the last poll, so it should be used only when this function returns true.
    if (s->IsDone(&percent, status)) return percent >= 100.0f;
    usleep(1000);
  }
  return false;
}

TEST_F(ConnectionTest, NonBlockingOpensEndThroughTheSessionsOwnTicket) {
  Lodestar* c = Connect();
  HueMasterSession* settings = c->GetHueMasterObject(nullptr);
  AsyncTicket* ticket = settings->OpenSessionAsync(kColorDevice);
  ASSERT_NE(nullptr, ticket);
  // Starting from -1 shows that the 0 checked below was really written by the poll.
  long status = -1;
  ASSERT_TRUE(WaitUntilDone(settings, &status));
  EXPECT_EQ(0, status);
  EXPECT_TRUE(settings->IsSessionOpen());
  // The caller owns the ticket and deletes it after the operation has ended; the session's state
  // does not depend on it afterwards.
  delete ticket;

  // A failed open does not count as open.
  server->SetFailCall("COLR_openSession", 14);
  ColrSession* colr = c->GetColrObject(nullptr);
  ticket = colr->OpenSessionAsync(kColorDevice);
  ASSERT_NE(nullptr, ticket);
  ASSERT_TRUE(WaitUntilDone(colr, &status));
  // The wait itself succeeds because the operation has ended; only the status tells that the open
  // failed.
  EXPECT_EQ(14, status);
  EXPECT_FALSE(colr->IsSessionOpen());
  delete ticket;

  // Nothing pending: done at once with the last status.
  float percent = 0;
  // The status still holds 14 from the failed open, so the 0 below shows that IsDone() writes it
  // even when nothing was pending.
  EXPECT_TRUE(c->GetFeaturesObject()->IsDone(&percent, &status));
  EXPECT_EQ(100.0f, percent);
  EXPECT_EQ(0, status);
}

}  // namespace

// Each of the server's fault switches, on each call that has a caller-visible
// status, reaches that caller as the status; malformed answers end the reads
// quietly with what was read so far.
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "HueMasterSession.h"
#include "Localization.h"
#include "Callers.h"
#include "LodestarFixture.h"
#include "ServerInfo.h"

using namespace lodestartest;

namespace {

enum class Fault { kFail, kGarbage, kCloseMidAnswer, kDelay };

// The status each fault turns into at the caller.
long StatusOf(Fault f) {
  switch (f) {
    case Fault::kFail: return 14;  // the server's own status, passed on unchanged
    case Fault::kGarbage: return VT_ERR_PROTOCOL;
    case Fault::kCloseMidAnswer: return VT_ERR_CONNECTION_LOST;
    case Fault::kDelay: return VT_ERR_TIMEOUT;
  }
  return -1;
}

const char* NameOf(Fault f) {
  switch (f) {
    case Fault::kFail: return "fail";
    case Fault::kGarbage: return "garbage";
    case Fault::kCloseMidAnswer: return "close mid-answer";
    case Fault::kDelay: return "delay";
  }
  return "?";
}

class FaultsTest : public LodestarTest {
 protected:
  void SetUp() override {
    // A short answer time-out, so that a delayed answer times out quickly.
    setenv("VT10_TIMEOUT_MS", "300", 1);
    ServeSample(kColorServer);
  }
  void TearDown() override {
    LodestarTest::TearDown();
    unsetenv("VT10_TIMEOUT_MS");
  }

  void Arm(Fault f, const std::string& call) {
    switch (f) {
      case Fault::kFail: server->SetFailCall(call, 14); break;
      case Fault::kGarbage: server->SetGarbageAnswer(call, true); break;
      case Fault::kCloseMidAnswer: server->SetCloseMidAnswer(call, true); break;
      case Fault::kDelay: server->SetDelayCall(call, 1000); break;
    }
  }
};

TEST_F(FaultsTest, EveryFaultReachesTheCallerAsItsStatus) {
  struct Case {
    const char* call;
    // Runs the caller on a fresh connection and answers the status it saw.
    std::function<long(Lodestar&)> caller;
  };
  const Case cases[] = {
      {"FEAT_getFeatureList",
       [](Lodestar& c) {
         ServerFeatures* f = c.GetFeaturesObject();
         EXPECT_EQ(-1, f->GetFeatureCount());
         return static_cast<long>(f->GetLastStatus());
       }},
      {"DEV_getPrettyDeviceNameList",
       [](Lodestar& c) {
         ServerInfo* info = c.GetServerInfoObject();
         EXPECT_FALSE(info->GetPrettyNames());
         EXPECT_EQ(-1, info->CountPrettyNames());
         return static_cast<long>(info->GetLastStatus());
       }},
      {"DEV_getMessages",
       [](Lodestar& c) {
         char a[256] = "kept", b[256] = "kept";
         long st = c.GetServerInfoObject()->FetchDeviceInfo(0)->GetMessages(a, b);
         EXPECT_STREQ("kept", a);
         EXPECT_STREQ("kept", b);
         return st;
       }},
      {"ATTR_openSession",
       [](Lodestar& c) {
         Attributes a(&c);
         long st = a.OpenSession();
         EXPECT_FALSE(a.IsSessionOpen());
         return st;
       }},
      {"LOCL_openSession", [](Lodestar& c) { return c.GetLocalizationObject()->OpenSession(0); }},
      {"CLDF_openSession",
       [](Lodestar& c) {
         HueMasterSession* s = c.GetHueMasterObject(nullptr);
         long st = s->OpenSession(kColorDevice);
         EXPECT_FALSE(s->IsSessionOpen());
         return st;
       }},
      {"COLR_openSession",
       [](Lodestar& c) {
         ColrSession* s = c.GetColrObject(nullptr);
         long st = s->OpenSession(kColorDevice);
         EXPECT_FALSE(s->IsSessionOpen());
         return st;
       }},
  };
  for (Fault f : {Fault::kFail, Fault::kGarbage, Fault::kCloseMidAnswer, Fault::kDelay}) {
    for (const Case& k : cases) {
      Connect();
      // Objects whose creation asks the server are made before the fault is armed.
      if (std::strcmp(k.call, "DEV_getMessages") == 0) client->GetServerInfoObject();
      Arm(f, k.call);
      EXPECT_EQ(StatusOf(f), k.caller(*client)) << k.call << ", " << NameOf(f);
      client.reset();
      server->ClearFaults();
    }
  }
}

TEST_F(FaultsTest, AConnectThatIsRefusedOrBrokenFails) {
  for (Fault f : {Fault::kGarbage, Fault::kCloseMidAnswer}) {
    Arm(f, "INIT_connect");
    Lodestar c("127.0.0.1", 0);
    EXPECT_FALSE(c.ConnectToServer(false, false)) << NameOf(f);
    EXPECT_EQ(nullptr, c.GetServerHandle());
    server->ClearFaults();
  }
  server->SetRefuseConnections(true);
  Lodestar c("127.0.0.1", 0);
  EXPECT_FALSE(c.ConnectToServer(false, false));
}

TEST_F(FaultsTest, MalformedAttributeAnswersGiveTheFallbacksNotACrash) {
  Connect();
  ServerInfo* info = client->GetServerInfoObject();
  server->SetGarbageAnswer("DEV_getTrayInfo", true);
  ServerDevice* device = info->FetchDeviceInfo(0);
  ASSERT_NE(nullptr, device);
  // The tray records are lost with the connection; everything read after
  // fails too and falls back.
  EXPECT_EQ(4, device->GetColorCount());
  ASSERT_EQ(4, device->GetTrayCount());  // the tray count was read before the records
  for (auto it = device->TrayInfoBegin(); it != device->TrayInfoEnd(); ++it) {
    EXPECT_EQ("unknown", Text((*it)->GetTrayName()));
    EXPECT_EQ("unknown", Text((*it)->GetMediaName()));
    EXPECT_EQ("unknown", Text((*it)->GetMediaType()));
    EXPECT_EQ(0, (*it)->GetMaxLevel());
    EXPECT_EQ(0, (*it)->GetCurrentLevel());
  }
}

TEST_F(FaultsTest, AMalformedValueEndsTheKeywordReadKeepingWhatWasRead) {
  Connect();
  client->GetEncodings();
  HueMasterSession* s = client->GetHueMasterObject(nullptr);
  ASSERT_EQ(0, s->OpenSession(kColorDevice));
  server->SetGarbageAnswer("CLDF_getNextValue", true);
  s->GetColorSettings();
  // The first keyword was stored with the default read before the fault;
  // the broken connection ended the rest.
  ASSERT_EQ(1, std::distance(s->KeywordObjectBegin(), s->KeywordObjectEnd()));
  KeywordContainer* first = s->KeywordObjectBegin()->second;
  EXPECT_STREQ("*QDRGBOverride", first->GetKeyword());
  EXPECT_STREQ("QDRGBOverrideDEF", first->GetDefaultItem());
  EXPECT_EQ(0, first->GetSettingsCount());
}

TEST_F(FaultsTest, AFlowEndsWithinOneTimeOutOfItsFirstFailure) {
  using Clock = std::chrono::steady_clock;
  const auto timeout = std::chrono::milliseconds(300);  // VT10_TIMEOUT_MS above
  auto status = [] { QueryStatus("127.0.0.1"); };
  auto colour = [] {
    Lodestar c("127.0.0.1", 0);
    char device[256];
    ExchangeColourKeywords(c, nullptr, device);
  };
  struct Case {
    const char* call;  // the first call of the flow that gets no answer in time
    std::function<void()> flow;
  } cases[] = {
      {"LOCL_getDefaultEncoding", status}, {"DEV_getPrettyDeviceNameList", status},
      {"ATTR_getAttributeValues", status}, {"DEV_getMessages", status},
      {"FEAT_getFeatureList", colour},     {"CLDF_getNextValue", colour},
      {"LOCL_getStringWithContext", colour},
  };
  for (const Case& c : cases) {
    server->ClearFaults();
    server->SetDelayCall(c.call, 5000);
    server->ClearRequestLog();
    auto start = Clock::now();
    c.flow();
    auto elapsed = Clock::now() - start;
    // One time-out for the call that failed; every later call fails at once.
    EXPECT_LT(elapsed, timeout * 5 / 2) << c.call;
    auto log = Log();
    EXPECT_EQ(1, Count(c.call)) << c.call;
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(c.call, log.back()) << c.call << ": the server was asked again after the failure";
  }
}

// A read that fails part way hands back what it read; the object's last
// error tells that apart from a server that has no more to give.
TEST_F(FaultsTest, AColourReadThatFailsPartWayKeepsItsFailingStatus) {
  const char* calls[] = {"CLDF_setNextKey",    "CLDF_getCurrentKey",        "CLDF_getDefaultValue",
                         "CLDF_getNextValue",  "LOCL_getStringWithContext", "CLDF_setCurrentKey"};
  for (Fault f : {Fault::kFail, Fault::kGarbage, Fault::kDelay}) {
    for (const char* call : calls) {
      Connect();
      client->GetEncodings();
      HueMasterSession* s = client->GetHueMasterObject(nullptr);
      ASSERT_EQ(0, s->OpenSession(kColorDevice));
      client->GetLocalizationObject()->OpenSession(0);
      Arm(f, call);
      s->GetColorSettings();
      // The colour calls answer eight bits; these statuses fit.
      EXPECT_EQ(StatusOf(f), s->LastError()) << call << ", " << NameOf(f);
      EXPECT_EQ(StatusOf(f), s->GetLastStatus()) << call << ", " << NameOf(f);
      s->CloseSession();
      EXPECT_EQ(StatusOf(f), s->LastError()) << call << ", " << NameOf(f) << ": kept past the close";
      client.reset();
      server->ClearFaults();
    }
  }
  // Read through to the end, on a server with keywords and on one without.
  for (const char* sample : {kColorServer, kStatusServer}) {
    ServeSample(sample);
    Connect();
    HueMasterSession* s = client->GetHueMasterObject(nullptr);
    s->OpenSession(std::string(sample) == kColorServer ? kColorDevice : "Vyrel Production Press");
    client->GetLocalizationObject()->OpenSession(0);
    s->GetColorSettings();
    EXPECT_EQ(0, s->LastError()) << sample;
    EXPECT_EQ(0, s->GetLastStatus()) << sample;
  }
}

TEST_F(FaultsTest, ADeviceReadThatFailsPartWayKeepsItsFailingStatus) {
  const char* calls[] = {"ATTR_openSession", "ATTR_getAttributeValues", "DEV_getTrayInfo",
                         "LOCL_getStringWithContext"};
  for (Fault f : {Fault::kFail, Fault::kGarbage, Fault::kDelay}) {
    for (const char* call : calls) {
      Connect();
      client->GetLocalizationObject()->OpenSession(0);
      Arm(f, call);
      ServerInfo* info = client->GetServerInfoObject();
      ASSERT_NE(nullptr, info);
      ServerDevice* device = info->FetchDeviceInfo(0);
      ASSERT_NE(nullptr, device);
      device->FetchTrayInfo();
      EXPECT_EQ(StatusOf(f), device->LastError()) << call << ", " << NameOf(f);
      client.reset();
      server->ClearFaults();
    }
  }
  // A device without trays or colorants, and one with them, read without failure.
  ServeSample(kStatusServer, [](vyrelsim::Description& d) {
    vyrelsim::Device bare;
    bare.prettyName = "Bare";
    bare.attributes["vidInputNumOfTrays"] = {"0"};
    d.devices.push_back(bare);
  });
  Connect();
  client->GetLocalizationObject()->OpenSession(0);
  for (int i : {0, 1}) {
    ServerDevice* device = client->GetServerInfoObject()->FetchDeviceInfo(i);
    ASSERT_NE(nullptr, device);
    device->FetchTrayInfo();
    EXPECT_EQ(i == 0 ? 10 : 0, device->GetTrayCount());
    EXPECT_EQ(0, device->LastError()) << i;
  }
}

}  // namespace

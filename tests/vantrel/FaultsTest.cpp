// Fault switches of the server reach the caller as error statuses; the request log.
#include <chrono>
#include <functional>

#include "ServerFixture.h"

namespace {

// Arms fault switches on a test server and checks which status the client's calls return and
// whether the connection survives. The tests mostly follow one path: set or clear a switch by call
// name, connect, run a call, compare its status, disconnect. The switches and the request log
// belong to the server rather than to a connection, so a fault armed for one case outlives the
// handle it was meant for until ClearFaults runs. The log doubles as evidence of which calls
// reached the server at all.
class FaultsTest : public ServerTest {};

// One call per family, run on a fresh connection; returns the call's status.
struct Probe {
  const char* call;
  std::function<int(VT_HANDLE)> run;
};

// The names must match the calls the lambdas end with, since the same string arms the switch. A
// probe that needs a session opens it through a call with another name, so the fault strikes the
// last call alone.
std::vector<Probe> Probes() {
  return {
      {"DEV_getNumDevices", [](VT_HANDLE h) {
         int32_t n;
         return int(DEV_getNumDevices(h, &n, 0));
       }},
      {"DEV_getMessages", [](VT_HANDLE h) {
         char *a, *b;
         return int(DEV_getMessages(h, 0, &a, &b, 0));
       }},
      {"FEAT_getFeatureList", [](VT_HANDLE h) {
         char **n, **v;
         int32_t c;
         return int(FEAT_getFeatureList(h, &n, &v, &c, 0));
       }},
      {"ATTR_openSession", [](VT_HANDLE h) {
         VT_SESSION_REC rec{};
         return int(ATTR_openSession(h, &rec, nullptr));
       }},
      {"CLDF_setNextKey", [](VT_HANDLE h) {
         VT_SESSION_REC rec{};
         // A result of -1 means that the session did not open and the armed call was never made.
         if (CLDF_openSession(h, "Test Press One", "", "", "", "", 2, &rec, nullptr) != 0) return -1;
         return int(CLDF_setNextKey(&rec, 0));
       }},
      {"ICCM_mapDescriptionToProfile", [](VT_HANDLE h) {
         VT_SESSION_REC rec{};
         if (COLR_openSession(h, "Test Press One", "CSET", "GUEST", "en_US", "MacLodestar", "", &rec, nullptr) != 0)
           return -1;
         char* id = nullptr;
         return int(ICCM_mapDescriptionToProfile(&rec, "sRGB", &id, 0));
       }},
  };
}

TEST_F(FaultsTest, EverySwitchReachesTheCaller) {
  enum Fault { kFail, kGarbage, kClose, kDelay };
  struct Expect {
    Fault fault;
    int status;  // for the 16-bit calls
  } faults[] = {{kFail, 42}, {kGarbage, VT_ERR_PROTOCOL}, {kClose, VT_ERR_CONNECTION_LOST}, {kDelay, VT_ERR_TIMEOUT}};
  for (const auto& f : faults) {
    for (const auto& p : Probes()) {
      // Clearing comes before each arming; otherwise the 42 set for a call in the first round
      // could still stand when the same call is due to answer garbage.
      server->ClearFaults();
      switch (f.fault) {
        // The status 42 fits in a signed 8-bit value, so the colour calls can return it unchanged,
        // just as the 16-bit ones do.
        case kFail: server->SetFailCall(p.call, 42); break;
        case kGarbage: server->SetGarbageAnswer(p.call, true); break;
        case kClose: server->SetCloseMidAnswer(p.call, true); break;
        // The answer is held for 400 ms while the client waits only 100, so the call gives up well
        // before the answer could come.
        case kDelay: server->SetDelayCall(p.call, 400); break;
      }
      VT_HANDLE h = ConnectOrFail();
      INIT_setTimeout(h, 100, 0);
      int st = p.run(h);
      // The colour calls answer 8 bits: COLR signed, CLDF unsigned; same values here.
      EXPECT_EQ(f.status, st) << p.call << " fault " << f.fault;
      // INIT_handleIsValid answers a status, so anything but VT_OK means that the handle is no
      // longer usable.
      if (f.fault == kGarbage || f.fault == kClose) {
        EXPECT_NE(VT_OK, INIT_handleIsValid(h, 0)) << p.call;
      }
      INIT_disconnectFromServer(h, 0);
    }
  }
}

TEST_F(FaultsTest, AnEightBitCallNeverTurnsAFailureIntoSuccess) {
  // Both values have a zero low byte: 256 is 0x100 and 512 is 0x200. Merely cutting them to 8 bits
  // would give 0, which reads as success.
  server->SetFailCall("CLDF_openSession", 256);
  server->SetFailCall("COLR_openSession", 512);
  VT_HANDLE h = ConnectOrFail();
  VT_SESSION_REC rec{};
  EXPECT_NE(0, CLDF_openSession(h, "Test Press One", "", "", "", "", 2, &rec, nullptr));
  EXPECT_NE(0, COLR_openSession(h, "Test Press One", "CSET", "GUEST", "en_US", "MacLodestar", "", &rec, nullptr));
  // This one fits in a signed 8-bit value, so it must arrive exactly, sign included.
  server->SetFailCall("COLR_openSession", -3);
  EXPECT_EQ(-3, COLR_openSession(h, "Test Press One", "CSET", "GUEST", "en_US", "MacLodestar", "", &rec, nullptr));
  INIT_disconnectFromServer(h, 0);
}

TEST_F(FaultsTest, ACallThatTimesOutOrBreaksClosesTheConnection) {
  using Clock = std::chrono::steady_clock;
  struct Case {
    const char* what;
    std::function<void(vyrelsim::Server&)> arm;
    int status;
  } cases[] = {
      {"time-out", [](vyrelsim::Server& s) { s.SetDelayCall("DEV_getNumDevices", 3000); }, VT_ERR_TIMEOUT},
      {"malformed answer", [](vyrelsim::Server& s) { s.SetGarbageAnswer("DEV_getNumDevices", true); }, VT_ERR_PROTOCOL},
      {"closed mid-answer", [](vyrelsim::Server& s) { s.SetCloseMidAnswer("DEV_getNumDevices", true); },
       VT_ERR_CONNECTION_LOST},
  };
  for (const auto& c : cases) {
    server->ClearFaults();
    VT_HANDLE h = ConnectOrFail();
    INIT_setTimeout(h, 300, 0);
    // The fault is armed once the connection stands. Clearing the log next drops the connect
    // entry, so that the comparison at the end of the round sees just what follows.
    c.arm(*server);
    server->ClearRequestLog();
    int32_t n = -1;
    EXPECT_EQ(c.status, DEV_getNumDevices(h, &n, 0)) << c.what;
    // Whatever the server does next, this connection is closed: later calls,
    // tickets included, fail at once without asking it.
    server->ClearFaults();
    // The clock covers all the calls up to the disconnect. Together they must take less than one
    // 300 ms time-out, which shows that none of them waited for the server.
    auto start = Clock::now();
    char* locale = nullptr;
    EXPECT_EQ(VT_ERR_CONNECTION_LOST, INIT_handleIsValid(h, 0)) << c.what;
    EXPECT_EQ(VT_ERR_CONNECTION_LOST, LOCL_getDefaultLocale(h, &locale, 0)) << c.what;
    EXPECT_EQ(nullptr, locale);
    VT_SESSION_REC rec{};
    VT_TICKET ticket{};
    EXPECT_EQ(VT_ERR_CONNECTION_LOST, ATTR_openSession(h, &rec, &ticket)) << c.what;
    float percent = 0;
    int32_t state = 0;
    VT_STATUS result = 0;
    // Checking the ticket succeeds although the call behind it failed: the return value speaks for
    // the check, and the call's own error comes out in `result`.
    EXPECT_EQ(VT_OK, NB_checkTicket(&ticket, &percent, &state, &result));
    EXPECT_EQ(VT_ERR_CONNECTION_LOST, result) << c.what;
    NB_destroy(&ticket);
    EXPECT_EQ(VT_OK, INIT_disconnectFromServer(h, 0));
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(300)) << c.what;
    // One entry proves that neither the later calls nor the disconnect were sent over the broken
    // connection.
    EXPECT_EQ(std::vector<std::string>{"DEV_getNumDevices"}, server->RequestLog()) << c.what;
  }
  // A new connection works as before.
  server->ClearFaults();
  VT_HANDLE h = ConnectOrFail();
  int32_t n = -1;
  EXPECT_EQ(VT_OK, DEV_getNumDevices(h, &n, 0));
  EXPECT_EQ(2, n);
  INIT_disconnectFromServer(h, 0);
}

TEST_F(FaultsTest, FaultsFromTheDescriptionFile) {
  // The server already running is replaced by one whose faults are in force from the start, with
  // no switch set here.
  server->Stop();
  StartServer("faulty-server.plist");
  VT_HANDLE h = ConnectOrFail();
  INIT_setTimeout(h, 200, 0);
  int32_t n;
  EXPECT_EQ(77, DEV_getNumDevices(h, &n, 0));
  char* text;
  EXPECT_EQ(VT_ERR_TIMEOUT, LOCL_getDefaultLocale(h, &text, 0));
  INIT_disconnectFromServer(h, 0);
  // The time-out closed the previous connection, so the next fault needs a new one. The plain
  // status 77 did not, which is why the first two calls could share a handle.
  ASSERT_EQ(VT_OK, Connect(&h));
  EXPECT_EQ(VT_ERR_PROTOCOL, LOCL_getDefaultEncoding(h, &text, 0));
  INIT_disconnectFromServer(h, 0);
  ASSERT_EQ(VT_OK, Connect(&h));
  char** names;
  EXPECT_EQ(VT_ERR_CONNECTION_LOST, DEV_getPrettyDeviceNameList(h, &names, &n, nullptr));
  INIT_disconnectFromServer(h, 0);
}

TEST_F(FaultsTest, RequestLogHoldsCallNamesInOrder) {
  VT_HANDLE h = ConnectOrFail();
  int32_t n;
  char* text;
  VT_SESSION_REC rec{};
  DEV_getNumDevices(h, &n, 0);
  LOCL_getDefaultLocale(h, &text, 0);
  LOCL_openSession(h, 0, "en_US", "MacRoman", &rec, nullptr);
  LOCL_getStringWithContext(&rec, nullptr, "Tray1", &text, 0);
  INIT_setTimeout(h, 1000, 0);  // answered by the client alone
  INIT_disconnectFromServer(h, 0);
  EXPECT_EQ((std::vector<std::string>{"INIT_connect", "DEV_getNumDevices", "LOCL_getDefaultLocale", "LOCL_openSession",
                                      "LOCL_getStringWithContext", "INIT_disconnectFromServer"}),
            server->RequestLog());
  auto requests = server->Requests();
  ASSERT_EQ(6u, requests.size());
  // Index 3 is LOCL_openSession and index 4 LOCL_getStringWithContext, counted from INIT_connect
  // at 0. Integer arguments read back as text here, so mode 0 is "0".
  EXPECT_EQ("en_US", requests[3].args["Locale"]);
  EXPECT_EQ("0", requests[3].args["Mode"]);
  EXPECT_EQ("Tray1", requests[4].args["Text"]);
  // A null context is left out of the request altogether rather than sent as an empty text.
  EXPECT_EQ(0u, requests[4].args.count("Context"));
  server->ClearRequestLog();
  EXPECT_TRUE(server->RequestLog().empty());
}

TEST_F(FaultsTest, AWildcardFailsEveryCall) {
  VT_HANDLE h = ConnectOrFail();
  // The wildcard is set after connecting and cleared before disconnecting, so only the two calls
  // between are meant to meet it.
  server->SetFailCall("*", 9);
  int32_t n;
  char* text;
  EXPECT_EQ(9, DEV_getNumDevices(h, &n, 0));
  EXPECT_EQ(9, LOCL_getDefaultLocale(h, &text, 0));
  server->ClearFaults();
  INIT_disconnectFromServer(h, 0);
}

}  // namespace

// Connecting, time-outs, refusals and the life of handles and framework state.
#include <signal.h>

#include <chrono>
#include <cstdio>

#include "ServerFixture.h"
#include "VantrelProtocol.h"

namespace {

using Clock = std::chrono::steady_clock;

// Checks how a connection starts, fails and ends, and what stays usable afterwards. Most tests
// connect to the fixture's server, some after switching on a fault, and then look at the status,
// the handle and the framework's data. One test starts the stand-alone server as a child process
// instead and learns its port from its output. The DescriptionTest cases at the end need no
// server: they feed property lists straight to the parser behind the server's configuration.
class ConnectionTest : public ServerTest {};

TEST_F(ConnectionTest, ConnectsByHostNameOrDottedAddress) {
  for (const char* address : {"127.0.0.1", "localhost"}) {
    VT_HANDLE h = nullptr;
    ASSERT_EQ(VT_OK, Connect(&h, address)) << address;
    EXPECT_EQ(VT_OK, INIT_handleIsValid(h, 0));
    int32_t n = 0;
    EXPECT_EQ(VT_OK, DEV_getNumDevices(h, &n, 0));
    EXPECT_EQ(VT_OK, INIT_disconnectFromServer(h, 0));
    // A handle names a connection; once closed, every use is an error.
    EXPECT_EQ(VT_ERR_NOT_CONNECTED, INIT_handleIsValid(h, 0));
    EXPECT_EQ(VT_ERR_NOT_CONNECTED, DEV_getNumDevices(h, &n, 0));
    EXPECT_EQ(VT_ERR_NOT_CONNECTED, INIT_disconnectFromServer(h, 0));
  }
  // A null handle gives the same status as a closed one, so callers need only one check.
  EXPECT_EQ(VT_ERR_NOT_CONNECTED, INIT_handleIsValid(nullptr, 0));
}

TEST_F(ConnectionTest, FailedConnectsReportWhy) {
  // Starts as a non-null dummy, so the null check shows that a failed connect clears the caller's
  // handle.
  VT_HANDLE h = reinterpret_cast<VT_HANDLE>(1);
  EXPECT_EQ(VT_ERR_PARAM, Connect(&h, ""));
  EXPECT_EQ(nullptr, h);
  EXPECT_EQ(VT_ERR_PARAM, Connect(&h, nullptr));
  EXPECT_EQ(VT_ERR_PARAM, INIT_connect("127.0.0.1", 0, 0, 0, 0, nullptr, -1, -1, 5, 1, 0, nullptr, nullptr));

  server->SetRefuseConnections(true);
  int before = server->AcceptedConnections();
  EXPECT_EQ(VT_ERR_CONNECT, Connect(&h));
  EXPECT_EQ(nullptr, h);
  // The server accepts the connection and then drops it. A rise of exactly one also shows that the
  // client does not try again by itself.
  EXPECT_EQ(before + 1, server->AcceptedConnections());
  server->SetRefuseConnections(false);

  server->SetFailCall("INIT_connect", 33);
  // A status sent by the server reaches the caller unchanged.
  EXPECT_EQ(33, Connect(&h));
  EXPECT_EQ(nullptr, h);
  server->ClearFaults();

  // Read before the stop, so the next connect goes to a port on which this server no longer
  // listens.
  uint16_t port = server->Port();
  server->Stop();
  EXPECT_EQ(VT_ERR_CONNECT, INIT_connect("127.0.0.1", 0, 0, 0, 0, nullptr, port, -1, 5, 1, 0, &h, nullptr));
  // The .invalid domain is reserved and never resolves, so a failed name lookup is reported like a
  // refused connection.
  EXPECT_EQ(VT_ERR_CONNECT, Connect(&h, "no-such-host.invalid"));
}

TEST_F(ConnectionTest, ConnectIsBoundedByItsTimeout) {
  // The server answers after 3 seconds while the connect below allows 1. The lower bound of 900 ms
  // rules out an immediate failure, and the upper bound of 2500 ms shows that the client did not
  // wait for the late answer.
  server->SetDelayCall("INIT_connect", 3000);
  VT_HANDLE h = nullptr;
  auto start = Clock::now();
  EXPECT_EQ(VT_ERR_TIMEOUT, INIT_connect("127.0.0.1", 0, 0, 0, 0, nullptr, -1, -1, 1, 1, 0, &h, nullptr));
  auto took = Clock::now() - start;
  EXPECT_GE(took, std::chrono::milliseconds(900));
  EXPECT_LT(took, std::chrono::milliseconds(2500));
  EXPECT_EQ(nullptr, h);
}

TEST_F(ConnectionTest, PortComesFromTheArgumentTheEnvironmentOrTheDefault) {
  // Only a whole number that fits a port counts; anything else falls back to the default. "12x" is
  // not read as 12, and "70000" does not wrap round to 4464 in 16 bits.
  struct Case {
    const char* value;
    uint16_t port;
  } cases[] = {{"4321", 4321}, {"", vtproto::kDefaultPort}, {"abc", vtproto::kDefaultPort},
               {"0", vtproto::kDefaultPort}, {"70000", vtproto::kDefaultPort}, {"12x", vtproto::kDefaultPort}};
  for (const auto& c : cases) {
    setenv("VT10_PORT", c.value, 1);
    EXPECT_EQ(c.port, vtproto::PortFromEnvironment()) << c.value;
  }
  // An explicit port wins over a wrong environment.
  VT_HANDLE h = nullptr;
  // The last case left "12x" in the environment, so this connect can reach the server only through
  // its port argument.
  ASSERT_EQ(VT_OK, INIT_connect("127.0.0.1", 0, 0, 0, 0, nullptr, server->Port(), -1, 5, 1, 0, &h, nullptr));
  INIT_disconnectFromServer(h, 0);
}

TEST_F(ConnectionTest, UnloadNeverPullsStateFromAnOpenConnection) {
  VT_HANDLE first = ConnectOrFail();
  VT_HANDLE second = ConnectOrFail();
  char** names = nullptr;
  int32_t n = 0;
  ASSERT_EQ(VT_OK, DEV_getPrettyDeviceNameList(first, &names, &n, nullptr));
  // The other client in the process goes away and unloads.
  INIT_disconnectFromServer(second, 0);
  // The first connection is still open, so the name list it received has to survive this call.
  vantrel_unload();
  EXPECT_STREQ("Test Press One", names[0]);
  EXPECT_EQ(VT_OK, INIT_handleIsValid(first, 0));
  EXPECT_EQ(VT_OK, DEV_getNumDevices(first, &n, 0));
  INIT_disconnectFromServer(first, 0);
  // Now no connection of this test is left, so this unload may drop everything; names must not be
  // read after it.
  vantrel_unload();
  // And the framework works again after a full unload.
  VT_HANDLE again = ConnectOrFail();
  EXPECT_EQ(VT_OK, DEV_getNumDevices(again, &n, 0));
  INIT_disconnectFromServer(again, 0);
}

TEST_F(ConnectionTest, RecordsOfAClosedConnectionAreRefused) {
  VT_HANDLE h = ConnectOrFail();
  VT_SESSION_REC rec{};
  ASSERT_EQ(VT_OK, LOCL_openSession(h, 0, "en_US", "MacRoman", &rec, nullptr));
  INIT_disconnectFromServer(h, 0);
  char* out = nullptr;
  // The record itself was never closed, so the status names the lost connection and not a bad
  // session.
  EXPECT_EQ(VT_ERR_NOT_CONNECTED, LOCL_getStringWithContext(&rec, nullptr, "Tray1", &out, 0));
  EXPECT_EQ(nullptr, out);
}

TEST_F(ConnectionTest, NonBlockingConnectEndsItsTicket) {
  auto* ticket = static_cast<VT_TICKET*>(vantrel_malloc(8));
  VT_HANDLE h = nullptr;
  // This status only says that the attempt has begun; its outcome is read from the ticket. The
  // handle variable and the ticket must stay alive until then.
  ASSERT_EQ(VT_OK, INIT_connect("127.0.0.1", 0, 0, 0, 0, "trpc", -1, -1, 10, 1, 1, &h, ticket));
  float percent = 0;
  int32_t state = 0;
  VT_STATUS result = -1;
  // Waits for the attempt to finish. Before that, neither the handle nor the result can be relied
  // on.
  ASSERT_EQ(VT_OK, NB_block(ticket));
  ASSERT_EQ(VT_OK, NB_checkTicket(ticket, &percent, &state, &result));
  EXPECT_GE(percent, 100.0f);
  EXPECT_EQ(VT_OK, result);
  EXPECT_EQ(VT_OK, INIT_handleIsValid(h, 0));
  // The ticket is ended first and its memory freed after, since the call still needs the block.
  NB_destroy(ticket);
  vantrel_free(ticket);
  INIT_disconnectFromServer(h, 0);
}

// Port 0 lets the system pick a free port, so the test has to read the number from the output. The
// shell prints the server's process id through $! and then waits, which keeps it running as long
// as the server.
TEST_F(ConnectionTest, TheStandAloneServerPrintsItsPort) {
  std::string command = std::string(VYREL_SIM_PATH) + " --config " + FixturePath("test-server.plist") +
                        " --port 0 & echo $! ; wait";
  FILE* pipe = popen((std::string("sh -c '") + command + "'").c_str(), "r");
  ASSERT_NE(nullptr, pipe);
  char line[256];
  ASSERT_NE(nullptr, fgets(line, sizeof line, pipe));
  long pid = std::strtol(line, nullptr, 10);
  ASSERT_NE(nullptr, fgets(line, sizeof line, pipe));
  unsigned port = 0;
  ASSERT_EQ(1, std::sscanf(line, "vyrel-sim listening on 127.0.0.1 port %u", &port)) << line;
  VT_HANDLE h = nullptr;
  // EXPECT, not ASSERT: a failure here must not leave the test early, or the server process would
  // never be stopped.
  EXPECT_EQ(VT_OK, INIT_connect("127.0.0.1", 0, 0, 0, 0, nullptr, static_cast<int32_t>(port), -1, 5, 1, 0, &h,
                                nullptr));
  int32_t n = 0;
  EXPECT_EQ(VT_OK, DEV_getNumDevices(h, &n, 0));
  EXPECT_EQ(2, n);
  INIT_disconnectFromServer(h, 0);
  // The signal has to come before pclose, which waits for the shell, which in turn waits for the
  // server. The other way round the test would hang.
  kill(static_cast<pid_t>(pid), SIGTERM);
  pclose(pipe);
}

TEST(DescriptionTest, UnusableDescriptionsAreRefusedWithAReason) {
  // Each reason is looked for inside the error text and mostly gives the path to the bad entry,
  // such as "Devices[0].PrettyName". Types are strict: the string "5" is no idle time-out, and a
  // connection limit of 0 is refused as well.
  struct Case {
    const char* xml;
    const char* reason;
  } cases[] = {
      {"", "not an XML property list"},
      {"<plist><array/></plist>", "not a dictionary"},
      {"<plist><dict><key>Devices</key><string>x</string></dict></plist>", "Devices: expected an array"},
      {"<plist><dict><key>Devices</key><array><dict/></array></dict></plist>", "Devices[0].PrettyName"},
      {"<plist><dict><key>Faults</key><dict><key>Delay</key><dict><key>X</key><string>1</string></dict></dict></dict>"
       "</plist>",
       "Faults.Delay.X"},
      {"<plist><dict><key>Limits</key><dict><key>MaxConnections</key><integer>0</integer></dict></dict></plist>",
       "Limits.MaxConnections"},
      {"<plist><dict><key>Limits</key><dict><key>IdleTimeout</key><string>5</string></dict></dict></plist>",
       "Limits.IdleTimeout"},
  };
  for (const auto& c : cases) {
    vyrelsim::Description d;
    std::string error;
    EXPECT_FALSE(vyrelsim::ParseDescription(c.xml, &d, &error)) << c.xml;
    EXPECT_NE(std::string::npos, error.find(c.reason)) << error;
  }
  vyrelsim::Description d;
  std::string error;
  EXPECT_FALSE(vyrelsim::LoadDescription("/nonexistent/server.plist", &d, &error));
}

TEST(DescriptionTest, TraysAndColorantsBecomeAttributesThatExplicitOnesOverride) {
  const char* xml =
      "<plist><dict><key>Devices</key><array><dict>"
      "<key>PrettyName</key><string>P</string>"
      "<key>TrayRecords</key><false/>"
      "<key>Trays</key><array><dict><key>Name</key><string>T1</string><key>MediaAltName</key><string>A4</string>"
      "<key>MaxCapacity</key><integer>10</integer></dict></array>"
      "<key>Colorants</key><array><dict><key>Level</key><integer>5</integer></dict></array>"
      "<key>Attributes</key><dict><key>vidInputNumOfTrays</key><integer>12</integer></dict>"
      "</dict></array></dict></plist>";
  vyrelsim::Description d;
  std::string error;
  ASSERT_TRUE(vyrelsim::ParseDescription(xml, &d, &error)) << error;
  // Not const, because operator[] on a map inserts missing keys. That is also why absent
  // attributes are checked with count below.
  auto& a = d.devices[0].attributes;
  // One tray alone would give "1"; the explicit attribute wins.
  EXPECT_EQ("12", a["vidInputNumOfTrays"][0]);
  EXPECT_EQ("T1", a["vidInput1Name"][0]);
  EXPECT_EQ("A4", a["vidMedia1Name"][0]);
  EXPECT_EQ("10", a["vidInput1MaxCapacity"][0]);
  // The tray states no level, so the attribute is filled with 0. A missing media name or colorant
  // value creates no attribute at all.
  EXPECT_EQ("0", a["vidInput1CurrentLevel"][0]);
  EXPECT_EQ(0u, a.count("vidInput1MediaName"));
  EXPECT_EQ(0u, a.count("vidMarkerColorant1Value"));
  EXPECT_EQ("5", a["vidMarkerSupply1Level"][0]);
  // TrayRecords is false, so the tray yields attributes but no record.
  EXPECT_TRUE(d.devices[0].trayRecords.empty());
}

}  // namespace

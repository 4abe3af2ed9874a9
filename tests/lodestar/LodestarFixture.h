// The stand-in print server in-process on a free loopback port, and a client
// connected to it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CoreFoundation.h"
#include "Lodestar.h"
#include "VyrelSim.h"

namespace lodestartest {

inline std::string SampleServer(const char* name) {
  return std::string(QDX_SOURCE_DIR) + "/samples/servers/" + name;
}

inline const char* kColorServer = "vyrel-color-server.plist";
inline const char* kStatusServer = "vyrel-status-server.plist";
inline const char* kColorDevice = "Vyrel HM550 Color Server";

// A failed load is recorded with EXPECT, so the test is marked failed but goes on with whatever
// the loader left in the description.
inline vyrelsim::Description LoadSample(const char* name) {
  vyrelsim::Description d;
  std::string error;
  EXPECT_TRUE(vyrelsim::LoadDescription(SampleServer(name), &d, &error)) << error;
  return d;
}

// Bad input gives marker text instead of a crash, so the result can go straight into an
// expectation. Text whose UTF-8 form and NUL need more than 1024 bytes also gives
// "<unconvertible>".
inline std::string Text(CFStringRef s) {
  if (!s) return "<null>";
  char buffer[1024];
  return CFStringGetCString(s, buffer, sizeof buffer, kCFStringEncodingUTF8) ? buffer : "<unconvertible>";
}

// A null array gives an empty vector, because the loop condition tests the pointer before asking
// for the count.
inline std::vector<std::string> Texts(CFArrayRef array) {
  std::vector<std::string> out;
  for (CFIndex i = 0; array && i < CFArrayGetCount(array); ++i)
    out.push_back(Text(static_cast<CFStringRef>(CFArrayGetValueAtIndex(array, i))));
  return out;
}

class LodestarTest : public ::testing::Test {
 protected:
  // The client goes first, while its server is still running. Either pointer may be null when a
  // test never called Serve or Connect.
  void TearDown() override {
    client.reset();
    if (server) server->Stop();
  }

  // May be called again within a test: the previous client and server are taken down first. The
  // ASSERT leaves only this function, so after a failed start the calling test still continues.
  void Serve(vyrelsim::Description d) {
    if (client) client.reset();
    if (server) server->Stop();
    server = std::make_unique<vyrelsim::Server>(std::move(d));
    std::string error;
    ASSERT_TRUE(server->Start(0, &error)) << error;
    // Port 0 lets the system choose, so the number is known only after Start. It must be published
    // here, before Connect, which passes the client an address but no port.
    setenv("VT10_PORT", std::to_string(server->Port()).c_str(), 1);
  }

  // A sample description, changed by `edit` before the server starts.
  void ServeSample(const char* name, const std::function<void(vyrelsim::Description&)>& edit = {}) {
    vyrelsim::Description d = LoadSample(name);
    if (edit) edit(d);
    Serve(std::move(d));
  }

  // A new client connected to the server, with the log cleared after the connect.
  Lodestar* Connect(int timeout = 0) {
    // Serve must have run, since the server is used below without a check. The fixture owns the
    // client, so the returned pointer is good only until the next Connect or Serve, or the end of
    // the test.
    client = std::make_unique<Lodestar>("127.0.0.1", timeout);
    EXPECT_TRUE(client->ConnectToServer(false, false));
    server->ClearRequestLog();
    return client.get();
  }

  std::vector<std::string> Log() const { return server->RequestLog(); }

  // Counts log entries equal to the whole string, not those that merely contain it.
  long Count(const std::string& call) const {
    auto log = Log();
    return std::count(log.begin(), log.end(), call);
  }

  std::unique_ptr<vyrelsim::Server> server;
  std::unique_ptr<Lodestar> client;
};

}  // namespace lodestartest

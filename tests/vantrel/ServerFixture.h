// Runs the stand-in print server in-process on a free loopback port.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "VyrelSim.h"
#include "vt10.h"
#include "vtqdx_color.h"

inline std::string FixturePath(const char* name) { return std::string(QDX_TEST_DIR) + "/fixtures/" + name; }

class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override { StartServer("test-server.plist"); }

  // The server is null when SetUp failed before creating it, and TearDown runs even then.
  void TearDown() override {
    if (server) server->Stop();
    vantrel_unload();
  }

  // A failed ASSERT leaves only this function, so a caller goes on with no running server.
  void StartServer(const char* fixture) {
    vyrelsim::Description d;
    std::string error;
    ASSERT_TRUE(vyrelsim::LoadDescription(FixturePath(fixture), &d, &error)) << error;
    server = std::make_unique<vyrelsim::Server>(std::move(d));
    ASSERT_TRUE(server->Start(0, &error)) << error;
    // Port 0 lets the system choose, so the number exists only after Start. Connect passes -1 in
    // the port's place.
    setenv("VT10_PORT", std::to_string(server->Port()).c_str(), 1);
  }

  // The blocking connect the server client library makes.
  static VT_STATUS Connect(VT_HANDLE* handle, const char* address = "127.0.0.1") {
    return INIT_connect(address, 0, 0, 0, 0, nullptr, -1, -1, 5, 1, 0, handle, nullptr);
  }

  // Returns a value, so it can't use ASSERT; after a failed connect the test continues.
  VT_HANDLE ConnectOrFail() {
    VT_HANDLE h = nullptr;
    EXPECT_EQ(VT_OK, Connect(&h));
    return h;
  }

  std::unique_ptr<vyrelsim::Server> server;
};

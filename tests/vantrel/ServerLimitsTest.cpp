// What a client can make the stand-in server hold: the request log in bytes,
// open connections, idle connections, and the accept loop when descriptors
// run out.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <set>
#include <thread>

#include "ServerFixture.h"
#include "VantrelProtocol.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// A bare TCP connection to the server, no greeting.
int RawConnect(uint16_t port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// True when the peer closes the connection before `limit` passes.
bool ClosedWithin(int fd, std::chrono::milliseconds limit) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, static_cast<int>(limit.count())) <= 0) return false;
  char c;
  return recv(fd, &c, 1, MSG_DONTWAIT) == 0;
}

TEST(ServerLimitsDescriptionTest, LimitsComeFromTheDescriptionOrTheDefaults) {
  vyrelsim::Description d;
  std::string error;
  ASSERT_TRUE(vyrelsim::ParseDescription(
      "<plist><dict><key>Limits</key><dict><key>RequestLogBytes</key><integer>4096</integer>"
      "<key>MaxConnections</key><integer>3</integer><key>IdleTimeout</key><integer>250</integer></dict></dict></plist>",
      &d, &error))
      << error;
  EXPECT_EQ(4096u, d.limits.requestLogBytes);
  EXPECT_EQ(3, d.limits.maxConnections);
  EXPECT_EQ(250, d.limits.idleTimeoutMs);
  ASSERT_TRUE(vyrelsim::ParseDescription("<plist><dict/></plist>", &d, &error)) << error;
  EXPECT_EQ(16u * 1024 * 1024, d.limits.requestLogBytes);
  EXPECT_EQ(256, d.limits.maxConnections);
  EXPECT_EQ(300000, d.limits.idleTimeoutMs);
}

class ServerLimitsTest : public ServerTest {
 protected:
  void Limit(const std::function<void(vyrelsim::Limits&)>& edit) {
    server->EditDescription([&](vyrelsim::Description& d) { edit(d.limits); });
  }
};

TEST_F(ServerLimitsTest, TheRequestLogKeepsTheNewestRequestsWithinItsBytes) {
  constexpr size_t kLogBytes = 64 * 1024;
  Limit([&](vyrelsim::Limits& l) { l.requestLogBytes = kLogBytes; });
  VT_HANDLE h = ConnectOrFail();
  VT_SESSION_REC rec{};
  ASSERT_EQ(VT_OK, LOCL_openSession(h, 0, "en_US", "MacRoman", &rec, nullptr));
  server->ClearRequestLog();
  // 200 lookups of 2,000 bytes each: six times what the log may hold.
  for (int i = 0; i < 200; ++i) {
    std::string text = std::to_string(i) + ":" + std::string(2000, 'x');
    char* out = nullptr;
    LOCL_getStringWithContext(&rec, nullptr, text.c_str(), &out, 0);
  }
  INIT_disconnectFromServer(h, 0);
  auto requests = server->Requests();
  size_t texts = 0;
  for (auto& r : requests)
    for (auto& [key, value] : r.args) texts += key.size() + value.size();
  EXPECT_LE(texts, kLogBytes);
  ASSERT_GE(requests.size(), 10u);
  // The oldest went first: what is kept runs up to the last request.
  EXPECT_EQ("INIT_disconnectFromServer", requests.back().call);
  EXPECT_EQ(0u, requests[requests.size() - 2].args["Text"].rfind("199:", 0));
  EXPECT_EQ(std::string::npos, requests.front().args["Text"].find("0:x"));
}

TEST_F(ServerLimitsTest, ConnectionsBeyondTheCapAreRefused) {
  Limit([](vyrelsim::Limits& l) { l.maxConnections = 2; });
  VT_HANDLE a = ConnectOrFail(), b = ConnectOrFail(), c = nullptr;
  EXPECT_EQ(VT_ERR_CONNECT, Connect(&c));
  int32_t n = 0;
  EXPECT_EQ(VT_OK, DEV_getNumDevices(a, &n, 0));
  EXPECT_EQ(VT_OK, DEV_getNumDevices(b, &n, 0));
  // A closed connection makes room again once the server has let it go.
  INIT_disconnectFromServer(a, 0);
  VT_STATUS st = VT_ERR_CONNECT;
  for (auto until = Clock::now() + std::chrono::seconds(2); st != VT_OK && Clock::now() < until;) {
    st = Connect(&c);
    if (st != VT_OK) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(VT_OK, st);
  INIT_disconnectFromServer(b, 0);
  if (st == VT_OK) INIT_disconnectFromServer(c, 0);
}

TEST_F(ServerLimitsTest, AnIdleConnectionIsClosedAndABusyOneKept) {
  Limit([](vyrelsim::Limits& l) { l.idleTimeoutMs = 300; });
  struct Case {
    const char* what;
    std::string sent;
  } cases[] = {
      {"nothing sent", ""},
      {"half a request", std::string("VT10\0\0\0\x40partial", 15)},
  };
  for (const auto& c : cases) {
    int fd = RawConnect(server->Port());
    ASSERT_GE(fd, 0);
    if (!c.sent.empty()) {
      ASSERT_EQ(static_cast<ssize_t>(c.sent.size()), send(fd, c.sent.data(), c.sent.size(), 0));
    }
    EXPECT_TRUE(ClosedWithin(fd, std::chrono::milliseconds(3000))) << c.what;
    ::close(fd);
  }
  // Calls closer together than the time-out keep a connection for longer than it.
  VT_HANDLE h = ConnectOrFail();
  for (int i = 0; i < 6; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    int32_t n = 0;
    EXPECT_EQ(VT_OK, DEV_getNumDevices(h, &n, 0)) << i;
  }
  INIT_disconnectFromServer(h, 0);
}

// The stand-alone server in a child process, whose descriptors run out.
class ChildServer {
 public:
  explicit ChildServer(const std::string& config) {
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string path = VYREL_SIM_PATH;
    char* argv[] = {path.data(), const_cast<char*>("--config"), const_cast<char*>(config.c_str()),
                    const_cast<char*>("--port"), const_cast<char*>("0"), nullptr};
    if (posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    pollfd p{out[0], POLLIN, 0};
    char line[256] = {};
    if (pid_ > 0 && poll(&p, 1, 10000) > 0) {
      ssize_t n = read(out[0], line, sizeof line - 1);
      if (n > 0) std::sscanf(line, "vyrel-sim listening on 127.0.0.1 port %hu", &port_);
    }
    ::close(out[0]);
  }
  ~ChildServer() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  uint16_t Port() const { return port_; }
  pid_t Pid() const { return pid_; }

  // The lowest descriptor number the child does not use: a limit there
  // leaves it none to open.
  int LowestFreeDescriptor() const {
    std::set<int> used;
    DIR* d = opendir(("/proc/" + std::to_string(pid_) + "/fd").c_str());
    if (!d) return -1;
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') used.insert(std::atoi(e->d_name));
    closedir(d);
    int n = 0;
    while (used.count(n)) ++n;
    return n;
  }

  // User and system CPU time so far, in clock ticks.
  long CpuTicks() const {
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    size_t at = text.rfind(')');
    if (at == std::string::npos) return -1;
    long utime = 0, stime = 0;
    // After the name: state, then fields 4 to 13, then utime and stime.
    std::sscanf(text.c_str() + at + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %ld %ld", &utime, &stime);
    return utime + stime;
  }

 private:
  pid_t pid_ = -1;
  uint16_t port_ = 0;
};

TEST(ServerAcceptTest, OutOfDescriptorsTheAcceptLoopBacksOffAndRecovers) {
  ChildServer child(FixturePath("test-server.plist"));
  ASSERT_GT(child.Pid(), 0);
  ASSERT_NE(0, child.Port());
  // No descriptor left: every connection now waits in the backlog and
  // every accept fails.
  int free = child.LowestFreeDescriptor();
  ASSERT_GT(free, 0);
  rlimit before{};
  ASSERT_EQ(0, prlimit(child.Pid(), RLIMIT_NOFILE, nullptr, &before));
  rlimit none{static_cast<rlim_t>(free), before.rlim_max};
  ASSERT_EQ(0, prlimit(child.Pid(), RLIMIT_NOFILE, &none, nullptr));
  std::vector<int> flood;
  for (int i = 0; i < 12; ++i) flood.push_back(RawConnect(child.Port()));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  long start = child.CpuTicks();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  long used = child.CpuTicks() - start;
  // A loop that spins on the failing accept burns the whole second.
  EXPECT_LT(used, sysconf(_SC_CLK_TCK) / 4) << "CPU ticks in one second of waiting";
  // With descriptors to spare again it serves as before.
  ASSERT_EQ(0, prlimit(child.Pid(), RLIMIT_NOFILE, &before, nullptr));
  for (int fd : flood)
    if (fd >= 0) ::close(fd);
  VT_HANDLE h = nullptr;
  ASSERT_EQ(VT_OK, INIT_connect("127.0.0.1", 0, 0, 0, 0, nullptr, child.Port(), -1, 5, 1, 0, &h, nullptr));
  int32_t n = 0;
  EXPECT_EQ(VT_OK, DEV_getNumDevices(h, &n, 0));
  INIT_disconnectFromServer(h, 0);
  vantrel_unload();
}

}  // namespace

// Runs the stand-in Print dialog as a child process, with its own HOME and,
// when asked, the stand-in print server in another child on a free port.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace hosttest {

namespace fs = std::filesystem;

inline std::string Sample(const std::string& relative) { return std::string(QDX_SOURCE_DIR) + "/samples/" + relative; }
inline const std::string kPrinter = "Vyrel HM550";
inline const std::string kBundleID = "com.vantrel.print.pde.7D1E4A22-3C90-4B6F-A15E-2F8C6B0D9E41.HMse";
inline const std::string kInjectionKey = "QDX.PSData." + kBundleID;

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void WriteFile(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

struct Result {
  int status = -1;  // exit status, or 128 + signal
  std::string out, err;
};

// Runs `argv` with `env` added to the environment; output goes to files so
// that nothing blocks on a full pipe.
inline Result RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& dir) {
  std::string outPath = dir + "/stdout.txt", errPath = dir + "/stderr.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    bool replaced = false;
    for (const std::string& mine : env)
      if (entry.substr(0, entry.find('=') + 1) == mine.substr(0, mine.find('=') + 1)) replaced = true;
    if (!replaced) environment.push_back(entry);
  }
  environment.insert(environment.end(), env.begin(), env.end());
  std::vector<char*> args, envp;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  Result result;
  pid_t pid = 0;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data()) == 0) {
    // A run that hangs (on a FIFO, say) is killed and fails the test instead.
    int status = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  result.out = ReadFile(outPath);
  result.err = ReadFile(errPath);
  return result;
}

// The stand-in print server on a free loopback port, for the life of the object.
class Server {
 public:
  explicit Server(const std::string& config, const std::string& dir) {
    std::string log = dir + "/server.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> argv{QDX_VYREL_SIM, "--config", config, "--port", "0"};
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    if (posix_spawn(&mPid, args[0], &actions, nullptr, args.data(), environ) != 0) mPid = 0;
    posix_spawn_file_actions_destroy(&actions);
    for (int i = 0; i < 250 && mPid && mPort == 0; ++i) {
      std::string text = ReadFile(log);
      size_t at = text.find(" port ");
      if (at != std::string::npos && text.find('\n', at) != std::string::npos)
        mPort = std::atoi(text.c_str() + at + 6);
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  ~Server() {
    if (mPid) {
      kill(mPid, SIGTERM);
      waitpid(mPid, nullptr, 0);
    }
  }
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;
  int Port() const { return mPort; }
  // Ends the server at once, as a crash or a pulled cable would.
  void Kill() {
    if (!mPid) return;
    kill(mPid, SIGKILL);
    waitpid(mPid, nullptr, 0);
    mPid = 0;
  }

 private:
  pid_t mPid = 0;
  int mPort = 0;
};

// A private folder (HOME, scripts, pictures) per test.
class HostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qdxhost.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    mDir = pattern;
  }
  void TearDown() override {
    for (const std::string& file : mInjectionFiles) std::remove(file.c_str());
    std::error_code ignored;
    fs::remove_all(mDir, ignored);
  }

  // The printer-address list of the sample printer, with two-way on or off.
  void PlaceAddressList(bool twoWay) {
    WriteFile(mDir + "/Library/Preferences/QDX.VantrelPrinter.plist",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
              "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
              "<plist version=\"1.0\">\n<array>\n\t<string>" +
                  kPrinter + "</string>\n\t<string>127.0.0.1</string>\n\t<" + (twoWay ? "true" : "false") +
                  "/>\n</array>\n</plist>\n");
  }

  std::string Script(const std::string& text) {
    std::string path = mDir + "/script-" + std::to_string(++mScripts) + ".txt";
    WriteFile(path, text);
    return path;
  }

  Result Dialog(std::vector<std::string> args, int port = 0, std::vector<std::string> env = {}) {
    args.insert(args.begin(), QDX_PRINT_DIALOG);
    env.push_back("HOME=" + mDir);
    if (port) env.push_back("VT10_PORT=" + std::to_string(port));
    Result result = RunProgram(args, env, mDir);
    // Injection files the run left in /tmp go when the test ends.
    const std::string head = "Injection file ";
    for (size_t at = result.out.find(head); at != std::string::npos; at = result.out.find(head, at + 1)) {
      size_t path = result.out.find(": /tmp/Vyrel.temp", at);
      size_t end = result.out.find('\n', at);
      if (path != std::string::npos && path < end) mInjectionFiles.push_back(result.out.substr(path + 2, end - path - 2));
    }
    return result;
  }

  // The sample printer with the bundles of this build.
  Result SamplePrinter(std::vector<std::string> more, int port = 0) {
    std::vector<std::string> args{"--printer", kPrinter, "--ppd", Sample("ppd/VyrelHM550.ppd"), "--plugins",
                                  QDX_BUNDLES};
    args.insert(args.end(), more.begin(), more.end());
    return Dialog(args, port);
  }

  std::string mDir;
  int mScripts = 0;
  std::vector<std::string> mInjectionFiles;
};

// The value of a print-settings ticket item in the last listing of the output.
inline std::string TicketItem(const std::string& out, const std::string& key) {
  size_t listing = out.rfind("Print settings ticket:\n");
  if (listing == std::string::npos) return "";
  size_t line = out.find("\n  " + key + " = ", listing);
  if (line == std::string::npos) return "";
  size_t start = line + 3 + key.size() + 3;
  return out.substr(start, out.find(" (client ", start) - start);
}

inline std::string InjectionPath(const std::string& out) {
  std::string value = TicketItem(out, kInjectionKey);
  return value.size() > 2 ? value.substr(1, value.size() - 2) : "";
}

}  // namespace hosttest

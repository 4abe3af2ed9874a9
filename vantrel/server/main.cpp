// vyrel-sim --config FILE [--port N]: the stand-in print server as a process.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "VantrelProtocol.h"
#include "VyrelSim.h"

// Turns the command line into a running server: it reads the options, loads the description,
// starts the server and then sleeps until SIGINT or SIGTERM, when it stops the server and returns
// 0. Wrong usage exits with 2, an unusable description or port with 1.
int main(int argc, char** argv) {
  std::string config;
  // The default; --port overrides it.
  long port = vtproto::PortFromEnvironment();
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--config" && i + 1 < argc) {
      config = argv[++i];
    } else if (a == "--port" && i + 1 < argc) {
      char* end = nullptr;
      port = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || port < 0 || port > 65535) {
        std::fprintf(stderr, "vyrel-sim: bad port %s\n", argv[i]);
        return 2;
      }
    } else {
      std::fprintf(stderr, "usage: vyrel-sim --config FILE [--port N]\n");
      return 2;
    }
  }
  if (config.empty()) {
    std::fprintf(stderr, "usage: vyrel-sim --config FILE [--port N]\n");
    return 2;
  }
  vyrelsim::Description description;
  std::string error;
  if (!vyrelsim::LoadDescription(config, &description, &error)) {
    std::fprintf(stderr, "vyrel-sim: %s: %s\n", config.c_str(), error.c_str());
    return 1;
  }
  // Wait for the end signal on this thread; the server's threads never see it.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  // Must come before Start: new threads inherit the mask, and sigwait needs the signals blocked.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  // Writing to a connection the client has closed then gives an error instead of ending the
  // process.
  std::signal(SIGPIPE, SIG_IGN);

  vyrelsim::Server server(std::move(description));
  if (!server.Start(static_cast<uint16_t>(port), &error)) {
    std::fprintf(stderr, "vyrel-sim: cannot listen: %s\n", error.c_str());
    return 1;
  }
  std::printf("vyrel-sim listening on 127.0.0.1 port %u\n", server.Port());
  // Output to a pipe is buffered, so a parent waiting to read the port would otherwise not see it.
  std::fflush(stdout);
  int sig = 0;
  sigwait(&signals, &sig);
  server.Stop();
  return 0;
}

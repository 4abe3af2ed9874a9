// The two plug-ins' server exchanges through the server client, each beside
// a bare request-answer loop over a loopback connection to the same server
// with the same number of messages, so the client's own cost can be read
// off. Each exchange should stay within twice its bare loop.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "BareLoop.h"
#include "Callers.h"
#include "CoreFoundation.h"
#include "VyrelSim.h"

using namespace lodestartest;

namespace {

std::unique_ptr<vyrelsim::Server> StartServer(const char* sample, void (*edit)(vyrelsim::Description&) = nullptr) {
  vyrelsim::Description d;
  std::string error;
  std::string path = std::string(QDX_SOURCE_DIR) + "/samples/servers/" + sample;
  if (!vyrelsim::LoadDescription(path, &d, &error)) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
    std::exit(1);
  }
  if (edit) edit(d);
  auto server = std::make_unique<vyrelsim::Server>(std::move(d));
  if (!server->Start(0, &error)) {
    std::fprintf(stderr, "server: %s\n", error.c_str());
    std::exit(1);
  }
  return server;
}

void UsePort(const vyrelsim::Server& server) { setenv("VT10_PORT", std::to_string(server.Port()).c_str(), 1); }

std::unique_ptr<QDXPPD> SamplePrinter() {
  std::string path = std::string(QDX_SOURCE_DIR) + "/samples/ppd/VyrelHM550.ppd";
  CFURLRef url = CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(path.c_str()),
                                                         static_cast<CFIndex>(path.size()), false);
  auto doc = std::make_unique<QDXPPD>(url, 3, nullptr);
  if (url) CFRelease(url);
  return doc;
}

// The bare loop at the same message count, against the same server.
void BareLoop(benchmark::State& state, vyrelsim::Server* server, long messages) {
  benchbare::RequestAnswerLoop(state, server->Port(), messages);
}

// One status pane refresh: a new client, the first device's state, the client deleted.
void StatusQueryRun(benchmark::State& state, vyrelsim::Server* server, long messages) {
  UsePort(*server);
  int trays = 0;
  for (auto _ : state) {
    StatusQuery q = QueryStatus("127.0.0.1");
    if (!q.connected) {
      state.SkipWithError("not connected");
      break;
    }
    trays = q.trays;
  }
  state.counters["trays"] = trays;
  state.counters["messages"] = static_cast<double>(messages);
}

// One fetch of the colour worker: a new client (each fetch builds a new
// server-backed list, which owns its client), the keywords read and carried
// into the document (the popups made by the first fetch, reconciled by the
// later ones), the client deleted with the list.
void ColourExchangeRun(benchmark::State& state, vyrelsim::Server* server, long messages) {
  UsePort(*server);
  auto ppd = SamplePrinter();
  char device[256];
  for (auto _ : state) {
    Lodestar client("127.0.0.1", 0);
    if (ExchangeColourKeywords(client, ppd.get(), device) != kExchangeOK) {
      state.SkipWithError("exchange failed");
      break;
    }
  }
  state.counters["messages"] = static_cast<double>(messages);
}

// The document side of a fetch alone: the keywords already read, carried
// into the document again (a reconcile of every server popup).
void CarryIntoPPDRun(benchmark::State& state, vyrelsim::Server* server) {
  UsePort(*server);
  auto ppd = SamplePrinter();
  Lodestar client("127.0.0.1", 0);
  char device[256];
  if (ExchangeColourKeywords(client, ppd.get(), device) != kExchangeOK) {
    state.SkipWithError("exchange failed");
    return;
  }
  for (auto _ : state) CarryIntoPPD(client, ppd.get());
}

// The number of requests one run of an exchange sends.
template <typename Run>
long MessagesOf(vyrelsim::Server& server, Run run) {
  UsePort(server);
  server.ClearRequestLog();
  run();
  long n = static_cast<long>(server.RequestLog().size());
  server.ClearRequestLog();
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  // The sample's last tray reports a level below 0, which the client notes on
  // the console at every read; a level in range keeps the output to the table.
  auto statusServer = StartServer("vyrel-status-server.plist", [](vyrelsim::Description& d) {
    if (!d.devices.empty()) d.devices[0].attributes["vidInput10CurrentLevel"] = {"0"};
  });
  auto colourServer = StartServer("vyrel-color-server.plist");

  long statusMessages = MessagesOf(*statusServer, [] { QueryStatus("127.0.0.1"); });
  long colourMessages = MessagesOf(*colourServer, [] {
    auto ppd = SamplePrinter();
    Lodestar client("127.0.0.1", 0);
    char device[256];
    ExchangeColourKeywords(client, ppd.get(), device);
  });

  benchmark::RegisterBenchmark("StatusQuery/Lodestar", StatusQueryRun, statusServer.get(), statusMessages)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("StatusQuery/BareLoop", BareLoop, statusServer.get(), statusMessages)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("ColourKeywordExchange/Lodestar", ColourExchangeRun, colourServer.get(), colourMessages)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("ColourKeywordExchange/CarryIntoPPD", CarryIntoPPDRun, colourServer.get())
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("ColourKeywordExchange/BareLoop", BareLoop, colourServer.get(), colourMessages)
      ->Unit(benchmark::kMicrosecond);

  benchbare::RatioReporter reporter({{"StatusQuery client", "StatusQuery/Lodestar", "StatusQuery/BareLoop"},
                                     {"ColourKeywordExchange client", "ColourKeywordExchange/Lodestar",
                                      "ColourKeywordExchange/BareLoop"}},
                                    false);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  statusServer->Stop();
  colourServer->Stop();
  return 0;
}

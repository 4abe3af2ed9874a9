// The status pane's refresh: one whole query against the in-process status
// server beside a bare request-answer loop with the same number of messages
// (the query should stay within twice the loop), and the time from a cancel
// to the worker's end while the server answers each call 200 ms late (it
// should end within one server call).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "BareLoop.h"
#include "BundleIdentity.h"
#include "PrinterInfo.h"
#include "PrinterInfoThread.h"
#include "VyrelSim.h"

namespace {

std::unique_ptr<vyrelsim::Server> StartStatusServer() {
  vyrelsim::Description d;
  std::string error;
  std::string path = std::string(QDX_SOURCE_DIR) + "/samples/servers/vyrel-status-server.plist";
  if (!vyrelsim::LoadDescription(path, &d, &error)) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
    std::exit(1);
  }
  auto server = std::make_unique<vyrelsim::Server>(std::move(d));
  if (!server->Start(0, &error)) {
    std::fprintf(stderr, "server: %s\n", error.c_str());
    std::exit(1);
  }
  setenv("VT10_PORT", std::to_string(server->Port()).c_str(), 1);
  return server;
}

vyrelsim::Server& StatusServer() {
  static std::unique_ptr<vyrelsim::Server> server = StartStatusServer();
  return *server;
}

// The requests one refresh makes (the connect's greeting included).
long MessagesPerRefresh() {
  static long messages = [] {
    vyrelsim::Server& server = StatusServer();
    UI_PrinterInfo info(nullptr, false, false, nullptr);
    info.SetServerAddress("127.0.0.1");
    server.ClearRequestLog();
    info.QueryLodestar(info.GetServerAddress(), &info);
    return long(server.RequestLog().size());
  }();
  return messages;
}

void BM_StatusRefresh(benchmark::State& state) {
  vyrelsim::Server& server = StatusServer();
  long messages = MessagesPerRefresh();
  UI_PrinterInfo info(nullptr, false, false, nullptr);
  info.SetServerAddress("127.0.0.1");
  for (auto _ : state) {
    bool reached = info.QueryLodestar(info.GetServerAddress(), &info);
    if (!reached || info.TrayCount() != 10) state.SkipWithError("the refresh did not reach the server");
  }
  state.counters["messages"] = double(messages);
  benchmark::DoNotOptimize(server.Port());
}
BENCHMARK(BM_StatusRefresh)->Unit(benchmark::kMillisecond);

void BM_BareLoopSameMessages(benchmark::State& state) {
  benchbare::RequestAnswerLoop(state, StatusServer().Port(), MessagesPerRefresh());
}
BENCHMARK(BM_BareLoopSameMessages)->Unit(benchmark::kMillisecond);

// Cancel (with the join) of a worker that is inside its query, every answer 200 ms late.
void BM_CancelToWorkerEnd(benchmark::State& state) {
  vyrelsim::Server& server = StatusServer();
  server.SetDelayCall("*", 200);
  UI_PrinterInfo info(nullptr, false, false, nullptr);
  PrinterInfoProgressHandler handler(nullptr, nullptr);
  info.SetProgressHandler(&handler);
  info.SetServerAddress("127.0.0.1");
  for (auto _ : state) {
    handler.reset();
    server.ClearRequestLog();
    auto worker = std::make_unique<PrinterInfoThread>(&info, &handler);
    worker->run();
    // Well inside the query: past the connect, into the device's calls.
    while (server.RequestLog().size() < 6) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    auto start = std::chrono::steady_clock::now();
    worker.reset();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  server.ClearFaults();
  state.counters["answer_delay_ms"] = 200;
}
BENCHMARK(BM_CancelToWorkerEnd)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The plug-in's identity must be linked in: the server client looks its bundle up by it.
  benchmark::DoNotOptimize(GetBundleRef());
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  StatusServer().Stop();
  return 0;
}

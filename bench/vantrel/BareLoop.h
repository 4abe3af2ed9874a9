// The bare request-answer loop both server benchmarks measure the clients
// against: plain frames over one loopback connection, no client between.
#pragma once

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "VantrelProtocol.h"

namespace benchbare {

// `messages` requests per iteration, each answered before the next goes out,
// on one connection to the loopback server at `port`.
inline void RequestAnswerLoop(benchmark::State& state, uint16_t port, long messages) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    state.SkipWithError("connect");
    if (fd >= 0) ::close(fd);
    return;
  }
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  vtproto::FrameReader reader;
  uint32_t seq = 1;
  for (auto _ : state) {
    for (long i = 0; i < messages; ++i) {
      vtproto::Plist m(plist_new_dict());
      plist_dict_set_item(m.get(), "Call", plist_new_string("DEV_getNumDevices"));
      vtproto::PutInt(m.get(), "Seq", seq++);
      plist_dict_set_item(m.get(), "Args", plist_new_dict());
      std::string frame, body;
      vtproto::EncodeFrame(m.get(), &frame);
      auto deadline = vtproto::Clock::now() + std::chrono::seconds(5);
      vtproto::SendAll(fd, frame.data(), frame.size(), deadline);
      bool bad = false;
      vtproto::ReceiveFrame(fd, &reader, &body, deadline, &bad);
      benchmark::DoNotOptimize(vtproto::DecodeBody(body.data(), body.size()));
    }
  }
  state.counters["messages"] = static_cast<double>(messages);
  ::close(fd);
}

// The usual table, then each exchange's time over its bare loop's: `pairs`
// names, for a label, the exchange's benchmark and its bare loop's. With
// `listTimes` every run's time is listed first.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  struct Pair {
    std::string label, exchange, bare;
  };
  RatioReporter(std::vector<Pair> pairs, bool listTimes)
      : ConsoleReporter(OO_Tabular), pairs_(std::move(pairs)), listTimes_(listTimes) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && !r.error_occurred) times_[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    if (listTimes_)
      for (const auto& [name, time] : times_) std::printf("%-28s %10.1f us\n", name.c_str(), time);
    for (const Pair& pair : pairs_) {
      auto exchange = times_.find(pair.exchange);
      auto bare = times_.find(pair.bare);
      if (exchange == times_.end() || bare == times_.end() || bare->second <= 0) continue;
      double ratio = exchange->second / bare->second;
      std::printf("%s / bare loop: %.2f (%s)\n", pair.label.c_str(), ratio, ratio <= 2.0 ? "within twice" : "OVER twice");
    }
  }

 private:
  std::vector<Pair> pairs_;
  bool listTimes_;
  std::map<std::string, double> times_;
};

}  // namespace benchbare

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
#include <string>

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

}  // namespace benchbare

// Request-answer cost over the loopback connection: a bare frame loop beside
// the same exchanges through the client framework, so the framework's own
// overhead (and later the server client library's) can be read off.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "BareLoop.h"
#include "VyrelSim.h"
#include "vt10.h"
#include "vtqdx_color.h"

namespace {

vyrelsim::Server& SharedServer() {
  static std::unique_ptr<vyrelsim::Server> server = [] {
    vyrelsim::Description d;
    std::string error;
    std::string path = std::string(QDX_SOURCE_DIR) + "/samples/servers/vyrel-color-server.plist";
    if (!vyrelsim::LoadDescription(path, &d, &error)) std::abort();
    auto s = std::make_unique<vyrelsim::Server>(std::move(d));
    if (!s->Start(0, &error)) std::abort();
    setenv("VT10_PORT", std::to_string(s->Port()).c_str(), 1);
    return s;
  }();
  return *server;
}

// One request frame out, one answer frame in, with no client framework between.
void BM_BareRequestAnswer(benchmark::State& state) {
  benchbare::RequestAnswerLoop(state, SharedServer().Port(), static_cast<long>(state.range(0)));
}

// A blocking client connection to the shared server; null (the run skipped) when it fails.
VT_HANDLE ConnectOrSkip(benchmark::State& state) {
  SharedServer();
  VT_HANDLE h = nullptr;
  if (INIT_connect("127.0.0.1", 0, 0, 0, 0, nullptr, -1, -1, 5, 1, 0, &h, nullptr) != VT_OK) {
    state.SkipWithError("connect");
    return nullptr;
  }
  return h;
}

// The status query's calls in the status worker's order (first device only).
void BM_StatusQueryCalls(benchmark::State& state) {
  VT_HANDLE h = ConnectOrSkip(state);
  if (!h) return;
  int messages = 0;
  for (auto _ : state) {
    messages = 0;
    char* text = nullptr;
    char** list = nullptr;
    int32_t n = 0;
    LOCL_getDefaultLocale(h, &text, 0), ++messages;
    LOCL_getLocales(h, &list, &n, 0), ++messages;
    LOCL_getDefaultEncoding(h, &text, 0), ++messages;
    LOCL_getEncodings(h, &list, &n, 0), ++messages;
    DEV_getNumDevices(h, &n, 0), ++messages;
    VT_SESSION_REC attr{}, locl{};
    ATTR_openSession(h, &attr, nullptr), ++messages;
    DEV_getPrettyDeviceNameList(h, &list, &n, nullptr), ++messages;
    LOCL_openSession(h, 0, "en_US", "MacRoman", &locl, nullptr), ++messages;
    LOCL_cacheStrings(&locl, 0), ++messages;
    char *a = nullptr, *b = nullptr;
    DEV_getMessages(h, 0, &a, &b, 0), ++messages;
    vantrel_free(a);
    vantrel_free(b);
    auto attribute = [&](const std::string& key) {
      char** values = nullptr;
      int32_t* aux = nullptr;
      int32_t count = 0;
      ATTR_getAttributeValues(&attr, 0, key.c_str(), &values, &aux, &count, 0), ++messages;
      vantrel_free(values);
      vantrel_free(aux);
    };
    attribute("vidInputNumOfTrays");
    VT_TRAY_RECORD** records = nullptr;
    DEV_getTrayInfo(h, 0, &records, &n, 0), ++messages;
    vantrel_free(records);
    for (int i = 1; i <= 4; ++i) {
      std::string p = "vidInput" + std::to_string(i);
      for (const char* k : {"Name", "MaxCapacity", "CurrentLevel", "MediaName", "MediaType"}) attribute(p + k);
    }
    attribute("vidMarkerColorantNumOfColorants");
    for (int i = 1; i <= 4; ++i) {
      attribute("vidMarkerColorant" + std::to_string(i) + "Value");
      attribute("vidMarkerSupply" + std::to_string(i) + "MaxCapacity");
      attribute("vidMarkerSupply" + std::to_string(i) + "Level");
    }
    ATTR_closeSession(&attr, 0), ++messages;
    LOCL_closeSession(&locl, 0), ++messages;
  }
  state.counters["messages"] = messages;
  INIT_disconnectFromServer(h, 0);
}

// The colour keyword exchange in the colour worker's order: every keyword with
// its localized name, default and values.
void BM_ColourKeywordExchange(benchmark::State& state) {
  VT_HANDLE h = ConnectOrSkip(state);
  if (!h) return;
  int messages = 0;
  for (auto _ : state) {
    messages = 0;
    VT_SESSION_REC cldf{}, locl{};
    CLDF_openSession(h, "Vyrel HM550 Color Server", "", "", "", "", 2, &cldf, nullptr), ++messages;
    LOCL_openSession(h, 0, "en_US", "MacRoman", &locl, nullptr), ++messages;
    LOCL_cacheStrings(&locl, 0), ++messages;
    for (;;) {
      ++messages;
      if (CLDF_setNextKey(&cldf, 0) != 0) break;
      char key[CLDF_KEY_BUFFER_SIZE];
      CLDF_getCurrentKey(&cldf, key, 0), ++messages;
      char* name = nullptr;
      LOCL_getStringWithContext(&locl, nullptr, key, &name, 0), ++messages;
      char* text = nullptr;
      if (CLDF_getDefaultValue(&cldf, &text, 0) == 0) vantrel_free(text);
      ++messages;
      for (;;) {
        ++messages;
        if (CLDF_getNextValue(&cldf, &text, 0) != 0) break;
        LOCL_getStringWithContext(&locl, key, text, &name, 0), ++messages;
        vantrel_free(text);
      }
    }
    CLDF_setCurrentKey(&cldf, "USEMIXEDMEDIA", 0), ++messages;
    char* mixed = nullptr;
    if (CLDF_getDefaultValue(&cldf, &mixed, 0) == 0) vantrel_free(mixed);
    ++messages;
    LOCL_closeSession(&locl, 0), ++messages;
    CLDF_closeSession(&cldf, 0), ++messages;
  }
  state.counters["messages"] = messages;
  INIT_disconnectFromServer(h, 0);
}

}  // namespace

// The bare loop at the message counts of the two exchanges (printed by their
// "messages" counters), so per-exchange times compare directly.
BENCHMARK(BM_BareRequestAnswer)->Arg(1)->Arg(47)->Arg(226)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StatusQueryCalls)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ColourKeywordExchange)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

// The colour plug-in's model on the sample printer: the expert items built
// from the PPD alone, a whole job output (entries and injection file), and
// the server-backed build on the worker against the in-process server,
// beside a bare request-answer loop with the same number of messages. The
// server-backed build should stay within twice its bare loop.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "BareLoop.h"
#include "BundleIdentity.h"
#include "CoreFoundation.h"
#include "ExpertColorFeatures.h"
#include "HuemasterData.h"
#include "HuemasterPPDItemList.h"
#include "JobTicket.h"
#include "PMPrinting.h"
#include "QDXJobTicket.h"
#include "QDXPPD.h"
#include "VyrelSim.h"

namespace {

std::string Sample(const char* relative) { return std::string(QDX_SOURCE_DIR) + "/samples/" + relative; }

std::unique_ptr<QDXPPD> SamplePrinter() {
  std::string path = Sample("ppd/VyrelHM550.ppd");
  CFURLRef url = CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(path.c_str()),
                                                         static_cast<CFIndex>(path.size()), false);
  auto doc = std::make_unique<QDXPPD>(url, 3, nullptr);
  if (url) CFRelease(url);
  return doc;
}

// A print session on the sample printer with an empty print-settings ticket.
struct Session {
  Session() {
    PMCreateSession(&session);
    PMTicketCreate(kCFAllocatorDefault, CFSTR("com.apple.print.PrintSettingsTicket"), &settings);
    SInt32 handle = PMTicketGetHandle(settings);
    CFNumberRef n = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &handle);
    PMSessionSetDataInSession(session, CFSTR(kPMPrintSettingsTicketKey), n);
    CFRelease(n);
    PMSessionSetCurrentPrinter(session, PMPrinterCreate(CFSTR("Vyrel HM550"), nullptr, nullptr));
  }
  ~Session() {
    PMRelease(session);
    PMTicketReleaseAndClear(&settings);
  }
  PMPrintSession session = nullptr;
  PMTicketRef settings = nullptr;
};

void ExpertItemsFromPPD(benchmark::State& state) {
  auto ppd = SamplePrinter();
  long items = 0;
  for (auto _ : state) {
    HuemasterPPDItemList list(ppd.get(), true, nullptr);
    items = list.count();
    benchmark::DoNotOptimize(items);
  }
  state.counters["items"] = double(items);
}

void WholeJobOutput(benchmark::State& state) {
  auto ppd = SamplePrinter();
  Session s;
  PrintSettingsTicket settings(s.session);
  QDXJobTicket unused(&settings, nullptr);
  HuemasterData data(s.session, ppd.get(), unused, false, nullptr);
  if (!data.Valid()) {
    state.SkipWithError("data model not valid");
    return;
  }
  data.SetColorMode(HuemasterData::kGrayscaleColorMode);
  data.SetColorModeValue(CFSTR("Grayscale"), 3);
  CFStringRef key = CreatePostscriptDataFileKey();
  unsigned long entries = 0;
  for (auto _ : state) {
    data.SaveSettingsToJobTicket(&settings, GetBundleID());
    QDXJobTicket job(&settings, key);
    data.OutPostscriptData(job);
    entries = job.Count();
    job.Save(GetBundleID());
    state.PauseTiming();
    CFStringRef path = nullptr;
    char text[1024];
    if (settings.Get(key, path) == noErr && CFStringGetCString(path, text, sizeof text, kCFStringEncodingUTF8))
      unlink(text);
    state.ResumeTiming();
  }
  CFRelease(key);
  state.counters["entries"] = double(entries);
}

// One fetch as the pane starts it: a new worker, the server exchange and
// the list built on it, the worker joined.
void ServerBackedBuild(benchmark::State& state, vyrelsim::Server* server, long messages) {
  setenv("VT10_PORT", std::to_string(server->Port()).c_str(), 1);
  auto ppd = SamplePrinter();
  ExpertColorFeatures loader(ppd.get(), true, "127.0.0.1", false, true, nullptr);
  for (auto _ : state) {
    loader.getExpertColorFeaturesAsync(nullptr);
    loader.cancelExpertColorFeaturesAsync();
    if (!loader.getExpertColorFeatures()) {
      state.SkipWithError("fetch failed");
      break;
    }
  }
  state.counters["messages"] = double(messages);
}

void BareLoop(benchmark::State& state, vyrelsim::Server* server, long messages) {
  benchbare::RequestAnswerLoop(state, server->Port(), messages);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  // The address list is read from a home folder of the run's own.
  char home[] = "/tmp/hmbench.XXXXXX";
  if (!mkdtemp(home)) return 1;
  setenv("HOME", home, 1);

  vyrelsim::Description d;
  std::string error;
  if (!vyrelsim::LoadDescription(Sample("servers/vyrel-color-server.plist"), &d, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  vyrelsim::Server server(std::move(d));
  if (!server.Start(0, &error)) {
    std::fprintf(stderr, "server: %s\n", error.c_str());
    return 1;
  }
  setenv("VT10_PORT", std::to_string(server.Port()).c_str(), 1);

  // The number of requests one fetch sends.
  long messages = 0;
  {
    auto ppd = SamplePrinter();
    ExpertColorFeatures loader(ppd.get(), true, "127.0.0.1", false, true, nullptr);
    server.ClearRequestLog();
    loader.getExpertColorFeaturesAsync(nullptr);
    loader.cancelExpertColorFeaturesAsync();
    loader.resetFeatures();  // disconnects, so the log holds the whole fetch
    messages = long(server.RequestLog().size());
    server.ClearRequestLog();
  }

  benchmark::RegisterBenchmark("ExpertItemsFromPPD", ExpertItemsFromPPD)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("WholeJobOutput", WholeJobOutput)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("ServerBackedBuild/Worker", ServerBackedBuild, &server, messages)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("ServerBackedBuild/BareLoop", BareLoop, &server, messages)
      ->Unit(benchmark::kMicrosecond);

  benchbare::RatioReporter reporter({{"ServerBackedBuild worker", "ServerBackedBuild/Worker", "ServerBackedBuild/BareLoop"}},
                                    true);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  server.Stop();
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
  return 0;
}

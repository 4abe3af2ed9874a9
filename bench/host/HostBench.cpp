// The whole Print dialog over the sample printer, as one job goes through it:
// the bundles loaded through their factories, Initialize, Open, Sync (with the
// summary, the ticket and the injection file) and Terminate, with two-way
// communication off and on (the stand-in server in-process), beside a bare
// parse of the same PPD file. Each case also runs once in a child process
// whose peak resident size is reported; "above_idle_kB" subtracts the peak of
// a child that does nothing, so the cost above the parser can be read off.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "CoreFoundation.h"
#include "PrintDialog.h"
#include "QDXPPD.h"
#include "VyrelSim.h"

namespace {

namespace fs = std::filesystem;

const std::string kPPD = std::string(QDX_SOURCE_DIR) + "/samples/ppd/VyrelHM550.ppd";
const std::string kPrinter = "Vyrel HM550";

// A private HOME with the sample printer's address list, and the server.
struct World {
  std::string home;
  std::unique_ptr<vyrelsim::Server> server;

  World() {
    char pattern[] = "/tmp/qdxbench.XXXXXX";
    home = mkdtemp(pattern);
    setenv("HOME", home.c_str(), 1);
    vyrelsim::Description description;
    std::string error;
    if (!vyrelsim::LoadDescription(std::string(QDX_SOURCE_DIR) + "/samples/servers/vyrel-color-server.plist",
                                   &description, &error))
      std::fprintf(stderr, "cannot load the server description: %s\n", error.c_str());
    server = std::make_unique<vyrelsim::Server>(std::move(description));
    if (!server->Start(0, &error)) std::fprintf(stderr, "cannot start the server: %s\n", error.c_str());
    setenv("VT10_PORT", std::to_string(server->Port()).c_str(), 1);
  }
  ~World() {
    server->Stop();
    std::error_code ignored;
    fs::remove_all(home, ignored);
  }

  void TwoWay(bool on) const {
    fs::create_directories(home + "/Library/Preferences");
    std::ofstream(home + "/Library/Preferences/QDX.VantrelPrinter.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<array>\n<string>" << kPrinter
        << "</string>\n<string>127.0.0.1</string>\n<" << (on ? "true" : "false") << "/>\n</array>\n</plist>\n";
  }
};

World& TheWorld() {
  static World world;
  return world;
}

// One job through the dialog; the injection file it leaves is removed.
bool OneJob() {
  printdialog::Options options;
  options.printer = kPrinter;
  options.ppd = kPPD;
  options.plugins = QDX_BUNDLES;
  options.commit = true;
  std::ostringstream out, err;
  int status;
  {
    printdialog::PrintDialog dialog(options, out, err);
    status = dialog.Run({});
  }
  std::string text = out.str();
  const std::string head = "Injection file ";
  bool wrote = false;
  for (size_t at = text.find(head); at != std::string::npos; at = text.find(head, at + 1)) {
    size_t path = text.find(": /", at), end = text.find('\n', at);
    if (path != std::string::npos && path < end) {
      std::remove(text.substr(path + 2, end - path - 2).c_str());
      wrote = true;
    }
  }
  return status == 0 && wrote;
}

bool BareParse() {
  CFStringRef name = CFSTR("VYHM550C.PPD");
  CFArrayRef names = CFArrayCreate(kCFAllocatorDefault, reinterpret_cast<const void**>(&name), 1,
                                   &kCFTypeArrayCallBacks);
  CFURLRef url = CFURLCreateFromFileSystemRepresentation(
      kCFAllocatorDefault, reinterpret_cast<const UInt8*>(kPPD.data()), CFIndex(kPPD.size()), false);
  auto* document = new QDXPPD(url, _PARSE_OPTIONS_(3), names);
  bool parsed = document->GetControls() != nullptr;
  delete document;
  CFRelease(url);
  CFRelease(names);
  return parsed;
}

// Peak resident size (kB) of a child that runs `work` once.
long ChildPeak(const std::function<bool()>& work) {
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) _exit(work() ? 0 : 1);
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return -1;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? usage.ru_maxrss : -1;
}

void Report(benchmark::State& state, const std::function<bool()>& work) {
  static const long idle = ChildPeak([] { return true; });
  long peak = ChildPeak(work);
  state.counters["peak_rss_kB"] = double(peak);
  state.counters["above_idle_kB"] = double(peak - idle);
}

void BM_BareParse(benchmark::State& state) {
  for (auto _ : state)
    if (!BareParse()) state.SkipWithError("the sample printer did not parse");
  Report(state, BareParse);
}
BENCHMARK(BM_BareParse)->Unit(benchmark::kMillisecond);

void BM_PrintDialogJob(benchmark::State& state) {
  World& world = TheWorld();
  world.TwoWay(state.range(0) != 0);
  for (auto _ : state)
    if (!OneJob()) {
      state.SkipWithError("the job wrote no injection file");
      break;
    }
  Report(state, OneJob);
  state.SetLabel(state.range(0) ? "two-way on" : "two-way off");
}
BENCHMARK(BM_PrintDialogJob)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// Parse and rebuild of whole printers: the full sample printer and a
// generated file of about 2 MB in the maker's dialect (many controls, long
// code, constraints). Each is parsed from its file, then rebuilt from the
// flattened record of its parse, as a plug-in rebuilds the state an earlier
// session saved. Each run reports its bytes per second; a table of the two
// times side by side, with the parse throughput, follows the runs.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <CoreFoundation.h>

#include "MacMemory.h"
#include "PPDXControls.h"
#include "QDXPPD.h"
#include "Settings.h"

namespace {

// ---- The generated printer ----

constexpr int kRollDowns = 40;
constexpr int kControls = 1600;
constexpr int kChoices = 8;

// A code block of `lines` lines; PostScript-like and unique to its owner.
std::string CodeLines(const std::string& owner, int lines) {
  std::string code;
  for (int i = 0; i < lines; ++i)
    code += "  userdict /" + owner + " " + std::to_string(i) + " put currentdict /" + owner + "Step known pop\n";
  return code;
}

std::string GeneratedPPD() {
  std::ostringstream out;
  out << "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"9.0\"\n"
         "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n*PCFileName: \"VYHM550C.PPD\"\n"
         "*Manufacturer: \"Vyrel\"\n*ModelName: \"Vyrel Bench Server\"\n*NickName: \"Vyrel Bench Server\"\n"
         "*%QDFileVersion: 3.0.2\n*%QDVersion: 5.1\n"
         "*%QDXPropPage QDPPBench/Bench: \"True\"\n*%QDXGroupName BenchPane/Bench Options: \"True\"\n"
         "*%QDXParent BenchPane/QDPPBench: \"True|Scrollpane\"\n";
  for (int g = 0; g < kRollDowns; ++g) {
    out << "*%QDXGroupName BenchRD" << g << "/Group " << g << ": \"True\"\n";
    out << "*%QDXParent BenchRD" << g << "/BenchPane: \"True|Rolldown\"\n";
  }
  for (int c = 0; c < kControls; ++c) {
    const std::string group = "BenchRD" + std::to_string(c % kRollDowns);
    const std::string name = "QDB" + std::to_string(c);
    const std::string key = "*" + name;
    switch (c % 4) {
      case 0:
      case 1:  // popups, the most common kind
        out << "*%QDXFlags " << key << ": \"Setup\"\n*%QDXGroup " << key << ": " << group << "\n"
            << "*OpenUI " << key << "/Option " << c << ": PickOne\n"
            << "*OrderDependency: 50 AnySetup " << key << "\n*Default" << name << ": C0\n";
        for (int i = 0; i < kChoices; ++i) {
          // Every fiftieth option has one choice whose code is far longer than a line.
          int lines = (c % 50 == 0 && i == 1) ? 120 : 3;
          out << key << " C" << i << "/Choice " << i << ": \"\n"
              << CodeLines(name + "C" + std::to_string(i), lines) << "\"\n*End\n";
        }
        out << "*CloseUI: " << key << "\n";
        break;
      case 2:
        out << "*%QDXFlags " << key << ": \"Setup|Spooler\"\n*%QDXGroup " << key << ": " << group << "\n"
            << "*OpenUI " << key << "/Switch " << c << ": Boolean\n*Default" << name << ": False\n"
            << key << " True/On: \"\n" << CodeLines(name + "On", 4) << "\"\n*End\n"
            << key << " False/Off: \"userdict /" << name << " false put\"\n"
            << "*CloseUI: " << key << "\n";
        break;
      default:
        if (c % 8 == 3) {
          out << "*%QDXFlags " << key << ": \"Setup\"\n*%QDXGroup " << key << ": " << group << "\n"
              << "*%QDXRange " << key << "/Level " << c << ": (0;1000;5;500) \"\n"
              << "  userdict /" << name << " <" << key << "> put\n" << CodeLines(name, 3) << "\"\n*End\n";
        } else {
          out << "*%QDXFlags " << key << ": \"MacVJN\"\n*%QDXGroup " << key << ": " << group << "\n"
              << "*%QDXJobNote " << key << "/Note " << c << ": 64|Alpha|Numeric|Remembered\n"
              << "*%" << name << ": \"userdict /" << name << " (<" << key << ">) put\"\n";
        }
        break;
    }
  }
  // Constraints between neighbouring popups, both ways.
  for (int c = 0; c + 1 < kControls; c += 4) {
    out << "*UIConstraints: *QDB" << c << " C2 *QDB" << c + 1 << " C3\n";
    out << "*UIConstraints: *QDB" << c + 1 << " C3 *QDB" << c << " C2\n";
    out << "*%QDXUIRequires: *QDB" << c << " C5 *QDB" << c + 1 << " C5\n";
  }
  return out.str();
}

// ---- Files and records ----

CFURLRef FileURL(const std::string& path) {
  return CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(path.c_str()),
                                                 static_cast<CFIndex>(path.size()), false);
}

struct Printer {
  std::string path;
  CFURLRef url = nullptr;
  long bytes = 0;
  long controls = -1;  // the controls the parse must give, when known
  std::vector<unsigned char> record;  // flattened record of a parse
  std::string problem;                // why this printer cannot be measured
};

Printer gSample;
Printer gGenerated;
std::string gGeneratedPath;

std::unique_ptr<QDXPPD> Parse(const Printer& p) {
  return std::make_unique<QDXPPD>(p.url, kParseOrphans | kParseHidden, nullptr);
}

void Prepare(Printer& p) {
  std::ifstream in(p.path, std::ios::binary | std::ios::ate);
  p.bytes = in ? static_cast<long>(in.tellg()) : 0;
  p.url = FileURL(p.path);
  std::unique_ptr<QDXPPD> doc = Parse(p);
  if (!doc->IsValidPPD()) {
    p.problem = "the printer does not parse: " + p.path;
    return;
  }
  if (p.controls >= 0 && (!doc->GetControls() || doc->GetControls()->Size() != p.controls)) {
    p.problem = "the parse lost controls of " + p.path;
    return;
  }
  Settings settings;
  char** handle = nullptr;
  if (!doc->Save(settings) || settings.GetSettingsHandle(&handle) != noErr || !handle) {
    p.problem = "the parsed printer cannot be saved";
    return;
  }
  p.record.assign(reinterpret_cast<unsigned char*>(*handle),
                  reinterpret_cast<unsigned char*>(*handle) + GetHandleSize(handle));
  DisposeHandle(handle);
}

void BM_Parse(benchmark::State& state, Printer* p) {
  if (!p->problem.empty()) {
    state.SkipWithError(p->problem.c_str());
    return;
  }
  for (auto _ : state) {
    std::unique_ptr<QDXPPD> doc = Parse(*p);
    benchmark::DoNotOptimize(doc->GetControls());
  }
  state.SetBytesProcessed(state.iterations() * p->bytes);
}

// From the flattened bytes, as the saved state comes out of the ticket.
void BM_Rebuild(benchmark::State& state, Printer* p) {
  if (!p->problem.empty()) {
    state.SkipWithError(p->problem.c_str());
    return;
  }
  Handle handle = NewHandle(static_cast<Size>(p->record.size()));
  if (!handle) {
    state.SkipWithError("no memory for the record");
    return;
  }
  std::memcpy(*handle, p->record.data(), p->record.size());
  bool valid = true;
  for (auto _ : state) {
    Settings settings(handle);
    QDXPPD doc(settings, p->url, nullptr);
    valid = valid && doc.IsValidPPD();
    benchmark::DoNotOptimize(doc.GetControls());
  }
  DisposeHandle(handle);
  if (!valid) state.SkipWithError("the record was refused");
  state.SetBytesProcessed(state.iterations() * static_cast<long>(p->record.size()));
}

BENCHMARK_CAPTURE(BM_Parse, sample, &gSample)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Rebuild, sample, &gSample)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Parse, generated, &gGenerated)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Rebuild, generated, &gGenerated)->Unit(benchmark::kMillisecond);

// The usual console output, and the times kept for the closing table.
class SideBySide : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      const std::string name = run.benchmark_name();
      const bool parse = name.rfind("BM_Parse/", 0) == 0;
      const std::string file = name.substr(name.find('/') + 1);
      double ms = run.GetAdjustedRealTime() * benchmark::GetTimeUnitMultiplier(benchmark::kMillisecond) /
                  benchmark::GetTimeUnitMultiplier(run.time_unit);
      (parse ? times[file].first : times[file].second) = ms;
      auto rate = run.counters.find("bytes_per_second");
      if (parse && rate != run.counters.end()) throughput[file] = rate->second.value;
    }
  }

  void PrintTable() const {
    std::printf("\n%-10s %12s %14s %12s %10s\n", "printer", "parse ms", "parse MB/s", "rebuild ms", "rebuild %");
    for (const auto& [file, t] : times) {
      auto rate = throughput.find(file);
      std::printf("%-10s %12.3f %14.1f %12.3f", file.c_str(), t.first,
                  rate == throughput.end() ? 0.0 : rate->second / 1e6, t.second);
      if (t.first > 0 && t.second > 0)
        std::printf(" %9.1f%%\n", 100.0 * t.second / t.first);
      else
        std::printf(" %10s\n", "-");
    }
  }

 private:
  std::map<std::string, std::pair<double, double>> times;  // parse, rebuild
  std::map<std::string, double> throughput;               // parse, bytes per second
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  gSample.path = std::string(QDX_SOURCE_DIR) + "/samples/ppd/VyrelHM550.ppd";
  // A file specification keeps at most 63 bytes of name: a short path.
  gGeneratedPath = "/tmp/qdxbench" + std::to_string(getpid()) + ".ppd";
  {
    std::ofstream(gGeneratedPath, std::ios::binary) << GeneratedPPD();
  }
  gGenerated.path = gGeneratedPath;
  gGenerated.controls = kControls;
  Prepare(gSample);
  Prepare(gGenerated);
  std::printf("sample: %ld bytes, record %zu bytes; generated: %ld bytes, record %zu bytes\n", gSample.bytes,
              gSample.record.size(), gGenerated.bytes, gGenerated.record.size());

  SideBySide reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintTable();
  benchmark::Shutdown();

  std::remove(gGeneratedPath.c_str());
  for (Printer* p : {&gSample, &gGenerated})
    if (p->url) CFRelease(p->url);
  return 0;
}

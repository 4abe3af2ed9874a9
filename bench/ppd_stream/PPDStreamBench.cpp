// Reading a PPD of several megabytes line by line: the chunked file stream
// against a plain memchr scan of the same bytes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "FileMac.h"
#include "PPDStream.h"

namespace {

struct Fixture {
  std::string path;
  std::string bytes;
  long lines = 0;  // line feeds in `bytes`: what both readers must count
  Fixture() {
    // Lines of the shapes a PPD holds: keywords, options with PostScript,
    // comments, blank lines, a few near the 255-byte limit.
    for (int i = 0; bytes.size() < 6u << 20; ++i) {
      bytes += "*OpenUI *QDOption" + std::to_string(i) + "/Option " + std::to_string(i) + ": PickOne\n";
      bytes += "*QDOption" + std::to_string(i) + " Choice" + std::to_string(i % 7) +
               "/Choice: \"<</MediaType (Plain) /HWResolution [600 600]>> setpagedevice\"\n";
      bytes += "*%QDXFlags: Setup Command\n\n";
      if (i % 16 == 0) bytes += "*% " + std::string(240, 'c') + "\n";
      bytes += "*CloseUI: *QDOption" + std::to_string(i) + "\n";
    }
    char tmpl[] = "/tmp/qdxbenchXXXXXX";
    int fd = mkstemp(tmpl);
    path = tmpl;
    if (write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) path.clear();
    close(fd);
    lines = long(std::count(bytes.begin(), bytes.end(), '\n'));
  }
  ~Fixture() { unlink(path.c_str()); }
};

Fixture& Ppd() {
  static Fixture f;
  return f;
}

// Reads the whole file through the stream; with `text` it also collects the
// lines, each with its line feed put back.
long ReadAll(CFURLRef url, std::string* text) {
  PPDFile file(url);
  PPDFileStream s(&file, true);
  char line[511];
  long lines = 0;
  while (true) {
    bool complete = s.GetLine(line);
    if (!complete && (s.EndOfFile() || s.Bad())) break;
    ++lines;
    if (text) *text += std::string(line) + "\n";
  }
  benchmark::DoNotOptimize(line);
  return lines;
}

void StreamLines(benchmark::State& state) {
  Fixture& f = Ppd();
  CFURLRef url = CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(f.path.c_str()),
                                                         CFIndex(f.path.size()), false);
  // Once, untimed: the stream must hand back exactly the bytes of the file.
  std::string text;
  if (f.path.empty() || ReadAll(url, &text) != f.lines || text != f.bytes) {
    state.SkipWithError("the stream does not give back the file's lines");
    CFRelease(url);
    return;
  }
  long lines = 0;
  for (auto _ : state) lines = ReadAll(url, nullptr);
  CFRelease(url);
  if (lines != f.lines) state.SkipWithError("line count differs from the file's");
  state.counters["lines"] = double(lines);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes.size()));
}

void MemchrLines(benchmark::State& state) {
  Fixture& f = Ppd();
  long lines = 0;
  for (auto _ : state) {
    const char* p = f.bytes.data();
    const char* end = p + f.bytes.size();
    lines = 0;
    while (p < end) {
      const char* lf = static_cast<const char*>(memchr(p, '\n', size_t(end - p)));
      if (!lf) break;
      benchmark::DoNotOptimize(p);
      p = lf + 1;
      ++lines;
    }
  }
  if (lines != f.lines) state.SkipWithError("line count differs from the file's");
  state.counters["lines"] = double(lines);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes.size()));
}

}  // namespace

BENCHMARK(StreamLines)->Unit(benchmark::kMillisecond);
BENCHMARK(MemchrLines)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

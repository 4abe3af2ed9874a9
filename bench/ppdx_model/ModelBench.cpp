// Cost of the option model's persistence and job output, per control: a model
// of 200 popups of 10 choices is built, saved into a settings record,
// flattened, unflattened, rebuilt, and every control writes its feature
// block. Each step is its own benchmark; "per_control" is its time divided
// by the number of controls.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CString.h"
#include "MacMemory.h"
#include "PPDXControls.h"
#include "PPDXPopupControl.h"
#include "PPDXTypes.h"
#include "PointerList.h"
#include "Settings.h"

namespace {

// Also the divisor in PerControl and the size BM_Rebuild expects, so changing it keeps both
// consistent.
constexpr int kControls = 200;
constexpr int kChoices = 10;

// The controls of one model; the list only points to them.
struct Model {
  // Declared before the list, so it is destroyed after it and the list's pointers stay valid for
  // the list's whole life.
  std::vector<std::unique_ptr<PPDXControl>> owned;
  PPDXControls list;

  Model() {
    for (int c = 0; c < kControls; ++c) {
      std::string keyword = "*QDOption" + std::to_string(c);
      PointerList flags;
      PointerList items;
      for (int i = 0; i < kChoices; ++i) {
        auto* item = new _PopupItem;
        std::string choice = "Choice" + std::to_string(i);
        item->mKeyword = new CString(choice.c_str());
        // substr(1) drops the asterisk: control 5, choice 3 gives "<< /QDOption5 /Choice3 >>
        // setpagedevice" and a line feed, 40 bytes.
        std::string code = "<< /" + keyword.substr(1) + " /" + choice + " >> setpagedevice\n";
        item->mCode = static_cast<unsigned char*>(malloc(code.size()));
        // No terminating zero is copied, so mCodeLength is the only record of where the code ends.
        memcpy(item->mCode, code.data(), code.size());
        item->mCodeLength = static_cast<int32_t>(code.size());
        items.PushBack(item);
      }
      // The choice named here has to be one of those made above, Choice0 to Choice9; with kChoices
      // below 4 it would not be.
      auto* popup = new PPDXPopupControl(keyword.c_str(), nullptr, flags, true, false, items,
                                         new CString("Choice3"));
      owned.emplace_back(popup);
      list.Add(popup);
    }
  }
};

// Takes ownership of the controls a rebuilt list made, to delete them.
void DeleteControls(PPDXControls& list) {
  // The list still holds the deleted pointers afterwards, so it must not be used again except to
  // be destroyed.
  for (auto it = list.AllControls().Begin(); it != list.AllControls().End(); ++it)
    delete static_cast<PPDXControl*>(const_cast<void*>(*it));
}

void PerControl(benchmark::State& state) {
  // The rate is controls times iterations over elapsed time, and kInvert turns it into time per
  // control: 1000 iterations in 2 s give 100000 controls a second, shown as 10 microseconds each.
  state.counters["per_control"] = benchmark::Counter(
      kControls, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Build(benchmark::State& state) {
  for (auto _ : state) {
    // Destroyed at the end of each pass, so the time covers taking the model down as well as
    // building it.
    Model model;
    benchmark::DoNotOptimize(model.list.Size());
  }
  PerControl(state);
}

void BM_Save(benchmark::State& state) {
  Model model;
  // Named so that it lives through the loop; an unnamed temporary would be destroyed at the end of
  // this statement.
  StDisplayOptions all(kDisplayAll);
  for (auto _ : state) {
    // A new record on each pass keeps entries saved earlier from adding to the cost.
    Settings settings;
    if (model.list.Save(settings) != 0) state.SkipWithError("save failed");
    benchmark::DoNotOptimize(settings.Count());
  }
  PerControl(state);
}

void BM_Flatten(benchmark::State& state) {
  Model model;
  StDisplayOptions all(kDisplayAll);
  Settings settings;
  model.list.Save(settings);
  for (auto _ : state) {
    char** handle = nullptr;
    if (settings.GetSettingsHandle(&handle) != 0 || !handle) state.SkipWithError("flatten failed");
    // Each pass gets a handle of its own and frees it here, so the time includes the disposal.
    DisposeHandle(handle);
  }
  PerControl(state);
}

void BM_Unflatten(benchmark::State& state) {
  Model model;
  StDisplayOptions all(kDisplayAll);
  Settings settings;
  model.list.Save(settings);
  char** handle = nullptr;
  settings.GetSettingsHandle(&handle);
  for (auto _ : state) {
    // The same handle is read on every pass and disposed of once after the loop, so this relies on
    // the constructor leaving it intact.
    Settings copy(handle);
    if (!copy.Valid()) state.SkipWithError("unflatten failed");
    benchmark::DoNotOptimize(copy.Count());
  }
  DisposeHandle(handle);
  PerControl(state);
}

void BM_Rebuild(benchmark::State& state) {
  Model model;
  StDisplayOptions all(kDisplayAll);
  Settings settings;
  model.list.Save(settings);
  for (auto _ : state) {
    PPDXControls rebuilt(settings);
    if (rebuilt.Size() != kControls) state.SkipWithError("rebuild lost controls");
    // The rebuilt controls have no other owner here; deleting them is part of the measured time.
    DeleteControls(rebuilt);
  }
  PerControl(state);
}

void BM_FeatureBlocks(benchmark::State& state) {
  Model model;
  std::vector<unsigned char> buffer;
  for (auto _ : state) {
    long total = 0;
    for (const auto& control : model.owned) {
      // A call with null only returns the size; the second call writes the block. The buffer grows
      // to the largest block and is kept between passes, so later passes don't allocate for it.
      long size = control->PostScript(nullptr);
      if (buffer.size() < static_cast<size_t>(size)) buffer.resize(static_cast<size_t>(size));
      total += control->PostScript(buffer.data());
    }
    benchmark::DoNotOptimize(total);
  }
  PerControl(state);
}

BENCHMARK(BM_Build)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Save)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Flatten)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Unflatten)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Rebuild)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FeatureBlocks)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

// The colour pane over the sample printer: building it into the host's
// pane, opening and closing the Expert Color sheet, and rendering the pane
// to a PNG file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "CoreFoundation.h"
#include "ExpertColorFeatures.h"
#include "HIToolbox.h"
#include "HuemasterData.h"
#include "JobTicket.h"
#include "PDEBundle.h"
#include "PMPrinting.h"
#include "QDXJobTicket.h"
#include "QDXPPD.h"
#include "ScriptedInput.h"
#include "UI_ExpertColor.h"
#include "UI_Panel.h"

namespace {

namespace fs = std::filesystem;

// CFBundleExecutable names the same file, Huemaster, that the World constructor creates empty
// under Contents/MacOS; the two have to change together.
const char* kInfo =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
    "<key>CFBundleIdentifier</key><string>com.vantrel.print.pde.7D1E4A22-3C90-4B6F-A15E-2F8C6B0D9E41.HMse</string>"
    "<key>CFBundleExecutable</key><string>Huemaster</string></dict></plist>\n";

// Follows the Create rule: the caller owns the returned string and has to CFRelease it.
CFStringRef Make(const std::string& s) { return CFStringCreateWithCString(nullptr, s.c_str(), kCFStringEncodingUTF8); }

// The plug-in's bundle from its source folders, a private HOME, a print
// session on the sample printer, its data model and the Print dialog window.
class World {
 public:
  World() {
    // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array and
    // not a string literal.
    char pattern[] = "/tmp/hmuibench.XXXXXX";
    mRoot = mkdtemp(pattern);
    setenv("HOME", mRoot.c_str(), 1);
    std::string bundle = mRoot + "/Huemaster.plugin";
    // Makes Contents as well as MacOS; the copy below creates only the last level of its target
    // and would fail without the parent.
    fs::create_directories(bundle + "/Contents/MacOS");
    fs::copy(std::string(QDX_SOURCE_DIR) + "/bundles/Shared/Resources", bundle + "/Contents/Resources",
             fs::copy_options::recursive);
    // Copied second with overwrite_existing, so where both sources hold a file of the same name
    // the plug-in's own replaces the shared one. Without that option such a clash would throw.
    fs::copy(std::string(QDX_SOURCE_DIR) + "/bundles/Huemaster/Contents", bundle + "/Contents",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    // Written after the copies, so this text replaces an Info.plist that came with the source
    // folder.
    if (FILE* f = fopen((bundle + "/Contents/Info.plist").c_str(), "w")) {
      fputs(kInfo, f);
      fclose(f);
    }
    if (FILE* f = fopen((bundle + "/Contents/MacOS/Huemaster").c_str(), "w")) fclose(f);
    CFURLRef url = CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(bundle.c_str()),
                                                           CFIndex(bundle.size()), true);
    mBundle = CFBundleCreate(nullptr, url);
    CFRelease(url);
    PDEBundle::InitBundle(mBundle);
    CFStringRef nibName = Make("HueMaster");
    QDXCreateNibReferenceFromFolder((bundle + "/Contents/Resources").c_str(), nibName, &nib);
    CFRelease(nibName);

    PMCreateSession(&session);
    PMTicketCreate(nullptr, CFSTR("com.apple.print.PrintSettingsTicket"), &settings);
    // The session is given the ticket's handle as a 32-bit number, not the ticket itself; the
    // PrintSettingsTicket made from the session below depends on this entry being set first.
    SInt32 handle = PMTicketGetHandle(settings);
    CFNumberRef n = CFNumberCreate(nullptr, kCFNumberSInt32Type, &handle);
    PMSessionSetDataInSession(session, CFSTR(kPMPrintSettingsTicketKey), n);
    CFRelease(n);
    std::string ppdPath = std::string(QDX_SOURCE_DIR) + "/samples/ppd/VyrelHM550.ppd";
    CFStringRef ppd = Make(ppdPath);
    PMSessionSetCurrentPrinter(session, PMPrinterCreate(CFSTR("Vyrel HM550"), ppd, nullptr));
    CFRelease(ppd);
    CFURLRef ppdURL = CFURLCreateFromFileSystemRepresentation(
        nullptr, reinterpret_cast<const UInt8*>(ppdPath.c_str()), CFIndex(ppdPath.size()), false);
    document = std::make_unique<QDXPPD>(ppdURL, 3, nullptr);
    CFRelease(ppdURL);
    {
      // Both tickets are needed only while the model is constructed and end with this block; the
      // model is kept.
      PrintSettingsTicket ticket(session);
      QDXJobTicket unused(&ticket, nullptr);
      data = std::make_unique<HuemasterData>(session, document.get(), unused, false, nullptr);
    }
    // Ends a fetch the new model may have running before the window is made; the test covers a
    // model without a loader.
    if (data->GetExpertColorFeatures()) data->GetExpertColorFeatures()->cancelExpertColorFeaturesAsync();

    // A Rect runs top, left, bottom, right, so the window is 340 - 60 = 280 high and 660 - 60 =
    // 600 wide.
    Rect bounds{60, 60, 340, 660};
    CreateNewWindow(kDocumentWindowClass, kWindowNoAttributes, &bounds, &window);
    ControlRef root = nullptr;
    // Embedding needs a root control in the window, so this comes before a host pane is created.
    CreateRootControl(window, &root);
    ShowWindow(window);
    ScriptedInput::SetModalIdleWait(0.01);
  }
  ~World() {
    // Pending events are handled first, while the model and window they may refer to still exist.
    // The model then goes before the document it was built on. Callers declare their pane after
    // the World, so it is already destroyed here.
    ScriptedInput::Pump();
    data.reset();
    document.reset();
    DisposeWindow(window);
    DisposeNibReference(nib);
    PMRelease(session);
    PMTicketReleaseAndClear(&settings);
    std::error_code ignored;
    // The error_code form reports a failed removal without throwing, which would end the program
    // from inside a destructor.
    fs::remove_all(mRoot, ignored);
  }

  ControlRef NewHostPane() {
    // 200 high and 525 wide, which fits inside the 280 by 600 window. The control belongs to that
    // window and goes with it, unless the caller disposes of it earlier.
    Rect place{20, 30, 220, 555};
    ControlRef pane = nullptr;
    CreateUserPaneControl(window, &place, kControlSupportsEmbedding, &pane);
    return pane;
  }
  // A pane in a new host pane, shown, with its fetch taken up.
  std::unique_ptr<UI_Panel> ShownPane() {
    auto pane = std::make_unique<UI_Panel>(nib, NewHostPane(), data.get());
    pane->Show();
    Settle(*pane);
    return pane;
  }
  // Pumps until the pane's fetch has been taken up.
  static void Settle(UI_Panel& pane) {
    // The state is tested again after the extra pump, since handling events can change it. After
    // eight rounds it returns without an error, so the fetch may still be pending.
    for (int round = 0; round < 8; ++round) {
      ScriptedInput::PumpUntil([&] { return !pane.fetchPending(); }, 20);
      ScriptedInput::Pump();
      if (!pane.fetchPending()) return;
    }
  }

  IBNibRef nib = nullptr;
  PMPrintSession session = nullptr;
  PMTicketRef settings = nullptr;
  std::unique_ptr<QDXPPD> document;
  // Built with a raw pointer to the document, so it has to be destroyed first. The destructor
  // resets both by hand, because members are otherwise destroyed only after its body has released
  // the session.
  std::unique_ptr<HuemasterData> data;
  WindowRef window = nullptr;

 private:
  std::string mRoot;
  CFBundleRef mBundle = nullptr;
};

// The World is built outside the timed loop, so only making and destroying the pane and its host
// control counts.
void BM_BuildPane(benchmark::State& state) {
  World world;
  for (auto _ : state) {
    ControlRef host = world.NewHostPane();
    auto pane = std::make_unique<UI_Panel>(world.nib, host, world.data.get());
    if (!pane->isValid()) state.SkipWithError("the pane was not built");
    // The panel was built into the host control, so it is destroyed before that control is
    // disposed of.
    pane.reset();
    DisposeControl(host);
  }
}
BENCHMARK(BM_BuildPane)->Unit(benchmark::kMicrosecond);

void BM_OpenAndCloseExpertColorSheet(benchmark::State& state) {
  World world;
  auto pane = world.ShownPane();
  UI_ExpertColor* sheet = pane->getExpertColor();
  for (auto _ : state) {
    // Control 'Cntl' 108 in the main window opens the sheet. The click takes effect when events
    // are pumped, so getWindow is tested only after that.
    ScriptedInput::Click(world.window, FourCC("Cntl"), 108);
    ScriptedInput::Pump();
    if (!sheet->getWindow()) {
      state.SkipWithError("the sheet did not open");
      break;
    }
    ScriptedInput::PressButton(sheet->getWindow(), kHICommandOK);
    // Lets the OK press be handled within this pass, so that the next click starts with the sheet
    // closed.
    ScriptedInput::Pump();
  }
  pane->Hide();
}
BENCHMARK(BM_OpenAndCloseExpertColorSheet)->Unit(benchmark::kMicrosecond);

void BM_RenderPaneToPNG(benchmark::State& state) {
  World world;
  auto pane = world.ShownPane();
  // HOME is the World's private folder by now, so the image, overwritten on each pass, is removed
  // with it.
  std::string path = std::string(std::getenv("HOME")) + "/pane.png";
  for (auto _ : state) {
    if (ScriptedInput::RenderWindowToPNG(world.window, path.c_str()) != noErr) {
      state.SkipWithError("the pane was not rendered");
      break;
    }
  }
  pane->Hide();
}
BENCHMARK(BM_RenderPaneToPNG)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

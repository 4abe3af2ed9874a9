// Shared helpers of the status plug-in tests: the plug-in's bundle assembled
// from its source folders, its interface window, a print session for the
// sample printer, a private HOME with the printer-address list, the stand-in
// server in-process with descriptions made to order, and a recorder of the
// events a query posts.
#pragma once

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BundleIdentity.h"
#include "CoreFoundation.h"
#include "HIToolbox.h"
#include "PDEBundle.h"
#include "PMPrinting.h"
#include "PrinterInfo.h"
#include "PrinterInfoThread.h"
#include "ScriptedInput.h"
#include "VyrelSim.h"
#include "../qdxutils_pde/PDEFixture.h"
#include "../qdxutils_ui/UiFixture.h"

namespace traytest {

namespace fs = std::filesystem;

inline const char* kPrinter = "Vyrel HM550";

inline std::string SourcePath(const std::string& relative) { return std::string(QDX_SOURCE_DIR) + "/" + relative; }

// The plug-in's bundle as CMake assembles it, in a folder of its own. Made once per run.
class TrayscopeBundle {
 public:
  static TrayscopeBundle& Get() {
    static TrayscopeBundle bundle;
    return bundle;
  }
  CFBundleRef ref() const { return mBundle; }
  const std::string& path() const { return mPath; }

 private:
  TrayscopeBundle() {
    char pattern[] = "/tmp/trayscope.XXXXXX";
    mRoot = mkdtemp(pattern);
    mPath = mRoot + "/Trayscope.plugin";
    fs::create_directories(mPath + "/Contents/MacOS");
    fs::copy(SourcePath("bundles/Shared/Resources"), mPath + "/Contents/Resources", fs::copy_options::recursive);
    fs::copy(SourcePath("bundles/Trayscope/Contents"), mPath + "/Contents",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    CFURLRef url = CFURLCreateFromFileSystemRepresentation(
        kCFAllocatorDefault, reinterpret_cast<const UInt8*>(mPath.data()), CFIndex(mPath.size()), true);
    mBundle = CFBundleCreate(kCFAllocatorDefault, url);
    CFRelease(url);
    if (mBundle) CFRelease(mBundle);  // the registry keeps it
  }
  ~TrayscopeBundle() {
    std::error_code ignored;
    fs::remove_all(mRoot, ignored);
  }
  std::string mRoot, mPath;
  CFBundleRef mBundle = nullptr;
};

using uitest::Bounds;
using uitest::Find;
using uitest::StaticText;

inline ControlFontStyleRec FontOf(ControlRef control) {
  ControlFontStyleRec rec{};
  if (control) GetControlData(control, 0, kControlFontStyleTag, sizeof rec, &rec, nullptr);
  return rec;
}

inline bool SameColor(const RGBColor& a, const RGBColor& b) {
  return (a.red >> 8) == (b.red >> 8) && (a.green >> 8) == (b.green >> 8) && (a.blue >> 8) == (b.blue >> 8);
}

inline RGBColor Pixel(WindowRef window, int h, int v) {
  RGBColor c{1, 2, 3};
  EXPECT_TRUE(ScriptedInput::GetWindowPixel(window, h, v, &c)) << h << "," << v;
  return c;
}

// The platform's colour for a classic colour constant.
inline RGBColor Classic(long color) {
  Rect bounds{0, 0, 10, 10};
  WindowRef w = nullptr;
  CreateNewWindow(kDocumentWindowClass, kWindowNoAttributes, &bounds, &w);
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPortWindowPort(w);
  ForeColor(color);
  RGBColor c{};
  GetForeColor(&c);
  SetPort(saved);
  DisposeWindow(w);
  return c;
}

// The interface window "PDEMain" of the bundle, disposed with the object.
struct StatusWindow {
  StatusWindow() {
    PDEBundle::InitBundle(TrayscopeBundle::Get().ref());
    EXPECT_EQ(CreateNibReferenceWithCFBundle(TrayscopeBundle::Get().ref(), CFSTR("Trayscope"), &nib), noErr);
    if (nib) {
      EXPECT_EQ(CreateWindowFromNib(nib, CFSTR("PDEMain"), &window), noErr);
    }
    if (window) ShowWindow(window);
  }
  ~StatusWindow() {
    if (window) DisposeWindow(window);
    if (nib) DisposeNibReference(nib);
  }
  StatusWindow(const StatusWindow&) = delete;
  StatusWindow& operator=(const StatusWindow&) = delete;
  ControlRef Control(OSType signature, SInt32 id) const { return Find(window, signature, id); }
  IBNibRef nib = nullptr;
  WindowRef window = nullptr;
};

// A device of a server description made to order.
struct Tray {
  std::string name;
  int max;
  int level;
  std::string media = "LETTER";
};
struct Colorant {
  std::string name;
  int max;
  int level;
};
struct TestDevice {
  std::vector<Tray> trays;
  std::vector<Colorant> colorants;
  std::string status = "Idle";
  std::optional<std::string> alert;
};

// Negative values too: the server reads integers back as signed.
inline plist_t Int(int value) { return plist_new_uint(uint64_t(int64_t(value))); }

inline plist_t Dict(std::initializer_list<std::pair<const char*, plist_t>> items) {
  plist_t d = plist_new_dict();
  for (const auto& [key, value] : items) plist_dict_set_item(d, key, value);
  return d;
}

// A description with the given devices (none: a server without devices).
inline vyrelsim::Description MakeDescription(const std::vector<TestDevice>& devices) {
  plist_t root = Dict({{"DefaultLocale", plist_new_string("en_US")}, {"DefaultEncoding", plist_new_string("MacRoman")}});
  plist_t list = plist_new_array();
  for (const TestDevice& wanted : devices) {
    plist_t trays = plist_new_array();
    for (const Tray& t : wanted.trays)
      plist_array_append_item(trays, Dict({{"Name", plist_new_string(t.name.c_str())},
                                           {"MaxCapacity", Int(t.max)},
                                           {"CurrentLevel", Int(t.level)},
                                           {"MediaName", plist_new_string(t.media.c_str())}}));
    plist_t colorants = plist_new_array();
    for (const Colorant& c : wanted.colorants)
      plist_array_append_item(colorants, Dict({{"Name", plist_new_string(c.name.c_str())},
                                               {"MaxCapacity", Int(c.max)},
                                               {"Level", Int(c.level)}}));
    plist_t device = Dict({{"PrettyName", plist_new_string("Test Press")},
                           {"StatusMessage", plist_new_string(wanted.status.c_str())},
                           {"Trays", trays},
                           {"Colorants", colorants}});
    if (wanted.alert) plist_dict_set_item(device, "AlertMessage", plist_new_string(wanted.alert->c_str()));
    plist_array_append_item(list, device);
  }
  plist_dict_set_item(root, "Devices", list);
  char* xml = nullptr;
  uint32_t length = 0;
  plist_to_xml(root, &xml, &length);
  plist_free(root);
  vyrelsim::Description d;
  std::string error;
  EXPECT_TRUE(vyrelsim::ParseDescription(std::string(xml, length), &d, &error)) << error;
  plist_to_xml_free(xml);
  return d;
}

inline vyrelsim::Description LoadSample(const char* name) {
  vyrelsim::Description d;
  std::string error;
  EXPECT_TRUE(vyrelsim::LoadDescription(SourcePath(std::string("samples/servers/") + name), &d, &error)) << error;
  return d;
}

// Records the query's events posted to a window, in order: "100:1" (start,
// code 1), "102:8", "101:0", "103:0:0" (error, code and error), "QDFe".
class EventRecorder {
 public:
  explicit EventRecorder(WindowRef window) {
    static const EventTypeSpec kTypes[] = {{kPrinterInfoEventClass, kPrinterInfoEventKind},
                                           {kEventClassCommand, kEventCommandProcess}};
    InstallEventHandler(GetWindowEventTarget(window), Record, 2, kTypes, this, &mHandler);
  }
  ~EventRecorder() {
    if (mHandler) RemoveEventHandler(mHandler);
  }
  EventRecorder(const EventRecorder&) = delete;
  EventRecorder& operator=(const EventRecorder&) = delete;

  std::vector<std::string> events;
  int Done() const {
    int n = 0;
    for (const std::string& e : events) n += e == "QDFe";
    return n;
  }

 private:
  static OSStatus Record(EventHandlerCallRef, EventRef event, void* self) {
    HICommand command{};
    if (GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command, nullptr,
                          &command) != noErr)
      return eventNotHandledErr;
    auto* recorder = static_cast<EventRecorder*>(self);
    if (GetEventClass(event) == kEventClassCommand) {
      if (command.commandID == kPrinterInfoDoneCommand) recorder->events.push_back("QDFe");
      return eventNotHandledErr;
    }
    UInt32 code = 0, error = 0;
    GetEventParameter(event, kParamProgressCode, typeUInt32, nullptr, sizeof code, nullptr, &code);
    std::string text = std::to_string(command.attributes) + ":" + std::to_string(code);
    if (GetEventParameter(event, kParamErrorCode, typeUInt32, nullptr, sizeof error, nullptr, &error) == noErr)
      text += ":" + std::to_string(error);
    recorder->events.push_back(text);
    return eventNotHandledErr;
  }
  EventHandlerRef mHandler = nullptr;
};

// Clean scripted-input state, the bundle as the plug-in's, and the in-process
// server on a free port (VT10_PORT names it).
class TrayscopeTest : public ::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ASSERT_NE(TrayscopeBundle::Get().ref(), nullptr);
    // The plug-in finds its bundle by its own identity.
    ASSERT_EQ(GetBundleRef(), TrayscopeBundle::Get().ref());
    PDEBundle::InitBundle(TrayscopeBundle::Get().ref());
    // Alerts end at once when no script answers them.
    ScriptedInput::SetModalIdleWait(0.01);
  }
  void TearDown() override {
    if (server) server->Stop();
    server.reset();
    UiTest::TearDown();
  }

  void Serve(vyrelsim::Description d) {
    if (server) server->Stop();
    server = std::make_unique<vyrelsim::Server>(std::move(d));
    std::string error;
    ASSERT_TRUE(server->Start(0, &error)) << error;
    setenv("VT10_PORT", std::to_string(server->Port()).c_str(), 1);
  }

  // A status object on `window` after one query of a server serving this
  // device, drawn once with the drawing log cleared before.
  std::unique_ptr<UI_PrinterInfo> QueryDrawn(WindowRef window, const TestDevice& device, bool hideToner = false,
                                             bool binPaper = false) {
    Serve(MakeDescription({device}));
    auto info = std::make_unique<UI_PrinterInfo>(window, hideToner, binPaper, nullptr);
    info->Initialize();
    info->SetServerAddress("127.0.0.1");
    EXPECT_TRUE(info->QueryLodestar(info->GetServerAddress(), info.get()));
    ScriptedInput::ClearDrawLog(window);
    info->UpdateUI();
    return info;
  }

  // A port nobody listens on: a server started and stopped.
  void ServeNothing() {
    Serve(MakeDescription({}));
    server->Stop();
  }

  // Pumps until `done` holds; false after `seconds`.
  static bool PumpUntil(const std::function<bool()>& done, double seconds = 20) {
    return ScriptedInput::PumpUntil(done, seconds);
  }

  std::unique_ptr<vyrelsim::Server> server;
};

// A fresh folder used as HOME for the life of the object, with the
// printer-address list when an address is given.
class TempHome : public pdetest::TempHome {
 public:
  explicit TempHome(const char* address = nullptr, bool twoWay = false) {
    if (!address) return;
    plist_t list = plist_new_array();
    plist_array_append_item(list, plist_new_string(kPrinter));
    plist_array_append_item(list, plist_new_string(address));
    plist_array_append_item(list, plist_new_bool(twoWay));
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(list, &xml, &length);
    plist_free(list);
    fs::create_directories(fs::path(ListPath()).parent_path());
    std::ofstream(ListPath(), std::ios::binary) << std::string(xml, length);
    plist_to_xml_free(xml);
  }

  // The list's entries as text: name, address, two-way flag.
  std::vector<std::string> Entries() const {
    std::vector<std::string> out;
    std::ifstream in(ListPath(), std::ios::binary);
    std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    plist_t list = nullptr;
    plist_from_xml(xml.data(), uint32_t(xml.size()), &list);
    for (uint32_t i = 0; list && i < plist_array_get_size(list); ++i) {
      plist_t item = plist_array_get_item(list, i);
      if (plist_get_node_type(item) == PLIST_STRING) {
        out.push_back(plist_get_string_ptr(item, nullptr));
      } else if (plist_get_node_type(item) == PLIST_BOOLEAN) {
        uint8_t b = 0;
        plist_get_bool_val(item, &b);
        out.push_back(b ? "true" : "false");
      }
    }
    if (list) plist_free(list);
    return out;
  }
};

// A print session for the sample printer with both tickets, as the host makes it.
class Session : public pdetest::Session {
 public:
  explicit Session(const std::string& ppd = SourcePath("samples/ppd/VyrelHM550.ppd")) {
    NameBoth();
    Str name(kPrinter), path(ppd.c_str()), uri("lpd://127.0.0.1/queue");
    printer = PMPrinterCreate(name, path, uri);
    PMSessionSetCurrentPrinter(session, printer);
    CFDataRef compiled = CFDataCreate(kCFAllocatorDefault, reinterpret_cast<const UInt8*>("ppd"), 3);
    PMTicketSetItem(info, CFSTR("com.vantrel.print.dialog"), CFSTR("com.apple.print.PrinterInfo.PMCompiledPPD"),
                    compiled, false);
    CFRelease(compiled);
  }
  ~Session() {
    if (printer) PMRelease(printer);
  }

  PMPrinter printer = nullptr;
};

// A document window with a user pane where the Print dialog puts a plug-in's pane.
struct DialogWindow {
  DialogWindow() {
    Rect bounds{100, 100, 520, 700};
    EXPECT_EQ(CreateNewWindow(kDocumentWindowClass, kWindowNoAttributes, &bounds, &window), noErr);
    Rect paneBounds{40, 20, 240, 545};
    EXPECT_EQ(CreateUserPaneControl(window, &paneBounds, kControlSupportsEmbedding, &pane), noErr);
    ShowWindow(window);
  }
  ~DialogWindow() {
    if (window) DisposeWindow(window);
  }
  DialogWindow(const DialogWindow&) = delete;
  DialogWindow& operator=(const DialogWindow&) = delete;
  WindowRef window = nullptr;
  ControlRef pane = nullptr;
};

}  // namespace traytest

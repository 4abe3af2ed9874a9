// Shared helpers of the colour model tests: sample printers, the stand-in
// colour server in-process on a free loopback port, a private HOME, a print
// session on the sample printer, and a window that records what the worker
// posts to it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CoreFoundation.h"
#include "HIToolbox.h"
#include "HuemasterProgressHandler.h"
#include "PMPrinting.h"
#include "QDXPPD.h"
#include "ScriptedInput.h"
#include "VyrelSim.h"

namespace hmtest {

inline std::string SamplePath(const std::string& relative) { return std::string(QDX_SOURCE_DIR) + "/samples/" + relative; }

inline const char* kSamplePrinter = "ppd/VyrelHM550.ppd";
inline const char* kColorServer = "servers/vyrel-color-server.plist";

inline std::unique_ptr<QDXPPD> LoadPPD(const char* relative) {
  std::string path = SamplePath(relative);
  CFURLRef url = CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(path.c_str()),
                                                         CFIndex(path.size()), false);
  auto doc = std::make_unique<QDXPPD>(url, 3, nullptr);
  if (url) CFRelease(url);
  return doc;
}

inline std::string Text(CFStringRef s) {
  if (!s) return "<null>";
  char buffer[2048];
  return CFStringGetCString(s, buffer, sizeof buffer, kCFStringEncodingUTF8) ? buffer : "<unconvertible>";
}

// A document window with its root control; the caller disposes of it.
inline WindowRef NewWindow(Rect bounds) {
  WindowRef window = nullptr;
  EXPECT_EQ(CreateNewWindow(kDocumentWindowClass, kWindowNoAttributes, &bounds, &window), noErr);
  ControlRef root = nullptr;
  CreateRootControl(window, &root);
  return window;
}

inline std::string Fourcc(UInt32 c) { return std::string{char(c >> 24), char(c >> 16), char(c >> 8), char(c)}; }

// A fresh folder used as HOME for the life of the object.
class TempHome {
 public:
  TempHome() {
    char pattern[] = "/tmp/hmhome.XXXXXX";
    mPath = mkdtemp(pattern);
    if (const char* old = std::getenv("HOME")) mOld = old, mHad = true;
    setenv("HOME", mPath.c_str(), 1);
  }
  ~TempHome() {
    if (mHad)
      setenv("HOME", mOld.c_str(), 1);
    else
      unsetenv("HOME");
    std::error_code ignored;
    std::filesystem::remove_all(mPath, ignored);
  }
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

 private:
  std::string mPath, mOld;
  bool mHad = false;
};

// A print session with a print-settings ticket and a current printer.
class Session {
 public:
  explicit Session(const char* printer = "Vyrel HM550") {
    EXPECT_EQ(PMCreateSession(&session), noErr);
    EXPECT_EQ(PMTicketCreate(kCFAllocatorDefault, CFSTR("com.apple.print.PrintSettingsTicket"), &settings), noErr);
    SInt32 handle = PMTicketGetHandle(settings);
    CFNumberRef n = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &handle);
    PMSessionSetDataInSession(session, CFSTR(kPMPrintSettingsTicketKey), n);
    CFRelease(n);
    CFStringRef name = CFStringCreateWithCString(nullptr, printer, kCFStringEncodingUTF8);
    CFStringRef ppd = CFStringCreateWithCString(nullptr, SamplePath(kSamplePrinter).c_str(), kCFStringEncodingUTF8);
    PMPrinter p = PMPrinterCreate(name, ppd, nullptr);
    PMSessionSetCurrentPrinter(session, p);  // the session takes it over
    CFRelease(ppd);
    CFRelease(name);
  }
  ~Session() {
    PMRelease(session);
    PMTicketReleaseAndClear(&settings);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  PMPrintSession session = nullptr;
  PMTicketRef settings = nullptr;
};

// What the worker posted, as the pane's window receives it.
struct Posted {
  UInt32 attributes;  // progress attributes; 0 for the completion command
  UInt32 code;        // 'kcod', or the command ID
  UInt32 error;       // 'kerc'
  bool operator==(const Posted&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Posted& p) {
  if (p.attributes == 0) return out << "command " << Fourcc(p.code);
  return out << "progress " << p.attributes << "/" << p.code << "/" << p.error;
}

inline Posted Done() { return {0, kHuemasterFetchDone, 0}; }

// What one successful fetch from the sample colour server posts, in order.
inline const std::vector<Posted> kServerFetch = {
    {kHuemasterProgressStart, 4, 0},  {kHuemasterProgressUpdate, 1, 0}, {kHuemasterProgressUpdate, 2, 0},
    {kHuemasterProgressUpdate, 3, 0}, {kHuemasterProgressUpdate, 4, 0}, {kHuemasterProgressUpdate, 4, 0},
    {kHuemasterProgressEnd, 5, 0},    Done()};

// A window, with the chasing arrows' placeholder, that records the progress
// events and the commands it receives. Handlers run newest first: recording
// starts after the progress handler is made, so it sees each event ahead of
// the handler's own reaction.
class RecordingWindow {
 public:
  RecordingWindow() : window(NewWindow(Rect{100, 100, 400, 700})) {
    Rect place{250, 20, 270, 400};
    ControlRef arrows = nullptr;
    EXPECT_EQ(CreateUserPaneControl(window, &place, 0, &arrows), noErr);
    ControlID id{FourCC("arro"), 0};
    SetControlID(arrows, &id);
  }
  ~RecordingWindow() {
    if (mHandler) RemoveEventHandler(mHandler);
    DisposeWindow(window);
  }
  void StartRecording() {
    static const EventTypeSpec kTypes[] = {{kHuemasterProgressClass, kHuemasterProgressKind},
                                           {kEventClassCommand, kEventCommandProcess}};
    InstallWindowEventHandler(window, Record, 2, kTypes, this, &mHandler);
  }
  RecordingWindow(const RecordingWindow&) = delete;
  RecordingWindow& operator=(const RecordingWindow&) = delete;

  long DoneCount() const {
    long n = 0;
    for (const Posted& p : posted) n += p == Done();
    return n;
  }
  // Pumps the main queue until `n` completion commands have arrived, then a
  // little longer so a second one would show.
  bool PumpUntilDone(long n = 1, double seconds = 20) {
    bool ok = ScriptedInput::PumpUntil([&] { return DoneCount() >= n; }, seconds);
    ScriptedInput::PumpUntil([] { return false; }, 0.1);
    return ok;
  }

  WindowRef window = nullptr;
  std::vector<Posted> posted;

 private:
  static OSStatus Record(EventHandlerCallRef, EventRef event, void* self) {
    HICommand command{};
    GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command, nullptr, &command);
    Posted p{0, command.commandID, 0};
    if (GetEventClass(event) == kHuemasterProgressClass) {
      p.attributes = command.attributes;
      p.code = 0;
      GetEventParameter(event, kHuemasterProgressCode, typeUInt32, nullptr, sizeof p.code, nullptr, &p.code);
      GetEventParameter(event, kHuemasterProgressError, typeUInt32, nullptr, sizeof p.error, nullptr, &p.error);
    }
    static_cast<RecordingWindow*>(self)->posted.push_back(p);
    return eventNotHandledErr;
  }
  EventHandlerRef mHandler = nullptr;
};

// The stand-in colour server on a free loopback port, with a short answer
// time-out so a stalled answer ends the exchange quickly.
class ColorServer {
 public:
  explicit ColorServer(const char* description = kColorServer,
                       const std::function<void(vyrelsim::Description&)>& edit = {}) {
    vyrelsim::Description d;
    std::string error;
    EXPECT_TRUE(vyrelsim::LoadDescription(SamplePath(description), &d, &error)) << error;
    if (edit) edit(d);
    server = std::make_unique<vyrelsim::Server>(std::move(d));
    EXPECT_TRUE(server->Start(0, &error)) << error;
    setenv("VT10_PORT", std::to_string(server->Port()).c_str(), 1);
    setenv("VT10_TIMEOUT_MS", "400", 1);
  }
  ~ColorServer() {
    server->Stop();
    unsetenv("VT10_TIMEOUT_MS");
  }
  ColorServer(const ColorServer&) = delete;
  ColorServer& operator=(const ColorServer&) = delete;

  std::unique_ptr<vyrelsim::Server> server;
};

}  // namespace hmtest

// Shared helpers of the dialog and panel tests: a bundle assembled from the
// shared resource folder, host windows, command recorders.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CoreFoundation.h"
#include "HIToolbox.h"
#include "PDEBundle.h"
#include "ScriptedInput.h"
// Str, Text and the scripted-input fixture UiTest, shared with the toolkit tests.
#include "../platform_ui/UiTestSupport.h"

namespace uitest {

// A bundle laid out under a folder named "MacOS" (as a user's folder may be)
// holding the shared resources and the test's PNG files. Made once per run.
class TestBundle {
 public:
  static TestBundle& Get() {
    static TestBundle bundle;
    return bundle;
  }
  CFBundleRef ref() const { return mBundle; }
  const std::string& path() const { return mPath; }
  std::string resources() const { return mPath + "/Contents/Resources/"; }

 private:
  TestBundle() {
    namespace fs = std::filesystem;
    char pattern[] = "/tmp/qdxui.XXXXXX";
    mRoot = mkdtemp(pattern);
    mPath = mRoot + "/MacOS/UI Test.plugin";
    fs::create_directories(mPath + "/Contents/MacOS");
    fs::copy(std::string(QDX_SOURCE_DIR) + "/bundles/Shared/Resources", mPath + "/Contents/Resources",
             fs::copy_options::recursive);
    std::string fixtures = std::string(QDX_TEST_DIR) + "/fixtures/";
    fs::copy_file(fixtures + "Info.plist", mPath + "/Contents/Info.plist");
    fs::copy_file(fixtures + "quadrants.png", mPath + "/Contents/Resources/quadrants.png");
    fs::copy_file(fixtures + "not-a-png.png", mPath + "/Contents/Resources/not-a-png.png");
    FILE* exe = fopen((mPath + "/Contents/MacOS/UITest").c_str(), "w");
    if (exe) fclose(exe);
    CFURLRef url = CFURLCreateFromFileSystemRepresentation(
        kCFAllocatorDefault, reinterpret_cast<const UInt8*>(mPath.data()), CFIndex(mPath.size()), true);
    mBundle = CFBundleCreate(kCFAllocatorDefault, url);
    CFRelease(url);
    if (mBundle) CFRelease(mBundle);  // the registry keeps it
  }
  ~TestBundle() {
    std::error_code ignored;
    std::filesystem::remove_all(mRoot, ignored);
  }
  std::string mRoot, mPath;
  CFBundleRef mBundle = nullptr;
};

inline CFStringRef NewString(const char* s) { return CFStringCreateWithCString(nullptr, s, kCFStringEncodingUTF8); }

// The localized text of a key of the two-way strings table.
inline std::string Bidi(const char* key) {
  Str k(key);
  CFStringRef s = PDEBundle::GetLocalizedCFStringFromFile(k, CFSTR("BidiStrings"));
  std::string text = Text(s);
  if (s) CFRelease(s);
  return text;
}

inline ControlRef Find(WindowRef window, OSType signature, SInt32 id) {
  ControlID cid{signature, id};
  ControlRef c = nullptr;
  if (!window || GetControlByID(window, &cid, &c) != noErr) return nullptr;
  return c;
}

inline std::string StaticText(ControlRef control) {
  CFStringRef s = nullptr;
  if (!control || GetControlData(control, 0, kControlStaticTextCFStringTag, sizeof s, &s, nullptr) != noErr) return "";
  std::string text = Text(s);
  if (s) CFRelease(s);
  return text;
}

inline std::string Title(ControlRef control) {
  CFStringRef s = nullptr;
  if (!control || CopyControlTitleAsCFString(control, &s) != noErr) return "";
  std::string text = Text(s);
  if (s) CFRelease(s);
  return text;
}

inline Rect Bounds(ControlRef control) {
  Rect r{0, 0, 0, 0};
  GetControlBounds(control, &r);
  return r;
}

inline std::string Fourcc(UInt32 c) {
  return std::string{char(c >> 24), char(c >> 16), char(c >> 8), char(c)};
}

// A plain document window, disposed with the object, that records the
// command IDs it receives.
class HostWindow {
 public:
  explicit HostWindow(Rect bounds = Rect{100, 100, 400, 700}, WindowClass windowClass = kDocumentWindowClass) {
    EXPECT_EQ(CreateNewWindow(windowClass, kWindowNoAttributes, &bounds, &window), noErr);
    static const EventTypeSpec kCommands[] = {{kEventClassCommand, kEventCommandProcess}};
    InstallWindowEventHandler(window, Record, 1, kCommands, this, &handler);
    ShowWindow(window);
  }
  ~HostWindow() {
    if (window) DisposeWindow(window);
  }
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;

  std::vector<std::string> commands;
  WindowRef window = nullptr;
  EventHandlerRef handler = nullptr;

 private:
  static OSStatus Record(EventHandlerCallRef, EventRef event, void* self) {
    HICommand command{};
    if (GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command, nullptr,
                          &command) == noErr)
      static_cast<HostWindow*>(self)->commands.push_back(Fourcc(command.commandID));
    return eventNotHandledErr;
  }
};

// Clean scripted-input state and the shared bundle as the plug-in's.
class UiUtilsTest : public ::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ASSERT_NE(TestBundle::Get().ref(), nullptr);
    PDEBundle::InitBundle(TestBundle::Get().ref());
  }
  void TearDown() override {
    UiTest::TearDown();
    PDEBundle::InitBundle(TestBundle::Get().ref());
  }
};

}  // namespace uitest

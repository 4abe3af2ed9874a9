// Shared helpers: the fixture bundle, a private HOME, a print session with
// its two tickets.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "BundleIdentity.h"
#include "CoreFoundation.h"
#include "PMPrinting.h"

namespace pdetest {

inline std::string FixtureBundlePath() { return std::string(QDX_TEST_DIR) + "/fixtures/Huemaster.plugin"; }

inline CFURLRef PathURL(const std::string& path, bool folder = false) {
  return CFURLCreateFromFileSystemRepresentation(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(path.data()),
                                                 CFIndex(path.size()), folder);
}

// Registers the fixture bundle once; later calls find the same bundle.
inline CFBundleRef FixtureBundle() {
  CFURLRef url = PathURL(FixtureBundlePath(), true);
  CFBundleRef bundle = CFBundleCreate(kCFAllocatorDefault, url);
  CFRelease(url);
  if (bundle) CFRelease(bundle);  // the registry keeps it
  return bundle;
}

inline std::string Text(CFStringRef s) {
  if (!s) return "<null>";
  char buffer[1024];
  return CFStringGetCString(s, buffer, sizeof buffer, kCFStringEncodingUTF8) ? buffer : "<unconvertible>";
}

// A fresh folder used as HOME for the life of the object.
class TempHome {
 public:
  TempHome() {
    char pattern[] = "/tmp/qdxhome.XXXXXX";
    mPath = mkdtemp(pattern);
    const char* old = std::getenv("HOME");
    mHadHome = old != nullptr;
    if (old) mOld = old;
    setenv("HOME", mPath.c_str(), 1);
  }
  ~TempHome() {
    if (mHadHome)
      setenv("HOME", mOld.c_str(), 1);
    else
      unsetenv("HOME");
    std::error_code ignored;
    std::filesystem::remove_all(mPath, ignored);
  }
  const std::string& Path() const { return mPath; }
  std::string ListPath() const { return mPath + "/Library/Preferences/QDX.VantrelPrinter.plist"; }

 private:
  std::string mPath, mOld;
  bool mHadHome = false;
};

// A session naming its print-settings and printer-information tickets by handle.
class Session {
 public:
  Session() {
    EXPECT_EQ(PMCreateSession(&session), noErr);
    EXPECT_EQ(PMTicketCreate(kCFAllocatorDefault, CFSTR("com.apple.print.PrintSettingsTicket"), &settings), noErr);
    EXPECT_EQ(PMTicketCreate(kCFAllocatorDefault, CFSTR("com.apple.print.PrinterInfoTicket"), &info), noErr);
  }
  ~Session() {
    PMRelease(session);
    PMTicketReleaseAndClear(&settings);
    PMTicketReleaseAndClear(&info);
  }
  void Name(const char* key, SInt32 handle) {
    CFStringRef k = CFStringCreateWithCString(kCFAllocatorDefault, key, kCFStringEncodingUTF8);
    CFNumberRef n = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &handle);
    PMSessionSetDataInSession(session, k, n);
    CFRelease(n);
    CFRelease(k);
  }
  void NameBoth() {
    Name(kPMPrintSettingsTicketKey, PMTicketGetHandle(settings));
    Name(kPMPrinterInfoTicketKey, PMTicketGetHandle(info));
  }

  PMPrintSession session = nullptr;
  PMTicketRef settings = nullptr;
  PMTicketRef info = nullptr;
};

}  // namespace pdetest

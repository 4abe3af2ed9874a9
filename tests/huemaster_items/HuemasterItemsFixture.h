// Shared helpers of the colour item tests: PPD documents, the plug-in's
// bundle for its strings, and a progress handler that records what it is told.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CoreFoundation.h"
#include "PDEBundle.h"
#include "ProgressHandler.h"
#include "QDXPPD.h"

namespace hmtest {

// An unreadable document is recorded as a failure but still returned, so the test goes on with it.
// The URL is released once the document is built, and the check before that is needed because
// CFRelease does not take null.
inline std::unique_ptr<QDXPPD> ParsePPD(const std::string& path) {
  CFURLRef url = CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(path.c_str()),
                                                         static_cast<CFIndex>(path.size()), false);
  auto doc = std::make_unique<QDXPPD>(url, 3, nullptr);
  if (url) CFRelease(url);
  EXPECT_TRUE(doc->IsValidPPD()) << path;
  return doc;
}

// Each call parses the file again, so control values changed by one test do not reach the next.
inline std::unique_ptr<QDXPPD> SamplePrinter() {
  return ParsePPD(std::string(QDX_SOURCE_DIR) + "/samples/ppd/VyrelHM550.ppd");
}

inline std::unique_ptr<QDXPPD> FixturePrinter(const char* name) {
  return ParsePPD(std::string(QDX_TEST_DIR) + "/fixtures/" + name);
}

// The plug-in's bundle folder as the bundle its strings come from.
inline void UsePlugInBundle() {
  std::string path = std::string(QDX_SOURCE_DIR) + "/bundles/Huemaster";
  // The last argument marks the path as a folder, unlike the file path in ParsePPD.
  CFURLRef url = CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(path.c_str()),
                                                         static_cast<CFIndex>(path.size()), true);
  CFBundleRef bundle = CFBundleCreate(nullptr, url);
  CFRelease(url);
  // A failed ASSERT leaves this helper but not the test that called it.
  ASSERT_NE(nullptr, bundle);
  PDEBundle::InitBundle(bundle);
  CFRelease(bundle);  // the registry keeps it
}

// The string stays the caller's to release. One that does not fit into 1024 bytes with its
// terminator comes back as "<unconvertible>".
inline std::string Text(CFStringRef s) {
  if (!s) return "<null>";
  char buffer[1024];
  return CFStringGetCString(s, buffer, sizeof buffer, kCFStringEncodingUTF8) ? buffer : "<unconvertible>";
}

// Comparing the results compares text, where two char pointers would be compared by address.
inline std::string Str(const char* s) { return s ? s : "<null>"; }

// One report the work made: its kind ('i'nit, 's'tart, 'u'pdate, 'e'nd, e'r'ror), code and error.
struct Report {
  char kind;
  unsigned long code;
  unsigned long error;
  // Whole vectors of reports are compared through this.
  bool operator==(const Report&) const = default;
};

// GoogleTest prints a report through this operator when a comparison fails.
inline std::ostream& operator<<(std::ostream& os, const Report& r) {
  return os << r.kind << ":" << r.code << ":" << r.error;
}

class RecordingHandler : public ProgressHandler {
 public:
  RecordingHandler() : ProgressHandler(nullptr, nullptr) {}

  long updateImp(unsigned long code, void*, int) override { return Add({'u', code, 0}); }
  long startImp(unsigned long code, void*, int) override { return Add({'s', code, 0}); }
  long endImp(unsigned long code, void*, int) override { return Add({'e', code, 0}); }
  // The error comes first in the arguments but last in Report: error 14 with code 3 is stored as
  // {'r', 3, 14}.
  long errorImp(unsigned long error, unsigned long code, void*, int) override { return Add({'r', code, error}); }
  long initImp() override { return Add({'i', 0, 0}); }

  // The copy is made under the lock, so callers can walk it while more reports arrive.
  std::vector<Report> reports() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mReports;
  }
  std::vector<unsigned long> errors() const {
    std::vector<unsigned long> out;
    for (const Report& r : reports())
      if (r.kind == 'r') out.push_back(r.error);
    return out;
  }

 private:
  long Add(Report r) {
    std::lock_guard<std::mutex> lock(mMutex);
    mReports.push_back(r);
    return 0;
  }
  // Mutable because the const method reports() has to lock it.
  mutable std::mutex mMutex;
  std::vector<Report> mReports;
};

}  // namespace hmtest

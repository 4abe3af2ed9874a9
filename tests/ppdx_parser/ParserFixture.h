// Helpers of the parser tests: write a PPD text to a file, parse it, and read
// back the errors and elements that the parse made.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "CoreFoundation.h"
#include "PPDXControls.h"
#include "PPDXElement.h"
#include "PPDXErrors.h"
#include "PPDXGroups.h"
#include "QDXPPD.h"

namespace parser_test {

struct ErrorRec {
  int code;
  bool fatal;
  std::string keyword;  // empty when the error has none
  bool operator==(const ErrorRec& o) const {
    return code == o.code && fatal == o.fatal && keyword == o.keyword;
  }
};

inline std::ostream& operator<<(std::ostream& os, const ErrorRec& e) {
  return os << "{" << e.code << (e.fatal ? ", fatal" : "") << ", '" << e.keyword << "'}";
}

inline std::vector<ErrorRec> Errors(QDXPPD& doc) {
  std::vector<ErrorRec> out;
  PPDXErrors* errors = doc.GetErrors();
  if (!errors) return out;
  for (PPDXErrorObj* e = errors->First(); e; e = errors->Next()) {
    out.push_back({e->Code(), e->IsFatal(), e->Keyword() ? e->Keyword() : ""});
  }
  return out;
}

// The errors other than the three "empty model" ones, which small fixtures
// often cause on purpose.
inline std::vector<ErrorRec> ParseErrors(QDXPPD& doc) {
  std::vector<ErrorRec> out;
  for (const ErrorRec& e : Errors(doc)) {
    if (e.code != 25 && e.code != 26 && e.code != 27) out.push_back(e);
  }
  return out;
}

// Whether the parse made a control of that keyword, wherever it sits.
inline bool HasControl(QDXPPD& doc, const char* keyword) {
  StDisplayOptions all(kDisplayAll);
  CNTL_TYPE type = kNoControlType;
  return doc.GetControls() && doc.GetControls()->Find(keyword, type, true) != nullptr;
}

inline CFURLRef FileURL(const std::string& path) {
  return CFURLCreateFromFileSystemRepresentation(
      nullptr, reinterpret_cast<const UInt8*>(path.c_str()), static_cast<CFIndex>(path.size()),
      false);
}

class ParserTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const std::string& p : mFiles) std::remove(p.c_str());
  }

  // File names stay short: a file specification holds at most 63 bytes.
  std::string WriteFile(const std::string& text) {
    static int counter = 0;
    std::string path = ::testing::TempDir() + "qdxp" + std::to_string(getpid()) + "_" +
                       std::to_string(counter++) + ".ppd";
    std::ofstream(path, std::ios::binary) << text;
    mFiles.push_back(path);
    return path;
  }

  std::unique_ptr<QDXPPD> ParsePath(const std::string& path, _PARSE_OPTIONS_ options = 3) {
    CFURLRef url = FileURL(path);
    auto doc = std::make_unique<QDXPPD>(url, options, nullptr);
    if (url) CFRelease(url);
    return doc;
  }

  std::unique_ptr<QDXPPD> Parse(const std::string& text, _PARSE_OPTIONS_ options = 3) {
    return ParsePath(WriteFile(text), options);
  }

  static std::string Sample(const char* name) {
    return std::string(QDX_SOURCE_DIR) + "/samples/ppd/" + name;
  }

  std::vector<std::string> mFiles;
};

// The header and a page with one scroll pane holding the roll-down "RD".
inline const char* kHead =
    "*PPD-Adobe: \"4.3\"\n"
    "*%QDXPropPage Page/Page: \"True\"\n"
    "*%QDXGroupName Pane/Pane: \"True\"\n"
    "*%QDXGroupName RD/Roll: \"True\"\n"
    "*%QDXParent Pane/Page: \"True|Scrollpane\"\n"
    "*%QDXParent RD/Pane: \"True|Rolldown\"\n";

// A Boolean block in the roll-down "RD".
inline std::string BooleanBlock(const std::string& key, const std::string& extra = "") {
  std::string k = "*" + key;
  return "*%QDXFlags " + k + ": \"Setup\"\n" + "*%QDXGroup " + k + ": RD\n" + "*OpenUI " + k +
         "/" + key + ": Boolean\n" + "*Default" + key + ": False\n" + extra + k +
         " True/On: \"on\"\n" + k + " False/Off: \"off\"\n" + "*CloseUI: " + k + "\n";
}

}  // namespace parser_test

// The supported-printer check over the first bytes of a PPD file.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "FileMac.h"
#include "Files.h"
#include "ModelTestSupport.h"
#include "PPDX.h"
#include "PlatformFaults.h"

namespace {

CFURLRef URLFor(const std::string& path) {
  ScopedCFString s(path.c_str());
  return CFURLCreateWithFileSystemPath(nullptr, s, kCFURLPOSIXPathStyle, false);
}

CFURLRef FixtureURL(const char* name) { return URLFor(std::string(QDX_TEST_DIR) + "/fixtures/" + name); }

CFArrayRef MakeNames(std::initializer_list<const char*> names) {
  std::vector<CFTypeRef> values;
  for (const char* n : names) values.push_back(CFStringCreateWithCString(nullptr, n, kCFStringEncodingUTF8));
  CFArrayRef array = CFArrayCreate(nullptr, values.data(), CFIndex(values.size()), &kCFTypeArrayCallBacks);
  for (CFTypeRef v : values) CFRelease(v);
  return array;
}

bool Check(const char* fixture, std::initializer_list<const char*> names) {
  CFURLRef url = FixtureURL(fixture);
  CFArrayRef list = MakeNames(names);
  bool result = PPDX::ValidateFileName(url, list);
  CFRelease(list);
  CFRelease(url);
  return result;
}

class TestDocument : public PPDX {
 public:
  using PPDX::PPDX;
  void Parse() override {}
};

}  // namespace

TEST(SupportedPrinterTest, NamesAgainstTheValue) {
  const struct {
    const char* fixture;
    std::initializer_list<const char*> names;
    bool supported;
  } cases[] = {
      {"pcname_plain.ppd", {"QDXC1.PPD"}, true},
      {"pcname_plain.ppd", {"\"QDXC1.PPD\""}, true},  // with its quotation marks
      {"pcname_plain.ppd", {"QDX"}, true},            // the leading part of the value
      {"pcname_plain.ppd", {"qdxc1.ppd"}, false},     // byte-exact
      {"pcname_plain.ppd", {"Other.PPD", "QDXC1.PPD"}, true},
      {"pcname_plain.ppd", {}, false},                // an empty list supports nothing
      {"pcname_plain.ppd", {""}, false},              // nor does an empty name
      {"pcname_blanks.ppd", {"QDXC2.PPD"}, true},     // spaces and tabs before the value
      {"pcname_window.ppd", {"ABCDEFGH"}, true},
      {"pcname_window.ppd", {"Z01234"}, true},         // ends on the window's last byte
      {"pcname_window.ppd", {"Z012345"}, false},       // one byte past it
      {"pcname_window.ppd", {"QDX.PPD"}, false},       // only beyond the 32 bytes
      {"pcname_missing.ppd", {"QDXC1.PPD"}, false},    // keyword spelt another way
      {"pcname_beyond_4096.ppd", {"QDXC1.PPD"}, false},
      {"pcname_at_4096.ppd", {"QDXC1"}, true},         // inside the first 4096 bytes
      {"pcname_at_4096.ppd", {"QDXC1.PPD"}, false},    // runs past them
  };
  for (const auto& c : cases) EXPECT_EQ(Check(c.fixture, c.names), c.supported) << c.fixture << " " << (c.names.size() ? *c.names.begin() : "(none)");
}

TEST(SupportedPrinterTest, NoListMeansNoRestriction) {
  CFURLRef missing = URLFor("/nonexistent/dir/none.ppd");
  EXPECT_TRUE(PPDX::ValidateFileName(missing, nullptr));
  CFArrayRef names = MakeNames({"QDXC1.PPD"});
  EXPECT_FALSE(PPDX::ValidateFileName(missing, names));  // the file cannot be opened
  CFRelease(names);
  CFRelease(missing);
}

TEST(SupportedPrinterTest, AFileThatCannotBeReadIsUnsupported) {
  for (const char* point : {"FSpOpenDF", "FSRead"}) {
    PlatformFaults::Scoped fail(point);
    EXPECT_FALSE(Check("pcname_plain.ppd", {"QDXC1.PPD"})) << point;
  }
}

TEST(SupportedPrinterTest, ListEntriesThatAreNotNamesAreSkipped) {
  CFURLRef url = FixtureURL("pcname_plain.ppd");
  int n = 7;
  CFNumberRef number = CFNumberCreate(nullptr, kCFNumberIntType, &n);
  ScopedCFString name("QDXC1.PPD");
  CFTypeRef values[] = {number, (CFStringRef)name};
  CFArrayRef list = CFArrayCreate(nullptr, values, 2, &kCFTypeArrayCallBacks);
  EXPECT_TRUE(PPDX::ValidateFileName(url, list));
  CFRelease(list);
  CFRelease(number);
  CFRelease(url);
}

TEST(SupportedPrinterTest, TheCallersFileIsReadAndLeftToThem) {
  CFURLRef url = FixtureURL("pcname_blanks.ppd");
  CFArrayRef names = MakeNames({"QDXC2.PPD"});
  PPDFile file(url);
  EXPECT_TRUE(PPDX::ValidateFileName(nullptr, names, &file));
  EXPECT_FALSE(file.dataForkOpen());
  EXPECT_TRUE(PPDX::ValidateFileName(nullptr, names, &file));  // and again: read from the start
  CFRelease(names);
  CFRelease(url);
}

TEST(SupportedPrinterTest, ADocumentKeepsTheResult) {
  CFArrayRef names = MakeNames({"QDXC1.PPD"});
  CFURLRef yes = FixtureURL("pcname_plain.ppd");
  CFURLRef no = FixtureURL("pcname_blanks.ppd");
  TestDocument supported(yes, names);
  TestDocument refused(no, names);
  TestDocument unrestricted(no, nullptr);
  EXPECT_TRUE(supported.IsValidPrinterName());
  EXPECT_FALSE(refused.IsValidPrinterName());
  EXPECT_TRUE(unrestricted.IsValidPrinterName());
  CFRelease(no);
  CFRelease(yes);
  CFRelease(names);
}

TEST(SupportedPrinterTest, ADocumentFromAFileSpecification) {
  CFArrayRef names = MakeNames({"QDXC1.PPD"});
  FSSpec spec;
  std::string path = std::string(QDX_TEST_DIR) + "/fixtures/pcname_plain.ppd";
  ASSERT_EQ(FSMakeFSSpecFromPath(path.c_str(), &spec), noErr);
  TestDocument doc(spec, names);
  EXPECT_TRUE(doc.IsValidPrinterName());
  EXPECT_NE(doc.GetErrors(), nullptr);

  // A damaged length byte is never read past the name's 63 bytes: the name
  // is then those 63 bytes, which name no file.
  spec.name[0] = 200;
  for (int i = 17; i < 64; ++i) spec.name[i] = 'x';  // after "pcname_plain.ppd"
  TestDocument damaged(spec, names);
  EXPECT_FALSE(damaged.IsValidPrinterName());
  CFRelease(names);
}

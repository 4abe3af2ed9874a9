// Bundle identity, bundle lookups and the strings tables.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "PDEBundle.h"
#include "PDEFixture.h"
#include "QuickDraw.h"
#include "ResourceFiles.h"
#include "ScriptedInput.h"

using namespace pdetest;

namespace {

// Checks the plug-in's identity strings, the CFBundle lookups by path and by identifier, and the
// reading of .strings tables. Most tests share one fixture bundle, which FixtureBundle() has to
// register before a lookup by identifier can find it. PDEBundle and the My... functions each keep
// a bundle between calls, so their results depend on what was called before. The last test builds
// a damaged plug-in folder under /tmp and removes it at its end.
const char* kID = "com.vantrel.print.pde.7D1E4A22-3C90-4B6F-A15E-2F8C6B0D9E41.HMse";

TEST(BundleIdentity, ValuesOfThePlugIn) {
  unsigned long creator = 0;
  GetCreatorID(creator);
  EXPECT_EQ(creator, FourCC("QDX1"));
  EXPECT_EQ(Text(GetBundleID()), kID);

  CFStringRef nib = CreateNIBFileName();
  EXPECT_EQ(Text(nib), "Huemaster");
  CFRelease(nib);
  CFStringRef key = CreatePostscriptDataFileKey();
  EXPECT_EQ(Text(key), std::string("QDX.PSData.") + kID);
  CFRelease(key);
  // A null suffix gives the bare identifier; otherwise the suffix is appended to it. Each
  // Create... result is released here, while the GetBundleID() string is only borrowed.
  CFMutableStringRef bare = CreateClientIdentifier(nullptr);
  EXPECT_EQ(Text(bare), kID);
  CFRelease(bare);
  CFMutableStringRef mode = CreateClientIdentifier(CFSTR(".ColorMode"));
  EXPECT_EQ(Text(mode), std::string(kID) + ".ColorMode");
  CFRelease(mode);

  // Without this stop two nulls would compare equal below and the test would pass with no bundle
  // registered.
  ASSERT_NE(FixtureBundle(), nullptr);
  EXPECT_EQ(GetBundleRef(), FixtureBundle());
}

TEST(CFBundle, RegisteredByPathFoundByIdentifier) {
  CFBundleRef bundle = FixtureBundle();
  ASSERT_NE(bundle, nullptr);
  EXPECT_EQ(CFBundleGetBundleWithIdentifier(CFSTR("com.vantrel.print.pde.7D1E4A22-3C90-4B6F-A15E-2F8C6B0D9E41.HMse")),
            bundle);
  EXPECT_EQ(CFBundleGetBundleWithIdentifier(CFSTR("com.vantrel.print.pde.none")), nullptr);
  EXPECT_EQ(Text(CFBundleGetIdentifier(bundle)), kID);
  EXPECT_EQ(Text(static_cast<CFStringRef>(CFBundleGetValueForInfoDictionaryKey(bundle, CFSTR("CFBundleName")))),
            "Huemaster");

  // Takes over the URL: both it and the copied path are released, so the result of a Copy... call
  // can be passed straight in. A null URL comes out as "<null>" and shows up as an ordinary
  // mismatch.
  auto pathOf = [](CFURLRef url) {
    CFStringRef path = url ? CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle) : nullptr;
    std::string text = Text(path);
    if (path) CFRelease(path);
    if (url) CFRelease(url);
    return text;
  };
  std::string root = FixtureBundlePath();
  EXPECT_EQ(pathOf(CFBundleCopyBundleURL(bundle)), root);
  EXPECT_EQ(pathOf(CFBundleCopyExecutableURL(bundle)), root + "/Contents/MacOS/Huemaster");
  EXPECT_EQ(pathOf(CFBundleCopyResourceURL(bundle, CFSTR("Huemaster"), CFSTR("nib"), nullptr)),
            root + "/Contents/Resources/Huemaster.nib");
  // The caller names no language folder; the lookup finds the file inside English.lproj by itself.
  EXPECT_EQ(pathOf(CFBundleCopyResourceURL(bundle, CFSTR("Dialogs"), CFSTR("strings"), nullptr)),
            root + "/Contents/Resources/English.lproj/Dialogs.strings");
  EXPECT_EQ(CFBundleCopyResourceURL(bundle, CFSTR("Missing"), CFSTR("png"), nullptr), nullptr);
  // Seen from English.lproj, "../../Info.plist" would climb to Contents/Info.plist, so a lookup
  // that merely joined paths would answer here.
  EXPECT_EQ(CFBundleCopyResourceURL(bundle, CFSTR("../../Info"), CFSTR("plist"), nullptr), nullptr);

  // The directory check has to come before pathOf, which releases the URL.
  CFURLRef contents = CreatePDEContentsURL(GetBundleID());
  EXPECT_TRUE(contents && CFURLHasDirectoryPath(contents));
  EXPECT_EQ(pathOf(contents), root + "/Contents");
  EXPECT_EQ(CreatePDEContentsURL(CFSTR("com.vantrel.print.pde.none")), nullptr);

  // Registering the same folder again gives the same bundle; a missing folder none.
  CFURLRef url = PathURL(root + "/", true);
  // The pointer is the same as before, but CFBundleCreate still hands out a reference of its own,
  // which is released below. The trailing slash in the URL must not make it a different folder.
  CFBundleRef again = CFBundleCreate(kCFAllocatorDefault, url);
  EXPECT_EQ(again, bundle);
  if (again) CFRelease(again);
  CFRelease(url);
  CFURLRef missing = PathURL("/no/such/bundle.plugin", true);
  EXPECT_EQ(CFBundleCreate(kCFAllocatorDefault, missing), nullptr);
  CFRelease(missing);
}

TEST(CFBundle, StringsTablesInTheUsualForm) {
  CFBundleRef bundle = FixtureBundle();
  ASSERT_NE(bundle, nullptr);
  // A null table stands for the bundle's default table. Keys and expected values are UTF-8, as
  // Text() converts back to it.
  struct Case {
    const char* key;
    const char* table;
    const char* expected;
  } cases[] = {
      {"PDE Panel Title", nullptr, "Colour"},
      {"TWO_WAY_TITLE", nullptr, "Two-way \"communication\""},
      {"Settings", nullptr, "Settings\u2026"},  // bare-word key, \u escape
      {"Print Mode", nullptr, "Print\tMode"},
      {"Caf\u00e9", nullptr, "Caf\u00e9"},
      {"Not There", nullptr, "Not There"},  // a missing key answers itself
      {"Cancel", "Dialogs", "Abbrechen"},   // UTF-16 with a byte-order mark
      {"Alert OK", "BidiStrings", "OK"},    // entries before a fault are kept
      {"Unterminated", "BidiStrings", "Unterminated"},
      {"Cancel", "NoSuchTable", "Cancel"},
      {"Cancel", "../English.lproj/Dialogs", "Cancel"},  // a table is a name, not a path
  };
  for (const Case& c : cases) {
    CFStringRef key = CFStringCreateWithCString(kCFAllocatorDefault, c.key, kCFStringEncodingUTF8);
    CFStringRef table = c.table ? CFStringCreateWithCString(kCFAllocatorDefault, c.table, kCFStringEncodingUTF8) : nullptr;
    // In CoreFoundation this macro passes the key as the default value too and drops the comment
    // argument, which is why a missing key answers itself.
    CFStringRef value = CFCopyLocalizedStringFromTableInBundle(key, table, bundle, "");
    EXPECT_EQ(Text(value), c.expected) << c.key << " in " << (c.table ? c.table : "default");
    if (value) CFRelease(value);
    if (table) CFRelease(table);
    CFRelease(key);
  }
  // With a default value of its own, a missing key answers that value and not the key.
  CFStringRef fallback = CFBundleCopyLocalizedString(bundle, CFSTR("Nope"), CFSTR("Default"), nullptr);
  EXPECT_EQ(Text(fallback), "Default");
  CFRelease(fallback);
  EXPECT_EQ(CFBundleCopyLocalizedString(nullptr, CFSTR("Nope"), nullptr, nullptr), nullptr);
}

TEST(PDEBundle, LocalizedStringsFromTheRecordedOrGivenBundle) {
  CFBundleRef bundle = FixtureBundle();
  ASSERT_NE(bundle, nullptr);
  // Nothing recorded yet in this process: no bundle, no string.
  if (!PDEBundle::isInitialized()) {
    // The recorded bundle lasts as long as the process, so this holds only until the first
    // InitBundle; a repeated run skips it.
    EXPECT_EQ(PDEBundle::GetLocalizedCFString(CFSTR("PDE Panel Title")), nullptr);
  }
  PDEBundle::InitBundle(bundle);
  EXPECT_TRUE(PDEBundle::isInitialized());
  EXPECT_EQ(PDEBundle::GetBundle(), bundle);

  CFStringRef title = PDEBundle::GetLocalizedCFString(CFSTR("PDE Panel Title"));
  EXPECT_EQ(Text(title), "Colour");
  CFRelease(title);
  CFStringRef missing = PDEBundle::GetLocalizedCFStringFromFile(CFSTR("Absent"), CFSTR("Dialogs"), bundle);
  EXPECT_EQ(Text(missing), "Absent");
  CFRelease(missing);

  char buffer[32];
  // The returned length leaves out the terminating zero: nine digits give 9, though ten bytes are
  // written.
  EXPECT_EQ(PDEBundle::GetLocalizedString(CFSTR("Exact"), buffer, sizeof buffer), 9u);
  EXPECT_STREQ(buffer, "123456789");
  // The text is converted to the application encoding (Mac Roman: one byte for the ellipsis).
  EXPECT_EQ(PDEBundle::GetLocalizedString(CFSTR("Settings"), buffer, sizeof buffer), 9u);
  // The eight letters of "Settings" fill indexes 0 to 7, which puts the ellipsis at 8. The cast is
  // needed because a signed char would hold 0xC9 as a negative number.
  EXPECT_EQ(static_cast<unsigned char>(buffer[8]), 0xC9);

  ScriptedInput::ResetBeepCount();
  EXPECT_EQ(PDEBundle::GetLocalizedString(CFSTR("Exact"), buffer, 9), 0u);  // one byte short of the zero
  // A failed conversion empties the buffer, so the text of the call before does not linger in it.
  EXPECT_EQ(buffer[0], '\0');
  EXPECT_EQ(ScriptedInput::BeepCount(), 2);  // the conversion's beep and one more
}

TEST(PDEBundle, ConvertCFStringNeedsRoomForTheZero) {
  char buffer[8];
  ScriptedInput::ResetBeepCount();
  // Seven characters and the zero fill the eight bytes exactly; the eight characters tried next
  // would need nine.
  EXPECT_TRUE(PDEBundle::ConvertCFString(CFSTR("1234567"), buffer, 8, kCFStringEncodingMacRoman));
  EXPECT_STREQ(buffer, "1234567");
  EXPECT_EQ(ScriptedInput::BeepCount(), 0);
  EXPECT_FALSE(PDEBundle::ConvertCFString(CFSTR("12345678"), buffer, 8, kCFStringEncodingMacRoman));
  EXPECT_EQ(buffer[0], '\0');
  EXPECT_EQ(ScriptedInput::BeepCount(), 1);
  EXPECT_FALSE(PDEBundle::ConvertCFString(nullptr, buffer, 8, kCFStringEncodingMacRoman));
}

TEST(PDEUtilities, KeptBundleIgnoresLaterIdentifiers) {
  CFBundleRef bundle = FixtureBundle();
  ASSERT_NE(bundle, nullptr);
  // Drops a bundle that may still be kept; otherwise the next call would return it and not fail.
  MyFreeBundle(nullptr);
  EXPECT_EQ(MyGetBundle(CFSTR("com.vantrel.print.pde.none")), nullptr);  // failed lookups keep trying
  EXPECT_EQ(MyGetBundle(GetBundleID()), bundle);
  EXPECT_EQ(MyGetBundle(CFSTR("com.vantrel.print.pde.none")), bundle);
  EXPECT_EQ(MyGetCustomTitle(true, GetBundleID()) != nullptr, true);  // the key itself, table absent
  // Title and bundle are both given up, so the test leaves nothing kept for later ones.
  EXPECT_EQ(MyFreeTitle(GetBundleID()), nullptr);
  EXPECT_EQ(MyFreeBundle(GetBundleID()), nullptr);
  EXPECT_EQ(MyGetTitle(), nullptr);
}

TEST(PDEUtilities, SaveRestoreResFilePutsTheCurrentFileBack) {
  CFBundleRef bundle = FixtureBundle();
  ResFileRefNum before = CurResFile();
  // Declared outside the block because the map is closed only after the guard has gone.
  ResFileRefNum map = -1;
  {
    SaveRestoreResFile guard;
    // Opening the map makes it the current resource file, which is the change the guard has to
    // undo.
    map = CFBundleOpenBundleResourceMap(bundle);
    EXPECT_EQ(CurResFile(), map);
  }
  EXPECT_EQ(CurResFile(), before);
  // Closed after the check above, so that the return to the earlier file is the guard's work and
  // not an effect of closing.
  CFBundleCloseBundleResourceMap(bundle, map);
}

}  // namespace

namespace {

// Tables written by hand or damaged: every lookup answers a string, none reads
// past the text.
TEST(CFBundle, DamagedStringsTablesNeverCrashALookup) {
  // An array and not a pointer to a literal, since mkdtemp writes the final name over the X's.
  char folder[] = "/tmp/qdxbundle.XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  std::string root = std::string(folder) + "/Damaged.plugin";
  std::filesystem::create_directories(root + "/Contents/Resources/English.lproj");
  std::ofstream(root + "/Contents/Info.plist") << "not a property list";
  // The strings built with a length keep bytes that a plain literal would lose at the first zero.
  // The three-byte one leaves half a UTF-16 unit after its byte-order mark.
  const std::string tables[] = {
      "\"a\" = \"b\"",              // no semicolon
      "\"a\" = ",                   // value missing
      "/* open comment \"a\" = \"b\";",
      "\"a\" = \"\\U\";",           // escape without digits
      "\"a\" = \"\\",               // backslash at the end
      std::string("\xff\xfe", 2),   // byte-order mark alone
      std::string("\xfe\xff\x00", 3),
      "\"a\" = \"b\"; = = ;;",
      std::string(4096, '"'),
  };
  // The fixed seed gives the same noise on every run, so a failure can be repeated.
  std::mt19937 random(7);
  int n = 0;
  std::vector<std::string> names;
  for (const std::string& text : tables) {
    names.push_back(std::string("T").append(std::to_string(n++)));
    // The temporary stream closes at the end of the statement, so the whole file is written before
    // a lookup reads it.
    std::ofstream(root + "/Contents/Resources/English.lproj/" + names.back() + ".strings", std::ios::binary) << text;
  }
  for (int i = 0; i < 20; ++i) {
    std::string noise(size_t(random() % 300), '\0');
    // Thirteen characters are spelled out, and index 13 is the literal's own terminating zero, so
    // zero bytes turn up in the noise as well.
    for (char& c : noise) c = "\"=;/*\\Uu0aZ \n"[random() % 14];
    names.push_back(std::string("R").append(std::to_string(i)));
    std::ofstream(root + "/Contents/Resources/English.lproj/" + names.back() + ".strings", std::ios::binary) << noise;
  }
  CFURLRef url = PathURL(root, true);
  CFBundleRef bundle = CFBundleCreate(kCFAllocatorDefault, url);
  CFRelease(url);
  ASSERT_NE(bundle, nullptr);
  EXPECT_EQ(CFBundleGetIdentifier(bundle), nullptr);  // an unreadable Info.plist gives an empty dictionary
  EXPECT_EQ(CFBundleCopyExecutableURL(bundle), nullptr);
  for (const std::string& name : names) {
    CFStringRef table = CFStringCreateWithCString(kCFAllocatorDefault, name.c_str(), kCFStringEncodingUTF8);
    // Neither a default value nor a readable table is given, and the answer still has to be a
    // string.
    CFStringRef value = CFBundleCopyLocalizedString(bundle, CFSTR("a"), nullptr, table);
    ASSERT_NE(value, nullptr) << name;
    CFRelease(value);
    CFRelease(table);
  }
  CFRelease(bundle);
  std::filesystem::remove_all(folder);
}

}  // namespace

/*
 * Runs the CFURL and CFUUID calls against known answers, comparing results mostly as plain C++
 * strings. Two helpers turn a URL or a CFString into std::string and give an empty one on failure,
 * so a failed call shows up as a mismatch. The URL tests build paths and take them apart, then
 * write and read real files in a fresh directory under /tmp. The UUID test goes from object to
 * text and bytes and back again. What Create and Copy calls return is owned by the test and
 * released there; results of Get calls are borrowed and left alone.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <set>
#include <string>

#include "CoreFoundation.h"

namespace {

// The true flag resolves a relative URL against its base, which is why the relative case below
// yields an absolute path. A path that does not fit in the buffer comes back empty.
std::string Path(CFURLRef url) {
  char buffer[1024];
  return CFURLGetFileSystemRepresentation(url, true, reinterpret_cast<UInt8*>(buffer), sizeof buffer) ? buffer : "";
}

// A null string is accepted and gives an empty result, the same as one that fails to convert or
// does not fit.
std::string UTF8(CFStringRef s) {
  char buffer[1024];
  return s && CFStringGetCString(s, buffer, sizeof buffer, kCFStringEncodingUTF8) ? buffer : "";
}

}  // namespace

TEST(CFURL, FileURLsFromPathsAndComponents) {
  CFURLRef folder =
      CFURLCreateWithFileSystemPath(nullptr, CFSTR("/Library/Printers/PPDs/"), kCFURLPOSIXPathStyle, true);
  ASSERT_TRUE(folder);
  // The file system form drops the trailing slash, yet the URL still knows it names a directory.
  EXPECT_EQ(Path(folder), "/Library/Printers/PPDs");
  EXPECT_TRUE(CFURLHasDirectoryPath(folder));
  CFURLRef file = CFURLCreateCopyAppendingPathComponent(nullptr, folder, CFSTR("My Printer.ppd"), false);
  EXPECT_EQ(Path(file), "/Library/Printers/PPDs/My Printer.ppd");
  // The space is escaped only in the URL text; the path above keeps it as a plain space.
  EXPECT_EQ(UTF8(CFURLGetString(file)), "file:///Library/Printers/PPDs/My%20Printer.ppd");
  CFStringRef scheme = CFURLCopyScheme(file);
  CFStringRef last = CFURLCopyLastPathComponent(file);
  CFStringRef ext = CFURLCopyPathExtension(file);
  EXPECT_EQ(UTF8(scheme), "file");
  EXPECT_EQ(UTF8(last), "My Printer.ppd");
  EXPECT_EQ(UTF8(ext), "ppd");
  // Going through text must lose nothing: a URL parsed from the string equals the one built from
  // components.
  CFURLRef parsed = CFURLCreateWithString(nullptr, CFURLGetString(file), nullptr);
  EXPECT_TRUE(CFEqual(parsed, file));
  CFURLRef up = CFURLCreateCopyDeletingLastPathComponent(nullptr, file);
  EXPECT_TRUE(CFEqual(up, folder));

  // A relative path is taken from the working directory.
  CFURLRef relative = CFURLCreateWithFileSystemPath(nullptr, CFSTR("a/../b"), kCFURLPOSIXPathStyle, false);
  char cwd[1024];
  ASSERT_TRUE(getcwd(cwd, sizeof cwd));
  // With /work as the working directory, a/../b becomes /work/b. The test never creates a, so the
  // answer must not depend on it existing.
  EXPECT_EQ(Path(relative), std::string(cwd) + "/b");
  // A buffer too short for the path fails.
  UInt8 tiny[4];
  EXPECT_FALSE(CFURLGetFileSystemRepresentation(file, true, tiny, sizeof tiny));
  EXPECT_EQ(CFURLCreateWithFileSystemPath(nullptr, CFSTR(""), kCFURLPOSIXPathStyle, false), nullptr);

  // The casts give the list one element type, since the references have different pointer types.
  for (CFTypeRef o : {static_cast<CFTypeRef>(folder), static_cast<CFTypeRef>(file), static_cast<CFTypeRef>(scheme),
                      static_cast<CFTypeRef>(last), static_cast<CFTypeRef>(ext), static_cast<CFTypeRef>(parsed),
                      static_cast<CFTypeRef>(up), static_cast<CFTypeRef>(relative)})
    CFRelease(o);
}

TEST(CFURL, ResourcesAreWrittenAndReadWholeWithErrorCodes) {
  // mkdtemp writes the chosen name over the X characters, so this has to be a writable array.
  char dir[] = "/tmp/cfurlXXXXXX";
  ASSERT_TRUE(mkdtemp(dir));
  std::string path = std::string(dir) + "/list.plist";
  CFStringRef p = CFStringCreateWithCString(nullptr, path.c_str(), kCFStringEncodingUTF8);
  CFURLRef url = CFURLCreateWithFileSystemPath(nullptr, p, kCFURLPOSIXPathStyle, false);
  // A non-null marker, never dereferenced, shows that a failed read sets the output to null
  // instead of leaving it untouched.
  CFDataRef missing = reinterpret_cast<CFDataRef>(1);
  SInt32 code = 0;
  EXPECT_FALSE(CFURLCreateDataAndPropertiesFromResource(nullptr, url, &missing, nullptr, nullptr, &code));
  EXPECT_EQ(missing, nullptr);
  EXPECT_EQ(code, kCFURLResourceNotFoundError);

  // Long enough that a reader stopping after one small buffer would return too little; CFEqual
  // then compares length and bytes.
  std::string content(100000, 'q');
  CFDataRef data = CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(content.data()), CFIndex(content.size()));
  EXPECT_TRUE(CFURLWriteDataAndPropertiesToResource(url, data, nullptr, &code));
  CFDataRef read = nullptr;
  ASSERT_TRUE(CFURLCreateDataAndPropertiesFromResource(nullptr, url, &read, nullptr, nullptr, &code));
  EXPECT_TRUE(CFEqual(read, data));

  CFURLRef nowhere = CFURLCreateWithFileSystemPath(nullptr, CFSTR("/nonexistent-dir/x"), kCFURLPOSIXPathStyle, false);
  EXPECT_FALSE(CFURLWriteDataAndPropertiesToResource(nowhere, data, nullptr, &code));
  EXPECT_EQ(code, kCFURLResourceNotFoundError);

  // A FIFO where a file is expected is refused at once, not waited on.
  unlink(path.c_str());
  ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
  // With no writer, a read that waited on the FIFO would hang. The alarm signal ends the process
  // after 20 seconds instead, and alarm(0) cancels it for the tests that follow.
  alarm(20);
  CFDataRef fromFifo = reinterpret_cast<CFDataRef>(1);
  EXPECT_FALSE(CFURLCreateDataAndPropertiesFromResource(nullptr, url, &fromFifo, nullptr, nullptr, &code));
  alarm(0);
  EXPECT_EQ(fromFifo, nullptr);
  EXPECT_EQ(code, kCFURLResourceAccessViolationError);

  // rmdir removes only an empty directory, so the FIFO has to go first.
  unlink(path.c_str());
  rmdir(dir);
  for (CFTypeRef o : {static_cast<CFTypeRef>(p), static_cast<CFTypeRef>(url), static_cast<CFTypeRef>(data),
                      static_cast<CFTypeRef>(read), static_cast<CFTypeRef>(nowhere)})
    CFRelease(o);
}

TEST(CFUUID, StringsAreUpperCase8_4_4_4_12AndParseBack) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    CFUUIDRef u = CFUUIDCreate(nullptr);
    ASSERT_TRUE(u);
    CFStringRef s = CFUUIDCreateString(nullptr, u);
    std::string text = UTF8(s);
    ASSERT_EQ(text.size(), 36u);
    for (size_t k = 0; k < text.size(); ++k) {
      // The groups put the dashes at 8, 8+1+4 = 13, 18 and 23; 32 digits and 4 dashes make the 36
      // characters.
      if (k == 8 || k == 13 || k == 18 || k == 23)
        EXPECT_EQ(text[k], '-');
      else
        EXPECT_TRUE(isdigit(UInt8(text[k])) || (text[k] >= 'A' && text[k] <= 'F')) << text;
    }
    EXPECT_EQ(text[14], '4');  // random version
    seen.insert(text);
    CFUUIDRef back = CFUUIDCreateFromString(nullptr, s);
    EXPECT_TRUE(CFEqual(back, u));
    CFRelease(back);
    CFRelease(s);
    CFRelease(u);
  }
  // The set drops duplicates, so 50 entries means no two UUIDs were alike.
  EXPECT_EQ(seen.size(), 50u);

  // The interface ID of the dialog extension, as the factory compares it.
  CFUUIDRef constant = CFUUIDGetConstantUUIDWithBytes(nullptr, 0xA9, 0x96, 0xFD, 0x7E, 0xB7, 0x38, 0x11, 0xD3, 0x85,
                                                      0x19, 0x00, 0x50, 0xE4, 0x60, 0x32, 0x77);
  // This compares pointers, not contents: the same bytes must give the same shared object, which
  // the test does not release.
  EXPECT_EQ(constant, CFUUIDGetConstantUUIDWithBytes(nullptr, 0xA9, 0x96, 0xFD, 0x7E, 0xB7, 0x38, 0x11, 0xD3, 0x85,
                                                     0x19, 0x00, 0x50, 0xE4, 0x60, 0x32, 0x77));
  CFUUIDRef lower = CFUUIDCreateFromString(nullptr, CFSTR("a996fd7e-b738-11d3-8519-0050e4603277"));
  EXPECT_TRUE(CFEqual(lower, constant));
  CFStringRef s = CFUUIDCreateString(nullptr, lower);
  EXPECT_EQ(UTF8(s), "A996FD7E-B738-11D3-8519-0050E4603277");
  CFUUIDBytes bytes = CFUUIDGetUUIDBytes(lower);
  CFUUIDRef fromBytes = CFUUIDCreateFromUUIDBytes(nullptr, bytes);
  EXPECT_TRUE(CFEqual(fromBytes, constant));
  // Among these are a last group one digit short, an underscore for the first dash and a G that is
  // no hex digit. Refusal returns null, so there is nothing to release.
  for (const char* bad : {"A996FD7E-B738-11D3-8519-0050E460327", "A996FD7E_B738-11D3-8519-0050E4603277",
                          "G996FD7E-B738-11D3-8519-0050E4603277", ""}) {
    CFStringRef t = CFStringCreateWithCString(nullptr, bad, kCFStringEncodingUTF8);
    EXPECT_EQ(CFUUIDCreateFromString(nullptr, t), nullptr) << bad;
    CFRelease(t);
  }
  CFRelease(lower);
  CFRelease(s);
  CFRelease(fromBytes);
}

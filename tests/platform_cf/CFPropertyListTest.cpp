/*
 * Writes property lists as XML and binary, reads them back and compares the results with the
 * originals by value. A nested sample feeds the round trip, while small literal texts drive the
 * mutability and damage cases. Refusals are checked on both sides: unreadable bytes must give null
 * with an error object, and objects that are no valid list must give null when written. Creation
 * calls hand over references, which the tests release.
 */
#include <gtest/gtest.h>

#include <string>

#include "CoreFoundation.h"
#include "PlatformFaults.h"

namespace {

// The length comes from the string object, so zero bytes inside it are kept. The caller owns the
// result.
CFDataRef DataOf(const std::string& s) {
  return CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(s.data()), CFIndex(s.size()));
}

std::string TextOf(CFDataRef d) {
  return std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(d)), size_t(CFDataGetLength(d)));
}

// A nested list like the ones tickets and the injection file carry.
CFDictionaryRef MakeNested() {
  CFMutableDictionaryRef root =
      CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  CFMutableArrayRef entries = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
  // The values are picked to strain the writers: a negative integer, a real number, bytes that
  // include 0 and 0xFF, and text with accents and with markup characters that XML must escape.
  SInt32 site = -9;
  double gamma = 2.2;
  CFNumberRef n = CFNumberCreate(nullptr, kCFNumberSInt32Type, &site);
  CFNumberRef g = CFNumberCreate(nullptr, kCFNumberDoubleType, &gamma);
  const UInt8 bytes[] = {0, 1, 2, 0xFF};
  CFDataRef blob = CFDataCreate(nullptr, bytes, 4);
  CFStringRef text = CFStringCreateWithCString(nullptr, "caf\xC3\xA9 <&> \xE2\x82\xAC", kCFStringEncodingUTF8);
  CFArrayAppendValue(entries, n);
  CFArrayAppendValue(entries, text);
  CFMutableDictionaryRef inner =
      CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  CFDictionarySetValue(inner, CFSTR("blob"), blob);
  CFDictionarySetValue(inner, CFSTR("on"), kCFBooleanTrue);
  CFArrayAppendValue(entries, inner);
  // The keys go in as zeta, entries, alpha, which is not sorted order, so the key order check on
  // the XML means something.
  CFDictionarySetValue(root, CFSTR("zeta"), g);
  CFDictionarySetValue(root, CFSTR("entries"), entries);
  CFDictionarySetValue(root, CFSTR("alpha"), kCFBooleanFalse);
  // The containers have retained what they hold, so dropping the creation references leaves the
  // root as owner of the whole tree. Releasing the root then frees all of it.
  for (CFTypeRef o : {static_cast<CFTypeRef>(entries), static_cast<CFTypeRef>(n), static_cast<CFTypeRef>(g),
                      static_cast<CFTypeRef>(blob), static_cast<CFTypeRef>(text), static_cast<CFTypeRef>(inner)})
    CFRelease(o);
  return root;
}

}  // namespace

TEST(CFPropertyList, NestedContainersRoundTripInXMLAndBinary) {
  CFDictionaryRef original = MakeNested();
  CFDataRef xml = CFPropertyListCreateXMLData(nullptr, original);
  ASSERT_TRUE(xml);
  std::string text = TextOf(xml);
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test. The binary header is checked the same way.
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);
  EXPECT_NE(text.find("<plist version=\"1.0\">"), std::string::npos);
  EXPECT_NE(text.find("<integer>-9</integer>"), std::string::npos);
  // Keys are written in sorted order whatever order they were added in.
  EXPECT_LT(text.find("<key>alpha</key>"), text.find("<key>entries</key>"));
  EXPECT_LT(text.find("<key>entries</key>"), text.find("<key>zeta</key>"));

  CFStringRef error = nullptr;
  CFPropertyListRef back = CFPropertyListCreateFromXMLData(nullptr, xml, kCFPropertyListImmutable, &error);
  ASSERT_TRUE(back);
  EXPECT_EQ(error, nullptr);
  // Equality goes through the nested containers, so a changed number, string or byte anywhere in
  // the tree fails here.
  EXPECT_TRUE(CFEqual(back, original));

  CFErrorRef err = nullptr;
  CFDataRef bin = CFPropertyListCreateData(nullptr, original, kCFPropertyListBinaryFormat_v1_0, 0, &err);
  ASSERT_TRUE(bin);
  EXPECT_EQ(TextOf(bin).rfind("bplist00", 0), 0u);
  // Starts as a value that is no list format, so the check below proves the reader reported binary
  // itself.
  CFPropertyListFormat format = 0;
  CFPropertyListRef fromBin = CFPropertyListCreateWithData(nullptr, bin, 0, &format, &err);
  ASSERT_TRUE(fromBin);
  EXPECT_EQ(format, kCFPropertyListBinaryFormat_v1_0);
  EXPECT_TRUE(CFEqual(fromBin, original));

  for (CFTypeRef o : {static_cast<CFTypeRef>(original), static_cast<CFTypeRef>(xml), back,
                      static_cast<CFTypeRef>(bin), fromBin})
    CFRelease(o);
}

TEST(CFPropertyList, MutabilityOptionGivesMutableContainers) {
  CFDataRef xml = DataOf(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><array><string>a</string></array></plist>");
  // The same bytes are read twice with different options. Afterwards both arrays get the same
  // append, which the mutable one takes, reaching 2, and the immutable one ignores, staying at 1.
  CFTypeRef fixed = CFPropertyListCreateFromXMLData(nullptr, xml, kCFPropertyListImmutable, nullptr);
  CFTypeRef open = CFPropertyListCreateFromXMLData(nullptr, xml, kCFPropertyListMutableContainers, nullptr);
  ASSERT_TRUE(fixed && open);
  ASSERT_EQ(CFGetTypeID(open), CFArrayGetTypeID());
  CFArrayAppendValue(static_cast<CFMutableArrayRef>(const_cast<void*>(open)), CFSTR("b"));
  CFArrayAppendValue(static_cast<CFMutableArrayRef>(const_cast<void*>(fixed)), CFSTR("b"));
  EXPECT_EQ(CFArrayGetCount(static_cast<CFArrayRef>(open)), 2);
  EXPECT_EQ(CFArrayGetCount(static_cast<CFArrayRef>(fixed)), 1);
  CFRelease(fixed);
  CFRelease(open);
  CFRelease(xml);
}

TEST(CFPropertyList, DamagedDataAndNonListObjectsAreRefused) {
  // In order: no data, text without markup, a key with no value in an unclosed dictionary, an
  // unclosed string, and a binary header followed by three bytes, too few for the trailer that
  // format ends with.
  const std::string bad[] = {
      "",
      "not a plist",
      "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key></plist>",
      "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>x</array></plist>",
      std::string("bplist00\xFF\xFF\xFF", 11),
  };
  for (const auto& bytes : bad) {
    CFDataRef d = DataOf(bytes);
    CFStringRef error = nullptr;
    // Both readers get the same bytes because they report errors differently: this one through a
    // string, the newer one through an error object with a code. Either is owned by the caller.
    EXPECT_EQ(CFPropertyListCreateFromXMLData(nullptr, d, 0, &error), nullptr) << bytes;
    EXPECT_NE(error, nullptr);
    if (error) CFRelease(error);
    CFErrorRef err = nullptr;
    EXPECT_EQ(CFPropertyListCreateWithData(nullptr, d, 0, nullptr, &err), nullptr);
    // Fatal, because the following lines use the error object and release it.
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(CFErrorGetCode(err), kCFPropertyListReadCorruptError);
    CFRelease(err);
    if (d) CFRelease(d);
  }

  // A URL is no property list; neither is a dictionary with a non-string key
  // or an array that holds itself.
  CFURLRef url = CFURLCreateWithFileSystemPath(nullptr, CFSTR("/tmp"), kCFURLPOSIXPathStyle, true);
  EXPECT_EQ(CFPropertyListCreateXMLData(nullptr, url), nullptr);
  EXPECT_FALSE(CFPropertyListIsValid(url, kCFPropertyListXMLFormat_v1_0));
  CFMutableDictionaryRef numberKey =
      CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  // The dictionary itself accepts a boolean as a key. Only the property list rules, which want
  // string keys, refuse it.
  CFDictionarySetValue(numberKey, kCFBooleanTrue, CFSTR("x"));
  EXPECT_EQ(CFPropertyListCreateXMLData(nullptr, numberKey), nullptr);
  CFMutableArrayRef loop = CFArrayCreateMutable(nullptr, 0, nullptr);  // no retain, so no cycle leak
  // Following this array's contents never ends, so the writer must notice the cycle and give up.
  CFArrayAppendValue(loop, loop);
  EXPECT_EQ(CFPropertyListCreateXMLData(nullptr, loop), nullptr);
  // A plain string is a valid list, so the refusal comes from the format: the old OpenStep style
  // can be read but not written.
  EXPECT_EQ(CFPropertyListCreateData(nullptr, CFSTR("x"), kCFPropertyListOpenStepFormat, 0, nullptr), nullptr);
  CFRelease(loop);
  CFRelease(numberKey);
  CFRelease(url);

  // The string would be written normally, so the null comes from the fault alone.
  PlatformFaults::Scoped fault("CFPropertyListCreate");
  EXPECT_EQ(CFPropertyListCreateXMLData(nullptr, CFSTR("x")), nullptr);
}

TEST(CFPropertyList, DatesUseThePlatformEpoch) {
  // Dates count seconds from 2001, not from the Unix epoch of 1970. 86400 seconds is exactly one
  // day, and with no fraction nothing is lost in the whole-second XML text.
  CFDateRef date = CFDateCreate(nullptr, 86400.0);  // one day after 1 January 2001
  CFDataRef xml = CFPropertyListCreateXMLData(nullptr, date);
  ASSERT_TRUE(xml);
  EXPECT_NE(TextOf(xml).find("<date>2001-01-02T00:00:00Z</date>"), std::string::npos) << TextOf(xml);
  CFPropertyListRef back = CFPropertyListCreateFromXMLData(nullptr, xml, 0, nullptr);
  ASSERT_TRUE(back);
  EXPECT_TRUE(CFEqual(back, date));
  CFRelease(back);
  CFRelease(xml);
  CFRelease(date);
}

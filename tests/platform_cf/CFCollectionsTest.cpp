/*
 * Exercises ownership, bounds and equality in the CF containers, numbers, byte data and runtime
 * type registry. Each test creates its own objects, drives them through the public calls and
 * releases the references it created, so a leak or a double release shows up under a sanitizer.
 * Creation faults are armed in an inner scope or at the end of a test, so that they do not disturb
 * the objects made before them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "CFRuntime.h"
#include "CoreFoundation.h"
#include "PlatformFaults.h"

namespace {

// Returns a reference the caller owns and must release, as does Int below.
CFStringRef Str(const char* s) { return CFStringCreateWithCString(nullptr, s, kCFStringEncodingUTF8); }

CFNumberRef Int(SInt32 v) { return CFNumberCreate(nullptr, kCFNumberSInt32Type, &v); }

}  // namespace

TEST(CFRetainCounts, ContainersRetainWhatTheyHoldAndReleaseItOnce) {
  CFStringRef s = Str("item");
  EXPECT_EQ(CFGetRetainCount(s), 1);
  EXPECT_EQ(CFRetain(s), s);
  EXPECT_EQ(CFGetRetainCount(s), 2);
  CFRelease(s);

  CFMutableArrayRef array = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
  CFArrayAppendValue(array, s);
  CFArrayAppendValue(array, s);
  // Each slot holds a reference of its own, so the same object stored twice counts twice: one from
  // creation plus two from the array.
  EXPECT_EQ(CFGetRetainCount(s), 3);
  // Overwriting slot 1 gives up one of the array's two references, while slot 0 keeps the other.
  CFArraySetValueAtIndex(array, 1, kCFBooleanTrue);
  EXPECT_EQ(CFGetRetainCount(s), 2);

  CFMutableDictionaryRef dict =
      CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  CFDictionarySetValue(dict, CFSTR("k"), s);
  EXPECT_EQ(CFGetRetainCount(s), 3);
  CFDictionarySetValue(dict, CFSTR("k"), kCFBooleanFalse);  // replacing releases the old value
  EXPECT_EQ(CFGetRetainCount(s), 2);

  // Slot 0 still held the string, so destroying the array takes the count from 2 to 1. The
  // dictionary let go of it at the replacement, so its own release no longer affects the string.
  CFRelease(array);
  EXPECT_EQ(CFGetRetainCount(s), 1);
  CFRelease(dict);
  CFRelease(s);  // the last release frees it; the sanitizer checks nothing is left

  // Without callbacks an array keeps raw pointers and never touches them.
  static int plain[3];
  const void* values[] = {&plain[0], &plain[1]};
  CFArrayRef raw = CFArrayCreate(nullptr, values, 2, nullptr);
  EXPECT_EQ(CFArrayGetValueAtIndex(raw, 1), &plain[1]);
  // With no equality callback the search compares the pointers themselves.
  EXPECT_EQ(CFArrayGetFirstIndexOfValue(raw, CFRangeMake(0, 2), &plain[1]), 1);
  CFRelease(raw);
}

TEST(CFArray, IndicesOutsideTheArrayAreHarmless) {
  CFMutableArrayRef array = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
  CFNumberRef one = Int(1), two = Int(2);
  CFArrayAppendValue(array, one);
  // Inserting at 0 moves the first element up, so the array now holds 2, 1.
  CFArrayInsertValueAtIndex(array, 0, two);
  EXPECT_EQ(CFArrayGetValueAtIndex(array, 5), nullptr);
  EXPECT_EQ(CFArrayGetValueAtIndex(array, -1), nullptr);
  // With two elements, removing at 7 and inserting at 9 both change nothing. Only the set at index
  // 2 adds an element, which gives 2, 1, 1 and the count of 3 below.
  CFArrayRemoveValueAtIndex(array, 7);
  CFArrayInsertValueAtIndex(array, 9, one);
  CFArraySetValueAtIndex(array, 2, one);  // at the count: appends
  ASSERT_EQ(CFArrayGetCount(array), 3);
  EXPECT_TRUE(CFEqual(CFArrayGetValueAtIndex(array, 0), two));

  CFArrayRef copy = CFArrayCreateCopy(nullptr, array);
  EXPECT_TRUE(CFEqual(copy, array));
  CFArrayAppendValue(const_cast<CFMutableArrayRef>(copy), two);  // immutable: ignored
  EXPECT_EQ(CFArrayGetCount(copy), 3);
  // The array becomes 1, 1 while the copy keeps 2, 1, 1. The search range of 100 below is cut to
  // the two elements present, and both match.
  CFArrayRemoveValueAtIndex(array, 0);
  EXPECT_FALSE(CFEqual(copy, array));
  EXPECT_EQ(CFArrayGetCountOfValue(array, CFRangeMake(0, 100), one), 2);
  CFArrayRemoveAllValues(array);
  EXPECT_EQ(CFArrayGetCount(array), 0);
  CFRelease(copy);
  CFRelease(array);
  CFRelease(one);
  CFRelease(two);

  // Armed last because it makes array creation fail. The name lacks "Mutable", yet the fault must
  // reach the mutable constructor too.
  PlatformFaults::Scoped fault("CFArrayCreate");
  EXPECT_EQ(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks), nullptr);
}

TEST(CFDictionary, AddSetReplaceAndRemoveKeepTheirOwnRules) {
  CFMutableDictionaryRef d =
      CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  CFStringRef key = Str("PCFILENAME");  // equal to, not the same object as, the constant
  CFDictionaryAddValue(d, key, kCFBooleanTrue);
  CFDictionaryAddValue(d, CFSTR("PCFILENAME"), kCFBooleanFalse);  // present: not added
  EXPECT_EQ(CFDictionaryGetValue(d, CFSTR("PCFILENAME")), kCFBooleanTrue);
  CFDictionaryReplaceValue(d, CFSTR("absent"), kCFBooleanTrue);  // absent: not added
  EXPECT_FALSE(CFDictionaryContainsKey(d, CFSTR("absent")));
  // Set overwrites whether or not the key is present. The constant and the created key are equal,
  // so the lookup through the other object sees the new value and the count stays at 1.
  CFDictionarySetValue(d, CFSTR("PCFILENAME"), kCFBooleanFalse);
  EXPECT_EQ(CFDictionaryGetValue(d, key), kCFBooleanFalse);
  EXPECT_EQ(CFDictionaryGetCount(d), 1);

  // These entries join the one already there, making 201, so removing that one later leaves 200.
  // Dropping both references inside the loop leaves the dictionary as the owner, and the lookup of
  // key137 then shows that it retained them.
  for (int i = 0; i < 200; ++i) {
    CFStringRef k = CFStringCreateWithFormat(nullptr, nullptr, CFSTR("key%d"), i);
    CFNumberRef v = Int(i);
    CFDictionarySetValue(d, k, v);
    CFRelease(k);
    CFRelease(v);
  }
  CFDictionaryRemoveValue(d, key);
  EXPECT_EQ(CFDictionaryGetCount(d), 200);
  SInt32 v = 0;
  CFNumberRef found = static_cast<CFNumberRef>(CFDictionaryGetValue(d, CFSTR("key137")));
  ASSERT_TRUE(CFNumberGetValue(found, kCFNumberSInt32Type, &v));
  EXPECT_EQ(v, 137);

  CFDictionaryRef copy = CFDictionaryCreateCopy(nullptr, d);
  EXPECT_TRUE(CFEqual(copy, d));
  // Equal objects must have equal hashes, or hashed lookup could miss an equal key.
  EXPECT_EQ(CFHash(copy), CFHash(d));
  // Emptying the source must leave the copy's 200 entries alone.
  CFDictionaryRemoveAllValues(d);
  EXPECT_EQ(CFDictionaryGetValue(d, CFSTR("key137")), nullptr);
  EXPECT_EQ(CFDictionaryGetCount(copy), 200);
  CFRelease(copy);
  CFRelease(d);
  CFRelease(key);
}

TEST(CFNumber, ValuesConvertAndReportLoss) {
  // Larger than the 32-bit maximum of 2147483647, so the SInt32 read must report failure. SInt64
  // and double both hold the value exactly.
  SInt64 big = 5000000000LL;
  CFNumberRef n = CFNumberCreate(nullptr, kCFNumberSInt64Type, &big);
  SInt32 small = 0;
  EXPECT_FALSE(CFNumberGetValue(n, kCFNumberSInt32Type, &small));
  SInt64 back = 0;
  EXPECT_TRUE(CFNumberGetValue(n, kCFNumberSInt64Type, &back));
  EXPECT_EQ(back, big);
  double real = 0;
  EXPECT_TRUE(CFNumberGetValue(n, kCFNumberDoubleType, &real));
  EXPECT_EQ(real, 5e9);

  double half = 2.5;
  CFNumberRef h = CFNumberCreate(nullptr, kCFNumberDoubleType, &half);
  SInt32 truncated = 0;
  // False means that something was lost, not that nothing was written: 2.5 is still stored as 2.
  EXPECT_FALSE(CFNumberGetValue(h, kCFNumberSInt32Type, &truncated));
  EXPECT_EQ(truncated, 2);
  EXPECT_TRUE(CFNumberIsFloatType(h));

  CFNumberRef two = Int(2);
  double twoReal = 2.0;
  CFNumberRef twoFloat = CFNumberCreate(nullptr, kCFNumberFloat64Type, &twoReal);
  // Numbers compare by value across storage types, so integer 2 equals floating 2.0, and their
  // hashes must then agree as well.
  EXPECT_TRUE(CFEqual(two, twoFloat));
  EXPECT_EQ(CFHash(two), CFHash(twoFloat));
  EXPECT_EQ(CFNumberCompare(two, h, nullptr), kCFCompareLessThan);
  EXPECT_FALSE(CFEqual(two, kCFBooleanTrue));
  // An unknown number type gives null, so there is nothing to release for it.
  EXPECT_EQ(CFNumberCreate(nullptr, 99, &half), nullptr);
  EXPECT_TRUE(CFBooleanGetValue(kCFBooleanTrue));
  EXPECT_FALSE(CFBooleanGetValue(kCFBooleanFalse));
  CFRelease(n);
  CFRelease(h);
  CFRelease(two);
  CFRelease(twoFloat);
}

TEST(CFData, MutableDataGrowsAndCopiesAreIndependent) {
  CFMutableDataRef d = CFDataCreateMutable(nullptr, 0);
  CFDataAppendBytes(d, reinterpret_cast<const UInt8*>("abc"), 3);
  CFDataAppendBytes(d, reinterpret_cast<const UInt8*>("def"), 3);
  CFMutableDataRef copy = CFDataCreateMutableCopy(nullptr, 0, d);
  // Puts three bytes in place of the two at offset 1, "bc", so "abcdef" grows to the seven bytes
  // "aXYZdef". The copy made just before keeps its six.
  CFDataReplaceBytes(d, CFRangeMake(1, 2), reinterpret_cast<const UInt8*>("XYZ"), 3);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(d)), size_t(CFDataGetLength(d))), "aXYZdef");
  EXPECT_EQ(CFDataGetLength(copy), 6);
  UInt8 out[4] = {};
  // Ten bytes are asked for at offset 5 of seven, so two are copied. The clipping matters because
  // the output array has room for only four.
  CFDataGetBytes(d, CFRangeMake(5, 10), out);  // only what lies within the data
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 2), "ef");
  CFDataSetLength(copy, 2);
  EXPECT_FALSE(CFEqual(d, copy));
  CFRelease(d);
  CFRelease(copy);
  {
    PlatformFaults::Scoped fault("CFDataCreate");
    EXPECT_EQ(CFDataCreate(nullptr, out, 1), nullptr);
  }
}

// A type defined outside the CF sources works with the polymorphic calls.
namespace {
// The smallest type the runtime accepts: it derives from the common base, reports a registered
// type ID, and counts destructor runs so that the test can see when the object dies.
struct TestThing : __CFRuntimeBase {
  static CFTypeID Type() {
    // The function-local static registers the class on first use and gives the same ID from then
    // on. Registering on each call would break type comparisons.
    static const CFTypeID id = CFRuntimeRegisterClass("TestThing");
    return id;
  }
  CFTypeID TypeID() const override { return Type(); }
  ~TestThing() override { ++destroyed; }
  static int destroyed;
};
int TestThing::destroyed = 0;
}  // namespace

TEST(CFRuntime, RegisteredTypesShareRetainReleaseAndDescriptions) {
  auto* thing = new TestThing;
  CFTypeRef ref = thing;
  EXPECT_EQ(CFGetTypeID(ref), TestThing::Type());
  EXPECT_NE(CFGetTypeID(ref), CFStringGetTypeID());
  EXPECT_STREQ(CFRuntimeClassName(TestThing::Type()), "TestThing");
  CFRetain(ref);
  // A new object starts with one reference, so this pair brings it back to one and it must
  // survive.
  CFRelease(ref);
  EXPECT_EQ(TestThing::destroyed, 0);
  CFStringRef d = CFCopyDescription(ref);
  EXPECT_TRUE(CFStringHasPrefix(d, CFSTR("<TestThing")));
  CFRelease(d);
  // Drops the last reference. The count of one destroyed object shows that release through the
  // generic reference reaches the derived destructor.
  CFRelease(ref);
  EXPECT_EQ(TestThing::destroyed, 1);
}

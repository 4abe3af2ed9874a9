/*
 * Covers string conversion between encodings, formatting, comparison, number parsing, editing and
 * length-prefixed strings. Results are mostly compared as UTF-16 units or as exact bytes, so a
 * conversion error cannot hide behind a matching one in the opposite direction. A small scoped
 * owner releases the created objects even when a fatal assertion leaves a test early. Failure
 * cases matter as much as success: short buffers, characters an encoding lacks, and ranges past
 * the end each have a defined result.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "CoreFoundation.h"
#include "PlatformFaults.h"

namespace {

// Owns one reference for the test's scope.
template <typename T>
struct Ref {
  T ref;
  // Takes over the caller's reference without retaining, so it suits the result of a Create or
  // Copy call and not a borrowed object.
  explicit Ref(T r) : ref(r) {}
  ~Ref() {
    // Null is allowed, so the result of a failed creation can be held and then tested.
    if (ref) CFRelease(ref);
  }
  // A copy would release the same reference a second time.
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  // Lets the holder be passed straight to CF calls. The pointer is only lent and ends with the
  // holder.
  operator T() const { return ref; }
};

// The length is in UTF-16 units, so a character outside the basic plane takes two. The cast relies
// on both character types being 16 bits wide.
std::u16string Chars(CFStringRef s) {
  std::u16string out(size_t(CFStringGetLength(s)), u'\0');
  CFStringGetCharacters(s, CFRangeMake(0, CFStringGetLength(s)), reinterpret_cast<UniChar*>(out.data()));
  return out;
}

std::string Bytes(CFDataRef d) {
  return std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(d)), size_t(CFDataGetLength(d)));
}

// Passes the length explicitly, so text with embedded zeros would survive.
CFStringRef FromUTF16(const std::u16string& s) {
  return CFStringCreateWithCharacters(nullptr, reinterpret_cast<const UniChar*>(s.data()), CFIndex(s.size()));
}

struct EncodingCase {
  const char* name;
  CFStringEncoding encoding;
  // A std::string with its own length, because the UTF-16 and UTF-32 forms contain zero bytes.
  std::string bytes;  // the encoded form of `text`
  std::u16string text;
};

}  // namespace

TEST(CFStringEncodings, BytesRoundTripThroughEveryTableEncoding) {
  // The texts go beyond ASCII wherever the encoding allows it. The UTF-8 row has sequences of two,
  // three and four bytes: nine bytes that become four UTF-16 units, since the last character needs
  // a surrogate pair. Rows with zero bytes give an explicit length, which a plain literal would
  // cut short.
  const EncodingCase cases[] = {
      {"Mac Roman", kCFStringEncodingMacRoman, "caf\x8E \xDB", u"caf\u00E9 \u20AC"},
      {"ASCII", kCFStringEncodingASCII, "plain", u"plain"},
      {"UTF-8", kCFStringEncodingUTF8, "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", u"\u00E9\u20AC\U0001F600"},
      {"ISO Latin 1", kCFStringEncodingISOLatin1, "\xE9\xFF", u"\u00E9\u00FF"},
      {"ISO Latin 2", kCFStringEncodingISOLatin2, "\xB1\xE6", u"\u0105\u0107"},
      {"ISO Latin 9", kCFStringEncodingISOLatin9, "\xA4", u"\u20AC"},
      {"Windows-1252", kCFStringEncodingWindowsLatin1, "\x80\x93", u"\u20AC\u201C"},
      {"Shift-JIS", kCFStringEncodingShiftJIS, "\x82\xA0\x83\x41", u"\u3042\u30A2"},
      {"UTF-16BE", kCFStringEncodingUTF16BE, std::string("\x00\x41\x20\xAC", 4), u"A\u20AC"},
      {"UTF-16LE", kCFStringEncodingUTF16LE, std::string("\x41\x00\xAC\x20", 4), u"A\u20AC"},
      {"UTF-32BE", kCFStringEncodingUTF32BE, std::string("\x00\x01\xF6\x00", 4), u"\U0001F600"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The final false says that the bytes are bare text with no byte order mark to interpret.
    Ref<CFStringRef> s(CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(c.bytes.data()),
                                               CFIndex(c.bytes.size()), c.encoding, false));
    ASSERT_TRUE(s.ref);
    EXPECT_EQ(Chars(s), c.text);
    // The loss byte of 0 forbids substitution, so a character missing from the table would give
    // null rather than a wrong byte.
    Ref<CFDataRef> back(CFStringCreateExternalRepresentation(nullptr, s, c.encoding, 0));
    ASSERT_TRUE(back.ref);
    EXPECT_EQ(Bytes(back), c.bytes);
    // A C string ends at its first zero byte, so the wide encodings are left out of this step.
    if (c.bytes.find('\0') == std::string::npos) {
      char buffer[64];
      ASSERT_TRUE(CFStringGetCString(s, buffer, sizeof buffer, c.encoding));
      EXPECT_EQ(std::string(buffer), c.bytes);
    }
  }
}

TEST(CFStringEncodings, BytesNotValidInTheEncodingGiveNoString) {
  const struct {
    CFStringEncoding encoding;
    const char* bytes;
  } cases[] = {
      {kCFStringEncodingUTF8, "ab\xC3"},          // cut sequence
      {kCFStringEncodingUTF8, "\xFF\xFE"},        // never valid
      {kCFStringEncodingASCII, "caf\xE9"},        // above 0x7F
      {kCFStringEncodingWindowsLatin1, "\x81"},   // unassigned
      {kCFStringEncodingShiftJIS, "\x82"},        // lead byte alone
  };
  for (const auto& c : cases) {
    // One bad byte refuses the whole input: "ab" followed by a cut sequence gives no string, not a
    // shortened "ab".
    EXPECT_EQ(CFStringCreateWithCString(nullptr, c.bytes, c.encoding), nullptr) << c.bytes;
  }
  // An encoding outside the table is refused, not guessed.
  EXPECT_EQ(CFStringCreateWithCString(nullptr, "x", 0x7777), nullptr);
  EXPECT_EQ(CFStringCreateWithCString(nullptr, nullptr, kCFStringEncodingUTF8), nullptr);
}

TEST(CFStringEncodings, CStringFailsWhenACharacterIsMissingOrTheBufferIsShort) {
  Ref<CFStringRef> euro(FromUTF16(u"price \u20AC"));
  char buffer[16];
  // Filled with a visible character, so the empty string found after the failure proves that the
  // call wrote a terminator.
  memset(buffer, 'x', sizeof buffer);
  EXPECT_FALSE(CFStringGetCString(euro, buffer, sizeof buffer, kCFStringEncodingISOLatin1));
  EXPECT_STREQ(buffer, "");
  EXPECT_FALSE(CFStringGetCString(euro, buffer, sizeof buffer, kCFStringEncodingASCII));
  // Mac Roman does have the euro sign, as the single byte 0xDB, so the same text that failed twice
  // now converts.
  ASSERT_TRUE(CFStringGetCString(euro, buffer, sizeof buffer, kCFStringEncodingMacRoman));
  EXPECT_STREQ(buffer, "price \xDB");

  Ref<CFStringRef> abc(CFStringCreateWithCString(nullptr, "abc", kCFStringEncodingASCII));
  // Three letters and the NUL need exactly four bytes, so one array just fits and the other is one
  // byte short.
  char four[4], three[3];
  EXPECT_TRUE(CFStringGetCString(abc, four, sizeof four, kCFStringEncodingUTF8));
  EXPECT_STREQ(four, "abc");
  EXPECT_FALSE(CFStringGetCString(abc, three, sizeof three, kCFStringEncodingUTF8));  // no room for the NUL
  EXPECT_STREQ(three, "");

  // A two-byte character is never split at the end of the buffer.
  Ref<CFStringRef> e(FromUTF16(u"a\u00E9"));
  // The text takes one byte plus two, and the NUL makes four, so three bytes are not enough.
  char small[3];
  EXPECT_FALSE(CFStringGetCString(e, small, sizeof small, kCFStringEncodingUTF8));
}

TEST(CFStringEncodings, GetBytesCountsStopsAndSubstitutes) {
  // The return value counts characters converted, while the last argument receives bytes. In UTF-8
  // the four letters take one byte each and the euro sign three, hence 5 and 7.
  Ref<CFStringRef> s(FromUTF16(u"ab\u20ACcd"));
  CFIndex used = -1;
  // Without a buffer only the size is asked.
  EXPECT_EQ(CFStringGetBytes(s, CFRangeMake(0, 5), kCFStringEncodingUTF8, 0, false, nullptr, 0, &used), 5);
  EXPECT_EQ(used, 7);
  UInt8 buffer[8];
  // With a loss byte of 0 the conversion stops at the first character Latin-1 lacks. Only "ab" is
  // done, and the caller can tell from the count of 2 where it stopped.
  EXPECT_EQ(CFStringGetBytes(s, CFRangeMake(0, 5), kCFStringEncodingISOLatin1, 0, false, buffer, 8, &used), 2);
  EXPECT_EQ(used, 2);
  // With a loss byte the euro sign becomes one '?', so all five characters count as converted and
  // take five bytes.
  EXPECT_EQ(CFStringGetBytes(s, CFRangeMake(0, 5), kCFStringEncodingISOLatin1, '?', false, buffer, 8, &used), 5);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), size_t(used)), "ab?cd");
  // A range past the end is kept within the string.
  EXPECT_EQ(CFStringGetBytes(s, CFRangeMake(3, 100), kCFStringEncodingASCII, 0, false, buffer, 8, &used), 2);
  // The UTF-8 bound is three bytes for each UTF-16 unit. A pair of units needs four bytes in
  // total, which is well within its six.
  EXPECT_EQ(CFStringGetMaximumSizeForEncoding(10, kCFStringEncodingUTF8), 30);
}

TEST(CFStringExternal, UnicodeCarriesAByteOrderMarkAndEitherOrderReadsBack) {
  Ref<CFStringRef> s(FromUTF16(u"Hu\u00E9"));
  Ref<CFDataRef> ext(CFStringCreateExternalRepresentation(nullptr, s, kCFStringEncodingUnicode, '?'));
  ASSERT_TRUE(ext.ref);
  // Two bytes of mark plus three characters of two bytes each.
  ASSERT_EQ(CFDataGetLength(ext), 8);
  const UInt8* b = CFDataGetBytePtr(ext);
  // Put together low byte first, so the value matches only when the bytes are FF FE. On a
  // big-endian machine this expectation would not hold.
  const UInt16 mark = UInt16(b[0] | (b[1] << 8));
  EXPECT_EQ(mark, 0xFEFF) << "mark in this machine's (little-endian) order";

  // The lengths are explicit because the literals contain zero bytes: two for the mark and six for
  // the text, or six alone without the mark.
  const std::string little("\xFF\xFEH\0u\0\xE9\0", 8);
  const std::string big("\xFE\xFF\0H\0u\0\xE9", 8);
  const std::string unmarked("\0H\0u\0\xE9", 6);  // big-endian without a mark
  for (const std::string* bytes : {&little, &big, &unmarked}) {
    Ref<CFDataRef> d(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes->data()), CFIndex(bytes->size())));
    Ref<CFStringRef> back(CFStringCreateFromExternalRepresentation(nullptr, d, kCFStringEncodingUnicode));
    ASSERT_TRUE(back.ref);
    // Equality also shows that the mark was used up and did not stay as a first character.
    EXPECT_TRUE(CFEqual(back, s));
  }
  // An odd byte count is not UTF-16.
  Ref<CFDataRef> odd(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>("\xFF\xFE" "A"), 3));
  EXPECT_EQ(CFStringCreateFromExternalRepresentation(nullptr, odd, kCFStringEncodingUnicode), nullptr);

  // With a loss byte of 0 an unrepresentable character fails the whole call.
  EXPECT_EQ(CFStringCreateExternalRepresentation(nullptr, s, kCFStringEncodingASCII, 0), nullptr);
  // Only the accented letter is replaced, so the rest of the text comes through.
  Ref<CFDataRef> lossy(CFStringCreateExternalRepresentation(nullptr, s, kCFStringEncodingASCII, '?'));
  EXPECT_EQ(Bytes(lossy), "Hu?");
}

TEST(CFStringFormat, PrintfConversionsObjectsAndCharacters) {
  Ref<CFStringRef> name(CFStringCreateWithCString(nullptr, "Tray", kCFStringEncodingUTF8));
  const SInt32 sevenValue = 7;
  Ref<CFNumberRef> seven(CFNumberCreate(nullptr, kCFNumberSInt32Type, &sevenValue));
  // Too large for 32 bits, so %ld must read a full long from the argument list.
  long big = 1234567890123L;
  // %S takes a pointer to UTF-16 units and stops at the zero unit, so the terminator is needed.
  const UniChar wide[] = {0x20AC, 0};
  // The raw references are passed because the owning holder cannot be copied into a variable
  // argument list. The last %s reads its bytes as Mac Roman, which turns 0x8E into an accented e.
  Ref<CFStringRef> s(CFStringCreateWithFormat(nullptr, nullptr,
                                              CFSTR("%@ %d|%5s|%-4d|%ld|%x|%.2f|%%|%@|%C|%S|%03u|%s"), name.ref, -12,
                                              "ab", 3, big, 255u, 3.14159, seven.ref, UniChar(0xE9), wide, 7u,
                                              "caf\x8E"));
  ASSERT_TRUE(s.ref);
  EXPECT_EQ(Chars(s), u"Tray -12|   ab|3   |1234567890123|ff|3.14|%|7|\u00E9|\u20AC|007|caf\u00E9");

  Ref<CFStringRef> nullObject(CFStringCreateWithFormat(nullptr, nullptr, CFSTR("[%@]"), nullptr));
  EXPECT_EQ(Chars(nullObject), u"[(null)]");
  // A lone percent sign at the end starts no conversion and is kept as text.
  Ref<CFStringRef> trailing(CFStringCreateWithFormat(nullptr, nullptr, CFSTR("100%")));
  EXPECT_EQ(Chars(trailing), u"100%");

  CFMutableStringRef m = CFStringCreateMutable(nullptr, 0);
  CFStringAppendFormat(m, nullptr, CFSTR("%s-%d"), "x", 1);
  // The string is both target and argument, so its text has to be read before the append changes
  // it: "x-1" gains "/" and then "x-1".
  CFStringAppendFormat(m, nullptr, CFSTR("/%@"), m);  // its own text so far
  EXPECT_EQ(Chars(m), u"x-1/x-1");
  CFRelease(m);
}

TEST(CFStringCompare, CaseInsensitiveAndNumericOrdering) {
  // The flags decide the result for equal inputs. Plain order puts "file9" after "file10" because
  // '9' is above '1', while numeric order compares 9 with 10. "PageSize" sorts before "pagesize"
  // because capitals have lower codes, unless case is ignored.
  const struct {
    const char16_t* a;
    const char16_t* b;
    CFStringCompareFlags flags;
    CFComparisonResult expected;
  } cases[] = {
      {u"PageSize", u"pagesize", kCFCompareCaseInsensitive, kCFCompareEqualTo},
      {u"PageSize", u"pagesize", 0, kCFCompareLessThan},
      {u"\u00C9T\u00C9", u"\u00E9t\u00E9", kCFCompareCaseInsensitive, kCFCompareEqualTo},
      {u"\u0178\u0141\u0179", u"\u00FF\u0142\u017A", kCFCompareCaseInsensitive, kCFCompareEqualTo},
      {u"\u0178", u"\u0179", kCFCompareCaseInsensitive, kCFCompareLessThan},
      {u"\u0416\u0401", u"\u0436\u0451", kCFCompareCaseInsensitive, kCFCompareEqualTo},
      {u"abc", u"abd", kCFCompareCaseInsensitive, kCFCompareLessThan},
      {u"abc", u"ab", 0, kCFCompareGreaterThan},
      {u"file9", u"file10", kCFCompareNumerically, kCFCompareLessThan},
      {u"file9", u"file10", 0, kCFCompareGreaterThan},
      {u"", u"", 0, kCFCompareEqualTo},
  };
  for (const auto& c : cases) {
    Ref<CFStringRef> a(FromUTF16(c.a)), b(FromUTF16(c.b));
    EXPECT_EQ(CFStringCompare(a, b, c.flags), c.expected);
    // Swapping the operands must give the opposite result. Negation works because the results are
    // -1, 0 and 1.
    EXPECT_EQ(CFStringCompare(b, a, c.flags), -c.expected);
  }
}

TEST(CFStringValue, IntValueTakesTheLeadingInteger) {
  // Leading spaces and a sign are accepted and parsing stops at the first non-digit, so "  -17xyz"
  // gives -17. Text with no digits gives 0, and values outside 32 bits stick at the nearest limit
  // rather than wrapping.
  const struct {
    const char* text;
    SInt32 value;
  } cases[] = {{"42", 42},         {"  -17xyz", -17},         {"+8", 8},           {"abc", 0}, {"", 0},
               {"2147483647", INT_MAX}, {"99999999999", INT_MAX}, {"-99999999999", INT_MIN}, {"-2147483648", INT_MIN}};
  for (const auto& c : cases) {
    Ref<CFStringRef> s(CFStringCreateWithCString(nullptr, c.text, kCFStringEncodingMacRoman));
    EXPECT_EQ(CFStringGetIntValue(s), c.value) << c.text;
  }
  EXPECT_DOUBLE_EQ(CFStringGetDoubleValue(CFSTR("2.5e1")), 25.0);
}

TEST(CFStringMutable, AppendFindReplaceAndSubstrings) {
  // A maximum length of 0 means no limit, so the copy can grow.
  CFMutableStringRef m = CFStringCreateMutableCopy(nullptr, 0, CFSTR("QDX."));
  CFStringAppend(m, CFSTR("PSData."));
  CFStringAppendCString(m, "caf\xC3\xA9", kCFStringEncodingUTF8);
  EXPECT_EQ(Chars(m), u"QDX.PSData.caf\u00E9");
  // 4 for "QDX.", 7 for "PSData." and 4 for the last word, whose accented letter is two UTF-8
  // bytes but one unit.
  EXPECT_EQ(CFStringGetLength(m), 15);

  CFRange r = CFStringFind(m, CFSTR("psdata"), kCFCompareCaseInsensitive);
  EXPECT_EQ(r.location, 4);
  EXPECT_EQ(r.length, 6);
  EXPECT_EQ(CFStringFind(m, CFSTR("psdata"), 0).location, kCFNotFound);
  // The dots are at 3 and 10, and a backward search finds the later one first.
  EXPECT_EQ(CFStringFind(m, CFSTR("."), kCFCompareBackwards).location, 10);
  // An anchored search matches only at the start of the string, and "PS" begins at 4.
  EXPECT_EQ(CFStringFind(m, CFSTR("PS"), kCFCompareAnchored).location, kCFNotFound);
  EXPECT_TRUE(CFStringHasPrefix(m, CFSTR("QDX")));
  EXPECT_TRUE(CFStringHasSuffix(m, CFSTR("af\xC3\xA9")));
  // A prefix longer than the string must simply fail, without reading past the end.
  EXPECT_FALSE(CFStringHasPrefix(CFSTR("Q"), CFSTR("QDX")));

  Ref<CFStringRef> sub(CFStringCreateWithSubstring(nullptr, m, CFRangeMake(4, 6)));
  EXPECT_EQ(Chars(sub), u"PSData");
  // The range starts at 12 of 15 characters, so only three of the requested fifty exist.
  Ref<CFStringRef> clipped(CFStringCreateWithSubstring(nullptr, m, CFRangeMake(12, 50)));
  EXPECT_EQ(Chars(clipped), u"af\u00E9");

  // Returns the number of replacements. The inserted text is not searched again, so each of the
  // two dots is replaced once.
  EXPECT_EQ(CFStringFindAndReplace(m, CFSTR("."), CFSTR("::"), CFRangeMake(0, CFStringGetLength(m)), 0), 2);
  EXPECT_EQ(Chars(m), u"QDX::PSData::caf\u00E9");
  // Replaces the whole content, after which the inserts give "<x". The insert at 99 lies past the
  // end and does nothing, and appending the string to itself doubles it to "<x<x".
  CFStringReplaceAll(m, CFSTR("x"));
  CFStringInsert(m, 0, CFSTR("<"));
  CFStringInsert(m, 99, CFSTR("ignored"));
  CFStringAppend(m, m);
  EXPECT_EQ(Chars(m), u"<x<x");
  // The range is cut to the three characters after the first, so only "<" remains.
  CFStringDelete(m, CFRangeMake(1, 100));
  EXPECT_EQ(Chars(m), u"<");
  CFRelease(m);

  // Immutable strings are left alone by the mutators.
  Ref<CFStringRef> fixed(CFStringCreateWithCString(nullptr, "fixed", kCFStringEncodingASCII));
  // The cast gets past the compiler only; the object itself knows that it is immutable and ignores
  // the append.
  CFStringAppend(const_cast<CFMutableStringRef>(fixed.ref), CFSTR("!"));
  EXPECT_EQ(Chars(fixed), u"fixed");
}

TEST(CFStringMisc, ConstantsPointersAndEncodingsOfThePlatform) {
  // Compares pointers: equal literals must give one shared object.
  EXPECT_EQ(CFSTR("same"), CFSTR("same"));
  CFRelease(CFSTR("same"));  // constants outlive any release
  EXPECT_EQ(CFStringGetLength(CFSTR("same")), 4);

  Ref<CFStringRef> s(CFStringCreateWithCString(nullptr, "ptr", kCFStringEncodingUTF8));
  // The characters belong to the string, so the pointer must not be freed or used after the string
  // is gone. Asking again gives the same address.
  const char* p = CFStringGetCStringPtr(s, kCFStringEncodingMacRoman);
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p, "ptr");
  EXPECT_EQ(CFStringGetCStringPtr(s, kCFStringEncodingMacRoman), p);

  EXPECT_EQ(CFStringGetSystemEncoding(), kCFStringEncodingMacRoman);
  // UTF-8 maps to no byte encoding of the PPD table (0, 0x201, 0x202, 0x209, 0x500, 0xA01).
  CFStringEncoding utf8 = CFStringGetMostCompatibleMacStringEncoding(kCFStringEncodingUTF8);
  for (CFStringEncoding e : {0x0u, 0x201u, 0x202u, 0x209u, 0x500u, 0xA01u, 0xFFFFu}) EXPECT_NE(utf8, e);
  EXPECT_EQ(CFStringGetMostCompatibleMacStringEncoding(kCFStringEncodingMacRoman), kCFStringEncodingMacRoman);
  Ref<CFStringRef> iana(CFStringConvertEncodingToIANACharSetName(kCFStringEncodingShiftJIS));
  EXPECT_EQ(CFStringConvertIANACharSetNameToEncoding(CFSTR("SHIFT_JIS")), kCFStringEncodingShiftJIS);

  // Two separators in a row give an empty part between them, so there are three parts. Joining
  // keeps the empty one, which is why two plus signs appear.
  Ref<CFArrayRef> parts(CFStringCreateArrayBySeparatingStrings(nullptr, CFSTR("a,,b"), CFSTR(",")));
  ASSERT_EQ(CFArrayGetCount(parts), 3);
  Ref<CFStringRef> joined(CFStringCreateByCombiningStrings(nullptr, parts, CFSTR("+")));
  EXPECT_EQ(Chars(joined), u"a++b");
}

TEST(CFStringMisc, CreationFaultPointFailsOnce) {
  // The fault fires on one creation and is then used up, so the second call succeeds although the
  // scope is still open.
  PlatformFaults::Scoped fault("CFStringCreate");
  EXPECT_EQ(CFStringCreateWithCString(nullptr, "x", kCFStringEncodingUTF8), nullptr);
  Ref<CFStringRef> next(CFStringCreateWithCString(nullptr, "x", kCFStringEncodingUTF8));
  EXPECT_NE(next.ref, nullptr);
}

TEST(CFStringMisc, LengthByteStringsHoldAtMost255Bytes) {
  // The first byte is the length, 5. The literal is split after 0x8E because the following 'a' is
  // a hex digit and would otherwise be read as part of the escape.
  const unsigned char name[] = "\x05" "Tr\x8E" "ay";
  Ref<CFStringRef> s(CFStringCreateWithPascalString(nullptr, name, kCFStringEncodingMacRoman));
  ASSERT_TRUE(s.ref);
  EXPECT_EQ(Chars(s), u"Tr\u00E9ay");
  Str255 out;
  ASSERT_TRUE(CFStringGetPascalString(s, out, sizeof out, kCFStringEncodingMacRoman));
  // Compares six bytes: the length byte and the five characters.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 6), std::string(reinterpret_cast<const char*>(name), 6));
  Str15 small;
  std::string longText(20, 'x');
  Ref<CFStringRef> tooLong(CFStringCreateWithCString(nullptr, longText.c_str(), kCFStringEncodingASCII));
  EXPECT_FALSE(CFStringGetPascalString(tooLong, small, sizeof small, kCFStringEncodingMacRoman));
  // Twenty characters do not fit, and the failed call leaves a length byte of 0, so the output
  // reads as an empty string.
  EXPECT_EQ(small[0], 0);
  // A single length byte cannot express 300, so even the largest string type must refuse this
  // text.
  std::string huge(300, 'y');
  Ref<CFStringRef> over(CFStringCreateWithCString(nullptr, huge.c_str(), kCFStringEncodingASCII));
  EXPECT_FALSE(CFStringGetPascalString(over, out, sizeof out, kCFStringEncodingMacRoman));
}

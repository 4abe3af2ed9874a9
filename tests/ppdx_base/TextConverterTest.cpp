#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "PlatformFaults.h"
#include "TextConverter.h"

namespace {

// Decodes through a converter made from two unknown encodings (no platform
// converter is needed for the hex substrings).
std::string Dehex(const std::string& in, long* written = nullptr) {
  unsigned long unknown = TextConverter::kUnknownEncoding;
  TextConverter tc(unknown, TextConverter::kUnknownEncoding);
  std::vector<char> inBuf(in.begin(), in.end());
  inBuf.push_back('\0');
  std::vector<char> out(in.size() + 1, '#');
  long n = tc.DehexBufferFill(inBuf.data(), out.data());
  if (written) *written = n;
  EXPECT_LE(n, static_cast<long>(in.size() + 1)) << in;
  return std::string(out.data(), static_cast<size_t>(n > 0 ? n - 1 : 0));
}

}  // namespace

TEST(TextConverterHex, DecodesWellFormedSubstrings) {
  struct Case {
    const char* in;
    std::string expected;
  } cases[] = {
      {"<41 42>", "AB"},
      {"x<41 42>y", "xABy"},
      {"< 41>", "A"},
      {"<4142><43>", "ABC"},
      {"<a9>", "\xA9"},
      {"a<0D\n0A>b", "a\r\nb"},
      {"no substring", "no substring"},
      {"", ""},
      // White space before '>' after an odd digit reads '>' as a zero digit.
      {"<4 >", "\x40"},
  };
  for (const Case& c : cases) EXPECT_EQ(Dehex(c.in), c.expected) << c.in;
}

TEST(TextConverterHex, MalformedSubstringsStayAsWritten) {
  const char* cases[] = {"<414>", "<4G>", "<>", "<41 >", "a<41", "x>y<41>", "<", ">", "<\t>", "ab<4\xC3>"};
  for (const char* c : cases) EXPECT_EQ(Dehex(c), c) << c;
  // Once a substring is malformed the rest is copied, later ones included.
  EXPECT_EQ(Dehex("<41><4G><42>"), "A<4G><42>");
}

// Random mixes of brackets, digits and white space: the decoder never writes
// more than the input's size nor reads outside it (the buffers are exact, so
// the sanitizer sees any stray access).
TEST(TextConverterHex, ArbitraryInputStaysInBounds) {
  const char alphabet[] = "<<>>0123456789abcdefABCDEFG \t\r\nx\xFF";
  unsigned state = 12345;
  for (int round = 0; round < 3000; ++round) {
    std::string in;
    size_t n = (state >> 8) % 24;
    for (size_t i = 0; i < n; ++i) {
      state = state * 1103515245u + 12345u;
      in += alphabet[(state >> 16) % (sizeof alphabet - 1)];
    }
    state = state * 1103515245u + 12345u;
    long written = 0;
    Dehex(in, &written);
    EXPECT_GE(written, 1) << in;
  }
}

TEST(TextConverterHex, CountIncludesTheNul) {
  long n = 0;
  EXPECT_EQ(Dehex("x<41 42>y", &n), "xABy");
  EXPECT_EQ(n, 5);
  EXPECT_EQ(Dehex("<00>", &n), std::string(1, '\0'));
  EXPECT_EQ(n, 2);
}

TEST(HexLanguageExceptions, ExactNames) {
  HexLanguageExceptions ex;
  for (const char* name : {"Japanese", "ChineseTrad", "ChineseSimp", "Chinese", "Korean", "Czech", "Russian", "Bulg",
                           "Estonian", "Greek", "Hungarian", "Latvian", "Lithuanian", "Polish", "Romanian", "Slovak",
                           "Slovenian"})
    EXPECT_TRUE(ex.IsException(name)) << name;
  for (const char* name : {"English", "japanese", "Bulgarian", "", "Japanese "}) EXPECT_FALSE(ex.IsException(name)) << name;
  EXPECT_TRUE(TextConverter::mExceptionsList.IsException("Greek"));
}

namespace {

std::u16string Chars(CFStringRef s) {
  std::u16string out;
  if (!s) return out;
  CFIndex n = CFStringGetLength(s);
  out.resize(static_cast<size_t>(n));
  if (n) CFStringGetCharacters(s, CFRangeMake(0, n), reinterpret_cast<UniChar*>(out.data()));
  return out;
}

// The platform string a converter for `encodingName` makes of `text`.
std::u16string FromPPD(const char* encodingName, const char* text) {
  unsigned long input = TextConverter::LanguageStringToEncoding(encodingName);
  TextConverter tc(input, 0);
  CFStringRef s = tc.ConvertToCFString(text, 0);
  EXPECT_NE(s, nullptr);
  std::u16string out = Chars(s);
  if (s) CFRelease(s);
  return out;
}

}  // namespace

TEST(TextConverterEncodings, LanguageEncodingNames) {
  struct Case {
    const char* name;
    unsigned long encoding;
  } cases[] = {
      {"ISOLatin1", 0x201}, {"ISOLatin2", 0x202},   {"ISOLatin5", 0x209}, {"JIS83-RKSJ", 0xA01},
      {"MacStandard", 0},   {"WindowsANSI", 0x500}, {"Klingon", 0xFFFF},  {"isolatin1", 0xFFFF},
      {"ISOLatin1 ", 0xFFFF}, {"", 0xFFFF},
  };
  for (const Case& c : cases) EXPECT_EQ(TextConverter::LanguageStringToEncoding(c.name), c.encoding) << c.name;
  EXPECT_EQ(TextConverter::LanguageStringToEncoding(nullptr), 0xFFFFu);

  // UTF-8 answers the platform's closest Mac encoding, which is none of the
  // table's, and says so on standard output.
  testing::internal::CaptureStdout();
  unsigned long utf8 = TextConverter::LanguageStringToEncoding("UTF-8");
  std::string printed = testing::internal::GetCapturedStdout();
  for (const Case& c : cases) EXPECT_NE(utf8, c.encoding);
  char expected[128];
  snprintf(expected, sizeof expected, "CFStringGetMostCompatibleMacStringEncoding theEncoding = %lx (%ld)\n", utf8,
           static_cast<long>(utf8));
  EXPECT_EQ(printed, expected);
  EXPECT_EQ(TextConverter::GetCurrentEncoding(), 0u);  // the system script is Roman
}

TEST(TextConverterEncodings, ConvertersAreMadeOnlyForKnownEncodings) {
  unsigned long latin1 = 0x201, unknown = 0xFFFF;
  TextConverter good(latin1, 0);
  EXPECT_TRUE(good.ValidConverter());
  EXPECT_EQ(good.GetOutputEncoding(), 0u);
  TextConverter none(unknown, 0);
  EXPECT_FALSE(none.ValidConverter());
  TextConverter noOutput(latin1, 0xFFFF);
  EXPECT_FALSE(noOutput.ValidConverter());
  {
    PlatformFaults::Scoped fail("TECCreateConverter");
    TextConverter failed(latin1, 0);
    EXPECT_FALSE(failed.ValidConverter());
    EXPECT_NE(failed.LastStatus(), noErr);
  }
}

TEST(TextConverterEncodings, PPDStringToPlatformString) {
  EXPECT_EQ(FromPPD("ISOLatin1", "caf\xE9"), u"caf\u00E9");
  EXPECT_EQ(FromPPD("ISOLatin1", "caf<E9>"), u"caf\u00E9");
  EXPECT_EQ(FromPPD("MacStandard", "caf\x8E"), u"caf\u00E9");
  EXPECT_EQ(FromPPD("WindowsANSI", "\x80"), u"\u20AC");
  EXPECT_EQ(FromPPD("ISOLatin2", "\xB1"), u"\u0105");
  EXPECT_EQ(FromPPD("ISOLatin5", "\xFD"), u"\u0131");
  // Shift-JIS goes through Unicode; no NUL is carried into the string.
  EXPECT_EQ(FromPPD("JIS83-RKSJ", "\x82\xA0<82A2>"), u"\u3042\u3044");
  // Text in an encoding we do not know is read as UTF-8.
  EXPECT_EQ(FromPPD("Klingon", "caf\xC3\xA9"), u"caf\u00E9");
  // A decoded zero byte ends the text.
  EXPECT_EQ(FromPPD("ISOLatin1", "ab<00>cd"), u"ab");
  EXPECT_EQ(FromPPD("ISOLatin1", "a<41"), u"a<41");
  // Text that converts to no characters, also on the way through Unicode.
  for (const char* encoding : {"ISOLatin1", "ISOLatin2", "ISOLatin5", "JIS83-RKSJ", "Klingon"})
    for (const char* text : {"", "<00>", "<00>x"}) EXPECT_EQ(FromPPD(encoding, text), u"") << encoding << text;

  unsigned long latin1 = 0x201;
  TextConverter tc(latin1, 0);
  CFStringRef empty = tc.ConvertToCFString(nullptr, 0);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(CFStringGetLength(empty), 0);
  CFRelease(empty);
}

// Bytes that are not valid in the declared encoding still give a string the
// caller can use: each byte is read as a Mac Roman character.
TEST(TextConverterEncodings, InvalidBytesFallBackToMacRoman) {
  EXPECT_EQ(FromPPD("Klingon", "a\xFF"), u"a\u02C7");
  EXPECT_EQ(FromPPD("JIS83-RKSJ", "\x82"), u"\u00C7");         // a cut double-byte character
  EXPECT_EQ(FromPPD("JIS83-RKSJ", "x\xFF\xFF"), u"x\u02C7\u02C7");
  // After a failure the converter to Unicode is still good for the next text.
  unsigned long sjis = 0xA01;
  TextConverter tc(sjis, 0);
  CFStringRef bad = tc.ConvertToCFString("\x82", 0);
  CFStringRef good = tc.ConvertToCFString("\x82\xA0", 0);
  EXPECT_EQ(Chars(good), u"\u3042");
  CFRelease(bad);
  CFRelease(good);
}

TEST(TextConverterEncodings, PlatformStringToCString) {
  char out[64];
  CFStringRef s = CFStringCreateWithCString(nullptr, "caf\xC3\xA9", kCFStringEncodingUTF8);
  TextConverter::CFStringToCstring(s, out, sizeof out);
  EXPECT_STREQ(out, "caf\x8E");
  CFRelease(s);

  UniChar han[] = {0x4E00};
  CFStringRef unrepresentable = CFStringCreateWithCharacters(nullptr, han, 1);
  TextConverter::CFStringToCstring(unrepresentable, out, sizeof out);
  EXPECT_STREQ(out, "Translation Error");
  TextConverter::CFStringToCstring(unrepresentable, out, 6);
  EXPECT_STREQ(out, "Trans");
  TextConverter::CFStringToCstring(unrepresentable, out, 1);
  EXPECT_STREQ(out, "");
  CFRelease(unrepresentable);
  // Too small for the text and its NUL is a failure too.
  CFStringRef longer = CFStringCreateWithCString(nullptr, "abcdef", kCFStringEncodingMacRoman);
  TextConverter::CFStringToCstring(longer, out, 4);
  EXPECT_STREQ(out, "Tra");
  CFRelease(longer);
}

TEST(TextConverterEncodings, ConvertInPlace) {
  unsigned long macRoman = 0;
  TextConverter tc(macRoman, 0x201);
  char text[32] = "caf\x8E <41>";
  EXPECT_EQ(tc.Convert(text, sizeof text), noErr);
  EXPECT_STREQ(text, "caf\xE9 A");
  // The result is cut to the buffer.
  char small[8] = "\x8E\x8E\x8E\x8E\x8E\x8E\x8E";
  EXPECT_EQ(tc.Convert(small, 4), noErr);
  EXPECT_STREQ(small, "\xE9\xE9\xE9");
  // A character the output lacks is an error, and the text stays as it was.
  char unmappable[8] = "a\xDB";  // the euro sign in Mac Roman
  EXPECT_NE(tc.Convert(unmappable, sizeof unmappable), noErr);
  EXPECT_STREQ(unmappable, "a\xDB");
  EXPECT_NE(tc.LastStatus(), noErr);
  char empty[4] = "";
  EXPECT_EQ(tc.Convert(empty, sizeof empty), 5000);
  EXPECT_EQ(tc.Convert(nullptr, 4), paramErr);

  unsigned long unknown = 0xFFFF;
  TextConverter none(unknown, 0);
  char keep[8] = "abc";
  EXPECT_EQ(none.Convert(keep, sizeof keep), noErr);  // no converter: its last status, text untouched
  EXPECT_STREQ(keep, "abc");
}

// UTF-32 needs four bytes a character, more than the first output buffer
// holds: the buffer grows and nothing is lost.
TEST(TextConverterEncodings, ConvertGrowsItsOutput) {
  unsigned long macRoman = 0;
  TextConverter tc(macRoman, CreateTextEncoding(kTextEncodingUnicodeDefault, 0, kUnicodeUTF32Format));
  ASSERT_TRUE(tc.ValidConverter());
  char text[16] = "abc";
  EXPECT_EQ(tc.Convert(text, sizeof text), noErr);
  char32_t expected[] = {U'a', U'b', U'c'};
  EXPECT_EQ(memcmp(text, expected, sizeof expected), 0);
}

TEST(TextConverterEncodings, ConvertSwitchesHighByteTextToMacRoman) {
  // Made from two encodings, the converter has no language, which is not an
  // exception: text with high bytes is then taken as Mac Roman for good.
  unsigned long latin1 = 0x201;
  TextConverter tc(latin1, 0x201);
  char text[16] = "\x8E";
  EXPECT_EQ(tc.Convert(text, sizeof text), noErr);
  EXPECT_EQ(tc.GetInputEncoding(), 0u);
  EXPECT_STREQ(text, "\xE9");
  char ascii[16] = "plain";
  EXPECT_EQ(tc.Convert(ascii, sizeof ascii), noErr);
  EXPECT_STREQ(ascii, "plain");
}

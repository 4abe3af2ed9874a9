#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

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

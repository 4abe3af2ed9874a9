// Texts from the server or the PPD copied into fixed buffers: bounded,
// terminated, and never cut inside a character.
#include <string>

#include "HuemasterText.h"
#include "HuemasterItemsFixture.h"

using huemastertext::CopyBounded;
using huemastertext::WholeCharPrefix;

TEST(TextCopyTest, ACutFallsBetweenWholeCharacters) {
  struct Case {
    std::string text;
    size_t limit;
    size_t kept;
  };
  const Case cases[] = {
      {"abcdef", 10, 6},
      {"abcdef", 4, 4},
      {"ab\xC3\xA9", 3, 2},                  // "é" would be split: left out whole
      {"ab\xC3\xA9", 4, 4},
      {"a\xE2\x82\xAC", 3, 1},               // a three-byte character
      {"a\xF0\x9F\x98\x80z", 4, 1},          // a four-byte character
      {"a\xF0\x9F\x98\x80z", 5, 5},
      {"\x8E\x8E\x8E\x8E", 2, 2},            // not UTF-8 (Mac Roman): every byte is a character
      {"", 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.kept, WholeCharPrefix(c.text.c_str(), c.limit)) << c.text << " " << c.limit;
  EXPECT_EQ(0u, WholeCharPrefix(nullptr, 10));
}

TEST(TextCopyTest, ABoundedCopyIsAlwaysTerminatedAndNeverWritesPastTheBuffer) {
  char buffer[8];
  EXPECT_EQ(7u, CopyBounded(buffer, sizeof buffer, "0123456789"));
  EXPECT_STREQ("0123456", buffer);
  EXPECT_EQ(6u, CopyBounded(buffer, sizeof buffer, "abcdef\xC3\xA9"));  // "é" would need bytes 7 and 8
  EXPECT_STREQ("abcdef", buffer);
  EXPECT_EQ(0u, CopyBounded(buffer, sizeof buffer, nullptr));
  EXPECT_STREQ("", buffer);
  char one[1] = {'x'};
  EXPECT_EQ(0u, CopyBounded(one, 1, "abc"));
  EXPECT_EQ('\0', one[0]);
  EXPECT_EQ(0u, CopyBounded(nullptr, 8, "abc"));
}

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "BoyerMoore.h"

namespace {

const char kKey[] = "*PCFileName";
const short kKeyLen = 11;

long Find(const std::string& data, const char* pattern, long offset = 0) {
  BoyerMoore bm;
  bm.SetSearchData(const_cast<char*>(data.data()), static_cast<long>(data.size()));
  return bm.Search(offset, pattern, static_cast<short>(strlen(pattern)));
}

}  // namespace

TEST(BoyerMoore, FindsPatternAnywhereInTheData) {
  std::string data(100, '.');
  data += kKey;
  data += ": \"X.PPD\"";
  BoyerMoore bm(kKey, kKeyLen, data.data(), static_cast<long>(data.size()));
  EXPECT_EQ(bm.Search(), 100);

  struct Case {
    std::string data;
    const char* pattern;
    long expected;
  } cases[] = {
      {kKey, kKey, 0},                                 // whole buffer
      {std::string("xx") + kKey, kKey, 2},             // at the very end
      {std::string(kKey) + "yy", kKey, 0},             // at the very start
      {"&PCFileName", kKey, -1},                       // another first byte
      {"*PCFileNam", kKey, -1},                        // data shorter than the pattern
      {"abcabc", "c", 2},                              // one byte: first occurrence
      {"aaaab", "aab", 2},                             // repeated bytes in the pattern
      {"*pcfilename", kKey, -1},                       // exact bytes only
      {std::string(40, '\xFF') + kKey, kKey, 40},      // high bytes in the data
      {"abc", "", -1},                                 // empty pattern
  };
  for (const Case& c : cases) EXPECT_EQ(Find(c.data, c.pattern), c.expected) << c.data << " / " << c.pattern;
}

TEST(BoyerMoore, OffsetCountsFromTheStart) {
  std::string data = std::string("*PCFileName") + "...." + kKey;
  EXPECT_EQ(Find(data, kKey, 0), 0);
  EXPECT_EQ(Find(data, kKey, 1), 14);
  EXPECT_EQ(Find(data, kKey, 15), 0);
  EXPECT_EQ(Find(data, kKey, 16), -1);
  // Offsets outside the data find nothing.
  EXPECT_EQ(Find(data, kKey, static_cast<long>(data.size()) + 5), -1);
  EXPECT_EQ(Find(data, kKey, -3), -1);
  EXPECT_EQ(Find(data, kKey, 1L << 32), -1);  // not wrapped to 0
}

TEST(BoyerMoore, ByteNotInPatternShiftsByFullLength) {
  // The skip table is internal; a subclass reads it.
  struct Peek : BoyerMoore {
    using BoyerMoore::BoyerMoore;
    uint8_t Skip(uint8_t b) const { return mSkip[b]; }
  } peek(kKey, kKeyLen, nullptr, 0);
  EXPECT_EQ(peek.Skip(0xFF), kKeyLen);
  EXPECT_EQ(peek.Skip('e'), 0);           // last byte
  EXPECT_EQ(peek.Skip('*'), kKeyLen - 1);  // first byte, once
  EXPECT_EQ(peek.Skip('N'), 3);
}

TEST(BoyerMoore, PatternAccessorsAndCaseFlag) {
  BoyerMoore bm;
  unsigned char counted[] = "\x04" "Page";
  bm.SetSearchString(counted);
  char out[256];
  EXPECT_STREQ(bm.GetSearchString(out), "Page");
  EXPECT_EQ(bm.GetSearchStringLength(), 4);
  bm.SetCaseSensitve(false);
  EXPECT_FALSE(bm.GetCaseSensitive());
  bm.SetCaseSensitve(true);
  EXPECT_TRUE(bm.GetCaseSensitive());
  // Case-insensitive or not, the search compares bytes exactly.
  bm.SetCaseSensitve(false);
  std::string data = "pagePage";
  bm.SetSearchData(data.data(), static_cast<long>(data.size()));
  EXPECT_EQ(bm.Search(), 4);
  EXPECT_EQ(bm.Search(0, counted), 4);
}

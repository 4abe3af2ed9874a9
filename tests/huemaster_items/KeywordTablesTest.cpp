// The colour keyword table and its lookups, the keyword tests, and the
// colour error codes with their texts from the bundle's strings table.
#include <cstring>
#include <string>

#include "HuemasterErrors.h"
#include "HuemasterItemsFixture.h"
#include "HuemasterKeywords.h"

using namespace hmtest;

TEST(KeywordTableTest, LookupsAnswerTheRowOrMinusOne) {
  struct Case {
    const char* keyword;
    int anyRow;     // getHuemasterKeywordIdx
    int expertRow;  // findHuemasterKeywordIdx
  };
  // The two lookups differ from row 19 on: the first answers for every row tried here, the second
  // stops after the expert rows, so "*QDColorMode" gives 19 and -1.
  const Case cases[] = {
      {"*QDRGBOverride", 1, 1},
      {"*QDOutProfile", 4, 4},
      {"*QDKOnlyGrayCMYK", 18, 18},
      {"*QDColorMode", 19, -1},
      {"*QDHPBlack", 24, -1},
      {"", -1, -1},                // row 0 is never matched
      {nullptr, -1, -1},
      {"*qdoutprofile", -1, -1},   // case matters
      {"*QDOutProfiel", -1, -1},   // same byte sum, other text
      {"*QDOutProfileBidi", -1, -1},
      {"QDOutProfile", -1, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.anyRow, ExpertColorKeywords::getHuemasterKeywordIdx(c.keyword)) << Str(c.keyword);
    EXPECT_EQ(c.expertRow, ExpertColorKeywords::findHuemasterKeywordIdx(c.keyword)) << Str(c.keyword);
    // Comparing with 0 is enough, as a miss is -1 and row 0 is never an answer.
    EXPECT_EQ(c.expertRow > 0, ExpertColorKeywords::isHuemasterKeyword(c.keyword)) << Str(c.keyword);
  }
  // The swapped keyword really does share the hash, so only the comparison tells them apart.
  EXPECT_EQ(ExpertColorKeywords::hashFunction("*QDOutProfile"), ExpertColorKeywords::hashFunction("*QDOutProfiel"));
}

TEST(KeywordTableTest, EveryRowFindsItselfAndTheIndexHoldsItsHash) {
  EXPECT_STREQ("", gHuemasterKeywords[0]);
  // Hash 0 is also what an empty or null keyword gives, so a lookup has to leave row 0 out instead
  // of relying on the hash.
  EXPECT_EQ(0u, ExpertColorKeywords::indexEntry(0).hash);
  for (int row = 1; row <= kLastHuemasterRow; ++row) {
    const char* k = gHuemasterKeywords[row];
    // This also shows that no keyword appears twice, since a repeated one would answer with one
    // row for both.
    EXPECT_EQ(row, ExpertColorKeywords::getHuemasterKeywordIdx(k)) << k;
    EXPECT_EQ(row <= kLastExpertRow ? row : -1, ExpertColorKeywords::findHuemasterKeywordIdx(k)) << k;
    EXPECT_EQ(ExpertColorKeywords::hashFunction(k), ExpertColorKeywords::indexEntry(row).hash) << k;
    EXPECT_EQ(row, ExpertColorKeywords::indexEntry(row).row) << k;
  }
  EXPECT_TRUE(ExpertColorKeywords::isInitialized());
}

// The sum for "a\xC8" is 97 - 56 = 41. Read as unsigned bytes it would be 97 + 200 = 297, so the
// result must not depend on whether char is signed on the platform.
TEST(KeywordTableTest, TheHashSumsBytesAsSigned) {
  EXPECT_EQ(0u, ExpertColorKeywords::hashFunction(nullptr));
  EXPECT_EQ(0u, ExpertColorKeywords::hashFunction(""));
  // 97 + 98 = 195.
  EXPECT_EQ(uint32_t('a' + 'b'), ExpertColorKeywords::hashFunction("ab"));
  // 0xC8 is -56 as a signed byte.
  EXPECT_EQ(uint32_t('a') - 56u, ExpertColorKeywords::hashFunction("a\xC8"));
}

TEST(KeywordTableTest, BidiKeywordTests) {
  struct Case {
    const char* keyword;
    bool bidi;
    bool special;  // an expert keyword of rows 1 to 4
  };
  // The suffix needs at least one character before it and is case-sensitive. The two tests do not
  // overlap in these cases: a keyword with the suffix is not special, even when its plain form is.
  const Case cases[] = {
      {"*QDOutProfileBidi", true, false},
      {"Bidi", false, false},
      {"xBidi", true, false},
      {"*QDOutProfilebidi", false, false},
      {"*QDOutProfile", false, true},
      {"*QDRGBOverride", false, true},
      {"*QDSimulation", false, true},
      {"*QDRGBSep", false, false},
      {"*QDColorMode", false, false},
      {nullptr, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.bidi, isBidiKeyword(c.keyword)) << Str(c.keyword);
    EXPECT_EQ(c.special, isSpecialBidiKeyword(c.keyword)) << Str(c.keyword);
  }
}

TEST(ErrorTableTest, CodesHaveTheirKeys) {
  struct Case {
    uint32_t code;
    const char* key;
  };
  // Code 0 has a key although it stands for no error. The codes just outside the two groups, 25,
  // 1000 and 1003, have none.
  const Case cases[] = {
      {0, "kHuemasterNoErr"},
      {9, "kHuemasterItemsListInitErr"},
      {14, "kHuemasterSesssionErr"},
      {24, "kHuemasterServerErr"},
      {1001, "kHuemasterUserCancelErr"},
      {1002, "kHuemasterGeneralErr"},
      {25, nullptr},
      {101, nullptr},
      {1000, nullptr},
      {1003, nullptr},
  };
  for (const Case& c : cases) EXPECT_EQ(Str(c.key), Str(HuemasterErrors::HuemasterErrorKey(c.code))) << c.code;
}

TEST(ErrorTableTest, EveryKeyHasItsOwnTextInTheBundle) {
  // The texts are looked up in the registered bundle, so this has to come first.
  UsePlugInBundle();
  std::vector<uint32_t> codes;
  // Codes 0 to 24 and the two added below make 27, each of which must have a text.
  for (uint32_t c = 0; c <= 24; ++c) codes.push_back(c);
  codes.push_back(1001);
  codes.push_back(1002);
  for (uint32_t code : codes) {
    CFStringRef text = HuemasterErrors::HuemasterErrorString(code);
    ASSERT_NE(nullptr, text) << code;
    // A key missing from the table would come back as the key itself.
    EXPECT_NE(HuemasterErrors::HuemasterErrorKey(code), Text(text)) << code;
    // An empty entry in the strings table would pass the comparison with the key, so it is checked
    // separately.
    EXPECT_FALSE(Text(text).empty()) << code;
    CFRelease(text);
  }
  CFStringRef conn = HuemasterErrors::HuemasterErrorString(kHuemasterConnErr);
  EXPECT_EQ("The print server could not be reached.", Text(conn));
  CFRelease(conn);
  // Null is returned for a code without a key, so there is nothing to release.
  EXPECT_EQ(nullptr, HuemasterErrors::HuemasterErrorString(25u));
  EXPECT_EQ(nullptr, HuemasterErrors::HuemasterErrorString(101u));
  // A code without a key shows no alert.
  EXPECT_EQ(0u, HuemasterErrors::ReportHuemasterError(25, nullptr));
}

// The colour tables and items against codes beyond 32 bits, over-long
// escapes and an item kind written by a caller to the items' interface.
#include <climits>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "HuemasterErrors.h"
#include "HuemasterItem.h"
#include "HuemasterItemsFixture.h"
#include "HuemasterKeywords.h"
#include "PSStringEscape.h"

using hmtest::Str;
using hmtest::Text;

// The index is filled by a direct call here and read through the raw gKeywordsIndex array instead
// of indexEntry. Row 0 stands for no keyword, so its hash and its row are both 0. Rows 18 and 19
// lie on either side of the end of the expert rows, which shows that the index goes on past them.
TEST(AcceptanceTablesTest, TheIndexIsReadByRowUnderItsOwnName) {
  ExpertColorKeywords::initializeHuemaster();
  EXPECT_TRUE(ExpertColorKeywords::isInitialized());
  EXPECT_EQ(0u, ExpertColorKeywords::gKeywordsIndex[0].hash);
  EXPECT_EQ(0, ExpertColorKeywords::gKeywordsIndex[0].row);
  for (int row : {1, 4, 18, 19, 24}) {
    EXPECT_EQ(ExpertColorKeywords::hashFunction(gHuemasterKeywords[row]), ExpertColorKeywords::gKeywordsIndex[row].hash);
    EXPECT_EQ(row, ExpertColorKeywords::gKeywordsIndex[row].row);
  }
}

TEST(AcceptanceTablesTest, ErrorTextsGoByTheWholeCode) {
  hmtest::UsePlugInBundle();
  struct Case {
    // The code is an unsigned long so that the cases can hold values above 32 bits; 1ul << 32
    // needs a platform whose long has 64 bits.
    unsigned long code;
    const char* text;  // null: no key, no text
  };
  const Case cases[] = {
      {9ul, "The colour settings could not be prepared."},
      {14ul, "The print server's colour settings could not be read."},
      {1001ul, "The request was cancelled."},
      {25ul, nullptr},
      {101ul, nullptr},
      // Not code 9 or 14 cut to 32 bits.
      {(1ul << 32) + 9, nullptr},
      {(1ul << 32) + 14, nullptr},
      {ULONG_MAX, nullptr},
  };
  for (const Case& c : cases) {
    CFStringRef text = HuemasterErrors::HuemasterErrorString(c.code);
    // Str and Text both turn null into "<null>", so one comparison covers codes with a text and
    // codes without.
    EXPECT_EQ(Str(c.text), text ? Text(text) : Str(nullptr)) << c.code;
    // The string belongs to the caller, who releases it; null must not reach CFRelease.
    if (text) CFRelease(text);
    if (!c.text) {
      // Just the codes without a text are reported, as a code with one could put up an alert
      // during the test run.
      EXPECT_EQ(0u, HuemasterErrors::ReportHuemasterError(c.code, nullptr)) << c.code;
    }
  }
  EXPECT_STREQ("kHuemasterSesssionErr", HuemasterErrors::HuemasterErrorKey(14ul));
  EXPECT_EQ(nullptr, HuemasterErrors::HuemasterErrorKey((1ul << 32) + 14));
}

TEST(AcceptanceEscapeTest, TheWorkAreaFormEscapesAndNeverWritesPastItsArea) {
  struct Case {
    std::string in, out;
  };
  // An octal escape has exactly three digits, so a digit after it stays a character of its own: a
  // line feed followed by 2 becomes \012 and then 2.
  for (const Case& c : {Case{"a(b)c", "a\\(b\\)c"}, Case{"x\\y", "x\\\\y"}, Case{"1\n2\r3", "1\\0122\\0153"},
                        Case{"", ""}}) {
    char area[kPSEscapeAreaSize];
    // The result counts the escaped bytes without the terminating zero: "a(b)c" has 5 bytes and
    // gives 7.
    EXPECT_EQ(static_cast<int>(c.out.size()), EscapePSString(area, c.in.data(), c.in.size())) << c.in;
    EXPECT_EQ(c.out, area);
  }
  char area[kPSEscapeAreaSize];
  EXPECT_EQ(0, EscapePSString(nullptr, "abc", 3));
  EXPECT_EQ(0, EscapePSString(area, nullptr, 3));
  // The area was never initialised, so this passes because the call with null input still wrote a
  // terminator.
  EXPECT_STREQ("", area);

  // 600 line feeds would need 2400 bytes: the area gets whole escapes up to
  // its last byte, terminated, and the bytes after it stay as they were.
  const std::string feeds(600, '\n');
  // The 64 extra bytes are a guard zone: a write past the area would change a '#'.
  std::vector<char> wide(kPSEscapeAreaSize + 64, '#');
  const int n = EscapePSString(wide.data(), feeds.data(), feeds.size());
  // With the terminator that makes 509 bytes. A 128th escape would need 513, more than the area
  // has.
  EXPECT_EQ(508, n);  // 127 escapes of four bytes
  EXPECT_EQ('\0', wide[static_cast<size_t>(n)]);
  EXPECT_EQ(0, std::memcmp(wide.data(), "\\012\\012", 8));
  for (size_t i = kPSEscapeAreaSize; i < wide.size(); ++i) ASSERT_EQ('#', wide[i]) << i;
}

namespace {
// An item kind of the caller's own, written against the items' interface:
// its choices are (keyword, name) pairs.
class ListedItem : public HuemasterItem {
 public:
  // The display name is kept as a bare pointer, so it must outlive the item; the tests pass
  // literals or null.
  ListedItem(std::vector<std::pair<std::string, std::string>> choices, const char* display)
      : mChoices(std::move(choices)), mDisplay(display) {}

  uint32_t getValue() override { return static_cast<uint32_t>(mValue); }
  uint32_t getDefaultValue() override { return 1; }
  uint32_t setDefaultValue() override { return static_cast<uint32_t>(mValue = 1); }
  const char* getFeatureDisplayName() override { return mDisplay; }
  const char* getFeatureKeyword() override { return "*QDRGBSep"; }
  void setValue(unsigned long value) override { mValue = value; }
  int getFeaturePostScript(unsigned char*, int) override { return 0; }
  // The name walk and the keyword walk share mCursor, so each must begin with its own getFirst
  // call and the two cannot be interleaved.
  const char* getFirstItem() override { return At(mCursor = 0).second; }
  const char* getNextItem() override { return At(++mCursor).second; }
  PPDXControl* getPPDXControl() override { return nullptr; }
  // The two buffers are left untouched, so whoever calls this must use the returned pointer and
  // not expect a copy.
  const char* getFirstKeyword(char*, char*) override { return At(mCursor = 0).first; }
  const char* getNextKeyword(char*, char*) override { return At(++mCursor).first; }

 private:
  // The index counts from zero while the item's values count from one. The pointers lead into
  // mChoices and live as long as the item; past the end both are null, which ends a walk.
  std::pair<const char*, const char*> At(size_t i) const {
    if (i >= mChoices.size()) return {nullptr, nullptr};
    return {mChoices[i].first.c_str(), mChoices[i].second.c_str()};
  }
  std::vector<std::pair<std::string, std::string>> mChoices;
  const char* mDisplay;
  unsigned long mValue = 0;
  size_t mCursor = 0;
};
}  // namespace

TEST(AcceptanceItemTest, TheBaseWalksServeAnItemKindWrittenToTheInterface) {
  ListedItem item({{"A", "Alpha"}, {"B", "Beta"}, {"C", "Gamma"}}, "Separation");
  HuemasterItem& base = item;
  // Value 2 means the second choice, "B", which a walk reaches with one first and one next call.
  base.setValue(2ul);
  EXPECT_STREQ("B", base.getValueKeyword());
  EXPECT_STREQ("Beta", base.getValueItemName(nullptr));
  struct Case {
    int n;
    const char* name;
    const char* keyword;
  };
  for (const Case& c : {Case{1, "Alpha", "A"}, Case{3, "Gamma", "C"}, Case{4, nullptr, nullptr}, Case{0, nullptr, nullptr}}) {
    EXPECT_EQ(Str(c.name), Str(base.getNthItemName(c.n))) << c.n;
    EXPECT_EQ(Str(c.keyword), Str(base.getNthKeyword(c.n))) << c.n;
  }
  // Positions count from one, which leaves 0 free to mean that no choice has this keyword; the
  // comparison is case-sensitive.
  EXPECT_EQ(3u, base.getValueByKeyword("C"));
  EXPECT_EQ(0u, base.getValueByKeyword("c"));
  EXPECT_EQ(0u, base.getValueByKeyword(nullptr));

  char name[kHuemasterTextSize], value[kHuemasterTextSize];
  bool enabled = false;
  // The value is still 2, hence "Beta", and enabled starts false so that the true must come from
  // the call.
  ASSERT_TRUE(base.getFeatureSummaryInfo(name, value, enabled));
  EXPECT_STREQ("Separation", name);
  EXPECT_STREQ("Beta", value);
  EXPECT_TRUE(enabled);

  // Without a display name there is no summary line, and nothing is handed out.
  ListedItem unnamed({{"A", "Alpha"}}, nullptr);
  // A choice is selected, so the null display name is what makes the summary fail.
  unnamed.setValue(1ul);
  CFStringRef n = nullptr, v = nullptr;
  EXPECT_FALSE(unnamed.getFeatureSummaryInfo(n, v, enabled));
  EXPECT_EQ(nullptr, n);
  EXPECT_EQ(nullptr, v);
}

// Keyword-to-control table: sorted once, then binary lookups both ways.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "KeywordTo_PPDControl.h"

namespace {

// The table never looks at its controls; distinct addresses are enough.
PPDXControl* Fake(int n) { return reinterpret_cast<PPDXControl*>(uintptr_t(0x1000 + 16 * n)); }

// Reads the entries by position, so the result shows the order the table holds them in. The index
// must stay below size(), because a position past the end yields null and the loop dereferences
// it.
std::vector<std::string> Keys(const KeywordTo_PPDControl& table) {
  std::vector<std::string> keys;
  for (unsigned long i = 0; i < table.size(); ++i) keys.push_back(table[i]->first);
  return keys;
}

}  // namespace

TEST(KeywordTableTest, SortsOnceAndLooksUpBothWays) {
  KeywordTo_PPDControl table;
  EXPECT_TRUE(table.Sorted());
  char pageSize[] = "*PageSize";
  table.insert(pageSize, Fake(1));
  pageSize[1] = 'X';  // the table keeps its own copy
  table.insert("*Duplex", Fake(2));
  table.insert("*InputSlot", Fake(3));
  EXPECT_FALSE(table.Sorted());
  EXPECT_EQ(table.Lookup("*Duplex"), Fake(2));  // answers before the sort too

  table.EndInsertion();
  EXPECT_TRUE(table.Sorted());
  EXPECT_EQ(Keys(table), (std::vector<std::string>{"*Duplex", "*InputSlot", "*PageSize"}));
  // The misses land on each side of the stored keys: "*A" sorts before "*Duplex", "*MediaType"
  // between "*InputSlot" and "*PageSize", "*Zebra" after them all. "*Page" is a mere prefix of a
  // stored key, and a null keyword finds nothing.
  const struct {
    const char* keyword;
    PPDXControl* control;
  } cases[] = {{"*Duplex", Fake(2)},   {"*InputSlot", Fake(3)}, {"*PageSize", Fake(1)},
               {"*MediaType", nullptr}, {"*A", nullptr},         {"*Zebra", nullptr},
               {"*pagesize", nullptr},  {"*Page", nullptr},      {nullptr, nullptr}};
  for (const auto& c : cases) {
    EXPECT_EQ(table.Lookup(c.keyword), c.control) << (c.keyword ? c.keyword : "null");
    EXPECT_EQ(table[c.keyword], c.control);
  }
  EXPECT_STREQ(table.Lookup(Fake(3)), "*InputSlot");
  EXPECT_EQ(table.Lookup(Fake(9)), nullptr);
  // Three entries occupy positions 0 to 2. The ul suffix picks the overload by position rather
  // than the one by keyword.
  EXPECT_EQ(table[3ul], nullptr);  // past the end
}

TEST(KeywordTableTest, EmptyAndDeletedTables) {
  KeywordTo_PPDControl table;
  EXPECT_EQ(table.Lookup("*PageSize"), nullptr);
  EXPECT_EQ(table.Lookup(Fake(1)), nullptr);
  EXPECT_EQ(table.size(), 0u);

  table.insert("*PageSize", Fake(1));
  table.EndInsertion();
  // Dropping the array also resets the size, so later calls see an empty table.
  table.DeleteKeyVector();
  EXPECT_EQ(table.size(), 0u);
  table.insert("*Duplex", Fake(2));  // ignored once the array is gone
  table.EndInsertion();
  EXPECT_EQ(table.size(), 0u);
  EXPECT_EQ(table.Lookup("*Duplex"), nullptr);
  table.DeleteKeyVector();  // twice is harmless; the destructor runs it again
}

TEST(KeywordTableTest, ManyKeywordsStaySearchable) {
  KeywordTo_PPDControl table;
  const int n = 500;
  // Numbers go in descending, yet text order is neither that nor its reverse: "*K10" sorts before
  // "*K2". Each key is a temporary string that is gone after its insert.
  for (int i = n - 1; i >= 0; --i) table.insert(("*K" + std::to_string(i)).c_str(), Fake(i));
  table.EndInsertion();
  std::vector<std::string> keys = Keys(table);
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  for (int i = 0; i < n; ++i) EXPECT_EQ(table.Lookup(("*K" + std::to_string(i)).c_str()), Fake(i));
}

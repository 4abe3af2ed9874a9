// Turning a list of constrained (keyword, option) ids into records of
// control and item number.
#include <gtest/gtest.h>

#include <memory>

#include "Constraints.h"
#include "KeywordTo_PPDControl.h"
#include "ModelFixture.h"

using lists_test::Model;

namespace {

// Each test gets a pool of its own and a keyword table over three controls, one popup, one boolean
// and one range. ConstraintItemNumber turns an option text into a number, and
// ProcessConstraintList resolves id pairs through the pool and the table into records.
class ConstraintRecordsTest : public ::testing::Test {
 protected:
  ConstraintRecordsTest() {
    pool = ConstraintStringPool::Create();
    // The order of the choices fixes the item numbers the tests expect, counted from 1: A4 is 1,
    // Letter 2, Env10 3.
    pageSize = model.Popup("*PageSize", {"A4", "Letter", "Env10"});
    duplex = model.Boolean("*Duplex");
    copies = model.Range("*Copies");
    keywords.insert("*PageSize", pageSize);
    keywords.insert("*Duplex", duplex);
    keywords.insert("*Copies", copies);
    keywords.EndInsertion();
  }
  ~ConstraintRecordsTest() override { pool->Release(); }

  Model model;
  ConstraintStringPool* pool;
  KeywordTo_PPDControl keywords;
  PPDXPopupControl* pageSize;
  PPDXBooleanControl* duplex;
  PPDXRangeControl* copies;
};

TEST_F(ConstraintRecordsTest, ItemNumbersForEveryKindOfTarget) {
  struct Case {
    PPDXControl* control;
    const char* option;
    // Popups number from 1 and booleans use 0 and 1, so 0 is a real item. 0xFFFF stands for no
    // particular item: an unknown, empty or null option, a range, or a null control.
    uint16_t item;
  } cases[] = {
      {pageSize, "A4", 1},       {pageSize, "Env10", 3},    {pageSize, "Legal", 0xFFFF},
      {pageSize, "", 0xFFFF},    {pageSize, "a4", 0xFFFF},  {duplex, "True", 1},
      {duplex, "False", 0},      {duplex, "", 0xFFFF},      {duplex, "Maybe", 0xFFFF},
      {copies, "5", 0xFFFF},     {nullptr, "A4", 0xFFFF},   {pageSize, nullptr, 0xFFFF},
  };
  for (const Case& c : cases) {
    // The last case has a null option, which must not reach the trace as a string.
    SCOPED_TRACE(c.option ? c.option : "(null)");
    EXPECT_EQ(ConstraintItemNumber(c.control, c.option), c.item);
  }
}

TEST_F(ConstraintRecordsTest, RecordsNameControlAndItem) {
  ConstraintForest forest;
  forest.Record(*pool, "*InputSlot", "Manual", "*PageSize", "Letter");
  forest.Record(*pool, "*InputSlot", "Manual", "*Duplex", "True");
  forest.Record(*pool, "*InputSlot", "Manual", "*Unknown", "Foo");
  forest.Record(*pool, "*InputSlot", "Manual", "*PageSize", "");
  // The list is handed over to the caller, so the unique_ptr frees it.
  std::unique_ptr<ItemConstraintList> list(
      forest.GetConstraintList(pool->Find("*InputSlot"), pool->Find("Manual")));
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->size(), 4u);

  SharedConstraintRec records[5];
  // Writing starts at index 1 and the result is the number of records written, not the end index:
  // four pairs fill slots 1 to 4.
  EXPECT_EQ(ProcessConstraintList(list.get(), records, 1, 5, *pool, keywords), 4u);
  EXPECT_EQ(records[0].control, nullptr);  // before start: untouched
  EXPECT_EQ(records[1].control, pageSize);
  EXPECT_EQ(records[1].item, 2);
  EXPECT_EQ(records[2].control, duplex);
  EXPECT_EQ(records[2].item, 1);
  EXPECT_EQ(records[3].control, nullptr);  // names no control: defined all the same
  EXPECT_EQ(records[3].item, kAnyConstraintItem);
  EXPECT_EQ(records[4].control, pageSize);
  EXPECT_EQ(records[4].item, kAnyConstraintItem);
}

TEST_F(ConstraintRecordsTest, NeverWritesPastTheArrayOrReadsForeignIds) {
  ItemConstraintList list(0);
  list.insert(pool->Insert("*PageSize"), pool->Insert("A4"));
  list.insert(9999, -3);  // ids this pool never gave out
  list.insert(pool->Find("*PageSize"), pool->Find("A4"));

  SharedConstraintRec records[2];
  // Three pairs meet two slots. The foreign ids still use up slot 1, so the valid third pair is
  // left out.
  EXPECT_EQ(ProcessConstraintList(&list, records, 0, 2, *pool, keywords), 2u);
  EXPECT_EQ(records[0].control, pageSize);
  EXPECT_EQ(records[0].item, 1);
  EXPECT_EQ(records[1].control, nullptr);
  EXPECT_EQ(records[1].item, kAnyConstraintItem);

  // A start equal to the capacity leaves no room, so nothing is written.
  EXPECT_EQ(ProcessConstraintList(&list, records, 2, 2, *pool, keywords), 0u);
  EXPECT_EQ(ProcessConstraintList(nullptr, records, 0, 2, *pool, keywords), 0u);
}

}  // namespace

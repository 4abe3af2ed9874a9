// Saving the control list into a settings record and rebuilding it, damaged
// records included.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ModelFixture.h"
#include "PPDXControls.h"
#include "PPDXShortcuts.h"
#include "PPDXTags.h"
#include "Settings.h"

using lists_test::Model;
using namespace PPDXTags;

namespace {

// Tests build controls in one model, save them into a record and rebuild a second list from it.
// The second model takes the rebuilt controls, so originals and copies stay apart.
class ListPersistenceTest : public ::testing::Test {
 protected:
  ListPersistenceTest() : mMode(kDisplayAll) {}

  // Rebuilds from `settings`; the fixture takes the new controls.
  std::unique_ptr<PPDXControls> Rebuild(Settings& settings) {
    auto rebuilt = std::make_unique<PPDXControls>(settings);
    // Goes over the raw pointer list instead of First and Next, so no control is missed because of
    // the display mode and the list's cursor stays where it was.
    for (auto it = rebuilt->AllControls().Begin(); it != rebuilt->AllControls().End(); ++it)
      owner.Adopt(static_cast<PPDXControl*>(const_cast<void*>(*it)));
    return rebuilt;
  }

  StDisplayOptions mMode;  // the document saves and rebuilds in mode 3
  Model model;
  Model owner;
};

// Keyword and kind are enough to compare two lists for content and order without comparing
// pointers, which differ after a rebuild.
struct Shape {
  std::string keyword;
  CNTL_TYPE type;
  bool operator==(const Shape&) const = default;
};

// Lists only what the current display mode shows. The fixture's mode shows everything, so two
// equal results mean equal lists.
std::vector<Shape> Shapes(PPDXControls& list) {
  std::vector<Shape> out;
  CNTL_TYPE type = kNoControlType;
  for (PPDXControl* c = list.First(type); c; c = list.Next(type)) out.push_back({c->Keyword(), type});
  return out;
}

uint32_t StoredCount(Settings& settings) {
  uint32_t count = 0;
  // The size goes in as the buffer's length and comes back as the stored length, which has to be 4
  // bytes.
  long size = sizeof count;
  EXPECT_EQ(settings.Get(kControlCountTag, kControlCountID, &count, size, true), 0);
  EXPECT_EQ(size, 4);
  return count;
}

TEST_F(ListPersistenceTest, SaveWritesCountAndConsecutiveIds) {
  PPDXControls list;
  list.Add(model.Popup("*PageSize", {"A4", "Letter"}, "Letter"));
  list.Add(model.Boolean("*Collate", false, false));
  list.Add(model.Range("*Copies"));
  Settings settings;
  ASSERT_EQ(list.Save(settings), 0);
  EXPECT_EQ(StoredCount(settings), 3u);
  // With a null buffer, Get only tells whether the item exists.
  long size = 0;
  // Ids start at 5001 and rise by one in list order, whatever the kind, and each control leaves a
  // marker tag of its kind. Three controls thus use 5001 to 5003, and 5004 stays free.
  EXPECT_EQ(settings.Get(kPopupMarkerTag, 5001, nullptr, size, false), 0);
  EXPECT_EQ(settings.Get(kBooleanMarkerTag, 5002, nullptr, size, false), 0);
  EXPECT_EQ(settings.Get(kRangeMarkerTag, 5003, nullptr, size, false), 0);
  EXPECT_EQ(settings.Get(kKeywordTag, 5004, nullptr, size, false), kItemNotFound);
}

TEST_F(ListPersistenceTest, RebuildGivesEveryKindBackInOrder) {
  PPDXControls list;
  list.Add(model.JobNote("*Notes1"));
  list.Add(model.Popup("*PageSize", {"A4", "Letter"}, "A4"));
  list.Add(model.Boolean("*Collate"));
  list.Add(model.Range("*Copies"));
  list.Add(model.Special("*DeviceLink", "Yes"));
  model.Popup("*Unlisted", {"x"});  // not in the list, not saved
  Settings settings;
  ASSERT_EQ(list.Save(settings), 0);

  std::unique_ptr<PPDXControls> rebuilt = Rebuild(settings);
  EXPECT_EQ(rebuilt->LastError(), 0);
  // Interleaved kinds come back in their original places, because the shared run of ids carries
  // the order.
  EXPECT_EQ(Shapes(*rebuilt), Shapes(list));
  EXPECT_EQ(rebuilt->Size(), 5);
  // Counted in their kind lists too.
  EXPECT_EQ(rebuilt->ControlCount(), 4);
  EXPECT_EQ(rebuilt->SpecialOptionsCount(), 1);
  ASSERT_NE(rebuilt->FindPopup("*PageSize", true), nullptr);
  // The popup was saved with A4 chosen, which is item 1.
  EXPECT_EQ(rebuilt->FindPopup("*PageSize", true)->GetValue(), 1);
  ASSERT_NE(rebuilt->FindSpecialOption("*DeviceLink", true), nullptr);
  EXPECT_STREQ(*rebuilt->FindSpecialOption("*DeviceLink", true)->GetValue(), "Yes");
}

TEST_F(ListPersistenceTest, FloatingRangeComesBackAsARangeControl) {
  PPDXControls list;
  list.Add(model.FloatRange("*Gamma"));
  Settings settings;
  ASSERT_EQ(list.Save(settings), 0);
  EXPECT_EQ(StoredCount(settings), 1u);
  std::unique_ptr<PPDXControls> rebuilt = Rebuild(settings);
  PPDXRangeControl* range = rebuilt->FirstRangeControl();
  ASSERT_NE(range, nullptr);
  EXPECT_STREQ(range->Keyword(), "*Gamma");
  // The original list counted no ranges, since a floating range stays out of the range list. The
  // rebuilt control is a plain range and so is counted.
  EXPECT_EQ(rebuilt->RangeCount(), 1);
}

TEST_F(ListPersistenceTest, SavedParentMakesARebuiltControlParented) {
  PPDXControls list;
  list.Add(model.Popup("*PageSize", {"A4"}));
  list.Add(model.Popup("*Loose", {"A4"}, nullptr, true, false));
  Settings settings;
  ASSERT_EQ(list.Save(settings), 0);
  std::unique_ptr<PPDXControls> rebuilt = Rebuild(settings);
  // Narrowing the mode after the rebuild separates the two popups: *PageSize was saved with a
  // parent and counts, *Loose was not and does not.
  StDisplayOptions parented(kDisplayVisibleParented);
  EXPECT_EQ(rebuilt->PopupCount(), 1);
}

TEST_F(ListPersistenceTest, IdsWithoutMarkerAreSkipped) {
  PPDXControls list;
  list.Add(model.Popup("*A", {"x"}));
  list.Add(model.Boolean("*B"));
  list.Add(model.Range("*C"));
  Settings settings;
  ASSERT_EQ(list.Save(settings), 0);
  // The stored count remains 3, so the rebuild still visits 5002, finds no marker there and goes
  // on to 5003 instead of stopping.
  ASSERT_EQ(settings.Remove(kBooleanMarkerTag, 5002), 0);

  std::unique_ptr<PPDXControls> rebuilt = Rebuild(settings);
  EXPECT_EQ(Shapes(*rebuilt), (std::vector<Shape>{{"*A", kPopupType}, {"*C", kRangeType}}));
}

TEST_F(ListPersistenceTest, DamagedCountsRebuildNothing) {
  PPDXControls list;
  list.Add(model.Popup("*A", {"x"}));
  Settings good;
  ASSERT_EQ(list.Save(good), 0);

  // Read as little-endian, the first two counts are 2147483647 and 4096, both far more than the
  // record can hold, and they give error -50. A negative count (-1) or one of two bytes rebuilds
  // nothing but leaves no error.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    OSStatus error;
  } cases[] = {
      // A count no record this size can hold must not drive a loop over
      // billions of ids.
      {"huge count", {0xFF, 0xFF, 0xFF, 0x7F}, -50},
      {"count past the items", {0x00, 0x10, 0x00, 0x00}, -50},
      {"negative count", {0xFF, 0xFF, 0xFF, 0xFF}, 0},
      {"count of the wrong size", {0x01, 0x00}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case damages its own copy, so the good record serves them all. The old count is removed
    // first so that the bad one takes its place.
    Settings damaged(good);
    ASSERT_EQ(damaged.Remove(kControlCountTag, kControlCountID), 0);
    ASSERT_EQ(damaged.Add(kControlCountTag, kControlCountID, const_cast<uint8_t*>(c.bytes.data()),
                          static_cast<long>(c.bytes.size())),
              0);
    std::unique_ptr<PPDXControls> rebuilt = Rebuild(damaged);
    EXPECT_EQ(rebuilt->Size(), 0);
    EXPECT_EQ(rebuilt->LastError(), c.error);
  }

  Settings empty;
  // A record without any count is an ordinary empty list, not an error.
  PPDXControls none(empty);
  EXPECT_EQ(none.Size(), 0);
  EXPECT_EQ(none.LastError(), 0);
}

TEST_F(ListPersistenceTest, SaveReportsARecordThatRefusesItems) {
  PPDXControls list;
  list.Add(model.Popup("*A", {"x"}));
  char** none = nullptr;
  Settings broken(none);  // no collection: every addition fails
  EXPECT_NE(list.Save(broken), 0);
}

TEST_F(ListPersistenceTest, RestoreReadsBackCurrentValues) {
  PPDXControls list;
  PPDXBooleanControl* collate = model.Boolean("*Collate");
  PPDXRangeControl* copies = model.Range("*Copies");
  list.Add(collate);
  list.Add(copies);
  copies->SetValue(7);
  collate->SetValue(false);
  Settings settings;
  ASSERT_EQ(list.Save(settings), 0);
  // The values change after the save, so the checks below pass only if Restore really writes 7 and
  // false back into these same controls.
  copies->SetValue(2);
  collate->SetValue(true);
  EXPECT_EQ(list.Restore(settings), 0);
  EXPECT_EQ(copies->GetValue(), 7);
  EXPECT_FALSE(collate->IsTrue());

  PPDXControls empty;
  // An empty list has nothing to read back, so the controls stored in the record cause no error.
  EXPECT_EQ(empty.Restore(settings), 0);
}

TEST_F(ListPersistenceTest, SavesRestoresAndShortcutsSeeHiddenControlsInAnyMode) {
  PPDXControls list;
  PPDXPopupControl* hidden = model.Popup("*Hidden", {"a", "b"}, "a", false, false);
  PPDXRangeControl* copies = model.Range("*Copies");
  list.Add(hidden);
  list.Add(copies);
  PointerList entries;
  entries.PushBack(hidden);
  PPDXShortcuts shortcuts(entries);

  // From here on the mode hides *Hidden. Save, Restore and the shortcuts must still reach it, and
  // must leave the caller's mode as it was.
  StDisplayOptions visibleParented(kDisplayVisibleParented);
  Settings settings;
  ASSERT_EQ(list.Save(settings), 0);
  ASSERT_EQ(shortcuts.Save(settings), 0);
  EXPECT_EQ(PPDXDisplayOptions::Get(), kDisplayVisibleParented);
  EXPECT_EQ(StoredCount(settings), 2u);
  long size = 0;
  // The hidden popup keeps the first id. Were it skipped, *Copies would move from 5002 to 5001,
  // and ids would depend on the mode in force at the save.
  EXPECT_EQ(settings.Get(kPopupMarkerTag, 5001, nullptr, size, false), 0);
  EXPECT_EQ(settings.Get(kRangeMarkerTag, 5002, nullptr, size, false), 0);

  // Restore walks the same order as the save did.
  copies->SetValue(9);
  hidden->SetValue(2);
  EXPECT_EQ(list.Restore(settings), 0);
  EXPECT_EQ(copies->GetValue(), 1);
  EXPECT_EQ(hidden->GetValue(), 1);

  PPDXShortcuts rebuilt(settings, &list);
  // The rebuilt shortcuts point to the control already in the list, not to a new one, which is why
  // the list is passed in.
  EXPECT_EQ(rebuilt.First(), hidden);
  EXPECT_EQ(PPDXDisplayOptions::Get(), kDisplayVisibleParented);
}

}  // namespace

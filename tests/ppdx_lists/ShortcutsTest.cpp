// The shortcut list: walks over its popups, named and free lookups, saving
// and rebuilding against a control list.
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

// Exercises PPDXShortcuts built in two ways: from a list of control pointers, and from a Settings
// record whose names are looked up in a PPDXControls list. ListOf gathers the pointers, null
// included, without owning them, and Walk turns a pass with First and Next into keywords that can
// be compared. The save tests write with Save and read back through the constructor, so the stored
// count, the stored names and the resolved entries can each be checked.
PointerList ListOf(std::initializer_list<PPDXControl*> controls) {
  PointerList list;
  for (PPDXControl* c : controls) list.PushBack(c);
  return list;
}

// A popup in the list must have a keyword: Keyword() gives null for an empty one, and a
// std::string cannot be built from null.
std::vector<std::string> Walk(PPDXShortcuts& shortcuts) {
  std::vector<std::string> out;
  for (PPDXPopupControl* p = shortcuts.First(); p; p = shortcuts.Next()) out.push_back(p->Keyword());
  return out;
}

class ShortcutsTest : public ::testing::Test {
 protected:
  // mMode comes before model, so it is set up before any control is made and goes away after the
  // last one is deleted.
  ShortcutsTest() : mMode(kDisplayAll) {}
  StDisplayOptions mMode;
  Model model;
};

TEST_F(ShortcutsTest, CountsEveryEntryButWalksOnlyPopups) {
  PPDXPopupControl* pageSize = model.Popup("*PageSize", {"A4"});
  // Three entries, one of them a popup: Count gives 3, and the walk passes over the boolean and
  // the null.
  PointerList entries = ListOf({pageSize, model.Boolean("*Collate"), nullptr});
  PPDXShortcuts shortcuts(entries);
  EXPECT_EQ(shortcuts.Count(), 3);
  EXPECT_FALSE(shortcuts.Empty());
  EXPECT_EQ(shortcuts.First(), pageSize);
  EXPECT_EQ(shortcuts.Next(), nullptr);
  // A second call past the end still gives null, so the walk does not start over by itself.
  EXPECT_EQ(shortcuts.Next(), nullptr);

  PointerList none;
  PPDXShortcuts empty(none);
  EXPECT_TRUE(empty.Empty());
  EXPECT_EQ(empty.First(), nullptr);
  EXPECT_EQ(empty.Next(), nullptr);
}

TEST_F(ShortcutsTest, NamedLookupsNeedTheWholeKeyword) {
  // Stands first in the list and begins with "*QDDuplex", so a named lookup that accepted part of
  // a keyword would return it instead of duplex.
  PPDXPopupControl* longer = model.Popup("*QDDuplexMode", {"x"});
  PPDXPopupControl* duplex = model.Popup("*QDDuplex", {"x"});
  PPDXPopupControl* slot = model.Popup("*InputSlot", {"x"});
  PPDXPopupControl* orientation = model.Popup("*QD_PAPER_ORIENTATION", {"x"});
  PPDXPopupControl* pageSize = model.Popup("*PageSize", {"x"});
  PointerList entries = ListOf({longer, duplex, slot, orientation, pageSize});
  PPDXShortcuts shortcuts(entries);

  EXPECT_EQ(shortcuts.Duplex(), duplex);
  EXPECT_EQ(shortcuts.InputSlot(), slot);
  EXPECT_EQ(shortcuts.Orientation(), orientation);
  EXPECT_EQ(shortcuts.PageSize(), pageSize);
  // A named popup that is not in the list gives null.
  EXPECT_EQ(shortcuts.MediaSource(), nullptr);
  EXPECT_EQ(shortcuts.Huemaster(), nullptr);

  EXPECT_EQ(shortcuts.Find("Duplex", false), longer);  // the first in list order
  // A partial search is case-sensitive too. With true as the second argument the whole keyword
  // must match, asterisk included.
  EXPECT_EQ(shortcuts.Find("duplex", false), nullptr);
  EXPECT_EQ(shortcuts.Find("*QDDuplex", true), duplex);
  EXPECT_EQ(shortcuts.Find(nullptr, false), nullptr);
}

TEST_F(ShortcutsTest, SaveAndRebuildAgainstTheControls) {
  PPDXControls controls;
  PPDXPopupControl* pageSize = model.Popup("*PageSize", {"A4"});
  PPDXPopupControl* duplex = model.Popup("*QDDuplex", {"None"});
  controls.Add(pageSize);
  controls.Add(duplex);
  PointerList entries = ListOf({pageSize, duplex});
  PPDXShortcuts shortcuts(entries);
  Settings settings;
  ASSERT_EQ(shortcuts.Save(settings), 0);

  uint32_t count = 0;
  long size = sizeof count;
  ASSERT_EQ(settings.Get(kShortcutTag, kShortcutCountID, &count, size, true), 0);
  EXPECT_EQ(count, 2u);

  PPDXShortcuts same(settings, &controls);
  // The record holds names, and the rebuilding finds them among the controls, so the entries are
  // the very same objects and not copies.
  EXPECT_EQ(same.Count(), 2);
  EXPECT_EQ(same.First(), pageSize);
  EXPECT_EQ(same.Next(), duplex);

  // Against controls that lack one of them: a null entry in its place.
  PPDXControls fewer;
  fewer.Add(duplex);
  PPDXShortcuts partial(settings, &fewer);
  // The unresolved *PageSize still counts, which makes 2, but the walk skips its null and yields
  // one keyword.
  EXPECT_EQ(partial.Count(), 2);
  EXPECT_EQ(Walk(partial), (std::vector<std::string>{"*QDDuplex"}));

  // With no controls to search, the result is an empty list and not two null entries.
  PPDXShortcuts none(settings, nullptr);
  EXPECT_TRUE(none.Empty());
}

TEST_F(ShortcutsTest, NonPopupEntriesAreCountedButNotWritten) {
  PPDXControls controls;
  PPDXPopupControl* pageSize = model.Popup("*PageSize", {"A4"});
  PPDXBooleanControl* collate = model.Boolean("*Collate");
  PPDXPopupControl* slot = model.Popup("*InputSlot", {"Tray1"});
  controls.Add(pageSize);
  controls.Add(collate);
  controls.Add(slot);
  // The boolean stands between the popups, so an id left unused for it would show up as a gap at
  // 6002.
  PointerList entries = ListOf({pageSize, collate, slot});
  PPDXShortcuts shortcuts(entries);
  Settings settings;
  ASSERT_EQ(shortcuts.Save(settings), 0);

  // The popups take consecutive ids: *PageSize is under 6001 and *InputSlot under 6002, which
  // leaves 6003 absent.
  long size = 0;
  EXPECT_EQ(settings.Get(kShortcutTag, 6001, nullptr, size, false), 0);
  EXPECT_EQ(settings.Get(kShortcutTag, 6002, nullptr, size, false), 0);
  EXPECT_EQ(settings.Get(kShortcutTag, 6003, nullptr, size, false), kItemNotFound);

  // The count says 3; the reading stops at the missing id.
  PPDXShortcuts rebuilt(settings, &controls);
  // Count reports the entries actually read, not the stored 3.
  EXPECT_EQ(rebuilt.Count(), 2);
  EXPECT_EQ(Walk(rebuilt), (std::vector<std::string>{"*PageSize", "*InputSlot"}));
}

TEST_F(ShortcutsTest, DamagedCountsAreRefused) {
  PPDXControls controls;
  PPDXPopupControl* pageSize = model.Popup("*PageSize", {"A4"});
  controls.Add(pageSize);
  Settings settings;
  // Far more entries than the single name stored below. Unlike a count that is merely one too
  // high, this one makes the whole list be refused.
  uint32_t huge = 0x7FFFFFFF;
  ASSERT_EQ(settings.Add(kShortcutTag, kShortcutCountID, &huge, 4), 0);
  // The length 9 covers the characters of "*PageSize" without a terminating NUL.
  ASSERT_EQ(settings.Add(kShortcutTag, kFirstShortcutID, const_cast<char*>("*PageSize"), 9), 0);
  PPDXShortcuts rebuilt(settings, &controls);
  // Even the good first name is dropped, and the refusal can be seen in LastError.
  EXPECT_TRUE(rebuilt.Empty());
  EXPECT_NE(rebuilt.LastError(), 0);
}

}  // namespace

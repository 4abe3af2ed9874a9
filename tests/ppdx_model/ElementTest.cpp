// Elements, groups and property pages: identity, display filter, and the
// save into a settings record and rebuild from it.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "CString.h"
#include "ModelTestSupport.h"
#include "PlatformFaults.h"
#include "PPDXControls.h"
#include "PPDXElement.h"
#include "PPDXGroups.h"
#include "PPDXTags.h"
#include "Settings.h"

using namespace PPDXTags;

namespace {

// The element base is abstract; a plain group is the smallest concrete one.
std::unique_ptr<PPDXGroup> MakeGroup(const char* keyword, bool visible, CFStringRef translation = nullptr) {
  // The constructor takes the translation before the visible flag; here it comes last, so that
  // most callers can leave it out.
  return std::make_unique<PPDXGroup>(keyword, translation, visible);
}

}  // namespace

// Equality looks at the keyword alone: page and other differ in visibility and are still equal.
TEST(ElementTest, KeywordAndEquality) {
  auto empty = MakeGroup("", true);
  auto none = MakeGroup(nullptr, true);
  auto page = MakeGroup("*PageSize", true);
  auto other = MakeGroup("*PageSize", false);
  auto lower = MakeGroup("*pagesize", true);

  // An empty keyword is reported as null, just like one that was never given, so code that uses
  // Keyword() must allow for null.
  EXPECT_EQ(empty->Keyword(), nullptr);
  EXPECT_EQ(none->Keyword(), nullptr);
  EXPECT_FALSE(*empty == "");
  // Two elements without keywords are not equal, so an unnamed element cannot be mistaken for
  // another one.
  EXPECT_FALSE(*empty == *none);
  EXPECT_STREQ(page->Keyword(), "*PageSize");
  EXPECT_TRUE(*page == *other);
  EXPECT_TRUE(*page == "*PageSize");
  EXPECT_FALSE(*page == *lower);  // case-sensitive
  // The cast selects the comparison with a C string; a null there matches nothing.
  EXPECT_FALSE(*page == (const char*)nullptr);
}

TEST(ElementTest, UserNameFromTranslation) {
  ScopedCFString paper("Paper Size");
  ScopedCFString blank("");
  ScopedCFString accented("Qualit\xC3\xA9");      // representable in the system encoding
  ScopedCFString foreign("\xE7\xB4\x99\xE5\xBC\xA0");  // not representable

  // No translation gives null, while an empty translation further down gives an empty string.
  // Callers can tell the two apart.
  EXPECT_EQ(MakeGroup("*A", true)->UserName(), nullptr);
  // Kept in a variable because its name is read several times. The one-line cases read theirs
  // before the temporary group dies at the end of the statement.
  auto a = MakeGroup("*A", true, paper);
  EXPECT_STREQ(a->UserName(), "Paper Size");
  EXPECT_EQ(a->UserName(), a->UserName());  // made once and kept
  // The very CFString passed in comes back, not an equal copy.
  EXPECT_EQ(a->CFStringUserName(), (CFStringRef)paper);
  EXPECT_STREQ(MakeGroup("*B", true, blank)->UserName(), "");
  EXPECT_STREQ(MakeGroup("*C", true, accented)->UserName(), "Qualit\x8E");  // Mac Roman e-acute
  // A name that cannot be converted gives this fixed text instead of null or a partly converted
  // name.
  EXPECT_STREQ(MakeGroup("*D", true, foreign)->UserName(), "Translation Error");

  // The caller owns the CString that is returned, hence the unique_ptr.
  std::unique_ptr<CString> copy(CFStringToCString(paper));
  ASSERT_TRUE(copy);
  EXPECT_STREQ((const char*)*copy, "Paper Size");
  EXPECT_EQ(CFStringToCString(nullptr), nullptr);
}

// The mode works as bits: 1 lets elements without a parent through, 2 lets invisible ones through,
// and an element needs the bit for each condition it fails. An invisible element without a parent
// is hidden in modes 1 and 2 and shown in 3, which has both bits.
TEST(ElementTest, DisplayFilterByMode) {
  auto parent = MakeGroup("*Parent", true);
  struct Case {
    bool visible;
    bool parented;
    bool shown[5];  // modes 0, 1, 2, 3, 7
  } cases[] = {
      {true, true, {true, true, true, true, true}},
      {false, true, {false, false, true, true, true}},
      {true, false, {false, true, false, true, true}},
      {false, false, {false, false, false, true, true}},
  };
  // 7 has one more bit than 3 and gives the same answers in all four cases.
  const _DISPLAY_OPTIONS_ modes[] = {0, 1, 2, 3, 7};
  for (const Case& c : cases) {
    auto e = MakeGroup("*E", c.visible);
    if (c.parented) e->SetParent(parent.get());
    EXPECT_EQ(e->IsOrphan(), !c.parented);
    for (int m = 0; m < 5; ++m)
      EXPECT_EQ(e->OkayToDisplay(modes[m]), c.shown[m])
          << "visible " << c.visible << " parented " << c.parented << " mode " << modes[m];
  }
}

TEST(ElementTest, GroupKindsOwnTheirEmptyContainers) {
  PPDXRollDown roll("*Roll", nullptr, true);
  PPDXScrollPane pane("*Pane", nullptr, true);
  // Both containers exist from construction on, so they can be used without a null check.
  ASSERT_NE(roll.Controls(), nullptr);
  EXPECT_EQ(roll.Controls()->Size(), 0);
  ASSERT_NE(pane.RollDowns(), nullptr);
  EXPECT_EQ(pane.RollDowns()->Size(), 0);
  // A page starts without a pane and only points to the one it is given. Declared after pane, it
  // is destroyed first.
  PPDXProperty page;
  EXPECT_EQ(page.GetScrollDown(), nullptr);
  EXPECT_FALSE(page.ShowInPrintProp());
  EXPECT_FALSE(page.ShowInApp());
  page.SetScrollDown(&pane);
  EXPECT_EQ(page.GetScrollDown(), &pane);
}

// Field-by-field comparison of an element and its rebuilt copy. The parent
// comes back as a pending name, resolved later by the document.
void ExpectSameElement(PPDXElement& saved, PPDXElement& rebuilt) {
  EXPECT_EQ(OrNull(saved.Keyword()), OrNull(rebuilt.Keyword()));
  EXPECT_EQ(Utf8(saved.CFStringUserName()), Utf8(rebuilt.CFStringUserName()));
  EXPECT_EQ(OrNull(saved.UserName()), OrNull(rebuilt.UserName()));
  EXPECT_EQ(saved.IsVisible(), rebuilt.IsVisible());
  EXPECT_EQ(rebuilt.GetParent(), nullptr);
  // The expected pending name is the keyword of the saved parent, or null if there was none.
  const char* parentName = saved.GetParent() ? saved.GetParent()->Keyword() : nullptr;
  EXPECT_EQ(OrNull(parentName), OrNull(rebuilt.PendingParentName()));
  // A pending name already counts as having a parent: the rebuilt copy is no orphan although its
  // GetParent() is null.
  EXPECT_EQ(saved.IsOrphan(), rebuilt.IsOrphan());
}

TEST(ElementTest, EveryKindRoundTripsThroughARecord) {
  ScopedCFString colour("Couleur \xC3\xA9tendue");
  ScopedCFString paneName("Options");
  // The two page flags differ, so reading one in place of the other would be noticed.
  PPDXProperty page("*Page1", paneName, true, true, false);
  PPDXScrollPane pane("*Pane1", paneName, true);
  PPDXRollDown roll("*VPColor", colour, false);
  PPDXGroup plain("*Loose", nullptr, true);
  // The chain runs from page to pane to roll, while plain stays without a parent, so both cases go
  // through the record.
  pane.SetParent(&page);
  roll.SetParent(&pane);

  Settings settings;
  EXPECT_EQ(page.Save(settings, 3001), noErr);
  EXPECT_EQ(pane.Save(settings, 4001), noErr);
  EXPECT_EQ(roll.Save(settings, 4002), noErr);
  EXPECT_EQ(plain.Save(settings, 4003), noErr);

  // Each kind writes exactly its own marker.
  const struct {
    long id;
    uint32_t marker;
  } markers[] = {{4001, kScrollPaneMarkerTag}, {4002, kRollDownMarkerTag}, {4003, kGroupMarkerTag}};
  for (const auto& m : markers)
    for (uint32_t tag : {kGroupMarkerTag, kRollDownMarkerTag, kScrollPaneMarkerTag}) {
      // With a null buffer, Get is asked only whether the item exists. Of the nine pairs of id and
      // tag, three must be found.
      long size = 0;
      EXPECT_EQ(settings.Get(tag, m.id, nullptr, size, false) == noErr, tag == m.marker) << m.id;
    }
  // The name is stored as Mac Roman text as well as in its translation: the UTF-8 bytes C3 A9
  // become the single byte 8E.
  std::unique_ptr<CString> name(GetSettingsString(settings, kUserNameTag, 4002));
  ASSERT_TRUE(name);
  EXPECT_STREQ((const char*)*name, "Couleur \x8Etendue");

  PPDXProperty page2(settings, 3001);
  PPDXScrollPane pane2(settings, 4001);
  PPDXRollDown roll2(settings, 4002);
  PPDXGroup plain2(settings, 4003);
  ExpectSameElement(page, page2);
  ExpectSameElement(pane, pane2);
  ExpectSameElement(roll, roll2);
  ExpectSameElement(plain, plain2);
  EXPECT_TRUE(page2.ShowInPrintProp());
  EXPECT_FALSE(page2.ShowInApp());
  // The pane was saved with this page as its parent, yet that does not link the rebuilt page to a
  // pane.
  EXPECT_EQ(page2.GetScrollDown(), nullptr);

  // The hierarchy pass takes the pending name off.
  roll2.SetParent(&pane2);
  roll2.ClearPendingParentName();
  EXPECT_EQ(roll2.PendingParentName(), nullptr);
  EXPECT_FALSE(roll2.IsOrphan());
}

TEST(ElementTest, PendingParentIsSavedAgainBeforeItIsResolved) {
  PPDXGroup parent("*Pane", nullptr, true);
  PPDXGroup child("*Roll", nullptr, true);
  child.SetParent(&parent);
  Settings first;
  ASSERT_EQ(child.Save(first, 4002), noErr);
  PPDXGroup rebuilt(first, 4002);
  Settings second;
  // rebuilt has no parent pointer, only the name read from the first record. If Save looked at the
  // pointer alone, the second record would lose the parent.
  ASSERT_EQ(rebuilt.Save(second, 4002), noErr);
  PPDXGroup again(second, 4002);
  EXPECT_STREQ(again.PendingParentName(), "*Pane");
}

TEST(ElementTest, PageFlagsNeedTheirItems) {
  // Both flags are on, so a false after the removal can only come from the missing item.
  PPDXProperty page("*P", nullptr, true, true, true);
  Settings settings;
  ASSERT_EQ(page.Save(settings, 3001), noErr);
  {
    PPDXProperty rebuilt(settings, 3001);
    EXPECT_TRUE(rebuilt.ShowInPrintProp());
    EXPECT_TRUE(rebuilt.ShowInApp());
  }
  // Without 'SPPg' neither flag is read, though 'SApp' is there.
  ASSERT_EQ(settings.Remove(kShowInPrintPropTag, 3001), noErr);
  PPDXProperty without(settings, 3001);
  EXPECT_FALSE(without.ShowInPrintProp());
  EXPECT_FALSE(without.ShowInApp());
}

TEST(ElementTest, DamagedItemsLeaveFieldsAtTheirDefaults) {
  Settings settings;
  uint8_t threeBytes[3] = {1, 1, 1};
  settings.Add(kVisibleTag, 4001, threeBytes, 3);             // wrong size: ignored
  settings.Add(kTranslationTag, 4001, threeBytes, 3);         // not an external string
  settings.Add(kKeywordTag, 4001, threeBytes, 0);             // empty keyword
  PPDXGroup group(settings, 4001);
  EXPECT_EQ(group.Keyword(), nullptr);
  // The three bytes are all 1, yet the flag stays false: an item of the wrong size is not read in
  // part.
  EXPECT_FALSE(group.IsVisible());
  EXPECT_TRUE(group.IsOrphan());

  // An id with no items still gives a usable element with its defaults.
  PPDXGroup missing(settings, 4999);  // nothing under this id at all
  EXPECT_EQ(missing.Keyword(), nullptr);
  EXPECT_EQ(missing.CFStringUserName(), nullptr);
}

TEST(ElementTest, AFailedItemIsReported) {
  ScopedCFString name("Colour");
  PPDXScrollPane parent("*Pane", nullptr, true);
  // Keyword, text name, translation, visible flag, parent name, then the
  // roll-down's marker: a failure of any of them fails the save.
  for (int item = 0; item < 6; ++item) {
    PPDXRollDown roll("*Roll", name, true);
    // The name and the parent are both needed here: without them fewer items would be written, and
    // the last values of the loop would hit no call.
    roll.SetParent(&parent);
    Settings settings;
    // item is the index, from 0, of the call that fails. Each round has a fresh record and its own
    // fault, so no failure carries over.
    PlatformFaults::Scoped fail("AddCollectionItem", item);
    EXPECT_NE(roll.Save(settings, 4001), noErr) << "item " << item;
  }
  // This page has neither translation nor parent; the loop fails each of its first three items in
  // turn.
  for (int item = 0; item < 3; ++item) {
    PPDXProperty page("*Page", nullptr, true, true, true);
    Settings settings;
    PlatformFaults::Scoped fail("AddCollectionItem", item);
    EXPECT_NE(page.Save(settings, 3001), noErr) << "item " << item;
  }
}

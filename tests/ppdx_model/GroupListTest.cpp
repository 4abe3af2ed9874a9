// Group and page lists: counts and walks by display mode, finders, the one
// cursor, and their save into a record and rebuild from it.

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "CString.h"
#include "PPDXElement.h"
#include "PPDXGroups.h"
#include "PPDXTags.h"
#include "PPDXTypes.h"
#include "Settings.h"

using namespace PPDXTags;

namespace {

class GroupListTest : public ::testing::Test {
 protected:
  void TearDown() override { PPDXDisplayOptions::Set(0); }

  // One visible group with a parent, one visible orphan, one invisible orphan.
  void MakeMixed(PPDXGroups& groups) {
    auto parented = std::make_unique<PPDXRollDown>("*PaperSize", nullptr, true);
    parented->SetParent(&mPane);
    groups.Add(parented.get());
    mOwned.push_back(std::move(parented));
    mOwned.push_back(std::make_unique<PPDXScrollPane>("*VPColor", nullptr, true));
    groups.Add(mOwned.back().get());
    mOwned.push_back(std::make_unique<PPDXGroup>("*Hidden", nullptr, false));
    groups.Add(mOwned.back().get());
  }

  std::vector<const char*> Walk(PPDXGroups& groups) {
    std::vector<const char*> seen;
    for (PPDXGroup* g = groups.First(); g; g = groups.Next()) seen.push_back(g->Keyword());
    return seen;
  }

  PPDXScrollPane mPane{"*Pane", nullptr, true};
  std::vector<std::unique_ptr<PPDXGroup>> mOwned;
};

}  // namespace

TEST_F(GroupListTest, CountsAndWalksFollowTheDisplayMode) {
  PPDXGroups groups;
  MakeMixed(groups);
  const struct {
    _DISPLAY_OPTIONS_ mode;
    long count;
    std::vector<std::string> walk;
  } cases[] = {
      {0, 1, {"*PaperSize"}},
      {1, 2, {"*PaperSize", "*VPColor"}},
      {2, 1, {"*PaperSize"}},
      {3, 3, {"*PaperSize", "*VPColor", "*Hidden"}},
      {7, 0, {"*PaperSize", "*VPColor", "*Hidden"}},  // shown by the filter, counted as none
  };
  for (const auto& c : cases) {
    PPDXDisplayOptions::Set(c.mode);
    EXPECT_EQ(groups.Count(), c.count) << "mode " << c.mode;
    EXPECT_EQ(groups.Empty(), c.count == 0);
    std::vector<std::string> walked;
    for (const char* k : Walk(groups)) walked.push_back(k);
    EXPECT_EQ(walked, c.walk) << "mode " << c.mode;
  }
}

TEST_F(GroupListTest, CountersKeepTheStateAtAdding) {
  PPDXGroups groups;
  PPDXGroup late("*Late", nullptr, true);
  groups.Add(&late);
  late.SetParent(&mPane);  // after adding: the counters still see an orphan
  EXPECT_EQ(groups.Count(), 0);
  PPDXDisplayOptions::Set(3);
  EXPECT_EQ(groups.Count(), 1);
}

TEST_F(GroupListTest, EmptyListsAndTheEndOfAWalk) {
  PPDXGroups groups;
  PPDXProperties pages;
  EXPECT_EQ(groups.First(), nullptr);
  EXPECT_EQ(groups.Next(), nullptr);
  EXPECT_EQ(groups.Count(), 0);
  EXPECT_TRUE(groups.Empty());
  EXPECT_EQ(pages.First(), nullptr);
  EXPECT_EQ(pages.Next(), nullptr);
  EXPECT_TRUE(pages.Empty());

  PPDXGroup only("*Only", nullptr, true);
  only.SetParent(&mPane);
  groups.Add(nullptr);  // a null entry is skipped by the walk
  groups.Add(&only);
  EXPECT_EQ(groups.Next(), nullptr);  // no walk started yet
  EXPECT_EQ(groups.First(), &only);
  EXPECT_EQ(groups.Next(), nullptr);
  EXPECT_EQ(groups.Next(), nullptr);  // stays at the end
  EXPECT_EQ(groups.Count(), 1);
}

TEST_F(GroupListTest, FindIsExactOrContainingAndCaseSensitive) {
  PPDXGroups groups;
  MakeMixed(groups);
  PPDXDisplayOptions::Set(0);  // Find ignores the display mode
  const struct {
    const char* text;
    bool exact;
    const char* found;
  } cases[] = {
      {"*Paper", false, "*PaperSize"}, {"*Paper", true, nullptr},     {"*PaperSize", true, "*PaperSize"},
      {"Hidden", false, "*Hidden"},    {"*paper", false, nullptr},    {"*Hidden", true, "*Hidden"},
      {nullptr, false, nullptr},       {"*VPColor2", false, nullptr},
  };
  for (const auto& c : cases) {
    PPDXGroup* g = groups.Find(c.text, c.exact);
    EXPECT_EQ(g ? std::string(g->Keyword()) : "<none>", c.found ? c.found : "<none>")
        << (c.text ? c.text : "null") << " exact " << c.exact;
  }
  // Find leaves the walk where it was.
  EXPECT_NE(groups.First(), nullptr);
  groups.Find("*Hidden", true);
  EXPECT_EQ(groups.Next(), nullptr);
}

TEST_F(GroupListTest, GroupsRoundTripInOrderAndKind) {
  PPDXGroups groups;
  MakeMixed(groups);
  PPDXDisplayOptions::Set(0);
  Settings settings;
  ASSERT_EQ(groups.Save(settings), noErr);
  EXPECT_EQ(PPDXDisplayOptions::Get(), 0u);  // the mode is put back

  uint32_t count = 0;
  ASSERT_EQ(PPDXGetFixed32(settings, kGroupCountTag, kGroupCountID, count), noErr);
  EXPECT_EQ(count, 3u);
  for (long id : {4001L, 4002L, 4003L}) {
    long size = 0;
    EXPECT_EQ(settings.Get(kKeywordTag, id, nullptr, size, false), noErr) << id;
  }

  PPDXGroups rebuilt(settings);
  EXPECT_EQ(rebuilt.LastError(), noErr);
  ASSERT_EQ(rebuilt.Size(), 3);
  PPDXDisplayOptions::Set(3);
  std::vector<PPDXGroup*> back;
  for (PPDXGroup* g = rebuilt.First(); g; g = rebuilt.Next()) back.push_back(g);
  ASSERT_EQ(back.size(), 3u);
  EXPECT_NE(dynamic_cast<PPDXRollDown*>(back[0]), nullptr);
  EXPECT_NE(dynamic_cast<PPDXScrollPane*>(back[1]), nullptr);
  const PPDXGroup& plain = *back[2];
  EXPECT_EQ(typeid(plain), typeid(PPDXGroup));
  for (size_t i = 0; i < back.size(); ++i) EXPECT_STREQ(back[i]->Keyword(), mOwned[i]->Keyword());
  // The pending parent name makes the first one count as parented.
  EXPECT_STREQ(back[0]->PendingParentName(), "*Pane");
  PPDXDisplayOptions::Set(0);
  EXPECT_EQ(rebuilt.Count(), 1);
  for (PPDXGroup* g : back) delete g;
}

TEST_F(GroupListTest, AGroupWithoutMarkerIsSkipped) {
  PPDXGroups groups;
  MakeMixed(groups);
  Settings settings;
  ASSERT_EQ(groups.Save(settings), noErr);
  ASSERT_EQ(settings.Remove(kScrollPaneMarkerTag, 4002), noErr);
  PPDXGroups rebuilt(settings);
  PPDXDisplayOptions::Set(3);
  std::vector<std::string> kinds;
  for (PPDXGroup* g = rebuilt.First(); g; g = rebuilt.Next()) {
    kinds.push_back(g->Keyword());
    delete g;
  }
  EXPECT_EQ(kinds, (std::vector<std::string>{"*PaperSize", "*Hidden"}));
}

TEST_F(GroupListTest, CountsAreBoundedByTheRecord) {
  // The record holds five items: the two counts and one group's three.
  const struct {
    int32_t count;
    long groups, pages;
    bool damaged;
  } cases[] = {
      {0, 0, 0, false}, {-5, 0, 0, false}, {3, 1, 3, false},  // ids without items: skipped, or empty pages
      {6, 0, 0, true},
      // Above 10000 the page count reads as a record of the other byte
      // order: 0x40000000 then stands for 64, still more than the record holds.
      {0x40000000, 0, 0, true},
  };
  for (const auto& c : cases) {
    Settings settings;
    PPDXGroup one("*One", nullptr, true);
    ASSERT_EQ(one.Save(settings, 4001), noErr);
    int32_t count = c.count;
    settings.Add(kGroupCountTag, kGroupCountID, &count, 4);
    settings.Add(kPageCountTag, kPageCountID, &count, 4);
    PPDXGroups groups(settings);
    PPDXProperties pages(settings);
    EXPECT_EQ(groups.Size(), c.groups) << c.count;
    EXPECT_EQ(pages.Count(), c.pages) << c.count;
    EXPECT_EQ(groups.LastError() != noErr, c.damaged) << c.count;
    EXPECT_EQ(pages.LastError() != noErr, c.damaged) << c.count;
    PPDXDisplayOptions::Set(3);
    for (PPDXGroup* g = groups.First(); g; g = groups.Next()) delete g;
    for (PPDXProperty* p = pages.First(); p; p = pages.Next()) delete p;
  }

  // Without the page count nothing is swapped: the largest count is refused.
  Settings settings;
  int32_t huge = 0x7FFFFFFF;
  settings.Add(kGroupCountTag, kGroupCountID, &huge, 4);
  PPDXGroups groups(settings);
  EXPECT_EQ(groups.Size(), 0);
  EXPECT_NE(groups.LastError(), noErr);
}

TEST_F(GroupListTest, PagesAreNotFilteredAndRoundTrip) {
  PPDXProperty shown("*Page1", nullptr, true, true, true);
  PPDXProperty hidden("*Page2", nullptr, false, false, true);
  PPDXProperties pages;
  pages.Add(&shown);
  pages.Add(&hidden);
  EXPECT_EQ(pages.Count(), 2);
  EXPECT_EQ(pages.First(), &shown);
  EXPECT_EQ(pages.Next(), &hidden);
  EXPECT_EQ(pages.Next(), nullptr);
  EXPECT_EQ(pages.Next(), nullptr);
  EXPECT_EQ(pages.Find("Page2", false), &hidden);
  EXPECT_EQ(pages.Find("*Page", true), nullptr);
  EXPECT_EQ(pages.Find(nullptr, false), nullptr);

  Settings settings;
  ASSERT_EQ(pages.Save(settings), noErr);
  PPDXProperties rebuilt(settings);
  ASSERT_EQ(rebuilt.Count(), 2);
  PPDXProperty* a = rebuilt.First();
  PPDXProperty* b = rebuilt.Next();
  EXPECT_STREQ(a->Keyword(), "*Page1");
  EXPECT_TRUE(a->IsVisible());
  EXPECT_TRUE(a->ShowInPrintProp());
  EXPECT_STREQ(b->Keyword(), "*Page2");
  EXPECT_FALSE(b->IsVisible());
  EXPECT_FALSE(b->ShowInPrintProp());
  EXPECT_TRUE(b->ShowInApp());
  delete a;
  delete b;
}

TEST_F(GroupListTest, ScopedModeIsPutBack) {
  PPDXDisplayOptions::Set(1);
  {
    StDisplayOptions all(3);
    EXPECT_EQ(PPDXDisplayOptions::Get(), 3u);
    {
      StDisplayOptions visible(1);
      EXPECT_EQ(PPDXDisplayOptions::Get(), 1u);
    }
    EXPECT_EQ(PPDXDisplayOptions::Get(), 3u);
  }
  EXPECT_EQ(PPDXDisplayOptions::Get(), 1u);
}

// Records with damaged items under every key the lists and elements read.
// Whatever the damage, the rebuild follows the record: one page per counted
// id, one group per counted id that holds a marker (of the first kind found),
// each with the keyword and visibility the record gives; and what comes back
// saves a record that rebuilds the same.
namespace {

struct SavedElement {
  std::string keyword;  // empty when the record gives none
  int visible;          // -1 when the record gives no 4-byte value
  int kind;             // groups: 0 plain, 1 roll-down, 2 scroll pane
  bool operator==(const SavedElement& o) const {
    return keyword == o.keyword && visible == o.visible && kind == o.kind;
  }
};

std::ostream& operator<<(std::ostream& os, const SavedElement& e) {
  return os << "{'" << e.keyword << "', " << e.visible << ", " << e.kind << "}";
}

bool Has(Settings& settings, uint32_t tag, long id, long* size = nullptr) {
  long n = 0;
  if (settings.Get(tag, id, nullptr, n, false) != noErr) return false;
  if (size) *size = n;
  return true;
}

// What the record says, read item by item without the lists' code.
std::vector<SavedElement> Expected(Settings& settings, uint32_t countTag, long countID, long firstID,
                                   bool groups) {
  std::vector<SavedElement> out;
  long size = 0;
  int32_t count = 0;
  if (!Has(settings, countTag, countID, &size) || size != 4) return out;
  settings.Get(countTag, countID, &count, size, false);
  for (long id = firstID; id < firstID + count; ++id) {
    SavedElement e{"", -1, 0};
    if (groups) {
      if (Has(settings, kGroupMarkerTag, id)) e.kind = 0;
      else if (Has(settings, kRollDownMarkerTag, id)) e.kind = 1;
      else if (Has(settings, kScrollPaneMarkerTag, id)) e.kind = 2;
      else continue;
    }
    if (Has(settings, kKeywordTag, id, &size) && size > 0) {
      std::string text(size_t(size), '\0');
      settings.Get(kKeywordTag, id, text.data(), size, false);
      e.keyword = text;
    }
    if (Has(settings, kVisibleTag, id, &size) && size == 4) {
      uint32_t v = 0;
      settings.Get(kVisibleTag, id, &v, size, false);
      e.visible = v != 0;
    }
    out.push_back(e);
  }
  return out;
}

int KindOf(PPDXElement* e) {
  if (dynamic_cast<PPDXScrollPane*>(e)) return 2;
  return dynamic_cast<PPDXRollDown*>(e) ? 1 : 0;
}

SavedElement Rebuilt(PPDXElement* e, Settings& settings, long id) {
  long size = 0;
  bool saidVisible = Has(settings, kVisibleTag, id, &size) && size == 4;
  return {e->Keyword() ? e->Keyword() : "", saidVisible ? int(e->IsVisible()) : -1, KindOf(e)};
}

}  // namespace

TEST_F(GroupListTest, DamagedRecordsRebuildSafely) {
  const uint32_t tags[] = {kKeywordTag,     kTranslationTag,    kVisibleTag,          kParentNameTag,
                           kShowInPrintPropTag, kShowInAppTag, kGroupMarkerTag, kRollDownMarkerTag,
                           kScrollPaneMarkerTag, kGroupCountTag, kPageCountTag};
  uint32_t seed = 12345;
  auto next = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  PPDXDisplayOptions::Set(3);
  long groupsSeen = 0, pagesSeen = 0;
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    Settings settings;
    for (int i = 0; i < 12; ++i) {
      uint32_t tag = tags[next() % (sizeof tags / sizeof tags[0])];
      long id = 3001 + long(next() % 3) + long(next() % 2) * 1000;  // pages or groups
      if (tag == kGroupCountTag) id = kGroupCountID;
      if (tag == kPageCountTag) id = kPageCountID;
      unsigned char bytes[16];
      long size = long(next() % sizeof bytes);
      // Keywords and parent names are texts: letters, so they read back as written.
      const bool text = tag == kKeywordTag || tag == kParentNameTag;
      for (long b = 0; b < size; ++b) bytes[b] = (unsigned char)(text ? 'a' + next() % 26 : next());
      if (tag == kGroupCountTag || tag == kPageCountTag) {
        int32_t count = int32_t(next() % 8);
        settings.Add(tag, id, &count, 4);
      } else {
        settings.Add(tag, id, bytes, size);
      }
    }
    const long items = settings.Count();
    auto fits = [&](std::vector<SavedElement> v, uint32_t tag, long countID) {
      long size = 4;
      int32_t count = 0;
      // A count above the items present is refused, not followed.
      if (settings.Get(tag, countID, &count, size, false) == noErr && count > items) v.clear();
      return v;
    };
    const auto wantGroups = fits(Expected(settings, kGroupCountTag, kGroupCountID, kFirstGroupID, true),
                                 kGroupCountTag, kGroupCountID);
    const auto wantPages = fits(Expected(settings, kPageCountTag, kPageCountID, kFirstPageID, false),
                                kPageCountTag, kPageCountID);

    PPDXGroups groups(settings);
    PPDXProperties pages(settings);
    std::vector<PPDXGroup*> gotGroups;
    for (PPDXGroup* g = groups.First(); g; g = groups.Next()) gotGroups.push_back(g);
    std::vector<PPDXProperty*> gotPages;
    for (PPDXProperty* p = pages.First(); p; p = pages.Next()) gotPages.push_back(p);

    // Group i of the walk came from the i-th counted id that holds a marker.
    std::vector<SavedElement> groupsAsRead;
    for (long id = kFirstGroupID, i = 0; i < long(gotGroups.size()); ++id) {
      if (!Has(settings, kGroupMarkerTag, id) && !Has(settings, kRollDownMarkerTag, id) &&
          !Has(settings, kScrollPaneMarkerTag, id))
        continue;
      groupsAsRead.push_back(Rebuilt(gotGroups[size_t(i++)], settings, id));
    }
    std::vector<SavedElement> pagesAsRead;
    for (size_t i = 0; i < gotPages.size(); ++i)
      pagesAsRead.push_back(Rebuilt(gotPages[i], settings, kFirstPageID + long(i)));
    EXPECT_EQ(groupsAsRead, wantGroups);
    EXPECT_EQ(pagesAsRead, wantPages);
    EXPECT_EQ(groups.Count(), long(wantGroups.size()));
    groupsSeen += long(gotGroups.size());
    pagesSeen += long(gotPages.size());

    // Saved again and rebuilt, the lists come back the same.
    Settings again;
    groups.Save(again);
    pages.Save(again);
    PPDXGroups groups2(again);
    PPDXProperties pages2(again);
    std::vector<PPDXGroup*> second;
    for (PPDXGroup* g = groups2.First(); g; g = groups2.Next()) second.push_back(g);
    ASSERT_EQ(second.size(), gotGroups.size());
    for (size_t i = 0; i < second.size(); ++i) {
      EXPECT_STREQ(second[i]->Keyword(), gotGroups[i]->Keyword());
      EXPECT_EQ(second[i]->IsVisible(), gotGroups[i]->IsVisible());
      EXPECT_EQ(KindOf(second[i]), KindOf(gotGroups[i]));
      delete second[i];
    }
    long pages2Count = 0;
    for (PPDXProperty* p = pages2.First(); p; p = pages2.Next(), ++pages2Count) {
      EXPECT_STREQ(p->Keyword(), gotPages[size_t(pages2Count)]->Keyword());
      delete p;
    }
    EXPECT_EQ(pages2Count, long(gotPages.size()));

    for (PPDXGroup* g : gotGroups) g->UserName(), delete g;
    for (PPDXProperty* p : gotPages) p->UserName(), delete p;
  }
  // The rounds did make elements, so the comparisons above compared something.
  EXPECT_GT(groupsSeen, 20);
  EXPECT_GT(pagesSeen, 20);
}

// A record written on a machine of the other byte order: every number read
// back with the fix comes out as written.
TEST_F(GroupListTest, ARecordOfTheOtherByteOrderIsRead) {
  auto swapped = [](uint32_t v) { return __builtin_bswap32(v); };
  Settings settings;
  uint32_t three = swapped(3), two = swapped(2), one = swapped(1), zero = 0;
  settings.Add(kPageCountTag, kPageCountID, &three, 4);
  settings.Add(kGroupCountTag, kGroupCountID, &two, 4);
  for (long id : {3001L, 3002L, 3003L}) {
    settings.Add(kVisibleTag, id, &one, 4);
    settings.Add(kShowInPrintPropTag, id, &zero, 4);
    settings.Add(kShowInAppTag, id, &one, 4);
  }
  for (long id : {4001L, 4002L}) {
    settings.Add(kVisibleTag, id, &one, 4);
    PPDXAddMarker(settings, kRollDownMarkerTag, id);
  }
  PPDXProperties pages(settings);
  PPDXGroups groups(settings);
  EXPECT_EQ(pages.LastError(), noErr);
  EXPECT_EQ(groups.LastError(), noErr);
  ASSERT_EQ(pages.Count(), 3);
  PPDXDisplayOptions::Set(3);
  EXPECT_EQ(groups.Count(), 2);
  for (PPDXProperty* p = pages.First(); p; p = pages.Next()) {
    EXPECT_TRUE(p->IsVisible());
    EXPECT_FALSE(p->ShowInPrintProp());
    EXPECT_TRUE(p->ShowInApp());
    delete p;
  }
  for (PPDXGroup* g = groups.First(); g; g = groups.Next()) delete g;
}

TEST_F(GroupListTest, MoreElementsThanTheirIdBlockHoldsAreRefused) {
  // Pages run from 3001 and groups from 4001: a thousand-and-first would be
  // saved over the next block's first element.
  for (long n : {1000L, 1001L}) {
    std::vector<std::unique_ptr<PPDXProperty>> pageStore;
    PPDXProperties pages;
    PPDXGroups groups;
    for (long i = 0; i < n; ++i) {
      pageStore.push_back(std::make_unique<PPDXProperty>("*P", nullptr, true, true, true));
      pages.Add(pageStore.back().get());
      mOwned.push_back(std::make_unique<PPDXGroup>("*G", nullptr, true));
      groups.Add(mOwned.back().get());
    }
    PPDXGroup control("*Control", nullptr, true);
    Settings settings;
    ASSERT_EQ(control.Save(settings, kFirstControlID), noErr);
    const OSStatus expected = n <= 1000 ? noErr : paramErr;
    EXPECT_EQ(pages.Save(settings), expected) << n;
    EXPECT_EQ(groups.Save(settings), expected) << n;
    std::unique_ptr<CString> keyword(GetSettingsString(settings, kKeywordTag, kFirstControlID));
    ASSERT_TRUE(keyword);
    EXPECT_STREQ((const char*)*keyword, "*Control");
    mOwned.clear();
  }
}

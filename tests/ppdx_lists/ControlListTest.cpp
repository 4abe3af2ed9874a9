// The control container: counts and walks by display mode, per-kind walks
// and finders, keyword matching and the lists' cursors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ModelFixture.h"
#include "PPDXControls.h"

using lists_test::Model;

namespace {

// Every test starts from the initial display mode and leaves it so.
class ControlListTest : public ::testing::Test {
 protected:
  ControlListTest() : mMode(kDisplayVisibleParented) {}
  // Declared first and so destroyed last: the mode holds while the model and the list are built
  // and torn down.
  StDisplayOptions mMode;
  Model model;
  // Declared after the model, so the list goes away before the model that made its controls.
  PPDXControls list;
};

// Collects keywords in the order First and Next give them under the current display mode. It moves
// the list's own cursor, and a control without keyword must not be reached, since a std::string
// cannot be built from null.
std::vector<std::string> Walk(PPDXControls& list) {
  std::vector<std::string> keywords;
  CNTL_TYPE type = kNoControlType;
  for (PPDXControl* c = list.First(type); c; c = list.Next(type)) keywords.push_back(c->Keyword());
  return keywords;
}

// The two flags at the end of each factory call are visible and parented. The four popups cover
// every combination of them.
TEST_F(ControlListTest, KindCountsFollowTheDisplayMode) {
  list.Add(model.Popup("*A", {"x"}, nullptr, true, true));
  list.Add(model.Popup("*B", {"x"}, nullptr, false, true));
  list.Add(model.Popup("*C", {"x"}, nullptr, true, false));
  list.Add(model.Popup("*D", {"x"}, nullptr, false, false));
  list.Add(model.Boolean("*E", false, true));
  list.Add(model.Range("*F", true, false));

  // Mode 0 takes only what is visible and parented (*A). Mode 1 also takes visible orphans (*C,
  // *F), mode 2 also hidden parented controls (*B, *E), and mode 3 takes all six. Mode 7 matches
  // nothing, so its counts are zero.
  struct Case {
    _DISPLAY_OPTIONS_ mode;
    long popups, booleans, ranges;
  } cases[] = {{0, 1, 0, 0}, {1, 2, 0, 1}, {2, 2, 1, 0}, {3, 4, 1, 1}, {7, 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // Scoped to one pass of the loop, so each case starts again from the fixture's mode.
    StDisplayOptions mode(c.mode);
    EXPECT_EQ(list.PopupCount(), c.popups);
    EXPECT_EQ(list.BooleanCount(), c.booleans);
    EXPECT_EQ(list.RangeCount(), c.ranges);
    EXPECT_EQ(list.NoPopups(), c.popups == 0);
  }
}

TEST_F(ControlListTest, JobNotesAndSpecialOptionsCountTheirOwnWay) {
  list.Add(model.JobNote("*Notes1", true, false));
  list.Add(model.JobNote("*Notes2", false, true));
  list.Add(model.Special("*DeviceLink"));
  list.Add(model.Special("*HideToner"));
  for (_DISPLAY_OPTIONS_ mode : {0u, 1u, 2u, 3u, 7u}) {
    SCOPED_TRACE(mode);
    StDisplayOptions scoped(mode);
    // *Notes1 has no parent and still counts in mode 0, while the hidden *Notes2 does not count
    // even in mode 3.
    EXPECT_EQ(list.JobNoteCount(), 1);  // the visible ones, whatever the mode
    EXPECT_EQ(list.SpecialOptionsCount(), 2);
    EXPECT_EQ(PPDXDisplayOptions::Get(), mode);  // and the mode is put back
  }
}

TEST_F(ControlListTest, SpecialOptionsAreNotUserOptions) {
  list.Add(model.Special("*DeviceLink"));
  // Empty and ControlCount cover popups, booleans, ranges and job notes. A list holding nothing
  // but special options therefore reports itself empty, and only NoSpecialOptions tells the
  // difference.
  EXPECT_TRUE(list.Empty());
  EXPECT_EQ(list.ControlCount(), 0);
  EXPECT_FALSE(list.NoSpecialOptions());

  list.Add(model.Popup("*PageSize", {"A4"}));
  list.Add(model.Boolean("*Collate"));
  list.Add(model.Range("*Copies"));
  list.Add(model.JobNote("*Notes1"));
  EXPECT_FALSE(list.Empty());
  EXPECT_EQ(list.ControlCount(), 4);
}

TEST_F(ControlListTest, CountersKeepTheStateAtAdding) {
  PPDXPopupControl* popup = model.Popup("*A", {"x"}, nullptr, true, false);
  list.Add(popup);
  // Add takes the tallies, and a later change of parent does not correct them. Visibility and
  // parent have to be set before Add if the counts are to match.
  popup->SetParent(model.Group());
  EXPECT_EQ(list.PopupCount(), 0);  // added as an orphan, counted as one
}

TEST_F(ControlListTest, FilteredWalkSetsTheKindAndSkipsHiddenControls) {
  list.Add(model.Popup("*PageSize", {"A4"}));
  list.Add(model.Boolean("*Hidden", false, true));
  list.Add(model.JobNote("*Notes1", true, false));  // a visible note shows without parent
  list.Add(model.Range("*Orphan", true, false));
  list.Add(model.Special("*DeviceLink"));

  // Three controls drop out for different reasons: *Hidden is not visible, *Orphan is visible but
  // has no parent, and the special option is not shown in this mode.
  EXPECT_EQ(Walk(list), (std::vector<std::string>{"*PageSize", "*Notes1"}));
  CNTL_TYPE type = kNoControlType;
  ASSERT_NE(list.First(type), nullptr);
  EXPECT_EQ(type, kPopupType);
  // The step goes straight from the first control to the third, and the type follows the control
  // returned, not the one skipped.
  ASSERT_NE(list.Next(type), nullptr);
  EXPECT_EQ(type, kJobNoteType);
  EXPECT_EQ(list.Next(type), nullptr);
  EXPECT_EQ(list.Next(type), nullptr);  // stays at the end

  StDisplayOptions all(kDisplayAll);
  EXPECT_EQ(Walk(list), (std::vector<std::string>{"*PageSize", "*Hidden", "*Notes1", "*Orphan",
                                                  "*DeviceLink"}));
}

TEST_F(ControlListTest, KindWalksAreUnfilteredAndLeaveTheMode) {
  list.Add(model.Popup("*A", {"x"}, nullptr, false, false));
  list.Add(model.Boolean("*B"));
  list.Add(model.Popup("*C", {"x"}));
  list.Add(model.Special("*S1"));
  list.Add(model.Special("*S2"));

  // *A is both hidden and an orphan, yet the popup walk starts with it. The next step passes over
  // the boolean to *C, and then the walk ends.
  PPDXPopupControl* first = list.FirstPopupControl();
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first->Keyword(), "*A");
  ASSERT_NE(list.NextPopupControl(), nullptr);
  EXPECT_EQ(list.NextPopupControl(), nullptr);

  int specials = 0;
  for (PPDXSpecialOption* s = list.FirstSpecialOption(); s; s = list.NextSpecialOption()) ++specials;
  EXPECT_EQ(specials, 2);
  EXPECT_EQ(PPDXDisplayOptions::Get(), kDisplayVisibleParented);

  EXPECT_EQ(list.FirstRangeControl(), nullptr);  // empty kind list
  EXPECT_EQ(list.NextRangeControl(), nullptr);
  EXPECT_EQ(list.FirstJobNote(), nullptr);
}

TEST_F(ControlListTest, NullAndFloatingRangeControls) {
  // A null control is ignored rather than stored, so walks need not expect null entries before the
  // end.
  list.Add(nullptr);
  EXPECT_EQ(list.Size(), 0);
  CNTL_TYPE type = kNoControlType;
  EXPECT_EQ(list.First(type), nullptr);

  // A floating range joins the general list, where it reports kRangeType, but not the range list.
  // Code that walks FirstRangeControl or relies on RangeCount does not see it.
  PPDXFloatRangeControl* f = model.FloatRange("*Gamma");
  list.Add(f);
  EXPECT_EQ(list.First(type), f);
  EXPECT_EQ(type, kRangeType);
  EXPECT_EQ(list.FirstRangeControl(), nullptr);
  // With every control shown, the zero counts below cannot come from filtering.
  StDisplayOptions all(kDisplayAll);
  EXPECT_EQ(list.RangeCount(), 0);
  EXPECT_EQ(list.ControlCount(), 0);
}

TEST_F(ControlListTest, FindsMatchWholeOrContainedKeywordsCaseSensitively) {
  // Placed ahead of *PageSize on purpose: a contained match returns the first hit in list order,
  // so "Size" gives this one, while the exact search has to pass it by.
  list.Add(model.Popup("*QDPageSizeExtra", {"x"}));
  list.Add(model.Popup("*PageSize", {"A4"}));
  list.Add(model.Boolean("*QDDuplex"));
  list.Add(model.Range("*Copies"));
  list.Add(model.JobNote("*Notes1"));
  list.Add(model.Special("*DeviceLink"));
  list.Add(model.Popup(nullptr, {"x"}));  // a control without keyword is skipped

  // An exact match needs the leading asterisk too, so "PageSize" finds nothing. The empty text is
  // contained in every keyword and thus gives the first control.
  struct Case {
    const char* text;
    bool exact;
    const char* found;  // null: nothing
  } cases[] = {
      {"*PageSize", true, "*PageSize"},    {"Size", false, "*QDPageSizeExtra"},
      {"*pagesize", true, nullptr},        {"size", false, nullptr},
      {"PageSize", true, nullptr},         {"Duplex", false, "*QDDuplex"},
      {"*Copies", true, "*Copies"},        {"", false, "*QDPageSizeExtra"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + (c.exact ? " exact" : " contained"));
    CNTL_TYPE type = kNoControlType;
    PPDXControl* found = list.Find(c.text, type, c.exact);
    if (c.found) {
      ASSERT_NE(found, nullptr);
      EXPECT_STREQ(found->Keyword(), c.found);
      // Find reports the kind through its type argument, which has to agree with the control
      // found.
      EXPECT_EQ(type, found->Type());
    } else {
      EXPECT_EQ(found, nullptr);
    }
  }
  CNTL_TYPE type = kNoControlType;
  EXPECT_EQ(list.Find(nullptr, type, true), nullptr);
  EXPECT_EQ(list.FindPopup(nullptr, false), nullptr);

  // The kind finders look only at their own kind.
  EXPECT_EQ(list.FindPopup("*QDDuplex", true), nullptr);
  EXPECT_NE(list.FindBoolean("*QDDuplex", true), nullptr);
  EXPECT_NE(list.FindRangeControl("Cop", false), nullptr);
  EXPECT_NE(list.FindJobNote("*Notes1", true), nullptr);
  // Exact means the whole keyword: a mere prefix of *Notes1 is not enough.
  EXPECT_EQ(list.FindJobNote("*Notes", true), nullptr);
  EXPECT_NE(list.FindSpecialOption("*DeviceLink", true), nullptr);
}

TEST_F(ControlListTest, KindFindersSeeWhatTheDisplayModeHides) {
  list.Add(model.Popup("*QDOutProfile", {"x"}, nullptr, false, false));
  list.Add(model.Special("*DeviceLink"));
  CNTL_TYPE type = kNoControlType;
  // Find searches under the display mode and misses both controls, whereas the kind finders below
  // ignore the mode. Use a kind finder to reach a control that may be hidden.
  EXPECT_EQ(list.Find("*QDOutProfile", type, true), nullptr);
  EXPECT_EQ(list.Find("*DeviceLink", type, true), nullptr);
  EXPECT_NE(list.FindPopup("*QDOutProfile", true), nullptr);
  EXPECT_NE(list.FindSpecialOption("*DeviceLink", true), nullptr);
}

TEST_F(ControlListTest, FindMovesTheCursorOfTheListItWalks) {
  list.Add(model.Popup("*A", {"x"}));
  list.Add(model.Popup("*B", {"x"}));
  list.Add(model.Popup("*C", {"x"}));

  CNTL_TYPE type = kNoControlType;
  EXPECT_STREQ(list.First(type)->Keyword(), "*A");
  // Find shares the cursor of First and Next. Calling it inside such a walk moves the walk: here
  // it jumps from *A to *B, so the next step gives *C.
  ASSERT_NE(list.Find("*B", type, true), nullptr);
  EXPECT_STREQ(list.Next(type)->Keyword(), "*C");  // the walk goes on after the find

  // Each kind list has its own cursor: a popup find leaves the all list alone.
  EXPECT_STREQ(list.First(type)->Keyword(), "*A");
  ASSERT_NE(list.FindPopup("*C", true), nullptr);
  // The popup find left the popup cursor on *C, the last one, so nothing follows.
  EXPECT_EQ(list.NextPopupControl(), nullptr);
  // The general cursor still stands on *A, untouched by the popup find, so *B comes next.
  EXPECT_STREQ(list.Next(type)->Keyword(), "*B");
}

}  // namespace

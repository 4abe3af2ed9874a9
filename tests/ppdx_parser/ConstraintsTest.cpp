// Constraint and requirement lines, and the lookups over the tables they fill.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Constraints.h"
#include "PPDXBooleanControl.h"
#include "PPDXPopupControl.h"
#include "ParserFixture.h"

namespace parser_test {
namespace {

// (keyword of the constrained control or "-", item) of each record.
typedef std::vector<std::pair<std::string, int>> Records;

Records Query(QDXPPD& doc, PPDXControl* control, long item, bool requirement = false) {
  SharedConstraintRec* list = reinterpret_cast<SharedConstraintRec*>(1);
  long n = requirement ? doc.GetRequiresList(control, &list) : doc.GetConstraintList(control, item, &list);
  Records out;
  if (n == 0) {
    EXPECT_EQ(list, nullptr);
    return out;
  }
  for (long i = 0; i < n; ++i) {
    out.push_back({list[i].control ? list[i].control->Keyword() : "-", list[i].item});
  }
  if (requirement) {
    QDXPPD::ReleaseRequiresList(list);
  } else {
    QDXPPD::ReleaseConstraintList(list);
  }
  EXPECT_EQ(list, nullptr);
  return out;
}

constexpr int kAny = 0xFFFF;

class SampleConstraints : public ParserTest {
 protected:
  void SetUp() override { mDoc = ParsePath(Sample("VyrelHM550.ppd")); }
  PPDXPopupControl* Popup(const char* k) { return mDoc->GetControls()->FindPopup(k, true); }
  std::unique_ptr<QDXPPD> mDoc;
};

TEST_F(SampleConstraints, PopupChoiceGivesItsOwnListThenThatOfEveryOption) {
  // Grayscale is the third choice of the colour mode.
  EXPECT_EQ(Query(*mDoc, Popup("*QDColorMode"), 3),
            (Records{{"*QDRGBOverride", kAny}, {"*QDSimulation", kAny},
                     {"*QDRGBOverride", kAny}, {"*QDSimulation", kAny}}));
  // No line names "CMYK": only the lists of every option remain.
  EXPECT_EQ(Query(*mDoc, Popup("*QDColorMode"), 2),
            (Records{{"*QDRGBOverride", kAny}, {"*QDSimulation", kAny}}));
  // Item numbers of the constrained popup count from 1.
  EXPECT_EQ(Query(*mDoc, Popup("*QDMediaType"), 4),
            (Records{{"*QDDuplex", 2}, {"*QDDuplex", 3}, {"*QDDuplex", 2}, {"*QDDuplex", 3}}));
  // A line without an option for its first keyword.
  EXPECT_EQ(Query(*mDoc, Popup("*QDRGBOverride"), 1), (Records{{"*QDColorMode", 3}}));
}

TEST_F(SampleConstraints, BooleanStandsForTrueOrFalse) {
  PPDXControl* trapping = mDoc->GetControls()->FindBoolean("*QDTrapping", true);
  EXPECT_EQ(Query(*mDoc, trapping, 1), (Records{{"*QDSeparations", 1}, {"*QDSeparations", 1}}));
  // "False" is not named by any line, so only the general list is left.
  EXPECT_EQ(Query(*mDoc, trapping, 0), (Records{{"*QDSeparations", 1}}));
}

TEST_F(SampleConstraints, RequirementsAreKeptApart) {
  EXPECT_EQ(Query(*mDoc, Popup("*QDStaple"), 0, true),
            (Records{{"*QDFinishTray", 1}, {"*QDFinishTray", 1}}));
  EXPECT_EQ(Query(*mDoc, Popup("*QDRGBOtherGamma"), 0, true), (Records{{"*QDRGBOverride", 7}}));
  EXPECT_TRUE(Query(*mDoc, Popup("*QDStaple"), 2).empty());
}

TEST_F(SampleConstraints, NothingForNoControlOrAnUnconstrainedOne) {
  EXPECT_TRUE(Query(*mDoc, nullptr, 1).empty());
  EXPECT_TRUE(Query(*mDoc, Popup("*QDBrightness"), 1).empty());
  EXPECT_EQ(mDoc->GetConstraintList(Popup("*QDColorMode"), 3, nullptr), 4);
}

TEST_F(ParserTest, NamesWithoutControlOrItemAreKeptAsTheyAre) {
  auto doc = Parse(std::string(kHead) + BooleanBlock("C") +
                   "*UIConstraints: *C True *Nothing Else\n"
                   "*UIConstraints: *C True *C Bogus\n*UIConstraints: *C *C\n");
  PPDXControl* c = doc->GetControls()->FindBoolean("*C", true);
  EXPECT_EQ(Query(*doc, c, 1),
            (Records{{"-", kAny}, {"*C", kAny}, {"-", kAny}, {"*C", kAny}, {"*C", kAny}}));
}

TEST_F(ParserTest, EachTextIsInternedOnce) {
  auto doc = Parse(std::string(kHead) +
                   "*UIConstraints: *A x *B y\n*UIConstraints: *B y *A x\n"
                   "*%QDXUIRequires: *A x *B\n");
  ASSERT_NE(doc->GetConstraintStrings(), nullptr);
  // "*A", "x", "*B", "y" and the empty option of the requirement.
  EXPECT_EQ(doc->GetConstraintStrings()->size(), 5);
  EXPECT_EQ(doc->GetConstraintTable()->size(), 2u);
  EXPECT_EQ(doc->GetRequiresTable()->size(), 1u);
}

// Each document has its own pool: destroying one leaves the tables of
// another readable.
TEST_F(ParserTest, AnotherDocumentsDestructionLeavesTheTablesIntact) {
  auto first = ParsePath(Sample("VyrelHM550.ppd"));
  PPDXPopupControl* mode = first->GetControls()->FindPopup("*QDColorMode", true);
  Records before = Query(*first, mode, 3);
  ASSERT_EQ(before.size(), 4u);
  {
    auto second = Parse(std::string(kHead) + "*UIConstraints: *Z z *Y y\n");
  }
  EXPECT_EQ(Query(*first, mode, 3), before);
}

}  // namespace
}  // namespace parser_test

// Every parse problem the dialect reports: a table of small PPD fixtures, each
// with the errors it must record (code, fatal flag, keyword) and the controls
// that must and must not exist afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ParserFixture.h"

namespace parser_test {
namespace {

// One row of the table. The errors are listed in the order they are recorded. The last two members
// have defaults, so a row names them only when it departs from full options or from the common
// head.
struct ErrorCase {
  const char* name;
  std::string body;                     // appended to kHead unless `whole`
  std::vector<ErrorRec> errors;         // besides 25, 26, 27
  std::vector<const char*> present;     // control keywords that must exist
  std::vector<const char*> absent;      // control keywords that must not
  _PARSE_OPTIONS_ options = 3;
  // Needed by rows about the header itself: behind kHead their first line would no longer be the
  // first line of the file.
  bool whole = false;                   // body is the whole file
};

// gtest prints the parameter of a failed test through this operator; without it the output would
// be a dump of the object's bytes.
std::ostream& operator<<(std::ostream& os, const ErrorCase& c) { return os << c.name; }

// An opened popup block without default, options or closing line. Each row that uses it adds its
// own, so the fault under test is the only difference from a good block.
const std::string kPopupP =
    "*%QDXFlags *P: \"\"\n*%QDXGroup *P: RD\n*OpenUI *P/P: PickOne\n";

// Many rows put a good block "C" after the faulty part. It shows whether the parser found its way
// back: after an ordinary error *C must exist, after a fatal one it must not. In
// "BooleanOtherOptionEndsBlockNextLinesParsed" the option "Maybe" costs *B with error 9, but *C is
// still made. In "PopupSecondDefaultIsFatal" error 11 ends the parse, so *P and *C are both
// absent.
std::vector<ErrorCase> Cases() {
  // Similar faults need not end alike. A Boolean block cut off by the end of the file vanishes
  // without an error, while a popup cut off there is fatal. A missing default (33) or a range
  // without code (35) is reported, yet the control is kept. "RefusedBlockNotClosed" records two
  // errors in turn: 34 for the opener, then the fatal 10 because the search for the closing line
  // finds none.
  return {
      // ---- Boolean blocks ----
      {"BooleanWithoutDefault",
       "*%QDXFlags *B: \"\"\n*%QDXGroup *B: RD\n*OpenUI *B/B: Boolean\n"
       "*B True/On: \"\"\n*B False/Off: \"\"\n*CloseUI: *B\n",
       {{33, false, "*B"}}, {"*B"}, {}},
      {"BooleanOtherOptionEndsBlockNextLinesParsed",
       "*%QDXFlags *B: \"\"\n*%QDXGroup *B: RD\n*OpenUI *B/B: Boolean\n*DefaultB: True\n"
       "*B Maybe/Maybe: \"\"\n*CloseUI: *B\n" + BooleanBlock("C"),
       {{9, false, "*B"}}, {"*C"}, {"*B"}},
      {"BooleanEndOfFileInsideBlock",
       "*%QDXFlags *B: \"\"\n*%QDXGroup *B: RD\n*OpenUI *B/B: Boolean\n*DefaultB: True\n",
       {}, {}, {"*B"}},
      // ---- Popup blocks ----
      {"PopupSecondDefaultIsFatal",
       kPopupP + "*DefaultP: A\n*P A/A: \"\"\n*DefaultP: A\n*CloseUI: *P\n" + BooleanBlock("C"),
       {{11, true, "*P"}}, {}, {"*P", "*C"}},
      {"PopupEndOfFileIsFatal", kPopupP + "*DefaultP: A\n*P A/A: \"\"\n",
       {{11, true, "*P"}}, {}, {"*P"}},
      {"PopupWithoutDefault", kPopupP + "*P A/A: \"\"\n*CloseUI: *P\n",
       {{33, false, "*P"}}, {"*P"}, {}},
      {"PopupWithoutGroupOrphansOff",
       "*%QDXFlags *P: \"\"\n*OpenUI *P/P: PickOne\n*DefaultP: A\n*P A/A: \"\"\n*CloseUI: *P\n",
       {{21, false, "*P"}}, {}, {"*P"}, kParseHidden},
      // ---- Ranges ----
      {"RangeWithThreeNumbers",
       "*%QDXFlags *R: \"\"\n*%QDXGroup *R: RD\n*%QDXRange *R/R: (1;10;1) \"x\"\n",
       {{7, false, "*R"}}, {}, {"*R"}},
      {"RangeWithoutParenthesis",
       "*%QDXFlags *R: \"\"\n*%QDXGroup *R: RD\n*%QDXRange *R/R: 1;10;1;5 \"x\"\n",
       {{7, false, "*R"}}, {}, {"*R"}},
      {"RangeOfAnotherKey",
       "*%QDXFlags *R: \"\"\n*%QDXGroup *R: RD\n*%QDXRange *S/S: (1;10;1;5) \"x\"\n",
       {{7, false, "*S"}}, {}, {"*R", "*S"}},
      {"RangeWithoutCode",
       "*%QDXFlags *R: \"\"\n*%QDXGroup *R: RD\n*%QDXRange *R/R: (1;10;1;5)\n",
       {{35, false, "*R"}}, {"*R"}, {}},
      // ---- Flags and group lines, openers ----
      {"FlagsWithoutKey", "*%QDXFlags: \"Setup\"\n" + BooleanBlock("C"),
       {{16, false, ""}}, {"*C"}, {}},
      {"FlagsFollowedByNoOpener", "*%QDXFlags *B: \"\"\n*OrderDependency: 1 AnySetup *B\n",
       {{16, false, "*B"}}, {}, {"*B"}},
      {"FlagsAtEndOfFile", "*%QDXFlags *B: \"\"\n", {}, {}, {"*B"}},
      {"FlagsKeyAlreadyUsed", BooleanBlock("B") + BooleanBlock("B"),
       {{23, false, ""}}, {"*B"}, {}},
      {"GroupLineWithoutKey", "*%QDXFlags *B: \"\"\n*%QDXGroup\n", {{5, false, ""}}, {}, {"*B"}},
      {"GroupLineFollowedByNoOpener",
       "*%QDXFlags *B: \"\"\n*%QDXGroup *B: RD\n*DefaultB: True\n",
       {{5, false, "*B"}}, {}, {"*B"}},
      {"GroupLineOfAnotherKeyMakesNothing",
       "*%QDXFlags *B: \"\"\n*%QDXGroup *X: RD\n*OpenUI *B/B: Boolean\n", {}, {}, {"*B"}},
      {"OpenerWithoutOwnKey",
       "*%QDXFlags *B: \"\"\n*%QDXGroup *B: RD\n*OpenUI : Boolean\n", {{8, false, "*B"}}, {},
       {"*B"}},
      {"OpenerOfUnknownType",
       "*%QDXFlags *B: \"\"\n*%QDXGroup *B: RD\n*OpenUI *B/B: PickSome\n", {{31, false, "*B"}},
       {}, {"*B"}},
      {"RefusedBlockIsSkipped",
       "*%QDXFlags *Q: \"\"\n*%QDXGroup *Q: RD\n*OpenUIQDX *Q/Q: Boolean\n*DefaultQ: True\n"
       "*CloseUIQDX: *Q\n" + BooleanBlock("C"),
       {{34, false, "*Q"}}, {"*C"}, {"*Q"}},
      {"RefusedBlockNotClosed",
       "*%QDXFlags *Q: \"\"\n*OpenUIQDX *Q/Q: Boolean\n*DefaultQ: True\n" + BooleanBlock("C"),
       {{34, false, "*Q"}, {10, true, "*Q"}}, {}, {"*Q", "*C"}},
      // ---- Groups of controls ----
      {"ControlInGroupWithoutParentIsOrphan",
       "*%QDXGroupName Loose/Loose: \"True\"\n"
       "*%QDXFlags *B: \"\"\n*%QDXGroup *B: Loose\n*OpenUI *B/B: Boolean\n*DefaultB: True\n"
       "*CloseUI: *B\n",
       {{29, false, "*B"}}, {"*B"}, {}},
      // ---- Job notes ----
      {"JobNoteInBlockOfAnotherKey",
       "*%QDXFlags *J: \"\"\n*%QDXGroup *J: RD\n*%QDXJobNote *K/K: 10|Alpha\n",
       {{6, false, "*K"}}, {}, {"*J", "*K"}},
      {"JobNoteWithoutKey", "*%QDXJobNote : 10|Alpha\n", {{6, false, ""}}, {}, {}},
      // ---- Pages, group names, parents ----
      {"PageWithoutName", "*%QDXPropPage /Nameless: \"True\"\n", {{4, false, ""}}, {}, {}},
      {"PageDeclaredTwice", "*%QDXPropPage Page/Again: \"True\"\n", {{23, false, ""}}, {}, {}},
      {"GroupNameWithoutName", "*%QDXGroupName : \"True\"\n", {{12, false, ""}}, {}, {}},
      {"GroupNameOfExistingGroup", "*%QDXGroupName RD/Again: \"True\"\n", {{23, false, "RD"}},
       {}, {}},
      {"ParentWithoutChild", "*%QDXParent /Page: \"True|Scrollpane\"\n", {{15, false, ""}}, {},
       {}},
      {"ParentWithoutParentName", "*%QDXParent X/: \"True|Scrollpane\"\n", {{15, false, "X"}},
       {}, {}},
      {"RollDownBeforeItsPane",
       "*%QDXGroupName Pane2/P2: \"True\"\n*%QDXGroupName RD2/R2: \"True\"\n"
       "*%QDXParent RD2/Pane2: \"True|Rolldown\"\n*%QDXParent Pane2/Page: \"True|Scrollpane\"\n",
       {{14, false, "Pane2"}}, {}, {}},
      {"ScrollPaneUnderNoPage",
       "*%QDXGroupName Pane2/P2: \"True\"\n*%QDXParent Pane2/NoPage: \"True|Scrollpane\"\n",
       {{14, false, "NoPage"}}, {}, {}},
      // ---- Names made only of blanks count as missing ----
      {"PageWithBlankName", "*%QDXPropPage   /Blank: \"True\"\n", {{4, false, ""}}, {}, {}},
      {"GroupNameWithBlankName", "*%QDXGroupName   /Blank: \"True\"\n", {{12, false, ""}}, {},
       {}},
      {"ParentWithBlankParentName", "*%QDXParent RD/  : \"True|Rolldown\"\n",
       {{15, false, "RD"}}, {}, {}},
      {"RangeWithBlankKey",
       "*%QDXFlags *R: \"\"\n*%QDXGroup *R: RD\n*%QDXRange   /R: (1;10;1;5) \"x\"\n",
       {{7, false, ""}}, {}, {"*R"}},
      {"JobNoteWithBlankKey", "*%QDXJobNote   /Job: 10|Alpha\n", {{6, false, ""}}, {}, {}},
      // ---- Shortcuts and constraints ----
      {"ShortcutToRefusedKeyword", BooleanBlock("C") + "*%QDShortcut *QD_PROP_WATERMARK\n",
       {{19, false, "*QD_PROP_WATERMARK"}}, {"*C"}, {}},
      {"ShortcutToNoControl", BooleanBlock("C") + "*%QDShortcut *Nothing\n",
       {{19, false, "*Nothing"}}, {"*C"}, {}},
      {"ConstraintWithoutSecondKeyword", "*UIConstraints: *A Opt\n", {{36, false, ""}}, {}, {}},
      {"ConstraintWithoutOptionsIsFine", "*UIConstraints: *A *B\n", {}, {}, {}},
      // ---- Header ----
      {"WrongVersion", "*PPD-Adobe: \"4.2\"\n" + BooleanBlock("C"), {{28, true, ""}}, {}, {"*C"},
       3, true},
      {"WrongFirstKeyword", "*PPD-Other: \"4.3\"\n" + BooleanBlock("C"), {{28, true, ""}}, {},
       {"*C"}, 3, true},
  };
}

// Takes the parsing helpers from ParserTest and the row from gtest, so each row runs as a test of
// its own with a fresh fixture.
class ParseErrorTable : public ParserTest, public ::testing::WithParamInterface<ErrorCase> {};

// The error list is compared as a whole, so an additional, missing or reordered record fails the
// row. Codes 25, 26 and 27 do not count, because ParseErrors leaves them out.
TEST_P(ParseErrorTable, RecordsItsErrorsAndMakesWhatItShould) {
  const ErrorCase& c = GetParam();
  auto doc = Parse(c.whole ? c.body : std::string(kHead) + c.body, c.options);
  EXPECT_EQ(ParseErrors(*doc), c.errors);
  for (const char* k : c.present) EXPECT_TRUE(HasControl(*doc, k)) << k;
  for (const char* k : c.absent) EXPECT_FALSE(HasControl(*doc, k)) << k;
  // Validity is worked out from the expected errors, so rows need no column for it: one fatal
  // record makes the document invalid, and any number of others leaves it valid.
  // "RefusedBlockIsSkipped" with 34 alone is valid; "RefusedBlockNotClosed" with 34 and the fatal
  // 10 is not.
  bool fatal = false;
  for (const ErrorRec& e : c.errors) fatal = fatal || e.fatal;
  EXPECT_EQ(doc->IsValidPPD(), !fatal);
}

// The row's name becomes the last part of the test name and can be used in a filter. gtest demands
// that such names be unique and made of letters, digits and underscores, so a new row must not use
// blanks or hyphens.
INSTANTIATE_TEST_SUITE_P(Dialect, ParseErrorTable, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Each flag word of a job note belongs to an extension level. A word above the current level costs
// the whole note, not just the flag, but the error is not fatal and the next note is still read.
TEST_F(ParserTest, JobNoteFlagBeyondExtensionLevelDropsTheNote) {
  // The level is static and so shared by all documents of the process. It is saved here and put
  // back right after the parse, before the checks, so that later tests do not run at level 0.
  _EXTENSIONS_SUPPORT_ saved = QDXPPD::GetExtensions();
  QDXPPD::SetExtensions(0);
  auto doc = Parse(std::string(kHead) +
                   "*%QDXFlags *J: \"\"\n*%QDXGroup *J: RD\n*%QDXJobNote *J/J: 10|OnOfSwitch\n"
                   "*%QDXJobNote *K/K: 10|Member\n");
  QDXPPD::SetExtensions(saved);
  // One record only: dropping *J must not cause follow-up errors, and *K must add none.
  EXPECT_EQ(ParseErrors(*doc), (std::vector<ErrorRec>{{32, false, "*J"}}));
  EXPECT_FALSE(HasControl(*doc, "*J"));
  EXPECT_TRUE(HasControl(*doc, "*K"));  // "Member" is still within level 0
}

}  // namespace
}  // namespace parser_test

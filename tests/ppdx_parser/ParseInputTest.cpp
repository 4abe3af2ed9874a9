// How the parser copes with the file as a whole: headers, line limits, long
// PostScript code, chunk boundaries, look-ahead after job notes, and input
// that is damaged or not in the dialect at all.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "KeywordTo_PPDControl.h"
#include "PPDStream.h"
#include "PPDXJobNote.h"
#include "PPDXPopupControl.h"
#include "PPDXSpecialOption.h"
#include "PlatformFaults.h"
#include "ParserFixture.h"

namespace parser_test {
namespace {

// The fixture head without its header line.
std::string Body() {
  std::string head = kHead;
  return head.substr(head.find('\n') + 1);
}

TEST_F(ParserTest, EmptyFileIsInvalidWithoutHeaderError) {
  auto doc = Parse("");
  EXPECT_FALSE(doc->IsValidPPD());
  for (const ErrorRec& e : Errors(*doc)) EXPECT_NE(e.code, 28);
}

TEST_F(ParserTest, FirstLineEmptyIsParsedButInvalid) {
  auto doc = Parse(std::string("\n") + kHead + BooleanBlock("C"));
  EXPECT_TRUE(HasControl(*doc, "*C"));
  EXPECT_FALSE(doc->IsValidPPD());
  EXPECT_TRUE(ParseErrors(*doc).empty());
}

TEST_F(ParserTest, WrongHeaderLeavesTheModelEmptyWithOneError) {
  auto doc = Parse("*PPD-Adobe: \"4.2\"\n" + Body() + BooleanBlock("C"));
  std::vector<ErrorRec> errors = Errors(*doc);
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.front(), (ErrorRec{28, true, ""}));
  int headerErrors = 0;
  for (const ErrorRec& e : errors) headerErrors += e.code == 28;
  EXPECT_EQ(headerErrors, 1);
  EXPECT_EQ(doc->GetControls()->Size(), 0);
  EXPECT_EQ(doc->GetProperties()->Count(), 0);
}

// A line the stream cannot deliver whole ends the parse there, and the
// document must not pass as complete.
TEST_F(ParserTest, LineLongerThan255CharactersStopsTheParseWithAFatalError) {
  std::string longLine = "*Garbage: \"" + std::string(300, 'x') + "\"\n";
  auto doc = Parse(std::string(kHead) + BooleanBlock("Before") + longLine + BooleanBlock("After"));
  EXPECT_TRUE(HasControl(*doc, "*Before"));
  EXPECT_FALSE(HasControl(*doc, "*After"));
  EXPECT_EQ(ParseErrors(*doc), (std::vector<ErrorRec>{{18, true, "*Garbage"}}));
  EXPECT_FALSE(doc->IsValidPPD());
}

// Whether a line is too long must not depend on where the file reader's
// chunks happen to end: cut by the boundary or not, the line over 255
// characters stops the parse the same way.
TEST_F(ParserTest, LongLineStopsTheParseWhereverTheChunkBoundaryFalls) {
  const long chunk = PPDFileStream::kChunkSize;
  const std::string longLine = "*Garbage: \"" + std::string(288, 'x') + "\"\n";  // 300 and the break
  for (long before : {5000L, 301L, 300L, 256L, 255L, 150L, 12L, 1L, 0L}) {
    SCOPED_TRACE(before);  // where the line starts, before the boundary
    std::string text = std::string(kHead) + BooleanBlock("Before");
    const std::string filler = "*% filler\n";
    while (long(text.size() + filler.size()) + 3 < chunk - before) text += filler;
    text += "*%" + std::string(size_t(chunk - before - long(text.size()) - 3), '%') + "\n";
    ASSERT_EQ(long(text.size()), chunk - before);
    text += longLine + BooleanBlock("After");
    auto doc = Parse(text);
    EXPECT_TRUE(HasControl(*doc, "*Before"));
    EXPECT_FALSE(HasControl(*doc, "*After"));
    EXPECT_EQ(ParseErrors(*doc), (std::vector<ErrorRec>{{18, true, "*Garbage"}}));
    EXPECT_FALSE(doc->IsValidPPD());
  }
}

// A read that fails part way must not leave a document that passes as
// complete with only the first part of its options.
TEST_F(ParserTest, FailedReadPartWayStopsTheParseWithAFatalError) {
  std::string text = kHead;
  int blocks = 0;
  while (text.size() <= 3u * size_t(PPDFileStream::kChunkSize)) text += BooleanBlock("Opt" + std::to_string(blocks++));
  const std::string path = WriteFile(text);
  std::unique_ptr<QDXPPD> doc;
  {
    PlatformFaults::Scoped fail("FSRead", 1);  // the first chunk comes through
    doc = ParsePath(path);
  }
  EXPECT_TRUE(HasControl(*doc, "*Opt0"));
  EXPECT_FALSE(HasControl(*doc, ("*Opt" + std::to_string(blocks - 1)).c_str()));
  EXPECT_EQ(ParseErrors(*doc), (std::vector<ErrorRec>{{18, true, ""}}));
  EXPECT_FALSE(doc->IsValidPPD());
}

// The end of a file that fills its last chunk exactly is an ordinary end,
// not a failed read.
TEST_F(ParserTest, FileEndingOnAChunkBoundaryIsComplete) {
  const size_t chunk = size_t(PPDFileStream::kChunkSize);
  for (size_t size : {chunk, 2 * chunk}) {
    std::string text = std::string(kHead) + BooleanBlock("C");
    const std::string filler = "*% filler\n";
    while (text.size() + filler.size() < size) text += filler;
    text += std::string(size - text.size() - 1, '%') + "\n";
    ASSERT_EQ(text.size(), size);
    auto doc = Parse(text);
    EXPECT_TRUE(ParseErrors(*doc).empty()) << size;
    EXPECT_TRUE(doc->IsValidPPD()) << size;
  }
}

TEST_F(ParserTest, LastLineWithoutLineBreakIsNotParsed) {
  auto doc = Parse(std::string(kHead) + BooleanBlock("C") + "*%QDXSpecialOption *S: v");
  EXPECT_TRUE(HasControl(*doc, "*C"));
  EXPECT_FALSE(HasControl(*doc, "*S"));
  EXPECT_TRUE(doc->IsValidPPD());
}

// Lines of a large file cross the stream's chunk boundaries; every block
// must still come through.
TEST_F(ParserTest, ManyBlocksAcrossChunkBoundariesAreAllRead) {
  std::string text = kHead;
  int blocks = 0;
  while (text.size() <= 3u * size_t(PPDFileStream::kChunkSize)) text += BooleanBlock("Opt" + std::to_string(blocks++));
  auto doc = Parse(text);
  EXPECT_TRUE(ParseErrors(*doc).empty());
  EXPECT_EQ(doc->GetControls()->Size(), blocks);
  EXPECT_TRUE(HasControl(*doc, "*Opt0"));
  EXPECT_TRUE(HasControl(*doc, ("*Opt" + std::to_string(blocks - 1)).c_str()));
}

// Blocks that repeat one key outside the hierarchy are all kept (the display
// mode of the parse does not show them, so none is a duplicate). Many of them
// also keep the duplicate check honest: one that walked every earlier block
// would make this parse crawl.
TEST_F(ParserTest, ManyHiddenBlocksOfOneKeyAreAllKept) {
  std::string text = "*PPD-Adobe: \"4.3\"\n";
  const std::string block =
      "*%QDXFlags *Same: \"\"\n*OpenUI *Same/S: Boolean\n*DefaultSame: True\n*CloseUI: *Same\n";
  for (int i = 0; i < 20000; ++i) text += block;
  auto doc = Parse(text, kParseOrphans);
  EXPECT_EQ(doc->GetControls()->Size(), 20000);
}

// PostScript code is not cut at the old 4095-byte reader limit.
TEST_F(ParserTest, PostScriptCodeLongerThanTheReaderBufferIsReadWhole) {
  std::string code;
  std::string lines;
  for (int i = 0; i < 60; ++i) {
    std::string row = "/Row" + std::to_string(i) + " " + std::string(120, 'a' + i % 26) + " def";
    lines += row + (i + 1 < 60 ? "\n" : "");
    code += row + "\n";
  }
  ASSERT_GT(code.size(), 6000u);
  auto doc = Parse(std::string(kHead) + "*%QDXFlags *P: \"\"\n*%QDXGroup *P: RD\n"
                   "*OpenUI *P/P: PickOne\n*DefaultP: Big\n*P Big/Big: \"" + lines + "\"\n"
                   "*End\n*CloseUI: *P\n" + BooleanBlock("After"));
  EXPECT_TRUE(ParseErrors(*doc).empty());
  EXPECT_TRUE(HasControl(*doc, "*After"));
  PPDXPopupControl* p = doc->GetControls()->FindPopup("*P", true);
  ASSERT_NE(p, nullptr);
  const std::string head = "%%BeginFeature: *P Big\n";
  const std::string tail = "%%EndFeature\n";
  long n = p->GetKeywordPSData("Big", nullptr);
  ASSERT_EQ(n, static_cast<long>(head.size() + code.size() + tail.size()));
  std::string out(static_cast<size_t>(n), '\0');
  p->GetKeywordPSData("Big", reinterpret_cast<unsigned char*>(out.data()));
  EXPECT_EQ(out, head + code + tail);
}

TEST_F(ParserTest, CodeContinuedOverLinesJoinsThemAndStopsAtAKeywordLine) {
  auto doc = Parse(std::string(kHead) + "*%QDXFlags *P: \"\"\n*%QDXGroup *P: RD\n"
                   "*OpenUI *P/P: PickOne\n*DefaultP: A\n"
                   "*P A/A: \"one\n*%two\nthree\"\n"
                   "*P B/B: \"open\n*End\n*CloseUI: *P\n" + BooleanBlock("After"));
  PPDXPopupControl* p = doc->GetControls()->FindPopup("*P", true);
  ASSERT_NE(p, nullptr);
  auto code = [&](const char* option) {
    std::string out(static_cast<size_t>(p->GetKeywordPSData(option, nullptr)), '\0');
    p->GetKeywordPSData(option, reinterpret_cast<unsigned char*>(out.data()));
    return out;
  };
  EXPECT_EQ(code("A"), "%%BeginFeature: *P A\none\ntwo\nthree\n%%EndFeature\n");
  // Unclosed code ends at the next keyword line, which it takes with it.
  EXPECT_EQ(code("B"), "%%BeginFeature: *P B\nopen\n\n%%EndFeature\n");
}

// A job note looks at the next line before taking it, in a block as well as
// stand-alone, so a declaration right after it stays for the main loop.
TEST_F(ParserTest, DeclarationRightAfterAJobNoteIsNotLost) {
  auto doc = Parse(std::string(kHead) +
                   "*%QDXFlags *J: \"MacVJN\"\n*%QDXGroup *J: RD\n*%QDXJobNote *J/Job: 20|Alpha\n" +
                   BooleanBlock("AfterBlockNote") +
                   "*%QDXJobNote *K/Account: 8|Numeric\n"
                   "*%QDXSpecialOption *AfterLooseNote: yes\n");
  EXPECT_TRUE(ParseErrors(*doc).empty());
  EXPECT_TRUE(HasControl(*doc, "*J"));
  EXPECT_TRUE(HasControl(*doc, "*AfterBlockNote"));
  EXPECT_TRUE(HasControl(*doc, "*K"));
  EXPECT_TRUE(HasControl(*doc, "*AfterLooseNote"));
}

TEST_F(ParserTest, JobNoteTakesItsDefaultOrCodeLine) {
  auto doc = Parse(std::string(kHead) +
                   "*%QDXFlags *J: \"\"\n*%QDXGroup *J: RD\n*%QDXJobNote *J/Job: 20|Alpha\n"
                   "*%DefaultJ: Untitled\n"
                   "*%QDXJobNote *K/Account: 8|Numeric\n*%K: \"(<*K>) pop\"\n"
                   // Code over two lines: the second is read once, after the first.
                   "*%QDXJobNote *L/Ref: 8|Alpha\n*%L: \"(<*L>)\nshow\"\n"
                   "*%QDXSpecialOption *After: x\n");
  EXPECT_TRUE(ParseErrors(*doc).empty());
  PPDXJobNote* j = doc->GetControls()->FindJobNote("*J", true);
  PPDXJobNote* k = doc->GetControls()->FindJobNote("*K", true);
  ASSERT_NE(j, nullptr);
  ASSERT_NE(k, nullptr);
  ASSERT_NE(j->GetDefaultNotes(), nullptr);
  EXPECT_STREQ(j->GetDefaultNotes(), "Untitled");
  EXPECT_EQ(k->GetDefaultNotes(), nullptr);
  EXPECT_EQ(k->PPDXControl::PostScript(nullptr), 11);  // "(<*K>) pop" and its line feed
  PPDXJobNote* l = doc->GetControls()->FindJobNote("*L", true);
  ASSERT_NE(l, nullptr);
  ASSERT_EQ(l->PPDXControl::PostScript(nullptr), 12);
  std::string code(12, '\0');
  l->PPDXControl::PostScript(reinterpret_cast<unsigned char*>(code.data()));
  EXPECT_EQ(code, "(<*L>)\nshow\n");
  EXPECT_TRUE(HasControl(*doc, "*After"));
}

TEST_F(ParserTest, DestroyingADocumentLeavesTheDisplayModeAsItWas) {
  QDXPPD::Options(1);
  { auto doc = Parse(std::string(kHead) + BooleanBlock("C")); }
  EXPECT_EQ(QDXPPD::Options(), 1u);
  QDXPPD::Options(0);
}

// ---- Input that is damaged or not in the dialect ----

struct BadInput {
  const char* name;
  std::string text;
};

std::string Garbage(unsigned seed, size_t n) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng() & 0xFF);
  return s;
}

std::vector<BadInput> BadInputs() {
  std::string head = kHead;
  return {
      {"BinaryGarbage", Garbage(1, 20000)},
      {"GarbageAfterHeader", head + Garbage(2, 20000)},
      {"GarbageLinesAfterHeader",
       [&] {
         std::string s = head;
         std::string g = Garbage(3, 30000);
         for (size_t i = 0; i < g.size(); i += 97) s += g.substr(i, 90) + "\n";
         return s;
       }()},
      {"UnbalancedQuotes", head + "*PCFileName: \"VYHM\n*ModelName: \"X\n" + BooleanBlock("C") +
                               "*%QDXFlags *P: \"\n*%QDXGroup *P: RD\n*OpenUI *P/P: PickOne\n"
                               "*DefaultP: A\n*P A/A: \"never closed\n"},
      {"UnclosedBlocks", head + "*%QDXFlags *B: \"\"\n*%QDXGroup *B: RD\n*OpenUI *B/B: Boolean\n"
                                "*%QDXFlags *P: \"\"\n*%QDXGroup *P: RD\n*OpenUI *P/P: PickOne\n"},
      {"LinesWithoutColon",
       head + "*%QDXFlags *B\n*%QDXGroup *B RD\n*OpenUI *B/B Boolean\n*%QDXPropPage X\n"
              "*%QDXGroupName Y\n*%QDXParent Z\n*%QDXRange\n*%QDXJobNote\n*%QDXSpecialOption\n"
              "*UIConstraints\n*%QDShortcut\n*OpenGroup\n*CloseGroup\n"},
      {"TokensAtTheirLimit",
       head + "*%QDXFlags *" + std::string(254, 'K') + ": \"" + std::string(250, '|') + "\n" +
           "*%QDXGroup *" + std::string(254, 'K') + ": " + std::string(200, 'G') + "\n"},
      {"UndeclaredEncoding",
       "*PPD-Adobe: \"4.3\"\n*LanguageVersion: Klingon\n*LanguageEncoding: Klingon\n" +
           Body() + "*%QDXFlags *P: \"\"\n*%QDXGroup *P: RD\n"
           "*OpenUI *P/<E9><FF>\xE9\xFF: PickOne\n*DefaultP: A\n*P A/\xC3\x28<41: \"\"\n"
           "*CloseUI: *P\n"},
      // Found by the parse fuzz target: a translation that converts to no
      // characters through the converter to Unicode.
      {"TranslationOfNoCharacters",
       "\n*LanguageVersion:E\n*LanguageEncoding ISOLatin2\n*%QDXFlags *\n*OpenUI e: \r"},
      {"StandardContentOfAnotherMaker",
       "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.2\"\n"
       "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n*PCFileName: \"ACME1.PPD\"\n"
       "*ModelName: \"Acme 1\"\n*OpenGroup: General/General\n*OpenUI *Duplex/Duplex: PickOne\n"
       "*OrderDependency: 50 AnySetup *Duplex\n*DefaultDuplex: None\n"
       "*Duplex None/Off: \"<</Duplex false>>setpagedevice\"\n"
       "*Duplex DuplexNoTumble/Long Edge: \"<</Duplex true/Tumble false>>setpagedevice\"\n"
       "*CloseUI: *Duplex\n*CloseGroup: General\n*UIConstraints: *Duplex DuplexNoTumble *MediaType Tr\n"
       "*JCLBegin: \"<1B>%-12345X@PJL JOB<0A>\"\n*JCLToPSInterpreter: \"@PJL ENTER LANGUAGE = POSTSCRIPT<0A>\"\n"
       "*% comment\n*Font Courier: Standard \"(002.004S)\" Standard ROM\n*?Resolution: \"\n"
       "save currentpagedevice /HWResolution get 0 get ( ) cvs print (dpi) = flush restore\n\"\n*End\n"},
  };
}

class BadInputTable : public ParserTest, public ::testing::WithParamInterface<BadInput> {};

TEST_P(BadInputTable, EndsWithoutHarm) {
  auto doc = Parse(GetParam().text);
  ASSERT_NE(doc->GetErrors(), nullptr);
  // Whatever was made is consistent: every control sits in the keyword table
  // or is a special option, and the walk over all of them ends.
  StDisplayOptions all(kDisplayAll);
  long walked = 0;
  CNTL_TYPE type = kNoControlType;
  for (PPDXControl* c = doc->GetControls()->First(type); c; c = doc->GetControls()->Next(type)) {
    ++walked;
    if (type != kSpecialOptionType) {
      EXPECT_NE(doc->GetKeywordTable()->Lookup(c->Keyword()), nullptr);
    }
  }
  EXPECT_EQ(walked, doc->GetControls()->Size());
}

INSTANTIATE_TEST_SUITE_P(Damaged, BadInputTable, ::testing::ValuesIn(BadInputs()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ParserTest, StandardBlocksOfAnotherMakerMakeNoControls) {
  auto doc = Parse(BadInputs().back().text);
  EXPECT_TRUE(doc->IsValidPPD());
  EXPECT_EQ(doc->GetControls()->Size(), 0);
  EXPECT_STREQ(doc->PCFileName(), "ACME1.PPD");
}

}  // namespace
}  // namespace parser_test

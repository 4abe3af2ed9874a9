// The job output of every control kind: the feature block, its byte count in
// the first pass, and the injection of values into the code.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "ControlTestUtil.h"
#include "PPDXBooleanControl.h"
#include "PPDXJobNote.h"
#include "PPDXPopupControl.h"
#include "PPDXRangeControl.h"
#include "PPDXSpecialOption.h"

using namespace ctl;

namespace {

// Builds the text a wrapped block should have. The body must bring its own line feed; for a
// control without code that means a body of just "\n".
std::string Block(const std::string& keyword, const std::string& value, const std::string& body) {
  return "%%BeginFeature: " + keyword + " " + value + "\n" + body + "%%EndFeature\n";
}

// An empty code string becomes a null block with length 0, which is how the table below gets a
// Boolean state without code.
std::unique_ptr<PPDXControl> MakeBoolean(const char* keyword, bool value, const std::string& trueCode,
                                     const std::string& falseCode) {
  PointerList flags;
  return std::make_unique<PPDXBooleanControl>(keyword, nullptr, flags, true, new CString("On"), Code(trueCode),
                                              trueCode.size(), new CString("Off"), Code(falseCode),
                                              falseCode.size(), value);
}

// Each choice gets its keyword plus "-code\n" as its code, so the expected body shows which choice
// was written. A null default leaves the popup without a current choice.
std::unique_ptr<PPDXControl> MakePopup(const char* keyword, std::vector<std::string> choices, const char* def) {
  PointerList flags;
  PointerList items = Items(choices);
  return std::make_unique<PPDXPopupControl>(keyword, nullptr, flags, true, false, items,
                                            def ? new CString(def) : nullptr);
}

// The value goes in as the default, so it is neither clamped nor snapped to the 0..100 range and
// its step of 5.
std::unique_ptr<PPDXControl> MakeRange(const char* keyword, const std::string& code, long value) {
  PointerList flags;
  return std::make_unique<PPDXRangeControl>(keyword, nullptr, flags, Code(code), code.size(), 0, 100, 5, value,
                                            true);
}

// Null notes and empty notes are different inputs, so null is passed on as it is. The bits matter
// only to a note without code, where they can pick the comment line that is written.
std::unique_ptr<PPDXControl> MakeNote(const char* keyword, const std::string& code, const char* notes,
                                  JobNoteFlag bits = 0) {
  PointerList flags;
  return std::make_unique<PPDXJobNote>(keyword, nullptr, flags, Code(code), code.size(),
                                       notes ? new CString(notes) : nullptr, nullptr, true, 255, bits, 0);
}

// A case holds a function that makes the control, not the control itself. It is built inside the
// loop, under the trace with its name, and freed before the next one.
struct BlockCase {
  const char* name;
  std::function<std::unique_ptr<PPDXControl>()> make;
  std::string expected;
};

}  // namespace

TEST(FeatureBlock, EveryKindWritesItsBlockInTwoEqualPasses) {
  const BlockCase cases[] = {
      {"boolean true", [] { return MakeBoolean("*QDDuplex", true, "<</Duplex true>>setpagedevice\n", "x\n"); },
       Block("*QDDuplex", "True", "<</Duplex true>>setpagedevice\n")},
      {"boolean false without code", [] { return MakeBoolean("*QDDuplex", false, "t\n", ""); },
       Block("*QDDuplex", "False", "\n")},
      {"popup default", [] { return MakePopup("*PageSize", {"A4", "Letter"}, "Letter"); },
       Block("*PageSize", "Letter", "Letter-code\n")},
      {"popup without default writes nothing", [] { return MakePopup("*PageSize", {"A4"}, nullptr); }, ""},
      {"popup without keyword writes nothing", [] { return MakePopup(nullptr, {"A4"}, "A4"); }, ""},
      {"range injected", [] { return MakeRange("*QDDensity", "<*QDDensity> setdensity\n", 40); },
       Block("*QDDensity", "40", "40 setdensity\n")},
      {"range without code", [] { return MakeRange("*QDDensity", "", 40); }, Block("*QDDensity", "40", "\n")},
      {"range without keyword", [] { return MakeRange(nullptr, "<*X>\n", 40); }, ""},
      {"range with an empty keyword", [] { return MakeRange("", "<*X>\n", 40); }, ""},
      {"note with an empty keyword", [] { return MakeNote("", "", "text"); }, ""},
      {"note Notes1 comment", [] { return MakeNote("*Notes1", "", "Hello"); },
       Block("*Notes1", "Hello", "%%QDXCustom1: Hello\n")},
      {"note Notes2 comment", [] { return MakeNote("*Notes2", "", "Hi"); },
       Block("*Notes2", "Hi", "%%QDXCustom2: Hi\n")},
      {"note Instruc comment", [] { return MakeNote("*Instruc", "", "Hi"); },
       Block("*Instruc", "Hi", "%%QDXCustom3: Hi\n")},
      {"note Resume wins over keyword", [] { return MakeNote("*Notes1", "", "pw", kJobNoteResume | kJobNoteMember); },
       Block("*Notes1", "pw", "%%PersPassword: pw\n")},
      {"note Member", [] { return MakeNote("*Notes1", "", "pw", kJobNoteMember); },
       Block("*Notes1", "pw", "%%DeptPassword: pw\n")},
      {"note other keyword", [] { return MakeNote("*Account", "", "42"); },
       Block("*Account", "42", "%%EmptyOption\n\n")},
      {"note injected into code", [] { return MakeNote("*JobName", "(<*JobName>) setjob\n", "a(b)"); },
       Block("*JobName", "a(b)", "(a\\(b\\)) setjob\n")},
      {"note without text writes nothing", [] { return MakeNote("*Notes1", "", nullptr); }, ""},
      {"special option writes nothing", [] {
         // With a null code block there is nothing to copy, and this kind adds no feature lines
         // around it, so even the value "Yes" leaves no trace in the output.
         PointerList flags;
         return std::unique_ptr<PPDXControl>(
             new PPDXSpecialOption("*DeviceLink", nullptr, flags, const_cast<char*>("Yes"), nullptr, 0, false));
       }, ""},
  };
  for (const BlockCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<PPDXControl> control = c.make();
    // Starting at -1 makes sure the count really comes from the first pass, since no case expects
    // it.
    long count = -1;
    EXPECT_EQ(PS(*control, &count), c.expected);
    // PS returns an empty string for zero and for negative counts alike. This line tells them
    // apart: a control that writes nothing must answer exactly 0.
    EXPECT_EQ(count, static_cast<long>(c.expected.size()));
  }
}

TEST(FeatureBlock, CountIsTheSumOfItsParts) {
  // 16 + 12 + 1 + 9 + 1 = 39 bytes of first line, 21 of code, 13 of end line.
  PointerList flags;
  PointerList items;
  items.PushBack(Item("Grayscale", std::string(20, 'g') + "\n"));
  items.PushBack(Item("Color", "nolf"));
  PPDXPopupControl popup("*QDColorMode", nullptr, flags, true, false, items, new CString("Color"));
  // Moves away from the default Color, so that the sum below is for Grayscale: 39 + 21 + 13 = 73.
  EXPECT_TRUE(popup.SetKeywordSelect("Grayscale", true));
  EXPECT_EQ(popup.PostScript(nullptr), 73);
  // Code without a final line feed runs into the end line.
  std::string colour = TwoPass([&](unsigned char* out) { return popup.GetKeywordPSData("Color", out); });
  EXPECT_EQ(colour, "%%BeginFeature: *QDColorMode Color\nnolf%%EndFeature\n");
  EXPECT_EQ(popup.GetKeywordPSData("Missing", nullptr), 0);
  EXPECT_EQ(popup.GetKeywordPSData(nullptr, nullptr), 0);
}

TEST(FeatureBlock, UnwrappedBodyAndTheBaseCode) {
  PointerList flags;
  PPDXSpecialOption option("*Opt", nullptr, flags, const_cast<char*>("v"), Code("raw\n"), 4, false);
  // The control's own 4 bytes come out bare, without the begin and end lines.
  EXPECT_EQ(PS(option), "raw\n");
  // A null buffer asks only for the count. With no code the answer is 1 and not 0, in line with
  // the lone line feed in the blocks of controls without code.
  EXPECT_EQ(option.GeneratePSOutputData(nullptr, nullptr, 0, "x", false), 1);
  // The zeros end the string after the two copied bytes, which lets the check below read the
  // buffer as text. The call itself need not write a NUL.
  unsigned char body[8] = {0};
  const unsigned char code[] = {'a', 'b'};
  EXPECT_EQ(option.GeneratePSOutputData(body, code, 2, "x", false), 2);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(body)), "ab");
}

TEST(FeatureBlock, LineBreaksInAValueStayOnTheCommentLine) {
  // A note typed with a line break must not smuggle PostScript past the
  // comment lines.
  std::unique_ptr<PPDXControl> note = MakeNote("*Notes1", "", "one\nshowpage\r");
  // The line feed and the carriage return each become one space, in the first line and in the
  // comment below it. The swap is one for one, so the byte count does not change.
  EXPECT_EQ(PS(*note), "%%BeginFeature: *Notes1 one showpage \n%%QDXCustom1: one showpage \n%%EndFeature\n");
}

namespace {

// Runs one injection and turns its outcome into a string. The block in result belongs to the
// caller, so it is copied and checked first and freed last.
std::string Inject(const char* keyword, const std::string& code, const char* value) {
  unsigned char* result = nullptr;
  long n = PPDXControl::Inject(keyword, reinterpret_cast<const unsigned char*>(code.data()),
                               static_cast<long>(code.size()), value, result);
  if (!result) return "<no result>";
  std::string out(reinterpret_cast<char*>(result), static_cast<size_t>(n));
  // The returned length leaves out the closing NUL, which must sit at index n. It has to be read
  // before the block is freed.
  bool terminated = result[n] == '\0';
  free(result);
  return terminated ? out : "<not terminated>";
}

}  // namespace

TEST(Inject, ReplacesThePlaceholderOnly) {
  // A placeholder counts only when complete and equal to the keyword apart from case, so
  // "<*Keys>", "<*Ke>" and a cut-off "<*Key" stay as they are. Backslashes and parentheses in the
  // value each gain a backslash: two backslashes come out as four, which the C++ literal has to
  // write as eight.
  struct Case {
    const char* name;
    const char* keyword;
    std::string code;
    const char* value;
    std::string expected;
  } cases[] = {
      {"once", "*Key", "a <*Key> b", "7", "a 7 b"},
      {"every occurrence", "*Key", "<*Key><*Key>", "12", "1212"},
      {"letter case ignored", "*Key", "(<*KEY>) (<*key>)", "v", "(v) (v)"},
      {"another keyword left alone", "*Key", "<*Other> <*Keys> <*Ke>", "v", "<*Other> <*Keys> <*Ke>"},
      {"no placeholder", "*Key", "plain code\n", "v", "plain code\n"},
      {"two backslashes become four", "*Key", "(<*Key>)", "a\\\\b", "(a\\\\\\\\b)"},
      {"parentheses escaped", "*Key", "(<*Key>)", "x) quit (", "(x\\) quit \\()"},
      {"high bytes kept before", "*Key", "(\xE9t\xE9) <*Key> end", "1", "(\xE9t\xE9) 1 end"},
      {"high bytes in the value", "*Key", "(<*Key>)", "caf\xE9", "(caf\xE9)"},
      {"placeholder cut off at the end", "*Key", "x <*Key", "v", "x <*Key"},
      {"null value is empty", "*Key", "[<*Key>]", nullptr, "[]"},
      {"null keyword leaves code", nullptr, "<*Key>", "v", "<*Key>"},
      {"empty code", "*Key", "", "v", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Inject(c.keyword, c.code, c.value), c.expected);
  }
}

TEST(Inject, NullCodeGivesAnEmptyBlock) {
  unsigned char* result = nullptr;
  // The null code outweighs the stated length of 10, so nothing is read. The caller still gets a
  // block of its own, holding just the NUL, and has to free it.
  EXPECT_EQ(PPDXControl::Inject("*Key", nullptr, 10, "v", result), 0);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result[0], '\0');
  free(result);
}

// The option hierarchy that a parse builds: pages, scroll panes, roll-downs,
// plain and orphan groups, the installable-options roll-down, shortcuts and
// the keyword table, on small fixtures and on the full sample printer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KeywordTo_PPDControl.h"
#include "PPDXBooleanControl.h"
#include "PPDXJobNote.h"
#include "PPDXPopupControl.h"
#include "PPDXRangeControl.h"
#include "PPDXShortcuts.h"
#include "PPDXSpecialOption.h"
#include "ParserFixture.h"

namespace parser_test {
namespace {

// Copies the keywords out in list order, so tests can compare order as well as content. A null
// list gives an empty vector, and so does a list without groups. The display mode decides what
// First and Next hand out. It is therefore set to kDisplayAll for the length of the walk, as
// hidden groups would otherwise be missing from the result.
std::vector<std::string> GroupNames(PPDXGroups* groups) {
  std::vector<std::string> out;
  if (!groups) return out;
  StDisplayOptions all(kDisplayAll);
  for (PPDXGroup* g = groups->First(); g; g = groups->Next()) out.push_back(g->Keyword());
  return out;
}

// Works like GroupNames, but First and Next also report the kind of each control through `type`.
// The variable has to live outside the loop, as the same one is passed to both calls. The names
// come back in list order and include controls that the default display mode does not show.
std::vector<std::string> ControlNames(PPDXControls* controls) {
  std::vector<std::string> out;
  if (!controls) return out;
  StDisplayOptions all(kDisplayAll);
  CNTL_TYPE type = kNoControlType;
  for (PPDXControl* c = controls->First(type); c; c = controls->Next(type)) {
    out.push_back(c->Keyword());
  }
  return out;
}

// Find returns a group of whatever kind bears the name, and the cast then picks out roll-downs.
// The result is null both when the name is unknown and when it belongs to a plain group, so a test
// that must tell these apart calls Find itself, as the one on "Spare" does.
PPDXRollDown* RollDown(QDXPPD& doc, const char* name) {
  return dynamic_cast<PPDXRollDown*>(doc.GetGroups()->Find(name, true));
}

// ---- Small fixtures ----

TEST_F(ParserTest, HiddenDeclarationsNeedTheHiddenOption) {
  // Has its own header instead of kHead, so these four lines are the only declarations. "Hidden"
  // is flagged "App" without "True", and neither line about "Pane" says "True", so both count as
  // hidden. The page "Shown" comes before the parent line that names it, because a scroll pane
  // under an unknown page is an error.
  const std::string text =
      "*PPD-Adobe: \"4.3\"\n*%QDXPropPage Shown/Shown: \"True\"\n"
      "*%QDXPropPage Hidden/Hidden: \"App\"\n*%QDXGroupName Pane/Pane: \"\"\n"
      "*%QDXParent Pane/Shown: \"Scrollpane\"\n";
  // With kParseHidden the pane is made and linked to its page, but it stays marked invisible: the
  // option decides whether hidden things are kept, not whether they are shown.
  auto withHidden = Parse(text, kParseHidden);
  EXPECT_NE(withHidden->GetProperties()->Find("Hidden", true), nullptr);
  PPDXProperty* shown = withHidden->GetProperties()->Find("Shown", true);
  ASSERT_NE(shown, nullptr);
  ASSERT_NE(shown->GetScrollDown(), nullptr);
  EXPECT_FALSE(shown->GetScrollDown()->IsVisible());

  // The same text without the option: the visible page remains, but its pane is gone, so
  // GetScrollDown() can be null on a page that exists.
  auto without = Parse(text, 0);
  EXPECT_EQ(without->GetProperties()->Find("Hidden", true), nullptr);
  EXPECT_EQ(without->GetProperties()->Find("Shown", true)->GetScrollDown(), nullptr);
}

// The flag words are split at "|" and may come in either order: "True|App" and "Prop|True" both
// work. "True" sets visibility, while "App" and "Prop" each switch on their own place, and naming
// one leaves the other off.
TEST_F(ParserTest, PageFlagsSetVisibilityAndWhereThePageShows) {
  auto doc = Parse(
      "*PPD-Adobe: \"4.3\"\n*%QDXPropPage A/A: \"True|App\"\n*%QDXPropPage B/B: \"Prop|True\"\n");
  PPDXProperty* a = doc->GetProperties()->Find("A", true);
  PPDXProperty* b = doc->GetProperties()->Find("B", true);
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(a->IsVisible());
  EXPECT_FALSE(a->ShowInPrintProp());
  EXPECT_TRUE(a->ShowInApp());
  EXPECT_TRUE(b->ShowInPrintProp());
  EXPECT_FALSE(b->ShowInApp());
}

// An unknown child is passed over in silence, whereas an unknown parent records error 14 (see the
// ScrollPaneUnderNoPage row in the table of parse errors). Only the child name is undeclared here,
// and the empty error list pins that difference.
TEST_F(ParserTest, ParentOfAnUndeclaredNameMakesNothing) {
  auto doc = Parse(std::string(kHead) + "*%QDXParent Ghost/Pane: \"True|Rolldown\"\n");
  EXPECT_TRUE(ParseErrors(*doc).empty());
  EXPECT_EQ(doc->GetGroups()->Find("Ghost", true), nullptr);
}

// A group-name line alone does not say what kind of group is meant; the parent line does that.
// Without one, the name can only become a plain group, and only if orphans are kept.
TEST_F(ParserTest, DeclaredNamesWithoutParentBecomeGroupsOnlyWithOrphans) {
  const std::string text = std::string(kHead) + "*%QDXGroupName Spare/Spare: \"True\"\n";
  auto orphans = Parse(text, 3);
  PPDXGroup* spare = orphans->GetGroups()->Find("Spare", true);
  ASSERT_NE(spare, nullptr);
  // Find succeeded above, so a null cast here means a plain group and not a missing one.
  EXPECT_EQ(dynamic_cast<PPDXRollDown*>(spare), nullptr);
  EXPECT_EQ(spare->GetParent(), nullptr);
  // "Spare" is flagged "True", so kParseHidden has no bearing on it. It is missing here because
  // orphans are not kept.
  auto none = Parse(text, kParseHidden);
  EXPECT_EQ(none->GetGroups()->Find("Spare", true), nullptr);
}

// Checks the chain from control to roll-down to scroll pane to page in both directions: upwards
// through GetParent, downwards through the lists of the pane and the roll-down. Code that moves a
// control or group has to keep both in step.
TEST_F(ParserTest, RollDownLinksUpToItsPage) {
  auto doc = Parse(std::string(kHead) + BooleanBlock("C"));
  PPDXRollDown* rd = RollDown(*doc, "RD");
  ASSERT_NE(rd, nullptr);
  auto* pane = dynamic_cast<PPDXScrollPane*>(rd->GetParent());
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(pane->GetParent(), doc->GetProperties()->Find("Page", true));
  EXPECT_EQ(GroupNames(pane->RollDowns()), (std::vector<std::string>{"RD"}));
  EXPECT_EQ(ControlNames(rd->Controls()), (std::vector<std::string>{"*C"}));
  PPDXControl* c = doc->GetControls()->FindBoolean("*C", true);
  EXPECT_EQ(c->GetParent(), rd);
  // The table must give back the very object that FindBoolean finds, so pointers are compared and
  // not keywords.
  EXPECT_EQ(doc->GetKeywordTable()->Lookup("*C"), c);
}

// *Disk has flags but no group line, so it has no roll-down of its own and goes to the installable
// options that are open around it. *After follows the closing line and shows that the open group
// does not outlive it.
TEST_F(ParserTest, InstallableOptionsCollectControlsWithoutGroup) {
  const std::string text =
      std::string(kHead) + "*OpenGroup: InstallableOptions/Installed\n"
      "*%QDXFlags *Disk: \"\"\n*OpenUI *Disk/Disk: Boolean\n*DefaultDisk: True\n"
      "*CloseUI: *Disk\n*CloseGroup: InstallableOptions\n"
      "*%QDXSpecialOption *After: x\n";
  auto doc = Parse(text, 3);
  PPDXRollDown* installable = RollDown(*doc, "InstallableOptions");
  ASSERT_NE(installable, nullptr);
  EXPECT_TRUE(installable->IsVisible());
  EXPECT_EQ(ControlNames(installable->Controls()), (std::vector<std::string>{"*Disk"}));
  // Closed again: a later control without group is not put there.
  EXPECT_EQ(doc->GetControls()->FindSpecialOption("*After", true)->GetParent(), nullptr);

  // With orphans off there is no installable roll-down to take *Disk, so the control is refused
  // with error 21. The special option has no group either, yet it adds no error.
  auto noOrphans = Parse(text, kParseHidden);
  EXPECT_EQ(ParseErrors(*noOrphans), (std::vector<ErrorRec>{{21, false, "*Disk"}}));
}

// A shortcut is resolved against the controls that the current display mode shows, so a control
// can exist and still not be found. *C sits in a roll-down and resolves; *Loose is made but has no
// parent.
TEST_F(ParserTest, ShortcutsResolveToControlsSeenByTheDisplayMode) {
  auto doc = Parse(std::string(kHead) + BooleanBlock("C") +
                   "*%QDXSpecialOption *Loose: v\n*%QDShortcut *C\n*%QDShortcut *Loose\n");
  // The special option has no parent, so the display mode 0 of the parse
  // does not see it.
  EXPECT_EQ(ParseErrors(*doc), (std::vector<ErrorRec>{{19, false, "*Loose"}}));
  // Two shortcut lines were read, but only the resolved one is counted: a failed line leaves no
  // empty entry behind.
  ASSERT_NE(doc->GetShortcuts(), nullptr);
  EXPECT_EQ(doc->GetShortcuts()->Count(), 1);
}

// One block of each kind, in the order the parser expects: flags line, group line, then the opener
// or the range line. The special option needs neither of the first two. The text also holds
// variants that must be accepted, such as a repeated Boolean default, an option key with extra
// letters and blanks inside the range.
TEST_F(ParserTest, ControlKindsAreMadeFromTheirDeclarations) {
  auto doc = Parse(
      std::string(kHead) +
      "*%QDXFlags *B: \"Setup|Command\"\n*%QDXGroup *B: RD\n*OpenUI *B/Bool: Boolean\n"
      "*DefaultB: True\n*DefaultB: False\n*B True/Yes: \"t\"\n*B False/No: \"\"\n*CloseUI: *B\n"
      "*%QDXFlags *P: \"\"\n*%QDXGroup *P: RD\n*OpenUI *P/Pick: PickMany\n"
      "*OrderDependency: 10 AnySetup *P\n*DefaultP: Two\n*P One/One: \"1\"\n"
      "*PLonger Two/Two: \"2\"\n*P Three: \"3\"\n*CloseUI: *P\n"
      "*%QDXFlags *R: \"\"\n*%QDXGroup *R: RD\n*%QDXRange *R/Level: ( -5 ; 5;1 ; 2) \"<*R> x\"\n"
      "*%QDXSpecialOption *S: Some value\n");
  EXPECT_TRUE(ParseErrors(*doc).empty());
  PPDXControls* controls = doc->GetControls();

  PPDXBooleanControl* b = controls->FindBoolean("*B", true);
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(b->IsTrue());  // a later "False" default does not undo "True"
  EXPECT_TRUE(b->IsSetup());
  EXPECT_TRUE(b->IsCommand());
  // Counts the words of the flags line: "Setup" and "Command" make 2.
  EXPECT_EQ(b->ControlFlagCount(), 2);

  PPDXPopupControl* p = controls->FindPopup("*P", true);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->CanSelectMultipleItems());
  EXPECT_EQ(p->ItemCount(), 3);  // "*PLonger" begins with the key: an option too
  EXPECT_STREQ(p->GetDefaultKeyword(), "Two");
  // Values count from 1 in the order of the option lines, so "Two", declared after "One", gives 2.
  // The default line stands before both options, which means the value cannot be settled until the
  // options have been read.
  EXPECT_EQ(p->GetValue(), 2);

  // The text after the slash is what the user sees. An empty code, as in "*B False", is reported
  // as a null pointer and not as an empty string, so callers must test for null before reading it.
  EXPECT_STREQ(b->TrueDisplayText(), "Yes");
  EXPECT_EQ(b->TrueCodeLength(), 2);  // "t" and its line feed
  EXPECT_EQ(b->FalseCode(), nullptr);

  PPDXRangeControl* r = controls->FindRangeControl("*R", true);
  ASSERT_NE(r, nullptr);
  // The four numbers are minimum, maximum, increment and default, in that order. Here they are -5,
  // 5, 1 and 2, and the uneven blanks around the semicolons must not matter.
  EXPECT_EQ(r->MinVal(), -5);
  EXPECT_EQ(r->MaxVal(), 5);
  EXPECT_EQ(r->Increment(), 1);
  EXPECT_EQ(r->DefaultValue(), 2);
  EXPECT_EQ(r->CodeLength(), 7);  // "<*R> x" and its line feed
  PPDXSpecialOption* s = controls->FindSpecialOption("*S", true);
  ASSERT_NE(s, nullptr);
  // A special option is made without error but is invisible and stays out of the keyword table. It
  // can be reached through FindSpecialOption only, while the other three kinds of this fixture are
  // found in the table as well.
  EXPECT_FALSE(s->IsVisible());
  EXPECT_EQ(doc->GetKeywordTable()->Lookup("*S"), nullptr);
  for (const char* k : {"*B", "*P", "*R"}) EXPECT_NE(doc->GetKeywordTable()->Lookup(k), nullptr);
}

// A byte 0xFF is a character of the line like any other (Mac Roman and the
// Latin encodings use it), also right after a delimiter: the word loops of
// flags, pages, group names and job notes go on past it.
TEST_F(ParserTest, ByteFFAfterADelimiterIsAnOrdinaryCharacter) {
  // Where char is signed, this byte has the value -1, which is also the usual value of EOF, so a
  // word loop that mixes the two would stop early. In the literals, the escape is followed by "|"
  // or "x" on purpose: a hexadecimal digit there would become part of the escape.
  auto doc = Parse(std::string(kHead) +
                       "*%QDXPropPage Shown/Shown:\xFF|True\n"
                       "*%QDXGroupName Named/Named:\xFF|True\n"
                       "*%QDXFlags *B: \"Setup|\xFFx|Command\"\n*%QDXGroup *B: RD\n"
                       "*OpenUI *B/Bool: Boolean\n*DefaultB: True\n*B True/Yes: \"t\"\n"
                       "*B False/No: \"f\"\n*CloseUI: *B\n"
                       "*%QDXJobNote *K/Account: 8|\xFFx|Numeric\n",
                   kParseOrphans);  // pages and names not marked visible are dropped
  EXPECT_TRUE(ParseErrors(*doc).empty());
  PPDXProperty* page = doc->GetProperties()->Find("Shown", true);
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->IsVisible());
  PPDXGroup* named = doc->GetGroups()->Find("Named", true);
  ASSERT_NE(named, nullptr);
  EXPECT_TRUE(named->IsVisible());

  PPDXBooleanControl* b = doc->GetControls()->FindBoolean("*B", true);
  ASSERT_NE(b, nullptr);
  // The unknown word counts like the others: "Setup", the one that begins with 0xFF, and "Command"
  // make 3. IsCommand() below proves that the loop went past it.
  EXPECT_EQ(b->ControlFlagCount(), 3);
  EXPECT_TRUE(b->IsSetup());
  EXPECT_TRUE(b->IsCommand());
  PPDXJobNote* k = doc->GetControls()->FindJobNote("*K", true);
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->Flags(), 0x2u);  // "Numeric", after the word that begins with 0xFF
}

// The last word of a job note line and the value that MinLength() must then return. Negative
// values are results for malformed words.
struct MinLengthCase {
  const char* word;
  long minLength;
};

// At most two digits are taken. "MinLength12" gives 12 and the bare word gives 0. "MinLengthx" has
// no digit at all and gives -1, "MinLength123" has a digit too many and gives -2, and
// "MinLength1x" breaks off after one digit and gives -3. The note is made in every case, so
// callers can meet these negative lengths.
TEST_F(ParserTest, JobNoteFlagsAndMinimumLength) {
  const MinLengthCase cases[] = {
      {"MinLength", 0}, {"MinLength7", 7}, {"MinLength12", 12}, {"MinLengthx", -1},
      {"MinLength1x", -3}, {"MinLength123", -2},
  };
  // Each word gets a document of its own, because a key can be used only once within the
  // hierarchy. The word comes last on the line, after the unknown "Bogus", so a length that
  // arrives also shows that unknown words are skipped.
  for (const MinLengthCase& c : cases) {
    auto doc = Parse(std::string(kHead) + "*%QDXFlags *J: \"\"\n*%QDXGroup *J: RD\n" +
                     "*%QDXJobNote *J/Job: 32|Alpha|Bogus|Password|" + c.word + "\n");
    PPDXJobNote* j = doc->GetControls()->FindJobNote("*J", true);
    ASSERT_NE(j, nullptr) << c.word;
    EXPECT_EQ(j->MaxLength(), 32) << c.word;
    EXPECT_EQ(j->MinLength(), c.minLength) << c.word;
    // The same bits are expected for each row: a malformed length changes MinLength() and nothing
    // else.
    EXPECT_EQ(j->Flags(), 0x1u | 0x20u | 0x400000u) << c.word;
    EXPECT_EQ(j->GetParent(), RollDown(*doc, "RD"));
  }
  // A stand-alone note knows only the plain word and has no minimum length.
  auto doc = Parse(std::string(kHead) + "*%QDXJobNote *K/Account: 8|Numeric|MinLength4\n");
  PPDXJobNote* k = doc->GetControls()->FindJobNote("*K", true);
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->MinLength(), 0);
  EXPECT_EQ(k->Flags(), 0x2u);
}

// ---- The full sample printer ----

class FullSample : public ParserTest {
 protected:
  // gtest builds a new fixture object for each test, so every test parses the file afresh and
  // walks lists that no other test has moved through.
  void SetUp() override { mDoc = ParsePath(Sample("VyrelHM550.ppd")); }
  std::unique_ptr<QDXPPD> mDoc;
};

// Uses Errors and not ParseErrors, so codes 25, 26 and 27, which the small fixtures are allowed to
// raise, must be absent here too.
TEST_F(FullSample, ParsesWithoutAnyError) {
  EXPECT_TRUE(Errors(*mDoc).empty());
  EXPECT_TRUE(mDoc->IsValidPPD());
  EXPECT_STREQ(mDoc->PCFileName(), "VYHM550C.PPD");
  EXPECT_STREQ(mDoc->ModelName(), "Vyrel HM550 Color Server");
  EXPECT_STREQ(mDoc->DialectFileVersion(), "3.0.2");
  EXPECT_STREQ(mDoc->DialectVersion(), "5.1");
}

// Follows each page down to its pane and roll-downs. The vectors are compared in order, so a
// roll-down that moves within the sample file has to move here as well.
TEST_F(FullSample, PagesPanesAndRollDowns) {
  PPDXProperties* pages = mDoc->GetProperties();
  // The hidden service page is included: Print, Setup and Service make 3.
  EXPECT_EQ(pages->Count(), 3);
  PPDXProperty* print = pages->Find("QDPPVyrelPrint", true);
  ASSERT_NE(print, nullptr);
  PPDXScrollPane* pane = print->GetScrollDown();
  ASSERT_NE(pane, nullptr);
  EXPECT_STREQ(pane->Keyword(), "VPPrintPane");
  EXPECT_EQ(GroupNames(pane->RollDowns()),
            (std::vector<std::string>{"VPHueMaster", "VPColor", "VPImage", "VPFinishing",
                                      "VPQDNotes"}));
  PPDXScrollPane* setup = pages->Find("QDPPVyrelSetup", true)->GetScrollDown();
  ASSERT_NE(setup, nullptr);
  EXPECT_EQ(GroupNames(setup->RollDowns()), (std::vector<std::string>{"VPPaper"}));

  // Hidden page and its pane are kept with the plug-ins' options.
  PPDXProperty* service = pages->Find("QDPPVyrelService", true);
  ASSERT_NE(service, nullptr);
  EXPECT_FALSE(service->IsVisible());
  ASSERT_NE(service->GetScrollDown(), nullptr);
  EXPECT_EQ(ControlNames(RollDown(*mDoc, "VPDiagnostics")->Controls()),
            (std::vector<std::string>{"*QDCalibrate"}));

  // Declared but placed nowhere, so it is kept as an orphan group without parent.
  PPDXGroup* spare = mDoc->GetGroups()->Find("VPSpare", true);
  ASSERT_NE(spare, nullptr);
  EXPECT_EQ(spare->GetParent(), nullptr);
  EXPECT_EQ(ControlNames(RollDown(*mDoc, "InstallableOptions")->Controls()),
            (std::vector<std::string>{"*QDHardDisk"}));
}

// The whole list is compared, order included. An option added to this roll-down in the sample has
// to be entered here at its own position.
TEST_F(FullSample, ColourRollDownHoldsModeExpertAndPaneOptions) {
  PPDXRollDown* colour = RollDown(*mDoc, "VPHueMaster");
  ASSERT_NE(colour, nullptr);
  const std::vector<std::string> expected = {
      "*QDColorMode",     "*QDRGBOverride",  "*QDColorRendDict", "*QDSimulation",
      "*QDOutProfile",    "*QDRGBSep",       "*QDSimSpeed",      "*QDSpotColors",
      "*QDPureBlack",     "*QDBlkOvpStyle",  "*QDBlkOverprint",  "*QDPaperSim",
      "*QDBlkOvpCtrl",    "*QDProofProfile", "*QDRGBOtherGamma", "*QDRGBOtherWtPt",
      "*QDRGBOtherPhos",  "*QDKOnlyGrayRGB", "*QDKOnlyGrayCMYK", "*QDBrightness",
      "*QDImageSmooth",   "*QDSubstColors",  "*QDSeparations",   "*QDTrapping",
      "*QDCompOverprint", "*QDMltClrPrntMap"};
  EXPECT_EQ(ControlNames(colour->Controls()), expected);

  PPDXPopupControl* mode = mDoc->GetControls()->FindPopup("*QDColorMode", true);
  ASSERT_NE(mode, nullptr);
  std::vector<std::string> choices;
  // mKeyword points to a string object, hence the dereference before the conversion to a C string.
  for (_PopupItem* i = mode->FirstItem(); i; i = mode->NextItem()) choices.push_back(static_cast<const char*>(*i->mKeyword));
  EXPECT_EQ(choices, (std::vector<std::string>{"QDColorModeDEF", "CMYK", "Grayscale", "Expert"}));
  // The default is the first of the four choices, so the value is 1. GetKeywordLocalName goes from
  // the keyword in the file to the text shown to the user, and the two need not resemble each
  // other.
  EXPECT_EQ(mode->GetValue(), 1);
  EXPECT_STREQ(mode->GetKeywordLocalName("CMYK"), "Standard Color");

  PPDXPopupControl* out = mDoc->GetControls()->FindPopup("*QDOutProfile", true);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->GetValue(), 2);  // "QDOutProfileDEF", second after "DEFAULT_MEDIA"
  EXPECT_NE(mDoc->GetControls()->FindBoolean("*QDSeparations", true), nullptr);
  EXPECT_NE(mDoc->GetControls()->FindBoolean("*QDTrapping", true), nullptr);
}

TEST_F(FullSample, NotesSpecialOptionsAndShortcuts) {
  PPDXControls* controls = mDoc->GetControls();
  PPDXRollDown* notes = RollDown(*mDoc, "VPQDNotes");
  EXPECT_EQ(ControlNames(notes->Controls()),
            (std::vector<std::string>{"*QDJobName", "*QDInstructions", "*QDAccount"}));
  EXPECT_STREQ(controls->FindJobNote("*QDInstructions", true)->GetDefaultNotes(), "None");
  EXPECT_EQ(controls->FindJobNote("*QDInstructions", true)->MinLength(), 2);

  for (const char* k : {"*QDConsumableHideToner", "*QDConsumableBinPaperLevel", "*DeviceLink",
                        "*QDHideClrCstm"}) {
    EXPECT_NE(controls->FindSpecialOption(k, true), nullptr) << k;
  }
  // GetValue() returns a pointer to a string object, so the conversion operator is called by name
  // to get at the characters.
  EXPECT_STREQ(controls->FindSpecialOption("*DeviceLink", true)->GetValue()->operator const char*(), "True");

  PPDXShortcuts* shortcuts = mDoc->GetShortcuts();
  ASSERT_NE(shortcuts, nullptr);
  EXPECT_EQ(shortcuts->Count(), 3);
  // A shortcut refers to the control itself and not to a copy, which is why pointers are compared.
  EXPECT_EQ(shortcuts->PageSize(), controls->FindPopup("*PageSize", true));
  EXPECT_EQ(shortcuts->Duplex(), controls->FindPopup("*QDDuplex", true));
  EXPECT_EQ(shortcuts->InputSlot(), nullptr);  // the standard block is not announced
}

// The third constructor argument lists the PC file names that are accepted. The sample's name is
// in it and the other printer's is not. A refused document has a null control list and not an
// empty one, so callers must ask IsValidPrinterName() before they walk it.
TEST_F(ParserTest, UnsupportedSamplePrinterIsRefusedBeforeParsing) {
  CFStringRef name = CFStringCreateWithCString(nullptr, "VYHM550C.PPD", kCFStringEncodingMacRoman);
  const void* values[] = {name};
  CFArrayRef names = CFArrayCreate(nullptr, values, 1, &kCFTypeArrayCallBacks);
  for (const char* file : {"VyrelHM550.ppd", "OtherLaser20.ppd"}) {
    CFURLRef url = FileURL(Sample(file));
    // Lives for one round of the loop, so it is destroyed before the name array is released below.
    // The URL is released right after construction, and the checks that follow do not need it.
    QDXPPD doc(url, 3, names);
    CFRelease(url);
    bool supported = std::string(file) == "VyrelHM550.ppd";
    EXPECT_EQ(doc.IsValidPrinterName(), supported) << file;
    EXPECT_EQ(doc.GetControls() != nullptr, supported) << file;
  }
  CFRelease(names);
  CFRelease(name);

  // Parsed without a list of names, the same file gives no error and two controls, so the refusal
  // above came from the list and not from the content.
  auto other = ParsePath(Sample("OtherLaser20.ppd"));
  EXPECT_TRUE(Errors(*other).empty());
  EXPECT_EQ(other->GetControls()->Size(), 2);
}

}  // namespace
}  // namespace parser_test

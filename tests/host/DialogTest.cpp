// The stand-in Print dialog driving the colour plug-in end to end: bad input,
// declined printers, broken bundles.
#include "HostFixture.h"

namespace hosttest {
namespace {

using DialogTest = HostTest;

// The table runs from command-line faults through script lines that cannot be parsed to steps that
// parse but fail when carried out. Each row must hold a single fault, since only one message is
// looked for and another fault could stop the run first.
TEST_F(DialogTest, BadInputIsNamedAndStopsTheRun) {
  std::string ppd = Sample("ppd/VyrelHM550.ppd");
  struct Case {
    // Passed on as given, without a default printer or PPD, so that the first row can leave out
    // --ppd.
    std::vector<std::string> args;
    std::string script;  // written to a file and passed with --script when given
    // In this table 2 stands for options, files or script text that cannot be used, and 3 for a
    // well-formed step that the running dialog could not carry out.
    int status;
    std::string message;
  } cases[] = {
      {{"--printer", kPrinter}, "", 2, "--printer and --ppd are required"},
      {{"--printer", kPrinter, "--ppd", mDir + "/missing.ppd"}, "", 2, "cannot read the PPD file"},
      {{"--printer", kPrinter, "--ppd", mDir}, "", 2, "cannot read the PPD file"},
      {{"--printer", kPrinter, "--ppd", ppd, "--colour"}, "", 2, "unknown option --colour"},
      {{"--printer", kPrinter, "--ppd", ppd, "--plugins", mDir + "/none"}, "", 2, "plug-ins folder"},
      {{"--printer", kPrinter, "--ppd", ppd, "--script", mDir + "/none.txt"}, "", 2, "cannot read the script"},
      {{"--printer", kPrinter, "--ppd", ppd}, "# fine\n\nclik dialog QDcm 1\n", 2, ":3: unknown step 'clik'"},
      {{"--printer", kPrinter, "--ppd", ppd}, "click dialog QDcm one\n", 2, ":1: the control number 'one'"},
      {{"--printer", kPrinter, "--ppd", ppd}, "pick dialog QD 1 2\n", 2, ":1: the control signature 'QD'"},
      {{"--printer", kPrinter, "--ppd", ppd}, "type dialog \"QDcm 1 x\n", 2, ":1: unclosed \""},
      {{"--printer", kPrinter, "--ppd", ppd}, "wait QDFe 0\n", 2, ":1: the time '0'"},
      {{"--printer", kPrinter, "--ppd", ppd}, "snapshot pane\n", 2, ":1: a snapshot step needs --snapshot"},
      {{"--printer", kPrinter, "--ppd", ppd}, "pane none\nclick dialog 'Nope' 7\n", 3, ":2: click dialog 'Nope' 7"},
      {{"--printer", kPrinter, "--ppd", ppd}, "pane Nobody\n", 3, ":1: pane Nobody: no plug-in with a pane"},
      {{"--printer", kPrinter, "--ppd", ppd}, "# nothing posts it\nwait ABCD 0.2\n", 3,
       ":2: wait ABCD 0.2: no command 'ABCD' within the time"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    if (!c.script.empty()) args.insert(args.end(), {"--script", Script(c.script)});
    // Added only when the row names no folder of its own; otherwise the row with the missing
    // folder would get a second --plugins.
    if (std::find(args.begin(), args.end(), "--plugins") == args.end()) args.insert(args.end(), {"--plugins", QDX_BUNDLES});
    Result r = Dialog(args);
    EXPECT_EQ(r.status, c.status) << c.message << "\n" << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

// Help has to work without the otherwise required --printer and --ppd, and goes to standard output
// with status 0.
TEST_F(DialogTest, HelpDescribesTheOptionsAndTheScript) {
  Result r = Dialog({"--help"});
  EXPECT_EQ(r.status, 0);
  for (const char* text : {"--printer NAME", "--snapshot DIR", "--commit", "pick WINDOW SIG ID ITEM", "wait CMD"})
    EXPECT_NE(r.out.find(text), std::string::npos) << text;
}

TEST_F(DialogTest, UnsupportedPrinterIsDeclinedAndTheDialogGoesOn) {
  Result r = Dialog({"--printer", "Other Laser", "--ppd", Sample("ppd/OtherLaser20.ppd"), "--plugins", QDX_BUNDLES,
                     "--commit"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Huemaster: declined the printer (Initialize 1), no pane"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Huemaster: Open"), std::string::npos);  // no pane to open
  // Declining does not end the calls: the plug-in still gets Sync, GetSummaryText and Terminate,
  // and has to answer each with 0 although it has no pane.
  EXPECT_NE(r.out.find("Huemaster: Sync 0"), std::string::npos);
  EXPECT_NE(r.out.find("Huemaster (GetSummaryText 0, 0 lines)"), std::string::npos);
  EXPECT_NE(r.out.find("Huemaster: Terminate 0"), std::string::npos);
  EXPECT_EQ(TicketItem(r.out, kBundleID), "");
  EXPECT_EQ(TicketItem(r.out, kInjectionKey), "");
}

// A bundle without its interface file fails Retain; the dialog reports it,
// gives its references back and goes on.
TEST_F(DialogTest, PlugInThatFailsToLoadIsReportedAndTheDialogGoesOn) {
  // The bundle is damaged in a copy, as the other tests load the one in QDX_BUNDLES.
  std::string plugins = mDir + "/plugins";
  fs::create_directories(plugins);
  fs::copy(std::string(QDX_BUNDLES) + "/Huemaster.plugin", plugins + "/Huemaster.plugin", fs::copy_options::recursive);
  // Info.plist and the executable stay, so loading gets as far as Retain, which needs the
  // interface file for its NIB reference.
  for (const auto& entry : fs::directory_iterator(plugins + "/Huemaster.plugin/Contents/Resources"))
    if (entry.path().extension() == ".nib" && entry.path().stem() != "AlertUI" && entry.path().stem() != "BidiUI")
      fs::remove(entry.path());
  // A folder that is no plug-in is passed over.
  fs::create_directories(plugins + "/Notes.plugin/Contents");
  Result r = Dialog({"--printer", kPrinter, "--ppd", Sample("ppd/VyrelHM550.ppd"), "--plugins", plugins, "--commit"});
  // Neither bundle loads here, yet the run still succeeds: a plug-in that fails is no error of the
  // dialog.
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Huemaster: not loaded: Retain"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Notes: not loaded"), std::string::npos) << r.out;
  // After a failed Retain the plug-in must not be driven any further.
  EXPECT_EQ(r.out.find("Huemaster: Initialize"), std::string::npos);
}

}  // namespace
}  // namespace hosttest

// The stand-in Print dialog against input a user could get wrong or a folder
// could hold: files that are no regular files, broken bundles, script lines
// that would be misread, and steps the real dialog would not let through
// while a sheet or a modal dialog is up.
#include <sys/stat.h>

#include <map>

#include "PDEPlugInFactory.h"

#include "HostFixture.h"

namespace hosttest {
namespace {

using AcceptanceTest = HostTest;

// Every case ends on its own (the fixture kills a run that hangs) with the
// status and the message that name the problem.
TEST_F(AcceptanceTest, UnusableFilesAreNamedAndNeverWaitedOn) {
  std::string ppd = Sample("ppd/VyrelHM550.ppd");
  std::string fifo = mDir + "/fifo", folder = mDir + "/folder";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directories(folder);
  std::string latin1 = mDir + "/Vyrel-\xE9t\xE9.ppd";
  fs::copy_file(ppd, latin1);
  struct Case {
    std::vector<std::string> args;
    std::string script;
    int status;
    std::string message;
  } cases[] = {
      {{"--ppd", folder}, "", 2, "cannot read the PPD file " + folder + ": it is a folder"},
      {{"--ppd", fifo}, "", 2, "cannot read the PPD file " + fifo + ": it is a FIFO"},
      {{"--ppd", "/dev/null"}, "", 2, "/dev/null: it is a device"},
      {{"--ppd", ppd, "--script", folder}, "", 2, folder + ": cannot read the script: it is a folder"},
      {{"--ppd", ppd, "--script", fifo}, "", 2, fifo + ": cannot read the script: it is a FIFO"},
      {{"--ppd", ppd, "--plugins", ppd}, "", 2, "the plug-ins folder " + ppd + " is not a folder"},
      // Names go into the tickets as text.
      {{"--ppd", latin1}, "", 2, "the PPD file's path " + latin1 + " is not UTF-8 text"},
      {{"--printer", "Vyrel \xFF", "--ppd", ppd}, "", 2, "the printer name is not UTF-8 text"},
      // The new printer's PPD of a step: named with the step's line, and the
      // dialog is not dismissed for it.
      {{"--ppd", ppd}, "pane Huemaster\nreopen X " + fifo + "\n", 2, ":2: reopen X " + fifo + ": cannot read the PPD file"},
      {{"--ppd", ppd}, "reinit X " + folder + "\n", 2, ":1: reinit X " + folder + ": cannot read the PPD file"},
      // A zero byte would end the item number early: "5" would be picked.
      {{"--ppd", ppd}, std::string("pick dialog Cntl 103 5\0 9\n", 26), 2, ":1: the line holds a control character"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"--printer", kPrinter, "--commit"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    if (!c.script.empty()) args.insert(args.end(), {"--script", Script(c.script)});
    if (std::find(args.begin(), args.end(), "--plugins") == args.end()) args.insert(args.end(), {"--plugins", QDX_BUNDLES});
    Result r = Dialog(args);
    EXPECT_EQ(r.status, c.status) << c.message << "\n" << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("Reopened"), std::string::npos) << r.out;
  }
}

// Each broken bundle is reported by what is wrong with it, and the dialog
// goes on with the sound one.
TEST_F(AcceptanceTest, BrokenBundlesAreReportedAndTheSoundOneRuns) {
  std::string plugins = mDir + "/plugins";
  fs::create_directories(plugins);
  std::string sound = std::string(QDX_BUNDLES) + "/Huemaster.plugin";
  fs::copy(sound, plugins + "/Huemaster.plugin", fs::copy_options::recursive);
  for (const char* name : {"Garbage", "NoInfo", "FifoModule", "FolderModule"})
    fs::copy(sound, plugins + "/" + name + ".plugin", fs::copy_options::recursive);
  WriteFile(plugins + "/Garbage.plugin/Contents/Info.plist", "<plist><dict><key>CFPlugInTypes");
  fs::remove(plugins + "/NoInfo.plugin/Contents/Info.plist");
  std::string fifoModule = plugins + "/FifoModule.plugin/Contents/MacOS/Huemaster";
  fs::remove(fifoModule);
  ASSERT_EQ(mkfifo(fifoModule.c_str(), 0600), 0);
  std::string folderModule = plugins + "/FolderModule.plugin/Contents/MacOS/Huemaster";
  fs::remove(folderModule);
  fs::create_directories(folderModule);

  Result r = Dialog({"--printer", kPrinter, "--ppd", Sample("ppd/VyrelHM550.ppd"), "--plugins", plugins, "--commit"});
  EXPECT_EQ(r.status, 0) << r.err;
  for (const std::string& report : {std::string("Garbage: not loaded: its Info.plist is missing or cannot be read"),
                                    std::string("NoInfo: not loaded: its Info.plist is missing or cannot be read"),
                                    "FifoModule: not loaded: its executable " + fifoModule + ": it is a FIFO",
                                    "FolderModule: not loaded: its executable " + folderModule + ": it is a folder",
                                    std::string("Huemaster: Initialize 0"), std::string("Huemaster: Sync 0")})
    EXPECT_NE(r.out.find(report), std::string::npos) << report << "\n" << r.out;
}

// The dialog's own controls (pane menu, printer menu, Print) are out of reach
// while a sheet hangs from its window or a modal dialog runs; a rebuild under
// the custom RGB dialog's loop would pull the sheet's items from under it.
TEST_F(AcceptanceTest, DialogStepsWaitForSheetsAndModalDialogs) {
  const std::string sheet = "click dialog sRd1 302\nclick dialog Cntl 108\n";
  const std::string modal = sheet + "pick HuemasterUI HMSE 201 7\nclick HuemasterUI cust 0\n";
  struct Case {
    std::string script;
    std::string message;
  } cases[] = {
      {modal + "reinit\n", ":5: reinit: refused: a modal dialog is up"},
      {modal + "pane none\n", ":5: pane none: refused: a modal dialog is up"},
      {sheet + "reinit\n", ":3: reinit: refused: a sheet is open on the dialog"},
      {sheet + "pane none\n", ":3: pane none: refused: a sheet is open on the dialog"},
      {sheet + "reopen\n", ":3: reopen: refused: a sheet is open on the dialog"},
      // Print itself: the script ends with the sheet still open.
      {sheet, "cannot print: a sheet is open on the dialog"},
  };
  for (const Case& c : cases) {
    Result r = SamplePrinter({"--script", Script(c.script), "--commit"});
    EXPECT_EQ(r.status, 3) << c.script << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find(": Sync"), std::string::npos) << r.out;  // nothing committed
    EXPECT_NE(r.out.find("Huemaster: Terminate 0"), std::string::npos) << r.out;
  }
  // Once the sheet is closed the same steps go through.
  Result r = SamplePrinter({"--script", Script(sheet + "press HuemasterUI ok\nreinit\npane none\nreopen\n"), "--commit"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Huemaster: Sync with reinitialize 0"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Reopened for " + kPrinter), std::string::npos) << r.out;
}

// A picture goes beside what stands at its name and is renamed over it: a
// FIFO there would hold the run for ever, a link would send it elsewhere.
TEST_F(AcceptanceTest, PicturesReplaceOnlyRegularFiles) {
  std::string pictures = mDir + "/pictures", elsewhere = mDir + "/elsewhere.txt";
  fs::create_directories(pictures);
  ASSERT_EQ(mkfifo((pictures + "/pane-Huemaster.png").c_str(), 0600), 0);
  WriteFile(elsewhere, "kept");
  fs::create_symlink(elsewhere, pictures + "/linked.png");
  WriteFile(pictures + "/again.png", "an older picture");
  Result r = SamplePrinter({"--script", Script("snapshot again\nsnapshot linked\n"), "--snapshot", pictures});
  EXPECT_EQ(r.status, 2) << r.err;  // pictures asked for and not written
  EXPECT_NE(r.err.find("pane-Huemaster.png: it is a FIFO"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("linked.png: it is a symbolic link"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFile(elsewhere), "kept");
  EXPECT_EQ(ReadFile(pictures + "/again.png").substr(1, 3), "PNG");
  for (const auto& entry : fs::directory_iterator(pictures))  // no temporary file left
    EXPECT_EQ(entry.path().filename().string().find(".png."), std::string::npos) << entry.path();
}

// The calls each plug-in gets, in order, from a dialog that holds several:
// one that takes the printer, one that declines it, one whose factory gives
// no instance and one without the dialog-extension interface (its instance
// is given back). Every reference a plug-in hands out comes back.
TEST_F(AcceptanceTest, EachPlugInIsDrivenThroughItsLifecycleInOrder) {
  std::string plugins = mDir + "/plugins", log = mDir + "/calls.txt";
  struct Bundle {
    const char* name;
    const char* factory;
  } bundles[] = {{"Accept", "ProbeFactory"},
                 {"Decline", "ProbeDecliningFactory"},
                 {"NoInterface", "ProbeNoInterfaceFactory"},
                 {"Null", "ProbeNullFactory"}};
  for (const Bundle& b : bundles) {
    std::string contents = plugins + "/" + b.name + ".plugin/Contents";
    fs::create_directories(contents + "/MacOS");
    fs::copy_file(QDX_PROBE_MODULE, contents + "/MacOS/Probe");
    WriteFile(contents + "/Info.plist",
              std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                          "<key>CFBundleIdentifier</key><string>test.probe.") + b.name + "</string>\n"
                          "<key>CFBundleExecutable</key><string>Probe</string>\n"
                          "<key>CFPlugInFactories</key><dict><key>5A0B9F5E-7C0D-4E8A-9B1C-2D3E4F506172</key>"
                          "<string>" + b.factory + "</string></dict>\n"
                          "<key>CFPlugInTypes</key><dict><key>" kPDEPlugInTypeIDString "</key>"
                          "<array><string>5A0B9F5E-7C0D-4E8A-9B1C-2D3E4F506172</string></array></dict>\n"
                          "</dict>\n</plist>\n");
  }
  Result r = Dialog({"--printer", kPrinter, "--ppd", Sample("ppd/VyrelHM550.ppd"), "--plugins", plugins, "--script",
                     Script("pane none\npane Accept\nreinit\n"), "--commit"},
                    0, {"QDX_PROBE_LOG=" + log});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("Null: not loaded: its factory ProbeNullFactory gave no instance"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("NoInterface: not loaded: no dialog-extension interface (0x80000004)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Decline: declined the printer (Initialize 1), no pane"), std::string::npos) << r.out;

  std::map<std::string, std::string> calls;
  std::istringstream lines(ReadFile(log));
  for (std::string line; std::getline(lines, line);) {
    size_t blank = line.find(' ');
    calls[line.substr(0, blank)] += line.substr(blank + 1) + "\n";
  }
  const std::string loaded = "factory 0\nQueryInterface 0\nRetain 2\nPrologue 0\n";
  const std::string released = "Terminate 0\nRelease 1\nRelease 0\nfactory-Release 0\n";
  EXPECT_EQ(calls["accept"], loaded +
                                 "Initialize 0\nOpen 0\n"  // the first pane is shown
                                 "Close 0\nOpen 0\n"        // pane none, pane Accept
                                 "Sync-reinitialize 0\n"
                                 "Close 0\nSync 0\nGetSummaryText 0\n" +  // Print
                                 released);
  EXPECT_EQ(calls["decline"], loaded + "Initialize 1\nSync-reinitialize 0\nSync 0\nGetSummaryText 0\n" + released);
  EXPECT_EQ(calls["nointerface"], "factory 0\nQueryInterface -2147483644\nfactory-Release 0\n");
}

}  // namespace
}  // namespace hosttest

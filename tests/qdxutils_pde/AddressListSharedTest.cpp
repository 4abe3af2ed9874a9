// The printer-address list as both plug-ins use it together (in one process
// and from several), and under hostile conditions: damaged, huge, read-only
// files and a full disk.
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "AddressListFixture.h"
#include "PDEFixture.h"
#include "PlatformFaults.h"
#include "PropertyListFile.h"

using namespace pdetest;

namespace {

using List = QDXVantrelPrinterPList;

// What a fresh reader finds for a printer: "address/on" or "address/off".
std::string Entry(List& list, const char* name) {
  CFStringRef n = NewString(name);
  CFStringRef address = list.Find(n);
  std::string answer = address ? Text(address) + (list.getIPEnabled(n) ? "/on" : "/off") : "<unlisted>";
  CFRelease(n);
  return answer;
}

const char* kStudioAndProof =
    "<array><string>Studio</string><string>10.0.0.5</string><true/>"
    "<string>Proof</string><string>proof.local</string><false/></array>";

// The colour pane and the status pane each hold the list read when they were
// shown, and each saves its own edit: the colour pane changes the two-way flag
// (setIPEnabled) or the address with its flag (Add), the status pane stores an
// address with two-way off (Add). Whatever the order, no edit is lost, the
// flag-only edit leaves the other pane's address alone, and each object then
// holds the list as saved.
TEST(AddressListShared, BothPlugInsEditingAtOnceLoseNothing) {
  using Edit = std::function<bool(List&)>;
  const Edit colourFlagOn = [](List& l) { return l.setIPEnabled(CFSTR("studio"), true); };
  const Edit colourFlagOff = [](List& l) { return l.setIPEnabled(CFSTR("STUDIO"), false); };
  const Edit colourAddress = [](List& l) { return l.Add(CFSTR("Studio"), CFSTR("colour.local"), true); };
  const Edit statusAddress = [](List& l) { return l.Add(CFSTR("studio"), CFSTR("status.local"), false); };
  const Edit statusNewPrinter = [](List& l) { return l.Add(CFSTR("Annex"), CFSTR("10.9.9.9"), false); };
  struct Case {
    const char* name;
    Edit colour, status;
    bool colourFirst;
    std::string studio, annex;  // as saved
  } cases[] = {
      // The flag is the colour pane's: switching it after the status pane
      // stored a new address must keep that address.
      {"status address, then colour flag on", colourFlagOn, statusAddress, false, "status.local/on", "<unlisted>"},
      {"status address, then colour flag off", colourFlagOff, statusAddress, false, "status.local/off", "<unlisted>"},
      // The status pane stores its address with two-way off, so the flag goes.
      {"colour flag on, then status address", colourFlagOn, statusAddress, true, "status.local/off", "<unlisted>"},
      {"colour address, then status address", colourAddress, statusAddress, true, "status.local/off", "<unlisted>"},
      {"status address, then colour address", colourAddress, statusAddress, false, "colour.local/on", "<unlisted>"},
      {"colour flag off, then status new printer", colourFlagOff, statusNewPrinter, true, "10.0.0.5/off",
       "10.9.9.9/off"},
      {"status new printer, then colour address", colourAddress, statusNewPrinter, false, "colour.local/on",
       "10.9.9.9/off"},
  };
  for (const Case& c : cases) {
    TempHome home;
    WriteList(home.ListPath(), kStudioAndProof);
    List colour, status;  // both read the list before either saves
    List& first = c.colourFirst ? colour : status;
    List& second = c.colourFirst ? status : colour;
    ASSERT_TRUE((c.colourFirst ? c.colour : c.status)(first)) << c.name;
    ASSERT_TRUE(first.Save()) << c.name;
    ASSERT_TRUE((c.colourFirst ? c.status : c.colour)(second)) << c.name;
    ASSERT_TRUE(second.Save()) << c.name;

    List fresh;
    EXPECT_EQ(Entry(fresh, "Studio"), c.studio) << c.name;
    EXPECT_EQ(Entry(fresh, "Annex"), c.annex) << c.name;
    EXPECT_EQ(Entry(fresh, "Proof"), "proof.local/off") << c.name;  // the printer nobody touched
    // The later saver holds the list as saved; the earlier one its own save.
    EXPECT_EQ(Entry(second, "Studio"), c.studio) << c.name;
    EXPECT_TRUE(CFEqual(second.List(), fresh.List())) << c.name;
    // A pane that saves again with nothing new puts back what is there.
    ASSERT_TRUE(first.Save()) << c.name;
    List again;
    EXPECT_TRUE(CFEqual(again.List(), fresh.List())) << c.name;
  }
}

// A pane that keeps its object while the other saves twice over it, and
// changes its flag twice: only its last flag counts, the other's last address
// stays, and the stored name keeps the case it was first saved with.
TEST(AddressListShared, RepeatedEditsFromBothSidesSettleOnTheLastOfEach) {
  TempHome home;
  WriteList(home.ListPath(), kStudioAndProof);
  List colour;
  for (const char* address : {"a.local", "b.local"}) {
    List status;
    CFStringRef a = NewString(address);
    ASSERT_TRUE(status.Add(CFSTR("STUDIO"), a, false));
    CFRelease(a);
    ASSERT_TRUE(status.Save());
  }
  ASSERT_TRUE(colour.setIPEnabled(CFSTR("Studio"), false));
  ASSERT_TRUE(colour.setIPEnabled(CFSTR("Studio"), true));
  ASSERT_TRUE(colour.Save());
  List fresh;
  EXPECT_EQ(Entry(fresh, "studio"), "b.local/on");
  bool found = false;
  CFIndex at = fresh.Exists(CFSTR("studio"), found);
  ASSERT_TRUE(found);
  EXPECT_EQ(Text(static_cast<CFStringRef>(CFArrayGetValueAtIndex(fresh.List(), at))), "Studio");
  EXPECT_EQ(CFArrayGetCount(fresh.List()), 6);
}

// Several processes at once, each mixing new printers, address changes of a
// printer all share, and flag-only changes of its own earlier printers, while
// one process, keeping its list between saves, also switches the flag of a
// printer whose address another keeps changing. Every save answers true and nothing is lost or reverted.
TEST(AddressListShared, ConcurrentMixedEditsFromSeveralProcesses) {
  TempHome home;
  WriteList(home.ListPath(), "<array><string>Common</string><string>c.start</string><false/></array>");
  constexpr int kWriters = 4, kRounds = 25;
  RunWriters(kWriters, [&](int w) {
    int failures = 0;
    List held;  // process 0 keeps its list the way a pane does
    for (int i = 0; i < kRounds; ++i) {
      List fresh;
      List& list = w == 0 ? held : fresh;
      CFStringRef mine = NewString("W" + std::to_string(w) + " P" + std::to_string(i));
      CFStringRef address = NewString(std::to_string(w) + "." + std::to_string(i));
      bool ok = list.Add(mine, address, false);
      if (i > 0) {
        CFStringRef previous = NewString("w" + std::to_string(w) + " p" + std::to_string(i - 1));
        ok = list.setIPEnabled(previous, true) && ok;
        CFRelease(previous);
      }
      ok = list.Add(CFSTR("SHARED"), address, i % 2 == 0) && ok;
      if (w == 0) ok = list.setIPEnabled(CFSTR("common"), i % 2 == 0) && ok;
      if (w == 1) {
        CFStringRef common = NewString("c." + std::to_string(i));
        ok = list.Add(CFSTR("Common"), common, false) && ok;
        CFRelease(common);
      }
      if (!ok || !list.Save()) ++failures;
      CFRelease(mine);
      CFRelease(address);
    }
    return failures;
  });
  List list;
  EXPECT_EQ(list.LastStatus(), 0);
  EXPECT_EQ(CFArrayGetCount(list.List()), 3 * (kWriters * kRounds + 2));
  for (int w = 0; w < kWriters; ++w)
    for (int i = 0; i < kRounds; ++i) {
      std::string name = "W" + std::to_string(w) + " P" + std::to_string(i);
      std::string address = std::to_string(w) + "." + std::to_string(i);
      EXPECT_EQ(Entry(list, name.c_str()), address + (i < kRounds - 1 ? "/on" : "/off")) << name;
    }
  // Only process 1 changed its address, however often process 0 saved its flag.
  EXPECT_EQ(Text(list.Find(CFSTR("Common"))), "c." + std::to_string(kRounds - 1));
  EXPECT_NE(list.Find(CFSTR("Shared")), nullptr);
  EXPECT_EQ(FolderEntries(home.Path() + "/Library/Preferences"), std::vector<std::string>{"QDX.VantrelPrinter.plist"});
}

// A file far larger than any list (whatever it holds) is refused, never taken
// into memory: the list reads as empty with an error, and a save fails and
// leaves the file as it was instead of replacing what may be the user's data.
TEST(AddressListShared, HugeFileIsRefusedAndKept) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
  } cases[] = {
      {"sparse 1 GB file",
       [](const std::string& path) {
         std::filesystem::create_directories(std::filesystem::path(path).parent_path());
         std::ofstream(path) << "<?xml version=\"1.0\"?><plist version=\"1.0\"><array>";
         std::filesystem::resize_file(path, std::uintmax_t(1) << 30);
       }},
      {"20 MB well-formed list",
       [](const std::string& path) {
         std::string body = "<array>";
         for (int i = 0; body.size() < (20u << 20); ++i)
           body += "<string>Printer " + std::to_string(i) + "</string><string>10.0.0.1</string><false/>";
         WriteList(path, body + "</array>");
       }},
  };
  for (const Case& c : cases) {
    TempHome home;
    c.make(home.ListPath());
    struct stat before {};
    ASSERT_EQ(stat(home.ListPath().c_str(), &before), 0);
    {
      List list;
      EXPECT_TRUE(list.Valid()) << c.name;
      EXPECT_NE(list.LastStatus(), 0) << c.name;
      EXPECT_EQ(CFArrayGetCount(list.List()), 0) << c.name;
      EXPECT_TRUE(list.Add(CFSTR("Proof"), CFSTR("10.0.0.9"), false)) << c.name;
      EXPECT_FALSE(list.Save()) << c.name;
      EXPECT_NE(list.LastStatus(), 0) << c.name;
    }
    struct stat after {};
    ASSERT_EQ(stat(home.ListPath().c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << c.name;
    EXPECT_EQ(after.st_size, before.st_size) << c.name;
    EXPECT_EQ(FolderEntries(home.Path() + "/Library/Preferences"),
              std::vector<std::string>{"QDX.VantrelPrinter.plist"})
        << c.name;
  }
}

// Containers nested far deeper than any list (a crafted file) read as a
// damaged list, never as a crash; the save keeps the file beside the list.
// Comments in the file do not hide the nesting.
TEST(AddressListShared, DeeplyNestedFileReadsAsDamaged) {
  struct Case {
    const char* name;
    int depth;
    const char* between;
  } cases[] = {
      {"100000 arrays deep", 100000, ""},
      {"dictionaries and arrays with comments", 60000, "<dict><key>k</key><!-- </array></dict> -->"},
      {"400 arrays deep", 400, ""},
  };
  for (const Case& c : cases) {
    TempHome home;
    std::string body;
    for (int i = 0; i < c.depth; ++i) body += std::string("<array>") + c.between;
    for (int i = 0; i < c.depth; ++i) body += *c.between ? "</dict></array>" : "</array>";
    WriteList(home.ListPath(), body);
    const std::string original = ReadText(home.ListPath());
    List list;
    EXPECT_TRUE(list.Valid()) << c.name;
    EXPECT_EQ(CFArrayGetCount(list.List()), 0) << c.name;
    ASSERT_TRUE(list.Add(CFSTR("Proof"), CFSTR("10.0.0.9"), false)) << c.name;
    ASSERT_TRUE(list.Save()) << c.name;
    EXPECT_EQ(ReadText(home.ListPath() + ".damaged"), original) << c.name;
    List fresh;
    EXPECT_EQ(Entry(fresh, "proof"), "10.0.0.9/off") << c.name;
  }
}

// Memory runs out while the list on disk is read again or while its new text
// is made: the save fails with -108, the file stays as it was (a whole list
// that merely failed to parse is not taken for a damaged one), and the edits
// wait for the next save.
TEST(AddressListShared, SaveOutOfMemoryChangesNothing) {
  struct Case {
    const char* name;
    int skip;  // hits of the fault point that pass: the parse of the file comes first
  } cases[] = {{"the list on disk not parsed", 0}, {"the new text not made", 1}};
  for (const Case& c : cases) {
    TempHome home;
    WriteList(home.ListPath(), kStudioAndProof);
    const std::string before = ReadText(home.ListPath());
    List list;
    ASSERT_TRUE(list.Add(CFSTR("Annex"), CFSTR("10.9.9.9"), true));
    ASSERT_TRUE(list.setIPEnabled(CFSTR("proof"), true));
    {
      PlatformFaults::Scoped fail("CFPropertyListCreate", c.skip);
      EXPECT_FALSE(list.Save()) << c.name;
      EXPECT_EQ(list.LastStatus(), -108) << c.name;
    }
    EXPECT_EQ(ReadText(home.ListPath()), before) << c.name;
    EXPECT_EQ(FolderEntries(home.Path() + "/Library/Preferences"),
              std::vector<std::string>{"QDX.VantrelPrinter.plist"})
        << c.name;
    ASSERT_TRUE(list.Save()) << c.name;
    // Its own last save is known whole too.
    ASSERT_TRUE(list.Add(CFSTR("Annex"), CFSTR("10.9.9.8"), true)) << c.name;
    {
      PlatformFaults::Scoped fail("CFPropertyListCreate", c.skip);
      EXPECT_FALSE(list.Save()) << c.name;
    }
    ASSERT_TRUE(list.Save()) << c.name;
    List fresh;
    EXPECT_EQ(Entry(fresh, "annex"), "10.9.9.8/on") << c.name;
    EXPECT_EQ(Entry(fresh, "Proof"), "proof.local/on") << c.name;
    EXPECT_EQ(Entry(fresh, "Studio"), "10.0.0.5/on") << c.name;
  }
}

// A list the user made read-only in a folder that takes new files: it is read,
// but a save fails with an access error and replaces nothing (a rename over
// it would pass by the file's own permission).
TEST(AddressListShared, ReadOnlyListIsReadButNotReplaced) {
  TempHome home;
  WriteList(home.ListPath(), kStudioAndProof);
  const std::string prefs = home.Path() + "/Library/Preferences";
  for (const std::string& folder : {home.Path(), home.Path() + "/Library", prefs}) chmod(folder.c_str(), 0777);
  const std::string before = ReadText(home.ListPath());
  chmod(home.ListPath().c_str(), 0444);
  int answer = InChild([] {
    // The superuser may write anything: take the rights of an ordinary user.
    if (geteuid() == 0 && setuid(65534) != 0) return 3;
    List list;
    if (list.LastStatus() != 0 || Entry(list, "studio") != "10.0.0.5/on") return 4;
    if (!list.Add(CFSTR("Annex"), CFSTR("10.9.9.9"), false)) return 5;
    if (list.Save()) return 1;
    return list.LastStatus() == kCFURLResourceAccessViolationError ? 0 : 2;
  });
  EXPECT_EQ(answer, 0) << "1 saved, 2 wrong status, 3-5 set-up";
  EXPECT_EQ(ReadText(home.ListPath()), before);
  EXPECT_EQ(FolderEntries(prefs), std::vector<std::string>{"QDX.VantrelPrinter.plist"});
  struct stat st {};
  ASSERT_EQ(stat(home.ListPath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0444u);
}

// A full disk (a small memory file system of its own): the save fails with an
// error, the list on disk stays byte for byte and no partial file is left;
// once there is room again the same object saves all its edits.
TEST(AddressListShared, FullDiskKeepsTheListAndLaterSaveSucceeds) {
  struct Case {
    const char* name;
    const char* body;
    std::vector<std::string> kept;  // what the later save keeps
  } cases[] = {
      {"whole list", kStudioAndProof, {"Studio", "Proof"}},
      // Its copy aside cannot be written either: nothing is replaced.
      {"incomplete last triple",
       "<array><string>Studio</string><string>10.0.0.5</string><true/><string>Half</string></array>",
       {"Studio"}},
  };
  for (const Case& c : cases) {
    TempHome home;
    const std::string prefs = home.Path() + "/Library/Preferences";
    std::filesystem::create_directories(prefs);
    if (mount("qdxfull", prefs.c_str(), "tmpfs", 0, "size=64k,mode=0755") != 0) {
      std::cout << "[ SKIPPED  ] no memory file system can be mounted here: " << std::strerror(errno) << "\n";
      return;
    }
    struct Unmount {
      std::string at;
      ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
    } unmount{prefs};
    WriteList(home.ListPath(), c.body);
    const std::string before = ReadText(home.ListPath());
    {
      // Fill what is left of the file system.
      std::ofstream filler(prefs + "/filler", std::ios::binary);
      std::string block(4096, 'x');
      for (int i = 0; i < 64 && filler.write(block.data(), std::streamsize(block.size())); ++i) filler.flush();
    }
    List list;
    for (int i = 0; i < 40; ++i) {
      CFStringRef name = NewString("Printer " + std::to_string(i));
      ASSERT_TRUE(list.Add(name, CFSTR("printer.example.com"), true));
      CFRelease(name);
    }
    EXPECT_FALSE(list.Save()) << c.name;
    EXPECT_NE(list.LastStatus(), 0) << c.name;
    EXPECT_EQ(ReadText(home.ListPath()), before) << c.name;
    EXPECT_EQ(FolderEntries(prefs), (std::vector<std::string>{"QDX.VantrelPrinter.plist", "filler"})) << c.name;

    std::filesystem::remove(prefs + "/filler");
    EXPECT_TRUE(list.Save()) << c.name;
    List fresh;
    EXPECT_EQ(CFArrayGetCount(fresh.List()), CFIndex(3 * (40 + c.kept.size()))) << c.name;
    for (const std::string& name : c.kept) EXPECT_NE(Entry(fresh, name.c_str()), "<unlisted>") << c.name;
    EXPECT_EQ(Entry(fresh, "Printer 39"), "printer.example.com/on") << c.name;
  }
}

}  // namespace

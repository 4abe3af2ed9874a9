// The per-user printer-address list and the bundle's supported-printer list.
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "AddressListFixture.h"
#include "PDEBundle.h"
#include "PDEFixture.h"
#include "PropertyListFile.h"

using namespace pdetest;

namespace {

TEST(PrinterAddressList, AddFindAndSaveInAFreshHome) {
  TempHome home;
  {
    QDXVantrelPrinterPList list;
    ASSERT_TRUE(list.Valid());
    EXPECT_EQ(CFArrayGetCount(list.List()), 0);
    EXPECT_TRUE(list.Add(CFSTR("Studio Printer"), CFSTR("10.0.0.5"), true));
    EXPECT_TRUE(list.Add(CFSTR("Proof"), CFSTR("proof.local"), false));
    EXPECT_EQ(CFArrayGetCount(list.List()), 6);
    // A listed printer, in another letter case: replaced in place, name kept.
    EXPECT_TRUE(list.Add(CFSTR("STUDIO printer"), CFSTR("10.0.0.6"), false));
    EXPECT_EQ(CFArrayGetCount(list.List()), 6);
    EXPECT_EQ(Text(static_cast<CFStringRef>(CFArrayGetValueAtIndex(list.List(), 0))), "Studio Printer");
    EXPECT_FALSE(list.setIPEnabled(CFSTR("Unknown"), true));
    EXPECT_EQ(CFArrayGetCount(list.List()), 6);
    EXPECT_TRUE(list.setIPEnabled(CFSTR("proof"), true));
    ASSERT_TRUE(list.Save());
  }
  QDXVantrelPrinterPList again;
  EXPECT_EQ(Text(again.Find(CFSTR("studio PRINTER"))), "10.0.0.6");
  EXPECT_FALSE(again.getIPEnabled(CFSTR("Studio Printer")));
  EXPECT_TRUE(again.getIPEnabled(CFSTR("Proof")));
  EXPECT_EQ(again.Find(CFSTR("Unknown")), nullptr);
  EXPECT_FALSE(again.getIPEnabled(CFSTR("Unknown")));
  bool found = true;
  EXPECT_EQ(again.Exists(CFSTR("PROOF"), found), 3);
  EXPECT_TRUE(found);
  EXPECT_EQ(again.Exists(CFSTR("Unknown"), found), 6);
  EXPECT_FALSE(found);
}

// The list is shared by two plug-ins and edited by hand: a write that fails
// part way must not cost the user the addresses already saved, and a list
// reached through a link is replaced where it lies.
TEST(PrinterAddressList, FailedWriteKeepsTheSavedListAndLinksAreKept) {
  TempHome home;
  WriteList(home.ListPath(), "<array><string>Studio</string><string>10.0.0.5</string><true/></array>");
  const std::string before = ReadText(home.ListPath());
  {
    QDXVantrelPrinterPList list;
    for (int i = 0; i < 200; ++i) {
      std::string name = "Printer " + std::to_string(i);
      CFStringRef n = CFStringCreateWithCString(kCFAllocatorDefault, name.c_str(), kCFStringEncodingUTF8);
      EXPECT_TRUE(list.Add(n, CFSTR("printer.example.com"), true));
      CFRelease(n);
    }
    // Files may grow to 512 bytes only: the write stops part way.
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 512;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool saved = list.Save();
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(saved);
    EXPECT_NE(list.LastStatus(), 0);
  }
  EXPECT_EQ(ReadText(home.ListPath()), before);
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(home.Path() + "/Library/Preferences"))
    left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"QDX.VantrelPrinter.plist"});  // no half-written file stays

  // The list kept elsewhere behind a link: saved there, the link stays.
  std::string real = home.Path() + "/elsewhere.plist";
  std::filesystem::rename(home.ListPath(), real);
  std::filesystem::create_symlink(real, home.ListPath());
  {
    QDXVantrelPrinterPList list;
    EXPECT_EQ(Text(list.Find(CFSTR("studio"))), "10.0.0.5");
    EXPECT_TRUE(list.Add(CFSTR("Proof"), CFSTR("10.0.0.9"), false));
    EXPECT_TRUE(list.Save());
  }
  EXPECT_TRUE(std::filesystem::is_symlink(home.ListPath()));
  QDXVantrelPrinterPList again;
  EXPECT_EQ(Text(again.Find(CFSTR("proof"))), "10.0.0.9");
}

// Both plug-ins (and other processes) hold the list at once: each save
// applies its own changes to the list as it is on disk, so none is lost.
TEST(PrinterAddressList, ListsHeldAtOnceKeepEachOthersChanges) {
  TempHome home;
  WriteList(home.ListPath(), "<array><string>Studio</string><string>10.0.0.5</string><false/></array>");
  QDXVantrelPrinterPList first, second;
  EXPECT_TRUE(first.Add(CFSTR("Alpha"), CFSTR("alpha.local"), true));
  EXPECT_TRUE(first.setIPEnabled(CFSTR("studio"), true));
  EXPECT_TRUE(first.Add(CFSTR("Shared"), CFSTR("1.1.1.1"), false));
  EXPECT_TRUE(second.Add(CFSTR("Beta"), CFSTR("beta.local"), false));
  EXPECT_TRUE(second.Add(CFSTR("SHARED"), CFSTR("2.2.2.2"), true));
  ASSERT_TRUE(first.Save());
  ASSERT_TRUE(second.Save());
  // The later save holds what the earlier one wrote.
  EXPECT_EQ(Text(second.Find(CFSTR("alpha"))), "alpha.local");

  QDXVantrelPrinterPList saved;
  EXPECT_EQ(CFArrayGetCount(saved.List()), 12);
  EXPECT_EQ(Text(saved.Find(CFSTR("Alpha"))), "alpha.local");
  EXPECT_EQ(Text(saved.Find(CFSTR("Beta"))), "beta.local");
  EXPECT_EQ(Text(saved.Find(CFSTR("Studio"))), "10.0.0.5");
  EXPECT_TRUE(saved.getIPEnabled(CFSTR("Studio")));  // a flag set by one, kept through the other's save
  // The same printer changed by both: the later save wins, the first name's case stays.
  EXPECT_EQ(Text(saved.Find(CFSTR("shared"))), "2.2.2.2");
  EXPECT_TRUE(saved.getIPEnabled(CFSTR("Shared")));
  bool found = false;
  EXPECT_EQ(Text(static_cast<CFStringRef>(CFArrayGetValueAtIndex(saved.List(), saved.Exists(CFSTR("shared"), found)))),
            "Shared");
  // A save with nothing changed puts back what is there.
  ASSERT_TRUE(first.Save());
  QDXVantrelPrinterPList again;
  EXPECT_EQ(CFArrayGetCount(again.List()), 12);
}

TEST(PrinterAddressList, ConcurrentSavesFromSeveralProcessesLoseNothing) {
  TempHome home;
  constexpr int kWriters = 4, kUpdates = 40;
  RunWriters(kWriters, [&](int w) {
    int failures = 0;
    for (int i = 0; i < kUpdates; ++i) {
      QDXVantrelPrinterPList list;
      CFStringRef name = NewString("Writer " + std::to_string(w) + " printer " + std::to_string(i));
      if (!list.Add(name, CFSTR("10.1.1.1"), i % 2 == 0) || !list.Save()) ++failures;
      CFRelease(name);
    }
    return failures;
  });
  QDXVantrelPrinterPList list;
  EXPECT_EQ(CFArrayGetCount(list.List()), 3 * kWriters * kUpdates);
  for (int w = 0; w < kWriters; ++w)
    for (int i = 0; i < kUpdates; i += 13) {
      CFStringRef name = NewString("Writer " + std::to_string(w) + " printer " + std::to_string(i));
      EXPECT_EQ(Text(list.Find(name)), "10.1.1.1") << w << " " << i;
      EXPECT_EQ(list.getIPEnabled(name), i % 2 == 0);
      CFRelease(name);
    }
  EXPECT_EQ(FolderEntries(home.Path() + "/Library/Preferences"), std::vector<std::string>{"QDX.VantrelPrinter.plist"});
}

// A folder that takes no new file (read-only, or a full disk): the save fails
// and the list on disk stays exactly as it was, never rewritten in place.
TEST(PrinterAddressList, NoRoomBesideTheListMeansNoSaveAndNoChange) {
  const char* kList = "<array><string>Studio</string><string>10.0.0.5</string><true/></array>";
  for (bool listExists : {true, false}) {
    TempHome home;
    const std::string prefs = home.Path() + "/Library/Preferences";
    if (listExists) {
      WriteList(home.ListPath(), kList);
      chmod(home.ListPath().c_str(), 0666);  // the file itself could be written
    } else {
      std::filesystem::create_directories(prefs);
    }
    const std::string before = listExists ? ReadText(home.ListPath()) : "";
    for (const std::string& folder : {home.Path(), home.Path() + "/Library"}) chmod(folder.c_str(), 0755);
    chmod(prefs.c_str(), 0555);
    int answer = InChild([] {
      // The superuser may write anywhere: take the rights of an ordinary user.
      if (geteuid() == 0 && setuid(65534) != 0) return 3;
      QDXVantrelPrinterPList list;
      if (!list.Add(CFSTR("Proof"), CFSTR("10.0.0.9"), false)) return 4;
      if (list.Save()) return 1;
      return list.LastStatus() != 0 ? 0 : 2;
    });
    chmod(prefs.c_str(), 0755);
    EXPECT_EQ(answer, 0) << (listExists ? "existing list" : "no list yet") << ": 1 saved, 2 no status";
    if (listExists) {
      EXPECT_EQ(ReadText(home.ListPath()), before);
      EXPECT_EQ(FolderEntries(prefs), std::vector<std::string>{"QDX.VantrelPrinter.plist"});
    } else {
      EXPECT_TRUE(FolderEntries(prefs).empty());
    }
  }
}

// Only a regular file is read or replaced; a link is followed only to one.
// Anything else is an error, and the save leaves it as it was.
TEST(PrinterAddressList, OnlyRegularFilesAreReadOrReplaced) {
  struct Case {
    const char* name;
    std::function<bool(const std::string& list, const std::string& aside)> make;  // false: cannot be set up here
  } cases[] = {
      {"FIFO", [](const std::string& list, const std::string&) { return mkfifo(list.c_str(), 0644) == 0; }},
      {"link to a FIFO",
       [](const std::string& list, const std::string& aside) {
         return mkfifo(aside.c_str(), 0644) == 0 && symlink(aside.c_str(), list.c_str()) == 0;
       }},
      {"link to a device node",
       [](const std::string& list, const std::string& aside) {
         return mknod(aside.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0 && symlink(aside.c_str(), list.c_str()) == 0;
       }},
      {"dangling link",
       [](const std::string& list, const std::string& aside) { return symlink(aside.c_str(), list.c_str()) == 0; }},
      {"folder", [](const std::string& list, const std::string&) { return mkdir(list.c_str(), 0755) == 0; }},
  };
  for (const Case& c : cases) {
    TempHome home;
    const std::string prefs = home.Path() + "/Library/Preferences";
    std::filesystem::create_directories(prefs);
    const std::string aside = home.Path() + "/aside";
    if (!c.make(home.ListPath(), aside)) {
      std::cout << "[ SKIPPED  ] " << c.name << ": cannot be made here\n";
      continue;
    }
    struct stat listBefore {}, asideBefore {};
    ASSERT_EQ(lstat(home.ListPath().c_str(), &listBefore), 0);
    const bool asideExists = lstat(aside.c_str(), &asideBefore) == 0;
    alarm(20);  // a read that blocks fails the test instead of hanging it
    {
      QDXVantrelPrinterPList list;
      EXPECT_NE(list.LastStatus(), 0) << c.name;
      EXPECT_EQ(CFArrayGetCount(list.List()), 0) << c.name;
      EXPECT_TRUE(list.Add(CFSTR("Proof"), CFSTR("10.0.0.9"), false)) << c.name;
      EXPECT_FALSE(list.Save()) << c.name;
      EXPECT_NE(list.LastStatus(), 0) << c.name;
    }
    alarm(0);
    struct stat listAfter {}, asideAfter {};
    ASSERT_EQ(lstat(home.ListPath().c_str(), &listAfter), 0) << c.name;
    EXPECT_EQ(listAfter.st_ino, listBefore.st_ino) << c.name;
    EXPECT_EQ(listAfter.st_mode, listBefore.st_mode) << c.name;
    EXPECT_EQ(lstat(aside.c_str(), &asideAfter) == 0, asideExists) << c.name;
    if (asideExists) {
      EXPECT_EQ(asideAfter.st_ino, asideBefore.st_ino) << c.name;
      EXPECT_EQ(asideAfter.st_mode, asideBefore.st_mode) << c.name;
    }
    EXPECT_EQ(FolderEntries(prefs), std::vector<std::string>{"QDX.VantrelPrinter.plist"}) << c.name;
  }
}

TEST(PrinterAddressList, DamagedFilesReadAsWhatCanBeTrusted) {
  struct Case {
    const char* name;
    const char* body;
    CFIndex count;  // entries kept
    bool copyKept;  // the file is kept aside before the first save replaces it
  } cases[] = {
      {"dictionary root", "<dict><key>A</key><string>x</string></dict>", 0, true},
      {"not a property list", "<array><string>A</", 0, true},
      {"incomplete trailing triple",
       "<array><string>A</string><string>1.1.1.1</string><true/><string>B</string><string>2.2.2.2</string></array>", 3,
       true},
      {"wrong types", "<array><integer>5</integer><string>h</string><true/>"
                      "<string>C</string><integer>7</integer><string>yes</string></array>", 6, false},
  };
  for (const Case& c : cases) {
    TempHome home;
    WriteList(home.ListPath(), c.body);
    std::string original = ReadText(home.ListPath());
    QDXVantrelPrinterPList list;
    ASSERT_TRUE(list.Valid()) << c.name;
    EXPECT_EQ(CFArrayGetCount(list.List()), c.count) << c.name;
    EXPECT_EQ(list.Find(CFSTR("B")), nullptr) << c.name;
    // C is listed but its address and flag are not a string and a Boolean.
    EXPECT_EQ(list.Find(CFSTR("C")), nullptr) << c.name;
    EXPECT_FALSE(list.getIPEnabled(CFSTR("C"))) << c.name;
    // Adding after the damage keeps the list in step.
    EXPECT_TRUE(list.Add(CFSTR("B"), CFSTR("3.3.3.3"), true)) << c.name;
    EXPECT_EQ(Text(list.Find(CFSTR("b"))), "3.3.3.3") << c.name;
    EXPECT_TRUE(list.getIPEnabled(CFSTR("B"))) << c.name;
    EXPECT_EQ(CFArrayGetCount(list.List()) % 3, 0) << c.name;

    const std::string copy = home.ListPath() + ".damaged";
    ASSERT_TRUE(list.Save()) << c.name;
    EXPECT_EQ(std::filesystem::exists(copy), c.copyKept) << c.name;
    if (c.copyKept) {
      EXPECT_EQ(ReadText(copy), original) << c.name;
    }
    QDXVantrelPrinterPList saved;
    EXPECT_EQ(Text(saved.Find(CFSTR("B"))), "3.3.3.3") << c.name;
    // Once saved, the list is whole: a later save keeps no new copy.
    std::filesystem::remove(copy);
    ASSERT_TRUE(saved.Save()) << c.name;
    EXPECT_FALSE(std::filesystem::exists(copy)) << c.name;
  }
}

TEST(PrinterAddressList, HomeWithNonASCIILettersIsUsedAsItsBytes) {
  TempHome base;
  std::string home = base.Path() + "/jos\xc3\xa9";
  std::filesystem::create_directories(home);
  setenv("HOME", home.c_str(), 1);
  {
    QDXVantrelPrinterPList list;
    ASSERT_TRUE(list.Add(CFSTR("P"), CFSTR("h"), false));
    ASSERT_TRUE(list.Save());
  }
  EXPECT_TRUE(std::filesystem::exists(home + "/Library/Preferences/QDX.VantrelPrinter.plist"));
}

TEST(PrinterAddressList, MissingHomeFallsBackToThePasswordDatabase) {
  TempHome home;  // restores HOME afterwards
  unsetenv("HOME");
  struct passwd* entry = getpwuid(getuid());
  std::string expected = entry && entry->pw_dir ? entry->pw_dir : "";
  EXPECT_EQ(PropertyListFile::HomeFolder(), expected);
  setenv("HOME", "", 1);
  EXPECT_EQ(PropertyListFile::HomeFolder(), expected);
}

TEST(PrinterAddressList, FileWithoutAURLSavesNothing) {
  PropertyListFile file(static_cast<CFURLRef>(nullptr), CFSTR("x.plist"), kCFPropertyListImmutable);
  EXPECT_FALSE(file.Valid());
  CFArrayRef empty = CFArrayCreate(kCFAllocatorDefault, nullptr, 0, &kCFTypeArrayCallBacks);
  EXPECT_FALSE(file.Save(empty));
  CFRelease(empty);
}

TEST(PrinterListFile, SupportedNamesFromTheBundle) {
  ASSERT_NE(FixtureBundle(), nullptr);
  CFURLRef contents = CreatePDEContentsURL(GetBundleID());
  ASSERT_NE(contents, nullptr);
  PrinterListFile list(contents, kCFPropertyListImmutable);
  ASSERT_TRUE(list.Valid());
  ASSERT_NE(list.Get(), nullptr);
  ASSERT_EQ(CFArrayGetCount(list.Get()), 2);  // the integer entry is left out
  EXPECT_EQ(Text(static_cast<CFStringRef>(CFArrayGetValueAtIndex(list.Get(), 1))), "VX9000.PPD");
  CFRelease(contents);

  struct Case {
    const char* name;
    const char* body;
  } bad[] = {
      {"no PCFILENAME", "<dict><key>Other</key><array/></dict>"},
      {"PCFILENAME not an array", "<dict><key>PCFILENAME</key><string>VX7000.PPD</string></dict>"},
      {"array root", "<array><string>VX7000.PPD</string></array>"},
      {"garbage", "<dict><key>PCFILENAME"},
  };
  for (const Case& c : bad) {
    char folder[] = "/tmp/qdxlist.XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::ofstream(std::string(folder) + "/PrinterList.plist") << "<plist version=\"1.0\">" << c.body << "</plist>";
    CFURLRef url = PathURL(folder, true);
    PrinterListFile file(url, kCFPropertyListImmutable);
    EXPECT_FALSE(file.Valid()) << c.name;
    EXPECT_EQ(file.Get(), nullptr) << c.name;
    CFRelease(url);
    std::filesystem::remove_all(folder);
  }
  CFURLRef nowhere = PathURL("/no/such/Contents", true);
  EXPECT_FALSE(PrinterListFile(nowhere, kCFPropertyListImmutable).Valid());
  CFRelease(nowhere);
}

}  // namespace

// The job ticket's entries and the injection file, read back with libplist.
#include <fcntl.h>
#include <plist/plist.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "PDEFixture.h"
#include "PlatformFaults.h"
#include "QDXJobTicket.h"

using namespace pdetest;

namespace {

// Checks how a job ticket gathers entries and passes them on: Add collects pairs of site number
// and bytes, Save writes them as an XML property list under a random name in /tmp and stores that
// path in the print-settings ticket, and Invalidate takes the path out again. Failed saves are
// forced through PlatformFaults or a locked ticket item. The remaining tests call the file writer
// and the name maker directly.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Gives each test its own session, settings ticket and job. Members are destroyed in reverse
// order, so the job goes before the settings it points to, and those before the session.
struct JobFixture : ::testing::Test {
  Session s;
  std::unique_ptr<PrintSettingsTicket> settings;
  std::unique_ptr<QDXJobTicket> job;
  CFStringRef key = nullptr;
  std::vector<std::string> written;

  void SetUp() override {
    // The session has to name its tickets before PrintSettingsTicket is built, because the session
    // is all that constructor is given.
    s.NameBoth();
    settings = std::make_unique<PrintSettingsTicket>(s.session);
    key = CreatePostscriptDataFileKey();
    job = std::make_unique<QDXJobTicket>(settings.get(), key);
  }
  void TearDown() override {
    for (const std::string& path : written) unlink(path.c_str());
    CFRelease(key);
  }
  // The stored path, remembered for removal; empty when none is stored.
  std::string StoredPath() {
    CFStringRef path = nullptr;
    if (settings->Get(key, path) != noErr) return std::string();
    std::string text = Text(path);
    // The same path may be recorded twice when a test asks twice; the second unlink then simply
    // fails. A file whose path was never asked for is not removed.
    written.push_back(text);
    return text;
  }
};

TEST_F(JobFixture, FileHoldsSitesAndBytesInOrderWithTheGivenName) {
  ASSERT_TRUE(job->Valid());
  char omit[] = "*QDColorMode";
  char code[] = "%%BeginFeature: *QDColorMode Expert\n1 dict\n%%EndFeature\n";
  unsigned char separations[] = {0x00, 0x7f, 0xff, '\n'};
  // "sizeof - 1" leaves out the literal's terminating zero. The separations array has none, so its
  // full size is passed below.
  EXPECT_TRUE(job->Add(kSiteOmitKeyword, omit, sizeof omit - 1));
  EXPECT_TRUE(job->Add(kSiteFeatureCode, code, sizeof code - 1));
  EXPECT_TRUE(job->Add(kSiteSeparations, separations, sizeof separations));
  EXPECT_TRUE(job->Add(kSiteFeatureCode, code, 0));  // nothing to add
  EXPECT_EQ(job->Count(), 3u);
  ASSERT_TRUE(job->Save(GetBundleID()));
  EXPECT_FALSE(job->Dirty());

  std::string path = StoredPath();
  // 15 characters of "/tmp/Vyrel.temp" and 36 of the UUID make 51.
  ASSERT_EQ(path.size(), 51u);
  ASSERT_EQ(path.rfind("/tmp/Vyrel.temp", 0), 0u);
  std::string uuid = path.substr(15);
  for (size_t i = 0; i < uuid.size(); ++i) {
    // The UUID groups are 8, 4, 4, 4 and 12 digits long, which puts the dashes at 8, 13, 18 and
    // 23.
    if (i == 8 || i == 13 || i == 18 || i == 23)
      EXPECT_EQ(uuid[i], '-');
    else
      EXPECT_TRUE(isdigit(uuid[i]) || (uuid[i] >= 'A' && uuid[i] <= 'F')) << uuid;
  }

  struct stat st {};
  // lstat does not follow links, so a symbolic link at this path would fail the regular-file
  // check.
  ASSERT_EQ(lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0644u);

  CFStringRef client = nullptr;
  // Starts as true so that the false below must have come from the call.
  Boolean locked = true;
  ASSERT_EQ(PMTicketGetItemInfo(s.settings, key, &client, &locked), noErr);
  EXPECT_TRUE(CFEqual(client, GetBundleID()));
  EXPECT_FALSE(locked);

  std::string xml = ReadFile(path);
  EXPECT_NE(xml.find("<?xml"), std::string::npos);
  plist_t root = nullptr;
  plist_from_xml(xml.data(), uint32_t(xml.size()), &root);
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(plist_get_node_type(root), PLIST_ARRAY);
  // Three entries lie flat in the array as site, data, site, data: entry i has its site at 2 * i
  // and its bytes at 2 * i + 1.
  ASSERT_EQ(plist_array_get_size(root), 6u);
  const int64_t sites[] = {-9, 81, 11};
  const std::string bytes[] = {std::string(omit), std::string(code),
                               std::string(reinterpret_cast<char*>(separations), sizeof separations)};
  for (uint32_t i = 0; i < 3; ++i) {
    plist_t site = plist_array_get_item(root, 2 * i);
    plist_t data = plist_array_get_item(root, 2 * i + 1);
    ASSERT_EQ(plist_get_node_type(site), PLIST_UINT);  // this libplist keeps every integer here
    uint64_t value = 0;
    plist_get_uint_val(site, &value);
    // The unsigned getter returns -9 as 2^64 - 9; the cast brings the sign back.
    EXPECT_EQ(int64_t(value), sites[i]);
    ASSERT_EQ(plist_get_node_type(data), PLIST_DATA);
    // libplist allocates this copy and the caller frees it. It has to be read by length, as the
    // separations begin with a zero byte.
    char* got = nullptr;
    uint64_t length = 0;
    plist_get_data_val(data, &got, &length);
    EXPECT_EQ(std::string(got, size_t(length)), bytes[i]);  // no terminating zero
    free(got);
  }
  plist_free(root);
}

TEST_F(JobFixture, NothingToWriteAndSecondSaveWriteNoFile) {
  EXPECT_TRUE(job->Save(GetBundleID()));  // no entries: no file, no path
  EXPECT_TRUE(StoredPath().empty());
  // A job starts dirty, and a save with nothing to write does not change that.
  EXPECT_TRUE(job->Dirty());
  EXPECT_FALSE(job->Save(nullptr));  // no client

  char code[] = "x";
  ASSERT_TRUE(job->Add(kSiteFeatureCode, code, 1));
  ASSERT_TRUE(job->Save(GetBundleID()));
  std::string first = StoredPath();
  EXPECT_TRUE(job->Save(GetBundleID()));  // not dirty: nothing written
  // Every written file gets a new random name, so an unchanged path shows that no second file was
  // made.
  EXPECT_EQ(StoredPath(), first);

  EXPECT_TRUE(job->Invalidate(GetBundleID()));
  // The file itself was noted by StoredPath above, so TearDown can still remove it after the
  // ticket has forgotten it.
  EXPECT_TRUE(StoredPath().empty());
  EXPECT_FALSE(QDXJobTicket(nullptr, key).Valid());
  EXPECT_FALSE(QDXJobTicket(settings.get(), nullptr).Valid());
}

TEST_F(JobFixture, FailedSaveDropsTheOlderPathAndStaysDirtyForARetry) {
  // An older job's path is in the ticket.
  ASSERT_EQ(settings->Set(GetBundleID(), key, CFSTR("/tmp/Vyrel.tempOLD"), false), noErr);
  char code[] = "code";
  ASSERT_TRUE(job->Add(kSiteFeatureCode, code, 4));
  {
    // The fault lasts until the closing brace, so each block fails at one step only: here the
    // property list, in the next block the random name.
    PlatformFaults::Scoped fail("CFPropertyListCreate");
    EXPECT_FALSE(job->Save(GetBundleID()));
  }
  EXPECT_EQ(job->LastStatus(), memFullErr);
  // The old path goes even though no new file replaced it; otherwise the ticket would name another
  // job's data.
  EXPECT_TRUE(StoredPath().empty());
  EXPECT_TRUE(job->Dirty());
  {
    PlatformFaults::Scoped fail("CFUUIDCreate");
    EXPECT_FALSE(job->Save(GetBundleID()));
  }
  // Nothing is added again: the entries outlive both failures, so the retry writes them.
  EXPECT_TRUE(job->Save(GetBundleID()));
  std::string path = StoredPath();
  EXPECT_FALSE(path.empty());
  EXPECT_EQ(access(path.c_str(), R_OK), 0);
}

TEST_F(JobFixture, PathThatCannotBeStoredLeavesNoFileBehind) {
  // Another client holds the key locked: the path cannot go into the ticket.
  ASSERT_EQ(settings->Set(CFSTR("someone.else"), key, CFSTR("/tmp/theirs"), true), noErr);
  char code[] = "code";
  ASSERT_TRUE(job->Add(kSiteFeatureCode, code, 4));
  EXPECT_FALSE(job->Save(GetBundleID()));
  EXPECT_EQ(job->LastStatus(), kPMItemIsLocked);
  EXPECT_TRUE(job->Dirty());
  CFStringRef theirs = nullptr;
  // Read directly and not through StoredPath, which would mark the other client's file for removal
  // in TearDown.
  ASSERT_EQ(settings->Get(key, theirs), noErr);
  EXPECT_EQ(Text(theirs), "/tmp/theirs");
}

TEST(InjectionFile, ExclusiveCreationNeverFollowsOrReplaces) {
  char folder[] = "/tmp/qdxinject.XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  std::string victim = std::string(folder) + "/victim";
  std::string link = std::string(folder) + "/link";
  { std::ofstream(victim) << "precious"; }
  ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
  const UInt8 bytes[] = {'n', 'e', 'w'};
  CFDataRef data = CFDataCreate(kCFAllocatorDefault, bytes, 3);

  EXPECT_EQ(WriteNewFile(link.c_str(), data, 0644), dupFNErr);  // a planted link is not followed
  EXPECT_EQ(WriteNewFile(victim.c_str(), data, 0644), dupFNErr);  // an existing file is not replaced
  EXPECT_EQ(ReadFile(victim), "precious");

  std::string fresh = std::string(folder) + "/fresh";
  // With this umask a plain create would turn 0644 into 0600. The umask belongs to the whole
  // process, so it is put back right after the call.
  mode_t old = umask(0077);  // the mode is set on the file, whatever the umask
  EXPECT_EQ(WriteNewFile(fresh.c_str(), data, 0644), noErr);
  umask(old);
  struct stat st {};
  ASSERT_EQ(stat(fresh.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_EQ(ReadFile(fresh), "new");
  EXPECT_EQ(WriteNewFile((std::string(folder) + "/no/such/dir").c_str(), data, 0644), dirNFErr);

  CFRelease(data);
  // The files go first, because rmdir removes only an empty folder.
  unlink(fresh.c_str());
  unlink(link.c_str());
  unlink(victim.c_str());
  rmdir(folder);
}

TEST(InjectionFile, RandomFileNames) {
  char out[256];
  CFStringRef bare = CreateRandomFileName(nullptr, out);
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(strlen(out), 36u);
  EXPECT_EQ(Text(bare), out);
  // The output buffer is optional; the returned string carries the same text.
  CFStringRef other = CreateRandomFileName(nullptr, nullptr);
  EXPECT_FALSE(CFEqual(bare, other));
  CFStringRef headed = CreateRandomFileName("/tmp/Vyrel.temp", out);
  EXPECT_EQ(strlen(out), 51u);
  EXPECT_EQ(std::string(out).rfind("/tmp/Vyrel.temp", 0), 0u);
  CFRelease(bare);
  CFRelease(other);
  CFRelease(headed);
}

}  // namespace

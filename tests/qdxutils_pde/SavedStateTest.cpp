// The PPD document's state saved into the print-settings ticket and rebuilt
// from it, and stored states that must not rebuild.
#include <plist/plist.h>

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "PDEBundle.h"
#include "PDEFixture.h"
#include "PropertyListFile.h"
#include "PPDUtils.h"
#include "QDXJobTicket.h"
#include "QDXPPD.h"

using namespace pdetest;

namespace {

std::string Sample(const char* name) { return std::string(QDX_SOURCE_DIR) + "/samples/ppd/" + name; }

// The members are destroyed in reverse order: job first, then the settings ticket it points to,
// then the session. Moving a declaration would leave job with a pointer to a ticket that is
// already gone.
struct SavedState : ::testing::Test {
  Session s;
  std::unique_ptr<PrintSettingsTicket> settings;
  std::unique_ptr<QDXJobTicket> job;
  CFURLRef ppd = nullptr;

  void SetUp() override {
    ASSERT_NE(FixtureBundle(), nullptr);
    // The session has to name its tickets before PrintSettingsTicket is built on it, because a
    // wrapper made from a session without names is not valid.
    s.NameBoth();
    settings = std::make_unique<PrintSettingsTicket>(s.session);
    job = std::make_unique<QDXJobTicket>(settings.get(), CFSTR("QDX.PSData.test"));
    ppd = PathURL(Sample("VyrelHM550.ppd"));
  }
  void TearDown() override { CFRelease(ppd); }

  // Builds a document from a sample file, checked against the bundle's printer list. The list ends
  // with this function while the document lives on; the caller owns the document and deletes it.
  QDXPPD* Parse(const char* sample) {
    CFURLRef url = PathURL(Sample(sample));
    CFURLRef contents = CreatePDEContentsURL(GetBundleID());
    PrinterListFile list(contents, kCFPropertyListImmutable);
    QDXPPD* document = new QDXPPD(url, _PARSE_OPTIONS_(3), list.Get());
    CFRelease(contents);
    CFRelease(url);
    return document;
  }
  // The flattened record inside the stored item.
  std::string StoredRecord() {
    CFDataRef stored = nullptr;
    // A missing item, or one that is not data, comes back as an empty string. The stored reference
    // is only borrowed from the ticket, so just the property list created below is released.
    if (settings->Get(GetBundleID(), stored) != noErr) return std::string();
    CFPropertyListRef plist = CFPropertyListCreateFromXMLData(kCFAllocatorDefault, stored, 0, nullptr);
    std::string bytes;
    // Only a data root yields bytes. XML that does not parse, or that has another root, also ends
    // as an empty string.
    if (plist && CFGetTypeID(plist) == CFDataGetTypeID())
      bytes.assign(reinterpret_cast<const char*>(CFDataGetBytePtr(static_cast<CFDataRef>(plist))),
                   size_t(CFDataGetLength(static_cast<CFDataRef>(plist))));
    if (plist) CFRelease(plist);
    return bytes;
  }
  // The inverse of StoredRecord: wraps the bytes in a data element, turns that into XML and sets
  // it unlocked, so the next case can replace it. A failed assertion here leaves only this helper,
  // not the test that called it.
  void StoreRecord(const std::string& bytes) {
    CFDataRef record = CFDataCreate(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(bytes.data()), CFIndex(bytes.size()));
    CFDataRef xml = CFPropertyListCreateXMLData(kCFAllocatorDefault, record);
    ASSERT_EQ(settings->Set(GetBundleID(), GetBundleID(), xml, false), noErr);
    CFRelease(xml);
    CFRelease(record);
  }
};

TEST_F(SavedState, RestoresIntoAnEqualDocument) {
  QDXPPD* document = Parse("VyrelHM550.ppd");
  ASSERT_TRUE(document->IsValidPPD());
  ASSERT_TRUE(job->SavePPD(document, GetBundleID()));

  // The item is XML whose root is a data element, set by the client, unlocked.
  CFDataRef stored = nullptr;
  ASSERT_EQ(settings->Get(GetBundleID(), stored), noErr);
  plist_t root = nullptr;
  plist_from_xml(reinterpret_cast<const char*>(CFDataGetBytePtr(stored)), uint32_t(CFDataGetLength(stored)), &root);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(plist_get_node_type(root), PLIST_DATA);
  plist_free(root);
  CFStringRef client = nullptr;
  // Starts as true so that the check for false proves the call wrote it.
  Boolean locked = true;
  ASSERT_EQ(PMTicketGetItemInfo(s.settings, GetBundleID(), &client, &locked), noErr);
  EXPECT_TRUE(CFEqual(client, GetBundleID()));
  EXPECT_FALSE(locked);

  QDXPPD* restored = job->RestorePPD(GetBundleID(), ppd);
  ASSERT_NE(restored, nullptr);
  // Compares the two documents by content; they are separate objects, and the test deletes both.
  EXPECT_TRUE(*restored == *document);
  delete restored;
  delete document;
  EXPECT_FALSE(job->SavePPD(nullptr, GetBundleID()));
  // The assignment inside the call keeps the new document reachable. A refused save leaves it with
  // the test, which deletes it next.
  EXPECT_FALSE(job->SavePPD(document = Parse("VyrelHM550.ppd"), nullptr));
  delete document;
  EXPECT_EQ(job->RestorePPD(nullptr, ppd), nullptr);
}

// The first cases keep the XML wrapper intact and damage only the record inside. The later ones
// break the layers around it: a string item, XML with an array root, bytes that are not XML, and
// no item.
TEST_F(SavedState, StatesThatDoNotRebuildGiveNullAndStayInTheTicket) {
  QDXPPD* document = Parse("VyrelHM550.ppd");
  ASSERT_TRUE(job->SavePPD(document, GetBundleID()));
  delete document;
  const std::string good = StoredRecord();
  ASSERT_FALSE(good.empty());

  // The fixed seed gives the same noise on each run, so a failure can be repeated.
  std::mt19937 random(12345);
  // As long as the good record, so its length alone cannot give it away.
  std::string noise(good.size(), '\0');
  for (char& c : noise) c = char(random());
  std::string flipped = good;
  // Inverts the bytes at 0, 7, 14 and so on, leaving the six between them intact.
  for (size_t i = 0; i < flipped.size(); i += 7) flipped[i] = char(~flipped[i]);

  struct Case {
    const char* name;
    std::string record;
  } cases[] = {
      {"truncated to half", good.substr(0, good.size() / 2)},
      {"truncated by one byte", good.substr(0, good.size() - 1)},
      {"first bytes only", good.substr(0, 8)},
      {"random bytes", noise},
      {"damaged bytes", flipped},
  };
  for (const Case& c : cases) {
    StoreRecord(c.record);
    EXPECT_EQ(job->RestorePPD(GetBundleID(), ppd), nullptr) << c.name;
    EXPECT_EQ(StoredRecord(), c.record) << c.name;  // left as it was
  }

  // Items that are not a data element holding a record.
  ASSERT_EQ(settings->Set(GetBundleID(), GetBundleID(), CFSTR("text"), false), noErr);
  EXPECT_EQ(job->RestorePPD(GetBundleID(), ppd), nullptr);
  CFArrayRef array = CFArrayCreate(kCFAllocatorDefault, nullptr, 0, &kCFTypeArrayCallBacks);
  CFDataRef xml = CFPropertyListCreateXMLData(kCFAllocatorDefault, array);
  ASSERT_EQ(settings->Set(GetBundleID(), GetBundleID(), xml, false), noErr);
  EXPECT_EQ(job->RestorePPD(GetBundleID(), ppd), nullptr);
  CFRelease(xml);
  CFRelease(array);
  const UInt8 junk[] = {'n', 'o', 't', ' ', 'x', 'm', 'l'};
  CFDataRef notXML = CFDataCreate(kCFAllocatorDefault, junk, sizeof junk);
  ASSERT_EQ(settings->Set(GetBundleID(), GetBundleID(), notXML, false), noErr);
  EXPECT_EQ(job->RestorePPD(GetBundleID(), ppd), nullptr);
  CFRelease(notXML);
  ASSERT_EQ(settings->Release(GetBundleID()), noErr);
  EXPECT_EQ(job->RestorePPD(GetBundleID(), ppd), nullptr);
  // The missing item shows in the job's own status, not only as a null document.
  EXPECT_EQ(job->LastStatus(), kPMKeyNotFound);
}

TEST_F(SavedState, StateOfAnotherPrinterIsIgnored) {
  // Parsed without a list, the other maker's file gives a full document and a
  // record naming its own "*PCFileName", which the bundle does not list.
  CFURLRef url = PathURL(Sample("OtherLaser20.ppd"));
  QDXPPD* other = new QDXPPD(url, _PARSE_OPTIONS_(3), nullptr);
  // The save succeeds, so the null results below come from what the record says and not from a
  // missing item. Neither its own file nor the listed printer's file makes it acceptable.
  ASSERT_TRUE(job->SavePPD(other, GetBundleID()));
  EXPECT_EQ(job->RestorePPD(GetBundleID(), url), nullptr);
  EXPECT_EQ(job->RestorePPD(GetBundleID(), ppd), nullptr);
  delete other;
  CFRelease(url);
}

}  // namespace

// The current printer's PPD through the session, lookups in the document,
// control code as job entries, and the data-backed stream.
#include <gtest/gtest.h>

#include <string>

#include "CFDataStream.h"
#include "Gestalt.h"
#include "PDEFixture.h"
#include "PPDUtils.h"
#include "PPDXControls.h"
#include "PPDXPopupControl.h"
#include "QDXJobTicket.h"
#include "QDXPPD.h"

using namespace pdetest;

namespace {

// Follows a PPD from the session's current printer into a job: GetPPDFile locates the file,
// SetupPPD parses it into a document the caller deletes, and a popup control's PostScript becomes
// an entry of a QDXJobTicket. SetupPPD needs a current printer with an existing PPD and a bundle
// registered under the given identifier. Separate tests cover the shared, reference-counted
// document and the stream that reads and writes CFData.
std::string Sample(const char* name) { return std::string(QDX_SOURCE_DIR) + "/samples/ppd/" + name; }

// A session whose current printer uses the given PPD file.
struct PrinterSession : Session {
  // The scheme of the device URI decides the connection type: "ipp" by default, "usb" where a test
  // passes it.
  explicit PrinterSession(const std::string& ppd, const char* uri = "ipp://10.0.0.5/queue") {
    NameBoth();
    CFStringRef path = CFStringCreateWithCString(kCFAllocatorDefault, ppd.c_str(), kCFStringEncodingUTF8);
    CFStringRef device = CFStringCreateWithCString(kCFAllocatorDefault, uri, kCFStringEncodingUTF8);
    PMSessionSetCurrentPrinter(session, PMPrinterCreate(CFSTR("Studio"), path, device));
    CFRelease(device);
    CFRelease(path);
  }
};

TEST(CurrentPrinter, PPDFileNameAndConnection) {
  Session none;
  // Not a URL at all: the call must overwrite the pointer without using or releasing what it held.
  CFURLRef url = reinterpret_cast<CFURLRef>(CFSTR("junk"));
  FSRef file;
  EXPECT_NE(GetPPDFile(none.session, url, file), noErr);
  EXPECT_EQ(url, nullptr);  // cleared even without a printer
  EXPECT_EQ(GetCurrentPrinterName(none.session), nullptr);
  EXPECT_EQ(CopyPrinterConnectionType(none.session), nullptr);
  EXPECT_EQ(SetupPPD(none.session, GetBundleID()), nullptr);

  PrinterSession missing("/no/such/printer.ppd");
  EXPECT_EQ(GetPPDFile(missing.session, url, file), fnfErr);
  // A URL may have been handed back even though the file was not found, and it is then the
  // caller's to release.
  if (url) CFRelease(url);
  EXPECT_EQ(SetupPPD(missing.session, GetBundleID()), nullptr);

  PrinterSession ipp(Sample("VyrelHM550.ppd"));
  ASSERT_EQ(GetPPDFile(ipp.session, url, file), noErr);
  UInt8 path[1024];
  ASSERT_EQ(FSRefMakePath(&file, path, sizeof path), noErr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(path)), Sample("VyrelHM550.ppd"));
  CFRelease(url);
  EXPECT_EQ(Text(GetCurrentPrinterName(ipp.session)), "Studio");
  EXPECT_TRUE(isIPPrinterConnection(ipp.session));
  EXPECT_FALSE(isUSBPrinterConnection(ipp.session));
  PrinterSession usb(Sample("VyrelHM550.ppd"), "usb://Vyrel/HM550");
  EXPECT_TRUE(isUSBPrinterConnection(usb.session));
  EXPECT_FALSE(isAppleTalkPrinterConnection(usb.session));
}

TEST(SetupPPD, ListedPrinterParsedRefusedPrinterGivesEmptyDocument) {
  // SetupPPD looks the bundle up by identifier, so the fixture has to be registered first.
  ASSERT_NE(FixtureBundle(), nullptr);
  PrinterSession listed(Sample("VyrelHM550.ppd"));
  QDXPPD* document = SetupPPD(listed.session, GetBundleID());
  ASSERT_NE(document, nullptr);
  EXPECT_TRUE(document->IsValidPrinterName());
  EXPECT_TRUE(document->IsValidPPD());
  EXPECT_EQ(document->ParseOptions(), 3u);

  PPDXScrollPane* pane = reinterpret_cast<PPDXScrollPane*>(1);
  EXPECT_TRUE(GetScrollPane(*document, "QDPPVyrelPrint", pane));
  EXPECT_NE(pane, nullptr);
  EXPECT_FALSE(GetScrollPane(*document, "QDPPNoSuchPage", pane));
  EXPECT_EQ(pane, nullptr);
  EXPECT_FALSE(GetScrollPane(*document, "QDPPVyrel", pane));  // exact keywords only

  PPDXPopupControl* mode = document->GetControls() ? document->GetControls()->FindPopup("*QDColorMode", true) : nullptr;
  ASSERT_NE(mode, nullptr);
  CFMutableStringRef name = CFStringCreateMutableCopy(kCFAllocatorDefault, 0, CFSTR("stale"));
  // Positions count from 1 up to ItemCount(). The old text is replaced, not appended to.
  EXPECT_TRUE(GetPPDPopupItemDisplayNameAsCFString(mode, 1, name));
  EXPECT_GT(CFStringGetLength(name), 0);
  // Tries just below the range, just above it and a negative position. The name is refilled each
  // round, so an empty one shows that the failed call cleared it.
  for (long position : {0L, mode->ItemCount() + 1, -3L}) {
    CFStringReplaceAll(name, CFSTR("stale"));
    EXPECT_FALSE(GetPPDPopupItemDisplayNameAsCFString(mode, position, name)) << position;
    EXPECT_EQ(CFStringGetLength(name), 0) << position;
  }
  CFStringReplaceAll(name, CFSTR("stale"));
  EXPECT_FALSE(GetPPDPopupItemDisplayNameAsCFString(nullptr, 1, name));
  EXPECT_EQ(CFStringGetLength(name), 0);
  EXPECT_FALSE(GetPPDPopupItemDisplayNameAsCFString(mode, 1, nullptr));
  CFRelease(name);

  // The control's feature block becomes one entry, byte for byte.
  PrintSettingsTicket settings(listed.session);
  QDXJobTicket job(&settings, CFSTR("QDX.PSData.test"));
  // With a null buffer PostScript() only returns the size; the second call fills a buffer of that
  // size.
  long size = mode->PostScript(nullptr);
  ASSERT_GT(size, 0);
  std::string code(size_t(size), '\0');
  ASSERT_EQ(mode->PostScript(reinterpret_cast<unsigned char*>(code.data())), size);
  EXPECT_TRUE(job.Add(kSiteFeatureCode, mode));
  // The cast picks the overload that takes a control. The refused null adds nothing, which the
  // count of 2 confirms: one site number and one block of bytes.
  EXPECT_FALSE(job.Add(kSiteFeatureCode, static_cast<PPDXControl*>(nullptr)));
  ASSERT_EQ(CFArrayGetCount(job.Entries()), 2);
  CFDataRef entry = static_cast<CFDataRef>(CFArrayGetValueAtIndex(job.Entries(), 1));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(entry)), size_t(CFDataGetLength(entry))), code);
  delete document;

  PrinterSession refused(Sample("OtherLaser20.ppd"));
  QDXPPD* other = SetupPPD(refused.session, GetBundleID());
  ASSERT_NE(other, nullptr);  // not null: the caller checks the name
  EXPECT_FALSE(other->IsValidPrinterName());
  delete other;

  EXPECT_EQ(SetupPPD(listed.session, CFSTR("com.vantrel.print.pde.none")), nullptr);  // no bundle
}

TEST(SharedPPDRegistry, InstallGetRelease) {
  EXPECT_EQ(GetSharedPPDManager(), nullptr);
  EXPECT_FALSE(InstallSharedPPDManager(nullptr));
  QDXPPD* document = new QDXPPD(_PARSE_OPTIONS_(3));
  // Counts are compared with this value, so the test does not depend on what a new document starts
  // with.
  int32_t before = document->RefCount();
  ASSERT_TRUE(InstallSharedPPDManager(document));
  EXPECT_EQ(document->RefCount(), before + 1);
  QDXPPD* shared = GetSharedPPDManager();
  EXPECT_EQ(shared, document);
  // GetSharedPPDManager hands out a reference of its own; left unreleased, it would keep the
  // document alive after the registry lets go.
  if (shared) shared->Release();
  ReleasePPDManager();  // drops the registry's reference, which was the last
  long value = 0;
  EXPECT_NE(Gestalt(FourCC("QDPd"), &value), noErr);  // empty: withdrawn
}

TEST(CFDataStream, WritesGrowAndReadsAreAllOrNothing) {
  CFDataStream out;
  ASSERT_TRUE(out.valid());
  EXPECT_FALSE(out.dataExists());
  char a[] = "abc", b[] = "defg";
  EXPECT_TRUE(out.out(a, 3));
  EXPECT_TRUE(out.out(b, 4));
  EXPECT_EQ(out.dataSize(), 7u);
  ASSERT_EQ(CFDataGetLength(out.getCFData()), 7);

  // Reads from the data the first stream still owns, so that stream has to outlive this one.
  CFDataStream in(out.getCFData());
  ASSERT_TRUE(in.valid());
  EXPECT_EQ(in.dataSize(), 7u);
  char buffer[8] = {0};
  // Odd starting values show what a call writes: success must set both, while a failed read leaves
  // the count at 99.
  unsigned long actual = 99;
  short error = 5;
  EXPECT_TRUE(in.in(buffer, 5, &actual, &error));
  EXPECT_EQ(actual, 5u);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(std::string(buffer, 5), "abcde");
  actual = 99;
  EXPECT_FALSE(in.in(buffer, 3, &actual, &error));  // only 2 left: nothing copied
  EXPECT_EQ(actual, 99u);
  // The refused read did not move the position: after five of seven bytes, "fg" is still there to
  // be read.
  EXPECT_TRUE(in.in(buffer, 2, &actual, &error));
  EXPECT_EQ(std::string(buffer, 2), "fg");

  CFDataRef empty = CFDataCreate(kCFAllocatorDefault, nullptr, 0);
  // Empty data counts as no data, so the stream is invalid and reads from it fail.
  CFDataStream none(empty);
  EXPECT_FALSE(none.valid());
  EXPECT_FALSE(none.in(buffer, 1, &actual, &error));
  CFRelease(empty);
  EXPECT_FALSE(CFDataStream(static_cast<CFDataRef>(nullptr)).valid());
}

}  // namespace

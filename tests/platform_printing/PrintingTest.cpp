// The Printing Manager stand-in: sessions, printers, ticket items with their
// client and lock, and the typed getters' statuses; Gestalt and the beep.
#include <gtest/gtest.h>

#include "CoreFoundation.h"
#include "FSRef.h"
#include "Gestalt.h"
#include "PMPrinting.h"
#include "PlatformFaults.h"
#include "QuickDraw.h"
#include "ResourceFiles.h"
#include "ScriptedInput.h"

namespace {

// Exercises print tickets, print sessions, Gestalt values, resource maps and file references by
// comparing statuses, outputs and what later lookups find. Ticket creates one ticket for a test
// and releases it at scope end, even when an ASSERT leaves the test early. Sessions and tickets
// meet through an integer: a ticket's handle is stored in the session as a number, read back and
// looked up again. Gestalt selectors, the beep count and the current resource file are shared
// state, so those tests reset, remove or restore what they touch.
struct Ticket {
  PMTicketRef ref = nullptr;
  Ticket() { EXPECT_EQ(PMTicketCreate(kCFAllocatorDefault, CFSTR("com.apple.print.PrintSettingsTicket"), &ref), noErr); }
  ~Ticket() {
    if (ref) PMTicketReleaseAndClear(&ref);
  }
};

TEST(PrintingTicket, TypedItemsRoundTripWithClientAndLock) {
  Ticket t;
  CFStringRef client = CFSTR("com.example.client");
  const UInt8 bytes[] = {0, 1, 2, 0xff};
  // The test owns the data, dictionary and array it creates here and releases them at the end. The
  // CFSTR constants need no release.
  CFDataRef data = CFDataCreate(kCFAllocatorDefault, bytes, 4);
  const void* keys[] = {CFSTR("k")};
  const void* values[] = {CFSTR("v")};
  CFDictionaryRef dict = CFDictionaryCreate(kCFAllocatorDefault, keys, values, 1, &kCFTypeDictionaryKeyCallBacks,
                                            &kCFTypeDictionaryValueCallBacks);
  CFArrayRef array = CFArrayCreate(kCFAllocatorDefault, values, 1, &kCFTypeArrayCallBacks);

  ASSERT_EQ(PMTicketSetCFData(t.ref, client, CFSTR("data"), data, false), noErr);
  ASSERT_EQ(PMTicketSetCFString(t.ref, client, CFSTR("string"), CFSTR("text"), true), noErr);
  ASSERT_EQ(PMTicketSetCFDictionary(t.ref, client, CFSTR("dict"), dict, false), noErr);
  ASSERT_EQ(PMTicketSetCFArray(t.ref, client, CFSTR("array"), array, false), noErr);
  ASSERT_EQ(PMTicketSetSInt32(t.ref, client, CFSTR("int"), -123456, false), noErr);

  CFDataRef gotData = nullptr;
  CFStringRef gotString = nullptr;
  CFDictionaryRef gotDict = nullptr;
  CFArrayRef gotArray = nullptr;
  SInt32 gotInt = 0;
  // Getters name no client: an item is found by its key alone, whoever set it. The values they
  // return are borrowed, so the test does not release them.
  EXPECT_EQ(PMTicketGetCFData(t.ref, kPMTopLevel, kPMTopLevel, CFSTR("data"), &gotData), noErr);
  EXPECT_TRUE(CFEqual(gotData, data));
  EXPECT_EQ(PMTicketGetCFString(t.ref, kPMTopLevel, kPMTopLevel, CFSTR("string"), &gotString), noErr);
  EXPECT_TRUE(CFEqual(gotString, CFSTR("text")));
  EXPECT_EQ(PMTicketGetCFDictionary(t.ref, kPMTopLevel, kPMTopLevel, CFSTR("dict"), &gotDict), noErr);
  EXPECT_TRUE(CFEqual(gotDict, dict));
  EXPECT_EQ(PMTicketGetCFArray(t.ref, kPMTopLevel, kPMTopLevel, CFSTR("array"), &gotArray), noErr);
  EXPECT_TRUE(CFEqual(gotArray, array));
  EXPECT_EQ(PMTicketGetSInt32(t.ref, kPMTopLevel, kPMTopLevel, CFSTR("int"), &gotInt), noErr);
  EXPECT_EQ(gotInt, -123456);

  CFStringRef who = nullptr;
  // Starts as true so that the false expected for "data" proves the call wrote it; "string", set
  // with the lock flag, must then turn it back to true.
  Boolean locked = true;
  EXPECT_EQ(PMTicketGetItemInfo(t.ref, CFSTR("data"), &who, &locked), noErr);
  EXPECT_TRUE(CFEqual(who, client));
  EXPECT_FALSE(locked);
  EXPECT_EQ(PMTicketGetItemInfo(t.ref, CFSTR("string"), &who, &locked), noErr);
  EXPECT_TRUE(locked);
  EXPECT_EQ(PMTicketCountItems(t.ref), 5);

  CFRelease(data);
  CFRelease(dict);
  CFRelease(array);
}

TEST(PrintingTicket, MissingAndWrongTypeItemsAnswerTheirStatusAndClearTheOutput) {
  Ticket t;
  ASSERT_EQ(PMTicketSetCFString(t.ref, CFSTR("c"), CFSTR("s"), CFSTR("text"), false), noErr);
  // The outputs start with junk so that a getter which fails without clearing them would be
  // noticed. An item of another type gives kPMInvalidValue, an absent key gives kPMKeyNotFound,
  // and both leave null or 0 behind.
  CFDataRef data = reinterpret_cast<CFDataRef>(CFSTR("junk"));
  EXPECT_EQ(PMTicketGetCFData(t.ref, kPMTopLevel, kPMTopLevel, CFSTR("s"), &data), kPMInvalidValue);
  EXPECT_EQ(data, nullptr);
  SInt32 number = 7;
  EXPECT_EQ(PMTicketGetSInt32(t.ref, kPMTopLevel, kPMTopLevel, CFSTR("s"), &number), kPMInvalidValue);
  EXPECT_EQ(number, 0);
  CFStringRef string = CFSTR("junk");
  EXPECT_EQ(PMTicketGetCFString(t.ref, kPMTopLevel, kPMTopLevel, CFSTR("absent"), &string), kPMKeyNotFound);
  EXPECT_EQ(string, nullptr);
  EXPECT_EQ(PMTicketReleaseItem(t.ref, CFSTR("absent")), kPMKeyNotFound);
  EXPECT_EQ(PMTicketGetCFString(nullptr, kPMTopLevel, kPMTopLevel, CFSTR("s"), &string), paramErr);
}

TEST(PrintingTicket, LockedItemKeepsItsValueAgainstOtherClients) {
  Ticket t;
  ASSERT_EQ(PMTicketSetCFString(t.ref, CFSTR("owner"), CFSTR("k"), CFSTR("first"), true), noErr);
  EXPECT_EQ(PMTicketSetCFString(t.ref, CFSTR("other"), CFSTR("k"), CFSTR("second"), false), kPMItemIsLocked);
  // Releasing takes no client, so a lock refuses it for everyone, the owner included. The item has
  // to be unlocked first, by the owner setting it again with the lock flag false.
  EXPECT_EQ(PMTicketReleaseItem(t.ref, CFSTR("k")), kPMItemIsLocked);
  CFStringRef value = nullptr;
  ASSERT_EQ(PMTicketGetCFString(t.ref, kPMTopLevel, kPMTopLevel, CFSTR("k"), &value), noErr);
  EXPECT_TRUE(CFEqual(value, CFSTR("first")));
  // The owner may replace and unlock it.
  EXPECT_EQ(PMTicketSetCFString(t.ref, CFSTR("owner"), CFSTR("k"), CFSTR("third"), false), noErr);
  EXPECT_EQ(PMTicketReleaseItem(t.ref, CFSTR("k")), noErr);
  // The owner's second set replaced the item instead of adding another under the same key, so one
  // release empties the ticket.
  EXPECT_EQ(PMTicketCountItems(t.ref), 0);
}

TEST(PrintingSession, TicketsAreNamedByHandleAndPrinterGivesItsPPD) {
  PMPrintSession session = nullptr;
  ASSERT_EQ(PMCreateSession(&session), noErr);
  PMTicketRef ticket = nullptr;
  ASSERT_EQ(PMTicketCreate(kCFAllocatorDefault, CFSTR("t"), &ticket), noErr);
  SInt32 handle = PMTicketGetHandle(ticket);
  EXPECT_NE(handle, 0);
  EXPECT_EQ(PMTicketFromHandle(handle), ticket);
  EXPECT_EQ(PMTicketFromHandle(handle + 1000), nullptr);  // a forged number finds nothing

  // The session holds CF objects, so the ticket travels as its 32-bit handle wrapped in a
  // CFNumber. The number can be released right after it is set because the session keeps its own
  // reference, as the read below shows.
  CFNumberRef number = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &handle);
  ASSERT_EQ(PMSessionSetDataInSession(session, CFSTR(kPMPrintSettingsTicketKey), number), noErr);
  CFRelease(number);
  CFTypeRef value = nullptr;
  ASSERT_EQ(PMSessionGetDataFromSession(session, CFSTR(kPMPrintSettingsTicketKey), &value), noErr);
  SInt32 read = 0;
  ASSERT_TRUE(CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberSInt32Type, &read));
  EXPECT_EQ(PMTicketFromHandle(read), ticket);
  EXPECT_EQ(PMSessionGetDataFromSession(session, CFSTR("absent"), &value), kPMInvalidPrintSettings);

  // A released ticket's handle no longer finds it.
  PMTicketReleaseAndClear(&ticket);
  EXPECT_EQ(PMTicketFromHandle(handle), nullptr);

  PMPrinter printer = nullptr;
  // A new session has no current printer: the getter fails and leaves null in the output. After
  // PMSessionSetCurrentPrinter the same call succeeds.
  EXPECT_NE(PMSessionGetCurrentPrinter(session, &printer), noErr);
  EXPECT_EQ(printer, nullptr);
  PMPrinter made = PMPrinterCreate(CFSTR("Studio"), CFSTR("/tmp/some.ppd"), CFSTR("ipp://host/printer"));
  ASSERT_EQ(PMSessionSetCurrentPrinter(session, made), noErr);
  ASSERT_EQ(PMSessionGetCurrentPrinter(session, &printer), noErr);
  EXPECT_TRUE(CFEqual(PMPrinterGetName(printer), CFSTR("Studio")));
  CFURLRef url = nullptr;
  // The Copy calls hand over ownership, so each URL and string obtained from them is released
  // here. The printer's name comes from a Get call and is not.
  ASSERT_EQ(PMPrinterCopyDescriptionURL(printer, CFSTR(kPMPPDDescriptionType), &url), noErr);
  CFStringRef path = CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle);
  EXPECT_TRUE(CFEqual(path, CFSTR("/tmp/some.ppd")));
  CFRelease(path);
  CFRelease(url);
  CFURLRef uri = nullptr;
  ASSERT_EQ(PMPrinterCopyDeviceURI(printer, &uri), noErr);
  CFStringRef scheme = CFURLCopyScheme(uri);
  EXPECT_TRUE(CFEqual(scheme, CFSTR("ipp")));
  CFRelease(scheme);
  CFRelease(uri);
  EXPECT_EQ(PMRelease(session), noErr);  // takes the printer with it
}

TEST(Gestalt, ValuesAndBeepCounter) {
  const OSType selector = FourCC("QDTs");
  long value = 0;
  EXPECT_EQ(Gestalt(selector, &value), gestaltUndefSelectorErr);
  EXPECT_EQ(NewGestaltValue(selector, 42), noErr);
  // Registering a taken selector is refused and leaves the first value, 42, in place; only
  // ReplaceGestaltValue changes it.
  EXPECT_EQ(NewGestaltValue(selector, 43), gestaltDupSelectorErr);
  EXPECT_EQ(Gestalt(selector, &value), noErr);
  EXPECT_EQ(value, 42);
  EXPECT_EQ(ReplaceGestaltValue(selector, 7), noErr);
  EXPECT_EQ(Gestalt(selector, &value), noErr);
  EXPECT_EQ(value, 7);
  // Removes the selector from the shared table, so a repeated run of this test again starts with
  // it undefined. A second delete reports it as unknown.
  EXPECT_EQ(DeleteGestaltValue(selector), noErr);
  EXPECT_EQ(DeleteGestaltValue(selector), gestaltUndefSelectorErr);

  // The system version is answered from the start, as a BCD code, and is
  // the system's: it cannot be registered again.
  value = 0;
  EXPECT_EQ(Gestalt(gestaltSystemVersion, &value), noErr);
  // Each hexadecimal digit is read as a decimal one: 0x1049 is version 10.4.9.
  EXPECT_EQ(value, 0x1049);
  EXPECT_EQ(NewGestaltValue(FourCC("sysv"), 0x1010), gestaltDupSelectorErr);
  EXPECT_EQ(Gestalt(FourCC("sysv"), &value), noErr);
  EXPECT_EQ(value, 0x1049);

  // The counter is shared by the whole process, so it is cleared before the two beeps are counted.
  ScriptedInput::ResetBeepCount();
  SysBeep(1);
  SysBeep(1);
  EXPECT_EQ(ScriptedInput::BeepCount(), 2);
}

TEST(ResourceFiles, BundleMapBecomesCurrentAndCloseRestoresTheApplication) {
  EXPECT_EQ(CurResFile(), kApplicationResFile);
  CFBundleRef fake = reinterpret_cast<CFBundleRef>(0x1);  // the map only keeps the reference
  ResFileRefNum map = CFBundleOpenBundleResourceMap(fake);
  // Opening a map also makes it current. Its number must be above the application's, which also
  // rules out the -1 that a failed open returns.
  ASSERT_GT(map, kApplicationResFile);
  EXPECT_EQ(CurResFile(), map);
  UseResFile(kApplicationResFile);
  EXPECT_EQ(CurResFile(), kApplicationResFile);
  UseResFile(map);
  UseResFile(ResFileRefNum(map + 100));  // unknown: stays
  EXPECT_EQ(ResError(), resFNotFound);
  EXPECT_EQ(CurResFile(), map);
  // The map being closed is the current one, so the application's file takes its place. Selecting
  // the closed number afterwards changes nothing, just as with a number that was never given out.
  CFBundleCloseBundleResourceMap(fake, map);
  EXPECT_EQ(CurResFile(), kApplicationResFile);
  UseResFile(map);  // closed maps are gone
  EXPECT_EQ(CurResFile(), kApplicationResFile);
  EXPECT_EQ(CFBundleOpenBundleResourceMap(nullptr), -1);
}

TEST(FSRef, NamesExistingFilesOnly) {
  FSRef ref;
  CFURLRef tmp = CFURLCreateWithFileSystemPath(kCFAllocatorDefault, CFSTR("/tmp"), kCFURLPOSIXPathStyle, true);
  ASSERT_TRUE(CFURLGetFSRef(tmp, &ref));
  UInt8 path[64];
  EXPECT_EQ(FSRefMakePath(&ref, path, sizeof path), noErr);
  EXPECT_STREQ(reinterpret_cast<char*>(path), "/tmp");
  // "/tmp" needs five bytes with its terminating zero, so a buffer of four is refused rather than
  // given a cut path.
  EXPECT_EQ(FSRefMakePath(&ref, path, 4), paramErr);
  CFURLRef back = CFURLCreateFromFSRef(kCFAllocatorDefault, &ref);
  // The directory flag survives the round trip through the FSRef. The null check comes first
  // because CFURLHasDirectoryPath must not be given a null URL.
  EXPECT_TRUE(back && CFURLHasDirectoryPath(back));
  if (back) CFRelease(back);
  CFRelease(tmp);
  CFURLRef missing =
      CFURLCreateWithFileSystemPath(kCFAllocatorDefault, CFSTR("/no/such/file.ppd"), kCFURLPOSIXPathStyle, false);
  // An FSRef can only be made for something that exists; a well-formed URL to a missing file is
  // not enough.
  EXPECT_FALSE(CFURLGetFSRef(missing, &ref));
  CFRelease(missing);
  EXPECT_FALSE(CFURLGetFSRef(nullptr, &ref));
}

}  // namespace

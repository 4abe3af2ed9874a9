// Session tickets through JobTicket, PrintSettingsTicket and PrinterInfoTicket.
#include <gtest/gtest.h>

#include "CString.h"
#include "JobTicket.h"
#include "PDEBundle.h"
#include "PDEFixture.h"

using namespace pdetest;

namespace {

// A session alone is enough for a plain JobTicket to be valid, but its item calls then answer
// kJobTicketNoTicket. The two derived wrappers are valid only if the session names their ticket.
TEST(JobTicket, SessionWithoutTicketValue) {
  Session s;
  JobTicket ticket(s.session);
  EXPECT_TRUE(ticket.Valid());
  // Starts non-null so that the null check below proves a failed Get clears its output.
  CFStringRef value = CFSTR("junk");
  EXPECT_EQ(ticket.Get(CFSTR("k"), value), kJobTicketNoTicket);
  EXPECT_EQ(value, nullptr);
  EXPECT_EQ(ticket.Set(CFSTR("c"), CFSTR("k"), CFSTR("v"), false), kJobTicketNoTicket);
  EXPECT_EQ(ticket.Release(CFSTR("k")), kJobTicketNoTicket);
  EXPECT_EQ(ticket.LastStatus(), kJobTicketNoTicket);
  EXPECT_FALSE(PrintSettingsTicket(s.session).Valid());
  EXPECT_FALSE(PrinterInfoTicket(s.session).Valid());
  // The cast picks the constructor that takes a session; another one takes a string.
  EXPECT_FALSE(JobTicket(static_cast<PMPrintSession>(nullptr)).Valid());
}

// Get with a long reads a number kept in the session, so it works here without a ticket. GetInt,
// used further down, reads an item of the ticket instead.
TEST(JobTicket, SessionValueZeroOrMissingOrNotANumber) {
  Session s;
  JobTicket ticket(s.session);
  long value = 5;
  EXPECT_EQ(ticket.Get(CFSTR("absent"), value), kJobTicketNoSessionValue);
  EXPECT_EQ(value, 0);
  // A stored zero counts as no value: it gives the same status as a name that was never set.
  s.Name("zero", 0);
  value = 5;
  EXPECT_EQ(ticket.Get(CFSTR("zero"), value), kJobTicketNoSessionValue);
  EXPECT_EQ(value, 0);
  // Text is not converted, so "12" does not read as 12.
  PMSessionSetDataInSession(s.session, CFSTR("text"), CFSTR("12"));
  EXPECT_EQ(ticket.Get(CFSTR("text"), value), kJobTicketNoSessionValue);
  s.Name("n", 77);
  EXPECT_EQ(ticket.Get(CFSTR("n"), value), noErr);
  EXPECT_EQ(value, 77);
  // A handle that names no ticket finds nothing rather than memory.
  s.Name(kPMPrintSettingsTicketKey, 0x7ffffff0);
  EXPECT_FALSE(PrintSettingsTicket(s.session).Valid());
}

TEST(PrintSettingsTicket, ItemsSetAndReadBackWithClientAndLock) {
  Session s;
  s.NameBoth();
  PrintSettingsTicket ticket(s.session);
  ASSERT_TRUE(ticket.Valid());
  EXPECT_EQ(ticket.Ticket(), s.settings);

  const UInt8 bytes[] = {1, 2, 3};
  CFDataRef data = CFDataCreate(kCFAllocatorDefault, bytes, 3);
  CFArrayRef array = CFArrayCreate(kCFAllocatorDefault, nullptr, 0, &kCFTypeArrayCallBacks);
  CFDictionaryRef dict = CFDictionaryCreate(kCFAllocatorDefault, nullptr, nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                            &kCFTypeDictionaryValueCallBacks);
  EXPECT_EQ(ticket.Set(CFSTR("me"), CFSTR("data"), data, false), noErr);
  // The only item set with the lock on; the refused Set further down depends on it.
  EXPECT_EQ(ticket.Set(CFSTR("me"), CFSTR("string"), CFSTR("text"), true), noErr);
  EXPECT_EQ(ticket.Set(CFSTR("me"), CFSTR("dict"), dict, false), noErr);
  EXPECT_EQ(ticket.Set(CFSTR("me"), CFSTR("array"), array, false), noErr);
  EXPECT_EQ(ticket.Set(CFSTR("me"), CFSTR("int"), -2L, false), noErr);

  CFDataRef gotData = nullptr;
  CFStringRef gotString = nullptr;
  CFDictionaryRef gotDict = nullptr;
  long gotInt = 0;
  EXPECT_EQ(ticket.Get(CFSTR("data"), gotData), noErr);
  // CFEqual compares content, so the check holds whether the ticket hands back the same object or
  // an equal one.
  EXPECT_TRUE(CFEqual(gotData, data));
  EXPECT_EQ(ticket.Get(CFSTR("string"), gotString), noErr);
  EXPECT_EQ(Text(gotString), "text");
  EXPECT_EQ(ticket.Get(CFSTR("dict"), gotDict), noErr);
  EXPECT_TRUE(CFEqual(gotDict, dict));
  EXPECT_EQ(ticket.GetInt(CFSTR("int"), gotInt), noErr);
  EXPECT_EQ(gotInt, -2);

  CFStringRef client = nullptr;
  Boolean locked = false;
  ASSERT_EQ(PMTicketGetItemInfo(s.settings, CFSTR("string"), &client, &locked), noErr);
  EXPECT_EQ(Text(client), "me");
  EXPECT_TRUE(locked);
  // The item was locked by "me", so a Set from another client is refused with the platform's own
  // status.
  EXPECT_EQ(ticket.Set(CFSTR("other"), CFSTR("string"), CFSTR("x"), false), kPMItemIsLocked);

  // Wrong types and missing items: the platform's status, outputs cleared.
  gotData = data;
  EXPECT_EQ(ticket.Get(CFSTR("string"), gotData), kPMInvalidValue);
  EXPECT_EQ(gotData, nullptr);
  // Set to 9 before each failing call, so that the 0 afterwards has to come from the call.
  gotInt = 9;
  EXPECT_EQ(ticket.GetInt(CFSTR("data"), gotInt), kPMInvalidValue);
  EXPECT_EQ(gotInt, 0);
  gotInt = 9;
  EXPECT_EQ(ticket.GetInt(CFSTR("absent"), gotInt), kPMKeyNotFound);
  EXPECT_EQ(gotInt, 0);
  // Holds the status of the latest call, here the lookup of "absent", not that of the wrong type
  // before it.
  EXPECT_EQ(ticket.LastStatus(), kPMKeyNotFound);

  // Release takes the item out of the ticket, as the next Get shows. The test's own reference to
  // the data is separate and is dropped below.
  EXPECT_EQ(ticket.Release(CFSTR("data")), noErr);
  EXPECT_EQ(ticket.Get(CFSTR("data"), gotData), kPMKeyNotFound);
  CFRelease(data);
  CFRelease(array);
  CFRelease(dict);
}

TEST(PrinterInfoTicket, GettersReadTheirItemsAndIgnoreWrongTypes) {
  Session s;
  s.NameBoth();
  PrinterInfoTicket info(s.session);
  ASSERT_TRUE(info.Valid());
  EXPECT_FALSE(info.PPDKeyExists());
  EXPECT_FALSE(info.SupportColor());
  // The old text must be gone after a failed read, so a caller cannot mistake it for an answer.
  CString text("stale");
  EXPECT_FALSE(info.PPDFile(text));
  EXPECT_TRUE(text.Empty());

  // Writes straight into the info ticket through the platform call, so that the wrapper is tested
  // for reading alone. An assertion that fails in here returns from the lambda, not from the test.
  auto set = [&](const char* key, CFTypeRef value) {
    CFStringRef k = CFStringCreateWithCString(kCFAllocatorDefault, key, kCFStringEncodingUTF8);
    ASSERT_EQ(PMTicketSetItem(s.info, CFSTR("host"), k, value, false), noErr);
    CFRelease(k);
  };
  SInt32 level = 3;
  // The number type has to match the variable's type, because CFNumberCreate reads the value
  // through a bare pointer.
  CFNumberRef three = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &level);
  set("com.apple.print.PrinterInfo.PMCompiledPPD", CFSTR("/tmp/x.ppd"));
  set("com.apple.print.PrinterInfo.PMSupportsColor", kCFBooleanTrue);
  set("com.apple.print.PrinterInfo.PMDoesCopies", CFSTR("yes"));  // a string is not the true Boolean
  set("com.apple.print.PrinterInfo.PMDescriptionFile", CFSTR("/etc/ppd/VX7000.PPD"));
  set("com.apple.print.PrinterInfo.PMPrinterLongName", three);  // wrong type
  set("com.apple.print.PrinterInfo.PMPostScriptLevel", three);
  set("com.apple.print.PrinterInfo.PMPSVersion", CFSTR("3011.104"));
  set("com.apple.print.PrinterInfo.PMTotalMemInstalled", three);
  // The getters below still read this number, so the ticket has to keep its own hold on it.
  CFRelease(three);

  EXPECT_TRUE(info.PPDKeyExists());
  EXPECT_TRUE(info.SupportColor());
  EXPECT_FALSE(info.SupportCopies());
  EXPECT_EQ(Text(info.PPDFile()), "/etc/ppd/VX7000.PPD");
  EXPECT_TRUE(info.PPDFile(text));
  EXPECT_STREQ(text, "/etc/ppd/VX7000.PPD");
  // The item exists but holds a number. The form that returns a string gives null, and the form
  // that fills a CString gives false.
  EXPECT_EQ(info.GetFullPrinterTypeName(), nullptr);
  EXPECT_FALSE(info.GetFullPrinterTypeName(text));
  EXPECT_EQ(info.MemoryInstalled(), 3);
  // r starts at 5 and must come back as 0 while the call still returns true, so a zero there is
  // not a failure.
  long l = 0, r = 5;
  CString version;
  EXPECT_TRUE(info.PostscriptVersion(&l, &version, &r));
  EXPECT_EQ(l, 3);
  EXPECT_EQ(r, 0);
  EXPECT_STREQ(version, "3011.104");
  // Each output may be null; the result is still true.
  EXPECT_TRUE(info.PostscriptVersion(static_cast<long*>(nullptr), nullptr, nullptr));
}

// The constructor that takes a string makes a new ticket without a session, and two such tickets
// are distinct.
TEST(JobTicket, CreatedTicketIsOwnedAndReleased) {
  JobTicket ticket(CFSTR("com.apple.print.PrintSettingsTicket"));
  ASSERT_TRUE(ticket.Valid());
  // The handle is taken before the second ticket comes and goes, and is looked up afterwards.
  SInt32 handle = PMTicketGetHandle(ticket.Ticket());
  EXPECT_EQ(ticket.Set(CFSTR("c"), CFSTR("k"), 1L, false), noErr);
  {
    JobTicket other(CFSTR("t"));
    EXPECT_NE(other.Ticket(), ticket.Ticket());
  }
  // The end of the inner ticket must not take this one with it: the saved handle still leads to
  // the same ticket.
  EXPECT_EQ(PMTicketFromHandle(handle), ticket.Ticket());
}

TEST(MyGetTicket, FindsTheTicketASessionValueNames) {
  Session s;
  s.NameBoth();
  // A made-up non-null pointer, only there to be overwritten by the first call.
  PMTicketRef ticket = reinterpret_cast<PMTicketRef>(1);
  EXPECT_EQ(MyGetTicket(s.session, CFSTR(kPMPrinterInfoTicketKey), &ticket), noErr);
  EXPECT_EQ(ticket, s.info);
  PMSessionSetDataInSession(s.session, CFSTR("text"), CFSTR("12"));
  EXPECT_EQ(MyGetTicket(s.session, CFSTR("text"), &ticket), -30889);
  // The previous call left the info ticket in this variable, so null shows that a failed lookup
  // clears it.
  EXPECT_EQ(ticket, nullptr);
  EXPECT_NE(MyGetTicket(s.session, CFSTR("absent"), &ticket), noErr);
}

}  // namespace

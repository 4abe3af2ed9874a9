/*
 * Wraps a print ticket that is either created and owned here or found through a print session,
 * which stores the ticket's handle as a number. Session reads go through the numeric Get, and
 * TicketFromSession turns that number into a ticket; the other reads and writes act on mTicket and
 * answer kJobTicketNoTicket without one. Base-class calls leave their result in mLastStatus, while
 * the printer-information lookups funnel through Item and report in mInfoStatus. Those lookups
 * check the Core Foundation type before casting, so a wrongly typed item reads as absent.
 */
#include "JobTicket.h"

#include "CString.h"

// On failure mTicket stays null and mValid false, so the destructor has nothing to release and
// later calls answer kJobTicketNoTicket.
JobTicket::JobTicket(CFStringRef type) {
  PMTicketRef ticket = nullptr;
  mLastStatus = PMTicketCreate(kCFAllocatorDefault, type, &ticket);
  if (mLastStatus == noErr && ticket) {
    mTicket = ticket;
    mOwnsTicket = true;
    mValid = true;
  }
}

JobTicket::JobTicket(PMPrintSession session) : mSession(session) {
  // Without a session mLastStatus keeps its initial noErr, so Valid() is what tells this case
  // apart.
  if (!session) return;
  mLastStatus = TicketFromSession(CFSTR(kPMPrintSettingsTicketKey), mTicket);
  mValid = true;
}

JobTicket::~JobTicket() {
  if (mOwnsTicket && mTicket) PMTicketReleaseAndClear(&mTicket);
}

// Goes through the numeric Get, so mLastStatus changes as well. A noErr result says only that the
// handle was read; callers must still test the ticket for null.
OSStatus JobTicket::TicketFromSession(CFStringRef key, PMTicketRef& ticket) {
  ticket = nullptr;
  long handle = 0;
  OSStatus status = Get(key, handle);
  // The session names the ticket by its handle; an unknown one finds nothing.
  if (status == noErr) ticket = PMTicketFromHandle(SInt32(handle));
  return status;
}

// Unlike the other overloads this one reads the session, not the ticket, so it works while mTicket
// is still null; the constructors depend on that.
OSStatus JobTicket::Get(CFStringRef key, long& value) {
  value = 0;
  CFTypeRef data = nullptr;
  OSStatus status = mSession ? PMSessionGetDataFromSession(mSession, key, &data) : kJobTicketNoSessionValue;
  SInt32 number = 0;
  if (status == noErr) {
    // A handle of 0 counts as no value. A stored 7 gives 7 with noErr; a stored 0, a string, or
    // 5000000000, which does not fit 32 bits, gives kJobTicketNoSessionValue.
    if (!data || CFGetTypeID(data) != CFNumberGetTypeID() ||
        !CFNumberGetValue(static_cast<CFNumberRef>(data), kCFNumberSInt32Type, &number) || number == 0)
      status = kJobTicketNoSessionValue;
  } else {
    // The session's own error code is replaced, so callers have a single code to test for a
    // missing value.
    status = kJobTicketNoSessionValue;
  }
  value = number;
  return mLastStatus = status;
}

// The reference still belongs to the ticket: a caller that needs it beyond the ticket's life must
// retain it.
OSStatus JobTicket::Get(CFStringRef key, CFDataRef& value) {
  value = nullptr;
  return mLastStatus = mTicket ? PMTicketGetCFData(mTicket, kPMTopLevel, kPMTopLevel, key, &value) : kJobTicketNoTicket;
}

OSStatus JobTicket::Get(CFStringRef key, CFStringRef& value) {
  value = nullptr;
  return mLastStatus =
             mTicket ? PMTicketGetCFString(mTicket, kPMTopLevel, kPMTopLevel, key, &value) : kJobTicketNoTicket;
}

OSStatus JobTicket::Get(CFStringRef key, CFDictionaryRef& value) {
  value = nullptr;
  return mLastStatus =
             mTicket ? PMTicketGetCFDictionary(mTicket, kPMTopLevel, kPMTopLevel, key, &value) : kJobTicketNoTicket;
}

OSStatus JobTicket::GetInt(CFStringRef key, long& value) {
  value = 0;
  if (!mTicket) return mLastStatus = kJobTicketNoTicket;
  SInt32 number = 0;
  mLastStatus = PMTicketGetSInt32(mTicket, kPMTopLevel, kPMTopLevel, key, &number);
  // The ticket holds 32 bits, widened here with its sign. Unlike the session read, a stored 0 is a
  // valid result, so only the status tells it from a missing item.
  value = mLastStatus == noErr ? number : 0;
  return mLastStatus;
}

OSStatus JobTicket::Set(CFStringRef client, CFStringRef key, CFArrayRef value, bool locked) {
  return mLastStatus = mTicket ? PMTicketSetCFArray(mTicket, client, key, value, locked) : kJobTicketNoTicket;
}
OSStatus JobTicket::Set(CFStringRef client, CFStringRef key, CFStringRef value, bool locked) {
  return mLastStatus = mTicket ? PMTicketSetCFString(mTicket, client, key, value, locked) : kJobTicketNoTicket;
}
OSStatus JobTicket::Set(CFStringRef client, CFStringRef key, CFDataRef value, bool locked) {
  return mLastStatus = mTicket ? PMTicketSetCFData(mTicket, client, key, value, locked) : kJobTicketNoTicket;
}
OSStatus JobTicket::Set(CFStringRef client, CFStringRef key, CFDictionaryRef value, bool locked) {
  return mLastStatus = mTicket ? PMTicketSetCFDictionary(mTicket, client, key, value, locked) : kJobTicketNoTicket;
}
// The item is written as SInt32, so value must lie within the signed 32-bit range.
OSStatus JobTicket::Set(CFStringRef client, CFStringRef key, long value, bool locked) {
  return mLastStatus = mTicket ? PMTicketSetSInt32(mTicket, client, key, SInt32(value), locked) : kJobTicketNoTicket;
}

OSStatus JobTicket::Release(CFStringRef key) {
  return mLastStatus = mTicket ? PMTicketReleaseItem(mTicket, key) : kJobTicketNoTicket;
}

PrintSettingsTicket::PrintSettingsTicket(PMPrintSession session) : JobTicket(session) {
  // Stricter than the base, which is valid with just a session. mValid has to be part of the test
  // because a null session leaves mLastStatus at noErr.
  mValid = mValid && mLastStatus == noErr && mTicket != nullptr;
}

// ---- printer information ----

PrinterInfoTicket::PrinterInfoTicket(PMPrintSession session) : JobTicket(session) {
  // The base constructor has already put the print-settings ticket here. It must be dropped, or a
  // failed lookup could leave the wrong ticket in use; it is not owned, so clearing the pointer
  // releases nothing.
  mTicket = nullptr;
  mValid = false;
  if (!session) {
    mInfoStatus = kJobTicketNoSessionValue;
    return;
  }
  mInfoStatus = TicketFromSession(CFSTR(kPMPrinterInfoTicketKey), mTicket);
  mValid = mInfoStatus == noErr && mTicket != nullptr;
}

// Every printer-information getter ends here, so mInfoStatus describes the latest lookup only. The
// item is returned without an extra retain and callers must not release it.
CFTypeRef PrinterInfoTicket::Item(const char* key) {
  if (!mTicket) {
    mInfoStatus = kJobTicketNoTicket;
    return nullptr;
  }
  CFStringRef k = CFStringCreateWithCString(kCFAllocatorDefault, key, kCFStringEncodingUTF8);
  CFTypeRef item = nullptr;
  // A null k means the key string could not be made, which is reported as memFullErr without
  // asking the ticket.
  mInfoStatus = k ? PMTicketGetItem(mTicket, kPMTopLevel, kPMTopLevel, k, &item) : memFullErr;
  if (k) CFRelease(k);
  return mInfoStatus == noErr ? item : nullptr;
}

// An item of another type gives null while mInfoStatus stays noErr, because the lookup itself
// succeeded.
CFStringRef PrinterInfoTicket::StringItem(const char* key) {
  CFTypeRef item = Item(key);
  return item && CFGetTypeID(item) == CFStringGetTypeID() ? static_cast<CFStringRef>(item) : nullptr;
}

bool PrinterInfoTicket::StringItem(const char* key, CString& out) {
  out = "";
  CFStringRef item = StringItem(key);
  if (!item) return false;
  out = item;
  return true;
}

// Only a CFBoolean holding true counts. A missing item, a false one and a CFNumber of 1 all give
// false.
bool PrinterInfoTicket::TrueItem(const char* key) {
  CFTypeRef item = Item(key);
  return item && CFGetTypeID(item) == CFBooleanGetTypeID() && CFBooleanGetValue(static_cast<CFBooleanRef>(item));
}

// A result of 0 can mean a stored 0, a missing item, another type, or a number that does not
// convert exactly to 32 bits.
long PrinterInfoTicket::NumberItem(const char* key) {
  CFTypeRef item = Item(key);
  SInt32 value = 0;
  if (!item || CFGetTypeID(item) != CFNumberGetTypeID() ||
      !CFNumberGetValue(static_cast<CFNumberRef>(item), kCFNumberSInt32Type, &value))
    return 0;
  return value;
}

// Joins adjacent literals at compile time, so name must be a string literal:
// PI_KEY("PMDoesCopies") becomes "com.apple.print.PrinterInfo.PMDoesCopies".
#define PI_KEY(name) "com.apple.print.PrinterInfo." name

bool PrinterInfoTicket::PPDKeyExists() { return Item(PI_KEY("PMCompiledPPD")) != nullptr; }
CFStringRef PrinterInfoTicket::GetFullPrinterTypeName() { return StringItem(PI_KEY("PMPrinterLongName")); }
bool PrinterInfoTicket::GetFullPrinterTypeName(CString& out) { return StringItem(PI_KEY("PMPrinterLongName"), out); }
CFStringRef PrinterInfoTicket::GetPrinterMakeAndModel() { return StringItem(PI_KEY("PMMakeAndModelName")); }
bool PrinterInfoTicket::GetPrinterMakeAndModel(CString& out) { return StringItem(PI_KEY("PMMakeAndModelName"), out); }
CFTypeRef PrinterInfoTicket::GetPrinterAddress() { return Item(PI_KEY("PMPrinterAddress")); }
bool PrinterInfoTicket::SupportColor() { return TrueItem(PI_KEY("PMSupportsColor")); }
bool PrinterInfoTicket::SupportCopies() { return TrueItem(PI_KEY("PMDoesCopies")); }
bool PrinterInfoTicket::SupportCopiesAndCollate() { return TrueItem(PI_KEY("PMDoesCopyCollate")); }
bool PrinterInfoTicket::SupportReversePrintingOrder() { return TrueItem(PI_KEY("PMDoesReverseOrder")); }
CFTypeRef PrinterInfoTicket::InputFileList() { return Item(PI_KEY("PMInputFileTypeList")); }
CFTypeRef PrinterInfoTicket::OutputTypeList() { return Item(PI_KEY("PMOutputTypeList")); }
long PrinterInfoTicket::TrueTypeFontRasterizer() { return NumberItem(PI_KEY("PMPSTTRasterizer")); }
long PrinterInfoTicket::MemoryInstalled() { return NumberItem(PI_KEY("PMTotalMemInstalled")); }
CFStringRef PrinterInfoTicket::PPDFile() { return StringItem(PI_KEY("PMDescriptionFile")); }
bool PrinterInfoTicket::PPDFile(CString& out) { return StringItem(PI_KEY("PMDescriptionFile"), out); }
CFStringRef PrinterInfoTicket::GetColorDeviceUUID() { return StringItem(PI_KEY("PMColorDeviceID")); }
bool PrinterInfoTicket::GetColorDeviceUUID(CString& out) { return StringItem(PI_KEY("PMColorDeviceID"), out); }

// Makes all three lookups whichever outputs are wanted, because the result depends on each of
// them. Afterwards mInfoStatus reflects only the revision, the last one read.
bool PrinterInfoTicket::PostscriptVersion(CFTypeRef* level, CFStringRef* version, CFTypeRef* revision) {
  CFTypeRef l = Item(PI_KEY("PMPostScriptLevel"));
  CFStringRef v = StringItem(PI_KEY("PMPSVersion"));
  CFTypeRef r = Item(PI_KEY("PMPSRevision"));
  if (level) *level = l;
  if (version) *version = v;
  if (revision) *revision = r;
  return l || v || r;
}

bool PrinterInfoTicket::PostscriptVersion(long* level, CString* version, long* revision) {
  CFTypeRef l = nullptr, r = nullptr;
  CFStringRef v = nullptr;
  // The argument types select the overload above, which always gets all three outputs here.
  bool any = PostscriptVersion(&l, &v, &r);
  // Level and revision may be stored as a number or as text. A CFNumber of 3 and the string "3"
  // both give 3; null or any other type gives 0, so the returned flag can be true while both
  // numbers are 0.
  auto integer = [](CFTypeRef item) -> long {
    SInt32 value = 0;
    if (item && CFGetTypeID(item) == CFNumberGetTypeID())
      CFNumberGetValue(static_cast<CFNumberRef>(item), kCFNumberSInt32Type, &value);
    else if (item && CFGetTypeID(item) == CFStringGetTypeID())
      value = CFStringGetIntValue(static_cast<CFStringRef>(item));
    return value;
  };
  if (level) *level = integer(l);
  if (revision) *revision = integer(r);
  if (version) {
    if (v)
      *version = v;
    else
      *version = "";
  }
  return any;
}

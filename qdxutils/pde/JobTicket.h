// Typed access to one ticket of the host's print session.
#pragma once

#include "CoreFoundation.h"
#include "PMPrinting.h"

class CString;

inline constexpr OSStatus kJobTicketNoSessionValue = -30875;
inline constexpr OSStatus kJobTicketNoTicket = -30891;

class JobTicket {
 public:
  // A new, empty ticket of that type, owned by this object.
  explicit JobTicket(CFStringRef type);
  // The session's print-settings ticket (not owned). Valid whenever a session
  // is given, whether or not the session names a ticket.
  explicit JobTicket(PMPrintSession session);
  virtual ~JobTicket();
  JobTicket(const JobTicket&) = delete;
  JobTicket& operator=(const JobTicket&) = delete;

  // A session value as a signed 32-bit number; missing or 0: -30875.
  OSStatus Get(CFStringRef key, long& value);
  // Top-level items; the output is cleared first and is not retained.
  OSStatus Get(CFStringRef key, CFDataRef& value);
  OSStatus Get(CFStringRef key, CFStringRef& value);
  OSStatus Get(CFStringRef key, CFDictionaryRef& value);
  OSStatus GetInt(CFStringRef key, long& value);

  OSStatus Set(CFStringRef client, CFStringRef key, CFArrayRef value, bool locked);
  OSStatus Set(CFStringRef client, CFStringRef key, CFStringRef value, bool locked);
  OSStatus Set(CFStringRef client, CFStringRef key, CFDataRef value, bool locked);
  OSStatus Set(CFStringRef client, CFStringRef key, CFDictionaryRef value, bool locked);
  OSStatus Set(CFStringRef client, CFStringRef key, long value, bool locked);
  OSStatus Release(CFStringRef key);

  bool Valid() const { return mValid; }
  OSStatus LastStatus() const { return mLastStatus; }
  PMTicketRef Ticket() const { return mTicket; }

 protected:
  // Finds the ticket a session value names; the status of the read.
  OSStatus TicketFromSession(CFStringRef key, PMTicketRef& ticket);

  PMPrintSession mSession = nullptr;
  PMTicketRef mTicket = nullptr;
  bool mOwnsTicket = false;
  OSStatus mLastStatus = noErr;
  bool mValid = false;
};

class PrintSettingsTicket : public JobTicket {
 public:
  explicit PrintSettingsTicket(PMPrintSession session);
};

class PrinterInfoTicket : public JobTicket {
 public:
  explicit PrinterInfoTicket(PMPrintSession session);

  bool PPDKeyExists();
  CFStringRef GetFullPrinterTypeName();
  bool GetFullPrinterTypeName(CString& out);
  CFStringRef GetPrinterMakeAndModel();
  bool GetPrinterMakeAndModel(CString& out);
  CFTypeRef GetPrinterAddress();
  bool SupportColor();
  bool SupportCopies();
  bool SupportCopiesAndCollate();
  bool SupportReversePrintingOrder();
  CFTypeRef InputFileList();
  CFTypeRef OutputTypeList();
  // Each output is optional; true when any item was found.
  bool PostscriptVersion(CFTypeRef* level, CFStringRef* version, CFTypeRef* revision);
  bool PostscriptVersion(long* level, CString* version, long* revision);
  long TrueTypeFontRasterizer();
  long MemoryInstalled();
  CFStringRef PPDFile();
  bool PPDFile(CString& out);
  CFStringRef GetColorDeviceUUID();
  bool GetColorDeviceUUID(CString& out);

  OSStatus LastStatus() const { return mInfoStatus; }

 private:
  CFTypeRef Item(const char* key);
  CFStringRef StringItem(const char* key);
  bool StringItem(const char* key, CString& out);
  bool TrueItem(const char* key);
  long NumberItem(const char* key);

  OSStatus mInfoStatus = noErr;
};

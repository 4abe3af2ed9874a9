// Printing Manager stand-in: print sessions, printers and tickets.
//
// A ticket is a keyed store of typed values, each item set on behalf of a
// client identifier and with a locked flag. A print session holds named
// values; the tickets are found through them. A session value never holds a
// ticket's address: it holds a number that names the ticket in a table
// (PMTicketGetHandle / PMTicketFromHandle), so a stale or forged number finds
// nothing instead of pointing into memory.
#pragma once

#include "CoreFoundation.h"
#include "MacTypes.h"

typedef struct OpaquePMPrintSession* PMPrintSession;
typedef struct OpaquePMPrinter* PMPrinter;
typedef struct OpaquePMTicketRef* PMTicketRef;

enum : UInt32 { kPMTopLevel = 0 };

inline constexpr OSStatus kPMGeneralError = -30870;
inline constexpr OSStatus kPMInvalidPrintSettings = -30875;
inline constexpr OSStatus kPMInvalidTicket = -30890;
inline constexpr OSStatus kPMInvalidItem = -30891;
inline constexpr OSStatus kPMKeyNotFound = -30895;
inline constexpr OSStatus kPMInvalidValue = -30896;
inline constexpr OSStatus kPMItemIsLocked = -30897;


// Keys of the session values through which the tickets are found.
#define kPMPrintSettingsTicketKey "PMPrintSettingsTicket"
#define kPMPrinterInfoTicketKey "PMPrinterInfoTicket"
#define kPMPPDDescriptionType "PMPPDDescriptionType"


// ---- sessions (the host makes them; plug-ins only read them) ----
OSStatus PMCreateSession(PMPrintSession* session);
OSStatus PMRelease(void* object);  // sessions and printers
OSStatus PMSessionSetDataInSession(PMPrintSession session, CFStringRef key, CFTypeRef data);
// The value is not retained for the caller.
OSStatus PMSessionGetDataFromSession(PMPrintSession session, CFStringRef key, CFTypeRef* data);
OSStatus PMSessionGetCurrentPrinter(PMPrintSession session, PMPrinter* printer);
OSStatus PMSessionSetCurrentPrinter(PMPrintSession session, PMPrinter printer);

// ---- printers ----
// A printer known by its name, the path of its PPD file and its device URI.
PMPrinter PMPrinterCreate(CFStringRef name, CFStringRef ppdPath, CFStringRef deviceURI);
CFStringRef PMPrinterGetName(PMPrinter printer);  // not retained for the caller
OSStatus PMPrinterCopyDescriptionURL(PMPrinter printer, CFStringRef descriptionType, CFURLRef* url);
OSStatus PMPrinterCopyDeviceURI(PMPrinter printer, CFURLRef* uri);

// ---- tickets ----
OSStatus PMTicketCreate(CFAllocatorRef allocator, CFStringRef ticketType, PMTicketRef* ticket);
OSStatus PMTicketReleaseAndClear(PMTicketRef* ticket);
// The number a session value holds for a ticket, and back (null when unknown).
SInt32 PMTicketGetHandle(PMTicketRef ticket);
PMTicketRef PMTicketFromHandle(SInt32 handle);

// Getters address the top level (node indices kPMTopLevel); values are not
// retained for the caller. A missing item is kPMKeyNotFound, an item of
// another type kPMInvalidValue.
OSStatus PMTicketGetItem(PMTicketRef ticket, UInt32 nodeIndex1, UInt32 nodeIndex2, CFStringRef key, CFTypeRef* item);
OSStatus PMTicketGetCFData(PMTicketRef ticket, UInt32 nodeIndex1, UInt32 nodeIndex2, CFStringRef key, CFDataRef* data);
OSStatus PMTicketGetCFString(PMTicketRef ticket, UInt32 nodeIndex1, UInt32 nodeIndex2, CFStringRef key, CFStringRef* string);
OSStatus PMTicketGetCFDictionary(PMTicketRef ticket, UInt32 nodeIndex1, UInt32 nodeIndex2, CFStringRef key,
                                 CFDictionaryRef* dictionary);
OSStatus PMTicketGetCFArray(PMTicketRef ticket, UInt32 nodeIndex1, UInt32 nodeIndex2, CFStringRef key, CFArrayRef* array);
OSStatus PMTicketGetSInt32(PMTicketRef ticket, UInt32 nodeIndex1, UInt32 nodeIndex2, CFStringRef key, SInt32* value);
OSStatus PMTicketGetBoolean(PMTicketRef ticket, UInt32 nodeIndex1, UInt32 nodeIndex2, CFStringRef key, Boolean* value);

// Setters store a retained value on behalf of the client. A locked item can
// only be replaced or removed by the client that set it.
OSStatus PMTicketSetItem(PMTicketRef ticket, CFStringRef clientID, CFStringRef key, CFTypeRef item, Boolean locked);
OSStatus PMTicketSetCFArray(PMTicketRef ticket, CFStringRef clientID, CFStringRef key, CFArrayRef array, Boolean locked);
OSStatus PMTicketSetCFString(PMTicketRef ticket, CFStringRef clientID, CFStringRef key, CFStringRef string, Boolean locked);
OSStatus PMTicketSetCFData(PMTicketRef ticket, CFStringRef clientID, CFStringRef key, CFDataRef data, Boolean locked);
OSStatus PMTicketSetCFDictionary(PMTicketRef ticket, CFStringRef clientID, CFStringRef key, CFDictionaryRef dictionary,
                                 Boolean locked);
OSStatus PMTicketSetSInt32(PMTicketRef ticket, CFStringRef clientID, CFStringRef key, SInt32 value, Boolean locked);
OSStatus PMTicketSetBoolean(PMTicketRef ticket, CFStringRef clientID, CFStringRef key, Boolean value, Boolean locked);
OSStatus PMTicketReleaseItem(PMTicketRef ticket, CFStringRef key);

// Who set an item and whether it is locked (for the host and tests).
OSStatus PMTicketGetItemInfo(PMTicketRef ticket, CFStringRef key, CFStringRef* clientID, Boolean* locked);
CFIndex PMTicketCountItems(PMTicketRef ticket);
// The keys in the order they were first set; a new array the caller releases.
CFArrayRef PMTicketCopyKeys(PMTicketRef ticket);


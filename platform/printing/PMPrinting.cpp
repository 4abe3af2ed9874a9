/*
 * Keeps print sessions, printers and job tickets. Sessions and printers are entered in Objects()
 * with their kind when created; calls check a pointer there before using it, and PMRelease removes
 * the entry and deletes the object. Tickets have their own table, which turns a numeric handle
 * back into a ticket. Ticket items are stored through PMTicketSetItem, which enforces locks, and
 * typed getters check the stored type through GetTyped.
 */
#include "PMPrinting.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "PlatformFaults.h"
#include "../cf/CFInternal.h"

namespace {

// Keys are compared as their UTF-8 text.
std::string KeyText(CFStringRef key) { return qdxcf::CStringUTF8Of(key); }

// A retained reference released when the holder goes.
struct Ref {
  // May be null; the copies and the destructor then skip the retain and release.
  CFTypeRef value = nullptr;
  Ref() = default;
  explicit Ref(CFTypeRef v) : value(v ? CFRetain(v) : nullptr) {}
  Ref(const Ref& other) : value(other.value ? CFRetain(other.value) : nullptr) {}
  Ref& operator=(const Ref& other) {
    if (this != &other) {
      CFTypeRef old = value;
      // The new value is retained before the old one is released, which matters when both holders
      // refer to the same object.
      value = other.value ? CFRetain(other.value) : nullptr;
      if (old) CFRelease(old);
    }
    return *this;
  }
  ~Ref() {
    if (value) CFRelease(value);
  }
};

// One ticket entry: its value, the client that set it, which may be null, and whether others are
// barred from replacing it.
struct Item {
  Ref value;
  Ref client;
  bool locked = false;
};

}  // namespace

struct OpaquePMTicketRef {
  SInt32 handle = 0;
  Ref type;
  // Keys in the order they were first set, which the sorted map does not keep. Each key of items
  // stands here once, so both must change together.
  std::vector<std::string> order;
  std::map<std::string, Item> items;
};

struct OpaquePMPrinter {
  Ref name;
  Ref ppdPath;
  Ref deviceURI;
};

struct OpaquePMPrintSession {
  std::map<std::string, Ref> values;
  // Owned by the session: it is released when replaced by another printer or when the session
  // goes.
  PMPrinter printer = nullptr;
};

namespace {

// Guards the handle table and gNextHandle, not the items inside a ticket.
std::mutex gTicketLock;
// Starts at 1, which leaves 0 as the handle PMTicketGetHandle gives for a null ticket.
SInt32 gNextHandle = 1;
std::map<SInt32, PMTicketRef>& Tickets() {
  static std::map<SInt32, PMTicketRef> tickets;
  return tickets;
}

std::mutex gObjectLock;
std::map<void*, int>& Objects() {  // 1 session, 2 printer
  static std::map<void*, int> objects;
  return objects;
}
// Compares the address without reading through it, so a pointer not in the table, such as one
// already released, simply gives false.
bool IsKind(void* object, int kind) {
  std::lock_guard<std::mutex> guard(gObjectLock);
  auto it = Objects().find(object);
  return it != Objects().end() && it->second == kind;
}
bool IsSession(void* object) { return IsKind(object, 1); }

template <typename T>
OSStatus GetTyped(PMTicketRef ticket, CFStringRef key, CFTypeID type, T* out) {
  // Cleared first, so the output is null on every error. On success it is the ticket's own
  // reference, not retained for the caller.
  if (out) *out = nullptr;
  if (!ticket || !key || !out) return paramErr;
  auto it = ticket->items.find(KeyText(key));
  if (it == ticket->items.end()) return kPMKeyNotFound;
  CFTypeRef value = it->second.value.value;
  // A value of another type is reported apart from a missing key, so callers can tell the two
  // cases.
  if (!value || CFGetTypeID(value) != type) return kPMInvalidValue;
  *out = static_cast<T>(value);
  return noErr;
}

}  // namespace

// The caller ends the session with PMRelease.
OSStatus PMCreateSession(PMPrintSession* session) {
  if (!session) return paramErr;
  *session = nullptr;
  if (PlatformFaults::ShouldFail("PMCreateSession")) return memFullErr;
  auto* created = new OpaquePMPrintSession;
  std::lock_guard<std::mutex> guard(gObjectLock);
  Objects()[created] = 1;
  *session = created;
  return noErr;
}

OSStatus PMRelease(void* object) {
  if (!object) return paramErr;
  int kind = 0;
  {
    std::lock_guard<std::mutex> guard(gObjectLock);
    auto it = Objects().find(object);
    if (it == Objects().end()) return paramErr;
    kind = it->second;
    // Removed under the lock, so of two calls for one object only the first goes on to delete it.
    Objects().erase(it);
  }
  if (kind == 1) {
    auto* session = static_cast<OpaquePMPrintSession*>(object);
    // This call takes gObjectLock again, and the mutex is not recursive, so the block above must
    // have given it up by now.
    if (session->printer) PMRelease(session->printer);
    delete session;
  } else {
    delete static_cast<OpaquePMPrinter*>(object);
  }
  return noErr;
}

OSStatus PMSessionSetDataInSession(PMPrintSession session, CFStringRef key, CFTypeRef data) {
  if (!IsSession(session) || !key) return paramErr;
  // Null data removes the key, and removing an absent key also succeeds. Storing retains the data
  // through Ref.
  if (data)
    session->values[KeyText(key)] = Ref(data);
  else
    session->values.erase(KeyText(key));
  return noErr;
}

// Hands out the session's own reference; a caller that needs it beyond the entry must retain it.
OSStatus PMSessionGetDataFromSession(PMPrintSession session, CFStringRef key, CFTypeRef* data) {
  if (data) *data = nullptr;
  if (!IsSession(session) || !key || !data) return paramErr;
  auto it = session->values.find(KeyText(key));
  if (it == session->values.end()) return kPMInvalidPrintSettings;
  *data = it->second.value;
  return noErr;
}

OSStatus PMSessionGetCurrentPrinter(PMPrintSession session, PMPrinter* printer) {
  if (printer) *printer = nullptr;
  if (!IsSession(session) || !printer) return paramErr;
  if (!session->printer) return kPMGeneralError;
  *printer = session->printer;
  return noErr;
}

OSStatus PMSessionSetCurrentPrinter(PMPrintSession session, PMPrinter printer) {
  if (!IsSession(session)) return paramErr;
  if (printer && !IsKind(printer, 2)) return paramErr;
  // Setting the current printer again must not release it, as the session would then keep a
  // deleted object. Null releases the old printer and leaves none.
  if (session->printer && session->printer != printer) PMRelease(session->printer);
  session->printer = printer;  // the session takes the printer over
  return noErr;
}

// The printer belongs to the caller until PMSessionSetCurrentPrinter hands it to a session;
// otherwise PMRelease ends it.
PMPrinter PMPrinterCreate(CFStringRef name, CFStringRef ppdPath, CFStringRef deviceURI) {
  auto* printer = new OpaquePMPrinter;
  printer->name = Ref(name);
  printer->ppdPath = Ref(ppdPath);
  printer->deviceURI = Ref(deviceURI);
  std::lock_guard<std::mutex> guard(gObjectLock);
  Objects()[printer] = 2;
  return printer;
}

CFStringRef PMPrinterGetName(PMPrinter printer) {
  if (!IsKind(printer, 2)) return nullptr;
  return static_cast<CFStringRef>(printer->name.value);
}

// Only the PPD description type is known here. The URL is a new one that the caller releases, and
// a printer without a PPD path gives kPMKeyNotFound.
OSStatus PMPrinterCopyDescriptionURL(PMPrinter printer, CFStringRef descriptionType, CFURLRef* url) {
  if (url) *url = nullptr;
  if (!IsKind(printer, 2) || !descriptionType || !url) return paramErr;
  if (KeyText(descriptionType) != kPMPPDDescriptionType) return paramErr;
  if (!printer->ppdPath.value) return kPMKeyNotFound;
  *url = CFURLCreateWithFileSystemPath(kCFAllocatorDefault, static_cast<CFStringRef>(printer->ppdPath.value),
                                       kCFURLPOSIXPathStyle, false);
  return *url ? noErr : memFullErr;
}

OSStatus PMPrinterCopyDeviceURI(PMPrinter printer, CFURLRef* uri) {
  if (uri) *uri = nullptr;
  if (!IsKind(printer, 2) || !uri) return paramErr;
  if (!printer->deviceURI.value) return kPMKeyNotFound;
  *uri = CFURLCreateWithString(kCFAllocatorDefault, static_cast<CFStringRef>(printer->deviceURI.value), nullptr);
  // A stored text that does not parse as a URL is reported as an invalid value, unlike a missing
  // one.
  return *uri ? noErr : kPMInvalidValue;
}

OSStatus PMTicketCreate(CFAllocatorRef, CFStringRef ticketType, PMTicketRef* ticket) {
  if (!ticket) return paramErr;
  *ticket = nullptr;
  if (PlatformFaults::ShouldFail("PMTicketCreate")) return memFullErr;
  auto* created = new OpaquePMTicketRef;
  created->type = Ref(ticketType);
  std::lock_guard<std::mutex> guard(gTicketLock);
  // Number and table entry are set under one lock, so each ticket gets its own handle.
  created->handle = gNextHandle++;
  Tickets()[created->handle] = created;
  *ticket = created;
  return noErr;
}

OSStatus PMTicketReleaseAndClear(PMTicketRef* ticket) {
  if (!ticket || !*ticket) return paramErr;
  {
    std::lock_guard<std::mutex> guard(gTicketLock);
    // Taken out of the table before the delete, so PMTicketFromHandle cannot return a ticket
    // already destroyed.
    Tickets().erase((*ticket)->handle);
  }
  delete *ticket;
  *ticket = nullptr;
  return noErr;
}

SInt32 PMTicketGetHandle(PMTicketRef ticket) { return ticket ? ticket->handle : 0; }

// An unknown handle gives null. The ticket is not retained, so it lasts only until its
// PMTicketReleaseAndClear.
PMTicketRef PMTicketFromHandle(SInt32 handle) {
  std::lock_guard<std::mutex> guard(gTicketLock);
  auto it = Tickets().find(handle);
  return it == Tickets().end() ? nullptr : it->second;
}

// Returns the value whatever its type, unretained; the two unnamed numbers are ignored.
OSStatus PMTicketGetItem(PMTicketRef ticket, UInt32, UInt32, CFStringRef key, CFTypeRef* item) {
  if (item) *item = nullptr;
  if (!ticket || !key || !item) return paramErr;
  auto it = ticket->items.find(KeyText(key));
  if (it == ticket->items.end()) return kPMKeyNotFound;
  *item = it->second.value.value;
  return noErr;
}

OSStatus PMTicketGetCFData(PMTicketRef ticket, UInt32, UInt32, CFStringRef key, CFDataRef* data) {
  return GetTyped(ticket, key, CFDataGetTypeID(), data);
}

OSStatus PMTicketGetCFString(PMTicketRef ticket, UInt32, UInt32, CFStringRef key, CFStringRef* string) {
  return GetTyped(ticket, key, CFStringGetTypeID(), string);
}

OSStatus PMTicketGetCFDictionary(PMTicketRef ticket, UInt32, UInt32, CFStringRef key, CFDictionaryRef* dictionary) {
  return GetTyped(ticket, key, CFDictionaryGetTypeID(), dictionary);
}

OSStatus PMTicketGetCFArray(PMTicketRef ticket, UInt32, UInt32, CFStringRef key, CFArrayRef* array) {
  return GetTyped(ticket, key, CFArrayGetTypeID(), array);
}

OSStatus PMTicketGetSInt32(PMTicketRef ticket, UInt32, UInt32, CFStringRef key, SInt32* value) {
  if (value) *value = 0;
  CFNumberRef number = nullptr;
  OSStatus status = GetTyped(ticket, key, CFNumberGetTypeID(), &number);
  if (status != noErr) return status;
  // CFNumberGetValue also fails when the number does not fit, so a stored 5000000000 gives
  // kPMInvalidValue.
  if (!CFNumberGetValue(number, kCFNumberSInt32Type, value)) return kPMInvalidValue;
  return noErr;
}

OSStatus PMTicketGetBoolean(PMTicketRef ticket, UInt32, UInt32, CFStringRef key, Boolean* value) {
  if (value) *value = false;
  CFBooleanRef boolean = nullptr;
  OSStatus status = GetTyped(ticket, key, CFBooleanGetTypeID(), &boolean);
  if (status != noErr) return status;
  // With a null value the call still checks that the key exists and holds a boolean.
  if (value) *value = CFBooleanGetValue(boolean);
  return noErr;
}

// Stores or replaces an item. If client A locks a key, B gets kPMItemIsLocked, while A may set it
// again, and with locked false that also unlocks it.
OSStatus PMTicketSetItem(PMTicketRef ticket, CFStringRef clientID, CFStringRef key, CFTypeRef item, Boolean locked) {
  if (!ticket || !key || !item) return paramErr;
  std::string text = KeyText(key);
  auto it = ticket->items.find(text);
  if (it != ticket->items.end()) {
    // Both clients must be present and equal, so an item locked without a client cannot be
    // replaced at all.
    if (it->second.locked && !(clientID && it->second.client.value && CFEqual(clientID, it->second.client.value)))
      return kPMItemIsLocked;
  } else {
    // Only a new key is appended; a replaced item keeps its place in the order.
    ticket->order.push_back(text);
  }
  Item& entry = ticket->items[text];
  entry.value = Ref(item);
  entry.client = Ref(clientID);
  entry.locked = locked;
  return noErr;
}

// The typed setters add no checks of their own; a null value is refused by PMTicketSetItem.
OSStatus PMTicketSetCFArray(PMTicketRef t, CFStringRef c, CFStringRef k, CFArrayRef v, Boolean l) {
  return PMTicketSetItem(t, c, k, v, l);
}
OSStatus PMTicketSetCFString(PMTicketRef t, CFStringRef c, CFStringRef k, CFStringRef v, Boolean l) {
  return PMTicketSetItem(t, c, k, v, l);
}
OSStatus PMTicketSetCFData(PMTicketRef t, CFStringRef c, CFStringRef k, CFDataRef v, Boolean l) {
  return PMTicketSetItem(t, c, k, v, l);
}
OSStatus PMTicketSetCFDictionary(PMTicketRef t, CFStringRef c, CFStringRef k, CFDictionaryRef v, Boolean l) {
  return PMTicketSetItem(t, c, k, v, l);
}

OSStatus PMTicketSetSInt32(PMTicketRef ticket, CFStringRef clientID, CFStringRef key, SInt32 value, Boolean locked) {
  CFNumberRef number = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &value);
  if (!number) return memFullErr;
  OSStatus status = PMTicketSetItem(ticket, clientID, key, number, locked);
  // The entry has retained the number by now, so this drops only the local reference; after a
  // refused set it frees the number.
  CFRelease(number);
  return status;
}

OSStatus PMTicketSetBoolean(PMTicketRef ticket, CFStringRef clientID, CFStringRef key, Boolean value, Boolean locked) {
  // The two boolean constants are shared objects, so there is nothing to release here.
  return PMTicketSetItem(ticket, clientID, key, value ? kCFBooleanTrue : kCFBooleanFalse, locked);
}

OSStatus PMTicketReleaseItem(PMTicketRef ticket, CFStringRef key) {
  if (!ticket || !key) return paramErr;
  std::string text = KeyText(key);
  auto it = ticket->items.find(text);
  if (it == ticket->items.end()) return kPMKeyNotFound;
  // No client is passed, so even the one that locked the item must first set it again unlocked.
  if (it->second.locked) return kPMItemIsLocked;
  ticket->items.erase(it);
  // The key must leave the order list too, or PMTicketCopyKeys would still list it. It occurs
  // once, so the search stops at the first match.
  for (auto o = ticket->order.begin(); o != ticket->order.end(); ++o) {
    if (*o == text) {
      ticket->order.erase(o);
      break;
    }
  }
  return noErr;
}

OSStatus PMTicketGetItemInfo(PMTicketRef ticket, CFStringRef key, CFStringRef* clientID, Boolean* locked) {
  if (clientID) *clientID = nullptr;
  if (locked) *locked = false;
  if (!ticket || !key) return paramErr;
  auto it = ticket->items.find(KeyText(key));
  if (it == ticket->items.end()) return kPMKeyNotFound;
  // Unretained, and null when the item was set without a client.
  if (clientID) *clientID = static_cast<CFStringRef>(it->second.client.value);
  if (locked) *locked = it->second.locked;
  return noErr;
}

CFIndex PMTicketCountItems(PMTicketRef ticket) { return ticket ? CFIndex(ticket->items.size()) : 0; }

// Lists the keys in the order they were first set, in an array the caller releases. A null ticket
// gives an empty array.
CFArrayRef PMTicketCopyKeys(PMTicketRef ticket) {
  CFMutableArrayRef keys = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
  if (!keys || !ticket) return keys;
  for (const std::string& text : ticket->order) {
    CFStringRef key = CFStringCreateWithCString(kCFAllocatorDefault, text.c_str(), kCFStringEncodingUTF8);
    if (key) {
      CFArrayAppendValue(keys, key);
      // The array holds its own reference, so the one from creation is given up.
      CFRelease(key);
    }
  }
  return keys;
}

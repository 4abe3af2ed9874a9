// Finding the plug-in's bundle, its Contents folder and its localized
// strings, and a guard for the current resource file.
#pragma once

#include "CFBundle.h"
#include "CFString.h"
#include "MacTypes.h"
#include "PMPrinting.h"
#include "ResourceFiles.h"

// A bundle known by a copy of its identifier.
class Bundle {
 public:
  explicit Bundle(CFStringRef identifier);
  virtual ~Bundle();
  Bundle(const Bundle&) = delete;
  Bundle& operator=(const Bundle&) = delete;
  CFStringRef GetID() const { return mID; }

 private:
  CFStringRef mID = nullptr;
};

// Remembers the current resource file and makes it current again on leaving.
class SaveRestoreResFile {
 public:
  SaveRestoreResFile();
  ~SaveRestoreResFile();
  SaveRestoreResFile(const SaveRestoreResFile&) = delete;
  SaveRestoreResFile& operator=(const SaveRestoreResFile&) = delete;

 private:
  SInt16 mResFile;
};

class PDEBundle {
 public:
  PDEBundle() = delete;

  static void InitBundle(CFBundleRef bundle);
  static CFBundleRef GetBundle() { return mBundle; }
  static bool isInitialized() { return mInit; }

  // New strings (the caller releases them); a key the table lacks comes back
  // as itself; null without any bundle.
  static CFStringRef GetLocalizedCFString(CFStringRef key, CFBundleRef bundle = nullptr);
  static CFStringRef GetLocalizedCFStringFromFile(CFStringRef key, CFStringRef table, CFBundleRef bundle = nullptr);
  // The two-way-communication texts ("BidiStrings" table of the recorded
  // bundle); the key is ASCII in the second form.
  static CFStringRef GetBidiString(CFStringRef key);
  static CFStringRef GetBidiString(const char* key);
  // The default-table string in the application's text encoding; the length
  // of the buffer's text (0, with a zero first byte, when there is none).
  static unsigned long GetLocalizedString(CFStringRef key, char* buffer, unsigned long size,
                                          CFBundleRef bundle = nullptr);
  // Copies the string with its terminating zero when it fits; otherwise
  // beeps and answers false (the buffer then starts with a zero byte).
  static bool ConvertCFString(CFStringRef string, char* buffer, unsigned long size, CFStringEncoding encoding);

 private:
  static CFBundleRef mBundle;  // not retained
  static bool mInit;
};

// ---- PDE utilities ----

// The first successful call keeps the bundle retained; later calls return it
// whatever identifier they pass.
CFBundleRef MyGetBundle(CFStringRef identifier);
CFBundleRef MyFreeBundle(CFStringRef identifier);
// The bundle's "Contents" folder as a directory URL (the caller releases it).
CFURLRef CreatePDEContentsURL(CFStringRef identifier);

CFStringRef MyGetTitle();
CFStringRef MyGetCustomTitle(Boolean get, CFStringRef identifier);
CFStringRef MyFreeTitle(CFStringRef identifier);
// The ticket a print-session value names (the session holds the ticket's
// handle as a number); -30889 when the value is not a number.
OSStatus MyGetTicket(PMPrintSession session, CFStringRef key, PMTicketRef* ticket);
void MyReleaseContext(void* block);
void MyDebugMessage(const char* text, long number);
// The host application's string for `key`, copied when shorter than `size`.
unsigned long GetLocalizedString(CFStringRef key, char* buffer, unsigned long size);

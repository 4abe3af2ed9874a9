// What a plug-in writes into the job: PostScript-injection entries gathered
// during Sync, written as an XML property list to a new file under /tmp whose
// path goes into the print-settings ticket, and the saved state of the PPD
// document in that ticket.
#pragma once

#include "CoreFoundation.h"
#include "JobTicket.h"

class PPDXControl;
class QDXPPD;

// Where the print filter puts an entry's bytes.
typedef long PostScriptInjectionSite;
inline constexpr PostScriptInjectionSite kSiteOmitKeyword = -9;
inline constexpr PostScriptInjectionSite kSiteFeatureCode = 81;
inline constexpr PostScriptInjectionSite kSiteSeparations = 11;

class QDXJobTicket : public JobTicket {
 public:
  QDXJobTicket(PrintSettingsTicket* settings, CFStringRef key);
  ~QDXJobTicket() override;

  bool Valid() const { return mValid; }
  OSStatus LastStatus() const { return mLastStatus; }
  bool Dirty() const { return mDirty; }
  unsigned long Count() const { return mCount; }
  CFArrayRef Entries() const { return mEntries; }

  // True when the entry was added or there was nothing to add.
  bool Add(PostScriptInjectionSite site, unsigned char* bytes, unsigned long length);
  bool Add(PostScriptInjectionSite site, char* bytes, unsigned long length);
  // The control's feature code; false for a null control.
  bool Add(PostScriptInjectionSite site, PPDXControl* control);

  // Writes the injection file and stores its path under the key.
  bool Save(CFStringRef client);
  bool SavePPD(QDXPPD* document, CFStringRef client);
  // A new document rebuilt from the saved state, or null.
  QDXPPD* RestorePPD(CFStringRef client, CFURLRef ppd);
  bool Invalidate(CFStringRef client);
  bool EnforceCopiesLimit(CFStringRef client, long copies);

 private:
  PrintSettingsTicket* mSettings = nullptr;
  CFStringRef mKey = nullptr;
  unsigned long mCount = 0;
  CFMutableArrayRef mEntries = nullptr;
  OSStatus mLastStatus = noErr;
  bool mDirty = true;
  bool mValid = false;
};

// A new string (the caller releases it): `head` followed by a new UUID's text
// (the UUID alone without a head); also copied as UTF-8 into `out` (256 bytes
// at most, with the zero) when `out` is given.
CFStringRef CreateRandomFileName(char const* head, char* out);

// Creates `path` afresh (never through a link, never over an existing file),
// gives the open file `mode`, then writes `data`. dupFNErr when something is
// already at the path, the errno-derived status for other failures. A file
// that could not be written completely is removed.
OSStatus WriteNewFile(const char* path, CFDataRef data, unsigned mode);

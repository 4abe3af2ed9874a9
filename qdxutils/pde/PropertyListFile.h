// The plug-ins' own XML property-list files: the bundle's supported-printer
// list ("PrinterList.plist", read only) and the per-user printer-address list
// ("QDX.VantrelPrinter.plist" under the home folder's Library/Preferences).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "CoreFoundation.h"

class PropertyListFile {
 public:
  PropertyListFile(CFURLRef url, CFOptionFlags mutability);
  PropertyListFile(CFURLRef folder, CFStringRef name, CFOptionFlags mutability);
  // `path` follows the home folder ("HOME", else the password database's).
  PropertyListFile(const char* path, CFOptionFlags mutability);
  virtual ~PropertyListFile();
  PropertyListFile(const PropertyListFile&) = delete;
  PropertyListFile& operator=(const PropertyListFile&) = delete;

  bool Valid() const { return mValid; }
  CFPropertyListRef Get() const { return mPropertyList; }
  CFArrayRef GetAsArray() const { return static_cast<CFArrayRef>(mPropertyList); }
  CFURLRef URL() const { return mURL; }
  SInt32 LastStatus() const { return mLastStatus; }

  // Reads a regular file only (a link is followed to one); anything else,
  // a dangling link included, or a file of more than 16 MB, is an error with
  // nothing read.
  bool CreatePropertyListFromFile(CFURLRef url, CFOptionFlags mutability);
  // Replaces the file with the array's XML text; the kept property list stays.
  // A file we may not write is left as it is and the save fails.
  bool Save(CFArrayRef array);

  // The user's home folder, or empty when neither HOME nor the password
  // database gives one.
  static std::string HomeFolder();

 protected:
  // Under an exclusive lock on the file, hands `build` the file's bytes as
  // they are now (empty for a new file) and writes the XML text it answers
  // beside the file, then renames it over the file. `build` answers null
  // (with a status) to give up; the file is then left as it was.
  bool SaveUnderLock(const std::function<CFDataRef(CFDataRef onDisk, SInt32* status)>& build);
  static bool ReadFile(const std::string& path, CFDataRef* data, SInt32* status);

  CFURLRef mURL = nullptr;
  CFDataRef mXMLData = nullptr;
  CFPropertyListRef mPropertyList = nullptr;
  bool mValid = false;
  SInt32 mLastStatus = 0;
};

class PrinterListFile : public PropertyListFile {
 public:
  PrinterListFile(CFURLRef contentsFolder, CFOptionFlags mutability);
  ~PrinterListFile() override;
  // The "*PCFileName" values the plug-in serves (strings only), or null.
  CFArrayRef Get() const { return mPrinterList; }

 private:
  CFArrayRef mPrinterList = nullptr;  // retained
};

// Per printer, in order of adding: name (string), server address (string),
// two-way communication on (Boolean).
class QDXVantrelPrinterPList : public PropertyListFile {
 public:
  QDXVantrelPrinterPList();
  ~QDXVantrelPrinterPList() override;

  bool Valid() const { return mListValid; }
  CFArrayRef List() const { return mList; }
  // Index of the printer's name entry; `found` tells whether it is listed.
  CFIndex Exists(CFStringRef name, bool& found);
  CFStringRef Find(CFStringRef name);  // owned by the list
  bool Add(CFStringRef name, CFStringRef address, bool twoWay);
  bool setIPEnabled(CFStringRef name, bool on);
  bool getIPEnabled(CFStringRef name);
  // Applies this object's changes to the list as it is on disk now (another
  // plug-in or process may have saved since it was read) and writes it; the
  // object then holds the list as saved. A file that was no list, or held an
  // incomplete last triple, is first kept beside it as
  // "QDX.VantrelPrinter.plist.damaged".
  bool Save();

 private:
  // One Add or setIPEnabled since the last Save.
  struct Change {
    CFStringRef name;     // owned
    CFStringRef address;  // owned, or null; with `flagOnly` used only to list the printer again
    bool twoWay;
    bool flagOnly;  // setIPEnabled: the address on disk stays
  };

  // The printer's entry `field` places after its name, or null when unlisted.
  CFTypeRef EntryOf(CFStringRef name, CFIndex field);
  void ForgetChanges();

  CFMutableArrayRef mList = nullptr;
  bool mListValid = false;
  // The kept XML data is a whole list (read so, or written by this object):
  // the same bytes failing to parse later mean the parse failed, not the file.
  bool mXMLIsList = false;
  std::vector<Change> mChanges;
};

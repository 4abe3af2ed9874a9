#include "PropertyListFile.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>


namespace {

// The path's bytes are the file system's own: taking them as text in the
// application encoding would move a home folder with non-ASCII letters.
CFURLRef PathURL(const std::string& path) {
  if (path.empty()) return nullptr;
  return CFURLCreateFromFileSystemRepresentation(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(path.data()),
                                                 CFIndex(path.size()), false);
}

// Makes the folders above `url` (as the platform's home folder has them).
void MakeParentFolders(CFURLRef url) {
  UInt8 path[4096];
  if (!CFURLGetFileSystemRepresentation(url, true, path, sizeof path)) return;
  std::string text(reinterpret_cast<const char*>(path));
  for (size_t slash = text.find('/', 1); slash != std::string::npos; slash = text.find('/', slash + 1))
    mkdir(text.substr(0, slash).c_str(), 0755);
}

// Writes the data beside the file and renames it over the file, so that a
// write that fails part way (a full disk) leaves the old list whole. A file
// reached through a link is replaced where it lies, keeping the link.
bool ReplaceFile(CFURLRef url, CFDataRef data, SInt32* status) {
  UInt8 path[4096];
  if (!CFURLGetFileSystemRepresentation(url, true, path, sizeof path))
    return CFURLWriteDataAndPropertiesToResource(url, data, nullptr, status);
  std::string target(reinterpret_cast<const char*>(path));
  struct stat st {};
  if (lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char* resolved = realpath(target.c_str(), nullptr);
    if (resolved) {
      target = resolved;
      std::free(resolved);
    }
  }
  mode_t mode = stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
  std::string temp = target + ".XXXXXX";
  int fd = mkstemp(temp.data());
  // A folder we cannot add a file to: write in place as before.
  if (fd < 0) return CFURLWriteDataAndPropertiesToResource(url, data, nullptr, status);
  fchmod(fd, mode);
  close(fd);
  CFURLRef tempURL = CFURLCreateFromFileSystemRepresentation(
      kCFAllocatorDefault, reinterpret_cast<const UInt8*>(temp.data()), CFIndex(temp.size()), false);
  bool written = tempURL && CFURLWriteDataAndPropertiesToResource(tempURL, data, nullptr, status);
  if (tempURL) CFRelease(tempURL);
  if (written && rename(temp.c_str(), target.c_str()) != 0) {
    *status = kCFURLUnknownError;
    written = false;
  }
  if (!written) {
    if (*status == 0) *status = -108;
    unlink(temp.c_str());
  }
  return written;
}

bool IsString(CFTypeRef value) { return value && CFGetTypeID(value) == CFStringGetTypeID(); }

}  // namespace

std::string PropertyListFile::HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size_t(size > 0 && size < (1 << 20) ? size : 16384));
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
      *found->pw_dir)
    return found->pw_dir;
  return std::string();
}

PropertyListFile::PropertyListFile(CFURLRef url, CFOptionFlags mutability) {
  mURL = url ? CFURLCopyAbsoluteURL(url) : nullptr;
  if (mURL) CreatePropertyListFromFile(mURL, mutability);
  mValid = true;
}

PropertyListFile::PropertyListFile(CFURLRef folder, CFStringRef name, CFOptionFlags mutability) {
  mURL = folder && name ? CFURLCreateCopyAppendingPathComponent(kCFAllocatorDefault, folder, name, false) : nullptr;
  if (mURL) {
    CreatePropertyListFromFile(mURL, mutability);
    mValid = true;
  }
}

PropertyListFile::PropertyListFile(const char* path, CFOptionFlags mutability) {
  std::string home = HomeFolder();
  // Without a home folder there is no file to read or write.
  if (!home.empty() && path) mURL = PathURL(home + path);
  if (mURL) CreatePropertyListFromFile(mURL, mutability);
  mValid = true;
}

PropertyListFile::~PropertyListFile() {
  if (mPropertyList) CFRelease(mPropertyList);
  if (mXMLData) CFRelease(mXMLData);
  if (mURL) CFRelease(mURL);
}

bool PropertyListFile::CreatePropertyListFromFile(CFURLRef url, CFOptionFlags mutability) {
  if (mXMLData) CFRelease(mXMLData);
  mXMLData = nullptr;
  if (mPropertyList) CFRelease(mPropertyList);
  mPropertyList = nullptr;
  mLastStatus = 0;
  if (!CFURLCreateDataAndPropertiesFromResource(kCFAllocatorDefault, url, &mXMLData, nullptr, nullptr, &mLastStatus) ||
      !mXMLData)
    return false;
  mPropertyList = CFPropertyListCreateFromXMLData(kCFAllocatorDefault, mXMLData, mutability, nullptr);
  return true;
}

bool PropertyListFile::Save(CFArrayRef array) {
  mLastStatus = 0;
  if (!mURL) {
    mLastStatus = kCFURLImproperArgumentsError;
    return false;
  }
  CFDataRef xml = array ? CFPropertyListCreateXMLData(kCFAllocatorDefault, array) : nullptr;
  if (!xml) {
    mLastStatus = -108;
    return false;
  }
  if (mXMLData) CFRelease(mXMLData);
  mXMLData = xml;
  MakeParentFolders(mURL);
  return ReplaceFile(mURL, mXMLData, &mLastStatus);
}

// ---- supported-printer list ----

PrinterListFile::PrinterListFile(CFURLRef contentsFolder, CFOptionFlags mutability)
    : PropertyListFile(contentsFolder, CFSTR("PrinterList.plist"), mutability) {
  CFTypeRef list = nullptr;
  if (mPropertyList && CFGetTypeID(mPropertyList) == CFDictionaryGetTypeID())
    list = CFDictionaryGetValue(static_cast<CFDictionaryRef>(mPropertyList), CFSTR("PCFILENAME"));
  if (!list || CFGetTypeID(list) != CFArrayGetTypeID()) {
    mValid = false;
    return;
  }
  // The check against a PPD reads every entry as a name: keep only the names.
  CFArrayRef names = static_cast<CFArrayRef>(list);
  CFIndex count = CFArrayGetCount(names);
  CFMutableArrayRef strings = CFArrayCreateMutable(kCFAllocatorDefault, count, &kCFTypeArrayCallBacks);
  if (!strings) {
    mValid = false;
    return;
  }
  for (CFIndex i = 0; i < count; ++i) {
    CFTypeRef name = CFArrayGetValueAtIndex(names, i);
    if (IsString(name)) CFArrayAppendValue(strings, name);
  }
  mPrinterList = strings;
}

PrinterListFile::~PrinterListFile() {
  if (mPrinterList) CFRelease(mPrinterList);
}

// ---- printer-address list ----

QDXVantrelPrinterPList::QDXVantrelPrinterPList()
    : PropertyListFile("/Library/Preferences/QDX.VantrelPrinter.plist", kCFPropertyListImmutable) {
  if (mPropertyList && CFGetTypeID(mPropertyList) == CFArrayGetTypeID()) {
    mList = CFArrayCreateMutableCopy(kCFAllocatorDefault, 0, static_cast<CFArrayRef>(mPropertyList));
    // An incomplete trailing group would put every later triple out of step.
    if (mList) {
      CFIndex count = CFArrayGetCount(mList);
      mKeepCopy = count % 3 != 0;
      while (count % 3 != 0) CFArrayRemoveValueAtIndex(mList, --count);
    }
  } else {
    mList = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
    // A file that is there but is no list (edited by hand) reads as empty.
    mKeepCopy = mXMLData && CFDataGetLength(mXMLData) > 0;
  }
  mListValid = mList != nullptr;
}

QDXVantrelPrinterPList::~QDXVantrelPrinterPList() {
  if (mList) CFRelease(mList);
}

CFIndex QDXVantrelPrinterPList::Exists(CFStringRef name, bool& found) {
  found = false;
  if (!mList) return 0;
  CFIndex count = CFArrayGetCount(mList);
  CFIndex index = 0;
  for (; index + 3 <= count; index += 3) {
    CFTypeRef entry = CFArrayGetValueAtIndex(mList, index);
    // An entry of another type (the file is edited by hand) never matches.
    if (name && IsString(entry) &&
        CFStringCompare(static_cast<CFStringRef>(entry), name, kCFCompareCaseInsensitive) == kCFCompareEqualTo) {
      found = true;
      return index;
    }
  }
  return index;
}

CFTypeRef QDXVantrelPrinterPList::EntryOf(CFStringRef name, CFIndex field) {
  bool found = false;
  CFIndex index = Exists(name, found);
  return found ? CFArrayGetValueAtIndex(mList, index + field) : nullptr;
}

CFStringRef QDXVantrelPrinterPList::Find(CFStringRef name) {
  CFTypeRef address = EntryOf(name, 1);
  return IsString(address) ? static_cast<CFStringRef>(address) : nullptr;
}

bool QDXVantrelPrinterPList::Add(CFStringRef name, CFStringRef address, bool twoWay) {
  if (!mList || !IsString(name) || !IsString(address)) return false;
  CFStringRef nameCopy = CFStringCreateCopy(kCFAllocatorDefault, name);
  CFStringRef addressCopy = CFStringCreateCopy(kCFAllocatorDefault, address);
  bool ok = nameCopy && addressCopy;
  if (ok) {
    CFBooleanRef flag = twoWay ? kCFBooleanTrue : kCFBooleanFalse;
    bool found = false;
    CFIndex index = Exists(name, found);
    if (found) {
      CFArraySetValueAtIndex(mList, index + 1, addressCopy);
      CFArraySetValueAtIndex(mList, index + 2, flag);
    } else {
      CFArrayAppendValue(mList, nameCopy);
      CFArrayAppendValue(mList, addressCopy);
      CFArrayAppendValue(mList, flag);
    }
  }
  if (nameCopy) CFRelease(nameCopy);
  if (addressCopy) CFRelease(addressCopy);
  return ok;
}

bool QDXVantrelPrinterPList::setIPEnabled(CFStringRef name, bool on) {
  bool found = false;
  CFIndex index = Exists(name, found);
  if (!found) return false;
  CFArraySetValueAtIndex(mList, index + 2, on ? kCFBooleanTrue : kCFBooleanFalse);
  return true;
}

bool QDXVantrelPrinterPList::getIPEnabled(CFStringRef name) {
  CFTypeRef flag = EntryOf(name, 2);
  return flag && CFGetTypeID(flag) == CFBooleanGetTypeID() && CFBooleanGetValue(static_cast<CFBooleanRef>(flag));
}

bool QDXVantrelPrinterPList::Save() {
  if (!mList) return false;
  // What the list could not take in is kept beside it, under the list's name
  // followed by ".damaged", before the list replaces the file.
  if (mKeepCopy && mXMLData) {
    UInt8 path[4096];
    if (!CFURLGetFileSystemRepresentation(mURL, true, path, sizeof path)) return false;
    std::string copy = std::string(reinterpret_cast<const char*>(path)) + ".damaged";
    CFURLRef copyURL = PathURL(copy);
    SInt32 status = 0;
    bool kept = copyURL && ReplaceFile(copyURL, mXMLData, &status);
    if (copyURL) CFRelease(copyURL);
    if (!kept) {
      mLastStatus = status ? status : -108;
      return false;
    }
    mKeepCopy = false;
  }
  return PropertyListFile::Save(mList);
}

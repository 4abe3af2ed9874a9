#include "PropertyListFile.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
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

bool PathOf(CFURLRef url, std::string& path) {
  UInt8 bytes[PATH_MAX];
  if (!url || !CFURLGetFileSystemRepresentation(url, true, bytes, sizeof bytes)) return false;
  path = reinterpret_cast<const char*>(bytes);
  return !path.empty();
}

// Makes the folders above `path` (as the platform's home folder has them).
void MakeParentFolders(const std::string& path) {
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
    mkdir(path.substr(0, slash).c_str(), 0755);
}

SInt32 StatusOfErrno(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return kCFURLResourceNotFoundError;
    case EACCES:
    case EPERM:
    case EROFS:
      return kCFURLResourceAccessViolationError;
    default:
      return kCFURLUnknownError;
  }
}

// Far beyond any list a user keeps (some hundred thousand printers): a larger
// file is refused rather than taken into memory whole, or the dialog stalls
// or runs out of memory on a file that is no list anyway.
constexpr size_t kMaxFileBytes = size_t(16) << 20;

// The whole of an open regular file; false on a read error or a file larger
// than the limit.
bool ReadAll(int fd, CFDataRef* data) {
  std::vector<UInt8> bytes;
  UInt8 chunk[16384];
  for (;;) {
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    if (bytes.size() + size_t(n) > kMaxFileBytes) return false;
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  *data = CFDataCreate(kCFAllocatorDefault, bytes.data(), CFIndex(bytes.size()));
  return *data != nullptr;
}

bool WriteAll(int fd, const UInt8* bytes, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= size_t(n);
  }
  return true;
}

// Writes `data` to a new file beside `target` and renames it over `target`,
// so that a write that stops part way (a full disk) leaves the old file whole.
// The new file is made exclusively and written through the descriptor that
// made it: nothing else can be slipped in under its name.
bool WriteBeside(const std::string& target, CFDataRef data, mode_t mode, SInt32* status) {
  std::string temp = target + ".XXXXXX";
  int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    *status = StatusOfErrno(errno);
    return false;
  }
  bool ok = fchmod(fd, mode) == 0 &&
            WriteAll(fd, CFDataGetBytePtr(data), size_t(CFDataGetLength(data))) && fsync(fd) == 0;
  int error = ok ? 0 : errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && rename(temp.c_str(), target.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    unlink(temp.c_str());
    *status = error ? StatusOfErrno(error) : kCFURLUnknownError;
    return false;
  }
  // The rename itself is kept only once the folder is on disk too.
  size_t slash = target.rfind('/');
  int folder = open(slash == std::string::npos || slash == 0 ? "/" : target.substr(0, slash).c_str(),
                    O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    fsync(folder);
    close(folder);
  }
  return true;
}

// Devices and FIFOs are never opened at all when it can be helped (opening
// some has effects); the descriptor is checked again once open.
bool NothingOrRegularFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) != 0 ? errno == ENOENT : S_ISREG(st.st_mode);
}

// Holds an exclusive advisory lock on the file at a path for its lifetime.
// A link is followed only to a regular file; a missing file is made (empty)
// so that there is something to lock, and taken away again unless it was
// replaced. Files are replaced by rename, so after the lock is had the name
// must still lead to the locked file; otherwise the lock is taken again.
class FileLock {
 public:
  ~FileLock() {
    if (mFd < 0) return;
    if (mMadeEmpty && !mReplaced && SameFileAtName()) unlink(mTarget.c_str());
    close(mFd);  // lets the lock go
  }

  bool Acquire(const std::string& path, SInt32* status) {
    for (int attempt = 0; attempt < 1000; ++attempt) {
      mTarget = path;
      struct stat link {};
      if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        char* resolved = realpath(path.c_str(), nullptr);
        if (!resolved) {  // a dangling link is not a missing file: keep away
          *status = kCFURLResourceAccessViolationError;
          return false;
        }
        mTarget = resolved;
        std::free(resolved);
      }
      mMadeEmpty = false;
      if (!NothingOrRegularFile(mTarget)) {
        *status = kCFURLResourceAccessViolationError;
        return false;
      }
      mFd = open(mTarget.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
      if (mFd < 0 && errno == ENOENT) {
        mFd = open(mTarget.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (mFd < 0 && errno == EEXIST) continue;
        mMadeEmpty = mFd >= 0;
      }
      if (mFd < 0) {
        *status = errno == ELOOP ? kCFURLResourceAccessViolationError : StatusOfErrno(errno);
        return false;
      }
      if (fstat(mFd, &mStat) != 0 || !S_ISREG(mStat.st_mode)) {
        close(mFd);
        mFd = -1;
        *status = kCFURLResourceAccessViolationError;
        return false;
      }
      int locked;
      while ((locked = flock(mFd, LOCK_EX)) != 0 && errno == EINTR) {
      }
      if (locked == 0 && SameFileAtName()) return true;
      // Replaced (or taken away) while we waited: lock what is there now.
      close(mFd);
      mFd = -1;
      if (locked != 0) {
        *status = kCFURLUnknownError;
        return false;
      }
    }
    *status = kCFURLUnknownError;
    return false;
  }

  int Fd() const { return mFd; }
  const std::string& Target() const { return mTarget; }
  // The mode a new file gets: the old file's, or the usual one for a new list.
  mode_t Mode() const { return mMadeEmpty ? 0644 : (mStat.st_mode & 07777); }
  void Replaced() { mReplaced = true; }
  bool MadeEmpty() const { return mMadeEmpty; }

 private:
  bool SameFileAtName() const {
    struct stat now {};
    return lstat(mTarget.c_str(), &now) == 0 && now.st_dev == mStat.st_dev && now.st_ino == mStat.st_ino;
  }

  int mFd = -1;
  std::string mTarget;
  struct stat mStat {};
  bool mMadeEmpty = false;
  bool mReplaced = false;
};

bool IsString(CFTypeRef value) { return value && CFGetTypeID(value) == CFStringGetTypeID(); }

// Deeper than the platform takes in anyway; the XML reader beneath it walks
// nested containers recursively and a file nested some ten thousand deep
// would overflow the stack before the platform could refuse it.
constexpr int kMaxNesting = 512;

bool StartsWith(const char* at, const char* end, const char* text) {
  size_t n = std::strlen(text);
  return size_t(end - at) >= n && std::memcmp(at, text, n) == 0;
}

// Whether XML text opens arrays or dictionaries deeper than the limit
// (comments and character data skipped, empty elements not counted).
bool NestedTooDeep(CFDataRef xml) {
  const char* at = reinterpret_cast<const char*>(CFDataGetBytePtr(xml));
  const char* end = at + CFDataGetLength(xml);
  int depth = 0;
  while ((at = static_cast<const char*>(std::memchr(at, '<', size_t(end - at)))) != nullptr) {
    const char* skipTo = nullptr;
    if (StartsWith(at, end, "<!--")) skipTo = "-->";
    else if (StartsWith(at, end, "<![CDATA[")) skipTo = "]]>";
    if (skipTo) {
      const char* found = std::search(at, end, skipTo, skipTo + std::strlen(skipTo));
      if (found == end) return false;  // not well formed: the reader refuses it
      at = found;
      continue;
    }
    const char* close = static_cast<const char*>(std::memchr(at, '>', size_t(end - at)));
    if (!close) return false;
    bool opens = StartsWith(at, end, "<array") || StartsWith(at, end, "<dict");
    bool closes = StartsWith(at, end, "</array") || StartsWith(at, end, "</dict");
    if (opens && close[-1] != '/' && ++depth > kMaxNesting) return true;
    if (closes && depth > 0) --depth;
    at = close + 1;
  }
  return false;
}

CFPropertyListRef ParseXML(CFDataRef xml, CFOptionFlags mutability) {
  if (!xml || CFDataGetLength(xml) == 0 || NestedTooDeep(xml)) return nullptr;
  return CFPropertyListCreateFromXMLData(kCFAllocatorDefault, xml, mutability, nullptr);
}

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

bool PropertyListFile::ReadFile(const std::string& path, CFDataRef* data, SInt32* status) {
  *data = nullptr;
  if (!NothingOrRegularFile(path)) {
    *status = kCFURLResourceAccessViolationError;
    return false;
  }
  // Not blocking: a FIFO put where the file should be must not hang the dialog.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    struct stat link {};
    // A dangling link is an error, not a file still to be made.
    *status = errno == ENOENT && lstat(path.c_str(), &link) == 0 ? kCFURLResourceAccessViolationError
                                                                  : StatusOfErrno(errno);
    return false;
  }
  struct stat st {};
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (!ok)
    *status = kCFURLResourceAccessViolationError;
  else if (!(ok = size_t(st.st_size) <= kMaxFileBytes))
    *status = kCFURLUnknownError;
  else if (!(ok = ReadAll(fd, data)))
    *status = kCFURLUnknownError;
  close(fd);
  return ok;
}

bool PropertyListFile::CreatePropertyListFromFile(CFURLRef url, CFOptionFlags mutability) {
  if (mXMLData) CFRelease(mXMLData);
  mXMLData = nullptr;
  if (mPropertyList) CFRelease(mPropertyList);
  mPropertyList = nullptr;
  mLastStatus = 0;
  std::string path;
  if (!PathOf(url, path)) {
    mLastStatus = kCFURLImproperArgumentsError;
    return false;
  }
  if (!ReadFile(path, &mXMLData, &mLastStatus)) return false;
  mPropertyList = ParseXML(mXMLData, mutability);
  return true;
}

bool PropertyListFile::SaveUnderLock(const std::function<CFDataRef(CFDataRef onDisk, SInt32* status)>& build) {
  mLastStatus = 0;
  std::string path;
  if (!PathOf(mURL, path)) {
    mLastStatus = kCFURLImproperArgumentsError;
    return false;
  }
  MakeParentFolders(path);
  FileLock lock;
  if (!lock.Acquire(path, &mLastStatus)) return false;
  // Replacing by rename needs only the folder's permission: a list the user
  // made read-only is kept as it is, as writing into it would.
  if (!lock.MadeEmpty() && faccessat(AT_FDCWD, lock.Target().c_str(), W_OK, AT_EACCESS) != 0) {
    mLastStatus = StatusOfErrno(errno);
    return false;
  }
  struct stat st {};
  CFDataRef onDisk = nullptr;
  if (fstat(lock.Fd(), &st) != 0 || size_t(st.st_size) > kMaxFileBytes || !ReadAll(lock.Fd(), &onDisk)) {
    mLastStatus = kCFURLUnknownError;
    return false;
  }
  CFDataRef xml = build(onDisk, &mLastStatus);
  CFRelease(onDisk);
  if (!xml) {
    if (mLastStatus == 0) mLastStatus = -108;
    return false;
  }
  if (!WriteBeside(lock.Target(), xml, lock.Mode(), &mLastStatus)) {
    CFRelease(xml);
    return false;
  }
  lock.Replaced();
  if (mXMLData) CFRelease(mXMLData);
  mXMLData = xml;
  return true;
}

bool PropertyListFile::Save(CFArrayRef array) {
  if (!array) {
    mLastStatus = -108;
    return false;
  }
  return SaveUnderLock([array](CFDataRef, SInt32*) { return CFPropertyListCreateXMLData(kCFAllocatorDefault, array); });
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

namespace {

// The list held by a file's bytes: the array's triples, or an empty list for
// a missing file or one that is no list. `damaged` tells that the file held
// what the list had to drop (another root, or an incomplete last triple).
CFMutableArrayRef ListFromXML(CFDataRef xml, CFPropertyListRef parsed, bool& damaged) {
  damaged = false;
  CFPropertyListRef root = parsed;
  if (!root && xml && CFDataGetLength(xml) > 0)
    root = ParseXML(xml, kCFPropertyListImmutable);
  else if (root)
    CFRetain(root);
  CFMutableArrayRef list = nullptr;
  if (root && CFGetTypeID(root) == CFArrayGetTypeID()) {
    list = CFArrayCreateMutableCopy(kCFAllocatorDefault, 0, static_cast<CFArrayRef>(root));
    // An incomplete trailing group would put every later triple out of step.
    if (list) {
      CFIndex count = CFArrayGetCount(list);
      damaged = count % 3 != 0;
      while (count % 3 != 0) CFArrayRemoveValueAtIndex(list, --count);
    }
  } else {
    list = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
    // A file that is there but is no list (edited by hand) reads as empty.
    damaged = xml && CFDataGetLength(xml) > 0;
  }
  if (root) CFRelease(root);
  return list;
}

bool SameBytes(CFDataRef a, CFDataRef b) {
  if (!a || !b || CFDataGetLength(a) != CFDataGetLength(b)) return false;
  return std::memcmp(CFDataGetBytePtr(a), CFDataGetBytePtr(b), size_t(CFDataGetLength(a))) == 0;
}

CFIndex IndexOfPrinter(CFArrayRef list, CFStringRef name, bool& found) {
  found = false;
  if (!list) return 0;
  CFIndex count = CFArrayGetCount(list);
  CFIndex index = 0;
  for (; index + 3 <= count; index += 3) {
    CFTypeRef entry = CFArrayGetValueAtIndex(list, index);
    // An entry of another type (the file is edited by hand) never matches.
    if (name && IsString(entry) &&
        CFStringCompare(static_cast<CFStringRef>(entry), name, kCFCompareCaseInsensitive) == kCFCompareEqualTo) {
      found = true;
      return index;
    }
  }
  return index;
}

// Sets a printer's flag and, unless only the flag changes, its address; a
// new printer (with an address) is appended.
void SetPrinter(CFMutableArrayRef list, CFStringRef name, CFStringRef address, bool twoWay, bool flagOnly) {
  CFBooleanRef flag = twoWay ? kCFBooleanTrue : kCFBooleanFalse;
  bool found = false;
  CFIndex index = IndexOfPrinter(list, name, found);
  if (found) {
    if (address && !flagOnly) CFArraySetValueAtIndex(list, index + 1, address);
    CFArraySetValueAtIndex(list, index + 2, flag);
  } else if (address) {
    CFArrayAppendValue(list, name);
    CFArrayAppendValue(list, address);
    CFArrayAppendValue(list, flag);
  }
}

}  // namespace

QDXVantrelPrinterPList::QDXVantrelPrinterPList()
    : PropertyListFile("/Library/Preferences/QDX.VantrelPrinter.plist", kCFPropertyListImmutable) {
  bool damaged = false;
  mList = ListFromXML(mXMLData, mPropertyList, damaged);
  mListValid = mList != nullptr;
  mXMLIsList = mListValid && mPropertyList && !damaged;
}

QDXVantrelPrinterPList::~QDXVantrelPrinterPList() {
  ForgetChanges();
  if (mList) CFRelease(mList);
}

void QDXVantrelPrinterPList::ForgetChanges() {
  for (Change& c : mChanges) {
    CFRelease(c.name);
    if (c.address) CFRelease(c.address);
  }
  mChanges.clear();
}

CFIndex QDXVantrelPrinterPList::Exists(CFStringRef name, bool& found) { return IndexOfPrinter(mList, name, found); }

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
  if (!nameCopy || !addressCopy) {
    if (nameCopy) CFRelease(nameCopy);
    if (addressCopy) CFRelease(addressCopy);
    return false;
  }
  SetPrinter(mList, nameCopy, addressCopy, twoWay, false);
  mChanges.push_back(Change{nameCopy, addressCopy, twoWay, false});  // the change owns both copies
  return true;
}

bool QDXVantrelPrinterPList::setIPEnabled(CFStringRef name, bool on) {
  bool found = false;
  CFIndex index = Exists(name, found);
  if (!found) return false;
  CFArraySetValueAtIndex(mList, index + 2, on ? kCFBooleanTrue : kCFBooleanFalse);
  // Only the flag changes: an address the other plug-in saved meanwhile
  // stays. Should another program have dropped the printer, it comes back
  // with the address this list knows.
  CFTypeRef address = CFArrayGetValueAtIndex(mList, index + 1);
  CFTypeRef stored = CFArrayGetValueAtIndex(mList, index);
  mChanges.push_back(Change{static_cast<CFStringRef>(CFRetain(stored)),
                            IsString(address) ? static_cast<CFStringRef>(CFRetain(address)) : nullptr, on, true});
  return true;
}

bool QDXVantrelPrinterPList::getIPEnabled(CFStringRef name) {
  CFTypeRef flag = EntryOf(name, 2);
  return flag && CFGetTypeID(flag) == CFBooleanGetTypeID() && CFBooleanGetValue(static_cast<CFBooleanRef>(flag));
}

bool QDXVantrelPrinterPList::Save() {
  if (!mList) return false;
  CFMutableArrayRef merged = nullptr;
  bool saved = SaveUnderLock([&](CFDataRef onDisk, SInt32* status) -> CFDataRef {
    // Another plug-in may have saved since this list was read: start from the
    // file as it is now and apply only what changed here.
    bool damaged = false;
    merged = ListFromXML(onDisk, nullptr, damaged);
    if (!merged) return nullptr;
    // Bytes known to be a whole list that fail to parse now (memory ran out)
    // are no damage: replacing them would drop every other printer.
    if (damaged && mXMLIsList && SameBytes(onDisk, mXMLData)) {
      *status = -108;
      return nullptr;
    }
    // What the list could not take in is kept beside it, under the list's
    // name followed by ".damaged", before the list replaces the file.
    if (damaged) {
      std::string path;
      if (!PathOf(mURL, path) || !WriteBeside(path + ".damaged", onDisk, 0600, status)) return nullptr;
    }
    for (const Change& c : mChanges) SetPrinter(merged, c.name, c.address, c.twoWay, c.flagOnly);
    return CFPropertyListCreateXMLData(kCFAllocatorDefault, merged);
  });
  if (saved) {
    CFRelease(mList);
    mList = merged;
    mXMLIsList = true;
    ForgetChanges();
  } else if (merged) {
    CFRelease(merged);
  }
  return saved;
}

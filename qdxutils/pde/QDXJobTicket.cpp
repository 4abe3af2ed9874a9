/*
 * Gathers PostScript fragments as pairs of site number and data in one flat array, writes that
 * array as XML to a new file in /tmp, and puts the file's path into the print-settings ticket
 * under mKey. Adding a fragment marks the ticket dirty; Save writes only while that mark is set
 * and clears it once the path is stored. WriteNewFile answers in Mac OS status codes, and its
 * dupFNErr is what makes Save try another random name.
 */
#include "QDXJobTicket.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Names tried before giving up when each new name is already taken.
constexpr int kNameAttempts = 8;

// The EEXIST case steers control as well as reporting: Save tries a new name only on dupFNErr, so
// every other code ends its attempts.
OSStatus StatusOfErrno(int error) {
  switch (error) {
    case EEXIST: return dupFNErr;
    case ENOENT:
    case ENOTDIR: return dirNFErr;
    case EACCES:
    case EPERM:
    case EROFS: return permErr;
    case ENOSPC: return dirFulErr;
    case ENOMEM: return memFullErr;
    default: return ioErr;
  }
}

}  // namespace

// The key is copied, but the settings ticket is only pointed to, so it has to outlive the calls
// made on this object.
QDXJobTicket::QDXJobTicket(PrintSettingsTicket* settings, CFStringRef key)
    : JobTicket(CFSTR("com.apple.print.PrintSettingsTicket")), mSettings(settings) {
  mValid = false;
  if (!settings || !key) return;
  mKey = CFStringCreateCopy(kCFAllocatorDefault, key);
  // These callbacks make the array retain what is appended, which is why Add releases its own
  // references afterwards.
  mEntries = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
  if (!mEntries) mLastStatus = memFullErr;
  mValid = mKey && mEntries;
}

QDXJobTicket::~QDXJobTicket() {
  if (mEntries) CFRelease(mEntries);
  if (mKey) CFRelease(mKey);
}

bool QDXJobTicket::Add(PostScriptInjectionSite site, unsigned char* bytes, unsigned long length) {
  mLastStatus = noErr;
  if (!mEntries || length == 0) return true;
  // The bound is the largest signed 32-bit value, so the cast to CFIndex below cannot turn
  // negative where CFIndex has 32 bits.
  if (!bytes || length > 0x7fffffffUL) {
    mLastStatus = paramErr;
    return false;
  }
  SInt32 number = SInt32(site);
  CFNumberRef siteNumber = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &number);
  CFDataRef data = CFDataCreate(kCFAllocatorDefault, bytes, CFIndex(length));
  if (!siteNumber || !data) {
    if (siteNumber) CFRelease(siteNumber);
    if (data) CFRelease(data);
    mLastStatus = memFullErr;
    return false;
  }
  mDirty = true;
  // Each entry takes two elements. After two calls the array holds site, data, site, data, while
  // mCount is 2.
  CFArrayAppendValue(mEntries, siteNumber);
  CFArrayAppendValue(mEntries, data);
  ++mCount;
  CFRelease(siteNumber);
  CFRelease(data);
  return true;
}

bool QDXJobTicket::Add(PostScriptInjectionSite site, char* bytes, unsigned long length) {
  return Add(site, reinterpret_cast<unsigned char*>(bytes), length);
}

OSStatus WriteNewFile(const char* path, CFDataRef data, unsigned mode) {
  if (!path || !*path || !data) return paramErr;
  // Exclusive creation that does not follow a link: nobody else's file (or a
  // link planted at the name in the shared /tmp) is ever opened or replaced.
  int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return StatusOfErrno(errno);
  OSStatus status = noErr;
  // The mode goes on the open file, so it is the file we made that changes.
  if (fchmod(fd, mode_t(mode)) != 0) status = StatusOfErrno(errno);
  const UInt8* p = CFDataGetBytePtr(data);
  size_t left = size_t(CFDataGetLength(data));
  // A write may take fewer bytes than asked. If 4096 of 5000 are taken, p moves on by 4096 and the
  // next turn writes the remaining 904. An interrupted call is simply repeated, and a failed
  // fchmod above skips the loop.
  while (status == noErr && left > 0) {
    ssize_t n = write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of zero bytes sets no errno, so it is counted as a full disk and ends as dirFulErr
      // instead of looping forever.
      status = StatusOfErrno(n < 0 ? errno : ENOSPC);
      break;
    }
    p += n;
    left -= size_t(n);
  }
  // Closing can report a late write error. An earlier status is kept, as it is nearer to the
  // cause.
  if (close(fd) != 0 && status == noErr) status = ioErr;
  // The exclusive open succeeded, so the file removed here is the one this call created.
  if (status != noErr) unlink(path);
  return status;
}

bool QDXJobTicket::Save(CFStringRef client) {
  if (!mSettings) return false;
  if (!mDirty) return true;
  if (!client) return false;
  if (!mEntries || mCount == 0) return true;

  bool saved = false;
  char path[256] = {0};
  CFDataRef xml = CFPropertyListCreateXMLData(kCFAllocatorDefault, mEntries);
  if (!xml) {
    mLastStatus = memFullErr;
  } else {
    // Starting from dupFNErr lets the loop run its first turn; after that it goes on only while
    // the name was taken, for eight names at most.
    mLastStatus = dupFNErr;
    for (int attempt = 0; attempt < kNameAttempts && mLastStatus == dupFNErr; ++attempt) {
      CFStringRef name = CreateRandomFileName("/tmp/Vyrel.temp", path);
      if (!name) {
        mLastStatus = memFullErr;
        break;
      }
      CFRelease(name);
      mLastStatus = WriteNewFile(path, xml, 0644);  // a taken name gets a new one
    }
    if (mLastStatus == noErr) {
      CFStringRef pathString = CFStringCreateWithCString(kCFAllocatorDefault, path, kCFStringEncodingUTF8);
      OSStatus status = pathString ? mSettings->Set(client, mKey, pathString, false) : memFullErr;
      if (pathString) CFRelease(pathString);
      if (status == noErr) {
        saved = true;
      } else {
        mLastStatus = status;
        unlink(path);  // nothing names it
      }
    }
    CFRelease(xml);
  }
  if (saved) {
    mDirty = false;
  } else {
    // An older job's path must not stay behind as if it were this job's; the
    // entries stay to be written by a retry.
    mSettings->Release(mKey);
  }
  return saved;
}

// Takes the stored path out of the ticket only; the file in /tmp and the gathered entries stay.
bool QDXJobTicket::Invalidate(CFStringRef client) {
  if (mSettings && mKey) mSettings->Release(mKey);
  return true;
}

bool QDXJobTicket::EnforceCopiesLimit(CFStringRef client, long copies) {
  if (!mSettings) return false;
  mLastStatus = mSettings->Set(client, CFSTR("com.apple.print.PrintSettings.PMCopies"), copies, false);
  return mLastStatus == noErr;
}

CFStringRef CreateRandomFileName(char const* head, char* out) {
  if (out) out[0] = '\0';
  CFUUIDRef uuid = CFUUIDCreate(kCFAllocatorDefault);
  if (!uuid) return nullptr;
  CFStringRef uuidText = CFUUIDCreateString(kCFAllocatorDefault, uuid);
  CFRelease(uuid);
  if (!uuidText) return nullptr;
  CFStringRef name = nullptr;
  if (head) {
    name = CFStringCreateWithFormat(kCFAllocatorDefault, nullptr, CFSTR("%s%@"), head, uuidText);
    CFRelease(uuidText);
  } else {
    // The UUID text itself becomes the result here, so its reference passes to the caller and is
    // not released.
    name = uuidText;
  }
  // The 15 characters Save passes as head and the 36 of the UUID make 51, plus the zero, well
  // within 256. A name that does not fit leaves `out` empty, and WriteNewFile refuses an empty
  // path with paramErr.
  if (name && out && !CFStringGetCString(name, out, 256, kCFStringEncodingUTF8)) out[0] = '\0';
  return name;
}

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>

#include "CFInternal.h"
#include "PlatformFaults.h"

using namespace qdxcf;

namespace {

// Checks the type before use, so callers need only test for null to refuse a wrong object.
const __CFURL* U(CFURLRef u) { return Is(u, URLType()) ? u : nullptr; }

// One fault point shared by the functions that hand out URLs. They test it last in their
// conditions, so it isn't consulted for arguments already refused.
bool Fails() { return PlatformFaults::ShouldFail("CFURLCreate"); }

// Folds "//", "/./" and "/../" so that equal files give equal URLs.
std::string Normalize(const std::string& absolute) {
  // Works as a stack of components: "/a//b/./../c" pushes a and b, pops b at "..", then pushes c,
  // giving "/a/c". A ".." with nothing to pop is dropped, so the result can't climb above the
  // root. A trailing '/' is lost too, which is why callers carry the directory flag separately.
  std::vector<std::string> parts;
  size_t i = 0;
  while (i <= absolute.size()) {
    size_t j = absolute.find('/', i);
    if (j == std::string::npos) j = absolute.size();
    std::string part = absolute.substr(i, j - i);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::string out;
  for (const auto& p : parts) out += "/" + p;
  return out.empty() ? "/" : out;
}

// Works on bytes, so a space becomes "%20" and a two-byte UTF-8 character becomes two escapes. '%'
// is not in the allowed set and turns into "%25", which lets Unescape restore a path that holds a
// literal '%'.
std::string Escape(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    if (isalnum(c) || strchr("/-._~!$&'()*+,;=:@", c)) {
      out.push_back(char(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

int HexDigit(char c) { return HexDigitValue(static_cast<unsigned char>(c)); }

std::string Unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text; a '%' without two hex digits is kept as it is. "%41"
    // gives 4 * 16 + 1 = 65, 'A'. Decoded bytes aren't scanned again, so "%2541" gives "%41".
    if (text[i] == '%' && i + 2 < text.size() + 0 && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
      out.push_back(char(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

CFURLRef MakeFile(const std::string& path, bool isDirectory) {
  if (path.empty()) return nullptr;
  std::string absolute = path;
  if (absolute[0] != '/') {
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) return nullptr;
    absolute = std::string(cwd) + "/" + absolute;
  }
  auto* u = new __CFURL;
  u->isFile = true;
  u->path = Normalize(absolute);
  u->isDirectory = isDirectory || u->path == "/";
  u->string = "file://" + Escape(u->path);
  if (u->isDirectory && u->path != "/") u->string += "/";
  u->cfString = MakeStringUTF8(u->string);
  return u;
}

}  // namespace

__CFURL::~__CFURL() {
  // The URL owns this string, which CFURLGetString lends out without a retain.
  if (cfString) CFRelease(cfString);
}

CFStringRef __CFURL::CopyDescription() const { return MakeStringUTF8(string); }

CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef, CFStringRef filePath, CFURLPathStyle, Boolean isDirectory) {
  if (!Is(filePath, StringType()) || Fails()) return nullptr;
  return MakeFile(UTF8Of(filePath), isDirectory);
}

CFURLRef CFURLCreateFromFileSystemRepresentation(CFAllocatorRef, const UInt8* buffer, CFIndex bufLen,
                                                 Boolean isDirectory) {
  if (!buffer || bufLen <= 0 || Fails()) return nullptr;
  std::string path(reinterpret_cast<const char*>(buffer), size_t(bufLen));
  // The bytes need no terminator, but a NUL among them ends the path early.
  path = path.substr(0, path.find('\0'));
  return MakeFile(path, isDirectory);
}

CFURLRef CFURLCreateWithString(CFAllocatorRef, CFStringRef urlString, CFURLRef) {
  if (!Is(urlString, StringType()) || Fails()) return nullptr;
  std::string text = UTF8Of(urlString);
  if (text.empty()) return nullptr;
  if (text.compare(0, 7, "file://") == 0) {
    std::string rest = text.substr(7);
    if (rest.compare(0, 9, "localhost") == 0) rest = rest.substr(9);
    if (rest.empty() || rest[0] != '/') return nullptr;
    bool dir = rest.size() > 1 && rest.back() == '/';
    return MakeFile(Unescape(rest), dir);
  }
  size_t colon = text.find(':');
  // Requires a non-empty scheme before the colon; CFURLCopyScheme depends on that colon being
  // present.
  if (colon == std::string::npos || colon == 0) return nullptr;
  auto* u = new __CFURL;
  u->string = text;
  u->cfString = MakeStringUTF8(u->string);
  return u;
}

CFURLRef CFURLCopyAbsoluteURL(CFURLRef url) {
  const __CFURL* u = U(url);
  if (!u || Fails()) return nullptr;
  // Returns the same object with one more reference, so the caller must release it.
  return static_cast<CFURLRef>(CFRetain(u));
}

CFURLRef CFURLCreateCopyAppendingPathComponent(CFAllocatorRef, CFURLRef url, CFStringRef pathComponent,
                                               Boolean isDirectory) {
  const __CFURL* u = U(url);
  if (!u || !u->isFile || !Is(pathComponent, StringType()) || Fails()) return nullptr;
  std::string component = UTF8Of(pathComponent);
  return MakeFile(u->path == "/" ? "/" + component : u->path + "/" + component, isDirectory);
}

CFURLRef CFURLCreateCopyDeletingLastPathComponent(CFAllocatorRef, CFURLRef url) {
  const __CFURL* u = U(url);
  if (!u || !u->isFile || Fails()) return nullptr;
  size_t slash = u->path.rfind('/');
  // "/a/b" gives "/a", while "/a" has its only slash at 0 and gives "/". The root is its own
  // parent.
  std::string parent = slash == 0 || slash == std::string::npos ? "/" : u->path.substr(0, slash);
  return MakeFile(parent, true);
}

CFURLRef CFURLCreateCopyAppendingPathExtension(CFAllocatorRef, CFURLRef url, CFStringRef extension) {
  const __CFURL* u = U(url);
  if (!u || !u->isFile || u->path == "/" || !Is(extension, StringType()) || Fails()) return nullptr;
  return MakeFile(u->path + "." + UTF8Of(extension), u->isDirectory);
}

CFURLRef CFURLCreateCopyDeletingPathExtension(CFAllocatorRef, CFURLRef url) {
  const __CFURL* u = U(url);
  if (!u || !u->isFile || Fails()) return nullptr;
  size_t slash = u->path.rfind('/');
  size_t dot = u->path.rfind('.');
  // The dot must come after the first character of the last component. "/a/b.txt" has slash 2 and
  // dot 4, giving "/a/b"; "/a/.rc" has dot 3, not above 3, and stays whole, as does "/a.d/b".
  std::string path = (dot != std::string::npos && dot > slash + 1) ? u->path.substr(0, dot) : u->path;
  return MakeFile(path, u->isDirectory);
}

Boolean CFURLGetFileSystemRepresentation(CFURLRef url, Boolean, UInt8* buffer, CFIndex maxBufLen) {
  const __CFURL* u = U(url);
  // The extra byte is for the terminator: "/tmp" needs a buffer of 5. On failure the buffer is
  // left untouched.
  if (!u || !u->isFile || !buffer || maxBufLen <= 0 || u->path.size() + 1 > size_t(maxBufLen)) return false;
  memcpy(buffer, u->path.c_str(), u->path.size() + 1);
  return true;
}

CFStringRef CFURLCopyFileSystemPath(CFURLRef url, CFURLPathStyle) {
  const __CFURL* u = U(url);
  if (!u || !u->isFile) return nullptr;
  return MakeStringUTF8(u->path);
}

CFStringRef CFURLGetString(CFURLRef url) {
  const __CFURL* u = U(url);
  if (!u) return nullptr;
  // Borrowed from the URL, so it must be retained to outlive it.
  return u->cfString;
}

CFStringRef CFURLCopyScheme(CFURLRef url) {
  const __CFURL* u = U(url);
  if (!u) return nullptr;
  return MakeStringUTF8(u->string.substr(0, u->string.find(':')));
}

CFStringRef CFURLCopyPath(CFURLRef url) {
  const __CFURL* u = U(url);
  if (!u) return nullptr;
  if (u->isFile) return MakeStringUTF8(Escape(u->path) + (u->isDirectory && u->path != "/" ? "/" : ""));
  return MakeStringUTF8(std::string());
}

CFStringRef CFURLCopyLastPathComponent(CFURLRef url) {
  const __CFURL* u = U(url);
  if (!u || !u->isFile) return nullptr;
  // The root has nothing after its slash and would otherwise give an empty string.
  if (u->path == "/") return MakeStringUTF8("/");
  return MakeStringUTF8(u->path.substr(u->path.rfind('/') + 1));
}

CFStringRef CFURLCopyPathExtension(CFURLRef url) {
  const __CFURL* u = U(url);
  if (!u || !u->isFile) return nullptr;
  size_t slash = u->path.rfind('/');
  size_t dot = u->path.rfind('.');
  // Uses the same dot rule as CFURLCreateCopyDeletingPathExtension, so a leading-dot name has no
  // extension and gives null.
  if (dot == std::string::npos || dot <= slash + 1) return nullptr;
  return MakeStringUTF8(u->path.substr(dot + 1));
}

Boolean CFURLHasDirectoryPath(CFURLRef url) {
  const __CFURL* u = U(url);
  return u && u->isDirectory;
}

CFURLRef CFURLGetBaseURL(CFURLRef) { return nullptr; }

namespace {

// The file URL behind `url`; null with the resource error code set when it
// is not a URL or not a file URL.
const __CFURL* FileURLOf(CFURLRef url, SInt32* errorCode) {
  const __CFURL* u = U(url);
  if (!u)
    *errorCode = kCFURLImproperArgumentsError;
  else if (!u->isFile)
    *errorCode = kCFURLUnknownSchemeError;
  else
    return u;
  return nullptr;
}

}  // namespace

Boolean CFURLCreateDataAndPropertiesFromResource(CFAllocatorRef, CFURLRef url, CFDataRef* resourceData,
                                                 CFDictionaryRef* properties, CFArrayRef, SInt32* errorCode) {
  // Cleared before any check, so a failed call doesn't leave stale pointers with the caller.
  if (resourceData) *resourceData = nullptr;
  if (properties) *properties = nullptr;
  SInt32 ignored = 0;
  if (!errorCode) errorCode = &ignored;
  *errorCode = 0;
  const __CFURL* u = FileURLOf(url, errorCode);
  if (!u) return false;
  if (!resourceData) return true;
  // Not blocking: a FIFO is refused below instead of waiting for a writer.
  int fd = open(u->path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *errorCode = errno == ENOENT || errno == ENOTDIR ? kCFURLResourceNotFoundError : kCFURLResourceAccessViolationError;
    return false;
  }
  struct stat st {};
  // Checks the opened descriptor rather than the path, so the file tested is the one read.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    *errorCode = kCFURLResourceAccessViolationError;
    return false;
  }
  std::vector<UInt8> bytes;
  UInt8 chunk[65536];
  while (true) {
    ssize_t n = read(fd, chunk, sizeof chunk);
    // A read interrupted by a signal is retried; n is 0 only at the end of the file.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      *errorCode = kCFURLUnknownError;
      return false;
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  close(fd);
  if (PlatformFaults::ShouldFail("CFDataCreate")) {
    *errorCode = kCFURLUnknownError;
    return false;
  }
  *resourceData = MakeData(bytes.data(), bytes.size());
  return true;
}

Boolean CFURLWriteDataAndPropertiesToResource(CFURLRef url, CFDataRef data, CFDictionaryRef, SInt32* errorCode) {
  SInt32 ignored = 0;
  if (!errorCode) errorCode = &ignored;
  *errorCode = 0;
  const __CFURL* u = FileURLOf(url, errorCode);
  if (!u) return false;
  if (!data) return true;
  if (!Is(data, DataType())) {
    *errorCode = kCFURLImproperArgumentsError;
    return false;
  }
  // This and the type check come before open, because O_TRUNC empties an existing file at once.
  if (PlatformFaults::ShouldFail("CFURLWrite")) {
    *errorCode = kCFURLUnknownError;
    return false;
  }
  int fd = open(u->path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    *errorCode = errno == ENOENT || errno == ENOTDIR ? kCFURLResourceNotFoundError : kCFURLResourceAccessViolationError;
    return false;
  }
  const UInt8* p = data->bytes.data();
  size_t left = data->bytes.size();
  while (left) {
    // write may take fewer bytes than asked: if 4 of 10 are taken, p moves by 4 and left becomes
    // 6. A result of 0 counts as an error, since retrying it could loop forever.
    ssize_t n = write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      close(fd);
      *errorCode = kCFURLUnknownError;
      return false;
    }
    p += n;
    left -= size_t(n);
  }
  // Some file systems report a delayed write error only at close, so its result decides success
  // too.
  if (close(fd) != 0) {
    *errorCode = kCFURLUnknownError;
    return false;
  }
  return true;
}

/*
 * Finds bundle folders on disk, reads their Info.plist and answers lookups of identifiers,
 * executables, resources and localized strings. CFBundleCreate turns a URL into an absolute path
 * and searches a process-wide registry, so asking twice for one path gives the same object. Later
 * calls work from the path and info dictionary stored in that object. Strings tables are read and
 * parsed at first use, then kept with the bundle. gRegistryLock guards the registry with its main
 * bundle, and each bundle's tableLock guards its own tables.
 */
#include "CFBundle.h"

#include <sys/stat.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CFPropertyList.h"
#include "CFRuntime.h"
#include "PlatformFaults.h"
#include "../cf/CFInternal.h"

namespace {

// The static is initialized on the first call, so the class is registered once however many
// callers ask for its type.
CFTypeID BundleType() {
  static const CFTypeID type = CFRuntimeRegisterClass("CFBundle");
  return type;
}

// A null URL, or a path that does not fit the buffer, comes back as an empty string. IsFile and
// IsFolder refuse an empty path, so callers need no separate error check.
std::string PathOf(CFURLRef url) {
  if (!url) return std::string();
  std::vector<UInt8> buffer(4096);
  if (!CFURLGetFileSystemRepresentation(url, true, buffer.data(), CFIndex(buffer.size()))) return std::string();
  return std::string(reinterpret_cast<const char*>(buffer.data()));
}

// stat follows symbolic links, so a link to a regular file counts as a file; IsFolder treats links
// to folders the same way.
bool IsFile(const std::string& path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
bool IsFolder(const std::string& path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The caller owns the URL and must release it.
CFURLRef FileURL(const std::string& path, bool isDirectory) {
  return CFURLCreateFromFileSystemRepresentation(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(path.data()),
                                                 CFIndex(path.size()), isDirectory);
}

using Table = std::map<std::u16string, std::u16string>;

// ---- strings tables ----

std::u16string DecodeTable(CFDataRef data) {
  // Picks the encoding from a leading byte order mark and takes UTF-8 when there is none. The
  // bytes FF FE 41 00, for instance, give UTF-16LE with skip 2 and decode to the single character
  // A.
  std::u16string out;
  CFIndex length = CFDataGetLength(data);
  const UInt8* bytes = CFDataGetBytePtr(data);
  if (length <= 0 || !bytes) return out;
  CFStringEncoding encoding = kCFStringEncodingUTF8;
  CFIndex skip = 0;
  if (length >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
    encoding = kCFStringEncodingUTF16LE;
    skip = 2;
  } else if (length >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
    encoding = kCFStringEncodingUTF16BE;
    skip = 2;
  } else if (length >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
    skip = 3;
  }
  // The mark is left out of the decoded text: TableParser takes it neither for a blank nor for the
  // start of a token, and would stop before the first entry.
  CFStringRef text = CFStringCreateWithBytes(kCFAllocatorDefault, bytes + skip, length - skip, encoding, false);
  // Undecodable bytes end as an empty text, which parses to an empty table.
  if (!text) return out;
  out.resize(size_t(CFStringGetLength(text)));
  if (!out.empty()) CFStringGetCharacters(text, CFRangeMake(0, CFIndex(out.size())), reinterpret_cast<UniChar*>(out.data()));
  CFRelease(text);
  return out;
}

// Parses entries of the form key = value; from a text it holds by reference, so the text must
// outlive the parser. Parsing stops at the first malformed entry and keeps those read before it.
class TableParser {
 public:
  explicit TableParser(const std::u16string& text) : mText(text) {}

  // Given "a" = "b"; c; the first round stores a with value b, and the second meets the semicolon
  // right after c and stores c with value c. A key that occurs twice keeps its last value.
  void Parse(Table& table) {
    while (true) {
      if (!SkipBlank() || mPos >= mText.size()) return;
      std::u16string key, value;
      if (!Token(key) || !SkipBlank() || mPos >= mText.size()) return;
      if (mText[mPos] == u';') {  // "key"; stands for "key" = "key";
        ++mPos;
        table[key] = key;
        continue;
      }
      if (mText[mPos] != u'=') return;
      ++mPos;
      // The closing semicolon is checked before anything is stored, so an entry cut short adds
      // nothing to the table.
      if (!SkipBlank() || !Token(value) || !SkipBlank() || mPos >= mText.size() || mText[mPos] != u';') return;
      ++mPos;
      table[key] = value;
    }
  }

 private:
  // Skips white space and comments; false for a comment left open.
  bool SkipBlank() {
    // Loops because blanks and comments may follow each other in any mix; on return mPos is at the
    // first character that is neither, or at the end.
    while (mPos < mText.size()) {
      char16_t c = mText[mPos];
      if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v') {
        ++mPos;
      } else if (c == u'/' && mPos + 1 < mText.size() && mText[mPos + 1] == u'*') {
        // The search starts past the opening two characters, so the star of the opening cannot
        // also serve as the star of the closing. Comments do not nest.
        size_t end = mText.find(u"*/", mPos + 2);
        if (end == std::u16string::npos) return false;
        mPos = end + 2;
      } else if (c == u'/' && mPos + 1 < mText.size() && mText[mPos + 1] == u'/') {
        size_t end = mText.find(u'\n', mPos);
        // A line comment on the last line may lack its newline; it then runs to the end of the
        // text.
        mPos = end == std::u16string::npos ? mText.size() : end + 1;
      } else {
        break;
      }
    }
    return true;
  }

  static int Hex(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
  }

  // Reads a quoted string or a bare word at mPos and leaves mPos just behind it. An empty quoted
  // string is a valid token, but a bare word needs at least one character. The quoted form appends
  // to out, so callers pass an empty string.
  bool Token(std::u16string& out) {
    if (mPos >= mText.size()) return false;
    if (mText[mPos] != u'"') {  // a bare word
      size_t start = mPos;
      while (mPos < mText.size()) {
        char16_t c = mText[mPos];
        // The slash is a word character, so a//b is one word and not a word followed by a comment.
        bool word = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
                    c == u'.' || c == u'-' || c == u'$' || c == u':' || c == u'/';
        if (!word) break;
        ++mPos;
      }
      out.assign(mText, start, mPos - start);
      return mPos > start;
    }
    ++mPos;
    while (mPos < mText.size()) {
      char16_t c = mText[mPos++];
      if (c == u'"') return true;
      if (c != u'\\') {
        out.push_back(c);
        continue;
      }
      if (mPos >= mText.size()) return false;
      char16_t e = mText[mPos++];
      switch (e) {
        case u'n': out.push_back(u'\n'); break;
        case u't': out.push_back(u'\t'); break;
        case u'r': out.push_back(u'\r'); break;
        case u'U':
        case u'u': {
          char16_t code = 0;
          int digits = 0;
          while (digits < 4 && mPos < mText.size() && Hex(mText[mPos]) >= 0) {
            code = char16_t(code * 16 + Hex(mText[mPos++]));
            ++digits;
          }
          // An escape without digits fails the token, and with it the rest of the parse.
          if (digits == 0) return false;
          out.push_back(code);
          break;
        }
        default: out.push_back(e); break;  // \" \\ \' and the like stand for themselves
      }
    }
    return false;  // unterminated
  }

  const std::u16string& mText;
  size_t mPos = 0;
};

}  // namespace

// Owns one reference each to url and info, released in the destructor. CFBundleCreate fills the
// fields before the bundle enters the registry.
struct __CFBundle : __CFRuntimeBase {
  CFTypeID TypeID() const override { return BundleType(); }
  ~__CFBundle() override {
    if (info) CFRelease(info);
    if (url) CFRelease(url);
  }

  std::string path;  // the bundle folder, absolute
  CFURLRef url = nullptr;
  // Set even for a bundle with no readable Info.plist, since ReadInfo then supplies an empty
  // dictionary; lookups rely on that.
  CFDictionaryRef info = nullptr;
  std::mutex tableLock;
  // Entries are added but not replaced or removed, so a Table pointer from TableOf stays valid as
  // long as the bundle.
  std::map<std::u16string, std::unique_ptr<Table>> tables;  // read on first use
};

namespace {

std::mutex gRegistryLock;
struct Registry {
  std::vector<CFBundleRef> bundles;  // retained, in order of registration
  CFBundleRef main = nullptr;        // retained
};
// Bundles live as long as the process: the registry is never torn down, so no
// bundle is released after the strings and types it holds have gone.
Registry& Bundles() {
  static Registry* registry = new Registry;
  return *registry;
}

bool IsBundle(CFBundleRef bundle) { return bundle && CFGetTypeID(bundle) == BundleType(); }

// Returns a dictionary the caller owns. A missing file, unreadable data or a property list whose
// root is not a dictionary all lead to an empty one.
CFDictionaryRef ReadInfo(const std::string& folder) {
  CFDictionaryRef info = nullptr;
  CFURLRef url = FileURL(folder + "/Contents/Info.plist", false);
  CFDataRef data = nullptr;
  SInt32 error = 0;
  if (url && CFURLCreateDataAndPropertiesFromResource(kCFAllocatorDefault, url, &data, nullptr, nullptr, &error) &&
      data) {
    CFPropertyListRef plist = CFPropertyListCreateWithData(kCFAllocatorDefault, data, kCFPropertyListImmutable,
                                                           nullptr, nullptr);
    if (plist && CFGetTypeID(plist) == CFDictionaryGetTypeID())
      info = static_cast<CFDictionaryRef>(plist);
    else if (plist)
      CFRelease(plist);
  }
  if (data) CFRelease(data);
  if (url) CFRelease(url);
  if (!info)
    info = CFDictionaryCreate(kCFAllocatorDefault, nullptr, nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                              &kCFTypeDictionaryValueCallBacks);
  return info;
}

// Gives the named table, or Localizable for a null name, and does not return null. A missing file
// or refused name is stored as an empty table, so it is not tried again; later changes to the file
// go unnoticed.
const Table* TableOf(CFBundleRef bundle, CFStringRef tableName) {
  std::string name = tableName ? qdxcf::CStringUTF8Of(tableName) : std::string("Localizable");
  std::u16string key(name.begin(), name.end());
  // Held across the file read, so two threads asking for the same new table read it once and the
  // second finds it stored.
  std::lock_guard<std::mutex> guard(bundle->tableLock);
  auto found = bundle->tables.find(key);
  if (found != bundle->tables.end()) return found->second.get();
  auto table = std::make_unique<Table>();
  // A table name is one file name, never a path out of the folder.
  if (!name.empty() && name.find('/') == std::string::npos && name != "." && name != "..") {
    CFURLRef url = FileURL(bundle->path + "/Contents/Resources/English.lproj/" + name + ".strings", false);
    CFDataRef data = nullptr;
    SInt32 error = 0;
    if (url && CFURLCreateDataAndPropertiesFromResource(kCFAllocatorDefault, url, &data, nullptr, nullptr, &error) &&
        data) {
      std::u16string text = DecodeTable(data);
      TableParser(text).Parse(*table);
    }
    if (data) CFRelease(data);
    if (url) CFRelease(url);
  }
  // The address is taken before the move empties the unique_ptr; the Table itself stays where it
  // is.
  const Table* result = table.get();
  bundle->tables.emplace(key, std::move(table));
  return result;
}

}  // namespace

CFTypeID CFBundleGetTypeID() { return BundleType(); }

// Returns a reference the caller must release, or null when the URL does not lead to an existing
// folder. The allocator is not used.
CFBundleRef CFBundleCreate(CFAllocatorRef, CFURLRef bundleURL) {
  if (PlatformFaults::ShouldFail("CFBundleCreate")) return nullptr;
  CFURLRef absolute = bundleURL ? CFURLCopyAbsoluteURL(bundleURL) : nullptr;
  std::string path = PathOf(absolute);
  if (absolute) CFRelease(absolute);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  // Trailing slashes are gone by now, so "/a/b/" and "/a/b" match the same registry entry; a lone
  // "/" is kept.
  if (!IsFolder(path)) return nullptr;

  // Lookup and insertion share one lock, so two threads cannot both register the same path.
  std::lock_guard<std::mutex> guard(gRegistryLock);
  for (CFBundleRef b : Bundles().bundles)
    if (b->path == path) return static_cast<CFBundleRef>(const_cast<void*>(CFRetain(b)));
  auto* bundle = new __CFBundle;
  bundle->path = path;
  bundle->url = FileURL(path, true);
  bundle->info = ReadInfo(path);
  Bundles().bundles.push_back(bundle);  // the registry's reference
  return static_cast<CFBundleRef>(const_cast<void*>(CFRetain(bundle)));
}

// The first registered bundle with an equal identifier wins. The result is not retained for the
// caller; the registry's reference keeps it alive.
CFBundleRef CFBundleGetBundleWithIdentifier(CFStringRef bundleID) {
  if (!bundleID || CFGetTypeID(bundleID) != CFStringGetTypeID()) return nullptr;
  std::lock_guard<std::mutex> guard(gRegistryLock);
  for (CFBundleRef b : Bundles().bundles) {
    CFTypeRef id = CFDictionaryGetValue(b->info, kCFBundleIdentifierKey);
    if (id && CFGetTypeID(id) == CFStringGetTypeID() && CFEqual(id, bundleID)) return b;
  }
  return nullptr;
}

CFBundleRef CFBundleGetMainBundle() {
  std::lock_guard<std::mutex> guard(gRegistryLock);
  return Bundles().main;
}

void CFBundleSetMainBundle(CFBundleRef bundle) {
  if (bundle && !IsBundle(bundle)) return;
  // The new bundle is retained before the old one is released, so setting the same bundle again
  // cannot drop its last reference. Null clears the main bundle.
  if (bundle) CFRetain(bundle);
  CFBundleRef old;
  {
    std::lock_guard<std::mutex> guard(gRegistryLock);
    old = Bundles().main;
    Bundles().main = bundle;
  }
  // Released after the lock is given up, so a destructor run here would not hold up the registry.
  if (old) CFRelease(old);
}

// The array retains its bundles and belongs to the caller; later registrations do not appear in
// it.
CFArrayRef CFBundleCopyAllBundles() {
  std::lock_guard<std::mutex> guard(gRegistryLock);
  std::vector<const void*> values(Bundles().bundles.begin(), Bundles().bundles.end());
  return CFArrayCreate(kCFAllocatorDefault, values.data(), CFIndex(values.size()), &kCFTypeArrayCallBacks);
}

CFStringRef CFBundleGetIdentifier(CFBundleRef bundle) {
  CFTypeRef id = CFBundleGetValueForInfoDictionaryKey(bundle, kCFBundleIdentifierKey);
  return id && CFGetTypeID(id) == CFStringGetTypeID() ? static_cast<CFStringRef>(id) : nullptr;
}

CFDictionaryRef CFBundleGetInfoDictionary(CFBundleRef bundle) { return IsBundle(bundle) ? bundle->info : nullptr; }

// The value still belongs to the info dictionary, so a caller that keeps it must retain it.
CFTypeRef CFBundleGetValueForInfoDictionaryKey(CFBundleRef bundle, CFStringRef key) {
  if (!IsBundle(bundle) || !key) return nullptr;
  return CFDictionaryGetValue(bundle->info, key);
}

CFURLRef CFBundleCopyBundleURL(CFBundleRef bundle) {
  return IsBundle(bundle) ? static_cast<CFURLRef>(CFRetain(bundle->url)) : nullptr;
}

CFURLRef CFBundleCopyExecutableURL(CFBundleRef bundle) {
  CFTypeRef name = CFBundleGetValueForInfoDictionaryKey(bundle, kCFBundleExecutableKey);
  // A null name also covers an argument that is not a bundle, so bundle->path may be used below.
  if (!name || CFGetTypeID(name) != CFStringGetTypeID()) return nullptr;
  std::string text = qdxcf::CStringUTF8Of(static_cast<CFStringRef>(name));
  // A slash is refused so that the result lies directly in Contents/MacOS. Whether the file exists
  // is not checked.
  if (text.empty() || text.find('/') != std::string::npos) return nullptr;
  return FileURL(bundle->path + "/Contents/MacOS/" + text, false);
}

CFURLRef CFBundleCopyResourcesDirectoryURL(CFBundleRef bundle) {
  return IsBundle(bundle) ? FileURL(bundle->path + "/Contents/Resources", true) : nullptr;
}

CFURLRef CFBundleCopyResourceURL(CFBundleRef bundle, CFStringRef resourceName, CFStringRef resourceType,
                                 CFStringRef subDirName) {
  if (!IsBundle(bundle) || !resourceName) return nullptr;
  std::string name = qdxcf::CStringUTF8Of(resourceName);
  std::string type = qdxcf::CStringUTF8Of(resourceType);
  std::string sub = qdxcf::CStringUTF8Of(subDirName);
  if (name.empty() || name.find("..") != std::string::npos || type.find('/') != std::string::npos ||
      sub.find("..") != std::string::npos)
    return nullptr;
  // One leading dot is dropped, so types "png" and ".png" are equal. Name "icon", type ".png" and
  // folder "img" give the tail "img/icon.png".
  if (!type.empty() && type[0] == '.') type.erase(0, 1);
  std::string file = type.empty() ? name : name + "." + type;
  std::string tail = sub.empty() ? file : sub + "/" + file;
  // The unlocalized place comes first, so it wins when both hold the resource.
  for (const char* place : {"/Contents/Resources/", "/Contents/Resources/English.lproj/"}) {
    std::string path = bundle->path + place + tail;
    if (IsFile(path) || IsFolder(path)) return FileURL(path, IsFolder(path));
  }
  return nullptr;
}

// Falls back from the table entry to a non-empty default value and then to the key itself. An
// entry with an empty value counts as found and yields an empty string. The caller owns the
// result.
CFStringRef CFBundleCopyLocalizedString(CFBundleRef bundle, CFStringRef key, CFStringRef value, CFStringRef tableName) {
  if (!IsBundle(bundle) || !key) return nullptr;
  const Table* table = TableOf(bundle, tableName);
  std::u16string k(size_t(CFStringGetLength(key)), u'\0');
  if (!k.empty()) CFStringGetCharacters(key, CFRangeMake(0, CFIndex(k.size())), reinterpret_cast<UniChar*>(k.data()));
  // Read without tableLock, as a table does not change once TableOf has stored it.
  auto found = table->find(k);
  if (found != table->end())
    return CFStringCreateWithCharacters(kCFAllocatorDefault, reinterpret_cast<const UniChar*>(found->second.data()),
                                        CFIndex(found->second.size()));
  if (value && CFGetTypeID(value) == CFStringGetTypeID() && CFStringGetLength(value) > 0)
    return CFStringCreateCopy(kCFAllocatorDefault, value);
  return CFStringCreateCopy(kCFAllocatorDefault, key);
}

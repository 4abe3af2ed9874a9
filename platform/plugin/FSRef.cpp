/*
 * Keeps a file reference as a null-terminated path in the FSRef's hidden bytes. CFURLGetFSRef
 * fills it for an existing file or folder, and the other two functions turn it back into a URL or
 * a path.
 */
#include "FSRef.h"

#include <sys/stat.h>

#include <cstring>

Boolean CFURLGetFSRef(CFURLRef url, FSRef* fsRef) {
  if (!url || !fsRef) return false;
  std::memset(fsRef->hidden, 0, sizeof fsRef->hidden);
  // Built in a local buffer, so a failure leaves the reference zeroed and the readers refuse it.
  UInt8 path[sizeof fsRef->hidden];
  if (!CFURLGetFileSystemRepresentation(url, true, path, CFIndex(sizeof path))) return false;
  struct stat st {};
  if (stat(reinterpret_cast<const char*>(path), &st) != 0) return false;
  std::memcpy(fsRef->hidden, path, sizeof path);
  fsRef->hidden[sizeof fsRef->hidden - 1] = 0;
  return true;
}

CFURLRef CFURLCreateFromFSRef(CFAllocatorRef alloc, const FSRef* fsRef) {
  if (!fsRef) return nullptr;
  size_t length = strnlen(reinterpret_cast<const char*>(fsRef->hidden), sizeof fsRef->hidden);
  // Full length means that no terminator was found.
  if (length == 0 || length == sizeof fsRef->hidden) return nullptr;
  struct stat st {};
  bool folder = stat(reinterpret_cast<const char*>(fsRef->hidden), &st) == 0 && S_ISDIR(st.st_mode);
  return CFURLCreateFromFileSystemRepresentation(alloc, fsRef->hidden, CFIndex(length), folder);
}

OSStatus FSRefMakePath(const FSRef* fsRef, UInt8* path, UInt32 maxPathSize) {
  if (!fsRef || !path || maxPathSize == 0) return paramErr;
  size_t length = strnlen(reinterpret_cast<const char*>(fsRef->hidden), sizeof fsRef->hidden);
  if (length == 0 || length == sizeof fsRef->hidden) return fnfErr;
  // The terminator must fit too: a 9-byte path needs maxPathSize of at least 10.
  if (length + 1 > maxPathSize) return paramErr;
  std::memcpy(path, fsRef->hidden, length + 1);
  return noErr;
}

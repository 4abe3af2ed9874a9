// File references: a reference names an existing file or folder by its
// absolute POSIX path.
#pragma once

#include "CFURL.h"
#include "MacTypes.h"

struct FSRef {
  UInt8 hidden[1024];  // the NUL-terminated path
};

// False when the URL is not a file URL, its path does not fit, or nothing
// exists at it.
Boolean CFURLGetFSRef(CFURLRef url, FSRef* fsRef);
CFURLRef CFURLCreateFromFSRef(CFAllocatorRef alloc, const FSRef* fsRef);
// The path as UTF-8 with a NUL; paramErr when it does not fit, fnfErr for an
// empty reference.
OSStatus FSRefMakePath(const FSRef* fsRef, UInt8* path, UInt32 maxPathSize);

/*
 * Hands out relocatable and fixed memory blocks over the C heap. A handle points at the first
 * field of a small record that also holds the block's size, so the data can move while the handle
 * stays the same. Allocation, resizing and disposal leave their result in a per-thread error code
 * that MemError reads, so it must be read before the next such call on that thread.
 */
#include "MacMemory.h"

#include <cstdlib>
#include <cstring>

#include "PlatformFaults.h"

namespace {

// The master pointer comes first, so a Handle is a pointer to the block record.
struct HandleBlock {
  Ptr data;
  Size size;
  bool temporary;
};
static_assert(offsetof(HandleBlock, data) == 0);

thread_local OSErr tMemError = noErr;

HandleBlock* Block(Handle h) { return reinterpret_cast<HandleBlock*>(h); }

// Both allocations are tried before either is checked; since free accepts null, one failure path
// cleans up whichever succeeded.
Handle Make(Size size, bool clear, bool temporary) {
  if (size < 0 || size > kMaxHandleSize) {
    tMemError = memFullErr;
    return nullptr;
  }
  HandleBlock* b = static_cast<HandleBlock*>(malloc(sizeof(HandleBlock)));
  // Zero-sized blocks still get a byte so the master pointer is never null.
  Ptr data = static_cast<Ptr>(clear ? calloc(size_t(size) + 1, 1) : malloc(size_t(size) + 1));
  if (!b || !data) {
    free(b);
    free(data);
    tMemError = memFullErr;
    return nullptr;
  }
  b->data = data;
  b->size = size;
  b->temporary = temporary;
  tMemError = noErr;
  // The address of the first member equals the address of the record, which lets Block cast it
  // back.
  return &b->data;
}

}  // namespace

Handle NewHandle(Size size) {
  if (PlatformFaults::ShouldFail("NewHandle")) {
    tMemError = memFullErr;
    return nullptr;
  }
  return Make(size, false, false);
}

Handle NewHandleClear(Size size) {
  if (PlatformFaults::ShouldFail("NewHandle")) {
    tMemError = memFullErr;
    return nullptr;
  }
  return Make(size, true, false);
}

Handle TempNewHandle(Size size, OSErr* error) {
  Handle h = nullptr;
  if (PlatformFaults::ShouldFail("TempNewHandle"))
    tMemError = memFullErr;
  else
    h = Make(size, false, true);
  // Both branches above have set the error, so this copy belongs to this call.
  if (error) *error = tMemError;
  return h;
}

void DisposeHandle(Handle h) {
  if (!h) {
    tMemError = nilHandleErr;
    return;
  }
  free(Block(h)->data);
  free(Block(h));
  tMemError = noErr;
}

void TempDisposeHandle(Handle h, OSErr* error) {
  DisposeHandle(h);
  if (error) *error = tMemError;
}

Size GetHandleSize(Handle h) {
  if (!h) {
    tMemError = nilHandleErr;
    return 0;
  }
  tMemError = noErr;
  return Block(h)->size;
}

void SetHandleSize(Handle h, Size newSize) {
  if (!h) {
    tMemError = nilHandleErr;
    return;
  }
  if (newSize < 0 || newSize > kMaxHandleSize || PlatformFaults::ShouldFail("SetHandleSize")) {
    tMemError = memFullErr;
    return;
  }
  HandleBlock* b = Block(h);
  Ptr data = static_cast<Ptr>(realloc(b->data, size_t(newSize) + 1));
  // A failed realloc leaves the old block intact, so the handle keeps its old data and size.
  if (!data) {
    tMemError = memFullErr;
    return;
  }
  // Only growth is cleared: going from 4 to 10 bytes zeroes 6 bytes from offset 4. This must run
  // before the size field is overwritten.
  if (newSize > b->size) memset(data + b->size, 0, size_t(newSize - b->size));
  b->data = data;
  b->size = newSize;
  tMemError = noErr;
}

void HLock(Handle h) { tMemError = h ? noErr : nilHandleErr; }
void HUnlock(Handle h) { tMemError = h ? noErr : nilHandleErr; }

OSErr PtrToHand(const void* src, Handle* dst, long size) {
  if (!dst || size < 0 || (size > 0 && !src)) return tMemError = paramErr;
  *dst = NewHandle(size);
  if (!*dst) return tMemError;
  // A zero size may come with a null source, so the copy is skipped then.
  if (size) memcpy(**dst, src, size_t(size));
  return noErr;
}

Ptr NewPtr(Size size) {
  if (size < 0 || size > kMaxHandleSize || PlatformFaults::ShouldFail("NewPtr")) {
    tMemError = memFullErr;
    return nullptr;
  }
  Ptr p = static_cast<Ptr>(malloc(size_t(size) + 1));
  tMemError = p ? noErr : memFullErr;
  return p;
}

Ptr NewPtrClear(Size size) {
  if (size < 0 || size > kMaxHandleSize || PlatformFaults::ShouldFail("NewPtr")) {
    tMemError = memFullErr;
    return nullptr;
  }
  Ptr p = static_cast<Ptr>(calloc(size_t(size) + 1, 1));
  tMemError = p ? noErr : memFullErr;
  return p;
}

void DisposePtr(Ptr p) {
  free(p);
  tMemError = noErr;
}

void BlockMove(const void* src, void* dst, Size count) {
  // memmove allows the two ranges to overlap.
  if (count > 0 && src && dst) memmove(dst, src, size_t(count));
}

void BlockMoveData(const void* src, void* dst, Size count) { BlockMove(src, dst, count); }

OSErr MemError() { return tMemError; }

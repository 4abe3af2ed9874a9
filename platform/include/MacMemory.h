// Memory Manager stand-in: relocatable handles and plain pointers.
//
// A Handle points at a master pointer that points at the block's bytes; the
// block may move when it is resized, the master pointer does not. Every call
// sets the calling thread's MemError(). Requests beyond kMaxHandleSize fail
// with memFullErr instead of reaching the allocator.
#pragma once

#include "MacTypes.h"

inline constexpr Size kMaxHandleSize = Size(1) << 30;

// Null with memFullErr on failure or at the fault point "NewHandle".
Handle NewHandle(Size size);
Handle NewHandleClear(Size size);
// Temporary memory; fault point "TempNewHandle". `error` may be null.
Handle TempNewHandle(Size size, OSErr* error);
void DisposeHandle(Handle h);
void TempDisposeHandle(Handle h, OSErr* error);

Size GetHandleSize(Handle h);
// Keeps the first bytes; new bytes are zero. memFullErr leaves the handle as it was.
void SetHandleSize(Handle h, Size newSize);
void HLock(Handle h);
void HUnlock(Handle h);
// Copies the bytes into a new handle.
OSErr PtrToHand(const void* src, Handle* dst, long size);

// Fault point "NewPtr" for both.
Ptr NewPtr(Size size);
Ptr NewPtrClear(Size size);
void DisposePtr(Ptr p);

void BlockMove(const void* src, void* dst, Size count);
void BlockMoveData(const void* src, void* dst, Size count);

OSErr MemError();

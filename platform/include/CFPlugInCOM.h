// COM-style interfaces of plug-ins: an interface is a pointer to a pointer to a
// table of functions that starts with QueryInterface, AddRef and Release.
#pragma once

#include "CFPlugIn.h"
#include "CFUUID.h"
#include "MacTypes.h"

typedef SInt32 HRESULT;
typedef UInt32 ULONG;
typedef void* LPVOID;
// Interface IDs travel by value as their 16 bytes.
typedef CFUUIDBytes REFIID;

#define S_OK ((HRESULT)0x00000000)
#define E_NOINTERFACE ((HRESULT)0x80000004)

#define SUCCEEDED(status) ((HRESULT)(status) >= 0)
#define FAILED(status) ((HRESULT)(status) < 0)

// The first slots of every interface table. `_reserved` is always null.
#define IUNKNOWN_C_GUTS                                                  \
  void* _reserved;                                                       \
  HRESULT (*QueryInterface)(void* thisPointer, REFIID iid, LPVOID* ppv); \
  ULONG (*AddRef)(void* thisPointer);                                    \
  ULONG (*Release)(void* thisPointer)

struct IUnknownVTbl {
  IUNKNOWN_C_GUTS;
};

// 00000000-0000-0000-C000-000000000046, a process-lifetime constant.
#define IUnknownUUID                                                                                          \
  CFUUIDGetConstantUUIDWithBytes(kCFAllocatorSystemDefault, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, \
                                 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46)

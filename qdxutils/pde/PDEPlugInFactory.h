// The entry every printing-dialog-extension plug-in gives the Print dialog:
// the COM-style factory instance its exported factory returns, and the
// interface object whose ten-slot table the dialog drives the plug-in
// through. Slots 4 to 10 hand over to the plug-in's own dialog-extension
// object (the context); each plug-in supplies them, usually through
// PDEPlugInSlotsFor<ItsObject>().
//
// Each plug-in links its own copy of this code, so the NIB reference kept by
// Retain and the bundle reference kept by the factory are per plug-in.
#pragma once

#include <new>

#include "CFPlugInCOM.h"
#include "Controls.h"
#include "IBCarbonRuntime.h"
#include "MacTypes.h"
#include "PMPrinting.h"

// Plug-in type of printing-dialog extensions (the key under "CFPlugInTypes").
#define kPDEPlugInTypeIDString "C2891056-750C-430A-8668-3F3E0B247987"
// The dialog-extension interface a factory instance hands out.
#define kPDEInterfaceIDString "A996FD7E-B738-11D3-8519-0050E4603277"

inline constexpr OSStatus kPDENoContextErr = -9530;
inline constexpr UInt32 kPDEAPIBuildMajor = 1, kPDEAPIBuildMinor = 0, kPDEAPIBaseMajor = 1, kPDEAPIBaseMinor = 0;

// Initialize's out flags and the host's 32-bit reference for an extension.
typedef UInt32 PDEFlags;
typedef SInt32 PDERef;
// What Prologue hands the host and the host passes back to slots 5 to 10.
typedef void* PDEContext;

struct PDEAPIVersion {
  UInt32 buildMajor, buildMinor, baseMajor, baseMinor;
};

struct PDEInterfaceObject;

// The ten slots, in the order the host expects them.
struct PDEInterfaceTable {
  OSStatus (*Retain)(PDEInterfaceObject* object);
  OSStatus (*Release)(PDEInterfaceObject** object);
  OSStatus (*GetAPIVersion)(PDEInterfaceObject* object, PDEAPIVersion* version);
  OSStatus (*Prologue)(PDEContext* context, OSType* creator, CFStringRef* userOptionKind, CFStringRef* title,
                       UInt32* maxWidth, UInt32* maxHeight);
  OSStatus (*Initialize)(PDEContext context, PDEFlags* flags, PDERef ref, ControlRef parentUserPane,
                         PMPrintSession session);
  OSStatus (*Sync)(PDEContext context, PMPrintSession session, Boolean reinitialize);
  OSStatus (*GetSummaryText)(PDEContext context, CFArrayRef* titles, CFArrayRef* values);
  OSStatus (*Open)(PDEContext context);
  OSStatus (*Close)(PDEContext context);
  OSStatus (*Terminate)(PDEContext context, OSStatus status);
};

// What QueryInterface gives for the dialog-extension interface: a heap block
// whose table is a heap block of its own.
struct PDEInterfaceObject {
  PDEInterfaceTable* table;
  UInt32 refCount;
};

// The factory instance: it carries its own IUnknown table.
struct PDEFactoryInstance {
  IUnknownVTbl* vtbl;  // points at `unknown`
  IUnknownVTbl unknown;
  CFUUIDRef factoryID;  // owned
  UInt32 refCount;
  const PDEInterfaceTable* slots;  // where slots 4 to 10 come from; not owned
};

// Slots 4 to 10 the plug-in supplies (the first three are filled in here).
typedef PDEInterfaceTable PDEPlugInSlots;

// The factory's work: the instance for `typeID` registered under the first
// factory listed for that type in the plug-in's "CFPlugInTypes", or null.
// `slots` must outlive every interface object (a static of the plug-in).
void* PDECreateFactoryInstance(CFAllocatorRef allocator, CFUUIDRef typeID, const PDEPlugInSlots* slots);

// Slots 1 to 3, shared by every plug-in.
OSStatus PDERetain(PDEInterfaceObject* object);
OSStatus PDERelease(PDEInterfaceObject** object);
OSStatus PDEGetAPIVersion(PDEInterfaceObject* object, PDEAPIVersion* version);

// The plug-in's NIB reference that Retain makes (null when none); for tests.
IBNibRef PDEPluginNIB();

// A new copy of the plug-in's bundle identifier, and its creator code.
CFStringRef PDECopyBundleIdentifierString();
OSType PDEGetCreatorCode();

// Slots 4 to 10 over a dialog-extension class `Object` with:
//   Object(); bool Valid(); void PaneSize(W&, H&); void GetTitle(CFStringRef*);
//   Initialize(F* flags, R ref, ControlRef, PMPrintSession);
//   Sync(PMPrintSession, bool-like); GetSummaryText(CFArrayRef*, CFArrayRef*);
//   Open(); Close(); and a destructor that deletes what it owns.
// The creator code and the user-option kind come from the plug-in's bundle
// identity (GetCreatorID, GetBundleID).
template <class Object>
struct PDEDialogExtension {
  static Object* Context(PDEContext context) { return static_cast<Object*>(context); }

  static OSStatus Prologue(PDEContext* context, OSType* creator, CFStringRef* userOptionKind, CFStringRef* title,
                           UInt32* maxWidth, UInt32* maxHeight) {
    if (!context) return kPDENoContextErr;
    *context = nullptr;
    Object* object = new (std::nothrow) Object();
    if (!object || !object->Valid()) {
      // Nothing else will ever delete an object the host was not given.
      delete object;
      return kPDENoContextErr;
    }
    *context = object;
    unsigned long width = 0, height = 0;
    object->PaneSize(width, height);
    if (maxWidth) *maxWidth = UInt32(width);
    if (maxHeight) *maxHeight = UInt32(height);
    if (title) object->GetTitle(title);
    if (userOptionKind) *userOptionKind = PDECopyBundleIdentifierString();
    if (creator) *creator = PDEGetCreatorCode();
    return noErr;
  }

  static OSStatus Initialize(PDEContext context, PDEFlags* flags, PDERef ref, ControlRef parentUserPane,
                             PMPrintSession session) {
    Object* object = Context(context);
    if (!object || !object->Valid()) return kPDENoContextErr;
    unsigned long outFlags = flags ? *flags : 0;
    OSStatus status = object->Initialize(&outFlags, long(ref), parentUserPane, session);
    if (flags) *flags = PDEFlags(outFlags);
    return status;
  }

  static OSStatus Sync(PDEContext context, PMPrintSession session, Boolean reinitialize) {
    Object* object = Context(context);
    return object ? object->Sync(session, reinitialize != 0) : kPDENoContextErr;
  }

  static OSStatus GetSummaryText(PDEContext context, CFArrayRef* titles, CFArrayRef* values) {
    Object* object = Context(context);
    return object ? object->GetSummaryText(titles, values) : kPDENoContextErr;
  }

  static OSStatus Open(PDEContext context) {
    Object* object = Context(context);
    return object ? object->Open() : kPDENoContextErr;
  }

  static OSStatus Close(PDEContext context) {
    Object* object = Context(context);
    return object ? object->Close() : kPDENoContextErr;
  }

  static OSStatus Terminate(PDEContext context, OSStatus) {
    Object* object = Context(context);
    if (!object) return kPDENoContextErr;
    delete object;
    return noErr;
  }

  static constexpr PDEPlugInSlots Slots() {
    return PDEPlugInSlots{nullptr, nullptr,         nullptr, &Prologue, &Initialize,
                          &Sync,   &GetSummaryText, &Open,   &Close,    &Terminate};
  }
};

template <class Object>
constexpr PDEPlugInSlots PDEPlugInSlotsFor() {
  return PDEDialogExtension<Object>::Slots();
}

/*
 * Creates the plug-in's factory instance and the interface objects the print dialog works through.
 * PDECreateFactoryInstance finds the factory ID in the bundle's property list and returns a
 * counted instance; QueryInterface on it then makes separate interface objects, each with its own
 * count and table. Retain on such an object also loads the shared NIB, and the final Release
 * disposes of it. The last release of a factory instance unregisters it and drops the kept bundle.
 */
#include "PDEPlugInFactory.h"

#include <cstdlib>

#include "BundleIdentity.h"
#include "CoreFoundation.h"
#include "PDEBundle.h"

namespace {

// The plug-in's interface file, shared by all its interface objects.
IBNibRef gPluginNIB = nullptr;

HRESULT FactoryQueryInterface(void* thisPointer, REFIID iid, LPVOID* ppv);
ULONG FactoryAddRef(void* thisPointer);
ULONG FactoryRelease(void* thisPointer);

PDEInterfaceObject* NewInterfaceObject(const PDEInterfaceTable* slots) {
  auto* object = static_cast<PDEInterfaceObject*>(std::malloc(sizeof(PDEInterfaceObject)));
  auto* table = static_cast<PDEInterfaceTable*>(std::malloc(sizeof(PDEInterfaceTable)));
  if (!object || !table) {
    // Either allocation may have succeeded alone; free accepts null for the other.
    std::free(object);
    std::free(table);
    return nullptr;
  }
  *table = slots ? *slots : PDEInterfaceTable{};
  // Set after the copy, so whatever the plug-in put in the first three slots is overwritten.
  table->Retain = &PDERetain;
  table->Release = &PDERelease;
  table->GetAPIVersion = &PDEGetAPIVersion;
  object->table = table;
  // This first reference belongs to whoever asked for the interface, and one PDERelease gives it
  // back.
  object->refCount = 1;
  return object;
}

HRESULT FactoryQueryInterface(void* thisPointer, REFIID iid, LPVOID* ppv) {
  auto* instance = static_cast<PDEFactoryInstance*>(thisPointer);
  if (!ppv) return E_NOINTERFACE;
  *ppv = nullptr;
  CFUUIDRef requested = CFUUIDCreateFromUUIDBytes(kCFAllocatorDefault, iid);
  CFUUIDRef extension = CFUUIDCreateFromString(kCFAllocatorDefault, CFSTR(kPDEInterfaceIDString));
  HRESULT status = E_NOINTERFACE;
  if (instance && requested && CFEqual(requested, IUnknownUUID)) {
    // IUnknown is the instance itself, so the new reference is counted; the caller returns it
    // through FactoryRelease.
    FactoryAddRef(instance);
    *ppv = instance;
    status = S_OK;
  } else if (instance && requested && extension && CFEqual(requested, extension)) {
    // A new object each time; the instance's own count stays as it is.
    if (PDEInterfaceObject* object = NewInterfaceObject(instance->slots)) {
      *ppv = object;
      status = S_OK;
    }
  }
  if (requested) CFRelease(requested);
  if (extension) CFRelease(extension);
  return status;
}

ULONG FactoryAddRef(void* thisPointer) {
  auto* instance = static_cast<PDEFactoryInstance*>(thisPointer);
  if (!instance) return 0;
  return ++instance->refCount;
}

ULONG FactoryRelease(void* thisPointer) {
  auto* instance = static_cast<PDEFactoryInstance*>(thisPointer);
  // A count already at 0 is left alone, since the unsigned value would otherwise wrap to its
  // maximum.
  if (!instance || instance->refCount == 0) return 0;
  ULONG count = --instance->refCount;
  if (count == 0) {
    // Unregistering needs the factory ID, so it comes before the ID is released and the block
    // freed.
    CFPlugInRemoveInstanceForFactory(instance->factoryID);
    if (instance->factoryID) CFRelease(instance->factoryID);
    std::free(instance);
    MyFreeBundle(GetBundleID());
  }
  return count;
}

}  // namespace

// The returned instance carries one reference for the caller. Any missing or wrongly typed entry
// on the way gives null, and nothing is registered until all steps have succeeded.
void* PDECreateFactoryInstance(CFAllocatorRef allocator, CFUUIDRef typeID, const PDEPlugInSlots* slots) {
  CFBundleRef bundle = MyGetBundle(GetBundleID());
  if (!bundle || !typeID) return nullptr;
  CFTypeRef types = CFBundleGetValueForInfoDictionaryKey(bundle, kCFPlugInTypesKey);
  if (!types || CFGetTypeID(types) != CFDictionaryGetTypeID()) return nullptr;

  CFStringRef typeString = CFUUIDCreateString(allocator, typeID);
  if (!typeString) return nullptr;
  // The types dictionary maps a type's UUID string to an array of factory UUID strings. Values
  // read from it are borrowed and not released here, unlike typeString and factoryID, which are
  // created.
  CFTypeRef factories = CFDictionaryGetValue(static_cast<CFDictionaryRef>(types), typeString);
  CFRelease(typeString);
  if (!factories || CFGetTypeID(factories) != CFArrayGetTypeID() ||
      CFArrayGetCount(static_cast<CFArrayRef>(factories)) < 1)
    return nullptr;
  CFTypeRef first = CFArrayGetValueAtIndex(static_cast<CFArrayRef>(factories), 0);
  if (!first || CFGetTypeID(first) != CFStringGetTypeID()) return nullptr;
  CFUUIDRef factoryID = CFUUIDCreateFromString(allocator, static_cast<CFStringRef>(first));
  if (!factoryID) return nullptr;

  auto* instance = static_cast<PDEFactoryInstance*>(std::malloc(sizeof(PDEFactoryInstance)));
  if (!instance) {
    CFRelease(factoryID);
    return nullptr;
  }
  // COM callers expect the table pointer first. It points into this same block, so the instance
  // must not be copied or moved in memory.
  instance->vtbl = &instance->unknown;
  instance->unknown._reserved = nullptr;
  instance->unknown.QueryInterface = &FactoryQueryInterface;
  instance->unknown.AddRef = &FactoryAddRef;
  instance->unknown.Release = &FactoryRelease;
  instance->factoryID = factoryID;
  instance->refCount = 1;
  instance->slots = slots;
  // Tells CFPlugIn that the factory has a live instance; FactoryRelease makes the matching call.
  CFPlugInAddInstanceForFactory(factoryID);
  return instance;
}

// The count goes up before the NIB is tried and stays up if loading fails, so a Release is still
// due. A failed load leaves gPluginNIB null, and the next Retain tries again.
OSStatus PDERetain(PDEInterfaceObject* object) {
  if (object) ++object->refCount;
  if (gPluginNIB) return noErr;
  CFStringRef name = CreateNIBFileName();
  if (!name) return memFullErr;
  OSStatus status = CreateNibReferenceWithCFBundle(MyGetBundle(GetBundleID()), name, &gPluginNIB);
  if (status != noErr) gPluginNIB = nullptr;
  CFRelease(name);
  return status;
}

OSStatus PDERelease(PDEInterfaceObject** object) {
  if (!object || !*object) return noErr;
  PDEInterfaceObject* released = *object;
  *object = nullptr;
  // The caller's pointer is already null even when the object lives on: a new object retained once
  // has count 2, the first Release leaves 1, and the second frees it.
  if (released->refCount > 0) --released->refCount;
  if (released->refCount > 0) return noErr;
  if (gPluginNIB) {
    DisposeNibReference(gPluginNIB);
    gPluginNIB = nullptr;  // a later Retain makes a new one
  }
  // The table is a block of its own and must be freed while the object still holds its address.
  std::free(released->table);
  std::free(released);
  return noErr;
}

OSStatus PDEGetAPIVersion(PDEInterfaceObject*, PDEAPIVersion* version) {
  if (!version) return paramErr;
  *version = PDEAPIVersion{kPDEAPIBuildMajor, kPDEAPIBuildMinor, kPDEAPIBaseMajor, kPDEAPIBaseMinor};
  return noErr;
}

IBNibRef PDEPluginNIB() { return gPluginNIB; }

CFStringRef PDECopyBundleIdentifierString() { return CFStringCreateCopy(kCFAllocatorDefault, GetBundleID()); }

OSType PDEGetCreatorCode() {
  unsigned long creator = 0;
  // The ID arrives as an unsigned long, and OSType keeps its low 32 bits.
  GetCreatorID(creator);
  return OSType(creator);
}

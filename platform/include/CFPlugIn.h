// Plug-in registration. A plug-in bundle lists its types and factories in its
// Info.plist; the factory it exports registers each instance it hands out, so
// that the bundle stays loaded while any instance lives.
#pragma once

#include "CFBase.h"
#include "CFBundle.h"
#include "CFUUID.h"

typedef CFBundleRef CFPlugInRef;

// A plug-in's exported factory: a new instance for `typeUUID`, or null.
typedef void* (*CFPlugInFactoryFunction)(CFAllocatorRef allocator, CFUUIDRef typeUUID);

// Info.plist keys: type-UUID strings to arrays of factory-UUID strings, and
// factory-UUID strings to the names of the exported factory functions.
#define kCFPlugInTypesKey CFSTR("CFPlugInTypes")
#define kCFPlugInFactoriesKey CFSTR("CFPlugInFactories")

// One more live instance made by the factory `factoryID`. Thread-safe; a null
// or non-UUID argument is ignored.
void CFPlugInAddInstanceForFactory(CFUUIDRef factoryID);
// One instance fewer; the count never goes below zero.
void CFPlugInRemoveInstanceForFactory(CFUUIDRef factoryID);

// Stand-in only: how many instances of `factoryID` are registered now (0 for
// one never seen), so that tests can check that every instance is given back.
CFIndex CFPlugInInstanceCountForFactory(CFUUIDRef factoryID);

// The status plug-in's exported factory, the one symbol the Print dialog
// looks up (by the name in the bundle's "CFPlugInFactories").
#pragma once

#include "CFPlugIn.h"
#include "PDEPlugInFactory.h"

extern "C" __attribute__((visibility("default"))) void* PrinterInfoPluginFactory(CFAllocatorRef allocator,
                                                                                  CFUUIDRef typeID);

// The table's slots 4 to 10 of this plug-in (for tests).
const PDEPlugInSlots* PrinterInfoPluginSlots();

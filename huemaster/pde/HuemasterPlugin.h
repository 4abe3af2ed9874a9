// The colour plug-in's exported factory, the one symbol the Print dialog
// looks up (by the name in the bundle's "CFPlugInFactories").
#pragma once

#include "CFPlugIn.h"

extern "C" __attribute__((visibility("default"))) void* HuemasterPluginFactory(CFAllocatorRef allocator,
                                                                                CFUUIDRef typeID);

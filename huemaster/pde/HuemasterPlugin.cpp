/*
 * Builds the slot table for HuemasterPDE at compile time and passes its address to the shared
 * factory function.
 */
#include "HuemasterPlugin.h"

#include "HuemasterPDE.h"
#include "PDEPlugInFactory.h"

namespace {
constexpr PDEPlugInSlots kHuemasterSlots = PDEPlugInSlotsFor<HuemasterPDE>();
}

void* HuemasterPluginFactory(CFAllocatorRef allocator, CFUUIDRef typeID) {
  return PDECreateFactoryInstance(allocator, typeID, &kHuemasterSlots);
}

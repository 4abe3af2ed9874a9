/*
 * Takes the slot table the shared template makes for ProjectPDE, replaces its Open entry at
 * compile time, and gives the result to the factory.
 */
#include "PrinterInfoPlugin.h"

#include "ProjectPDE.h"

namespace {

// Open first slides the dialog's window up the screen, then shows the pane.
OSStatus PrinterInfoOpen(PDEContext context) {
  ProjectPDE* object = PDEDialogExtension<ProjectPDE>::Context(context);
  // Returns before the slide, which already needs the object for its parent pane.
  if (!object) return kPDENoContextErr;
  ProjectPDE::SlideWindowUp(object->GetParentPane());
  return object->Open();
}

constexpr PDEPlugInSlots MakeSlots() {
  PDEPlugInSlots slots = PDEPlugInSlotsFor<ProjectPDE>();
  slots.Open = &PrinterInfoOpen;
  return slots;
}

// Needs static storage, because both functions below pass out its address.
constexpr PDEPlugInSlots kPrinterInfoSlots = MakeSlots();

}  // namespace

const PDEPlugInSlots* PrinterInfoPluginSlots() { return &kPrinterInfoSlots; }

void* PrinterInfoPluginFactory(CFAllocatorRef allocator, CFUUIDRef typeID) {
  return PDECreateFactoryInstance(allocator, typeID, &kPrinterInfoSlots);
}

// A printing-dialog extension that only writes down how the Print dialog
// calls it, one line a call, to the file named by QDX_PROBE_LOG. Its factory
// functions choose how it behaves: ProbeFactory takes the printer,
// ProbeDecliningFactory declines it, ProbeNullFactory gives no instance and
// ProbeNoInterfaceFactory's instance offers no dialog-extension interface.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "CoreFoundation.h"
#include "PDEPlugInFactory.h"

namespace {

// Stands in for a dialog extension and records the order and results of the calls it gets. A
// factory call sets the mode and hands out a COM-style instance; QueryInterface on that instance
// hands out a separate table of extension calls, on which the Prologue, Initialize, Sync and
// Terminate sequence runs. The mode is one global for the whole process, so the latest factory
// call decides how instances made earlier behave and how their log lines are tagged. The instance
// and the extension object have their own reference counts and are freed independently.
enum class Mode { Accept, Decline, NoInterface };
Mode gMode = Mode::Accept;

// Opens in append mode and closes again on each call, so lines already written survive if the
// process dies later. With no variable set, or a file that can't be opened, the call is dropped
// silently.
void Log(const char* call, long result) {
  const char* path = std::getenv("QDX_PROBE_LOG");
  FILE* file = path ? std::fopen(path, "a") : nullptr;
  if (!file) return;
  const char* tag = gMode == Mode::Accept ? "accept" : gMode == Mode::Decline ? "decline" : "nointerface";
  std::fprintf(file, "%s %s %ld\n", tag, call, result);
  std::fclose(file);
}

// The vtable pointer must stay the first field, since COM callers read it through the instance's
// address.
struct Instance {
  IUnknownVTbl* vtbl;
  IUnknownVTbl table;
  UInt32 count;
};

OSStatus Retain(PDEInterfaceObject* object) {
  ++object->refCount;
  Log("Retain", long(object->refCount));
  return noErr;
}

OSStatus Release(PDEInterfaceObject** object) {
  // Kept in a local because the caller's pointer is cleared even when other references remain.
  PDEInterfaceObject* released = *object;
  *object = nullptr;
  UInt32 count = --released->refCount;
  Log("Release", long(count));
  if (count == 0) {
    // The table is a separate allocation and goes first, while the object still holds its address.
    std::free(released->table);
    std::free(released);
  }
  return noErr;
}

OSStatus GetAPIVersion(PDEInterfaceObject*, PDEAPIVersion* version) {
  *version = PDEAPIVersion{1, 0, 1, 0};
  Log("GetAPIVersion", 0);
  return noErr;
}

OSStatus Prologue(PDEContext* context, OSType* creator, CFStringRef* kind, CFStringRef* title, UInt32* width,
                  UInt32* height) {
  *context = std::malloc(1);
  *creator = FourCC("PRB1");
  *kind = CFStringCreateCopy(kCFAllocatorDefault, CFSTR("probe"));
  *title = CFSTR("Probe");
  *width = 100;
  *height = 50;
  Log("Prologue", 0);
  return noErr;
}

OSStatus Initialize(PDEContext, PDEFlags* flags, PDERef, ControlRef pane, PMPrintSession session) {
  *flags = 0;
  // Accept mode also answers 1 when the pane or the session is null, so a logged "accept
  // Initialize 1" points to a missing argument.
  OSStatus status = gMode == Mode::Decline || !pane || !session ? 1 : noErr;
  Log("Initialize", status);
  return status;
}

OSStatus Sync(PDEContext, PMPrintSession, Boolean reinitialize) {
  Log(reinitialize ? "Sync-reinitialize" : "Sync", 0);
  return noErr;
}

OSStatus GetSummaryText(PDEContext, CFArrayRef* titles, CFArrayRef* values) {
  *titles = nullptr;
  *values = nullptr;
  Log("GetSummaryText", 0);
  return noErr;
}

OSStatus Open(PDEContext) {
  Log("Open", 0);
  return noErr;
}

OSStatus Close(PDEContext) {
  Log("Close", 0);
  return noErr;
}

OSStatus Terminate(PDEContext context, OSStatus) {
  // Pairs with the one-byte block Prologue allocates as the context.
  std::free(context);
  Log("Terminate", 0);
  return noErr;
}

HRESULT QueryInterface(void* self, REFIID iid, LPVOID* out) {
  CFUUIDRef asked = CFUUIDCreateFromUUIDBytes(kCFAllocatorDefault, iid);
  CFUUIDRef extension = CFUUIDCreateFromString(kCFAllocatorDefault, CFSTR(kPDEInterfaceIDString));
  bool offered = gMode != Mode::NoInterface && CFEqual(asked, extension);
  CFRelease(asked);
  CFRelease(extension);
  *out = nullptr;
  if (offered) {
    auto* object = static_cast<PDEInterfaceObject*>(std::malloc(sizeof(PDEInterfaceObject)));
    object->table = static_cast<PDEInterfaceTable*>(std::malloc(sizeof(PDEInterfaceTable)));
    *object->table = PDEInterfaceTable{&Retain, &Release, &GetAPIVersion, &Prologue, &Initialize,
                                       &Sync,   &GetSummaryText, &Open,  &Close,     &Terminate};
    // Starts with the caller's reference, so a first Retain logs 2 and a Release straight after
    // QueryInterface logs 0 and frees the object.
    object->refCount = 1;
    *out = object;
  }
  (void)self;
  Log("QueryInterface", offered ? 0 : long(E_NOINTERFACE));
  return offered ? S_OK : E_NOINTERFACE;
}

ULONG AddRef(void* self) {
  ULONG count = ++static_cast<Instance*>(self)->count;
  Log("AddRef", long(count));
  return count;
}

ULONG ReleaseInstance(void* self) {
  auto* instance = static_cast<Instance*>(self);
  ULONG count = --instance->count;
  Log("factory-Release", long(count));
  if (count == 0) std::free(instance);
  return count;
}

void* MakeInstance(Mode mode) {
  gMode = mode;
  auto* instance = static_cast<Instance*>(std::malloc(sizeof(Instance)));
  // Points into the same block, so an instance must not be copied bytewise: the copy would still
  // use the first one's table.
  instance->vtbl = &instance->table;
  instance->table = IUnknownVTbl{nullptr, &QueryInterface, &AddRef, &ReleaseInstance};
  instance->count = 1;
  Log("factory", 0);
  return instance;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void* ProbeFactory(CFAllocatorRef, CFUUIDRef) {
  return MakeInstance(Mode::Accept);
}
extern "C" __attribute__((visibility("default"))) void* ProbeDecliningFactory(CFAllocatorRef, CFUUIDRef) {
  return MakeInstance(Mode::Decline);
}
extern "C" __attribute__((visibility("default"))) void* ProbeNoInterfaceFactory(CFAllocatorRef, CFUUIDRef) {
  return MakeInstance(Mode::NoInterface);
}
extern "C" __attribute__((visibility("default"))) void* ProbeNullFactory(CFAllocatorRef, CFUUIDRef) {
  // Leaves no log line of its own, but resets the tag for later calls.
  gMode = Mode::Accept;
  return nullptr;
}

// Plug-in registration and the COM-style interface layout plug-ins build on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

#include "CFPlugInCOM.h"
#include "CoreFoundation.h"

namespace {

// The temporary string is released here, while the returned UUID belongs to the caller.
CFUUIDRef MakeUUID(const char* text) {
  CFStringRef s = CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8);
  CFUUIDRef u = CFUUIDCreateFromString(nullptr, s);
  CFRelease(s);
  return u;
}

bool SameBytes(const CFUUIDBytes& a, const CFUUIDBytes& b) { return memcmp(&a, &b, sizeof a) == 0; }

// A minimal instance laid out as plug-in factories lay theirs out: the table
// pointer first, the table carried inside the instance.
struct Instance {
  // Must stay the first field: a caller that holds only a void pointer finds the table by reading
  // a pointer from the start of the instance.
  IUnknownVTbl* table;
  // Because the table lives inside the instance, freeing the instance also ends the table, and no
  // table pointer may be used after that.
  IUnknownVTbl ownTable;
  CFUUIDRef factoryID;
  ULONG refCount;
};

// The count is a plain integer, so an instance must not be retained and released from several
// threads at once.
ULONG InstanceAddRef(void* self) { return ++static_cast<Instance*>(self)->refCount; }

ULONG InstanceRelease(void* self) {
  auto* inst = static_cast<Instance*>(self);
  // The order below matters: unregistering needs the factory ID, so that ID is released
  // afterwards, and the memory holding its pointer is freed last.
  if (--inst->refCount) return inst->refCount;
  CFPlugInRemoveInstanceForFactory(inst->factoryID);
  CFRelease(inst->factoryID);
  free(inst);
  return 0;
}

HRESULT InstanceQueryInterface(void* self, REFIID iid, LPVOID* out) {
  // The interface ID arrives as 16 raw bytes, so it is wrapped in a temporary UUID object for
  // CFEqual. That object is released on both outcomes.
  CFUUIDRef asked = CFUUIDCreateFromUUIDBytes(nullptr, iid);
  HRESULT status = E_NOINTERFACE;
  *out = nullptr;
  if (CFEqual(asked, IUnknownUUID)) {
    // The pointer handed out carries its own reference, which the caller must give back through
    // Release.
    InstanceAddRef(self);
    *out = self;
    status = S_OK;
  }
  CFRelease(asked);
  return status;
}

// Returns an instance with one reference, owned by the caller. The memory comes from malloc and no
// constructor runs, so each field has to be assigned here.
Instance* NewInstance(CFUUIDRef factoryID) {
  auto* inst = static_cast<Instance*>(malloc(sizeof(Instance)));
  inst->table = &inst->ownTable;
  inst->ownTable = IUnknownVTbl{nullptr, InstanceQueryInterface, InstanceAddRef, InstanceRelease};
  // Retained so that the caller may release its own factory UUID while the instance lives.
  inst->factoryID = static_cast<CFUUIDRef>(CFRetain(factoryID));
  inst->refCount = 1;
  // Paired with the removal in InstanceRelease, so an instance counts once however many references
  // it has.
  CFPlugInAddInstanceForFactory(factoryID);
  return inst;
}

}  // namespace

TEST(CFPlugIn, InstancesAreCountedPerFactoryAndNeverBelowZero) {
  CFUUIDRef a = MakeUUID("6F1A0E52-8B7D-4C35-9A51-2B0C7E9D1F01");
  // Differs from the first only in letter case, so it parses to an equal UUID in a separate
  // object. The next one differs in its last digit and is a different factory.
  CFUUIDRef sameAsA = MakeUUID("6f1a0e52-8b7d-4c35-9a51-2b0c7e9d1f01");
  CFUUIDRef b = MakeUUID("6F1A0E52-8B7D-4C35-9A51-2B0C7E9D1F02");
  ASSERT_TRUE(a && sameAsA && b);
  EXPECT_EQ(CFPlugInInstanceCountForFactory(a), 0);

  CFPlugInAddInstanceForFactory(a);
  CFPlugInAddInstanceForFactory(sameAsA);  // another object, the same factory
  CFPlugInAddInstanceForFactory(b);
  EXPECT_EQ(CFPlugInInstanceCountForFactory(a), 2);
  EXPECT_EQ(CFPlugInInstanceCountForFactory(b), 1);

  CFPlugInRemoveInstanceForFactory(a);
  CFPlugInRemoveInstanceForFactory(a);
  CFPlugInRemoveInstanceForFactory(a);  // one too many: stays at zero
  EXPECT_EQ(CFPlugInInstanceCountForFactory(a), 0);
  EXPECT_EQ(CFPlugInInstanceCountForFactory(b), 1);
  // The extra removal must leave no debt behind: the next add gives 1, not 0.
  CFPlugInAddInstanceForFactory(a);
  EXPECT_EQ(CFPlugInInstanceCountForFactory(a), 1);
  // Takes both factories back to zero, so no registration outlives the checks.
  CFPlugInRemoveInstanceForFactory(a);
  CFPlugInRemoveInstanceForFactory(b);

  // Null and objects that are not UUIDs are ignored.
  CFPlugInAddInstanceForFactory(nullptr);
  // A string with the first factory's text is still not a UUID, so that factory's count must stay
  // at zero.
  CFPlugInAddInstanceForFactory(reinterpret_cast<CFUUIDRef>(CFSTR("6F1A0E52-8B7D-4C35-9A51-2B0C7E9D1F01")));
  EXPECT_EQ(CFPlugInInstanceCountForFactory(a), 0);
  EXPECT_EQ(CFPlugInInstanceCountForFactory(nullptr), 0);
  for (CFUUIDRef u : {a, sameAsA, b}) CFRelease(u);
}

TEST(CFPlugIn, RegistrationFromManyThreadsKeepsEveryCount) {
  CFUUIDRef f = MakeUUID("0B5D3C1E-2A47-4F68-8E90-A1B2C3D4E5F6");
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([f] {
      // Each thread adds all 500 before it removes 250, so the total cannot reach the floor at
      // zero, where a removal would be lost. Eight threads leave 250 each, 2000 in all.
      for (int i = 0; i < 500; ++i) CFPlugInAddInstanceForFactory(f);
      for (int i = 0; i < 250; ++i) CFPlugInRemoveInstanceForFactory(f);
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(CFPlugInInstanceCountForFactory(f), 8 * 250);
  for (int i = 0; i < 8 * 250; ++i) CFPlugInRemoveInstanceForFactory(f);
  EXPECT_EQ(CFPlugInInstanceCountForFactory(f), 0);
  CFRelease(f);
}

TEST(CFPlugInCOM, ConstantsAndTableLayoutAreTheInterfaceContract) {
  // The status type is signed, so the cast compares the bit pattern. The set top bit is what makes
  // FAILED true.
  EXPECT_EQ(uint32_t(E_NOINTERFACE), 0x80000004u);
  EXPECT_EQ(S_OK, 0);
  EXPECT_TRUE(FAILED(E_NOINTERFACE));
  EXPECT_TRUE(SUCCEEDED(S_OK));
  // Interface IDs are passed by value as 16 bytes, not as a pointer, and plug-ins depend on that
  // calling form.
  EXPECT_EQ(sizeof(REFIID), 16u);
  // Four pointer-sized slots: reserved, QueryInterface, AddRef, Release.
  EXPECT_EQ(sizeof(IUnknownVTbl), 4 * sizeof(void*));
  EXPECT_EQ(offsetof(IUnknownVTbl, QueryInterface), sizeof(void*));
  EXPECT_EQ(offsetof(IUnknownVTbl, Release), 3 * sizeof(void*));

  // The IUnknown ID is one process-lifetime object with the standard bytes.
  CFUUIDRef unknown = IUnknownUUID;
  EXPECT_EQ(unknown, IUnknownUUID);
  CFRelease(unknown);  // constants ignore releases
  CFStringRef text = CFUUIDCreateString(nullptr, IUnknownUUID);
  CFUUIDRef parsed = CFUUIDCreateFromString(nullptr, text);
  EXPECT_TRUE(CFEqual(parsed, IUnknownUUID));
  // Parsing makes a separate object of equal value, so interface IDs must be compared with CFEqual
  // and not by pointer.
  EXPECT_NE(parsed, IUnknownUUID);
  // The bytes of 00000000-0000-0000-C000-000000000046, in the order they are written.
  const CFUUIDBytes want{0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
  EXPECT_TRUE(SameBytes(CFUUIDGetUUIDBytes(IUnknownUUID), want));
  EXPECT_FALSE(CFEqual(IUnknownUUID, text));  // a UUID never equals its text
  CFRelease(parsed);
  CFRelease(text);
}

TEST(CFPlugInCOM, AnInstanceIsRegisteredUntilItsLastRelease) {
  CFUUIDRef factory = MakeUUID("C3E1A2B4-5D6F-4789-8ABC-DEF012345678");
  auto* inst = NewInstance(factory);
  EXPECT_EQ(CFPlugInInstanceCountForFactory(factory), 1);

  // Callers go through the table, as a host does.
  void* self = inst;
  IUnknownVTbl* vt = *static_cast<IUnknownVTbl**>(self);
  // A non-null filler, so that the check on the result shows the call really stored something. It
  // is set again below to prove that a refused query clears it.
  LPVOID out = reinterpret_cast<LPVOID>(1);
  EXPECT_EQ(vt->QueryInterface(self, CFUUIDGetUUIDBytes(IUnknownUUID), &out), S_OK);
  EXPECT_EQ(out, self);
  EXPECT_EQ(inst->refCount, 2u);
  CFUUIDRef other = MakeUUID("A996FD7E-B738-11D3-8519-0050E4603277");
  out = reinterpret_cast<LPVOID>(1);
  EXPECT_EQ(vt->QueryInterface(self, CFUUIDGetUUIDBytes(other), &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  CFRelease(other);

  // Gives back the reference gained by the query, going from 2 to 1, so the instance stays
  // registered. The second release frees it, and from then on only the factory UUID may be used.
  EXPECT_EQ(vt->Release(self), 1u);
  EXPECT_EQ(CFPlugInInstanceCountForFactory(factory), 1);
  EXPECT_EQ(vt->Release(self), 0u);
  EXPECT_EQ(CFPlugInInstanceCountForFactory(factory), 0);
  CFRelease(factory);
}

// The colour plug-in's factory and dialog-extension table, called as the
// Print dialog calls them: the module loaded from the assembled bundle.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>

#include <string>

#include "CoreFoundation.h"
#include "PDEPlugInFactory.h"
#include "HIToolbox.h"
#include "PMPrinting.h"
#include "PlatformFaults.h"
#include "../qdxutils_pde/PDEFixture.h"

namespace {

const std::string kBundle = std::string(QDX_BUNDLES) + "/Huemaster.plugin";

class FactoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CFURLRef url = CFURLCreateFromFileSystemRepresentation(
        kCFAllocatorDefault, reinterpret_cast<const UInt8*>(kBundle.data()), CFIndex(kBundle.size()), true);
    CFBundleRef bundle = CFBundleCreate(kCFAllocatorDefault, url);
    CFRelease(url);
    ASSERT_NE(bundle, nullptr);
    CFRelease(bundle);
    mModule = dlopen((kBundle + "/Contents/MacOS/Huemaster").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(mModule, nullptr) << dlerror();
    mFactory = reinterpret_cast<CFPlugInFactoryFunction>(dlsym(mModule, "HuemasterPluginFactory"));
    ASSERT_NE(mFactory, nullptr);
    mType = CFUUIDCreateFromString(kCFAllocatorDefault, CFSTR(kPDEPlugInTypeIDString));
    mFactoryID = CFUUIDCreateFromString(kCFAllocatorDefault, CFSTR("B34D73D8-9CA0-436A-AE0F-34A9B521513F"));
  }
  void TearDown() override {
    if (mType) CFRelease(mType);
    if (mFactoryID) CFRelease(mFactoryID);
  }

  static CFUUIDBytes Bytes(const char* text) {
    CFStringRef s = CFStringCreateWithCString(kCFAllocatorDefault, text, kCFStringEncodingUTF8);
    CFUUIDRef uuid = CFUUIDCreateFromString(kCFAllocatorDefault, s);
    CFUUIDBytes bytes = CFUUIDGetUUIDBytes(uuid);
    CFRelease(uuid);
    CFRelease(s);
    return bytes;
  }

  // A factory instance and one dialog-extension object it made.
  void MakeExtension(IUnknownVTbl**& instance, PDEInterfaceObject*& object) {
    instance = static_cast<IUnknownVTbl**>(mFactory(kCFAllocatorDefault, mType));
    ASSERT_NE(instance, nullptr);
    void* found = nullptr;
    ASSERT_EQ((*instance)->QueryInterface(instance, Bytes(kPDEInterfaceIDString), &found), S_OK);
    object = static_cast<PDEInterfaceObject*>(found);
  }

  // The context Prologue makes (null when it fails); the rest of what it
  // hands out is not needed.
  static PDEContext StartedContext(const PDEInterfaceTable* t) {
    PDEContext context = nullptr;
    OSType creator = 0;
    CFStringRef kind = nullptr, title = nullptr;
    UInt32 width = 0, height = 0;
    if (t->Prologue(&context, &creator, &kind, &title, &width, &height) != noErr) return nullptr;
    if (kind) CFRelease(kind);
    return context;
  }

  // Gives back `references` references of the object, then the instance's.
  static void GiveBack(IUnknownVTbl** instance, PDEInterfaceObject* object, int references) {
    const PDEInterfaceTable* t = object->table;
    for (int i = 0; i < references; ++i) {
      PDEInterfaceObject* held = object;
      t->Release(&held);
    }
    EXPECT_EQ((*instance)->Release(instance), 0u);
  }

  void* mModule = nullptr;
  CFPlugInFactoryFunction mFactory = nullptr;
  CFUUIDRef mType = nullptr;
  CFUUIDRef mFactoryID = nullptr;
};

TEST_F(FactoryTest, InstanceCountsItsReferencesAndIsRegisteredUntilTheLastRelease) {
  auto** instance = static_cast<IUnknownVTbl**>(mFactory(kCFAllocatorDefault, mType));
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(CFPlugInInstanceCountForFactory(mFactoryID), 1);

  void* unknown = nullptr;
  EXPECT_EQ((*instance)->QueryInterface(instance, Bytes("00000000-0000-0000-C000-000000000046"), &unknown), S_OK);
  EXPECT_EQ(unknown, instance);  // the same instance, one reference more
  EXPECT_EQ((*instance)->AddRef(instance), 3u);
  EXPECT_EQ((*instance)->AddRef(nullptr), 0u);

  void* other = &unknown;
  EXPECT_EQ((*instance)->QueryInterface(instance, Bytes("0A4C6F0E-1111-4222-8333-444455556666"), &other),
            E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);

  EXPECT_EQ((*instance)->Release(instance), 2u);
  EXPECT_EQ((*instance)->Release(instance), 1u);
  EXPECT_EQ(CFPlugInInstanceCountForFactory(mFactoryID), 1);
  EXPECT_EQ((*instance)->Release(instance), 0u);
  EXPECT_EQ(CFPlugInInstanceCountForFactory(mFactoryID), 0);
}

TEST_F(FactoryTest, ModuleExportsOnlyTheFactoryAndThePlainAccessors) {
  for (const char* name : {"HuemasterPluginFactory", "Keyword", "GetFirstControlFlag", "IsVisible"})
    EXPECT_NE(dlsym(mModule, name), nullptr) << name;
  // The plug-in's own and its libraries' functions stay inside it.
  for (const char* name : {"_Z24PDECreateFactoryInstancePK13__CFAllocatorPK8__CFUUIDPK17PDEInterfaceTable",
                           "_Z12PDEPluginNIBv", "_Z11GetBundleIDv", "_Z9PDERetainP18PDEInterfaceObject"})
    EXPECT_EQ(dlsym(mModule, name), nullptr) << name;
}

TEST_F(FactoryTest, OtherPlugInTypesGetNoInstance) {
  CFUUIDRef other = CFUUIDCreateFromString(kCFAllocatorDefault, CFSTR(kPDEInterfaceIDString));
  EXPECT_EQ(mFactory(kCFAllocatorDefault, other), nullptr);
  EXPECT_EQ(mFactory(kCFAllocatorDefault, nullptr), nullptr);
  CFRelease(other);
  EXPECT_EQ(CFPlugInInstanceCountForFactory(mFactoryID), 0);
}

TEST_F(FactoryTest, EachInterfaceObjectCountsItsOwnReferencesAndTheNibFollowsThem) {
  auto** instance = static_cast<IUnknownVTbl**>(mFactory(kCFAllocatorDefault, mType));
  ASSERT_NE(instance, nullptr);
  void* a = nullptr;
  void* b = nullptr;
  CFUUIDBytes extension = Bytes(kPDEInterfaceIDString);
  ASSERT_EQ((*instance)->QueryInterface(instance, extension, &a), S_OK);
  ASSERT_EQ((*instance)->QueryInterface(instance, extension, &b), S_OK);
  auto* first = static_cast<PDEInterfaceObject*>(a);
  auto* second = static_cast<PDEInterfaceObject*>(b);
  ASSERT_NE(first, second);  // a new object each time
  EXPECT_EQ(first->refCount, 1u);
  EXPECT_EQ(second->refCount, 1u);

  const PDEInterfaceTable* table = first->table;
  EXPECT_EQ(table->Retain(first), noErr);
  EXPECT_EQ(first->refCount, 2u);
  EXPECT_EQ(table->Retain(second), noErr);  // the NIB reference is there already

  PDEAPIVersion version{9, 9, 9, 9};
  EXPECT_EQ(table->GetAPIVersion(reinterpret_cast<PDEInterfaceObject*>(0x1), &version), noErr);
  EXPECT_EQ(version.buildMajor, 1u);
  EXPECT_EQ(version.buildMinor, 0u);
  EXPECT_EQ(version.baseMajor, 1u);
  EXPECT_EQ(version.baseMinor, 0u);

  PDEInterfaceObject* none = nullptr;
  EXPECT_EQ(table->Release(nullptr), noErr);
  EXPECT_EQ(table->Release(&none), noErr);

  PDEInterfaceObject* held = first;
  EXPECT_EQ(table->Release(&held), noErr);
  EXPECT_EQ(held, nullptr);  // the caller's pointer is cleared
  EXPECT_EQ(first->refCount, 1u);
  held = first;
  EXPECT_EQ(table->Release(&held), noErr);  // freed; the NIB reference goes with it
  // A later Retain makes a new NIB reference and still answers 0.
  EXPECT_EQ(second->table->Retain(second), noErr);
  EXPECT_EQ(second->refCount, 3u);
  for (int i = 0; i < 3; ++i) {
    held = second;
    second->table->Release(&held);
  }
  EXPECT_EQ((*instance)->Release(instance), 0u);
}

TEST_F(FactoryTest, SlotsWithoutContextAnswerNoContext) {
  IUnknownVTbl** instance = nullptr;
  PDEInterfaceObject* object = nullptr;
  ASSERT_NO_FATAL_FAILURE(MakeExtension(instance, object));
  const PDEInterfaceTable* t = object->table;
  PDEFlags flags = 0;
  CFArrayRef titles = nullptr, values = nullptr;
  EXPECT_EQ(t->Initialize(nullptr, &flags, 0, nullptr, nullptr), kPDENoContextErr);
  EXPECT_EQ(t->Sync(nullptr, nullptr, false), kPDENoContextErr);
  EXPECT_EQ(t->GetSummaryText(nullptr, &titles, &values), kPDENoContextErr);
  EXPECT_EQ(t->Open(nullptr), kPDENoContextErr);
  EXPECT_EQ(t->Close(nullptr), kPDENoContextErr);
  EXPECT_EQ(t->Terminate(nullptr, noErr), kPDENoContextErr);

  PDEContext context = nullptr;
  OSType creator = 0;
  CFStringRef kind = nullptr, title = nullptr;
  UInt32 width = 0, height = 0;
  ASSERT_EQ(t->Prologue(&context, &creator, &kind, &title, &width, &height), noErr);
  EXPECT_NE(context, nullptr);
  EXPECT_EQ(creator, FourCC("QDX1"));
  EXPECT_EQ(width, 525u);
  EXPECT_EQ(height, 200u);
  ASSERT_NE(kind, nullptr);
  char text[128];
  CFStringGetCString(kind, text, sizeof text, kCFStringEncodingUTF8);
  EXPECT_STREQ(text, "com.vantrel.print.pde.7D1E4A22-3C90-4B6F-A15E-2F8C6B0D9E41.HMse");
  CFRelease(kind);
  // Without a session nothing is written and nothing is shown.
  EXPECT_EQ(t->Initialize(context, &flags, 1, nullptr, nullptr), 1);
  EXPECT_EQ(t->Sync(context, nullptr, false), 1);
  EXPECT_EQ(t->GetSummaryText(context, nullptr, &values), kPDENoContextErr);
  EXPECT_EQ(t->GetSummaryText(context, &titles, &values), noErr);
  EXPECT_EQ(titles, nullptr);
  EXPECT_EQ(values, nullptr);
  EXPECT_EQ(t->Terminate(context, -1), noErr);  // whatever the status
  GiveBack(instance, object, 1);
}

// An object whose resources cannot be opened is not valid: Prologue answers
// no context and deletes it (the leak check of sanitized runs sees it otherwise).
TEST_F(FactoryTest, PrologueDeletesAnObjectThatCouldNotBeSetUp) {
  IUnknownVTbl** instance = nullptr;
  PDEInterfaceObject* object = nullptr;
  ASSERT_NO_FATAL_FAILURE(MakeExtension(instance, object));
  PDEContext context = reinterpret_cast<PDEContext>(0x1);
  OSType creator = 0;
  CFStringRef kind = nullptr, title = nullptr;
  UInt32 width = 0, height = 0;
  {
    PlatformFaults::Scoped fail("CFBundleOpenBundleResourceMap");
    EXPECT_EQ(object->table->Prologue(&context, &creator, &kind, &title, &width, &height), kPDENoContextErr);
  }
  EXPECT_EQ(context, nullptr);
  EXPECT_EQ(kind, nullptr);
  EXPECT_EQ(object->table->Initialize(context, nullptr, 0, nullptr, nullptr), kPDENoContextErr);
  EXPECT_EQ(object->table->Prologue(nullptr, &creator, &kind, &title, &width, &height), kPDENoContextErr);
  GiveBack(instance, object, 1);
}

// A print session made by hand, as the Print dialog makes it: the tickets
// named in the session, the printer with its PPD file and, when asked, the
// compiled-PPD item.
struct HandSession : pdetest::Session {
  PMPrinter printer = nullptr;
  CFStringRef path = nullptr;

  HandSession(const std::string& ppd, bool compiledPPD) {
    NameBoth();
    path = CFStringCreateWithCString(kCFAllocatorDefault, ppd.c_str(), kCFStringEncodingUTF8);
    printer = PMPrinterCreate(CFSTR("Test Printer"), path, CFSTR("socket://127.0.0.1/"));
    PMSessionSetCurrentPrinter(session, printer);
    if (compiledPPD) PMTicketSetItem(info, CFSTR("test"), CFSTR("com.apple.print.PrinterInfo.PMCompiledPPD"), path, false);
  }
  ~HandSession() {
    PMRelease(printer);
    CFRelease(path);
  }
};

// Initialize over print sessions made by hand: what it answers and what it
// does to this plug-in's injection-file item, which the session already holds.
TEST_F(FactoryTest, InitializeDeclinesWithoutTouchingTheTicketExceptForAPrinterNotOurs) {
  const std::string vyrel = std::string(QDX_SOURCE_DIR) + "/samples/ppd/VyrelHM550.ppd";
  const std::string other = std::string(QDX_SOURCE_DIR) + "/samples/ppd/OtherLaser20.ppd";
  struct Case {
    const char* what;
    bool compiledPPD;
    std::string ppd;
    OSStatus answer;
    bool itemStays;
  } cases[] = {
      {"no compiled-PPD item", false, vyrel, 1, true},
      {"a printer not in the list", true, other, 1, false},
      {"the sample printer", true, vyrel, noErr, true},
  };
  IUnknownVTbl** instance = nullptr;
  PDEInterfaceObject* object = nullptr;
  ASSERT_NO_FATAL_FAILURE(MakeExtension(instance, object));
  const PDEInterfaceTable* t = object->table;
  ASSERT_EQ(t->Retain(object), noErr);
  CFStringRef key = CFSTR("QDX.PSData.com.vantrel.print.pde.7D1E4A22-3C90-4B6F-A15E-2F8C6B0D9E41.HMse");

  pdetest::TempHome home;  // no printer-address list of the user's is read

  Rect bounds{0, 0, 300, 565};
  WindowRef window = nullptr;
  ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, kWindowNoAttributes, &bounds, &window), noErr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HandSession hand(c.ppd, c.compiledPPD);
    PMPrintSession session = hand.session;
    PMTicketRef settings = hand.settings;
    PMTicketSetCFString(settings, CFSTR("test"), key, CFSTR("/tmp/an-earlier-job"), false);

    ControlRef pane = nullptr;
    Rect paneBounds{40, 20, 240, 545};
    ASSERT_EQ(CreateUserPaneControl(window, &paneBounds, kControlSupportsEmbedding, &pane), noErr);
    PDEContext context = StartedContext(t);
    ASSERT_NE(context, nullptr);
    PDEFlags flags = 7;
    EXPECT_EQ(t->Initialize(context, &flags, 1, pane, session), c.answer);
    EXPECT_EQ(flags, 0u);
    CFTypeRef item = nullptr;
    EXPECT_EQ(PMTicketGetItem(settings, kPMTopLevel, kPMTopLevel, key, &item) == noErr, c.itemStays);
    UInt16 controls = 0;
    CountSubControls(pane, &controls);
    EXPECT_EQ(controls > 0, c.answer == noErr);  // a pane only for our printer
    EXPECT_EQ(PMTicketCountItems(settings), c.itemStays ? 1 : 0);  // Initialize writes nothing
    EXPECT_EQ(t->Terminate(context, noErr), noErr);
    DisposeControl(pane);
  }
  DisposeWindow(window);
  GiveBack(instance, object, 2);
}

// Platform calls that fail on the way: the factory gives no instance and
// registers nothing, QueryInterface gives no interface, Retain passes the
// NIB status on (the count is raised all the same), GetSummaryText answers
// out of memory with no arrays.
TEST_F(FactoryTest, FailingPlatformCallsGiveTheirAnswers) {
  {
    PlatformFaults::Scoped fail("CFUUIDCreate");  // the factory UUID from its string
    EXPECT_EQ(mFactory(kCFAllocatorDefault, mType), nullptr);
  }
  EXPECT_EQ(CFPlugInInstanceCountForFactory(mFactoryID), 0);

  IUnknownVTbl** instance = nullptr;
  PDEInterfaceObject* object = nullptr;
  ASSERT_NO_FATAL_FAILURE(MakeExtension(instance, object));
  const PDEInterfaceTable* t = object->table;
  void* none = &none;
  {
    PlatformFaults::Scoped fail("CFUUIDCreate");
    EXPECT_EQ((*instance)->QueryInterface(instance, Bytes(kPDEInterfaceIDString), &none), E_NOINTERFACE);
  }
  EXPECT_EQ(none, nullptr);
  {
    PlatformFaults::Scoped fail("CreateNibReference");
    EXPECT_NE(t->Retain(object), noErr);
  }
  EXPECT_EQ(object->refCount, 2u);
  EXPECT_EQ(t->Retain(object), noErr);  // made now

  PDEContext context = StartedContext(t);
  ASSERT_NE(context, nullptr);
  CFArrayRef stale = CFArrayCreate(kCFAllocatorDefault, nullptr, 0, &kCFTypeArrayCallBacks);
  CFArrayRef titles = stale, values = stale;  // the outputs are cleared first
  {
    PlatformFaults::Scoped fail("CFArrayCreate");
    EXPECT_EQ(t->GetSummaryText(context, &titles, &values), memFullErr);
  }
  EXPECT_EQ(titles, nullptr);
  EXPECT_EQ(values, nullptr);
  CFRelease(stale);
  EXPECT_EQ(t->Terminate(context, noErr), noErr);
  GiveBack(instance, object, 3);
}

// The Print dialog calls Initialize once per context; a second call starts
// afresh instead of leaving the first pane's controls in the parent pane and
// its document, data model and pane unowned (the leak check sees them).
TEST_F(FactoryTest, RepeatedInitializeLeavesOnePane) {
  IUnknownVTbl** instance = nullptr;
  PDEInterfaceObject* object = nullptr;
  ASSERT_NO_FATAL_FAILURE(MakeExtension(instance, object));
  const PDEInterfaceTable* t = object->table;
  pdetest::TempHome home;  // no printer-address list of the user's is read
  HandSession hand(std::string(QDX_SOURCE_DIR) + "/samples/ppd/VyrelHM550.ppd", true);
  Rect bounds{0, 0, 300, 565}, paneBounds{40, 20, 240, 545};
  WindowRef window = nullptr;
  ControlRef pane = nullptr;
  ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, kWindowNoAttributes, &bounds, &window), noErr);
  ASSERT_EQ(CreateUserPaneControl(window, &paneBounds, kControlSupportsEmbedding, &pane), noErr);
  PDEContext context = StartedContext(t);
  ASSERT_NE(context, nullptr);
  PDEFlags flags = 0;
  ASSERT_EQ(t->Initialize(context, &flags, 1, pane, hand.session), noErr);
  UInt16 first = 0, second = 0;
  CountSubControls(pane, &first);
  ASSERT_GT(first, 0);
  EXPECT_EQ(t->Initialize(context, &flags, 1, pane, hand.session), noErr);
  CountSubControls(pane, &second);
  EXPECT_EQ(second, first);
  EXPECT_EQ(t->Sync(context, hand.session, false), noErr);
  EXPECT_EQ(t->Terminate(context, noErr), noErr);
  DisposeControl(pane);
  DisposeWindow(window);
  GiveBack(instance, object, 1);
}

}  // namespace

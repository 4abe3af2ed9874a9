// The plug-in's entry: the factory's values, the dialog-extension object's
// Initialize, Sync, GetSummaryText and Open, and the data model's options.
#include <fstream>
#include <sstream>

#include "PDEData.h"
#include "PDEPlugInFactory.h"
#include "PrinterInfo.h"
#include "PrinterInfoPlugin.h"
#include "PrinterInfoThread.h"
#include "ProjectPDE.h"
#include "StatusPanel.h"
#include "TrayscopeFixture.h"

using namespace traytest;

namespace {

// Sync is expected to store its state under this key and Prologue to return it as the kind, so the
// two must agree.
const char* kBundleID = "com.vantrel.print.pde.4E8B2C17-95AD-4F03-B7C2-61D0E5A3F98C.PInf";

// The copied array belongs to this function and is released before returning. A null array gives
// an empty vector, so callers can't tell it from a ticket without keys.
std::vector<std::string> TicketKeys(PMTicketRef ticket) {
  std::vector<std::string> keys;
  CFArrayRef array = PMTicketCopyKeys(ticket);
  for (CFIndex i = 0; array && i < CFArrayGetCount(array); ++i)
    keys.push_back(Text(static_cast<CFStringRef>(CFArrayGetValueAtIndex(array, i))));
  if (array) CFRelease(array);
  return keys;
}

class EntryTest : public TrayscopeTest {
 protected:
  void TearDown() override {
    // The dialog object goes first, while the dialog window, the temporary HOME and the base
    // class's server still exist; the base TearDown stops the server.
    object.reset();
    TrayscopeTest::TearDown();
  }

  // Returns the status instead of asserting on it, because tests for declined printers expect 1
  // where the others expect noErr.
  OSStatus Initialize(Session& s) {
    object = std::make_unique<ProjectPDE>();
    EXPECT_TRUE(object->Valid());
    // Any value but 0 would do here: it shows that Initialize itself clears the flags, also when
    // it declines the printer.
    unsigned long flags = 99;
    OSStatus status = object->Initialize(&flags, 7, dialog.pane, s.session);
    EXPECT_EQ(flags, 0u);
    return status;
  }

  // The sample printer's PPD with one line changed, in a folder of its own.
  std::string EditedPPD(const std::string& from, const std::string& to) {
    std::ifstream in(SourcePath("samples/ppd/VyrelHM550.ppd"), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string ppd = text.str();
    // Replaces the first occurrence alone. If the text isn't there the expectation fails, and the
    // PPD is written unchanged.
    size_t at = ppd.find(from);
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos) ppd.replace(at, from.size(), to);
    std::string path = std::string(home.ListPath()) + ".ppd";
    fs::create_directories(fs::path(path).parent_path());
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // its path reaches a Session.
    std::ofstream(path, std::ios::binary) << ppd;
    return path;
  }

  // The stored address is what makes a shown pane start a query; without it the tests that wait on
  // GetWorker() would have no worker.
  TempHome home{"127.0.0.1"};
  DialogWindow dialog;
  std::unique_ptr<ProjectPDE> object;
};

TEST_F(EntryTest, AnUnsupportedPrinterIsDeclinedAndItsTicketLeftAlone) {
  Session s(SourcePath("samples/ppd/OtherLaser20.ppd"));
  // A foreign entry put in beforehand lets the comparisons below catch both an added key and a
  // removed one.
  Str key("com.vantrel.test"), value("kept");
  PMTicketSetCFString(s.settings, key, key, value, false);
  EXPECT_EQ(Initialize(s), 1);
  EXPECT_EQ(object->GetPane(), nullptr);
  EXPECT_EQ(object->GetPPD(), nullptr);
  EXPECT_EQ(TicketKeys(s.settings), (std::vector<std::string>{"com.vantrel.test"}));
  // Without a document nothing is written and nothing is summarised.
  EXPECT_EQ(object->Sync(s.session, false), noErr);
  EXPECT_EQ(TicketKeys(s.settings), (std::vector<std::string>{"com.vantrel.test"}));
  CFArrayRef titles = nullptr, values = nullptr;
  EXPECT_EQ(object->GetSummaryText(&titles, &values), noErr);
  EXPECT_EQ(titles, nullptr);
  EXPECT_EQ(object->Open(), noErr);
  EXPECT_EQ(object->Close(), noErr);
}

TEST_F(EntryTest, AnInfoTicketWithoutTheCompiledPPDIsDeclined) {
  Session s;
  // The session still has the sample printer, so the missing ticket item alone must cause the
  // refusal.
  PMTicketReleaseItem(s.info, CFSTR("com.apple.print.PrinterInfo.PMCompiledPPD"));
  EXPECT_EQ(Initialize(s), 1);
  EXPECT_EQ(object->GetPane(), nullptr);
}

TEST_F(EntryTest, TheSamplePrinterGetsItsPaneAndSyncSavesOnlyTheDocumentsState) {
  Session s;
  ASSERT_EQ(Initialize(s), noErr);
  ASSERT_NE(object->GetPane(), nullptr);
  ASSERT_NE(object->GetData(), nullptr);
  EXPECT_TRUE(object->GetData()->HideToner());
  EXPECT_TRUE(object->GetData()->BinPaperLevel());
  // Initialize must leave the ticket empty; the key seen after Sync can then have come from Sync
  // alone.
  EXPECT_TRUE(TicketKeys(s.settings).empty());
  EXPECT_EQ(object->Sync(s.session, false), noErr);
  EXPECT_EQ(TicketKeys(s.settings), (std::vector<std::string>{kBundleID}));
}

TEST_F(EntryTest, OptionsAreFoundOnlyUnderTheirExactKeywords) {
  // The old keyword is a prefix of the new one, so a search that compares just the beginning would
  // still find it. BinPaperLevel() staying true shows that the rest of the PPD is still read.
  std::string ppd = EditedPPD("*QDConsumableHideToner:", "*QDConsumableHideTonerX:");
  Session s(ppd);
  ASSERT_EQ(Initialize(s), noErr);
  EXPECT_FALSE(object->GetData()->HideToner());
  EXPECT_TRUE(object->GetData()->BinPaperLevel());
}

TEST_F(EntryTest, SyncWithReinitializeMakesANewPaneShownOnlyWhenTheParentIs) {
  Session s;
  ASSERT_EQ(Initialize(s), noErr);
  for (bool visible : {false, true}) {
    SetControlVisibility(dialog.pane, visible, false);
    trayscope::UI_Panel* before = object->GetPane();
    EXPECT_EQ(object->Sync(s.session, true), noErr);
    ASSERT_NE(object->GetPane(), nullptr);
    EXPECT_NE(object->GetPane(), before);
    // Shown: with an address stored, showing starts a query.
    EXPECT_EQ(object->GetPane()->GetWorker() != nullptr, visible) << visible;
    // Lets a started query end before the pane is replaced again. In the hidden round there is no
    // worker, and the wait ends at once.
    ASSERT_TRUE(PumpUntil([&] {
      auto* worker = object->GetPane()->GetWorker();
      return !worker || worker->IsFinished();
    }));
  }
}

TEST_F(EntryTest, SummaryGivesTheTonerLineAndTheTraysTwiceTheSame) {
  TestDevice device;
  // Tray 2 holds 1 of 8, which is 12.5% and is expected as " 13%", rounded up and with a leading
  // space. The colorants have a maximum of 100, so their levels are the percentages: 80, 45 and 5
  // in the order given.
  device.trays = {{"TRAY1", 4, 3}, {"TRAY2", 8, 1}};
  device.colorants = {{"ATTR_VPMCV6", 100, 80}, {"ATTR_VPMCV7", 100, 45}, {"ATTR_VPMCV9", 100, 5}};
  Serve(MakeDescription({device}));
  Session s;
  ASSERT_EQ(Initialize(s), noErr);
  object->Open();
  ASSERT_TRUE(PumpUntil([&] { return object->GetPane()->GetWorker()->IsFinished(); }));
  // A finished worker has posted its completion, but the main loop must still handle it.
  ScriptedInput::Pump();
  for (int round = 0; round < 2; ++round) {
    CFArrayRef titles = nullptr, values = nullptr;
    ASSERT_EQ(object->GetSummaryText(&titles, &values), noErr);
    ASSERT_NE(titles, nullptr);
    // One line for all toners plus one for each of the two trays makes three; index 2 is therefore
    // the second tray.
    ASSERT_EQ(CFArrayGetCount(titles), 3);
    ASSERT_EQ(CFArrayGetCount(values), 3);
    EXPECT_EQ(Text(static_cast<CFStringRef>(CFArrayGetValueAtIndex(titles, 0))), "Toner Levels");
    EXPECT_EQ(Text(static_cast<CFStringRef>(CFArrayGetValueAtIndex(values, 0))), "C 80%, M 45%, K 5%");
    EXPECT_EQ(Text(static_cast<CFStringRef>(CFArrayGetValueAtIndex(titles, 2))), "TRAY2 (LETTER)");
    EXPECT_EQ(Text(static_cast<CFStringRef>(CFArrayGetValueAtIndex(values, 2))), " 13%");
    // The caller owns both arrays. They are released before the second round, so the second call
    // has to deliver usable ones again.
    CFRelease(titles);
    CFRelease(values);
  }
  object->Close();

  // Without toners there is no line at all, trays or not.
  TestDevice traysOnly;
  traysOnly.trays = {{"TRAY1", 4, 3}};
  // Serve stops the first server and puts the new port in VT10_PORT, so this Open queries the
  // device without toners.
  Serve(MakeDescription({traysOnly}));
  object->Open();
  ASSERT_TRUE(PumpUntil([&] { return object->GetPane()->GetWorker()->IsFinished(); }));
  ScriptedInput::Pump();
  CFArrayRef titles = nullptr, values = nullptr;
  EXPECT_EQ(object->GetSummaryText(&titles, &values), noErr);
  EXPECT_EQ(titles, nullptr);
  EXPECT_EQ(values, nullptr);
  EXPECT_EQ(object->GetSummaryText(nullptr, &values), kPDENoContextErr);
}

TEST_F(EntryTest, OpenSlidesTheDialogWindowUpButNeverASheet) {
  struct Case {
    short top;
    short after;
  };
  // The tops 100 and 64 move to 63; 61 and 30, already higher on the screen, are not pulled down
  // to it.
  const Case cases[] = {{100, 63}, {64, 63}, {61, 61}, {30, 30}};
  for (const Case& c : cases) {
    Rect bounds{c.top, 50, short(c.top + 300), 650};
    WindowRef window = nullptr;
    ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, kWindowNoAttributes, &bounds, &window), noErr);
    Rect paneBounds{10, 10, 100, 100};
    ControlRef pane = nullptr;
    CreateUserPaneControl(window, &paneBounds, kControlSupportsEmbedding, &pane);
    ProjectPDE::SlideWindowUp(pane);
    Rect now{0, 0, 0, 0};
    GetWindowBounds(window, kWindowContentRgn, &now);
    EXPECT_EQ(now.top, c.after) << c.top;
    EXPECT_EQ(now.left, 50);
    DisposeWindow(window);
  }
  // A sheet on the dialog stays where it is.
  Rect bounds{100, 50, 400, 650};
  WindowRef parent = nullptr, sheet = nullptr;
  ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, kWindowNoAttributes, &bounds, &parent), noErr);
  // The same bounds as in the first case, where a document window goes from 100 to 63.
  ASSERT_EQ(CreateNewWindow(kSheetWindowClass, kWindowNoAttributes, &bounds, &sheet), noErr);
  ShowWindow(parent);
  ASSERT_EQ(ShowSheetWindow(sheet, parent), noErr);
  ControlRef pane = nullptr;
  Rect paneBounds{10, 10, 100, 100};
  CreateUserPaneControl(sheet, &paneBounds, kControlSupportsEmbedding, &pane);
  ProjectPDE::SlideWindowUp(pane);
  Rect now{0, 0, 0, 0};
  GetWindowBounds(sheet, kWindowContentRgn, &now);
  EXPECT_EQ(now.top, 100);
  HideSheetWindow(sheet);
  DisposeWindow(sheet);
  DisposeWindow(parent);
}

TEST_F(EntryTest, TheFactoryHandsOutTheStatusPlugInsValues) {
  CFUUIDRef type = CFUUIDCreateFromString(nullptr, CFSTR(kPDEInterfaceIDString));
  EXPECT_EQ(PrinterInfoPluginFactory(nullptr, type), nullptr);  // not a plug-in type the bundle lists
  CFRelease(type);
  type = CFUUIDCreateFromString(nullptr, CFSTR(kPDEPlugInTypeIDString));
  auto** factory = static_cast<IUnknownVTbl**>(PrinterInfoPluginFactory(nullptr, type));
  CFRelease(type);
  ASSERT_NE(factory, nullptr);
  PDEInterfaceObject* extension = nullptr;
  CFUUIDRef iid = CFUUIDCreateFromString(nullptr, CFSTR(kPDEInterfaceIDString));
  ASSERT_EQ((*factory)->QueryInterface(factory, CFUUIDGetUUIDBytes(iid), reinterpret_cast<LPVOID*>(&extension)),
            S_OK);
  CFRelease(iid);
  ASSERT_NE(extension, nullptr);
  EXPECT_EQ(extension->table->Retain(extension), noErr);
  EXPECT_NE(PDEPluginNIB(), nullptr);

  PDEContext context = nullptr;
  OSType creator = 0;
  CFStringRef kind = nullptr, title = nullptr;
  UInt32 width = 0, height = 0;
  ASSERT_EQ(extension->table->Prologue(&context, &creator, &kind, &title, &width, &height), noErr);
  EXPECT_EQ(creator, FourCC("QDX2"));
  EXPECT_EQ(Text(kind), kBundleID);
  EXPECT_EQ(Text(title), "Printer Status");
  EXPECT_EQ(width, 525u);
  EXPECT_EQ(height, 200u);
  if (kind) CFRelease(kind);
  EXPECT_EQ(extension->table->Open(nullptr), kPDENoContextErr);
  EXPECT_EQ(extension->table->Open(context), noErr);  // no pane yet: only the slide, which finds no window
  EXPECT_EQ(extension->table->Terminate(context, 0), noErr);
  // Once for Retain, once for QueryInterface.
  PDEInterfaceObject* second = extension;
  EXPECT_EQ(extension->table->Release(&extension), noErr);
  EXPECT_EQ(second->table->Release(&second), noErr);
  EXPECT_EQ((*factory)->Release(factory), 0u);
}

}  // namespace

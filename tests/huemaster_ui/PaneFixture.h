// Shared helpers of the colour pane and sheet tests: the plug-in's bundle
// assembled from its source folders (the shared resources, then the
// plug-in's own over them), a Print dialog window with the host's user pane,
// a data model over the sample printer and the pane built over it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../huemaster_model/ModelFixture.h"
#include "../platform_ui/UiTestSupport.h"
#include "../qdxutils_ui/UiFixture.h"
#include "ExpertColorFeatures.h"
#include "HuemasterData.h"
#include "HuemasterItem.h"
#include "HuemasterItemList.h"
#include "HuemasterKeywords.h"
#include "HuemasterPPDItemList.h"
#include "JobTicket.h"
#include "PDEBundle.h"
#include "PPDXBooleanControl.h"
#include "PPDXControls.h"
#include "PropertyListFile.h"
#include "QDXJobTicket.h"
#include "ScriptedInput.h"
#include "UI_ExpertColor.h"
#include "UI_Panel.h"

namespace hmui {

using hmtest::LoadPPD;
using hmtest::SamplePath;

// Huemaster.plugin laid out from the source folders, made once per run;
// `nibText` replaces the interface file when given (a damaged copy).
class PluginBundle {
 public:
  explicit PluginBundle(const std::string& nibText = std::string()) {
    namespace fs = std::filesystem;
    char pattern[] = "/tmp/hmui.XXXXXX";
    mRoot = mkdtemp(pattern);
    mPath = mRoot + "/Huemaster.plugin";
    fs::create_directories(mPath + "/Contents/MacOS");
    fs::copy(std::string(QDX_SOURCE_DIR) + "/bundles/Shared/Resources", mPath + "/Contents/Resources",
             fs::copy_options::recursive);
    fs::copy(std::string(QDX_SOURCE_DIR) + "/bundles/Huemaster/Contents", mPath + "/Contents",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    fs::copy_file(std::string(QDX_TEST_DIR) + "/fixtures/Info.plist", mPath + "/Contents/Info.plist",
                  fs::copy_options::overwrite_existing);
    if (!nibText.empty()) {
      FILE* f = fopen((mPath + "/Contents/Resources/HueMaster.nib").c_str(), "w");
      if (f) {
        fwrite(nibText.data(), 1, nibText.size(), f);
        fclose(f);
      }
    }
    if (FILE* exe = fopen((mPath + "/Contents/MacOS/Huemaster").c_str(), "w")) fclose(exe);
    CFURLRef url = CFURLCreateFromFileSystemRepresentation(
        kCFAllocatorDefault, reinterpret_cast<const UInt8*>(mPath.data()), CFIndex(mPath.size()), true);
    mBundle = CFBundleCreate(kCFAllocatorDefault, url);
    CFRelease(url);
  }
  ~PluginBundle() {
    if (mBundle) CFRelease(mBundle);
    std::error_code ignored;
    std::filesystem::remove_all(mRoot, ignored);
  }
  PluginBundle(const PluginBundle&) = delete;
  PluginBundle& operator=(const PluginBundle&) = delete;

  static PluginBundle& Shared() {
    static PluginBundle bundle;
    return bundle;
  }
  CFBundleRef ref() const { return mBundle; }
  std::string resources() const { return mPath + "/Contents/Resources"; }

  // A NIB reference of the bundle's interface file.
  IBNibRef OpenNib() const {
    IBNibRef nib = nullptr;
    Str name("HueMaster");
    EXPECT_EQ(QDXCreateNibReferenceFromFolder(resources().c_str(), name, &nib), noErr);
    return nib;
  }

 private:
  std::string mRoot, mPath;
  CFBundleRef mBundle = nullptr;
};

// The toolkit helpers of the plug-in utilities' tests.
using uitest::Bounds;
using uitest::Find;
using uitest::StaticText;
using uitest::Title;

inline bool Same(const RGBColor& a, const RGBColor& b) {
  return (a.red >> 8) == (b.red >> 8) && (a.green >> 8) == (b.green >> 8) && (a.blue >> 8) == (b.blue >> 8);
}

// The printer-address list of the private HOME: the sample printer with an
// address and its two-way flag.
inline void ListPrinter(const char* address, bool twoWay) {
  QDXVantrelPrinterPList list;
  CFStringRef a = CFStringCreateWithCString(nullptr, address, kCFStringEncodingUTF8);
  EXPECT_TRUE(list.Add(CFSTR("Vyrel HM550"), a, twoWay));
  EXPECT_TRUE(list.Save());
  CFRelease(a);
}

// The Print dialog window with the host's pane, the data model over the
// sample printer, and the pane built over them.
class PaneTest : public ::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ScriptedInput::SetModalIdleWait(0.05);
    ASSERT_NE(PluginBundle::Shared().ref(), nullptr);
    PDEBundle::InitBundle(PluginBundle::Shared().ref());
    Rect bounds{60, 60, 340, 660};
    ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, kWindowNoAttributes, &bounds, &window), noErr);
    ControlRef root = nullptr;
    CreateRootControl(window, &root);
    NewHostPane();
    ShowWindow(window);
    nib = PluginBundle::Shared().OpenNib();
  }
  void TearDown() override {
    Finish();
    if (nib) DisposeNibReference(nib);
    if (window) DisposeWindow(window);
    UiTest::TearDown();
  }

  // The host's pane (a new one: the pane's controls stay in the old one).
  void NewHostPane() {
    if (hostPane) DisposeControl(hostPane);
    Rect place{20, 30, 220, 555};  // 525 by 200, as the host gives it
    ASSERT_EQ(CreateUserPaneControl(window, &place, kControlSupportsEmbedding, &hostPane), noErr);
  }

  // The data model over a document of the sample printer (or `ppd`).
  std::unique_ptr<HuemasterData> Model(QDXPPD* document) {
    PrintSettingsTicket settings(session.session);
    QDXJobTicket unused(&settings, nullptr);
    return std::make_unique<HuemasterData>(session.session, document, unused, false, nullptr);
  }

  // Document, model and pane over the sample printer; waits for the first
  // build of the expert list when asked.
  void Build(const char* ppd = hmtest::kSamplePrinter, bool waitForList = true,
             const std::function<void()>& beforePane = {}) {
    MakeModel(ppd, waitForList);
    if (beforePane) beforePane();
    pane = std::make_unique<UI_Panel>(nib, hostPane, data.get());
  }
  void MakeModel(const char* ppd = hmtest::kSamplePrinter, bool waitForList = true) {
    document = LoadPPD(ppd);
    ASSERT_TRUE(document->IsValidPPD());
    data = Model(document.get());
    ASSERT_TRUE(data->Valid());
    if (waitForList) WaitForList();
  }

  // The pane's check box of an on/off option, found by its title.
  ControlRef CheckBox(const char* title) {
    for (SInt32 id = 303; id <= 309; ++id)
      if (ControlRef c = Find(window, FourCC("Cntl"), id); c && Title(c) == title) return c;
    return nullptr;
  }
  bool OptionOn(const char* keyword) {
    PPDXBooleanControl* b = document->GetControls()->FindBoolean(keyword, true);
    return b && b->IsTrue();
  }
  // The keyword of the item's current choice.
  std::string Choice(int row) {
    HuemasterItem* item = Item(row);
    const char* k = item ? item->getValueKeyword() : nullptr;
    return k ? k : "";
  }
  void Pick(int row, const char* keyword) {
    HuemasterItem* item = Item(row);
    ASSERT_NE(item, nullptr) << row;
    uint32_t position = item->getValueByKeyword(keyword);
    ASSERT_NE(position, 0u) << keyword;
    item->setValue(position);
  }
  int ColorModeValue() {
    int v = 0;
    data->GetColorModeValue(v);
    return v;
  }

  void WaitForList() {
    ExpertColorFeatures* loader = data->GetExpertColorFeatures();
    ASSERT_NE(loader, nullptr);
    loader->cancelExpertColorFeaturesAsync();
  }

  // Show, then pump until the fetch it may start has been taken up.
  void ShowPane() {
    ASSERT_TRUE(pane && pane->isValid());
    pane->Show();
    Settle();
  }

  // Pumps until no fetch is pending and the queue is empty.
  // A command a fetch posts may start the next one: settled is no fetch
  // pending after the queue ran dry.
  bool Settle(double seconds = 20) {
    for (int round = 0; round < 8; ++round) {
      if (!ScriptedInput::PumpUntil([this] { return pane && !pane->fetchPending(); }, seconds)) return false;
      ScriptedInput::Pump();
      if (!pane->fetchPending()) return true;
    }
    return false;
  }

  // Deletes in the plug-in's order: the model before the document, the pane last.
  void Finish() {
    ScriptedInput::Pump();
    data.reset();
    document.reset();
    pane.reset();
  }

  // Opens the Expert Color sheet with the Settings button.
  void OpenSheet() {
    ScriptedInput::Click(window, FourCC("Cntl"), 108);
    ScriptedInput::Pump();
    ASSERT_NE(SheetWindow(), nullptr);
    ASSERT_TRUE(IsWindowVisible(SheetWindow()));
  }
  // A menu pick in a row's popup of the open sheet, by the choice's keyword.
  void PickInSheet(int row, const char* keyword, int offset = 0) {
    HuemasterItem* item = Item(row);
    ASSERT_NE(item, nullptr) << row;
    uint32_t position = item->getValueByKeyword(keyword);
    ASSERT_NE(position, 0u) << keyword;
    ScriptedInput::PickPopupItem(SheetWindow(), ControlID{kExpertSignature, 200 + row}, UInt16(int(position) - offset));
    ScriptedInput::Pump();
  }
  ControlRef RowControl(int row) { return Sheet() ? Sheet()->getHuemasterUIControl(row) : nullptr; }
  // Enabled items of a row's popup menu, by position.
  std::vector<int> EnabledChoices(int row) {
    std::vector<int> out;
    ControlRef c = RowControl(row);
    MenuRef menu = c ? GetControlPopupMenuHandle(c) : nullptr;
    for (UInt16 i = 1; menu && i <= CountMenuItems(menu); ++i)
      if (IsMenuItemEnabled(menu, i)) out.push_back(i);
    return out;
  }
  int Position(int row, const char* keyword) {
    HuemasterItem* item = Item(row);
    return item ? int(item->getValueByKeyword(keyword)) : 0;
  }

  HuemasterItem* Item(int row) {
    HuemasterPPDItemList* list = data ? data->GetExpertColorFeaturesList() : nullptr;
    return list ? list->findByKeyword(gHuemasterKeywords[row]) : nullptr;
  }
  UI_ExpertColor* Sheet() { return pane ? pane->getExpertColor() : nullptr; }
  WindowRef SheetWindow() { return Sheet() ? Sheet()->getWindow() : nullptr; }

  hmtest::TempHome home;
  hmtest::Session session;
  WindowRef window = nullptr;
  ControlRef hostPane = nullptr;
  IBNibRef nib = nullptr;
  std::unique_ptr<QDXPPD> document;
  std::unique_ptr<HuemasterData> data;
  std::unique_ptr<UI_Panel> pane;
};

}  // namespace hmui

// Behaviour at the edges of the colour model: a fetch request made straight
// to a running worker, main-thread calls while a worker runs, a printer that
// declares the colour plug-in without a usable colour mode, and the job's
// suppressed keywords while the first server build still runs.
#include <string>
#include <vector>

#include "ExpertColorFeatures.h"
#include "HuemasterBIDIItemList.h"
#include "HuemasterItem.h"
#include "HuemasterPaneItemList.h"
#include "JobOutput.h"
#include "PPDXPopupControl.h"

using namespace hmtest;

namespace {

// A fetch from the server, started on a loader whose first build (from the
// PPD alone, without a handler) has ended; its progress goes to the window.
struct RunningFetch {
  // The first build gets no server and no handler, so nothing of it reaches the window. The loader
  // then serves as an idle one on which updateHuemasterSettings starts the fetch under test.
  explicit RunningFetch(QDXPPD* ppd) : loader(ppd, false, nullptr, true, true, nullptr) {
    window.StartRecording();
    // This waits for the first build to end. The handler is set only afterwards, so what the
    // window records belongs to the server fetch alone and can be compared with kServerFetch.
    loader.cancelExpertColorFeaturesAsync();
    loader.setProgressHandler(&handler);
    loader.updateHuemasterSettings(ppd, true, "127.0.0.1", true);
  }
  // Declaration order matters: handler is built from window.window, and loader, declared last, is
  // destroyed first, while the handler and window it was given still exist.
  RecordingWindow window;
  HuemasterProgressHandler handler{window.window, nullptr};
  ExpertColorFeatures loader;
};

// The job's entries are a flat array of alternating site number and data, read here in pairs. A
// null array gives an empty vector, and an odd last element is skipped: with a count of 5 the loop
// takes i = 0 and 2, then stops because 4 + 1 is not below 5.
std::vector<Entry> EntriesOf(QDXJobTicket& job) {
  std::vector<Entry> out;
  CFArrayRef entries = job.Entries();
  for (CFIndex i = 0; entries && i + 1 < CFArrayGetCount(entries); i += 2) {
    SInt32 site = 0;
    CFNumberGetValue(static_cast<CFNumberRef>(CFArrayGetValueAtIndex(entries, i)), kCFNumberSInt32Type, &site);
    auto data = static_cast<CFDataRef>(CFArrayGetValueAtIndex(entries, i + 1));
    // CFData carries no terminator, so the length is passed explicitly; the bytes are copied and
    // no longer depend on the job.
    out.emplace_back(site, std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(data)),
                                       size_t(CFDataGetLength(data))));
  }
  return out;
}

// Gives the text of one feature entry, with the code on its own line and a newline after the end
// marker. Comparisons are byte for byte, so the newlines count.
std::string Feature(const char* keyword, const char* choice, const char* code) {
  return std::string("%%BeginFeature: ") + keyword + " " + choice + "\n" + code + "\n%%EndFeature\n";
}

}  // namespace

class ColorModelEdges : public ::testing::Test {
 protected:
  // Runs after the test body's locals, loaders included, are destroyed, but while home, session
  // and ppd still exist.
  void TearDown() override { ScriptedInput::Pump(); }

  // Both tickets here end with this call, so the returned model must not depend on them later; a
  // test that writes a job supplies another ticket. The document is passed as a bare pointer, and
  // the tests keep it alive longer than the model.
  std::unique_ptr<HuemasterData> Model(QDXPPD* document, bool twoWay, const char* server) {
    PrintSettingsTicket settings(session.session);
    QDXJobTicket unused(&settings, nullptr);
    return std::make_unique<HuemasterData>(session.session, document, unused, twoWay, server);
  }

  TempHome home;
  Session session;
  std::unique_ptr<QDXPPD> ppd = LoadPPD(kSamplePrinter);
};

TEST_F(ColorModelEdges, ARequestToTheWorkerWhileItRunsStartsNothingAndTheRunningFetchCompletesOnce) {
  ColorServer server;
  // The delay holds the worker inside the fetch long enough for the checks below to meet it still
  // running.
  server.server->SetDelayCall("DEV_getPrettyDeviceNameList", 300);
  RunningFetch fetch(ppd.get());
  ExpertColorFeatures& loader = fetch.loader;
  // A null list with error 0 is how a build in progress shows itself; a failed one also has a null
  // list, but with a nonzero error.
  ASSERT_EQ(loader.getExpertColorFeatures(), nullptr);
  // The list and the cursor are the worker's: the main thread's walks see nothing.
  EXPECT_EQ(loader.FirstExpertColorItem(), nullptr);
  EXPECT_EQ(loader.getCurrentExpertColorItem(), nullptr);
  EXPECT_EQ(loader.getPostscriptFeatureData(nullptr, 0, false), 0);
  EXPECT_EQ(loader.getHuemasterErr(), 0u);

  // The answer 0 means no second worker was started. The recorded messages confirm it below: they
  // match a single fetch.
  EXPECT_EQ(loader.getExpertColorFeaturesAsync(&fetch.handler), 0);
  EXPECT_EQ(loader.getExpertColorFeatures(), nullptr);
  ASSERT_TRUE(fetch.window.PumpUntilDone());
  loader.cancelExpertColorFeaturesAsync();
  // The condition never holds, so this pumps for the whole interval and gives a late or repeated
  // completion message the chance to be recorded before the comparison.
  ScriptedInput::PumpUntil([] { return false; }, 0.2);
  EXPECT_EQ(fetch.window.posted, kServerFetch);
  // The list's type tells the source: the server build yields a HuemasterBIDIItemList, so the cast
  // would give null for a plain PPD list.
  auto* list = dynamic_cast<HuemasterBIDIItemList*>(loader.getExpertColorFeatures());
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->isValid());
  EXPECT_NE(loader.FirstExpertColorItem(), nullptr);
}

TEST_F(ColorModelEdges, ReplacingTheDocumentOrAddressWhileAFetchRunsWaitsForIt) {
  struct Case {
    const char* name;
    void (*change)(ExpertColorFeatures&, QDXPPD*);
  };
  const Case cases[] = {
      {"document", [](ExpertColorFeatures& l, QDXPPD* d) { l.setPPD(d); }},
      {"address", [](ExpertColorFeatures& l, QDXPPD*) { l.setServerName("127.0.0.1"); }},
      {"no address", [](ExpertColorFeatures& l, QDXPPD*) { l.setServerName(nullptr); }},
      {"list dropped", [](ExpertColorFeatures& l, QDXPPD*) { l.resetFeatures(); }},
  };
  ColorServer server;
  server.server->SetDelayCall("DEV_getPrettyDeviceNameList", 200);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunningFetch fetch(ppd.get());
    ASSERT_EQ(fetch.loader.getExpertColorFeatures(), nullptr);  // running
    c.change(fetch.loader, ppd.get());
    // The worker had ended before anything of it was replaced.
    EXPECT_FALSE(fetch.loader.isExpertWorkerRunning());
    // Waiting for the worker does not deliver its messages. They still have to be pumped, and the
    // full sequence arrives even though the document, address or list was replaced meanwhile.
    ASSERT_TRUE(fetch.window.PumpUntilDone());
    EXPECT_EQ(fetch.window.posted, kServerFetch);
  }
}

TEST_F(ColorModelEdges, APrinterDeclaringThePlugInIsAcceptedWithoutAUsableColourModeAndItsJobHasNoColourModeEntries) {
  auto declared = LoadPPD("ppd/HueDeclaredOddColorMode.ppd");
  ASSERT_TRUE(declared->IsValidPPD());
  auto data = Model(declared.get(), false, nullptr);
  ASSERT_TRUE(data->Valid());
  EXPECT_EQ(data->GetColorModeControl(), nullptr);
  // The walk of the colour group stopped at the colour-mode popup.
  EXPECT_NE(data->GetImageSmoothingPPDControl(), nullptr);
  // Smoothing is found and brightness is not, because the walk reaches smoothing before the popup
  // where it stops.
  EXPECT_EQ(data->GetBrightnessPPDControl(), nullptr);
  data->SetColorMode(HuemasterData::kGrayscaleColorMode);
  // The marker text shows that a return of 0 leaves the caller's buffer unwritten, so callers must
  // check the result before reading it.
  char keyword[256] = "untouched";
  EXPECT_EQ(data->GetColorModeValueKeyword(keyword), 0);
  EXPECT_STREQ(keyword, "untouched");

  // Suppressed keywords come first, under -9, then the chosen features under 81. Brightness is
  // written although its pane control is null, so the job's entries do not depend on that control.
  const std::vector<Entry> expected = {
      {-9, "*QDImageSmooth"},
      {-9, "*QDBrightness"},
      {-9, "*QDRGBOverride"},
      {81, Feature("*QDImageSmooth", "OFF", "userdict /VyrelSmooth 0 put")},
      {81, Feature("*QDBrightness", "NORMAL", "userdict /VyrelBright 0 put")},
      {81, Feature("*QDRGBOverride", "SRGB", "userdict /VyrelRGB (sRGB) put")},
  };
  EXPECT_EQ(WriteJob(*data, session), expected);
}

TEST_F(ColorModelEdges, TheSuppressedKeywordsAloneWaitForTheFirstServerBuild) {
  ColorServer server;
  server.server->SetDelayCall("DEV_getPrettyDeviceNameList", 150);
  auto data = Model(ppd.get(), true, "127.0.0.1");
  ASSERT_TRUE(data->Valid());
  ASSERT_EQ(data->GetExpertColorFeaturesList(), nullptr);  // still running
  PrintSettingsTicket settings(session.session);
  CFStringRef key = CreatePostscriptDataFileKey();
  QDXJobTicket job(&settings, key);
  CFRelease(key);
  ASSERT_TRUE(job.Valid());
  // No cancel or pump comes before this call, yet the server list is ready right after it: the
  // call itself waits for the build, since the keywords to suppress include the server's items.
  EXPECT_EQ(data->SupressApplePostscript(job), noErr);

  // The order is part of the expectation: colour mode, then the pane items, then the server list's
  // items, each in list order.
  std::vector<Entry> expected = {{-9, "*QDColorMode"}};
  for (HuemasterItem* item = data->GetHuemasterPaneItemList()->firstItem(); item; item = item->nextItem())
    expected.emplace_back(-9, item->getPPDXControl()->Keyword());
  HuemasterPPDItemList* list = data->GetExpertColorFeaturesList();
  ASSERT_NE(dynamic_cast<HuemasterBIDIItemList*>(list), nullptr);
  for (HuemasterItem* item = list->firstItem(); item; item = item->nextItem())
    expected.emplace_back(-9, item->getFeatureKeyword());
  // Guards against a comparison that passes because the lists walked above were almost empty.
  ASSERT_GT(expected.size(), 1u + 7u);
  EXPECT_EQ(EntriesOf(job), expected);
}

TEST_F(ColorModelEdges, TheLoadersDeviceLinkNamesComeFromTheServerListBoundedToTheirBuffer) {
  // 5 + 300 = 305 characters, of which the answer keeps 255: "Link " and 250 times x, leaving one
  // byte of a 256-byte buffer for the terminator.
  const std::string longName = "Link " + std::string(300, 'x');
  struct Case {
    std::string serverName;  // of the first RGB link, sRGB to Glossy
    std::string answer;
  };
  const Case cases[] = {
      {"sRGB to Glossy", "sRGB to Glossy Paper"},  // localized by the server
      {longName, longName.substr(0, 255)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer.substr(0, 20));
    ColorServer server(kColorServer, [&](vyrelsim::Description& d) { d.deviceLinks.at(0).name = c.serverName; });
    ExpertColorFeatures loader(ppd.get(), true, "127.0.0.1", true, true, nullptr);
    loader.cancelExpertColorFeaturesAsync();
    auto* list = dynamic_cast<HuemasterBIDIItemList*>(loader.getExpertColorFeatures());
    ASSERT_NE(list, nullptr);
    HuemasterItem* rgb = list->findByKeyword("*QDRGBOverride");
    HuemasterItem* sim = list->findByKeyword("*QDSimulation");
    HuemasterItem* out = list->findByKeyword("*QDOutProfile");
    // The link is looked up by the values of both items. Output 5 has a link with RGB value 3 and
    // another with simulation value 6; changing the output to 3 below leaves RGB value 3 without
    // one.
    ASSERT_TRUE(rgb && sim && out);
    rgb->setValue(3);
    out->setValue(5);
    sim->setValue(6);
    const char* name = loader.RGBSeparationDeviceLinkExists(rgb, out);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(std::string(name), c.answer);
    const char* cmyk = loader.CYMKSimulationDeviceLinkExists(sim, out);
    ASSERT_NE(cmyk, nullptr);
    EXPECT_STREQ(cmyk, "ISO Coated v2 on Glossy Paper");
    EXPECT_NE(cmyk, name);  // a buffer of each operation
    EXPECT_EQ(loader.RGBSeparationDeviceLinkExists(nullptr, out), nullptr);
    out->setValue(3);
    EXPECT_EQ(loader.RGBSeparationDeviceLinkExists(rgb, out), nullptr);
  }
  // The PPD kind has no device links.
  ExpertColorFeatures plain(ppd.get(), false, nullptr, true, true, nullptr);
  // Without this wait the list could still be null because the build is running.
  plain.cancelExpertColorFeaturesAsync();
  HuemasterPPDItemList* list = plain.getExpertColorFeatures();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(plain.RGBSeparationDeviceLinkExists(list->findByKeyword("*QDRGBOverride"),
                                                list->findByKeyword("*QDOutProfile")),
            nullptr);
}

TEST_F(ColorModelEdges, ALoaderOverADocumentItCannotUseKeepsTheErrorAndBuildsNothing) {
  struct Case {
    const char* ppd;  // null: no document
    unsigned long error;
  };
  const Case cases[] = {{"ppd/HueNoColorGroup.ppd", 6}, {"ppd/HueNoExpertOptions.ppd", 6}, {nullptr, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ppd ? c.ppd : "no document");
    std::unique_ptr<QDXPPD> document = c.ppd ? LoadPPD(c.ppd) : nullptr;
    // The error can be read straight after construction, with no wait: 6 for a document lacking
    // what the loader needs, 2 for none at all. The later calls must then tolerate null arguments
    // and report nothing.
    ExpertColorFeatures loader(document.get(), false, nullptr, true, true, nullptr);
    EXPECT_EQ(loader.getHuemasterErr(), c.error);
    EXPECT_EQ(loader.getHuemasterPaneItemList(), nullptr);
    EXPECT_EQ(loader.getExpertColorFeatures(), nullptr);
    EXPECT_FALSE(loader.isValid());
    EXPECT_EQ(loader.FirstExpertColorItem(), nullptr);
    EXPECT_EQ(loader.getPostscriptFeatureData(nullptr, 0, false), 0);
    bool enabled = false;
    EXPECT_FALSE(loader.getExpertColorFeatureInfo(nullptr, nullptr, enabled));
    EXPECT_FALSE(loader.getHuemasterPaneFeatureInfo(nullptr, nullptr, enabled));
  }
  auto none = LoadPPD("ppd/HueNoColorGroup.ppd");
  // The pane list built directly from the same document reports the same error 6 as the loader
  // does, and stays empty.
  HuemasterPaneItemList pane(none.get());
  EXPECT_FALSE(pane.isValid());
  EXPECT_EQ(pane.getHuemasterErr(), 6u);
  EXPECT_EQ(pane.count(), 0);
}

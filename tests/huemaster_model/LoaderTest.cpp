// The expert-colour feature loader: the PPD-only build, the server-backed
// build on the worker with its progress events and completion command, the
// PostScript walk, and what a failing server leaves behind.
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ExpertColorFeatures.h"
#include "HuemasterBIDIItem.h"
#include "HuemasterBIDIItemList.h"
#include "HuemasterKeywords.h"
#include "HuemasterPaneItemList.h"
#include "ModelFixture.h"
#include "PPDXControl.h"
#include "PPDXControls.h"
#include "PPDXPopupControl.h"
#include "PlatformFaults.h"

using namespace hmtest;

namespace {

// A null list gives an empty vector, and a null keyword becomes "<null>", because building a
// std::string from a null pointer is undefined.
std::vector<std::string> Keywords(HuemasterItemList* list) {
  std::vector<std::string> out;
  for (HuemasterItem* item = list ? list->firstItem() : nullptr; item; item = item->nextItem())
    out.push_back(item->getFeatureKeyword() ? item->getFeatureKeyword() : "<null>");
  return out;
}

// With no buffer the item answers with its length negated, so -40 means 40 bytes are needed. The
// second call then fills a buffer of exactly that size. An answer of 0 or more gives an empty
// string.
std::string Code(HuemasterItem* item) {
  int n = -item->getFeaturePostScript(nullptr, 0);
  std::string code(size_t(n > 0 ? n : 0), '\0');
  if (n > 0) item->getFeaturePostScript(reinterpret_cast<unsigned char*>(code.data()), n);
  return code;
}

// The loader's PostScript walk in its pairs of calls, as the job output makes it.
std::vector<std::string> PostScriptWalk(ExpertColorFeatures& loader) {
  std::vector<std::string> codes;
  // The bound keeps a walk that fails to end from hanging the test; the sample printer has 18
  // items, well below 100.
  for (int guard = 0; guard < 100; ++guard) {
    // Two calls are made for one item. The first, with false, asks for the negated length and
    // stays on the item; the second, with true, copies the code, returns the positive length and
    // steps on. A 0 marks the end of the walk.
    int n = loader.getPostscriptFeatureData(nullptr, 0, false);
    if (n == 0) break;
    EXPECT_LT(n, 0);
    std::string code(size_t(-n), '\0');
    EXPECT_EQ(loader.getPostscriptFeatureData(reinterpret_cast<unsigned char*>(code.data()), -n, true), -n);
    codes.push_back(code);
  }
  return codes;
}

}  // namespace

class ExpertColorLoader : public ::testing::Test {
 protected:
  // Runs after the test body's own handlers and windows are gone but before the PPD is released,
  // and drains the queue so that leftover events don't reach the next test.
  void TearDown() override { ScriptedInput::Pump(); }
  std::unique_ptr<QDXPPD> ppd = LoadPPD(kSamplePrinter);
};

TEST_F(ExpertColorLoader, FromThePPDAloneTheExpertItemsFollowTheColourGroupAndThePaneTakesTheRest) {
  ASSERT_TRUE(ppd->IsValidPPD());
  ExpertColorFeatures loader(ppd.get(), false, nullptr, true, true, nullptr);
  loader.cancelExpertColorFeaturesAsync();  // waits for the first build

  HuemasterPPDItemList* list = loader.getExpertColorFeatures();
  ASSERT_NE(list, nullptr);
  // The list's class tells the two builds apart: a build from the PPD alone gives a plain list, a
  // server build gives a HuemasterBIDIItemList.
  EXPECT_EQ(dynamic_cast<HuemasterBIDIItemList*>(list), nullptr);
  EXPECT_TRUE(list->isValid());
  EXPECT_EQ(loader.getHuemasterErr(), 0u);
  // Row 0 of the table is skipped and the end is exclusive, so this takes rows 1 to 18.
  std::vector<std::string> expert(gHuemasterKeywords + 1, gHuemasterKeywords + 19);
  EXPECT_EQ(Keywords(list), expert);
  // An expert item's index is its row in the keyword table, so here the indexes run from 1 to 18
  // without a gap.
  int row = 1;
  for (HuemasterItem* item = list->firstItem(); item; item = item->nextItem()) EXPECT_EQ(item->getIndex(), row++);

  HuemasterPaneItemList* pane = loader.getHuemasterPaneItemList();
  ASSERT_NE(pane, nullptr);
  EXPECT_TRUE(pane->isValid());
  EXPECT_EQ(Keywords(pane), (std::vector<std::string>{"*QDBrightness", "*QDImageSmooth", "*QDSubstColors",
                                                      "*QDSeparations", "*QDTrapping", "*QDCompOverprint",
                                                      "*QDMltClrPrntMap"}));
  // Pane items have no row among the expert keywords and carry -1 instead.
  for (HuemasterItem* item = pane->firstItem(); item; item = item->nextItem()) EXPECT_EQ(item->getIndex(), -1);
  EXPECT_TRUE(loader.DeviceLinkIsAvailable());
}

TEST_F(ExpertColorLoader, ThePostScriptWalkGivesEachItemsCodeAndEveryWalkStartsAtTheFirstItem) {
  ExpertColorFeatures loader(ppd.get(), false, nullptr, true, true, nullptr);
  loader.cancelExpertColorFeaturesAsync();
  std::vector<std::string> expected;
  for (HuemasterItem* item = loader.getExpertColorFeatures()->firstItem(); item; item = item->nextItem())
    expected.push_back(Code(item));
  // Must stop the test on a mismatch, because the next line reads the first element.
  ASSERT_EQ(expected.size(), 18u);
  EXPECT_EQ(expected[0].rfind("%%BeginFeature: *QDRGBOverride QDRGBOverrideDEF\n", 0), 0u) << expected[0];

  EXPECT_EQ(PostScriptWalk(loader), expected);
  // A walk given up after one item: the next one still starts at the first.
  ASSERT_LT(loader.getPostscriptFeatureData(nullptr, 0, false), 0);
  loader.resetExpertColorWalk();
  // The first walk shows that the reset went back to the first item, the second that a finished
  // walk rewinds without one.
  EXPECT_EQ(PostScriptWalk(loader), expected);
  EXPECT_EQ(PostScriptWalk(loader), expected);
}

TEST_F(ExpertColorLoader, TheServerBuildRunsOnTheWorkerAndPostsItsProgressThenOneCompletion) {
  ColorServer server;
  RecordingWindow window;
  HuemasterProgressHandler handler(window.window, nullptr);
  window.StartRecording();
  ASSERT_NE(handler.Arrows(), nullptr);

  ExpertColorFeatures loader(ppd.get(), false, nullptr, true, true, nullptr);
  // Set after construction, so the first build, started without a handler, adds nothing to the
  // recorded events and they can be compared with those of a single fetch.
  loader.setProgressHandler(&handler);
  loader.updateHuemasterSettings(ppd.get(), true, "127.0.0.1", true);
  // The worker's events wait in the queue until they are pumped on this thread, so nothing is
  // recorded before this call.
  ASSERT_TRUE(window.PumpUntilDone());
  EXPECT_EQ(window.posted, kServerFetch);
  // The arrows went away at the end; the last caption is the last step's.
  EXPECT_FALSE(IsControlVisible(handler.Arrows()->getArrowsControl()));

  // The completion event alone is not relied on: this waits for the worker before the list is
  // read.
  loader.cancelExpertColorFeaturesAsync();
  auto* list = dynamic_cast<HuemasterBIDIItemList*>(loader.getExpertColorFeatures());
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->isValid());
  EXPECT_EQ(loader.getHuemasterErr(), 0u);
  EXPECT_STREQ(list->GetDeviceName(), "Vyrel HM550 Color Server");
  // A server item is found under its plain keyword but also carries the keyword of its server
  // popup, and it keeps the row of the plain option, 4.
  auto* outProfile = dynamic_cast<HuemasterBIDIItem*>(list->findByKeyword("*QDOutProfile"));
  ASSERT_NE(outProfile, nullptr);
  EXPECT_STREQ(outProfile->getBidiFeatureKeyword(), "*QDOutProfileBidi");
  EXPECT_EQ(outProfile->getIndex(), 4);

  // The server's popups in the colour group never become pane items.
  HuemasterPaneItemList again(ppd.get());
  EXPECT_EQ(Keywords(&again), Keywords(loader.getHuemasterPaneItemList()));
}

TEST_F(ExpertColorLoader, AFetchRequestWhileTheFirstBuildRunsWaitsForItAndEndsInOneCompletion) {
  ColorServer server;
  // The 150 ms delay keeps the first build busy long enough for the request below to arrive while
  // it runs.
  server.server->SetDelayCall("DEV_getPrettyDeviceNameList", 150);
  RecordingWindow window;
  HuemasterProgressHandler handler(window.window, nullptr);
  window.StartRecording();

  // The first build, from the server, has no handler and posts nothing.
  ExpertColorFeatures loader(ppd.get(), true, "127.0.0.1", true, true, nullptr);
  // The list stays null until the build is finished, so callers must be ready for null even when
  // nothing has failed.
  EXPECT_EQ(loader.getExpertColorFeatures(), nullptr);  // still running
  loader.setProgressHandler(&handler);
  loader.updateHuemasterSettings(ppd.get(), true, "127.0.0.1", true);
  ASSERT_TRUE(window.PumpUntilDone());
  EXPECT_EQ(window.posted, kServerFetch);
  loader.cancelExpertColorFeaturesAsync();
  ASSERT_NE(loader.getExpertColorFeatures(), nullptr);
  EXPECT_TRUE(loader.getExpertColorFeatures()->isValid());

  // Each later request ends in a completion of its own.
  window.posted.clear();
  loader.updateHuemasterSettings(ppd.get(), true, "127.0.0.1", true);
  // The second request follows at once and asks for the PPD alone. Neither is merged or lost: two
  // completions arrive, and the list left at the end belongs to the later request.
  loader.updateHuemasterSettings(ppd.get(), false, nullptr, true);
  ASSERT_TRUE(window.PumpUntilDone(2));
  EXPECT_EQ(window.DoneCount(), 2);
  loader.cancelExpertColorFeaturesAsync();
  EXPECT_EQ(dynamic_cast<HuemasterBIDIItemList*>(loader.getExpertColorFeatures()), nullptr);
  // Needed beside the check above, because a dynamic_cast of a null list is null as well and would
  // pass without any list.
  EXPECT_NE(loader.getExpertColorFeatures(), nullptr);
}

struct Fault {
  const char* name;
  std::function<void(vyrelsim::Server&)> arm;
  // The same code is expected in the posted failure event, in the handler and in the loader.
  unsigned long error;
};

TEST_F(ExpertColorLoader, AFailingServerReachesTheHandlerDropsTheListPostsOneCompletionAndAllowsAnotherFetch) {
  // Three codes cover the six cases: 4 when no connection is made, 12 when the call fails, comes
  // too late or brings an unusable answer, and 6 when the server answers properly but does not
  // offer the feature.
  const Fault faults[] = {
      {"refused", [](vyrelsim::Server& s) { s.SetRefuseConnections(true); }, 4},
      {"failed call", [](vyrelsim::Server& s) { s.SetFailCall("DEV_getPrettyDeviceNameList", -1); }, 12},
      {"stalled", [](vyrelsim::Server& s) { s.SetDelayCall("DEV_getPrettyDeviceNameList", 1500); }, 12},
      {"closed mid-answer", [](vyrelsim::Server& s) { s.SetCloseMidAnswer("DEV_getPrettyDeviceNameList", true); }, 12},
      {"garbage", [](vyrelsim::Server& s) { s.SetGarbageAnswer("DEV_getPrettyDeviceNameList", true); }, 12},
      {"no colour feature", [](vyrelsim::Server& s) {
         // HueMaster is still listed here, but with the value "0", which counts as not offered;
         // the repair further down sets it to "1".
         s.EditDescription([](vyrelsim::Description& d) { d.features = {{"HueMaster", "0"}, {"Spooling", "1"}}; });
       }, 6},
  };
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.name);
    ColorServer server;
    RecordingWindow window;
    HuemasterProgressHandler handler(window.window, nullptr);
    window.StartRecording();
    // The handler is given to the constructor here, so the first build posts a completion too. It
    // has to be awaited and cleared, or it would be taken for the failing fetch's own.
    ExpertColorFeatures loader(ppd.get(), false, nullptr, true, true, &handler);
    ASSERT_TRUE(window.PumpUntilDone());  // the first build, from the PPD
    window.posted.clear();

    // Armed after the first build, so the loader already holds a good list when the fetch fails.
    fault.arm(*server.server);
    loader.updateHuemasterSettings(ppd.get(), true, "127.0.0.1", true);
    ASSERT_TRUE(window.PumpUntilDone());
    EXPECT_EQ(window.DoneCount(), 1);
    // Guards the index below, which reaches back two places from the end.
    ASSERT_GE(window.posted.size(), 2u);
    // The failure comes directly before the completion, so whoever waits for the completion can
    // already read the error from the handler.
    EXPECT_EQ(window.posted[window.posted.size() - 2], (Posted{kHuemasterProgressFailed, 0, UInt32(fault.error)}));
    EXPECT_EQ(handler.getError(), fault.error);
    loader.cancelExpertColorFeaturesAsync();
    EXPECT_EQ(loader.getHuemasterErr(), fault.error);
    // The list of the earlier PPD build is dropped and not kept as a stand-by, and the PostScript
    // walk ends at once with 0.
    EXPECT_EQ(loader.getExpertColorFeatures(), nullptr);
    EXPECT_EQ(loader.getPostscriptFeatureData(nullptr, 0, false), 0);

    // Mended, the next fetch works.
    server.server->ClearFaults();
    // The refusal and the edited description are put back by calls of their own, whichever fault
    // was armed, so every round ends with a working server.
    server.server->SetRefuseConnections(false);
    server.server->EditDescription([](vyrelsim::Description& d) { d.features = {{"HueMaster", "1"}}; });
    window.posted.clear();
    loader.updateHuemasterSettings(ppd.get(), true, "127.0.0.1", true);
    ASSERT_TRUE(window.PumpUntilDone());
    EXPECT_EQ(window.posted, kServerFetch);
    loader.cancelExpertColorFeaturesAsync();
    // A successful fetch clears the error left by the failed one.
    EXPECT_EQ(loader.getHuemasterErr(), 0u);
    ASSERT_NE(loader.getExpertColorFeatures(), nullptr);
    EXPECT_TRUE(loader.getExpertColorFeatures()->isValid());
  }
}

TEST_F(ExpertColorLoader, WithoutAWorkerThreadTheFetchIsMadeOnTheCallingThreadAndStillCompletesOnce) {
  ColorServer server;
  RecordingWindow window;
  HuemasterProgressHandler handler(window.window, nullptr);
  window.StartRecording();
  ExpertColorFeatures loader(ppd.get(), false, nullptr, true, true, nullptr);
  loader.setProgressHandler(&handler);
  {
    // Thread creation fails just inside this block. The loader was built before it, so the fault
    // touches the fetch alone.
    PlatformFaults::Scoped noThread("pthread_create");
    loader.updateHuemasterSettings(ppd.get(), true, "127.0.0.1", true);
  }
  // Read without waiting first: with no worker the build has run to its end inside the call above.
  EXPECT_NE(loader.getExpertColorFeatures(), nullptr);  // built already
  // The events still go through the queue, so they have to be pumped even though the fetch ran on
  // this thread.
  ASSERT_TRUE(window.PumpUntilDone());
  EXPECT_EQ(window.posted, kServerFetch);
}

TEST_F(ExpertColorLoader, AServerOutputProfileTakesThePPDsOwnCodeWhileAMediaDefaultIsChosenThere) {
  ColorServer server;
  ExpertColorFeatures loader(ppd.get(), true, "127.0.0.1", true, true, nullptr);
  loader.cancelExpertColorFeaturesAsync();
  ASSERT_NE(loader.getExpertColorFeatures(), nullptr);
  // The popup of the document itself, separate from the server's popup for the same option.
  PPDXPopupControl* own = ppd->GetControls()->FindPopup("*QDOutProfile", true);
  const std::string snippet =
      "%%BeginFeature: *QDOutProfile QDOutProfileDEF\n /VRVsetDynamicOption where\n"
      "        { pop (*QDOutProfile) (QDOutProfileDEF) VRVsetDynamicOption } if\n%%EndFeature\n";
  struct Case {
    long choice;  // of the PPD's own popup
    std::string code;
  };
  // Choices 1 and 2 make the server item write the PPD's code, which is empty for choice 2. With
  // choice 3 the item writes the snippet carrying the server's value.
  const Case cases[] = {
      {1, "%%BeginFeature: *QDOutProfile DEFAULT_MEDIA\nuserdict /VyrelOutProfile (DEFAULT_MEDIA) put\n%%EndFeature\n"},
      {2, "%%BeginFeature: *QDOutProfile QDOutProfileDEF\n\n%%EndFeature\n"},
      {3, snippet},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.choice);
    // Nothing is rebuilt between the rows, so the walk has to look at the PPD's popup at the time
    // the code is asked for.
    own->SetValue(c.choice);
    std::vector<std::string> codes = PostScriptWalk(loader);
    std::vector<std::string> keywords = Keywords(loader.getExpertColorFeatures());
    // Codes and keywords must pair up one to one, because the position found in one is used as an
    // index into the other.
    ASSERT_EQ(codes.size(), keywords.size());
    auto at = std::find(keywords.begin(), keywords.end(), "*QDOutProfile");
    ASSERT_NE(at, keywords.end());
    EXPECT_EQ(codes[size_t(at - keywords.begin())], c.code);
  }
}

TEST_F(ExpertColorLoader, TheProgressHandlerWithoutAWindowPostsNothingAndKeepsNoError) {
  HuemasterProgressHandler handler(nullptr, nullptr);
  EXPECT_EQ(handler.Arrows(), nullptr);
  EXPECT_EQ(handler.reportError(4, 0, nullptr, 0), 0);
  // The code 4 reported above is not kept, so without a window getError() cannot be used to detect
  // a failure.
  EXPECT_EQ(handler.getError(), 0u);
  handler.done();
  // The pump returns 0, which shows that done() queued nothing either.
  EXPECT_EQ(ScriptedInput::Pump(), 0);
}

TEST_F(ExpertColorLoader, EachProgressEventSetsTheCaptionAndShowsOrHidesTheArrowsByItsAttributes) {
  RecordingWindow window;
  HuemasterProgressHandler handler(window.window, nullptr);
  window.StartRecording();
  ASSERT_NE(handler.Arrows(), nullptr);
  // GetControlData hands back a string that the caller owns, so it is released after its text is
  // copied.
  auto caption = [&] {
    CFStringRef s = nullptr;
    GetControlData(handler.Arrows()->getCaptionControl(), 0, kControlStaticTextCFStringTag, sizeof s, &s, nullptr);
    std::string text = Text(s);
    if (s) CFRelease(s);
    return text;
  };
  auto codeText = [](unsigned long code) {
    CFStringRef s = ProgressHandler::getProgressString(code);
    std::string text = Text(s);
    if (s) CFRelease(s);
    return text;
  };
  struct Step {
    std::function<void()> report;
    Posted posted;
    bool shown;
    // An empty string means the event must leave the caption as it was, which is then compared
    // with the text read before the event.
    std::string caption;  // after the event
  };
  // The order matters, since captions carry over from step to step. Code 99 has no text of its
  // own, so a start falls back to "Contacting server ..." and an update to "Getting features...".
  // A failure or an end hides the arrows and keeps the caption. In reportError the error comes
  // first and the code second, while the event holds them the other way round: (12, 3) is posted
  // as 3, 12.
  const Step steps[] = {
      {[&] { handler.startProgress(99, nullptr, 0); }, {kHuemasterProgressStart, 99, 0}, true, "Contacting server ..."},
      {[&] { handler.updateProgress(1, nullptr, 0); }, {kHuemasterProgressUpdate, 1, 0}, true, codeText(1)},
      {[&] { handler.updateProgress(99, nullptr, 0); }, {kHuemasterProgressUpdate, 99, 0}, true, "Getting features..."},
      {[&] { handler.reportError(0, 0, nullptr, 0); }, {kHuemasterProgressFailed, 0, 0}, false, "Getting features..."},
      {[&] { handler.startProgress(4, nullptr, 0); }, {kHuemasterProgressStart, 4, 0}, true,
       codeText(4)},
      {[&] { handler.reportError(12, 3, nullptr, 0); }, {kHuemasterProgressFailed, 3, 12}, false, ""},
      {[&] { handler.endProgress(5, nullptr, 0); }, {kHuemasterProgressEnd, 5, 0}, false, ""},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::PrintToString(s.posted));
    window.posted.clear();
    // Has to be read before the event is reported, or an unwanted change of caption would go
    // unseen.
    std::string before = caption();
    s.report();
    ScriptedInput::Pump();
    EXPECT_EQ(window.posted, std::vector<Posted>{s.posted});
    EXPECT_EQ(IsControlVisible(handler.Arrows()->getArrowsControl()), s.shown);
    EXPECT_EQ(caption(), s.caption.empty() ? before : s.caption);
  }
  // The error from the sixth step outlives the endProgress after it; reset() is what clears it.
  EXPECT_EQ(handler.getError(), 12u);
  handler.reset();
  EXPECT_EQ(handler.getError(), 0u);
  handler.done();
  // Clearing after done() loses nothing, because the completion is still in the queue and is
  // recorded when pumped.
  window.posted.clear();
  ScriptedInput::Pump();
  EXPECT_EQ(window.posted, std::vector<Posted>{Done()});
}

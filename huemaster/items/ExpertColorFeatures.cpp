#include "ExpertColorFeatures.h"

#include <cstdlib>
#include <cstring>

#include "CString.h"
#include "ExpertColorFeaturesThread.h"
#include "HuemasterBIDIItem.h"
#include "HuemasterBIDIItemList.h"
#include "HuemasterErrors.h"
#include "HuemasterKeywords.h"
#include "HuemasterPPDItem.h"
#include "HuemasterPaneItemList.h"
#include "HuemasterProgressHandler.h"
#include "HuemasterText.h"
#include "PPDXControls.h"
#include "PPDXPopupControl.h"
#include "QDXPPD.h"

ExpertColorFeatures::ExpertColorFeatures(QDXPPD* ppd, bool twoWay, const char* server, bool refresh, bool async,
                                         HuemasterProgressHandler* handler)
    : mHandler(handler), mAsync(async) {
  if (!ppd) {
    mError = kHuemasterPPDInitErr;
    return;
  }
  mError = verifyExpertColor(ppd);
  if (mError) return;
  mPaneList = new HuemasterPaneItemList(ppd);
  updateHuemasterSettings(ppd, twoWay, server, refresh);
}

ExpertColorFeatures::~ExpertColorFeatures() {
  cancelExpertColorFeaturesAsync();
  delete mPaneList;
  delete mExpertList;
  std::free(mServer);
  mHandler = nullptr;
}

unsigned long ExpertColorFeatures::verifyExpertColor(QDXPPD* ppd) {
  if (!ppd) return kHuemasterPPDInitErr;
  HuemasterPPDItemList probe(ppd, true, nullptr);
  return probe.isValid() ? 0 : probe.getHuemasterErr();
}

void ExpertColorFeatures::updateHuemasterSettings(QDXPPD* ppd, bool twoWay, const char* server, bool refresh) {
  // The worker owns the list, the address and the colour group while it
  // runs: wait for it before replacing any of them.
  cancelExpertColorFeaturesAsync();
  if (ppd) setPPD(ppd);
  setServerName(server && twoWay ? server : nullptr);
  if (!refresh) return;
  if (mAsync)
    getExpertColorFeaturesAsync(nullptr);
  else
    refreshFeatures(nullptr);
}

void ExpertColorFeatures::setPPD(QDXPPD* ppd) {
  if (!ppd) return;
  // The worker reads the document and owns the list while it runs.
  cancelExpertColorFeaturesAsync();
  mPPD = ppd;
  resetFeatures();
  getDeviceLinkInfo();
}

void ExpertColorFeatures::setServerName(const char* server) {
  // Copied before the old one goes: the caller may hand back our own.
  char* copy = server ? strdup(server) : nullptr;
  // The worker reads the address and owns the list while it runs.
  cancelExpertColorFeaturesAsync();
  std::free(mServer);
  mServer = copy;
  if (copy) resetFeatures();
}

long ExpertColorFeatures::getExpertColorFeaturesAsync(HuemasterProgressHandler* handler) {
  // No second fetch while one runs: the running one's completion ends it.
  // (A fetch request through updateHuemasterSettings has waited already.)
  if (isExpertWorkerRunning()) return 0;
  cancelExpertColorFeaturesAsync();
  mError = 0;
  if (handler) mHandler = handler;
  if (mHandler) mHandler->reset();
  auto* worker = new ExpertColorFeaturesThread(this, mHandler);
  if (worker->run() != 0) {
    // No thread could be made: build here, and end as the worker would.
    delete worker;
    if (mHandler) mHandler->setError(0);
    refreshFeatures(mHandler);
    ExpertColorFeaturesThread::FinishBuild(this, mHandler);
    return 0;
  }
  mWorker = worker;
  return 0;
}

long ExpertColorFeatures::cancelExpertColorFeaturesAsync() {
  if (mWorker) {
    delete mWorker;
    mWorker = nullptr;
  }
  return 0;
}

HuemasterPPDItemList* ExpertColorFeatures::refreshFeatures(HuemasterProgressHandler* handler) {
  mError = 0;
  dropList();
  HuemasterPPDItemList* list = nullptr;
  if (mServer)
    list = new HuemasterBIDIItemList(mPPD, mServer, handler, true);
  else
    list = new HuemasterPPDItemList(mPPD, true, nullptr);
  mExpertList = list;
  if (!list->isValid()) {
    // The error outlives the list, also for a build without a handler.
    mError = list->getHuemasterErr();
    dropList();
  }
  return mExpertList;
}

HuemasterPPDItemList* ExpertColorFeatures::fallBackToPPD() {
  if (isExpertWorkerRunning() || mExpertList || !mPPD) return mExpertList;
  auto* list = new HuemasterPPDItemList(mPPD, true, nullptr);
  if (!list->isValid()) {
    delete list;
    return nullptr;
  }
  mExpertList = list;
  mExpertCursor = nullptr;
  return mExpertList;
}

void ExpertColorFeatures::resetFeatures() {
  // Main thread: the list is the worker's while it runs.
  cancelExpertColorFeaturesAsync();
  dropList();
}

void ExpertColorFeatures::dropList() {
  delete mExpertList;
  mExpertList = nullptr;
  mExpertCursor = nullptr;
}

bool ExpertColorFeatures::isExpertWorkerRunning() const { return mWorker && mWorker->isExpertThreadRunning(); }

HuemasterPPDItemList* ExpertColorFeatures::getExpertColorFeatures() const {
  return isExpertWorkerRunning() ? nullptr : mExpertList;
}

unsigned long ExpertColorFeatures::getHuemasterErr() const {
  // The worker writes both while it runs.
  if (isExpertWorkerRunning()) return 0;
  if (mError) return mError;
  return mExpertList ? mExpertList->getHuemasterErr() : 0;
}

bool ExpertColorFeatures::getDeviceLinkInfo() {
  PPDXControls* controls = mPPD ? mPPD->GetControls() : nullptr;
  mDeviceLinks = controls && controls->FindSpecialOption("*DeviceLink", true);
  return mDeviceLinks;
}

// ---- Walks ----

HuemasterItem* ExpertColorFeatures::NextOf(HuemasterItem* item) { return item ? item->nextItem() : nullptr; }
HuemasterItem* ExpertColorFeatures::PrevOf(HuemasterItem* item) { return item ? item->prevItem() : nullptr; }

// While the worker runs it owns the list and the cursor: the walks then
// see no items and leave the cursor alone.
HuemasterItem* ExpertColorFeatures::FirstExpertColorItem() {
  if (isExpertWorkerRunning()) return nullptr;
  mExpertCursor = mExpertList ? mExpertList->firstItem() : nullptr;
  return mExpertCursor;
}

HuemasterItem* ExpertColorFeatures::NextExpertColorItem() {
  if (isExpertWorkerRunning()) return nullptr;
  return mExpertCursor = NextOf(mExpertCursor);
}

HuemasterItem* ExpertColorFeatures::PrevItem() {
  if (isExpertWorkerRunning()) return nullptr;
  return mExpertCursor = PrevOf(mExpertCursor);
}

HuemasterItem* ExpertColorFeatures::getCurrentExpertColorItem() {
  if (isExpertWorkerRunning()) return nullptr;
  return mExpertCursor ? NextExpertColorItem() : FirstExpertColorItem();
}

HuemasterItem* ExpertColorFeatures::FirstHuemasterItem() {
  mPaneCursor = mPaneList ? mPaneList->firstItem() : nullptr;
  return mPaneCursor;
}

HuemasterItem* ExpertColorFeatures::NextHuemasterItem() { return mPaneCursor = NextOf(mPaneCursor); }

HuemasterItem* ExpertColorFeatures::getCurrentHuemasterItem() {
  return mPaneCursor ? NextHuemasterItem() : FirstHuemasterItem();
}

bool ExpertColorFeatures::SummaryInto(HuemasterItem* item, CFMutableStringRef name, CFMutableStringRef value,
                                      bool& enabled) {
  CFStringRef itemName = nullptr, itemValue = nullptr;
  if (!item->getFeatureSummaryInfo(itemName, itemValue, enabled)) return false;
  if (name) CFStringReplaceAll(name, itemName);
  if (value) CFStringReplaceAll(value, itemValue);
  CFRelease(itemName);
  CFRelease(itemValue);
  return true;
}

bool ExpertColorFeatures::getExpertColorFeatureInfo(CFMutableStringRef name, CFMutableStringRef value,
                                                    bool& enabled) {
  if (!getExpertColorFeatures()) return false;
  HuemasterItem* item = getCurrentExpertColorItem();
  // A walk that ends, early or not, leaves the cursor before the first item.
  if (item && SummaryInto(item, name, value, enabled)) return true;
  mExpertCursor = nullptr;
  return false;
}

bool ExpertColorFeatures::getHuemasterPaneFeatureInfo(CFMutableStringRef name, CFMutableStringRef value,
                                                      bool& enabled) {
  if (!mPaneList) return false;
  HuemasterItem* item = getCurrentHuemasterItem();
  if (item && SummaryInto(item, name, value, enabled)) return true;
  mPaneCursor = nullptr;
  return false;
}

// ---- PostScript ----

namespace {

// The PPD's "*QDOutProfile" offers both media-default choices and one of
// them is chosen: the job then takes that popup's own code.
PPDXPopupControl* MediaDefaultOutProfile(QDXPPD* ppd) {
  PPDXControls* controls = ppd ? ppd->GetControls() : nullptr;
  PPDXPopupControl* popup = controls ? controls->FindPopup(gHuemasterKeywords[kOutProfileRow], true) : nullptr;
  if (!popup) return nullptr;
  bool media = false, def = false;
  for (_PopupItem* item = popup->FirstItem(); item; item = popup->NextItem()) {
    if (!item->mKeyword) continue;
    if (std::strcmp(*item->mKeyword, "DEFAULT_MEDIA") == 0) media = true;
    if (std::strcmp(*item->mKeyword, "QDOutProfileDEF") == 0) def = true;
  }
  if (!media || !def) return nullptr;
  if (!popup->IsKeywordSelected("DEFAULT_MEDIA") && !popup->IsKeywordSelected("QDOutProfileDEF")) return nullptr;
  return popup;
}

}  // namespace

int ExpertColorFeatures::itemPostScript(HuemasterItem* item, unsigned char* buffer, int size) {
  auto* bidi = dynamic_cast<HuemasterBIDIItem*>(item);
  auto* serverList = dynamic_cast<HuemasterBIDIItemList*>(mExpertList);
  if (bidi && isBidiKeyword(bidi->getBidiFeatureKeyword()) && !bidi->isSpecialBidiKeyword()) {
    // Written through the plain twin of its keyword, set to the same choice.
    int row = ExpertColorKeywords::findHuemasterKeywordIdx(bidi->getFeatureKeyword());
    PPDXControl* plain = serverList && row > 0 ? serverList->getIndexPPDControl(row) : nullptr;
    if (!plain) return 0;
    HuemasterPPDItem twin(plain);
    uint32_t saved = twin.getValue();
    const char* keyword = bidi->getValueKeyword();
    uint32_t position = keyword ? twin.getValueByKeyword(keyword) : 0;
    if (!position) return twin.getFeaturePostScript(buffer, size);
    twin.setValue(position);
    int result = twin.getFeaturePostScript(buffer, size);
    twin.setValue(saved);
    return result;
  }
  const char* keyword = item->getFeatureKeyword();
  if (bidi && keyword && std::strcmp(keyword, gHuemasterKeywords[kOutProfileRow]) == 0) {
    if (PPDXPopupControl* popup = MediaDefaultOutProfile(mPPD)) {
      long length = popup->PostScript(nullptr);
      if (!buffer) return -int(length);
      if (size >= length) popup->PostScript(buffer);
      return int(length);
    }
  }
  return item->getFeaturePostScript(buffer, size);
}

int ExpertColorFeatures::getPostscriptFeatureData(unsigned char* buffer, int size, bool advance) {
  if (!getExpertColorFeatures()) return 0;
  HuemasterItem* item = getCurrentExpertColorItem();
  int result = 0;
  // An item without code (a server item whose plain twin is missing) is
  // stepped over, so the items after it keep theirs.
  while (item && (result = itemPostScript(item, buffer, size)) == 0) item = NextExpertColorItem();
  if (!item) {
    mExpertCursor = nullptr;
    return 0;
  }
  if (result < 0 && !advance) PrevItem();
  return result;
}

// ---- Device links ----

namespace {

const char* LinkNameInto(CFStringRef name, char (&buffer)[256]) {
  if (!name) return nullptr;
  // Converted whole when it fits, else cut at a whole character.
  if (!CFStringGetCString(name, buffer, sizeof buffer, kCFStringEncodingMacRoman)) {
    char* whole = nullptr;
    CFIndex length = CFStringGetMaximumSizeForEncoding(CFStringGetLength(name), kCFStringEncodingMacRoman) + 1;
    whole = static_cast<char*>(std::malloc(size_t(length)));
    if (!whole || !CFStringGetCString(name, whole, length, kCFStringEncodingMacRoman)) {
      std::free(whole);
      return nullptr;
    }
    huemastertext::CopyBounded(buffer, sizeof buffer, whole);
    std::free(whole);
  }
  return buffer;
}

}  // namespace

const char* ExpertColorFeatures::DeviceLinkName(HuemasterItem* first, HuemasterItem* output, bool rgb,
                                                char (&buffer)[256]) {
  auto* list = dynamic_cast<HuemasterBIDIItemList*>(getExpertColorFeatures());
  auto* a = dynamic_cast<HuemasterPPDItem*>(first);
  auto* b = dynamic_cast<HuemasterPPDItem*>(output);
  if (!list || !a || !b) return nullptr;
  return LinkNameInto(rgb ? list->RGBDeviceLinkExists(a, b) : list->CMYKDeviceLinkExists(a, b), buffer);
}

const char* ExpertColorFeatures::RGBSeparationDeviceLinkExists(HuemasterItem* source, HuemasterItem* output) {
  static char sBuffer[256];
  return DeviceLinkName(source, output, true, sBuffer);
}

const char* ExpertColorFeatures::CYMKSimulationDeviceLinkExists(HuemasterItem* simulation, HuemasterItem* output) {
  static char sBuffer[256];
  return DeviceLinkName(simulation, output, false, sBuffer);
}

bool ExpertColorFeatures::setFeaturesToDefaults() { return mExpertList != nullptr; }

bool ExpertColorFeatures::isValid() const {
  // The running mark first: the list is the worker's until it is clear.
  if (mAsync && isExpertWorkerRunning()) return false;
  if (!mExpertList) return false;
  return mExpertList->isValid();
}

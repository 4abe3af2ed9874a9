/*
 * Builds the list of colour items from a PPD document. The colour group's controls are located,
 * its popups are collected, and each popup whose keyword is an expert colour keyword becomes an
 * item tagged with its table row. The outcome is kept as an error code and a validity flag.
 * Changing the document only empties the list, so a rebuild must follow. Progress and error calls
 * pass to an optional handler.
 */
#include "HuemasterPPDItemList.h"

#include <cstring>
#include <mutex>
#include <new>

#include "HuemasterErrors.h"
#include "HuemasterKeywords.h"
#include "HuemasterPPDItem.h"
#include "PPDXControls.h"
#include "PPDXElement.h"
#include "PPDXGroups.h"
#include "PPDXPopupControl.h"
#include "ProgressHandler.h"
#include "QDXPPD.h"

namespace {
constexpr const char* kHuemasterGroup = "VPHueMaster";
constexpr const char* kColorGroup = "VPColor";

int TextLength(const char* text) { return text ? static_cast<int>(std::strlen(text)) : 0; }
// The handler's calls take a non-const pointer, so the const is cast away here in one place.
void* TextData(const char* text) { return const_cast<char*>(text); }
}  // namespace

HuemasterPPDItemList::HuemasterPPDItemList(QDXPPD* ppd, bool initializeNow, ProgressHandler* handler)
    : mPPD(ppd), mHandler(handler) {
  if (!ppd) return;
  // The class-qualified call makes explicit that no override runs: during construction the
  // subclass part does not exist yet.
  ExpertColorKeywords::initializeHuemaster();
  // Only this class's own build: subclasses build in their own constructors.
  if (initializeNow) mValid = HuemasterPPDItemList::initialize();
}

HuemasterPPDItemList::~HuemasterPPDItemList() = default;

// Reports through err and leaves the list's own state alone, which is why it can be const. The
// causes stay distinct: no document, no groups, or no usable colour group.
PPDXControls* HuemasterPPDItemList::findColourControls(uint32_t& err) const {
  err = kHuemasterNoErr;
  if (!mPPD) {
    err = kHuemasterPPDInitErr;
    return nullptr;
  }
  PPDXGroups* groups = mPPD->GetGroups();
  if (!groups) {
    err = kHuemasterRolldownNotFoundErr;
    return nullptr;
  }
  PPDXGroup* group = groups->Find(kHuemasterGroup, true);
  // The second group is tried only when the first is absent. If the first exists but is not a
  // roll-down with controls, the search ends as not supported.
  if (!group) group = groups->Find(kColorGroup, true);
  auto* rollDown = dynamic_cast<PPDXRollDown*>(group);
  if (!rollDown || !rollDown->Controls()) {
    err = kHuemasterNotSupportedErr;
    return nullptr;
  }
  return rollDown->Controls();
}

// Clears the outcome of an earlier build before searching, so stale flags cannot survive a failed
// attempt.
PPDXControls* HuemasterPPDItemList::getPPDControlList() {
  mHasItems = false;
  setHuemasterErr(kHuemasterNoErr);
  uint32_t err = kHuemasterNoErr;
  PPDXControls* controls = findColourControls(err);
  if (!controls) setHuemasterErr(err);
  return controls;
}

// Accepts the result of a nothrow allocation directly, turning null into a memory error. Once
// added, the item belongs to the list.
bool HuemasterPPDItemList::appendItem(HuemasterItem* item, int row) {
  if (!item) {
    setHuemasterErr(kHuemasterMemoryErr);
    return false;
  }
  item->setIndex(row);
  add(item);
  mHasItems = true;
  return true;
}

// First and next calls share a position inside the controls object, so two walks at once would
// make each other skip popups. The static lock serializes the walks made here across all lists,
// and the returned vector can then be used without holding it.
std::vector<PPDXPopupControl*> HuemasterPPDItemList::popupsOf(PPDXControls* controls) {
  static std::mutex walkLock;
  std::vector<PPDXPopupControl*> popups;
  if (!controls) return popups;
  std::lock_guard<std::mutex> guard(walkLock);
  for (PPDXPopupControl* popup = controls->FirstPopupControl(); popup; popup = controls->NextPopupControl())
    popups.push_back(popup);
  return popups;
}

bool HuemasterPPDItemList::initialize() {
  PPDXControls* controls = getPPDControlList();
  if (!controls) {
    // Replaces the more specific code set by getPPDControlList, so a missing document also ends up
    // as not supported.
    setHuemasterErr(kHuemasterNotSupportedErr);
    return false;
  }
  initializeProgress();
  bool made = false;
  for (PPDXPopupControl* popup : popupsOf(controls)) {
    int row = ExpertColorKeywords::findHuemasterKeywordIdx(popup->Keyword());
    // Popups in the group that are not expert colour settings give -1 and are passed over without
    // an error.
    if (row <= 0) continue;
    // Items appended before a failed allocation stay in the list, and the memory error set by
    // appendItem is kept.
    if (!appendItem(new (std::nothrow) HuemasterPPDItem(popup), row)) return false;
    made = true;
  }
  // Items already held count as well, so a build that adds nothing still succeeds on a list that
  // was not empty.
  mHasItems = made || count() > 0;
  setHuemasterErr(mHasItems ? kHuemasterNoErr : kHuemasterNotSupportedErr);
  return mHasItems;
}

bool HuemasterPPDItemList::setToDefaults() {
  for (HuemasterItem* item = firstItem(); item; item = item->nextItem()) item->setValue(item->getDefaultValue());
  return true;
}

void HuemasterPPDItemList::setPPD(QDXPPD* ppd) {
  mPPD = ppd;
  resetFeatureList();
}

void HuemasterPPDItemList::resetFeatureList() {
  // The cursor points at an item of this list, so it is dropped before the items go; otherwise
  // getNextFeature could follow a stale pointer.
  mFeatureCursor = nullptr;
  clear();
}

bool HuemasterPPDItemList::rebuildFeatureList() {
  // Building over items still held would list every option twice.
  resetFeatureList();
  mValid = initialize();
  return mValid;
}

long HuemasterPPDItemList::initializeProgress() { return mHandler ? mHandler->initProgress() : 0; }

long HuemasterPPDItemList::updateProgress(unsigned long code, const char* text) {
  // Without a handler the result is 0. A null text is passed as a null pointer with length 0, and
  // the length of other texts excludes the terminating zero.
  return mHandler ? mHandler->updateProgress(code, TextData(text), TextLength(text)) : 0;
}

long HuemasterPPDItemList::startProgress(unsigned long code, const char* text) {
  return mHandler ? mHandler->startProgress(code, TextData(text), TextLength(text)) : 0;
}

long HuemasterPPDItemList::endProgress(unsigned long code, const char* text) {
  return mHandler ? mHandler->endProgress(code, TextData(text), TextLength(text)) : 0;
}

long HuemasterPPDItemList::reportError(unsigned long error, unsigned long code, const char* text) {
  return mHandler ? mHandler->reportError(error, code, TextData(text), TextLength(text)) : 0;
}

HuemasterItem* HuemasterPPDItemList::getFirstFeature() {
  mFeatureCursor = firstItem();
  return mFeatureCursor;
}

// Needs getFirstFeature first; before that, and after the end is reached, the cursor is null and
// stays null. The single cursor means two feature walks cannot overlap.
HuemasterItem* HuemasterPPDItemList::getNextFeature() {
  if (mFeatureCursor) mFeatureCursor = mFeatureCursor->nextItem();
  return mFeatureCursor;
}

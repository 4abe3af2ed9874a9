// The output side of the data model: the colour mode in the print-settings
// ticket, the PostScript-injection entries of a job, and the summary lines.
#include <cstdlib>
#include <cstring>

#include "BundleIdentity.h"
#include "ExpertColorFeatures.h"
#include "HuemasterData.h"
#include "HuemasterItem.h"
#include "HuemasterKeywords.h"
#include "HuemasterPaneItemList.h"
#include "JobTicket.h"
#include "PPDUtils.h"
#include "PPDXControl.h"
#include "PPDXControls.h"
#include "PPDXPopupControl.h"
#include "QDXJobTicket.h"
#include "QDXPPD.h"

namespace {

// A feature's code up to this many bytes goes through a stack buffer; a larger one gets a heap
// block of its exact size.
constexpr int kLocalCodeBuffer = 1024;

// The entry is the bare keyword without its terminating zero, since the length comes from strlen.
// The keyword must not be null; the callers test for that first.
bool AddKeyword(QDXJobTicket& ticket, const char* keyword) {
  return ticket.Add(kSiteOmitKeyword, const_cast<char*>(keyword), std::strlen(keyword));
}

}  // namespace

// An unknown mode is -1, so the sign test keeps it out of the ticket and still answers noErr, as
// does a key that cannot be made. Otherwise the status of the ticket's Set is returned. The key is
// ours to release whether or not Set succeeds.
OSStatus HuemasterData::SaveSettingsToJobTicket(PrintSettingsTicket* ticket, CFStringRef client) {
  if (mColorModeValue < 0 || !ticket) return noErr;
  CFMutableStringRef key = CreateClientIdentifier(CFSTR(".ColorMode"));
  if (!key) return noErr;
  OSStatus status = ticket->Set(client, key, long(mColorModeValue), false);
  CFRelease(key);
  return status;
}

// Having no loader, or a nonzero answer from it, counts as nothing to add and so as success. An
// item without a keyword is passed over. When the ticket refuses an entry the walk is reset, so
// that the next one does not start in the middle.
bool HuemasterData::AddExpertKeywords(QDXJobTicket& ticket) {
  if (!mLoader || !mLoader->getExpertColorFeatures()) return true;
  // A walk of its own from the first item, whatever walk came before.
  for (HuemasterItem* item = mLoader->FirstExpertColorItem(); item; item = mLoader->NextExpertColorItem()) {
    const char* keyword = item->getFeatureKeyword();
    if (keyword && !AddKeyword(ticket, keyword)) {
      mLoader->resetExpertColorWalk();
      return false;
    }
  }
  return true;
}

// Adds the keywords in the order colour mode, pane items, expert items. A failure is remembered in
// ok, yet the first pane item is tried even after the colour mode failed: its result is combined
// with the earlier false, the loop then ends and the expert keywords are skipped. The caller gets
// noErr in every case.
OSStatus HuemasterData::SupressApplePostscript(QDXJobTicket& ticket) {
  // The keywords of the expert items the job is to carry: a build still
  // running is waited for.
  WaitForLoader();
  bool ok = true;
  if (mColorModeControl && mColorModeControl->Keyword()) ok = AddKeyword(ticket, mColorModeControl->Keyword());
  if (HuemasterPaneItemList* pane = GetHuemasterPaneItemList()) {
    bool first = true;
    for (HuemasterItem* item = pane->getFirstFeature(); item && (first || ok); item = pane->getNextFeature()) {
      first = false;
      PPDXControl* control = item->getPPDXControl();
      if (control && control->Keyword()) ok = AddKeyword(ticket, control->Keyword()) && ok;
    }
  }
  if (ok) AddExpertKeywords(ticket);
  return noErr;
}

// Each round makes two calls: one without a buffer to learn the size, then one that fetches the
// code. A size answer of 0 ends the walk with success. Entries added before a failure stay in the
// ticket; the walk is reset and false returned.
bool HuemasterData::AddExpertPostScript(QDXJobTicket& ticket) {
  if (!mLoader || !mLoader->getExpertColorFeatures()) return true;
  mLoader->resetExpertColorWalk();
  unsigned char local[kLocalCodeBuffer];
  for (;;) {
    int answer = mLoader->getPostscriptFeatureData(nullptr, 0, false);
    if (answer == 0) return true;
    // The size may come back negative, and then its magnitude counts: -300 and 300 both mean 300
    // bytes, which fit the local buffer, while 1500 exceeds 1024 and is allocated.
    int size = answer < 0 ? -answer : answer;
    unsigned char* buffer = local;
    if (size > kLocalCodeBuffer) {
      buffer = static_cast<unsigned char*>(std::malloc(size_t(size)));
      if (!buffer) break;
    }
    int written = mLoader->getPostscriptFeatureData(buffer, buffer == local ? kLocalCodeBuffer : size, true);
    // A fetch that returns another length than the one announced is not added, so a partly filled
    // buffer never reaches the job.
    bool added = written == size && ticket.Add(kSiteFeatureCode, buffer, static_cast<unsigned long>(size));
    // Freed before the result is tested, so the success and failure paths both release the block.
    if (buffer != local) std::free(buffer);
    if (!added) break;
  }
  mLoader->resetExpertColorWalk();
  return false;
}

// The colour mode, pane items and expert items form a chain that stops at the first refused entry.
// The separations code stands outside that chain and is tried even after a failure. Results are
// not passed on: the answer is noErr throughout.
OSStatus HuemasterData::OutPostscriptData(QDXJobTicket& ticket) {
  // A job carries its expert items: a build still running is waited for.
  WaitForLoader();
  SupressApplePostscript(ticket);
  bool ok = true;
  if (mColorModeControl) ok = ticket.Add(kSiteFeatureCode, mColorModeControl);
  if (ok) {
    if (HuemasterPaneItemList* pane = GetHuemasterPaneItemList()) {
      for (HuemasterItem* item = pane->getFirstFeature(); item && ok; item = pane->getNextFeature())
        if (PPDXControl* control = item->getPPDXControl()) ok = ticket.Add(kSiteFeatureCode, control);
    }
  }
  if (ok) AddExpertPostScript(ticket);
  if (PPDXControls* all = mDocument ? mDocument->GetControls() : nullptr) {
    CNTL_TYPE type = kNoControlType;
    if (PPDXControl* separations = all->Find(gHuemasterKeywords[kSeparationsRow], type, true))
      ticket.Add(kSiteSeparations, separations);
  }
  return noErr;
}

// ---- Summary ----

bool HuemasterData::ReportColorMode(CFMutableStringRef title, CFMutableStringRef value) {
  // Either string may be null and is then skipped. The answer depends only on the model having
  // both a title and a value name, and a false one ends the summary series at its first line.
  if (mPrintModeTitle && title) CFStringReplaceAll(title, mPrintModeTitle);
  if (mColorModeValueName && value) CFStringReplaceAll(value, mColorModeValueName);
  return mPrintModeTitle && mColorModeValueName;
}

// With one pane item and one expert item, call 1 gives the colour mode, call 2 the pane item, and
// call 3 finds the pane walk finished and gives the expert item in the same call. Call 4 returns
// false and sets the phase back to 0.
bool HuemasterData::GetSummaryLine(CFMutableStringRef title, CFMutableStringRef value, bool& flag) {
  flag = true;
  bool answer = false;
  if (mSummaryPhase == 0) {
    // A new series: the expert items are read only once no worker writes them.
    WaitForLoader();
    if (mLoader) {
      mLoader->resetHuemasterWalk();
      mLoader->resetExpertColorWalk();
    }
    answer = ReportColorMode(title, value);
    mSummaryPhase = 1;
  } else {
    if (mSummaryPhase == 1) {
      answer = mLoader && mLoader->getHuemasterPaneFeatureInfo(title, value, flag);
      if (!answer) mSummaryPhase = 2;
    }
    // Not an else branch: the phase may just have become 2 above, and the caller must not see a
    // false between the two lists.
    if (mSummaryPhase == 2) answer = mLoader && mLoader->getExpertColorFeatureInfo(title, value, flag);
  }
  if (!answer) mSummaryPhase = 0;
  return answer;
}

// The title is replaced before the value is looked up, so a false answer can leave a changed title
// behind. A popup without a user name gives an empty title.
bool HuemasterData::ReportPopup(PPDXPopupControl* popup, CFMutableStringRef title, CFMutableStringRef value) {
  if (!popup || !title || !value) return false;
  const char* name = popup->UserName();
  CFStringRef text = CFStringCreateWithCString(kCFAllocatorDefault, name ? name : "", kCFStringEncodingMacRoman);
  if (!text) return false;
  CFStringReplaceAll(title, text);
  CFRelease(text);
  return GetPPDPopupItemDisplayNameAsCFString(popup, popup->GetValue(), value);
}

bool HuemasterData::ReportColorSeparation(CFMutableStringRef title, CFMutableStringRef value) {
  return ReportPopup(mSeparationControl, title, value);
}
bool HuemasterData::ReportColorBrightness(CFMutableStringRef title, CFMutableStringRef value) {
  return ReportPopup(mBrightnessControl, title, value);
}
bool HuemasterData::ReportImageSmoothing(CFMutableStringRef title, CFMutableStringRef value) {
  return ReportPopup(mImageSmoothingControl, title, value);
}
bool HuemasterData::ReportColorSubst(CFMutableStringRef title, CFMutableStringRef value) {
  return ReportPopup(mColorSubstControl, title, value);
}

/*
 * Holds the colour pane's model of one document. The constructor checks the scroll pane, the
 * colour group and its colour mode popup, then reads the stored colour mode value, looks up the
 * printer's address and makes the loader. The controls found during the check serve the later
 * colour mode calls and setting getters, while the expert and pane lists come from the loader. In
 * async mode a worker may be using the same colour group, so WaitForLoader has to run before a job
 * reads the lists.
 */
#include "HuemasterData.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "BundleIdentity.h"
#include "ExpertColorFeatures.h"
#include "HuemasterKeywords.h"
#include "JobTicket.h"
#include "PPDUtils.h"
#include "PPDXControls.h"
#include "PPDXElement.h"
#include "PPDXGroups.h"
#include "PPDXPopupControl.h"
#include "PropertyListFile.h"
#include "QDXJobTicket.h"
#include "QDXPPD.h"
#include "QDXProperties.h"

namespace {

void ReplaceString(CFStringRef& slot, CFStringRef with) {
  // Copied before the old string is released, so passing the slot's own string works and a failed
  // copy keeps the old value.
  CFStringRef copy = CFStringCreateCopy(kCFAllocatorDefault, with);
  if (!copy) return;
  if (slot) CFRelease(slot);
  slot = copy;
}

// The colour group: "VPHueMaster" when it is a roll-down, else "VPColor".
PPDXRollDown* FindColorRollDown(QDXPPD& document) {
  PPDXGroups* groups = document.GetGroups();
  if (!groups) return nullptr;
  for (const char* name : {"VPHueMaster", "VPColor"})
    if (auto* rollDown = dynamic_cast<PPDXRollDown*>(groups->Find(name, true))) return rollDown;
  return nullptr;
}

}  // namespace

HuemasterData::HuemasterData(PMPrintSession session, QDXPPD* document, QDXJobTicket&, bool twoWay,
                             const char* server)
    : mDocument(document) {
  if (!document) return;
  mValid = VerifyPPD(*document);
  if (!mValid) return;
  mPrinterName = ::GetCurrentPrinterName(session);
  {
    // The status of the restore is ignored: a ticket without the key just leaves the colour mode
    // value as it was. The scope ends the ticket's life before the loader is made.
    PrintSettingsTicket settings(session);
    RestoreSettingsFromJobTicket(&settings);
  }
  // The list must exist before the lookup below, which remembers the address for this printer.
  ResetVantrelPrinterList();
  GetVantrelPrinterAddress(mPrinterName, nullptr);
  mLoader = new ExpertColorFeatures(document, twoWay, server, true, true, nullptr);
  // A loader whose own check of the document failed made no items at all.
  mValid = mLoader != nullptr && mLoader->getHuemasterPaneItemList() != nullptr;
}

HuemasterData::~HuemasterData() {
  // The document is not deleted here; it belongs to the caller.
  delete mLoader;
  delete mAddressList;
  if (mColorModeValueName) CFRelease(mColorModeValueName);
  if (mPrintModeTitle) CFRelease(mPrintModeTitle);
}

// ---- Verification ----

bool HuemasterData::VerifyPPD(QDXPPD& document) {
  PPDXScrollPane* pane = nullptr;
  // The pane is only tested for being there; the controls are taken from the colour group.
  if (!GetScrollPane(document, kVyrelPrintScrollPane, pane) || !pane) return false;
  mRollDown = FindColorRollDown(document);
  if (!mRollDown) return false;
  return VerifyPPDControls(mRollDown);
}

bool HuemasterData::VerifyPPDControls(PPDXRollDown* rollDown) {
  PPDXControls* controls = rollDown ? rollDown->Controls() : nullptr;
  if (!controls) return false;
  bool verified = false;
  CNTL_TYPE type = kNoControlType;
  for (PPDXControl* control = controls->First(type); control; control = controls->Next(type)) {
    auto* popup = dynamic_cast<PPDXPopupControl*>(control);
    if (popup && QDXProperties::isColorMode(*control)) {
      verified = VerifyColorModeControl(popup);
      // A colour mode popup that fails its check ends the walk, so controls after it in the group
      // are not recorded.
      if (!verified) break;
      mColorModeControl = popup;
    } else if (popup && QDXProperties::isColorSeparation(*control)) {
      mSeparationControl = popup;
    } else if (QDXProperties::isBrightness(*control)) {
      mBrightnessControl = popup;
    } else if (QDXProperties::isImageSmoothing(*control)) {
      mImageSmoothingControl = popup;
    } else if (QDXProperties::isColorSubst(*control)) {
      mColorSubstControl = popup;
    }
  }
  PPDXControls* all = mDocument ? mDocument->GetControls() : nullptr;
  // This option accepts the group whatever the colour mode check said. mColorModeControl can
  // therefore be null in a valid object, which is why the colour mode methods test it.
  if (all && all->FindSpecialOption("*HueMaster", true)) return true;
  return verified && mColorModeControl;
}

// Accepts the popup only if each of its items is one of the known colour modes, and notes the
// keyword and display name of each on the way. A popup of CMYK and Expert passes the loop but
// fails at the end, because a grayscale item is required too.
bool HuemasterData::VerifyColorModeControl(PPDXPopupControl* popup) {
  // Standard and grayscale are both required, so fewer than two items cannot pass.
  if (!popup || popup->ItemCount() < 2) return false;
  long count = popup->ItemCount();
  _PopupItem* item = popup->FirstItem();
  for (long n = 1; n <= count; ++n, item = popup->NextItem()) {
    if (!item || !item->mKeyword) return false;
    const char* keyword = *item->mKeyword;
    const char* name = item->displayName();
    CString* keywordSlot = nullptr;
    CString* textSlot = nullptr;
    if (std::strcmp(keyword, "CMYK") == 0) {
      keywordSlot = &mStandardKeyword, textSlot = &mStandardText;
    } else if (std::strcmp(keyword, "Grayscale") == 0 || std::strcmp(keyword, "GRAY") == 0) {
      // Two spellings are accepted, and the one found is kept so that SetColorMode can look for
      // exactly that keyword.
      keywordSlot = &mGrayscaleKeyword, textSlot = &mGrayscaleText;
    } else if (std::strcmp(keyword, "Expert") == 0) {
      keywordSlot = &mExpertKeyword, textSlot = &mExpertText;
    } else if (std::strcmp(keyword, "QDColorModeDEF") == 0) {
      keywordSlot = &mDefaultKeyword, textSlot = &mDefaultText;
    } else {
      return false;
    }
    *keywordSlot = keyword;
    *textSlot = name ? name : "";
  }
  // The display names are required as well: a standard or grayscale item without a name fails the
  // popup.
  return !mStandardKeyword.Empty() && !mStandardText.Empty() && !mGrayscaleKeyword.Empty() &&
         !mGrayscaleText.Empty();
}

// ---- Colour mode ----

void HuemasterData::SetColorMode(ColorModeValues mode) {
  const char* keyword = nullptr;
  switch (mode) {
    case kStandardColorMode: keyword = "CMYK"; break;
    case kGrayscaleColorMode: keyword = mGrayscaleKeyword; break;
    // A PPD that does not define expert colour gets the standard mode's keyword instead.
    case kExpertColorMode: keyword = ExpertColorDefinedInPPD() ? "Expert" : "CMYK"; break;
  }
  if (!keyword || !*keyword || !mColorModeControl) return;
  long count = mColorModeControl->ItemCount();
  long match = 0;
  _PopupItem* item = mColorModeControl->FirstItem();
  // Popup values count from 1. With the items QDColorModeDEF, CMYK and GRAY, grayscale mode gives
  // match 3. If a keyword occurs twice the last one wins, and without a match the popup keeps its
  // value.
  for (long n = 1; n <= count && item; ++n, item = mColorModeControl->NextItem())
    if (item->mKeyword && std::strcmp(*item->mKeyword, keyword) == 0) match = n;
  if (match) mColorModeControl->SetValue(match);
}

void HuemasterData::SetColorModeValue(CFStringRef name, int value) {
  if (!name) return;
  ReplaceString(mColorModeValueName, name);
  mColorModeValue = value;
}

// Answers the popup's 1-based value and copies its keyword, or answers 0 and leaves the buffer
// alone when there is no usable choice. The buffer may be null if only the value is wanted.
long HuemasterData::GetColorModeValueKeyword(char* buffer) {
  if (!mColorModeControl) return 0;
  long value = mColorModeControl->GetValue();
  long count = mColorModeControl->ItemCount();
  if (value < 1 || value > count) return 0;
  _PopupItem* item = mColorModeControl->FirstItem();
  // FirstItem is already value 1, so value 3 takes two steps.
  for (long n = 1; n < value && item; ++n) item = mColorModeControl->NextItem();
  if (!item || !item->mKeyword) return 0;
  if (buffer) {
    // The buffer must hold 256 bytes: strncpy fills all of the first 255, padding with zeros, and
    // does not terminate a longer keyword itself.
    std::strncpy(buffer, *item->mKeyword, 255);
    buffer[255] = '\0';
  }
  return value;
}

void HuemasterData::SetPrintModeTitle(CFStringRef title) {
  if (title) ReplaceString(mPrintModeTitle, title);
}

OSStatus HuemasterData::RestoreSettingsFromJobTicket(PrintSettingsTicket* ticket) {
  if (!ticket) return paramErr;
  CFMutableStringRef key = CreateClientIdentifier(CFSTR(".ColorMode"));
  if (!key) return memFullErr;
  long value = 0;
  OSStatus status = ticket->GetInt(key, value);
  // Taken over only on success; otherwise the earlier value stands and the caller gets the status.
  if (status == noErr) mColorModeValue = int32_t(value);
  CFRelease(key);
  return status;
}

// ---- Printer-address list ----

bool HuemasterData::ResetVantrelPrinterList() {
  delete mAddressList;
  // The remembered address came from the list just deleted, so it must not outlive it.
  mServerAddress = nullptr;
  mAddressList = new QDXVantrelPrinterPList();
  return mAddressList->Valid();
}

CFStringRef HuemasterData::GetVantrelPrinterAddress(CFStringRef printer, bool* twoWay) {
  if (!mAddressList || !printer) return nullptr;
  // A printer that is not found clears the remembered address and leaves `twoWay` untouched, so
  // the caller should set that beforehand.
  mServerAddress = mAddressList->Find(printer);
  if (mServerAddress && twoWay) *twoWay = mAddressList->getIPEnabled(printer);
  return mServerAddress;
}

// A null printer means the current one, and a null address is stored as the empty text. True only
// if the entry was both added and saved; when only saving fails, the list in memory already has
// the new entry.
bool HuemasterData::SetVantrelPrinterAddress(CFStringRef printer, CString* address, bool twoWay) {
  if (!mAddressList) return false;
  if (!printer) printer = mPrinterName;
  if (!printer) return false;
  CFStringRef text = CFStringCreateWithCString(kCFAllocatorDefault, address ? static_cast<const char*>(*address) : "",
                                               kCFStringEncodingMacRoman);
  if (!text) return false;
  bool added = mAddressList->Add(printer, text, twoWay);
  CFRelease(text);
  // The list may have let go of the address it gave out last.
  if (added) mServerAddress = nullptr;
  return added && mAddressList->Save();
}

void HuemasterData::SetIPAddressEnabled(bool on) {
  // Saved only when the list accepted the change.
  if (mPrinterName && mAddressList && mAddressList->setIPEnabled(mPrinterName, on)) mAddressList->Save();
}

// ---- Loader ----

long HuemasterData::UpdateSettings(QDXPPD* document, bool twoWay, const char* server, bool refresh) {
  if (!mLoader) return 0;
  if (document) mDocument = document;
  mLoader->updateHuemasterSettings(mDocument, twoWay, server, refresh);
  if (mLoader->isAsyncMode()) return 0;
  return mLoader->getExpertColorFeatures() != nullptr;
}

void HuemasterData::AddProgressHandler(HuemasterProgressHandler* handler, bool async) {
  if (!mLoader) return;
  // This flag decides whether a later UpdateSettings answers without a result, so it has to be set
  // before that call.
  mLoader->setAsyncMode(async);
  mLoader->setProgressHandler(handler);
}

HuemasterPPDItemList* HuemasterData::GetExpertColorFeaturesList() const {
  return mLoader ? mLoader->getExpertColorFeatures() : nullptr;
}

HuemasterPaneItemList* HuemasterData::GetHuemasterPaneItemList() const {
  return mLoader ? mLoader->getHuemasterPaneItemList() : nullptr;
}

unsigned long HuemasterData::GetHuemasterErr() const { return mLoader ? mLoader->getHuemasterErr() : 0; }

void HuemasterData::WaitForLoader() {
  // The worker owns the expert list and the colour group while it runs;
  // waiting keeps its list (the cancel only clears the running mark).
  if (!mLoader) return;
  // Comes before the error is read, so that a fetch still running cannot change the error after
  // the test.
  mLoader->cancelExpertColorFeaturesAsync();
  // A fetch from the server that failed (or was still failing when the job
  // came) leaves no expert list: the job and its summary then carry the
  // PPD's expert items rather than none.
  if (mLoader->getHuemasterErr() != 0) mLoader->fallBackToPPD();
}

// This getter and the ones below answer 0 when the group has no such popup; real popup choices
// start at 1.
long HuemasterData::GetSeparation() const { return mSeparationControl ? mSeparationControl->GetValue() : 0; }
long HuemasterData::GetBrightNess() const { return mBrightnessControl ? mBrightnessControl->GetValue() : 0; }
long HuemasterData::GetImageSmoothing() const {
  return mImageSmoothingControl ? mImageSmoothingControl->GetValue() : 0;
}
long HuemasterData::GetSubstColor() const { return mColorSubstControl ? mColorSubstControl->GetValue() : 0; }

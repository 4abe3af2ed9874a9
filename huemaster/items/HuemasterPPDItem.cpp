/*
 * Adapts a popup control to the item interface, with the popup's own choice position serving as
 * the item's value. Choice names and choice keywords are both read by stepping the popup through
 * FirstItem and NextItem, so the two kinds of walk share one position and must not be interleaved.
 * Without a popup, numbers read as 0 and texts as null.
 */
#include "HuemasterPPDItem.h"

#include "CString.h"
#include "HuemasterText.h"
#include "PPDXPopupControl.h"

using huemastertext::CopyBounded;

HuemasterPPDItem::HuemasterPPDItem(PPDXControl* control) {
  // Only the type check makes the downcast valid. A control of another type is dropped, not
  // reported, so getPPDXControl() returning null is how a caller can tell.
  if (control && control->Type() == kPopupType) mPopup = static_cast<PPDXPopupControl*>(control);
}

HuemasterPPDItem::~HuemasterPPDItem() = default;

uint32_t HuemasterPPDItem::getValue() { return mPopup ? static_cast<uint32_t>(mPopup->GetValue()) : 0; }

uint32_t HuemasterPPDItem::getDefaultValue() { return mPopup ? static_cast<uint32_t>(mPopup->DefaultValue()) : 0; }

// Returns the default that was requested, without reading the popup back after setting it.
uint32_t HuemasterPPDItem::setDefaultValue() {
  if (!mPopup) return 0;
  long value = mPopup->DefaultValue();
  mPopup->SetValue(value);
  return static_cast<uint32_t>(value);
}

const char* HuemasterPPDItem::getFeatureDisplayName() { return mPopup ? mPopup->UserName() : nullptr; }

const char* HuemasterPPDItem::getFeatureKeyword() { return mPopup ? mPopup->Keyword() : nullptr; }

void HuemasterPPDItem::setValue(unsigned long value) {
  if (mPopup) mPopup->SetValue(static_cast<long>(value));
}

int HuemasterPPDItem::getFeaturePostScript(unsigned char* buffer, int size) {
  return controlPostScript(mPopup, buffer, size);
}

const char* HuemasterPPDItem::getFirstItem() {
  _PopupItem* item = mPopup ? mPopup->FirstItem() : nullptr;
  return item ? item->displayName() : nullptr;
}

// Continues from wherever the last first or next call left the popup, so getFirstItem has to start
// the walk.
const char* HuemasterPPDItem::getNextItem() {
  _PopupItem* item = mPopup ? mPopup->NextItem() : nullptr;
  return item ? item->displayName() : nullptr;
}

PPDXControl* HuemasterPPDItem::getPPDXControl() { return mPopup; }

namespace {
// Gives keyword and name of the same choice in one step, which spares callers a second walk. Past
// the last choice it returns before copying, so the buffers keep the previous choice's texts.
const char* CopyChoice(_PopupItem* item, char* keywordOut, char* nameOut) {
  if (!item) return nullptr;
  const char* keyword = item->mKeyword ? static_cast<const char*>(*item->mKeyword) : nullptr;
  if (nameOut) CopyBounded(nameOut, kHuemasterTextSize, item->displayName());
  if (keywordOut) CopyBounded(keywordOut, kHuemasterTextSize, keyword);
  return keyword;
}
}  // namespace

const char* HuemasterPPDItem::getFirstKeyword(char* keywordOut, char* nameOut) {
  return CopyChoice(mPopup ? mPopup->FirstItem() : nullptr, keywordOut, nameOut);
}

const char* HuemasterPPDItem::getNextKeyword(char* keywordOut, char* nameOut) {
  return CopyChoice(mPopup ? mPopup->NextItem() : nullptr, keywordOut, nameOut);
}

int HuemasterPPDItem::itemCount() { return mPopup ? static_cast<int>(mPopup->ItemCount()) : 0; }

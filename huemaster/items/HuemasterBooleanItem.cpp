/*
 * Adapts an on/off PPD control to the item interface by forwarding each call to the control and
 * translating its boolean state to 0 or 1. The control is accepted once, in the constructor, and
 * an item left without one stays usable: its values read as 0, its texts as null, and setting it
 * does nothing.
 */
#include "HuemasterBooleanItem.h"

#include "HuemasterText.h"
#include "PPDXBooleanControl.h"

using huemastertext::CopyBounded;

HuemasterBooleanItem::HuemasterBooleanItem(PPDXControl* control) {
  // The type test must come before the cast, because static_cast itself checks nothing. A null or
  // differently typed control leaves mControl at its null default.
  if (control && control->Type() == kBooleanType) mControl = static_cast<PPDXBooleanControl*>(control);
}

HuemasterBooleanItem::~HuemasterBooleanItem() = default;

uint32_t HuemasterBooleanItem::getValue() { return mControl && mControl->IsTrue() ? 1 : 0; }

uint32_t HuemasterBooleanItem::getDefaultValue() { return mControl && mControl->DefaultState() ? 1 : 0; }

// The default is read once, so the state applied and the number returned cannot differ.
uint32_t HuemasterBooleanItem::setDefaultValue() {
  if (!mControl) return 0;
  bool on = mControl->DefaultState();
  mControl->SetValue(on);
  return on ? 1 : 0;
}

const char* HuemasterBooleanItem::getFeatureDisplayName() { return mControl ? mControl->UserName() : nullptr; }

const char* HuemasterBooleanItem::getFeatureKeyword() { return mControl ? mControl->Keyword() : nullptr; }

void HuemasterBooleanItem::setValue(unsigned long value) {
  if (mControl) mControl->SetValue(value != 0);
}

int HuemasterBooleanItem::getFeaturePostScript(unsigned char* buffer, int size) {
  return controlPostScript(mControl, buffer, size);
}

const char* HuemasterBooleanItem::getFirstItem() { return mControl ? mControl->FalseDisplayText() : nullptr; }

const char* HuemasterBooleanItem::getNextItem() { return mControl ? mControl->TrueDisplayText() : nullptr; }

PPDXControl* HuemasterBooleanItem::getPPDXControl() { return mControl; }

const char* HuemasterBooleanItem::getFirstKeyword(char* keywordOut, char* nameOut) {
  const char* keyword = mControl ? mControl->Keyword() : nullptr;
  if (keywordOut) CopyBounded(keywordOut, kHuemasterTextSize, keyword);
  return keyword;
}

const char* HuemasterBooleanItem::getNextKeyword(char* keywordOut, char* nameOut) { return nullptr; }

// Numbered from 0 so that the base class's getValueItemName can pass getValue() straight in: value
// 0 names the off text and 1 the on text.
const char* HuemasterBooleanItem::getNthItemName(int n) {
  if (!mControl) return nullptr;
  if (n == 0) return mControl->FalseDisplayText();
  if (n == 1) return mControl->TrueDisplayText();
  return nullptr;
}

int HuemasterBooleanItem::itemCount() { return 0; }

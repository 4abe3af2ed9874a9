/*
 * Collects the pane's own colour options from the colour group. The constructor runs initialize,
 * which walks the group's controls twice, lets isPaneOption drop the keywords handled elsewhere
 * and appends an item for each control that passes. The outcome becomes the list's validity, so a
 * group without such an option gives an invalid list.
 */
#include "HuemasterPaneItemList.h"

#include <initializer_list>
#include <new>

#include "HuemasterBooleanItem.h"
#include "HuemasterErrors.h"
#include "HuemasterKeywords.h"
#include "HuemasterPPDItem.h"
#include "PPDXControl.h"
#include "PPDXControls.h"
#include "PPDXTypes.h"

HuemasterPaneItemList::HuemasterPaneItemList(QDXPPD* ppd) : HuemasterPPDItemList(ppd, false, nullptr) {
  // Filled here because a virtual call made while the base constructor runs cannot reach this
  // override; the base is passed false for that reason.
  mValid = initialize();
}

HuemasterPaneItemList::~HuemasterPaneItemList() = default;

bool HuemasterPaneItemList::isPaneOption(const char* keyword) {
  if (!keyword || isBidiKeyword(keyword)) return false;
  if (ExpertColorKeywords::findHuemasterKeywordIdx(keyword) > 0) return false;
  return ExpertColorKeywords::getHuemasterKeywordIdx(keyword) != kColorModeRow;
}

bool HuemasterPaneItemList::initialize() {
  PPDXControls* controls = getPPDControlList();
  if (!controls) {
    // Replaces the more specific code that getPPDControlList has set.
    setHuemasterErr(kHuemasterNotSupportedErr);
    return false;
  }
  StDisplayOptions allElements(kDisplayAll);
  // Two walks: the popups first, then the on/off options.
  for (CNTL_TYPE wanted : {kPopupType, kBooleanType}) {
    CNTL_TYPE type = kNoControlType;
    for (PPDXControl* control = controls->First(type); control; control = controls->Next(type)) {
      if (type != wanted || !isPaneOption(control->Keyword())) continue;
      HuemasterItem* item = nullptr;
      if (wanted == kPopupType)
        item = new (std::nothrow) HuemasterPPDItem(control);
      else
        item = new (std::nothrow) HuemasterBooleanItem(control);
      if (!appendItem(item, -1)) {
        // Items appended before the failure stay in the list, which the constructor then marks
        // invalid.
        setHuemasterErr(kHuemasterMemoryErr);
        return false;
      }
    }
  }
  mHasItems = count() > 0;
  return mHasItems;
}

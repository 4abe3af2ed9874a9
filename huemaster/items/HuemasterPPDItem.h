// A colour item over a pick-one PPD option (a popup control).
#pragma once

#include "HuemasterItem.h"

class PPDXPopupControl;

class HuemasterPPDItem : public HuemasterItem {
 public:
  // Keeps the control only when it is a popup; otherwise the item has none.
  explicit HuemasterPPDItem(PPDXControl* control);
  ~HuemasterPPDItem() override;

  // The platform-string forms stay visible beside the overrides.
  using HuemasterItem::getFeatureDisplayName;
  using HuemasterItem::getFeatureKeyword;

  uint32_t getValue() override;
  uint32_t getDefaultValue() override;
  uint32_t setDefaultValue() override;
  const char* getFeatureDisplayName() override;
  const char* getFeatureKeyword() override;
  // An out-of-range position deselects every choice.
  void setValue(unsigned long value) override;
  int getFeaturePostScript(unsigned char* buffer, int size) override;
  const char* getFirstItem() override;
  const char* getNextItem() override;
  PPDXControl* getPPDXControl() override;
  const char* getFirstKeyword(char* keywordOut, char* nameOut) override;
  const char* getNextKeyword(char* keywordOut, char* nameOut) override;
  int itemCount() override;

  PPDXPopupControl* getPopupControl() const { return mPopup; }

 protected:
  PPDXPopupControl* mPopup = nullptr;  // the document's
};

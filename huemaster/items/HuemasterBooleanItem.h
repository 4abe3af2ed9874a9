// A colour item over an on/off PPD option. Its value is 0 (off) or 1 (on);
// its only keyword is the option's own, which is the value keyword while on.
#pragma once

#include "HuemasterItem.h"

class PPDXBooleanControl;

class HuemasterBooleanItem : public HuemasterItem {
 public:
  // Keeps the control only when it is an on/off control.
  explicit HuemasterBooleanItem(PPDXControl* control);
  ~HuemasterBooleanItem() override;

  // The platform-string forms stay visible beside the overrides.
  using HuemasterItem::getFeatureDisplayName;
  using HuemasterItem::getFeatureKeyword;

  uint32_t getValue() override;
  uint32_t getDefaultValue() override;
  uint32_t setDefaultValue() override;
  const char* getFeatureDisplayName() override;
  const char* getFeatureKeyword() override;
  // On for any non-zero value.
  void setValue(unsigned long value) override;
  int getFeaturePostScript(unsigned char* buffer, int size) override;
  // The off text, then the on text.
  const char* getFirstItem() override;
  const char* getNextItem() override;
  PPDXControl* getPPDXControl() override;
  const char* getFirstKeyword(char* keywordOut, char* nameOut) override;
  const char* getNextKeyword(char* keywordOut, char* nameOut) override;
  // From 0 here: 0 the off text, 1 the on text, null otherwise.
  const char* getNthItemName(int n) override;
  int itemCount() override;

  PPDXBooleanControl* getBooleanControl() const { return mControl; }

 private:
  PPDXBooleanControl* mControl = nullptr;  // the document's
};

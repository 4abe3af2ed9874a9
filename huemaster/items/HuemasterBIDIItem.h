// A colour item over a server-backed popup: the popup's keyword is an
// expert keyword followed by "Bidi", and the item answers to the expert
// keyword. Items of rows 1 to 4 write a snippet that sets the option on the
// server through its dynamic-option procedure.
#pragma once

#include <string>

#include "HuemasterPPDItem.h"

class HuemasterBIDIItem : public HuemasterPPDItem {
 public:
  explicit HuemasterBIDIItem(PPDXControl* control);
  ~HuemasterBIDIItem() override;

  // The platform-string forms stay visible beside the overrides.
  using HuemasterItem::getFeatureDisplayName;
  using HuemasterItem::getFeatureKeyword;

  // The popup's keyword without its "Bidi" suffix.
  const char* getFeatureKeyword() override;
  // Rows 1 to 4: the dynamic-option snippet; others: the popup's own code.
  int getFeaturePostScript(unsigned char* buffer, int size) override;

  // The popup's own keyword, with the suffix.
  const char* getBidiFeatureKeyword();
  bool isSpecialBidiKeyword();
  // The snippet in two passes; unlike the other codes, a buffer that is too
  // small also answers the negated length (and stays unfilled). 0 when the
  // item has no keyword or no current choice.
  int getBidiPostScript(unsigned char* buffer, int size);
  // The snippet's text; empty when there is none.
  std::string bidiSnippet();

 private:
  char* mKeyword = nullptr;  // owned
};

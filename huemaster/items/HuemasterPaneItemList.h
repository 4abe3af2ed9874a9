// The pane's colour items: every pick-one or on/off option of the colour
// group that is neither an expert colour option, nor the colour mode, nor
// server-backed; popups first, then on/off options, each in group order.
#pragma once

#include "HuemasterPPDItemList.h"

class HuemasterPaneItemList : public HuemasterPPDItemList {
 public:
  explicit HuemasterPaneItemList(QDXPPD* ppd);
  ~HuemasterPaneItemList() override;

  bool initialize() override;
  void verifyHuemasterKeywords(QDXPPD*, bool&, bool&) {}

  // Whether a control of the colour group is one of the pane's options.
  static bool isPaneOption(const char* keyword);
};

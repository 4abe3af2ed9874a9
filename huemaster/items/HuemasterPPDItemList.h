// The expert colour items built from the PPD's colour group ("VPHueMaster",
// else "VPColor"): one item per popup of an expert colour keyword. Base of
// the server-backed list and of the pane's list.
#pragma once

#include <cstdint>
#include <vector>

#include "HuemasterItemList.h"

class PPDXControls;
class PPDXPopupControl;
class ProgressHandler;
class QDXPPD;

class HuemasterPPDItemList : public HuemasterItemList {
 public:
  // With a document the keyword index is built and, with initializeNow, the
  // list too (its result is the list's validity).
  HuemasterPPDItemList(QDXPPD* ppd, bool initializeNow, ProgressHandler* handler);
  ~HuemasterPPDItemList() override;

  uint32_t getHuemasterErr() override { return mHuemasterErr; }
  // Every item to its default; true.
  bool setToDefaults() override;
  bool isValid() override { return mValid; }

  virtual bool initialize();
  // Keeps the document and empties the list.
  virtual void setPPD(QDXPPD* ppd);
  virtual bool rebuildFeatureList();
  // Deletes every item.
  virtual void resetFeatureList();
  // Forwarded to the handler; 0 without one, else its status (1001 once cancelled).
  virtual long initializeProgress();
  virtual long updateProgress(unsigned long code, const char* text);
  virtual long startProgress(unsigned long code, const char* text);
  virtual long endProgress(unsigned long code, const char* text);
  virtual long reportError(unsigned long error, unsigned long code, const char* text);
  virtual void setHuemasterErr(unsigned long code) { mHuemasterErr = static_cast<uint32_t>(code); }

  // The colour group's controls, or null with the error set (2, 16 or 6).
  PPDXControls* getPPDControlList();
  // The list's one feature cursor: first sets it to the first item.
  HuemasterItem* getFirstFeature();
  HuemasterItem* getNextFeature();
  QDXPPD* getPPD() const { return mPPD; }
  ProgressHandler* getProgressHandler() const { return mHandler; }
  bool hasItems() const { return mHasItems; }

 protected:
  // The colour group's controls, or null with the code that says why (2,
  // 16 or 6); unlike getPPDControlList it sets neither the error nor has-items.
  PPDXControls* findColourControls(uint32_t& err) const;
  // The popups of `controls` in order. The walk moves a cursor kept in the
  // document, which a fetch on a worker and a model built on the main thread
  // may share: walks are taken one at a time and handed out as a copy.
  static std::vector<PPDXPopupControl*> popupsOf(PPDXControls* controls);
  // Appends an item with its row; false when it could not be made.
  bool appendItem(HuemasterItem* item, int row);

  QDXPPD* mPPD = nullptr;  // not owned
  bool mHasItems = false;
  uint32_t mHuemasterErr = 0;
  ProgressHandler* mHandler = nullptr;  // not owned
  HuemasterItem* mFeatureCursor = nullptr;
};

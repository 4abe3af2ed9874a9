// The owning list of colour items, with the snapshot of their values that
// the Expert Color sheet takes when it opens and restores on Cancel.
#pragma once

#include <cstdint>

#include "HuemasterItem.h"
#include "PtrLinkList.h"

class HuemasterSettings;

class HuemasterItemList : public PtrLinkList {
 public:
  HuemasterItemList();
  // Deletes the snapshot; the base deletes the items.
  ~HuemasterItemList() override;

  void dumpEntireList(char* caption) override {}
  // First item, in list order, whose display name (keyword) equals the text byte for byte.
  virtual HuemasterItem* findByItemName(const char* name);
  virtual HuemasterItem* findByKeyword(const char* keyword);
  virtual bool featureIsAvailable(const char* keyword);
  virtual uint32_t getHuemasterErr() = 0;
  virtual bool setToDefaults() = 0;
  virtual bool isValid();
  // The keyword as the list's items answer to it (unchanged here).
  virtual const char* Keyword(const char* keyword);

  // Replaces the snapshot with one of the current values; false (and no
  // snapshot) when it could not be taken.
  bool saveSettings();
  // Puts back the snapshot's values; false without a snapshot.
  bool restoreSettings();
  HuemasterSettings* getSnapshot() const { return mSnapshot; }

  HuemasterItem* firstItem() const { return static_cast<HuemasterItem*>(first()); }

 protected:
  bool mValid = false;

 private:
  HuemasterSettings* mSnapshot = nullptr;
};

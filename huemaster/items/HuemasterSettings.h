// A snapshot of an item list's values, by value keyword per keyword row, so
// that a popup whose choices were rebuilt in another order gets back the
// same choice.
#pragma once

#include "HuemasterKeywords.h"

class HuemasterItem;
class HuemasterItemList;

class HuemasterSettings {
 public:
  // Takes the snapshot when a list is given.
  explicit HuemasterSettings(HuemasterItemList* list);
  ~HuemasterSettings();
  HuemasterSettings(const HuemasterSettings&) = delete;
  HuemasterSettings& operator=(const HuemasterSettings&) = delete;

  // False for a missing or invalid list, or when memory ran out.
  bool save(HuemasterItemList* list);
  // False when no snapshot was taken or no list is given.
  bool restore(HuemasterItemList* list);
  bool isValid() const { return mValid; }

  static constexpr int kEntryCount = kLastExpertRow + 1;
  struct Entry {
    HuemasterItem* item = nullptr;  // not owned
    char* keyword = nullptr;        // owned copy, null for no value keyword
  };
  const Entry* entry(int row) const { return mEntries && row >= 0 && row < kEntryCount ? &mEntries[row] : nullptr; }

 private:
  void freeEntries();

  Entry* mEntries = nullptr;
  bool mValid = false;
};

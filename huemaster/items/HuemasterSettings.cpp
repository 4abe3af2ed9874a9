#include "HuemasterSettings.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "HuemasterBooleanItem.h"
#include "HuemasterItemList.h"

HuemasterSettings::HuemasterSettings(HuemasterItemList* list) { mValid = list ? save(list) : false; }

HuemasterSettings::~HuemasterSettings() { freeEntries(); }

void HuemasterSettings::freeEntries() {
  if (!mEntries) return;
  for (int row = 0; row < kEntryCount; ++row) std::free(mEntries[row].keyword);
  delete[] mEntries;
  mEntries = nullptr;
}

bool HuemasterSettings::save(HuemasterItemList* list) {
  if (!list || !list->isValid()) return false;
  freeEntries();
  mEntries = new (std::nothrow) Entry[kEntryCount];
  if (!mEntries) return false;
  for (HuemasterItem* item = list->firstItem(); item; item = item->nextItem()) {
    int row = item->getIndex();
    if (row < 0 || row >= kEntryCount) continue;
    Entry& e = mEntries[row];
    std::free(e.keyword);
    e.keyword = nullptr;
    e.item = item;
    // A null value keyword is kept as such: an on/off option that was off.
    if (const char* keyword = item->getValueKeyword()) {
      e.keyword = strdup(keyword);
      if (!e.keyword) {
        freeEntries();
        return false;
      }
    }
  }
  mValid = true;
  return true;
}

bool HuemasterSettings::restore(HuemasterItemList* list) {
  if (!mValid || !mEntries || !list) return false;
  for (HuemasterItem* item = list->firstItem(); item; item = item->nextItem()) {
    int row = item->getIndex();
    if (row < 0 || row >= kEntryCount || mEntries[row].item != item) continue;
    // By keyword, so a rebuilt popup gets back the same choice. An on/off
    // option has no value keyword while off, so one that was off goes back to off.
    if (const char* keyword = mEntries[row].keyword)
      item->setValue(item->getValueByKeyword(keyword));
    else if (dynamic_cast<HuemasterBooleanItem*>(item))
      item->setValue(0);
  }
  return true;
}

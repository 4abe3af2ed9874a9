/*
 * Finds items by linear search and manages one snapshot of their values. saveSettings has to
 * succeed before restoreSettings can do anything, and a new save discards the earlier snapshot
 * first.
 */
#include "HuemasterItemList.h"

#include <cstring>
#include <new>

#include "HuemasterSettings.h"

HuemasterItemList::HuemasterItemList() = default;

HuemasterItemList::~HuemasterItemList() { delete mSnapshot; }

namespace {
// Null never equals anything, not even null, so an item without a name or keyword cannot match a
// null search text.
bool Same(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }
}  // namespace

HuemasterItem* HuemasterItemList::findByItemName(const char* name) {
  for (HuemasterItem* item = firstItem(); item; item = item->nextItem())
    if (Same(item->getFeatureDisplayName(), name)) return item;
  return nullptr;
}

HuemasterItem* HuemasterItemList::findByKeyword(const char* keyword) {
  for (HuemasterItem* item = firstItem(); item; item = item->nextItem())
    if (Same(item->getFeatureKeyword(), keyword)) return item;
  return nullptr;
}

bool HuemasterItemList::featureIsAvailable(const char* keyword) { return findByKeyword(keyword) != nullptr; }

bool HuemasterItemList::isValid() { return mValid; }

const char* HuemasterItemList::Keyword(const char* keyword) { return keyword; }

bool HuemasterItemList::saveSettings() {
  delete mSnapshot;
  mSnapshot = new (std::nothrow) HuemasterSettings(this);
  // A snapshot that was allocated but is not valid is discarded like a failed allocation, so a
  // non-null mSnapshot can be restored from.
  if (mSnapshot && mSnapshot->isValid()) return true;
  delete mSnapshot;
  mSnapshot = nullptr;
  return false;
}

bool HuemasterItemList::restoreSettings() { return mSnapshot && mSnapshot->restore(this); }

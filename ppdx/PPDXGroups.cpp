#include "PPDXGroups.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "PPDXElement.h"
#include "PPDXTags.h"
#include "Settings.h"

using namespace PPDXTags;

namespace {

// The probe of one marker: 0 found, -5751 missing, anything else a failure.
OSStatus Probe(Settings& settings, uint32_t tag, long id) {
  long size = 0;
  return settings.Get(tag, id, nullptr, size, false);
}

// Pages and groups each have a block of 1000 ids (3001 to 4000, 4001 to
// 5000) and share the element tags with the block after theirs: more would
// overwrite the first groups' or controls' items in the record.
constexpr uint32_t kMaxSavedElements = 1000;

// The count of all elements, then each element the list's walk yields under
// consecutive ids from `firstID`, up to the first that fails; the status of
// the last item written.
template <typename List>
OSStatus SaveElements(List& list, Settings& settings, uint32_t countTag, long countID, uint32_t count,
                      long firstID) {
  if (count > kMaxSavedElements) return paramErr;
  OSStatus status = PPDXAddFixed32(settings, countTag, countID, count);
  if (status != noErr) return status;
  long id = firstID;
  for (auto* element = list.First(); element; element = list.Next(), ++id) {
    status = element->Save(settings, id);
    if (status != noErr) break;
  }
  return status;
}

}  // namespace

// ---- PPDXGroups ---------------------------------------------------------------

PPDXGroups::PPDXGroups() : mCursor(mGroups.End()) {}

PPDXGroups::PPDXGroups(Settings& settings) : mCursor(mGroups.End()) {
  long count = PPDXReadCount(settings, kGroupCountTag, kGroupCountID, kFirstGroupID);
  if (count < 0) mLastError = paramErr;
  if (count < 1) return;
  long last = kFirstGroupID + count - 1;
  for (long id = kFirstGroupID; id <= last; ++id) {
    PPDXGroup* group = nullptr;
    OSStatus status = Probe(settings, kGroupMarkerTag, id);
    if (status == noErr) {
      group = new (std::nothrow) PPDXGroup(settings, id);
    } else if (status == kItemNotFound) {
      status = Probe(settings, kRollDownMarkerTag, id);
      if (status == noErr) {
        group = new (std::nothrow) PPDXRollDown(settings, id);
      } else if (status == kItemNotFound) {
        if (Probe(settings, kScrollPaneMarkerTag, id) == noErr)
          group = new (std::nothrow) PPDXScrollPane(settings, id);
      }
    }
    if (group) Add(group);
  }
}

PPDXGroups::~PPDXGroups() = default;

void PPDXGroups::Add(PPDXGroup* group) {
  mGroups.PushBack(group);
  if (!group) return;
  ++mTotal;
  bool orphan = group->IsOrphan();
  bool invisible = !group->IsVisible();
  if (orphan) ++mOrphans;
  if (invisible) ++mInvisible;
  if (orphan && invisible) ++mBoth;
}

long PPDXGroups::Count() const {
  return PPDXCountForMode(PPDXDisplayOptions::Get(), mTotal, mOrphans, mInvisible, mBoth);
}

PPDXGroup* PPDXGroups::Advance() {
  _DISPLAY_OPTIONS_ mode = PPDXDisplayOptions::Get();
  for (; mCursor != mGroups.End(); ++mCursor) {
    PPDXGroup* group = (PPDXGroup*)*mCursor;
    if (group && group->OkayToDisplay(mode)) return group;
  }
  return nullptr;
}

PPDXGroup* PPDXGroups::First() {
  if (mGroups.Empty()) return nullptr;
  mCursor = mGroups.Begin();
  return Advance();
}

PPDXGroup* PPDXGroups::Next() {
  if (mGroups.Empty() || mCursor == mGroups.End()) return nullptr;
  ++mCursor;
  return Advance();
}

PPDXGroup* PPDXGroups::Find(const char* keyword, const bool& exact) {
  for (PointerListItr it = mGroups.Begin(); it != mGroups.End(); ++it) {
    PPDXGroup* group = (PPDXGroup*)*it;
    if (group && PPDXKeywordMatches(group->Keyword(), keyword, exact)) return group;
  }
  return nullptr;
}

OSStatus PPDXGroups::Save(Settings& settings) {
  // Every group is saved whatever mode the caller is in: the count below is
  // the total, and a filtered walk would leave groups out of the record.
  StDisplayOptions all(kDisplayAll);
  return SaveElements(*this, settings, kGroupCountTag, kGroupCountID, uint32_t(mGroups.Size()), kFirstGroupID);
}

// ---- PPDXProperties ---------------------------------------------------------

PPDXProperties::PPDXProperties() : mCursor(mPages.End()) {}

PPDXProperties::PPDXProperties(Settings& settings) : mCursor(mPages.End()) {
  long count = PPDXReadCount(settings, kPageCountTag, kPageCountID, kFirstPageID);
  if (count < 0) mLastError = paramErr;
  if (count < 1) return;
  long last = kFirstPageID + count - 1;
  for (long id = kFirstPageID; id <= last; ++id) {
    if (PPDXProperty* page = new (std::nothrow) PPDXProperty(settings, id)) Add(page);
  }
}

PPDXProperties::~PPDXProperties() = default;

void PPDXProperties::Add(PPDXProperty* page) { mPages.PushBack(page); }

PPDXProperty* PPDXProperties::Advance() {
  for (; mCursor != mPages.End(); ++mCursor)
    if (PPDXProperty* page = (PPDXProperty*)*mCursor) return page;
  return nullptr;
}

PPDXProperty* PPDXProperties::First() {
  if (mPages.Empty()) return nullptr;
  mCursor = mPages.Begin();
  return Advance();
}

PPDXProperty* PPDXProperties::Next() {
  if (mPages.Empty() || mCursor == mPages.End()) return nullptr;
  ++mCursor;
  return Advance();
}

PPDXProperty* PPDXProperties::Find(const char* keyword, const bool& exact) {
  if (!keyword) return nullptr;
  for (PPDXProperty* page = First(); page; page = Next())
    if (PPDXKeywordMatches(page->Keyword(), keyword, exact)) return page;
  return nullptr;
}

OSStatus PPDXProperties::Save(Settings& settings) {
  return SaveElements(*this, settings, kPageCountTag, kPageCountID, uint32_t(mPages.Size()), kFirstPageID);
}

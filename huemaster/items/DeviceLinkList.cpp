/*
 * Looks up a device link's name by walking a linked list; each item releases its name when
 * destroyed, so a name found is good only while its item lives.
 */
#include "DeviceLinkList.h"

DeviceLinkItem::DeviceLinkItem(int first, int second, int type, CFStringRef name)
    : mType(type), mFirst(first), mSecond(second), mName(name) {}

DeviceLinkItem::~DeviceLinkItem() {
  if (mName) CFRelease(mName);
}

DeviceLinkList::DeviceLinkList() = default;
DeviceLinkList::~DeviceLinkList() = default;

CFStringRef DeviceLinkList::getDeviceLink(int first, int second, int type) const {
  for (LinkElement_Dual* e = this->first(); e; e = e->next()) {
    // The cast is unchecked, so the list may hold nothing but DeviceLinkItem elements.
    auto* link = static_cast<DeviceLinkItem*>(e);
    // The positions are an ordered pair: a link stored as (2, 5) does not answer a search for (5,
    // 2).
    if (link->getType() == type && link->getFirst() == first && link->getSecond() == second) return link->getName();
  }
  return nullptr;
}

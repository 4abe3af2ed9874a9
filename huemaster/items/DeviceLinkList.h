// The device-link profiles the server holds between pairs of colour-setting
// choices, by their choice positions.
#pragma once

#include "CFString.h"
#include "PtrLinkList.h"

enum DeviceLinkType : int {
  kRGBDeviceLink = 1,   // RGB source to output profile
  kCMYKDeviceLink = 2,  // CMYK simulation to output profile
};

class DeviceLinkItem : public LinkElement_Dual {
 public:
  // Takes over the name.
  DeviceLinkItem(int first, int second, int type, CFStringRef name);
  ~DeviceLinkItem() override;

  int getType() const { return mType; }
  int getFirst() const { return mFirst; }
  int getSecond() const { return mSecond; }
  CFStringRef getName() const { return mName; }

 private:
  int mType;
  int mFirst;   // 1-based position in the source or simulation popup
  int mSecond;  // 1-based position in the output-profile popup
  CFStringRef mName;
};

class DeviceLinkList : public PtrLinkList {
 public:
  DeviceLinkList();
  ~DeviceLinkList() override;
  void dumpEntireList(char* caption) override {}

  // The name of the first link, in list order, of that type and those
  // positions (owned by the list), or null.
  CFStringRef getDeviceLink(int first, int second, int type) const;
};

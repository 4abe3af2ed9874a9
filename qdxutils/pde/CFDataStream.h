// A byte stream over a growable data object: carries the flattened settings
// record into and out of the print-settings ticket.
#pragma once

#include "CoreFoundation.h"
#include "Settings.h"

class CFDataStream : public DataStream {
 public:
  // Empty and growable; valid when the data object could be made.
  CFDataStream();
  // Reads from a copy of `data`; null or empty data give a stream that is not valid.
  explicit CFDataStream(CFDataRef data);
  ~CFDataStream() override;
  CFDataStream(const CFDataStream&) = delete;
  CFDataStream& operator=(const CFDataStream&) = delete;

  CFDataRef getCFData() const { return mData; }  // not retained
  bool out(void* bytes, unsigned long count) override;
  // All `count` bytes or none.
  bool in(void* buffer, unsigned long count, unsigned long* actual, short* error) override;

 private:
  CFMutableDataRef mData = nullptr;
};

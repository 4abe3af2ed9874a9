// The settings record: a keyed collection of byte items in which the option
// model saves its state, and the byte streams it is saved to and read from.
#pragma once

#include <CoreFoundation.h>

#include "Collections.h"
#include "MacTypes.h"

class CString;

// An abstract byte stream. Subclasses append with `out` and read from the
// read position with `in`.
class DataStream {
 public:
  DataStream() : mDataSize(0), mPosition(0), mValid(false), mLastError(0) {}
  virtual ~DataStream() {}

  virtual bool out(void* data, unsigned long size) = 0;
  virtual bool in(void* buffer, unsigned long size, unsigned long* count, short* error) = 0;
  virtual bool dataExists() { return mDataSize != 0; }
  virtual bool valid() { return mValid; }
  virtual unsigned long dataSize() { return mDataSize; }

  short lastError() const { return mLastError; }

 protected:
  uint32_t mDataSize;
  uint32_t mPosition;
  bool mValid;
  int16_t mLastError;
};

class Settings {
 public:
  // Statuses of the record's own.
  static constexpr OSStatus kBadStream = 201;
  static constexpr OSStatus kNoCollection = 1000;  // also: a size the byte-order fix cannot handle
  static constexpr OSStatus kEmpty = 1001;
  static constexpr OSStatus kPastLastItem = 1002;

  // The page-count item tells a record written in the other byte order.
  static constexpr uint32_t kProbeTag = 3000;
  static constexpr int32_t kProbeID = 3002;

  Settings();
  // Takes over the collection (and disposes it).
  Settings(OpaqueCollection*& collection);
  Settings(const Settings& other);
  // Filled from a flattened block; the handle stays the caller's.
  Settings(char** flattened);
  virtual ~Settings();

  Settings& operator=(const Settings& other);

  OSStatus Add(const unsigned long& tag, const long& id, void* data, long size);
  // `size` in: room in `data`; out: the item's size. With `data` null only the
  // size is answered. `fix` applies the byte-order rule to 2-, 4- and 70-byte items.
  OSStatus Get(const unsigned long& tag, const long& id, void* data, long& size, bool fix = false);
  OSStatus Set(const unsigned long& tag, const long& id, void* data, long size);
  OSStatus Remove(const unsigned long& tag, const long& id);
  OSStatus SetAttribute(const unsigned long& tag, const long& id, const long& mask, const bool& set);
  OSStatus Lock(const unsigned long& tag, const long& id);
  OSStatus Unlock(const unsigned long& tag, const long& id);

  long Count();
  bool Empty();
  OSStatus First(unsigned long& tag, long& id, long& size, long& attributes);
  OSStatus Next(unsigned long& tag, long& id, long& size, long& attributes);

  OSStatus Save(DataStream* stream);
  // `size` 0: as much as the stream holds.
  OSStatus Read(DataStream* stream, unsigned long size);
  // A new handle (the caller disposes it) with the flattened record.
  OSStatus GetSettingsHandle(char*** out);

  bool Valid() const { return mValid; }
  OSStatus LastError() const { return mLastError; }

 private:
  OSStatus Indexed(long index, unsigned long& tag, long& id, long& size, long& attributes);
  bool OtherByteOrder();
  // The record changed: the byte order is probed afresh at the next fixed Get.
  void Changed() { mByteOrder = kUnprobed; }

  enum ByteOrder : int8_t { kUnprobed, kSameOrder, kOtherOrder };

  OSStatus mLastError;
  bool mValid;
  // The probe's answer, kept while the record is unchanged: a rebuild reads
  // thousands of fixed-size items.
  ByteOrder mByteOrder;
  Collection mCollection;
  int32_t mIndex;
};

// Text items: UTF-16 with a byte-order mark. The caller deletes[] the bytes.
unsigned char* CFStringToExternal(CFStringRef string, long* size);
// The caller releases the string.
CFStringRef ExtenalToCFString(unsigned char* bytes, long size);
// The item's bytes as a NUL-terminated string (the caller deletes it); null
// when the item is missing or empty.
CString* GetSettingsString(Settings& settings, const unsigned long& tag, const long& id);
CFStringRef GetSettingsCFString(Settings& settings, const unsigned long& tag, const long& id);

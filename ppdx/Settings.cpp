/*
 * Keeps items found by a 32-bit tag and id in a Collection Manager collection, and flattens the
 * whole of it to a block or builds it back from one. Keyed calls narrow the key through Key, pass
 * it to the collection and leave the outcome in mLastError. Get can also swap the bytes of numbers
 * when a probe item shows that the record was written in the other byte order. First and Next
 * share the cursor mIndex. The free functions at the end read texts through Get, and the document
 * rebuild takes its dialect texts from there.
 */
#include "Settings.h"

#include <climits>
#include <cstring>
#include <new>

#include "CString.h"
#include "MacMemory.h"

namespace {

// Keys travel as 32-bit values; a wider one would alias another key.
bool Key(unsigned long tag, long id, CollectionTag& t, SInt32& i) {
  // Where long has 64 bits, a tag of 0x100000001 would be cut to 1 and reach another item. On
  // refusal t and i stay unset, so callers return before using them.
  if (tag > 0xFFFFFFFFul || id < INT32_MIN || id > INT32_MAX) return false;
  t = CollectionTag(tag);
  i = SInt32(id);
  return true;
}

// Heap first, then temporary memory.
Handle NewBlock(Size size, bool& temporary) {
  // The flag must travel with the handle to DisposeBlock, which picks the matching release call by
  // it. A null result means that both pools failed.
  temporary = false;
  Handle h = NewHandle(size);
  if (h) return h;
  temporary = true;
  OSErr err = noErr;
  return TempNewHandle(size, &err);
}

void DisposeBlock(Handle h, bool temporary) {
  if (!h) return;
  if (temporary)
    TempDisposeHandle(h, nullptr);
  else
    DisposeHandle(h);
}

// Swaps the outer bytes and works inwards, so 00 00 00 05 becomes 05 00 00 00.
void Reverse(unsigned char* p, size_t n) {
  for (size_t i = 0; i < n / 2; ++i) {
    unsigned char c = p[i];
    p[i] = p[n - 1 - i];
    p[n - 1 - i] = c;
  }
}

}  // namespace

Settings::Settings() : mLastError(0), mValid(false), mByteOrder(kUnprobed), mCollection(NewCollection()), mIndex(0) {
  mValid = mCollection != nullptr;
  if (!mValid) mLastError = memFullErr;
}

// The record takes the collection over: the destructor disposes of it, so the caller must not. A
// null collection gives an invalid record whose keyed calls answer kNoCollection.
Settings::Settings(OpaqueCollection*& collection)
    : mLastError(0), mValid(collection != nullptr), mByteOrder(kUnprobed), mCollection(collection), mIndex(0) {}

// The copy gets a collection of its own, starts its walk at the beginning and probes the byte
// order afresh.
Settings::Settings(const Settings& other)
    : mLastError(other.mLastError), mValid(false), mByteOrder(kUnprobed), mCollection(nullptr), mIndex(0) {
  if (other.mCollection) mCollection = CopyCollection(other.mCollection, nullptr);
  mValid = mCollection != nullptr;
}

Settings::Settings(char** flattened)
    : mLastError(0), mValid(false), mByteOrder(kUnprobed), mCollection(nullptr), mIndex(0) {
  if (!flattened) {
    mLastError = paramErr;
    return;
  }
  mCollection = NewCollection();
  if (!mCollection) {
    mLastError = memFullErr;
    return;
  }
  // If this fails, mCollection still exists while mValid is false. The other methods test
  // mCollection, not mValid, so a caller has to look at the validity itself.
  mLastError = UnflattenCollectionFromHdl(mCollection, flattened);
  mValid = mLastError == noErr;
}

Settings::~Settings() {
  if (mCollection) DisposeCollection(mCollection);
}

Settings& Settings::operator=(const Settings& other) {
  if (this == &other) return *this;
  Changed();
  mLastError = other.mLastError;
  mIndex = 0;
  if (!other.mCollection) {
    // Nothing to copy: this record holds nothing either.
    if (mCollection) EmptyCollection(mCollection);
    mValid = other.mValid && mCollection != nullptr;
    return *this;
  }
  // Copies into the existing collection when there is one; with a null target a new one is made,
  // which is then adopted.
  Collection copy = CopyCollection(other.mCollection, mCollection);
  if (!mCollection) mCollection = copy;
  mValid = copy != nullptr;
  if (!copy) mLastError = memFullErr;
  return *this;
}

// Adds the item, or replaces one already held under the same key, whereas Set works on existing
// items alone.
OSStatus Settings::Add(const unsigned long& tag, const long& id, void* data, long size) {
  if (!mCollection) return mLastError = kNoCollection;
  CollectionTag t;
  SInt32 i;
  if (!Key(tag, id, t, i) || size < 0 || size > INT32_MAX) return mLastError = paramErr;
  Changed();
  return mLastError = AddCollectionItem(mCollection, t, i, SInt32(size), data);
}

// Decides once and caches the answer in mByteOrder. A probe value of 3 in the other order reads as
// 0x03000000, or 50331648, which is above 10000 and so means swapped. A missing probe item, or one
// not 4 bytes long, counts as the same order. The collection is asked directly, so mLastError
// keeps the result of the Get that is under way.
bool Settings::OtherByteOrder() {
  if (mByteOrder == kUnprobed) {
    mByteOrder = kSameOrder;
    SInt32 size = 0;
    if (GetCollectionItemInfo(mCollection, kProbeTag, kProbeID, nullptr, &size, nullptr) == noErr && size == 4) {
      int32_t pages = 0;
      SInt32 room = 4;
      if (GetCollectionItem(mCollection, kProbeTag, kProbeID, &room, &pages) == noErr && pages > 10000)
        mByteOrder = kOtherOrder;
    }
  }
  return mByteOrder == kOtherOrder;
}

// With null data this is a size query. Otherwise size gives the room on entry and the item's full
// size on return, which may exceed the room; ItemBytes relies on that to notice a cut-off item.
// With fix set, the bytes are put into this machine's order.
OSStatus Settings::Get(const unsigned long& tag, const long& id, void* data, long& size, bool fix) {
  if (!mCollection) return mLastError = kNoCollection;
  CollectionTag t;
  SInt32 i;
  if (!Key(tag, id, t, i)) return mLastError = paramErr;
  SInt32 itemSize = 0;
  if (!data) {
    mLastError = GetCollectionItem(mCollection, t, i, &itemSize, nullptr);
    size = mLastError == noErr ? itemSize : 0;
    return mLastError;
  }
  SInt32 room = size < 0 ? 0 : size > INT32_MAX ? INT32_MAX : SInt32(size);
  itemSize = room;
  mLastError = GetCollectionItem(mCollection, t, i, &itemSize, data);
  if (mLastError != noErr) {
    size = 0;
    return mLastError;
  }
  size = itemSize;
  if (!fix) return mLastError;

  // Swapping needs a known layout and the complete item, so other sizes and items cut off by the
  // room are refused, although their bytes have already been copied to data.
  if ((itemSize != 2 && itemSize != 4 && itemSize != 70) || room < itemSize) return mLastError = kNoCollection;
  if (OtherByteOrder()) {
    unsigned char* p = static_cast<unsigned char*>(data);
    // In a 70-byte item the first 2 bytes and the next 4 are swapped as separate numbers; the
    // remaining 64 stay as stored.
    if (itemSize == 70) {
      Reverse(p, 2);
      Reverse(p + 2, 4);
    } else {
      Reverse(p, size_t(itemSize));
    }
  }
  return mLastError = noErr;
}

OSStatus Settings::Set(const unsigned long& tag, const long& id, void* data, long size) {
  if (!mCollection) return mLastError = kNoCollection;
  CollectionTag t;
  SInt32 i;
  if (!Key(tag, id, t, i) || size < 0 || size > INT32_MAX) return mLastError = paramErr;
  Changed();
  SInt32 index = 0;
  // Replacement goes by index, so the key is looked up first. A missing key ends here with the
  // lookup's error and nothing is added.
  mLastError = GetCollectionItemInfo(mCollection, t, i, &index, nullptr, nullptr);
  if (mLastError == noErr) mLastError = ReplaceIndexedCollectionItem(mCollection, index, SInt32(size), data);
  return mLastError;
}

OSStatus Settings::Remove(const unsigned long& tag, const long& id) {
  if (!mCollection) return mLastError = kNoCollection;
  CollectionTag t;
  SInt32 i;
  if (!Key(tag, id, t, i)) return mLastError = paramErr;
  Changed();
  return mLastError = RemoveCollectionItem(mCollection, t, i);
}

OSStatus Settings::SetAttribute(const unsigned long& tag, const long& id, const long& mask, const bool& set) {
  if (!mCollection) return mLastError = kNoCollection;
  CollectionTag t;
  SInt32 i;
  if (!Key(tag, id, t, i)) return mLastError = paramErr;
  // Going through uint32_t keeps the low 32 bits of the mask, including a set top bit. The same
  // bits serve as selection and as new value, so attributes outside the mask are left alone.
  SInt32 bits = SInt32(uint32_t(mask));
  return mLastError = SetCollectionItemInfo(mCollection, t, i, bits, set ? bits : 0);
}

OSStatus Settings::Lock(const unsigned long& tag, const long& id) {
  return SetAttribute(tag, id, long(kCollectionLockMask), true);
}

OSStatus Settings::Unlock(const unsigned long& tag, const long& id) {
  return SetAttribute(tag, id, long(kCollectionLockMask), false);
}

long Settings::Count() { return mCollection ? CountCollectionItems(mCollection) : 0; }

bool Settings::Empty() { return Count() == 0; }

// Indexes start at 1. The outputs are written on success alone, so First and Next clear them
// beforehand; they have also checked that there is a collection.
OSStatus Settings::Indexed(long index, unsigned long& tag, long& id, long& size, long& attributes) {
  CollectionTag t = 0;
  SInt32 i = 0, s = 0, a = 0;
  mLastError = GetIndexedCollectionItemInfo(mCollection, SInt32(index), &t, &i, &s, &a);
  if (mLastError == noErr) {
    tag = t;
    id = i;
    size = s;
    attributes = a;
  }
  return mLastError;
}

OSStatus Settings::First(unsigned long& tag, long& id, long& size, long& attributes) {
  tag = 0;
  id = size = attributes = 0;
  if (!mCollection) return mLastError = kNoCollection;
  if (CountCollectionItems(mCollection) == 0) return mLastError = kEmpty;
  mIndex = 1;
  return Indexed(mIndex, tag, id, size, attributes);
}

OSStatus Settings::Next(unsigned long& tag, long& id, long& size, long& attributes) {
  tag = 0;
  id = size = attributes = 0;
  if (!mCollection) return mLastError = kNoCollection;
  SInt32 count = CountCollectionItems(mCollection);
  if (count == 0) return mLastError = kEmpty;
  // At the end the cursor stays on the last item, so further calls keep answering kPastLastItem.
  // With 3 items, mIndex 3 stops here. A cursor of 0 leads to item 1, so a walk may also begin
  // with Next.
  if (mIndex >= count) {
    mIndex = count;
    return mLastError = kPastLastItem;
  }
  ++mIndex;
  return Indexed(mIndex, tag, id, size, attributes);
}

OSStatus Settings::Save(DataStream* stream) {
  mLastError = noErr;
  if (!stream || !stream->valid()) return mLastError = kBadStream;
  if (!mCollection) return mLastError = kNoCollection;
  bool temporary = false;
  // Starts empty because flattening grows the handle to the size it needs.
  Handle h = NewBlock(0, temporary);
  if (!h) return mLastError = memFullErr;
  mLastError = FlattenCollectionToHdl(mCollection, h);
  if (mLastError == noErr) {
    // A stream that took only part of the block, or none, must not pass for
    // a saved record.
    if (!stream->out(*h, static_cast<unsigned long>(GetHandleSize(h))))
      mLastError = stream->lastError() != 0 ? stream->lastError() : ioErr;
  }
  DisposeBlock(h, temporary);
  return mLastError;
}

OSStatus Settings::Read(DataStream* stream, unsigned long size) {
  mLastError = noErr;
  if (!stream || !stream->valid()) return mLastError = kBadStream;
  if (!mCollection) return mLastError = kNoCollection;
  // A size of 0 asks for everything the stream holds; if that is 0 too, the record stays as it was
  // and the call succeeds. A request for 500 bytes from a stream holding 200 becomes 200. When the
  // stream reports 0, a nonzero request stands.
  const unsigned long held = stream->dataSize();
  if (size == 0) size = held;
  if (size == 0) return mLastError;
  // Never more than the stream holds, whatever the caller asked for.
  if (held != 0 && size > held) size = held;
  // Checked before the cast to the signed Size below, which a larger value could turn negative.
  if (size > static_cast<unsigned long>(kMaxHandleSize)) return mLastError = memFullErr;
  bool temporary = false;
  Handle h = NewBlock(Size(size), temporary);
  if (!h) return mLastError = memFullErr;
  unsigned long count = 0;
  short error = 0;
  if (stream->in(*h, size, &count, &error)) {
    // Only the bytes the stream really gave are unflattened.
    if (count < size) SetHandleSize(h, Size(count));
    Changed();
    mLastError = UnflattenCollectionFromHdl(mCollection, h);
  } else {
    mLastError = error != 0 ? error : kBadStream;
  }
  DisposeBlock(h, temporary);
  return mLastError;
}

// On success the caller owns the handle. It comes from NewHandle rather than NewBlock, since the
// caller gets no flag saying which release call would fit.
OSStatus Settings::GetSettingsHandle(char*** out) {
  if (!out) return mLastError = paramErr;
  *out = nullptr;
  if (!mCollection) return mLastError = kNoCollection;
  Handle h = NewHandle(0);
  if (!h) return mLastError = memFullErr;
  mLastError = FlattenCollectionToHdl(mCollection, h);
  if (mLastError != noErr) {
    DisposeHandle(h);
    return mLastError;
  }
  *out = h;
  return mLastError;
}

// The caller frees the result with delete[]. At least one byte is allocated, so a text without
// bytes still gives a non-null block with size 0, distinct from failure.
unsigned char* CFStringToExternal(CFStringRef string, long* size) {
  if (size) *size = 0;
  if (!string) return nullptr;
  CFDataRef data = CFStringCreateExternalRepresentation(nullptr, string, kCFStringEncodingUnicode, '?');
  if (!data) return nullptr;
  CFIndex n = CFDataGetLength(data);
  unsigned char* bytes = new (std::nothrow) unsigned char[n > 0 ? size_t(n) : 1];
  if (bytes) {
    if (n > 0) memcpy(bytes, CFDataGetBytePtr(data), size_t(n));
    if (size) *size = long(n);
  }
  CFRelease(data);
  return bytes;
}

// The caller releases the string. Passing true lets the bytes begin with a byte order mark, as an
// external representation may.
CFStringRef ExtenalToCFString(unsigned char* bytes, long size) {
  if (!bytes || size < 0) return nullptr;
  // The same decoding as from a data object, without copying the bytes into one.
  return CFStringCreateWithBytes(nullptr, bytes, CFIndex(size), kCFStringEncodingUnicode, true);
}

namespace {

// Most text items are short: they are read into the caller's room in one
// lookup, and only a longer one is read again into a block of its size.
constexpr long kShortItem = 256;

// The item's bytes, in `room` when they fit there (with `extra` to spare) or
// else in a new block (`owned`, the caller deletes[] it); null when the item
// is missing, empty or unreadable.
unsigned char* ItemBytes(Settings& settings, const unsigned long& tag, const long& id, long& size, size_t extra,
                         unsigned char* room, unsigned char*& owned) {
  owned = nullptr;
  // Keeps extra bytes free behind the item. With extra 1 the room offered is 255: an item of 255
  // bytes is returned in place, while one of 300 reports its full size and is read again into a
  // block of 301.
  size = kShortItem - long(extra);
  if (settings.Get(tag, id, room, size, false) != noErr || size <= 0) return nullptr;
  if (size + long(extra) <= kShortItem) return room;
  unsigned char* bytes = new (std::nothrow) unsigned char[size_t(size) + extra];
  if (!bytes) return nullptr;
  long got = size;
  // The second read must report the same size, or the block would not hold exactly the item.
  if (settings.Get(tag, id, bytes, got, false) != noErr || got != size) {
    delete[] bytes;
    return nullptr;
  }
  return owned = bytes;
}

}  // namespace

// Null stands for an empty item as well as a missing one; ReadDialectText tells them apart with a
// size query of its own. The spare byte asked for holds the closing zero, and a zero inside the
// item ends the text early.
CString* GetSettingsString(Settings& settings, const unsigned long& tag, const long& id) {
  long size = 0;
  unsigned char room[kShortItem];
  unsigned char* owned = nullptr;
  unsigned char* bytes = ItemBytes(settings, tag, id, size, 1, room, owned);
  if (!bytes) return nullptr;
  bytes[size] = 0;
  CString* s = new CString(reinterpret_cast<const char*>(bytes));
  delete[] owned;
  return s;
}

// No closing zero is needed here, so an item of exactly 256 bytes still fits the local room. The
// caller releases the result.
CFStringRef GetSettingsCFString(Settings& settings, const unsigned long& tag, const long& id) {
  long size = 0;
  unsigned char room[kShortItem];
  unsigned char* owned = nullptr;
  unsigned char* bytes = ItemBytes(settings, tag, id, size, 0, room, owned);
  if (!bytes) return nullptr;
  CFStringRef s = ExtenalToCFString(bytes, size);
  delete[] owned;
  return s;
}

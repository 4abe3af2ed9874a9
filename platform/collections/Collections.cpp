#include "Collections.h"

#include <cstring>
#include <cstdint>
#include <new>
#include <unordered_map>
#include <vector>

#include "MacMemory.h"
#include "PlatformFaults.h"

// Items live in insertion order; a hash index from key to position makes
// lookups constant time, so adding or unflattening n items costs O(n).
struct OpaqueCollection {
  struct Item {
    CollectionTag tag;
    SInt32 id;
    UInt32 attributes;
    std::vector<UInt8> data;
  };

  static uint64_t KeyOf(CollectionTag tag, SInt32 id) { return (uint64_t(tag) << 32) | UInt32(id); }

  const std::vector<Item>& Items() const { return items; }
  size_t Count() const { return items.size(); }

  Item* Find(CollectionTag tag, SInt32 id, SInt32* index = nullptr) {
    auto it = positions.find(KeyOf(tag, id));
    if (it == positions.end()) return nullptr;
    if (index) *index = SInt32(it->second + 1);
    return &items[it->second];
  }
  Item* At(SInt32 index) { return index >= 1 && size_t(index) <= items.size() ? &items[size_t(index) - 1] : nullptr; }

  // Replaces the data of an existing key (keeping its place and attributes)
  // or appends a new item.
  void Put(CollectionTag tag, SInt32 id, std::vector<UInt8>&& data) {
    if (Item* item = Find(tag, id)) {
      item->data = std::move(data);
      return;
    }
    Append({tag, id, 0, std::move(data)});
  }
  // Replaces a whole existing item (attributes too) or appends it.
  void PutWhole(Item&& item) {
    if (Item* old = Find(item.tag, item.id))
      *old = std::move(item);
    else
      Append(std::move(item));
  }
  void EraseAt(size_t pos) {
    positions.erase(KeyOf(items[pos].tag, items[pos].id));
    items.erase(items.begin() + std::ptrdiff_t(pos));
    // Later items moved down one place.
    for (size_t i = pos; i < items.size(); ++i) positions[KeyOf(items[i].tag, items[i].id)] = i;
  }
  void Clear() {
    items.clear();
    positions.clear();
  }
  void Reserve(size_t more) {
    items.reserve(items.size() + more);
    positions.reserve(items.size() + more);
  }

 private:
  void Append(Item&& item) {
    positions.emplace(KeyOf(item.tag, item.id), items.size());
    items.push_back(std::move(item));
  }

  std::vector<Item> items;
  std::unordered_map<uint64_t, size_t> positions;
};

namespace {

constexpr UInt32 kMagic = FourCC("QCOL");
constexpr UInt32 kVersion = 1;
constexpr size_t kHeaderBytes = 12;
constexpr size_t kItemHeaderBytes = 16;

UInt8* PutBE(UInt8* out, UInt32 v) {
  out[0] = UInt8(v >> 24);
  out[1] = UInt8(v >> 16);
  out[2] = UInt8(v >> 8);
  out[3] = UInt8(v);
  return out + 4;
}

UInt32 GetBE(const UInt8* p) { return (UInt32(p[0]) << 24) | (UInt32(p[1]) << 16) | (UInt32(p[2]) << 8) | p[3]; }

bool BadData(SInt32 size, const void* data) { return size < 0 || (size > 0 && !data); }

}  // namespace

Collection NewCollection() {
  if (PlatformFaults::ShouldFail("NewCollection")) return nullptr;
  return new (std::nothrow) OpaqueCollection;
}

void DisposeCollection(Collection c) { delete c; }

Collection CopyCollection(Collection src, Collection dst) {
  if (!src || PlatformFaults::ShouldFail("CopyCollection")) return nullptr;
  if (src == dst) return dst;
  if (!dst) {
    dst = new (std::nothrow) OpaqueCollection;
    if (!dst) return nullptr;
  }
  *dst = *src;
  return dst;
}

OSErr AddCollectionItem(Collection c, CollectionTag tag, SInt32 id, SInt32 itemSize, const void* itemData) {
  if (!c || BadData(itemSize, itemData)) return paramErr;
  if (PlatformFaults::ShouldFail("AddCollectionItem")) return memFullErr;
  const UInt8* bytes = static_cast<const UInt8*>(itemData);
  c->Put(tag, id, std::vector<UInt8>(bytes, bytes + itemSize));
  return noErr;
}

OSErr GetCollectionItem(Collection c, CollectionTag tag, SInt32 id, SInt32* itemSize, void* itemData) {
  if (!c) return paramErr;
  OpaqueCollection::Item* item = c->Find(tag, id);
  if (!item) return collectionItemNotFoundErr;
  SInt32 size = SInt32(item->data.size());
  if (itemData) {
    SInt32 room = itemSize ? *itemSize : size;
    if (room < 0) room = 0;
    SInt32 n = room < size ? room : size;
    if (n) memcpy(itemData, item->data.data(), size_t(n));
  }
  if (itemSize) *itemSize = size;
  return noErr;
}

OSErr GetCollectionItemInfo(Collection c, CollectionTag tag, SInt32 id, SInt32* index, SInt32* itemSize,
                            SInt32* attributes) {
  if (!c) return paramErr;
  SInt32 at = 0;
  OpaqueCollection::Item* item = c->Find(tag, id, &at);
  if (!item) return collectionItemNotFoundErr;
  if (index) *index = at;
  if (itemSize) *itemSize = SInt32(item->data.size());
  if (attributes) *attributes = SInt32(item->attributes);
  return noErr;
}

OSErr GetIndexedCollectionItemInfo(Collection c, SInt32 index, CollectionTag* tag, SInt32* id, SInt32* itemSize,
                                   SInt32* attributes) {
  if (!c) return paramErr;
  OpaqueCollection::Item* item = c->At(index);
  if (!item) return collectionIndexRangeErr;
  if (tag) *tag = item->tag;
  if (id) *id = item->id;
  if (itemSize) *itemSize = SInt32(item->data.size());
  if (attributes) *attributes = SInt32(item->attributes);
  return noErr;
}

OSErr GetIndexedCollectionItem(Collection c, SInt32 index, SInt32* itemSize, void* itemData) {
  if (!c) return paramErr;
  OpaqueCollection::Item* item = c->At(index);
  if (!item) return collectionIndexRangeErr;
  return GetCollectionItem(c, item->tag, item->id, itemSize, itemData);
}

OSErr ReplaceIndexedCollectionItem(Collection c, SInt32 index, SInt32 itemSize, const void* itemData) {
  if (!c || BadData(itemSize, itemData)) return paramErr;
  OpaqueCollection::Item* item = c->At(index);
  if (!item) return collectionIndexRangeErr;
  const UInt8* bytes = static_cast<const UInt8*>(itemData);
  item->data.assign(bytes, bytes + itemSize);
  return noErr;
}

OSErr RemoveCollectionItem(Collection c, CollectionTag tag, SInt32 id) {
  if (!c) return paramErr;
  SInt32 at = 0;
  if (!c->Find(tag, id, &at)) return collectionItemNotFoundErr;
  c->EraseAt(size_t(at - 1));
  return noErr;
}

OSErr RemoveIndexedCollectionItem(Collection c, SInt32 index) {
  if (!c) return paramErr;
  if (!c->At(index)) return collectionIndexRangeErr;
  c->EraseAt(size_t(index - 1));
  return noErr;
}

OSErr SetCollectionItemInfo(Collection c, CollectionTag tag, SInt32 id, SInt32 whichAttributes, SInt32 newAttributes) {
  if (!c) return paramErr;
  OpaqueCollection::Item* item = c->Find(tag, id);
  if (!item) return collectionItemNotFoundErr;
  UInt32 which = UInt32(whichAttributes);
  item->attributes = (item->attributes & ~which) | (UInt32(newAttributes) & which);
  return noErr;
}

SInt32 CountCollectionItems(Collection c) { return c ? SInt32(c->Count()) : 0; }

void EmptyCollection(Collection c) {
  if (c) c->Clear();
}

OSErr FlattenCollectionToHdl(Collection c, Handle flattened) {
  if (!c || !flattened) return paramErr;
  size_t total = kHeaderBytes;
  for (const auto& item : c->Items()) total += kItemHeaderBytes + item.data.size();
  if (total > size_t(kMaxHandleSize)) return memFullErr;
  SetHandleSize(flattened, Size(total));
  if (OSErr err = MemError()) return err;
  UInt8* out = reinterpret_cast<UInt8*>(*flattened);
  out = PutBE(out, kMagic);
  out = PutBE(out, kVersion);
  out = PutBE(out, UInt32(c->Count()));
  for (const auto& item : c->Items()) {
    out = PutBE(out, item.tag);
    out = PutBE(out, UInt32(item.id));
    out = PutBE(out, item.attributes);
    out = PutBE(out, UInt32(item.data.size()));
    if (!item.data.empty()) memcpy(out, item.data.data(), item.data.size());
    out += item.data.size();
  }
  return noErr;
}

OSErr UnflattenCollectionFromHdl(Collection c, Handle flattened) {
  if (!c || !flattened) return paramErr;
  const size_t total = size_t(GetHandleSize(flattened));
  const UInt8* p = reinterpret_cast<const UInt8*>(*flattened);
  if (total < kHeaderBytes || GetBE(p) != kMagic) return collectionVersionErr;
  if (GetBE(p + 4) != kVersion) return collectionVersionErr;
  const size_t count = GetBE(p + 8);
  // Each item needs at least its header: a count beyond that is damage, found
  // before anything is reserved for it.
  if (count > (total - kHeaderBytes) / kItemHeaderBytes) return paramErr;

  std::vector<OpaqueCollection::Item> parsed;
  parsed.reserve(count);
  size_t at = kHeaderBytes;
  for (size_t i = 0; i < count; ++i) {
    if (total - at < kItemHeaderBytes) return paramErr;
    OpaqueCollection::Item item;
    item.tag = GetBE(p + at);
    item.id = SInt32(GetBE(p + at + 4));
    item.attributes = GetBE(p + at + 8);
    const size_t size = GetBE(p + at + 12);
    at += kItemHeaderBytes;
    if (size > total - at || size > 0x7FFFFFFFu) return paramErr;
    item.data.assign(p + at, p + at + size);
    at += size;
    parsed.push_back(std::move(item));
  }
  if (at != total) return paramErr;

  c->Reserve(parsed.size());
  for (auto& item : parsed) c->PutWhole(std::move(item));
  return noErr;
}

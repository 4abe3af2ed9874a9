#include "Collections.h"

#include <algorithm>
#include <cstring>
#include <cstdint>
#include <new>
#include <vector>

#include "MacMemory.h"
#include "PlatformFaults.h"

// Items live in insertion order; their bytes share one arena, so a record of
// many small items costs a handful of allocations, and an unflattened block is
// copied in once and its items point into it. An open-addressing index from
// key to position keeps lookups constant time without a node per item, and a
// presence bit map beside it turns most absent keys away at once.
struct OpaqueCollection {
  struct Item {
    CollectionTag tag;
    SInt32 id;
    UInt32 attributes;
    UInt32 size;
    size_t offset;  // into the arena
  };

  static uint64_t KeyOf(CollectionTag tag, SInt32 id) { return (uint64_t(tag) << 32) | UInt32(id); }

  const std::vector<Item>& Items() const { return items; }
  size_t Count() const { return items.size(); }
  const UInt8* Bytes(const Item& item) const { return arena.data() + item.offset; }

  Item* Find(CollectionTag tag, SInt32 id, SInt32* index = nullptr) {
    if (slots.empty()) return nullptr;
    const uint64_t hash = Hash(KeyOf(tag, id));
    if (!MayHold(hash)) return nullptr;
    // Records are mostly read back in the order they were written: the items
    // around the last one found are tried first, those after it before those
    // behind, which spares the index its cache misses on a large record.
    const size_t n = items.size();
    if (hint >= n) hint = 0;
    const size_t from = hint < kBehind ? 0 : hint - kBehind;
    const size_t to = n - hint < kAhead ? n : hint + kAhead;
    for (size_t pos = hint; pos < to; ++pos) {
      if (items[pos].tag == tag && items[pos].id == id) return Found(pos, index);
    }
    for (size_t pos = from; pos < hint; ++pos) {
      if (items[pos].tag == tag && items[pos].id == id) return Found(pos, index);
    }
    const UInt32 check = Check(hash);
    for (size_t s = Home(hash);; s = (s + 1) & (slots.size() - 1)) {
      const Slot& slot = slots[s];
      if (slot.pos == 0) return nullptr;
      if (slot.check == check && items[slot.pos - 1].tag == tag && items[slot.pos - 1].id == id)
        return Found(slot.pos - 1, index);
    }
  }
  Item* At(SInt32 index) { return index >= 1 && size_t(index) <= items.size() ? &items[size_t(index) - 1] : nullptr; }

  // Replaces the data of an existing key (keeping its place and attributes)
  // or appends a new item.
  void Put(CollectionTag tag, SInt32 id, const UInt8* data, size_t size) {
    if (Item* item = Find(tag, id)) {
      SetData(*item, data, size);
      return;
    }
    live += size;
    Append({tag, id, 0, UInt32(size), Store(data, size)});
  }
  // Gives the item new bytes: in place when they fit, else at the arena's end.
  void SetData(Item& item, const UInt8* data, size_t size) {
    live = live - item.size + size;
    if (size <= item.size) {
      if (size) memmove(arena.data() + item.offset, data, size);
      item.size = UInt32(size);
      return;
    }
    item.offset = Store(data, size);
    item.size = UInt32(size);
    Compact();
  }
  void EraseAt(size_t pos) {
    live -= items[pos].size;
    items.erase(items.begin() + std::ptrdiff_t(pos));
    hint = 0;
    // Later items moved down one place.
    Reindex();
    Compact();
  }
  void Clear() {
    hint = 0;
    items.clear();
    slots.clear();
    seen.clear();
    arena.clear();
    live = 0;
  }

  // Adds every item of a flattened block whose header has been checked: its
  // bytes are copied into the arena once, in one streaming pass, and each item
  // refers to its data where it lies there. Every item is checked before any
  // is indexed; false (and the collection as it was) when one runs past the
  // end or bytes are left over. Equal keys replace earlier items, whole,
  // attributes too.
  bool AddBlock(const UInt8* block, size_t total, size_t count, size_t headerBytes, size_t itemHeaderBytes) {
    const size_t base = arena.size();
    const size_t first = items.size();
    arena.insert(arena.end(), block, block + total);
    const UInt8* copy = arena.data() + base;
    items.reserve(first + count);
    size_t at = headerBytes;
    bool whole = true;
    for (size_t i = 0; i < count && whole; ++i) {
      const UInt8* h = copy + at;
      const size_t size = total - at < itemHeaderBytes ? 0 : GetBE(h + 12);
      whole = total - at >= itemHeaderBytes && size <= total - at - itemHeaderBytes && size <= 0x7FFFFFFFu;
      if (!whole) break;
      at += itemHeaderBytes;
      items.push_back({GetBE(h), SInt32(GetBE(h + 4)), GetBE(h + 8), UInt32(size), base + at});
      at += size;
    }
    if (!whole || at != total) {
      items.resize(first);
      arena.resize(base);
      return false;
    }

    // Indexed in place; a key met again overwrites its first item and the
    // later ones move down over the gap.
    Grow(items.size(), first);
    size_t kept = first;
    for (size_t next = first; next < items.size(); ++next) {
      const Item item = items[next];
      live += item.size;
      if (UInt32 pos = InsertNew(item.tag, item.id, UInt32(kept + 1))) {
        live -= items[pos - 1].size;
        items[pos - 1] = item;
      } else {
        items[kept++] = item;
      }
    }
    items.resize(kept);
    return true;
  }

  static UInt32 GetBE(const UInt8* p) {
    return (UInt32(p[0]) << 24) | (UInt32(p[1]) << 16) | (UInt32(p[2]) << 8) | p[3];
  }

 private:
  static constexpr size_t kBehind = 4;
  static constexpr size_t kAhead = 12;

  Item* Found(size_t pos, SInt32* index) {
    hint = pos;
    if (index) *index = SInt32(pos + 1);
    return &items[pos];
  }

  // Eight bytes a slot keep the index of a large record small enough to stay
  // in cache; `check` holds other bits of the key's hash, so most slots of
  // other keys are passed over without reading their item.
  struct Slot {
    UInt32 check;
    UInt32 pos;  // index + 1; 0 marks an empty slot
  };

  // Fibonacci hashing spreads tags and small ids alike over the table.
  static uint64_t Hash(uint64_t key) { return key * 0x9E3779B97F4A7C15ull; }
  size_t Home(uint64_t hash) const { return size_t(hash >> shift); }
  // The middle bits, which both the tag and the id reach.
  static UInt32 Check(uint64_t hash) { return UInt32(hash >> 16); }

  size_t Store(const UInt8* data, size_t size) {
    const size_t at = arena.size();
    if (size) arena.insert(arena.end(), data, data + size);
    return at;
  }

  void Append(const Item& item) {
    Grow(items.size() + 1, items.size());
    items.push_back(item);
    Insert(KeyOf(item.tag, item.id), UInt32(items.size()));
  }

  void Insert(uint64_t key, UInt32 pos) {
    const uint64_t hash = Hash(key);
    size_t s = Home(hash);
    while (slots[s].pos != 0) s = (s + 1) & (slots.size() - 1);
    slots[s] = {Check(hash), pos};
    Mark(hash);
  }

  // Indexes the key at `pos` unless it is there already; answers the
  // position it has then (0 when it was added).
  UInt32 InsertNew(CollectionTag tag, SInt32 id, UInt32 pos) {
    const uint64_t hash = Hash(KeyOf(tag, id));
    const UInt32 check = Check(hash);
    size_t s = Home(hash);
    for (; slots[s].pos != 0; s = (s + 1) & (slots.size() - 1)) {
      const Slot& slot = slots[s];
      if (slot.check == check && items[slot.pos - 1].tag == tag && items[slot.pos - 1].id == id) return slot.pos;
    }
    slots[s] = {check, pos};
    Mark(hash);
    return 0;
  }

  // One bit per key's hash, four bits a slot: most keys a record lacks
  // (readers try optional items and kinds in turn) are answered from this
  // small map, which stays in cache, without probing the table. A removed
  // key's bit stays set until the next reindex; it costs only a probe.
  // The home slot's bits and the two below them: the top of the hash, which
  // the whole key reaches.
  size_t SeenBit(uint64_t hash) const { return size_t(hash >> (shift - 2)); }
  bool MayHold(uint64_t hash) const {
    const size_t bit = SeenBit(hash);
    return (seen[bit >> 6] >> (bit & 63)) & 1;
  }
  void Mark(uint64_t hash) {
    const size_t bit = SeenBit(hash);
    seen[bit >> 6] |= uint64_t(1) << (bit & 63);
  }

  // Keeps the table at most half full; a new table holds the first `indexed`
  // items.
  void Grow(size_t wanted, size_t indexed) {
    if (wanted * 2 <= slots.size()) return;
    size_t cap = 16;
    int bits = 4;
    while (cap < wanted * 2) {
      cap <<= 1;
      ++bits;
    }
    shift = 64 - bits;
    slots.assign(cap, Slot{0, 0});
    seen.assign(cap / 16, 0);
    for (size_t i = 0; i < indexed; ++i) Insert(KeyOf(items[i].tag, items[i].id), UInt32(i + 1));
  }

  void Reindex() {
    std::fill(slots.begin(), slots.end(), Slot{0, 0});
    std::fill(seen.begin(), seen.end(), 0);
    for (size_t i = 0; i < items.size(); ++i) Insert(KeyOf(items[i].tag, items[i].id), UInt32(i + 1));
  }

  // Bytes no item refers to (replaced or removed data, an unflattened
  // block's item headers) are dropped once they outweigh the live ones, so an
  // arena stays within a small multiple of the data it holds.
  void Compact() {
    const size_t garbage = arena.size() - live;
    if (garbage <= 4096 || garbage <= live) return;
    std::vector<UInt8> fresh;
    fresh.reserve(live);
    for (Item& item : items) {
      const size_t at = fresh.size();
      fresh.insert(fresh.end(), arena.data() + item.offset, arena.data() + item.offset + item.size);
      item.offset = at;
    }
    arena.swap(fresh);
  }

  std::vector<Item> items;
  std::vector<Slot> slots;
  std::vector<uint64_t> seen;  // cap / 16 words: four bits a slot
  int shift = 64;
  std::vector<UInt8> arena;
  size_t live = 0;  // arena bytes some item refers to
  size_t hint = 0;  // position of the item last found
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

UInt32 GetBE(const UInt8* p) { return OpaqueCollection::GetBE(p); }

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
  c->Put(tag, id, static_cast<const UInt8*>(itemData), size_t(itemSize));
  return noErr;
}

OSErr GetCollectionItem(Collection c, CollectionTag tag, SInt32 id, SInt32* itemSize, void* itemData) {
  if (!c) return paramErr;
  OpaqueCollection::Item* item = c->Find(tag, id);
  if (!item) return collectionItemNotFoundErr;
  SInt32 size = SInt32(item->size);
  if (itemData) {
    SInt32 room = itemSize ? *itemSize : size;
    if (room < 0) room = 0;
    SInt32 n = room < size ? room : size;
    if (n) memcpy(itemData, c->Bytes(*item), size_t(n));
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
  if (itemSize) *itemSize = SInt32(item->size);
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
  if (itemSize) *itemSize = SInt32(item->size);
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
  c->SetData(*item, static_cast<const UInt8*>(itemData), size_t(itemSize));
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
  for (const auto& item : c->Items()) total += kItemHeaderBytes + item.size;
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
    out = PutBE(out, item.size);
    if (item.size) memcpy(out, c->Bytes(item), item.size);
    out += item.size;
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

  if (!c->AddBlock(p, total, count, kHeaderBytes, kItemHeaderBytes)) return paramErr;
  return noErr;
}

// Collection Manager stand-in: keyed items of bytes with 32 attribute bits.
//
// Items are keyed by (tag, id) and kept in insertion order; indexes count from
// 1 in that order. Adding an existing key replaces its data and keeps its
// place and attributes.
//
// Flattened form (our own; read back only by UnflattenCollectionFromHdl):
//   "QCOL"  version (1)  item count                 header, big-endian uint32s
//   per item: tag, id, attributes, data size        big-endian uint32s
//             data bytes                            as stored by the writer
// Unflattening checks every count and size against the bytes present and
// adds nothing from a damaged block.
#pragma once

#include "MacTypes.h"

struct OpaqueCollection;
typedef OpaqueCollection* Collection;
typedef FourCharCode CollectionTag;

inline constexpr OSStatus collectionItemLockedErr = -5750;
inline constexpr OSStatus collectionItemNotFoundErr = -5751;
inline constexpr OSStatus collectionIndexRangeErr = -5752;
inline constexpr OSStatus collectionVersionErr = -5753;

inline constexpr SInt32 kCollectionLockBit = 31;
inline constexpr SInt32 kCollectionLockMask = SInt32(0x80000000u);
inline constexpr SInt32 kCollectionAllAttributes = SInt32(0xFFFFFFFFu);

// Null at the fault point "NewCollection".
Collection NewCollection();
void DisposeCollection(Collection c);
// Copies src's items into dst (emptied first) and returns dst; with dst null a
// new collection is made. Null on failure (fault point "CopyCollection").
Collection CopyCollection(Collection src, Collection dst);

// Fault point "AddCollectionItem" (-108).
OSErr AddCollectionItem(Collection c, CollectionTag tag, SInt32 id, SInt32 itemSize, const void* itemData);
// `itemSize` (may be null) in: room in itemData; out: the item's size.
// At most the room is copied.
OSErr GetCollectionItem(Collection c, CollectionTag tag, SInt32 id, SInt32* itemSize, void* itemData);
OSErr GetCollectionItemInfo(Collection c, CollectionTag tag, SInt32 id, SInt32* index, SInt32* itemSize,
                            SInt32* attributes);
OSErr GetIndexedCollectionItemInfo(Collection c, SInt32 index, CollectionTag* tag, SInt32* id, SInt32* itemSize,
                                   SInt32* attributes);
OSErr GetIndexedCollectionItem(Collection c, SInt32 index, SInt32* itemSize, void* itemData);
OSErr ReplaceIndexedCollectionItem(Collection c, SInt32 index, SInt32 itemSize, const void* itemData);
OSErr RemoveCollectionItem(Collection c, CollectionTag tag, SInt32 id);
OSErr RemoveIndexedCollectionItem(Collection c, SInt32 index);
// Changes only the bits in whichAttributes to their values in newAttributes.
OSErr SetCollectionItemInfo(Collection c, CollectionTag tag, SInt32 id, SInt32 whichAttributes, SInt32 newAttributes);
SInt32 CountCollectionItems(Collection c);
void EmptyCollection(Collection c);

// Replaces the handle's contents with the flattened collection.
OSErr FlattenCollectionToHdl(Collection c, Handle flattened);
// Adds the block's items to c (replacing equal keys). A damaged block gives
// collectionVersionErr or paramErr and leaves c as it was.
OSErr UnflattenCollectionFromHdl(Collection c, Handle flattened);

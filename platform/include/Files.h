// File Manager stand-in: file specifications over POSIX paths, reference
// numbers over POSIX descriptors.
//
// How a specification names a file here:
// - There is one volume, kOnlyVolume; volume 0 means it too. Any other volume
//   number gives nsvErr.
// - A directory id names a directory in a process-wide registry: 2 is "/",
//   0 the working directory at the time of the call, and every other
//   directory gets a fresh id (from 100 up) the first time a specification is
//   made inside it. Ids are not kept across processes: a specification saved
//   elsewhere finds nothing here (dirNFErr), which callers treat as a
//   missing file.
// - The name is a single path component of at most 63 bytes ('/', NUL, "."
//   and ".." are refused with bdNamErr). A length byte above 63 in a stored
//   specification is read as 63.
// FSMakeFSSpec also takes a relative or absolute POSIX path as the name.
#pragma once

#include <cstddef>

#include "MacTypes.h"

inline constexpr short kOnlyVolume = -1;
inline constexpr long fsRtDirID = 2;
inline constexpr unsigned kMaxFileNameBytes = 63;

// Packed as the platform keeps it: 2 + 4 + 64 = 70 bytes, volume and
// directory in host order. parID sits at offset 2: read it by value
// (SInt32(spec.parID)), never bind a reference or pointer to it.
#pragma pack(push, 2)
struct FSSpec {
  SInt16 vRefNum;
  SInt32 parID;
  Str63 name;
};
#pragma pack(pop)
static_assert(sizeof(FSSpec) == 70, "a file specification is 70 bytes");
typedef FSSpec* FSSpecPtr;

inline constexpr size_t kFSSpecBytes = 70;
// Field by field, host byte order, name length byte clamped to 63.
void FSSpecToBytes(const FSSpec& spec, UInt8 out[kFSSpecBytes]);
void FSSpecFromBytes(const UInt8 in[kFSSpecBytes], FSSpec* spec);

struct FInfo {
  OSType fdType;
  OSType fdCreator;
  UInt16 fdFlags;
  Point fdLocation;
  SInt16 fdFldr;
};

// The part of the parameter block that PBHGetFInfoSync reads and fills.
struct HFileParam {
  OSErr ioResult;
  StringPtr ioNamePtr;
  SInt16 ioVRefNum;
  SInt16 ioFRefNum;
  SInt16 ioFDirIndex;
  SInt32 ioDirID;
  FInfo ioFlFndrInfo;
  SInt32 ioFlLgLen;
  SInt32 ioFlPyLen;
  SInt32 ioFlRLgLen;
  SInt32 ioFlRPyLen;
};
union HParamBlockRec {
  HFileParam fileParam;
};
typedef HParamBlockRec* HParmBlkPtr;

enum {
  fsCurPerm = 0,
  fsRdPerm = 1,
  fsWrPerm = 2,
  fsRdWrPerm = 3,
};

enum {
  fsAtMark = 0,
  fsFromStart = 1,
  fsFromLEOF = 2,
  fsFromMark = 3,
};

// fnfErr when the file does not exist; the FSSpec is filled all the same.
OSErr FSMakeFSSpec(short vRefNum, long dirID, ConstStr255Param fileName, FSSpec* spec);
// Our own: a specification for a POSIX path of any length.
OSErr FSMakeFSSpecFromPath(const char* path, FSSpec* spec);
// Our own: the POSIX path a specification names; bdNamErr / dirNFErr / nsvErr
// when it names nothing, or paramErr when the buffer is too small.
OSErr FSpGetPOSIXPath(const FSSpec* spec, char* path, size_t maxLen);

// Fault point "FSpOpenDF" (ioErr).
OSErr FSpOpenDF(const FSSpec* spec, SInt8 permission, short* refNum);
// There are no resource forks here: fnfErr.
OSErr FSpOpenRF(const FSSpec* spec, SInt8 permission, short* refNum);
OSErr FSpCreate(const FSSpec* spec, OSType creator, OSType fileType, ScriptCode scriptTag);
OSErr HCreate(short vRefNum, long dirID, ConstStr255Param fileName, OSType creator, OSType fileType);
OSErr FSpDelete(const FSSpec* spec);
OSErr FSpGetFInfo(const FSSpec* spec, FInfo* info);
// Reads ioVRefNum, ioDirID and ioNamePtr; fills the lengths.
OSErr PBHGetFInfoSync(HParmBlkPtr pb);

// `count` in: bytes wanted; out: bytes moved. eofErr when fewer were read.
// Unknown reference numbers give fnOpnErr. Fault point "FSRead" (ioErr).
// Each open fork reads ahead of its mark (64 KiB, growing to 256 KiB as it is
// read on) and serves smaller reads from there. A write or SetEOF through any
// fork, and a SetFPos or FSClose of the fork, drop what was read ahead; a
// change made to the file by other means shows from the next read that goes
// past the bytes already read ahead.
OSErr FSRead(short refNum, long* count, void* buffer);
OSErr FSWrite(short refNum, long* count, const void* buffer);
OSErr FSClose(short refNum);
OSErr GetEOF(short refNum, long* logEOF);
OSErr SetEOF(short refNum, long logEOF);
OSErr GetFPos(short refNum, long* position);
OSErr SetFPos(short refNum, short posMode, long offset);

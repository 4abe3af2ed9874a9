/*
 * Keeps a file's volume, directory and name as an FSSpec and runs data fork calls against it.
 * Construction only fills in the spec; openDataFork must succeed before dataForkRead or
 * dataForkWrite will do anything but return fnOpnErr. Data fork calls leave their result in
 * mLastError for getError, and the flag mDataForkOpen, not the reference number, decides whether
 * the fork counts as open. The destructor closes a data fork left open. PPDFile adds construction
 * from a URL and otherwise uses the same machinery.
 */
#include "FileMac.h"

#include <climits>
#include <cstring>

#include "MacMemory.h"

namespace {

void ZeroSpec(FSSpec& spec) { memset(&spec, 0, sizeof spec); }

// The length byte can say up to 255, more than the name array holds; 200, for example, is read as
// kMaxFileNameBytes.
size_t NameLength(const FSSpec& spec) { return spec.name[0] > kMaxFileNameBytes ? kMaxFileNameBytes : spec.name[0]; }

}  // namespace

FileMac::FileMac()
    : mValid(false),
      mLastError(noErr),
      mDataRefNum(-1),
      mDataForkOpen(false),
      mResRefNum(-1),
      mResForkOpen(false),
      mSavedResFile(-1) {
  ZeroSpec(mSpec);
}

// Delegating first means each early return leaves an empty spec with mValid false. The name is
// stored as a length byte and then its bytes, with no NUL: "abc" becomes 3, 'a', 'b', 'c'.
FileMac::FileMac(short vRefNum, long dirID, char* name) : FileMac() {
  if (!name || !*name) return;
  size_t n = strlen(name);
  // A name the FSSpec cannot hold whole would name another file.
  if (n > kMaxFileNameBytes || dirID < INT32_MIN || dirID > INT32_MAX) return;
  mSpec.vRefNum = vRefNum;
  // The range test above makes this narrowing lossless where long has 64 bits.
  mSpec.parID = SInt32(dirID);
  mSpec.name[0] = static_cast<UInt8>(n);
  memcpy(mSpec.name + 1, name, n);
  mValid = true;
}

FileMac::FileMac(const FSSpec& spec) : FileMac() {
  SetSpec(spec);
  mValid = true;
}

FileMac::~FileMac() {
  // In a destructor the virtual call reaches FileMac's own closeDataFork, not an override in a
  // derived class.
  if (mDataForkOpen) closeDataFork();
}

// The old spec is wiped before the copy, so `spec` must not refer to mSpec itself. Wiping also
// leaves no bytes of a longer earlier name behind the new one.
void FileMac::SetSpec(const FSSpec& spec) {
  ZeroSpec(mSpec);
  mSpec.vRefNum = spec.vRefNum;
  mSpec.parID = spec.parID;
  size_t n = NameLength(spec);
  mSpec.name[0] = static_cast<UInt8>(n);
  memcpy(mSpec.name + 1, spec.name + 1, n);
}

void FileMac::getFileInfo(FSSpec* out) {
  if (out) *out = mSpec;
}

void FileMac::getFileInfo(short* vRefNum, long* dirID, char* name) {
  if (vRefNum) *vRefNum = mSpec.vRefNum;
  if (dirID) *dirID = mSpec.parID;
  getFileName(name);
}

// Points into this object, so it is valid only as long as the object is.
const FSSpec* FileMac::getFileInfo() { return &mSpec; }

// Writes the name and a NUL, so `out` needs one byte more than the longest name.
void FileMac::getFileName(char* out) {
  if (!out) return;
  size_t n = NameLength(mSpec);
  memcpy(out, mSpec.name + 1, n);
  out[n] = '\0';
}

// Any error counts as absent, and mLastError is not touched.
bool FileMac::exists() {
  FInfo info;
  return FSpGetFInfo(&mSpec, &info) == noErr;
}

// If the fork is already open, `permission` is ignored and the first opening stays in force.
OSErr FileMac::openDataFork(char permission) {
  // Opening twice would lose the first reference number.
  if (mDataForkOpen) return mLastError = noErr;
  short ref = -1;
  mLastError = FSpOpenDF(&mSpec, SInt8(permission), &ref);
  if (mLastError == noErr) {
    mDataRefNum = ref;
    mDataForkOpen = true;
  }
  return mLastError;
}

OSErr FileMac::closeDataFork() {
  if (!mDataForkOpen) return mLastError = fnOpnErr;
  mLastError = FSClose(mDataRefNum);
  // Marked closed even when FSClose reports an error, so the destructor does not close the same
  // number again.
  mDataForkOpen = false;
  mDataRefNum = 0;
  return mLastError;
}

OSErr FileMac::createDataFork(unsigned long creator, unsigned long fileType) {
  return mLastError = HCreate(mSpec.vRefNum, mSpec.parID, mSpec.name, OSType(creator), OSType(fileType));
}

short FileMac::getDataForkRefNum() { return mDataForkOpen ? mDataRefNum : -1; }

bool FileMac::dataForkOpen() { return mDataForkOpen; }

OSErr FileMac::dataForkWrite(char* data, unsigned long count) {
  if (!mDataForkOpen) return mLastError = fnOpnErr;
  // FSWrite takes a signed count; a larger value would turn negative in the conversion.
  if (count > static_cast<unsigned long>(LONG_MAX)) return mLastError = paramErr;
  long n = long(count);
  return mLastError = FSWrite(mDataRefNum, &n, data);
}

OSErr FileMac::dataForkRead(char* buffer, unsigned long* count) {
  if (!count) return mLastError = paramErr;
  if (!mDataForkOpen) {
    *count = 0;
    return mLastError = fnOpnErr;
  }
  // An oversized request is cut down, not refused as in dataForkWrite, because `count` tells the
  // caller how much arrived. It is also set when FSRead fails, so a short read at the end of the
  // file returns eofErr together with the bytes it got.
  long n = *count > static_cast<unsigned long>(LONG_MAX) ? LONG_MAX : long(*count);
  mLastError = FSRead(mDataRefNum, &n, buffer);
  *count = n < 0 ? 0 : static_cast<unsigned long>(n);
  return mLastError;
}

// Asks by name, so the fork need not be open. The block is cleared so that its index field is
// zero, which makes the File Manager look the file up by name. Zero means an empty file or a
// failure.
unsigned long FileMac::dataForkSize() {
  HParmBlkPtr pb = reinterpret_cast<HParmBlkPtr>(NewPtrClear(sizeof(HParamBlockRec)));
  if (!pb) return 0;
  pb->fileParam.ioVRefNum = mSpec.vRefNum;
  pb->fileParam.ioDirID = mSpec.parID;
  pb->fileParam.ioNamePtr = mSpec.name;
  OSErr err = PBHGetFInfoSync(pb);
  unsigned long size = 0;
  if (err == noErr)
    size = pb->fileParam.ioFlLgLen < 0 ? 0 : static_cast<unsigned long>(pb->fileParam.ioFlLgLen);
  else
    mLastError = err;
  DisposePtr(reinterpret_cast<Ptr>(pb));
  return size;
}

OSErr FileMac::OpenResourceFork(char permission) {
  short ref = -1;
  mLastError = FSpOpenRF(&mSpec, SInt8(permission), &ref);
  mResForkOpen = mLastError == noErr;
  if (mResForkOpen)
    mResRefNum = ref;
  else
    mResRefNum = -1;
  return mLastError;
}

OSErr FileMac::CloseResourceFork() {
  // The close result is dropped, so calling this without an open fork is harmless and also gives
  // noErr.
  if (mResForkOpen) FSClose(mResRefNum);
  mResForkOpen = false;
  mResRefNum = -1;
  return noErr;
}

bool FileMac::Use() {
  if (mResRefNum == -1) return false;
  // Only one resource file exists in this process: the one made current here.
  mSavedResFile = 0;
  return true;
}

// Succeeds once after Use, however often Use was called: -1 marks that nothing is waiting to be
// restored.
bool FileMac::Restore() {
  if (mSavedResFile == -1) return false;
  mSavedResFile = -1;
  return true;
}

PPDFile::PPDFile(short vRefNum, long dirID, char* name) : FileMac(vRefNum, dirID, name) { mValid = false; }

PPDFile::PPDFile(CFURLRef url) : FileMac() {
  FSSpec spec;
  ZeroSpec(spec);
  char path[PATH_MAX];
  // Starting from an error sends a null URL or a failed path conversion into the fallback below.
  OSErr err = paramErr;
  if (url && CFURLGetFileSystemRepresentation(url, true, reinterpret_cast<UInt8*>(path), sizeof path))
    err = FSMakeFSSpecFromPath(path, &spec);
  // fnfErr is accepted because the spec is still filled in for a file that does not exist yet.
  if (err != noErr && err != fnfErr) {
    const unsigned char empty[1] = {0};
    FSMakeFSSpec(0, 0, empty, &spec);
  }
  SetSpec(spec);
  mValid = false;
}

PPDFile::PPDFile(unsigned char) : FileMac() {}

PPDFile::~PPDFile() {}

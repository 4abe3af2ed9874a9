// A file named the File Manager's way (volume, parent directory, name) with
// access to its data fork, and the PPD file built on it.
#pragma once

#include <CoreFoundation.h>

#include "Files.h"
#include "MacTypes.h"

class FileMac {
 public:
  FileMac();
  FileMac(short vRefNum, long dirID, char* name);
  // A stored specification: its name length byte is read as at most 63.
  FileMac(const FSSpec& spec);
  virtual ~FileMac();

  virtual void getFileInfo(FSSpec* out);
  // `name` holds 64 bytes.
  virtual void getFileInfo(short* vRefNum, long* dirID, char* name);
  virtual const FSSpec* getFileInfo();
  virtual void getFileName(char* out);
  virtual bool exists();
  virtual OSErr openDataFork(char permission);
  virtual OSErr closeDataFork();
  virtual OSErr createDataFork(unsigned long creator, unsigned long fileType);
  virtual short getDataForkRefNum();
  virtual bool dataForkOpen();
  virtual OSErr dataForkWrite(char* data, unsigned long count);
  // `count` in: bytes wanted; out: bytes read.
  virtual OSErr dataForkRead(char* buffer, unsigned long* count);

  bool valid() const { return mValid; }
  OSErr getError() const { return mLastError; }
  unsigned long dataForkSize();

  // There are no resource forks on this platform; these keep their contract
  // (a fork that does not open, -1 reference numbers) for callers that ask.
  OSErr OpenResourceFork(char permission);
  bool ResourceForkOpen() const { return mResForkOpen; }
  OSErr CloseResourceFork();
  short GetResourceForkRefNum() const { return mResForkOpen ? mResRefNum : -1; }
  bool Use();
  bool Restore();

 protected:
  void SetSpec(const FSSpec& spec);

  FSSpec mSpec;
  bool mValid;
  OSErr mLastError;
  short mDataRefNum;
  bool mDataForkOpen;
  short mResRefNum;
  bool mResForkOpen;
  short mSavedResFile;
};

class PPDFile : public FileMac {
 public:
  PPDFile(short vRefNum, long dirID, char* name);
  PPDFile(CFURLRef url);
  explicit PPDFile(unsigned char unused);
  ~PPDFile() override;
};

#include "Files.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "PlatformFaults.h"

namespace {

std::mutex& Lock() {
  static std::mutex m;
  return m;
}

// Directory registry: id <-> absolute, lexically normal path.
struct Directories {
  std::map<SInt32, std::string> paths{{SInt32(fsRtDirID), "/"}};
  std::map<std::string, SInt32> ids{{"/", SInt32(fsRtDirID)}};
  SInt32 next = 100;
};

Directories& Dirs() {
  static Directories d;
  return d;
}

struct OpenFile {
  int fd;
};

std::map<short, OpenFile>& Files() {
  static std::map<short, OpenFile> files;
  return files;
}

std::string Normal(const std::string& path) {
  std::filesystem::path p(path);
  if (p.is_relative()) {
    std::error_code ec;
    p = std::filesystem::current_path(ec) / p;
  }
  std::string s = p.lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

SInt32 DirID(const std::string& dir) {
  std::lock_guard<std::mutex> guard(Lock());
  Directories& d = Dirs();
  auto it = d.ids.find(dir);
  if (it != d.ids.end()) return it->second;
  SInt32 id = d.next++;
  d.ids[dir] = id;
  d.paths[id] = dir;
  return id;
}

OSErr DirPath(short vRefNum, long dirID, std::string& out) {
  if (vRefNum != 0 && vRefNum != kOnlyVolume) return nsvErr;
  if (dirID == 0) {
    std::error_code ec;
    out = std::filesystem::current_path(ec).string();
    return ec ? dirNFErr : noErr;
  }
  std::lock_guard<std::mutex> guard(Lock());
  auto it = Dirs().paths.find(SInt32(dirID));
  if (dirID < INT32_MIN || dirID > INT32_MAX || it == Dirs().paths.end()) return dirNFErr;
  out = it->second;
  return noErr;
}

bool GoodLeaf(const char* name, size_t n) {
  if (n == 0 || n > kMaxFileNameBytes) return false;
  if (memchr(name, '/', n) || memchr(name, '\0', n)) return false;
  if ((n == 1 && name[0] == '.') || (n == 2 && name[0] == '.' && name[1] == '.')) return false;
  return true;
}

OSErr ErrnoStatus(int e) {
  switch (e) {
    case ENOENT: return fnfErr;
    case ENOTDIR: return dirNFErr;
    case EACCES:
    case EPERM: return permErr;
    case EEXIST: return dupFNErr;
    case ENAMETOOLONG: return bdNamErr;
    default: return ioErr;
  }
}

OSErr SpecPath(const FSSpec* spec, std::string& path) {
  if (!spec) return paramErr;
  std::string dir;
  if (OSErr err = DirPath(spec->vRefNum, spec->parID, dir)) return err;
  size_t n = spec->name[0] > kMaxFileNameBytes ? kMaxFileNameBytes : spec->name[0];
  const char* name = reinterpret_cast<const char*>(spec->name + 1);
  if (!GoodLeaf(name, n)) return bdNamErr;
  path = dir;
  if (path != "/") path += '/';
  path.append(name, n);
  return noErr;
}

OSErr SpecFor(const std::string& rawPath, FSSpec* spec) {
  std::string path = Normal(rawPath);
  size_t slash = path.rfind('/');
  std::string dir = slash == 0 ? "/" : path.substr(0, slash);
  std::string leaf = path.substr(slash + 1);
  memset(spec, 0, sizeof *spec);
  if (!GoodLeaf(leaf.data(), leaf.size())) return bdNamErr;
  spec->vRefNum = kOnlyVolume;
  spec->parID = DirID(dir);
  spec->name[0] = static_cast<UInt8>(leaf.size());
  memcpy(spec->name + 1, leaf.data(), leaf.size());
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? noErr : fnfErr;
}

int Descriptor(short refNum) {
  std::lock_guard<std::mutex> guard(Lock());
  auto it = Files().find(refNum);
  return it == Files().end() ? -1 : it->second.fd;
}

// The checks before a read or write: the descriptor and the byte count
// wanted, with the caller's count zeroed until bytes move.
OSErr StartTransfer(short refNum, long* count, const void* buffer, const char* faultPoint, int& fd, long& wanted) {
  if (!count) return paramErr;
  wanted = *count;
  *count = 0;
  fd = Descriptor(refNum);
  if (fd < 0) return fnOpnErr;
  if (wanted < 0 || (wanted > 0 && !buffer)) return paramErr;
  if (PlatformFaults::ShouldFail(faultPoint)) return ioErr;
  return noErr;
}

}  // namespace

void FSSpecToBytes(const FSSpec& spec, UInt8 out[kFSSpecBytes]) {
  memcpy(out, &spec.vRefNum, 2);
  memcpy(out + 2, &spec.parID, 4);
  memset(out + 6, 0, 64);
  size_t n = spec.name[0] > kMaxFileNameBytes ? kMaxFileNameBytes : spec.name[0];
  out[6] = static_cast<UInt8>(n);
  memcpy(out + 7, spec.name + 1, n);
}

void FSSpecFromBytes(const UInt8 in[kFSSpecBytes], FSSpec* spec) {
  if (!spec) return;
  memset(spec, 0, sizeof *spec);
  memcpy(&spec->vRefNum, in, 2);
  memcpy(&spec->parID, in + 2, 4);
  size_t n = in[6] > kMaxFileNameBytes ? kMaxFileNameBytes : in[6];
  spec->name[0] = static_cast<UInt8>(n);
  memcpy(spec->name + 1, in + 7, n);
}

OSErr FSMakeFSSpec(short vRefNum, long dirID, ConstStr255Param fileName, FSSpec* spec) {
  if (!spec) return paramErr;
  memset(spec, 0, sizeof *spec);
  std::string name = fileName ? std::string(reinterpret_cast<const char*>(fileName + 1), fileName[0]) : "";
  if (name.find('\0') != std::string::npos) return bdNamErr;
  if (!name.empty() && name[0] == '/') return SpecFor(name, spec);
  std::string dir;
  if (OSErr err = DirPath(vRefNum, dirID, dir)) return err;
  if (name.empty()) {
    // No name: the FSSpec names the directory itself; nothing to open.
    spec->vRefNum = kOnlyVolume;
    spec->parID = SInt32(dirID);
    return noErr;
  }
  return SpecFor(dir + "/" + name, spec);
}

OSErr FSMakeFSSpecFromPath(const char* path, FSSpec* spec) {
  if (!path || !*path || !spec) return paramErr;
  return SpecFor(path, spec);
}

OSErr FSpGetPOSIXPath(const FSSpec* spec, char* path, size_t maxLen) {
  if (!path || maxLen == 0) return paramErr;
  path[0] = '\0';
  std::string p;
  if (OSErr err = SpecPath(spec, p)) return err;
  if (p.size() + 1 > maxLen) return paramErr;
  memcpy(path, p.c_str(), p.size() + 1);
  return noErr;
}

OSErr FSpOpenDF(const FSSpec* spec, SInt8 permission, short* refNum) {
  if (!refNum) return paramErr;
  *refNum = 0;
  std::string path;
  if (OSErr err = SpecPath(spec, path)) return err;
  if (PlatformFaults::ShouldFail("FSpOpenDF")) return ioErr;
  int flags = permission == fsRdPerm ? O_RDONLY : permission == fsWrPerm ? O_WRONLY : O_RDWR;
  int fd = open(path.c_str(), flags | O_CLOEXEC);
  // The current permission means "as much as allowed": fall back to reading.
  if (fd < 0 && permission == fsCurPerm && (errno == EACCES || errno == EROFS)) fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return ErrnoStatus(errno);
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return fnfErr;
  }
  std::lock_guard<std::mutex> guard(Lock());
  auto& files = Files();
  for (short n = 1; n < SHRT_MAX; ++n)
    if (!files.count(n)) {
      files[n] = OpenFile{fd};
      *refNum = n;
      return noErr;
    }
  close(fd);
  return -42;  // tmfoErr: too many files open
}

OSErr FSpOpenRF(const FSSpec* spec, SInt8 permission, short* refNum) {
  if (refNum) *refNum = 0;
  return fnfErr;
}

OSErr FSpCreate(const FSSpec* spec, OSType creator, OSType fileType, ScriptCode scriptTag) {
  std::string path;
  if (OSErr err = SpecPath(spec, path)) return err;
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return ErrnoStatus(errno);
  close(fd);
  return noErr;
}

OSErr HCreate(short vRefNum, long dirID, ConstStr255Param fileName, OSType creator, OSType fileType) {
  FSSpec spec;
  OSErr err = FSMakeFSSpec(vRefNum, dirID, fileName, &spec);
  if (err != noErr && err != fnfErr) return err;
  if (spec.name[0] == 0) return bdNamErr;
  return FSpCreate(&spec, creator, fileType, 0);
}

OSErr FSpDelete(const FSSpec* spec) {
  std::string path;
  if (OSErr err = SpecPath(spec, path)) return err;
  return unlink(path.c_str()) == 0 ? noErr : ErrnoStatus(errno);
}

OSErr FSpGetFInfo(const FSSpec* spec, FInfo* info) {
  std::string path;
  if (OSErr err = SpecPath(spec, path)) return err;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return ErrnoStatus(errno);
  if (!S_ISREG(st.st_mode)) return fnfErr;
  if (info) memset(info, 0, sizeof *info);
  return noErr;
}

OSErr PBHGetFInfoSync(HParmBlkPtr pb) {
  if (!pb) return paramErr;
  HFileParam& p = pb->fileParam;
  FSSpec spec;
  memset(&spec, 0, sizeof spec);
  spec.vRefNum = p.ioVRefNum;
  spec.parID = p.ioDirID;
  if (p.ioNamePtr) memcpy(spec.name, p.ioNamePtr, 1 + (p.ioNamePtr[0] > kMaxFileNameBytes ? kMaxFileNameBytes : p.ioNamePtr[0]));
  if (spec.name[0] > kMaxFileNameBytes) spec.name[0] = kMaxFileNameBytes;
  std::string path;
  OSErr err = SpecPath(&spec, path);
  struct stat st;
  if (!err && stat(path.c_str(), &st) != 0) err = ErrnoStatus(errno);
  if (!err && !S_ISREG(st.st_mode)) err = fnfErr;
  if (!err) {
    // The lengths are 32-bit here; a larger file reports the most they hold.
    long long size = st.st_size > INT32_MAX ? INT32_MAX : st.st_size;
    p.ioFlLgLen = SInt32(size);
    p.ioFlPyLen = SInt32(size);
    p.ioFlRLgLen = 0;
    p.ioFlRPyLen = 0;
  }
  p.ioResult = err;
  return err;
}

OSErr FSRead(short refNum, long* count, void* buffer) {
  int fd = -1;
  long wanted = 0;
  if (OSErr err = StartTransfer(refNum, count, buffer, "FSRead", fd, wanted)) return err;
  long done = 0;
  while (done < wanted) {
    ssize_t n = read(fd, static_cast<char*>(buffer) + done, size_t(wanted - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      *count = done;
      return ioErr;
    }
    if (n == 0) break;
    done += n;
  }
  *count = done;
  return done < wanted ? eofErr : noErr;
}

OSErr FSWrite(short refNum, long* count, const void* buffer) {
  int fd = -1;
  long wanted = 0;
  if (OSErr err = StartTransfer(refNum, count, buffer, "FSWrite", fd, wanted)) return err;
  long done = 0;
  while (done < wanted) {
    ssize_t n = write(fd, static_cast<const char*>(buffer) + done, size_t(wanted - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      *count = done;
      return errno == EBADF ? wrPermErr : errno == ENOSPC ? OSErr(-34) : ioErr;
    }
    done += n;
  }
  *count = done;
  return noErr;
}

OSErr FSClose(short refNum) {
  int fd;
  {
    std::lock_guard<std::mutex> guard(Lock());
    auto it = Files().find(refNum);
    if (it == Files().end()) return fnOpnErr;
    fd = it->second.fd;
    Files().erase(it);
  }
  return close(fd) == 0 ? noErr : ioErr;
}

OSErr GetEOF(short refNum, long* logEOF) {
  if (!logEOF) return paramErr;
  *logEOF = 0;
  int fd = Descriptor(refNum);
  if (fd < 0) return fnOpnErr;
  struct stat st;
  if (fstat(fd, &st) != 0) return ioErr;
  *logEOF = long(st.st_size);
  return noErr;
}

OSErr SetEOF(short refNum, long logEOF) {
  int fd = Descriptor(refNum);
  if (fd < 0) return fnOpnErr;
  if (logEOF < 0) return paramErr;
  return ftruncate(fd, off_t(logEOF)) == 0 ? noErr : ErrnoStatus(errno);
}

OSErr GetFPos(short refNum, long* position) {
  if (!position) return paramErr;
  *position = 0;
  int fd = Descriptor(refNum);
  if (fd < 0) return fnOpnErr;
  off_t at = lseek(fd, 0, SEEK_CUR);
  if (at < 0) return ioErr;
  *position = long(at);
  return noErr;
}

OSErr SetFPos(short refNum, short posMode, long offset) {
  int fd = Descriptor(refNum);
  if (fd < 0) return fnOpnErr;
  off_t base;
  switch (posMode) {
    case fsAtMark: return noErr;
    case fsFromStart: base = 0; break;
    case fsFromMark: base = lseek(fd, 0, SEEK_CUR); break;
    case fsFromLEOF: {
      struct stat st;
      if (fstat(fd, &st) != 0) return ioErr;
      base = st.st_size;
      break;
    }
    default: return paramErr;
  }
  if (base < 0) return ioErr;
  off_t target = base + off_t(offset);
  if (target < 0) return posErr;
  struct stat st;
  if (fstat(fd, &st) != 0) return ioErr;
  // Past the end: the mark stops at the end, as the File Manager does.
  if (target > st.st_size) {
    lseek(fd, st.st_size, SEEK_SET);
    return eofErr;
  }
  return lseek(fd, target, SEEK_SET) < 0 ? ioErr : noErr;
}

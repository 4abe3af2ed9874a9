#include "Files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <new>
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

// Bumped by every write and every change of length made through this File
// Manager: a read-ahead filled under an older value may hold stale bytes.
std::atomic<std::uint64_t> gChanges{0};

// An open fork. Small reads are served from a read-ahead of the bytes that
// follow the mark, so reading a file a few kilobytes at a time costs one
// system call per read-ahead. It starts at kFirstFill bytes and doubles with
// each refill up to kReadAhead, so a single small read does not pull in much.
// The descriptor's offset stands at the end of the read-ahead; the mark is
// Unread() bytes before it.
struct OpenFile {
  static constexpr size_t kFirstFill = 64 * 1024, kReadAhead = 256 * 1024;
  explicit OpenFile(int d) : fd(d) {}
  std::mutex m;
  int fd;  // -1 once closed
  std::unique_ptr<char[]> ahead;
  size_t at = 0, end = 0;  // unread bytes: ahead[at, end)
  size_t fill = kFirstFill;  // bytes the next refill asks for
  std::uint64_t filledAt = 0;  // gChanges when `ahead` was filled

  size_t Unread() const { return end - at; }
  // Puts the descriptor's offset back at the mark and forgets the read-ahead;
  // before anything that uses or moves the offset, or that changes the file.
  bool Settle() {
    const size_t unread = Unread();
    at = end = 0;
    fill = kFirstFill;
    return unread == 0 || lseek(fd, -off_t(unread), SEEK_CUR) >= 0;
  }
};

std::map<short, std::shared_ptr<OpenFile>>& Files() {
  static std::map<short, std::shared_ptr<OpenFile>> files;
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

std::shared_ptr<OpenFile> Fork(short refNum) {
  std::lock_guard<std::mutex> guard(Lock());
  auto it = Files().find(refNum);
  return it == Files().end() ? nullptr : it->second;
}

// An open fork, locked for the length of one call; false when `refNum` names
// no open fork.
struct ForkCall {
  std::shared_ptr<OpenFile> file;
  std::unique_lock<std::mutex> lock;
  explicit ForkCall(short refNum) : file(Fork(refNum)) {
    if (!file) return;
    lock = std::unique_lock<std::mutex>(file->m);
    if (file->fd < 0) {
      lock.unlock();
      file.reset();
    }
  }
  explicit operator bool() const { return file != nullptr; }
  OpenFile* operator->() const { return file.get(); }
};

// The checks before a read or write: the byte count wanted, with the
// caller's count zeroed until bytes move.
OSErr StartTransfer(const ForkCall& fork, long* count, const void* buffer, const char* faultPoint, long& wanted) {
  if (!count) return paramErr;
  wanted = *count;
  *count = 0;
  if (!fork) return fnOpnErr;
  if (wanted < 0 || (wanted > 0 && !buffer)) return paramErr;
  if (PlatformFaults::ShouldFail(faultPoint)) return ioErr;
  return noErr;
}

// read(2) over EINTR.
ssize_t ReadSome(int fd, char* to, size_t n) {
  for (;;) {
    const ssize_t got = read(fd, to, n);
    if (got >= 0 || errno != EINTR) return got;
  }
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
      files[n] = std::make_shared<OpenFile>(fd);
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
  ForkCall fork(refNum);
  long wanted = 0;
  if (OSErr err = StartTransfer(fork, count, buffer, "FSRead", wanted)) return err;
  // Bytes read ahead before a change made through this File Manager are read again.
  if (fork->Unread() && fork->filledAt != gChanges.load(std::memory_order_acquire) && !fork->Settle()) return ioErr;
  char* to = static_cast<char*>(buffer);
  const size_t want = size_t(wanted);
  size_t done = 0;
  ssize_t n = 1;
  while (done < want && n > 0) {
    if (const size_t take = std::min(fork->Unread(), want - done)) {
      memcpy(to + done, fork->ahead.get() + fork->at, take);
      fork->at += take;
      done += take;
      continue;
    }
    const bool large = want - done >= fork->fill;
    if (!large && !fork->ahead) fork->ahead.reset(new (std::nothrow) char[OpenFile::kReadAhead]);
    if (large || !fork->ahead) {
      // A read as large as a refill (or one without room to read ahead) goes straight into the caller's buffer.
      n = ReadSome(fork->fd, to + done, want - done);
      if (n > 0) done += size_t(n);
      continue;
    }
    fork->filledAt = gChanges.load(std::memory_order_acquire);
    n = ReadSome(fork->fd, fork->ahead.get(), fork->fill);
    fork->at = 0;
    fork->end = n > 0 ? size_t(n) : 0;
    fork->fill = std::min(fork->fill * 2, OpenFile::kReadAhead);
  }
  *count = long(done);
  if (n < 0) return ioErr;
  return done < want ? eofErr : noErr;
}

OSErr FSWrite(short refNum, long* count, const void* buffer) {
  ForkCall fork(refNum);
  long wanted = 0;
  if (OSErr err = StartTransfer(fork, count, buffer, "FSWrite", wanted)) return err;
  // The bytes go at the mark, not after what was read ahead.
  if (!fork->Settle()) return ioErr;
  long done = 0;
  OSErr result = noErr;
  while (done < wanted) {
    ssize_t n = write(fork->fd, static_cast<const char*>(buffer) + done, size_t(wanted - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      result = errno == EBADF ? wrPermErr : errno == ENOSPC ? OSErr(-34) : ioErr;
      break;
    }
    done += n;
  }
  if (done > 0) gChanges.fetch_add(1, std::memory_order_acq_rel);
  *count = done;
  return result;
}

OSErr FSClose(short refNum) {
  std::shared_ptr<OpenFile> file;
  {
    std::lock_guard<std::mutex> guard(Lock());
    auto it = Files().find(refNum);
    if (it == Files().end()) return fnOpnErr;
    file = it->second;
    Files().erase(it);
  }
  std::lock_guard<std::mutex> guard(file->m);
  const int fd = file->fd;
  file->fd = -1;
  file->ahead.reset();
  file->at = file->end = 0;
  return close(fd) == 0 ? noErr : ioErr;
}

OSErr GetEOF(short refNum, long* logEOF) {
  if (!logEOF) return paramErr;
  *logEOF = 0;
  ForkCall fork(refNum);
  if (!fork) return fnOpnErr;
  struct stat st;
  if (fstat(fork->fd, &st) != 0) return ioErr;
  *logEOF = long(st.st_size);
  return noErr;
}

OSErr SetEOF(short refNum, long logEOF) {
  ForkCall fork(refNum);
  if (!fork) return fnOpnErr;
  if (logEOF < 0) return paramErr;
  if (!fork->Settle()) return ioErr;
  if (ftruncate(fork->fd, off_t(logEOF)) != 0) return ErrnoStatus(errno);
  gChanges.fetch_add(1, std::memory_order_acq_rel);
  return noErr;
}

OSErr GetFPos(short refNum, long* position) {
  if (!position) return paramErr;
  *position = 0;
  ForkCall fork(refNum);
  if (!fork) return fnOpnErr;
  off_t at = lseek(fork->fd, 0, SEEK_CUR);
  if (at < 0) return ioErr;
  *position = long(at - off_t(fork->Unread()));
  return noErr;
}

OSErr SetFPos(short refNum, short posMode, long offset) {
  ForkCall fork(refNum);
  if (!fork) return fnOpnErr;
  const int fd = fork->fd;
  off_t base;
  switch (posMode) {
    case fsAtMark: return noErr;
    case fsFromStart: base = 0; break;
    case fsFromMark: base = lseek(fd, 0, SEEK_CUR) - off_t(fork->Unread()); break;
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
  if (!fork->Settle()) return ioErr;
  // Past the end: the mark stops at the end, as the File Manager does.
  if (target > st.st_size) {
    lseek(fd, st.st_size, SEEK_SET);
    return eofErr;
  }
  return lseek(fd, target, SEEK_SET) < 0 ? ioErr : noErr;
}

/*
 * Decides by file type whether a path may be read or replaced, and puts the reason into `why` when
 * it may not. ReadRegularFile follows symbolic links and tests the type before opening and again
 * on the descriptor, while ReplaceableFile judges the link itself. Kind words the refusal for
 * both.
 */
#include "InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace printdialog {

namespace {

std::string Kind(mode_t mode) {
  if (S_ISDIR(mode)) return "it is a folder";
  if (S_ISFIFO(mode)) return "it is a FIFO, not a regular file";
  if (S_ISSOCK(mode)) return "it is a socket, not a regular file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device, not a regular file";
  return "it is not a regular file";
}

}  // namespace

bool ReadRegularFile(const std::string& path, std::string* contents, std::string& why) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) {
    why = std::strerror(errno);
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    why = Kind(info.st_mode);
    return false;
  }
  // Non-blocking, and checked again once open, in case the name was swapped.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    why = std::strerror(errno);
    return false;
  }
  bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  if (!ok) why = Kind(info.st_mode);
  // Cleared only now, so a file refused earlier leaves the caller's text alone; a read error
  // midway leaves the bytes read so far.
  if (ok && contents) {
    contents->clear();
    char buffer[65536];
    for (;;) {
      ssize_t n = read(fd, buffer, sizeof buffer);
      if (n > 0) {
        contents->append(buffer, size_t(n));
      } else if (n == 0) {
        break;
      } else if (errno != EINTR) {
        why = std::strerror(errno);
        ok = false;
        break;
      }
    }
  }
  close(fd);
  return ok;
}

bool ReplaceableFile(const std::string& path, std::string& why) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) {
    // A free name can be written. lstat finds even a dangling link, so that one is refused below.
    if (errno == ENOENT) return true;
    why = std::strerror(errno);
    return false;
  }
  if (S_ISREG(info.st_mode)) return true;
  why = S_ISLNK(info.st_mode) ? "it is a symbolic link" : Kind(info.st_mode);
  return false;
}

}  // namespace printdialog

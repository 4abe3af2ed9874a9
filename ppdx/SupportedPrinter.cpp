// Whether a printer is one of ours: the "*PCFileName" value near the start of
// its PPD file holds one of the names of the bundle's supported-printer list.

#include <cstring>
#include <memory>

#include <CoreFoundation.h>

#include "BoyerMoore.h"
#include "FileMac.h"
#include "PPDX.h"

namespace {

constexpr unsigned long kHeadSize = 4096;  // only the start of the file is read
constexpr long kWindowSize = 32;           // bytes of the value a name may lie in
constexpr char kKeyword[] = "*PCFileName";
constexpr long kKeywordLength = sizeof kKeyword - 1;

bool WindowHolds(const unsigned char* window, long windowLength, const char* name, long length) {
  // An empty name would match every printer; it names none.
  if (length == 0 || length > windowLength) return false;
  return memmem(window, size_t(windowLength), name, size_t(length)) != nullptr;
}

}  // namespace

bool PPDX::ValidateFileName(CFURLRef url, CFArrayRef names, PPDFile* file) {
  if (!names) return true;
  if (file) return ValidateAgainstPCFilename(names, file);
  std::unique_ptr<PPDFile> temporary(new PPDFile(url));
  return ValidateAgainstPCFilename(names, temporary.get());
}

bool PPDX::ValidateAgainstPCFilename(CFArrayRef names, PPDFile* file) {
  if (!names || !file) return false;
  if (file->openDataFork(1) != noErr) return false;

  unsigned char head[kHeadSize];
  std::memset(head, 0, sizeof head);
  unsigned long count = kHeadSize;
  file->dataForkRead(reinterpret_cast<char*>(head), &count);
  file->closeDataFork();
  if (count > kHeadSize) count = kHeadSize;

  BoyerMoore search(kKeyword, short(kKeywordLength), head, long(count));
  long found = search.Search();
  if (found < 0) return false;

  // The value starts after the keyword and the character that follows it.
  long start = found + kKeywordLength + 1;
  while (start < long(count) && (head[start] == ' ' || head[start] == '\t')) ++start;
  if (start >= long(count)) return false;
  long windowLength = long(count) - start;
  if (windowLength > kWindowSize) windowLength = kWindowSize;

  CFIndex n = CFArrayGetCount(names);
  for (CFIndex i = 0; i < n; ++i) {
    CFTypeRef value = CFArrayGetValueAtIndex(names, i);
    if (!value || CFGetTypeID(value) != CFStringGetTypeID()) continue;
    char name[256];
    if (!CFStringGetCString(CFStringRef(value), name, sizeof name, kCFStringEncodingMacRoman))
      continue;
    if (WindowHolds(head + start, windowLength, name, long(std::strlen(name)))) return true;
  }
  return false;
}

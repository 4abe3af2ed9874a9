/*
 * Numbers the resource maps of bundles and tracks the current one, all under gLock. Opening a map
 * assigns the next number and makes it current; closing the current map falls back to the
 * application's file. ResError reports the outcome last stored by UseResFile, an open or a close.
 */
#include "ResourceFiles.h"

#include <map>
#include <mutex>

#include "PlatformFaults.h"

namespace {
std::mutex gLock;
ResFileRefNum gCurrent = kApplicationResFile;
ResFileRefNum gNext = kApplicationResFile + 1;
OSErr gError = 0;
std::map<ResFileRefNum, CFBundleRef>& Maps() {  // not retained: the registry keeps bundles
  static std::map<ResFileRefNum, CFBundleRef> maps;
  return maps;
}
}  // namespace

ResFileRefNum CurResFile() {
  std::lock_guard<std::mutex> guard(gLock);
  return gCurrent;
}

void UseResFile(ResFileRefNum refNum) {
  std::lock_guard<std::mutex> guard(gLock);
  if (refNum == kApplicationResFile || Maps().count(refNum)) {
    gCurrent = refNum;
    gError = 0;
  } else {
    gError = resFNotFound;
  }
}

OSErr ResError() {
  std::lock_guard<std::mutex> guard(gLock);
  return gError;
}

ResFileRefNum CFBundleOpenBundleResourceMap(CFBundleRef bundle) {
  if (!bundle || PlatformFaults::ShouldFail("CFBundleOpenBundleResourceMap")) return -1;
  std::lock_guard<std::mutex> guard(gLock);
  if (gNext <= kApplicationResFile) return -1;  // numbers used up
  // Numbers are not reused after a close, so an old one cannot name a newer map.
  ResFileRefNum refNum = gNext++;
  Maps()[refNum] = bundle;
  gCurrent = refNum;
  gError = 0;
  return refNum;
}

void CFBundleCloseBundleResourceMap(CFBundleRef bundle, ResFileRefNum refNum) {
  std::lock_guard<std::mutex> guard(gLock);
  auto it = Maps().find(refNum);
  // The number must have been opened for this same bundle.
  if (it == Maps().end() || it->second != bundle) {
    gError = resFNotFound;
    return;
  }
  Maps().erase(it);
  if (gCurrent == refNum) gCurrent = kApplicationResFile;
  gError = 0;
}

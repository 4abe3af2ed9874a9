/*
 * Keeps a table of selector values under one lock, starting with the system version. New values
 * are refused for a known selector, while replacing and deleting need one that exists.
 */
#include "Gestalt.h"

#include <map>
#include <mutex>

namespace {
std::mutex gGestaltLock;
std::map<OSType, long>& Values() {
  // The system's own answers are there from the start.
  static std::map<OSType, long> values{{gestaltSystemVersion, kQDXSystemVersion}};
  return values;
}
}  // namespace

OSErr Gestalt(OSType selector, long* response) {
  std::lock_guard<std::mutex> guard(gGestaltLock);
  auto it = Values().find(selector);
  if (it == Values().end()) return gestaltUndefSelectorErr;
  // A null response still tells the caller whether the selector is known.
  if (response) *response = it->second;
  return noErr;
}

OSErr NewGestaltValue(OSType selector, long value) {
  std::lock_guard<std::mutex> guard(gGestaltLock);
  // emplace leaves an existing entry untouched, so the earlier value survives a duplicate.
  if (!Values().emplace(selector, value).second) return gestaltDupSelectorErr;
  return noErr;
}

OSErr ReplaceGestaltValue(OSType selector, long value) {
  std::lock_guard<std::mutex> guard(gGestaltLock);
  auto it = Values().find(selector);
  if (it == Values().end()) return gestaltUndefSelectorErr;
  it->second = value;
  return noErr;
}

OSErr DeleteGestaltValue(OSType selector) {
  std::lock_guard<std::mutex> guard(gGestaltLock);
  return Values().erase(selector) ? noErr : gestaltUndefSelectorErr;
}

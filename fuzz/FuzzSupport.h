// Shared by the fuzz targets and the seed writer: platform objects for the
// sample files, and a walk that asks every control for its job output so
// that a damaged model is exercised, not only built.
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <CoreFoundation.h>

#include "MacMemory.h"
#include "PPDXControl.h"
#include "PPDXControls.h"
#include "PPDXTypes.h"
#include "QDXPPD.h"
#include "Settings.h"

namespace qdxfuzz {

inline CFURLRef FileURL(const std::string& path) {
  return CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(path.c_str()),
                                                 static_cast<CFIndex>(path.size()), false);
}

// The bundles' supported-printer list.
inline CFArrayRef SupportedNames() {
  CFStringRef name = CFStringCreateWithCString(nullptr, "VYHM550C.PPD", kCFStringEncodingMacRoman);
  CFArrayRef array = CFArrayCreate(nullptr, reinterpret_cast<const void**>(&name), 1, &kCFTypeArrayCallBacks);
  if (name) CFRelease(name);
  return array;
}

// Both passes of every control's job output and its value as text.
inline void ExerciseControls(QDXPPD& doc) {
  PPDXControls* controls = doc.GetControls();
  if (!controls) return;
  StDisplayOptions all(kDisplayAll);
  const PointerList& list = controls->AllControls();
  std::vector<unsigned char> buffer;
  for (ConstPointerListItr it = list.Begin(); it != list.End(); ++it) {
    auto* control = static_cast<PPDXControl*>(const_cast<void*>(*it));
    if (!control) continue;
    long size = control->PostScript(nullptr);
    if (size > 0 && size < (64L << 20)) {
      buffer.assign(static_cast<size_t>(size) + 1, 0);
      control->PostScript(buffer.data());
    }
    if (CFStringRef value = control->GetCurrentControlValueString()) CFRelease(value);
  }
}

// The document saved and flattened; empty when the save fails.
inline std::vector<unsigned char> SavedRecord(QDXPPD& doc) {
  std::vector<unsigned char> bytes;
  Settings settings;
  if (!doc.Save(settings)) return bytes;
  char** handle = nullptr;
  if (settings.GetSettingsHandle(&handle) != noErr || !handle) return bytes;
  Size size = GetHandleSize(handle);
  if (size > 0 && *handle) bytes.assign(reinterpret_cast<unsigned char*>(*handle),
                                        reinterpret_cast<unsigned char*>(*handle) + size);
  DisposeHandle(handle);
  return bytes;
}

// A settings record made from flattened bytes.
struct RecordFromBytes {
  RecordFromBytes(const unsigned char* data, size_t size) : handle(NewHandle(static_cast<Size>(size))) {
    if (handle && size) std::memcpy(*handle, data, size);
  }
  ~RecordFromBytes() {
    if (handle) DisposeHandle(handle);
  }
  RecordFromBytes(const RecordFromBytes&) = delete;
  RecordFromBytes& operator=(const RecordFromBytes&) = delete;
  Handle handle;
};

}  // namespace qdxfuzz

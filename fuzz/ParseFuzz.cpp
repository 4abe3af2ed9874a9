// The parser fed from a file: the input is written to a PPD file, checked
// against the supported-printer list and parsed as a printer's file would be. A document that parses is then asked for
// every control's job output, saved, and rebuilt from its own record.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "FuzzSupport.h"

namespace {

std::string gPath;
CFURLRef gURL = nullptr;
CFArrayRef gNames = nullptr;

void RemoveFile() {
  if (!gPath.empty()) std::remove(gPath.c_str());
  if (gURL) CFRelease(gURL);
  if (gNames) CFRelease(gNames);
  gURL = nullptr;
  gNames = nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A file specification holds at most 63 bytes of name, so the path stays short.
  const char* dir = std::getenv("TMPDIR");
  gPath = std::string(dir && *dir && std::strlen(dir) < 40 ? dir : "/tmp") + "/qdxfz" +
          std::to_string(getpid()) + ".ppd";
  gURL = qdxfuzz::FileURL(gPath);
  gNames = qdxfuzz::SupportedNames();
  std::atexit(RemoveFile);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* file = std::fopen(gPath.c_str(), "wb");
  if (!file) return 0;
  if (size) std::fwrite(data, 1, size, file);
  std::fclose(file);

  // The supported-printer check on its own: a parse that it refused would
  // never reach the rest of the parser.
  (void)PPDX::ValidateFileName(gURL, gNames);
  QDXPPD doc(gURL, kParseOrphans | kParseHidden, nullptr);
  if (!doc.IsValidPPD()) return 0;
  qdxfuzz::ExerciseControls(doc);

  std::vector<unsigned char> record = qdxfuzz::SavedRecord(doc);
  if (record.empty()) return 0;
  qdxfuzz::RecordFromBytes bytes(record.data(), record.size());
  if (!bytes.handle) return 0;
  Settings settings(bytes.handle);
  QDXPPD rebuilt(settings, gURL, nullptr);
  if (rebuilt.IsValidPPD()) qdxfuzz::ExerciseControls(rebuilt);
  return 0;
}

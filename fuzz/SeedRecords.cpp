// Writes the seeds of the record target: for each PPD file given, the
// flattened record of the parsed document with its defaults, and one with
// every option moved off its default.
//   fuzz_seed_records OUTDIR FILE.ppd...
#include <cstdio>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "PPDXBooleanControl.h"
#include "PPDXPopupControl.h"
#include "PPDXRangeControl.h"

namespace {

bool Write(const std::string& path, const std::vector<unsigned char>& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && ok;
}

void MoveOffDefaults(QDXPPD& doc) {
  PPDXControls* controls = doc.GetControls();
  if (!controls) return;
  for (PPDXPopupControl* p = controls->FirstPopupControl(); p; p = controls->NextPopupControl())
    p->SetValue(p->ItemCount());
  for (PPDXBooleanControl* b = controls->FirstBooleanControl(); b; b = controls->NextBooleanControl())
    b->SetValue(!b->IsTrue());
  for (PPDXRangeControl* r = controls->FirstRangeControl(); r; r = controls->NextRangeControl())
    r->SetValue(r->MaxVal());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s OUTDIR FILE.ppd...\n", argv[0]);
    return 2;
  }
  int status = 0;
  for (int i = 2; i < argc; ++i) {
    std::string path = argv[i];
    std::string base = path.substr(path.find_last_of('/') + 1);
    CFURLRef url = qdxfuzz::FileURL(path);
    {
      // No printer list: the record of an unsupported printer is a seed too.
      QDXPPD doc(url, kParseOrphans | kParseHidden, nullptr);
      std::vector<unsigned char> record = doc.IsValidPPD() ? qdxfuzz::SavedRecord(doc) : std::vector<unsigned char>();
      if (record.empty() || !Write(std::string(argv[1]) + "/" + base + ".rec", record)) {
        std::fprintf(stderr, "no record for %s\n", path.c_str());
        status = 1;
      } else {
        MoveOffDefaults(doc);
        record = qdxfuzz::SavedRecord(doc);
        if (record.empty() || !Write(std::string(argv[1]) + "/" + base + ".set.rec", record)) status = 1;
      }
    }
    if (url) CFRelease(url);
  }
  return status;
}

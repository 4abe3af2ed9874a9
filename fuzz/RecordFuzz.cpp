// Rebuilding a document from a flattened settings record, as the plug-ins do
// with the state an earlier session saved. The input is the flattened record;
// it is rebuilt against each sample printer's file, and its pages, groups and
// controls are also rebuilt on their own, so that element code is reached
// even when the header no longer fits a file.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "PPDXElement.h"
#include "PPDXGroups.h"
#include "PPDXShortcuts.h"

namespace {

// Each sample file with the printer list to check it against: the list of
// the bundles for the supported printer, none for the other one.
struct CurrentFile {
  CFURLRef url;
  CFArrayRef names;
};
CurrentFile gFiles[2] = {};

void ReleaseFiles() {
  for (CurrentFile& file : gFiles) {
    if (file.url) CFRelease(file.url);
    if (file.names) CFRelease(file.names);
    file = {};
  }
}

// The lists rebuilt on their own own nothing; their elements are deleted here.
void RebuildElements(Settings& settings) {
  StDisplayOptions all(kDisplayAll);

  auto* pages = new PPDXProperties(settings);
  std::vector<PPDXProperty*> pageList;
  for (PPDXProperty* p = pages->First(); p; p = pages->Next()) pageList.push_back(p);
  for (PPDXProperty* p : pageList) delete p;
  delete pages;

  auto* groups = new PPDXGroups(settings);
  std::vector<PPDXGroup*> groupList;
  for (PPDXGroup* g = groups->First(); g; g = groups->Next()) groupList.push_back(g);
  for (PPDXGroup* g : groupList) delete g;
  delete groups;

  auto* controls = new PPDXControls(settings);
  {
    PPDXShortcuts shortcuts(settings, controls);
    for (PPDXPopupControl* p = shortcuts.First(); p; p = shortcuts.Next()) (void)p;
  }
  std::vector<PPDXControl*> controlList;
  const PointerList& list = controls->AllControls();
  for (ConstPointerListItr it = list.Begin(); it != list.End(); ++it)
    controlList.push_back(static_cast<PPDXControl*>(const_cast<void*>(*it)));
  for (PPDXControl* c : controlList) {
    if (!c) continue;
    long size = c->PostScript(nullptr);
    if (size > 0 && size < (64L << 20)) {
      std::vector<unsigned char> buffer(static_cast<size_t>(size) + 1);
      c->PostScript(buffer.data());
    }
  }
  for (PPDXControl* c : controlList) delete c;
  delete controls;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string dir = std::string(QDX_SOURCE_DIR) + "/samples/ppd/";
  gFiles[0] = {qdxfuzz::FileURL(dir + "VyrelHM550.ppd"), qdxfuzz::SupportedNames()};
  gFiles[1] = {qdxfuzz::FileURL(dir + "OtherLaser20.ppd"), nullptr};
  std::atexit(ReleaseFiles);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qdxfuzz::RecordFromBytes bytes(data, size);
  if (!bytes.handle) return 0;
  Settings settings(bytes.handle);

  for (const CurrentFile& file : gFiles) {
    QDXPPD doc(settings, file.url, file.names);
    if (!doc.IsValidPPD()) continue;
    qdxfuzz::ExerciseControls(doc);
    // A rebuilt model saves again.
    std::vector<unsigned char> again = qdxfuzz::SavedRecord(doc);
    (void)again;
  }
  RebuildElements(settings);
  return 0;
}

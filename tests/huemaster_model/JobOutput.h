// A job output of the data model, written to the injection file and read
// back as (site, bytes) pairs.
#pragma once

#include <plist/plist.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "BundleIdentity.h"
#include "HuemasterData.h"
#include "JobTicket.h"
#include "PPDXControl.h"
#include "ModelFixture.h"
#include "QDXJobTicket.h"

namespace hmtest {

using Entry = std::pair<int64_t, std::string>;

inline std::vector<Entry> ReadInjectionFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  std::string xml = s.str();
  std::vector<Entry> out;
  plist_t root = nullptr;
  plist_from_xml(xml.data(), uint32_t(xml.size()), &root);
  EXPECT_NE(root, nullptr) << path;
  if (!root) return out;
  EXPECT_EQ(plist_get_node_type(root), PLIST_ARRAY);
  for (uint32_t i = 0; i + 1 < plist_array_get_size(root); i += 2) {
    uint64_t site = 0;
    plist_get_uint_val(plist_array_get_item(root, i), &site);
    char* bytes = nullptr;
    uint64_t length = 0;
    plist_get_data_val(plist_array_get_item(root, i + 1), &bytes, &length);
    out.emplace_back(int64_t(site), std::string(bytes, size_t(length)));
    free(bytes);
  }
  plist_free(root);
  return out;
}

// The entries Sync writes for the data model: the job ticket's entries, the
// file saved and its path read from the print-settings ticket.
inline std::vector<Entry> WriteJob(HuemasterData& data, Session& session) {
  PrintSettingsTicket settings(session.session);
  CFStringRef key = CreatePostscriptDataFileKey();
  std::vector<Entry> entries;
  {
    QDXJobTicket job(&settings, key);
    EXPECT_TRUE(job.Valid());
    EXPECT_EQ(data.OutPostscriptData(job), noErr);
    EXPECT_TRUE(job.Save(GetBundleID()));
  }
  CFStringRef path = nullptr;
  if (settings.Get(key, path) == noErr) {
    std::string file = Text(path);
    entries = ReadInjectionFile(file);
    unlink(file.c_str());
  }
  CFRelease(key);
  return entries;
}

// The feature block of a document control's current choice.
inline std::string Block(PPDXControl* control) {
  if (!control) return "<no control>";
  std::string code(size_t(control->PostScript(nullptr)), '\0');
  control->PostScript(reinterpret_cast<unsigned char*>(code.data()));
  return code;
}

}  // namespace hmtest

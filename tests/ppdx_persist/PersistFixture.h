// Helpers of the persistence tests: the sample printers, records saved from
// parsed documents, copies of records with items left out or changed, and a
// plain-text picture of a whole option model for comparing two documents.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "CString.h"
#include "CoreFoundation.h"
#include "MacMemory.h"
#include "PPDXBooleanControl.h"
#include "PPDXControls.h"
#include "PPDXElement.h"
#include "PPDXGroups.h"
#include "PPDXJobNote.h"
#include "PPDXPopupControl.h"
#include "PPDXRangeControl.h"
#include "PPDXShortcuts.h"
#include "PPDXSpecialOption.h"
#include "QDXPPD.h"
#include "Settings.h"

namespace persist_test {

// Null and unconvertible strings become marker texts, so a picture line is complete even without a
// name. The buffer takes 2047 bytes of UTF-8 plus the terminator; a longer string counts as
// unconvertible. The caller keeps its reference.
inline std::string Utf8(CFStringRef s) {
  if (!s) return "<none>";
  char buffer[2048];
  if (!CFStringGetCString(s, buffer, sizeof buffer, kCFStringEncodingUTF8)) return "<unconvertible>";
  return buffer;
}

// Building a std::string from a null pointer is undefined, so keywords and texts that may be
// absent go through here.
inline std::string Text(const char* s) { return s ? s : "<none>"; }

inline std::string Sample(const char* name) {
  return std::string(QDX_SOURCE_DIR) + "/samples/ppd/" + name;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Owned platform objects for the length of a test.
struct CFHolder {
  // Takes over the caller's reference without retaining it. Copying is deleted because two holders
  // of one reference would release it twice.
  explicit CFHolder(CFTypeRef r = nullptr) : ref(r) {}
  ~CFHolder() {
    if (ref) CFRelease(ref);
  }
  CFHolder(const CFHolder&) = delete;
  CFHolder& operator=(const CFHolder&) = delete;
  CFTypeRef ref;
};

// The caller owns the result and must release it. The length is counted in bytes, and the last
// argument says that the path is not a directory.
inline CFURLRef NewFileURL(const std::string& path) {
  return CFURLCreateFromFileSystemRepresentation(
      nullptr, reinterpret_cast<const UInt8*>(path.c_str()), CFIndex(path.size()), false);
}

inline CFArrayRef NewNames(const std::vector<const char*>& names) {
  std::vector<CFTypeRef> values;
  for (const char* n : names) values.push_back(CFStringCreateWithCString(nullptr, n, kCFStringEncodingUTF8));
  CFArrayRef array = CFArrayCreate(nullptr, values.data(), CFIndex(values.size()), &kCFTypeArrayCallBacks);
  // The array retained the strings through its callbacks, so the local references are given up
  // here and the caller has just the array to release.
  for (CFTypeRef v : values) CFRelease(v);
  return array;
}

// ---- picture of a model ----------------------------------------------------

inline std::string ParentOf(const PPDXElement* e) {
  return e->GetParent() ? Text(e->GetParent()->Keyword()) : "<no parent>";
}

// Writes the properties shared by all controls first, then those of the concrete type found by
// dynamic_cast, then the job output. Any difference between two controls in these values makes
// their lines differ.
inline std::string ControlLine(PPDXControl* c) {
  std::ostringstream s;
  // The code is copied by its length, not up to a zero byte, so binary content is compared whole.
  // Without code, the empty text is paired with length 0.
  s << Text(c->Keyword()) << " type=" << c->Type() << " visible=" << c->IsVisible()
    << " parent=" << ParentOf(c) << " name=" << Utf8(c->CFStringUserName())
    << " order=" << c->Order() << " flags=" << c->ControlFlagCount()
    << " code=" << std::string(reinterpret_cast<const char*>(c->Code() ? c->Code() : (const unsigned char*)""),
                              size_t(c->Code() ? c->CodeLength() : 0));
  CFStringRef value = c->GetCurrentControlValueString();
  s << " value=" << Utf8(value);
  // The value string comes with a reference that belongs to this function, unlike the user name
  // above, which is not released.
  if (value) CFRelease(value);
  if (auto* p = dynamic_cast<PPDXPopupControl*>(c)) {
    s << " default=" << Text(p->GetDefaultKeyword()) << " many=" << p->CanSelectMultipleItems()
      << " current=" << p->GetValue() << " items:";
    for (_PopupItem* item = p->FirstItem(); item; item = p->NextItem())
      s << " [" << Text(item->mKeyword ? (const char*)*item->mKeyword : nullptr) << "/"
        << Utf8(item->mLocalName) << "/" << item->mSelected << "/" << item->mCodeLength << "]";
  } else if (auto* b = dynamic_cast<PPDXBooleanControl*>(c)) {
    s << " on=" << b->IsTrue() << " default=" << b->DefaultState() << " texts=" << Text(b->TrueDisplayText())
      << "/" << Text(b->FalseDisplayText());
  } else if (auto* r = dynamic_cast<PPDXRangeControl*>(c)) {
    s << " range=" << r->MinVal() << ".." << r->MaxVal() << "/" << r->Increment() << " default="
      << r->DefaultValue() << " at=" << r->GetValue();
  } else if (auto* n = dynamic_cast<PPDXJobNote*>(c)) {
    s << " notes=" << Text(n->GetNotes()) << " default=" << Text(n->GetDefaultNotes())
      << " length=" << n->MinLength() << ".." << n->MaxLength() << " bits=" << n->Flags();
  } else if (auto* o = dynamic_cast<PPDXSpecialOption*>(c)) {
    s << " option=" << Text(o->GetValue() ? (const char*)*o->GetValue() : nullptr);
  }
  // The job output, asked for in two passes as the plug-ins do.
  long size = c->PostScript(nullptr);
  // A size of zero or less gives an empty buffer and skips the second pass, leaving `written` at
  // 0.
  std::string ps(size_t(size > 0 ? size : 0), '\0');
  long written = size > 0 ? c->PostScript(reinterpret_cast<unsigned char*>(ps.data())) : 0;
  // Both results are printed, so a pass that announces 12 bytes but writes 10 shows as
  // "ps(12,10)".
  s << " ps(" << size << "," << written << ")=" << ps;
  return s.str();
}

// One text line per element, in walk order, so a changed order counts as a difference just like a
// changed value.
struct Model {
  std::vector<std::string> pages, groups, controls, shortcuts, counts;
};

// Works under kDisplayAll so that hidden elements are pictured too. A collection the document
// lacks leaves its vector empty, so two documents without models compare equal; tests must check
// separately that there is something to compare.
inline Model Picture(QDXPPD& doc) {
  Model m;
  StDisplayOptions all(kDisplayAll);
  if (PPDXProperties* pages = doc.GetProperties())
    for (PPDXProperty* p = pages->First(); p; p = pages->Next())
      m.pages.push_back(Text(p->Keyword()) + " visible=" + std::to_string(p->IsVisible()) +
                        " prop=" + std::to_string(p->ShowInPrintProp()) + " app=" +
                        std::to_string(p->ShowInApp()) + " name=" + Utf8(p->CFStringUserName()) +
                        " pane=" + (p->GetScrollDown() ? Text(p->GetScrollDown()->Keyword()) : "<none>"));
  if (PPDXGroups* groups = doc.GetGroups()) {
    std::vector<PPDXGroup*> list;
    // The walk keeps its position inside the collection, so the groups are gathered first and the
    // nested walks and counts below cannot disturb it.
    for (PPDXGroup* g = groups->First(); g; g = groups->Next()) list.push_back(g);
    for (PPDXGroup* g : list) {
      std::string line = Text(g->Keyword()) + " visible=" + std::to_string(g->IsVisible()) +
                         " parent=" + ParentOf(g) + " name=" + Utf8(g->CFStringUserName());
      if (auto* pane = dynamic_cast<PPDXScrollPane*>(g)) {
        line += " pane:";
        for (PPDXGroup* r = pane->RollDowns()->First(); r; r = pane->RollDowns()->Next())
          line.append(" ").append(Text(r->Keyword()));
      } else if (auto* rollDown = dynamic_cast<PPDXRollDown*>(g)) {
        line += " rolldown:";
        CNTL_TYPE type;
        for (PPDXControl* c = rollDown->Controls()->First(type); c; c = rollDown->Controls()->Next(type))
          line.append(" ").append(Text(c->Keyword()));
        // Adds the control count under display modes 0 to 3, for example " n5 n4 n5 n4". The
        // scoped object ends with each round, before the next mode is set.
        for (_DISPLAY_OPTIONS_ mode = 0; mode < 4; ++mode) {
          StDisplayOptions scoped(mode);
          line += " n" + std::to_string(rollDown->Controls()->ControlCount());
        }
      } else {
        line += " plain";
      }
      m.groups.push_back(line);
    }
  }
  if (PPDXControls* controls = doc.GetControls()) {
    const PointerList& every = controls->AllControls();
    // Goes through the raw list rather than First and Next. The list holds const void pointers,
    // while ControlLine needs a mutable control because its walks and output calls are not const.
    for (ConstPointerListItr it = every.Begin(); it != every.End(); ++it)
      m.controls.push_back(ControlLine(static_cast<PPDXControl*>(const_cast<void*>(*it))));
    for (_DISPLAY_OPTIONS_ mode = 0; mode < 4; ++mode) {
      StDisplayOptions scoped(mode);
      // -1 marks a document without a groups collection, as opposed to 0 for one that shows no
      // groups in this mode.
      long groups = doc.GetGroups() ? doc.GetGroups()->Count() : -1;
      m.counts.push_back("mode " + std::to_string(mode) + ": groups " + std::to_string(groups) +
                         " popups " + std::to_string(controls->PopupCount()) + " booleans " +
                         std::to_string(controls->BooleanCount()) + " ranges " +
                         std::to_string(controls->RangeCount()) + " notes " +
                         std::to_string(controls->JobNoteCount()) + " options " +
                         std::to_string(controls->SpecialOptionsCount()));
    }
  }
  if (PPDXShortcuts* shortcuts = doc.GetShortcuts()) {
    // The count line comes first, so an empty collection gives "count 0" while a missing one gives
    // no lines.
    m.shortcuts.push_back("count " + std::to_string(shortcuts->Count()));
    for (PPDXPopupControl* p = shortcuts->First(); p; p = shortcuts->Next())
      m.shortcuts.push_back(Text(p->Keyword()));
  }
  return m;
}

// Uses EXPECT rather than ASSERT, so one run reports the differences in all five parts.
inline void ExpectSameModel(const Model& a, const Model& b) {
  EXPECT_EQ(a.pages, b.pages);
  EXPECT_EQ(a.groups, b.groups);
  EXPECT_EQ(a.controls, b.controls);
  EXPECT_EQ(a.shortcuts, b.shortcuts);
  EXPECT_EQ(a.counts, b.counts);
}

// ---- records ----------------------------------------------------------------

struct Item {
  // Tag and id together identify an item in a record. The bytes are a copy, so changing them
  // leaves the record as it was.
  unsigned long tag;
  long id;
  std::vector<unsigned char> bytes;
};

// First and Next fill in tag, id and size until they return something other than noErr, which ends
// the walk; an empty record gives an empty list.
inline std::vector<Item> Items(Settings& record) {
  std::vector<Item> out;
  unsigned long tag = 0;
  long id = 0, size = 0, attributes = 0;
  for (OSStatus s = record.First(tag, id, size, attributes); s == noErr;
       s = record.Next(tag, id, size, attributes)) {
    Item item{tag, id, std::vector<unsigned char>(size_t(size))};
    long room = size;
    record.Get(tag, id, item.bytes.data(), room, false);
    out.push_back(std::move(item));
  }
  return out;
}

// A new record with the items of `from` that `keep` accepts, each possibly
// changed by `change`.
inline std::unique_ptr<Settings> CopyRecord(Settings& from, std::function<bool(const Item&)> keep,
                                            std::function<void(Item&)> change = nullptr) {
  auto out = std::make_unique<Settings>();
  for (Item& item : Items(from)) {
    // `keep` sees the item before `change` touches it. A null `keep` accepts everything, and a
    // null `change` copies the bytes as they are.
    if (keep && !keep(item)) continue;
    if (change) change(item);
    // The size is taken after the change, so `change` may also lengthen or shorten an item, as
    // when a parent name is replaced by the 11 bytes of "NoSuchGroup".
    out->Add(item.tag, item.id, item.bytes.data(), long(item.bytes.size()));
  }
  return out;
}

// The record as it travels in the print settings: flattened and read back.
inline std::unique_ptr<Settings> Flattened(Settings& record) {
  char** handle = nullptr;
  EXPECT_EQ(record.GetSettingsHandle(&handle), noErr);
  auto copy = std::make_unique<Settings>(handle);
  // The handle goes before the copy is used, so the copy has to stand on its own content.
  DisposeHandle(handle);
  EXPECT_TRUE(copy->Valid());
  return copy;
}

class PersistTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The display mode is shared by all documents, so it is noted before the test runs. A test
    // that changes it on purpose must set mSavedMode as well, or TearDown reports a failure.
    mSavedMode = QDXPPD::Options();
    mNames = NewNames({"VYHM550C.PPD"});
  }
  void TearDown() override {
    for (const std::string& p : mFiles) std::remove(p.c_str());
    if (mNames) CFRelease(mNames);
    EXPECT_EQ(QDXPPD::Options(), mSavedMode) << "the display mode must be put back";
    // Put back even after a failed check, so one test's leftover mode does not upset the next.
    QDXPPD::Options(mSavedMode);
  }

  // File names stay short: a file specification holds at most 63 bytes.
  std::string WriteFile(const std::string& text) {
    // The process id separates test programs running side by side, and the counter separates files
    // within one: process 812 writes "qdxs812_0.ppd", then "qdxs812_1.ppd".
    static int counter = 0;
    std::string path = ::testing::TempDir() + "qdxs" + std::to_string(getpid()) + "_" +
                       std::to_string(counter++) + ".ppd";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // path is handed out. Binary mode keeps line ends as written.
    std::ofstream(path, std::ios::binary) << text;
    mFiles.push_back(path);
    return path;
  }

  std::unique_ptr<QDXPPD> ParsePath(const std::string& path, _PARSE_OPTIONS_ options = 3) {
    CFURLRef url = NewFileURL(path);
    auto doc = std::make_unique<QDXPPD>(url, options, nullptr);
    // CFRelease must not be given null, which is what a failed URL creation returns.
    if (url) CFRelease(url);
    return doc;
  }

  // `path` is the current PPD file, whose header is compared with the record's. `names` lists the
  // supported printers; with null, a fitting record is accepted without a list.
  std::unique_ptr<QDXPPD> Rebuild(Settings& record, const std::string& path, CFArrayRef names) {
    CFURLRef url = NewFileURL(path);
    auto doc = std::make_unique<QDXPPD>(record, url, names);
    if (url) CFRelease(url);
    return doc;
  }

  // A refusal must be complete: besides being invalid, the document may not expose any partly
  // built collection.
  static void ExpectRefused(QDXPPD& doc) {
    EXPECT_FALSE(doc.IsValidPPD());
    EXPECT_EQ(doc.GetProperties(), nullptr);
    EXPECT_EQ(doc.GetGroups(), nullptr);
    EXPECT_EQ(doc.GetControls(), nullptr);
    EXPECT_EQ(doc.GetShortcuts(), nullptr);
  }

  std::string mSample = Sample("VyrelHM550.ppd");
  CFArrayRef mNames = nullptr;
  _DISPLAY_OPTIONS_ mSavedMode = 0;
  std::vector<std::string> mFiles;
};

}  // namespace persist_test

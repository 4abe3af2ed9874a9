// The whole document in a settings record: saving the model (header, dialect
// versions, pages, groups, controls with their values, shortcuts), rebuilding
// a document from such a record for the current PPD file, relinking the
// hierarchy from the saved parent names, and restoring saved values into an
// existing document.
#include "QDXPPD.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "CString.h"
#include "FileMac.h"
#include "PPDStream.h"
#include "PPDXControl.h"
#include "PPDXControls.h"
#include "PPDXElement.h"
#include "PPDXGroups.h"
#include "PPDXPopupControl.h"
#include "PPDXShortcuts.h"
#include "PPDXTags.h"
#include "Settings.h"

using namespace PPDXTags;

namespace {

// A dialect text as the parse left it: an item that is there but empty comes
// back as an empty text, not as none.
CString* ReadDialectText(Settings& settings, long id) {
  long size = 0;
  if (settings.Get(kDialectTag, id, nullptr, size, false) != noErr) return nullptr;
  CString* text = GetSettingsString(settings, kDialectTag, id);
  return text ? text : new (std::nothrow) CString("");
}

}  // namespace

// ---- saving ----------------------------------------------------------------

bool QDXPPD::Save(Settings& settings) {
  if (!PPDX::Save(settings)) return false;
  if (mQDFileVersion &&
      PPDXAddText(settings, kDialectTag, kDialectFileVersionID, *mQDFileVersion) != noErr)
    return false;
  if (mQDVersion && PPDXAddText(settings, kDialectTag, kDialectVersionID, *mQDVersion) != noErr)
    return false;

  // Every element goes into the record, whatever mode the caller is in.
  StDisplayOptions all(kDisplayAll);
  if (mProperties && mProperties->Save(settings) != noErr) return false;
  if (mGroups && mGroups->Save(settings) != noErr) return false;
  if (mControls && mControls->Save(settings) != noErr) return false;
  if (mShortcuts && mShortcuts->Save(settings) != noErr) return false;
  return true;
}

// ---- rebuilding ------------------------------------------------------------

QDXPPD::QDXPPD(Settings& settings, CFURLRef ppd, CFArrayRef names) : PPDX(settings, ppd, names) {
  // The base has read the header and run the supported-printer check.
  if (!mValidPrinterName) return;
  // A record saved for another printer, or for another edition of this
  // one, would give options the current file does not have: the caller
  // parses afresh instead.
  if (!RecordFitsFile(settings, ppd)) return;
  BuildFromSettings(settings);
}

bool QDXPPD::RecordFitsFile(Settings& settings, CFURLRef ppd) {
  uint32_t check = 0;
  if (PPDXGetFixed32(settings, kHeaderTag, kHeaderCheckID, check) != noErr) return false;
  // The base keeps a file only when the record names one; it is then the
  // file of the URL.
  if (!mPPDFile || !ppd) return false;
  PPDFile file(ppd);
  return HeaderMatchesFile(file);
}

void QDXPPD::BuildFromSettings(Settings& settings) {
  // Only once, into a document that has no model yet.
  if (mProperties || mGroups || mControls || mShortcuts) return;
  delete mQDFileVersion;
  mQDFileVersion = ReadDialectText(settings, kDialectFileVersionID);
  delete mQDVersion;
  mQDVersion = ReadDialectText(settings, kDialectVersionID);

  StDisplayOptions all(kDisplayAll);
  mProperties = new PPDXProperties(settings);
  mGroups = new PPDXGroups(settings);
  mControls = new PPDXControls(settings);
  mShortcuts = new PPDXShortcuts(settings, mControls);

  // A model rebuilt in part would pass for the user's settings: a record
  // that does not give back every element it counts is refused whole.
  if (!RecordComplete(settings)) {
    DiscardModel();
    return;
  }

  ResolveHeirarchy();
  SetValidPPD(true);
}

bool QDXPPD::RecordComplete(Settings& settings) {
  if (mProperties->LastError() != noErr || mGroups->LastError() != noErr ||
      mControls->LastError() != noErr || mShortcuts->LastError() != noErr)
    return false;

  // Each count is written with its list, and each element writes its
  // visibility whatever else it has: a record that counts more elements
  // than it holds was cut short. An element that is there without its
  // marker is left out by the rebuild, and the rest stands. (A missing
  // shortcut count means no shortcuts.)
  const struct {
    uint32_t tag;
    int32_t countID;
    int32_t firstID;
  } lists[] = {
      {kPageCountTag, kPageCountID, kFirstPageID},
      {kGroupCountTag, kGroupCountID, kFirstGroupID},
      {kControlCountTag, kControlCountID, kFirstControlID},
  };
  for (const auto& list : lists) {
    uint32_t stored = 0;
    if (PPDXGetFixed32(settings, list.tag, list.countID, stored) != noErr) return false;
    long count = int32_t(stored);
    if (count < 0) return false;
    for (long i = 0; i < count; ++i) {
      long size = 0;
      if (settings.Get(kVisibleTag, list.firstID + i, nullptr, size, false) != noErr) return false;
    }
  }

  // Every choice of a popup writes its selected flag. The controls were
  // made in the order of their ids, one for each id that holds a marker.
  const PointerList& controls = mControls->AllControls();
  ConstPointerListItr it = controls.Begin();
  uint32_t stored = 0;
  PPDXGetFixed32(settings, kControlCountTag, kControlCountID, stored);
  for (long id = kFirstControlID; id < kFirstControlID + long(int32_t(stored)) && it != controls.End(); ++id) {
    if (!PPDXControls::SavedControlAt(settings, id)) continue;
    auto* popup = dynamic_cast<PPDXPopupControl*>(static_cast<PPDXControl*>(const_cast<void*>(*it++)));
    if (!popup) continue;
    if (popup->RebuildStatus() != noErr) return false;
    for (long j = 0; j < popup->ItemCount(); ++j) {
      int32_t itemID = 0;
      long size = 0;
      if (!PPDXPopupControl::ItemID(id, j, itemID) ||
          settings.Get(kPopupItemSelectedTag, itemID, nullptr, size, false) != noErr)
        return false;
    }
  }
  return true;
}

void QDXPPD::ResolveHeirarchy() {
  StDisplayOptions all(kDisplayAll);
  bool unresolved = false;
  if (mGroups) {
    for (PPDXGroup* group = mGroups->First(); group; group = mGroups->Next()) {
      const char* pending = group->PendingParentName();
      if (!pending) continue;
      std::string parentName = pending;
      group->ClearPendingParentName();
      if (auto* pane = dynamic_cast<PPDXScrollPane*>(group)) {
        if (PPDXProperty* page = mProperties ? mProperties->Find(parentName.c_str(), true) : nullptr) {
          pane->SetParent(page);
          page->SetScrollDown(pane);
        } else {
          unresolved = true;
        }
      } else if (auto* rollDown = dynamic_cast<PPDXRollDown*>(group)) {
        auto* pane = dynamic_cast<PPDXScrollPane*>(mGroups->Find(parentName.c_str(), true));
        if (pane) {
          rollDown->SetParent(pane);
          if (pane->RollDowns()) pane->RollDowns()->Add(rollDown);
        } else {
          unresolved = true;
        }
      } else {
        unresolved = true;  // a plain group has no parent
      }
    }
  }
  if (mControls) {
    const PointerList& controls = mControls->AllControls();
    for (ConstPointerListItr it = controls.Begin(); it != controls.End(); ++it) {
      auto* control = static_cast<PPDXControl*>(const_cast<void*>(*it));
      const char* pending = control ? control->PendingParentName() : nullptr;
      if (!pending) continue;
      std::string parentName = pending;
      control->ClearPendingParentName();
      auto* rollDown =
          mGroups ? dynamic_cast<PPDXRollDown*>(mGroups->Find(parentName.c_str(), true)) : nullptr;
      if (rollDown && rollDown->Controls()) {
        control->SetParent(rollDown);
        rollDown->Controls()->Add(control);
      } else {
        unresolved = true;
      }
    }
  }

  // Elements whose pending names found nothing are orphans now; the counts
  // of the flat lists were kept when they still counted as placed, so the
  // lists are filled again in the same order.
  if (unresolved && mGroups) {
    std::vector<PPDXGroup*> groups;
    for (PPDXGroup* g = mGroups->First(); g; g = mGroups->Next()) groups.push_back(g);
    auto* fresh = new PPDXGroups();
    for (PPDXGroup* g : groups) fresh->Add(g);
    delete mGroups;
    mGroups = fresh;
  }
  if (unresolved && mControls) {
    std::vector<PPDXControl*> controls;
    const PointerList& all = mControls->AllControls();
    for (ConstPointerListItr it = all.Begin(); it != all.End(); ++it)
      controls.push_back(static_cast<PPDXControl*>(const_cast<void*>(*it)));
    auto* fresh = new PPDXControls();
    for (PPDXControl* c : controls) fresh->Add(c);
    delete mControls;
    mControls = fresh;
  }
  // Pages carry no pending names, but a page may still hold one read from
  // a record; it means nothing for a page.
  if (mProperties)
    for (PPDXProperty* page = mProperties->First(); page; page = mProperties->Next())
      page->ClearPendingParentName();
}

void QDXPPD::DiscardModel() {
  StDisplayOptions all(kDisplayAll);
  delete mShortcuts;
  mShortcuts = nullptr;
  if (mProperties) {
    std::vector<PPDXProperty*> pages;
    for (PPDXProperty* p = mProperties->First(); p; p = mProperties->Next()) pages.push_back(p);
    for (PPDXProperty* p : pages) delete p;
    delete mProperties;
    mProperties = nullptr;
  }
  if (mGroups) {
    std::vector<PPDXGroup*> groups;
    for (PPDXGroup* g = mGroups->First(); g; g = mGroups->Next()) groups.push_back(g);
    for (PPDXGroup* g : groups) delete g;
    delete mGroups;
    mGroups = nullptr;
  }
  if (mControls) {
    std::vector<PPDXControl*> controls;
    const PointerList& all = mControls->AllControls();
    for (ConstPointerListItr it = all.Begin(); it != all.End(); ++it)
      controls.push_back(static_cast<PPDXControl*>(const_cast<void*>(*it)));
    for (PPDXControl* c : controls) delete c;
    delete mControls;
    mControls = nullptr;
  }
}

// ---- restoring values --------------------------------------------------------

bool QDXPPD::Restore(Settings& settings) {
  StDisplayOptions all(kDisplayAll);
  if (!mControls) return true;
  return mControls->Restore(settings) == noErr;
}

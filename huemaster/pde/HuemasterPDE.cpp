/*
 * Connects the Print dialog's calls to the printer's PPD document, the colour data model and the
 * pane. Initialize checks the printer, then builds document, model and pane in that order, each
 * resting on the one before. Sync runs in two directions: with reinitialize it rebuilds document
 * and model from the ticket and points the existing pane at them, otherwise it commits the pane's
 * changes and writes the model and document into the ticket. The model refers to the document, so
 * the two are discarded together, model first.
 */
#include "HuemasterPDE.h"

#include <new>

#include "BundleIdentity.h"
#include "HuemasterData.h"
#include "JobTicket.h"
#include "PDEBundle.h"
#include "PDEPlugInFactory.h"
#include "PDESummaryText.h"
#include "PPDUtils.h"
#include "PPDX.h"
#include "PropertyListFile.h"
#include "QDXJobTicket.h"
#include "QDXPPD.h"
#include "UI_Panel.h"

namespace {

constexpr unsigned long kPaneWidth = 525;
constexpr unsigned long kPaneHeight = 200;
constexpr OSStatus kDeclined = 1;

// Releases a CF object on every way out of a scope.
class CFHolder {
 public:
  explicit CFHolder(CFTypeRef object = nullptr) : mObject(object) {}
  ~CFHolder() {
    if (mObject) CFRelease(mObject);
  }
  // A copy would release the same object twice.
  CFHolder(const CFHolder&) = delete;
  CFHolder& operator=(const CFHolder&) = delete;
  // An unchecked cast that hands out a borrowed reference; the holder still releases the object.
  template <class T>
  T As() const {
    return static_cast<T>(mObject);
  }
  explicit operator bool() const { return mObject != nullptr; }

 private:
  CFTypeRef mObject;
};

}  // namespace

// Each early return leaves mValid false and the members in a state the destructor can handle.
// mBundle is set only once the resource map is open, so the destructor always has the bundle that
// belongs to mResFile.
HuemasterPDE::HuemasterPDE() {
  CFBundleRef bundle = GetBundleRef();
  if (!bundle) return;
  mResFile = CFBundleOpenBundleResourceMap(bundle);
  if (mResFile == -1) return;
  mBundle = bundle;
  PDEBundle::InitBundle(bundle);
  // The same file Retain opens as "Huemaster": bundle resources are found
  // without regard to case.
  mLastStatus = CreateNibReferenceWithCFBundle(PDEBundle::GetBundle(), CFSTR("HueMaster"), &mNib);
  if (mLastStatus != noErr) {
    mNib = nullptr;
    return;
  }
  mTitle = PDEBundle::GetLocalizedCFString(CFSTR("PDE Panel Title"));
  mValid = mTitle != nullptr;
}

// Deletes the pane directly instead of through DiscardPane, so no loop over the host's controls
// runs here.
HuemasterPDE::~HuemasterPDE() {
  if (mResFile != -1) {
    CFBundleCloseBundleResourceMap(mBundle, mResFile);
    mResFile = -1;
  }
  if (mNib) DisposeNibReference(mNib);
  mNib = nullptr;
  DiscardModel();
  if (mTitle) CFRelease(mTitle);
  mTitle = nullptr;
  // The pane's destruction touches neither the data model nor the document.
  delete mPane;
  mPane = nullptr;
}

void HuemasterPDE::DiscardModel() {
  delete mData;
  mData = nullptr;
  delete mPPD;
  mPPD = nullptr;
}

// Does nothing without a pane, so the host's controls are disposed of only when a pane existed.
void HuemasterPDE::DiscardPane() {
  if (!mPane) return;
  delete mPane;
  mPane = nullptr;
  UInt16 count = 0;
  if (!mParentPane || CountSubControls(mParentPane, &count) != noErr) return;
  // Counts down because disposing of a child renumbers those after it. With three children, going
  // up would remove the first, then find the former third at index 2 and miss the former second.
  for (UInt16 i = count; i >= 1; --i) {
    ControlRef child = nullptr;
    if (GetIndexedSubControl(mParentPane, i, &child) == noErr && child) DisposeControl(child);
  }
}

void HuemasterPDE::PaneSize(unsigned long& width, unsigned long& height) const {
  width = kPaneWidth;
  height = kPaneHeight;
}

void HuemasterPDE::GetTitle(CFStringRef* title) const {
  if (title) *title = mTitle;
}

// The session checks come before anything is discarded, so a bad session leaves an earlier pane
// and model in place. Any refusal after the discard leaves the object with neither. The current
// resource file is put back on every return.
OSStatus HuemasterPDE::Initialize(unsigned long* flags, long hostRef, ControlRef parentPane, PMPrintSession session) {
  SaveRestoreResFile keepResFile;
  if (!session) return kDeclined;
  PrinterInfoTicket info(session);
  if (!info.Valid()) return kDeclined;

  UseResFile(mResFile);
  if (flags) *flags = 0;
  // A repeated Initialize starts afresh: what an earlier one made would
  // otherwise be lost, its pane still in the old parent pane.
  DiscardPane();
  DiscardModel();
  mSession = session;
  mHostRef = hostRef;
  mParentPane = parentPane;

  if (!info.PPDKeyExists()) return kDeclined;
  CFHolder key(CreatePostscriptDataFileKey());
  if (!key) return kDeclined;
  PrintSettingsTicket settings(session);
  // Locals are destroyed in reverse order, so this ticket goes before the settings and the key it
  // was built from.
  QDXJobTicket ticket(&settings, key.As<CFStringRef>());

  CFURLRef ppdURL = nullptr;
  FSRef ppdFile;
  OSStatus status = GetPPDFile(session, ppdURL, ppdFile);
  // Takes the URL before the status is tested, so it is released on the failure path too.
  CFHolder ppd(ppdURL);
  if (status != noErr) return kDeclined;
  CFHolder contents(CreatePDEContentsURL(GetBundleID()));
  if (!contents) return kDeclined;
  PrinterListFile list(contents.As<CFURLRef>(), kCFPropertyListImmutable);
  if (!list.Valid()) return kDeclined;
  if (!PPDX::ValidateFileName(ppd.As<CFURLRef>(), list.Get())) {
    // Not one of our printers: no injection file of ours goes with its jobs.
    ticket.Invalidate(GetBundleID());
    return kDeclined;
  }

  bool restored = false;
  // A true answer does not promise a document; the model's Valid test below decides whether the
  // pane can be built.
  if (!SetupPPD(ticket, restored)) return kDeclined;

  mData = new (std::nothrow) HuemasterData(session, mPPD, ticket, false, nullptr);
  if (mData && mData->Valid()) {
    mPane = new (std::nothrow) UI_Panel(mNib, parentPane, mData);
    if (mPane) return noErr;
  }
  DiscardModel();
  return kDeclined;
}

// Expects mPPD to be null, which both callers ensure with DiscardModel. If the file lookup fails
// mPPD is not assigned here, and an old document would pass for a restored one.
bool HuemasterPDE::SetupPPD(QDXJobTicket& ticket, bool& restored) {
  CFStringRef identifier = GetBundleID();
  if (!identifier) {
    mLastStatus = memFullErr;
    return false;
  }
  restored = false;
  CFURLRef ppdURL = nullptr;
  FSRef ppdFile;
  OSStatus status = GetPPDFile(mSession, ppdURL, ppdFile);
  CFHolder ppd(ppdURL);
  if (status == noErr) mPPD = ticket.RestorePPD(identifier, ppd.As<CFURLRef>());
  if (mPPD) {
    restored = true;
    return true;
  }
  // The leading colons select the free function; without them the name would mean this method.
  mPPD = ::SetupPPD(mSession, identifier);
  return true;
}

// Writing without a document returns noErr and leaves the ticket unsaved. Both directions end in
// ticket.Save when they succeed.
OSStatus HuemasterPDE::Sync(PMPrintSession session, bool reinitialize) {
  if (!session) return kDeclined;
  JobTicket job(session);
  if (!job.Valid()) return kDeclined;
  mSession = session;
  CFHolder key(CreatePostscriptDataFileKey());
  if (!key) return noErr;
  PrintSettingsTicket settings(session);
  QDXJobTicket ticket(&settings, key.As<CFStringRef>());
  if (!ticket.Valid()) return kDeclined;
  CFStringRef identifier = GetBundleID();

  if (reinitialize) {
    DiscardModel();
    bool restored = false;
    SetupPPD(ticket, restored);
    mData = new (std::nothrow) HuemasterData(session, mPPD, ticket, false, nullptr);
    bool rebuilt = mData && mData->Valid() && mPane;
    if (rebuilt) {
      // Until this call the pane still holds the deleted model, so nothing may use the pane
      // between DiscardModel and here.
      mPane->ResetUI(mData);
      if (mParentPane && IsControlVisible(mParentPane)) mPane->Show();
    } else {
      DiscardModel();
      // The pane still points at the model deleted above; without a model to
      // show it goes too, with the controls it left in the host's pane, so
      // nothing can reach the discarded model.
      DiscardPane();
      return memFullErr;
    }
  } else {
    if (!mPPD) return noErr;
    // Must come before the writes below, or edits still pending in the pane would miss this job.
    if (mPane) mPane->CommitUserChanges();
    if (mData) {
      mData->SaveSettingsToJobTicket(&settings, identifier);
      mData->OutPostscriptData(ticket);
    }
    ticket.SavePPD(mPPD, identifier);
  }
  ticket.Save(identifier);
  return noErr;
}

OSStatus HuemasterPDE::GetSummaryText(CFArrayRef* titles, CFArrayRef* values) {
  SaveRestoreResFile keepResFile;
  if (titles && values) UseResFile(mResFile);
  // The callback uses mData without a test, so the first argument tells the collector whether
  // there is a model to ask. The callback's own flag is ignored in favour of a local one.
  return PDECollectSummaryText(mData != nullptr, titles, values,
                               [this](CFMutableStringRef title, CFMutableStringRef value, bool&) {
                                 bool flag = true;
                                 return mData->GetSummaryLine(title, value, flag);
                               });
}

OSStatus HuemasterPDE::Open() {
  if (mPane) mPane->Show();
  return noErr;
}

OSStatus HuemasterPDE::Close() {
  if (mPane) mPane->Hide();
  return noErr;
}

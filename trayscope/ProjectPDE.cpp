/*
 * Connects the status pane to the Print dialog's life cycle. The constructor loads the bundle's
 * resources; Initialize accepts or declines the printer and builds PPD document, data model and
 * pane in that order, each needing the one before. Open and Close then show and hide the pane,
 * while Sync either rebuilds all three or writes the current state into the job's tickets. The
 * object owns all three through plain pointers, and a null pointer means not built.
 */
#include "ProjectPDE.h"

#include <memory>
#include <new>
#include <type_traits>

#include "BundleIdentity.h"
#include "JobTicket.h"
#include "PDEBundle.h"
#include "PDEData.h"
#include "PDEPlugInFactory.h"
#include "PDESummaryText.h"
#include "PPDUtils.h"
#include "PPDX.h"
#include "PropertyListFile.h"
#include "QDXJobTicket.h"
#include "QDXPPD.h"
#include "StatusPanel.h"

namespace {

constexpr unsigned long kPaneWidth = 525;
constexpr unsigned long kPaneHeight = 200;
constexpr OSStatus kDeclined = 1;
// The content top the dialog's window slides up to (it stops between 61 and 64).
constexpr short kSlideStopTop = 60;
constexpr short kSlideStep = 4;

// unique_ptr does not call its deleter for null, which matters because CFRelease must not be given
// null. The pointer is stripped from T because a type such as CFStringRef is itself a pointer.
struct CFReleaser {
  void operator()(CFTypeRef object) const { CFRelease(object); }
};
// A new CF object, released on every way out of a scope.
template <class T>
using Owned = std::unique_ptr<std::remove_pointer_t<T>, CFReleaser>;

}  // namespace

ProjectPDE::ProjectPDE() {
  CFBundleRef bundle = GetBundleRef();
  if (!bundle) return;
  mResFile = CFBundleOpenBundleResourceMap(bundle);
  if (mResFile == -1) return;
  // Set only once the resource map is open, so the destructor has a bundle whenever mResFile is
  // not -1.
  mBundle = bundle;
  PDEBundle::InitBundle(bundle);
  Owned<CFStringRef> nibName(CreateNIBFileName());
  mLastStatus = nibName ? CreateNibReferenceWithCFBundle(PDEBundle::GetBundle(), nibName.get(), &mNib) : memFullErr;
  if (mLastStatus != noErr) {
    mNib = nullptr;
    return;
  }
  mTitle = PDEBundle::GetLocalizedCFString(CFSTR("PDE Panel Title"));
  // Reached only with an open resource map and a loaded nib. A missing title does not make the
  // object invalid.
  mValid = true;
}

ProjectPDE::~ProjectPDE() {
  if (mResFile != -1) {
    CFBundleCloseBundleResourceMap(mBundle, mResFile);
    mResFile = -1;
  }
  if (mNib) DisposeNibReference(mNib);
  mNib = nullptr;
  delete mPPD;
  mPPD = nullptr;
  if (mTitle) CFRelease(mTitle);
  mTitle = nullptr;
  // The pane first: its destruction clears the data model's status display.
  DiscardPane();
}

// Either pointer may be null, so this also serves before the first build and after one that
// stopped halfway.
void ProjectPDE::DiscardPane() {
  delete mPane;
  mPane = nullptr;
  delete mData;
  mData = nullptr;
}

void ProjectPDE::PaneSize(unsigned long& width, unsigned long& height) const {
  width = kPaneWidth;
  height = kPaneHeight;
}

void ProjectPDE::GetTitle(CFStringRef* title) const {
  if (title) *title = mTitle;
}

bool ProjectPDE::SetupPPD(bool& restored) {
  restored = false;
  // A document already loaded is kept and reported as restored; callers that want a new parse
  // delete mPPD first.
  if (mPPD) {
    restored = true;
    return true;
  }
  CFStringRef identifier = GetBundleID();
  if (!identifier) {
    mLastStatus = memFullErr;
    return false;
  }
  // The leading :: picks the free function, which this method's name would otherwise hide. The
  // result is true even if that function returns null.
  mPPD = ::SetupPPD(mSession, identifier);
  return true;
}

OSStatus ProjectPDE::Initialize(unsigned long* flags, long hostRef, ControlRef parentPane, PMPrintSession session) {
  SaveRestoreResFile keepResFile;
  if (!session) return kDeclined;
  PrinterInfoTicket info(session);
  if (!info.Valid()) return kDeclined;

  UseResFile(mResFile);
  if (flags) *flags = 0;
  mSession = session;
  mHostRef = hostRef;
  mParentPane = parentPane;

  // Dropping the document makes the next SetupPPD parse again instead of reporting a restored one.
  auto fail = [this] {
    delete mPPD;
    mPPD = nullptr;
    return kDeclined;
  };
  // Only the presence of this item counts; its value is not used.
  CFTypeRef compiled = nullptr;
  if (!info.Ticket() || PMTicketGetItem(info.Ticket(), kPMTopLevel, kPMTopLevel,
                                        CFSTR("com.apple.print.PrinterInfo.PMCompiledPPD"), &compiled) != noErr)
    return fail();
  Owned<CFStringRef> key(CreatePostscriptDataFileKey());
  if (!key) return fail();
  PrintSettingsTicket settings(session);
  QDXJobTicket ticket(&settings, key.get());

  CFURLRef ppdURL = nullptr;
  FSRef ppdFile;
  OSStatus status = GetPPDFile(session, ppdURL, ppdFile);
  // Wrapped before the status is tested, so a URL handed out along with an error is released too.
  Owned<CFURLRef> ppd(ppdURL);
  if (status != noErr) return fail();
  Owned<CFURLRef> contents(CreatePDEContentsURL(GetBundleID()));
  if (!contents) return fail();
  PrinterListFile list(contents.get(), kCFPropertyListImmutable);
  if (!list.Valid()) return fail();
  // Not one of our printers: the print-settings ticket is left as it is.
  if (!PPDX::ValidateFileName(ppd.get(), list.Get())) return fail();

  bool restored = false;
  if (!SetupPPD(restored)) return fail();

  // The former pane and model stay until the printer has been accepted and its document set up.
  DiscardPane();
  mData = new (std::nothrow) PDEData(session, mPPD, this);
  if (!mData || !mData->Valid()) return fail();
  mPane = new (std::nothrow) trayscope::UI_Panel(mNib, parentPane, mData);
  if (!mPane) return fail();
  // Saved last: every failure above returns without reaching this.
  ticket.Save(GetBundleID());
  return noErr;
}

OSStatus ProjectPDE::Sync(PMPrintSession session, bool reinitialize) {
  if (!session) return kDeclined;
  JobTicket job(session);
  if (!job.Valid()) return kDeclined;
  Owned<CFStringRef> key(CreatePostscriptDataFileKey());
  if (!key) {
    delete mPPD;
    mPPD = nullptr;
    return noErr;
  }
  PrintSettingsTicket settings(session);
  QDXJobTicket ticket(&settings, key.get());
  if (!ticket.Valid()) {
    delete mPPD;
    mPPD = nullptr;
    return kDeclined;
  }
  CFStringRef identifier = GetBundleID();

  if (reinitialize) {
    delete mPPD;
    mPPD = nullptr;
    DiscardPane();
    // SetupPPD reads mSession, not the argument, so a Sync that comes before Initialize has to
    // fill it.
    if (!mSession) mSession = session;
    bool restored = false;
    SetupPPD(restored);
    mData = new (std::nothrow) PDEData(session, mPPD, this);
    if (mData && mData->Valid()) mPane = new (std::nothrow) trayscope::UI_Panel(mNib, mParentPane, mData);
    // DiscardPane left mPane null, so this one test covers a failed model as well as a failed
    // pane.
    if (!mPane) {
      delete mPPD;
      mPPD = nullptr;
      return memFullErr;
    }
    // A new pane has no event handlers and runs no query until Show. If the parent is hidden now,
    // that waits for Open.
    if (mParentPane && IsControlVisible(mParentPane)) mPane->Show();
    ticket.Save(identifier);
    return noErr;
  }

  if (!mPPD) return noErr;
  // The order counts: the pane's pending changes are committed before the model writes its data
  // into the ticket, and the ticket is saved after both it and the PPD have been added.
  if (mPane) mPane->CommitUserChanges();
  if (mData) mData->OutPostscriptData(ticket);
  ticket.SavePPD(mPPD, identifier);
  ticket.Save(identifier);
  return noErr;
}

OSStatus ProjectPDE::GetSummaryText(CFArrayRef* titles, CFArrayRef* values) {
  SaveRestoreResFile keepResFile;
  if (titles && values) UseResFile(mResFile);
  // The lambda uses mData untested; the first argument tells the collector whether there is a
  // model to ask.
  return PDECollectSummaryText(mData != nullptr, titles, values,
                               [this](CFMutableStringRef title, CFMutableStringRef value, bool& append) {
                                 return mData->GetSummaryLine(title, value, append);
                               });
}

OSStatus ProjectPDE::Open() {
  if (mPane) mPane->Show();
  return noErr;
}

OSStatus ProjectPDE::Close() {
  if (mPane) mPane->Hide();
  return noErr;
}

void ProjectPDE::SlideWindowUp(ControlRef parentPane) {
  WindowRef window = parentPane ? GetControlOwner(parentPane) : nullptr;
  if (!window) return;
  WindowRef sheetParent = nullptr;
  // Success means that the window has a sheet parent, so it is a sheet and stays put.
  if (GetSheetWindowParent(window, &sheetParent) == noErr) return;
  Rect content{0, 0, 0, 0};
  if (GetWindowBounds(window, kWindowContentRgn, &content) != noErr) return;
  // From a content top of 100 the window goes to 99, 95 and so on down to 63, where the next
  // value, 59, ends the loop. A top of 61 gives 60 at once and nothing moves. The last argument
  // keeps the window's place in the front-to-back order.
  for (int y = content.top - 1; y > kSlideStopTop; y -= kSlideStep) MoveWindow(window, content.left, short(y), false);
}

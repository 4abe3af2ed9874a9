/*
 * Turns the session printer's PPD into a parsed document, looks up panes and choice names in a
 * document, and shares documents through a registry. The registry is a heap vector whose address
 * is stored as the value of a Gestalt selector. Installing a document retains it,
 * GetSharedPPDManager returns it with a further reference that the caller must release, and
 * ReleasePPDManager gives up the registry's own. The selector and the vector go away with the last
 * entry.
 */
#include "PPDUtils.h"

#include <algorithm>
#include <vector>

#include "CString.h"
#include "Gestalt.h"
#include "PDEBundle.h"
#include "PPDXElement.h"
#include "PPDXGroups.h"
#include "PPDXPopupControl.h"
#include "PropertyListFile.h"
#include "QDXPPD.h"

QDXPPD* SetupPPD(PMPrintSession session, CFStringRef bundleIdentifier) {
  CFURLRef ppd = nullptr;
  FSRef file;
  if (GetPPDFile(session, ppd, file) != noErr) {
    // GetPPDFile can fail after it has created the URL, so the URL is released on this path too.
    if (ppd) CFRelease(ppd);
    return nullptr;
  }
  QDXPPD* document = nullptr;
  CFURLRef contents = CreatePDEContentsURL(bundleIdentifier);
  if (contents) {
    PrinterListFile list(contents, kCFPropertyListImmutable);
    if (list.Valid()) {
      // The constructor parses only a listed printer's file; a refused one
      // gives a document without lists, which the callers check.
      _PARSE_OPTIONS_ options = _PARSE_OPTIONS_(kSetupParseOptions);
      document = new QDXPPD(ppd, options, list.Get());
    }
    CFRelease(contents);
  }
  CFRelease(ppd);
  return document;
}

bool GetScrollPane(QDXPPD& document, const char* pageKeyword, PPDXScrollPane*& pane) {
  pane = nullptr;
  PPDXProperties* pages = document.GetProperties();
  if (!pages || !pageKeyword) return false;
  PPDXProperty* page = pages->Find(pageKeyword, true);
  if (page) pane = page->GetScrollDown();
  return pane != nullptr;
}

bool GetPPDPopupItemDisplayNameAsCFString(PPDXPopupControl* popup, long position, CFMutableStringRef out) {
  if (!out) return false;
  if (popup && position >= 1 && position <= popup->ItemCount()) {
    long n = 1;
    // The popup itself keeps the place of this walk, so calling this function inside another loop
    // over the same popup disturbs that loop.
    for (_PopupItem* item = popup->FirstItem(); item; item = popup->NextItem(), ++n) {
      if (n != position) continue;
      if (item->mLocalName) {
        CFStringReplaceAll(out, item->mLocalName);
        return true;
      }
      // A choice without a translation shows its keyword.
      CFStringRef keyword =
          item->mKeyword ? CFStringCreateWithCString(kCFAllocatorDefault, *item->mKeyword, kCFStringEncodingMacRoman)
                         : nullptr;
      CFStringReplaceAll(out, keyword ? keyword : CFSTR(""));
      if (keyword) CFRelease(keyword);
      return keyword != nullptr;
    }
  }
  // A missing popup or a position outside 1 to ItemCount ends here, so no old text stays in the
  // caller's string.
  CFStringReplaceAll(out, CFSTR(""));
  return false;
}

// ---- shared registry ----

namespace {

constexpr OSType kSharedPPDSelector = FourCC("QDPd");
using SharedList = std::vector<QDXPPD*>;

SharedList* Published() {
  long value = 0;
  if (Gestalt(kSharedPPDSelector, &value) != noErr) return nullptr;
  return reinterpret_cast<SharedList*>(value);
}

}  // namespace

bool InstallSharedPPDManager(QDXPPD* document) {
  if (!document) return false;
  long value = 0;
  bool published = Gestalt(kSharedPPDSelector, &value) == noErr;
  SharedList* list = reinterpret_cast<SharedList*>(value);
  bool ok = false;
  if (published && list) {
    list->push_back(document);
    ok = true;
  } else {
    auto* fresh = new SharedList{document};
    long slot = reinterpret_cast<long>(fresh);
    // A selector that exists with a null value has its value replaced; an unknown one is created.
    ok = (published ? ReplaceGestaltValue(kSharedPPDSelector, slot) : NewGestaltValue(kSharedPPDSelector, slot)) ==
         noErr;
    if (!ok) delete fresh;
  }
  // Retained only once it is listed, so a failed install leaves the caller's reference count as it
  // was.
  if (ok) document->Retain();
  return ok;
}

QDXPPD* GetSharedPPDManager() {
  SharedList* list = Published();
  if (!list) return nullptr;
  for (QDXPPD* document : *list) {
    // Documents whose manager version differs from this code's own are passed over.
    if (document && document->PPDXManagerVersion() == PPDX::PPDXManagerVersion()) {
      document->Retain();
      return document;
    }
  }
  return nullptr;
}

// Takes no document and drops the oldest entry: after installing A and then B, the first call
// releases A, the second releases B and removes the registry.
void ReleasePPDManager() {
  SharedList* list = Published();
  if (!list) return;
  if (!list->empty()) {
    QDXPPD* document = list->front();
    list->erase(list->begin());
    if (document) document->Release();
  }
  if (list->empty()) {
    DeleteGestaltValue(kSharedPPDSelector);
    delete list;
  }
}

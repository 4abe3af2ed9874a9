// Popups for the print server's own options: made in the document like
// parsed popups, and brought up to date from each fresh read of the server.
#include "QDXPPD.h"

#include <cstring>
#include <new>

#include <CoreFoundation.h>

#include "CString.h"
#include "PPDXControl.h"
#include "PPDXControls.h"
#include "PPDXElement.h"
#include "PPDXErrors.h"
#include "PPDXGroups.h"
#include "PPDXPopupControl.h"


PPDXPopupControl* QDXPPD::PPDCreatePopupMenu(const char* group, const char* keyword,
                                             const char* displayName, PointerList& items,
                                             CString* defaultKeyword) {
  if (!group || !displayName || !mTextConverter) return nullptr;
  if (!keyword || !*keyword || !mControls) return nullptr;

  if (PPDXControl* existing = (mControls ? mControls->FindAnyExact(keyword) : nullptr)) {
    auto* popup = dynamic_cast<PPDXPopupControl*>(existing);
    if (!popup) return nullptr;
    // The popup is there from an earlier fetch or a saved record: bring it
    // up to date instead of adding a second one. A non-null answer means
    // the choices and the default were taken, so choices the rebuild did
    // not take are deleted here.
    if (popup->Rebuild(displayName, items, defaultKeyword))
      items.MakeEmpty();
    else
      PPDXPopupControl::DeleteChoices(items);
    return popup;
  }

  // The declaration only matters to a parse; one is enough.
  if (!FindGroupNameFromList(group)) {
    CFStringRef translation = Translate(group);
    AddGroupNameToList(group, translation, true);
    if (translation) CFRelease(translation);
  }
  PPDXGroup* target = mGroups ? mGroups->Find(group, true) : nullptr;

  CFStringRef name = Translate(displayName);
  PointerList flags;
  auto* popup = new (std::nothrow)
      PPDXPopupControl(keyword, name, flags, true, false, items, defaultKeyword);
  if (name) CFRelease(name);
  if (!popup) return nullptr;
  items.MakeEmpty();

  // Placed only in a roll-down of that name; anywhere else it stays outside
  // the hierarchy. The parse's own placing rules (installable options,
  // orphans kept or not) do not apply to a control that comes afterwards.
  auto* rollDown = dynamic_cast<PPDXRollDown*>(target);
  if (rollDown && rollDown->Controls()) {
    popup->SetParent(rollDown);
    rollDown->Controls()->Add(popup);
  } else {
    RecordError(NewError(29, keyword, false));
  }
  AddControl(popup);
  return popup;
}

bool QDXPPD::PPDReconcilePopupMenu(const char* keyword, const char* displayName,
                                   PointerList& items, CString* defaultKeyword) {
  auto* popup = dynamic_cast<PPDXPopupControl*>((mControls ? mControls->FindAnyExact(keyword) : nullptr));
  if (!popup) return false;
  if (!popup->Rebuild(displayName, items, defaultKeyword)) return false;
  items.MakeEmpty();
  return true;
}

/*
 * Gives C-linkage callers plain functions over the objects of a parsed PPD: controls, control
 * lists, shortcuts, groups, property pages and parse errors. A call forwards to a method of its
 * object, and a null object gets a neutral answer (null, 0, or 1 for the "empty" and "orphan"
 * questions), so results can be chained without a test at every step. One path down runs from page
 * to scroll pane, to its roll-downs, to a control list, to single controls. Lists are walked with
 * a First call and then Next calls; these take no position, so the place in a walk is kept behind
 * the object.
 */
#include "PPDXAccessors.h"

#include "PPDXBooleanControl.h"
#include "PPDXControl.h"
#include "PPDXControls.h"
#include "PPDXElement.h"
#include "PPDXErrors.h"
#include "PPDXGroups.h"
#include "PPDXJobNote.h"
#include "PPDXPopupControl.h"
#include "PPDXRangeControl.h"
#include "PPDXShortcuts.h"

namespace {

// Every yes/no answer that comes from a bool passes through here, so callers see exactly 1 or 0 in
// a Boolean.
inline Boolean Truth(bool value) { return value ? 1 : 0; }

// Fills the caller's record from a choice; false (record left cleared) for
// no choice.
Boolean TakeItem(_PopupItem* item, PopupItemInfo* info) {
  // The return value alone says whether there is a choice. A choice without a keyword still gives
  // 1 with a null `keyword`, so a null field must not be taken for the end of a walk.
  if (!item) return 0;
  if (info) {
    // Nothing is copied here: the record receives pointers to text held elsewhere. A caller that
    // needs the text after the popup is gone has to make its own copy.
    info->keyword = item->mKeyword ? static_cast<const char*>(*item->mKeyword) : nullptr;
    info->localName = item->mLocalName;
  }
  return 1;
}

// Runs before the popup is asked, so a failed call leaves no text of the previous choice behind.
// With two choices, FirstItem and NextItem give 1, and a further NextItem that finds none gives 0
// with both fields null.
void ClearItem(PopupItemInfo* info) {
  if (info) {
    info->keyword = nullptr;
    info->localName = nullptr;
  }
}

}  // namespace

extern "C" {

// ---- Any element ----

const char* Keyword(PPDXElement* element) { return element ? element->Keyword() : nullptr; }
const char* UserName(PPDXElement* element) { return element ? element->UserName() : nullptr; }
Boolean IsVisible(PPDXElement* element) { return element ? Truth(element->IsVisible()) : 0; }
// A null element counts as an orphan, which agrees with the null that GetParent gives for it.
Boolean IsOrphan(PPDXElement* element) { return element ? Truth(element->IsOrphan()) : 1; }
PPDXElement* GetParent(PPDXElement* element) { return element ? element->GetParent() : nullptr; }

// Compares the objects with their own ==, not their addresses. Two null pointers are not equal
// here: the answer is 0 as soon as either one is missing.
Boolean EqualsElement(PPDXElement* a, PPDXElement* b) {
  return a && b ? Truth(*a == *b) : 0;
}

Boolean EqualsKeyWord(PPDXElement* element, const char* text) {
  return element ? Truth(*element == text) : 0;
}

// ---- Any control ----

long GetControlFlagCount(PPDXControl* control) { return control ? control->ControlFlagCount() : 0; }
const char* GetFirstControlFlag(PPDXControl* control) {
  return control ? control->FirstControlFlag() : nullptr;
}
const char* GetNextControlFlag(PPDXControl* control) {
  return control ? control->NextControlFlag() : nullptr;
}
Boolean IsCommandControl(PPDXControl* control) { return control ? Truth(control->IsCommand()) : 0; }
Boolean IsSpoolerControl(PPDXControl* control) { return control ? Truth(control->IsSpooler()) : 0; }
Boolean IsSetupControl(PPDXControl* control) { return control ? Truth(control->IsSetup()) : 0; }
Boolean IsMacVJNControl(PPDXControl* control) { return control ? Truth(control->IsMacVJN()) : 0; }
Boolean IsMacImgShiftControl(PPDXControl* control) {
  return control ? Truth(control->IsMacImgShift()) : 0;
}
// The call carries no buffer size, so the caller must provide enough room beforehand. For a null
// control the result is 0 and `out` is left untouched, so go by the returned number and not by
// what the buffer holds.
long GetPostScript(PPDXControl* control, unsigned char* out) {
  return control ? control->PostScript(out) : 0;
}

// The answer depends on the keyword alone; the control only has to exist.
Boolean IsValidControlKeyword(PPDXControl* control, const char* keyword) {
  return control ? Truth(PPDXControl::ValidKeyword(keyword)) : 0;
}

void ResetControlToDefault(PPDXControl* control) {
  if (control) control->ResetToDefaultValue();
}

// ---- On/off option ----

Boolean IsTrue(PPDXBooleanControl* control) { return control ? Truth(control->IsTrue()) : 0; }
// A null control drops the value without a sign to the caller. The value comes by reference, so it
// must be a real bool object or a temporary made by the compiler.
void SetValue(PPDXBooleanControl* control, const bool& value) {
  if (control) control->SetValue(value);
}
// The PostScript calls for switches, popups and ranges need names of their own, because functions
// with C linkage cannot be overloaded on the parameter type. The same holds for any function added
// to this block.
long BooleanPostScript(PPDXBooleanControl* control, unsigned char* out) {
  return control ? control->PostScript(out) : 0;
}
const char* TrueDisplayText(PPDXBooleanControl* control) {
  return control ? control->TrueDisplayText() : nullptr;
}
const char* FalseDisplayText(PPDXBooleanControl* control) {
  return control ? control->FalseDisplayText() : nullptr;
}
Boolean DefaultState(PPDXBooleanControl* control) {
  return control ? Truth(control->DefaultState()) : 0;
}

// ---- Popup ----

Boolean CanSelectMultipleItems(PPDXPopupControl* popup) {
  return popup ? Truth(popup->CanSelectMultipleItems()) : 0;
}
const char* GetDefaultKeyword(PPDXPopupControl* popup) {
  return popup ? popup->GetDefaultKeyword() : nullptr;
}
const char* GetKeywordLocalName(PPDXPopupControl* popup, const char* keyword) {
  return popup ? popup->GetKeywordLocalName(keyword) : nullptr;
}
// As with GetPostScript, no size is passed for `out`, and a null popup gives 0 without touching
// it.
long GetKeywordPSData(PPDXPopupControl* popup, const char* keyword, unsigned char* out) {
  return popup ? popup->GetKeywordPSData(keyword, out) : 0;
}
Boolean IsKeywordSelected(PPDXPopupControl* popup, const char* keyword) {
  return popup ? Truth(popup->IsKeywordSelected(keyword)) : 0;
}
Boolean SetKeywordSelect(PPDXPopupControl* popup, const char* keyword, const bool& select) {
  return popup ? Truth(popup->SetKeywordSelect(keyword, select)) : 0;
}
long PopupItemCount(PPDXPopupControl* popup) { return popup ? popup->ItemCount() : 0; }

// `info` may be null when the caller only wants to know whether there is a first choice; both
// helpers skip the record then.
Boolean FirstItem(PPDXPopupControl* popup, PopupItemInfo* info) {
  ClearItem(info);
  return popup ? TakeItem(popup->FirstItem(), info) : 0;
}

Boolean NextItem(PPDXPopupControl* popup, PopupItemInfo* info) {
  ClearItem(info);
  return popup ? TakeItem(popup->NextItem(), info) : 0;
}

long PopupPostScript(PPDXPopupControl* popup, unsigned char* out) {
  return popup ? popup->PostScript(out) : 0;
}
// 0 is also the answer for a null popup, so it cannot be told from a real value of 0 unless the
// caller checks the pointer.
long GetPopupValue(PPDXPopupControl* popup) { return popup ? popup->GetValue() : 0; }
void SetPopupValue(PPDXPopupControl* popup, long value) {
  if (popup) popup->SetValue(value);
}
long GetPopupDefaultValue(PPDXPopupControl* popup) { return popup ? popup->DefaultValue() : 0; }

// ---- Range ----

long GetRangeValue(PPDXRangeControl* control) { return control ? control->GetValue() : 0; }
void SetRangeValue(PPDXRangeControl* control, const long& value) {
  if (control) control->SetValue(value);
}
// A null control reads as a range from 0 to 0 with an increment of 0. Code that divides by the
// increment has to test it first.
long GetRangeMinimum(PPDXRangeControl* control) { return control ? control->MinVal() : 0; }
long GetRangeMaximum(PPDXRangeControl* control) { return control ? control->MaxVal() : 0; }
long GetRangeIncrement(PPDXRangeControl* control) { return control ? control->Increment() : 0; }
long GetRangeDefaultVal(PPDXRangeControl* control) { return control ? control->DefaultValue() : 0; }
long RangePostScript(PPDXRangeControl* control, unsigned char* out) {
  return control ? control->PostScript(out) : 0;
}

// ---- Control lists ----

long GetControlCount(PPDXControls* list) { return list ? list->ControlCount() : 0; }
long GetPopupCount(PPDXControls* list) { return list ? list->PopupCount() : 0; }
long GetBooleanCount(PPDXControls* list) { return list ? list->BooleanCount() : 0; }
long GetRangeCount(PPDXControls* list) { return list ? list->RangeCount() : 0; }
long GetJobnoteCount(PPDXControls* list) { return list ? list->JobNoteCount() : 0; }

// With a null list `type` keeps whatever the caller had in it, so look at the returned pointer
// before relying on `type`. The same goes for GetFirst and GetNext.
PPDXControl* Find(PPDXControls* list, const char* text, CNTL_TYPE& type, const bool& exact) {
  return list ? list->Find(text, type, exact) : nullptr;
}
PPDXControl* GetFirst(PPDXControls* list, CNTL_TYPE& type) { return list ? list->First(type) : nullptr; }
PPDXControl* GetNext(PPDXControls* list, CNTL_TYPE& type) { return list ? list->Next(type) : nullptr; }

// The calls for one kind of control return the concrete class, so their results go straight into
// the functions for that kind, with no cast and no CNTL_TYPE to examine.
PPDXPopupControl* GetFirstPopupControl(PPDXControls* list) {
  return list ? list->FirstPopupControl() : nullptr;
}
PPDXPopupControl* GetNextPopupControl(PPDXControls* list) {
  return list ? list->NextPopupControl() : nullptr;
}
PPDXPopupControl* GetFindPopup(PPDXControls* list, const char* text, const bool& exact) {
  return list ? list->FindPopup(text, exact) : nullptr;
}
PPDXBooleanControl* GetFirstBooleanControl(PPDXControls* list) {
  return list ? list->FirstBooleanControl() : nullptr;
}
PPDXBooleanControl* GetNextBooleanControl(PPDXControls* list) {
  return list ? list->NextBooleanControl() : nullptr;
}
PPDXBooleanControl* GetFindBoolean(PPDXControls* list, const char* text, const bool& exact) {
  return list ? list->FindBoolean(text, exact) : nullptr;
}
PPDXRangeControl* GetFirstRangeControl(PPDXControls* list) {
  return list ? list->FirstRangeControl() : nullptr;
}
PPDXRangeControl* GetNextRangeControl(PPDXControls* list) {
  return list ? list->NextRangeControl() : nullptr;
}
PPDXRangeControl* GetFindRangeControl(PPDXControls* list, const char* text, const bool& exact) {
  return list ? list->FindRangeControl(text, exact) : nullptr;
}
PPDXJobNote* GetFirstJobNote(PPDXControls* list) { return list ? list->FirstJobNote() : nullptr; }
PPDXJobNote* GetNextJobNote(PPDXControls* list) { return list ? list->NextJobNote() : nullptr; }
PPDXJobNote* GetFindJobNote(PPDXControls* list, const char* text, const bool& exact) {
  return list ? list->FindJobNote(text, exact) : nullptr;
}

// A missing list counts as empty, in step with the count of 0 and the null first entry it gives.
// The four questions about single kinds below follow the same rule.
Boolean GetEmpty(PPDXControls* list) { return list ? Truth(list->Empty()) : 1; }
Boolean GetNoPopups(PPDXControls* list) { return list ? Truth(list->NoPopups()) : 1; }
Boolean GetNoBooleanControls(PPDXControls* list) { return list ? Truth(list->NoBooleanControls()) : 1; }
Boolean GetNoRangeControls(PPDXControls* list) { return list ? Truth(list->NoRangeControls()) : 1; }
Boolean GetNoJobNotes(PPDXControls* list) { return list ? Truth(list->NoJobNotes()) : 1; }

// ---- Shortcuts ----

Boolean IsShortcutsListEmpty(PPDXShortcuts* list) { return list ? Truth(list->Empty()) : 1; }
long GetShortcutCount(PPDXShortcuts* list) { return list ? list->Count() : 0; }
// The popup returned can be passed on unchecked: for a null list,
// GetPopupValue(GetPageSizeShortcut(list)) simply gives 0.
PPDXPopupControl* GetPageSizeShortcut(PPDXShortcuts* list) { return list ? list->PageSize() : nullptr; }
PPDXPopupControl* GetInputSlotShortcut(PPDXShortcuts* list) { return list ? list->InputSlot() : nullptr; }
PPDXPopupControl* GetDuplexShortcut(PPDXShortcuts* list) { return list ? list->Duplex() : nullptr; }
PPDXPopupControl* GetOrientationShortcut(PPDXShortcuts* list) {
  return list ? list->Orientation() : nullptr;
}
PPDXPopupControl* GetHuemasterShortcut(PPDXShortcuts* list) { return list ? list->Huemaster() : nullptr; }
PPDXPopupControl* GetMediaSourceShortcut(PPDXShortcuts* list) {
  return list ? list->MediaSource() : nullptr;
}
PPDXPopupControl* FindShortcut(PPDXShortcuts* list, const char* text, const bool& exact) {
  return list ? list->Find(text, exact) : nullptr;
}
PPDXPopupControl* FirstShortcut(PPDXShortcuts* list) { return list ? list->First() : nullptr; }
PPDXPopupControl* NextShortcut(PPDXShortcuts* list) { return list ? list->Next() : nullptr; }

// ---- Group lists ----

PPDXGroup* FirstGroup(PPDXGroups* list) { return list ? list->First() : nullptr; }
// Also walks the roll-downs of a scroll pane, since GetScrollPaneRollDowns returns the same list
// type.
PPDXGroup* NextGroup(PPDXGroups* list) { return list ? list->Next() : nullptr; }
PPDXGroup* FindGroup(PPDXGroups* list, const char* text, const bool& exact) {
  return list ? list->Find(text, exact) : nullptr;
}
Boolean IsGrouPointerListEmpty(PPDXGroups* list) { return list ? Truth(list->Empty()) : 1; }
long GroupCount(PPDXGroups* list) { return list ? list->Count() : 0; }

// ---- Roll-downs and scroll panes ----
// A group of another kind has no such list; it is answered with null rather
// than read as the wrong class.

PPDXControls* GetRollDownControlList(PPDXGroup* group) {
  // The cast gives null both for a null group and for a group of another kind, so the one test
  // below covers both cases. A scroll pane passed here therefore yields null, not a list.
  auto* rollDown = dynamic_cast<PPDXRollDown*>(group);
  return rollDown ? rollDown->Controls() : nullptr;
}
Boolean IsRollDown(PPDXGroup* group) { return Truth(dynamic_cast<PPDXRollDown*>(group) != nullptr); }

PPDXGroups* GetScrollPaneRollDowns(PPDXGroup* group) {
  auto* pane = dynamic_cast<PPDXScrollPane*>(group);
  return pane ? pane->RollDowns() : nullptr;
}
Boolean IsScrollPane(PPDXGroup* group) { return Truth(dynamic_cast<PPDXScrollPane*>(group) != nullptr); }

// ---- Page lists ----

PPDXProperty* FirstProperty(PPDXProperties* list) { return list ? list->First() : nullptr; }
PPDXProperty* NextProperty(PPDXProperties* list) { return list ? list->Next() : nullptr; }
PPDXProperty* FindProperty(PPDXProperties* list, const char* text, const bool& exact) {
  return list ? list->Find(text, exact) : nullptr;
}
Boolean IsPropertyListEmpty(PPDXProperties* list) { return list ? Truth(list->Empty()) : 1; }
long PropertyCount(PPDXProperties* list) { return list ? list->Count() : 0; }

// ---- Property pages ----

Boolean ShowPropInPrintProp(PPDXProperty* page) { return page ? Truth(page->ShowInPrintProp()) : 0; }
Boolean ShowPropInApp(PPDXProperty* page) { return page ? Truth(page->ShowInApp()) : 0; }
PPDXScrollPane* GetPropertyScrollDown(PPDXProperty* page) { return page ? page->GetScrollDown() : nullptr; }
// A null pane is ignored like a null page, so this call cannot be used to take a pane away from a
// page.
void SetPropertyScrollDown(PPDXProperty* page, PPDXScrollPane* pane) {
  if (page && pane) page->SetScrollDown(pane);
}
// Accepts any element, so a caller holding only the base pointer can find out whether the page
// functions apply. Null gives 0.
Boolean IsPropertyPage(PPDXElement* element) {
  return Truth(dynamic_cast<PPDXProperty*>(element) != nullptr);
}

// ---- Parse errors ----

PPDXErrorObj* FirstError(PPDXErrors* list) { return list ? list->First() : nullptr; }
PPDXErrorObj* NextError(PPDXErrors* list) { return list ? list->Next() : nullptr; }
// PPDX::GetErrors can return null, for instance for a document made with the default constructor;
// that reads as no errors here, as it does in PPDX::IsValidPPD.
Boolean ErrorListIsEmpty(PPDXErrors* list) { return list ? Truth(list->Empty()) : 1; }
long ErrorCount(PPDXErrors* list) { return list ? list->Count() : 0; }
const char* GetErrorKeyword(PPDXErrorObj* error) { return error ? error->Keyword() : nullptr; }
const char* GetErrorDescription(CError* error) { return error ? error->Description() : nullptr; }
// Answers for this one error only. The document's AllErrorsFatal setting is applied in
// PPDX::IsValidPPD, so a document can be invalid although its only error gives 0 here.
Boolean IsErrorFatal(CError* error) { return error ? Truth(error->IsFatal()) : 0; }

}  // extern "C"

// Plain functions over the option model, exported under unmangled names for
// code that cannot call the classes' member functions. Each takes the object
// first, then the member function's own arguments, and forwards the call; a
// null object is answered with a fixed value and nothing else is done.
// Truth values come back as 0 or 1.
#pragma once

#include "MacTypes.h"
#include "PPDXTypes.h"

typedef const struct __CFString* CFStringRef;

class CError;
class PPDXBooleanControl;
class PPDXControl;
class PPDXControls;
class PPDXElement;
class PPDXErrorObj;
class PPDXErrors;
class PPDXGroup;
class PPDXGroups;
class PPDXJobNote;
class PPDXPopupControl;
class PPDXProperties;
class PPDXProperty;
class PPDXRangeControl;
class PPDXScrollPane;
class PPDXShortcuts;

// One choice of a popup as FirstItem / NextItem hand it out. Both fields
// point into the popup (nothing is copied or retained) and live as long as
// the choice does.
struct PopupItemInfo {
  const char* keyword;    // the option keyword, null when the choice has none
  CFStringRef localName;  // the display name, null when the choice has none
};

// Exported even from a module built with hidden visibility. A module that
// links the static library still has to pull this object in (whole archive,
// or a reference to one of the functions).
#pragma GCC visibility push(default)
extern "C" {

// ---- Any element ----
const char* Keyword(PPDXElement* element);
const char* UserName(PPDXElement* element);
Boolean IsVisible(PPDXElement* element);
Boolean IsOrphan(PPDXElement* element);
PPDXElement* GetParent(PPDXElement* element);
Boolean EqualsElement(PPDXElement* a, PPDXElement* b);
Boolean EqualsKeyWord(PPDXElement* element, const char* text);

// ---- Any control ----
long GetControlFlagCount(PPDXControl* control);
const char* GetFirstControlFlag(PPDXControl* control);
const char* GetNextControlFlag(PPDXControl* control);
Boolean IsCommandControl(PPDXControl* control);
Boolean IsSpoolerControl(PPDXControl* control);
Boolean IsSetupControl(PPDXControl* control);
Boolean IsMacVJNControl(PPDXControl* control);
Boolean IsMacImgShiftControl(PPDXControl* control);
long GetPostScript(PPDXControl* control, unsigned char* out);
Boolean IsValidControlKeyword(PPDXControl* control, const char* keyword);
void ResetControlToDefault(PPDXControl* control);

// ---- On/off option ----
Boolean IsTrue(PPDXBooleanControl* control);
void SetValue(PPDXBooleanControl* control, const bool& value);
long BooleanPostScript(PPDXBooleanControl* control, unsigned char* out);
const char* TrueDisplayText(PPDXBooleanControl* control);
const char* FalseDisplayText(PPDXBooleanControl* control);
Boolean DefaultState(PPDXBooleanControl* control);

// ---- Popup ----
Boolean CanSelectMultipleItems(PPDXPopupControl* popup);
const char* GetDefaultKeyword(PPDXPopupControl* popup);
const char* GetKeywordLocalName(PPDXPopupControl* popup, const char* keyword);
long GetKeywordPSData(PPDXPopupControl* popup, const char* keyword, unsigned char* out);
Boolean IsKeywordSelected(PPDXPopupControl* popup, const char* keyword);
Boolean SetKeywordSelect(PPDXPopupControl* popup, const char* keyword, const bool& select);
long PopupItemCount(PPDXPopupControl* popup);
// Both clear `info` first; false when there is no (further) choice. They
// move the popup's choice cursor.
Boolean FirstItem(PPDXPopupControl* popup, PopupItemInfo* info);
Boolean NextItem(PPDXPopupControl* popup, PopupItemInfo* info);
long PopupPostScript(PPDXPopupControl* popup, unsigned char* out);
long GetPopupValue(PPDXPopupControl* popup);
void SetPopupValue(PPDXPopupControl* popup, long value);
long GetPopupDefaultValue(PPDXPopupControl* popup);

// ---- Range ----
long GetRangeValue(PPDXRangeControl* control);
void SetRangeValue(PPDXRangeControl* control, const long& value);
long GetRangeMinimum(PPDXRangeControl* control);
long GetRangeMaximum(PPDXRangeControl* control);
long GetRangeIncrement(PPDXRangeControl* control);
long GetRangeDefaultVal(PPDXRangeControl* control);
long RangePostScript(PPDXRangeControl* control, unsigned char* out);

// ---- Control lists ----
long GetControlCount(PPDXControls* list);
long GetPopupCount(PPDXControls* list);
long GetBooleanCount(PPDXControls* list);
long GetRangeCount(PPDXControls* list);
long GetJobnoteCount(PPDXControls* list);
PPDXControl* Find(PPDXControls* list, const char* text, CNTL_TYPE& type, const bool& exact);
PPDXControl* GetFirst(PPDXControls* list, CNTL_TYPE& type);
PPDXControl* GetNext(PPDXControls* list, CNTL_TYPE& type);
PPDXPopupControl* GetFirstPopupControl(PPDXControls* list);
PPDXPopupControl* GetNextPopupControl(PPDXControls* list);
PPDXPopupControl* GetFindPopup(PPDXControls* list, const char* text, const bool& exact);
PPDXBooleanControl* GetFirstBooleanControl(PPDXControls* list);
PPDXBooleanControl* GetNextBooleanControl(PPDXControls* list);
PPDXBooleanControl* GetFindBoolean(PPDXControls* list, const char* text, const bool& exact);
PPDXRangeControl* GetFirstRangeControl(PPDXControls* list);
PPDXRangeControl* GetNextRangeControl(PPDXControls* list);
PPDXRangeControl* GetFindRangeControl(PPDXControls* list, const char* text, const bool& exact);
PPDXJobNote* GetFirstJobNote(PPDXControls* list);
PPDXJobNote* GetNextJobNote(PPDXControls* list);
PPDXJobNote* GetFindJobNote(PPDXControls* list, const char* text, const bool& exact);
Boolean GetEmpty(PPDXControls* list);
Boolean GetNoPopups(PPDXControls* list);
Boolean GetNoBooleanControls(PPDXControls* list);
Boolean GetNoRangeControls(PPDXControls* list);
Boolean GetNoJobNotes(PPDXControls* list);

// ---- Shortcuts ----
Boolean IsShortcutsListEmpty(PPDXShortcuts* list);
long GetShortcutCount(PPDXShortcuts* list);
PPDXPopupControl* GetPageSizeShortcut(PPDXShortcuts* list);
PPDXPopupControl* GetInputSlotShortcut(PPDXShortcuts* list);
PPDXPopupControl* GetDuplexShortcut(PPDXShortcuts* list);
PPDXPopupControl* GetOrientationShortcut(PPDXShortcuts* list);
PPDXPopupControl* GetHuemasterShortcut(PPDXShortcuts* list);
PPDXPopupControl* GetMediaSourceShortcut(PPDXShortcuts* list);
PPDXPopupControl* FindShortcut(PPDXShortcuts* list, const char* text, const bool& exact);
PPDXPopupControl* FirstShortcut(PPDXShortcuts* list);
PPDXPopupControl* NextShortcut(PPDXShortcuts* list);

// ---- Group lists ----
PPDXGroup* FirstGroup(PPDXGroups* list);
PPDXGroup* NextGroup(PPDXGroups* list);
PPDXGroup* FindGroup(PPDXGroups* list, const char* text, const bool& exact);
Boolean IsGrouPointerListEmpty(PPDXGroups* list);
long GroupCount(PPDXGroups* list);

// ---- Roll-downs and scroll panes, given as groups ----
// The lists answer null for a group of another kind.
PPDXControls* GetRollDownControlList(PPDXGroup* group);
Boolean IsRollDown(PPDXGroup* group);
PPDXGroups* GetScrollPaneRollDowns(PPDXGroup* group);
Boolean IsScrollPane(PPDXGroup* group);

// ---- Page lists ----
PPDXProperty* FirstProperty(PPDXProperties* list);
PPDXProperty* NextProperty(PPDXProperties* list);
PPDXProperty* FindProperty(PPDXProperties* list, const char* text, const bool& exact);
Boolean IsPropertyListEmpty(PPDXProperties* list);
long PropertyCount(PPDXProperties* list);

// ---- Property pages ----
Boolean ShowPropInPrintProp(PPDXProperty* page);
Boolean ShowPropInApp(PPDXProperty* page);
PPDXScrollPane* GetPropertyScrollDown(PPDXProperty* page);
void SetPropertyScrollDown(PPDXProperty* page, PPDXScrollPane* pane);
Boolean IsPropertyPage(PPDXElement* element);

// ---- Parse errors ----
PPDXErrorObj* FirstError(PPDXErrors* list);
PPDXErrorObj* NextError(PPDXErrors* list);
Boolean ErrorListIsEmpty(PPDXErrors* list);
long ErrorCount(PPDXErrors* list);
const char* GetErrorKeyword(PPDXErrorObj* error);
const char* GetErrorDescription(CError* error);
Boolean IsErrorFatal(CError* error);

}  // extern "C"
#pragma GCC visibility pop

// Controls: creation, the tree of a window, values, titles, control data,
// visibility, enabling, focus and mouse tracking.
#include <algorithm>
#include <cstring>

#include "CFString.h"
#include "PlatformFaults.h"
#include "UIInternal.h"

namespace qdxui {

OpaqueMenuRef* NewMenuInternal(MenuID id);
// Set while a NIB window is built: its controls do not count as the
// caller's own control creations at the "CreateControl" fault point.
bool gBuildingNib = false;

// Returns the window's root control, making it on first need, or null for a dead window. The
// root's bounds start at 0,0 whatever the window's position: a window with top 40, left 10, bottom
// 240 and right 310 gets a root of 0, 0, 200, 300.
ControlRef EnsureRoot(WindowRef w) {
  if (!WindowAlive(w)) return nullptr;
  if (w->root) return w->root;
  auto* c = new OpaqueControlRef();
  c->owner = w;
  c->kind = kControlKindRootControl;
  c->bounds = Rect{0, 0, short(w->bounds.bottom - w->bounds.top), short(w->bounds.right - w->bounds.left)};
  c->targetId = NewTarget(TargetKind::Control, c);
  RegisterControl(c);
  w->root = c;
  return c;
}

// Each control stores its own owner, so moving a branch to another window has to rewrite every
// descendant too.
void SetSubtreeOwner(ControlRef c, WindowRef w) {
  c->owner = w;
  for (ControlRef k : c->children) SetSubtreeOwner(k, w);
}

// The caller owns the returned string and must release it. A null input becomes an empty string.
CFStringRef CopyOrEmpty(CFStringRef s) {
  return s ? CFStringCreateCopy(nullptr, s) : CFStringCreateWithCString(nullptr, "", kCFStringEncodingMacRoman);
}

namespace {

// Lists the kinds EmbedControl accepts as containers.
bool IsEmbedder(OSType kind) {
  switch (kind) {
    case kControlKindRootControl:
    case kControlKindUserPane:
    case kControlKindGroupBox:
    case kControlKindRadioGroup:
    case kControlKindBevelButton:
      return true;
    default:
      return false;
  }
}

// A control counts as within itself. The walk ends only because parent links form no cycle, which
// EmbedControl ensures by calling this before it links anything.
bool Within(ControlRef c, ControlRef ancestor) {
  for (ControlRef p = c; p; p = p->parent)
    if (p == ancestor) return true;
  return false;
}

// Unlinks the control from its parent but leaves its owner and its own children alone, so the
// caller must either link it again or delete it.
void Detach(ControlRef c) {
  if (c->parent) std::erase(c->parent->children, c);
  c->parent = nullptr;
}

void Replace(CFStringRef& slot, CFStringRef s) {
  // The copy is taken before the old string is released, so passing the string already held in the
  // slot works.
  CFStringRef copy = CopyOrEmpty(s);
  if (slot) CFRelease(slot);
  slot = copy;
}

// Gives the button's position among all children of the group, counted from 1, or 0 if it is not a
// child. Children of other kinds take up positions too, matching the count in CheckRadioInGroup.
int RadioIndex(ControlRef group, ControlRef button) {
  for (size_t i = 0; i < group->children.size(); ++i)
    if (group->children[i] == button) return int(i) + 1;
  return 0;
}

// Turns on the radio button at the given position and turns off the others; 0 turns all of them
// off. With three buttons and index 2, their values become 0, 1, 0 and the group's value becomes
// 2. Values are written directly because SetControl32BitValue would call back into this function.
void CheckRadioInGroup(ControlRef group, int index) {
  for (size_t i = 0; i < group->children.size(); ++i) {
    ControlRef k = group->children[i];
    if (k->kind == kControlKindRadioButton) k->value = (int(i) + 1 == index) ? 1 : 0;
  }
  group->value = index;
}

// Shared first step of the creation functions. The new control is registered and hung under the
// window's root, after the existing children; EmbedControl can move it later. On failure the
// output is null, provided the output pointer itself was given.
OSStatus NewControl(WindowRef window, const Rect* bounds, OSType kind, CFStringRef title, ControlRef* out) {
  if (!out) return paramErr;
  *out = nullptr;
  if (!WindowAlive(window) || !bounds) return paramErr;
  // Tested before EnsureRoot, so a simulated failure does not leave a new root behind in the
  // window.
  if (!gBuildingNib && PlatformFaults::ShouldFail("CreateControl")) return memFullErr;
  ControlRef root = EnsureRoot(window);
  if (!root) return errNoRootControl;
  auto* c = new OpaqueControlRef();
  c->owner = window;
  c->kind = kind;
  c->bounds = *bounds;
  c->title = CopyOrEmpty(title);
  c->targetId = NewTarget(TargetKind::Control, c);
  RegisterControl(c);
  c->parent = root;
  root->children.push_back(c);
  *out = c;
  return noErr;
}

}  // namespace
}  // namespace qdxui

using namespace qdxui;

// User panes.
ControlUserPaneDrawUPP NewControlUserPaneDrawUPP(ControlUserPaneDrawProcPtr proc) { return proc; }
// A UPP here is the plain procedure pointer, so there is nothing to free.
void DisposeControlUserPaneDrawUPP(ControlUserPaneDrawUPP) {}
void InvokeControlUserPaneDrawUPP(ControlRef control, ControlPartCode part, ControlUserPaneDrawUPP upp) {
  if (upp) upp(control, part);
}

OSStatus CreateRootControl(WindowRef window, ControlRef* outControl) {
  if (outControl) *outControl = nullptr;
  if (!WindowAlive(window)) return errInvalidWindowRef;
  // The first control created in a window already makes a root through EnsureRoot, so an explicit
  // call has to come before that or it ends here.
  if (window->root) return errRootAlreadyExists;
  if (PlatformFaults::ShouldFail("CreateControl")) return memFullErr;
  ControlRef root = EnsureRoot(window);
  if (outControl) *outControl = root;
  return noErr;
}

OSStatus GetRootControl(WindowRef window, ControlRef* outControl) {
  if (!outControl) return paramErr;
  *outControl = nullptr;
  if (!WindowAlive(window)) return errInvalidWindowRef;
  // Unlike EnsureRoot, a query does not create the missing root.
  if (!window->root) return errNoRootControl;
  *outControl = window->root;
  return noErr;
}

OSStatus CreatePushButtonControl(WindowRef window, const Rect* bounds, CFStringRef title, ControlRef* outControl) {
  return NewControl(window, bounds, kControlKindPushButton, title, outControl);
}

OSStatus CreateBevelButtonControl(WindowRef window, const Rect* bounds, CFStringRef title, ControlRef* outControl) {
  return NewControl(window, bounds, kControlKindBevelButton, title, outControl);
}

// Check boxes take values 0 to 2 and radio buttons 0 to 1. The maximum is set first because the
// initial value is clamped to it: 5 becomes 2 for a check box and 1 for a radio button.
static OSStatus NewToggle(OSType kind, WindowRef window, const Rect* bounds, CFStringRef title, SInt32 value,
                          Boolean autoToggle, ControlRef* outControl) {
  OSStatus err = NewControl(window, bounds, kind, title, outControl);
  if (err) return err;
  (*outControl)->maximum = (kind == kControlKindCheckBox) ? 2 : 1;
  (*outControl)->value = std::clamp<SInt32>(value, 0, (*outControl)->maximum);
  (*outControl)->autoToggle = autoToggle;
  return noErr;
}

OSStatus CreateCheckBoxControl(WindowRef window, const Rect* bounds, CFStringRef title, SInt32 initialValue,
                               Boolean autoToggle, ControlRef* outControl) {
  return NewToggle(kControlKindCheckBox, window, bounds, title, initialValue, autoToggle, outControl);
}

OSStatus CreateRadioButtonControl(WindowRef window, const Rect* bounds, CFStringRef title, SInt32 initialValue,
                                  Boolean autoToggle, ControlRef* outControl) {
  return NewToggle(kControlKindRadioButton, window, bounds, title, initialValue, autoToggle, outControl);
}

OSStatus CreateRadioGroupControl(WindowRef window, const Rect* bounds, ControlRef* outControl) {
  return NewControl(window, bounds, kControlKindRadioGroup, nullptr, outControl);
}

// The content goes into the text field, which the text tags of SetControlData and GetControlData
// use; the title stays an empty string. A null style keeps the font the control was built with.
static OSStatus NewText(OSType kind, WindowRef window, const Rect* bounds, CFStringRef text,
                        const ControlFontStyleRec* style, ControlRef* outControl) {
  OSStatus err = NewControl(window, bounds, kind, nullptr, outControl);
  if (err) return err;
  (*outControl)->text = CopyOrEmpty(text);
  if (style) (*outControl)->font = *style;
  return noErr;
}

OSStatus CreateStaticTextControl(WindowRef window, const Rect* bounds, CFStringRef text,
                                 const ControlFontStyleRec* style, ControlRef* outControl) {
  return NewText(kControlKindStaticText, window, bounds, text, style, outControl);
}

OSStatus CreateEditTextControl(WindowRef window, const Rect* bounds, CFStringRef text, Boolean isPassword,
                               Boolean, const ControlFontStyleRec* style, ControlRef* outControl) {
  OSStatus err = NewText(kControlKindEditText, window, bounds, text, style, outControl);
  // The output pointer refers to a control only when creation succeeded, hence the test.
  if (!err) (*outControl)->password = isPassword;
  return err;
}

OSStatus CreateEditUnicodeTextControl(WindowRef window, const Rect* bounds, CFStringRef text, Boolean isPassword,
                                      const ControlFontStyleRec* style, ControlRef* outControl) {
  OSStatus err = NewText(kControlKindEditUnicodeText, window, bounds, text, style, outControl);
  if (!err) (*outControl)->password = isPassword;
  return err;
}

OSStatus CreatePopupButtonControl(WindowRef window, const Rect* bounds, CFStringRef title, SInt16 menuID,
                                  Boolean, SInt16, SInt16, Style, ControlRef* outControl) {
  OSStatus err = NewControl(window, bounds, kControlKindPopupButton, title, outControl);
  if (err) return err;
  ControlRef c = *outControl;
  c->menuID = menuID;
  // The control holds this menu until SetControlPopupMenuHandle swaps it or DisposeControl
  // releases it.
  c->menu = NewMenuInternal(menuID);
  c->minimum = 0;
  // With minimum and maximum both 0, SetControl32BitValue clamps every value to 0, so the maximum
  // has to be raised before an item can be chosen.
  c->maximum = 0;
  c->value = 0;
  return noErr;
}

OSStatus CreateGroupBoxControl(WindowRef window, const Rect* bounds, CFStringRef title, Boolean,
                               ControlRef* outControl) {
  return NewControl(window, bounds, kControlKindGroupBox, title, outControl);
}
OSStatus CreateSeparatorControl(WindowRef window, const Rect* bounds, ControlRef* outControl) {
  return NewControl(window, bounds, kControlKindSeparator, nullptr, outControl);
}
OSStatus CreateUserPaneControl(WindowRef window, const Rect* bounds, UInt32, ControlRef* outControl) {
  return NewControl(window, bounds, kControlKindUserPane, nullptr, outControl);
}
OSStatus CreateChasingArrowsControl(WindowRef window, const Rect* bounds, ControlRef* outControl) {
  return NewControl(window, bounds, kControlKindChasingArrows, nullptr, outControl);
}
OSStatus CreateProgressBarControl(WindowRef window, const Rect* bounds, SInt32 value, SInt32 minimum,
                                  SInt32 maximum, Boolean indeterminate, ControlRef* outControl) {
  OSStatus err = NewControl(window, bounds, kControlKindProgressBar, nullptr, outControl);
  if (err) return err;
  ControlRef c = *outControl;
  c->minimum = minimum;
  // std::clamp needs its lower bound not to exceed its upper one. A minimum of 10 with a maximum
  // of 5 gives the range 10 to 10, and a value of 7 then becomes 10.
  c->maximum = std::max(minimum, maximum);
  c->value = std::clamp(value, c->minimum, c->maximum);
  c->indeterminate = indeterminate;
  return noErr;
}

// Disposes of the whole branch, children first. Each child detaches itself from this control's
// list, which is what shortens the list and ends the loop. The control's strings and its menu
// reference are released with it, and pointers to it or its descendants must not be used
// afterwards.
void DisposeControl(ControlRef control) {
  if (!ControlAlive(control)) return;
  while (!control->children.empty()) DisposeControl(control->children.back());
  Detach(control);
  WindowRef w = control->owner;
  // The window's fields are touched only while it is alive. As each descendant passes through here
  // as well, focus anywhere in the branch is cleared.
  if (w && WindowAlive(w)) {
    if (w->root == control) w->root = nullptr;
    if (w->focus == control) w->focus = nullptr;
  }
  UnregisterControl(control);
  DropTarget(control->targetId);
  if (control->title) CFRelease(control->title);
  if (control->text) CFRelease(control->text);
  if (control->menu) ReleaseMenu(control->menu);
  delete control;
}

Boolean IsValidControlHandle(ControlRef control) { return ControlAlive(control); }

// Moves a control with its whole branch into a container, possibly in another window. All checks
// come before the first change, so a refused call leaves both trees as they were.
OSStatus EmbedControl(ControlRef control, ControlRef container) {
  if (!ControlAlive(control) || !ControlAlive(container)) return errInvalidWindowRef;
  if (control->kind == kControlKindRootControl) return errCantEmbedRoot;
  // Refuses the control itself and its own descendants as the target. Either would close a loop in
  // the parent links, and the upward walks would never end.
  if (Within(container, control)) return errCantEmbedIntoSelf;
  if (!IsEmbedder(container->kind)) return errControlIsNotEmbedder;
  WindowRef from = control->owner;
  // A window's focus must be a control that it owns, so the old window gives up focus inside the
  // branch before the owner changes.
  if (from && WindowAlive(from) && from != container->owner && from->focus && Within(from->focus, control))
    from->focus = nullptr;
  // Detaching first keeps the control in one list only. Embedding it again in the same container
  // moves it to the end, which changes its index.
  Detach(control);
  control->parent = container;
  container->children.push_back(control);
  SetSubtreeOwner(control, container->owner);
  // A radio group's value is a child position, so its maximum follows the number of children:
  // after the third is embedded it is 3.
  if (container->kind == kControlKindRadioGroup) container->maximum = SInt32(container->children.size());
  return noErr;
}

OSStatus GetSuperControl(ControlRef control, ControlRef* outParent) {
  if (!outParent) return paramErr;
  *outParent = nullptr;
  if (!ControlAlive(control)) return errInvalidWindowRef;
  // The root has no parent, so asking for its parent gives this error as well.
  if (!control->parent) return errNoRootControl;
  *outParent = control->parent;
  return noErr;
}

OSStatus CountSubControls(ControlRef control, UInt16* outCount) {
  if (!outCount) return paramErr;
  *outCount = 0;
  if (!ControlAlive(control)) return errInvalidWindowRef;
  *outCount = UInt16(control->children.size());
  return noErr;
}

OSStatus GetIndexedSubControl(ControlRef control, UInt16 index, ControlRef* outSubControl) {
  if (!outSubControl) return paramErr;
  *outSubControl = nullptr;
  if (!ControlAlive(control)) return errInvalidWindowRef;
  // Indexes start at 1, so index 1 reads children[0], and 0 is rejected before the subtraction
  // below could wrap.
  if (index < 1 || index > control->children.size()) return paramErr;
  *outSubControl = control->children[index - 1];
  return noErr;
}

WindowRef GetControlOwner(ControlRef control) { return ControlAlive(control) ? control->owner : nullptr; }

// Searches depth first, a control before its children, and returns the first match, so with
// duplicate IDs the earlier one in that order wins. The root is never returned itself, but its
// children are searched.
static ControlRef FindByID(ControlRef c, const ControlID& id) {
  if (c->kind != kControlKindRootControl && c->id.signature == id.signature && c->id.id == id.id) return c;
  for (ControlRef k : c->children)
    if (ControlRef f = FindByID(k, id)) return f;
  return nullptr;
}

OSStatus GetControlByID(WindowRef window, const ControlID* id, ControlRef* outControl) {
  if (!outControl) return paramErr;
  *outControl = nullptr;
  if (!WindowAlive(window) || !id) return paramErr;
  ControlRef c = window->root ? FindByID(window->root, *id) : nullptr;
  // A window without a root and an ID without a match give the same error.
  if (!c) return errUnknownControl;
  *outControl = c;
  return noErr;
}

OSStatus GetControlID(ControlRef control, ControlID* outID) {
  if (!ControlAlive(control) || !outID) return paramErr;
  *outID = control->id;
  return noErr;
}
OSStatus SetControlID(ControlRef control, const ControlID* id) {
  if (!ControlAlive(control) || !id) return paramErr;
  // Duplicates within the window are accepted; GetControlByID then decides by tree order.
  control->id = *id;
  return noErr;
}
OSStatus GetControlKind(ControlRef control, ControlKind* outKind) {
  if (!ControlAlive(control) || !outKind) return paramErr;
  outKind->signature = kControlKindSignatureApple;
  outKind->kind = control->kind;
  return noErr;
}
OSStatus GetControlCommandID(ControlRef control, UInt32* outCommandID) {
  if (!ControlAlive(control) || !outCommandID) return paramErr;
  *outCommandID = control->command;
  return noErr;
}
OSStatus SetControlCommandID(ControlRef control, UInt32 commandID) {
  if (!ControlAlive(control)) return paramErr;
  control->command = commandID;
  return noErr;
}

// Values.
SInt32 GetControl32BitValue(ControlRef control) { return ControlAlive(control) ? control->value : 0; }

// Clamps and stores a value while keeping radio buttons and their group in step. For a group the
// value is the position of the checked child, with 0 for none. Setting the second button of a
// group to 1 finds index 2, clears the other buttons and sets the group's value to 2.
void SetControl32BitValue(ControlRef control, SInt32 value) {
  if (!ControlAlive(control)) return;
  if (control->kind == kControlKindRadioGroup) {
    CheckRadioInGroup(control, std::clamp<SInt32>(value, 0, SInt32(control->children.size())));
    return;
  }
  // Taking the larger bound as the upper limit keeps the clamp valid even if the stored maximum
  // lies below the minimum.
  value = std::clamp(value, control->minimum, std::max(control->minimum, control->maximum));
  control->value = value;
  if (control->kind == kControlKindRadioButton && value == 1 && control->parent &&
      control->parent->kind == kControlKindRadioGroup)
    CheckRadioInGroup(control->parent, RadioIndex(control->parent, control));
}

SInt32 GetControl32BitMinimum(ControlRef control) { return ControlAlive(control) ? control->minimum : 0; }
// Raising the minimum pushes the other two fields up so that minimum, value and maximum stay in
// order. A range of 0 to 5 with value 3 and a new minimum of 8 ends with all three at 8.
void SetControl32BitMinimum(ControlRef control, SInt32 minimum) {
  if (!ControlAlive(control)) return;
  control->minimum = minimum;
  if (control->maximum < minimum) control->maximum = minimum;
  if (control->value < minimum) control->value = minimum;
}
SInt32 GetControl32BitMaximum(ControlRef control) { return ControlAlive(control) ? control->maximum : 0; }
// The mirror case: bounds and value are pulled down to the new maximum. With 0 to 100 and value
// 80, a maximum of 50 leaves the value at 50.
void SetControl32BitMaximum(ControlRef control, SInt32 maximum) {
  if (!ControlAlive(control)) return;
  control->maximum = maximum;
  if (control->minimum > maximum) control->minimum = maximum;
  if (control->value > maximum) control->value = maximum;
}
// Pins to the 16-bit limits instead of wrapping: 70000 reads as 32767, not 4464. Callers that need
// the exact number must use the 32-bit getters.
static SInt16 Clip16(SInt32 v) { return SInt16(std::clamp<SInt32>(v, -32768, 32767)); }
SInt16 GetControlValue(ControlRef control) { return Clip16(GetControl32BitValue(control)); }
void SetControlValue(ControlRef control, SInt16 value) { SetControl32BitValue(control, value); }
SInt16 GetControlMinimum(ControlRef control) { return Clip16(GetControl32BitMinimum(control)); }
void SetControlMinimum(ControlRef control, SInt16 minimum) { SetControl32BitMinimum(control, minimum); }
SInt16 GetControlMaximum(ControlRef control) { return Clip16(GetControl32BitMaximum(control)); }
void SetControlMaximum(ControlRef control, SInt16 maximum) { SetControl32BitMaximum(control, maximum); }

// The value is only stored. DisposeControl does not free anything it may point to, so that stays
// with the caller.
void SetControlReference(ControlRef control, SRefCon data) {
  if (ControlAlive(control)) control->refCon = data;
}
SRefCon GetControlReference(ControlRef control) { return ControlAlive(control) ? control->refCon : 0; }

// Titles.
OSStatus SetControlTitleWithCFString(ControlRef control, CFStringRef title) {
  if (!ControlAlive(control)) return paramErr;
  Replace(control->title, title);
  return noErr;
}
// The caller receives its own copy and must release it. A root control is created without a title,
// and CopyOrEmpty covers a null one with an empty string.
OSStatus CopyControlTitleAsCFString(ControlRef control, CFStringRef* outTitle) {
  if (!outTitle) return paramErr;
  *outTitle = nullptr;
  if (!ControlAlive(control)) return paramErr;
  *outTitle = CopyOrEmpty(control->title);
  return noErr;
}

// Visibility and enabling.
OSStatus SetControlVisibility(ControlRef control, Boolean visible, Boolean draw) {
  if (!ControlAlive(control)) return paramErr;
  control->visible = visible;
  // Showing a control inside a hidden container still draws nothing, because Draw1Control checks
  // the ancestors as well.
  if (draw && visible) Draw1Control(control);
  return noErr;
}
// Visible means that the control and all its ancestors have the flag set. A shown button in a
// hidden group box gives false here but true from HIViewIsLatentlyVisible, which reads only the
// control's own flag.
Boolean IsControlVisible(ControlRef control) {
  if (!ControlAlive(control)) return false;
  for (ControlRef p = control; p; p = p->parent)
    if (!p->visible) return false;
  return true;
}
Boolean HIViewIsLatentlyVisible(ControlRef control) { return ControlAlive(control) && control->visible; }
void ShowControl(ControlRef control) { SetControlVisibility(control, true, true); }
void HideControl(ControlRef control) { SetControlVisibility(control, false, true); }

// Changes only this control's flag. IsControlEnabled works out the effective state from the
// ancestors, so disabling and enabling a container brings its children back with their own
// settings unchanged.
OSStatus EnableControl(ControlRef control) {
  if (!ControlAlive(control)) return paramErr;
  control->enabled = true;
  return noErr;
}
OSStatus DisableControl(ControlRef control) {
  if (!ControlAlive(control)) return paramErr;
  control->enabled = false;
  return noErr;
}
Boolean IsControlEnabled(ControlRef control) {
  if (!ControlAlive(control)) return false;
  for (ControlRef p = control; p; p = p->parent)
    if (!p->enabled) return false;
  return true;
}
OSStatus ActivateControl(ControlRef control) {
  if (!ControlAlive(control)) return paramErr;
  control->active = true;
  return noErr;
}
OSStatus DeactivateControl(ControlRef control) {
  if (!ControlAlive(control)) return paramErr;
  control->active = false;
  return noErr;
}
// Activity is inherited in the same way: one inactive ancestor makes the control inactive whatever
// its own flag says.
Boolean IsControlActive(ControlRef control) {
  if (!ControlAlive(control)) return false;
  for (ControlRef p = control; p; p = p->parent)
    if (!p->active) return false;
  return true;
}
void HiliteControl(ControlRef control, ControlPartCode part) {
  if (ControlAlive(control)) control->hilite = part;
}
ControlPartCode GetControlHilite(ControlRef control) { return ControlAlive(control) ? control->hilite : 0; }

// Bounds.
Rect* GetControlBounds(ControlRef control, Rect* outBounds) {
  // For a dead control the result is an all-zero rectangle, not null; null is returned only when
  // there is nowhere to write.
  if (!outBounds) return nullptr;
  *outBounds = ControlAlive(control) ? control->bounds : Rect{0, 0, 0, 0};
  return outBounds;
}
void SetControlBounds(ControlRef control, const Rect* bounds) {
  if (ControlAlive(control) && bounds) control->bounds = *bounds;
}
// Moves the top left corner to h, v and keeps the size. Bounds of 10, 20, 30, 100 (top, left,
// bottom, right) moved to h 5, v 50 become 50, 5, 70, 85.
void MoveControl(ControlRef control, SInt16 h, SInt16 v) {
  if (!ControlAlive(control)) return;
  Rect& b = control->bounds;
  // Width and height are taken first because b refers to the stored bounds, which the next line
  // overwrites.
  short w = b.right - b.left, ht = b.bottom - b.top;
  b = Rect{v, h, short(v + ht), short(h + w)};
}
void SizeControl(ControlRef control, SInt16 width, SInt16 height) {
  // Negative sizes are ignored, which keeps right and bottom from falling before left and top.
  if (!ControlAlive(control) || width < 0 || height < 0) return;
  control->bounds.right = control->bounds.left + width;
  control->bounds.bottom = control->bounds.top + height;
}

// Control data.
static bool IsText(OSType k) {
  return k == kControlKindStaticText || k == kControlKindEditText || k == kControlKindEditUnicodeText;
}

// Requires the exact size of T, so both shorter and longer data are refused and the output is left
// untouched. Copying bytes means the caller's data need not be aligned for T.
template <class T>
static OSStatus ReadAs(Size size, const void* data, T* out) {
  if (!data || size != Size(sizeof(T))) return errDataSizeMismatch;
  std::memcpy(out, data, sizeof(T));
  return noErr;
}

// Picks the target field by tag and control kind together; a known tag on the wrong kind falls
// through to errDataNotSupported. The font style tag alone is accepted for every kind.
OSStatus SetControlData(ControlRef control, ControlPartCode part, ResType tag, Size size, const void* data) {
  if (!ControlAlive(control)) return paramErr;
  OSType k = control->kind;
  if (tag == kControlFontStyleTag) return ReadAs(size, data, &control->font);
  if (tag == kControlStaticTextCFStringTag && IsText(k)) {
    // The data is a string reference, not characters. Replace stores a copy, so the caller keeps
    // its own reference, and a null reference gives empty text.
    CFStringRef s = nullptr;
    if (OSStatus e = ReadAs(size, data, &s)) return e;
    Replace(control->text, s);
    return noErr;
  }
  if (tag == kControlStaticTextTextTag && IsText(k)) {
    // This tag takes raw Mac Roman bytes with the length in size; no terminator is expected. Null
    // data is allowed only when the size is 0.
    if (size < 0 || (size && !data)) return paramErr;
    CFStringRef s = CFStringCreateWithBytes(nullptr, static_cast<const UInt8*>(data), CFIndex(size),
                                            kCFStringEncodingMacRoman, false);
    if (!s) return paramErr;
    Replace(control->text, s);
    // Replace has made its own copy, so the string created here must be released.
    CFRelease(s);
    return noErr;
  }
  if (tag == kControlEditTextSelectionTag && (k == kControlKindEditText || k == kControlKindEditUnicodeText))
    return ReadAs(size, data, &control->selection);
  if (tag == kControlStaticTextTruncTag && k == kControlKindStaticText) return ReadAs(size, data, &control->trunc);
  if (tag == kControlUserPaneDrawProcTag && k == kControlKindUserPane)
    return ReadAs(size, data, &control->drawProc);
  if (tag == kControlPopupButtonMenuRefTag && k == kControlKindPopupButton) {
    MenuRef m = nullptr;
    if (OSStatus e = ReadAs(size, data, &m)) return e;
    // Goes through the setter so that the menu references are retained and released properly.
    SetControlPopupMenuHandle(control, m);
    return noErr;
  }
  // The flag is read as a Boolean and then compared with 0, since the caller may pass any nonzero
  // byte, while a bool may hold only true or false.
  Boolean flag = false;
  bool* slot = nullptr;
  if (tag == kControlPushButtonDefaultTag && k == kControlKindPushButton) slot = &control->isDefault;
  if (tag == kControlPushButtonCancelTag && k == kControlKindPushButton) slot = &control->isCancel;
  if (tag == kControlChasingArrowsAnimatingTag && k == kControlKindChasingArrows) slot = &control->animating;
  if (tag == kControlProgressBarIndeterminateTag && k == kControlKindProgressBar) slot = &control->indeterminate;
  if (tag == kControlEditTextPasswordTag && IsText(k) && k != kControlKindStaticText) slot = &control->password;
  if (slot) {
    if (OSStatus e = ReadAs(size, data, &flag)) return e;
    *slot = flag != 0;
    return noErr;
  }
  return errDataNotSupported;
}

// Reports the needed size before anything can fail, so a caller whose buffer is too small still
// learns it. A null buffer with a size pointer is a plain size query; with neither there is
// nothing to do, and paramErr results.
template <class T>
static OSStatus WriteOut(const T& value, Size bufferSize, void* buffer, Size* outActualSize) {
  if (outActualSize) *outActualSize = Size(sizeof(T));
  if (!buffer) return outActualSize ? noErr : paramErr;
  if (bufferSize < Size(sizeof(T))) return errDataSizeMismatch;
  std::memcpy(buffer, &value, sizeof(T));
  return noErr;
}

// Counterpart of SetControlData, with the same pairing of tag and kind. Strings are handed out as
// copies that the caller must release, whereas a popup's menu is returned without an added
// reference.
OSStatus GetControlData(ControlRef control, ControlPartCode part, ResType tag, Size bufferSize, void* buffer,
                        Size* outActualSize) {
  if (outActualSize) *outActualSize = 0;
  if (!ControlAlive(control)) return paramErr;
  OSType k = control->kind;
  if (tag == kControlFontStyleTag) return WriteOut(control->font, bufferSize, buffer, outActualSize);
  if (tag == kControlStaticTextCFStringTag && IsText(k)) {
    // A size query must not make a copy, because nobody would receive it to release it. The buffer
    // size is checked before copying for the same reason.
    if (!buffer) return WriteOut(CFStringRef(nullptr), bufferSize, buffer, outActualSize);
    if (bufferSize < Size(sizeof(CFStringRef))) return errDataSizeMismatch;
    CFStringRef copy = CopyOrEmpty(control->text);
    return WriteOut(copy, bufferSize, buffer, outActualSize);
  }
  if (tag == kControlStaticTextTextTag && IsText(k)) {
    CFStringRef s = control->text;
    CFIndex len = s ? CFStringGetLength(s) : 0;
    CFIndex used = 0;
    // The first pass has no buffer and only counts the Mac Roman bytes, so the full length is
    // reported even when less is copied. For "Hello" and a 3-byte buffer the reported size is 5,
    // "Hel" is copied and the result is noErr. Characters that Mac Roman lacks become question
    // marks.
    CFStringGetBytes(s, CFRangeMake(0, len), kCFStringEncodingMacRoman, '?', false, nullptr, 0, &used);
    if (outActualSize) *outActualSize = Size(used);
    if (!buffer) return outActualSize ? noErr : paramErr;
    // Copies what fits: never more than the caller's buffer.
    CFIndex got = 0;
    CFStringGetBytes(s, CFRangeMake(0, len), kCFStringEncodingMacRoman, '?', false, static_cast<UInt8*>(buffer),
                     CFIndex(std::max<Size>(0, bufferSize)), &got);
    return noErr;
  }
  if (tag == kControlEditTextSelectionTag && (k == kControlKindEditText || k == kControlKindEditUnicodeText))
    return WriteOut(control->selection, bufferSize, buffer, outActualSize);
  if (tag == kControlStaticTextTruncTag && k == kControlKindStaticText)
    return WriteOut(control->trunc, bufferSize, buffer, outActualSize);
  if (tag == kControlUserPaneDrawProcTag && k == kControlKindUserPane)
    return WriteOut(control->drawProc, bufferSize, buffer, outActualSize);
  if (tag == kControlPopupButtonMenuRefTag && k == kControlKindPopupButton)
    return WriteOut(control->menu, bufferSize, buffer, outActualSize);
  const bool* slot = nullptr;
  if (tag == kControlPushButtonDefaultTag && k == kControlKindPushButton) slot = &control->isDefault;
  if (tag == kControlPushButtonCancelTag && k == kControlKindPushButton) slot = &control->isCancel;
  if (tag == kControlChasingArrowsAnimatingTag && k == kControlKindChasingArrows) slot = &control->animating;
  if (tag == kControlProgressBarIndeterminateTag && k == kControlKindProgressBar) slot = &control->indeterminate;
  if (tag == kControlEditTextPasswordTag && IsText(k) && k != kControlKindStaticText) slot = &control->password;
  // Converted to Boolean so that the size matches what SetControlData expects for the same tag.
  if (slot) return WriteOut(Boolean(*slot), bufferSize, buffer, outActualSize);
  return errDataNotSupported;
}

OSStatus GetControlDataSize(ControlRef control, ControlPartCode part, ResType tag, Size* outMaxSize) {
  if (!outMaxSize) return paramErr;
  // A null buffer turns the call into a size query, so unsupported tags and dead controls give the
  // same errors as GetControlData.
  return GetControlData(control, part, tag, 0, nullptr, outMaxSize);
}

OSStatus SetControlFontStyle(ControlRef control, const ControlFontStyleRec* style) {
  if (!ControlAlive(control)) return paramErr;
  // Null resets the font record to its defaults.
  control->font = style ? *style : ControlFontStyleRec{};
  return noErr;
}

// Popup menus.
MenuRef GetControlPopupMenuHandle(ControlRef control) {
  // The control keeps ownership. A caller that needs the menu for longer than the control holds it
  // must retain it.
  return ControlAlive(control) && control->kind == kControlKindPopupButton ? control->menu : nullptr;
}
MenuRef GetControlPopupMenuRef(ControlRef control) { return GetControlPopupMenuHandle(control); }
void SetControlPopupMenuHandle(ControlRef control, MenuRef menu) {
  // Setting the menu already in place changes nothing, so its reference count stays as it is.
  if (!ControlAlive(control) || control->kind != kControlKindPopupButton || menu == control->menu) return;
  if (menu && !IsValidMenu(menu)) return;
  // The control takes its own reference to the new menu and then gives up the old one. Null just
  // detaches the current menu. The control's value and range are not adjusted.
  if (menu) RetainMenu(menu);
  if (control->menu) ReleaseMenu(control->menu);
  control->menu = menu;
}
void SetControlPopupMenuRef(ControlRef control, MenuRef menu) { SetControlPopupMenuHandle(control, menu); }

// Focus.
OSStatus SetKeyboardFocus(WindowRef window, ControlRef control, ControlFocusPart part) {
  if (!WindowAlive(window)) return errInvalidWindowRef;
  // Either a null control or the no-part code clears the focus; ClearKeyboardFocus passes both.
  if (!control || part == kControlFocusNoPart) {
    window->focus = nullptr;
    return noErr;
  }
  // Only a live control of this same window may take the focus. DisposeControl and EmbedControl
  // rely on this when they clear focus through the control's owner.
  if (!ControlAlive(control) || control->owner != window) return errCouldntSetFocus;
  window->focus = control;
  return noErr;
}
OSStatus GetKeyboardFocus(WindowRef window, ControlRef* outControl) {
  if (!outControl) return paramErr;
  *outControl = nullptr;
  if (!WindowAlive(window)) return errInvalidWindowRef;
  *outControl = window->focus;
  return noErr;
}
OSStatus ClearKeyboardFocus(WindowRef window) { return SetKeyboardFocus(window, nullptr, kControlFocusNoPart); }

// Drawing.
void Draw1Control(ControlRef control) {
  // Nothing is drawn if any ancestor is hidden or the owning window is gone.
  if (!ControlAlive(control) || !IsControlVisible(control) || !WindowAlive(control->owner)) return;
  DrawControlTree(control);
}
void DrawOneControl(ControlRef control) { Draw1Control(control); }
// Draws at once instead of marking the control for a later pass.
OSStatus HIViewSetNeedsDisplay(ControlRef control, Boolean) {
  if (!ControlAlive(control)) return paramErr;
  Draw1Control(control);
  return noErr;
}

// Mouse tracking.
namespace qdxui {
// The single mouse state that the tracking calls below share. A recorded press is used up by the
// first of them that clears the down flag.
MouseState& Mouse() {
  static MouseState m;
  return m;
}
}  // namespace qdxui

// Does not wait. It reports the recorded release point with a mouse-up result straight away, so a
// caller's tracking loop ends after one pass.
OSStatus TrackMouseLocation(GrafPtr, Point* outPoint, MouseTrackingResult* outResult) {
  MouseState& m = Mouse();
  if (outPoint) *outPoint = m.releaseAt;
  if (outResult) *outResult = kMouseTrackingMouseUp;
  m.down = false;
  m.trackedUp = true;
  return noErr;
}
// Always false, so loops that run while the button is held end at once. It also uses up the
// pending press, which Button does not.
Boolean StillDown() {
  MouseState& m = Mouse();
  m.down = false;
  return false;
}
Boolean Button() { return false; }
Boolean WaitMouseUp() {
  Mouse().down = false;
  return false;
}
void GetMouse(Point* outPoint) {
  if (outPoint) *outPoint = Mouse().releaseAt;
}

// Maps a control's kind to the part code that a hit reports. TrackControl treats any nonzero code
// as a hit.
static ControlPartCode PartOf(ControlRef c) {
  switch (c->kind) {
    case kControlKindPushButton:
    case kControlKindBevelButton:
      return kControlButtonPart;
    case kControlKindCheckBox:
    case kControlKindRadioButton:
      return kControlCheckBoxPart;
    case kControlKindPopupButton:
      return kControlMenuPart;
    case kControlKindEditText:
    case kControlKindEditUnicodeText:
      return kControlEditTextPart;
    default:
      return kControlLabelPart;
  }
}

// Hidden or disabled controls, including those inside a hidden or disabled container, are never
// hit. The active flag plays no part.
ControlPartCode TestControl(ControlRef control, Point point) {
  if (!ControlAlive(control) || !IsControlVisible(control) || !IsControlEnabled(control)) return kControlNoPart;
  return PtInRect(point, &control->bounds) ? PartOf(control) : ControlPartCode(kControlNoPart);
}

ControlPartCode TrackControl(ControlRef control, Point startPoint, void*) {
  if (!ControlAlive(control)) return kControlNoPart;
  MouseState& m = Mouse();
  // With a press pending, the release point decides, so pressing on a control and letting go
  // outside it gives no part and no toggle. Otherwise the start point counts as the release. The
  // flag has to be read before it is cleared below.
  Point end = m.down ? m.releaseAt : startPoint;
  m.down = false;
  ControlPartCode part = TestControl(control, end);
  if (part && control->autoToggle) {
    // Any nonzero check box value goes to 0, so 2 becomes 0 as 1 does, and 0 becomes 1.
    if (control->kind == kControlKindCheckBox) SetControl32BitValue(control, control->value ? 0 : 1);
    // A radio button only ever turns on by a click; the setter then clears the other buttons in
    // its group.
    if (control->kind == kControlKindRadioButton) SetControl32BitValue(control, 1);
  }
  return part;
}

ControlPartCode HandleControlClick(ControlRef control, Point startPoint, UInt32, void* actionProc) {
  return TrackControl(control, startPoint, actionProc);
}

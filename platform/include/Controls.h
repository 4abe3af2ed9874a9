// Controls: the control tree of a window, kinds, values, titles, control
// data, embedding, visibility and enabling, user panes.
//
// Control bounds are window-local whatever the embedding. Embedding a control
// in a container of another window moves the control's whole subtree there.
// Disposing of a control disposes of its subtree. Main thread only.
#pragma once

#include "CFBase.h"
#include "CFString.h"
#include "CarbonEvents.h"
#include "MacTypes.h"
#include "MacWindows.h"
#include "Menus.h"
#include "QuickDraw.h"

typedef SInt16 ControlPartCode;
typedef SInt16 ControlFocusPart;
typedef UInt32 ControlKindSignature;

struct ControlID {
  OSType signature;
  SInt32 id;
};

struct ControlKind {
  OSType signature;
  OSType kind;
};

struct ControlFontStyleRec {
  SInt16 flags;
  SInt16 font;
  SInt16 size;
  SInt16 style;
  SInt16 mode;
  SInt16 just;
  RGBColor foreColor;
  RGBColor backColor;
};
typedef ControlFontStyleRec* ControlFontStylePtr;
static_assert(sizeof(ControlFontStyleRec) == 24);

enum : SInt16 {
  kControlUseFontMask = 0x0001,
  kControlUseFaceMask = 0x0002,
  kControlUseSizeMask = 0x0004,
  kControlUseForeColorMask = 0x0008,
  kControlUseBackColorMask = 0x0010,
  kControlUseModeMask = 0x0020,
  kControlUseJustMask = 0x0040,
  kControlUseAllMask = 0x00FF,
  kControlAddFontSizeMask = 0x0100,
  kControlAddToMetaFontMask = 0x0200,
  kControlUseThemeFontIDMask = 0x0080
};

// Font numbers meaning theme fonts in a font style record.
enum : SInt16 {
  kControlFontBigSystemFont = -1,
  kControlFontSmallSystemFont = -2,
  kControlFontSmallBoldSystemFont = -3,
  kControlFontViewSystemFont = -4,
  kControlFontMiniSystemFont = -5
};

enum : SInt16 { teFlushDefault = 0, teCenter = 1, teFlushRight = -1, teFlushLeft = -2 };

inline constexpr OSType kControlKindSignatureApple = FourCC("appl");
inline constexpr OSType kControlKindPushButton = FourCC("push");
inline constexpr OSType kControlKindCheckBox = FourCC("cbox");
inline constexpr OSType kControlKindRadioButton = FourCC("rdio");
inline constexpr OSType kControlKindRadioGroup = FourCC("rgrp");
inline constexpr OSType kControlKindPopupButton = FourCC("popb");
inline constexpr OSType kControlKindStaticText = FourCC("stxt");
inline constexpr OSType kControlKindEditText = FourCC("etxt");
inline constexpr OSType kControlKindEditUnicodeText = FourCC("eutx");
inline constexpr OSType kControlKindGroupBox = FourCC("grpb");
inline constexpr OSType kControlKindSeparator = FourCC("sepa");
inline constexpr OSType kControlKindUserPane = FourCC("upan");
inline constexpr OSType kControlKindChasingArrows = FourCC("carr");
inline constexpr OSType kControlKindProgressBar = FourCC("prgb");
inline constexpr OSType kControlKindBevelButton = FourCC("bevl");
inline constexpr OSType kControlKindImageWell = FourCC("well");
inline constexpr OSType kControlKindRootControl = FourCC("root");

// Control data tags.
inline constexpr ResType kControlFontStyleTag = FourCC("font");
inline constexpr ResType kControlUserPaneDrawProcTag = FourCC("draw");
inline constexpr ResType kControlStaticTextCFStringTag = FourCC("cfst");
inline constexpr ResType kControlStaticTextTextTag = FourCC("text");
inline constexpr ResType kControlStaticTextTruncTag = FourCC("trun");
inline constexpr ResType kControlEditTextCFStringTag = FourCC("cfst");
inline constexpr ResType kControlEditTextTextTag = FourCC("text");
inline constexpr ResType kControlEditTextSelectionTag = FourCC("sele");
inline constexpr ResType kControlEditTextPasswordTag = FourCC("pass");
inline constexpr ResType kControlPopupButtonMenuRefTag = FourCC("mhan");
inline constexpr ResType kControlPopupButtonMenuHandleTag = FourCC("mhan");
inline constexpr ResType kControlPushButtonDefaultTag = FourCC("dflt");
inline constexpr ResType kControlPushButtonCancelTag = FourCC("cncl");
inline constexpr ResType kControlChasingArrowsAnimatingTag = FourCC("anim");
inline constexpr ResType kControlProgressBarIndeterminateTag = FourCC("inde");
inline constexpr ResType kControlGroupBoxTitleRectTag = FourCC("trec");

// 'sele' data.
struct ControlEditTextSelectionRec {
  SInt16 selStart;
  SInt16 selEnd;
};

// Part codes.
enum : ControlPartCode {
  kControlNoPart = 0,
  kControlLabelPart = 1,
  kControlMenuPart = 2,
  kControlEditTextPart = 5,
  kControlButtonPart = 10,
  kControlCheckBoxPart = 11,
  kControlRadioButtonPart = 11,
  kControlIndicatorPart = 129,
  kControlInactivePart = 255
};
enum : ControlFocusPart { kControlFocusNoPart = 0, kControlFocusNextPart = -1, kControlFocusPrevPart = -2 };

enum : SInt32 { kControlCheckBoxUncheckedValue = 0, kControlCheckBoxCheckedValue = 1, kControlCheckBoxMixedValue = 2 };
enum : SInt32 { kControlRadioButtonUncheckedValue = 0, kControlRadioButtonCheckedValue = 1 };

enum : UInt32 { kControlSupportsEmbedding = 1 << 1, kControlSupportsFocus = 1 << 2, kControlWantsActivate = 1 << 4 };

inline constexpr OSStatus errMessageNotSupported = -30580;
inline constexpr OSStatus errDataNotSupported = -30581;
inline constexpr OSStatus errControlDoesntSupportFocus = -30582;
inline constexpr OSStatus errUnknownControl = -30584;
inline constexpr OSStatus errCouldntSetFocus = -30585;
inline constexpr OSStatus errNoRootControl = -30586;
inline constexpr OSStatus errRootAlreadyExists = -30587;
inline constexpr OSStatus errInvalidPartCode = -30588;
inline constexpr OSStatus errControlIsNotEmbedder = -30590;
inline constexpr OSStatus errDataSizeMismatch = -30591;
inline constexpr OSStatus errControlHiddenOrDisabled = -30592;
inline constexpr OSStatus errCantEmbedIntoSelf = -30594;
inline constexpr OSStatus errCantEmbedRoot = -30595;
inline constexpr OSStatus errItemNotControl = -30596;
inline constexpr OSStatus controlHandleInvalidErr = -30599;

// User panes.
typedef void (*ControlUserPaneDrawProcPtr)(ControlRef control, ControlPartCode part);
typedef ControlUserPaneDrawProcPtr ControlUserPaneDrawUPP;
ControlUserPaneDrawUPP NewControlUserPaneDrawUPP(ControlUserPaneDrawProcPtr proc);
void DisposeControlUserPaneDrawUPP(ControlUserPaneDrawUPP upp);
void InvokeControlUserPaneDrawUPP(ControlRef control, ControlPartCode part, ControlUserPaneDrawUPP upp);

// Creation: every call has the fault point "CreateControl" (and the window
// needs no root control beforehand: one is made when missing).
OSStatus CreateRootControl(WindowRef window, ControlRef* outControl);
OSStatus GetRootControl(WindowRef window, ControlRef* outControl);
OSStatus CreatePushButtonControl(WindowRef window, const Rect* bounds, CFStringRef title, ControlRef* outControl);
OSStatus CreateCheckBoxControl(WindowRef window, const Rect* bounds, CFStringRef title, SInt32 initialValue,
                               Boolean autoToggle, ControlRef* outControl);
OSStatus CreateRadioButtonControl(WindowRef window, const Rect* bounds, CFStringRef title, SInt32 initialValue,
                                  Boolean autoToggle, ControlRef* outControl);
OSStatus CreateRadioGroupControl(WindowRef window, const Rect* bounds, ControlRef* outControl);
OSStatus CreateStaticTextControl(WindowRef window, const Rect* bounds, CFStringRef text,
                                 const ControlFontStyleRec* style, ControlRef* outControl);
OSStatus CreateEditTextControl(WindowRef window, const Rect* bounds, CFStringRef text, Boolean isPassword,
                               Boolean useInlineInput, const ControlFontStyleRec* style, ControlRef* outControl);
OSStatus CreateEditUnicodeTextControl(WindowRef window, const Rect* bounds, CFStringRef text, Boolean isPassword,
                                      const ControlFontStyleRec* style, ControlRef* outControl);
// menuID is only recorded; the popup gets an empty menu of its own (a menu
// set with SetControlPopupMenuHandle replaces it).
OSStatus CreatePopupButtonControl(WindowRef window, const Rect* bounds, CFStringRef title, SInt16 menuID,
                                  Boolean variableWidth, SInt16 titleWidth, SInt16 titleJustification,
                                  Style titleStyle, ControlRef* outControl);
OSStatus CreateGroupBoxControl(WindowRef window, const Rect* bounds, CFStringRef title, Boolean primary,
                               ControlRef* outControl);
OSStatus CreateSeparatorControl(WindowRef window, const Rect* bounds, ControlRef* outControl);
OSStatus CreateUserPaneControl(WindowRef window, const Rect* bounds, UInt32 features, ControlRef* outControl);
OSStatus CreateChasingArrowsControl(WindowRef window, const Rect* bounds, ControlRef* outControl);
OSStatus CreateProgressBarControl(WindowRef window, const Rect* bounds, SInt32 value, SInt32 minimum,
                                  SInt32 maximum, Boolean indeterminate, ControlRef* outControl);
OSStatus CreateBevelButtonControl(WindowRef window, const Rect* bounds, CFStringRef title, ControlRef* outControl);

// Disposes of the control and everything embedded in it.
void DisposeControl(ControlRef control);
Boolean IsValidControlHandle(ControlRef control);

// The tree.
OSStatus EmbedControl(ControlRef control, ControlRef container);
OSStatus GetSuperControl(ControlRef control, ControlRef* outParent);
OSStatus CountSubControls(ControlRef control, UInt16* outCount);
// index counts from 1.
OSStatus GetIndexedSubControl(ControlRef control, UInt16 index, ControlRef* outSubControl);
WindowRef GetControlOwner(ControlRef control);

// Identity: the first control of the window (depth first) with that
// signature and number.
OSStatus GetControlByID(WindowRef window, const ControlID* id, ControlRef* outControl);
OSStatus GetControlID(ControlRef control, ControlID* outID);
OSStatus SetControlID(ControlRef control, const ControlID* id);
OSStatus GetControlKind(ControlRef control, ControlKind* outKind);
OSStatus GetControlCommandID(ControlRef control, UInt32* outCommandID);
OSStatus SetControlCommandID(ControlRef control, UInt32 commandID);

// Values. Setting a value clamps it into minimum..maximum. A radio group's
// value is the number of its checked button (0: none); setting it checks
// that button and clears the others.
SInt32 GetControl32BitValue(ControlRef control);
void SetControl32BitValue(ControlRef control, SInt32 value);
SInt32 GetControl32BitMinimum(ControlRef control);
void SetControl32BitMinimum(ControlRef control, SInt32 minimum);
SInt32 GetControl32BitMaximum(ControlRef control);
void SetControl32BitMaximum(ControlRef control, SInt32 maximum);
SInt16 GetControlValue(ControlRef control);
void SetControlValue(ControlRef control, SInt16 value);
SInt16 GetControlMinimum(ControlRef control);
void SetControlMinimum(ControlRef control, SInt16 minimum);
SInt16 GetControlMaximum(ControlRef control);
void SetControlMaximum(ControlRef control, SInt16 maximum);

// Pointer-wide reference value.
void SetControlReference(ControlRef control, SRefCon data);
SRefCon GetControlReference(ControlRef control);

// Titles.
OSStatus SetControlTitleWithCFString(ControlRef control, CFStringRef title);
OSStatus CopyControlTitleAsCFString(ControlRef control, CFStringRef* outTitle);

// Visibility: a control shows only when it and all its embedders are visible.
OSStatus SetControlVisibility(ControlRef control, Boolean visible, Boolean draw);
Boolean IsControlVisible(ControlRef control);
Boolean HIViewIsLatentlyVisible(ControlRef control);
void ShowControl(ControlRef control);
void HideControl(ControlRef control);

// Enabling and activation: a control is enabled only when its embedders are.
OSStatus EnableControl(ControlRef control);
OSStatus DisableControl(ControlRef control);
Boolean IsControlEnabled(ControlRef control);
OSStatus ActivateControl(ControlRef control);
OSStatus DeactivateControl(ControlRef control);
Boolean IsControlActive(ControlRef control);
void HiliteControl(ControlRef control, ControlPartCode part);
ControlPartCode GetControlHilite(ControlRef control);

// Bounds (window-local).
Rect* GetControlBounds(ControlRef control, Rect* outBounds);
void SetControlBounds(ControlRef control, const Rect* bounds);
void MoveControl(ControlRef control, SInt16 h, SInt16 v);
void SizeControl(ControlRef control, SInt16 width, SInt16 height);

// Control data. Supported: 'font' (every control, a ControlFontStyleRec),
// 'cfst' (static and edit text: CFStringRef; set copies, get answers a new
// reference the caller releases), 'text' (static and edit text, bytes in the
// application encoding), 'draw' (user pane), 'mhan' (popup: MenuRef, get is
// not retained), 'sele' (edit text), 'dflt' and 'cncl' (push button, Boolean),
// 'anim' (chasing arrows, Boolean), 'inde' (progress bar, Boolean), 'trun'
// (static text, SInt16). Anything else: errDataNotSupported.
OSStatus SetControlData(ControlRef control, ControlPartCode part, ResType tag, Size size, const void* data);
OSStatus GetControlData(ControlRef control, ControlPartCode part, ResType tag, Size bufferSize, void* buffer,
                        Size* outActualSize);
OSStatus GetControlDataSize(ControlRef control, ControlPartCode part, ResType tag, Size* outMaxSize);
// A null style clears the record (flags 0).
OSStatus SetControlFontStyle(ControlRef control, const ControlFontStyleRec* style);

// Popup menus.
MenuRef GetControlPopupMenuHandle(ControlRef control);
MenuRef GetControlPopupMenuRef(ControlRef control);
void SetControlPopupMenuHandle(ControlRef control, MenuRef menu);
void SetControlPopupMenuRef(ControlRef control, MenuRef menu);

// Keyboard focus.
OSStatus SetKeyboardFocus(WindowRef window, ControlRef control, ControlFocusPart part);
OSStatus GetKeyboardFocus(WindowRef window, ControlRef* outControl);
OSStatus ClearKeyboardFocus(WindowRef window);

// Drawing: draws the control (and, embedded in it, its visible subtree) on
// its window's surface; a user pane through its draw procedure.
void Draw1Control(ControlRef control);
void DrawOneControl(ControlRef control);
OSStatus HIViewSetNeedsDisplay(ControlRef control, Boolean needsDisplay);

// Mouse tracking inside a handler during a scripted click: the mouse-up
// comes at the point where the script releases the button.
typedef UInt16 MouseTrackingResult;
enum : MouseTrackingResult {
  kMouseTrackingMouseDown = 1,
  kMouseTrackingMouseUp = 2,
  kMouseTrackingMouseExited = 3,
  kMouseTrackingMouseEntered = 4,
  kMouseTrackingMouseDragged = 5,
  kMouseTrackingMouseMoved = 10,
  kMouseTrackingTimedOut = 11
};
OSStatus TrackMouseLocation(GrafPtr port, Point* outPoint, MouseTrackingResult* outResult);
Boolean StillDown();
Boolean Button();
Boolean WaitMouseUp();
// Window-local location of the (scripted) mouse.
void GetMouse(Point* outPoint);
// Runs the platform's tracking of a click at the point: answers the part
// released in (kControlNoPart when released outside).
ControlPartCode TrackControl(ControlRef control, Point startPoint, void* actionProc);
ControlPartCode HandleControlClick(ControlRef control, Point startPoint, UInt32 modifiers, void* actionProc);
ControlPartCode TestControl(ControlRef control, Point point);

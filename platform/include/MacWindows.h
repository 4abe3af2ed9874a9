// Windows: classes, showing and hiding as window or sheet, bounds, titles,
// application-modal loops.
//
// Windows are headless: a window's bounds are its content bounds in global
// coordinates; its structure region is the same rectangle. Only the main
// thread uses windows, except GetWindowEventTarget (CarbonEvents.h).
#pragma once

#include "CFBase.h"
#include "CFString.h"
#include "CarbonEvents.h"
#include "MacTypes.h"
#include "QuickDraw.h"

typedef WindowRef WindowPtr;
typedef UInt32 WindowClass;
typedef UInt64 WindowAttributes;
typedef UInt16 WindowRegionCode;
typedef UInt32 WindowPositionMethod;
typedef intptr_t SRefCon;

enum : WindowClass {
  kAlertWindowClass = 1,
  kMovableAlertWindowClass = 2,
  kModalWindowClass = 3,
  kMovableModalWindowClass = 4,
  kFloatingWindowClass = 5,
  kDocumentWindowClass = 6,
  kUtilityWindowClass = 8,
  kHelpWindowClass = 10,
  kSheetWindowClass = 11,
  kToolbarWindowClass = 12,
  kPlainWindowClass = 13,
  kOverlayWindowClass = 14,
  kSheetAlertWindowClass = 15,
  kAltPlainWindowClass = 16,
  kDrawerWindowClass = 20,
  kAllWindowClasses = 0xFFFFFFFF
};

enum : WindowAttributes {
  kWindowNoAttributes = 0,
  kWindowCloseBoxAttribute = 1 << 0,
  kWindowStandardHandlerAttribute = 1 << 25,
  kWindowCompositingAttribute = 1 << 19
};

enum : WindowRegionCode {
  kWindowTitleBarRgn = 0,
  kWindowStructureRgn = 32,
  kWindowContentRgn = 33,
  kWindowGlobalPortRgn = 40
};

enum : WindowPositionMethod {
  kWindowCenterOnMainScreen = 1,
  kWindowCenterOnParentWindow = 2,
  kWindowAlertPositionOnParentWindow = 8
};

inline constexpr OSStatus errInvalidWindowRef = -5600;
inline constexpr OSStatus errWindowNotFound = -5610;
inline constexpr OSStatus errWindowDoesNotHaveProxy = -5602;

// Fault point "CreateNewWindow".
OSStatus CreateNewWindow(WindowClass windowClass, WindowAttributes attributes, const Rect* contentBounds,
                         WindowRef* outWindow);
// Disposes of the window, its controls and its handlers; events still queued
// for it are dropped.
void DisposeWindow(WindowRef window);
Boolean IsValidWindowPtr(WindowRef window);
OSStatus GetWindowClass(WindowRef window, WindowClass* outClass);
OSStatus GetWindowAttributes(WindowRef window, WindowAttributes* outAttributes);

void ShowWindow(WindowRef window);
void HideWindow(WindowRef window);
void ShowHide(WindowRef window, Boolean show);
Boolean IsWindowVisible(WindowRef window);
void SelectWindow(WindowRef window);
void BringToFront(WindowRef window);
// The most recently shown or selected visible window, or null.
WindowRef FrontWindow();
WindowRef FrontNonFloatingWindow();
WindowRef ActiveNonFloatingWindow();

// Sheets: any window may be shown as a sheet here; the callers pick sheet classes.
OSStatus ShowSheetWindow(WindowRef sheet, WindowRef parent);
OSStatus HideSheetWindow(WindowRef sheet);
// The parent of a sheet that is shown; errInvalidWindowRef with a null
// parent when the window is not a shown sheet.
OSStatus GetSheetWindowParent(WindowRef sheet, WindowRef* outParent);
OSStatus DetachSheetWindow(WindowRef sheet);

OSStatus GetWindowBounds(WindowRef window, WindowRegionCode region, Rect* outBounds);
OSStatus SetWindowBounds(WindowRef window, WindowRegionCode region, const Rect* bounds);
void MoveWindow(WindowRef window, short hGlobal, short vGlobal, Boolean front);
void SizeWindow(WindowRef window, short width, short height, Boolean update);
OSStatus RepositionWindow(WindowRef window, WindowRef parent, WindowPositionMethod method);

OSStatus SetWindowTitleWithCFString(WindowRef window, CFStringRef title);
OSStatus CopyWindowTitleAsCFString(WindowRef window, CFStringRef* outTitle);
void SetWRefCon(WindowRef window, SRefCon data);
SRefCon GetWRefCon(WindowRef window);

// Redraws the window: background, then its visible controls.
void DrawControls(WindowRef window);
void UpdateControls(WindowRef window, RgnHandle region);
OSStatus InvalWindowRect(WindowRef window, const Rect* bounds);

// Application-modal loops: runs queued events and scripted input until
// QuitAppModalLoopForWindow is called for the window. When the script and
// the queue run dry first, the loop ends with eventLoopTimedOutErr.
OSStatus RunAppModalLoopForWindow(WindowRef window);
OSStatus QuitAppModalLoopForWindow(WindowRef window);
OSStatus BeginAppModalStateForWindow(WindowRef window);
OSStatus EndAppModalStateForWindow(WindowRef window);

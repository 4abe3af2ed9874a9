// NIB references and objects made from them.
//
// A NIB is an XML property list, Resources/<Name>.nib in a bundle, whose
// schema the NIB reader documents (platform/hitoolbox/NibReader.cpp). Names
// of NIB files, windows and menus are matched without regard to case.
#pragma once

#include "CFBase.h"
#include "CFString.h"
#include "Controls.h"
#include "MacTypes.h"
#include "MacWindows.h"
#include "Menus.h"

typedef struct __CFBundle* CFBundleRef;
typedef struct OpaqueIBNibRef* IBNibRef;

inline constexpr OSStatus kIBCarbonRuntimeCantFindNibFile = -10960;
inline constexpr OSStatus kIBCarbonRuntimeObjectNotOfRequestedType = -10961;
inline constexpr OSStatus kIBCarbonRuntimeCantFindObject = -10962;

// From the main bundle's resources. Fault point "CreateNibReference" (both).
OSStatus CreateNibReference(CFStringRef nibName, IBNibRef* outNibRef);
OSStatus CreateNibReferenceWithCFBundle(CFBundleRef bundle, CFStringRef nibName, IBNibRef* outNibRef);
// From a folder that holds <Name>.nib (a bundle's Resources folder).
OSStatus QDXCreateNibReferenceFromFolder(const char* folder, CFStringRef nibName, IBNibRef* outNibRef);
void DisposeNibReference(IBNibRef nibRef);

// Fault point "CreateWindowFromNib". The window starts hidden.
OSStatus CreateWindowFromNib(IBNibRef nibRef, CFStringRef name, WindowRef* outWindow);
OSStatus CreateMenuFromNib(IBNibRef nibRef, CFStringRef name, MenuRef* outMenu);

// The NIB name a window was made from (null otherwise); not retained.
CFStringRef QDXGetWindowNibName(WindowRef window);

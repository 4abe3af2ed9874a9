// Resource files: which resource map is current, and the maps of bundles.
//
// Resource lookups of this system go through bundles, so a map here is only a
// reference number standing for an open bundle's resources; what matters to
// the callers is that opening makes the map current, closing forgets it, and
// the current file can be saved and put back.
#pragma once

#include "CFBundle.h"
#include "MacTypes.h"

typedef SInt16 ResFileRefNum;

inline constexpr OSErr resFNotFound = -193;
// The application's own map, current until another is chosen.
inline constexpr ResFileRefNum kApplicationResFile = 1;

ResFileRefNum CurResFile();
// Makes an open map current; an unknown reference number leaves the current
// one and sets ResError() to resFNotFound.
void UseResFile(ResFileRefNum refNum);
OSErr ResError();

// Opens the bundle's resource map and makes it current; -1 for a null bundle
// and at the fault point "CFBundleOpenBundleResourceMap".
ResFileRefNum CFBundleOpenBundleResourceMap(CFBundleRef bundle);
// Closes a map opened above; when it was current the application's map
// becomes current again.
void CFBundleCloseBundleResourceMap(CFBundleRef bundle, ResFileRefNum refNum);

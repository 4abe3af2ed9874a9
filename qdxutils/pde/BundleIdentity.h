// Who this plug-in is: its creator code, bundle identifier, NIB name and the
// ticket keys built from the identifier. Each plug-in compiles the
// definitions with its own values (qdx_bundle_identity in CMake), so every
// caller gets its own plug-in's.
#pragma once

#include "CFBundle.h"
#include "CFString.h"

void GetCreatorID(unsigned long& creator);
// A constant string: not to be released.
CFStringRef GetBundleID();
// The loaded bundle with this plug-in's identifier, looked up each time (not retained).
CFBundleRef GetBundleRef();
// New strings; the caller releases them.
CFStringRef CreateNIBFileName();
// Key of the print-settings item holding the injection file's path.
CFStringRef CreatePostscriptDataFileKey();
// The identifier with `suffix` appended when it is given.
CFMutableStringRef CreateClientIdentifier(CFStringRef suffix);

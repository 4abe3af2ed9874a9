// Resource Manager stand-in: string lists ('STR#' resources).
//
// There are no resource files here; string lists live in a process-wide
// registry that the bundle loader or a test fills. GetIndString answers an
// empty string for a list or index that is not there.
#pragma once

#include <string>
#include <vector>

#include "MacTypes.h"

// `index` counts from 1. Texts longer than 255 bytes are cut to 255.
void GetIndString(Str255 theString, short strListID, short index);

// Replaces any list of the same id.
void RegisterIndStrings(short strListID, std::vector<std::string> strings);
void UnregisterIndStrings(short strListID);

// The summary the Print dialog asks a plug-in for: two arrays, of titles and
// of values, filled one line at a time from the plug-in's data model.
#pragma once

#include <CoreFoundation.h>

#include <functional>

// `line(title, value, append)` fills one line into the two fresh strings and
// answers whether to ask for another; it clears `append` (set before each call)
// for a line that is not to be listed. Without `hasModel` no line is asked for.
// Both outputs stay null unless at least one line was listed; the caller then
// owns the arrays. -9530 for a null output pointer, -108 when the arrays cannot
// be made, else 0.
OSStatus PDECollectSummaryText(bool hasModel, CFArrayRef* titles, CFArrayRef* values,
                               const std::function<bool(CFMutableStringRef, CFMutableStringRef, bool&)>& line);

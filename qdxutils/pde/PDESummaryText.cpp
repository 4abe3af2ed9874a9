/*
 * Builds two parallel arrays by asking a callback for one line at a time, so a title and its value
 * share the same index. The output pointers are set only at the end, and only when something was
 * listed.
 */
#include "PDESummaryText.h"

#include "PDEPlugInFactory.h"

OSStatus PDECollectSummaryText(bool hasModel, CFArrayRef* titles, CFArrayRef* values,
                               const std::function<bool(CFMutableStringRef, CFMutableStringRef, bool&)>& line) {
  if (!titles || !values) return kPDENoContextErr;
  *titles = nullptr;
  *values = nullptr;
  CFMutableArrayRef titleArray = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
  CFMutableArrayRef valueArray = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
  if (!titleArray || !valueArray) {
    if (titleArray) CFRelease(titleArray);
    if (valueArray) CFRelease(valueArray);
    return memFullErr;
  }
  CFIndex lines = 0;
  for (bool more = hasModel; more;) {
    CFMutableStringRef title = CFStringCreateMutable(kCFAllocatorDefault, 0);
    CFMutableStringRef value = CFStringCreateMutable(kCFAllocatorDefault, 0);
    bool append = true;
    // A failed string allocation ends the loop like a false answer; lines already listed are kept.
    more = title && value && line(title, value, append);
    // A false answer drops its own line too, whatever `append` says.
    if (more && append) {
      CFArrayAppendValue(titleArray, title);
      CFArrayAppendValue(valueArray, value);
      ++lines;
    }
    // The arrays retain what they list, so these references go in either case.
    if (title) CFRelease(title);
    if (value) CFRelease(value);
  }
  if (lines > 0) {
    *titles = titleArray;
    *values = valueArray;
  } else {
    CFRelease(titleArray);
    CFRelease(valueArray);
  }
  return noErr;
}

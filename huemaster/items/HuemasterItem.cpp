/*
 * Supplies the behaviour shared by colour items, built on the virtual calls that subclasses
 * provide. Positions are found by walking the first/next pairs, and the current choice is found by
 * feeding getValue() into those walks. Since the walks restart at the first choice, calling these
 * helpers in the middle of a caller's own walk can disturb it.
 */
#include "HuemasterItem.h"

#include <cstring>

#include "HuemasterText.h"
#include "PPDXControl.h"

using huemastertext::CopyBounded;
using huemastertext::NewAppString;

HuemasterItem::HuemasterItem() = default;
HuemasterItem::~HuemasterItem() = default;

// Both texts are fetched before either buffer is touched, so a missing choice name cannot leave a
// half-written summary.
bool HuemasterItem::getFeatureSummaryInfo(char* name, char* value, bool& enabled, size_t size) {
  const char* display = getFeatureDisplayName();
  const char* choice = getValueItemName(nullptr);
  if (!display || !choice) return false;
  CopyBounded(name, size, display);
  CopyBounded(value, size, choice);
  enabled = mEnabled;
  return true;
}

bool HuemasterItem::getFeatureSummaryInfo(CFStringRef& name, CFStringRef& value, bool& enabled) {
  const char* display = getFeatureDisplayName();
  const char* choice = getValueItemName(nullptr);
  if (!display || !choice) return false;
  CFStringRef n = NewAppString(display);
  CFStringRef v = NewAppString(choice);
  // Either string can fail to be created. The one that succeeded is released, and the caller's
  // references stay as they were, so false never leaves anything to release.
  if (!n || !v) {
    if (n) CFRelease(n);
    if (v) CFRelease(v);
    return false;
  }
  name = n;
  value = v;
  enabled = mEnabled;
  return true;
}

// Costs one step per position: for n = 3 it calls getFirstItem once and getNextItem twice. A
// position past the end meets the terminating null and gives null.
const char* HuemasterItem::getNthItemName(int n) {
  if (n <= 0) return nullptr;
  int position = 1;
  for (const char* name = getFirstItem(); name; name = getNextItem(), ++position)
    if (position == n) return name;
  return nullptr;
}

const char* HuemasterItem::getNthKeyword(int n) {
  if (n <= 0) return nullptr;
  int position = 1;
  for (const char* keyword = getFirstKeyword(nullptr, nullptr); keyword;
       keyword = getNextKeyword(nullptr, nullptr), ++position)
    if (position == n) return keyword;
  return nullptr;
}

// A popup value of 2 gives the second keyword. Value 0 gives null, which covers both a popup with
// nothing chosen and an on/off option that is off.
const char* HuemasterItem::getValueKeyword() { return getNthKeyword(static_cast<int>(getValue())); }

// The inverse of getNthKeyword. Positions start at 1, which leaves 0 free to mean not found; with
// duplicate keywords the first position wins.
unsigned long HuemasterItem::getValueByKeyword(const char* keyword) {
  if (!keyword) return 0;
  unsigned long position = 1;
  for (const char* k = getFirstKeyword(nullptr, nullptr); k; k = getNextKeyword(nullptr, nullptr), ++position)
    if (std::strcmp(k, keyword) == 0) return position;
  return 0;
}

CFStringRef HuemasterItem::getValueKeywordCFString() { return NewAppString(getValueKeyword()); }

// Goes through the virtual getNthItemName, so a subclass that numbers its names from 0 still gets
// the right text. When there is no name, out is left untouched.
const char* HuemasterItem::getValueItemName(char* out, size_t size) {
  const char* name = getNthItemName(static_cast<int>(getValue()));
  if (name && out) CopyBounded(out, size, name);
  return name;
}

void HuemasterItem::setFeatureEnabled() { mEnabled = true; }
void HuemasterItem::setFeatureDisabled() { mEnabled = false; }
int HuemasterItem::itemCount() { return 0; }

void HuemasterItem::SetRefCon(int slot, uintptr_t value) {
  if (slot >= 0 && slot < kHuemasterRefConSlots) mRefCon[slot] = value;
}

uintptr_t HuemasterItem::GetRefCon(int slot) const {
  return slot >= 0 && slot < kHuemasterRefConSlots ? mRefCon[slot] : 0;
}

bool HuemasterItem::getFeatureDisplayName(CFStringRef& name) {
  CFStringRef s = NewAppString(getFeatureDisplayName());
  if (!s) return false;
  name = s;
  return true;
}

bool HuemasterItem::getFeatureKeyword(CFStringRef& keyword) {
  CFStringRef s = NewAppString(getFeatureKeyword());
  if (!s) return false;
  keyword = s;
  return true;
}

// With a 120-byte block, a null buffer gives -120, and a 100-byte buffer gives 120 with nothing
// written. A caller must therefore compare the returned count with its size before using the
// buffer.
int HuemasterItem::controlPostScript(PPDXControl* control, unsigned char* buffer, int size) {
  if (!control) return 0;
  long length = control->PostScript(nullptr);
  if (!buffer) return static_cast<int>(-length);
  if (size >= length) control->PostScript(buffer);
  return static_cast<int>(length);
}

// One colour option of the PPD document behind a uniform interface: its
// value as a 1-based choice position (0 and 1 for an on/off option), its
// default, the names and keywords of its choices, its summary line and its
// PostScript feature code. Owned by the item list that holds it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "CFString.h"
#include "PtrLinkList.h"

class PPDXControl;

// The user interface keeps what it binds to an item in these slots (the
// pane's extra controls put the bound control in slot 0).
inline constexpr int kHuemasterRefConSlots = 12;
// Size the char* outputs of the items assume when none is given.
inline constexpr size_t kHuemasterTextSize = 256;

class HuemasterItem : public LinkElement_Dual {
 public:
  HuemasterItem();
  ~HuemasterItem() override;

  virtual uint32_t getValue() = 0;
  virtual uint32_t getDefaultValue() = 0;
  // Sets the value to the default and answers it.
  virtual uint32_t setDefaultValue() = 0;
  virtual const char* getFeatureDisplayName() = 0;
  virtual const char* getFeatureKeyword() = 0;
  virtual void setValue(unsigned long value) = 0;
  // Two passes: without a buffer the negated byte count; with one the count,
  // the buffer filled only when it holds the whole code (no terminating zero).
  virtual int getFeaturePostScript(unsigned char* buffer, int size) = 0;
  // Choice names (display texts), first and next; null at the end.
  virtual const char* getFirstItem() = 0;
  virtual const char* getNextItem() = 0;
  virtual PPDXControl* getPPDXControl() = 0;
  // Choice keywords, first and next; the keyword and name are also copied
  // into the outputs given, each of kHuemasterTextSize bytes (cut there, at a
  // whole character, with the terminating zero).
  virtual const char* getFirstKeyword(char* keywordOut, char* nameOut) = 0;
  virtual const char* getNextKeyword(char* keywordOut, char* nameOut) = 0;
  // Display name and current choice name, into buffers of `size` bytes
  // each; false, with nothing written, when either is missing.
  virtual bool getFeatureSummaryInfo(char* name, char* value, bool& enabled, size_t size = kHuemasterTextSize);
  // The same as new strings the caller releases.
  virtual bool getFeatureSummaryInfo(CFStringRef& name, CFStringRef& value, bool& enabled);
  // Choice name at position n, from 1; null outside.
  virtual const char* getNthItemName(int n);
  // Keyword of the current choice, null when there is none.
  virtual const char* getValueKeyword();
  // Position of the choice with that keyword (byte for byte), 0 when none.
  virtual unsigned long getValueByKeyword(const char* keyword);
  // New string (application text encoding) or null.
  virtual CFStringRef getValueKeywordCFString();
  virtual const char* getNthKeyword(int n);
  // Name of the current choice, also copied into out (cut to `size`) when given.
  virtual const char* getValueItemName(char* out, size_t size = kHuemasterTextSize);
  virtual void setFeatureEnabled();
  virtual void setFeatureDisabled();
  virtual int itemCount();

  bool featureIsEnabled() const { return mEnabled; }
  int getIndex() const { return mIndex; }
  void setIndex(int row) { mIndex = static_cast<int16_t>(row); }
  // Slots 0 .. 11; others are ignored (Set) or read as 0 (Get).
  void SetRefCon(int slot, uintptr_t value);
  uintptr_t GetRefCon(int slot) const;
  // New strings in the application text encoding; false when the text is null.
  bool getFeatureDisplayName(CFStringRef& name);
  bool getFeatureKeyword(CFStringRef& keyword);
  void debugDump() {}

  // The item list's walks over its items.
  HuemasterItem* nextItem() { return static_cast<HuemasterItem*>(next()); }
  HuemasterItem* prevItem() { return static_cast<HuemasterItem*>(prev()); }

 protected:
  // A control's feature block by the items' two-pass rule; 0 without a control.
  static int controlPostScript(PPDXControl* control, unsigned char* buffer, int size);

 private:
  uintptr_t mRefCon[kHuemasterRefConSlots] = {};
  bool mEnabled = true;
  int16_t mIndex = -1;
};

// Nodes of the option hierarchy: the element base shared by pages, groups and
// controls, the three group kinds and the property page.
#pragma once

#include <cstddef>
#include <cstring>

#include "MacTypes.h"
#include "PPDXTypes.h"

// Opaque platform string, the same declaration the platform headers use.
typedef const struct __CFString* CFStringRef;

class CString;
class Settings;
class PPDXControls;
class PPDXGroups;

class PPDXElement {
 public:
  PPDXElement();
  PPDXElement(const char* keyword, CFStringRef translation, const bool& visible);
  PPDXElement(Settings& settings, const long& id);
  virtual ~PPDXElement() = 0;

  PPDXElement(const PPDXElement&) = delete;
  PPDXElement& operator=(const PPDXElement&) = delete;

  // Shown under the display mode: 0 parented and visible, 1 visible,
  // 2 parented, anything else always.
  virtual bool OkayToDisplay(const _DISPLAY_OPTIONS_& mode) const;
  // Writes the element items under `id`; the status of the last item written.
  virtual OSStatus Save(Settings& settings, const long& id);

  const char* Keyword() const { return mKeywordText; }
  // Whether the keyword is exactly the `length` bytes of `text`: the same
  // answer as comparing it with strcmp, the length looked at first.
  bool KeywordIs(const char* text, size_t length) const {
    return mKeywordText && text && mKeywordLength == length && std::memcmp(mKeywordText, text, length) == 0;
  }
  // The translation as text in the system encoding, made on first call;
  // null without a translation.
  const char* UserName();
  CFStringRef CFStringUserName() const { return mTranslation; }

  bool IsVisible() const { return mVisible != 0; }
  // An element rebuilt from a record counts as parented while its parent's
  // name is pending, until the document's hierarchy pass resolves it.
  bool IsOrphan() const { return mParent == nullptr && mPendingParent == nullptr; }
  PPDXElement* GetParent() const { return mParent; }
  void SetParent(PPDXElement* parent) { mParent = parent; }

  // The parent keyword read from a record, until the hierarchy pass takes it
  // off; null otherwise.
  const char* PendingParentName() const;
  void ClearPendingParentName();

  bool operator==(const PPDXElement& other) const;
  bool operator==(const char* keyword) const;

 protected:
  CString* mKeyword = nullptr;
  CString* mUserName = nullptr;
  CFStringRef mTranslation = nullptr;
  uint32_t mVisible = 0;
  PPDXElement* mParent = nullptr;
  CString* mPendingParent = nullptr;

 private:
  // The keyword's text and length, taken once it is made: the finders read
  // them for every control they pass.
  void KeepKeyword();
  const char* mKeywordText = nullptr;
  size_t mKeywordLength = 0;
};

// A new CString (the caller deletes it) with the platform string in the
// system encoding, or "Translation Error" when it cannot be written so.
// Null for a null string.
CString* CFStringToCString(CFStringRef string);

class PPDXGroup : public PPDXElement {
 public:
  PPDXGroup();
  PPDXGroup(const char* keyword, CFStringRef translation, const bool& visible);
  PPDXGroup(Settings& settings, const long& id);
  ~PPDXGroup() override;

  OSStatus Save(Settings& settings, const long& id) override;
};

class PPDXRollDown : public PPDXGroup {
 public:
  PPDXRollDown();
  PPDXRollDown(const char* keyword, CFStringRef translation, const bool& visible);
  PPDXRollDown(Settings& settings, const long& id);
  ~PPDXRollDown() override;

  OSStatus Save(Settings& settings, const long& id) override;

  // The roll-down's controls; the container does not own them.
  PPDXControls* Controls() const { return mControls; }

 private:
  PPDXControls* mControls = nullptr;
};

class PPDXScrollPane : public PPDXGroup {
 public:
  PPDXScrollPane();
  PPDXScrollPane(const char* keyword, CFStringRef translation, const bool& visible);
  PPDXScrollPane(Settings& settings, const long& id);
  ~PPDXScrollPane() override;

  OSStatus Save(Settings& settings, const long& id) override;

  // The pane's roll-downs; the container does not own them.
  PPDXGroups* RollDowns() const { return mRollDowns; }

 private:
  PPDXGroups* mRollDowns = nullptr;
};

class PPDXProperty : public PPDXElement {
 public:
  PPDXProperty();
  PPDXProperty(const char* keyword, CFStringRef translation, const bool& visible,
               const bool& showInPrintProp, const bool& showInApp);
  PPDXProperty(Settings& settings, const long& id);
  ~PPDXProperty() override;

  OSStatus Save(Settings& settings, const long& id) override;

  bool ShowInPrintProp() const { return mShowInPrintProp != 0; }
  bool ShowInApp() const { return mShowInApp != 0; }
  PPDXScrollPane* GetScrollDown() const { return mScrollPane; }
  void SetScrollDown(PPDXScrollPane* pane) { mScrollPane = pane; }

 private:
  PPDXScrollPane* mScrollPane = nullptr;
  uint32_t mShowInPrintProp = 0;
  uint32_t mShowInApp = 0;
};

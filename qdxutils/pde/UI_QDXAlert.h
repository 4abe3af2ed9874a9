// The one- or two-line alert from the NIB "AlertUI", and the progress window
// from "BidiUI".
#pragma once

#include "UI_DialogWait.h"

class UI_QDXAlert : public UI_DialogWait {
 public:
  enum : unsigned long {
    kHideCancel = 0x1,      // OK only
    kSmallFirstLine = 0x100,
    kSmallSecondLine = 0x200  // the 11-point system font
  };

  // Takes over both lines (they are released with the alert). A null first
  // line builds nothing. Titles, when given, replace the standard ones.
  UI_QDXAlert(CFStringRef line1, CFStringRef line2, unsigned long flags, WindowRef parent,
              CFStringRef okTitle = nullptr, CFStringRef cancelTitle = nullptr);
  // Lines in the application's text encoding.
  UI_QDXAlert(const char* line1, const char* line2, unsigned long flags, WindowRef parent);
  ~UI_QDXAlert() override;

  bool isInitialized() const { return mBuilt; }

  // Show the alert and answer 'ok  ' or 'not!'; 'canc' when it could not be
  // built. The platform strings passed in are handed over.
  static OSType TellUser(CFStringRef line, unsigned long flags, WindowRef parent, CFStringRef okTitle = nullptr);
  static OSType TellUser(CFStringRef line1, CFStringRef line2, unsigned long flags, WindowRef parent,
                         CFStringRef okTitle = nullptr, CFStringRef cancelTitle = nullptr);
  static OSType TellUser(const char* line, unsigned long flags, WindowRef parent);
  static OSType TellUser(const char* line1, const char* line2, unsigned long flags, WindowRef parent);

 private:
  void initRefs(CFStringRef okTitle, CFStringRef cancelTitle);
  static OSType Run(UI_QDXAlert& alert);

  IBNibRef mNib = nullptr;
  bool mBuilt = false;
  CFStringRef mLine1 = nullptr;
  CFStringRef mLine2 = nullptr;
  uint32_t mFlags = 0;
};

class UI_ProgressDialog : public UI_DialogWait {
 public:
  UI_ProgressDialog(CFStringRef title, CFStringRef caption);
  ~UI_ProgressDialog() override;

  bool isInitialized() const { return mBuilt; }
  // Each when given: the window title, the caption's text.
  void update(CFStringRef title, CFStringRef caption);

 private:
  bool mBuilt = false;
  IBNibRef mNib = nullptr;
};

// The colour plug-in's error codes, their keys in the bundle's "HuemasterErr"
// strings table, and the one-line alert that shows one.
#pragma once

#include <cstdint>

#include "CFString.h"
#include "HIToolbox.h"

enum HuemasterErrorCode : uint32_t {
  kHuemasterNoErr = 0,
  kHuemasterNoBundleErr = 1,
  kHuemasterPPDInitErr = 2,
  kHuemasterServerNameErr = 3,
  kHuemasterConnErr = 4,
  kHuemasterPrinterNameErr = 5,
  kHuemasterNotSupportedErr = 6,
  kHuemasterNIBErr = 7,
  kHuemasterWindowErr = 8,
  kHuemasterItemsListInitErr = 9,
  kHuemasterControlNotFoundErr = 10,
  kHuemasterLodestarInitErr = 11,
  kHuemasterDeviceErr = 12,
  kHuemasterVantrelFeaturesErr = 13,
  kHuemasterSesssionErr = 14,
  kHuemasterInvalidItemsListErr = 15,
  kHuemasterRolldownNotFoundErr = 16,
  kHuemasterNoControlsErr = 17,
  kHuemasterItemsNotInitialized = 18,
  kHuemasterPPDErr = 19,
  kHuemasterMemoryErr = 20,
  kHuemasterBidiPPDErr = 21,
  kHuemasterParamErr = 22,
  kHuemasterHostNotFoundErr = 23,
  kHuemasterServerErr = 24,
  kHuemasterUserCancelErr = 1001,
  kHuemasterGeneralErr = 1002,
};

class HuemasterErrors {
 public:
  HuemasterErrors() = delete;

  // The code's key in the strings table, or null for a code without one.
  static const char* HuemasterErrorKey(unsigned long code);
  // The code's localized text (a new string the caller releases), or null
  // for a code without a key.
  static CFStringRef HuemasterErrorString(unsigned long code);
  // The localized text of a key from the same table (a new string), or null.
  static CFStringRef HuemasterErrorString(CFStringRef key);
  // Shows the code's text in a one-line alert with only OK on the parent
  // window; a code without a key shows nothing. The alert's result, or 0
  // when none was shown.
  static OSType ReportHuemasterError(unsigned long code, WindowRef parent);

  // The table the texts come from.
  static constexpr const char* kStringsTable = "HuemasterErr";
};

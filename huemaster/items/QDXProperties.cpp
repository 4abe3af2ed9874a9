/*
 * Recognises particular PPD controls by comparing their keyword with one row of the keyword table;
 * the named tests only choose the row for isRow.
 */
#include "QDXProperties.h"

#include <cstring>

#include "HuemasterKeywords.h"
#include "PPDXControl.h"

bool QDXProperties::isRow(PPDXControl& control, int row) {
  // Checked before the table is indexed. Row 0 never matches, and neither does a control without a
  // keyword.
  if (row <= 0 || row >= kHuemasterKeywordCount) return false;
  const char* keyword = control.Keyword();
  return keyword && std::strcmp(keyword, gHuemasterKeywords[row]) == 0;
}

bool QDXProperties::isColorMode(PPDXControl& control) { return isRow(control, kColorModeRow); }
bool QDXProperties::isColorSeparation(PPDXControl& control) { return isRow(control, kSeparationsRow); }
bool QDXProperties::isBrightness(PPDXControl& control) { return isRow(control, kBrightnessRow); }
bool QDXProperties::isImageSmoothing(PPDXControl& control) { return isRow(control, kImageSmoothRow); }
bool QDXProperties::isColorSubst(PPDXControl& control) { return isRow(control, kSubstColorsRow); }

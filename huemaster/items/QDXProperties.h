// Row tests of PPD controls: whether a control is the colour mode or one of
// the pane settings the data model singles out, by exact keyword.
#pragma once

class PPDXControl;

class QDXProperties {
 public:
  QDXProperties() = delete;

  static bool isColorMode(PPDXControl& control);        // "*QDColorMode"
  static bool isColorSeparation(PPDXControl& control);  // "*QDSeparations"
  static bool isBrightness(PPDXControl& control);       // "*QDBrightness"
  static bool isImageSmoothing(PPDXControl& control);   // "*QDImageSmooth"
  static bool isColorSubst(PPDXControl& control);       // "*QDSubstColors"

  // The control's keyword equals that of the keyword-table row.
  static bool isRow(PPDXControl& control, int row);
};

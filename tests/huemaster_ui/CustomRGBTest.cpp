// The custom RGB sheet, opened from the Expert Color sheet's Custom Setup
// button in its own modal loop: OK keeps the picks, Cancel puts them back,
// Defaults reach it, and a loop whose script runs out ends.
#include "PaneFixture.h"
#include "UI_CustomRGBDialog.h"

using namespace hmui;

namespace {

constexpr const char* kCustom = "RGBCustomSetup";
const ControlID kGammaPopup{kCustomRGBSignature, 201};
const ControlID kWhitePopup{kCustomRGBSignature, 202};

}  // namespace

class CustomRGB : public PaneTest {
 protected:
  // Leaves the Expert Color sheet open with OTHER as the RGB source, the state in which the Custom
  // Setup button is visible. A failed assertion here returns from this helper only; the calling
  // test runs on.
  void OpenCustomSource() {
    Build();
    ShowPane();
    OpenSheet();
    PickInSheet(kRGBOverrideRow, "OTHER");
    ASSERT_TRUE(IsControlVisible(Find(SheetWindow(), FourCC("cust"), 0)));
  }
  // Queues the click on Custom Setup, then what the user does in the sheet it opens.
  void RunCustom(const std::function<void()>& actions) {
    // The click and the later actions are all queued before the pump. Handling the click enters
    // the custom sheet's modal loop, which takes the rest of the script from the same queue;
    // actions queued after the pump would come too late for it.
    ScriptedInput::Click(SheetWindow(), FourCC("cust"), 0);
    actions();
    ScriptedInput::Pump();
  }
};

TEST_F(CustomRGB, CancelPutsBackThePicksOkKeepsThem) {
  OpenCustomSource();
  uint32_t gamma = Item(kRGBOtherGammaRow)->getValue();
  uint32_t white = Item(kRGBOtherWtPtRow)->getValue();
  RunCustom([&] {
    ScriptedInput::PickPopupItem(kCustom, kGammaPopup, UInt16(Position(kRGBOtherGammaRow, "G10")));
    ScriptedInput::PickPopupItem(kCustom, kWhitePopup, UInt16(Position(kRGBOtherWtPtRow, "D93")));
    // Runs inside the modal loop, between the picks and Cancel: a pick reaches the item at once,
    // so Cancel has a value to restore.
    ScriptedInput::Call([&] { EXPECT_EQ(Choice(kRGBOtherGammaRow), "G10"); });
    ScriptedInput::PressButton(kCustom, kHICommandCancel);
  });
  UI_CustomRGBDialog* dialog = Sheet()->getCustomRGBDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->getResult(), 0);
  EXPECT_EQ(Item(kRGBOtherGammaRow)->getValue(), gamma);
  EXPECT_EQ(Item(kRGBOtherWtPtRow)->getValue(), white);
  // The popup must go back together with the item; both count choices from 1, so the values
  // compare directly.
  EXPECT_EQ(GetControl32BitValue(Find(dialog->getWindow(), kCustomRGBSignature, 201)), SInt32(gamma));
  EXPECT_FALSE(Sheet()->hasChanged() && dialog->getResult() == 1);

  // The same dialog object serves this second opening, which is why the pointer taken after the
  // first one is still used.
  RunCustom([&] {
    ScriptedInput::PickPopupItem(kCustom, kGammaPopup, UInt16(Position(kRGBOtherGammaRow, "G18")));
    ScriptedInput::PressButton(kCustom, kHICommandOK);
  });
  EXPECT_EQ(dialog->getResult(), 1);
  EXPECT_EQ(Choice(kRGBOtherGammaRow), "G18");
  EXPECT_TRUE(Sheet()->hasChanged());
  EXPECT_TRUE(ScriptedInput::Failures().empty()) << ScriptedInput::Failures().front();

  // Defaults in the Expert Color sheet: the custom sheet then opens on them.
  ScriptedInput::Click(SheetWindow(), FourCC("defs"), 0);
  ScriptedInput::Pump();
  // OTHER is picked again so that Custom Setup can be clicked after Defaults.
  PickInSheet(kRGBOverrideRow, "OTHER");
  RunCustom([&] {
    ScriptedInput::Call([&] {
      // The previous OK left G18, so finding G22 here shows that the popup is filled from the item
      // at each of these openings, not left as it was.
      EXPECT_EQ(GetControl32BitValue(Find(dialog->getWindow(), kCustomRGBSignature, 201)),
                Position(kRGBOtherGammaRow, "G22"));
    });
    ScriptedInput::PressButton(kCustom, kHICommandOK);
  });
  EXPECT_EQ(Choice(kRGBOtherGammaRow), "G22");
}

TEST_F(CustomRGB, ALoopWhoseScriptRunsOutEndsWithAnErrorAndLeavesTheItems) {
  OpenCustomSource();
  uint32_t gamma = Item(kRGBOtherGammaRow)->getValue();
  // No button press follows the pick, so the modal loop finds the queue empty while the sheet is
  // still up. That has to count as a cancel: window hidden, result 0 and the G24 pick undone.
  RunCustom([&] {
    ScriptedInput::PickPopupItem(kCustom, kGammaPopup, UInt16(Position(kRGBOtherGammaRow, "G24")));
  });
  UI_CustomRGBDialog* dialog = Sheet()->getCustomRGBDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_NE(dialog->lastWaitStatus(), noErr);
  EXPECT_FALSE(IsWindowVisible(dialog->getWindow()));
  EXPECT_EQ(Item(kRGBOtherGammaRow)->getValue(), gamma);
  EXPECT_EQ(dialog->getResult(), 0);
}

TEST_F(CustomRGB, CancelOfTheExpertSheetDropsTheCustomSheetWithItsWindow) {
  OpenCustomSource();
  // The custom sheet is accepted first, so what the outer Cancel undoes includes a source already
  // confirmed in the inner sheet.
  RunCustom([&] { ScriptedInput::PressButton(kCustom, kHICommandOK); });
  ASSERT_NE(Sheet()->getCustomRGBDialog(), nullptr);
  ScriptedInput::PressButton(SheetWindow(), kHICommandCancel);
  ScriptedInput::Pump();
  EXPECT_EQ(Sheet()->getCustomRGBDialog(), nullptr);
  EXPECT_EQ(Choice(kRGBOverrideRow), "QDRGBOverrideDEF");
  // The remembered control is static and would outlive the window it belonged to, so it has to be
  // cleared with the sheet.
  EXPECT_EQ(UI_CustomRGBDialog::LastControl(), nullptr);
}

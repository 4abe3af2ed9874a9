// Placing a NIB window's control into the pane, and the help handler.
#include <gtest/gtest.h>

#include "CoreFoundation.h"
#include "PDEControls.h"

namespace {

// Moves a button from one window into a pane of another and checks its new place, visibility and
// parent, then tries an identifier that matches no control. A help handler is then installed on
// the dialog and removed again, which clears both references, before the windows are disposed.
TEST(MyEmbedControl, CentresTheContentInALargerPaneAndEmbedsIt) {
  WindowRef nib = nullptr, dialog = nullptr;
  Rect small = {0, 0, 100, 200};  // top, left, bottom, right
  Rect large = {0, 0, 400, 600};
  ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, kWindowNoAttributes, &small, &nib), noErr);
  ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, kWindowNoAttributes, &large, &dialog), noErr);
  Rect paneBounds = {20, 10, 220, 410};  // 400 wide, 200 high
  ControlRef pane = nullptr, button = nullptr, placed = nullptr;
  ASSERT_EQ(CreateUserPaneControl(dialog, &paneBounds, 0, &pane), noErr);
  Rect buttonBounds = {5, 7, 25, 87};
  ASSERT_EQ(CreatePushButtonControl(nib, &buttonBounds, CFSTR("Go"), &button), noErr);
  // Hidden first, so that the visibility check below shows that embedding reveals the control.
  HideControl(button);
  ControlID id = {FourCC("QDXb"), 1};
  // MyEmbedControl finds the button by this identifier, so it has to be set before the call.
  SetControlID(button, &id);

  ASSERT_EQ(MyEmbedControl(nib, pane, &id, &placed), noErr);
  EXPECT_EQ(placed, button);
  Rect got{};
  GetControlBounds(button, &got);
  // left: 7 + 10 + (400 - 200) / 2; top: 5 + 20 + (200 - 100) / 2
  EXPECT_EQ(got.left, 117);
  EXPECT_EQ(got.top, 75);
  EXPECT_TRUE(IsControlVisible(button));
  ControlRef super = nullptr;
  ASSERT_EQ(GetSuperControl(button, &super), noErr);
  EXPECT_EQ(super, pane);

  ControlID unknown = {FourCC("none"), 9};
  // Cleared because it still holds the button from the successful call.
  placed = nullptr;
  EXPECT_NE(MyEmbedControl(nib, pane, &unknown, &placed), noErr);
  EXPECT_EQ(placed, nullptr);

  EventHandlerRef handler = nullptr;
  EventHandlerUPP routine = nullptr;
  ASSERT_EQ(MyInstallHelpEventHandler(dialog, &handler, &routine), noErr);
  EXPECT_NE(handler, nullptr);
  EXPECT_EQ(MyRemoveHelpEventHandler(&handler, &routine), noErr);
  EXPECT_EQ(handler, nullptr);
  EXPECT_EQ(routine, nullptr);

  DisposeWindow(nib);
  DisposeWindow(dialog);
}

}  // namespace

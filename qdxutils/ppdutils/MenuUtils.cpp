/*
 * Fills, empties and restricts a menu, keeping its item numbers equal to the popup's choice
 * numbers, both counted from 1.
 */
#include "MenuUtils.h"

UInt16 SetupMenuFromPPDControl(PPDXPopupControl& popup, MenuRef menu) {
  long count = popup.ItemCount();
  // A menu cannot number more items than this.
  if (count <= 0 || count > 0xFFFF) return 0;
  UInt16 existing = CountMenuItems(menu);
  long i = 1;
  for (_PopupItem* choice = popup.FirstItem(); choice && i <= count; choice = popup.NextItem(), ++i) {
    CFStringRef name = choice->mLocalName;
    if (!name || CFStringGetLength(name) == 0) return 0;
    // With 3 existing items and 5 choices, items 1 to 3 are renamed and 4 and 5 appended.
    if (i <= existing) {
      SetMenuItemTextWithCFString(menu, MenuItemIndex(i), name);
    } else if (AppendMenuItemTextWithCFString(menu, name, 0, 0, nullptr) != noErr) {
      return 0;
    }
  }
  return i > count ? UInt16(count) : 0;
}

void resetMenu(MenuRef menu) {
  if (!menu) return;
  // Deleting from the end keeps the numbers of the remaining items valid.
  for (UInt16 item = CountMenuItems(menu); item > 0; --item) DeleteMenuItem(menu, item);
}

OSStatus EnableOnly1MenuItem(MenuRef menu, unsigned short item) {
  DisableAllMenuItems(menu);
  return EnableMenuItem(menu, item);
}

// Filling and restricting the menus of popup buttons from PPD popup options.
#pragma once

#include "Menus.h"
#include "PPDXPopupControl.h"

// Puts the popup's choice names into the menu so that item numbers equal
// choice numbers; items past the choices are left as they are. The number
// of choices, or 0 on failure (a choice without a name, or none at all).
UInt16 SetupMenuFromPPDControl(PPDXPopupControl& popup, MenuRef menu);
// Deletes every item.
void resetMenu(MenuRef menu);
// Disables every item but `item`.
OSStatus EnableOnly1MenuItem(MenuRef menu, unsigned short item);

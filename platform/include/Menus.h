// Menus and their items. Items are numbered from 1; item 0 stands for the
// menu itself where enabling is concerned.
#pragma once

#include "CFBase.h"
#include "CFString.h"
#include "CarbonEvents.h"
#include "MacTypes.h"

typedef MenuRef MenuHandle;
typedef SInt16 MenuID;
typedef UInt32 MenuAttributes;
typedef UInt64 MenuItemAttributes;

enum : MenuItemAttributes { kMenuItemAttrDisabled = 1 << 0, kMenuItemAttrSeparator = 1 << 6 };
inline constexpr OSStatus errMenuItemNotFound = -5620;

// Fault point "CreateNewMenu".
OSStatus CreateNewMenu(MenuID menuID, MenuAttributes attributes, MenuRef* outMenu);
void DisposeMenu(MenuRef menu);
MenuRef RetainMenu(MenuRef menu);
OSStatus ReleaseMenu(MenuRef menu);
Boolean IsValidMenu(MenuRef menu);
MenuID GetMenuID(MenuRef menu);

UInt16 CountMenuItems(MenuRef menu);
OSStatus AppendMenuItemTextWithCFString(MenuRef menu, CFStringRef text, MenuItemAttributes attributes,
                                        MenuCommand commandID, MenuItemIndex* outNewItem);
OSStatus InsertMenuItemTextWithCFString(MenuRef menu, CFStringRef text, MenuItemIndex afterItem,
                                        MenuItemAttributes attributes, MenuCommand commandID);
OSStatus SetMenuItemTextWithCFString(MenuRef menu, MenuItemIndex item, CFStringRef text);
OSStatus CopyMenuItemTextAsCFString(MenuRef menu, MenuItemIndex item, CFStringRef* outText);
void DeleteMenuItem(MenuRef menu, MenuItemIndex item);
OSStatus DeleteMenuItems(MenuRef menu, MenuItemIndex firstItem, ItemCount numItems);

OSStatus EnableMenuItem(MenuRef menu, MenuItemIndex item);
OSStatus DisableMenuItem(MenuRef menu, MenuItemIndex item);
void EnableAllMenuItems(MenuRef menu);
void DisableAllMenuItems(MenuRef menu);
Boolean IsMenuItemEnabled(MenuRef menu, MenuItemIndex item);
void CheckMenuItem(MenuRef menu, MenuItemIndex item, Boolean checked);
Boolean IsMenuItemChecked(MenuRef menu, MenuItemIndex item);

OSStatus SetMenuItemCommandID(MenuRef menu, MenuItemIndex item, MenuCommand commandID);
OSStatus GetMenuItemCommandID(MenuRef menu, MenuItemIndex item, MenuCommand* outCommandID);
OSStatus SetMenuItemRefCon(MenuRef menu, MenuItemIndex item, UInt32 refCon);
OSStatus GetMenuItemRefCon(MenuRef menu, MenuItemIndex item, UInt32* outRefCon);

// The width the menu needs: its widest item text in the system font plus
// 32 pixels for the mark column and margins, unless SetMenuWidth fixed it
// (until the items change).
SInt16 GetMenuWidth(MenuRef menu);
void SetMenuWidth(MenuRef menu, SInt16 width);
void CalcMenuSize(MenuRef menu);

// Menus: items with texts, enabling, marks, command IDs.
#include <algorithm>
#include <unordered_set>

#include "CFString.h"
#include "PlatformFaults.h"
#include "UIInternal.h"

namespace qdxui {
namespace {
// Keeps menus as heap records in a set of live menus and edits their items by 1-based index.
// Public calls look the handle up in that set, directly or through Item, before using it, so a
// disposed menu yields an error or a default value. Item texts are string copies owned by the
// menu. Changes to the texts or the item list reset the stored width, which GetMenuWidth then
// measures afresh. There is no lock here, so calls must not overlap between threads.
std::unordered_set<MenuRef>& Menus() {
  static auto* s = new std::unordered_set<MenuRef>();
  return *s;
}
}  // namespace

// Compares the pointer only and does not read through it, so stale handles may be passed.
bool MenuAlive(MenuRef m) { return m && Menus().count(m) != 0; }

OpaqueMenuRef* NewMenuInternal(MenuID id) {
  auto* m = new OpaqueMenuRef();
  m->id = id;
  // Gives the menu an event target of its own, which FreeMenu has to drop again.
  m->targetId = NewTarget(TargetKind::Menu, m);
  Menus().insert(m);
  return m;
}

}  // namespace qdxui

using namespace qdxui;

// Leaves the live set first, so the menu already counts as dead while its target, its texts and
// finally the record are freed.
static void FreeMenu(MenuRef menu) {
  Menus().erase(menu);
  DropTarget(menu->targetId);
  for (auto& i : menu->items)
    if (i.text) CFRelease(i.text);
  delete menu;
}

// With three items, 3 gives items[2], while 0 and 4 give null. The pointer holds only until an
// item is inserted or deleted, since the vector may move its elements.
static MenuItemRec* Item(MenuRef menu, MenuItemIndex item) {
  if (!MenuAlive(menu) || item < 1 || item > menu->items.size()) return nullptr;
  return &menu->items[item - 1];
}

OSStatus CreateNewMenu(MenuID menuID, MenuAttributes, MenuRef* outMenu) {
  if (!outMenu) return paramErr;
  *outMenu = nullptr;
  if (PlatformFaults::ShouldFail("CreateNewMenu")) return memFullErr;
  *outMenu = NewMenuInternal(menuID);
  return noErr;
}

// Drops one reference; a menu retained elsewhere lives on.
void DisposeMenu(MenuRef menu) { ReleaseMenu(menu); }
MenuRef RetainMenu(MenuRef menu) {
  if (MenuAlive(menu)) menu->refs++;
  return menu;
}
OSStatus ReleaseMenu(MenuRef menu) {
  if (!MenuAlive(menu)) return paramErr;
  if (--menu->refs == 0) FreeMenu(menu);
  return noErr;
}
Boolean IsValidMenu(MenuRef menu) { return MenuAlive(menu); }
MenuID GetMenuID(MenuRef menu) { return MenuAlive(menu) ? menu->id : 0; }

UInt16 CountMenuItems(MenuRef menu) { return MenuAlive(menu) ? UInt16(menu->items.size()) : 0; }

// Inserts behind afterItem: 0 puts the item first, and a number past the end appends. With three
// items and afterItem 1, the new item becomes number 2.
OSStatus InsertMenuItemTextWithCFString(MenuRef menu, CFStringRef text, MenuItemIndex afterItem,
                                        MenuItemAttributes attributes, MenuCommand commandID) {
  if (!MenuAlive(menu) || !text) return paramErr;
  // Keeps item counts within a signed 16-bit range, so the cast in CountMenuItems loses nothing.
  if (menu->items.size() >= 32767) return memFullErr;
  MenuItemRec rec;
  rec.text = CFStringCreateCopy(nullptr, text);
  if (!rec.text) return memFullErr;
  rec.attributes = attributes;
  // The attribute only sets the starting state; later enabling and disabling changes this flag and
  // leaves the attributes alone.
  rec.enabled = !(attributes & kMenuItemAttrDisabled);
  rec.command = commandID;
  size_t at = std::min<size_t>(afterItem, menu->items.size());
  menu->items.insert(menu->items.begin() + at, rec);
  menu->fixedWidth = -1;
  return noErr;
}

OSStatus AppendMenuItemTextWithCFString(MenuRef menu, CFStringRef text, MenuItemAttributes attributes,
                                        MenuCommand commandID, MenuItemIndex* outNewItem) {
  if (outNewItem) *outNewItem = 0;
  if (!MenuAlive(menu)) return paramErr;
  OSStatus err = InsertMenuItemTextWithCFString(menu, text, MenuItemIndex(menu->items.size()), attributes, commandID);
  // The appended item is the last one, so the new count is its index; on failure the output stays
  // 0.
  if (!err && outNewItem) *outNewItem = MenuItemIndex(menu->items.size());
  return err;
}

OSStatus SetMenuItemTextWithCFString(MenuRef menu, MenuItemIndex item, CFStringRef text) {
  MenuItemRec* r = Item(menu, item);
  if (!r) return errMenuItemNotFound;
  if (!text) return paramErr;
  // Copied before the old text is released, so a failure leaves the item unchanged and passing the
  // item's own string works.
  CFStringRef copy = CFStringCreateCopy(nullptr, text);
  if (!copy) return memFullErr;
  if (r->text) CFRelease(r->text);
  r->text = copy;
  menu->fixedWidth = -1;
  return noErr;
}

// The caller owns the returned string and must release it.
OSStatus CopyMenuItemTextAsCFString(MenuRef menu, MenuItemIndex item, CFStringRef* outText) {
  if (!outText) return paramErr;
  *outText = nullptr;
  MenuItemRec* r = Item(menu, item);
  if (!r) return errMenuItemNotFound;
  *outText = CFStringCreateCopy(nullptr, r->text);
  return noErr;
}

// Items behind the deleted one move down by one, so indexes held by callers shift.
void DeleteMenuItem(MenuRef menu, MenuItemIndex item) {
  if (!Item(menu, item)) return;
  if (menu->items[item - 1].text) CFRelease(menu->items[item - 1].text);
  menu->items.erase(menu->items.begin() + (item - 1));
  menu->fixedWidth = -1;
}

OSStatus DeleteMenuItems(MenuRef menu, MenuItemIndex firstItem, ItemCount numItems) {
  if (!Item(menu, firstItem)) return errMenuItemNotFound;
  // Deletes at the same index each time because the rest slides down. From five items, first 2 and
  // count 3 remove the old items 2, 3 and 4. A count beyond the end stops at the last item.
  for (ItemCount i = 0; i < numItems && Item(menu, firstItem); ++i) DeleteMenuItem(menu, firstItem);
  return noErr;
}

OSStatus EnableMenuItem(MenuRef menu, MenuItemIndex item) {
  if (!MenuAlive(menu)) return paramErr;
  // Item 0 stands for the menu as a whole. The items keep their own flags, so switching the menu
  // off and on again brings back the former mix.
  if (item == 0) {
    menu->enabled = true;
    return noErr;
  }
  MenuItemRec* r = Item(menu, item);
  if (!r) return errMenuItemNotFound;
  r->enabled = true;
  return noErr;
}

OSStatus DisableMenuItem(MenuRef menu, MenuItemIndex item) {
  if (!MenuAlive(menu)) return paramErr;
  if (item == 0) {
    menu->enabled = false;
    return noErr;
  }
  MenuItemRec* r = Item(menu, item);
  if (!r) return errMenuItemNotFound;
  r->enabled = false;
  return noErr;
}

void EnableAllMenuItems(MenuRef menu) {
  if (!MenuAlive(menu)) return;
  menu->enabled = true;
  // Overwrites the flags of the single items, so their former mix is lost.
  for (auto& i : menu->items) i.enabled = true;
}
void DisableAllMenuItems(MenuRef menu) {
  if (!MenuAlive(menu)) return;
  for (auto& i : menu->items) i.enabled = false;
}

Boolean IsMenuItemEnabled(MenuRef menu, MenuItemIndex item) {
  if (!MenuAlive(menu)) return false;
  if (item == 0) return menu->enabled;
  MenuItemRec* r = Item(menu, item);
  // An item counts as enabled only while its menu is enabled too.
  return r && r->enabled && menu->enabled;
}

void CheckMenuItem(MenuRef menu, MenuItemIndex item, Boolean checked) {
  if (MenuItemRec* r = Item(menu, item)) r->checked = checked;
}
Boolean IsMenuItemChecked(MenuRef menu, MenuItemIndex item) {
  MenuItemRec* r = Item(menu, item);
  return r && r->checked;
}

OSStatus SetMenuItemCommandID(MenuRef menu, MenuItemIndex item, MenuCommand commandID) {
  MenuItemRec* r = Item(menu, item);
  if (!r) return errMenuItemNotFound;
  r->command = commandID;
  return noErr;
}
OSStatus GetMenuItemCommandID(MenuRef menu, MenuItemIndex item, MenuCommand* outCommandID) {
  MenuItemRec* r = Item(menu, item);
  if (!r || !outCommandID) return errMenuItemNotFound;
  *outCommandID = r->command;
  return noErr;
}
OSStatus SetMenuItemRefCon(MenuRef menu, MenuItemIndex item, UInt32 refCon) {
  MenuItemRec* r = Item(menu, item);
  if (!r) return errMenuItemNotFound;
  r->refCon = refCon;
  return noErr;
}
OSStatus GetMenuItemRefCon(MenuRef menu, MenuItemIndex item, UInt32* outRefCon) {
  MenuItemRec* r = Item(menu, item);
  if (!r || !outRefCon) return errMenuItemNotFound;
  *outRefCon = r->refCon;
  return noErr;
}

SInt16 GetMenuWidth(MenuRef menu) {
  if (!MenuAlive(menu)) return 0;
  // A width that is zero or more was set by SetMenuWidth and wins over measuring; -1 means none is
  // set.
  if (menu->fixedWidth >= 0) return menu->fixedWidth;
  double size = 13;
  bool bold = false;
  ThemeFontOf(kThemeMenuItemFont, &size, &bold);
  double widest = 0;
  for (auto& i : menu->items) widest = std::max(widest, MeasureText(UTF8Of(i.text), size, bold));
  // A widest text of 100.4 gives 132 and a menu without items 32. The limit is applied before the
  // cast, so a very long text cannot overflow it.
  return SInt16(std::min(32767.0, widest + 32));
}
void SetMenuWidth(MenuRef menu, SInt16 width) {
  // Negative widths become 0, since a negative value would be read as "not set".
  if (MenuAlive(menu)) menu->fixedWidth = std::max<SInt16>(0, width);
}
// Forgets any fixed width; the measuring itself waits for the next GetMenuWidth.
void CalcMenuSize(MenuRef menu) {
  if (MenuAlive(menu)) menu->fixedWidth = -1;
}

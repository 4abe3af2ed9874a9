// Popup menus filled from PPD popup options.
#include "CString.h"
#include "MenuUtils.h"
#include "PointerList.h"
#include "UiFixture.h"

using namespace uitest;

namespace {

// A popup whose choices carry these display names (null: no name).
PPDXPopupControl* Popup(const std::vector<const char*>& names) {
  PointerList flags;
  PointerList items;
  // Keywords are numbered K1, K2 and so on, which makes the "K1" given to the control name the
  // first choice when there is one.
  int n = 0;
  for (const char* name : names) {
    _PopupItem* item = new _PopupItem;
    item->mKeyword = new CString(std::string("K").append(std::to_string(++n)).c_str());
    // A null name leaves mLocalName as the item's constructor set it, while "" stores an empty
    // string. The cases below use both as nameless choices.
    if (name) item->mLocalName = NewString(name);
    items.PushBack(item);
  }
  Str title("Resolution");
  return new PPDXPopupControl("*QDTest", title, flags, true, false, items, new CString("K1"));
}

// Owns a real menu for one scope. The constructor uses EXPECT because a fatal assertion cannot
// return from a constructor.
struct Menu {
  explicit Menu(const std::vector<const char*>& items) {
    EXPECT_EQ(CreateNewMenu(1, 0, &ref), noErr);
    for (const char* i : items) {
      Str s(i);
      AppendMenuItemTextWithCFString(ref, s, 0, 0, nullptr);
    }
  }
  ~Menu() { DisposeMenu(ref); }
  std::vector<std::string> Items() const {
    std::vector<std::string> out;
    // Menu items count from 1, so the loop includes the last index.
    for (UInt16 i = 1; i <= CountMenuItems(ref); ++i) {
      CFStringRef s = nullptr;
      CopyMenuItemTextAsCFString(ref, i, &s);
      out.push_back(Text(s));
      // The copy belongs to the caller, and CFRelease must not be given null.
      if (s) CFRelease(s);
    }
    return out;
  }
  MenuRef ref = nullptr;
};

using Names = std::vector<std::string>;

}  // namespace

TEST(PopupMenus, ChoicesFillTheMenuByNumber) {
  // One fill: the choices, the items already in the menu, the expected answer and the items
  // afterwards. An answer of 0 does not mean an untouched menu: with {"Low", nullptr} over {"a",
  // "b"}, item 1 becomes "Low" before the fill stops.
  struct Case {
    std::vector<const char*> choices;
    std::vector<const char*> menu;
    UInt16 result;
    Names after;
  };
  const Case cases[] = {
      {{"Low", "Normal", "Best"}, {}, 3, {"Low", "Normal", "Best"}},
      // Items past the choices are left alone.
      {{"Low", "Normal"}, {"a", "b", "c", "d", "e"}, 2, {"Low", "Normal", "c", "d", "e"}},
      // A nameless choice ends the fill; what was set before stays.
      {{"Low", "", "Best"}, {}, 0, {"Low"}},
      {{"Low", nullptr}, {"a", "b"}, 0, {"Low", "b"}},
      // No choices: a failure, the menu unchanged.
      {{}, {"a"}, 0, {"a"}},
  };
  for (const Case& c : cases) {
    std::unique_ptr<PPDXPopupControl> popup(Popup(c.choices));
    Menu menu(c.menu);
    EXPECT_EQ(SetupMenuFromPPDControl(*popup, menu.ref), c.result);
    EXPECT_EQ(menu.Items(), c.after);
  }
}

TEST(PopupMenus, ResetEmptiesAndOneItemStaysEnabled) {
  Menu menu({"a", "b", "c", "d"});
  resetMenu(menu.ref);
  EXPECT_EQ(CountMenuItems(menu.ref), 0);
  // A null menu has to be tolerated; returning from the call is the whole check.
  resetMenu(nullptr);

  Menu three({"a", "b", "c"});
  EXPECT_EQ(EnableOnly1MenuItem(three.ref, 2), noErr);
  EXPECT_FALSE(IsMenuItemEnabled(three.ref, 1));
  EXPECT_TRUE(IsMenuItemEnabled(three.ref, 2));
  EXPECT_FALSE(IsMenuItemEnabled(three.ref, 3));
}

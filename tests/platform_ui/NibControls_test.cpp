// Windows and control trees from NIB files; control state, data and embedding.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "PlatformFaults.h"
#include "UiTestSupport.h"

namespace {

using NibControls = UiTest;

// Builds windows, controls and menus from nib files or by direct calls, changes them, and reads
// the state back through the public getters. NibWindow supplies a loaded window and finds its
// controls by signature and id, so the expected numbers depend on the fixture's contents. Many
// checks work in pairs: a change is made on one object and observed on its parent, child or former
// window. Failure cases look at the returned code and at the output handle, and some arm a
// PlatformFaults point for the length of a scope. Further down, TempNib and RemoveNib write and
// delete throwaway files for damaged or extreme input.
TEST_F(NibControls, WindowAndControlTreeComeFromTheNibWhateverTheCaseOfTheNames) {
  NibWindow nib("MAIN pane");
  ASSERT_NE(nib.window, nullptr);
  WindowClass cls = 0;
  ASSERT_EQ(GetWindowClass(nib.window, &cls), noErr);
  EXPECT_EQ(cls, kDocumentWindowClass);
  Rect b;
  GetWindowBounds(nib.window, kWindowContentRgn, &b);
  // The content area is 300 - 100 = 200 high and 450 - 50 = 400 wide. The sheet test relies on
  // that width again after moving the window.
  EXPECT_EQ(b.top, 100);
  EXPECT_EQ(b.left, 50);
  EXPECT_EQ(b.bottom, 300);
  EXPECT_EQ(b.right, 450);
  EXPECT_FALSE(IsWindowVisible(nib.window));
  CFStringRef title = nullptr;
  CopyWindowTitleAsCFString(nib.window, &title);
  EXPECT_EQ(Text(title), "Pane");
  // The Copy calls hand over a reference that the caller must release, here and for the button
  // title below.
  CFRelease(title);

  ControlRef box = nib.Control("BoxC", 101);
  ASSERT_NE(box, nullptr);
  ControlKind kind;
  GetControlKind(box, &kind);
  EXPECT_EQ(kind.kind, kControlKindGroupBox);
  ControlRef group = nullptr;
  // Sub-controls are numbered from 1, so this is the first child of the box.
  ASSERT_EQ(GetIndexedSubControl(box, 1, &group), noErr);
  GetControlKind(group, &kind);
  EXPECT_EQ(kind.kind, kControlKindRadioGroup);
  EXPECT_EQ(GetControl32BitValue(group), 2);  // the second button is checked in the file
  // The lookup starts at the window and finds a button two levels below the box, inside the radio
  // group.
  ControlRef expert = nib.Control("sRd1", 302);
  ControlRef parent = nullptr;
  GetSuperControl(expert, &parent);
  EXPECT_EQ(parent, group);
  UInt32 command = 0;
  GetControlCommandID(expert, &command);
  EXPECT_EQ(command, FourCC("ExpR"));

  ControlRef ok = nib.Control("ok", 0);  // a short signature is padded with spaces
  ASSERT_NE(ok, nullptr);
  GetControlCommandID(ok, &command);
  EXPECT_EQ(command, kHICommandOK);
  CFStringRef okTitle = nullptr;
  CopyControlTitleAsCFString(ok, &okTitle);
  EXPECT_EQ(Text(okTitle), "OK");
  CFRelease(okTitle);

  ControlRef popup = nib.Control("HMSE", 201);
  MenuRef menu = GetControlPopupMenuHandle(popup);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(CountMenuItems(menu), 3);
  // The popup's range follows its menu: three items give 1 to 3, and the value starts at the first
  // item. The disabled third item still counts towards the maximum.
  EXPECT_EQ(GetControl32BitMinimum(popup), 1);
  EXPECT_EQ(GetControl32BitMaximum(popup), 3);
  EXPECT_EQ(GetControl32BitValue(popup), 1);
  EXPECT_FALSE(IsMenuItemEnabled(menu, 3));
  MenuCommand itemCommand = 0;
  GetMenuItemCommandID(menu, 2, &itemCommand);
  EXPECT_EQ(itemCommand, FourCC("fast"));

  ControlRef caption = nib.Control("capt", 1);
  EXPECT_FALSE(IsControlVisible(caption));
  ControlFontStyleRec style{};
  ASSERT_EQ(GetControlData(caption, 0, kControlFontStyleTag, sizeof style, &style, nullptr), noErr);
  // The flags say which fields of the record are meaningful. Here that is the size alone, so the
  // other fields are not checked.
  EXPECT_EQ(style.flags, kControlUseSizeMask);
  EXPECT_EQ(style.size, 11);
}

TEST_F(NibControls, MissingFilesWindowsAndBadControlsAreErrorsNotCrashes) {
  IBNibRef nib = nullptr;
  Str missing("NoSuchNib");
  EXPECT_EQ(QDXCreateNibReferenceFromFolder(FixtureResources().c_str(), missing, &nib),
            kIBCarbonRuntimeCantFindNibFile);
  EXPECT_EQ(nib, nullptr);
  // A name with path steps in it is refused with the same code as a missing file, so a name cannot
  // lead out of the given folder.
  Str escape("../Resources/TestUI");
  EXPECT_EQ(QDXCreateNibReferenceFromFolder(FixtureResources().c_str(), escape, &nib), kIBCarbonRuntimeCantFindNibFile);

  Str name("TestUI");
  ASSERT_EQ(QDXCreateNibReferenceFromFolder(FixtureResources().c_str(), name, &nib), noErr);
  WindowRef w = nullptr;
  Str none("Nowhere"), broken("Broken");
  EXPECT_EQ(CreateWindowFromNib(nib, none, &w), kIBCarbonRuntimeCantFindObject);
  EXPECT_NE(CreateWindowFromNib(nib, broken, &w), noErr);  // unknown control kind
  // Neither the unknown name nor the window with a bad control may leave a half-built window in w.
  EXPECT_EQ(w, nullptr);
  {
    // The inner scope disarms this point before the next one is armed.
    PlatformFaults::Scoped f("CreateWindowFromNib");
    Str ask("Ask");
    EXPECT_NE(CreateWindowFromNib(nib, ask, &w), noErr);
    EXPECT_EQ(w, nullptr);
  }
  DisposeNibReference(nib);
  PlatformFaults::Scoped f("CreateNibReference");
  // The same folder and name loaded successfully above, so this failure can come only from the
  // armed point.
  EXPECT_NE(QDXCreateNibReferenceFromFolder(FixtureResources().c_str(), name, &nib), noErr);
}

TEST_F(NibControls, EmbeddingCarriesTheSubtreeToTheOtherWindowAndDisposalTakesItAway) {
  NibWindow nib("Main Pane");
  WindowRef host = nullptr;
  Rect hb{0, 0, 400, 600};
  ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &hb, &host), noErr);
  ControlRef pane = nullptr;
  Rect pb{10, 10, 300, 500};
  ASSERT_EQ(CreateUserPaneControl(host, &pb, kControlSupportsEmbedding, &pane), noErr);

  ControlRef box = nib.Control("BoxC", 101);
  // Embedding into a pane of another window moves the box there, so its owner changes and the nib
  // window no longer finds it. The radio button inside it moves along without a call of its own.
  ASSERT_EQ(EmbedControl(box, pane), noErr);
  EXPECT_EQ(GetControlOwner(box), host);
  EXPECT_EQ(nib.Control("BoxC", 101), nullptr);
  ControlID id{FourCC("sRd1"), 301};
  ControlRef standard = nullptr;
  ASSERT_EQ(GetControlByID(host, &id, &standard), noErr);
  EXPECT_EQ(GetControlOwner(standard), host);
  EXPECT_EQ(nib.Control("sRd1", 301), nullptr);

  // A control cannot go into its own subtree, nor into a button.
  EXPECT_EQ(EmbedControl(box, standard), errCantEmbedIntoSelf);
  EXPECT_EQ(EmbedControl(nib.Control("bidi", 10), nib.Control("ok", 0)), errControlIsNotEmbedder);

  DisposeControl(box);
  // Disposing the box also ends the controls below it, so handles to them held elsewhere become
  // invalid at the same moment.
  EXPECT_FALSE(IsValidControlHandle(standard));
  EXPECT_NE(GetControlByID(host, &id, &standard), noErr);
  // The starting value of 9 shows that the 0 checked below was written by the call.
  UInt16 count = 9;
  CountSubControls(pane, &count);
  EXPECT_EQ(count, 0);
  DisposeWindow(host);
  // A window takes its remaining controls with it, including the pane that was created by hand.
  EXPECT_FALSE(IsValidControlHandle(pane));
}

// A radio group's value is the number, from 1, of its checked button, and group and buttons follow
// each other in both directions. The file starts with 2. Checking the first button turns the group
// to 1 and the second button off, and setting the group to 2 reverses that.
TEST_F(NibControls, ValuesClampAndRadioGroupsKeepOneButtonChecked) {
  NibWindow nib("Main Pane");
  ControlRef group = nullptr;
  GetIndexedSubControl(nib.Control("BoxC", 101), 1, &group);
  ControlRef standard = nib.Control("sRd1", 301), expert = nib.Control("sRd1", 302);
  SetControl32BitValue(standard, 1);
  EXPECT_EQ(GetControl32BitValue(group), 1);
  EXPECT_EQ(GetControl32BitValue(expert), 0);
  SetControl32BitValue(group, 2);
  EXPECT_EQ(GetControl32BitValue(standard), 0);
  EXPECT_EQ(GetControl32BitValue(expert), 1);
  SetControl32BitValue(group, 7);  // past the last button
  // With two buttons the value 7 is held at 2, so the last button stays checked.
  EXPECT_EQ(GetControl32BitValue(group), 2);

  ControlRef check = nib.Control("bidi", 10);
  SetControl32BitValue(check, 5);
  EXPECT_EQ(GetControl32BitValue(check), GetControl32BitMaximum(check));
  // The reference is an opaque value for the caller's use and must come back unchanged.
  SetControlReference(check, reinterpret_cast<SRefCon>(&nib));
  EXPECT_EQ(reinterpret_cast<NibWindow*>(GetControlReference(check)), &nib);

  // A hidden or disabled embedder hides and disables what it holds.
  ControlRef box = nib.Control("BoxC", 101);
  SetControlVisibility(box, false, false);
  EXPECT_FALSE(IsControlVisible(expert));
  // Hiding the box does not touch the button's own visible flag. IsControlVisible also takes the
  // embedders into account, while the latent check reads the control's own state.
  EXPECT_TRUE(HIViewIsLatentlyVisible(expert));
  // The box is shown again first, so that the disabled state below is tested without a hidden
  // parent.
  SetControlVisibility(box, true, false);
  DisableControl(group);
  EXPECT_FALSE(IsControlEnabled(expert));
}

TEST_F(NibControls, ControlDataTextsAreCopiedAndBoundedByTheCallersBuffer) {
  NibWindow nib("Main Pane");
  ControlRef caption = nib.Control("capt", 1);
  // A mutable string is used because later changes to it would show through if the control had
  // kept the caller's object.
  CFMutableStringRef mine = CFStringCreateMutable(nullptr, 0);
  CFStringAppendCString(mine, "Connecting", kCFStringEncodingUTF8);
  // The data is the string reference itself, so the size is that of a pointer and the address of
  // the variable is passed.
  ASSERT_EQ(SetControlData(caption, 0, kControlStaticTextCFStringTag, sizeof mine, &mine), noErr);
  CFStringAppendCString(mine, " changed later", kCFStringEncodingUTF8);  // the control kept its own copy
  CFStringRef got = nullptr;
  ASSERT_EQ(GetControlData(caption, 0, kControlStaticTextCFStringTag, sizeof got, &got, nullptr), noErr);
  EXPECT_EQ(Text(got), "Connecting");
  CFRelease(got);
  CFRelease(mine);

  // The buffer has one byte more than the call is told about. Of the 10 characters of
  // "Connecting", 4 are copied, actual reports 10, and the fifth byte must still be the x written
  // beforehand.
  char small[5];
  std::memset(small, 'x', sizeof small);
  Size actual = 0;
  ASSERT_EQ(GetControlData(caption, 0, kControlStaticTextTextTag, 4, small, &actual), noErr);
  EXPECT_EQ(actual, 10);
  EXPECT_EQ(std::string(small, 5), "Connx");

  // Wrong sizes and tags are refused, not read past.
  ControlFontStyleRec style{};
  EXPECT_EQ(SetControlData(caption, 0, kControlFontStyleTag, 3, &style), errDataSizeMismatch);
  EXPECT_EQ(SetControlData(nib.Control("ok", 0), 0, kControlStaticTextCFStringTag, sizeof got, &got),
            errDataNotSupported);
  // Unlike the text tag, a style record is not cut to fit: a 4-byte buffer is an error when
  // reading, just as 3 bytes are when writing.
  EXPECT_EQ(GetControlData(caption, 0, kControlFontStyleTag, 4, &style, nullptr), errDataSizeMismatch);
}

TEST_F(NibControls, SheetsShowOnTheirParentAndReportIt) {
  NibWindow main("Main Pane"), ask("ask");
  WindowClass cls = 0;
  GetWindowClass(ask.window, &cls);
  EXPECT_EQ(cls, kSheetWindowClass);
  WindowRef parent = nullptr;
  // A sheet has a parent only while it is shown on one. Asking before it is shown or after it is
  // hidden is an error, not a null parent.
  EXPECT_NE(GetSheetWindowParent(ask.window, &parent), noErr);
  ASSERT_EQ(ShowSheetWindow(ask.window, main.window), noErr);
  EXPECT_TRUE(IsWindowVisible(ask.window));
  ASSERT_EQ(GetSheetWindowParent(ask.window, &parent), noErr);
  EXPECT_EQ(parent, main.window);
  HideSheetWindow(ask.window);
  EXPECT_FALSE(IsWindowVisible(ask.window));
  EXPECT_NE(GetSheetWindowParent(ask.window, &parent), noErr);

  // MoveWindow takes the horizontal position first, so 10 becomes the left edge and 20 the top.
  // The width stays 400, which shows that the window moved without being resized.
  MoveWindow(main.window, 10, 20, false);
  Rect b;
  GetWindowBounds(main.window, kWindowStructureRgn, &b);
  EXPECT_EQ(b.left, 10);
  EXPECT_EQ(b.top, 20);
  EXPECT_EQ(b.right - b.left, 400);
}

TEST_F(NibControls, MenusAppendSetDeleteAndEnable) {
  MenuRef menu = nullptr;
  ASSERT_EQ(CreateNewMenu(0, 0, &menu), noErr);
  // Items are numbered from 1 in the order they are appended, so "Two" is item 2 and index 4 is
  // one past the end.
  for (const char* t : {"One", "Two", "Three"}) {
    Str s(t);
    ASSERT_EQ(AppendMenuItemTextWithCFString(menu, s, 0, 0, nullptr), noErr);
  }
  Str two("Deux");
  ASSERT_EQ(SetMenuItemTextWithCFString(menu, 2, two), noErr);
  EXPECT_EQ(SetMenuItemTextWithCFString(menu, 4, two), errMenuItemNotFound);
  CFStringRef got = nullptr;
  CopyMenuItemTextAsCFString(menu, 2, &got);
  EXPECT_EQ(Text(got), "Deux");
  CFRelease(got);
  DisableAllMenuItems(menu);
  // Disabling all items works on them one by one rather than locking the menu, so a single item
  // can be enabled again while its neighbours stay off.
  EXPECT_EQ(EnableMenuItem(menu, 2), noErr);
  EXPECT_FALSE(IsMenuItemEnabled(menu, 1));
  EXPECT_TRUE(IsMenuItemEnabled(menu, 2));
  EXPECT_FALSE(IsMenuItemEnabled(menu, 3));
  DeleteMenuItem(menu, 3);
  // Deleting an item that does not exist has no effect: the count drops from 3 to 2 for item 3 and
  // stays there for 9.
  DeleteMenuItem(menu, 9);
  EXPECT_EQ(CountMenuItems(menu), 2);
  DisposeMenu(menu);
  EXPECT_FALSE(IsValidMenu(menu));
}

}  // namespace

namespace {

TEST_F(NibControls, ABundlesNibIsFoundInItsResources) {
  std::string path = std::string(QDX_TEST_DIR) + "/fixtures/Test.bundle";
  CFStringRef p = CFStringCreateWithCString(nullptr, path.c_str(), kCFStringEncodingUTF8);
  // The last argument says that the path is a directory, as a bundle is.
  CFURLRef url = CFURLCreateWithFileSystemPath(nullptr, p, kCFURLPOSIXPathStyle, true);
  CFBundleRef bundle = CFBundleCreate(nullptr, url);
  ASSERT_NE(bundle, nullptr);
  IBNibRef nib = nullptr;
  Str name("TESTUI");
  ASSERT_EQ(CreateNibReferenceWithCFBundle(bundle, name, &nib), noErr);
  WindowRef w = nullptr;
  Str ask("Ask");
  ASSERT_EQ(CreateWindowFromNib(nib, ask, &w), noErr);
  DisposeWindow(w);
  DisposeNibReference(nib);
  // The bundle, URL and path string all come from Create calls, so the test owns one reference to
  // each and gives it back.
  CFRelease(bundle);
  CFRelease(url);
  CFRelease(p);
}

}  // namespace

namespace {

// Writes `bytes` as <dir>/<name>.nib in a new temporary folder.
std::string TempNib(const std::string& name, const std::string& bytes) {
  // mkdtemp writes the chosen name over the X characters, so this has to be a writable array and
  // not a pointer to a literal. Returning it builds a std::string, which copies the name out of
  // the local array.
  char dir[] = "/tmp/qdx-nib-XXXXXX";
  EXPECT_NE(mkdtemp(dir), nullptr);
  FILE* f = std::fopen((std::string(dir) + "/" + name + ".nib").c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  return dir;
}

void RemoveNib(const std::string& dir, const std::string& name) {
  // rmdir removes empty folders only, so the file has to go first.
  std::remove((dir + "/" + name + ".nib").c_str());
  rmdir(dir.c_str());
}

TEST_F(NibControls, DamagedOrAbsurdNibFilesAreRefused) {
  IBNibRef nib = nullptr;
  // The length is given because the text contains a zero byte after its first 15 bytes. Without it
  // the string would end there and the last bytes would not reach the file.
  std::string dir = TempNib("Bad", std::string("\x89garbage<plist>\0\xff", 18));
  Str bad("Bad");
  EXPECT_EQ(QDXCreateNibReferenceFromFolder(dir.c_str(), bad, &nib), kIBCarbonRuntimeCantFindNibFile);
  EXPECT_EQ(nib, nullptr);
  RemoveNib(dir, "Bad");

  // Controls nested far deeper than any window needs.
  std::string open, close;
  // Each pass adds one opening level and its matching end, which gives 200 nested controls in a
  // file that is still well formed.
  for (int i = 0; i < 200; ++i) {
    open += "<dict><key>kind</key><string>upan</string><key>children</key><array>";
    close += "</array></dict>";
  }
  std::string xml = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>windows</key><array><dict>"
                    "<key>name</key><string>Deep</string><key>controls</key><array>" +
                    open + close + "</array></dict></array></dict></plist>";
  dir = TempNib("Deep", xml);
  Str deep("Deep");
  // The file itself loads, because its syntax is correct. The nesting is refused later, when the
  // window is built, and w must stay null.
  ASSERT_EQ(QDXCreateNibReferenceFromFolder(dir.c_str(), deep, &nib), noErr);
  WindowRef w = nullptr;
  EXPECT_NE(CreateWindowFromNib(nib, deep, &w), noErr);
  EXPECT_EQ(w, nullptr);
  DisposeNibReference(nib);
  RemoveNib(dir, "Deep");
}

}  // namespace

namespace {

TEST_F(NibControls, ControlCreationFailsAtItsFaultPointButNibWindowsDoNotCountAgainstIt) {
  // Arming comes before the nib window is built, so a window build that counted against this point
  // would use up the failure and the first button call below would succeed.
  PlatformFaults::Scoped f("CreateControl");
  NibWindow nib("Main Pane");  // built whole although the point is armed
  ASSERT_NE(nib.Control("ok", 0), nullptr);
  // The non-null start value shows that the failed call clears the handle. The second call then
  // fills it with a real control.
  ControlRef c = reinterpret_cast<ControlRef>(1);
  Rect b{0, 0, 20, 80};
  Str title("Configure");
  EXPECT_NE(CreatePushButtonControl(nib.window, &b, title, &c), noErr);
  EXPECT_EQ(c, nullptr);
  EXPECT_EQ(CreatePushButtonControl(nib.window, &b, title, &c), noErr);  // only the first call was to fail
  EXPECT_TRUE(IsValidControlHandle(c));
}

}  // namespace

// NIB files: XML property lists describing windows, their control trees and
// menus. A NIB is Resources/<Name>.nib; file, window and menu names are
// matched without regard to case.
//
// Schema (keys not listed are ignored; every key but "name" is optional):
//   root dict
//     "windows": array of window dicts
//       "name"       string   the name CreateWindowFromNib asks for
//       "class"      integer  window class (6 document, 11 and 15 sheets, ...); 6
//       "attributes" integer  window attributes; 0
//       "bounds"     array    [top, left, bottom, right], global content bounds
//       "title"      string   window title; empty
//       "controls"   array    control dicts, embedded in the root control
//     "menus": array of menu dicts
//       "name" string, "id" integer, "items" array (as a popup's "items")
//   control dict
//     "kind"       string   four characters: "push" push button, "cbox" check box,
//                           "rdio" radio button, "rgrp" radio group, "popb" popup
//                           button, "stxt" static text, "etxt"/"eutx" edit text,
//                           "grpb" group box, "sepa" separator, "upan" user pane,
//                           "carr" chasing arrows, "prgb" progress bar, "bevl"
//                           bevel button
//     "signature"  string   up to four characters (padded with spaces), ControlID
//     "id"         integer  ControlID number
//     "bounds"     array    [top, left, bottom, right], window-local
//     "title"      string   title; the text of static and edit texts
//     "value", "minimum", "maximum"  integers
//     "command"    string (four characters) or integer: command ID
//     "visible", "enabled", "autoToggle", "default", "cancel"  booleans; true,
//                           true, true, false, false
//     "font"       dict     "font", "size", "style", "just" integers: the font
//                           style record, each with its flag
//     "items"      array    popup menu items: strings, or dicts with "title",
//                           "command" and "enabled"
//     "children"   array    control dicts embedded in this one
#include <dirent.h>
#include <plist/plist.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "CFBundle.h"
#include "CFString.h"
#include "CFURL.h"
#include "PlatformFaults.h"
#include "UIInternal.h"

// Parses a NIB file into a property list tree and builds windows with their controls, or menus,
// from its named entries. Creating a reference reads and parses the whole file once, and the tree
// then lives until DisposeNibReference. Each CreateWindowFromNib or CreateMenuFromNib call finds
// its entry by name and builds a new object from it. Small readers turn missing or mistyped
// optional keys into defaults, while an unknown control kind, a wrong node in a control list or
// too much nesting fails the build. Nodes and strings read from the tree are borrowed from it.
struct OpaqueIBNibRef {
  plist_t root = nullptr;
};

namespace qdxui {
extern bool gBuildingNib;
}

using namespace qdxui;

namespace {

// 16 shifted left by 20 bits is 16777216 bytes, or 16 MiB.
constexpr size_t kMaxNibBytes = size_t(16) << 20;
// Bounds the recursion between MakeChildren and MakeControl, so a deeply nested file cannot
// exhaust the stack.
constexpr int kMaxDepth = 64;
// Counts all the controls of one window, nested ones included.
constexpr int kMaxControls = 20000;

// Compares byte by byte and gives false for a null name. The casts matter because tolower is
// undefined for negative char values.
bool SameName(const char* a, const std::string& b) {
  if (!a || std::strlen(a) != b.size()) return false;
  for (size_t i = 0; i < b.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

std::string CString(CFStringRef s) {
  if (!s) return std::string();
  char buf[1024];
  // A name that does not fit in 1023 bytes of UTF-8 becomes empty, which the callers treat as not
  // found.
  if (!CFStringGetCString(s, buf, sizeof buf, kCFStringEncodingUTF8)) return std::string();
  return buf;
}

// The returned pointer belongs to the node and is good only as long as the tree; null means the
// key is missing or not a string.
const char* Str(plist_t dict, const char* key) {
  plist_t n = dict ? plist_dict_get_item(dict, key) : nullptr;
  if (!n || plist_get_node_type(n) != PLIST_STRING) return nullptr;
  return plist_get_string_ptr(n, nullptr);
}

// Leaves *out alone when it returns false, so callers set their default beforehand.
bool Int(plist_t dict, const char* key, int64_t* out) {
  plist_t n = dict ? plist_dict_get_item(dict, key) : nullptr;
  if (!n) return false;
  if (plist_get_node_type(n) == PLIST_UINT) {
    uint64_t v = 0;
    // The number arrives unsigned; the signed cast turns 2^64 - 1 back into -1, so negative values
    // survive.
    plist_get_uint_val(n, &v);
    *out = static_cast<int64_t>(v);
    return true;
  }
  if (plist_get_node_type(n) == PLIST_REAL) {
    // Limited to the 32-bit range before the cast, because converting a double that does not fit
    // is undefined. The fraction is cut off: 2.9 gives 2.
    double d = 0;
    plist_get_real_val(n, &d);
    *out = static_cast<int64_t>(std::clamp(d, -2147483648.0, 2147483647.0));
    return true;
  }
  return false;
}

SInt32 Int32(int64_t v) { return SInt32(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }
// Limits instead of wrapping: 70000 becomes 32767, where a plain cast would give 4464.
short Short(int64_t v) { return short(std::clamp<int64_t>(v, -32768, 32767)); }

// Only a real boolean node counts; an integer 1 gives the default.
bool Bool(plist_t dict, const char* key, bool dflt) {
  plist_t n = dict ? plist_dict_get_item(dict, key) : nullptr;
  if (!n || plist_get_node_type(n) != PLIST_BOOLEAN) return dflt;
  uint8_t v = 0;
  plist_get_bool_val(n, &v);
  return v != 0;
}

plist_t Array(plist_t dict, const char* key) {
  plist_t n = dict ? plist_dict_get_item(dict, key) : nullptr;
  return n && plist_get_node_type(n) == PLIST_ARRAY ? n : nullptr;
}

// Up to four characters, padded with spaces, first character most significant.
bool Code(const char* s, OSType* out) {
  if (!s || std::strlen(s) > 4) return false;
  char c[4] = {' ', ' ', ' ', ' '};
  // "ok" becomes 'o', 'k' and two spaces, that is 0x6F6B2020. The bytes are widened as unsigned,
  // so one above 0x7F does not spill its sign into the others.
  std::memcpy(c, s, std::strlen(s));
  *out = (OSType(UInt8(c[0])) << 24) | (OSType(UInt8(c[1])) << 16) | (OSType(UInt8(c[2])) << 8) | OSType(UInt8(c[3]));
  return true;
}

bool CodeOrInt(plist_t dict, const char* key, OSType* out) {
  // A string settles the matter alone: one longer than four characters fails and is not tried as a
  // number.
  if (const char* s = Str(dict, key)) return Code(s, out);
  int64_t v = 0;
  if (Int(dict, key, &v)) {
    *out = OSType(v);
    return true;
  }
  return false;
}

Rect Bounds(plist_t dict) {
  Rect r{0, 0, 0, 0};
  plist_t a = Array(dict, "bounds");
  // Anything but exactly four entries gives an empty rectangle at the origin.
  if (!a || plist_array_get_size(a) != 4) return r;
  short v[4];
  for (uint32_t i = 0; i < 4; ++i) {
    plist_t n = plist_array_get_item(a, i);
    // An entry that is not an integer node counts as 0. [10, 20, 110, 220] gives a rectangle 100
    // high and 200 wide.
    int64_t x = 0;
    if (plist_get_node_type(n) == PLIST_UINT) {
      uint64_t u = 0;
      plist_get_uint_val(n, &u);
      x = static_cast<int64_t>(u);
    }
    v[i] = Short(x);
  }
  return Rect{v[0], v[1], v[2], v[3]};
}

// A null title gives an empty string, and so does text that cannot be converted. The caller must
// release the result.
CFStringRef NewString(const char* utf8) {
  CFStringRef s = CFStringCreateWithCString(nullptr, utf8 ? utf8 : "", kCFStringEncodingUTF8);
  return s ? s : CFStringCreateWithCString(nullptr, "", kCFStringEncodingMacRoman);
}

// A missing list is fine and leaves the menu empty. On false, the items added so far remain, and
// the caller has to deal with the menu.
bool FillMenu(MenuRef menu, plist_t items) {
  if (!items) return true;
  uint32_t n = plist_array_get_size(items);
  if (n > 10000) return false;
  for (uint32_t i = 0; i < n; ++i) {
    plist_t it = plist_array_get_item(items, i);
    const char* title = nullptr;
    OSType command = 0;
    bool enabled = true;
    if (plist_get_node_type(it) == PLIST_STRING) {
      title = plist_get_string_ptr(it, nullptr);
    } else if (plist_get_node_type(it) == PLIST_DICT) {
      title = Str(it, "title");
      // The result may be ignored, because a missing or malformed command leaves the 0 set above.
      CodeOrInt(it, "command", &command);
      enabled = Bool(it, "enabled", true);
    }
    CFStringRef s = NewString(title);
    OSStatus err = AppendMenuItemTextWithCFString(menu, s, enabled ? MenuItemAttributes(0) : MenuItemAttributes(kMenuItemAttrDisabled), command, nullptr);
    // Appending made the menu's own copy, so this one goes whether or not it succeeded.
    CFRelease(s);
    if (err) return false;
  }
  return true;
}

// Declared ahead because controls and their child lists build each other recursively.
OSStatus MakeControl(WindowRef w, ControlRef parent, plist_t dict, int depth, int* budget);

OSStatus MakeChildren(WindowRef w, ControlRef parent, plist_t list, int depth, int* budget) {
  if (!list) return noErr;
  // The window's own list has depth 0, so lists down to depth 64 are accepted and the next level
  // fails.
  if (depth > kMaxDepth) return kIBCarbonRuntimeObjectNotOfRequestedType;
  for (uint32_t i = 0; i < plist_array_get_size(list); ++i) {
    plist_t d = plist_array_get_item(list, i);
    if (plist_get_node_type(d) != PLIST_DICT) return kIBCarbonRuntimeObjectNotOfRequestedType;
    // Stops at the first failure. Controls already made stay in the window, and
    // CreateWindowFromNib disposes of them with it.
    if (OSStatus err = MakeControl(w, parent, d, depth, budget)) return err;
  }
  return noErr;
}

// Creates one control from its dict, applies the optional keys, then builds its children. Order
// matters: a popup needs its items before its limits, and a radio group needs its children before
// its value.
OSStatus MakeControl(WindowRef w, ControlRef parent, plist_t d, int depth, int* budget) {
  // The counter is shared by the whole tree. The 20000th control brings it to 0 and still passes;
  // the next one fails.
  if (--*budget < 0) return kIBCarbonRuntimeObjectNotOfRequestedType;
  OSType kind = 0;
  if (!Code(Str(d, "kind"), &kind)) return kIBCarbonRuntimeObjectNotOfRequestedType;
  Rect b = Bounds(d);
  CFStringRef title = NewString(Str(d, "title"));
  int64_t value = 0, minimum = 0, maximum = 0;
  bool hasValue = Int(d, "value", &value), hasMin = Int(d, "minimum", &minimum), hasMax = Int(d, "maximum", &maximum);
  bool autoToggle = Bool(d, "autoToggle", true);
  plist_t items = Array(d, "items");
  ControlRef c = nullptr;
  OSStatus err = noErr;
  switch (kind) {
    case kControlKindPushButton: err = CreatePushButtonControl(w, &b, title, &c); break;
    case kControlKindBevelButton: err = CreateBevelButtonControl(w, &b, title, &c); break;
    case kControlKindCheckBox: err = CreateCheckBoxControl(w, &b, title, Int32(value), autoToggle, &c); break;
    case kControlKindRadioButton: err = CreateRadioButtonControl(w, &b, title, Int32(value), autoToggle, &c); break;
    case kControlKindRadioGroup: err = CreateRadioGroupControl(w, &b, &c); break;
    case kControlKindPopupButton: err = CreatePopupButtonControl(w, &b, title, 0, false, 0, 0, 0, &c); break;
    case kControlKindStaticText: err = CreateStaticTextControl(w, &b, title, nullptr, &c); break;
    case kControlKindEditText: err = CreateEditTextControl(w, &b, title, false, true, nullptr, &c); break;
    case kControlKindEditUnicodeText: err = CreateEditUnicodeTextControl(w, &b, title, false, nullptr, &c); break;
    case kControlKindGroupBox: err = CreateGroupBoxControl(w, &b, title, true, &c); break;
    case kControlKindSeparator: err = CreateSeparatorControl(w, &b, &c); break;
    case kControlKindUserPane: err = CreateUserPaneControl(w, &b, 0, &c); break;
    case kControlKindChasingArrows: err = CreateChasingArrowsControl(w, &b, &c); break;
    case kControlKindProgressBar:
      // Without "maximum" a progress bar runs to 100.
      err = CreateProgressBarControl(w, &b, Int32(value), Int32(minimum), hasMax ? Int32(maximum) : 100, false, &c);
      break;
    default: err = kIBCarbonRuntimeObjectNotOfRequestedType; break;
  }
  // Released before the error check so that both paths free it.
  CFRelease(title);
  if (err) return err;
  // Only nested controls are embedded here; for those in the window's own list the parent is the
  // root and the step is skipped.
  if (parent && parent != w->root && (err = EmbedControl(c, parent)) != noErr) return err;
  // Stays 0 if the signature is missing or longer than four characters.
  OSType sig = 0;
  int64_t id = 0;
  Code(Str(d, "signature"), &sig);
  Int(d, "id", &id);
  c->id = ControlID{sig, Int32(id)};
  OSType command = 0;
  // Assigned only when the key is usable; otherwise the control keeps the command it was created
  // with.
  if (CodeOrInt(d, "command", &command)) c->command = command;
  c->visible = Bool(d, "visible", true);
  c->enabled = Bool(d, "enabled", true);
  c->isDefault = Bool(d, "default", false);
  c->isCancel = Bool(d, "cancel", false);
  if (plist_t font = plist_dict_get_item(d, "font"); font && plist_get_node_type(font) == PLIST_DICT) {
    int64_t v = 0;
    // Each key sets its own flag, so a key left out does not mark its field as used.
    if (Int(font, "font", &v)) c->font.font = Short(v), c->font.flags |= kControlUseFontMask;
    if (Int(font, "size", &v)) c->font.size = Short(v), c->font.flags |= kControlUseSizeMask;
    if (Int(font, "style", &v)) c->font.style = Short(v), c->font.flags |= kControlUseFaceMask;
    if (Int(font, "just", &v)) c->font.just = Short(v), c->font.flags |= kControlUseJustMask;
  }
  if (kind == kControlKindPopupButton) {
    // Must precede the default maximum, which counts the items.
    if (!FillMenu(c->menu, items)) return memFullErr;
    c->minimum = hasMin ? Int32(minimum) : 1;
    c->maximum = hasMax ? Int32(maximum) : SInt32(CountMenuItems(c->menu));
    // With three items and no numbers given, the popup gets minimum 1, maximum 3 and value 1; with
    // no items, maximum and value are both 0.
    c->value = hasValue ? Int32(value) : (c->maximum >= 1 ? 1 : 0);
  } else if (kind != kControlKindCheckBox && kind != kControlKindRadioButton && kind != kControlKindProgressBar &&
             kind != kControlKindRadioGroup) {
    if (hasMin) c->minimum = Int32(minimum);
    if (hasMax) c->maximum = Int32(maximum);
    if (hasValue) c->value = Int32(value);
  } else if (kind != kControlKindRadioGroup) {
    // Check boxes, radio buttons and progress bars received their value on creation, so only the
    // limits are set here.
    if (hasMin) c->minimum = Int32(minimum);
    if (hasMax) c->maximum = Int32(maximum);
  }
  if ((err = MakeChildren(w, c, Array(d, "children"), depth + 1, budget)) != noErr) return err;
  if (kind == kControlKindRadioGroup) {
    // A radio group's maximum is its number of children; "minimum" and "maximum" from the file are
    // not used for it.
    c->maximum = SInt32(c->children.size());
    SInt32 checked = 0;
    // Finds the 1-based position of the first checked radio button, counting children of other
    // kinds too. For a static text, an unchecked and a checked button this gives 3; with none
    // checked it stays 0.
    for (size_t i = 0; i < c->children.size(); ++i)
      if (c->children[i]->kind == kControlKindRadioButton && c->children[i]->value == 1 && !checked)
        checked = SInt32(i) + 1;
    // A "value" in the file takes precedence over the checked button.
    SetControl32BitValue(c, hasValue ? Int32(value) : checked);
  }
  return noErr;
}

// The first entry with a matching name wins, and an empty name matches nothing. The result is
// borrowed from the tree.
plist_t FindNamed(plist_t root, const char* listKey, CFStringRef name) {
  plist_t list = Array(root, listKey);
  std::string want = CString(name);
  if (!list || want.empty()) return nullptr;
  for (uint32_t i = 0; i < plist_array_get_size(list); ++i) {
    plist_t d = plist_array_get_item(list, i);
    if (plist_get_node_type(d) == PLIST_DICT && SameName(Str(d, "name"), want)) return d;
  }
  return nullptr;
}

// The entry of `folder` named `file` in any case.
std::string FindFile(const std::string& folder, const std::string& file) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return std::string();
  std::string found;
  while (dirent* e = readdir(dir)) {
    // A match differing only in case is remembered, but the search goes on in case the exact name
    // follows.
    if (SameName(e->d_name, file)) {
      found = folder + "/" + e->d_name;
      if (file == e->d_name) break;  // an exact match wins
    }
  }
  closedir(dir);
  return found;
}

}  // namespace

OSStatus QDXCreateNibReferenceFromFolder(const char* folder, CFStringRef nibName, IBNibRef* outNibRef) {
  if (!outNibRef) return paramErr;
  *outNibRef = nullptr;
  if (!folder || !nibName) return paramErr;
  if (PlatformFaults::ShouldFail("CreateNibReference")) return kIBCarbonRuntimeCantFindNibFile;
  std::string name = CString(nibName);
  // The name must be a single directory entry; a slash would let the lookup leave the folder.
  if (name.empty() || name.find('/') != std::string::npos) return kIBCarbonRuntimeCantFindNibFile;
  std::string path = FindFile(folder, name + ".nib");
  if (path.empty()) return kIBCarbonRuntimeCantFindNibFile;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return kIBCarbonRuntimeCantFindNibFile;
  // Reading stops once the size passes the limit, so at most one extra buffer is held in memory.
  std::string bytes;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && bytes.size() <= kMaxNibBytes) bytes.append(buf, n);
  std::fclose(f);
  // A file over the limit is refused instead of being parsed in part. The limit also keeps the
  // size within the 32 bits passed to the parser.
  if (bytes.empty() || bytes.size() > kMaxNibBytes) return kIBCarbonRuntimeCantFindNibFile;
  plist_t root = nullptr;
  plist_from_memory(bytes.data(), uint32_t(bytes.size()), &root);
  if (!root || plist_get_node_type(root) != PLIST_DICT) {
    // A list whose top node is not a dict parses fine but is of no use here, so its tree is freed.
    if (root) plist_free(root);
    return kIBCarbonRuntimeCantFindNibFile;
  }
  auto* nib = new OpaqueIBNibRef();
  // The reference now owns the tree.
  nib->root = root;
  *outNibRef = nib;
  return noErr;
}

OSStatus CreateNibReferenceWithCFBundle(CFBundleRef bundle, CFStringRef nibName, IBNibRef* outNibRef) {
  if (!outNibRef) return paramErr;
  *outNibRef = nullptr;
  if (!bundle || !nibName) return paramErr;
  CFURLRef url = CFBundleCopyResourcesDirectoryURL(bundle);
  if (!url) return kIBCarbonRuntimeCantFindNibFile;
  char path[4096];
  bool ok = CFURLGetFileSystemRepresentation(url, true, reinterpret_cast<UInt8*>(path), sizeof path);
  // The bundle call returned a URL we own, so it is released before the result is checked.
  CFRelease(url);
  if (!ok) return kIBCarbonRuntimeCantFindNibFile;
  return QDXCreateNibReferenceFromFolder(path, nibName, outNibRef);
}

OSStatus CreateNibReference(CFStringRef nibName, IBNibRef* outNibRef) {
  if (!outNibRef) return paramErr;
  *outNibRef = nullptr;
  CFBundleRef main = CFBundleGetMainBundle();
  if (!main) return kIBCarbonRuntimeCantFindNibFile;
  return CreateNibReferenceWithCFBundle(main, nibName, outNibRef);
}

// Windows and menus built from the reference stay usable, because they were given strings of their
// own rather than pointers into the tree.
void DisposeNibReference(IBNibRef nibRef) {
  if (!nibRef) return;
  plist_free(nibRef->root);
  delete nibRef;
}

OSStatus CreateWindowFromNib(IBNibRef nibRef, CFStringRef name, WindowRef* outWindow) {
  if (!outWindow) return paramErr;
  *outWindow = nullptr;
  if (!nibRef || !name) return paramErr;
  if (PlatformFaults::ShouldFail("CreateWindowFromNib")) return kIBCarbonRuntimeCantFindObject;
  plist_t d = FindNamed(nibRef->root, "windows", name);
  if (!d) return kIBCarbonRuntimeCantFindObject;
  // These defaults stand when the keys are missing, since Int leaves its output alone then.
  int64_t cls = kDocumentWindowClass, attrs = 0;
  Int(d, "class", &cls);
  Int(d, "attributes", &attrs);
  Rect b = Bounds(d);
  WindowRef w = nullptr;
  OSStatus err = CreateNewWindow(WindowClass(cls), WindowAttributes(attrs), &b, &w);
  if (err) return err;
  CFStringRef title = NewString(Str(d, "title"));
  SetWindowTitleWithCFString(w, title);
  CFRelease(title);
  // This string is not released here; the window holds on to it, and QDXGetWindowNibName returns
  // it.
  w->nibName = NewString(Str(d, "name"));
  // The former value is put back afterwards instead of plain false, so a build started inside
  // another leaves the outer one marked.
  bool was = gBuildingNib;
  gBuildingNib = true;
  int budget = kMaxControls;
  // The root must exist first, because it is the parent handed to the top-level controls.
  err = EnsureRoot(w) ? MakeChildren(w, w->root, Array(d, "controls"), 0, &budget) : memFullErr;
  gBuildingNib = was;
  if (err) {
    // One bad control discards the whole window; the caller gets the error and a null window, not
    // a half-built one.
    DisposeWindow(w);
    return err;
  }
  *outWindow = w;
  return noErr;
}

OSStatus CreateMenuFromNib(IBNibRef nibRef, CFStringRef name, MenuRef* outMenu) {
  if (!outMenu) return paramErr;
  *outMenu = nullptr;
  if (!nibRef || !name) return paramErr;
  plist_t d = FindNamed(nibRef->root, "menus", name);
  if (!d) return kIBCarbonRuntimeCantFindObject;
  int64_t id = 0;
  Int(d, "id", &id);
  MenuRef m = nullptr;
  // An id outside the 16-bit range is limited, not wrapped.
  OSStatus err = CreateNewMenu(MenuID(Short(id)), 0, &m);
  if (err) return err;
  if (!FillMenu(m, Array(d, "items"))) {
    // Drops the only reference, which also frees the items added before the failure.
    DisposeMenu(m);
    return memFullErr;
  }
  *outMenu = m;
  return noErr;
}

// The string still belongs to the window, so the caller must not release it and should retain it
// to keep it longer.
CFStringRef QDXGetWindowNibName(WindowRef window) { return WindowAlive(window) ? window->nibName : nullptr; }

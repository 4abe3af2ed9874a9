/*
 * Shows printer results in a window pane through Carbon controls and QuickDraw, and also as
 * summary text. Results gathered in mPending become visible when Publish swaps them into mShown,
 * which the drawing and summary methods read under mResultsLock. The lock is recursive because
 * UpdateUI holds it while the methods it calls take it again. Initialize must run first, since
 * UpdateUI does nothing before then. Raw levels become percentages, and percentages become pixel
 * heights, in free functions that keep no state.
 */
#include "PrinterInfo.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "Appearance.h"
#include "ControlUtils.h"
#include "Gestalt.h"
#include "PDEBundle.h"
#include "TextEncodingConverter.h"

UI_PrinterInfo* gPrinterInfo = nullptr;
// The constructor sets this to the newest object; the destructor clears it only if it still names
// the object being destroyed.
UI_PrinterInfo* gPICP = nullptr;

// The index is also the id of the icon control: DumpStatus picks 0 for an alert, 1 for no
// connection and 3 for a connection without an alert.
const char* const UI_PrinterInfo::statusIcons[4] = {"red_status_bubble.png", "greyclear_status_bubble.png",
                                                    "pink_status_bubble.png", "green_status_bubble.png"};

namespace {

constexpr OSType kSigStatusArea = FourCC("ResU");
constexpr OSType kSigTrays = FourCC("TraY");
constexpr OSType kSigToner = FourCC("TonR");
constexpr OSType kSigText = FourCC("StaT");
constexpr OSType kSigIcon = FourCC("Stat");
constexpr OSType kSigRefresh = FourCC("cUpd");

// Bases for per-row ids: row 3 has its name in control 133 and its level in 153. More than 20 rows
// would make the name ids run into the level ids.
constexpr int kTrayNameLabel = 130;
constexpr int kTrayLevelLabel = 150;
// Toner 2 has its percentage in control 202 and its name in 502.
constexpr int kTonerPercentLabel = 200;
constexpr int kTonerNameLabel = 500;

// Toner bars: 15 wide, 78 high, 25 apart; the fill reaches at most 75.
constexpr int kTonerPitch = 25;
constexpr int kTonerBarWidth = 15;
constexpr int kTonerBarHeight = 78;
// The frame takes one pixel at each end of the 78, leaving 76 inside, so a full fill stops one
// pixel below the inner top.
constexpr int kTonerFillMax = 75;
// Tray graphic: tabs 105 wide, bars 70 wide; bin-paper layout moves right by 53.
constexpr int kTrayTabWidth = 105;
constexpr int kTrayBarWidth = 70;
constexpr int kBinPaperShift = 53;

constexpr RGBColor kLightGrey{0xC000, 0xC000, 0xC000};
constexpr RGBColor kNearWhite{0xFF00, 0xFF00, 0xFF00};
constexpr RGBColor kAlertRed{0xFF00, 0, 0};
// Fill of a colorant the colour table does not know.
constexpr RGBColor kUnknownColorant{0x8000, 0x8000, 0x8000};

// Window positions recorded before anything is moved.
Rect sTrayLevel0Control{0, 0, 0, 0};
Rect sTrayMediaName0{0, 0, 0, 0};
Rect sTrayLevelGUI{0, 0, 0, 0};

struct ColorRow {
  const char* value;
  const char* letter;
  int color;
};
// The row number links a colorant's name, letter and QuickDraw colour, and also indexes the
// localized letters, so both tables must keep the same order.
constexpr ColorRow kColorRows[kMaxTonerBars] = {
    {"ATTR_VPMCV3", "R", redColor},  {"ATTR_VPMCV4", "G", greenColor},   {"ATTR_VPMCV5", "B", blueColor},
    {"ATTR_VPMCV6", "C", cyanColor}, {"ATTR_VPMCV7", "M", magentaColor}, {"ATTR_VPMCV8", "Y", yellowColor},
    {"ATTR_VPMCV9", "K", blackColor}};

// The letters, localized once per process from the default strings table.
struct ColorTable {
  CFStringRef values[kMaxTonerBars] = {};
  CFStringRef letters[kMaxTonerBars] = {};
};
// The strings are made once and kept until the process ends, so callers can use them without
// retaining or releasing them.
std::once_flag gColorTableLocalized;
ColorTable gColorTable;

const ColorTable& LocalizedColorTable() {
  std::call_once(gColorTableLocalized, [] {
    for (int i = 0; i < kMaxTonerBars; ++i) {
      gColorTable.values[i] = CFStringCreateWithCString(kCFAllocatorDefault, kColorRows[i].value,
                                                        kCFStringEncodingASCII);
      CFStringRef letter = CFStringCreateWithCString(kCFAllocatorDefault, kColorRows[i].letter,
                                                     kCFStringEncodingASCII);
      CFStringRef localized = letter ? PDEBundle::GetLocalizedCFString(letter) : nullptr;
      // A localized letter takes the place of the plain one, which is released. Without a
      // translation the plain letter stays.
      if (localized) {
        CFRelease(letter);
        letter = localized;
      }
      gColorTable.letters[i] = letter;
    }
  });
  return gColorTable;
}

int ColorRowOf(CFStringRef name) {
  if (!name) return -1;
  for (int i = 0; i < kMaxTonerBars; ++i) {
    CFStringRef value =
        CFStringCreateWithCString(kCFAllocatorDefault, kColorRows[i].value, kCFStringEncodingASCII);
    // Compared without options, so case matters and the whole name has to match.
    bool same = value && CFStringCompare(name, value, 0) == kCFCompareEqualTo;
    if (value) CFRelease(value);
    if (same) return i;
  }
  return -1;
}

// Gives the records their own copy, with an empty string in place of null. A maximum length of 0
// means no limit.
CFMutableStringRef CopyOrEmpty(CFStringRef s) {
  return s ? CFStringCreateMutableCopy(kCFAllocatorDefault, 0, s) : CFStringCreateMutable(kCFAllocatorDefault, 0);
}

CFStringEncoding AppEncoding() { return CFStringEncoding(GetApplicationTextEncoding()); }

// The caller releases the result, which is null if the text can't be converted from the
// application's encoding.
CFStringRef NewText(const char* text) { return CFStringCreateWithCString(kCFAllocatorDefault, text, AppEncoding()); }

// Makes the window's port current for a scope.
class PortScope {
 public:
  // The old port is saved even when there is no window, so the destructor has one to restore.
  // Nested scopes unwind in reverse order.
  explicit PortScope(WindowRef window) {
    GetPort(&mSaved);
    if (window) SetPortWindowPort(window);
  }
  ~PortScope() { SetPort(mSaved); }
  PortScope(const PortScope&) = delete;
  PortScope& operator=(const PortScope&) = delete;

 private:
  GrafPtr mSaved = nullptr;
};

// A text style: each field given replaces the control's own; kKeep leaves
// it, kClear drops it. The colour is in force only where a style names it.
constexpr SInt16 kKeep = SHRT_MIN;
// Both markers sit at the bottom of the SInt16 range because small negative numbers are real
// values here: teFlushRight is -1, and the control font constants are negative too.
constexpr SInt16 kClear = SHRT_MIN + 1;
struct TextStyle {
  SInt16 font = kKeep, size = kKeep, face = kKeep, just = kKeep;
  // Only the address is kept, so the colour must outlive the style; the styles below point at
  // constants.
  const RGBColor* color = nullptr;
};

void SetField(ControlFontStyleRec& rec, SInt16 mask, SInt16& field, SInt16 value) {
  if (value == kKeep) return;
  if (value == kClear) {
    rec.flags = SInt16(rec.flags & ~mask);
    return;
  }
  field = value;
  rec.flags = SInt16(rec.flags | mask);
}

void ApplyStyle(ControlRef control, const TextStyle& style) {
  if (!control) return;
  ControlFontStyleRec rec{};
  // Starts from the control's present style so that kept fields survive; a control that can't
  // report one starts from zeros.
  if (GetControlData(control, kControlNoPart, kControlFontStyleTag, sizeof rec, &rec, nullptr) != noErr) rec = {};
  // Dropped first so that a red label can turn normal again: a toner label styled at 8% is red,
  // and at 40% the style names no colour.
  rec.flags = SInt16(rec.flags & ~kControlUseForeColorMask);
  SetField(rec, kControlUseFontMask, rec.font, style.font);
  SetField(rec, kControlUseSizeMask, rec.size, style.size);
  SetField(rec, kControlUseFaceMask, rec.style, style.face);
  SetField(rec, kControlUseJustMask, rec.just, style.just);
  if (style.color) {
    rec.foreColor = *style.color;
    rec.flags = SInt16(rec.flags | kControlUseForeColorMask);
  }
  SetControlFontStyle(control, &rec);
}

TextStyle HeadingStyle() { return TextStyle{kKeep, 13, normal, teCenter, nullptr}; }
TextStyle PlainLineStyle() { return TextStyle{kKeep, 13, normal, kKeep, nullptr}; }
TextStyle AlertLineStyle() { return TextStyle{kKeep, 13, normal, kKeep, &kAlertRed}; }
TextStyle TonerPercentStyle(bool mini, bool low) {
  return TextStyle{mini ? kControlFontMiniSystemFont : kControlFontSmallSystemFont, kClear, kKeep, teCenter,
                   low ? &kAlertRed : nullptr};
}
TextStyle TonerNameStyle() { return TextStyle{kControlFontSmallSystemFont, kClear, kKeep, teCenter, nullptr}; }
TextStyle TrayNameStyle(int trayCount) {
  // Uses the same limit of seven as TrayRowLayoutFor and AddTrayLabels; the three have to change
  // together.
  if (trayCount > 7) return TextStyle{kClear, 10, kKeep, kKeep, nullptr};
  return TextStyle{kControlFontSmallSystemFont, kClear, kKeep, kKeep, nullptr};
}
// The small variant is taken when the running system's version code has both
// bits 0x1000 and 0x0020 set.
TextStyle TrayLevelStyle() {
  long version = 0;
  // Single bits are tested, not a range: 0x1028 and 0x1039 pass, while 0x1040 does not. If Gestalt
  // fails, the larger text is used.
  if (Gestalt(FourCC("sysv"), &version) == noErr && (version & 0x1000) && (version & 0x0020))
    return TextStyle{kControlFontSmallSystemFont, 8, kKeep, teFlushRight, nullptr};
  return TextStyle{kClear, 11, kKeep, teFlushRight, nullptr};
}

void SetStaticText(ControlRef control, CFStringRef text) {
  if (!control || !text) return;
  // The data is the string reference itself, so its address and the size of a reference are
  // passed, not the characters.
  SetControlData(control, kControlNoPart, kControlStaticTextCFStringTag, sizeof text, &text);
}

Rect BoundsOf(ControlRef control) {
  Rect r{0, 0, 0, 0};
  // A missing control gives an empty rectangle at the origin, so callers can calculate with the
  // result without a check.
  if (control) GetControlBounds(control, &r);
  return r;
}

void SetTonerColor(int color) {
  // Negative means that GetColorIntensity found no row. The known colours are old-style QuickDraw
  // constants, which need ForeColor rather than RGBForeColor.
  if (color < 0)
    RGBForeColor(&kUnknownColorant);
  else
    ForeColor(color);
}

}  // namespace

// ---- records ----

PDE_TrayInfo::PDE_TrayInfo(CFStringRef trayName, CFStringRef mediaName, int trayNumber, int level)
    : mLevel(level), mTrayNumber(trayNumber), mTrayName(CopyOrEmpty(trayName)), mMediaName(CopyOrEmpty(mediaName)) {}

PDE_TrayInfo::~PDE_TrayInfo() {
  if (mTrayName) CFRelease(mTrayName);
  if (mMediaName) CFRelease(mMediaName);
}

PDE_TonerInfo::PDE_TonerInfo(CFStringRef name, int level, int color)
    : mLevel(level), mColor(color), mName(CopyOrEmpty(name)) {}

PDE_TonerInfo::~PDE_TonerInfo() {
  if (mName) CFRelease(mName);
}

void PrinterStatus::Clear() {
  connected = false;
  statusText[0] = 0;
  alertText[0] = 0;
  // Every slot is emptied, not just those below the counts, so no record outlives a clear.
  for (auto& t : trays) t.reset();
  for (auto& t : toners) t.reset();
  trayCount = 0;
  tonerCount = 0;
}

// The texts are fixed arrays and are copied through a buffer, while the records only change owner.
// No record is created or destroyed, which keeps the time under the caller's lock short.
void PrinterStatus::Swap(PrinterStatus& other) {
  std::swap(connected, other.connected);
  char text[kStatusTextSize];
  std::memcpy(text, statusText, sizeof text);
  std::memcpy(statusText, other.statusText, sizeof text);
  std::memcpy(other.statusText, text, sizeof text);
  std::memcpy(text, alertText, sizeof text);
  std::memcpy(alertText, other.alertText, sizeof text);
  std::memcpy(other.alertText, text, sizeof text);
  trays.swap(other.trays);
  toners.swap(other.toners);
  std::swap(trayCount, other.trayCount);
  std::swap(tonerCount, other.tonerCount);
}

// ---- computations ----

int GetTonerLevel(int current, int max) {
  if (current == 0) return 0;
  if (current == -2) return -2;
  if (current == -3) return 5;
  if (max == -2) return current == 1 ? 25 : 100;
  if (max == -3) return 5;
  if (max == 0) return -2;
  if (max > 0 && current > 0) {
    // A server's level far beyond its capacity would not fit the result.
    float level = float(current) * 100.0f / float(max);
    // float(INT_MAX) rounds up to 2^31, one more than an int can hold, so the comparison has to
    // include equality to keep the cast in range.
    return level >= float(INT_MAX) ? INT_MAX : int(level);
  }
  return 100;
}

int GetTrayLevel(int current, int max) {
  // A maximum of 0 gives 0 instead of a division by zero. Unlike toner levels, the result is
  // rounded and kept within 0 to 100: 2 of 3 sheets gives 67, and 600 of 500 gives 100.
  float p = max > 0 ? float(current) / float(max) * 100.0f : 0.0f;
  if (current < 0 || max < 0) p = 0.0f;
  if (p > 100.0f) p = 100.0f;
  return int(std::lround(p));
}

int GetColorIntensity(CFStringRef name) {
  // The -1 for an unknown name is turned into mid-grey by SetTonerColor.
  int row = ColorRowOf(name);
  return row < 0 ? -1 : kColorRows[row].color;
}

CFStringRef GetLocalizedColorName(CFStringRef name) {
  const ColorTable& table = LocalizedColorTable();
  int row = ColorRowOf(name);
  // "N/F" covers both an unknown name and a letter that couldn't be created. The caller doesn't
  // own either kind of result.
  if (row < 0 || !table.letters[row]) return CFSTR("N/F");
  return table.letters[row];
}

// Steps inside a one-pixel frame: a bar of 15 by 78 leaves 13 by 76 to paint.
void ShrinkRect(Rect* r) {
  if (!r) return;
  r->top = SInt16(r->top + 1);
  r->left = SInt16(r->left + 1);
  r->bottom = SInt16(r->bottom - 1);
  r->right = SInt16(r->right - 1);
}

void DumpActiveJobsInfo(int count, WindowRef window) {
  ControlID id{FourCC("AcJo"), 160};
  ControlRef control = nullptr;
  if (!window || GetControlByID(window, &id, &control) != noErr) return;
  char text[32];
  std::snprintf(text, sizeof text, "%d", count);
  CFStringRef s = NewText(text);
  SetStaticText(control, s);
  if (s) CFRelease(s);
}

// A level above 100 would fill past the bar: the fill stops at the bar's top.
int TonerFillHeight(int level) {
  if (level <= 0) return 0;
  // The fraction is cut off: 50 gives 37 of 75 pixels and 1 gives 0. A level of 150 works out at
  // 112 and is held at 75.
  int fill = int(float(level) / 100.0f * float(kTonerFillMax));
  return fill > kTonerFillMax ? kTonerFillMax : fill;
}

int TrayFillHeight(int level, int rowHeight) {
  if (level <= 0) return 0;
  // In a row 17 high, level 50 gives 8 pixels and level 5 gives 0.
  int fill = int(float(level) / 100.0f * float(rowHeight));
  return fill > rowHeight ? rowHeight : fill;
}

TrayRowLayout TrayRowLayoutFor(int trayCount) {
  // Eight or more trays get tighter rows that start higher, so that more of them fit the same
  // area.
  if (trayCount <= 7) return TrayRowLayout{17, 10, 15, 0};
  return TrayRowLayout{14, 8, 12, 6};
}

// ---- the status object ----

UI_PrinterInfo::UI_PrinterInfo(WindowRef window, bool hideToner, bool binPaperLevel, PDEData* data, ControlRef root)
    : mHideToner(hideToner), mBinPaperLevel(binPaperLevel), mData(data), mWindow(window), mRoot(root) {
  // -1 marks a row whose label position hasn't been recorded yet; AddTrayLabels fills it in on
  // first use.
  for (int& top : mRowTop) top = -1;
  // Recorded before any drawing moves these controls. Later positions are worked out from these
  // originals, so repeated redraws don't push the controls further each time.
  sTrayLevel0Control = BoundsOf(getControlByID(0, kTrayLevelLabel));
  sTrayMediaName0 = BoundsOf(getControlByID(0, kTrayNameLabel));
  sTrayLevelGUI = BoundsOf(getControlByID(kSigTrays, 1000));
  gPICP = this;
}

UI_PrinterInfo::~UI_PrinterInfo() {
  // Icons still pointing at this object draw nothing from now on.
  for (int n = 0; n < 4 && mIconRects; ++n)
    if (ControlRef icon = getControlByID(kSigIcon, n)) SetControlReference(icon, 0);
  if (mIconDrawProc) DisposeControlUserPaneDrawUPP(mIconDrawProc);
  // A newer object may have taken the global over, and its entry must stay.
  if (gPICP == this) gPICP = nullptr;
}

ControlRef FindControlIn(ControlRef root, OSType signature, SInt32 id) {
  if (!root || !IsValidControlHandle(root)) return nullptr;
  ControlID cid{0, 0};
  // The root itself can be the match, and the search goes depth first, so the first match in
  // subcontrol order wins when ids repeat.
  if (GetControlID(root, &cid) == noErr && cid.signature == signature && cid.id == id) return root;
  UInt16 count = 0;
  if (CountSubControls(root, &count) != noErr) return nullptr;
  // Subcontrol indexes start at 1. A child that can't be fetched is skipped and doesn't end the
  // search.
  for (UInt16 i = 1; i <= count; ++i) {
    ControlRef child = nullptr;
    if (GetIndexedSubControl(root, i, &child) != noErr) continue;
    if (ControlRef found = FindControlIn(child, signature, id)) return found;
  }
  return nullptr;
}

ControlRef UI_PrinterInfo::getControlByID(OSType signature, int id) {
  // With a root, only its subtree is searched, and a miss is not retried in the whole window.
  if (mRoot) return FindControlIn(mRoot, signature, id);
  ControlID cid{signature, id};
  ControlRef control = nullptr;
  if (!mWindow || GetControlByID(mWindow, &cid, &control) != noErr) return nullptr;
  return control;
}

void UI_PrinterInfo::SetServerAddress(const char* address) {
  if (!address) address = "";
  // A longer address is cut to leave room for the terminator, and the bounded scan doesn't read
  // past that length.
  size_t n = strnlen(address, kServerAddressSize - 1);
  std::memcpy(mServerAddress, address, n);
  mServerAddress[n] = 0;
}

bool UI_PrinterInfo::IsConnected() {
  std::lock_guard<std::recursive_mutex> lock(mResultsLock);
  return mShown.connected;
}

int UI_PrinterInfo::TrayCount() {
  std::lock_guard<std::recursive_mutex> lock(mResultsLock);
  return mShown.trayCount;
}

int UI_PrinterInfo::TonerCount() {
  std::lock_guard<std::recursive_mutex> lock(mResultsLock);
  return mShown.tonerCount;
}

void UI_PrinterInfo::Publish() {
  {
    std::lock_guard<std::recursive_mutex> lock(mResultsLock);
    // Afterwards mPending holds the replaced results. Record pointers taken from mShown are
    // therefore good only while the lock is held.
    mShown.Swap(mPending);
  }
  // The replaced results go outside the lock.
  mPending.Clear();
}

void UI_PrinterInfo::Initialize() {
  {
    std::lock_guard<std::recursive_mutex> lock(mResultsLock);
    // Cleared first so that DumpStatus below finds no connection and the pane starts with the grey
    // icon.
    mShown.Clear();
  }
  PortScope port(mWindow);
  ControlID area{kSigStatusArea, 1000};
  EraseControlArea(&area);
  DumpStatus("", "");
  // The drawing callbacks are installed before DisplayIcon makes an icon visible, so that it can
  // be drawn.
  InitializeIconHandlers();
  DisplayIcon(1);
  EraseToner();
  EraseTrays();
  HideIconControls();
  HideCMYKControls();
  HideTrayControls();
  EnableRefreshButton(false);
  if (ControlRef refresh = getControlByID(kSigRefresh, 1000)) Draw1Control(refresh);
  mInitialized = true;
}

void UI_PrinterInfo::UpdateUI() {
  if (!mInitialized) return;
  // Held for the whole redraw, so trays, status and toner come from one set of results even if
  // Publish is called meanwhile.
  std::lock_guard<std::recursive_mutex> lock(mResultsLock);
  PortScope port(mWindow);
  DrawTrays();
  AdjustFontForHeaders();
  DumpStatus(mShown.statusText, mShown.alertText);
  DrawToner();
  AdjustFontForHeaders();
}

void UI_PrinterInfo::EnableRefreshButton(bool on) {
  ControlRef refresh = getControlByID(kSigRefresh, 1000);
  if (!refresh) return;
  if (on)
    EnableControl(refresh);
  else
    DisableControl(refresh);
}

void UI_PrinterInfo::AdjustFontForHeaders() {
  const int ids[3] = {1000, 1001, 1003};
  for (int id : ids) {
    ControlRef heading = getControlByID(kSigText, id);
    if (!heading) continue;
    ApplyStyle(heading, id == 1003 ? PlainLineStyle() : HeadingStyle());
    Draw1Control(heading);
  }
}

void UI_PrinterInfo::DumpStatus(const char* status, const char* alert) {
  if (!status || !alert) return;
  CFStringRef statusText = NewText(status);
  CFStringRef alertText = NewText(alert);
  if (statusText && alertText) {
    ControlRef line = getControlByID(kSigText, 1002);
    // Set before the cases below so that red from an earlier alert is gone when the alert has
    // ended.
    ApplyStyle(line, PlainLineStyle());
    std::lock_guard<std::recursive_mutex> lock(mResultsLock);
    // Without a connection only the icon changes and the line keeps its last text. With one, an
    // alert takes precedence over the ordinary status.
    if (!mShown.connected) {
      DisplayIcon(1);
    } else if (alert[0]) {
      DisplayIcon(0);
      ApplyStyle(line, AlertLineStyle());
      SetStaticText(line, alertText);
    } else {
      DisplayIcon(3);
      SetStaticText(line, statusText);
    }
    if (line) Draw1Control(line);
  }
  if (statusText) CFRelease(statusText);
  if (alertText) CFRelease(alertText);
}

void UI_PrinterInfo::HideIconControls() {
  for (int n = 0; n < 4; ++n)
    if (ControlRef icon = getControlByID(kSigIcon, n)) HideControl(icon);
}

void UI_PrinterInfo::DisplayIcon(int n) {
  // Hiding all four first leaves at most one icon visible, whichever was shown before.
  HideIconControls();
  if (ControlRef icon = getControlByID(kSigIcon, n)) ShowControl(icon);
}

void UI_PrinterInfo::InitializeIconHandlers() {
  // The rectangles double as the sign that the handlers are installed: they stop a second set-up
  // and tell the destructor to clear the icons' references.
  if (mIconRects) return;
  mIconRects = std::make_unique<std::array<Rect, 4>>();
  if (!mIconDrawProc) mIconDrawProc = NewControlUserPaneDrawUPP(PrinterInfoDrawIconProc);
  for (int n = 0; n < 4; ++n) {
    (*mIconRects)[size_t(n)] = Rect{0, 0, 0, 0};
    ControlRef icon = getControlByID(kSigIcon, n);
    if (!icon) continue;
    (*mIconRects)[size_t(n)] = BoundsOf(icon);
    ControlUserPaneDrawUPP proc = mIconDrawProc;
    SetControlData(icon, kControlNoPart, kControlUserPaneDrawProcTag, sizeof proc, &proc);
    // The callback is static and finds its object through this reference; a reference of 0 makes
    // it draw nothing.
    SetControlReference(icon, reinterpret_cast<SRefCon>(this));
  }
}

void UI_PrinterInfo::PrinterInfoDrawIconProc(ControlRef control, ControlPartCode) {
  auto* owner = reinterpret_cast<UI_PrinterInfo*>(GetControlReference(control));
  if (owner) owner->DrawIconProc(control);
}

void UI_PrinterInfo::DrawIconProc(ControlRef control) {
  ControlID id{0, -1};
  // The id indexes statusIcons, so anything outside 0 to 3 is rejected. The starting id of -1
  // isn't a valid index either.
  if (!control || GetControlID(control, &id) != noErr || id.id < 0 || id.id > 3) return;
  PortScope port(mWindow);
  ControlUtils::DrawPNG(GetWindowPort(mWindow), control, statusIcons[id.id]);
}

void UI_PrinterInfo::HideCMYKControls() {
  for (int i = 0; i < kMaxTonerBars; ++i) {
    if (ControlRef c = getControlByID(0, kTonerPercentLabel + i)) HideControl(c);
    if (ControlRef c = getControlByID(0, kTonerNameLabel + i)) HideControl(c);
  }
}

void UI_PrinterInfo::HideTrayControls() {
  for (int i = 0; i < kMaxTrayRows; ++i) {
    if (ControlRef c = getControlByID(0, kTrayNameLabel + i)) HideControl(c);
    if (ControlRef c = getControlByID(0, kTrayLevelLabel + i)) HideControl(c);
  }
}

void UI_PrinterInfo::EraseControlArea(ControlID* id) {
  if (!id) return;
  ControlRef control = getControlByID(id->signature, id->id);
  if (!control) return;
  Rect r = BoundsOf(control);
  PortScope port(mWindow);
  EraseRect(&r);
}

void UI_PrinterInfo::EraseTrays() {
  ControlID id{kSigTrays, 1000};
  EraseControlArea(&id);
}

void UI_PrinterInfo::EraseToner() {
  // With toner hidden, the note's area is erased instead of the bars', matching what DrawToner
  // shows.
  ControlID id = mHideToner ? ControlID{kSigText, 1004} : ControlID{kSigToner, 1000};
  EraseControlArea(&id);
}

void UI_PrinterInfo::DrawToner() {
  std::lock_guard<std::recursive_mutex> lock(mResultsLock);
  EraseToner();
  ControlRef tonerArea = getControlByID(kSigToner, 1000);
  if (!tonerArea) return;
  Rect area = BoundsOf(tonerArea);
  area.bottom = SInt16(area.bottom - 5);
  area.left = SInt16(area.left + 2);
  if (mHideToner) {
    if (ControlRef note = getControlByID(kSigText, 1004)) {
      Rect b = BoundsOf(note);
      int areaWidth = int(area.right) - int(area.left), width = int(b.right) - int(b.left);
      // Centres the note: with the area's left edge at 12, a width of 200 and a note 120 wide, it
      // moves to 12 + 40 = 52.
      MoveControl(note, SInt16(area.left + (areaWidth - width) / 2), area.top);
      ShowControl(note);
    }
    return;
  }
  if (mShown.tonerCount <= 0) return;
  // One toner at 100 or more switches every percentage to the smaller font, because a third digit
  // needs more room and bars are only 25 apart.
  bool mini = false;
  for (int i = 0; i < mShown.tonerCount; ++i)
    if (mShown.toners[size_t(i)] && mShown.toners[size_t(i)]->GetLevel() > 99) mini = true;

  PortScope port(mWindow);
  // Shown here and hidden again at the end, so the pen is left as found.
  ShowPen();
  PenSize(1, 1);
  for (int i = 0; i < mShown.tonerCount; ++i) {
    const PDE_TonerInfo* toner = mShown.toners[size_t(i)].get();
    if (!toner) continue;
    int level = toner->GetLevel();
    SInt16 left = SInt16(area.left + kTonerPitch * i);
    // Toner 2 runs from 50 to 65 right of the area's edge, leaving 10 pixels before the next bar.
    Rect bar{SInt16(area.bottom - kTonerBarHeight), left, area.bottom, SInt16(left + kTonerBarWidth)};
    ForeColor(blackColor);
    FrameRect(&bar);
    Rect inner = bar;
    ShrinkRect(&inner);
    // Includes 0 and negative levels: those bars are red throughout, since the fill below needs a
    // level above 0.
    if (level <= 10)
      ForeColor(redColor);
    else
      RGBForeColor(&kLightGrey);
    PaintRect(&inner);
    if (level > 0) {
      int fill = TonerFillHeight(level);
      // Ends one pixel above the inner bottom, so a fill of 37 paints 36 rows. Level 1 gives a
      // fill of 0 and thus an empty rectangle, which paints nothing.
      Rect f{SInt16(inner.bottom - fill), SInt16(inner.left + 1), SInt16(inner.bottom - 1), SInt16(inner.right - 1)};
      SetTonerColor(toner->GetColorIntensity());
      PaintRect(&f);
    }
    AddTonerLabels(i, mini);
  }
  ForeColor(blackColor);
  HidePen();
}

void UI_PrinterInfo::AddTonerLabels(int index, bool mini) {
  std::lock_guard<std::recursive_mutex> lock(mResultsLock);
  if (index < 0 || index >= kMaxTonerBars) return;
  const PDE_TonerInfo* toner = mShown.toners[size_t(index)].get();
  if (!toner) return;
  int level = toner->GetLevel();
  ControlRef percent = getControlByID(0, kTonerPercentLabel + index);
  ControlRef name = getControlByID(0, kTonerNameLabel + index);
  // The limit of 10 matches the bar's red background in DrawToner; change both together.
  ApplyStyle(percent, TonerPercentStyle(mini, level <= 10));
  ApplyStyle(name, TonerNameStyle());
  char text[32];
  // Levels above 100 are printed as they are, so 120 reads "120%" beside a bar that is merely
  // full.
  if (level < 0)
    std::snprintf(text, sizeof text, "???");
  else
    std::snprintf(text, sizeof text, "%d%%", level);
  CFStringRef percentText = NewText(text);
  SetStaticText(percent, percentText);
  if (percentText) CFRelease(percentText);
  SetStaticText(name, toner->GetTonerName());
  for (ControlRef c : {percent, name}) {
    if (!c) continue;
    ShowControl(c);
    Draw1Control(c);
  }
}

void UI_PrinterInfo::DrawTrays() {
  std::lock_guard<std::recursive_mutex> lock(mResultsLock);
  EraseTrays();
  ControlRef graphic = getControlByID(kSigTrays, 1000);
  if (!graphic) return;
  PortScope port(mWindow);
  PenSize(1, 1);
  ShowPen();
  // Saved because the tray numbers need bold text of size 10, and the port is shared with other
  // drawing.
  short savedSize = GetPortTextSize(GetWindowPort(mWindow));
  Style savedFace = GetPortTextFace(GetWindowPort(mWindow));
  // Moved relative to the recorded position, not the present one. The bounds must be read after
  // this so that the bars follow the control.
  if (mBinPaperLevel) MoveControl(graphic, SInt16(sTrayLevelGUI.left + kBinPaperShift), sTrayLevelGUI.top);
  Rect area = BoundsOf(graphic);
  TrayRowLayout layout = TrayRowLayoutFor(mShown.trayCount);
  area.top = SInt16(area.top - layout.areaRaise);
  const int h = layout.rowHeight, t = layout.tabHeight;
  // B is the lower edge of the current row's bar, and the tab reaches 3 pixels below it. Both are
  // placed from B, which steps down by the row height plus the gap.
  int B = area.top + h;
  const int L = area.left + 2;
  for (int i = 0; i < mShown.trayCount && i < kMaxTrayRows; ++i) {
    const PDE_TrayInfo* tray = mShown.trays[size_t(i)].get();
    // An empty slot draws nothing, but B still advances, so later trays keep their own rows.
    if (tray) {
      int level = tray->GetLevel();
      Rect tab{SInt16(B + 3 - t), SInt16(L), SInt16(B + 3), SInt16(L + kTrayTabWidth)};
      // Trays turn red at 9 or below, one step later than toner: a level of 10 is black here but
      // red there.
      if (level > 9)
        ForeColor(blackColor);
      else
        ForeColor(redColor);
      PaintRect(&tab);

      ForeColor(whiteColor);
      TextFace(bold);
      TextSize(10);
      // Centres a digit about 8 high in the tab: a tab 12 high gives (12 - 8) / 2 = 2, so the
      // baseline is B + 1.
      SInt16 baseline = SInt16(B + 3 - (t - 8) / 2);
      // '1' + 9 would be a colon, so the tenth row draws two characters, 6 pixels apart.
      if (i < 9) {
        MoveTo(SInt16(L + 95), baseline);
        DrawChar(CharParameter('1' + i));
      } else {
        MoveTo(SInt16(L + 89), baseline);
        DrawChar('1');
        MoveTo(SInt16(L + 95), baseline);
        DrawChar('0');
      }

      Rect bar{SInt16(B - h - 3), SInt16(L), SInt16(B), SInt16(L + kTrayBarWidth)};
      ForeColor(blackColor);
      FrameRect(&bar);
      Rect inner = bar;
      ShrinkRect(&inner);
      RGBForeColor(&kLightGrey);
      PaintRect(&inner);

      int fill = TrayFillHeight(level, h);
      Rect f{SInt16(inner.bottom - fill), SInt16(inner.left + 1), SInt16(inner.bottom - 1), SInt16(inner.right - 1)};
      RGBForeColor(&kNearWhite);
      PaintRect(&f);
      RGBForeColor(&kLightGrey);
      if (f.bottom > f.top) {
        // Grey lines on every second row make the light fill look like stacked sheets. A fill of 8
        // gets four lines, at 7, 5, 3 and 1 pixels above the inner bottom.
        for (int y = f.top + 1; y <= f.bottom; y += 2) {
          MoveTo(f.left, SInt16(y));
          LineTo(f.right, SInt16(y));
        }
      }
      AddTrayLabels(i);
    }
    B += h + layout.gap;
  }
  ForeColor(blackColor);
  // Puts back the face and size changed for the tray numbers.
  TextFace(savedFace);
  TextSize(savedSize);
  HidePen();
}

void UI_PrinterInfo::AddTrayLabels(int row) {
  std::lock_guard<std::recursive_mutex> lock(mResultsLock);
  if (row < 0 || row >= kMaxTrayRows) return;
  const PDE_TrayInfo* tray = mShown.trays[size_t(row)].get();
  if (!tray) return;
  int level = tray->GetLevel();

  CFMutableStringRef nameText = CFStringCreateMutable(kCFAllocatorDefault, 0);
  if (!nameText) return;
  CFStringAppend(nameText, tray->GetTrayName());
  CFStringAppend(nameText, CFSTR(" ("));
  CFStringAppend(nameText, tray->GetMediaName());
  CFStringAppend(nameText, CFSTR(")"));

  char levelBuffer[256] = {0};
  if (mBinPaperLevel) {
    // Only empty or loaded is told apart here, so a level of 1 reads the same as 100.
    PDEBundle::GetLocalizedString(level == 0 ? CFSTR("Tray Empty") : CFSTR("Paper Loaded"), levelBuffer,
                                  sizeof levelBuffer);
  } else if (level == 0) {
    // Zero has its own branch because "%2.0d" prints no digit for 0. The width of 2 pads small
    // levels, so 5 becomes " 5%".
    std::snprintf(levelBuffer, sizeof levelBuffer, "0%%");
  } else {
    std::snprintf(levelBuffer, sizeof levelBuffer, "%2.0d%%", level);
  }
  CFStringRef levelText = NewText(levelBuffer);

  ControlRef name = getControlByID(0, kTrayNameLabel + row);
  ControlRef levelLabel = getControlByID(0, kTrayLevelLabel + row);
  ApplyStyle(name, TrayNameStyle(mShown.trayCount));
  ApplyStyle(levelLabel, TrayLevelStyle());

  if (mBinPaperLevel) {
    if (name) {
      Rect b = BoundsOf(name);
      MoveControl(name, SInt16(sTrayMediaName0.left + kBinPaperShift), b.top);
      // Narrowed by as much as it was moved, so the right edge stays put: a label from 100 to 300
      // becomes 153 to 300.
      SizeControl(name, SInt16(sTrayMediaName0.right - sTrayMediaName0.left - kBinPaperShift),
                  SInt16(sTrayMediaName0.bottom - sTrayMediaName0.top));
    }
    if (levelLabel) {
      Rect b = BoundsOf(levelLabel);
      // Widened by the same 53, since words take more room than a percentage. The width comes from
      // the recorded label, so it doesn't grow with each redraw.
      SizeControl(levelLabel, SInt16(sTrayLevel0Control.right - sTrayLevel0Control.left + kBinPaperShift),
                  SInt16(b.bottom - b.top));
    }
  }
  // Recorded once, before the row is first moved; offsets are taken from this value and so don't
  // add up over redraws.
  if (mRowTop[row] == -1 && name) mRowTop[row] = BoundsOf(name).top;
  // The labels rise with the tighter rows: by 15 for row 0 and by 5 * 7 + 15 = 50 for row 7.
  int offset = mShown.trayCount > 7 ? 5 * row + 15 : 0;
  if (name && mRowTop[row] != -1) {
    Rect b = BoundsOf(name);
    MoveControl(name, b.left, SInt16(mRowTop[row] - offset));
    // Shortens the string in place, which is why it is mutable. The text may be twice as wide as
    // the label before its end is cut.
    TruncateThemeText(nameText, kThemeSmallSystemFont, kThemeStateActive, SInt16(2 * (b.right - b.left)), truncEnd,
                      nullptr);
    SetStaticText(name, nameText);
  }
  if (levelLabel) {
    Rect b = BoundsOf(levelLabel);
    // Uses the name label's recorded top, so both labels of a row line up.
    if (mRowTop[row] != -1) MoveControl(levelLabel, b.left, SInt16(mRowTop[row] - offset));
    SetStaticText(levelLabel, levelText);
  }
  for (ControlRef c : {name, levelLabel}) {
    if (!c) continue;
    ShowControl(c);
    Draw1Control(c);
  }
  CFRelease(nameText);
  if (levelText) CFRelease(levelText);
}

bool UI_PrinterInfo::PrepareSummary(CFMutableStringRef title, CFMutableStringRef value, int n) {
  if (!title || !value || n < 0) return false;
  std::lock_guard<std::recursive_mutex> lock(mResultsLock);
  if (n == 0) {
    if (mShown.tonerCount <= 0) return false;
    for (int i = 0; i < mShown.tonerCount; ++i) {
      const PDE_TonerInfo* toner = mShown.toners[size_t(i)].get();
      if (!toner) continue;
      if (i == 0) {
        char heading[256] = {0};
        PDEBundle::GetLocalizedString(CFSTR("Toner Levels"), heading, sizeof heading);
        CFStringAppendCString(title, heading, AppEncoding());
      }
      CFStringAppend(value, toner->GetTonerName());
      char text[32];
      // The last toner gets no comma, so two of them read like "C 80%, K 45%".
      std::snprintf(text, sizeof text, i + 1 < mShown.tonerCount ? " %d%%, " : " %d%%", toner->GetLevel());
      CFStringAppendCString(value, text, AppEncoding());
    }
    return true;
  }
  if (n > mShown.trayCount) return false;
  const PDE_TrayInfo* tray = mShown.trays[size_t(n - 1)].get();
  if (!tray) return false;
  CFStringAppend(title, tray->GetTrayName());
  CFStringAppend(title, CFSTR(" ("));
  CFStringAppend(title, tray->GetMediaName());
  CFStringAppend(title, CFSTR(")"));
  char text[32];
  std::snprintf(text, sizeof text, " %d%%", tray->GetLevel());
  CFStringAppendCString(value, text, AppEncoding());
  return true;
}

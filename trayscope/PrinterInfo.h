// The status pane's status object: what one query of the print server found
// (connected or not, the device's status and alert texts, up to ten trays and
// up to seven toner supplies), its drawing into the pane's window, and the
// lines it gives the Print dialog's summary.
//
// The worker fills a pending set of results that only it touches and hands
// them over in one step at its end; drawing and the summary read the handed-
// over set under the same lock, so they never see a query half-written.
#pragma once

#include <array>
#include <memory>
#include <mutex>

#include "CoreFoundation.h"
#include "HIToolbox.h"

class DeviceColorInfo;
class PDEData;
class PrinterInfoProgressHandler;
class TrayInfo;

inline constexpr int kMaxTrayRows = 10;
inline constexpr int kMaxTonerBars = 7;
inline constexpr size_t kServerAddressSize = 256;
inline constexpr size_t kStatusTextSize = 256;

// One tray: its level in percent (0 to 100), its number from 1, and copies of its names.
class PDE_TrayInfo {
 public:
  PDE_TrayInfo(CFStringRef trayName, CFStringRef mediaName, int trayNumber, int level);
  ~PDE_TrayInfo();
  PDE_TrayInfo(const PDE_TrayInfo&) = delete;
  PDE_TrayInfo& operator=(const PDE_TrayInfo&) = delete;

  CFStringRef GetTrayName() const { return mTrayName; }
  CFStringRef GetMediaName() const { return mMediaName; }
  int GetLevel() const { return mLevel; }
  int GetTrayNumber() const { return mTrayNumber; }

 private:
  int mLevel;
  int mTrayNumber;
  CFMutableStringRef mTrayName;
  CFMutableStringRef mMediaName;
};

// One toner supply: its level (percent, or a negative special value), its
// QuickDraw colour constant (-1 when unknown) and a copy of its name.
class PDE_TonerInfo {
 public:
  PDE_TonerInfo(CFStringRef name, int level, int color);
  ~PDE_TonerInfo();
  PDE_TonerInfo(const PDE_TonerInfo&) = delete;
  PDE_TonerInfo& operator=(const PDE_TonerInfo&) = delete;

  CFStringRef GetTonerName() const { return mName; }
  int GetLevel() const { return mLevel; }
  int GetColorIntensity() const { return mColor; }

 private:
  int mLevel;
  int mColor;
  CFMutableStringRef mName;
};

// The results of one query.
struct PrinterStatus {
  bool connected = false;
  char statusText[kStatusTextSize] = {0};
  char alertText[kStatusTextSize] = {0};
  std::array<std::unique_ptr<PDE_TrayInfo>, kMaxTrayRows> trays;
  std::array<std::unique_ptr<PDE_TonerInfo>, kMaxTonerBars> toners;
  int trayCount = 0;
  int tonerCount = 0;

  void Clear();
  void Swap(PrinterStatus& other);
};

// The toner level shown for a supply's current level and maximum capacity
// (the server's -2 and -3 are unknown and some-remaining).
int GetTonerLevel(int current, int max);
// A tray's level in percent of its capacity, 0 to 100.
int GetTrayLevel(int current, int max);
// The QuickDraw colour of a colorant value, -1 when it is not in the table.
int GetColorIntensity(CFStringRef name);
// The display letter of a colorant value ("N/F" when unknown); not retained.
CFStringRef GetLocalizedColorName(CFStringRef name);
void ShrinkRect(Rect* r);
// The first control with that ID in `root`'s subtree (root included), depth
// first; null when none. The Print dialog's window holds other plug-ins'
// panes, whose controls may carry the same IDs.
ControlRef FindControlIn(ControlRef root, OSType signature, SInt32 id);
void DumpActiveJobsInfo(int count, WindowRef window);

// The fill of a toner bar (at most its inner height) and of a tray bar.
int TonerFillHeight(int level);
int TrayFillHeight(int level, int rowHeight);

// Layout of the tray rows for a tray count: row height, gap, tab height, and
// how far the area starts above the tray graphic.
struct TrayRowLayout {
  int rowHeight, gap, tabHeight, areaRaise;
};
TrayRowLayout TrayRowLayoutFor(int trayCount);

class UI_PrinterInfo {
 public:
  // Controls are looked up in `root` (the status area) when one is given,
  // else in the whole window.
  UI_PrinterInfo(WindowRef window, bool hideToner, bool binPaperLevel, PDEData* data, ControlRef root = nullptr);
  ~UI_PrinterInfo();
  UI_PrinterInfo(const UI_PrinterInfo&) = delete;
  UI_PrinterInfo& operator=(const UI_PrinterInfo&) = delete;

  // Main thread: clears the results and the display.
  void Initialize();
  // Main thread: draws everything (also the status area's draw procedure).
  void UpdateUI();
  bool IsInitialized() const { return mInitialized; }

  // Worker thread: asks the server at `address` and hands the results over
  // at the end, unless the query was cancelled. True when the server was
  // reached, a cancelled query's connection included.
  bool QueryLodestar(char* address, UI_PrinterInfo* info);
  void DumpTrayInfo(TrayInfo* tray, int index);
  void DumpColorInfo(DeviceColorInfo* colorant, int index);

  // Main thread: summary line n (0 the toners, 1 to the tray count one tray each).
  bool PrepareSummary(CFMutableStringRef title, CFMutableStringRef value, int n);

  void EnableRefreshButton(bool on);

  // The server address is cut to what the object holds (255 characters).
  void SetServerAddress(const char* address);
  char* GetServerAddress() { return mServerAddress; }
  void SetProgressHandler(PrinterInfoProgressHandler* handler) { mProgress = handler; }
  PrinterInfoProgressHandler* GetProgressHandler() const { return mProgress; }
  WindowRef GetWindow() const { return mWindow; }
  bool HideToner() const { return mHideToner; }
  bool BinPaperLevel() const { return mBinPaperLevel; }

  // What the last handed-over query found (for the summary and tests).
  bool IsConnected();
  int TrayCount();
  int TonerCount();

  // Drawing steps (main thread; the results lock is held by UpdateUI).
  void DrawTrays();
  void AddTrayLabels(int row);
  void DrawToner();
  void AddTonerLabels(int index, bool mini);
  void DumpStatus(const char* status, const char* alert);
  void AdjustFontForHeaders();
  void DisplayIcon(int n);
  void HideIconControls();
  void HideCMYKControls();
  void HideTrayControls();
  void InitializeIconHandlers();
  void EraseTrays();
  void EraseToner();
  void EraseControlArea(ControlID* id);
  ControlRef getControlByID(OSType signature, int id);

  static void PrinterInfoDrawIconProc(ControlRef control, ControlPartCode part);
  void DrawIconProc(ControlRef control);

  // The icon files by icon number.
  static const char* const statusIcons[4];

 private:
  // Stores the worker's results for drawing, in one step.
  void Publish();
  bool Cancelled() const;

  int mRowTop[kMaxTrayRows];
  // Read by the main thread, replaced in one step by the worker.
  std::recursive_mutex mResultsLock;
  PrinterStatus mShown;
  // Written only by the worker thread while a query runs.
  PrinterStatus mPending;
  bool mInitialized = false;
  bool mHideToner;
  bool mBinPaperLevel;
  char mServerAddress[kServerAddressSize] = {0};
  PDEData* mData;
  ControlUserPaneDrawUPP mIconDrawProc = nullptr;
  std::unique_ptr<std::array<Rect, 4>> mIconRects;
  WindowRef mWindow;
  PrinterInfoProgressHandler* mProgress = nullptr;
  ControlRef mRoot;
};

// The pane's status object (set and cleared by the pane).
extern UI_PrinterInfo* gPrinterInfo;
// The status object made last; the icon draw procedure draws for it.
extern UI_PrinterInfo* gPICP;

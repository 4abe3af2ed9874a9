// The expert-colour feature loader: owner of the pane's item list (made once,
// on the main thread) and of the expert colour list, which it rebuilds from
// the PPD alone or, with two-way communication, from the print server, on
// its worker thread. It also walks both lists for the summary and writes the
// expert items' PostScript at Sync, with the rules for server-backed items.
#pragma once

#include "CFString.h"

class ExpertColorFeaturesThread;
class HuemasterItem;
class HuemasterPPDItemList;
class HuemasterPaneItemList;
class HuemasterProgressHandler;
class QDXPPD;

class ExpertColorFeatures {
 public:
  ExpertColorFeatures(QDXPPD* ppd, bool twoWay, const char* server, bool refresh, bool async,
                      HuemasterProgressHandler* handler);
  // Waits for a running worker first.
  ~ExpertColorFeatures();
  ExpertColorFeatures(const ExpertColorFeatures&) = delete;
  ExpertColorFeatures& operator=(const ExpertColorFeatures&) = delete;

  // 0 when the document has expert colour items, else the colour error.
  static unsigned long verifyExpertColor(QDXPPD* ppd);

  // A fetch request: waits for a running worker, then takes the document
  // and the server address and, with `refresh`, rebuilds the expert list.
  // Every asynchronous request with a handler ends in exactly one 'QDFe'.
  void updateHuemasterSettings(QDXPPD* ppd, bool twoWay, const char* server, bool refresh);
  void setPPD(QDXPPD* ppd);
  void setServerName(const char* server);

  // Starts a rebuild on a new worker; 0. Starts nothing while a worker runs.
  long getExpertColorFeaturesAsync(HuemasterProgressHandler* handler);
  // Deletes the worker, waiting for it to end; the list it built is kept. 0.
  long cancelExpertColorFeaturesAsync();
  // Builds a new expert list on the calling thread; the list or null.
  HuemasterPPDItemList* refreshFeatures(HuemasterProgressHandler* handler);
  // Deletes the expert list, after waiting for a running worker.
  void resetFeatures();
  // After a build from the server that left no list: the PPD's own expert
  // items, on the calling thread, the error kept for the pane to report.
  // The list or null; nothing is done while a worker runs.
  HuemasterPPDItemList* fallBackToPPD();

  // Null while a worker runs.
  HuemasterPPDItemList* getExpertColorFeatures() const;
  bool isExpertWorkerRunning() const;
  unsigned long getHuemasterErr() const;
  void setHuemasterErr(unsigned long code) { mError = code; }

  bool getDeviceLinkInfo();
  bool DeviceLinkIsAvailable() const { return mDeviceLinks; }
  void setAsyncMode(bool async) { mAsync = async; }
  bool isAsyncMode() const { return mAsync; }
  void setProgressHandler(HuemasterProgressHandler* handler) { mHandler = handler; }
  HuemasterProgressHandler* getProgressHandler() const { return mHandler; }
  HuemasterPaneItemList* getHuemasterPaneItemList() const { return mPaneList; }
  QDXPPD* getPDD() const { return mPPD; }
  const char* getServerName() const { return mServer; }

  // Walks of the expert list. The cursor is null before the first step and
  // after the last, so the call after the end starts again at the first item.
  // While a worker runs they answer null and leave the cursor alone.
  HuemasterItem* FirstExpertColorItem();
  HuemasterItem* NextExpertColorItem();
  HuemasterItem* PrevItem();
  HuemasterItem* CurrentExpertColorItem() const { return isExpertWorkerRunning() ? nullptr : mExpertCursor; }
  HuemasterItem* getCurrentExpertColorItem();
  // Puts the walk back before the first item.
  void resetExpertColorWalk() { mExpertCursor = nullptr; }
  // The same over the pane list.
  HuemasterItem* FirstHuemasterItem();
  HuemasterItem* NextHuemasterItem();
  HuemasterItem* CurrentHuemasterItem() const { return mPaneCursor; }
  HuemasterItem* getCurrentHuemasterItem();
  void resetHuemasterWalk() { mPaneCursor = nullptr; }

  // The next item's summary line into the given strings; false at the end
  // of the walk, which then starts again at the first item.
  bool getExpertColorFeatureInfo(CFMutableStringRef name, CFMutableStringRef value, bool& enabled);
  bool getHuemasterPaneFeatureInfo(CFMutableStringRef name, CFMutableStringRef value, bool& enabled);

  // The expert items' PostScript in pairs of calls: (null, 0, false) answers
  // the negated size of the next item's code and steps back; (buffer, size,
  // true) fills the buffer with that same item's code. 0 ends the walk; an
  // item that gives no code is stepped over.
  int getPostscriptFeatureData(unsigned char* buffer, int size, bool advance);

  // The device link for the two items' current choices, in a static buffer
  // of each operation, or null.
  const char* RGBSeparationDeviceLinkExists(HuemasterItem* source, HuemasterItem* output);
  const char* CYMKSimulationDeviceLinkExists(HuemasterItem* simulation, HuemasterItem* output);

  bool setFeaturesToDefaults();
  bool isValid() const;

 private:
  // Deletes the expert list on the thread that owns it.
  void dropList();
  const char* DeviceLinkName(HuemasterItem* first, HuemasterItem* output, bool rgb, char (&buffer)[256]);
  int itemPostScript(HuemasterItem* item, unsigned char* buffer, int size);
  static HuemasterItem* NextOf(HuemasterItem* item);
  static HuemasterItem* PrevOf(HuemasterItem* item);
  static bool SummaryInto(HuemasterItem* item, CFMutableStringRef name, CFMutableStringRef value, bool& enabled);

  HuemasterPPDItemList* mExpertList = nullptr;
  HuemasterPaneItemList* mPaneList = nullptr;
  char* mServer = nullptr;
  QDXPPD* mPPD = nullptr;
  HuemasterItem* mExpertCursor = nullptr;
  HuemasterItem* mPaneCursor = nullptr;
  ExpertColorFeaturesThread* mWorker = nullptr;
  HuemasterProgressHandler* mHandler = nullptr;
  unsigned long mError = 0;
  bool mAsync = false;
  bool mDeviceLinks = false;
};

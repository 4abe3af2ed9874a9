// One refresh of the status pane is one run of a PrinterInfoThread: a worker
// that asks the print server for the state of its first device and reports
// its progress through a PrinterInfoProgressHandler, which turns each report
// into an event posted to the pane's window and, on the main thread, shows
// the chasing arrows, or beeps and shows an alert when the server could not
// be reached. The worker ends by posting the command 'QDFe'.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>

#include "ProgressHandler.h"
#include "QDXThread.h"
#include "vt10.h"

class UI_PrinterInfo;

inline constexpr UInt32 kPrinterInfoEventClass = FourCC("QDPI");
inline constexpr UInt32 kPrinterInfoEventKind = FourCC("QDTy");
inline constexpr UInt32 kPrinterInfoProgressCommand = FourCC("tApp");
inline constexpr UInt32 kPrinterInfoDoneCommand = FourCC("QDFe");
inline constexpr EventParamName kParamProgressCode = FourCC("kcod");
inline constexpr EventParamName kParamErrorCode = FourCC("kerc");
// Which handler posted a progress event, so that two status handlers on one window keep apart.
inline constexpr EventParamName kParamProgressOwner = FourCC("kown");

// The command attributes of the progress events.
enum : UInt32 { kProgressStartEvent = 100, kProgressEndEvent = 101, kProgressUpdateEvent = 102, kProgressErrorEvent = 103 };

// Progress codes of the status query.
enum : unsigned long { kStatusCodeConnecting = 1, kStatusCodeProcessing = 8, kStatusCodeFinishing = 5 };

class PrinterInfoProgressHandler : public ProgressHandler {
 public:
  // The arrows go into `placeholder` when one is given, else into the
  // window's {'arro', 1}.
  PrinterInfoProgressHandler(WindowRef window, void* userData, ControlRef placeholder = nullptr);
  ~PrinterInfoProgressHandler() override;

  // Worker thread: each posts one event to the window.
  long updateImp(unsigned long code, void* data, int value) override;
  long startImp(unsigned long code, void* data, int value) override;
  long endImp(unsigned long code, void* data, int value) override;
  long errorImp(unsigned long error, unsigned long code, void* data, int value) override;
  long initImp() override;
  // Posts the completion command.
  void done();
  void reset() override;
  // Also ends the query's connection, so that the query stops at its next
  // server call instead of running to its end.
  void user_cancel() override;
  void StopProgress();

  // Worker thread: the connection of the query now running (null when it
  // ends). False when the query was cancelled already: the connection is
  // then not kept and the caller gives up.
  bool SetLiveConnection(VT_HANDLE handle);

  bool InstallMyEventHandler();
  void RemoveMyEventHandler();
  void InitializeChasingArrows(ControlRef placeholder = nullptr);
  UInt32 OwnerTag() const { return mOwnerTag; }
  static OSStatus PrinterInfoProgressEventHandler(EventHandlerCallRef callRef, EventRef event, void* handler);
  OSStatus ProcessProgressEvent(HICommand* command, EventRef event);

  UI_ChasingArrows* GetArrows() const { return mArrows; }

 private:
  void Post(UInt32 attributes, unsigned long code, const unsigned long* error);
  void JoinDisconnect();

  EventHandlerRef mHandlerRef = nullptr;
  EventHandlerUPP mHandlerProc = nullptr;
  UI_ChasingArrows* mArrows = nullptr;
  const UInt32 mOwnerTag;

  std::mutex mConnectionLock;
  VT_HANDLE mLiveConnection = nullptr;
  // Closes a cancelled query's connection; its goodbye to the server need not hold anyone up.
  std::thread mDisconnect;
};

class PrinterInfoThread : public QDXThread {
 public:
  PrinterInfoThread(UI_PrinterInfo* info, PrinterInfoProgressHandler* handler);
  ~PrinterInfoThread() override;

  void* threadProc(void* info) override;
  void cancelProc() override;
  void threadDone(void* info) override;

  // True once the worker has handed its results over and posted 'QDFe'.
  bool IsFinished() const { return mFinished.load(); }

 private:
  PrinterInfoProgressHandler* mHandler;
  std::atomic<bool> mFinished{false};
};

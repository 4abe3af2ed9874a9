// The colour pane's progress handler: the expert-colour worker reports
// through it, and it turns every report into an event posted to the pane's
// window, where the main thread shows captions and chasing arrows. The last
// colour error the work reported is kept for the loader.
#pragma once

#include <atomic>
#include <cstdint>

#include "HIToolbox.h"
#include "ProgressHandler.h"

// The progress event's class and kind, and the attributes of its HICommand.
inline constexpr UInt32 kHuemasterProgressClass = FourCC("QDCl");
inline constexpr UInt32 kHuemasterProgressKind = FourCC("QDTy");
inline constexpr UInt32 kHuemasterProgressCommand = FourCC("tApp");
inline constexpr UInt32 kHuemasterFetchDone = FourCC("QDFe");
inline constexpr UInt32 kHuemasterProgressCode = FourCC("kcod");
inline constexpr UInt32 kHuemasterProgressError = FourCC("kerc");
enum : UInt32 {
  kHuemasterProgressStart = 100,
  kHuemasterProgressEnd = 101,
  kHuemasterProgressUpdate = 102,
  kHuemasterProgressFailed = 103,
};

class HuemasterProgressHandler : public ProgressHandler {
 public:
  // With a window: installs the progress-event handler on it and makes the
  // chasing arrows over its placeholder {'arro', 0} (none without one).
  HuemasterProgressHandler(WindowRef window, void* userData);
  ~HuemasterProgressHandler() override;

  void reset() override;
  // Posts the completion command 'QDFe' to the window.
  void done();
  void setError(unsigned long error) { mLastError.store(uint32_t(error), std::memory_order_release); }
  unsigned long getError() const { return mLastError.load(std::memory_order_acquire); }
  void StopProgress();

  UI_ChasingArrows* Arrows() const { return mArrows; }

  long updateImp(unsigned long code, void* data, int value) override;
  long startImp(unsigned long code, void* data, int value) override;
  long endImp(unsigned long code, void* data, int value) override;
  long errorImp(unsigned long error, unsigned long code, void* data, int value) override;
  long initImp() override;

  // Main thread: the reaction to one progress event.
  static OSStatus HuemasterProgressEventHandler(EventHandlerCallRef call, EventRef event, void* self);
  void ProcessProgressEvent(EventRef event, UInt32 attributes);

 private:
  void Post(UInt32 attributes, UInt32 code, const UInt32* error);

  EventHandlerUPP mHandlerProc = nullptr;
  EventHandlerRef mHandler = nullptr;
  UI_ChasingArrows* mArrows = nullptr;
  // Written by the worker, read by the main thread after the join.
  std::atomic<uint32_t> mLastError{0};
};

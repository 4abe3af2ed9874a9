// Progress reporting of long server work on a worker thread, and the
// chasing arrows with a caption that the panes show meanwhile.
#pragma once

#include <atomic>
#include <cstdint>

#include "HIToolbox.h"

// Status of every report made after a cancel.
inline constexpr long kProgressCancelled = 1001;

// The work calls the public operations on its worker thread; the subclass
// implements the hooks (by posting events to the pane's window). After
// user_cancel every report but reportError answers 1001 without reaching a
// hook, until reset.
class ProgressHandler {
 public:
  ProgressHandler(WindowRef window, void* userData);
  virtual ~ProgressHandler();
  ProgressHandler(const ProgressHandler&) = delete;
  ProgressHandler& operator=(const ProgressHandler&) = delete;

  virtual void setTimer(unsigned long value);
  // Safe from any thread.
  virtual void user_cancel();
  virtual void abort();
  virtual long initProgress();
  virtual long updateProgress(unsigned long code, void* data, int value);
  virtual long startProgress(unsigned long code, void* data, int value);
  virtual long endProgress(unsigned long code, void* data, int value);
  virtual long reportError(unsigned long error, unsigned long code, void* data, int value);
  // Clears the cancelled and aborted flags. Overrides call this one.
  virtual void reset();

  bool isCancelled() const;
  bool isAborted() const { return mAborted.load(); }
  uint32_t getTimer() const { return mTimer; }
  WindowRef getWindow() const { return mWindow; }
  void* getUserData() const { return mUserData; }

  // The localized caption of a progress code (a new string), or null for a
  // code without one.
  static CFStringRef getProgressString(unsigned long code);
  // The caption key of a code, or null.
  static const char* getProgressKey(unsigned long code);

  // The subclass's hooks, reached only through the operations above.
  virtual long updateImp(unsigned long code, void* data, int value) = 0;
  virtual long startImp(unsigned long code, void* data, int value) = 0;
  virtual long endImp(unsigned long code, void* data, int value) = 0;
  virtual long errorImp(unsigned long error, unsigned long code, void* data, int value) = 0;
  virtual long initImp() = 0;

 protected:
  uint32_t mTimer = 0;
  WindowRef mWindow;

 private:
  // Cancellation as two counters: each cancel bumps the first, a reset makes
  // the second catch up. A cancel that comes in while initProgress resets is
  // thus never lost (see initProgress).
  std::atomic<uint32_t> mCancelRequests{0};
  std::atomic<uint32_t> mCancelsCleared{0};
  std::atomic<bool> mAborted{false};
  void* mUserData;
};

// Chasing arrows, with a caption to their left, in a 16-pixel row.
class UI_ChasingArrows {
 public:
  // Bounds 15 pixels high or less build nothing.
  UI_ChasingArrows(WindowRef window, Rect bounds, bool visible, ControlRef embedIn, bool withCaption,
                   CFStringRef caption);
  virtual ~UI_ChasingArrows();
  UI_ChasingArrows(const UI_ChasingArrows&) = delete;
  UI_ChasingArrows& operator=(const UI_ChasingArrows&) = delete;

  void show();
  void hide();
  // A null caption shows the empty string.
  OSStatus setCaption(CFStringRef caption, bool redraw);

  ControlRef getArrowsControl() const { return mArrows; }
  ControlRef getCaptionControl() const { return mCaptionControl; }

 private:
  void setVisible(bool visible);

  // Kept as the platform keeps them; nothing reads them back yet.
  [[maybe_unused]] CFStringRef mCaption = nullptr;  // not retained
  ControlRef mArrows = nullptr;
  ControlRef mCaptionControl = nullptr;
  [[maybe_unused]] WindowRef mWindow;
};

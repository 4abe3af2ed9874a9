/*
 * Gates progress reports on a cancel state and hands those that pass to the subclass's hooks; it
 * also builds and manages a small row of Carbon controls. A report compares two atomic counters
 * first, so a cancel from another thread takes effect at the next report. The work begins with
 * initProgress, which refuses to start while a cancel stands; reset clears it. The controls are
 * independent of the handler, and their methods tolerate any that were not created.
 */
#include "ProgressHandler.h"

#include "PDEBundle.h"

ProgressHandler::ProgressHandler(WindowRef window, void* userData) : mWindow(window), mUserData(userData) {}

ProgressHandler::~ProgressHandler() = default;

void ProgressHandler::setTimer(unsigned long value) { mTimer = uint32_t(value); }

void ProgressHandler::user_cancel() { mCancelRequests.fetch_add(1); }

// Only isAborted shows this flag: the reports test the cancel counters alone, so hooks are still
// reached after an abort.
void ProgressHandler::abort() { mAborted.store(true); }

// Any difference counts as cancelled: two cancels give 2 against 0, and one reset brings both to
// 2.
bool ProgressHandler::isCancelled() const { return mCancelRequests.load() != mCancelsCleared.load(); }

void ProgressHandler::reset() {
  mCancelsCleared.store(mCancelRequests.load());
  mAborted.store(false);
}

long ProgressHandler::initProgress() {
  uint32_t seen = mCancelRequests.load();
  // A cancel made before the start is honoured, not wiped: with counts 1 and 0 this answers 1001
  // until reset is called.
  if (seen != mCancelsCleared.load()) return kProgressCancelled;
  // If 4 was seen and a cancel makes it 5 before this call, reset stores 5; putting 4 back leaves
  // the two unequal, so the cancel stands.
  reset();
  // The reset clears only the cancels seen above: one that arrived since
  // still stands and stops the work at its next report.
  mCancelsCleared.store(seen);
  return initImp();
}

long ProgressHandler::updateProgress(unsigned long code, void* data, int value) {
  if (isCancelled()) return kProgressCancelled;
  return updateImp(code, data, value);
}

long ProgressHandler::startProgress(unsigned long code, void* data, int value) {
  if (isCancelled()) return kProgressCancelled;
  return startImp(code, data, value);
}

long ProgressHandler::endProgress(unsigned long code, void* data, int value) {
  if (isCancelled()) return kProgressCancelled;
  return endImp(code, data, value);
}

long ProgressHandler::reportError(unsigned long error, unsigned long code, void* data, int value) {
  return errorImp(error, code, data, value);
}

const char* ProgressHandler::getProgressKey(unsigned long code) {
  switch (code) {
    case 1: return "kProgressConnecting";
    case 2: return "kProgressInitializing";
    case 3: return "kProgressGettingFeatures";
    case 4: return "kProgressProcessingData";
    case 6: return "kProgressAborting";
    case 7: return "kProgressCleanUp";
    case 8: return "kProgressProcessingStatus";
    default: return nullptr;
  }
}

CFStringRef ProgressHandler::getProgressString(unsigned long code) {
  const char* key = getProgressKey(code);
  if (!key) return nullptr;
  CFStringRef text = PDEBundle::GetBidiString(key);
  // No bundle: the key itself.
  return text ? text : CFStringCreateWithCString(kCFAllocatorDefault, key, kCFStringEncodingASCII);
}

UI_ChasingArrows::UI_ChasingArrows(WindowRef window, Rect bounds, bool visible, ControlRef embedIn, bool withCaption,
                                   CFStringRef caption)
    : mCaption(caption), mWindow(window) {
  if (int(bounds.bottom) - int(bounds.top) <= 15) return;
  bounds.bottom = SInt16(bounds.top + 16);
  Rect arrowsBounds = bounds;
  OSStatus status = noErr;
  if (withCaption) {
    Rect captionBounds = bounds;
    captionBounds.right = SInt16(bounds.right - 16);
    // The arrows take the rightmost 16 pixels: a row from 10 to 210 gives the caption 10 to 194
    // and the arrows 194 to 210.
    arrowsBounds.left = SInt16(bounds.right - 16);
    status = CreateStaticTextControl(window, &captionBounds, caption ? caption : CFSTR(""), nullptr,
                                     &mCaptionControl);
    // Without its caption the row is abandoned, so no arrows are made either.
    if (status != noErr) {
      mCaptionControl = nullptr;
      return;
    }
    ControlFontStyleRec style{};
    // The current style is read first so that writing it back changes only the size; the mask bit
    // makes the size count.
    if (GetControlData(mCaptionControl, kControlNoPart, kControlFontStyleTag, sizeof style, &style, nullptr) ==
        noErr) {
      style.size = 10;
      style.flags |= kControlUseSizeMask;
      SetControlData(mCaptionControl, kControlNoPart, kControlFontStyleTag, sizeof style, &style);
    }
  }
  status = CreateChasingArrowsControl(window, &arrowsBounds, &mArrows);
  if (status != noErr) mArrows = nullptr;
  if (embedIn) {
    if (mArrows) status = EmbedControl(mArrows, embedIn);
    if (mCaptionControl) status = EmbedControl(mCaptionControl, embedIn);
  }
  if (status == noErr) setVisible(visible);
}

UI_ChasingArrows::~UI_ChasingArrows() {
  hide();
  // Disposing of a window disposes of its controls too, so a handle may be stale by now.
  if (mArrows && IsValidControlHandle(mArrows)) DisposeControl(mArrows);
  if (mCaptionControl && IsValidControlHandle(mCaptionControl)) DisposeControl(mCaptionControl);
}

void UI_ChasingArrows::setVisible(bool visible) {
  if (mArrows && IsValidControlHandle(mArrows)) SetControlVisibility(mArrows, visible, true);
  if (mCaptionControl && IsValidControlHandle(mCaptionControl)) SetControlVisibility(mCaptionControl, visible, true);
}

void UI_ChasingArrows::show() { setVisible(true); }

void UI_ChasingArrows::hide() { setVisible(false); }

OSStatus UI_ChasingArrows::setCaption(CFStringRef caption, bool redraw) {
  if (!mCaptionControl) return paramErr;
  CFStringRef text = caption ? caption : CFSTR("");
  // The control data is the string reference itself, hence the address and size of the variable.
  OSStatus status = SetControlData(mCaptionControl, kControlNoPart, kControlStaticTextCFStringTag, sizeof text, &text);
  if (redraw) Draw1Control(mCaptionControl);
  return status;
}

/*
 * Wraps a POSIX mutex and runs a worker thread behind a start gate. The thread is created in the
 * constructor and waits in threadInit(); run() lets it go on to threadProc() and then
 * threadDone(), while join() on an unopened gate makes it leave without calling either. mGateOpen
 * and mAbandoned are shared with the worker under mGateLock.
 */
#include "QDXThread.h"

#include <cerrno>

#include "PlatformFaults.h"

QDXMutex::QDXMutex() { pthread_mutex_init(&mMutex, nullptr); }

QDXMutex::~QDXMutex() { pthread_mutex_destroy(&mMutex); }

int QDXMutex::lock() {
  int status = pthread_mutex_lock(&mMutex);
  if (status == 0) mLocked = true;
  return status;
}

int QDXMutex::trylock() {
  int status = pthread_mutex_trylock(&mMutex);
  if (status == 0) mLocked = true;
  return status;
}

int QDXMutex::unlock() {
  int status = pthread_mutex_unlock(&mMutex);
  if (status == 0) mLocked = false;
  return status;
}

bool QDXMutex::islocked() { return mLocked; }

QDXThread::QDXThread(void* arg, bool runAtOnce) : mArg(arg) {
  if (PlatformFaults::ShouldFail("pthread_create")) {
    mCreateStatus = EAGAIN;
  } else {
    mCreateStatus = pthread_create(&mThread, nullptr, &QDXThread::start, this);
  }
  mHasThread = (mCreateStatus == 0);
  if (runAtOnce) openGate();
}

QDXThread::~QDXThread() {
  // The subclass has cancelled and joined; a worker still waiting at a gate
  // that was never opened must not outlive the object.
  QDXThread::join(nullptr);
}

void QDXThread::abandonIfNotRunning() {
  {
    std::lock_guard<std::mutex> guard(mGateLock);
    // An already open gate is left alone, so a started worker runs to its end.
    if (!mGateOpen) {
      mAbandoned = true;
      mGateOpen = true;
    }
  }
  mGateSignal.notify_all();
}

void QDXThread::openGate() {
  {
    std::lock_guard<std::mutex> guard(mGateLock);
    mGateOpen = true;
  }
  mGateSignal.notify_all();
}

int QDXThread::run() {
  openGate();
  // -1 means the thread was created but has been joined already.
  return mHasThread ? 0 : (mCreateStatus != 0 ? mCreateStatus : -1);
}

void QDXThread::cancel() { teardown(true); }

void QDXThread::teardown(bool cancelFirst) {
  if (!mHasThread) return;
  if (cancelFirst) cancelProc();
  join(nullptr);
}

void QDXThread::join(void*) {
  if (!mHasThread) return;
  // A worker whose gate was never opened would wait forever: release it
  // without running any hook.
  abandonIfNotRunning();
  pthread_join(mThread, nullptr);
  // Makes later joins return at once, so cancel() followed by the destructor joins a single time.
  mHasThread = false;
}

void* QDXThread::start(void* self) {
  static_cast<QDXThread*>(self)->threadInit();
  return nullptr;
}

void QDXThread::threadInit() {
  {
    std::unique_lock<std::mutex> guard(mGateLock);
    // The predicate covers spurious wake-ups and a gate opened before the worker got here.
    mGateSignal.wait(guard, [this] { return mGateOpen; });
    if (mAbandoned) return;
  }
  threadProc(mArg);
  threadDone(mArg);
}

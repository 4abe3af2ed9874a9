// Worker threads of the plug-ins and the small mutex object.
#pragma once

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

class QDXMutex {
 public:
  QDXMutex();
  virtual ~QDXMutex();
  QDXMutex(const QDXMutex&) = delete;
  QDXMutex& operator=(const QDXMutex&) = delete;

  // POSIX status (0 success); the locked flag follows successful calls only.
  virtual int lock();
  virtual int trylock();
  virtual int unlock();
  virtual bool islocked();

 private:
  pthread_mutex_t mMutex;
  // Read by islocked() on any thread while the holder unlocks.
  std::atomic<bool> mLocked{false};
};

// A worker thread that exists from construction on but runs none of the
// subclass's hooks until run() opens its one-shot start gate, so that the
// subclass is fully built first. Subclass destructors call cancel() first.
class QDXThread {
 public:
  QDXThread(void* arg, bool runAtOnce);

  // Opens the start gate. 0 on success; when the thread could not be created
  // the gate still opens, but the failure is reported so the owner can go on
  // without a worker instead of waiting for its completion.
  virtual int run();
  virtual void* threadProc(void* arg) = 0;
  virtual void cancelProc() = 0;
  virtual void cancel();
  virtual void threadDone(void* arg) = 0;
  virtual void join(void*);
  virtual void teardown(bool cancelFirst);
  virtual ~QDXThread();

  QDXThread(const QDXThread&) = delete;
  QDXThread& operator=(const QDXThread&) = delete;

  bool hasThread() const { return mHasThread; }
  // The status of the thread's creation (0 when the thread exists).
  int createStatus() const { return mCreateStatus; }

 protected:
  void* mArg;

 private:
  static void* start(void* self);
  void threadInit();
  void openGate();
  void abandonIfNotRunning();

  pthread_t mThread{};
  std::mutex mGateLock;
  std::condition_variable mGateSignal;
  bool mGateOpen = false;
  bool mAbandoned = false;  // joined before run(): the hooks never run
  bool mHasThread = false;
  int mCreateStatus = 0;
};

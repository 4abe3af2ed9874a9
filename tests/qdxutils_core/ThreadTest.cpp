#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "PlatformFaults.h"
#include "QDXThread.h"

namespace {

using Events = std::vector<std::string>;

// The hooks' record; it can outlive the thread object that writes it.
struct HookLog {
  std::mutex lock;
  Events events;
};

// Records the order in which the hooks run; threadProc spins until cancelled
// when asked to, like a worker inside a long server exchange.
class RecordingThread : public QDXThread {
 public:
  explicit RecordingThread(bool waitForCancel = false, std::shared_ptr<HookLog> log = std::make_shared<HookLog>())
      : QDXThread(this, false), mWaitForCancel(waitForCancel), mLog(std::move(log)) {}
  ~RecordingThread() override { cancel(); }

  void* threadProc(void* arg) override {
    record(arg == this ? "proc" : "proc(bad arg)");
    mInProc = true;
    while (mWaitForCancel && !mCancelled) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return nullptr;
  }
  void cancelProc() override {
    record("cancel");
    mCancelled = true;
  }
  void threadDone(void*) override {
    // Slow to finish, so that a destructor that does not wait is caught.
    if (mWaitForCancel) std::this_thread::sleep_for(std::chrono::milliseconds(30));
    record("done");
  }

  Events events() {
    std::lock_guard<std::mutex> guard(mLog->lock);
    return mLog->events;
  }
  std::atomic<bool> mInProc{false};

 private:
  void record(const char* what) {
    std::lock_guard<std::mutex> guard(mLog->lock);
    mLog->events.push_back(what);
  }
  bool mWaitForCancel;
  std::atomic<bool> mCancelled{false};
  std::shared_ptr<HookLog> mLog;
};

}  // namespace

TEST(QDXThread, NoHookRunsBeforeRunThenProcAndDoneOnceInOrder) {
  RecordingThread thread;
  EXPECT_TRUE(thread.hasThread());
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(thread.events().empty());
  EXPECT_EQ(thread.run(), 0);
  thread.join(nullptr);
  EXPECT_EQ(thread.events(), (Events{"proc", "done"}));
  EXPECT_FALSE(thread.hasThread());
}

TEST(QDXThread, CancelAfterEndStillCallsHookAndSecondCancelDoesNothing) {
  RecordingThread thread;
  thread.run();
  thread.join(nullptr);
  thread.cancel();  // already joined: nothing
  EXPECT_EQ(thread.events(), (Events{"proc", "done"}));

  RecordingThread other;
  other.run();
  while (other.events().size() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  other.cancel();  // worker ended but not joined: hook, then join
  other.cancel();
  other.join(nullptr);
  EXPECT_EQ(other.events(), (Events{"proc", "done", "cancel"}));
}

TEST(QDXThread, DestroyingWhileInsideProcCancelsAndWaitsForDone) {
  auto log = std::make_shared<HookLog>();
  auto* thread = new RecordingThread(/*waitForCancel=*/true, log);
  thread->run();
  while (!thread->mInProc) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The destructor alone: it signals the work, then waits for both hooks.
  delete thread;
  std::lock_guard<std::mutex> guard(log->lock);
  EXPECT_EQ(log->events, (Events{"proc", "cancel", "done"}));
}

TEST(QDXThread, CancelWithoutRunNeverHangsAndRunsNoWork) {
  RecordingThread thread;
  thread.cancel();
  EXPECT_EQ(thread.events(), (Events{"cancel"}));
}

TEST(QDXThread, FailedCreationIsReportedByRunAndNothingWaits) {
  PlatformFaults::Scoped fail("pthread_create");
  RecordingThread thread;
  EXPECT_FALSE(thread.hasThread());
  EXPECT_NE(thread.run(), 0);
  thread.cancel();
  thread.join(nullptr);
  EXPECT_TRUE(thread.events().empty());
}

TEST(QDXMutex, LockedFlagFollowsSuccessfulCalls) {
  QDXMutex mutex;
  EXPECT_FALSE(mutex.islocked());
  EXPECT_EQ(mutex.lock(), 0);
  EXPECT_TRUE(mutex.islocked());
  int other = -1;
  std::thread([&] { other = mutex.trylock(); }).join();
  EXPECT_NE(other, 0);
  EXPECT_EQ(mutex.unlock(), 0);
  EXPECT_FALSE(mutex.islocked());
}

// The flag is read by other threads while the holder locks and unlocks; a
// thread sanitizer build reports a plain flag here.
TEST(QDXMutex, LockedFlagCanBeReadWhileAnotherThreadLocksAndUnlocks) {
  QDXMutex mutex;
  std::atomic<bool> stop{false};
  std::thread holder([&] {
    for (int i = 0; i < 2000; ++i) {
      ASSERT_EQ(mutex.lock(), 0);
      ASSERT_EQ(mutex.unlock(), 0);
    }
    stop = true;
  });
  while (!stop) (void)mutex.islocked();
  holder.join();
  EXPECT_FALSE(mutex.islocked());
}

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "PlatformFaults.h"
#include "QDXThread.h"

namespace {

// Records the order in which the hooks run; threadProc spins until cancelled
// when asked to, like a worker inside a long server exchange.
class RecordingThread : public QDXThread {
 public:
  explicit RecordingThread(bool waitForCancel = false)
      : QDXThread(this, false), mWaitForCancel(waitForCancel) {}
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
  void threadDone(void*) override { record("done"); }

  std::vector<std::string> events() {
    std::lock_guard<std::mutex> guard(mLock);
    return mEvents;
  }
  std::atomic<bool> mInProc{false};

 private:
  void record(const char* what) {
    std::lock_guard<std::mutex> guard(mLock);
    mEvents.push_back(what);
  }
  bool mWaitForCancel;
  std::atomic<bool> mCancelled{false};
  std::mutex mLock;
  std::vector<std::string> mEvents;
};

using Events = std::vector<std::string>;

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
  auto* thread = new RecordingThread(/*waitForCancel=*/true);
  thread->run();
  while (!thread->mInProc) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // What the destructor does first: the hook, then the join that waits for
  // both worker hooks to return.
  thread->cancel();
  EXPECT_EQ(thread->events(), (Events{"proc", "cancel", "done"}));
  delete thread;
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

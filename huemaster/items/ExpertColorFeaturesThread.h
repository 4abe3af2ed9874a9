// The worker that rebuilds the expert colour list off the main thread.
#pragma once

#include <atomic>

#include "QDXThread.h"

class ExpertColorFeatures;
class HuemasterProgressHandler;

class ExpertColorFeaturesThread : public QDXThread {
 public:
  // The gate stays closed until run(); the running mark is set from here on.
  ExpertColorFeaturesThread(ExpertColorFeatures* loader, HuemasterProgressHandler* handler);
  ~ExpertColorFeaturesThread() override;

  void* threadProc(void* loader) override;
  // Only clears the running mark: the work goes on to its end, and the join
  // that follows waits for it, so the list it builds is kept.
  void cancelProc() override;
  // Hands the error to the loader, posts the completion command, and clears
  // the running mark last, after everything the work wrote.
  void threadDone(void* loader) override;

  bool isExpertThreadRunning() const { return mRunning.load(std::memory_order_acquire); }
  HuemasterProgressHandler* getProgressHandler() const { return mHandler; }

  // The end of a build that ran on the calling thread because no worker
  // thread could be made: the same hand-over as threadDone.
  static void FinishBuild(ExpertColorFeatures* loader, HuemasterProgressHandler* handler);

 private:
  std::atomic<bool> mRunning{true};
  HuemasterProgressHandler* mHandler;
};

/*
 * Runs one list rebuild on a worker thread, then hands a failure to the loader before signalling
 * completion. Without a handler the build still runs, but nothing is reported.
 */
#include "ExpertColorFeaturesThread.h"

#include "ExpertColorFeatures.h"
#include "HuemasterProgressHandler.h"

ExpertColorFeaturesThread::ExpertColorFeaturesThread(ExpertColorFeatures* loader, HuemasterProgressHandler* handler)
    : QDXThread(loader, false), mHandler(handler) {}

ExpertColorFeaturesThread::~ExpertColorFeaturesThread() {
  // Must run here, while the cancelProc override still exists and before mHandler is cleared,
  // since threadDone uses it.
  cancel();
  mHandler = nullptr;
}

void* ExpertColorFeaturesThread::threadProc(void* loader) {
  if (mHandler) mHandler->setError(0);
  static_cast<ExpertColorFeatures*>(loader)->refreshFeatures(mHandler);
  return nullptr;
}

void ExpertColorFeaturesThread::FinishBuild(ExpertColorFeatures* loader, HuemasterProgressHandler* handler) {
  if (!handler) return;
  // Zero is not copied, so this step leaves an error the loader already holds.
  if (unsigned long error = handler->getError()) loader->setHuemasterErr(error);
  handler->done();
}

void ExpertColorFeaturesThread::threadDone(void* loader) {
  FinishBuild(static_cast<ExpertColorFeatures*>(loader), mHandler);
  mRunning.store(false, std::memory_order_release);
}

void ExpertColorFeaturesThread::cancelProc() { mRunning.store(false, std::memory_order_release); }

// Run loops and their sources, the event loop of the main thread, and
// application-modal loops.
#include <algorithm>
#include <thread>
#include <unordered_map>

#include "CFRunLoop.h"
#include "CFRuntime.h"
#include "CFString.h"
#include "PlatformFaults.h"
#include "UIInternal.h"

namespace qdxui {
// Keeps one run loop per thread, created on first request, and drives signalled sources, queued
// events and scripted actions from whichever loop is running. Signalling a source only sets a
// flag; the loop holding it collects flagged sources under its lock and calls them after letting
// the lock go. On the main thread a pass also delivers events and runs a scripted action, and the
// application and modal loops repeat that mix with their own ending conditions. Stopping works by
// flag too, so a loop ends once control comes back to it from a callback.
void NoteActivity();
}

namespace {

CFTypeID RunLoopType() {
  static CFTypeID id = CFRuntimeRegisterClass("CFRunLoop");
  return id;
}
CFTypeID SourceType() {
  static CFTypeID id = CFRuntimeRegisterClass("CFRunLoopSource");
  return id;
}

// The thread that loaded the library is the main thread.
const std::thread::id gMainThread = std::this_thread::get_id();

}  // namespace

struct __CFRunLoopSource : __CFRuntimeBase {
  CFTypeID TypeID() const override { return SourceType(); }
  // Balances the retain made in CFRunLoopSourceCreate and, like it, is skipped when info is null.
  ~__CFRunLoopSource() override {
    if (context.release && context.info) context.release(context.info);
  }
  CFRunLoopSourceContext context{};
  CFIndex order = 0;
  // Atomic because a source may be signalled from another thread without taking the lock of the
  // loop that holds it.
  std::atomic<bool> signalled{false};
  std::atomic<bool> valid{true};
};

struct __CFRunLoop : __CFRuntimeBase {
  CFTypeID TypeID() const override { return RunLoopType(); }
  std::thread::id thread;
  std::mutex lock;
  std::vector<CFRunLoopSourceRef> sources;  // retained
  std::atomic<bool> stopped{false};
  std::atomic<int> wakeUps{0};
};

namespace {

std::mutex gLoopsLock;
// Allocated once and not destroyed, so the map stays usable while other static objects are torn
// down at exit. Callers hold gLoopsLock.
std::unordered_map<std::thread::id, CFRunLoopRef>& Loops() {
  static auto* m = new std::unordered_map<std::thread::id, CFRunLoopRef>();
  return *m;
}

CFRunLoopRef LoopFor(std::thread::id t) {
  std::lock_guard<std::mutex> g(gLoopsLock);
  // Indexing inserts a null entry for a new thread, which is filled below while the lock is still
  // held, so two callers cannot create two loops for one thread.
  CFRunLoopRef& rl = Loops()[t];
  if (!rl) {
    rl = new __CFRunLoop();
    rl->immortal = true;  // a thread's run loop lives as long as the process
    rl->thread = t;
  }
  return rl;
}

}  // namespace

const CFStringRef kCFRunLoopDefaultMode = __CFStringMakeConstantString("kCFRunLoopDefaultMode");
const CFStringRef kCFRunLoopCommonModes = __CFStringMakeConstantString("kCFRunLoopCommonModes");

CFTypeID CFRunLoopGetTypeID() { return RunLoopType(); }
CFTypeID CFRunLoopSourceGetTypeID() { return SourceType(); }
CFRunLoopRef CFRunLoopGetCurrent() { return LoopFor(std::this_thread::get_id()); }
CFRunLoopRef CFRunLoopGetMain() { return LoopFor(gMainThread); }

CFRunLoopSourceRef CFRunLoopSourceCreate(CFAllocatorRef, CFIndex order, CFRunLoopSourceContext* context) {
  if (!context || PlatformFaults::ShouldFail("CFRunLoopSourceCreate")) return nullptr;
  auto* s = new __CFRunLoopSource();
  s->context = *context;
  s->order = order;
  if (s->context.retain && s->context.info) s->context.retain(s->context.info);
  return s;
}

static bool IsSource(CFRunLoopSourceRef s) { return s && CFGetTypeID(s) == SourceType(); }
static bool IsLoop(CFRunLoopRef rl) { return rl && CFGetTypeID(rl) == RunLoopType(); }

void CFRunLoopSourceSignal(CFRunLoopSourceRef source) {
  if (IsSource(source) && source->valid) source->signalled = true;
}
// Clears valid before removing the source, so a batch already collected by RunSourcesOf skips it.
// The loops are copied out first so that gLoopsLock is not held while removal takes each loop's
// own lock and possibly runs the source's release callback.
void CFRunLoopSourceInvalidate(CFRunLoopSourceRef source) {
  if (!IsSource(source)) return;
  source->valid = false;
  std::vector<CFRunLoopRef> loops;
  {
    std::lock_guard<std::mutex> g(gLoopsLock);
    for (auto& [t, rl] : Loops()) loops.push_back(rl);
  }
  for (CFRunLoopRef rl : loops) CFRunLoopRemoveSource(rl, source, kCFRunLoopCommonModes);
}
Boolean CFRunLoopSourceIsValid(CFRunLoopSourceRef source) { return IsSource(source) && source->valid; }
CFIndex CFRunLoopSourceGetOrder(CFRunLoopSourceRef source) { return IsSource(source) ? source->order : 0; }

void CFRunLoopAddSource(CFRunLoopRef rl, CFRunLoopSourceRef source, CFStringRef mode) {
  if (!IsLoop(rl) || !IsSource(source) || !source->valid) return;
  std::lock_guard<std::mutex> g(rl->lock);
  // A source is listed at most once per loop, so adding it again takes no second reference.
  if (std::find(rl->sources.begin(), rl->sources.end(), source) != rl->sources.end()) return;
  CFRetain(source);
  rl->sources.push_back(source);
  // Lower orders run first and equal orders keep the order of adding: with 0 and 5 listed, a new 0
  // lands between them.
  std::stable_sort(rl->sources.begin(), rl->sources.end(),
                   [](CFRunLoopSourceRef a, CFRunLoopSourceRef b) { return a->order < b->order; });
}

void CFRunLoopRemoveSource(CFRunLoopRef rl, CFRunLoopSourceRef source, CFStringRef mode) {
  if (!IsLoop(rl)) return;
  bool found = false;
  {
    std::lock_guard<std::mutex> g(rl->lock);
    auto it = std::find(rl->sources.begin(), rl->sources.end(), source);
    if (it != rl->sources.end()) {
      rl->sources.erase(it);
      found = true;
    }
  }
  // Dropping the last reference runs the context's release callback, which may call back into this
  // loop. The mutex is not recursive, so it must be free by now.
  if (found) CFRelease(source);
}

Boolean CFRunLoopContainsSource(CFRunLoopRef rl, CFRunLoopSourceRef source, CFStringRef mode) {
  if (!IsLoop(rl)) return false;
  std::lock_guard<std::mutex> g(rl->lock);
  return std::find(rl->sources.begin(), rl->sources.end(), source) != rl->sources.end();
}

void CFRunLoopWakeUp(CFRunLoopRef rl) {
  if (!IsLoop(rl)) return;
  rl->wakeUps++;
  // Loops of other threads sleep a millisecond at a time, so only the main thread has a longer
  // wait to cut short.
  if (rl->thread == gMainThread) qdxui::NoteActivity();
}

void CFRunLoopStop(CFRunLoopRef rl) {
  if (!IsLoop(rl)) return;
  rl->stopped = true;
  CFRunLoopWakeUp(rl);
}

namespace qdxui {

// Returns how many sources were signalled. Callbacks run outside the lock so that they may add or
// remove sources, and the extra reference keeps a source alive if one of them removes it.
static int RunSourcesOf(CFRunLoopRef rl) {
  std::vector<CFRunLoopSourceRef> due;
  {
    std::lock_guard<std::mutex> g(rl->lock);
    // The flag is cleared before the callback runs, so a signal raised during the callback is kept
    // for the next pass.
    for (CFRunLoopSourceRef s : rl->sources)
      if (s->signalled.exchange(false)) {
        CFRetain(s);
        due.push_back(s);
      }
  }
  for (CFRunLoopSourceRef s : due) {
    // An earlier callback in the batch may have invalidated this source; it is then skipped but
    // still counted.
    if (s->valid && s->context.perform) s->context.perform(s->context.info);
    CFRelease(s);
  }
  return int(due.size());
}

int RunSignalledSources() { return RunSourcesOf(CFRunLoopGetCurrent()); }

}  // namespace qdxui

SInt32 CFRunLoopRunInMode(CFStringRef mode, CFTimeInterval seconds, Boolean returnAfterSourceHandled) {
  CFRunLoopRef rl = CFRunLoopGetCurrent();
  bool main = rl->thread == gMainThread;
  // The sum is kept in floating point: the 1e10 seconds passed by CFRunLoopRun are 1e19
  // nanoseconds, more than a signed 64-bit count can hold. A zero or negative time still gives one
  // full pass.
  auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(std::max(0.0, seconds));
  rl->stopped = false;
  for (;;) {
    int handled = qdxui::RunSourcesOf(rl);
    if (main) {
      while (qdxui::DeliverOneEvent()) ++handled;
      if (qdxui::RunOneAction()) ++handled;
    }
    // Stop is tested first, so it wins over a handled source or an expired time in the same pass.
    if (rl->stopped.exchange(false)) return kCFRunLoopRunStopped;
    if (handled && returnAfterSourceHandled) return kCFRunLoopRunHandledSource;
    auto now = std::chrono::steady_clock::now();
    if (now >= until) return kCFRunLoopRunTimedOut;
    // Signalling a source does not wake its loop, so idle waits are kept short, at most 10 ms on
    // the main thread, and the flags are then looked at again.
    if (!handled) {
      if (main)
        qdxui::WaitForActivity(std::min(0.01, std::chrono::duration<double>(until - now).count()));
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
}

// A timeout just starts another run; only a stop ends this loop.
void CFRunLoopRun() {
  while (CFRunLoopRunInMode(kCFRunLoopDefaultMode, 1e10, false) != kCFRunLoopRunStopped) {
  }
}

// Event loops are the threads' run loops.
EventLoopRef GetMainEventLoop() { return reinterpret_cast<EventLoopRef>(CFRunLoopGetMain()); }
EventLoopRef GetCurrentEventLoop() { return reinterpret_cast<EventLoopRef>(CFRunLoopGetCurrent()); }
void* GetCFRunLoopFromEventLoop(EventLoopRef loop) { return loop; }
OSStatus QuitEventLoop(EventLoopRef loop) {
  if (!loop) return paramErr;
  CFRunLoopStop(reinterpret_cast<CFRunLoopRef>(loop));
  return noErr;
}

namespace {
bool gQuitApp = false;
}

void RunApplicationEventLoop() {
  // A quit requested before the loop starts is discarded.
  gQuitApp = false;
  while (!gQuitApp) {
    bool did = false;
    while (!gQuitApp && qdxui::DeliverOneEvent()) did = true;
    if (qdxui::RunSignalledSources()) did = true;
    if (!gQuitApp && qdxui::RunOneAction()) did = true;
    // Returns once a whole pass did nothing and no event is queued, rather than waiting for more
    // input.
    if (!did && qdxui::QueueEmpty()) break;
  }
  gQuitApp = false;
}
void QuitApplicationEventLoop() { gQuitApp = true; }

// Application-modal loops.
namespace qdxui {
int& ModalDepthRef() {
  static int depth = 0;
  return depth;
}
std::vector<WindowRef>& ModalStack() {
  static auto* s = new std::vector<WindowRef>();
  return *s;
}
}  // namespace qdxui

OSStatus RunAppModalLoopForWindow(WindowRef window) {
  using namespace qdxui;
  if (!WindowAlive(window)) return errInvalidWindowRef;
  window->quitModal = false;
  ModalStack().push_back(window);
  ModalDepthRef()++;
  OSStatus result = noErr;
  // Handlers may dispose of the window, so it is tested for life before its flag is read. A window
  // that dies ends the loop with noErr.
  auto quit = [&] { return !WindowAlive(window) || window->quitModal; };
  for (;;) {
    while (!quit() && DeliverOneEvent()) {
    }
    RunSignalledSources();
    if (quit()) break;
    // After one action control goes back to the top, so events it posted are delivered before the
    // next action runs.
    if (RunOneAction()) {
      if (quit()) break;
      continue;
    }
    // Nothing scripted is left: wait a little for posts from other threads,
    // then give up rather than hang.
    if (!WaitForActivity(ModalIdleWait())) {
      result = eventLoopTimedOutErr;
      break;
    }
  }
  ModalDepthRef()--;
  auto& st = ModalStack();
  auto it = std::find(st.rbegin(), st.rend(), window);
  // Removes the innermost entry, since nested loops may have pushed the same window twice. A
  // reverse iterator's base lies one element further on, hence the next: for A, B, A and window A,
  // index 2 is erased and the outer A stays.
  if (it != st.rend()) st.erase(std::next(it).base());
  // Cleared so that an outer modal loop on the same window does not end as well.
  if (WindowAlive(window)) window->quitModal = false;
  return result;
}

OSStatus QuitAppModalLoopForWindow(WindowRef window) {
  using namespace qdxui;
  if (!WindowAlive(window)) return errInvalidWindowRef;
  auto& st = ModalStack();
  if (std::find(st.begin(), st.end(), window) == st.end()) return errWindowNotFound;
  // Only marks the window; its modal loop returns after the running handler has done so.
  window->quitModal = true;
  return noErr;
}

OSStatus BeginAppModalStateForWindow(WindowRef window) {
  return qdxui::WindowAlive(window) ? noErr : errInvalidWindowRef;
}
OSStatus EndAppModalStateForWindow(WindowRef window) {
  return qdxui::WindowAlive(window) ? noErr : errInvalidWindowRef;
}

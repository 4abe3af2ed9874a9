/*
 * Builds a Carbon event, aims it at a window, posts it and wakes the main run loop to handle it.
 * gEventHack's constructor adds a do-nothing source to the loading thread's run loop; send() posts
 * first and then calls wakeHack(), which signals that source. PostCommandToWindow wraps the whole
 * path for a plain command.
 */
#include "CustomCarbonEvent.h"

namespace {
// Process-wide state of the wake-up source; set once, before any worker exists.
bool sHackSetUp = false;
CFRunLoopRef sHackRunLoop = nullptr;
CFRunLoopSourceRef sHackSource = nullptr;  // kept by the run loop
}  // namespace

void TkMacOSXRunLoopSourcePeform(void*) {}

EventHack gEventHack;

EventHack::EventHack() { testHack(); }

long EventHack::testHack() {
  if (sHackSetUp) return -1;
  // Set before the attempt, so a failed set-up is not tried again: the first call returns -5 and
  // later ones -1.
  sHackSetUp = true;
  sHackRunLoop = CFRunLoopGetCurrent();
  CFRunLoopSourceContext context{};
  context.version = 0;
  context.perform = TkMacOSXRunLoopSourcePeform;
  CFRunLoopSourceRef source = CFRunLoopSourceCreate(kCFAllocatorDefault, 0, &context);
  if (!source) return -5;
  CFRunLoopAddSource(sHackRunLoop, source, kCFRunLoopCommonModes);
  sHackSource = source;
  CFRelease(source);  // the run loop keeps it
  return 0;
}

void EventHack::wakeHack() {
  if (!sHackSource) return;
  // Signalling only marks the source as ready; the wake-up call below is what ends the loop's
  // sleep.
  CFRunLoopSourceSignal(sHackSource);
  CFRunLoopRef mainLoop = static_cast<CFRunLoopRef>(GetCFRunLoopFromEventLoop(GetMainEventLoop()));
  if (mainLoop) CFRunLoopWakeUp(mainLoop);
}

CustomCarbonEvent::CustomCarbonEvent(HICommand command, WindowRef window, UInt32 eventClass, UInt32 eventKind)
    : mWindow(window) {
  if (!window) return;
  if (CreateEvent(kCFAllocatorDefault, eventClass, eventKind, GetCurrentEventTime(), kEventAttributeUserEvent,
                  &mEvent) != noErr) {
    mEvent = nullptr;
    return;
  }
  // If this fails the event stays invalid, but mEvent is kept for the destructor to release.
  mValid = SetEventParameter(mEvent, kEventParamDirectObject, typeHICommand, sizeof(HICommand), &command) == noErr;
}

CustomCarbonEvent::~CustomCarbonEvent() {
  if (mEvent) ReleaseEvent(mEvent);
}

OSStatus CustomCarbonEvent::addParameter(UInt32 name, void* data, UInt32 size, UInt32 type) {
  if (!mValid) return paramErr;
  return SetEventParameter(mEvent, name, type, size, data);
}

OSStatus CustomCarbonEvent::setEventTarget(EventTargetRef target) {
  if (!mValid || !target) return paramErr;
  return SetEventParameter(mEvent, kEventParamPostTarget, typeEventTargetRef, sizeof target, &target);
}

void CustomCarbonEvent::send(EventQueueRef queue, short priority) {
  if (!mValid) return;
  // A window that is gone has no target; the event would otherwise reach the
  // application's handlers, so it is not posted at all.
  if (setEventTarget(GetWindowEventTarget(mWindow)) != noErr) return;
  // The queue takes its own reference, so this object may be destroyed right after posting.
  PostEventToQueue(queue ? queue : GetMainEventQueue(), mEvent, EventPriority(priority));
  gEventHack.wakeHack();
}

void PostCommandToWindow(WindowRef window, UInt32 commandID) {
  HICommand command{};
  command.attributes = 0;
  command.commandID = commandID;
  command.menu.menuRef = nullptr;
  command.menu.menuItemIndex = 0;
  CustomCarbonEvent event(command, window, kEventClassCommand, kEventCommandProcess);
  event.send(nullptr, kEventPriorityHigh);
}

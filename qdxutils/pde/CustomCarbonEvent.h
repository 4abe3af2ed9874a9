// Carbon events posted from any thread to a window on the main event queue,
// and the run-loop source that wakes the main run loop after each post.
#pragma once

#include "CFRunLoop.h"
#include "CarbonEvents.h"
#include "MacTypes.h"

// Perform callback of the wake-up source: signalling the source is all that
// is wanted (it wakes the run loop), so it does nothing.
void TkMacOSXRunLoopSourcePeform(void* info);

// A run-loop source on the main run loop. A posted event alone may not wake
// a main run loop that sleeps in a mode that does not watch the queue, so
// every send also signals this source and wakes that loop.
class EventHack {
 public:
  EventHack();
  // -1 when the set-up was done already; -5 when the source cannot be made; 0.
  long testHack();
  void wakeHack();
};

// Set up when the plug-in's code is loaded, on the loading (main) thread.
extern EventHack gEventHack;

// One event, built, sent and destroyed in one scope on the posting thread.
class CustomCarbonEvent {
 public:
  CustomCarbonEvent(HICommand command, WindowRef window, UInt32 eventClass, UInt32 eventKind);
  virtual ~CustomCarbonEvent();
  CustomCarbonEvent(const CustomCarbonEvent&) = delete;
  CustomCarbonEvent& operator=(const CustomCarbonEvent&) = delete;

  // -50 on an invalid event.
  OSStatus addParameter(UInt32 name, void* data, UInt32 size, UInt32 type);
  // -50 on an invalid event or a null target.
  OSStatus setEventTarget(EventTargetRef target);
  // Aims the event at the window, posts it (to the main queue without a
  // queue) and wakes the main run loop; nothing on an invalid event.
  void send(EventQueueRef queue, short priority);

  bool isValid() const { return mValid; }
  EventRef getEvent() const { return mEvent; }

 private:
  WindowRef mWindow = nullptr;
  bool mValid = false;
  EventRef mEvent = nullptr;
};

// Posts a command-process event with the command ID (attributes 0, no menu)
// to the window, on the main queue at high priority.
void PostCommandToWindow(WindowRef window, UInt32 commandID);

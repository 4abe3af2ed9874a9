// Carbon events: event objects with typed parameters, event targets with
// their handlers, the main event queue and the event loop.
//
// Events sent to a control go up its embedders to the window and then to the
// application; on each target the newest handler comes first; dispatch ends
// at the first handler that answers other than eventNotHandledErr.
// The main event queue is thread-safe: any thread may post to it; the main
// thread delivers. A posted event whose target has been disposed is dropped.
#pragma once

#include "CFBase.h"
#include "CFString.h"
#include "MacTypes.h"

typedef struct OpaqueEventRef* EventRef;
typedef struct OpaqueEventQueueRef* EventQueueRef;
typedef struct OpaqueEventTargetRef* EventTargetRef;
typedef struct OpaqueEventHandlerRef* EventHandlerRef;
typedef struct OpaqueEventHandlerCallRef* EventHandlerCallRef;
typedef struct OpaqueEventLoopRef* EventLoopRef;
typedef struct OpaqueWindowPtr* WindowRef;
typedef struct OpaqueControlRef* ControlRef;
typedef struct OpaqueMenuRef* MenuRef;

typedef UInt32 EventParamName;
typedef UInt32 EventParamType;
typedef UInt32 EventAttributes;
typedef double EventTime;
typedef EventTime EventTimeout;
typedef SInt16 EventPriority;
typedef UInt16 MenuItemIndex;
typedef UInt32 MenuCommand;

typedef OSStatus (*EventHandlerProcPtr)(EventHandlerCallRef inHandlerCallRef, EventRef inEvent, void* inUserData);
typedef EventHandlerProcPtr EventHandlerUPP;

struct EventTypeSpec {
  UInt32 eventClass;
  UInt32 eventKind;
};

// 14 bytes on the original 32-bit layout; here as the compiler lays it out.
// Senders and readers both use sizeof(HICommand).
struct HICommand {
  UInt32 attributes;
  UInt32 commandID;
  struct {
    MenuRef menuRef;
    MenuItemIndex menuItemIndex;
  } menu;
};
typedef HICommand HICommandExtended;

inline constexpr OSStatus eventAlreadyPostedErr = -9860;
inline constexpr OSStatus eventTargetBusyErr = -9861;
inline constexpr OSStatus eventClassInvalidErr = -9862;
inline constexpr OSStatus eventClassIncorrectErr = -9864;
inline constexpr OSStatus eventHandlerAlreadyInstalledErr = -9866;
inline constexpr OSStatus eventInternalErr = -9868;
inline constexpr OSStatus eventKindIncorrectErr = -9869;
inline constexpr OSStatus eventParameterNotFoundErr = -9870;
inline constexpr OSStatus eventNotHandledErr = -9874;
inline constexpr OSStatus eventLoopTimedOutErr = -9875;
inline constexpr OSStatus eventLoopQuitErr = -9876;
inline constexpr OSStatus eventNotInQueueErr = -9877;
inline constexpr OSStatus errAECoercionFail = -1700;

enum : EventPriority { kEventPriorityLow = 0, kEventPriorityStandard = 1, kEventPriorityHigh = 2 };
enum : EventAttributes { kEventAttributeNone = 0, kEventAttributeUserEvent = 1 << 0, kEventAttributeMonitored = 1 << 3 };

inline constexpr EventTimeout kEventDurationForever = -1.0;
inline constexpr EventTimeout kEventDurationNoWait = 0.0;

// Event classes.
inline constexpr UInt32 kEventClassMouse = FourCC("mous");
inline constexpr UInt32 kEventClassKeyboard = FourCC("keyb");
inline constexpr UInt32 kEventClassTextInput = FourCC("text");
inline constexpr UInt32 kEventClassApplication = FourCC("appl");
inline constexpr UInt32 kEventClassMenu = FourCC("menu");
inline constexpr UInt32 kEventClassWindow = FourCC("wind");
inline constexpr UInt32 kEventClassControl = FourCC("cntl");
inline constexpr UInt32 kEventClassCommand = FourCC("cmds");

// Event kinds.
enum : UInt32 {
  kEventCommandProcess = 1,
  kEventCommandUpdateStatus = 2,
  kEventControlHit = 1,
  kEventControlSimulateHit = 2,
  kEventControlDraw = 4,
  kEventControlValueFieldChanged = 151,
  kEventControlClick = 13,
  kEventControlDispose = 1000,
  kEventWindowDrawContent = 2,
  kEventWindowActivated = 5,
  kEventWindowDeactivated = 6,
  kEventWindowShown = 24,
  kEventWindowHidden = 25,
  kEventWindowClose = 72,
  kEventMouseDown = 1,
  kEventMouseUp = 2,
  kEventTextInputUnicodeForKeyEvent = 2
};

// Parameter names and types.
inline constexpr EventParamName kEventParamDirectObject = FourCC("----");
inline constexpr EventParamName kEventParamPostTarget = FourCC("ptrg");
inline constexpr EventParamName kEventParamControlPart = FourCC("cprt");
inline constexpr EventParamName kEventParamMouseLocation = FourCC("mloc");
inline constexpr EventParamName kEventParamWindowMouseLocation = FourCC("wmou");
inline constexpr EventParamName kEventParamKeyModifiers = FourCC("kmod");
inline constexpr EventParamName kEventParamMouseButton = FourCC("mbtn");
inline constexpr EventParamName kEventParamClickCount = FourCC("ccnt");
inline constexpr EventParamName kEventParamWindowRef = FourCC("wind");
inline constexpr EventParamName kEventParamTextInputSendText = FourCC("tstx");
inline constexpr EventParamType typeWildCard = FourCC("****");
inline constexpr EventParamType typeEventTargetRef = FourCC("etrg");
inline constexpr EventParamType typeHICommand = FourCC("hcmd");
inline constexpr EventParamType typeControlRef = FourCC("ctrl");
inline constexpr EventParamType typeWindowRef = FourCC("wind");
inline constexpr EventParamType typeMenuRef = FourCC("menu");
inline constexpr EventParamType typeControlPartCode = FourCC("cprt");
inline constexpr EventParamType typeQDPoint = FourCC("QDpt");
inline constexpr EventParamType typeQDRectangle = FourCC("qdrt");
inline constexpr EventParamType typeUInt32 = FourCC("magn");
inline constexpr EventParamType typeSInt32 = FourCC("long");
inline constexpr EventParamType typeSInt16 = FourCC("shor");
inline constexpr EventParamType typeUInt16 = FourCC("ushr");
inline constexpr EventParamType typeBoolean = FourCC("bool");
inline constexpr EventParamType typeCFStringRef = FourCC("cfst");
inline constexpr EventParamType typeUnicodeText = FourCC("utxt");
inline constexpr EventParamType typeChar = FourCC("TEXT");
inline constexpr EventParamType typeVoidPtr = FourCC("void");
inline constexpr EventParamType typeEventRef = FourCC("evrf");
inline constexpr EventParamType typeMouseButton = FourCC("mbtn");

// Standard HICommand IDs.
inline constexpr UInt32 kHICommandOK = FourCC("ok  ");
inline constexpr UInt32 kHICommandCancel = FourCC("not!");
inline constexpr UInt32 kHICommandQuit = FourCC("quit");
enum : UInt32 { kHICommandFromMenu = 1, kHICommandFromControl = 2, kHICommandFromWindow = 4 };

// Events. CreateEvent has the fault point "CreateEvent".
OSStatus CreateEvent(CFAllocatorRef allocator, UInt32 eventClass, UInt32 kind, EventTime when,
                     EventAttributes flags, EventRef* outEvent);
EventRef CopyEvent(EventRef event);
EventRef RetainEvent(EventRef event);
ItemCount GetEventRetainCount(EventRef event);
void ReleaseEvent(EventRef event);
UInt32 GetEventClass(EventRef event);
UInt32 GetEventKind(EventRef event);
EventTime GetEventTime(EventRef event);
EventAttributes GetEventAttributes(EventRef event);
// Seconds since the process started (monotonic).
EventTime GetCurrentEventTime();

// Parameters are kept as bytes, each with the type it was set with. Reading
// with another type than the stored one (other than typeWildCard) fails with
// errAECoercionFail; a missing one with eventParameterNotFoundErr. At most
// bufferSize bytes are copied; actualSize reports the stored size.
OSStatus SetEventParameter(EventRef event, EventParamName name, EventParamType type, ByteCount size, const void* data);
OSStatus GetEventParameter(EventRef event, EventParamName name, EventParamType desiredType,
                           EventParamType* outActualType, ByteCount bufferSize, ByteCount* outActualSize,
                           void* outData);

// Targets.
EventTargetRef GetWindowEventTarget(WindowRef window);  // safe from any thread
EventTargetRef GetControlEventTarget(ControlRef control);
EventTargetRef GetMenuEventTarget(MenuRef menu);
EventTargetRef GetApplicationEventTarget();
EventTargetRef GetUserFocusEventTarget();
EventTargetRef GetEventDispatcherTarget();

// Handlers. NewEventHandlerUPP has the fault point "NewEventHandlerUPP"
// (answers null); InstallEventHandler the point "InstallEventHandler".
EventHandlerUPP NewEventHandlerUPP(EventHandlerProcPtr proc);
void DisposeEventHandlerUPP(EventHandlerUPP upp);
OSStatus InvokeEventHandlerUPP(EventHandlerCallRef callRef, EventRef event, void* userData, EventHandlerUPP upp);
OSStatus InstallEventHandler(EventTargetRef target, EventHandlerUPP handler, ItemCount numTypes,
                             const EventTypeSpec* list, void* userData, EventHandlerRef* outRef);
OSStatus InstallWindowEventHandler(WindowRef window, EventHandlerUPP handler, ItemCount numTypes,
                                   const EventTypeSpec* list, void* userData, EventHandlerRef* outRef);
OSStatus InstallControlEventHandler(ControlRef control, EventHandlerUPP handler, ItemCount numTypes,
                                    const EventTypeSpec* list, void* userData, EventHandlerRef* outRef);
OSStatus InstallApplicationEventHandler(EventHandlerUPP handler, ItemCount numTypes, const EventTypeSpec* list,
                                        void* userData, EventHandlerRef* outRef);
OSStatus RemoveEventHandler(EventHandlerRef handler);
OSStatus AddEventTypesToHandler(EventHandlerRef handler, ItemCount numTypes, const EventTypeSpec* list);
OSStatus RemoveEventTypesFromHandler(EventHandlerRef handler, ItemCount numTypes, const EventTypeSpec* list);
// Passes the event on to the handlers after the calling one.
OSStatus CallNextEventHandler(EventHandlerCallRef callRef, EventRef event);

// Dispatch at once on the calling (main) thread.
OSStatus SendEventToEventTarget(EventRef event, EventTargetRef target);
// Sends a command-process event to the user-focus window, else the application.
OSStatus ProcessHICommand(const HICommand* command);

// The queue. Posting retains the event; delivery goes to the event's post
// target ('ptrg') when it has one, else to the application.
EventQueueRef GetMainEventQueue();
EventQueueRef GetCurrentEventQueue();
OSStatus PostEventToQueue(EventQueueRef queue, EventRef event, EventPriority priority);
OSStatus RemoveEventFromQueue(EventQueueRef queue, EventRef event);
Boolean IsEventInQueue(EventQueueRef queue, EventRef event);
ItemCount GetNumEventsInQueue(EventQueueRef queue);
OSStatus FlushEventQueue(EventQueueRef queue);

// Event loops: the main thread's loop is the one the pump runs.
EventLoopRef GetMainEventLoop();
EventLoopRef GetCurrentEventLoop();
// A CFRunLoopRef, as a void pointer as callers cast it.
void* GetCFRunLoopFromEventLoop(EventLoopRef loop);
OSStatus QuitEventLoop(EventLoopRef loop);

// Runs queued events and scripted input until QuitApplicationEventLoop, or
// until both queue and script are empty.
void RunApplicationEventLoop();
void QuitApplicationEventLoop();

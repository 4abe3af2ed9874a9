// Carbon events: event objects, targets and handlers, dispatch up the
// containment chain, and the thread-safe main event queue.
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <unordered_map>

#include "PlatformFaults.h"
#include "UIInternal.h"

// Creates reference-counted events, sends them through chains of handlers and queues them for
// later delivery. Direct sends and queued deliveries meet in SendToTarget, which collects the
// matching handlers under the target lock and runs them after releasing it, so a handler may
// itself install, remove or send. One lock guards targets and handlers, another the three priority
// queues and the activity counter, and each event has its own for its parameters. A post holds a
// reference to its event until delivery, removal or a flush gives it back.
struct EventParam {
  EventParamType type;
  std::vector<UInt8> bytes;
};

// Born with one reference, which belongs to whoever created it. Class, kind, time and attributes
// are filled in before the event is handed out and are read without the lock; only the parameter
// map is guarded.
struct OpaqueEventRef {
  std::atomic<int> refs{1};
  UInt32 eventClass = 0;
  UInt32 kind = 0;
  EventTime when = 0;
  EventAttributes attributes = 0;
  std::mutex lock;  // parameters may be read by the poster while queued
  std::map<EventParamName, EventParam> params;
};

// The call chain a handler is invoked from; CallNextEventHandler resumes it.
struct OpaqueEventHandlerCallRef {
  // Shared ownership keeps a handler record valid for the whole dispatch even if it is removed
  // meanwhile.
  std::vector<std::shared_ptr<qdxui::HandlerRec>> chain;
  // Index of the next handler to try, not of the one now running.
  size_t next = 0;
};

namespace qdxui {
namespace {

// Guards the target table, the live handler table, and each handler's type list. It is not
// recursive, so NewTarget, DropTarget and FindTarget must not be called while it is held.
std::mutex& TargetLock() {
  static std::mutex m;
  return m;
}
// The map is allocated once and not deleted, so it can still be used while static objects are
// being destroyed at exit.
std::unordered_map<uint64_t, TargetRec*>& Targets() {
  static auto* t = new std::unordered_map<uint64_t, TargetRec*>();
  return *t;
}
// Keyed by the raw pointer that is given out as EventHandlerRef. A ref is checked by looking it up
// here, so a stale one is noticed without being dereferenced.
std::unordered_map<HandlerRec*, std::shared_ptr<HandlerRec>>& LiveHandlers() {
  static auto* h = new std::unordered_map<HandlerRec*, std::shared_ptr<HandlerRec>>();
  return *h;
}
// Starts at 1, which leaves 0 free to mean "no target", as GetWindowEventTarget uses it.
std::atomic<uint64_t> gNextTarget{1};

// The first call registers the target and takes TargetLock to do so; later calls return the same
// id.
uint64_t AppTarget() {
  static uint64_t id = NewTarget(TargetKind::Application, nullptr);
  return id;
}

// Shares its position with CallNextEventHandler, so no handler in the chain runs twice. With the
// chain A, B, C, A runs while next is 1. If A calls CallNextEventHandler and B handles the event,
// next is 2; should A then still return eventNotHandledErr, this loop goes on with C.
OSStatus RunChain(OpaqueEventHandlerCallRef& call, EventRef event) {
  while (call.next < call.chain.size()) {
    std::shared_ptr<HandlerRec> h = call.chain[call.next++];
    // A handler removed after the chain was collected is still in it; the cleared flag makes it
    // pass.
    if (!h->alive || !h->proc) continue;
    OSStatus r = h->proc(&call, event, h->userData);
    if (r != eventNotHandledErr) return r;
  }
  return eventNotHandledErr;
}

// Targets from the given one up to the application.
std::vector<uint64_t> ChainOf(uint64_t targetId) {
  std::vector<uint64_t> ids;
  TargetRec* t = FindTarget(targetId);
  if (!t) return ids;
  if (t->kind == TargetKind::Control) {
    ControlRef c = static_cast<ControlRef>(t->owner);
    WindowRef w = c->owner;
    // Innermost first: for a button in a group box the list starts with the button, then the box
    // and its parents, and ends with window and application.
    for (ControlRef p = c; p; p = p->parent) ids.push_back(p->targetId);
    if (w && WindowAlive(w)) ids.push_back(w->targetId);
  } else {
    // Window and menu targets have no parents of their own here; just the application follows
    // them.
    ids.push_back(targetId);
  }
  // The application is already in the list when it is the target itself; adding it again would run
  // its handlers twice.
  if (t->kind != TargetKind::Application) ids.push_back(AppTarget());
  return ids;
}

// Owns one reference to the event, taken by PostEventToQueue.
struct Queued {
  EventRef event;
  EventPriority priority;
};
// Guards gQueue and gActivity together, so a waiter sees a post and its count as one change.
std::mutex gQueueLock;
std::condition_variable gQueueCv;
std::deque<Queued> gQueue[3];  // by priority
// Waiters compare this with the value they saw on entry, so a wake-up counts even when it queues
// no event.
uint64_t gActivity = 0;        // bumped by posts and wake-ups

}  // namespace

// Ids come from a counter and are not handed out again, so an id kept after DropTarget finds
// nothing rather than a newer target. The owner pointer is stored as given and is not freed with
// the record.
uint64_t NewTarget(TargetKind kind, void* owner) {
  auto* t = new TargetRec();
  t->id = gNextTarget++;
  t->kind = kind;
  t->owner = owner;
  std::lock_guard<std::mutex> g(TargetLock());
  Targets()[t->id] = t;
  return t->id;
}

// An unknown or already dropped id is ignored, so a second call does no harm.
void DropTarget(uint64_t id) {
  TargetRec* t = nullptr;
  {
    std::lock_guard<std::mutex> g(TargetLock());
    auto it = Targets().find(id);
    if (it == Targets().end()) return;
    t = it->second;
    Targets().erase(it);
    // A dispatch in progress may still hold these records. Clearing the flag stops RunChain from
    // calling them, and leaving the live table makes their refs fail in RemoveEventHandler.
    for (auto& h : t->handlers) {
      h->alive = false;
      LiveHandlers().erase(h.get());
    }
  }
  delete t;
}

// The lock is released on return, so the pointer is good only until DropTarget is called for this
// id.
TargetRec* FindTarget(uint64_t id) {
  std::lock_guard<std::mutex> g(TargetLock());
  auto it = Targets().find(id);
  return it == Targets().end() ? nullptr : it->second;
}

// Returns paramErr when the target no longer exists, and eventNotHandledErr when it exists but no
// handler took the event.
OSStatus SendToTarget(EventRef event, uint64_t targetId) {
  if (!event) return paramErr;
  OpaqueEventHandlerCallRef call;
  {
    // Must come before the lock below, because ChainOf takes the same lock through FindTarget and
    // possibly AppTarget.
    std::vector<uint64_t> ids = ChainOf(targetId);
    if (ids.empty()) return paramErr;
    std::lock_guard<std::mutex> g(TargetLock());
    for (uint64_t id : ids) {
      auto it = Targets().find(id);
      if (it == Targets().end()) continue;
      auto& hs = it->second->handlers;
      // Walks backwards so that the handler installed last is asked first. If a control has A and
      // then B, and its window has C, the chain is B, A, C.
      for (auto h = hs.rbegin(); h != hs.rend(); ++h)
        if ((*h)->Wants(event->eventClass, event->kind)) call.chain.push_back(*h);
    }
  }
  // The lock is released by now. Handlers installed while the chain runs are not part of it and
  // see only later events.
  return RunChain(call, event);
}

OSStatus SendControlEvent(ControlRef c, UInt32 cls, UInt32 kind, ControlPartCode part, Point* where) {
  EventRef e = nullptr;
  OSStatus err = CreateEvent(nullptr, cls, kind, GetCurrentEventTime(), kEventAttributeUserEvent, &e);
  if (err) return err;
  SetEventParameter(e, kEventParamDirectObject, typeControlRef, sizeof(ControlRef), &c);
  SetEventParameter(e, kEventParamControlPart, typeControlPartCode, sizeof(part), &part);
  // Without a point the parameter is left out, so a handler asking for it gets
  // eventParameterNotFoundErr.
  if (where) SetEventParameter(e, kEventParamMouseLocation, typeQDPoint, sizeof(Point), where);
  // The control is not touched after this call, since a handler may dispose of it.
  OSStatus r = SendToTarget(e, c->targetId);
  // Drops the creator's reference; a handler that keeps the event for later must have retained it.
  ReleaseEvent(e);
  return r;
}

// Wraps the command in a process-command event and sends it at once. eventNotHandledErr tells the
// caller that nobody along the chain took it.
OSStatus SendCommand(uint64_t targetId, UInt32 commandID, MenuRef menu, MenuItemIndex item, UInt32 attributes) {
  EventRef e = nullptr;
  OSStatus err = CreateEvent(nullptr, kEventClassCommand, kEventCommandProcess, GetCurrentEventTime(),
                             kEventAttributeUserEvent, &e);
  if (err) return err;
  // Zeroed first so that fields not set below have a defined value when the whole struct is copied
  // into the event.
  HICommand cmd{};
  cmd.attributes = attributes;
  cmd.commandID = commandID;
  cmd.menu.menuRef = menu;
  cmd.menu.menuItemIndex = item;
  SetEventParameter(e, kEventParamDirectObject, typeHICommand, sizeof(cmd), &cmd);
  OSStatus r = SendToTarget(e, targetId);
  ReleaseEvent(e);
  return r;
}

// Returns true when an event was taken off the queue, even if its target had vanished or no
// handler wanted it; false means the queue was empty.
bool DeliverOneEvent() {
  EventRef e = nullptr;
  {
    std::lock_guard<std::mutex> g(gQueueLock);
    // Highest priority first, oldest first within a priority. With A queued as low and then B and
    // C as high, the order is B, C, A.
    for (int p = 2; p >= 0 && !e; --p) {
      if (!gQueue[p].empty()) {
        e = gQueue[p].front().event;
        gQueue[p].pop_front();
      }
    }
  }
  if (!e) return false;
  EventTargetRef target = nullptr;
  // Used when the event carries no post target parameter.
  uint64_t id = AppTarget();
  if (GetEventParameter(e, kEventParamPostTarget, typeEventTargetRef, nullptr, sizeof(target), nullptr, &target) ==
      noErr)
    id = TargetIdOf(target);
  // A target disposed of since the post finds nothing: the event is dropped.
  if (FindTarget(id)) SendToTarget(e, id);
  // Gives back the reference taken when the event was posted.
  ReleaseEvent(e);
  return true;
}

bool QueueEmpty() {
  std::lock_guard<std::mutex> g(gQueueLock);
  return gQueue[0].empty() && gQueue[1].empty() && gQueue[2].empty();
}

// Wakes waiting threads without queuing anything. The counter changes under the lock, so a thread
// about to sleep in WaitForActivity cannot miss it.
void NoteActivity() {
  {
    std::lock_guard<std::mutex> g(gQueueLock);
    ++gActivity;
  }
  gQueueCv.notify_all();
}

// Returns true at once if an event is queued, otherwise waits until the counter moves, and returns
// false on timeout. A NoteActivity made before the call does not count.
bool WaitForActivity(double seconds) {
  std::unique_lock<std::mutex> g(gQueueLock);
  uint64_t seen = gActivity;
  bool queued = !(gQueue[0].empty() && gQueue[1].empty() && gQueue[2].empty());
  if (queued) return true;
  // The wait releases the lock while asleep, and the predicate filters out spurious wake-ups.
  return gQueueCv.wait_for(g, std::chrono::duration<double>(seconds), [&] { return gActivity != seen; });
}

}  // namespace qdxui

using namespace qdxui;

// Events.
OSStatus CreateEvent(CFAllocatorRef, UInt32 eventClass, UInt32 kind, EventTime when, EventAttributes flags,
                     EventRef* outEvent) {
  if (!outEvent) return paramErr;
  *outEvent = nullptr;
  if (PlatformFaults::ShouldFail("CreateEvent")) return memFullErr;
  // The caller owns the first reference and must call ReleaseEvent.
  auto* e = new OpaqueEventRef();
  e->eventClass = eventClass;
  e->kind = kind;
  e->when = when;
  e->attributes = flags;
  *outEvent = e;
  return noErr;
}

// The copy has its own single reference and its own parameters, so it can be changed or posted
// independently of the original.
EventRef CopyEvent(EventRef event) {
  if (!event) return nullptr;
  auto* e = new OpaqueEventRef();
  e->eventClass = event->eventClass;
  e->kind = event->kind;
  e->when = event->when;
  e->attributes = event->attributes;
  std::lock_guard<std::mutex> g(event->lock);
  e->params = event->params;
  return e;
}

EventRef RetainEvent(EventRef event) {
  if (event) event->refs++;
  return event;
}
ItemCount GetEventRetainCount(EventRef event) { return event ? ItemCount(event->refs.load()) : 0; }
// The decrement is atomic, so exactly one thread sees the count reach zero and deletes the event.
void ReleaseEvent(EventRef event) {
  if (event && --event->refs == 0) delete event;
}
UInt32 GetEventClass(EventRef event) { return event ? event->eventClass : 0; }
UInt32 GetEventKind(EventRef event) { return event ? event->kind : 0; }
EventTime GetEventTime(EventRef event) { return event ? event->when : 0; }
EventAttributes GetEventAttributes(EventRef event) { return event ? event->attributes : 0; }

// Seconds since the first call, so times compare only within this process. The steady clock keeps
// them from jumping when the system time is set.
EventTime GetCurrentEventTime() {
  static const auto start = std::chrono::steady_clock::now();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Copies the bytes, so the caller's buffer may go away afterwards. Setting a name again replaces
// both value and type. A size of 0 with null data is allowed and stores an empty parameter.
OSStatus SetEventParameter(EventRef event, EventParamName name, EventParamType type, ByteCount size,
                           const void* data) {
  if (!event || (size && !data)) return paramErr;
  EventParam p;
  p.type = type;
  p.bytes.assign(static_cast<const UInt8*>(data), static_cast<const UInt8*>(data) + size);
  std::lock_guard<std::mutex> g(event->lock);
  event->params[name] = std::move(p);
  return noErr;
}

OSStatus GetEventParameter(EventRef event, EventParamName name, EventParamType desiredType,
                           EventParamType* outActualType, ByteCount bufferSize, ByteCount* outActualSize,
                           void* outData) {
  if (!event) return paramErr;
  std::lock_guard<std::mutex> g(event->lock);
  auto it = event->params.find(name);
  if (it == event->params.end()) return eventParameterNotFoundErr;
  const EventParam& p = it->second;
  // The types must match exactly, as no conversion is tried; on a mismatch the outputs are left
  // untouched.
  if (desiredType != typeWildCard && desiredType != p.type) return errAECoercionFail;
  if (outActualType) *outActualType = p.type;
  // Reports the full size even if the buffer is smaller. For an 8-byte parameter and a 4-byte
  // buffer this gives 8, copies 4 bytes and returns noErr, so callers can ask for the size first
  // with a null buffer.
  if (outActualSize) *outActualSize = ByteCount(p.bytes.size());
  if (outData && bufferSize) std::memcpy(outData, p.bytes.data(), std::min<size_t>(bufferSize, p.bytes.size()));
  return noErr;
}

// Targets.
EventTargetRef GetWindowEventTarget(WindowRef window) {
  extern uint64_t QDXWindowTargetId(WindowRef);
  uint64_t id = QDXWindowTargetId(window);
  return id ? TargetRefOf(id) : nullptr;
}
// A dead control gives null, which InstallEventHandler answers with paramErr.
EventTargetRef GetControlEventTarget(ControlRef control) {
  return ControlAlive(control) ? TargetRefOf(control->targetId) : nullptr;
}
EventTargetRef GetMenuEventTarget(MenuRef menu) { return MenuAlive(menu) ? TargetRefOf(menu->targetId) : nullptr; }
EventTargetRef GetApplicationEventTarget() { return TargetRefOf(AppTarget()); }
// Focus is followed only as far as the front window; with no window the application stands in.
EventTargetRef GetUserFocusEventTarget() {
  WindowRef w = FrontWindow();
  return w ? GetWindowEventTarget(w) : GetApplicationEventTarget();
}
EventTargetRef GetEventDispatcherTarget() { return GetApplicationEventTarget(); }

// Handlers.
EventHandlerUPP NewEventHandlerUPP(EventHandlerProcPtr proc) {
  if (PlatformFaults::ShouldFail("NewEventHandlerUPP")) return nullptr;
  return proc;
}
// The UPP is the plain function pointer, so there is nothing to free.
void DisposeEventHandlerUPP(EventHandlerUPP) {}
OSStatus InvokeEventHandlerUPP(EventHandlerCallRef callRef, EventRef event, void* userData, EventHandlerUPP upp) {
  return upp ? upp(callRef, event, userData) : paramErr;
}

OSStatus InstallEventHandler(EventTargetRef target, EventHandlerUPP handler, ItemCount numTypes,
                             const EventTypeSpec* list, void* userData, EventHandlerRef* outRef) {
  if (outRef) *outRef = nullptr;
  if (!target || !handler || (numTypes && !list)) return paramErr;
  if (PlatformFaults::ShouldFail("InstallEventHandler")) return memFullErr;
  auto h = std::make_shared<HandlerRec>();
  h->proc = handler;
  h->userData = userData;
  h->types.assign(list, list + numTypes);
  h->targetId = TargetIdOf(target);
  // The target is looked up only now, under the lock, because it may have been dropped since the
  // caller got its ref. In that case the new record is freed on return.
  std::lock_guard<std::mutex> g(TargetLock());
  auto it = Targets().find(h->targetId);
  if (it == Targets().end()) return paramErr;
  // Added at the end, which makes it the first of this target's handlers to be asked.
  it->second->handlers.push_back(h);
  LiveHandlers()[h.get()] = h;
  // The ref is good until RemoveEventHandler or until its target is dropped.
  if (outRef) *outRef = reinterpret_cast<EventHandlerRef>(h.get());
  return noErr;
}

OSStatus InstallWindowEventHandler(WindowRef window, EventHandlerUPP handler, ItemCount numTypes,
                                   const EventTypeSpec* list, void* userData, EventHandlerRef* outRef) {
  return InstallEventHandler(GetWindowEventTarget(window), handler, numTypes, list, userData, outRef);
}
OSStatus InstallControlEventHandler(ControlRef control, EventHandlerUPP handler, ItemCount numTypes,
                                    const EventTypeSpec* list, void* userData, EventHandlerRef* outRef) {
  return InstallEventHandler(GetControlEventTarget(control), handler, numTypes, list, userData, outRef);
}
OSStatus InstallApplicationEventHandler(EventHandlerUPP handler, ItemCount numTypes, const EventTypeSpec* list,
                                        void* userData, EventHandlerRef* outRef) {
  return InstallEventHandler(GetApplicationEventTarget(), handler, numTypes, list, userData, outRef);
}

// A ref that was already removed, or whose target is gone, gives paramErr.
OSStatus RemoveEventHandler(EventHandlerRef handler) {
  std::lock_guard<std::mutex> g(TargetLock());
  auto it = LiveHandlers().find(reinterpret_cast<HandlerRec*>(handler));
  if (it == LiveHandlers().end()) return paramErr;
  // Keeps the record alive while both tables let go of it below.
  std::shared_ptr<HandlerRec> h = it->second;
  LiveHandlers().erase(it);
  h->alive = false;
  auto t = Targets().find(h->targetId);
  if (t != Targets().end()) {
    auto& hs = t->second->handlers;
    for (auto i = hs.begin(); i != hs.end(); ++i)
      if (i->get() == h.get()) {
        hs.erase(i);
        break;
      }
  }
  return noErr;
}

// The caller must hold TargetLock, and keep it while changing the record.
static std::shared_ptr<HandlerRec> LiveHandler(EventHandlerRef handler) {
  auto it = LiveHandlers().find(reinterpret_cast<HandlerRec*>(handler));
  return it == LiveHandlers().end() ? nullptr : it->second;
}

// Duplicates are not filtered. SendToTarget matches types while collecting, so a chain already
// under way is not affected.
OSStatus AddEventTypesToHandler(EventHandlerRef handler, ItemCount numTypes, const EventTypeSpec* list) {
  std::lock_guard<std::mutex> g(TargetLock());
  auto h = LiveHandler(handler);
  if (!h || (numTypes && !list)) return paramErr;
  h->types.insert(h->types.end(), list, list + numTypes);
  return noErr;
}

// Removes each matching entry, so a type that was added twice is gone after one call.
OSStatus RemoveEventTypesFromHandler(EventHandlerRef handler, ItemCount numTypes, const EventTypeSpec* list) {
  std::lock_guard<std::mutex> g(TargetLock());
  auto h = LiveHandler(handler);
  if (!h || (numTypes && !list)) return paramErr;
  for (ItemCount i = 0; i < numTypes; ++i)
    std::erase_if(h->types, [&](const EventTypeSpec& t) {
      return t.eventClass == list[i].eventClass && t.eventKind == list[i].eventKind;
    });
  return noErr;
}

// Runs the handlers after the current one. callRef lives on the stack of SendToTarget, so it must
// not be kept beyond the handler's return. The remaining handlers were chosen by the class and
// kind of the event first sent.
OSStatus CallNextEventHandler(EventHandlerCallRef callRef, EventRef event) {
  if (!callRef || !event) return paramErr;
  return RunChain(*callRef, event);
}

OSStatus SendEventToEventTarget(EventRef event, EventTargetRef target) {
  if (!event || !target) return paramErr;
  return SendToTarget(event, TargetIdOf(target));
}

OSStatus ProcessHICommand(const HICommand* command) {
  if (!command) return paramErr;
  return SendCommand(TargetIdOf(GetUserFocusEventTarget()), command->commandID, command->menu.menuRef,
                     command->menu.menuItemIndex, command->attributes);
}

// The queue: one per process.
static OpaqueEventQueueRef* MainQueueRef() { return reinterpret_cast<OpaqueEventQueueRef*>(&qdxui::gQueue); }
// The ref is the address of gQueue used purely as an identity to compare with, not as an object to
// look into.
EventQueueRef GetMainEventQueue() { return MainQueueRef(); }
EventQueueRef GetCurrentEventQueue() { return MainQueueRef(); }

// A null queue means the main queue. The caller keeps its own reference and still has to release
// it.
OSStatus PostEventToQueue(EventQueueRef queue, EventRef event, EventPriority priority) {
  if (!event || (queue && queue != MainQueueRef())) return paramErr;
  // The priority indexes gQueue below, so values out of range are turned into standard.
  if (priority < kEventPriorityLow || priority > kEventPriorityHigh) priority = kEventPriorityStandard;
  {
    std::lock_guard<std::mutex> g(gQueueLock);
    // One event object can be queued only once, whatever the priority. The check shares the lock
    // with the insertion, so two threads cannot both pass it.
    for (auto& q : gQueue)
      for (auto& e : q)
        if (e.event == event) return eventAlreadyPostedErr;
    RetainEvent(event);
    gQueue[priority].push_back({event, priority});
    ++gActivity;
  }
  gQueueCv.notify_all();
  return noErr;
}

OSStatus RemoveEventFromQueue(EventQueueRef queue, EventRef event) {
  EventRef found = nullptr;
  {
    std::lock_guard<std::mutex> g(gQueueLock);
    for (auto& q : gQueue)
      for (auto i = q.begin(); i != q.end(); ++i)
        if (i->event == event) {
          found = event;
          q.erase(i);
          // Leaves only the inner loop; an event sits in the queue at most once, so the other
          // priorities find nothing more.
          break;
        }
  }
  if (!found) return eventNotInQueueErr;
  ReleaseEvent(found);
  return noErr;
}

// True only for the moment of the check, as another thread may deliver or remove the event right
// after.
Boolean IsEventInQueue(EventQueueRef queue, EventRef event) {
  std::lock_guard<std::mutex> g(gQueueLock);
  for (auto& q : gQueue)
    for (auto& e : q)
      if (e.event == event) return true;
  return false;
}

ItemCount GetNumEventsInQueue(EventQueueRef queue) {
  std::lock_guard<std::mutex> g(gQueueLock);
  return ItemCount(gQueue[0].size() + gQueue[1].size() + gQueue[2].size());
}

OSStatus FlushEventQueue(EventQueueRef queue) {
  std::vector<EventRef> drop;
  {
    std::lock_guard<std::mutex> g(gQueueLock);
    for (auto& q : gQueue) {
      for (auto& e : q) drop.push_back(e.event);
      q.clear();
    }
  }
  // The events are released after unlocking, so none is deleted while posters wait for the queue.
  for (EventRef e : drop) ReleaseEvent(e);
  return noErr;
}

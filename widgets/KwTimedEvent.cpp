/*
 * Keeps every event it creates in live_ with the Xt time-out id that will fire it. Firing and
 * cancelling both take the event out of live_ before deleting it, so an event not in the list is
 * no longer pending. The static expired callback receives the allocator as client data and finds
 * its event by that id.
 */
#include "widgets/KwTimedEvent.h"

KwTimedEventAllocator::~KwTimedEventAllocator() {
  // Removing the time-outs keeps expired from running later with a deleted allocator.
  for (KwTimedEvent* event : live_) {
    XtRemoveTimeOut(event->id_);
    delete event;
  }
}

int KwTimedEventAllocator::indexOf(const KtTimedEvent* event) const {
  for (int i = 0; i < live_.count(); ++i)
    if (live_[i] == event) return i;
  return -1;
}

bool KwTimedEventAllocator::isPending(const KtTimedEvent* event) const { return indexOf(event) >= 0; }

KtTimedEvent* KwTimedEventAllocator::create(unsigned long intervalMs, KtTimedEventProc proc, void* clientData) {
  KwTimedEvent* event = new KwTimedEvent(intervalMs, proc, clientData);
  live_.append(event);
  event->id_ = XtAppAddTimeOut(appContext_, intervalMs, expired, this);
  return event;
}

void KwTimedEventAllocator::expired(XtPointer data, XtIntervalId* id) {
  KwTimedEventAllocator* self = static_cast<KwTimedEventAllocator*>(data);
  for (int i = 0; i < self->live_.count(); ++i) {
    KwTimedEvent* event = self->live_[i];
    if (event->id_ != *id) continue;
    // No longer pending once it fires: a cancel from its own procedure does nothing.
    self->live_.removeAt(i);
    // The event is deleted right after its procedure returns, so no one may keep the pointer past
    // it.
    event->fire();
    delete event;
    return;
  }
}

void KwTimedEventAllocator::cancel(KtTimedEvent* event) {
  int i = indexOf(event);
  if (i < 0) return;
  KwTimedEvent* timed = live_[i];
  live_.removeAt(i);
  XtRemoveTimeOut(timed->id_);
  delete timed;
}

KtTimedEvent* KwAddTimedEvent(XtAppContext appContext, unsigned long intervalMs, KtTimedEventProc proc,
                              void* clientData) {
  // Made once, on the first call, and never deleted.
  static KwTimedEventAllocator* allocator = nullptr;
  if (!allocator) {
    allocator = new KwTimedEventAllocator(appContext);
    KtTimedEventAllocator::setInstance(allocator);
  }
  return allocator->create(intervalMs, proc, clientData);
}

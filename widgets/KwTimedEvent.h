#pragma once
// The widget layer's timed events: one-shot timers carried out as Xt
// time-outs (which the shell runs as Tcl timers). KwAddTimedEvent installs one
// KwTimedEventAllocator as the process-wide allocator on first use and keeps it
// for the rest of the process.
// An event fires at most once: its procedure runs with the event and its
// client data, then the event is deleted. The allocator knows its live events,
// so cancelling one that has fired or was cancelled already does nothing.

#include <X11/Intrinsic.h>

#include "base/KtArray.h"
#include "base/KtTimedEvent.h"

class KwTimedEvent : public KtTimedEvent {
public:
  KwTimedEvent(unsigned long intervalMs, KtTimedEventProc proc, void* clientData)
      : KtTimedEvent(intervalMs, proc, clientData) {}
  XtIntervalId intervalId() const { return id_; }

private:
  friend class KwTimedEventAllocator;
  XtIntervalId id_ = 0;
};

class KwTimedEventAllocator : public KtTimedEventAllocator {
public:
  explicit KwTimedEventAllocator(XtAppContext appContext) : appContext_(appContext) {}
  // Events still pending are dropped with their time-outs.
  ~KwTimedEventAllocator() override;

  // Registers an Xt time-out that fires the event after intervalMs.
  KtTimedEvent* create(unsigned long intervalMs, KtTimedEventProc proc, void* clientData) override;
  // Removes the time-out and deletes the event; nothing for an event that is not pending.
  void cancel(KtTimedEvent* event) override;
  bool isPending(const KtTimedEvent* event) const;

private:
  static void expired(XtPointer data, XtIntervalId* id);
  int indexOf(const KtTimedEvent* event) const;

  XtAppContext appContext_;
  KtDArray<KwTimedEvent*> live_;
};

// A new event on the process-wide allocator (made for appContext on first use).
KtTimedEvent* KwAddTimedEvent(XtAppContext appContext, unsigned long intervalMs, KtTimedEventProc proc,
                              void* clientData);

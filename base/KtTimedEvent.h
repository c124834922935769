#pragma once
// KtTimedEvent is one pending timer; KtTimedEventAllocator is the process-wide
// factory that carries timers out (the widget layer installs one). The base
// library starts no timer by itself.

#include <cstdint>

class KtTimedEvent;
using KtTimedEventProc = void (*)(KtTimedEvent* event, void* clientData);

class KtTimedEvent {
public:
  KtTimedEvent(unsigned long intervalMs, KtTimedEventProc proc, void* clientData)
      : interval_(intervalMs), proc_(proc), clientData_(clientData) {}
  virtual ~KtTimedEvent() { tag_ = 0; }
  virtual bool isRepeating() const { return false; }
  virtual bool isPending() const { return false; }

  // Calls the procedure with the event and its client data.
  void fire() { proc_(this, clientData_); }
  unsigned long interval() const { return interval_; }
  void* clientData() const { return clientData_; }

private:
  uint32_t tag_ = 0x54494d45;  // set while alive
  unsigned long interval_;
  KtTimedEventProc proc_;
  void* clientData_;
};

class KtTimedEventAllocator {
public:
  virtual ~KtTimedEventAllocator() = default;
  virtual KtTimedEvent* create(unsigned long intervalMs, KtTimedEventProc proc, void* clientData) = 0;
  // Stops the event and deletes it.
  virtual void cancel(KtTimedEvent* event) = 0;

  static void setInstance(KtTimedEventAllocator* allocator) { instance_ = allocator; }
  static bool hasInstance() { return instance_ != nullptr; }
  static KtTimedEventAllocator* instance() { return instance_; }

private:
  static inline KtTimedEventAllocator* instance_ = nullptr;
};

// Requires: an allocator is installed.
inline void KtCancelTimedEvent(KtTimedEvent* event) { KtTimedEventAllocator::instance()->cancel(event); }

/*
 * Measures how much of the calling thread's stack is left below the current frame, and lets the
 * main thread's soft stack limit be raised. KtStackFloor gets the thread's stack bounds from
 * pthread and adds the guard size. roomAbove turns that floor and a frame address into a byte
 * count, and uses the soft RLIMIT_STACK when the floor is 0. KtStackRoomQuick keeps the floor per
 * thread and reads it again only when gLimitGeneration, which KtRaiseStackLimit bumps after a
 * successful setrlimit, differs from the thread's copy.
 */
#include "base/KtStack.h"

#include <pthread.h>
#include <sys/resource.h>

#include <atomic>
#include <cstdint>

namespace {

// Bumped when the stack limit changes, which moves the main thread's bound.
std::atomic<unsigned> gLimitGeneration{1};

// A floor of 0 means the bounds were unknown, so the whole soft limit stands in; an unlimited or
// oversized limit gives SIZE_MAX, and a failed getrlimit gives 0.
size_t roomAbove(uintptr_t low, uintptr_t here) {
  if (low == 0) {
    struct rlimit limit;
    if (getrlimit(RLIMIT_STACK, &limit) != 0) return 0;
    return limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > SIZE_MAX ? SIZE_MAX : size_t(limit.rlim_cur);
  }
  // A frame at or below the floor gives 0 instead of wrapping: here 0x7000 and low 0x1000 give
  // 0x6000 bytes.
  return here > low ? size_t(here - low) : 0;
}

}  // namespace

size_t KtStackRoom() {
  // The frame address is on the real stack, also where a sanitizer keeps locals elsewhere.
  return roomAbove(KtStackFloor(), reinterpret_cast<uintptr_t>(__builtin_frame_address(0)));
}

size_t KtStackRoomQuick() {
  thread_local uintptr_t low = 0;
  // Starts at 0 while the global counter starts at 1, so each thread's first call reads the floor.
  thread_local unsigned generation = 0;
  unsigned now = gLimitGeneration.load(std::memory_order_relaxed);
  if (generation != now) {
    low = KtStackFloor();
    generation = now;
  }
  return roomAbove(low, reinterpret_cast<uintptr_t>(__builtin_frame_address(0)));
}

void KtRaiseStackLimit(size_t bytes) {
  struct rlimit limit;
  if (getrlimit(RLIMIT_STACK, &limit) != 0) return;
  rlim_t wanted = rlim_t(bytes);
  if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < wanted) wanted = limit.rlim_max;
  // Only raises the limit: an unlimited or already higher soft limit is left alone.
  if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < wanted) {
    limit.rlim_cur = wanted;
    if (setrlimit(RLIMIT_STACK, &limit) == 0) gLimitGeneration.fetch_add(1, std::memory_order_relaxed);
  }
}

uintptr_t KtStackFloor() {
  uintptr_t low = 0;
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    void* address = nullptr;
    size_t size = 0;
    size_t guard = 0;
    if (pthread_attr_getstack(&attr, &address, &size) == 0) {
      pthread_attr_getguardsize(&attr, &guard);
      // The guard sits at the bottom of the reported range, so the usable floor lies just above
      // it.
      low = reinterpret_cast<uintptr_t>(address) + guard;
    }
    pthread_attr_destroy(&attr);
  }
  return low;
}

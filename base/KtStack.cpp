#include "base/KtStack.h"

#include <pthread.h>
#include <sys/resource.h>

#include <cstdint>

size_t KtStackRoom() {
  // The frame address is on the real stack, also where a sanitizer keeps locals elsewhere.
  uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  uintptr_t low = 0;
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    void* address = nullptr;
    size_t size = 0;
    size_t guard = 0;
    if (pthread_attr_getstack(&attr, &address, &size) == 0) {
      pthread_attr_getguardsize(&attr, &guard);
      low = reinterpret_cast<uintptr_t>(address) + guard;
    }
    pthread_attr_destroy(&attr);
  }
  if (low == 0) {
    struct rlimit limit;
    if (getrlimit(RLIMIT_STACK, &limit) != 0) return 0;
    return limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > SIZE_MAX ? SIZE_MAX : size_t(limit.rlim_cur);
  }
  return here > low ? size_t(here - low) : 0;
}

void KtRaiseStackLimit(size_t bytes) {
  struct rlimit limit;
  if (getrlimit(RLIMIT_STACK, &limit) != 0) return;
  rlim_t wanted = rlim_t(bytes);
  if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < wanted) wanted = limit.rlim_max;
  if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < wanted) {
    limit.rlim_cur = wanted;
    setrlimit(RLIMIT_STACK, &limit);
  }
}

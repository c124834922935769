#pragma once
// Runs a test step on a thread with a small stack, so that a walk that
// recursed once per level of a deep tree overflows it.
#include <gtest/gtest.h>

#include <pthread.h>

namespace testsupport {

// Runs `f` on a thread whose stack is 1 MB and waits for it.
template <class F>
void onSmallStack(F f) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 1 << 20);
  pthread_t thread;
  auto run = [](void* p) -> void* {
    (*static_cast<F*>(p))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, run, &f), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

}  // namespace testsupport

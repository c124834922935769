#pragma once
// Runs a test step on a thread with a small stack, so that a walk that
// recursed once per level of a deep tree overflows it.
#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>

namespace testsupport {

// Runs `f` on a thread whose stack is exactly `bytes` long (a multiple of the
// page size), below an inaccessible page, and waits for it. The stack is the
// test's own: no stack a finished thread left behind, which may be larger,
// stands in for it.
template <class F>
void onStackOf(size_t bytes, F f) {
  const size_t page = size_t(sysconf(_SC_PAGESIZE));
  void* block = mmap(nullptr, bytes + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  ASSERT_NE(block, MAP_FAILED);
  ASSERT_EQ(mprotect(block, page, PROT_NONE), 0);
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstack(&attr, static_cast<char*>(block) + page, bytes);
  pthread_t thread;
  auto run = [](void* p) -> void* {
    (*static_cast<F*>(p))();
    return nullptr;
  };
  int created = pthread_create(&thread, &attr, run, &f);
  if (created == 0) pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  munmap(block, bytes + page);
  ASSERT_EQ(created, 0);
}

// Runs `f` on a thread whose stack is 1 MB and waits for it.
template <class F>
void onSmallStack(F f) {
  onStackOf(size_t(1) << 20, f);
}

}  // namespace testsupport

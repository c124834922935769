/* Preloaded into ztcl, it makes every new thread fail as a process at its
   limit of processes sees it (EAGAIN). Nothing else changes. */
#include <errno.h>
#include <pthread.h>

int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg) {
  (void)thread;
  (void)attr;
  (void)start;
  (void)arg;
  return EAGAIN;
}

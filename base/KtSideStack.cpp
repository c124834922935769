#include "base/KtSideStack.h"

#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

// What the two sides of the switch share.
struct Switch {
  const std::function<void()>* work = nullptr;
  ucontext_t caller;
  ucontext_t side;
  // The caller's stack, for the sanitizer's switch back.
  const void* callerBottom = nullptr;
  size_t callerSize = 0;
};

// The side's entry: the switch arrives as two halves of its address, the
// arguments makecontext passes being ints. Returning resumes the caller (uc_link).
void enter(unsigned high, unsigned low) {
  Switch* s = reinterpret_cast<Switch*>((uintptr_t(high) << 32) | uintptr_t(low));
#if defined(__SANITIZE_ADDRESS__)
  __sanitizer_finish_switch_fiber(nullptr, &s->callerBottom, &s->callerSize);
#endif
  (*s->work)();
#if defined(__SANITIZE_ADDRESS__)
  // This side ends for good: no fake stack of it is kept.
  __sanitizer_start_switch_fiber(nullptr, s->callerBottom, s->callerSize);
#endif
}

// The C library's swapcontext. The address sanitizer's own stands in front of
// it, warning once a process that it may be misled, which the switch below
// avoids by telling it of each change of stack and clearing the new stack's
// shadow itself.
int switchContext(ucontext_t* from, ucontext_t* to) {
#if defined(__SANITIZE_ADDRESS__)
  using Fn = int(ucontext_t*, const ucontext_t*);
  static Fn* const libc = [] {
    void* handle = dlopen("libc.so.6", RTLD_LAZY | RTLD_NOLOAD);
    void* function = handle ? dlsym(handle, "swapcontext") : nullptr;
    return function ? reinterpret_cast<Fn*>(function) : &swapcontext;
  }();
  return libc(from, to);
#else
  return swapcontext(from, to);
#endif
}

}  // namespace

bool KtSideStack::run(size_t wanted, const std::function<void()>& work) {
  const size_t page = size_t(sysconf(_SC_PAGESIZE));
  if (wanted > SIZE_MAX / 2) return false;
  const size_t bytes = (wanted + page - 1) / page * page;
  void* block = mmap(nullptr, bytes + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK,
                     -1, 0);
  if (block == MAP_FAILED) return false;
  char* stack = static_cast<char*>(block) + page;
  Switch s;
  s.work = &work;
  if (mprotect(block, page, PROT_NONE) != 0 || getcontext(&s.side) != 0) {
    munmap(block, bytes + page);
    return false;
  }
  s.side.uc_stack.ss_sp = stack;
  s.side.uc_stack.ss_size = bytes;
  s.side.uc_link = &s.caller;
  const uintptr_t address = reinterpret_cast<uintptr_t>(&s);
  makecontext(&s.side, reinterpret_cast<void (*)()>(enter), 2, unsigned(address >> 32), unsigned(address & 0xffffffffu));
#if defined(__SANITIZE_ADDRESS__)
  ASAN_UNPOISON_MEMORY_REGION(stack, bytes);
  void* fakeStack = nullptr;
  __sanitizer_start_switch_fiber(&fakeStack, stack, bytes);
#endif
  const bool switched = switchContext(&s.caller, &s.side) == 0;
#if defined(__SANITIZE_ADDRESS__)
  __sanitizer_finish_switch_fiber(fakeStack, nullptr, nullptr);
#endif
  munmap(block, bytes + page);
  return switched;
}

#include "base/KtStackOverflow.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstring>

#include "base/KtEndSignals.h"
#include "base/KtStack.h"

namespace {

// The system keeps this much unmapped below a growing stack (Linux's
// stack_guard_gap, 1 MB); a frame may reach past it.
const uintptr_t kGap = uintptr_t(1) << 20;
const uintptr_t kBelow = 2 * kGap;
// How far from the stack pointer the faulting access may lie.
const uintptr_t kFrameReach = 512 * 1024;
// Room for this handler, and for a sanitizer's report on a fault handed on.
const size_t kAltStack = 256 * 1024;

char gLine[256];
size_t gLineLength = 0;
uintptr_t gFloor = 0;
pid_t gThread = 0;
struct sigaction gBefore;

uintptr_t stackPointerOf(void* context) {
#if defined(__x86_64__)
  return uintptr_t(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RSP]);
#elif defined(__aarch64__)
  return uintptr_t(static_cast<ucontext_t*>(context)->uc_mcontext.sp);
#else
  (void)context;
  return 0;
#endif
}

void onFault(int number, siginfo_t* info, void* context) {
  uintptr_t address = reinterpret_cast<uintptr_t>(info->si_addr);
  pid_t thread = pid_t(syscall(SYS_gettid));
  if (thread != gThread || !KtIsStackOverflow(address, gFloor, stackPointerOf(context))) {
    // Not ours: the fault comes again on return, to the handling before.
    sigaction(number, &gBefore, nullptr);
    return;
  }
  KtSignalSafeWrite(STDERR_FILENO, gLine, gLineLength);
  KtRunEndSignalDuties();
  signal(number, SIG_DFL);
}

// An alternate stack for the handler, unless the thread has one as large.
void ensureAltStack() {
  stack_t current;
  if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE) && current.ss_size >= kAltStack) return;
  void* block = mmap(nullptr, kAltStack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) return;
  stack_t alt;
  memset(&alt, 0, sizeof alt);
  alt.ss_sp = block;
  alt.ss_size = kAltStack;
  if (sigaltstack(&alt, nullptr) != 0) munmap(block, kAltStack);
}

}  // namespace

bool KtIsStackOverflow(uintptr_t address, uintptr_t floor, uintptr_t stackPointer) {
  if (floor == 0) return false;
  bool atTheEnd = address + kBelow >= floor && address < floor + kBelow;
  bool nearThePointer = stackPointer == 0 || (address + kFrameReach >= stackPointer && address <= stackPointer + kFrameReach);
  return atTheEnd && nearThePointer;
}

void KtCatchStackOverflow(const char* line) {
  size_t length = strlen(line);
  if (length > sizeof gLine) length = sizeof gLine;
  memcpy(gLine, line, length);
  gLineLength = length;
  gFloor = KtStackFloor();
  gThread = pid_t(syscall(SYS_gettid));
  ensureAltStack();
  struct sigaction current;
  if (sigaction(SIGSEGV, nullptr, &current) != 0) return;
  if ((current.sa_flags & SA_SIGINFO) && current.sa_sigaction == onFault) return;
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_sigaction = onFault;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  if (sigaction(SIGSEGV, &action, &gBefore) != 0) return;
}

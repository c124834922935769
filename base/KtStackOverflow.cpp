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
// The handling before this one's, to which every fault not an overflow goes.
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

pid_t threadId() { return pid_t(syscall(SYS_gettid)); }

// True for a fault the system raised; false for a signal a process sent
// (kill, tgkill, sigqueue and the like), which comes with a code of 0 or less.
bool raisedBySystem(const siginfo_t* info) { return info->si_code > 0; }


// What the system would have done with the signal had this handler never
// been installed.
void handOn(int number, siginfo_t* info, void* context) {
  struct sigaction before = gBefore;
  if (before.sa_flags & SA_RESETHAND) {
    // A one-time handler gives way to the default action before it runs.
    memset(&gBefore, 0, sizeof gBefore);
    gBefore.sa_handler = SIG_DFL;
  }
  if (before.sa_handler == SIG_DFL) {
    // As the default action, with the last duties for a signal a process sent.
    KtEndBySignal(number, info);
    return;
  }
  if (before.sa_handler == SIG_IGN) {
    // The system lets no fault be ignored.
    if (raisedBySystem(info)) KtRestoreDefaultSignalAction(number);
    return;
  }
  // The handler runs with the signals it asked to be blocked, and with this
  // one blocked (as it is here) unless it asked otherwise.
  sigset_t was;
  pthread_sigmask(SIG_BLOCK, &before.sa_mask, &was);
  if (before.sa_flags & SA_NODEFER) {
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, number);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  }
  if (before.sa_flags & SA_SIGINFO)
    before.sa_sigaction(number, info, context);
  else
    before.sa_handler(number);
  pthread_sigmask(SIG_SETMASK, &was, nullptr);
}

void onFault(int number, siginfo_t* info, void* context) {
  bool overflow = raisedBySystem(info) && threadId() == gThread &&
                  KtIsStackOverflow(reinterpret_cast<uintptr_t>(info->si_addr), gFloor, stackPointerOf(context));
  if (!overflow) {
    handOn(number, info, context);
    return;
  }
  KtSignalSafeWrite(STDERR_FILENO, gLine, gLineLength);
  KtRunEndSignalDuties();
  // The fault comes again when the handler returns and ends the process by
  // the signal, with a core where cores are on.
  KtRestoreDefaultSignalAction(number);
}

// An alternate stack for the handler, with an inaccessible page below it,
// unless the thread has one as large.
void ensureAltStack() {
  stack_t current;
  if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE) && current.ss_size >= kAltStack) return;
  size_t page = size_t(sysconf(_SC_PAGESIZE));
  void* block = mmap(nullptr, page + kAltStack, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) return;
  char* usable = static_cast<char*>(block) + page;
  stack_t alt;
  memset(&alt, 0, sizeof alt);
  alt.ss_sp = usable;
  alt.ss_size = kAltStack;
  if (mprotect(usable, kAltStack, PROT_READ | PROT_WRITE) != 0 || sigaltstack(&alt, nullptr) != 0)
    munmap(block, page + kAltStack);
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
  gThread = threadId();
  ensureAltStack();
  struct sigaction current;
  if (sigaction(SIGSEGV, nullptr, &current) != 0) return;
  if ((current.sa_flags & SA_SIGINFO) && current.sa_sigaction == onFault) return;
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_sigaction = onFault;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  sigaction(SIGSEGV, &action, &gBefore);
}

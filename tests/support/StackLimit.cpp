// Runs a program under a stack limit, as `ulimit -s` would:
// "stack_limit <soft> <hard> <program> [<arg> ...]", each limit in KB or
// "unlimited". Status 2 when the limit cannot be set or the program not started.
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool readLimit(const char* text, rlim_t* out) {
  if (strcmp(text, "unlimited") == 0) {
    *out = RLIM_INFINITY;
    return true;
  }
  char* end = nullptr;
  unsigned long kb = strtoul(text, &end, 10);
  if (end == text || *end) return false;
  *out = rlim_t(kb) * 1024;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  struct rlimit limit;
  if (argc < 4 || !readLimit(argv[1], &limit.rlim_cur) || !readLimit(argv[2], &limit.rlim_max)) {
    fprintf(stderr, "usage: stack_limit <soft KB|unlimited> <hard KB|unlimited> <program> [<arg> ...]\n");
    return 2;
  }
  if (setrlimit(RLIMIT_STACK, &limit) != 0) {
    fprintf(stderr, "stack_limit: %s\n", strerror(errno));
    return 2;
  }
  execv(argv[3], argv + 3);
  fprintf(stderr, "stack_limit: %s: %s\n", argv[3], strerror(errno));
  return 2;
}

/*
 * Wraps POSIX and glibc calls for the environment, error texts, processor and clock-tick counts,
 * sleeping, process checks and the effective user's passwd entry. Each function that returns a
 * char* hands back a strdup copy that the caller frees.
 */
#include "base/KtSystem.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>

#include <pwd.h>
#include <signal.h>
#include <sys/sysinfo.h>
#include <sys/times.h>
#include <unistd.h>

char* KtGetEnv(const char* name) {
  const char* v = getenv(name);
  return v ? strdup(v) : nullptr;
}

char* KtGetEnvCopy(const char* name) { return KtGetEnv(name); }

bool KtHasEnv(const char* name) {
  // The copy is freed at once; only whether one was made decides the result.
  char* v = KtGetEnv(name);
  free(v);
  return v != nullptr;
}

char* KtGetEnvOrExit(const char* name) {
  char* v = KtGetEnv(name);
  if (!v) {
    fprintf(stderr, "Environment variable '%s' not defined.\n", name);
    exit(1);
  }
  return v;
}

KtStr KtGetEnvStr(const char* name) { return KtStr(getenv(name)); }

void KtSetEnv(const char* name, const char* value) { setenv(name, value, 1); }

void KtUnsetEnv(const char* name) { unsetenv(name); }

void KtCheckLang() {
  static bool checked = false;
  if (checked) return;
  checked = true;
  const char* lang = getenv("LANG");
  if (!lang) {
    std::cerr << "LANG environment variable is not defined!\n";
    return;
  }
  char copy[32];
  snprintf(copy, sizeof copy, "%s", lang);
  if (char* dot = strchr(copy, '.')) *dot = '\0';
  // Only the part of LANG before its first '.', cut to 31 characters, is tested: "en_US.UTF-8"
  // leaves "en_US" and switches to POSIX, while ".UTF-8" or an empty LANG keeps the locale.
  if (copy[0]) setlocale(LC_ALL, "POSIX");
}

char* KtStrerror(int error) {
  char buf[1024];
  // This is the GNU form, which returns the text in buf or elsewhere; it is copied because buf
  // ends with this call.
  const char* text = strerror_r(error, buf, sizeof buf);
  return strdup(text);
}

KtStr KtErrorText(int error) {
  char* t = KtStrerror(error);
  KtStr s(t);
  free(t);
  return s;
}

int KtProcessorCount() { return get_nprocs_conf(); }

long KtClockTicksPerSecond() { return sysconf(_SC_CLK_TCK); }

void KtSleepTicks(int ticks) {
  long rate = KtClockTicksPerSecond();
  struct timespec ts;
  ts.tv_sec = ticks / rate;
  // At 100 ticks a second, 250 ticks sleep 2 s plus 50 × 10,000,000 ns.
  ts.tv_nsec = (1000000000L / rate) * (ticks % rate);
  nanosleep(&ts, nullptr);
}

long KtProcessTicks() {
  struct tms t;
  return long(times(&t));
}

// Signal 0 sends nothing and only checks that a signal could be delivered.
bool KtProcessAlive(pid_t pid) { return kill(pid, 0) == 0; }

bool KtUserNames(KtStr* loginOut, KtStr* fullNameOut) {
  struct passwd* pw = getpwuid(geteuid());
  if (!pw) return false;
  if (loginOut) *loginOut = pw->pw_name;
  if (fullNameOut) *fullNameOut = pw->pw_gecos;
  return true;
}

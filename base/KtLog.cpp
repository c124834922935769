/*
 * Holds the log settings in one static built on first use and reopens the log file for every line,
 * writing the whole stamped line before closing it. KtLogPrintf first makes sure the file exists
 * and rotates it when oversized.
 */
#include "base/KtLog.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/KtFileUtil.h"

namespace {

struct LogSettings {
  // KtTempDir() is read on the first call to settings(), not at program start.
  KtStr path = KtStr(KtTempDir()) + "/default.log";
  KtStr lastPath = KtStr(KtTempDir()) + "/default.last_log";
  KtStr prefix;
  int64_t maxSize = 100000;
};

LogSettings& settings() {
  static LogSettings s;
  return s;
}

// Writes [prefix ": "] text to standard error.
void complain(const std::string& text) {
  const KtStr& prefix = settings().prefix;
  // Only a null prefix is left out; an empty one still prints ": ".
  if (!prefix.isNull()) std::cerr << prefix.chars() << ": ";
  std::cerr << text;
}

bool exists(const char* path) {
  struct stat st;
  return lstat(path, &st) == 0;
}

bool writeLogText(int fd, const std::string& text) {
  const char* p = text.data();
  size_t n = text.size();
  while (n > 0) {
    // write may take fewer bytes than asked, so the rest is sent again; EINTR retries, any other
    // error fails.
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= size_t(w);
  }
  return true;
}

}  // namespace

void KtLogSetPath(const KtStr& path) { settings().path = path; }
void KtLogSetLastPath(const KtStr& path) { settings().lastPath = path; }
void KtLogSetPrefix(const KtStr& prefix) { settings().prefix = prefix; }
void KtLogSetMaxSize(int64_t bytes) { settings().maxSize = bytes; }
KtStr KtLogPath() { return settings().path; }
KtStr KtLogLastPath() { return settings().lastPath; }

bool KtLogRemoveFiles() {
  unlink(settings().lastPath.chars());
  return unlink(settings().path.chars()) == 0;
}

bool KtLogCreate() {
  const char* path = settings().path.chars();
  // O_TRUNC empties an existing log; O_NOFOLLOW makes the open fail when the path is a symbolic
  // link.
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  bool ok = fd >= 0;
  if (fd >= 0 && close(fd) != 0) ok = false;
  if (!ok) complain(std::string("Unable to create \"") + path + "\".\n");
  return ok;
}

void KtLogWrite(const char* text) {
  int fd = open(settings().path.chars(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    complain("Unable to open log file.\n");
    return;
  }
  char stamp[80];
  time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  // A stamp that does not fit the buffer becomes empty, giving "() ".
  if (strftime(stamp, sizeof stamp, "%m/%d/%Y %T", &local) == 0) stamp[0] = '\0';
  std::string line;
  if (!settings().prefix.isNull()) line.append(settings().prefix.chars()).append(": ");
  line.append("(").append(stamp).append(") ");
  if (text) line.append(text);
  line.append("\n");
  bool ok = writeLogText(fd, line);
  if (close(fd) != 0) ok = false;
  if (!ok) complain("Unable to write log file.\n");
}

void KtLogPrintf(const char* format, ...) {
  LogSettings& s = settings();
  // When creation fails, KtLogCreate has complained already, so two lines reach standard error.
  if (!exists(s.path.chars()) && !KtLogCreate()) {
    complain("Unable to create log file.\n");
    return;
  }
  struct stat st;
  // Rotation needs a size strictly above the limit: with 100000, a file of exactly 100000 bytes
  // stays.
  if (lstat(s.path.chars(), &st) == 0 && int64_t(st.st_size) > s.maxSize) {
    if (exists(s.lastPath.chars())) unlink(s.lastPath.chars());
    // A failed rename must not let the new log overwrite the old one.
    if (rename(s.path.chars(), s.lastPath.chars()) != 0 || !KtLogCreate()) {
      complain("Unable to rename log file.\n");
      return;
    }
  }
  char buffer[1024];
  va_list ap;
  va_start(ap, format);
  vsnprintf(buffer, sizeof buffer, format, ap);
  va_end(ap);
  KtLogWrite(buffer);
}

/*
 * Wraps POSIX calls on paths and descriptors. The plain tests call access or stat and answer false
 * on any error. KtCheckReadable, KtCheckWritable, KtOpenRegularFile and KtCopyFile push their
 * reasons onto the message stack, with each summary line on top of its cause. Path text is taken
 * apart by KtDirName and KtBaseName, which accept both '/' and '\\' as separators and ignore one
 * trailing separator; KtAbsolutePath and KtCheckWritable build on them. Descriptors are opened
 * non-blocking and close-on-exec, so a FIFO or device found in place of a file cannot stall the
 * caller.
 */
#include "base/KtFileUtil.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/KtAtomicFile.h"
#include "base/KtMessageStack.h"
#include "base/KtStrUtil.h"
#include "base/KtSystem.h"

namespace {

// Compares only the file-type bits of st_mode with type. Because stat follows symbolic links, a
// link to a directory counts as a directory, and a missing path gives false.
bool statIs(const char* path, mode_t type) {
  struct stat st;
  return stat(path, &st) == 0 && (st.st_mode & S_IFMT) == type;
}

}  // namespace

bool KtFileExists(const char* path) { return access(path, F_OK) == 0; }
bool KtIsReadable(const char* path) { return access(path, R_OK) == 0; }
bool KtIsWritable(const char* path) { return access(path, W_OK) == 0; }
bool KtIsExecutable(const char* path) { return access(path, X_OK) == 0; }
bool KtIsDirectory(const char* path) { return statIs(path, S_IFDIR); }
bool KtIsFifo(const char* path) { return statIs(path, S_IFIFO); }
bool KtIsSocketFile(const char* path) { return statIs(path, S_IFSOCK); }

// Requires a regular file with the owner's execute bit. It reads the mode bits rather than calling
// access, so the result does not depend on which user runs the process.
bool KtIsExecutableFile(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IXUSR);
}

// A null path counts as relative.
bool KtIsAbsolutePath(const KtStr& path) { return !path.isNull() && path.chars()[0] == '/'; }

// A missing file and an empty file both give 0.
long long KtFileSize(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 ? (long long)st.st_size : 0;
}

// With resolveCompressed, an existing .gz or .Z variant stands in for a path that does not exist;
// see KtResolveCompressedPath.
static KtStr maybeResolved(const KtStr& path, bool resolveCompressed) {
  return resolveCompressed ? KtResolveCompressedPath(path.chars()) : path;
}

bool KtIsWritablePath(const KtStr& path, bool rc) { return KtIsWritable(maybeResolved(path, rc).chars()); }
bool KtIsReadablePath(const KtStr& path, bool rc) { return KtIsReadable(maybeResolved(path, rc).chars()); }
bool KtExistsPath(const KtStr& path, bool rc) { return KtFileExists(maybeResolved(path, rc).chars()); }

bool KtUnlink(const char* path) { return unlink(path) == 0; }
bool KtRemoveDir(const char* path) { return rmdir(path) == 0; }
bool KtChangeDir(const char* path) { return chdir(path) == 0; }
FILE* KtFopen(const char* path, const char* mode) { return fopen(path, mode); }

// Reads a character at a time up to '\n' or EOF. The result is false only when EOF came before any
// character, so an empty line between two line ends still gives true with an empty line.
bool KtReadLine(FILE* in, KtStr& line) {
  std::string text;
  int c;
  while ((c = fgetc(in)) != EOF && c != '\n') text += char(c);
  line.assign(text.c_str(), unsigned(text.size()));
  return c != EOF || !text.empty();
}

namespace {

// A path as messages quote it: at most kKtMessageQuoteLength characters.
KtStr quoted(const char* path) { return KtQuoteForMessage(KtStr(path ? path : "")); }

void pushNotRegular(const char* path) { KtPushError("\"%s\" is not a regular file.", quoted(path).chars()); }

// True for a file that exists and is neither a regular file nor a directory.
bool isSpecialFile(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

}  // namespace

// Opening the file decides the answer. On success, the descriptor's type settles it. On failure,
// existence, type and readability are tested in that order to choose the reason, and each reason
// is pushed before its "Unable to ..." line so that line lies on top.
bool KtCheckReadable(const char* path) {
  // Without O_NONBLOCK the open of a FIFO would wait for a writer.
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (!KtFileExists(path)) {
      KtPushError("File does not exist.");
      KtPushError("Unable to open \"%s\".", quoted(path).chars());
      return false;
    }
    if (isSpecialFile(path)) {
      pushNotRegular(path);
      return false;
    }
    if (KtIsReadable(path)) {
      if (!KtIsDirectory(path)) return true;
      KtPushError("File is a directory.");
      KtPushError("Unable to read \"%s\".", quoted(path).chars());
      return false;
    }
    KtPushError("Insufficient access to read file.  Check permissions.");
    KtPushError("Unable to read \"%s\".", quoted(path).chars());
    return false;
  }
  // fstat on the open descriptor sees the file that was actually opened, even if the path was
  // replaced after the open.
  struct stat st;
  bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  close(fd);
  if (!regular) {
    pushNotRegular(path);
    return false;
  }
  return true;
}

int KtOpenRegularFile(const char* path) {
  // Devices are not even opened: opening one can have effects of its own.
  if (isSpecialFile(path)) {
    pushNotRegular(path);
    errno = EINVAL;
    return -1;
  }
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  // The file may have changed since the test: the descriptor is what counts.
  struct stat st;
  // O_NONBLOCK was needed only for the open; clearing it gives the caller ordinary blocking reads.
  // A failure to clear it is reported the same way as a non-regular file.
  int flags = fcntl(fd, F_GETFL);
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    close(fd);
    pushNotRegular(path);
    errno = EINVAL;
    return -1;
  }
  return fd;
}

KtStr KtDescriptorPath(int fd) { return KtStr().sprintf("/proc/self/fd/%d", fd); }

// An existing path must be a writable non-directory. A new path needs a parent directory that
// exists and is writable. A bare name such as out.txt in /home/u becomes /home/u/out.txt, so its
// parent is /home/u; a parent that comes out null or empty falls back to "/".
bool KtCheckWritable(const char* path) {
  if (KtFileExists(path)) {
    if (KtIsDirectory(path)) {
      KtPushError("File is a directory.");
    } else if (!KtIsWritable(path)) {
      KtPushError("Insufficient access to write to existing file.  Check permissions.");
    } else {
      return true;
    }
  } else {
    KtStr full(path);
    if (!strchr(path, '/')) {
      char cwd[4097];
      if (getcwd(cwd, sizeof cwd)) full = KtStr(cwd) + "/" + path;
    }
    KtStr dir = KtDirName(full.chars());
    if (dir.isNull() || dir.length() == 0) dir = "/";
    if (KtFileExists(dir.chars())) {
      if (KtIsWritable(dir.chars())) return true;
      KtPushError("Insufficient access to create file in \"%s\".  Check permissions.", KtEscapeForMessage(dir).chars());
    } else {
      KtPushError("Parent directory \"%s\" does not exist.", KtEscapeForMessage(dir).chars());
    }
  }
  // Every failing branch reaches this line, so the summary lands on top of the specific reason.
  KtPushError("File \"%s\" is unwritable.", KtEscapeForMessage(path).chars());
  return false;
}

// Null parts count as empty, and a '/' is added only when dir does not already end in one. ("/a/",
// "b") and ("/a", "b") both give /a/b, while ("", "b") gives /b.
KtStr KtJoinPath(const KtStr& dir, const KtStr& name) {
  KtStr d = dir.isNull() ? KtStr("") : dir;
  KtStr n = name.isNull() ? KtStr("") : name;
  if (d.length() > 0 && d.chars()[d.length() - 1] == '/') return d + n;
  return d + "/" + n;
}

KtStr KtJoinPathExt(const KtStr& dir, const KtStr& base, const KtStr& ext) {
  return KtJoinPath(dir, base + "." + ext);
}

// A working copy without one trailing separator, and the index of the last
// separator ('/' first, else '\\'), -1 when none.
static std::string dropTrailingSeparator(const char* path, long* sep) {
  std::string copy(path);
  if (!copy.empty() && (copy.back() == '/' || copy.back() == '\\')) copy.pop_back();
  // '\\' is searched only when no '/' is present, so in a/b\\c the separator found is the '/'.
  size_t p = copy.rfind('/');
  if (p == std::string::npos) p = copy.rfind('\\');
  *sep = p == std::string::npos ? -1 : long(p);
  return copy;
}

// One trailing separator is ignored, so /a/b/ gives b. A name with no separator comes back
// unchanged, and an empty or null path gives null.
KtStr KtBaseName(const char* path) {
  if (!path || !*path) return KtStr();
  long sep;
  std::string copy = dropTrailingSeparator(path, &sep);
  if (sep < 0) return KtStr(path);
  return KtStr(copy.c_str() + sep + 1);
}

// Null for an empty path, for "/" and for a name with no separator; a separator at index 0 gives
// "/". Example: /a/b/ drops its trailing '/', finds the separator at index 2 and gives /a, while
// /a gives /.
KtStr KtDirName(const char* path) {
  if (!path || !*path || strcmp(path, "/") == 0) return KtStr();
  long sep;
  std::string copy = dropTrailingSeparator(path, &sep);
  if (sep < 0) return KtStr();
  if (sep == 0) return KtStr("/");
  return KtStr(copy.c_str(), unsigned(sep));
}

// All three outputs are reset first, so each is null when its part is absent. The directory text
// is cut from the path, then the last '.' splits the rest: /x/y.tar.gz gives /x, y.tar and gz. A
// rest with no '.' is all base.
void KtSplitPath(const char* path, KtStr* dirOut, KtStr* baseOut, KtStr* extOut) {
  if (dirOut) *dirOut = KtStr();
  if (baseOut) *baseOut = KtStr();
  if (extOut) *extOut = KtStr();
  if (!path) return;
  KtStr dir = KtDirName(path);
  if (dirOut) *dirOut = dir;
  std::string rest(path);
  if (!dir.isNull()) {
    size_t at = rest.find(dir.chars());
    if (at != std::string::npos) rest.erase(at, size_t(dir.length()));
    if (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
  }
  size_t dot = rest.rfind('.');
  if (dot == std::string::npos) {
    if (baseOut && !rest.empty()) *baseOut = rest.c_str();
    return;
  }
  if (baseOut) *baseOut = KtStr(rest.c_str(), unsigned(dot));
  if (extOut) *extOut = KtStr(rest.c_str() + dot + 1);
}

// Resolves the last component against the resolved parent, recursing toward the root; past 4096
// levels the result is null. Example: for /a/b/../c, the parent /a/b/.. resolves to the dirname of
// /a/b, which is /a, and appending c gives /a/c.
static KtStr absoluteOf(const KtStr& path, const char* cwd, int depth) {
  if (path.isNull() || depth > 4096) return KtStr();
  if (path == "/") return path;
  KtStr name = KtBaseName(path.chars());
  KtStr parent = KtDirName(path.chars());
  if (parent.isNull()) return path;  // a relative single name: cannot happen once absolute
  if (name == ".") return absoluteOf(parent, cwd, depth + 1);
  if (name == "..") {
    if (parent == "/") return KtStr();  // above the root
    KtStr p = absoluteOf(parent, cwd, depth + 1);
    return p.isNull() ? p : KtDirName(p.chars());
  }
  if (parent == "/") return KtStr("/") + name;
  KtStr p = absoluteOf(parent, cwd, depth + 1);
  if (p.isNull()) return p;
  return p == "/" ? KtStr("/") + name : p + "/" + name;
}

KtStr KtAbsolutePath(const char* path, const char* cwd) {
  if (!path) return KtStr();
  KtStr full;
  if (path[0] == '/') {
    full = path;
  } else {
    KtStr base = cwd ? KtStr(cwd) : KtCurrentDir();
    full = base + "/" + path;
  }
  return absoluteOf(full, cwd, 0);
}

// A failed getcwd, for instance a name longer than the 4096-byte buffer, or an answer not starting
// with '/' ends the process.
KtStr KtCurrentDir() {
  char buf[4096];
  if (!getcwd(buf, sizeof buf) || buf[0] != '/') {
    std::cerr << "Could not get absolute path of current working directory.\n";
    exit(1);
  }
  return KtStr(buf);
}

// readlink adds no terminator and truncates without saying so, so a result that reaches the last
// byte of the buffer may be cut, and the buffer is doubled. A 20-character path reads 10 bytes
// from a 10-byte buffer and 20 from a 20-byte one, both too close to the end, then 20 from a
// 40-byte buffer, which is returned.
KtStr KtExecutablePath() {
  std::vector<char> buf(10);
  for (;;) {
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) {
      std::cerr << "Unable to read link " << "/proc/self/exe" << "\n";
      return KtStr();
    }
    if (size_t(n) < buf.size() - 1) return KtStr(buf.data(), unsigned(n));
    buf.resize(buf.size() * 2);
  }
}

const char* KtTempDir() { return "/var/tmp"; }

// Parents are created first by recursing on KtDirName, so /a/b/c makes /a, then /a/b, then /a/b/c.
// mkdir's mode 0777 is narrowed by the process umask.
bool KtMakeDirs(const KtStr& path, KtStr* errorOut) {
  const char* p = path.chars();
  if (KtFileExists(p)) {
    if (KtIsDirectory(p)) return true;
    if (errorOut) *errorOut = path + " already exists, but is not a directory.";
    return false;
  }
  KtStr parent = KtDirName(p);
  if (!parent.isNull() && parent.length() > 0 && !KtMakeDirs(parent, errorOut)) return false;
  if (mkdir(p, 0777) != 0 && errorOut) {
    int e = errno;
    if (e == EACCES)
      *errorOut = KtDirName(p) + " is not writable.";
    else if (e == EEXIST)
      *errorOut = path + " already exists.";
    else
      *errorOut = path + " " + KtErrorText(e);
  }
  // Success is judged by whether a directory is now there, not by mkdir's result. Losing a race
  // with another process creating the same directory still gives true, though errorOut may then
  // hold the "already exists" text.
  return KtIsDirectory(p);
}

// Each length check requires at least one character before the extension, so a name that is only
// .gz has no kind.
bool KtCompressionKind(const char* fileName, KtStr* kindOut) {
  KtStr n(fileName);
  const char* kind = nullptr;
  if (n.length() > 2 && n.endsWith(".Z"))
    kind = "Z";
  else if (n.length() > 3 && n.endsWith(".gz"))
    kind = "gz";
  else if (n.length() > 5 && n.endsWith(".jpeg"))
    kind = "jpeg";
  if (!kind) return false;
  if (kindOut) *kindOut = kind;
  return true;
}

KtStr KtStripCompressionExt(const char* fileName, KtStr* extOut) {
  KtStr n(fileName);
  if (extOut) *extOut = KtStr();
  // Names of two characters or fewer are returned unchanged. .gz is tested before .Z; any other
  // name, .jpeg included, keeps its text and leaves extOut null.
  if (n.length() <= 2) return n;
  if (n.endsWith(".gz")) {
    if (extOut) *extOut = ".gz";
    return n.dropRight(3);
  }
  if (n.endsWith(".Z")) {
    if (extOut) *extOut = ".Z";
    return n.dropRight(2);
  }
  return n;
}

KtStr KtResolveCompressedPath(const char* path) {
  if (KtFileExists(path)) return KtStr(path);
  KtStr gz = KtStr(path) + ".gz";
  if (KtFileExists(gz.chars())) return gz;
  KtStr z = KtStr(path) + ".Z";
  if (KtFileExists(z.chars())) return z;
  return KtStr(path);
}

bool KtCommandOnPath(const char* command, KtStr* pathOut) {
  KtStr path = KtGetEnvStr("PATH");
  if (path.isNull()) return false;
  for (KtStr entry; !(entry = path.nextToken(":")).isNull();) {
    KtStr cand = KtJoinPath(entry, command);
    if (KtFileExists(cand.chars()) && KtIsExecutable(cand.chars())) {
      if (pathOut) *pathOut = cand;
      return true;
    }
  }
  return false;
}

// Unlike KtCommandOnPath, the candidate must be a regular file with the owner's execute bit. The
// PATH entry is joined with '/' even when it already ends in one.
KtStr KtFindExecutableOnPath(const KtStr& name) {
  KtStr path = KtGetEnvStr("PATH");
  if (path.isNull()) return KtStr();
  for (KtStr entry; !(entry = path.nextToken(":")).isNull();) {
    KtStr cand = entry + "/" + name;
    if (KtFileExists(cand.chars()) && KtIsExecutableFile(cand.chars())) return cand;
  }
  return KtStr();
}

// The source comes from KtOpenRegularFile, so a FIFO or device is refused rather than read. The
// data goes through KtAtomicFile in 64 KiB chunks.
bool KtCopyFile(const char* source, const char* target) {
  int in = KtOpenRegularFile(source);
  if (in < 0) {
    KtPushErrorStr(KtStr("Couldn't open ") + KtEscapeForMessage(source));
    return false;
  }
  // The target is replaced only by a complete copy.
  KtAtomicFile copy;
  int out = copy.create(target, 0644);
  if (out < 0) {
    KtPushErrorStr(KtStr("Couldn't create ") + KtEscapeForMessage(target));
    close(in);
    return false;
  }
  std::vector<char> chunk(65536);
  bool writeFailed = false, readOk = true;
  for (;;) {
    ssize_t n = read(in, chunk.data(), chunk.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      readOk = false;
      break;
    }
    if (n == 0) break;
    // write may take only part of a chunk, so the loop resumes at done until the whole chunk is
    // out. EINTR retries; a zero or negative count ends the copy as failed.
    for (ssize_t done = 0; done < n;) {
      ssize_t w = write(out, chunk.data() + done, size_t(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        writeFailed = true;
        break;
      }
      done += w;
    }
  }
  close(in);
  // commit is reached only when every read and write succeeded. The failing branches return
  // without it and push no message.
  if (!readOk || writeFailed) return false;
  return copy.commit();
}

// O_NONBLOCK keeps the open from waiting when the path is a FIFO. Any failure gives 0, the same
// value a new KtFileTimeStamp holds.
time_t KtFileModTime(const char* path, bool resolveCompressed) {
  KtStr p = resolveCompressed ? KtResolveCompressedPath(path) : KtStr(path);
  int fd = open(p.chars(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return 0;
  struct stat st;
  time_t t = fstat(fd, &st) == 0 ? st.st_mtime : 0;
  close(fd);
  return t;
}

// A null path never counts as changed. Otherwise any difference from the recorded time counts, so
// a file that disappears after update reports a change unless its recorded time was 0.
bool KtFileTimeStamp::changed(bool resolveCompressed) const {
  if (path_.isNull()) return false;
  return KtFileModTime(path_.chars(), resolveCompressed) != time_;
}

void KtFileTimeStamp::update(bool resolveCompressed) {
  if (!path_.isNull()) time_ = KtFileModTime(path_.chars(), resolveCompressed);
}

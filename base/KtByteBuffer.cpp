/*
 * Keeps a growable, owned byte block and moves whole files through it. Built-in files are decoded
 * line by line from uuencoded text: either written under the current directory, optionally run
 * through gunzip, or appended into a buffer. A buffer is saved through KtAtomicFile, and loaded by
 * sizing it to the file and reading until it is full. Every failure is pushed on the message
 * stack.
 */
#include "base/KtByteBuffer.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/KtArray.h"
#include "base/KtAtomicFile.h"
#include "base/KtFileUtil.h"
#include "base/KtMessageStack.h"
#include "base/KtSStream.h"
#include "base/KtStrUtil.h"

extern char** environ;

KtByteBuffer::~KtByteBuffer() { clear(); }

void KtByteBuffer::clear() {
  std::free(begin_);
  begin_ = end_ = capacityEnd_ = nullptr;
}

// Reallocates to exactly n bytes and rebuilds end_ from the old count, so callers pass n of at
// least size(): append passes more than size(), and reset calls it right after clear.
void KtByteBuffer::reserve(size_t n) {
  size_t used = size();
  unsigned char* block = static_cast<unsigned char*>(KtArrayRealloc(begin_, n));
  if (!block) KtArrayAllocFailed(n, n);
  begin_ = block;
  end_ = block + used;
  capacityEnd_ = block + n;
}

void KtByteBuffer::append(const unsigned char* data, size_t n) {
  if (n == 0) return;
  if (size_t(capacityEnd_ - end_) < n) {
    size_t want = size() + n;
    size_t cap = size_t(capacityEnd_ - begin_) * 2;
    // Growth doubles the capacity, unless that is still too small, with a floor of 256. Capacity
    // 0, n 10: 256. Capacity 256, size 250, n 20: 512. Capacity 256, size 256, n 1000: want 1256
    // beats 512, so 1256.
    reserve(cap < want ? (want < 256 ? 256 : want) : cap);
  }
  std::memcpy(end_, data, n);
  end_ += n;
}

void KtByteBuffer::reset(size_t n) {
  clear();
  if (n == 0) return;
  reserve(n);
  // The n bytes are left unset; KtReadFileBytes fills them by reading.
  end_ = begin_ + n;
}

namespace {

// At the terminator p does not advance, so every later call also gives 0 and nothing past the
// string is read; the mask makes a backquote decode as 0, like a blank.
int uuValue(const char*& p) {
  if (*p == '\0') return 0;  // a short line: missing characters are zero bits
  return (*p++ - 32) & 63;
}

// The third blank-separated word of the header line, null when there is none.
KtStr headerName(const char* header) {
  KtStr rest(header);
  KtStr word;
  for (int i = 0; i < 3; ++i)
    if ((word = rest.nextToken(" \t")).isNull()) return KtStr();
  return word;
}

bool isEndLine(const char* line) { return std::strcmp(line, "end") == 0; }

// A name that could leave the current directory: absolute, or with a ".." part.
bool leavesDirectory(const KtStr& name) {
  // An empty name is refused as well; "a/../b" is refused, while "a/b" passes.
  if (name.length() == 0 || name.chars()[0] == '/') return true;
  KtStr rest(name);
  for (KtStr part = rest.nextToken("/"); !part.isNull(); part = rest.nextToken("/"))
    if (part == "..") return true;
  return false;
}

// Runs gunzip on the file as a child process and waits for it.
bool runGunzip(const char* file) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard input comes from /dev/null, so gunzip never reads the program's own input; "--" keeps
  // a name that starts with '-' from being taken as an option.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  const char* argv[] = {"gunzip", "--", file, nullptr};
  pid_t pid;
  int rc = posix_spawnp(&pid, "gunzip", &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int status;
  // Waiting is retried after EINTR; success means a normal exit with status 0.
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool writeAll(int fd, const unsigned char* data, size_t n) {
  while (n > 0) {
    // Partial writes continue from where they stopped, and EINTR retries.
    ssize_t w = ::write(fd, data, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += w;
    n -= size_t(w);
  }
  return true;
}

}  // namespace

int KtUudecodeLine(const char* line, unsigned char* out) {
  if (!line || !*line) return 0;
  // The first character gives the line's byte count, e.g. 'M' (77) gives 45, which is 15 groups of
  // four characters; at most 63, hence out's 63-byte requirement.
  int count = (line[0] - 32) & 63;
  const char* p = line + 1;
  int written = 0;
  while (written < count) {
    // The four declarators are evaluated in order, so a to d take consecutive characters.
    int a = uuValue(p), b = uuValue(p), c = uuValue(p), d = uuValue(p);
    unsigned char bytes[3] = {static_cast<unsigned char>((a << 2) | (b >> 4)),
                              static_cast<unsigned char>(((b & 15) << 4) | (c >> 2)),
                              static_cast<unsigned char>(((c & 3) << 6) | d)};
    // A last group can decode more bytes than the count allows; with count 4 the second group
    // stores only its first byte.
    for (int i = 0; i < 3 && written < count; ++i) out[written++] = bytes[i];
  }
  return written;
}

bool KtExtractUuencodedFile(const char* const* lines, bool gunzip) {
  // A null lines array gives a null name and so the header error.
  KtStr fileName = headerName(lines ? lines[0] : nullptr);
  if (fileName.isNull()) {
    KtPushError("Invalid built-in file header.");
    return false;
  }
  if (leavesDirectory(fileName)) {
    KtPushError("Invalid built-in file name \"%s\".", KtEscapeForMessage(fileName).chars());
    return false;
  }
  KtStr target = KtStripCompressionExt(fileName.chars());
  bool compressed = fileName.length() > 3 && fileName.endsWith(".gz");

  // An existing target ends the extraction before anything is written; the readability check's
  // result is not used, and the answer is false either way.
  if (KtFileExists(target.chars())) {
    KtCheckReadable(target.chars());
    return false;
  }

  KtStr dir = KtDirName(target.chars());
  // Each directory part must be searchable when it exists; a non-directory in its place is
  // refused, and a missing one is created under the current directory.
  if (!dir.isNull() && dir.length() > 0) {
    if (KtIsDirectory(dir.chars())) {
      if (!KtIsExecutable(dir.chars())) {
        KtPushError("Insufficient privileges to write to %s.", KtEscapeForMessage(dir).chars());
        return false;
      }
    } else if (KtFileExists(dir.chars())) {
      KtPushError("File %s is in the way.", KtEscapeForMessage(dir).chars());
      return false;
    } else {
      KtStr full = KtCurrentDir() + "/" + dir;
      if (!KtMakeDirs(full)) {
        KtPushError("Unable to create %s.", KtEscapeForMessage(full).chars());
        return false;
      }
    }
  }

  if (!KtCheckWritable(fileName.chars())) return false;

  KtOFStream out(fileName.chars(), std::ios::out | std::ios::trunc | std::ios::binary);
  if (!out.is_open()) {
    KtPushErrorStr(KtStr("Couldn't create ") + KtEscapeForMessage(fileName));
    return false;
  }
  unsigned char bytes[64];
  for (const char* const* line = lines + 1; *line; ++line) {
    // An "end" line is skipped rather than stopping the loop, so any line after it is still
    // decoded.
    if (isEndLine(*line)) continue;
    int n = KtUudecodeLine(*line, bytes);
    out.write(reinterpret_cast<const char*>(bytes), n);
  }
  // The writes' state is checked once, here; a failed file is removed so that no partial copy is
  // left.
  if (!out.closeChecked()) {
    KtUnlink(fileName.chars());
    KtPushError("Unable to write %s.", KtEscapeForMessage(fileName).chars());
    return false;
  }
  KtCheckReadable(fileName.chars());

  if (compressed && gunzip) {
    if (!runGunzip(fileName.chars())) {
      // Leave nothing half-done behind, so that the next start writes it again.
      KtUnlink(target.chars());
      KtUnlink(fileName.chars());
      KtPushError("Unable to decompress %s.", KtEscapeForMessage(fileName).chars());
      return false;
    }
    struct stat st;
    // Keeps the mode bits and adds read for everyone, e.g. 0600 becomes 0644; a failure here is
    // only a warning and the answer stays true.
    if (stat(target.chars(), &st) != 0 || chmod(target.chars(), (st.st_mode & 07777) | 0444) != 0)
      KtPushWarning("Unable to change file permissions.");
  }
  return true;
}

bool KtDecodeUuencodedFile(const char* const* lines, KtByteBuffer& buffer, KtStr& nameOut) {
  nameOut = headerName(lines ? lines[0] : nullptr);
  // Decoding appends to whatever the buffer holds; the answer is always true, and the name may be
  // null when there is no header.
  if (!lines || !lines[0]) return true;
  unsigned char bytes[64];
  for (const char* const* line = lines + 1; *line; ++line) {
    if (isEndLine(*line)) continue;
    buffer.append(bytes, size_t(KtUudecodeLine(*line, bytes)));
  }
  return true;
}

bool KtWriteByteBuffer(const KtByteBuffer& buffer, const char* path) {
  if (!KtCheckWritable(path)) return false;
  KtAtomicFile file;
  int fd = file.create(path);
  if (fd < 0) {
    KtPushError("Unable to create file.");
    return false;
  }
  // When either step fails, the KtAtomicFile destructor discards the temporary file, so the old
  // file stays; this message goes on top of any reason commit pushed.
  if (!writeAll(fd, buffer.begin(), buffer.size()) || !file.commit()) {
    KtPushError("Unable to write \"%s\".", KtEscapeForMessage(path).chars());
    return false;
  }
  return true;
}

bool KtReadFileBytes(KtByteBuffer& buffer, const char* path) {
  if (!KtCheckReadable(path)) return false;
  int fd = KtOpenRegularFile(path);
  if (fd < 0) {
    KtPushError("Unable to open file.");
    return false;
  }
  // The size comes from seeking to the end and back. An empty file leaves the buffer empty and
  // counts as read.
  off_t size = lseek(fd, 0, SEEK_END);
  bool ok = size >= 0 && lseek(fd, 0, SEEK_SET) == 0;
  if (ok) {
    buffer.reset(size_t(size));
    size_t got = 0;
    while (got < size_t(size)) {
      ssize_t r = ::read(fd, buffer.begin() + got, size_t(size) - got);
      if (r < 0 && errno == EINTR) continue;
      // Stops at end of file or on an error; a file that shrank since the seek leaves got short,
      // so the read fails, while bytes added after it are ignored.
      if (r <= 0) break;
      got += size_t(r);
    }
    ok = got == size_t(size);
  }
  close(fd);
  if (!ok) {
    // On failure the buffer is left empty rather than partly filled.
    buffer.clear();
    KtPushError("Unable to read \"%s\".", KtEscapeForMessage(path).chars());
  }
  return ok;
}

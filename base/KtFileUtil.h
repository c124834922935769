#pragma once
// Free functions over path names and files: existence and permission tests,
// the readable/writable checks that explain a failure on the message stack,
// path splitting and joining, directory creation, absolute paths, PATH search,
// compressed-file names, copying and modification times.
// The plain tests never report; they answer false on any system error.

#include <cstdio>
#include <ctime>

#include "base/KtStr.h"

bool KtFileExists(const char* path);
bool KtIsReadable(const char* path);
bool KtIsWritable(const char* path);
bool KtIsExecutable(const char* path);
bool KtIsDirectory(const char* path);
bool KtIsFifo(const char* path);
bool KtIsSocketFile(const char* path);
bool KtIsExecutableFile(const char* path);
bool KtIsAbsolutePath(const KtStr& path);
long long KtFileSize(const char* path);
bool KtIsWritablePath(const KtStr& path, bool resolveCompressed);
bool KtIsReadablePath(const KtStr& path, bool resolveCompressed);
bool KtExistsPath(const KtStr& path, bool resolveCompressed);
bool KtUnlink(const char* path);
bool KtRemoveDir(const char* path);
bool KtChangeDir(const char* path);
FILE* KtFopen(const char* path, const char* mode);
// Reads one line of any length, without its line end, into `line`; a last
// line without a line end counts. False at the end of the input, when nothing
// was read.
bool KtReadLine(FILE* in, KtStr& line);

// Pushes why the file cannot be read ("Unable to open ..." over the reason).
// Anything but a regular file (a FIFO, device, socket or directory) gives
// "\"<path>\" is not a regular file." without waiting on it.
bool KtCheckReadable(const char* path);
// Opens a regular file for reading (blocking, close-on-exec) and returns the
// descriptor. Anything else is refused at once, before a byte is read, with
// "\"<path>\" is not a regular file." pushed. -1 on failure; a file that
// cannot be opened pushes nothing and leaves errno set.
int KtOpenRegularFile(const char* path);
// The name under which an open descriptor can be opened again (/proc/self/fd/N):
// the same file, whatever has become of its path since.
KtStr KtDescriptorPath(int fd);
// Pushes why the file cannot be written ("File ... is unwritable." over the reason).
bool KtCheckWritable(const char* path);

KtStr KtJoinPath(const KtStr& dir, const KtStr& name);
KtStr KtJoinPathExt(const KtStr& dir, const KtStr& base, const KtStr& ext);
KtStr KtBaseName(const char* path);
KtStr KtDirName(const char* path);
void KtSplitPath(const char* path, KtStr* dirOut, KtStr* baseOut, KtStr* extOut);
// Resolves "." and ".." against cwd (the current directory when null);
// null when ".." climbs above the root.
KtStr KtAbsolutePath(const char* path, const char* cwd = nullptr);
// Exits with status 1 when the working directory cannot be read.
KtStr KtCurrentDir();
// The target of /proc/self/exe, or null with a message on standard error.
KtStr KtExecutablePath();
const char* KtTempDir();

// Creates the directory and its missing parents; errorOut tells why not.
bool KtMakeDirs(const KtStr& path, KtStr* errorOut = nullptr);

// "Z", "gz" or "jpeg" by the name's extension.
bool KtCompressionKind(const char* fileName, KtStr* kindOut = nullptr);
KtStr KtStripCompressionExt(const char* fileName, KtStr* extOut = nullptr);
// The path, else path.gz, else path.Z, whichever exists first; else the path.
KtStr KtResolveCompressedPath(const char* path);
bool KtCommandOnPath(const char* command, KtStr* pathOut = nullptr);
KtStr KtFindExecutableOnPath(const KtStr& name);

// Copies a regular file; the target is replaced only when the whole copy succeeded.
bool KtCopyFile(const char* source, const char* target);
time_t KtFileModTime(const char* path, bool resolveCompressed);

// A path and the modification time last recorded for it.
class KtFileTimeStamp {
public:
  KtFileTimeStamp() = default;
  explicit KtFileTimeStamp(const KtStr& path) : path_(path) {}
  void setPath(const KtStr& path) { path_ = path; }
  const KtStr& path() const { return path_; }
  bool changed(bool resolveCompressed) const;
  void update(bool resolveCompressed);

private:
  KtStr path_;
  time_t time_ = 0;
};

#pragma once
// File streams for data files that may be stored compressed. A name ending in
// ".gz", ".Z" or ".jpeg" is written through gzip -9, compress or cjpeg -gsi and
// read through gunzip -c, uncompress -c or djpeg -gsi; other names are plain
// files. For reading, a name without extension also finds its ".gz" or ".Z"
// form when only that exists.
//
// The stream opens the file itself and starts the command as a child process
// (fork/exec with an argument vector, never a shell), connected through an
// anonymous pipe; file names never reach a command line. The stream owns the
// child: closing it (closeChecked, or the destructor) waits for the command,
// and a failed command is an error on the global message stack, with what the
// command wrote to its standard error below it (that never reaches the
// terminal). A compressor that exits early makes the writes fail; it never
// kills the program. Every failure leaves the stream in its fail state with
// the reason pushed. A command never outlives the program: a signal that
// ends the program kills and reaps it first (KtEndSignals; bounded), and an
// end of any other kind sends it SIGTERM as the program goes.
//
// Writing replaces the file as a whole, as KtOFStream does: the compressor
// writes a temporary file beside the target, and only closeChecked, after
// every write, the close and the compressor's exit succeeded, renames it over
// the target. A failure, or a stream destroyed without closeChecked, leaves
// the old file and no temporary file. Appending (std::ios::app) writes to the
// file itself. Reading refuses anything but a regular file (KtIFStream).

#include <sys/types.h>

#include <fstream>
#include <memory>

#include "base/KtSStream.h"
#include "base/KtStr.h"

// Both streams buffer 64 KiB at a time, so that the data crosses the pipe in
// large writes.
const int kKtCompStreamBufferSize = 64 * 1024;

class KtCompOFStream : public KtOFStream {
public:
  KtCompOFStream();
  explicit KtCompOFStream(const char* name, std::ios::openmode mode = std::ios::out);
  // Closes and waits for the compressor, but keeps the old file: only
  // closeChecked replaces it. Failures of the compressor are pushed.
  ~KtCompOFStream() override;
  KtCompOFStream(const KtCompOFStream&) = delete;
  KtCompOFStream& operator=(const KtCompOFStream&) = delete;

  void open(const char* name, std::ios::openmode mode = std::ios::out);
  // Flushes, closes and waits for the compressor, then replaces the target.
  // True only when every write, the close, the compressor and the replacement
  // succeeded; a failed compressor pushes "Unable to compress file." over the
  // command's status. On failure the old file stays.
  bool closeChecked() override;
  // True while a compressor is attached.
  bool compressing() const { return child_ >= 0; }

private:
  bool startCompressor(const char* name, const KtStr& kind, std::ios::openmode mode);
  // Closes, waits for the compressor, and replaces the target when keep is set
  // and everything succeeded; otherwise the old file stays.
  bool finish(bool keep);

  std::unique_ptr<char[]> buffer_;
  pid_t child_ = -1;
  int errFd_ = -1;  // read end of the compressor's standard error
  KtStr command_;
  KtStr fileName_;
};

class KtCompIFStream : public KtIFStream {
public:
  KtCompIFStream();
  explicit KtCompIFStream(const char* name, std::ios::openmode mode = std::ios::in);
  // Closes and waits like closeChecked; failures are pushed.
  ~KtCompIFStream() override;
  KtCompIFStream(const KtCompIFStream&) = delete;
  KtCompIFStream& operator=(const KtCompIFStream&) = delete;

  void open(const char* name, std::ios::openmode mode = std::ios::in);
  // True when the file opened carries a compression extension.
  bool compressed() const { return compressed_; }
  // Closes and waits for the decompressor. False when it failed ("Unable to
  // decompress file." pushed over the command's status) or nothing was open.
  // Closing before the end of the data stops the decompressor; that is no error.
  bool closeChecked();
  // Reads up to n bytes: first what the stream's buffer holds; from a plain
  // file as the buffer reads; from a decompressor straight from its pipe, in
  // large blocks. Waits while nothing has come; once something has, it naps
  // once (1 ms at most, never after the decompressor's end) while less than
  // a block is there, so that a reader faster than the decompressor wakes once
  // a block rather than once a write. 0 at the end of the data; 0 with the
  // stream bad when a read failed.
  std::streamsize readBlock(char* data, std::streamsize n);

private:
  bool startDecompressor(const char* path, const KtStr& kind);

  std::unique_ptr<char[]> buffer_;
  pid_t child_ = -1;
  int errFd_ = -1;   // read end of the decompressor's standard error
  int pipeFd_ = -1;  // read end of its output, beside the stream's own
  KtStr command_;
  KtStr fileName_;
  bool compressed_ = false;
};

// KtCheckReadable of the name, or of its ".gz" or ".Z" form when only that exists.
bool KtCheckReadableResolved(const char* name);

#pragma once
// Built-in files: files kept inside the program as uuencoded text lines (in
// practice the script libraries) and written out on demand, and KtByteBuffer,
// an owned block of bytes that moves a whole file between disk and memory.
// A built-in file is a null-terminated array of lines: a header
// "begin <mode> <name>", uuencoded data lines, and "end".
// Extraction writes into the current working directory and never replaces an
// existing file. The decompressor runs as a child process started with an
// argument vector and is waited for; no shell is involved. Every failure is
// pushed on the message stack.

#include <cstddef>

#include "base/KtStr.h"

class KtByteBuffer {
public:
  KtByteBuffer() = default;
  ~KtByteBuffer();
  KtByteBuffer(const KtByteBuffer&) = delete;
  KtByteBuffer& operator=(const KtByteBuffer&) = delete;

  unsigned char* begin() const { return begin_; }
  unsigned char* end() const { return end_; }
  size_t size() const { return size_t(end_ - begin_); }
  // Appends n bytes; the block grows geometrically.
  void append(const unsigned char* data, size_t n);
  // Replaces the contents with a block of exactly n bytes (unset).
  void reset(size_t n);
  void clear();

private:
  void reserve(size_t n);

  unsigned char* begin_ = nullptr;
  unsigned char* end_ = nullptr;
  unsigned char* capacityEnd_ = nullptr;
};

// Decodes one uuencoded data line into out and returns the number of bytes
// written (0 when the count character says 0). Characters missing from a short
// line count as zero bits; nothing past the terminator is read.
// Requires: out has room for 63 bytes.
int KtUudecodeLine(const char* line, unsigned char* out);

// Writes the built-in file into the current directory; a ".gz" file is
// decompressed with gunzip when `gunzip` is true and then made readable by all.
// Returns true when the file was written; false when its target already exists
// (nothing is written) or when a step failed (the reason is on the stack).
bool KtExtractUuencodedFile(const char* const* lines, bool gunzip);

// Decodes the whole file into buffer (appending) and its header name into nameOut.
bool KtDecodeUuencodedFile(const char* const* lines, KtByteBuffer& buffer, KtStr& nameOut);

// Replaces path with the buffer as a whole (KtAtomicFile); false with a message
// when the path is unwritable or a write, the close or the replacement fails,
// and the old file, if any, is left as it was.
bool KtWriteByteBuffer(const KtByteBuffer& buffer, const char* path);

// Replaces the buffer with the whole contents of path; false with a message
// when the file cannot be opened or read.
bool KtReadFileBytes(KtByteBuffer& buffer, const char* path);

#pragma once
// In-memory and file streams. KtOSStream formats text into a growable block
// (aborting the process when memory runs out); KtISStream reads the caller's
// characters in place, without copying: the text must outlive the stream.
// KtOFStream is the file output stream data files are saved through, and
// KtIFStream the file input stream plain data files are read through.

#include <fstream>
#include <istream>
#include <ostream>
#include <streambuf>
#include <string>

#include "base/KtAtomicFile.h"

class KtSStreamBuf : public std::streambuf {
public:
  KtSStreamBuf() = default;
  ~KtSStreamBuf() override;
  KtSStreamBuf(const KtSStreamBuf&) = delete;
  KtSStreamBuf& operator=(const KtSStreamBuf&) = delete;

  // Output: take an owned block of `size` bytes as the put area.
  void startOutput(unsigned size);
  // Input: the caller's text up to its terminator is the get area.
  void startInput(const char* text);
  // Grows the block and stores c unless it is end of file.
  bool grow(int c);
  // Terminates the text written so far and returns the block's start.
  const char* terminate();
  // Number of characters written so far.
  size_t written() const { return size_t(pptr() - buffer_); }
  // Writes "Buffer is '<text>'" to standard error.
  void dump() const;
  void setAbortOnFailure(bool on) { abortOnFailure_ = on; }
  unsigned capacity() const { return size_; }

protected:
  int sync() override { return 0; }
  int_type underflow() override { return traits_type::eof(); }
  int_type overflow(int_type c) override;

private:
  char* buffer_ = nullptr;
  unsigned size_ = 0;
  bool abortOnFailure_ = false;
};

class KtSStreamBase : public virtual std::basic_ios<char> {
protected:
  KtSStreamBuf buf_;
};

class KtOSStream : public KtSStreamBase, public std::ostream {
public:
  KtOSStream();
  // The text written so far, terminated; valid until the next output.
  const char* str();
  size_t length() const { return buf_.written(); }
};

class KtISStream : public KtSStreamBase, public std::istream {
public:
  explicit KtISStream(const char* text);
};

// KtOFStream saves a file as a whole (KtAtomicFile): the data goes to a
// temporary file beside the target, and only closeChecked, when every write
// and the close succeeded, puts it in the target's place. A stream destroyed
// without closeChecked, or in its fail state at the close, leaves the target
// as it was and no temporary file behind; a writer that finds its own data
// unwritable mid-way sets the fail state before closing. Opened with
// std::ios::app the stream writes to the file itself.
class KtOFStream : public std::ofstream {
public:
  KtOFStream() = default;
  explicit KtOFStream(const char* name, std::ios::openmode mode = std::ios::out) { open(name, mode); }
  ~KtOFStream() override = default;
  KtOFStream(const KtOFStream&) = delete;
  KtOFStream& operator=(const KtOFStream&) = delete;

  // On failure the stream is in its fail state and the reason is on the message stack.
  void open(const char* name, std::ios::openmode mode = std::ios::out);
  // Flushes, closes and replaces the target; true only when every write, the
  // close and the replacement succeeded. A failure keeps the old file; a failed
  // write or close pushes the system's reason (such as "No space left on device").
  virtual bool closeChecked();
  // The same as closeChecked, for callers that close as with a standard stream.
  void close() { closeChecked(); }

protected:
  // Opens the standard stream on the temporary file of save(); false after a message.
  bool openTemporary(std::ios::openmode mode);
  // Ends the replacement: commits when ok, else removes the temporary file.
  bool finishSave(bool ok);
  KtAtomicFile& save() { return save_; }
  // Pushes the system's text for the errno value; nothing for 0.
  static void pushWriteError(int error);

private:
  KtAtomicFile save_;
};

// KtIFStream reads a plain data file. Its open refuses anything but a regular
// file (a FIFO, device, socket or directory) at once, with "\"<name>\" is not
// a regular file." pushed, so that no reader waits on a pipe or reads without
// end. Other failures to open push nothing: the stream is not open and the
// caller says which file it could not open.
class KtIFStream : public std::ifstream {
public:
  KtIFStream() = default;
  explicit KtIFStream(const char* name, std::ios::openmode mode = std::ios::in) { open(name, mode); }
  ~KtIFStream() override = default;
  KtIFStream(const KtIFStream&) = delete;
  KtIFStream& operator=(const KtIFStream&) = delete;

  void open(const char* name, std::ios::openmode mode = std::ios::in);
};

// Restores a stream's number format when it goes out of scope.
class KtFormatGuard {
public:
  explicit KtFormatGuard(std::ostream& out) : out_(out), flags_(out.flags()), precision_(out.precision()) {}
  ~KtFormatGuard() {
    out_.flags(flags_);
    out_.precision(precision_);
  }
  KtFormatGuard(const KtFormatGuard&) = delete;
  KtFormatGuard& operator=(const KtFormatGuard&) = delete;

private:
  std::ostream& out_;
  std::ios::fmtflags flags_;
  std::streamsize precision_;
};

// Writes value in fixed notation with `precision` decimals; the stream's own
// precision and flags are restored afterwards. Returns the stream.
std::ostream& KtWriteFixed(std::ostream& out, int precision, float value);
// The value as a data file writes it, in the classic locale: in fixed notation
// (floatfield std::ios::fixed), scientific notation or general notation
// (floatfield 0) with `precision` digits, right-aligned in `width`, when that
// text reads back as the same float; otherwise with the 9 significant digits
// that always do. Non-finite values come out as "inf", "-inf" or "nan".
std::string KtExactFloatText(float value, std::ios::fmtflags floatfield, int precision, int width = 0);
// Room for any text of KtExactFloatChars.
const int kKtExactFloatChars = 400;
// The text of KtExactFloatText without padding, written at `out`, which has
// room for kKtExactFloatChars characters (16 for the general notation with
// up to 9 digits); returns its end. The general notation with up to 9
// digits, the form of the text data files, is formatted and checked in
// integer arithmetic; the rest goes through the library.
char* KtExactFloatChars(char* out, float value, std::ios::fmtflags floatfield, int precision);
// Whether a number read in double precision fits a float: false when
// narrowing would give an infinity, and for infinities and not-a-number.
bool KtFitsFloat(double value);
// KtExactFloatText in the stream's own notation, precision and width; the
// stream's format is left as it was. Returns the stream.
std::ostream& KtWriteFloatExact(std::ostream& out, float value);
// Reads a number in double precision into a float. A number outside the float
// range (KtFitsFloat) fails the stream like any unreadable number; value is
// written only on success.
bool KtReadFloat(std::istream& in, float& value);
// Writes the text to standard error; a null pointer sets its bad state.
void KtPrintToStderr(const char* text);

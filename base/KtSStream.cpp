#include "base/KtSStream.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <cfloat>
#include <charconv>
#include <cmath>

#include "base/KtFileUtil.h"
#include "base/KtMessageStack.h"
#include "base/KtSystem.h"

KtSStreamBuf::~KtSStreamBuf() { free(buffer_); }

void KtSStreamBuf::startOutput(unsigned size) {
  buffer_ = static_cast<char*>(malloc(size));
  if (!buffer_) return;
  size_ = size;
  setp(buffer_, buffer_ + size_);
}

void KtSStreamBuf::startInput(const char* text) {
  char* p = const_cast<char*>(text);
  setg(p, p, p + strlen(text));
}

bool KtSStreamBuf::grow(int c) {
  size_t used = written();
  // Grow geometrically so that writing n bytes costs O(n).
  unsigned step = size_ < 1024 ? 1024 : size_;
  if (size_ > 0xffffffffu - step) step = 0xffffffffu - size_;
  char* p = step ? static_cast<char*>(malloc(size_t(size_) + step)) : nullptr;
  if (!p) {
    if (abortOnFailure_) {
      std::cerr << "\nUnable to increase stream buffer size, aborting.\n" << std::flush;
      abort();
    }
    return false;
  }
  memcpy(p, buffer_, used);
  free(buffer_);
  buffer_ = p;
  size_ += step;
  setp(buffer_, buffer_ + size_);
  pbump(int(used));
  if (c != traits_type::eof()) {
    *pptr() = char(c);
    pbump(1);
  }
  return true;
}

KtSStreamBuf::int_type KtSStreamBuf::overflow(int_type c) {
  if (!buffer_) {
    if (abortOnFailure_) {
      std::cerr << "\nUnable to allocate stream buffer, aborting.\n" << std::flush;
      abort();
    }
    return traits_type::eof();
  }
  if (pptr() < epptr()) return 0;
  if (!grow(c)) return traits_type::eof();
  return c == traits_type::eof() ? traits_type::not_eof(c) : c;
}

const char* KtSStreamBuf::terminate() {
  if (!buffer_) return "";
  if (pptr() == epptr()) grow(traits_type::eof());
  *pptr() = '\0';
  return buffer_;
}

void KtSStreamBuf::dump() const {
  std::cerr << "Buffer is '";
  std::cerr.write(pbase(), pptr() - pbase());
  std::cerr << "'\n";
}

KtOSStream::KtOSStream() : std::ostream(&buf_) {
  buf_.setAbortOnFailure(true);
  buf_.startOutput(1024);
}

const char* KtOSStream::str() { return buf_.terminate(); }

KtISStream::KtISStream(const char* text) : std::istream(&buf_) {
  buf_.setAbortOnFailure(true);
  buf_.startInput(text);
}

void KtOFStream::open(const char* name, std::ios::openmode mode) {
  if (!name) name = "";
  if (is_open() || save_.active()) {
    setstate(std::ios::failbit);
    return;
  }
  mode |= std::ios::out;
  if (mode & std::ios::app) {
    std::ofstream::open(name, mode);
    if (!is_open()) {
      KtPushErrorStr(KtErrorText(errno));
      KtPushError("File \"%s\" is unwritable.", name);
    }
    return;
  }
  if (save_.create(name) < 0 || !openTemporary(mode)) setstate(std::ios::failbit);
}

bool KtOFStream::openTemporary(std::ios::openmode mode) {
  std::ofstream::open(KtDescriptorPath(save_.fd()).chars(), mode | std::ios::out | std::ios::trunc);
  if (is_open()) return true;
  KtPushErrorStr(KtErrorText(errno));
  KtPushError("File \"%s\" is unwritable.", save_.target().chars());
  save_.discard();
  return false;
}

bool KtOFStream::closeChecked() {
  if (!is_open()) return finishSave(false);
  flush();
  bool ok = !fail();
  std::ofstream::close();
  return finishSave(ok && !fail());
}

bool KtOFStream::finishSave(bool ok) {
  if (!save_.active()) return ok;
  if (ok) return save_.commit();
  save_.discard();
  return false;
}

void KtIFStream::open(const char* name, std::ios::openmode mode) {
  if (!name) name = "";
  if (is_open()) {
    setstate(std::ios::failbit);
    return;
  }
  int fd = KtOpenRegularFile(name);
  if (fd < 0) {
    setstate(std::ios::failbit);
    return;
  }
  std::ifstream::open(KtDescriptorPath(fd).chars(), mode | std::ios::in);
  int error = errno;
  ::close(fd);
  errno = error;
}

std::ostream& KtWriteFixed(std::ostream& out, int precision, float value) {
  KtFormatGuard guard(out);
  out << std::fixed << std::setprecision(precision) << value;
  return out;
}

std::string KtExactFloatText(float value, std::ios::fmtflags floatfield, int precision, int width) {
  char text[400];
  char* end = text;
  if (!std::isfinite(value)) {
    const char* word = std::isnan(value) ? "nan" : value < 0 ? "-inf" : "inf";
    end = text + std::strlen(word);
    std::memcpy(text, word, size_t(end - text));
  } else {
    if (precision < 0) precision = 6;
    std::chars_format format = floatfield == std::ios::fixed        ? std::chars_format::fixed
                               : floatfield == std::ios::scientific ? std::chars_format::scientific
                                                                    : std::chars_format::general;
    std::to_chars_result r = std::to_chars(text, text + sizeof text, double(value), format, precision);
    double back = 0;
    bool exact = r.ec == std::errc() && std::from_chars(text, r.ptr, back).ec == std::errc() && float(back) == value;
    if (!exact) r = std::to_chars(text, text + sizeof text, double(value), std::chars_format::general, 9);
    end = r.ptr;
  }
  std::string out(text, end);
  if (width > int(out.size())) out.insert(0, size_t(width) - out.size(), ' ');
  return out;
}

std::ostream& KtWriteFloatExact(std::ostream& out, float value) {
  return out << KtExactFloatText(value, out.flags() & std::ios::floatfield, int(out.precision()));
}

bool KtReadFloat(std::istream& in, float& value) {
  double d = 0;
  if (!(in >> d)) return false;
  if (!(std::fabs(d) <= double(FLT_MAX))) {
    in.setstate(std::ios::failbit);
    return false;
  }
  value = float(d);
  return true;
}

void KtPrintToStderr(const char* text) {
  if (!text) {
    std::cerr.setstate(std::ios::badbit);
    return;
  }
  std::cerr << text;
}

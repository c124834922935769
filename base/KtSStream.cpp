#include "base/KtSStream.h"

#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <locale>
#include <sstream>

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

bool KtOFStream::closeChecked() {
  if (!is_open()) return false;
  flush();
  bool ok = !fail();
  close();
  return ok && !fail();
}

std::ostream& KtWriteFixed(std::ostream& out, int precision, float value) {
  KtFormatGuard guard(out);
  out << std::fixed << std::setprecision(precision) << value;
  return out;
}

namespace {

std::string formatFloat(float value, std::ios::fmtflags floatfield, int precision, int width) {
  std::ostringstream s;
  s.imbue(std::locale::classic());
  s.setf(floatfield, std::ios::floatfield);
  s.precision(precision);
  s.width(width);
  s << double(value);
  return s.str();
}

bool readsBack(const std::string& text, float value) {
  std::istringstream s(text);
  s.imbue(std::locale::classic());
  double d = 0;
  return (s >> d) && float(d) == value;
}

}  // namespace

std::string KtExactFloatText(float value, std::ios::fmtflags floatfield, int precision, int width) {
  std::string text = formatFloat(value, floatfield, precision, width);
  return readsBack(text, value) ? text : formatFloat(value, std::ios::fmtflags(0), 9, width);
}

void KtPrintToStderr(const char* text) {
  if (!text) {
    std::cerr.setstate(std::ios::badbit);
    return;
  }
  std::cerr << text;
}

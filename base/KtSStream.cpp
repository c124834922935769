#include "base/KtSStream.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <charconv>
#include <cmath>

#include "base/KtFileUtil.h"
#include "base/KtMessageStack.h"
#include "base/KtStrUtil.h"
#include "base/KtSystem.h"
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
      KtPushError("File \"%s\" is unwritable.", KtEscapeForMessage(name).chars());
    }
    return;
  }
  if (save_.create(name) < 0 || !openTemporary(mode)) setstate(std::ios::failbit);
}

bool KtOFStream::openTemporary(std::ios::openmode mode) {
  std::ofstream::open(KtDescriptorPath(save_.fd()).chars(), mode | std::ios::out | std::ios::trunc);
  if (is_open()) return true;
  KtPushErrorStr(KtErrorText(errno));
  KtPushError("File \"%s\" is unwritable.", KtEscapeForMessage(save_.target()).chars());
  save_.discard();
  return false;
}

bool KtOFStream::closeChecked() {
  if (!is_open()) return finishSave(false);
  flush();
  bool ok = !fail();
  std::ofstream::close();
  if (ok && fail()) pushWriteError(errno);
  return finishSave(ok && !fail());
}

void KtOFStream::pushWriteError(int error) {
  if (error != 0) KtPushErrorStr(KtErrorText(error));
}

bool KtOFStream::finishSave(bool ok) {
  if (!save_.active()) return ok;
  if (ok) return save_.commit();
  // A write that failed on the way (ours or a compressor's) left no errno
  // behind: the reason is found anew on the temporary file.
  pushWriteError(save_.writeError());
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

namespace {

using U128 = unsigned __int128;

constexpr U128 pow10(int k) { return k == 0 ? U128(1) : 10 * pow10(k - 1); }

// 10^0 .. 10^31: the powers below 2^104, so that a 24-bit mantissa times one
// fits 128 bits.
constexpr U128 kPow10[32] = {
    pow10(0),  pow10(1),  pow10(2),  pow10(3),  pow10(4),  pow10(5),  pow10(6),  pow10(7),
    pow10(8),  pow10(9),  pow10(10), pow10(11), pow10(12), pow10(13), pow10(14), pow10(15),
    pow10(16), pow10(17), pow10(18), pow10(19), pow10(20), pow10(21), pow10(22), pow10(23),
    pow10(24), pow10(25), pow10(26), pow10(27), pow10(28), pow10(29), pow10(30), pow10(31)};

enum ReadBack { kReadsBack, kReadsOther, kUnsure };

// The rounding of roundDigits in the integer type U, which holds m * 10^k
// and 2^(s + 2): |value| = m / 2^s, scaled by 10^k to `digits` digits from
// the exponent estimate d (too low by at most one).
template <class U>
bool roundScaled(uint32_t m, int s, int d, int k, bool belowIsCloser, int digits, uint32_t& n, int& exp10,
                 ReadBack& back) {
  U limit = U(kPow10[digits]);
  U q, r, scale;
  for (;;) {
    if (k < 0) return false;
    scale = U(kPow10[k]);
    U a = U(m) * scale;
    q = a >> s;
    r = a - (q << s);
    if (q < limit) break;
    ++d;
    --k;
  }
  U half = s > 0 ? U(1) << (s - 1) : 0;
  bool up = s > 0 && (r > half || (r == half && (q & 1)));
  U err = up ? (U(1) << s) - r : r;
  n = uint32_t(q) + (up ? 1 : 0);
  if (n == limit) {
    n = uint32_t(limit / 10);
    ++d;
  }
  exp10 = d;
  // In units of 2^-s * 10^-k the decimal lies err from the value and the
  // rounding boundary to the next float half of 10^k away (a quarter below a
  // power of two). Reading into a double first moves the decimal by at most
  // 2^-53 of it, below 2^-23 of the boundary's distance: the slack.
  U lhs = (!up && err > 0 && belowIsCloser) ? 4 * err : 2 * err;
  U slack = (scale >> 22) + 1;
  back = lhs + slack < scale ? kReadsBack : lhs > scale + slack ? kReadsOther : kUnsure;
  return true;
}

// |value| rounded to `digits` (1 to 9) significant decimal digits, half to
// even, as the library's formatter rounds the exact binary value: `n` holds
// them and `exp10` is the decimal exponent of the first. `back` says whether
// that decimal, read into a double and narrowed, gives the value again:
// kUnsure within a hair of a rounding boundary, where only reading it
// settles it. False, with nothing set, for zero and the values left to the
// library (not normal, 2^24 and above, below about 1e-23, or at least
// 10^digits). The usual magnitudes need only 64-bit arithmetic.
bool roundDigits(float value, int digits, uint32_t& n, int& exp10, ReadBack& back) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  int biased = int(bits >> 23) & 0xff;
  if (biased == 0 || biased > 150) return false;
  uint32_t m = (bits & 0x7fffff) | 0x800000;
  int s = 150 - biased;  // |value| = m / 2^s
  if (s > 125) return false;
  // floor(log10(2^(biased - 127))); the exponent is that or one more.
  int d = ((biased - 127) * 78913) >> 18;
  int k = digits - 1 - d;
  if (k > 31) return false;
  bool belowIsCloser = m == 0x800000 && biased > 1;
  if (k <= 11 && s <= 61) return roundScaled<uint64_t>(m, s, d, k, belowIsCloser, digits, n, exp10, back);
  return roundScaled<U128>(m, s, d, k, belowIsCloser, digits, n, exp10, back);
}

const char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The four digits of n < 10000.
void putFour(char* p, uint32_t n) {
  std::memcpy(p, kDigitPairs + 2 * (n / 100), 2);
  std::memcpy(p + 2, kDigitPairs + 2 * (n % 100), 2);
}

// The general notation of precision `digits` for the decimal n (that many
// digits, the first at exp10), as the library's formatter writes it:
// trailing zeros dropped, scientific below 1e-4 and from 10^digits up. It
// takes at most 15 characters, and writes no further than 16.
char* putGeneral(char* p, bool negative, uint32_t n, int digits, int exp10) {
  char all[24] = {};
  all[0] = char('0' + n / 100000000);
  n %= 100000000;
  putFour(all + 1, n / 10000);
  putFour(all + 5, n % 10000);
  const char* d = all + 9 - digits;
  int kept = digits;
  while (kept > 1 && d[kept - 1] == '0') --kept;
  if (negative) *p++ = '-';
  if (exp10 < -4 || exp10 >= digits) {
    *p++ = d[0];
    if (kept > 1) {
      *p = '.';
      std::memcpy(p + 1, d + 1, 8);
      p += kept;
    }
    int e = exp10 < 0 ? -exp10 : exp10;
    p[0] = 'e';
    p[1] = exp10 < 0 ? '-' : '+';
    std::memcpy(p + 2, kDigitPairs + 2 * e, 2);
    return p + 4;
  }
  if (exp10 < 0) {
    std::memcpy(p, "0.0000", 6);
    p += 1 - exp10;
    std::memcpy(p, d, 9);
    return p + kept;
  }
  // Whole digits beyond those kept are zeros, and so are the digits of d.
  int whole = exp10 + 1;
  std::memcpy(p, d, 9);
  if (kept <= whole) return p + whole;
  p += whole;
  std::memmove(p + 1, p, size_t(kept - whole));
  *p = '.';
  return p + 1 + kept - whole;
}

bool readsBack(const char* first, const char* last, float value) {
  double back = 0;
  return std::from_chars(first, last, back).ec == std::errc() && float(back) == value;
}

// The general notation with up to 9 digits; null when the value is left to the library.
char* fastGeneral(char* out, float value, int precision) {
  if (value == 0.0f) {
    char* p = out;
    if (std::signbit(value)) *p++ = '-';
    *p++ = '0';
    return p;
  }
  uint32_t n;
  int exp10;
  ReadBack back;
  if (!roundDigits(value, precision, n, exp10, back)) return nullptr;
  bool negative = value < 0;
  if (back != kReadsOther) {
    char* end = putGeneral(out, negative, n, precision, exp10);
    if (back == kReadsBack || readsBack(out, end, value)) return end;
  }
  if (!roundDigits(value, 9, n, exp10, back)) return nullptr;
  return putGeneral(out, negative, n, 9, exp10);
}

}  // namespace

char* KtExactFloatChars(char* out, float value, std::ios::fmtflags floatfield, int precision) {
  if (!std::isfinite(value)) {
    const char* word = std::isnan(value) ? "nan" : value < 0 ? "-inf" : "inf";
    size_t n = std::strlen(word);
    std::memcpy(out, word, n);
    return out + n;
  }
  if (precision < 0) precision = 6;
  if (floatfield == std::ios::fmtflags(0) && precision <= 9)
    if (char* end = fastGeneral(out, value, precision == 0 ? 1 : precision)) return end;
  std::chars_format format = floatfield == std::ios::fixed        ? std::chars_format::fixed
                             : floatfield == std::ios::scientific ? std::chars_format::scientific
                                                                  : std::chars_format::general;
  bool general = floatfield == std::ios::fmtflags(0) && precision <= 9;
  char* last = out + (general ? 16 : kKtExactFloatChars);
  std::to_chars_result r = std::to_chars(out, last, double(value), format, precision);
  if (r.ec == std::errc() && readsBack(out, r.ptr, value)) return r.ptr;
  return std::to_chars(out, last, double(value), std::chars_format::general, 9).ptr;
}

std::string KtExactFloatText(float value, std::ios::fmtflags floatfield, int precision, int width) {
  char text[kKtExactFloatChars];
  std::string out(text, KtExactFloatChars(text, value, floatfield, precision));
  if (width > int(out.size())) out.insert(0, size_t(width) - out.size(), ' ');
  return out;
}

std::ostream& KtWriteFloatExact(std::ostream& out, float value) {
  return out << KtExactFloatText(value, out.flags() & std::ios::floatfield, int(out.precision()));
}

// Below FLT_MAX plus half its spacing, the narrowing rounds to a finite float.
bool KtFitsFloat(double value) { return std::fabs(value) < 0x1.ffffffp+127; }

bool KtReadFloat(std::istream& in, float& value) {
  double d = 0;
  if (!(in >> d)) return false;
  if (!KtFitsFloat(d)) {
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

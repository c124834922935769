#include "motion/KaTextReader.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <sstream>
#include <string>

#include "base/KtArray.h"
#include "base/KtCompStream.h"
#include "base/KtSStream.h"

namespace {

const size_t kOwnedBlock = size_t(1) << 20;
const size_t kSharedFirst = 256;
const size_t kSharedLargest = 64 * 1024;
const long kLongestNumber = 127;
// The most characters of a value field that valueFault shows: more than a
// message quotes.
const size_t kShownField = 256;
// What a quick value line may look at: every character it takes is well inside.
const long kQuickWindow = 128;

// The powers of ten a double holds exactly.
const double kExactPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                              1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The characters the buffer holds, not yet taken: a read of no more than
// these reads nothing from the device, and all of them can be put back.
struct KaHeldCharacters : std::streambuf {
  static std::streamsize of(std::streambuf* buffer) {
    char* (std::streambuf::*next)() const = &KaHeldCharacters::gptr;
    char* (std::streambuf::*last)() const = &KaHeldCharacters::egptr;
    return (buffer->*last)() - (buffer->*next)();
  }
};

std::streamsize heldBy(std::streambuf* buffer) { return KaHeldCharacters::of(buffer); }

bool isBlank(int c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }
bool isDigit(int c) { return c >= '0' && c <= '9'; }

// Numbers of at most 19 significant digits whose value times or divided by a
// power of ten up to 10^22 is one exact product: a single rounding gives the
// correctly rounded double, the same the library's conversion gives. False
// for anything else.
bool exactDecimal(const char* p, const char* last, double& value) {
  bool negative = false;
  if (p < last && (*p == '+' || *p == '-')) negative = *p++ == '-';
  uint64_t w = 0;
  int digits = 0, exp10 = 0;
  bool any = false;
  for (; p < last && isDigit(*p); ++p) {
    any = true;
    if (w == 0 && *p == '0') continue;
    if (++digits > 19) return false;
    w = w * 10 + uint64_t(*p - '0');
  }
  if (p < last && *p == '.')
    for (++p; p < last && isDigit(*p); ++p) {
      any = true;
      --exp10;
      if (w == 0 && *p == '0') continue;
      if (++digits > 19) return false;
      w = w * 10 + uint64_t(*p - '0');
    }
  if (!any) return false;
  if (p < last && (*p == 'e' || *p == 'E')) {
    ++p;
    bool below = false;
    if (p < last && (*p == '+' || *p == '-')) below = *p++ == '-';
    if (p == last) return false;
    int e = 0;
    for (; p < last && isDigit(*p); ++p)
      if (e < 10000) e = e * 10 + (*p - '0');
    exp10 += below ? -e : e;
  }
  if (p != last) return false;
  if (w == 0) {
    value = negative ? -0.0 : 0.0;
    return true;
  }
  if (w > (uint64_t(1) << 53) || exp10 < -22 || exp10 > 22) return false;
  double d = exp10 < 0 ? double(w) / kExactPow10[-exp10] : double(w) * kExactPow10[exp10];
  value = negative ? -d : d;
  return true;
}

}  // namespace

bool KaDecimalToDouble(const char* first, const char* last, double& value) {
  if (exactDecimal(first, last, value)) return true;
  const char* p = first < last && *first == '+' ? first + 1 : first;
  std::from_chars_result r = std::from_chars(p, last, value);
  if (r.ec == std::errc() && r.ptr == last) return true;
  // Out of range or malformed: the stream's own conversion decides.
  std::istringstream s(std::string(first, last));
  s.imbue(std::locale::classic());
  double d = 0;
  s >> d;
  if (s.fail() || s.peek() != std::char_traits<char>::eof()) return false;
  value = d;
  return true;
}

KaTextReader::KaTextReader(std::istream& in, bool ownsStream) : in_(in), ownsStream_(ownsStream) {
  auto* compressed = ownsStream ? dynamic_cast<KtCompIFStream*>(&in) : nullptr;
  if (compressed && compressed->compressed()) pipe_ = compressed;
  take_ = ownsStream ? kOwnedBlock : kSharedFirst;
  capacity_ = take_;
  buffer_ = static_cast<char*>(std::malloc(capacity_));
  if (!buffer_) KtArrayAllocFailed(capacity_, capacity_);
  pos_ = end_ = buffer_;
  std::ios::iostate s = in.rdstate();
  state_ = s & std::ios::eofbit;
  if (s & (std::ios::failbit | std::ios::badbit)) state_ |= std::ios::failbit;
}

KaTextReader::~KaTextReader() {
  finish();
  std::free(buffer_);
}

bool KaTextReader::refill() {
  char* base = buffer_;
  size_t kept = keep_ ? size_t(end_ - keep_) : 0;
  if (kept > 0 && keep_ != base) std::memmove(base, keep_, kept);
  if (capacity_ - kept < take_) {
    size_t grown = capacity_ * 2;
    while (grown - kept < take_) grown *= 2;
    char* bigger = static_cast<char*>(std::realloc(base, grown));
    if (!bigger) KtArrayAllocFailed(grown, grown);
    buffer_ = base = bigger;
    capacity_ = grown;
  }
  if (keep_) keep_ = base;
  pos_ = end_ = base + kept;
  if (pipe_) {
    // Straight from the decompressor, a block at a time, scanned while it makes more.
    std::streamsize got = pipe_->readBlock(end_, std::streamsize(capacity_ - kept));
    end_ += got > 0 ? got : 0;
    return got > 0;
  }
  // Waits only while nothing has arrived: a decompressor's output is scanned
  // while it makes more.
  if (in_.peek() == std::char_traits<char>::eof()) return false;
  std::streamsize room = std::streamsize(ownsStream_ ? capacity_ - kept : std::min(take_, capacity_ - kept));
  std::streamsize got = 0;
  if (ownsStream_) {
    got = in_.readsome(end_, room);
  } else {
    // Only what the stream's buffer holds: all of it can go back, even to a
    // stream that cannot seek.
    std::streamsize held = heldBy(in_.rdbuf());
    got = in_.rdbuf()->sgetn(end_, std::min(held, room));
    if (take_ < kSharedLargest) take_ *= 2;
  }
  if (got <= 0) {
    int c = in_.get();
    if (c == std::char_traits<char>::eof()) return false;
    *end_ = char(c);
    got = 1;
  }
  end_ += got;
  return got > 0;
}

void KaTextReader::finish() {
  if (finished_) return;
  finished_ = true;
  bool bad = in_.bad();
  if (!ownsStream_ && end_ > pos_) {
    in_.clear();
    std::streambuf* sb = in_.rdbuf();
    try {
      for (char* p = end_; p > pos_ && !bad;)
        if (sb->sputbackc(*--p) == std::char_traits<char>::eof()) bad = true;
    } catch (...) {
      bad = true;
    }
  }
  pos_ = end_;
  in_.clear(state_ | (bad ? std::ios::badbit : std::ios::goodbit));
}

void KaTextReader::ignore(int n) {
  if (state_ != std::ios::goodbit) {
    state_ |= std::ios::failbit;
    return;
  }
  while (n > 0) {
    if (pos_ == end_ && !refill()) {
      state_ |= std::ios::eofbit;
      return;
    }
    size_t step = size_t(end_ - pos_) < size_t(n) ? size_t(end_ - pos_) : size_t(n);
    pos_ += step;
    n -= int(step);
  }
}

void KaTextReader::skipLine() {
  if (state_ != std::ios::goodbit) {
    state_ |= std::ios::failbit;
    return;
  }
  // Most lines end within a few characters.
  if (end_ - pos_ >= 8)
    for (int i = 0; i < 8; ++i)
      if (pos_[i] == '\n') {
        pos_ += i + 1;
        return;
      }
  for (;;) {
    char* lineEnd = static_cast<char*>(std::memchr(pos_, '\n', size_t(end_ - pos_)));
    if (lineEnd) {
      pos_ = lineEnd + 1;
      return;
    }
    pos_ = end_;
    if (!refill()) {
      state_ |= std::ios::eofbit;
      return;
    }
  }
}

bool KaTextReader::readLine(const char*& begin, const char*& end) {
  if (state_ != std::ios::goodbit) {
    state_ |= std::ios::failbit;
    return false;
  }
  keep_ = pos_;
  for (;;) {
    char* lineEnd = static_cast<char*>(std::memchr(pos_, '\n', size_t(end_ - pos_)));
    if (lineEnd) {
      begin = keep_;
      end = lineEnd;
      pos_ = lineEnd + 1;
      break;
    }
    pos_ = end_;
    if (!refill()) {
      begin = keep_;
      end = end_;
      if (begin == end) {
        keep_ = nullptr;
        state_ |= std::ios::eofbit | std::ios::failbit;
        return false;
      }
      break;
    }
  }
  keep_ = nullptr;
  if (end > begin && end[-1] == '\r') --end;
  return true;
}

bool KaTextReader::startNumber() {
  blanksSkipped_ = 0;
  lineEndsSkipped_ = 0;
  if (state_ != std::ios::goodbit) {
    state_ |= std::ios::failbit;
    return false;
  }
  for (;;) {
    int c = peek();
    if (c < 0) {
      state_ |= std::ios::eofbit | std::ios::failbit;
      return false;
    }
    if (!isBlank(c)) return true;
    ++blanksSkipped_;
    if (c == '\n') ++lineEndsSkipped_;
    ++pos_;
  }
}

std::string KaTextReader::peekWord(size_t most) {
  keep_ = pos_;
  for (int c = peek(); c >= 0 && !isBlank(c) && size_t(pos_ - keep_) < most; c = peek()) ++pos_;
  std::string word(keep_, pos_);
  pos_ = keep_;
  keep_ = nullptr;
  return word;
}

bool KaTextReader::scanNumber(bool real, const char*& first, const char*& last) {
  keep_ = pos_;
  bool tooLong = false;
  // Takes the character and looks at the next one.
  auto next = [&] {
    ++pos_;
    if (keep_ && pos_ - keep_ > kLongestNumber) {
      if (real) seen_.text.assign(keep_, pos_);
      keep_ = nullptr;
      tooLong = true;
    }
    return peek();
  };
  int c = peek();
  if (c == '+' || c == '-') c = next();
  bool mantissa = false, point = false, exponent = false;
  for (;;) {
    if (isDigit(c)) {
      mantissa = true;
      c = next();
    } else if (real && c == '.' && !point && !exponent) {
      point = true;
      c = next();
    } else if (real && (c == 'e' || c == 'E') && !exponent && mantissa) {
      exponent = true;
      c = next();
      if (c == '+' || c == '-') c = next();
    } else {
      break;
    }
  }
  if (c < 0) state_ |= std::ios::eofbit;
  first = keep_;
  last = pos_;
  keep_ = nullptr;
  if (tooLong || first == last) {
    state_ |= std::ios::failbit;
    return false;
  }
  return true;
}

bool KaTextReader::readInt(int& value) { return startNumber() && takeInt(value); }

bool KaTextReader::takeInt(int& value) {
  const char *first, *last;
  if (!scanNumber(false, first, last)) return false;
  if (*first == '+') ++first;
  std::from_chars_result r = std::from_chars(first, last, value);
  if (r.ec == std::errc() && r.ptr == last) return true;
  state_ |= std::ios::failbit;
  return false;
}

bool KaTextReader::readDouble(double& value) {
  if (!outsideFloat_.empty()) outsideFloat_.clear();
  const char *first, *last;
  if (!startNumber()) return false;
  if (!scanNumber(true, first, last)) {
    // A number too long leaves no first character; its start is kept.
    if (first)
      seen_.text.assign(first, last);
    else
      seen_.tooLong = true;
    return false;
  }
  seen_.text.assign(first, last);
  if (KaDecimalToDouble(first, last, value)) {
    if (!KtFitsFloat(value)) outsideFloat_.assign(first, last);
    return true;
  }
  // A well-formed number that the conversion cannot hold is beyond the double
  // range: an underflow is read.
  double ignored;
  const char* digits = *first == '+' ? first + 1 : first;
  std::from_chars_result r = std::from_chars(digits, last, ignored);
  if (r.ec == std::errc::result_out_of_range && r.ptr == last) outsideFloat_.assign(first, last);
  state_ |= std::ios::failbit;
  return false;
}

namespace {

const uint64_t kPow10u[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

uint64_t load8(const char* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The number of decimal digits that the 8 characters at p (first in the
// lowest byte) begin with. A byte is a digit when both it and it plus 6 have
// the high half 3; a carry out of a byte only reaches later ones, which do
// not count after the first that is no digit.
int leadingDigits(uint64_t chunk) {
  const uint64_t high = 0xF0F0F0F0F0F0F0F0u, three = 0x3030303030303030u;
  uint64_t other = ((chunk & high) ^ three) | (((chunk + 0x0606060606060606u) & high) ^ three);
  return other ? __builtin_ctzll(other) >> 3 : 8;
}

// The value of the first n (1 to 8) characters of the chunk, all digits.
uint32_t digitsValue(uint64_t chunk, int n) {
  // Digits to the top, zeros before them; the bytes after them are shifted out.
  uint64_t v = (chunk - 0x3030303030303030u) << (8 * (8 - n));
  v = v * 10 + (v >> 8);
  v = (((v & 0x000000FF000000FFu) * 0x000F424000000064u) + (((v >> 16) & 0x000000FF000000FFu) * 0x0000271000000001u)) >>
      32;
  return uint32_t(v);
}

// Adds the digits at p to w and moves past them; their number, or -1 when
// there are more than `most`. Reads 8 characters at a time: the run of
// decimals of a value.
inline int takeDigits(const char*& p, uint64_t& w, int most) {
  int total = 0;
  for (;;) {
    uint64_t chunk = load8(p);
    int n = leadingDigits(chunk);
    if (n == 0) return total;
    total += n;
    if (total > most) return -1;
    w = w * kPow10u[n] + digitsValue(chunk, n);
    p += n;
    if (n < 8) return total;
  }
}

// The same a character at a time, for the short runs of ids and whole parts.
int takeShortDigits(const char*& p, uint64_t& w, int most) {
  const char* first = p;
  while (isDigit(*p) && p - first < most) w = w * 10 + uint64_t(*p++ - '0');
  return isDigit(*p) ? -1 : int(p - first);
}

}  // namespace

// The usual value line, well inside the buffer: blanks, a number of at most
// 19 digits and 22 decimals without exponent, blanks, an id of at most 10
// digits. One pass converts both, the number by a single exact division, as
// the library's conversion rounds it. Anything else, or anything near the
// end of the buffer, is left to the general scanners, which take it from the
// same place.
bool KaTextReader::quickValuePair(double& value, int& id) {
  if (end_ - pos_ < kQuickWindow) return false;
  const char* p = pos_;
  const char* limit = p + 16;
  while (*p == ' ' && p < limit) ++p;
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  uint64_t w = 0;
  int digits = takeShortDigits(p, w, 19);
  int decimals = 0;
  if (digits >= 0 && *p == '.') {
    ++p;
    decimals = takeDigits(p, w, 19 - digits);
    digits = decimals < 0 ? -1 : digits + decimals;
  }
  if (digits <= 0 || decimals > 22 || *p == 'e' || *p == 'E' || w > (uint64_t(1) << 53)) return false;
  double v = double(w) / kExactPow10[decimals];
  for (limit = p + 16; *p == ' ' && p < limit; ++p) {
  }
  bool below = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  uint64_t n = 0;
  if (takeShortDigits(p, n, 10) <= 0) return false;
  int64_t signedId = below ? -int64_t(n) : int64_t(n);
  if (signedId < INT32_MIN || signedId > INT32_MAX) return false;
  value = negative ? -v : v;
  id = int(signedId);
  pos_ = const_cast<char*>(p);
  return true;
}

bool KaTextReader::readValuePair(double& value, int& id) {
  // A quick value is far inside the float range.
  if (state_ == std::ios::goodbit && quickValuePair(value, id)) {
    if (!outsideFloat_.empty()) outsideFloat_.clear();
    seen_.slow = false;
    return true;
  }
  seen_.slow = true;
  seen_.converted = seen_.tooLong = seen_.glued = seen_.alone = false;
  seen_.text.clear();
  if (!readDouble(value)) return false;
  seen_.converted = true;
  if (!startNumber()) {
    seen_.alone = true;  // the input ends after the value
    return false;
  }
  seen_.alone = lineEndsSkipped_ > 0;
  // Characters right after the value belong to its field.
  seen_.glued = blanksSkipped_ == 0;
  if (seen_.glued) seen_.text += peekWord(kShownField);
  return takeInt(id);
}

KaTextReader::ValueFault KaTextReader::valueFault(int expectedId, std::string& text) {
  text.clear();
  if (!seen_.slow || !outsideFloat_.empty()) return ValueFault::kNone;
  if (!seen_.converted) {
    if (seen_.tooLong) {
      text = seen_.text + "...";
      return ValueFault::kTooLong;
    }
    // What the conversion took, and the rest of the field.
    text = seen_.text + peekWord(kShownField);
    return text.empty() ? ValueFault::kAtEnd : ValueFault::kNotNumber;
  }
  if (seen_.glued) {
    text = seen_.text;
    return ValueFault::kNotNumber;
  }
  // A line of the id alone: its value is empty, and the id was taken for the value.
  int lone = 0;
  const char* first = seen_.text.data();
  const char* last = first + seen_.text.size();
  if (first < last && *first == '+') ++first;
  std::from_chars_result r = std::from_chars(first, last, lone);
  if (seen_.alone && r.ec == std::errc() && r.ptr == last && lone == expectedId) return ValueFault::kNotNumber;
  return ValueFault::kNone;
}

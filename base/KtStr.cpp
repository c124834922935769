/*
 * Implements KtStr as a handle on a KtStrBuffer, a reference-counted malloc'd array whose text
 * always ends at the buffer's end, so a string is a buffer plus a start offset. Copies, right and
 * from substrings, and front cuts only add a reference or move the offset. Methods that change
 * characters in place first call makeUnique, which copies the visible suffix into a fresh buffer
 * when it is shared, and then resize through setBufferSize. Null (no buffer) and empty are
 * distinct, and most members read buf_ unchecked, so they need a non-null string.
 */
#include "base/KtStr.h"

#include <cctype>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <istream>
#include <ostream>
#include <string>

#include "base/KtCheckedAllocation.h"
#include "base/KtSStream.h"
#include "base/KtSystem.h"

// The shared character buffer. size counts the text plus its terminator;
// capacity is the storage actually held and grows geometrically.
class KtStrBuffer {
public:
  // malloc'd storage of capacity bytes; data[size - 1] is the terminator.
  char* data = nullptr;
  uint64_t size = 0;
  // Handles holding this buffer; it starts at 0, so the first adopt makes it 1, and the last
  // release deletes the buffer.
  uint32_t refs = 0;
  uint64_t capacity = 0;

  // Rounds up to a multiple of 4: 5 gives 8, and 8 stays 8.
  static uint64_t roundUp(uint64_t n) { return (n + 3) & ~uint64_t(3); }

  // n characters; a zero character in the source ends the copy, the rest is zero-filled.
  KtStrBuffer(const char* chars, uint64_t n) {
    capacity = roundUp(n + 1);
    data = static_cast<char*>(malloc(capacity));
    if (!data) {
      KtCheckAllocationFailure();
      abort();
    }
    // strnlen stops at the first zero, so the source is read no further than its terminator; the
    // remaining n - i bytes are zeroed.
    uint64_t i = strnlen(chars, n);
    memcpy(data, chars, i);
    if (i < n) memset(data + i, 0, n - i);
    data[n] = '\0';
    size = n + 1;
  }
  ~KtStrBuffer() { free(data); }
  KtStrBuffer(const KtStrBuffer&) = delete;
  KtStrBuffer& operator=(const KtStrBuffer&) = delete;

  // Changes size; the text keeps its first characters and is terminated at
  // the shorter of its old length and the new size - 1.
  void resize(uint64_t newSize) {
    uint64_t oldLen = size - 1;
    // Reallocates when the new size exceeds capacity, or when a buffer over 256 bytes would be
    // less than a quarter used. Growth at least doubles capacity: capacity 8 grown to size 10
    // becomes 16, not 12.
    if (newSize > capacity || (capacity > 256 && newSize < capacity / 4)) {
      uint64_t cap = roundUp(newSize);
      if (newSize > capacity && cap < capacity * 2) cap = capacity * 2;
      char* d = static_cast<char*>(realloc(data, cap));
      if (!d) {
        KtCheckAllocationFailure();
        abort();
      }
      data = d;
      capacity = cap;
    }
    size = newSize;
    // When growing, this terminates at the old text end and the bytes up to the new end are left
    // for the caller to fill; the second write terminates at the last position.
    data[oldLen < newSize - 1 ? oldLen : newSize - 1] = '\0';
    data[newSize - 1] = '\0';
  }
};

namespace {

// std::less_equal gives a total order even for pointers into unrelated arrays; the end bound is
// inclusive.
bool pointsInto(const char* p, const char* begin, const char* end) {
  return std::less_equal<const char*>()(begin, p) && std::less_equal<const char*>()(p, end);
}

}  // namespace

size_t KtStr::heapBytes() const {
  if (!buf_) return 0;
  return KtHeapBlockBytes(sizeof(KtStrBuffer)) + KtHeapBlockBytes(buf_->capacity);
}

KtStr::KtStr(const char* text) {
  // A null text pointer leaves the string null rather than empty.
  if (text) adopt(new KtStrBuffer(text, strlen(text)), 0);
}

KtStr::KtStr(const char* chars, unsigned n) { assign(chars, n); }

KtStr::KtStr(const KtStr& other) {
  if (other.buf_) adopt(other.buf_, other.offset_);
}

KtStr::KtStr(KtStr&& other) noexcept : buf_(other.buf_), offset_(other.offset_) {
  other.buf_ = nullptr;
  other.offset_ = 0;
}

KtStr::~KtStr() { release(); }

void KtStr::release() {
  // Only the last handle frees the buffer; this handle is left null either way.
  if (buf_ && --buf_->refs == 0) delete buf_;
  buf_ = nullptr;
  offset_ = 0;
}

void KtStr::adopt(KtStrBuffer* b, uint64_t offset) {
  // Takes a new reference without dropping any old one, so callers release first.
  ++b->refs;
  buf_ = b;
  offset_ = offset;
}

KtStr& KtStr::operator=(const KtStr& other) {
  // The new reference is taken before release, so when both handles share one buffer its count
  // cannot reach zero in between.
  if (this == &other || (buf_ == other.buf_ && offset_ == other.offset_)) return *this;
  KtStrBuffer* b = other.buf_;
  uint64_t off = other.offset_;
  if (b) ++b->refs;
  release();
  if (b) {
    buf_ = b;
    offset_ = off;
  }
  return *this;
}

KtStr& KtStr::operator=(KtStr&& other) noexcept {
  if (this != &other) {
    release();
    buf_ = other.buf_;
    offset_ = other.offset_;
    other.buf_ = nullptr;
    other.offset_ = 0;
  }
  return *this;
}

KtStr& KtStr::operator=(const char* text) { return assign(text); }

KtStr& KtStr::assign(const char* text) {
  if (!text) {
    release();
    return *this;
  }
  return assign(text, unsigned(strlen(text)));
}

KtStr& KtStr::assign(const char* chars, unsigned n) {
  if (!chars) {
    release();
    return *this;
  }
  if (buf_) {
    const char* end = buf_->data + buf_->size - 1;
    // A chars range that ends exactly at the own buffer's terminator is a suffix, so only the
    // offset moves: assigning chars() + 3 with length() - 3 characters is a front cut with no
    // copy.
    if (pointsInto(chars, buf_->data, end) && chars + n == end) {
      offset_ = uint64_t(chars - buf_->data);
      return *this;
    }
  }
  // The new buffer is built before release, so chars may point anywhere into the old buffer and
  // still be read.
  KtStrBuffer* b = new KtStrBuffer(chars, n);
  release();
  adopt(b, 0);
  return *this;
}

KtStr& KtStr::sprintf(const char* format, ...) {
  char area[1024];
  va_list ap;
  va_start(ap, format);
  vsnprintf(area, sizeof area, format, ap);
  va_end(ap);
  return assign(area);
}

// Visible length counts from the offset: size 6 (five characters plus terminator) at offset 2
// gives 3.
int KtStr::length() const { return int(buf_->size - 1 - offset_); }

const char* KtStr::chars() const { return buf_->data + offset_; }

char* KtStr::newChars() const {
  int n = length();
  char* p = new char[n + 1];
  memcpy(p, chars(), size_t(n) + 1);
  return p;
}

void KtStr::setBufferSize(uint64_t size) { buf_->resize(size); }

// ---- comparison ----

int KtStr::compare(const char* s) const { return strcmp(chars(), s); }

// An n below 1 compares nothing and counts as equal.
int KtStr::compareN(const char* s, int n) const { return n < 1 ? 0 : strncmp(chars(), s, size_t(n)); }

// Compares only strlen(s) characters, so 0 means this string starts with s.
int KtStr::comparePrefix(const char* s) const { return strncmp(chars(), s, strlen(s)); }

int KtStr::compareNoCaseN(const char* s, int n) const {
  if (n < 1) return 0;
  const char* a = chars();
  for (int i = 0; i < n; ++i) {
    if (!a[i]) return s[i] ? -1 : 0;
    if (!s[i]) return 1;
    // Folds ASCII lowercase to upper by subtracting 32 and compares as signed char, so bytes above
    // 127 order below ASCII; a string that ends first orders below.
    signed char ca = a[i], cb = s[i];
    if (islower(static_cast<unsigned char>(ca))) ca = char(ca - 32);
    if (islower(static_cast<unsigned char>(cb))) cb = char(cb - 32);
    if (ca != cb) return ca > cb ? 1 : -1;
  }
  return 0;
}

int KtStr::compareNoCase(const char* s) const {
  int n = int(strlen(s));
  // Compares over the longer length, so a string never equals its own prefix: "ab" against "ABC"
  // checks three characters and meets the end of "ab".
  return compareNoCaseN(s, n > length() ? n : length());
}

int KtStr::compareNoCasePrefix(const char* s) const { return compareNoCaseN(s, int(strlen(s))); }

bool KtStr::endsWith(const KtStr& suffix) const {
  int n = suffix.length();
  if (n > length()) return false;
  return memcmp(chars() + length() - n, suffix.chars(), size_t(n)) == 0;
}

bool operator==(const KtStr& a, const KtStr& b) {
  // Null equals only null, never even the empty string.
  if (a.isNull() || b.isNull()) return a.isNull() && b.isNull();
  return strcmp(a.chars(), b.chars()) == 0;
}

bool operator==(const KtStr& a, const char* b) {
  if (a.isNull() || !b) return a.isNull() && !b;
  return strcmp(a.chars(), b) == 0;
}

bool operator==(const char* a, const KtStr& b) { return b == a; }

bool operator<(const KtStr& a, const KtStr& b) { return strcmp(a.chars(), b.chars()) < 0; }
bool operator<(const KtStr& a, const char* b) { return strcmp(a.chars(), b) < 0; }
bool operator<(const char* a, const KtStr& b) { return strcmp(a, b.chars()) < 0; }
bool operator>(const KtStr& a, const KtStr& b) { return strcmp(a.chars(), b.chars()) > 0; }
bool operator>(const KtStr& a, const char* b) { return strcmp(a.chars(), b) > 0; }
bool operator>(const char* a, const KtStr& b) { return strcmp(a, b.chars()) > 0; }

int KtStrCompare(const KtStr& a, const KtStr& b) {
  // Equality is checked first so that null against null gives 0; null orders before any non-null
  // string.
  if (a == b) return 0;
  if (a.isNull()) return -1;
  if (b.isNull()) return 1;
  return strcmp(a.chars(), b.chars()) < 0 ? -1 : 1;
}

// ---- search ----

bool KtStr::find(char c, int* index) const {
  // A zero c matches the terminator, giving index length().
  const char* p = strchr(chars(), c);
  if (!p) return false;
  if (index) *index = int(p - chars());
  return true;
}

bool KtStr::findLast(char c, int* index) const {
  const char* s = chars();
  for (int i = length() - 1; i >= 0; --i) {
    if (s[i] == c) {
      if (index) *index = i;
      return true;
    }
  }
  return false;
}

bool KtStr::findNth(char c, unsigned n, int* index) const {
  if (n < 1) return false;
  const char* s = chars();
  int len = length();
  for (int i = 0; i < len; ++i) {
    // n counts down to the nth match: n = 2 for ',' in "a,b,c" stops at index 3.
    if (s[i] == c && --n == 0) {
      if (index) *index = i;
      return true;
    }
  }
  return false;
}

int KtStr::count(char c) const {
  int n = 0;
  for (const char* p = chars(); *p; ++p) n += (*p == c);
  return n;
}

bool KtStr::findStr(const char* s, int* index) const {
  const char* p = strstr(chars(), s);
  if (!p) return false;
  if (index) *index = int(p - chars());
  return true;
}

// ---- substrings ----

KtStr KtStr::right(int n) const {
  int len = length();
  if (n < 1) n = 0;
  if (n > len) n = len;
  KtStr r;
  // Shares the buffer with the offset moved to the last n characters, n clamped to 0..length:
  // "hello".right(2) is "lo" at offset + 3.
  r.adopt(buf_, offset_ + uint64_t(len - n));
  return r;
}

KtStr KtStr::from(int n) const {
  int len = length();
  if (n < 0) n = 0;
  // Starting at or past the end gives the empty string at the terminator, still sharing.
  if (n >= len) return right(0);
  return right(len - n);
}

KtStr KtStr::left(int n) const {
  if (n < 0) n = 0;
  int len = length();
  // A prefix must be copied, since a string has to run to its buffer's end; n past the length pads
  // with spaces, so "ab".left(4) is "ab  ".
  if (n <= len) return KtStr(chars(), unsigned(n));
  KtStr r(chars(), unsigned(len));
  r.appendFill(n - len, ' ');
  return r;
}

// Dropping more than the length gives left of a negative count, clamped to the empty string.
KtStr KtStr::dropRight(int n) const { return left(length() - n); }

KtStr KtStr::mid(int start, int n) const {
  // An n below 1 copies the whole text and ignores start; otherwise the result is exactly n
  // characters, cut or padded: "hello".mid(3, 4) is "lo  ".
  if (n < 1) return KtStr(chars());
  KtStr r = from(start < 0 ? 0 : start);
  if (r.length() > n) return r.left(n);
  KtStr out(r.chars());
  out.appendFill(n - out.length(), ' ');
  return out;
}

KtStr KtStr::firstToken(const char* delimiters) const {
  if (isNull()) return KtStr();
  const char* s = chars();
  size_t start = strspn(s, delimiters);
  // A text made only of delimiters gives null, not empty.
  if (!s[start]) return KtStr();
  size_t n = strcspn(s + start, delimiters);
  return KtStr(s + start, unsigned(n));
}

// The token is a copy, but the rest stays shared by moving the offset past the token and one
// delimiter: ",a,b" with "," returns "a" and leaves "b". The string becomes null when the token
// ends the text or only delimiters remain.
KtStr KtStr::nextToken(const char* delimiters) {
  if (isNull()) return KtStr();
  const char* s = chars();
  size_t start = strspn(s, delimiters);
  if (!s[start]) {
    release();
    return KtStr();
  }
  size_t n = strcspn(s + start, delimiters);
  KtStr token(s + start, unsigned(n));
  if (!s[start + n]) {
    release();
  } else {
    offset_ += start + n + 1;
  }
  return token;
}

KtStr KtStr::takeLine() {
  if (isNull()) return KtStr();
  int i;
  if (find('\n', &i)) {
    // A leading '\n' gives an empty line and moves past it.
    if (i == 0) {
      offset_ += 1;
      return KtStr("");
    }
    KtStr line = left(i);
    offset_ += uint64_t(i) + 1;
    return line;
  }
  // The last line, which has no '\n', is copied and the string becomes null; so taking from ""
  // returns "" and leaves null.
  KtStr line(chars());
  release();
  return line;
}

KtStr KtStr::erased(int index, int n) const {
  // The copy first shares the buffer; erase then moves the offset or unshares.
  KtStr r(*this);
  r.erase(index, n);
  return r;
}

// ---- modification ----

KtStr& KtStr::makeUnique() {
  // Copies only the visible text, so the new buffer starts at offset 0. The old buffer keeps at
  // least one other reference, so it is never freed here.
  if (buf_->refs > 1) {
    KtStrBuffer* b = new KtStrBuffer(chars(), uint64_t(length()));
    --buf_->refs;
    buf_ = nullptr;
    adopt(b, 0);
  }
  return *this;
}

KtStr& KtStr::resize(int n) {
  int len = length();
  if (n > len) return appendFill(n - len, ' ');
  if (n < len) {
    makeUnique();
    // Buffer size counts from the buffer's start, so the offset is added: offset 2 and n 3 give
    // size 6.
    setBufferSize(offset_ + uint64_t(n) + 1);
  }
  return *this;
}

KtStr& KtStr::appendFill(int n, char c) {
  if (n < 1) return *this;
  makeUnique();
  uint64_t oldSize = buf_->size;
  setBufferSize(oldSize + uint64_t(n));
  // The fill starts at the old terminator, oldSize - 1: "ab" (size 3) with n 2 fills indices 2 and
  // 3 and terminates at 4.
  memset(buf_->data + oldSize - 1, c, size_t(n));
  buf_->data[buf_->size - 1] = '\0';
  return *this;
}

KtStr& KtStr::prependFill(int n, char c) {
  if (n < 1) return *this;
  std::string fill(size_t(n), c);
  return insert(0, fill.c_str());
}

KtStr& KtStr::setAt(int i, char c) {
  makeUnique();
  buf_->data[offset_ + uint64_t(i)] = c;
  return *this;
}

KtStr& KtStr::insert(int index, const char* s) {
  std::string own;
  // A source inside the own text is copied first, because makeUnique or the resize below may free
  // or move that storage. index must lie within 0..length().
  if (pointsInto(s, chars(), chars() + length())) {
    own = s;
    s = own.c_str();
  }
  uint64_t n = strlen(s);
  if (n == 0) return *this;
  makeUnique();
  int len = length();
  setBufferSize(buf_->size + n);
  char* at = buf_->data + offset_ + uint64_t(index);
  // The tail and its terminator move up by n before the copy, with memmove because the ranges
  // overlap: inserting "XY" at 1 in "abc" moves "bc" up two and gives "aXYbc".
  memmove(at + n, at, size_t(len - index) + 1);
  memcpy(at, s, n);
  return *this;
}

// At the end, insert's move shifts only the terminator.
KtStr& KtStr::append(const char* s) { return insert(length(), s); }

KtStr& KtStr::appendf(const char* format, ...) {
  char area[1024];
  va_list ap;
  va_start(ap, format);
  vsnprintf(area, sizeof area, format, ap);
  va_end(ap);
  return append(area);
}

KtStr& KtStr::appendField(const char* s, int width) {
  if (width < 1) return *this;
  // The field is exactly width characters, s cut or padded with spaces by mid: a width of 4 with
  // "ab" appends "ab  ".
  return append(KtStr(s).mid(0, width).chars());
}

KtStr& KtStr::replace(int index, int count, const char* s) {
  std::string own;
  if (pointsInto(s, chars(), chars() + length())) {
    own = s;
    s = own.c_str();
  }
  uint64_t L = strlen(s);
  makeUnique();
  int len = length();
  char* at = buf_->data + offset_ + uint64_t(index);
  // tail counts the rest after the replaced span plus the terminator: "abcdef" replace(1, 2, "X")
  // moves four bytes ("def" and the terminator) down one and gives "aXdef". index + count must lie
  // within the text.
  uint64_t tail = uint64_t(len - index - count) + 1;  // with terminator
  if (uint64_t(count) >= L) {
    memmove(at + L, at + count, tail);
    setBufferSize(buf_->size - (uint64_t(count) - L));
  } else {
    setBufferSize(buf_->size + (L - uint64_t(count)));
    at = buf_->data + offset_ + uint64_t(index);
    memmove(at + L, at + count, tail);
  }
  memcpy(buf_->data + offset_ + uint64_t(index), s, L);
  return *this;
}

KtStr& KtStr::replaceFirst(const char* what, const char* with) {
  int i;
  if (!findStr(what, &i)) return *this;
  size_t wl = strlen(what);
  // Equal lengths are overwritten in place with no resize.
  if (wl == strlen(with)) {
    makeUnique();
    memcpy(buf_->data + offset_ + uint64_t(i), with, wl);
    return *this;
  }
  return replace(i, int(wl), with);
}

KtStr& KtStr::replaceAll(const char* what, const char* with) {
  // what and with are copied, so either may point into this string, whose buffer the assign below
  // replaces.
  std::string w(what), r(with);
  if (w.empty()) return *this;
  // Build the result in one pass: text brought in by `with` is not searched again.
  std::string out;
  const char* s = chars();
  bool changed = false;
  // Each search resumes after the match in the original text, so replacing "a" with "aa" in "aa"
  // gives "aaaa", not an endless loop.
  for (const char* p; (p = strstr(s, w.c_str())) != nullptr; s = p + w.size()) {
    out.append(s, size_t(p - s));
    out += r;
    changed = true;
  }
  if (!changed) return *this;
  out += s;
  // Equal lengths keep the size, so the result is written over the text in place; otherwise assign
  // gets a fresh buffer, as out is never a suffix of the own one.
  if (w.size() == r.size()) {
    makeUnique();
    memcpy(buf_->data + offset_, out.data(), out.size());
    return *this;
  }
  return assign(out.c_str(), unsigned(out.size()));
}

KtStr& KtStr::removeFirst(const char* s) {
  int i;
  if (findStr(s, &i)) erase(i, int(strlen(s)));
  return *this;
}

KtStr& KtStr::erase(int index, int n) {
  if (n < 1) return *this;
  // A front cut only moves the offset when the buffer is shared (avoiding a copy) or the new
  // offset stays under half the text. For a 100-character unshared buffer at offset 0, erasing 10
  // gives offset 10 since 10 < 50. Otherwise the characters after the cut move down and the buffer
  // shrinks.
  if (index == 0 && (buf_->refs > 1 || offset_ + uint64_t(n) < (buf_->size - 1) / 2)) {
    offset_ += uint64_t(n);
    return *this;
  }
  makeUnique();
  int len = length();
  char* at = buf_->data + offset_ + uint64_t(index);
  memmove(at, at + n, size_t(len - index - n) + 1);
  setBufferSize(buf_->size - uint64_t(n));
  return *this;
}

KtStr& KtStr::removeWhitespace() {
  const char* s = chars();
  std::string out;
  out.reserve(size_t(length()));
  for (; *s; ++s)
    if (!isspace(static_cast<unsigned char>(*s))) out += *s;
  // Text with no whitespace is left as it is, without unsharing.
  if (int(out.size()) == length()) return *this;
  makeUnique();
  memcpy(buf_->data + offset_, out.c_str(), out.size() + 1);
  setBufferSize(offset_ + out.size() + 1);
  return *this;
}

KtStr& KtStr::trimLeft(bool stopAtLineEnd) {
  const char* s = chars();
  int i = 0;
  while (s[i] && isspace(static_cast<unsigned char>(s[i]))) {
    // stopAtLineEnd keeps the first CR or LF and any space after it; the cut goes through erase,
    // which often just moves the offset.
    if (stopAtLineEnd && (s[i] == '\r' || s[i] == '\n')) break;
    ++i;
  }
  return erase(0, i);
}

KtStr& KtStr::trimRight() {
  const char* s = chars();
  int len = length();
  int n = len;
  while (n > 0 && isspace(static_cast<unsigned char>(s[n - 1]))) --n;
  return n == len ? *this : resize(n);
}

KtStr& KtStr::toLower() {
  makeUnique();
  for (char* p = buf_->data + offset_; *p; ++p)
    if (isupper(static_cast<unsigned char>(*p))) *p = char(*p + 32);
  return *this;
}

KtStr& KtStr::toUpper() {
  makeUnique();
  for (char* p = buf_->data + offset_; *p; ++p)
    if (islower(static_cast<unsigned char>(*p))) *p = char(*p - 32);
  return *this;
}

// ---- conversion ----

bool KtStr::toLong(long& out) const {
  const char* s = chars();
  char* end = nullptr;
  // errno is cleared first because strtol sets it only on overflow. The end must reach the
  // terminator, so " 12" passes, since strtol skips leading space, but "12 " fails.
  errno = 0;
  out = strtol(s, &end, 10);
  return end != s && *end == '\0' && errno != ERANGE;
}

bool KtStr::toInt(int& out) const {
  long v = 0;
  bool ok = toLong(v) && v >= INT_MIN && v <= INT_MAX;
  // out is written even when the result is false.
  out = int(v);
  return ok;
}

bool KtStr::toHexInt(unsigned& out) const {
  const char* s = chars();
  char* end = nullptr;
  // An optional 0x prefix is accepted; the long is narrowed to unsigned, so "-1" gives UINT_MAX.
  long v = strtol(s, &end, 16);
  out = unsigned(v);
  return end != s && *end == '\0';
}

bool KtStr::toDouble(double& out) const {
  const char* s = chars();
  // A leading letter is refused, so "inf" and "nan" fail; isfinite then refuses values that
  // overflow to infinity.
  if (!*s || isalpha(static_cast<unsigned char>(*s))) return false;
  char* end = nullptr;
  out = strtod(s, &end);
  return end != s && *end == '\0' && std::isfinite(out);
}

bool KtStr::toFloat(float& out) const {
  double v = 0;
  bool ok = toDouble(v) && KtFitsFloat(v);
  out = float(v);
  return ok;
}

bool KtStr::toBool(bool& out) const {
  // Exactly "1" or "0", then the words below in any ASCII case; anything else returns false and
  // leaves out unchanged.
  if (*this == "1") return out = true, true;
  if (*this == "0") return out = false, true;
  static const char* const yes[] = {"TRUE", "ON", "YES"};
  static const char* const no[] = {"FALSE", "OFF", "NO"};
  for (const char* w : yes)
    if (compareNoCase(w) == 0) return out = true, true;
  for (const char* w : no)
    if (compareNoCase(w) == 0) return out = false, true;
  return false;
}

// ---- stream input and output ----

std::istream& KtStr::readWord(std::istream& in) {
  in >> std::ws;
  // A stream that has already failed leaves the string unchanged.
  if (in.fail()) return in;
  std::string word;
  std::streambuf* sb = in.rdbuf();
  for (;;) {
    int c = sb->sgetc();
    // End of input after some characters clears the state so the word counts as read; with none,
    // eof and fail are set and the string becomes empty, not null.
    if (c == std::char_traits<char>::eof()) {
      if (word.empty())
        in.setstate(std::ios::eofbit | std::ios::failbit);
      else
        in.clear();
      break;
    }
    // The whitespace that ends the word is left unread in the stream.
    if (isspace(c)) break;
    word += char(c);
    sb->sbumpc();
  }
  assign(word.c_str(), unsigned(word.size()));
  return in;
}

std::istream& operator>>(std::istream& in, KtStr& s) { return s.readWord(in); }

std::istream& KtStr::readLine(std::istream& in) {
  std::string line;
  if (!std::getline(in, line)) {
    release();
    return in;
  }
  // A last line without a line end is a line: clear the end-of-input state so
  // that callers see it as read; the next call gives null.
  if (in.eof()) in.clear();
  // One trailing '\r' is dropped, so CRLF input gives the same lines as LF.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  assign(line.c_str(), unsigned(line.size()));
  return in;
}

std::istream& KtStr::readUntil(std::istream& in, unsigned n, char delimiter) {
  std::string text;
  std::streambuf* sb = in.rdbuf();
  // Reads at most n - 1 characters and leaves the delimiter unread; n of 0 or 1 reads nothing and
  // gives an empty string. End of input sets only eofbit, so the text read still counts.
  while (n > 1 && text.size() < n - 1) {
    int c = sb->sgetc();
    if (c == std::char_traits<char>::eof()) {
      in.setstate(std::ios::eofbit);
      break;
    }
    if (char(c) == delimiter) break;
    text += char(c);
    sb->sbumpc();
  }
  assign(text.c_str(), unsigned(text.size()));
  return in;
}

std::ostream& operator<<(std::ostream& out, const KtStr& s) {
  if (s.isNull()) {
    out.setstate(std::ios::badbit);
    return out;
  }
  return out.write(s.chars(), s.length());
}

KtStr operator+(const KtStr& a, const KtStr& b) { return a + b.chars(); }

KtStr operator+(const KtStr& a, const char* b) {
  // Starts from a fresh copy of a's text, so a's buffer is never shared with the result.
  KtStr r(a.chars());
  r.append(b);
  return r;
}

KtStr operator+(const char* a, const KtStr& b) {
  KtStr r(a);
  r.append(b.chars());
  return r;
}

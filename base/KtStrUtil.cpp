#include "base/KtStrUtil.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "base/KtSystem.h"

namespace {

// Substitutions one expansion makes at most; a value that refers to itself
// (directly or through other variables) stops here instead of growing for ever.
const int kMaxEnvExpansions = 1000;

bool isDigit(char c) { return isdigit(static_cast<unsigned char>(c)) != 0; }
bool isSpace(char c) { return isspace(static_cast<unsigned char>(c)) != 0; }

size_t firstDigit(const char* s) { return strcspn(s, "0123456789"); }

}  // namespace

// ---- environment references ----

bool KtStr::substituteEnvVar(const char* name) {
  if (isNull() || !name) return false;
  const char* value = getenv(name);
  if (!value || !*value) return false;
  size_t valueLen = strlen(value);
  // Only a whole directory is replaced: with /data/ws, /data/ws2 stays as it is,
  // so that expanding the result gives the same path back.
  bool endsInSlash = value[valueLen - 1] == '/';
  std::string ref = std::string("$") + name + "/";
  std::string out;
  bool changed = false;
  const char* p = chars();
  for (const char* q; (q = strstr(p, value)) != nullptr;) {
    char after = q[valueLen];
    if (endsInSlash || after == '\0' || after == '/') {
      out.append(p, size_t(q - p));
      out += ref;
      p = q + valueLen;
      changed = true;
    } else {
      out.append(p, size_t(q - p) + 1);
      p = q + 1;
    }
  }
  if (!changed) return false;
  out += p;
  assign(out.c_str(), unsigned(out.size()));
  replaceAll("//", "/");
  return true;
}

KtStr& KtStr::expandEnvVars() {
  if (isNull()) return *this;
  std::string s(chars());
  bool changed = false;
  int substitutions = 0;
  size_t pos = 0;
  // Unknown references are stepped over, so they stay as written; the scan
  // restarts at a substituted value, so references inside it are expanded too.
  while ((pos = s.find('$', pos)) != std::string::npos) {
    size_t end = s.find_first_of("/ \t\f\n", pos + 1);
    if (end == std::string::npos) end = s.size();
    std::string name = s.substr(pos + 1, end - pos - 1);
    const char* value = substitutions < kMaxEnvExpansions ? getenv(name.c_str()) : nullptr;
    if (!value) {
      ++pos;
      continue;
    }
    s.replace(pos, end - pos, value);
    ++substitutions;
    changed = true;
  }
  if (changed) assign(s.c_str(), unsigned(s.size()));
  return *this;
}

KtStr KtSubstituteEnvVar(const KtStr& text, const char* name, bool* appliedOut) {
  KtStr copy(text);
  bool applied = copy.substituteEnvVar(name);
  if (appliedOut) *appliedOut = applied;
  return copy;
}

KtStr KtExpandEnvVars(const KtStr& text) {
  KtStr copy(text);
  copy.expandEnvVars();
  return copy;
}

// ---- layout and locale ----

KtStr& KtStr::dedent() {
  if (isNull()) return *this;
  std::vector<KtStr> lines;
  for (KtStr rest(*this); !rest.isNull();) lines.push_back(rest.takeLine());

  char indentChar = '\0';
  for (const KtStr& line : lines) {
    if (line.length() > 0 && isSpace(line[0])) {
      indentChar = line[0];
      break;
    }
  }
  int common = 0;
  if (indentChar) {
    common = INT_MAX;
    for (const KtStr& line : lines) {
      int n = line.length();
      if (n == 0) continue;
      int i = 0;
      while (i < n && line[i] == indentChar) ++i;
      if (i < common) common = i;
    }
  }

  std::string out;
  bool started = false;
  for (const KtStr& line : lines) {
    if (line.length() == 0) {
      if (started) out += '\n';
      continue;
    }
    if (started) out += '\n';
    started = true;
    out += line.chars() + common;
  }
  return assign(out.c_str(), unsigned(out.size()));
}

int KtStr::compareLocale(const KtStr& other) const {
  KtCheckLang();
  return strcoll(chars(), other.chars());
}

// ---- quoting in messages ----

namespace {

// The length of the well-formed UTF-8 sequence of two or more bytes at s (n
// bytes left), or 0: overlong forms, surrogates and values past U+10FFFF are
// not well-formed.
int utf8SequenceLength(const unsigned char* s, size_t n) {
  unsigned char c = s[0];
  int length;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3;
    if (c == 0xE0) low = 0xA0;
    if (c == 0xED) high = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
    if (c == 0xF0) low = 0x90;
    if (c == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (n < size_t(length) || s[1] < low || s[1] > high) return 0;
  for (int i = 2; i < length; ++i)
    if ((s[i] & 0xC0) != 0x80) return 0;
  return length;
}

// Whether the bytes at s are C0 80, the form in which Tcl hands over a NUL.
bool isTclNul(const unsigned char* s, size_t n) { return n >= 2 && s[0] == 0xC0 && s[1] == 0x80; }

// The bytes of the character at s: a well-formed UTF-8 sequence or Tcl's NUL,
// else one byte.
int characterLength(const unsigned char* s, size_t n) {
  if (isTclNul(s, n)) return 2;
  int length = s[0] < 0x80 ? 1 : utf8SequenceLength(s, n);
  return length > 0 ? length : 1;
}

}  // namespace

KtStr KtQuoteForMessage(const KtStr& text, bool keepLineBreaks) {
  if (text.isNull()) return text;
  if (text.length() <= kKtMessageQuoteLength) return KtEscapeForMessage(text, keepLineBreaks);
  // The whole characters that fit: a cut never splits a UTF-8 sequence, and
  // the escapes come after it, so none is split either.
  const unsigned char* s = reinterpret_cast<const unsigned char*>(text.chars());
  size_t n = size_t(text.length());
  size_t kept = 0;
  for (;;) {
    size_t next = kept + size_t(characterLength(s + kept, n - kept));
    if (next > size_t(kKtMessageQuoteLength)) break;
    kept = next;
  }
  return KtEscapeForMessage(text.left(int(kept)), keepLineBreaks) + "...";
}

namespace {

// KtEscapeForMessage, and with asShown line ends, tabs and backslashes kept.
KtStr escapeControls(const KtStr& text, bool keepLineBreaks, bool asShown) {
  if (text.isNull()) return KtStr("");
  const unsigned char* s = reinterpret_cast<const unsigned char*>(text.chars());
  size_t n = size_t(text.length());
  // Whether the byte at i begins something that is written as an escape.
  auto escaped = [&](size_t i) {
    unsigned char c = s[i];
    if (c < 0x20) return !((keepLineBreaks && c == '\n') || (asShown && c == '\t'));
    if (c == '\\') return !asShown;
    if (c == 0x7f) return true;
    if (c < 0x80) return false;
    if (isTclNul(s + i, n - i)) return true;
    // A C1 control: in UTF-8 (C2 80 to C2 9F), or a byte of 0x80 to 0x9F that
    // belongs to no well-formed sequence.
    if (c == 0xC2 && i + 1 < n && s[i + 1] >= 0x80 && s[i + 1] <= 0x9F) return true;
    return c <= 0x9F;
  };
  size_t i = 0;
  while (i < n) {
    if (escaped(i)) break;
    i += size_t(characterLength(s + i, n - i));
  }
  if (i == n) return text;
  static const char kHex[] = "0123456789abcdef";
  std::string out(text.chars(), i);
  while (i < n) {
    unsigned char c = s[i];
    if (!escaped(i)) {
      size_t length = size_t(characterLength(s + i, n - i));
      out.append(text.chars() + i, length);
      i += length;
      continue;
    }
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c == 0xC0) {
      // Tcl's NUL, shown as the byte it stands for.
      out += "\\x00";
      i += 2;
      continue;
    } else if (c == 0xC2) {
      // The character U+0080 to U+009F.
      out += "\\u00";
      out += kHex[s[i + 1] >> 4];
      out += kHex[s[i + 1] & 15];
      i += 2;
      continue;
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
    ++i;
  }
  return KtStr(out.data(), unsigned(out.size()));
}

}  // namespace

KtStr KtEscapeForMessage(const KtStr& text, bool keepLineBreaks) { return escapeControls(text, keepLineBreaks, false); }

KtStr KtEscapeTerminalControls(const KtStr& text) { return escapeControls(text, true, true); }

// ---- numbered names ----

bool KtFirstDigitIndex(const KtStr& text, int* indexOut) {
  if (text.isNull()) return false;
  size_t i = firstDigit(text.chars());
  if (!text.chars()[i]) return false;
  if (indexOut) *indexOut = int(i);
  return true;
}

void KtSplitTrailingNumber(KtStr& baseOut, int& numberOut, const KtStr& name) {
  baseOut = name;
  numberOut = 1;
  if (name.isNull()) return;
  const char* s = name.chars();
  int len = name.length();
  int i = len;
  while (i > 0 && isDigit(s[i - 1])) --i;
  if (i == len) return;
  errno = 0;
  long value = strtol(s + i, nullptr, 10);
  if (errno == ERANGE || value > INT_MAX) return;  // too long to be a counter
  baseOut = name.left(i);
  numberOut = int(value);
}

KtStr KtNextNumberedName(const KtStr& name) {
  KtStr base;
  int number;
  KtSplitTrailingNumber(base, number, name);
  if (base.isNull()) return KtStr();
  if (number == INT_MAX) {
    base = name;
    number = 1;
  }
  KtStr out(base);
  out.appendf("%d", number + 1);
  return out;
}

bool KtParseLeadingNumber(const KtStr& text, long* numberOut, int* consumedOut) {
  const char* s = text.isNull() ? "" : text.chars();
  char* end = nullptr;
  errno = 0;
  long value = strtol(s, &end, 10);
  bool inRange = errno != ERANGE;
  if (numberOut) *numberOut = value;
  if (consumedOut) *consumedOut = int(end - s);
  return inRange;
}

int KtCompareNumbered(const KtStr& a, const KtStr& b) {
  if (a.isNull() || b.isNull()) return KtStrCompare(a, b);
  const char* pa = a.chars();
  const char* pb = b.chars();
  if (strcmp(pa, pb) == 0) return 0;
  for (;;) {
    size_t ia = firstDigit(pa), ib = firstDigit(pb);
    if (!pa[ia] || !pb[ib] || ia != ib) return strcmp(pa, pb);
    int r = strncmp(pa, pb, ia);
    if (r) return r;
    pa += ia;
    pb += ib;
    long na, nb;
    int ca, cb;
    if (!KtParseLeadingNumber(pa, &na, &ca) || !KtParseLeadingNumber(pb, &nb, &cb)) return strcmp(pa, pb);
    if (na != nb) return na < nb ? -1 : 1;
    pa += ca;
    pb += cb;
    if (!*pa && !*pb) return 0;
    if (!*pa) return -1;
    if (!*pb) return 1;
  }
}

// ---- name sets ----

namespace {

// Length of the longest common prefix (fromEnd false) or suffix (true) of the
// non-empty elements; -1 when there is none to compare.
int commonLength(const std::set<KtStr>& names, bool fromEnd, const char** firstOut) {
  if (names.size() < 2) return -1;
  const char* first = nullptr;
  int firstLen = 0, common = 0;
  for (const KtStr& e : names) {
    if (e.isNull() || e.length() == 0) continue;
    const char* s = e.chars();
    int len = e.length();
    if (!first) {
      first = s;
      firstLen = common = len;
      continue;
    }
    int n = 0;
    while (n < common && n < len &&
           (fromEnd ? s[len - 1 - n] == first[firstLen - 1 - n] : s[n] == first[n]))
      ++n;
    common = n;
  }
  if (!first) return -1;
  *firstOut = fromEnd ? first + firstLen - common : first;
  return common;
}

}  // namespace

void KtCommonPrefix(KtStr& out, const std::set<KtStr>& names) {
  const char* first = nullptr;
  int n = commonLength(names, false, &first);
  out = n > 0 ? KtStr(first, unsigned(n)) : KtStr("");
}

void KtCommonSuffix(KtStr& out, const std::set<KtStr>& names) {
  const char* first = nullptr;
  int n = commonLength(names, true, &first);
  out = n > 0 ? KtStr(first, unsigned(n)) : KtStr("");
}

void KtCommonAffixes(KtStr& prefixOut, KtStr& suffixOut, const std::set<KtStr>& names) {
  KtCommonPrefix(prefixOut, names);
  KtCommonSuffix(suffixOut, names);
  int pl = prefixOut.length(), sl = suffixOut.length();
  int overlap = 0;
  for (const KtStr& e : names) {
    if (e.isNull()) continue;
    int len = e.length();
    if (len > pl + sl || e.compareN(prefixOut.chars(), pl) != 0 || !e.endsWith(suffixOut)) continue;
    if (pl + sl - len > overlap) overlap = pl + sl - len;
  }
  if (overlap > 0) {
    prefixOut = prefixOut.left(pl - overlap);
    suffixOut = suffixOut.from(overlap);
  }
}

void KtCommonSuffixOfList(KtStr& out, const KtList<KtStr>& names) {
  std::set<KtStr> distinct;
  for (KtListReadCursor<KtStr> c(&names); !c.atEnd(); c.next())
    if (!c.item().isNull()) distinct.insert(c.item());
  KtCommonSuffix(out, distinct);
}

// ---- zero-terminated character arrays ----

int KtVsnprintf(char* buffer, size_t size, const char* format, va_list args) {
  return vsnprintf(buffer, size, format, args);
}

int KtSnprintf(char* buffer, size_t size, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  int n = vsnprintf(buffer, size, format, ap);
  va_end(ap);
  return n;
}

char* KtStrcpy(char* destination, size_t size, const char* source) {
  if (!destination || size == 0) return destination;
  size_t n = source ? strnlen(source, size - 1) : 0;
  memcpy(destination, source ? source : "", n);
  destination[n] = '\0';
  return destination;
}

char* KtStrncpy(char* destination, size_t size, const char* source, size_t n) {
  if (!destination || size == 0) return destination;
  if (!source) source = "";
  strncpy(destination, source, n < size ? n : size);
  if (n >= size) destination[size - 1] = '\0';
  return destination;
}

char* KtStrcat(char* destination, size_t size, const char* source) {
  if (!destination || size == 0) return destination;
  size_t len = strnlen(destination, size);
  if (len == size) {
    destination[size - 1] = '\0';
    return destination;
  }
  size_t n = source ? strnlen(source, size - 1 - len) : 0;
  memcpy(destination + len, source ? source : "", n);
  destination[len + n] = '\0';
  return destination;
}

char* KtStrdup(const char* source) {
  if (!source) return nullptr;
  char* p = strdup(source);
  if (!p) abort();
  return p;
}

char* KtStrAppendAlloc(char* text, const char* source) {
  size_t tl = text ? strlen(text) : 0;
  size_t sl = source ? strlen(source) : 0;
  char* p = static_cast<char*>(realloc(text, tl + sl + 1));
  if (!p) abort();
  memcpy(p + tl, source ? source : "", sl);
  p[tl + sl] = '\0';
  return p;
}

const char* KtStrLastChar(const char* text, char c) {
  if (!text || c == '\0') return nullptr;
  return strrchr(text, c);
}

char* KtStrLastChar(char* text, char c) {
  return const_cast<char*>(KtStrLastChar(static_cast<const char*>(text), c));
}

char* KtStrTrimRight(char* text) {
  if (!text) return text;
  size_t n = strlen(text);
  while (n > 0 && isSpace(text[n - 1])) --n;
  text[n] = '\0';
  return text;
}

char* KtStrTrimLeft(char* text) {
  if (!text) return text;
  size_t i = 0;
  while (text[i] && isSpace(text[i])) ++i;
  if (i > 0) memmove(text, text + i, strlen(text + i) + 1);
  return text;
}

char* KtStrTrim(char* text) { return KtStrTrimLeft(KtStrTrimRight(text)); }

int KtStrNoCaseCmpN(const char* a, const char* b, int n) {
  for (int i = 0; i < n; ++i) {
    unsigned char ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[i]);
    if (toupper(ca) != toupper(cb)) return int(cb) - int(ca);
    if (!ca) return 0;
  }
  return 0;
}

int KtStrNoCaseCmp(const char* a, const char* b) { return KtStrNoCaseCmpN(a, b, INT_MAX); }

// ---- sorted names ----

int KtFindSortedStr(const KtDArray<KtStr>& sorted, const KtStr& key) {
  int lo = 0, hi = sorted.count() - 1;
  while (lo <= hi) {
    int mid = lo + (hi - lo) / 2;
    int c = KtStrCompare(key, sorted[mid]);
    if (c == 0) return mid;
    if (c > 0)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  return -1;
}

namespace {

// True when a sorts before b in the mode's order.
bool sortsBefore(const KtStr& a, const KtStr& b, int mode) {
  int r = KtStrCompare(a, b);
  return mode == 1 ? r > 0 : r < 0;
}

void swapNames(KtArray<KtStr>& names, KtArray<int>& index, int a, int b) {
  if (a == b) return;
  std::swap(names[a], names[b]);
  std::swap(index[a], index[b]);
}

// Sorts [first, last] with the middle name as pivot. The smaller side recurses
// and the larger one loops, so the depth stays logarithmic; a range that keeps
// splitting badly (many equal names) is finished by std::sort, so the time
// cannot blow up either. Both sides are sorted whatever the order of the work.
void quickSortNames(KtArray<KtStr>& names, KtArray<int>& index, int mode, int first, int last, int budget) {
  while (first < last) {
    if (budget-- <= 0) {
      std::vector<std::pair<KtStr, int>> rest;
      for (int i = first; i <= last; ++i) rest.emplace_back(names[i], index[i]);
      std::sort(rest.begin(), rest.end(), [mode](const std::pair<KtStr, int>& a, const std::pair<KtStr, int>& b) {
        return sortsBefore(a.first, b.first, mode);
      });
      for (int i = first; i <= last; ++i) {
        names[i] = rest[size_t(i - first)].first;
        index[i] = rest[size_t(i - first)].second;
      }
      return;
    }
    swapNames(names, index, first, (first + last) / 2);
    int split = first;
    for (int i = first + 1; i <= last; ++i)
      if (sortsBefore(names[i], names[first], mode)) swapNames(names, index, ++split, i);
    swapNames(names, index, first, split);
    if (split - first < last - split) {
      quickSortNames(names, index, mode, first, split - 1, budget);
      first = split + 1;
    } else {
      quickSortNames(names, index, mode, split + 1, last, budget);
      last = split - 1;
    }
  }
}

}  // namespace

void KtQuickSortStrings(KtArray<KtStr>& names, KtArray<int>& index, int mode, int first, int last) {
  if (last < 0 || first < 0 || first >= names.count() || first >= last) return;
  if (last >= names.count()) last = names.count() - 1;
  int budget = 2;
  for (int n = last - first + 1; n > 1; n >>= 1) budget += 2;
  quickSortNames(names, index, mode, first, last, budget);
}

#pragma once
// KtStr is the string value of the whole system: a buffer reference and a start
// offset over a shared, reference-counted character buffer. A string always runs
// to the end of its buffer, so copies, suffixes and front cuts share the buffer
// without copying; writers copy it first when it is shared (copy on write).
// The null string (no buffer) is a state of its own, distinct from "".
// Nothing here reports on the message stack; failed conversions return false.

#include <cstddef>
#include <cstdint>
#include <iosfwd>

class KtStrBuffer;

class KtStr {
public:
  KtStr() = default;
  KtStr(const char* text);  // NOLINT: implicit by design, null pointer gives null
  KtStr(const char* chars, unsigned n);
  KtStr(const KtStr& other);
  KtStr(KtStr&& other) noexcept;
  ~KtStr();

  KtStr& operator=(const KtStr& other);
  KtStr& operator=(KtStr&& other) noexcept;
  KtStr& operator=(const char* text);
  KtStr& share(const KtStr& other) { return *this = other; }
  // A null pointer makes the string null.
  KtStr& assign(const char* text);
  // n characters; a suffix of the own buffer only moves the offset.
  KtStr& assign(const char* chars, unsigned n);
  // printf into a 1024-byte area; output beyond 1023 characters is cut.
  KtStr& sprintf(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // Inspection. All but isNull require a non-null string.
  bool isNull() const { return buf_ == nullptr; }
  int length() const;
  unsigned size() const { return unsigned(length()) + 1; }
  const char* chars() const;
  bool isValidIndex(int i) const { return i >= 0 && i < length(); }
  char operator[](int i) const { return chars()[i]; }
  // A new heap copy (new[]) with terminator; the caller deletes it.
  char* newChars() const;
  // The heap the string's buffer takes: its record and its characters, as
  // KtHeapBlockBytes counts blocks; 0 for the null string. A shared buffer
  // counts whole for every string that shares it.
  size_t heapBytes() const;

  // Comparison; ordering needs non-null operands.
  int compare(const char* s) const;
  int compareN(const char* s, int n) const;
  int comparePrefix(const char* s) const;
  int compareNoCaseN(const char* s, int n) const;
  int compareNoCase(const char* s) const;
  int compareNoCasePrefix(const char* s) const;
  bool endsWith(const KtStr& suffix) const;

  // Search; the index out-parameter is written only on success.
  bool find(char c, int* index = nullptr) const;
  bool findLast(char c, int* index = nullptr) const;
  bool findNth(char c, unsigned n, int* index = nullptr) const;
  int count(char c) const;
  bool findStr(const char* s, int* index = nullptr) const;

  // Substrings.
  KtStr right(int n) const;
  KtStr from(int n) const;
  KtStr left(int n) const;
  KtStr dropRight(int n) const;
  KtStr mid(int start, int n) const;
  KtStr firstToken(const char* delimiters) const;
  // Cuts the first token and one delimiter after it off the front; null when none is left.
  KtStr nextToken(const char* delimiters);
  // Cuts the first line (without its '\n') off the front.
  KtStr takeLine();
  KtStr erased(int index, int n) const;

  // Modification. Requires a non-null string; copies a shared buffer first.
  KtStr& makeUnique();
  KtStr& resize(int n);
  KtStr& appendFill(int n, char c);
  KtStr& prependFill(int n, char c);
  KtStr& setAt(int i, char c);
  KtStr& insert(int index, const char* s);
  KtStr& append(const char* s);
  KtStr& append(const KtStr& s) { return append(s.chars()); }
  KtStr& appendChar(char c) { return appendFill(1, c); }
  KtStr& appendf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  KtStr& appendField(const char* s, int width);
  KtStr& replace(int index, int count, const char* s);
  KtStr& replaceFirst(const char* what, const char* with);
  // Requires: what is not empty.
  KtStr& replaceAll(const char* what, const char* with);
  KtStr& removeFirst(const char* s);
  KtStr& erase(int index, int n);
  KtStr& eraseAt(int index) { return erase(index, 1); }
  KtStr& removeWhitespace();
  KtStr& trimLeft(bool stopAtLineEnd = false);
  KtStr& trimRight();
  KtStr& toLower();
  KtStr& toUpper();
  KtStr& operator+=(const char* s) { return append(s); }
  KtStr& operator+=(const KtStr& s) { return append(s.chars()); }

  // Conversion: true when the whole text was consumed and the number fits the
  // type (a float within the float range, a double finite).
  bool toLong(long& out) const;
  bool toInt(int& out) const;
  bool toHexInt(unsigned& out) const;
  bool toDouble(double& out) const;
  bool toFloat(float& out) const;
  bool toBool(bool& out) const;

  // Stream input. readLine gives null at the end of input; a last line without
  // a line end is delivered like any other line.
  std::istream& readWord(std::istream& in);
  std::istream& readLine(std::istream& in);
  std::istream& readUntil(std::istream& in, unsigned n, char delimiter);

  // True when both share one buffer (copy-on-write is not yet needed).
  bool sharesBufferWith(const KtStr& other) const { return buf_ && buf_ == other.buf_; }

  // Environment references and layout (defined in KtStrUtil.cpp).
  // Writes "$name/" where the variable's value stands as a whole directory;
  // true when something was replaced.
  bool substituteEnvVar(const char* name);
  // Replaces "$name" references by the variables' values, those inside values too;
  // unset variables are kept as written. A bounded number of substitutions is made,
  // so a value that refers to itself cannot loop.
  KtStr& expandEnvVars();
  // Removes the indentation common to the non-empty lines.
  KtStr& dedent();
  // strcoll order, after the one-time locale check.
  int compareLocale(const KtStr& other) const;

private:
  void release();
  void adopt(KtStrBuffer* b, uint64_t offset);
  void setBufferSize(uint64_t size);

  KtStrBuffer* buf_ = nullptr;
  uint64_t offset_ = 0;
};

bool operator==(const KtStr& a, const KtStr& b);
bool operator==(const KtStr& a, const char* b);
bool operator==(const char* a, const KtStr& b);
inline bool operator!=(const KtStr& a, const KtStr& b) { return !(a == b); }
inline bool operator!=(const KtStr& a, const char* b) { return !(a == b); }
inline bool operator!=(const char* a, const KtStr& b) { return !(a == b); }

bool operator<(const KtStr& a, const KtStr& b);
bool operator<(const KtStr& a, const char* b);
bool operator<(const char* a, const KtStr& b);
bool operator>(const KtStr& a, const KtStr& b);
bool operator>(const KtStr& a, const char* b);
bool operator>(const char* a, const KtStr& b);
inline bool operator<=(const KtStr& a, const KtStr& b) { return !(a > b); }
inline bool operator<=(const KtStr& a, const char* b) { return !(a > b); }
inline bool operator<=(const char* a, const KtStr& b) { return !(a > b); }
inline bool operator>=(const KtStr& a, const KtStr& b) { return !(a < b); }
inline bool operator>=(const KtStr& a, const char* b) { return !(a < b); }
inline bool operator>=(const char* a, const KtStr& b) { return !(a < b); }

KtStr operator+(const KtStr& a, const KtStr& b);
KtStr operator+(const KtStr& a, const char* b);
KtStr operator+(const char* a, const KtStr& b);

std::istream& operator>>(std::istream& in, KtStr& s);
// Writes the characters; a null string writes nothing and sets badbit.
std::ostream& operator<<(std::ostream& out, const KtStr& s);

// 0 when equal (null equals only null), else -1 or 1 by strcmp order.
int KtStrCompare(const KtStr& a, const KtStr& b);

// Orders strings by KtStrCompare, for ordered containers.
struct KtStrLess {
  bool operator()(const KtStr& a, const KtStr& b) const { return KtStrCompare(a, b) < 0; }
};

#include "base/KtTaggedText.h"

#include <cctype>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <memory>
#include <streambuf>

#include "base/KtDoubleLinkedList.h"
#include "base/KtEnv.h"
#include "base/KtMessageStack.h"
#include "base/KtSStream.h"
#include "base/KtStrUtil.h"
#include "base/KtTimecode.h"

namespace {

const int kEnd = std::char_traits<char>::eof();

// The longest line taken, in a value (with its continuations) or in a block
// body: far beyond any line a writer of this system writes, and a bound on
// the memory and time one item of a hostile file can cost.
const size_t kMaxLineLength = kKtTaggedMaxLineLength;

void pushLineTooLong(const KtStr& tag) {
  KtPushError("A line of '%s' is longer than %zu characters.", KtQuoteForMessage(tag).chars(), kMaxLineLength);
}

bool isLineEnd(int c) { return c == '\n' || c == '\r'; }
bool isBlank(int c) { return c == ' ' || c == '\t'; }

// Characters of a block body, straight from the stream's buffer, so that the
// stream stands exactly after the body when the block is done.
class KtTaggedCharSource {
public:
  explicit KtTaggedCharSource(std::istream& in) : sb_(in.rdbuf()) {}
  int next() { return sb_ ? sb_->sbumpc() : kEnd; }
  int peek() { return sb_ ? sb_->sgetc() : kEnd; }

private:
  std::streambuf* sb_;
};

// Grows in 1024-character chunks so that a large body is never reallocated;
// its content is copied out once.
class KtChunkBuffer {
public:
  KtChunkBuffer() = default;
  KtChunkBuffer(const KtChunkBuffer&) = delete;
  KtChunkBuffer& operator=(const KtChunkBuffer&) = delete;
  ~KtChunkBuffer() {
    while (first_) {
      Chunk* next = first_->next;
      delete first_;
      first_ = next;
    }
  }

  void put(int c) {
    if (pos_ == end_) addChunk();
    *pos_++ = char(c);
    lineLength_ = isLineEnd(c) ? 0 : lineLength_ + 1;
  }
  // The line being stored is longer than kMaxLineLength.
  bool lineTooLong() const { return lineLength_ > kMaxLineLength; }

  size_t length() const { return chunks_ == 0 ? 0 : (chunks_ - 1) * kChunkSize + size_t(pos_ - last_->data); }

  void copyTo(KtStr& out) const {
    size_t n = length();
    if (n == 0) {
      out = "";
      return;
    }
    std::unique_ptr<char[]> text(new char[n]);
    char* at = text.get();
    for (const Chunk* c = first_; c; c = c->next) {
      size_t k = c == last_ ? size_t(pos_ - c->data) : kChunkSize;
      memcpy(at, c->data, k);
      at += k;
    }
    out.assign(text.get(), unsigned(n));
  }

private:
  static const size_t kChunkSize = 1024;
  struct Chunk {
    Chunk* next = nullptr;
    char data[kChunkSize];
  };

  void addChunk() {
    Chunk* c = new Chunk;
    if (last_)
      last_->next = c;
    else
      first_ = c;
    last_ = c;
    pos_ = c->data;
    end_ = c->data + kChunkSize;
    ++chunks_;
  }

  Chunk* first_ = nullptr;
  Chunk* last_ = nullptr;
  char* pos_ = nullptr;
  char* end_ = nullptr;
  size_t chunks_ = 0;
  size_t lineLength_ = 0;
};

// A string cannot carry a NUL character: the text would be cut short there.
bool holdsNul(const KtStr& s) { return !s.isNull() && strlen(s.chars()) != size_t(s.length()); }

bool refuseNul() {
  KtPushError("Tagged text holds a NUL character.");
  return false;
}

void pushEndOfFile(const KtStr& tag) {
  KtPushErrorStr(KtStr("Hit end of file without reading '}' for tag ") + KtQuoteForMessage(tag));
}

// Stores the rest of the line and returns the line end or end of input found
// (not stored). A line that ends in a backslash, after another one too, goes
// on in the next line, as a value line does when it is read.
int copyRestOfLine(KtTaggedCharSource& src, KtChunkBuffer& buf) {
  int c = src.next();
  for (;;) {
    if (c == kEnd || isLineEnd(c) || buf.lineTooLong()) return c;
    buf.put(c);
    bool backslash = c == '\\';
    c = src.next();
    if (backslash && isLineEnd(c)) {
      buf.put(c);
      if (c == '\r' && src.peek() == '\n') buf.put(src.next());
      c = src.next();
    }
  }
}

// Reads a block body up to its matching closing brace line. The body keeps its
// lines without leading blanks, full-line comments reduced to their line ends,
// nested closing braces as "}" and a line end.
bool readBlockBody(std::istream& in, const KtStr& tag, KtStr& value) {
  KtTaggedCharSource src(in);
  KtChunkBuffer buf;
  int depth = 1;
  for (;;) {
    int c = src.next();
    while (isBlank(c)) c = src.next();
    if (c == '#')
      while (c != kEnd && !isLineEnd(c)) c = src.next();

    if (c == '}') {
      c = src.next();
      while (isBlank(c)) c = src.next();
      if (c == '#')
        while (c != kEnd && !isLineEnd(c)) c = src.next();
      if (c != kEnd && !isLineEnd(c)) {
        char found = char(c);
        KtPushError("Invalid character ('%s') trailing '%c' for '%s'.", KtEscapeForMessage(KtStr(&found, 1)).chars(),
                    '}', KtQuoteForMessage(tag).chars());
        return false;
      }
      if (--depth == 0) {
        if (c == '\r' && src.peek() == '\n') src.next();
        buf.copyTo(value);
        return !holdsNul(value) || refuseNul();
      }
      if (c == kEnd) {
        pushEndOfFile(tag);
        in.setstate(std::ios::eofbit);
        return false;
      }
      buf.put('}');
      buf.put(c);
      continue;
    }

    for (;;) {
      if (buf.lineTooLong()) {
        pushLineTooLong(tag);
        return false;
      }
      if (isLineEnd(c)) {
        buf.put(c);
        break;
      }
      if (c == kEnd) {
        pushEndOfFile(tag);
        in.setstate(std::ios::eofbit);
        return false;
      }
      if (c == '{') {
        // A brace that ends its line, after only blanks or a comment, opens a nested block.
        buf.put(c);
        c = src.next();
        while (isBlank(c) && !buf.lineTooLong()) {
          buf.put(c);
          c = src.next();
        }
        if (c == '#') {
          buf.put(c);
          c = copyRestOfLine(src, buf);
        }
        if (isLineEnd(c)) ++depth;
        continue;
      }
      if (c == '\\') {
        buf.put(c);
        c = src.next();
        if (isLineEnd(c)) {
          buf.put(c);
          if (c == '\r' && src.peek() == '\n') buf.put(src.next());
          c = copyRestOfLine(src, buf);
        }
        continue;
      }
      buf.put(c);
      c = src.next();
    }
  }
}

// No further line: a read error is a failure; otherwise the stream reports
// the end of input, also when it had failed before.
bool endOfInput(std::istream& in) {
  if (in.bad()) {
    KtPushError("Unable to read tagged text: input error.");
    return false;
  }
  in.setstate(std::ios::eofbit);
  return true;
}

bool endsWithBackslash(const KtStr& s) { return s.length() > 0 && s[s.length() - 1] == '\\'; }

// One line as KtStr::readLine reads it (null at the end of input, a last
// line without a line end delivered, a carriage return before the line end
// dropped), but at most `room` characters of it: false, with the error
// pushed, for a longer line.
bool readLineWithin(std::istream& in, size_t room, KtStr& line) {
  std::streambuf* sb = in.good() ? in.rdbuf() : nullptr;
  if (!sb) {
    in.setstate(std::ios::failbit);
    line = KtStr();
    return true;
  }
  std::string text;
  int c = sb->sbumpc();
  if (c == kEnd) {
    in.setstate(std::ios::eofbit | std::ios::failbit);
    line = KtStr();
    return true;
  }
  for (; c != kEnd && c != '\n'; c = sb->sbumpc()) {
    if (text.size() >= room + 1) {  // room for a carriage return that is dropped
      KtPushError("A line of tagged text is longer than %zu characters.", kMaxLineLength);
      return false;
    }
    text += char(c);
  }
  if (!text.empty() && text.back() == '\r') text.pop_back();
  if (text.size() > room) {
    KtPushError("A line of tagged text is longer than %zu characters.", kMaxLineLength);
    return false;
  }
  line.assign(text.c_str(), unsigned(text.size()));
  return true;
}


}  // namespace

bool KtReadTaggedBlock(std::istream& in, KtStr& tag, KtStr& value, bool* simpleOut) {
  KtStr line;
  for (;;) {
    if (!readLineWithin(in, kMaxLineLength, line)) return false;
    if (line.isNull()) return endOfInput(in);
    if (holdsNul(line)) return refuseNul();
    line.trimLeft();
    if (simpleOut) *simpleOut = false;
    if (line.length() > 0 && line[0] != '#') break;
  }

  int i = 0;
  if (line.find(':', &i)) {
    tag = line.left(i);
    tag.trimLeft().trimRight();
    KtStr v = line.from(i + 1);
    while (endsWithBackslash(v)) {
      v.setAt(v.length() - 1, '\n');
      KtStr next;
      if (!readLineWithin(in, kMaxLineLength - size_t(v.length()), next)) return false;
      if (next.isNull()) {
        if (!endOfInput(in)) return false;
        // The input ended inside a continued value: deliver what was read.
        in.clear();
        break;
      }
      if (holdsNul(next)) return refuseNul();
      v.append(next);
    }
    if (simpleOut) *simpleOut = true;
    value = v.trimLeft().trimRight();
    return true;
  }

  if (line.find('{', &i)) {
    tag = line.left(i);
    tag.trimLeft().trimRight();
    KtStr rest = line.from(i + 1);
    rest.trimLeft();
    if (rest.length() > 0 && rest[0] != '#') {
      KtPushError("Invalid characters trailing '{' for '%s'.", KtQuoteForMessage(tag).chars());
      return false;
    }
    return readBlockBody(in, tag, value);
  }

  KtPushErrorStr(KtStr("No ':' or '{' following tag '") + KtQuoteForMessage(line) + "'.");
  return false;
}

// ---- value parsers ----

namespace {

// Parsers treat a null text as empty.
void normalize(KtStr& text) {
  if (text.isNull()) text = "";
}

void trimFront(KtStr& text) {
  normalize(text);
  text.trimLeft();
}

void dropFront(KtStr& text, int n) {
  if (n > 0) text.erase(0, n);
}

}  // namespace

void KtSkipLine(KtStr& text) {
  normalize(text);
  int i = 0;
  if (text.find('\n', &i))
    dropFront(text, i + 1);
  else
    text = "";
}

void KtSkipBlanks(KtStr& text, bool skipComments, bool stopAtLineEnd) {
  normalize(text);
  text.trimLeft(stopAtLineEnd);
  while (skipComments && text.length() > 0 && text[0] == '#') {
    KtSkipLine(text);
    text.trimLeft(stopAtLineEnd);
  }
}

bool KtExpect(KtStr& text, const char* literal) {
  trimFront(text);
  int n = int(strlen(literal));
  if (text.compareN(literal, n) != 0) {
    KtPushError("'%s' expected.", literal);
    return false;
  }
  dropFront(text, n);
  return true;
}

bool KtExpectChar(KtStr& text, char c, KtStr& out) {
  normalize(text);
  int i = 0;
  if (!text.find(c, &i)) {
    KtPushError("'%c' expected.", c);
    return false;
  }
  out = text.left(i);
  dropFront(text, i);
  return true;
}

bool KtParseQuoted(KtStr& text, char quote, KtStr& out) {
  char literal[2] = {quote, '\0'};
  if (!KtExpect(text, literal)) return false;
  const char* s = text.chars();
  int n = 0;
  while (s[n] && s[n] != quote) {
    if (s[n] == '\\' && s[n + 1]) ++n;
    ++n;
  }
  if (!s[n]) {
    KtPushError("No closing '%c' found.", quote);
    return false;
  }
  // Escaped quotes first, then escaped backslashes.
  KtStr content = text.left(n);
  char escapedQuote[3] = {'\\', quote, '\0'};
  content.replaceAll(escapedQuote, literal);
  content.replaceAll("\\\\", "\\");
  dropFront(text, n);
  if (!KtExpect(text, literal)) return false;
  out = content;
  return true;
}

bool KtParseSingleQuoted(KtStr& text, KtStr& out) { return KtParseQuoted(text, '\'', out); }
bool KtParseDoubleQuoted(KtStr& text, KtStr& out) { return KtParseQuoted(text, '"', out); }

bool KtParseToken(KtStr& text, const char* delimiters, KtStr& out) {
  out = text.nextToken(delimiters);
  if (out.isNull()) {
    out = "";
    KtPushError("Expecting token.");
    return false;
  }
  return true;
}

int KtIdentifierLength(const KtStr& text) {
  if (text.isNull()) return 0;
  const char* s = text.chars();
  if (!isalpha(static_cast<unsigned char>(s[0])) && s[0] != '_') return 0;
  int n = 1;
  while (isalnum(static_cast<unsigned char>(s[n])) || s[n] == '_') ++n;
  return n;
}

bool KtParseIdentifier(KtStr& out, KtStr& text) {
  trimFront(text);
  if (text.length() == 0) {
    out = KtStr();
    KtPushError("Expecting identifier.");
    return false;
  }
  int n = KtIdentifierLength(text);
  if (n == 0) {
    out = KtStr();
    KtPushError("Invalid identifier.");
    return false;
  }
  out = text.left(n);
  dropFront(text, n);
  return true;
}

bool KtParseDouble(KtStr& text, double& out, bool report) {
  trimFront(text);
  const char* s = text.chars();
  if (!*s) {
    if (report) KtPushError("No value given.");
    return false;
  }
  char* end = nullptr;
  double v = isalpha(static_cast<unsigned char>(*s)) ? 0.0 : strtod(s, &end);
  if (!end || end == s || !std::isfinite(v)) {
    if (report) KtPushError("Invalid floating point value.");
    return false;
  }
  out = v;
  dropFront(text, int(end - s));
  return true;
}

bool KtParseFloat(KtStr& text, float& out) {
  KtStr probe = text;
  double v = 0;
  if (!KtParseDouble(probe, v, true)) return false;
  // The shortest text of FLT_MAX lies a little above it and still reads as it.
  if (!KtFitsFloat(v)) {
    KtPushError("Invalid floating point value.");
    return false;
  }
  text = probe;
  out = float(v);
  return true;
}

bool KtParseXYZ(KtStr& text, float out[3]) {
  static const char* const names[] = {"Invalid X component", "Invalid Y component", "Invalid Z component"};
  float v[3];
  for (int k = 0; k < 3; ++k) {
    if (!KtParseFloat(text, v[k])) {
      KtPushError("%s", names[k]);
      return false;
    }
  }
  for (int k = 0; k < 3; ++k) out[k] = v[k];
  return true;
}

bool KtParseXYZList(KtStr& text, KtDoubleLinkedList& out) {
  normalize(text);
  while (text.length() > 0) {
    float v[3];
    if (!KtParseXYZ(text, v)) return false;
    float* record = new float[3];
    for (int k = 0; k < 3; ++k) record[k] = v[k];
    out.append(record);
    text.trimLeft();
  }
  return true;
}

bool KtParseBool(KtStr& text, bool& out) {
  trimFront(text);
  const char* s = text.chars();
  int n = 0;
  while (isalnum(static_cast<unsigned char>(s[n]))) ++n;
  bool v = false;
  if (n == 0 || !text.left(n).toBool(v)) {
    KtPushError("Invalid boolean value.");
    return false;
  }
  out = v;
  dropFront(text, n);
  return true;
}

bool KtParseULong(KtStr& text, unsigned long& out) {
  trimFront(text);
  const char* s = text.chars();
  char* end = nullptr;
  errno = 0;
  unsigned long v = strtoul(s, &end, 0);
  if (end == s || errno == ERANGE) {
    KtPushError("Invalid integer value.");
    return false;
  }
  out = v;
  dropFront(text, int(end - s));
  return true;
}

bool KtParseUnsigned(KtStr& text, unsigned& out) {
  KtStr probe = text;
  unsigned long v = 0;
  if (!KtParseULong(probe, v)) return false;
  if (v > UINT_MAX) {
    KtPushError("Invalid integer value.");
    return false;
  }
  text = probe;
  out = unsigned(v);
  return true;
}

bool KtParseLong(KtStr& text, long& out) {
  trimFront(text);
  const char* s = text.chars();
  char* end = nullptr;
  errno = 0;
  long v = strtol(s, &end, 10);
  if (end == s || errno == ERANGE) {
    KtPushError("Invalid integer value.");
    return false;
  }
  out = v;
  dropFront(text, int(end - s));
  return true;
}

bool KtTaggedValueWritable(const KtStr& v) {
  if (v.isNull() || v.length() == 0) return true;
  if (strlen(v.chars()) != size_t(v.length())) return false;  // the reader refuses a NUL
  if (v.find('\n') || v.find('\r') || v.find('{') || v.find('}') || v[v.length() - 1] == '\\') return false;
  KtStr t(v);
  t.trimLeft().trimRight();
  return t == v;
}

KtStr KtIncludeWrittenName(const KtStr& fileName) {
  KtStr name = fileName.isNull() ? KtStr("") : fileName;
  name.substituteEnvVar(KtDataDirVarName().chars());
  return name;
}

bool KtCheckIncludeWritable(const KtStr& fileName, const KtStr& otherValue) {
  if (fileName.isNull()) {
    KtPushError("No FILE_NAME specified.");
    return false;
  }
  if (KtTaggedValueWritable(KtIncludeWrittenName(fileName)) && KtTaggedValueWritable(otherValue)) return true;
  KtPushErrorStr(KtStr("The INCLUDE of \"") + KtQuoteForMessage(fileName) +
                 "\" holds a line end, a brace, a final backslash or white space at an end, which cannot be written.");
  return false;
}

bool KtParseInt(KtStr& text, int& out) {
  KtStr probe = text;
  long v = 0;
  if (!KtParseLong(probe, v)) return false;
  if (v < INT_MIN || v > INT_MAX) {
    KtPushError("Invalid integer value.");
    return false;
  }
  text = probe;
  out = int(v);
  return true;
}

bool KtParseTimecodeRate(KtStr& text, unsigned& out) {
  // 29.97df before 29.97, so that the longer name wins.
  static const unsigned order[] = {kKtRate23_976, kKtRate24, kKtRate25, kKtRate29_97df, kKtRate29_97, kKtRate30};
  trimFront(text);
  for (unsigned code : order) {
    KtStr name = KtTimecodeRateName(code);
    if (text.compareN(name.chars(), name.length()) == 0) {
      out = code;
      dropFront(text, name.length());
      return true;
    }
  }
  KtPushError("Unsupported timecode rate.");
  return false;
}

bool KtIsOptionWord(const KtStr& word) {
  if (word.isNull() || word.length() == 0 || word[0] != '-') return false;
  float v;
  return !word.toFloat(v);
}

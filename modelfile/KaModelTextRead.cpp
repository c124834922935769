// The version-2 model text reader: the header, the top-level items, the
// section readers and the end-of-input checks.
//
// Every loop over the items of a block follows the caller protocol of
// KtReadTaggedBlock: a false result is an error already on the stack; end of
// input after a call means no item was delivered. Nested blocks are read
// again through a KtISStream over their value.

#include <cctype>
#include <charconv>
#include <cfloat>
#include <climits>
#include <cmath>
#include <istream>
#include <map>
#include <memory>
#include <set>
#include <streambuf>
#include <string>
#include <vector>

#include "base/KtCompStream.h"
#include "base/KtFileUtil.h"
#include "base/KtIncludeGuard.h"
#include "base/KtMessageStack.h"
#include "base/KtSStream.h"
#include "base/KtStrUtil.h"
#include "base/KtTaggedText.h"
#include "model/KaBodyId.h"
#include "modelfile/KaModel.h"
#include "modelfile/KaModelText.h"

namespace {

// Gives null-safe text for streams and messages; a null string reads as empty.
const char* textOf(const KtStr& s) { return s.isNull() ? "" : s.chars(); }

// A file's text as a message shows it; never null.
KtStr quote(const KtStr& s) { return s.isNull() ? KtStr("") : KtQuoteForMessage(s); }

// Keywords match without regard to case, so "Body" equals "BODY". A null tag never matches.
bool tagIs(const KtStr& tag, const char* keyword) { return !tag.isNull() && tag.compareNoCase(keyword) == 0; }

// Any white space: a carriage return or form feed inside a name would not
// survive a version-1 save, whose reader drops white space from names.
bool hasBlank(const KtStr& s) {
  // A null string has no blanks.
  if (s.isNull()) return false;
  for (int i = 0; i < s.length(); ++i)
    if (isspace(static_cast<unsigned char>(s[i]))) return true;
  return false;
}

// An Item is one tagged item as KtReadTaggedBlock delivers it. oneLine is false when the value was
// a nested block.
struct Item {
  KtStr tag;
  KtStr value;
  bool oneLine = false;
};

// Reads the items of a block and hands each to act, which answers false
// after pushing its error. True at the end of the block.
template <class Act>
bool readItems(std::istream& in, Act act) {
  for (;;) {
    Item item;
    if (!KtReadTaggedBlock(in, item.tag, item.value, &item.oneLine)) return false;
    // End of input after a call means no item came, which is the normal end of a block.
    if (in.eof()) return true;
    if (!act(item)) return false;
  }
}

// An end check of a section: false after the message when the keyword was missing.
bool require(bool given, const char* message) {
  // The message is pushed only when the keyword was absent, and given is returned unchanged so
  // that checks chain with &&.
  if (!given) KtPushError("%s", message);
  return given;
}

bool unrecognized(const KtStr& tag) {
  // The result is always false, so callers can return it directly.
  KtPushError("Unrecognized key word \"%s\".", quote(tag).chars());
  return false;
}

// A one-line name without blanks: "invalid" alone when the item is a block,
// "blank" then "invalid" when the name holds a space or tab.
bool readName(const Item& item, KtStr& out, const char* blank, const char* invalid) {
  // A block value cannot be a name.
  if (!item.oneLine) {
    KtPushError("%s", invalid);
    return false;
  }
  // A name with a blank gives two messages, the specific one first.
  if (hasBlank(item.value)) {
    KtPushError("%s", blank);
    KtPushError("%s", invalid);
    return false;
  }
  out = item.value;
  return true;
}

// A name of letters, digits and punctuation only.
bool isPrintableName(const KtStr& s) {
  // An empty name passes. Any space or control character fails.
  for (int i = 0; i < s.length(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (!isalnum(c) && !ispunct(c)) return false;
  }
  return true;
}

// Three numbers off the front of the value.
bool parseColor(const Item& item, KtOptional<KtFColor>& out, const char* keyword) {
  // The value is copied because KtParseXYZ advances through the text it is given, as ROTATION
  // below relies on.
  KtStr text = item.value;
  float v[3];
  if (!KtParseXYZ(text, v)) {
    KtPushError("Unable to read value for %s.", keyword);
    return false;
  }
  // Only a successful parse sets the optional, and a repeated keyword overwrites the earlier
  // value.
  out.set(KtFColor(v[0], v[1], v[2]));
  return true;
}

bool parseScalar(const Item& item, KtOptional<float>& out, const char* keyword) {
  // The value is copied for the same reason as in parseColor: the parser advances through it.
  KtStr text = item.value;
  float v = 0;
  if (!KtParseFloat(text, v)) {
    KtPushError("Unable to read value for %s.", keyword);
    return false;
  }
  out.set(v);
  return true;
}

// Extraction as the standard streams' operator>> does it, for the number
// lists: white space skipped, the longest text the number's grammar allows
// taken and converted as a whole (locale-independent), the fail state set
// when that is no number and the end state when the text ran out. It works
// on the stream buffer's characters directly: the streams' sentries and
// locale facets cost more than the numbers.

const int kEnd = std::char_traits<char>::eof();

// These are the C locale's white-space characters: space, and tab through carriage return.
bool isSpace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigit(int c) { return c >= '0' && c <= '9'; }
bool isSign(int c) { return c == '+' || c == '-'; }

// The buffer after the white space; null, with the end and fail states,
// when the text is at its end (or the stream has failed before).
std::streambuf* startExtraction(std::istream& in) {
  // A stream already at its end or failed delivers no number and is marked failed, as operator>>
  // would be.
  if (!in.good()) {
    in.setstate(std::ios::failbit);
    return nullptr;
  }
  std::streambuf* sb = in.rdbuf();
  // sgetc peeks without consuming, and snextc advances and then peeks.
  int c = sb->sgetc();
  while (c != kEnd && isSpace(c)) c = sb->snextc();
  // When only white space is left, end and fail are set together, which listEnded reads as a clean
  // end.
  if (c == kEnd) {
    in.setstate(std::ios::eofbit | std::ios::failbit);
    return nullptr;
  }
  return sb;
}

// Moves the character at the front into text when accept says so.
template <class Accept>
bool take(std::streambuf* sb, std::string& text, Accept accept) {
  // The front character is peeked first and consumed only when accepted.
  int c = sb->sgetc();
  if (c == kEnd || !accept(c)) return false;
  text.push_back(char(c));
  sb->sbumpc();
  return true;
}

int takeDigits(std::streambuf* sb, std::string& text) {
  int n = 0;
  while (take(sb, text, isDigit)) ++n;
  return n;
}

bool finishExtraction(std::istream& in, std::streambuf* sb, bool ok) {
  std::ios::iostate state = std::ios::goodbit;
  // The end state is set whenever the number ran to the end of the text, converted or not. Fail is
  // set only for a bad number.
  if (sb->sgetc() == kEnd) state |= std::ios::eofbit;
  if (!ok) state |= std::ios::failbit;
  if (state) in.setstate(state);
  return ok;
}

// The text without a leading plus, converted whole.
template <class T>
bool convert(const std::string& text, T& out) {
  const char* begin = text.c_str();
  const char* end = begin + text.size();
  // from_chars accepts a minus but no plus, so a leading plus is stepped over; "+5" converts as 5.
  if (begin < end && *begin == '+') ++begin;
  std::from_chars_result r = std::from_chars(begin, end, out);
  // The whole text must be used. For "1e" the extractor takes both characters, from_chars stops
  // after "1", and the conversion fails.
  return r.ec == std::errc() && r.ptr == end;
}

// An optional sign, digits with an optional fraction, and after a digit an
// exponent.
bool extractDouble(std::istream& in, double& out) {
  std::streambuf* sb = startExtraction(in);
  if (!sb) return false;
  std::string text;
  take(sb, text, isSign);
  // digits counts integer and fraction digits together, so ".5" and "5." are numbers, but "." or
  // "-" alone is not.
  int digits = takeDigits(sb, text);
  if (take(sb, text, [](int c) { return c == '.'; })) digits += takeDigits(sb, text);
  // An exponent is taken only after some digit, and its own digits are not counted, so "2e+" is
  // taken whole and then fails conversion.
  if (digits > 0 && take(sb, text, [](int c) { return c == 'e' || c == 'E'; })) {
    take(sb, text, isSign);
    takeDigits(sb, text);
  }
  double v = 0;
  // On failure out keeps its old value.
  bool ok = digits > 0 && convert(text, v);
  if (ok) out = v;
  return finishExtraction(in, sb, ok);
}

bool extractInt(std::istream& in, int& out) {
  std::streambuf* sb = startExtraction(in);
  if (!sb) return false;
  std::string text;
  take(sb, text, isSign);
  long long v = 0;
  // The digits are converted as a long long and then narrowed. "3000000000" converts but lies
  // outside int and fails, and a value beyond long long fails inside from_chars.
  bool ok = takeDigits(sb, text) > 0 && convert(text, v) && v >= INT_MIN && v <= INT_MAX;
  if (ok) out = int(v);
  return finishExtraction(in, sb, ok);
}

// One character after the white space.
bool extractChar(std::istream& in, char& out) {
  std::streambuf* sb = startExtraction(in);
  if (!sb) return false;
  // Any non-space character is taken, such as the "/" of "3/2", and it is consumed.
  out = char(sb->sbumpc());
  return true;
}

// A number narrowed to float; one outside the float range fails like any
// unreadable number.
bool readNumber(std::istream& in, float& out) {
  double d = 0;
  if (!extractDouble(in, d)) return false;
  if (!KtFitsFloat(d)) {
    in.setstate(std::ios::failbit);
    return false;
  }
  out = float(d);
  return true;
}

// The list of a block ends cleanly only at the end of its text.
bool listEnded(std::istream& in) { return in.eof(); }

// Reads the list of a nested block's value through a stream over it.
template <class Read>
bool readNested(const KtStr& value, Read read) {
  // The stream reads from the value's text, and a null value reads as empty.
  KtISStream in(textOf(value));
  return read(in);
}

// A new record, filled from the block's value by read(stream, record).
template <class T, class Read>
bool readRecord(const Item& item, std::unique_ptr<T>& record, Read read) {
  // The record is created before reading, so after a failure callers can still read its fields,
  // such as a name, for their message.
  record.reset(new T);
  return readNested(item.value, [&](std::istream& block) { return read(block, *record); });
}

// A new record read from the block's value and appended to the list; false
// after `failure` on top of the record's own messages (the record is deleted).
template <class T>
bool appendRead(const Item& item, KtList<T*>& list, const char* failure) {
  std::unique_ptr<T> record;
  // The record reads itself from a stream over the block's value.
  if (!readRecord(item, record, [](std::istream& block, T& r) { return r.read(block); })) {
    KtPushError("%s", failure);
    return false;
  }
  // Ownership passes to the list only after a full read. A failed record is freed by the
  // unique_ptr.
  list.append(record.release());
  return true;
}

// Each list entry ends in one of three ways: it was read, the list ended cleanly, or an error was
// pushed.
enum class Entry { kRead, kEnd, kFailed };

// The list ends cleanly when its first number meets the end of the text;
// anything else that is no number fails with the message.
Entry endOr(std::istream& list, const char* message) {
  // The list ends cleanly only when the failed read hit the end of the text, for example after
  // trailing blanks. A word such as "abc" leaves eof clear and gives the error.
  if (listEnded(list)) return Entry::kEnd;
  KtPushError("%s", message);
  return Entry::kFailed;
}

// The entries of a list block, each read by readEntry; they replace out
// only when the whole list was read.
template <class T, class ReadEntry>
bool readList(const KtStr& value, KtDArray<T>& out, ReadEntry readEntry) {
  // Entries collect in a local list, so a failure leaves out untouched.
  KtDArray<T> entries;
  bool ok = readNested(value, [&](std::istream& list) {
    for (;;) {
      // The entry is value-initialized, so fields not read are zero.
      T entry{};
      Entry e = readEntry(list, entry);
      // Any outcome other than a read ends the loop, with success only for a clean end.
      if (e != Entry::kRead) return e == Entry::kEnd;
      entries.append(entry);
    }
  });
  if (ok) out = std::move(entries);
  return ok;
}

// The vertex index that ends a WEIGHTS or VECTORS entry: an integer from 1.
Entry readVertexIndex(std::istream& list, int& index, const char* section) {
  if (!extractInt(list, index)) {
    KtPushError("Unable to read vertex index in %s section.", section);
    return Entry::kFailed;
  }
  // Index 0 or a negative index is refused here. The upper bound is checked after the whole input,
  // against the group's coordinate count.
  if (index < 1) {
    KtPushError("Invalid vertex index (%d) in %s section.", index, section);
    return Entry::kFailed;
  }
  return Entry::kRead;
}

}  // namespace

// ---- points and index lines ----

bool KaMDReadPoint(std::istream& in, KtPoint& out) {
  float x = 0, y = 0, z = 0;
  bool gotX = readNumber(in, x);
  // End of input at X is the clean end of a coordinate list, so no message is pushed. Callers tell
  // this end from an error by whether a message appeared.
  if (in.eof()) return false;
  if (!gotX) {
    KtPushError("Error reading X coordinate.");
    return false;
  }
  if (!readNumber(in, y)) {
    KtPushError("Error reading Y coordinate.");
    return false;
  }
  if (!readNumber(in, z)) {
    KtPushError("Error reading Z coordinate.");
    return false;
  }
  // out changes only when all three numbers were read.
  out = KtPoint(x, y, z);
  return true;
}

namespace {

// A stream buffer over one line of text, set anew for each line.
class KaMDLineBuffer : public std::streambuf {
public:
  // The get area points at the string's own characters, so the string must stay alive and
  // unchanged while the line is read.
  void reset(std::string& line) { setg(&line[0], &line[0], &line[0] + line.size()); }
};

// The lines of an index list, each handed to readLine with a stream over it.
// A line of fewer than 3 entries gives the warning "Degenerate polygon
// removed." and no element.
template <class T, class ReadLine>
bool readIndexLines(std::istream& in, KtList<KtDArray<T>>& out, ReadLine readLine) {
  std::string line;
  KaMDLineBuffer buffer;
  std::istream lineIn(&buffer);
  // getline drops the newline, and a last line without one is still delivered.
  while (std::getline(in, line)) {
    buffer.reset(line);
    // End and fail from the previous line are cleared, so each line starts in the good state.
    lineIn.clear();
    KtDArray<T> entries;
    // Any error inside a line fails the whole list, and the elements kept so far remain in out.
    if (!readLine(lineIn, entries)) return false;
    // A line of fewer than 3 entries is dropped after repeats are removed. For example, "5 5 6"
    // leaves 5 6 and is dropped.
    if (entries.count() < 3) {
      KtPushWarning("Degenerate polygon removed.");
      continue;
    }
    // Stored without copying the entries.
    out.KtDoubleLinkedList::append(new KtDArray<T>(std::move(entries)));
  }
  // At the end of input, getline sets only fail and eof. bad means the stream itself broke.
  if (!in.bad()) return true;
  KtPushError("Unable to read line.");
  return false;
}

}  // namespace

bool KaMDReadIndexLines(std::istream& in, KtList<KtDArray<int>>& out, bool closed) {
  return readIndexLines(in, out, [closed](std::istream& line, KtDArray<int>& indices) {
    int index = 0;
    // The loop reads until the line has no further number.
    while (extractInt(line, index)) {
      // This check comes before the repeat test, so a 0 fails the whole list.
      if (index < 1) {
        KtPushError("Indices must be greater than zero.");
        return false;
      }
      // Only a repeat of the neighbour is dropped: "1 2 2 3" becomes 1 2 3, but "1 2 1 3" stays as
      // it is.
      if (indices.count() > 0 && indices.last() == index) {
        KtPushWarning("Duplicate vertex in polygon removed.");
        continue;
      }
      indices.append(index);
    }
    // The loop stops at the end of the line or at text that is no integer. Only the end is clean,
    // so "1 2 x" fails.
    if (!line.eof()) {
      KtPushError("Unable to read vertex index.");
      return false;
    }
    // Closed lists, the polygons, drop a last index that repeats the first: "1 2 3 1" becomes 1 2
    // 3. Strips pass false and keep it.
    if (closed && indices.count() > 1 && indices[0] == indices.last()) {
      indices.resize(indices.count() - 1);
      KtPushWarning("Duplicate vertex in polygon removed.");
    }
    return true;
  });
}

bool KaMDReadTexturedIndexLines(std::istream& in, KtList<KtDArray<KaMDTVertexIndex>>& out, bool closed) {
  return readIndexLines(in, out, [closed](std::istream& line, KtDArray<KaMDTVertexIndex>& pairs) {
    // Each entry is a vertex index, one delimiter character and a texture index, as in "4/7".
    for (;;) {
      KaMDTVertexIndex pair;
      if (!extractInt(line, pair.vertexIndex)) {
        // End of the line before a vertex index ends the list. Any other unreadable text fails it.
        if (line.eof()) break;
        KtPushError("Unable to read vertex index.");
        return false;
      }
      char delimiter = 0;
      // Any non-space character serves as the delimiter; which one it is goes unchecked.
      if (!extractChar(line, delimiter)) {
        KtPushError("Unable to read delimiter.");
        return false;
      }
      if (!extractInt(line, pair.textureIndex)) {
        KtPushError("Unable to read texture coordinate index.");
        return false;
      }
      // The repeat test looks at vertex indices only. For "4/1 4/2", 4/1 is kept and the second
      // texture index is lost.
      if (pairs.count() > 0 && pairs.last().vertexIndex == pair.vertexIndex) {
        KtPushWarning("Duplicate vertex in textured polygon removed.");
        continue;
      }
      pairs.append(pair);
    }
    // As in KaMDReadIndexLines, a closing repeat of the first vertex is dropped only for polygons.
    if (closed && pairs.count() > 1 && pairs[0].vertexIndex == pairs.last().vertexIndex) {
      pairs.resize(pairs.count() - 1);
      KtPushWarning("Duplicate vertex in textured polygon removed.");
    }
    return true;
  });
}

// ---- BODY ----

void KaMDBody::pushError(const char* message) const {
  // The body is named in the message once its NAME has been read.
  if (name.isNull())
    KtPushError("%s.", message);
  else
    KtPushError("%s for body \"%s\".", message, quote(name).chars());
}

bool KaMDCoordSystem::read(std::istream& in) {
  // kAxes[code - 1] gives the axis letter of codes 1, 2 and 3: X, Y and Z. These codes are what
  // rotationOrder holds.
  static const char* const kAxes[3] = {"X", "Y", "Z"};
  // -1 marks values not given. require below fails when TRANSLATION or ROTATION never came.
  translation = rotation = KtPoint(-1, -1, -1);
  rotationOrder.resize(0);
  rotationOrder.resizeFill(3, -1);
  bool haveTranslation = false, haveRotation = false;
  bool ok = readItems(in, [&](const Item& item) {
    // One copy of the value feeds both the three numbers and the three axis letters after them, as
    // in "10 20 30 Z Y X".
    KtStr text = item.value;
    float v[3];
    if (tagIs(item.tag, "TRANSLATION")) {
      if (!KtParseXYZ(text, v)) {
        KtPushError("Unable to read value for TRANSLATION.");
        return false;
      }
      translation = KtPoint(v[0], v[1], v[2]);
      haveTranslation = true;
      return true;
    }
    if (tagIs(item.tag, "ROTATION")) {
      if (!KtParseXYZ(text, v)) {
        KtPushError("Unable to read value for ROTATION.");
        return false;
      }
      rotation = KtPoint(v[0], v[1], v[2]);
      // A second ROTATION resets the whole order before it is read again.
      for (int i = 0; i < 3; ++i) rotationOrder[i] = -1;
      for (int i = 0; i < 3; ++i) {
        KtStr axis;
        // KtParseIdentifier continues from where KtParseXYZ stopped in text.
        if (!KtParseIdentifier(axis, text)) return false;
        // A letter other than X, Y or Z matches no code and leaves its slot at -1, which is caught
        // below.
        for (int code = 1; code <= 3; ++code) {
          if (axis.compareNoCase(kAxes[code - 1]) != 0) continue;
          // Only earlier slots are compared, so "X Y X" fails at the third axis.
          for (int k = 0; k < i; ++k) {
            if (rotationOrder[k] == code) {
              KtPushError(
                  "The \"%s\" component of the rotation order is specified more than once in the "
                  "COORDINATE_SYSTEM section.",
                  kAxes[code - 1]);
              return false;
            }
          }
          rotationOrder[i] = code;
        }
      }
      // Every slot must have received a code; a short or unknown axis list fails here.
      for (int i = 0; i < 3; ++i) {
        if (rotationOrder[i] == -1) {
          KtPushError("The rotation order has not been fully specified.");
          return false;
        }
      }
      haveRotation = true;
      return true;
    }
    KtPushError("Unrecognized key word \"%s\" in COORDINATE_SYSTEM section.", quote(item.tag).chars());
    return false;
  });
  return ok && require(haveTranslation, "No TRANSLATION specified in COORDINATE_SYSTEM section.") &&
         require(haveRotation, "No ROTATION specified in COORDINATE_SYSTEM section.");
}

bool KaMDBody::read(std::istream& in) {
  bool haveCoordinateSystem = false;
  // A PARENT_NAME with blanks fails the section only when the block ends.
  bool failed = false;
  bool ok = readItems(in, [&](const Item& item) {
    if (tagIs(item.tag, "NAME")) {
      if (!item.oneLine) {
        KtPushError("Invalid value for NAME in BODY section.");
        return false;
      }
      // Only letters, digits and punctuation are allowed, so blanks are refused here too.
      if (!isPrintableName(item.value)) {
        KtPushError("Body name \"%s\" has invalid characters.", quote(item.value).chars());
        return false;
      }
      name = item.value;
      return true;
    }
    // Any int parses here. KaMDBodyRegister checks the range and uniqueness when the section is
    // complete.
    if (tagIs(item.tag, "ID")) {
      KtStr text = item.value;
      int value = 0;
      if (!KtParseInt(text, value)) {
        pushError("Unable to read ID");
        return false;
      }
      id.set(value);
      return true;
    }
    if (tagIs(item.tag, "COORDINATE_SYSTEM")) {
      // The nested reader pushes its own messages, and this adds the body context on top.
      if (!readNested(item.value, [&](std::istream& block) { return coordinateSystem.read(block); })) {
        pushError("Unable to read COORDINATE_SYSTEM section");
        return false;
      }
      haveCoordinateSystem = true;
      return true;
    }
    if (tagIs(item.tag, "PARENT_NAME")) {
      if (!item.oneLine) {
        pushError("Invalid value for PARENT_NAME");
        return false;
      }
      if (hasBlank(item.value)) {
        KtPushError("Body names cannot contain spaces.");
        pushError("Invalid value for PARENT_NAME");
        failed = true;
      }
      // The name is stored even when refused, so later messages show the name as written.
      parentName = item.value;
      return true;
    }
    // The message is built first so that pushError can add the body's name to it.
    KtStr message = KtStr("Unrecognized key word \"") + KtQuoteForMessage(item.tag) + "\" in BODY section";
    pushError(message.chars());
    return false;
  });
  // A refused PARENT_NAME fails the section only after every item was read, so later errors of the
  // block are still reported. PARENT_NAME is not required here; KaMDBodyRegister::check demands
  // it.
  return ok && !failed && require(!name.isNull(), "No NAME specified in BODY section.") &&
         require(haveCoordinateSystem, "No COORDINATE_SYSTEM specified in BODY section.");
}

// ---- SLIDER_GROUP ----

namespace {

// One slider name per line; blank lines and repeated names are skipped.
bool readSliders(std::istream& in, KtDArray<KtStr>& out) {
  std::set<KtStr> seen;
  for (;;) {
    KtStr line;
    line.readLine(in);
    // A null line marks the end of input and ends the loop.
    if (line.isNull()) break;
    // The line is trimmed first, so blanks around a name do not count as inner blanks.
    line.trimLeft().trimRight();
    if (line.length() == 0) continue;
    if (hasBlank(line)) {
      KtPushError("Slider names cannot contain spaces.");
      KtPushError("Invalid value for slider name in SLIDERS section.");
      return false;
    }
    // Repeats are dropped and each name keeps its first place: "a b a" gives a, b.
    if (seen.insert(line).second) out.append(line);
  }
  // bad means the stream broke, which differs from the normal end of input.
  if (in.bad()) {
    KtPushError("Unable to read slider name from SLIDERS section.");
    return false;
  }
  return true;
}

}  // namespace

bool KaMDSliderGroup::read(std::istream& in) {
  // A repeated NAME overwrites the earlier one, and each SLIDERS block hands its names to
  // setSliders.
  return readItems(in, [&](const Item& item) {
    if (tagIs(item.tag, "NAME"))
      return readName(item, name, "Slider group names cannot contain spaces.",
                      "Invalid value for NAME in SLIDER_GROUP section.");
    if (tagIs(item.tag, "SLIDERS")) {
      KtDArray<KtStr> names;
      // No message is added when a SLIDERS block fails, because readSliders has already pushed its
      // own.
      if (!readNested(item.value, [&](std::istream& block) { return readSliders(block, names); })) return false;
      setSliders(names);
      return true;
    }
    KtPushError("Unrecognized key word \"%s\" in SLIDER_GROUP section.", quote(item.tag).chars());
    return false;
  });
}

// ---- MATERIAL ----

bool KaMDTexture::read(std::istream& in, const KtStr* directory) {
  // A TYPE of an unknown word fails the section only when the block ends.
  bool failed = false;
  bool ok = readItems(in, [&](const Item& item) {
    if (tagIs(item.tag, "NAME")) {
      if (!readName(item, name, "TEXTURE names cannot contain spaces.", "Invalid value for NAME in TEXTURE section."))
        return false;
      // Environment variables in the name are expanded before the path test.
      name.expandEnvVars();
      // A relative name, including an empty one, is joined to the model file's directory. A name
      // starting with "/" stays as it is.
      if (directory && !directory->isNull() && (name.length() == 0 || name[0] != '/'))
        name = KtJoinPath(*directory, name);
      return true;
    }
    if (tagIs(item.tag, "TYPE")) {
      // The position in this table is the stored type: 2D_DECAL 0, 2D_ENV 1, CUBE_ENV 2, matched
      // without case.
      static const char* const kTypes[3] = {"2D_DECAL", "2D_ENV", "CUBE_ENV"};
      if (!item.oneLine) {
        KtPushError("Invalid value for TYPE in TEXTURE section.");
        return false;
      }
      for (int t = 0; t < 3; ++t) {
        if (item.value.compareNoCase(kTypes[t]) == 0) {
          type = t;
          return true;
        }
      }
      KtPushError("Invalid value for TYPE in TEXTURE section.");
      // An unknown type word leaves type unchanged, and reading carries on to report any later
      // errors in the block.
      failed = true;
      return true;
    }
    if (tagIs(item.tag, "UNIT")) {
      if (!item.oneLine) {
        KtPushError("Invalid value for UNIT in TEXTURE section.");
        return false;
      }
      KtStr text = item.value;
      // Any int is taken, and the unit is stored in the record.
      if (!KtParseInt(text, unit)) {
        KtPushError("Unable to read value for UNIT in TEXTURE section.");
        return false;
      }
      return true;
    }
    // Sampling attributes have no field of their own: accepted and ignored.
    if (tagIs(item.tag, "S_ATTRIBUTES") || tagIs(item.tag, "T_ATTRIBUTES")) return true;
    return unrecognized(item.tag);
  });
  // A TEXTURE needs a NAME.
  return ok && !failed && require(!name.isNull(), "No NAME specified in TEXTURE section.");
}

bool KaMDMaterial::read(std::istream& in, const KtStr* directory) {
  bool ok = readItems(in, [&](const Item& item) {
    if (tagIs(item.tag, "NAME"))
      return readName(item, name, "Material names cannot contain spaces.",
                      "Invalid value for NAME in MATERIAL section.");
    if (tagIs(item.tag, "EMISSION")) return parseColor(item, emission, "EMISSION");
    if (tagIs(item.tag, "AMBIENT")) return parseColor(item, ambient, "AMBIENT");
    if (tagIs(item.tag, "DIFFUSE")) return parseColor(item, diffuse, "DIFFUSE");
    if (tagIs(item.tag, "SPECULAR")) return parseColor(item, specular, "SPECULAR");
    if (tagIs(item.tag, "SHININESS")) return parseScalar(item, shininess, "SHININESS");
    if (tagIs(item.tag, "ALPHA")) return parseScalar(item, alpha, "ALPHA");
    if (tagIs(item.tag, "TEXTURE")) {
      // Each TEXTURE is read into its own record, which is kept only after a full read.
      KaMDTexture texture;
      if (!readNested(item.value, [&](std::istream& block) { return texture.read(block, directory); })) {
        KtPushError("Unable to read TEXTURE section.");
        return false;
      }
      // Textures accumulate in file order.
      textures.append(texture);
      return true;
    }
    // Shaders are not kept.
    if (tagIs(item.tag, "VERTEX_SHADER") || tagIs(item.tag, "FRAGMENT_SHADER")) return true;
    return unrecognized(item.tag);
  });
  // A MATERIAL needs a NAME; the attributes are all optional.
  return ok && require(!name.isNull(), "No NAME specified in MATERIAL section.");
}

// ---- VERTICES and effects ----

bool KaMDVertexGroup::readCoordinates(std::istream& in) {
  // Success is judged by messages. KaMDReadPoint returns false both at the clean end and after an
  // error, and only the error pushes a message.
  KtMessageMark mark;
  KtDArray<KtPoint> points;
  KtPoint p;
  while (KaMDReadPoint(in, p)) points.append(p);
  // The points that were read replace the old coordinates, also when reading failed.
  coordinates = std::move(points);
  return !mark.newError();
}

bool KaMDFlexVEffects::read(std::istream& in) {
  return readItems(in, [&](const Item& item) {
    if (tagIs(item.tag, "BODY"))
      return readName(item, body, "Body names cannot contain spaces.", "Invalid value for BODY in FLEX section.");
    if (tagIs(item.tag, "WEIGHTS")) {
      // Each entry is a weight followed by a vertex index, as in "0.25 12".
      return readList(item.value, weights, [](std::istream& list, Weight& w) {
        // A missing weight is the clean end of the list only at the end of the text.
        if (!readNumber(list, w.weight)) return endOr(list, "Unable to read weighting in WEIGHTS section.");
        return readVertexIndex(list, w.vertexIndex, "WEIGHTS");
      });
    }
    return unrecognized(item.tag);
  });
}

bool KaMDBlendVEffects::read(std::istream& in) {
  bool ok = readItems(in, [&](const Item& item) {
    if (tagIs(item.tag, "SLIDER_GROUP"))
      return readName(item, sliderGroup, "Slider group names cannot contain spaces.",
                      "Invalid value for SLIDER_GROUP in BLEND section.");
    if (tagIs(item.tag, "SLIDER_NAME"))
      return readName(item, sliderName, "Slider names cannot contain spaces.",
                      "Invalid value for SLIDER_NAME in BLEND section.");
    if (tagIs(item.tag, "VECTORS")) {
      // Each entry is x, y and z followed by a vertex index, as in "0 0.5 0 3".
      return readList(item.value, vectors, [](std::istream& list, Vector& v) {
        // The stream is tested after the third number: an incomplete last
        // vector is dropped.
        readNumber(list, v.x);
        readNumber(list, v.y);
        readNumber(list, v.z);
        // The three numbers are tested together, so a failed x or y shows up here.
        if (list.fail()) return endOr(list, "Unable to read vector in VECTORS section.");
        return readVertexIndex(list, v.vertexIndex, "VECTORS");
      });
    }
    return unrecognized(item.tag);
  });
  // Both slider fields are required because checkBlendSliders looks them up after the whole input.
  return ok && require(!sliderGroup.isNull(), "No SLIDER_GROUP specified in BLEND section.") &&
         require(!sliderName.isNull(), "No SLIDER_NAME specified in BLEND section.");
}

bool KaMDVEffects::read(std::istream& in) {
  // A block may hold any number of FLEX and BLEND records, which are kept in file order.
  return readItems(in, [&](const Item& item) {
    if (tagIs(item.tag, "FLEX")) return appendRead(item, flexEffects, "Unable to read FLEX effect.");
    if (tagIs(item.tag, "BLEND")) return appendRead(item, blendEffects, "Unable to read BLEND effect.");
    return unrecognized(item.tag);
  });
}

bool KaMDVertexGroup::read(std::istream& in) {
  return readItems(in, [&](const Item& item) {
    if (tagIs(item.tag, "NAME"))
      return readName(item, name, "Vertex group names cannot contain spaces.",
                      "Invalid value for NAME in VERTICES section.");
    if (tagIs(item.tag, "COORDINATES")) {
      // The coordinates are read from their own stream over the block's value.
      if (!readNested(item.value, [&](std::istream& list) { return readCoordinates(list); })) {
        KtPushError("Unable to read values for COORDINATES.");
        return false;
      }
      return true;
    }
    // Each EFFECTS block adds one more effects record to the group.
    if (tagIs(item.tag, "EFFECTS")) return appendRead(item, effects, "Unable to read EFFECTS section.");
    return unrecognized(item.tag);
  });
}

// ---- GEOMETRY ----

namespace {

bool readBones(std::istream& in, KtList<KaMDBone>& out) {
  KtMessageMark mark;
  KaMDBone bone;
  // Bones come as pairs of points, start then end, and the list can end cleanly only before a
  // start.
  while (KaMDReadPoint(in, bone.start)) {
    if (!KaMDReadPoint(in, bone.end)) {
      KtPushError("Unable to read BONE coordinates.");
      return false;
    }
    out.append(bone);
  }
  // A start that failed to read ends the loop just like the clean end; the message it pushed tells
  // the two apart.
  if (mark.newError()) {
    KtPushError("Unable to read BONE coordinates.");
    return false;
  }
  return true;
}

}  // namespace

bool KaMDMaterialGroup::read(std::istream& in, const KtList<KaMDMaterial*>* materials) {
  return readItems(in, [&](const Item& item) {
    if (tagIs(item.tag, "MATERIAL")) {
      if (!readName(item, material, "Material names cannot contain spaces.",
                    "Invalid value for MATERIAL in MATERIAL_GROUP section."))
        return false;
      // With no list, when materials were declared external, any material name is accepted.
      if (!materials) return true;
      for (KtListReadCursor<KaMDMaterial*> c(materials); !c.atEnd(); c.next())
        if (c.item() && c.item()->name == material) return true;
      KtPushError("Non-existant material '%s' specified in MATERIAL_GROUP section.", quote(material).chars());
      return false;
    }
    const char* failure = nullptr;
    bool ok = true;
    // This stream is built before the tag is known and is used only by the branches below.
    KtISStream block(textOf(item.value));
    if (tagIs(item.tag, "BONES")) {
      // readBones pushes its own closing message, so none is added here.
      return readBones(block, bones);
    } else if (tagIs(item.tag, "POLYGONS")) {
      // Repeated items of the same kind append to the same list.
      ok = KaMDReadIndexLines(block, polygons, true);
      failure = "Unable to read vertex indices for POLYGON section.";
    } else if (tagIs(item.tag, "TRIANGLE_STRIPS")) {
      ok = KaMDReadIndexLines(block, triangleStrips, false);
      failure = "Unable to read vertex indices for TRIANGLE_STRIPS section.";
    } else if (tagIs(item.tag, "TEXTURED_POLYGONS")) {
      ok = KaMDReadTexturedIndexLines(block, texturedPolygons, true);
      failure = "Unable to read vertex indices for TEXTURED_POLYGONS section.";
    } else if (tagIs(item.tag, "TEXTURED_TRIANGLE_STRIPS")) {
      ok = KaMDReadTexturedIndexLines(block, texturedTriangleStrips, false);
      failure = "Unable to read vertex indices for TEXTURED_TRIANGLE_STRIPS section.";
    } else {
      return unrecognized(item.tag);
    }
    // The failure text for the kind is added on top of the line reader's own message.
    if (!ok) KtPushError("%s", failure);
    return ok;
  });
}

bool KaMDGeometry::read(std::istream& in, const KtList<KaMDMaterial*>* materials) {
  return readItems(in, [&](const Item& item) {
    if (tagIs(item.tag, "BODY"))
      return readName(item, body, "Body names cannot contain spaces.", "Invalid value for BODY.");
    if (tagIs(item.tag, "VERTICES"))
      return readName(item, vertices, "Vertex group names cannot contain spaces.", "Invalid value for VERTICES.");
    if (tagIs(item.tag, "TEXTURE_COORDINATES")) {
      // Each entry is a pair "s t", and the list can end cleanly only before an s value.
      return readList(item.value, textureCoords, [](std::istream& list, KaTextureCoords& c) {
        const char* failure = "Error reading texture coordinate.";
        if (!readNumber(list, c.s)) return endOr(list, failure);
        // An s without its t is an error, even at the end of the text.
        if (readNumber(list, c.t)) return Entry::kRead;
        KtPushError("%s", failure);
        return Entry::kFailed;
      });
    }
    if (tagIs(item.tag, "MATERIAL_GROUP")) {
      std::unique_ptr<KaMDMaterialGroup> group(new KaMDMaterialGroup);
      if (!readNested(item.value, [&](std::istream& block) { return group->read(block, materials); })) {
        // The message names the material when the group had read that far.
        if (group->material.isNull())
          KtPushError("Unable to read MATERIAL_GROUP section.");
        else
          KtPushError("Unable to read MATERIAL_GROUP section \"%s\".", quote(group->material).chars());
        return false;
      }
      materialGroups.append(group.release());
      return true;
    }
    return unrecognized(item.tag);
  });
}

// ---- INCLUDE ----

bool KaMDInclude::read(std::istream& in) {
  bool ok = readItems(in, [&](const Item& item) {
    if (tagIs(item.tag, "FILE_NAME")) {
      // A name refused by KtIncludeGuard's length check fails the section.
      if (!KtIncludeGuard::checkFileNameLength(item.value)) return false;
      fileName = KtExpandEnvVars(item.value);
      return true;
    }
    if (tagIs(item.tag, "BODY_ID_OFFSET")) {
      KtStr text = item.value;
      // BODY_ID_OFFSET must parse as an int.
      if (!KtParseInt(text, bodyIdOffset)) {
        KtPushError("Invalid value for %s.", quote(item.tag).chars());
        return false;
      }
      return true;
    }
    if (tagIs(item.tag, "BODY_NAME_SUFFIX")) {
      // The suffix is taken as written, blanks included.
      bodyNameSuffix = item.value;
      return true;
    }
    return unrecognized(item.tag);
  });
  return ok && require(!fileName.isNull(), "No FILE_NAME specified.");
}

// ---- the top level ----

namespace {

// The names and ids of the bodies read so far, with the id the next body
// without an ID gets: each body gets its id as the model build gives it.
class KaMDBodyRegister {
public:
  // The register is seeded with bodies already in the record, so a second read into the same
  // object continues their numbering and their name checks.
  explicit KaMDBodyRegister(const KtList<KaMDBody*>& bodies) {
    for (KtListReadCursor<KaMDBody*> c(&bodies); !c.atEnd(); c.next())
      if (c.item()) add(*c.item(), idOf(*c.item()));
  }

  // False after the message of the first check the body fails.
  bool check(const KaMDBody& body) const {
    if (body.parentName.isNull()) {
      KtPushError("No parent specified for body %s.", quote(body.name).chars());
      return false;
    }
    // GLOBAL matches without case. Any other parent must be a body read before this one, so
    // parents precede children in the file.
    if (body.parentName.compareNoCase("GLOBAL") != 0 && !names_.count(body.parentName)) {
      KtPushError("Body \"%s\" specifies an undefined parent body \"%s\".", quote(body.name).chars(),
                  quote(body.parentName).chars());
      return false;
    }
    if (names_.count(body.name)) {
      KtPushError("Multiple bodies have name \"%s\".", quote(body.name).chars());
      return false;
    }
    long long id = idOf(body);
    // The check works on the long long, where counted ids can pass the top. After a body with id
    // kKaMaxBodyId, a body without ID gets one more and fails here.
    if (id < 0 || id > kKaMaxBodyId) {
      KtPushError("Invalid body id %lld.", id);
      return false;
    }
    // Id 0 belongs to the root body, so no body from the file may take it.
    if (id == 0 || ids_.count(int(id))) {
      KtPushError("Multiple bodies have id %lld.", id);
      return false;
    }
    return true;
  }

  void add(const KaMDBody& body, long long id) {
    if (!body.name.isNull()) names_.insert(body.name);
    // Ids outside the int range are not recorded in the set.
    if (id >= INT_MIN && id <= INT_MAX) ids_.insert(int(id));
    // next_ follows the last body added, not the largest id. For ids 9 and 3 followed by a body
    // without ID, the third gets 4.
    next_ = id + 1;
  }
  long long idOf(const KaMDBody& body) const { return body.id.isSet() ? *body.id.constValue() : next_; }

private:
  std::set<KtStr> names_;
  std::set<int> ids_;
  long long next_ = 1;
};

}  // namespace

bool KaModelText::readUnits(std::istream& in) {
  return readItems(in, [&](const Item& item) {
    bool length = tagIs(item.tag, "LENGTH");
    if (!length && !tagIs(item.tag, "ANGLE")) return unrecognized(item.tag);
    const char* keyword = length ? "LENGTH" : "ANGLE";
    // These are the two units allowed for the keyword. They are matched without case and stored as
    // written.
    const char* units[2] = {length ? "INCHES" : "DEGREES", length ? "METERS" : "RADIANS"};
    // The value is a scale followed by a unit word, as in "1 INCHES".
    KtStr text = item.value;
    float scale = 0;
    if (!KtParseFloat(text, scale)) {
      KtPushError("Unable to read %s scale factor.", keyword);
      return false;
    }
    KtStr unit;
    if (!KtParseIdentifier(unit, text)) {
      KtPushError("Unable to read %s units.", keyword);
      return false;
    }
    if (unit.compareNoCase(units[0]) != 0 && unit.compareNoCase(units[1]) != 0) {
      KtPushError("Unsupported %s units \"%s\".", keyword, quote(unit).chars());
      return false;
    }
    (length ? lengthUnit : angleUnit) = unit;
    (length ? lengthScale : angleScale) = scale;
    return true;
  });
}

bool KaModelText::read(std::istream& in, const KtStr* directory, bool mergeIncludes) {
  // A fresh guard serves this read and any merge of includes it triggers.
  KtIncludeGuard guard;
  return readGuarded(in, directory, mergeIncludes, guard);
}

bool KaModelText::readGuarded(std::istream& in, const KtStr* directory, bool mergeIncludes, KtIncludeGuard& guard) {
  KaMDBodyRegister bodyRegister(bodies);
  // The set holds the names of materials already present, so a repeat is caught across reads too.
  std::set<KtStr> materialNames;
  for (KtListReadCursor<KaMDMaterial*> c(&materials); !c.atEnd(); c.next())
    if (c.item() && !c.item()->name.isNull()) materialNames.insert(c.item()->name);
  long items = 0;
  bool includeRead = false;

  for (;;) {
    Item item;
    if (!KtReadTaggedBlock(in, item.tag, item.value, &item.oneLine)) return false;
    // END stops the reading, and any text after it is left in the stream.
    if (in.eof() || tagIs(item.tag, "END")) break;
    const KtStr& tag = item.tag;
    bool isComment = tagIs(tag, "COMMENT");
    bool isInclude = tagIs(tag, "INCLUDE");

    if (isComment) {
      // Nothing to keep.
    } else if (tagIs(tag, "BODIES") || tagIs(tag, "MATERIALS")) {
      bool forBodies = tagIs(tag, "BODIES");
      // The only accepted value is EXTERNAL on the tag's own line. BODIES EXTERNAL lifts
      // GEOMETRY's body-name check, and MATERIALS EXTERNAL lifts the material-name check.
      if (!item.oneLine || item.value != "EXTERNAL") {
        KtPushError("Invalid value for %s section.", forBodies ? "BODIES" : "MATERIALS");
        return false;
      }
      (forBodies ? bodiesExternal : materialsExternal) = true;
    } else if (tagIs(tag, "COMBINE_VERTEX_NORMALS")) {
      KtStr text = item.value;
      if (!KtParseBool(text, combineVertexNormals)) {
        KtPushError("Invalid value for COMBINE_VERTEX_NORMALS.");
        return false;
      }
    } else if (tagIs(tag, "UNITS")) {
      if (!readNested(item.value, [&](std::istream& block) { return readUnits(block); })) {
        KtPushError("Unable to read UNITS section.");
        return false;
      }
    } else if (tagIs(tag, "BODY")) {
      std::unique_ptr<KaMDBody> body;
      // A body that reads but fails the register check is refused too, with the same closing
      // message.
      if (!readRecord<KaMDBody>(item, body, [](std::istream& s, KaMDBody& b) { return b.read(s); }) ||
          !bodyRegister.check(*body)) {
        KtPushError("Unable to read BODY section.");
        return false;
      }
      // The body is added after the checks, so its own name is not counted as a duplicate, and its
      // id sets the next counted id.
      bodyRegister.add(*body, bodyRegister.idOf(*body));
      bodies.append(body.release());
    } else if (tagIs(tag, "SLIDER_GROUP")) {
      if (!appendRead(item, sliderGroups, "Unable to read SLIDER_GROUP section.")) return false;
    } else if (tagIs(tag, "MATERIAL")) {
      std::unique_ptr<KaMDMaterial> material;
      bool ok = readRecord<KaMDMaterial>(item, material,
                                         [&](std::istream& s, KaMDMaterial& m) { return m.read(s, directory); });
      if (ok && materialNames.count(material->name)) {
        KtPushError("Multiple materials have name \"%s\".", quote(material->name).chars());
        ok = false;
      }
      if (!ok) {
        KtPushError("Unable to read MATERIAL section.");
        return false;
      }
      materialNames.insert(material->name);
      materials.append(material.release());
    } else if (tagIs(tag, "VERTICES")) {
      std::unique_ptr<KaMDVertexGroup> group;
      if (!readRecord<KaMDVertexGroup>(item, group, [](std::istream& s, KaMDVertexGroup& g) { return g.read(s); })) {
        if (group->name.isNull())
          KtPushError("Unable to read VERTICES section.");
        else
          KtPushError("Unable to read \"%s\" VERTICES section.", quote(group->name).chars());
        return false;
      }
      vertexGroups.append(group.release());
    } else if (tagIs(tag, "GEOMETRY")) {
      // This is decided when the GEOMETRY is read, so a MATERIALS EXTERNAL later in the file does
      // not affect earlier geometry.
      const KtList<KaMDMaterial*>* known = materialsExternal ? nullptr : &materials;
      std::unique_ptr<KaMDGeometry> g;
      if (!readRecord<KaMDGeometry>(item, g, [&](std::istream& s, KaMDGeometry& r) { return r.read(s, known); })) {
        if (g->body.isNull())
          KtPushError("Unable to read GEOMETRY section.");
        else
          KtPushError("Unable to read GEOMETRY section \"%s\".", quote(g->body).chars());
        return false;
      }
      geometry.append(g.release());
    } else if (isInclude) {
      std::unique_ptr<KaMDInclude> include;
      if (!readRecord<KaMDInclude>(item, include, [](std::istream& s, KaMDInclude& r) { return r.read(s); })) {
        KtPushError("Unable to read %s section.", quote(tag).chars());
        return false;
      }
      includes.append(include.release());
    } else {
      return unrecognized(tag);
    }

    // The cancel check runs on every 40th item.
    if (++items % 40 == 0 && KtCheckCanceled()) return false;
    // This is checked after the item was taken in. Once an INCLUDE has been seen, only comments
    // and further INCLUDEs may follow.
    if (includeRead && !isComment && !isInclude) {
      KtPushError("%s cannot occur after an INCLUDE section.", quote(tag).chars());
      return false;
    }
    if (isInclude) includeRead = true;
  }

  // The cross-record checks run only after the whole input, since a record may refer to one that
  // comes later, such as a GEOMETRY before its VERTICES.
  if (!checkGeometry() || !checkEffectIndices() || !checkBlendSliders()) return false;
  // Includes are merged only when asked, and with the same guard, so nested includes are tracked
  // together.
  return !mergeIncludes || mergeIncludeGuarded(guard);
}

bool KaModelText::mergeInclude() {
  KtIncludeGuard guard;
  return mergeIncludeGuarded(guard);
}

bool KaModelText::mergeIncludeGuarded(KtIncludeGuard& guard) {
  // With no includes there is nothing to merge, and the records stay as read.
  if (includes.count() == 0) return true;
  std::vector<std::unique_ptr<KaSubModelText>> subs;
  // Every sub-model is loaded before anything changes, so a failed load leaves this record
  // untouched.
  for (KtListReadCursor<KaMDInclude*> c(&includes); !c.atEnd(); c.next()) {
    const KaMDInclude* include = c.item();
    if (!include) continue;
    // Each sub-model keeps its include's body id offset and name suffix for the merge.
    std::unique_ptr<KaSubModelText> sub(new KaSubModelText(include->bodyIdOffset, include->bodyNameSuffix));
    KtMessageMark mark;
    // A load that returns true but pushed an error counts as failed too.
    if (!sub->load(include->fileName.isNull() ? "" : include->fileName.chars(), guard) || mark.newError()) {
      KtPushError("Unable to include sub-model.");
      return false;
    }
    subs.push_back(std::move(sub));
  }
  // From here on the includes are gone, whether or not the merge below succeeds.
  clearIncludes();

  // toModel and merge report only through messages, so each step is checked against the mark.
  KtMessageMark mark;
  KaModel model;
  toModel(model);
  if (mark.newError()) return false;
  for (const std::unique_ptr<KaSubModelText>& sub : subs) {
    KaModel subModel;
    sub->toModel(subModel);
    if (mark.newError()) return false;
    model.merge(subModel, sub->bodyIdOffset, sub->bodyNameSuffix.isNull() ? "" : sub->bodyNameSuffix.chars());
    if (mark.newError()) return false;
  }
  // The units are this file's own: building a model does not carry them.
  model.lengthUnit = lengthUnit;
  model.lengthScale = lengthScale;
  model.angleUnit = angleUnit;
  model.angleScale = angleScale;
  // The records are rebuilt from the merged model with shared vertices, so the sub-models' bodies
  // become ordinary records of this one.
  clear();
  fromModel(model, true);
  return true;
}

// ---- end-of-input checks ----

bool KaMDMaterialGroup::checkIndices(int numVertices, int numTextureCoords) const {
  // Indices are 1-based. With 8 coordinates, 1 to 8 are valid, and 0 or 9 fails.
  auto checkPlain = [&](const KtList<KtDArray<int>>& elements, const char* kind) {
    for (KtListReadCursor<KtDArray<int>> c(&elements); !c.atEnd(); c.next()) {
      for (int index : c.item()) {
        if (index < 1 || index > numVertices) {
          KtPushError("A %s references a vertex (%d) that does not exist.", kind, index);
          return false;
        }
      }
    }
    return true;
  };
  auto checkTextured = [&](const KtList<KtDArray<KaMDTVertexIndex>>& elements, const char* kind) {
    for (KtListReadCursor<KtDArray<KaMDTVertexIndex>> c(&elements); !c.atEnd(); c.next()) {
      for (const KaMDTVertexIndex& p : c.item()) {
        if (p.vertexIndex < 1 || p.vertexIndex > numVertices) {
          KtPushError("A %s references a vertex (%d) that does not exist.", kind, p.vertexIndex);
          return false;
        }
        // Texture indices are checked against the count of the geometry's own TEXTURE_COORDINATES.
        if (p.textureIndex < 1 || p.textureIndex > numTextureCoords) {
          KtPushError("A %s references a texture coordinate (%d) that does not exist.", kind, p.textureIndex);
          return false;
        }
      }
    }
    return true;
  };
  // The check stops at the first bad index. Bones hold points, not indices, and are not checked.
  return checkPlain(polygons, "POLYGON") && checkTextured(texturedPolygons, "TEXTURED_POLYGON") &&
         checkPlain(triangleStrips, "TRIANGLE_STRIP") &&
         checkTextured(texturedTriangleStrips, "TEXTURED_TRIANGLE_STRIP");
}

namespace {

// The first record of each name, for the end-of-input checks; records
// without a name are left out.
template <class T>
class KaMDFirstByName {
public:
  explicit KaMDFirstByName(const KtList<T*>& records) {
    for (KtListReadCursor<T*> c(&records); !c.atEnd(); c.next())
      if (c.item() && !c.item()->name.isNull()) byName_.emplace(c.item()->name, c.item());
  }
  const T* find(const KtStr& name) const {
    if (name.isNull()) return nullptr;
    auto found = byName_.find(name);
    return found == byName_.end() ? nullptr : found->second;
  }

private:
  std::map<KtStr, const T*> byName_;
};

// The first vertex group whose name equals the name, null counting as equal.
const KaMDVertexGroup* findVertexGroup(const KtList<KaMDVertexGroup*>& groups, const KtStr& name) {
  for (KtListReadCursor<KaMDVertexGroup*> c(&groups); !c.atEnd(); c.next())
    if (c.item() && c.item()->name == name) return c.item();
  return nullptr;
}

}  // namespace

bool KaMDGeometry::checkVertices(const KtList<KaMDVertexGroup*>& vertexGroups) const {
  // With no material groups there is nothing to check, so the group is not even looked up.
  return checkVertices(materialGroups.count() == 0 ? nullptr : findVertexGroup(vertexGroups, vertices));
}

bool KaMDGeometry::checkVertices(const KaMDVertexGroup* group) const {
  if (materialGroups.count() == 0) return true;
  if (!group) {
    // A named group that is missing is an error even when there are no faces.
    if (!vertices.isNull()) {
      KtPushError("GEOMETRY for body \"%s\" specifies a VERTICES set (%s) that does not exist.", quote(body).chars(),
                  quote(vertices).chars());
      return false;
    }
    // Without a vertex group the elements would have nothing to index.
    if (hasFaces()) {
      KtPushError("GEOMETRY for body \"%s\" has elements but no VERTICES set.", quote(body).chars());
      return false;
    }
    return true;
  }
  for (KtListReadCursor<KaMDMaterialGroup*> c(&materialGroups); !c.atEnd(); c.next()) {
    // Every material group is checked against the same vertex count and texture coordinate count.
    if (c.item() && !c.item()->checkIndices(group->coordinates.count(), textureCoords.count())) {
      KtPushError("Invlalid vertex in GEOMETRY for body %s.", quote(body).chars());
      return false;
    }
  }
  return true;
}

bool KaModelText::checkGeometry() const {
  KaMDFirstByName<KaMDBody> bodyNames(bodies);
  KaMDFirstByName<KaMDVertexGroup> groups(vertexGroups);
  // A GEOMETRY without VERTICES uses the first unnamed vertex group, if there is one.
  const KaMDVertexGroup* unnamedGroup = findVertexGroup(vertexGroups, KtStr());
  for (KtListReadCursor<KaMDGeometry*> c(&geometry); !c.atEnd(); c.next()) {
    const KaMDGeometry* g = c.item();
    if (!g) continue;
    // A geometry names the body it belongs to, defined here or elsewhere.
    if (g->body.isNull()) {
      KtPushError("A GEOMETRY section specifies no BODY.");
      return false;
    }
    // With BODIES EXTERNAL the body may be defined outside this file, so only a present name is
    // required.
    if (!bodiesExternal && !bodyNames.find(g->body)) {
      KtPushError("A GEOMETRY section specifies an undefined body name (%s).", quote(g->body).chars());
      return false;
    }
    if (!g->checkVertices(g->vertices.isNull() ? unnamedGroup : groups.find(g->vertices))) return false;
  }
  return true;
}

bool KaModelText::checkEffectIndices() const {
  for (KtListReadCursor<KaMDVertexGroup*> v(&vertexGroups); !v.atEnd(); v.next()) {
    if (!v.item()) continue;
    // This runs for every vertex group, whether or not a geometry uses it.
    int n = v.item()->coordinates.count();
    for (KtListReadCursor<KaMDVEffects*> e(&v.item()->effects); !e.atEnd(); e.next()) {
      if (!e.item()) continue;
      for (KtListReadCursor<KaMDFlexVEffects*> f(&e.item()->flexEffects); !f.atEnd(); f.next()) {
        if (!f.item()) continue;
        for (const KaMDFlexVEffects::Weight& w : f.item()->weights) {
          if (w.vertexIndex < 1 || w.vertexIndex > n) {
            KtPushError("A FLEX effect references a vertex (%d) that does not exist.", w.vertexIndex);
            return false;
          }
        }
      }
      for (KtListReadCursor<KaMDBlendVEffects*> b(&e.item()->blendEffects); !b.atEnd(); b.next()) {
        if (!b.item()) continue;
        for (const KaMDBlendVEffects::Vector& vec : b.item()->vectors) {
          if (vec.vertexIndex < 1 || vec.vertexIndex > n) {
            KtPushError("A BLEND effect references a vertex (%d) that does not exist.", vec.vertexIndex);
            return false;
          }
        }
      }
    }
  }
  return true;
}

bool KaModelText::checkBlendSliders() const {
  KaMDFirstByName<KaMDSliderGroup> groups(sliderGroups);
  for (KtListReadCursor<KaMDVertexGroup*> v(&vertexGroups); !v.atEnd(); v.next()) {
    if (!v.item()) continue;
    for (KtListReadCursor<KaMDVEffects*> e(&v.item()->effects); !e.atEnd(); e.next()) {
      if (!e.item()) continue;
      for (KtListReadCursor<KaMDBlendVEffects*> b(&e.item()->blendEffects); !b.atEnd(); b.next()) {
        const KaMDBlendVEffects* blend = b.item();
        if (!blend) continue;
        // The slider group must be one of this file's SLIDER_GROUP records, the first one by name.
        const KaMDSliderGroup* group = groups.find(blend->sliderGroup);
        if (!group) {
          KtPushError("Invalid slider group '%s' used in the blend effects.", quote(blend->sliderGroup).chars());
          return false;
        }
        // sliderIndex answers -1 for a name the group lacks.
        if (group->sliderIndex(blend->sliderName) == -1) {
          KtPushError("Invalid slider name '%s' used in the blend effects.", quote(blend->sliderName).chars());
          return false;
        }
      }
    }
  }
  return true;
}

// ---- header and files ----

bool KaModelText::checkHeader(std::istream& in, float* version) {
  double number = 0;
  if (!KaModel::readHeaderVersion(in, number)) return false;
  // Only version 2.0 exactly passes. 2.5 has floor 2 but exceeds 2.0, and 1.9 has floor 1.
  if (number > 2.0 || std::floor(number) != 2.0) {
    KtPushError("Unsupported datafile version %.2f. Application supports version %.2f.", number, 2.0);
    return false;
  }
  // version is optional; a null pointer skips storing it.
  if (version) *version = float(number);
  return true;
}

bool KaModelText::fileVersion(const char* fileName, float& version) {
  KtCompIFStream in(fileName ? fileName : "");
  if (!in) return false;
  // The rest of a compressed file is not needed: closing early is no error.
  bool ok = checkHeader(in, &version);
  // The result needs both a good header and a good close.
  return in.closeChecked() && ok;
}

bool KaModelText::readFile(std::istream& in, const KtStr* directory, bool mergeIncludes) {
  if (!checkHeader(in)) {
    // A bad header gets a second message naming the kind of file.
    KtPushError("File is not a valid %s.", kFileKind);
    return false;
  }
  return read(in, directory, mergeIncludes);
}

bool KaModelText::load(const char* fileName, bool mergeIncludes) {
  KtIncludeGuard guard = KtIncludeGuard::forFile();
  return loadGuarded(fileName, mergeIncludes, guard);
}

bool KaModelText::loadGuarded(const char* fileName, bool mergeIncludes, KtIncludeGuard& guard) {
  const char* name = fileName ? fileName : "";
  // The scope registers this file with the guard for the length of the load. When the scope cannot
  // be entered, the load fails with no message of its own here.
  KtIncludeGuard::Scope scope(guard, name);
  if (!scope.entered()) return false;
  KtMessageMark mark;
  KtCompIFStream in(name);
  // Opening may push its own error, which fails the load before the open check below.
  if (mark.newError()) return false;
  if (!in) {
    KtPushError("Unable to open '%s'.", quote(name).chars());
    return false;
  }
  // Texture names in the file are resolved against this directory, or "." when the name has none.
  KtStr directory = KtDirName(name);
  if (directory.isNull()) directory = ".";
  bool ok = checkHeader(in);
  if (!ok)
    KtPushError("File is not a valid %s.", kFileKind);
  else
    ok = readGuarded(in, &directory, mergeIncludes, guard);
  // A decompressor that failed fails the load: its text may be cut short.
  if (!in.closeChecked()) ok = false;
  // Any new message since the mark fails the load, even when each step returned true, and the file
  // name is reported last.
  if (!ok || mark.newError()) {
    KtPushError("Unable to read '%s'.", quote(name).chars());
    return false;
  }
  return true;
}

/*
 * Implements a motion frame: an id, a contiguous array of float values, an optional master
 * timecode with a percentage, and a lazily allocated list of name/value user tags, in which each
 * named timecode other than master is kept as a prefixed tag. A frame is written and read in two
 * forms. The text listing is a head line with the id and timecode, then a tag line or a value
 * header, then one "value id" line per variable. The binary record has a fixed size and holds the
 * id, optional timecode bytes, the values and a length-prefixed tag block, all big-endian.
 * Failures go on the message stack, and the read paths clear the values and master timecode before
 * returning false.
 */
#include "motion/KaFrame.h"

#include <algorithm>
#include <charconv>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iomanip>
#include <istream>
#include <limits>
#include <locale>
#include <sstream>
#include <string>
#include <ostream>
#include <utility>

#include "base/KtMessageStack.h"
#include "base/KtSStream.h"
#include "base/KtSlotPool.h"
#include "base/KtStrUtil.h"
#include "base/KtTaggedText.h"
#include "base/KtTimecode.h"
#include "motion/KaTextReader.h"

// A timecode named "aux" lives in the user tag "$$tc_aux"; the name "master" uses the frame's own
// fields instead.
const char* const kKaTimecodeTagPrefix = "$$tc_";

// The binary paths copy values_.data() as raw 32-bit words, so a KaVar must be exactly one float.
static_assert(sizeof(KaVar) == sizeof(float), "the values of a frame are contiguous floats");

namespace {

const char* const kTokenDelimiters = " \t\n\r";
const char* const kMaster = "master";
// Passed to ignore(), this discards up to the next newline however long the line is.
const std::streamsize kWholeLine = std::numeric_limits<std::streamsize>::max();

bool isMaster(const KtStr& name) { return name == kMaster; }

KtStr timecodeTagName(const KtStr& name) { return KtStr(kKaTimecodeTagPrefix) + name; }

// A null tag name never counts as a timecode tag.
bool isTimecodeTag(const KtStr& name) { return !name.isNull() && name.comparePrefix(kKaTimecodeTagPrefix) == 0; }

// Big-endian fields of the binary record.
void putU32(unsigned char* p, uint32_t v) {
  // Most significant byte first: 0x01020304 becomes the bytes 01 02 03 04.
  p[0] = static_cast<unsigned char>(v >> 24);
  p[1] = static_cast<unsigned char>(v >> 16);
  p[2] = static_cast<unsigned char>(v >> 8);
  p[3] = static_cast<unsigned char>(v);
}

uint32_t getU32(const unsigned char* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

KaUserTag* findTag(const KaUserTagList& list, const KtStr& name) {
  for (KtListReadCursor<KaUserTag> c(&list); !c.atEnd(); c.next())
    if (c.item().name == name) return &c.item();
  return nullptr;
}

// Copies n 32-bit words, reversing the bytes of each: big-endian file words
// to host words and back. Four at a time where the processor has SSE2.
void copySwappedWords(void* out, const unsigned char* in, int n) {
  unsigned char* o = static_cast<unsigned char*>(out);
  int i = 0;
#if defined(__SSE2__)
  // Swapping the bytes in each 16-bit lane and then the halves of each 32-bit lane reverses every
  // word: ABCD becomes BADC, then DCBA.
  for (; i + 4 <= n; i += 4) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * i));
    x = _mm_or_si128(_mm_slli_epi16(x, 8), _mm_srli_epi16(x, 8));
    x = _mm_or_si128(_mm_slli_epi32(x, 16), _mm_srli_epi32(x, 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 4 * i), x);
  }
#endif
  // The remaining n % 4 words, or all of them without SSE2, are decoded one at a time through
  // getU32.
  for (; i < n; ++i) {
    uint32_t word = getU32(in + 4 * i);
    memcpy(o + 4 * i, &word, 4);
  }
}

// Range check of the five timecode bytes of a binary record.
bool validTimecodeBytes(const unsigned char* b) {
  int fps = b[4];
  // Hours 0–23, minutes and seconds 0–59, a rate of at most 30, and a frame below the rate: at 25
  // fps frames 0–24 pass, and with rate 0 frames up to 29 pass.
  return b[0] <= 23 && b[1] <= 59 && b[2] <= 59 && fps <= 30 && b[3] <= (fps > 0 ? fps - 1 : 29);
}

}  // namespace

// ---- KaVar ----

namespace {

// Appends text padded with blanks to `width` on the side `left` selects.
char* putPadded(char* p, const char* text, int n, int width, bool left) {
  // For example, text of 2 characters in a field of width 4 gets 2 blanks, before it when
  // right-aligned and after it when left-aligned.
  int pad = n < width ? width - n : 0;
  if (!left) p = static_cast<char*>(memset(p, ' ', size_t(pad))) + pad;
  memcpy(p, text, size_t(n));
  p += n;
  if (left) p = static_cast<char*>(memset(p, ' ', size_t(pad))) + pad;
  return p;
}

}  // namespace

bool KaIsPlainFormat(const std::ostream& out) {
  std::ios::fmtflags flags = out.flags();
  // True only when the hand-built value lines look the way the stream's own formatting would:
  // blank fill, no internal adjustment, no showpos, showpoint or uppercase, and decimal base.
  return out.fill() == ' ' && (flags & std::ios::adjustfield) != std::ios::internal &&
         (flags & (std::ios::showpos | std::ios::showpoint | std::ios::uppercase)) == 0 &&
         (flags & std::ios::basefield) == std::ios::dec;
}

namespace {

// Pads the text [p, end), of at least one character, with blanks to `width`
// (at most 9), on the side `left` selects; returns the end of the field. The
// left padding writes 8 blanks after the text, whatever it needs.
char* padField(char* p, char* end, int width, bool left) {
  int n = int(end - p);
  if (left) {
    // With width at most 9 and at least one character of text, the padding is at most 8 blanks, so
    // this fixed write always covers it; any extra blanks past the returned end are overwritten or
    // left out of the output.
    memcpy(end, "        ", 8);
    return n >= width ? end : p + width;
  }
  if (n >= width) return end;
  // Right alignment moves the text to the end of the field: 3 characters in width 9 become 6
  // blanks and the text.
  memmove(p + width - n, p, size_t(n));
  memset(p, ' ', size_t(width - n));
  return p + width;
}

// The first part of a value line: four blanks and the value.
char* putValueField(char* p, float value, bool left) {
  memcpy(p, "    ", 4);
  p += 4;
  // The value's text is built in place right after the four blanks and then padded to 9
  // characters.
  return padField(p, KtExactFloatChars(p, value, std::ios::fmtflags(0), 8), 9, left);
}

// The rest of a value line: a blank, the id and the line end.
char* putIdField(char* p, int id, bool left) {
  *p++ = ' ';
  // Eleven characters hold any int, including "-2147483648".
  p = padField(p, std::to_chars(p, p + 11, id).ptr, 3, left);
  *p++ = '\n';
  return p;
}

}  // namespace

// One line holds four blanks, the value field, a blank, the id field and a newline; callers give
// room for kKaValueLineMax characters per line.
char* KaPutValueLine(char* p, float value, int id, bool left) { return putIdField(putValueField(p, value, left), id, left); }

bool KaVar::write(std::ostream& out, int id) const {
  if (KaIsPlainFormat(out)) {
    char line[kKaValueLineMax];
    // The value and the id are written separately so that each failure gets its own message.
    bool left = (out.flags() & std::ios::adjustfield) == std::ios::left;
    char* end = putValueField(line, value, left);
    out.write(line, end - line);
    if (out.fail()) {
      KtPushError("Unable to write system variable value.");
      return false;
    }
    end = putIdField(line, id, left);
    out.write(line, end - line);
    if (out.fail()) {
      KtPushError("Unable to write system variable id.");
      return false;
    }
    return true;
  }
  // Unusual number formats go through the stream, with the digits the plain
  // form would use.
  char exact[kKtExactFloatChars], eight[64];
  char* exactEnd = KtExactFloatChars(exact, value, std::ios::fmtflags(0), 8);
  char* eightEnd = std::to_chars(eight, eight + sizeof eight, double(value), std::chars_format::general, 8).ptr;
  // If the 8-digit general form reads the same as the exact text, 8 digits are enough; otherwise 9
  // digits are used, which always read back as the same float.
  bool eightReadsBack = std::string(exact, exactEnd) == std::string(eight, eightEnd);
  std::ios::fmtflags flags = out.flags();
  std::streamsize precision = out.precision();
  out.write("    ", 4);
  // Clearing floatfield makes the precision count significant digits, as the general format above
  // does.
  out.unsetf(std::ios::floatfield);
  out << std::setprecision(eightReadsBack ? 8 : 9) << std::setw(9) << double(value);
  // The caller's flags and precision are restored; setw applies only to the next insertion.
  out.flags(flags);
  out.precision(precision);
  if (out.fail()) {
    KtPushError("Unable to write system variable value.");
    return false;
  }
  out << ' ' << std::setw(3) << id << '\n';
  if (out.fail()) {
    KtPushError("Unable to write system variable id.");
    return false;
  }
  return true;
}

namespace {

// The id check of a value line.
bool checkValueId(int id, int expectedId) {
  if (id == expectedId) return true;
  // The message names the id the line should have held, not the id that was read.
  KtPushError("Invalid id for system variable %d.", expectedId);
  return false;
}

// The value that a float cannot hold, with where it stands.
void pushOutsideFloat(const char* number, int id, int frameId) {
  KtPushError("Value %s of system variable %d in frame %d is outside the float range.", number, id, frameId);
}

// The fault of a value field that holds no number; false when the value is
// not at fault.
bool pushValueFault(KaTextReader& in, int id, int frameId) {
  std::string text;
  // The reader classifies why no number was read and gives the offending text.
  switch (in.valueFault(id, text)) {
    case KaTextReader::ValueFault::kNotNumber:
      KtPushError("Value \"%s\" of system variable %d in frame %d is not a number.",
                  KtQuoteForMessage(KtStr(text.data(), unsigned(text.size()))).chars(), id, frameId);
      return true;
    case KaTextReader::ValueFault::kTooLong:
      KtPushError("Value \"%s\" of system variable %d in frame %d is longer than 127 characters.",
                  KtQuoteForMessage(KtStr(text.data(), unsigned(text.size()))).chars(), id, frameId);
      return true;
    case KaTextReader::ValueFault::kAtEnd:
      KtPushError("The file ends before the value of system variable %d in frame %d.", id, frameId);
      return true;
    case KaTextReader::ValueFault::kNone:
      break;
  }
  return false;
}

}  // namespace

bool KaVar::read(std::istream& in, int expectedId, int frameId) {
  std::ios::fmtflags flags = in.flags();
  // Only a decimal, white-space-skipping stream goes through KaTextReader; any other settings go
  // through the stream's own extraction so that they take effect.
  if ((flags & std::ios::skipws) && (flags & std::ios::basefield) == std::ios::dec) {
    KaTextReader reader(in, false);
    return read(reader, expectedId, frameId);
  }
  // Other number formats: the stream's own extraction.
  double v = 0.0;
  int id = 0;
  in >> v >> id;
  if (!in.fail() && !KtFitsFloat(v)) {
    // A number a float cannot hold is as unreadable as no number.
    in.setstate(std::ios::failbit);
    char text[32];
    *std::to_chars(text, text + sizeof text - 1, v).ptr = '\0';
    pushOutsideFloat(text, expectedId, frameId);
    return false;
  }
  if (in.fail()) {
    KtPushError("Error reading file");
    return false;
  }
  bool ok = checkValueId(id, expectedId);
  // Whatever follows the id, such as a description, is dropped; the value is stored even when the
  // id does not match, and the result is then false.
  in.ignore(kWholeLine, '\n');
  value = float(v);
  return ok;
}

bool KaVar::read(KaTextReader& in, int expectedId, int frameId) {
  double v = 0.0;
  int id = 0;
  // A number a float cannot hold is as unreadable as no number.
  if (in.readValuePair(v, id) && !KtFitsFloat(v)) in.refuse();
  if (in.fail()) {
    // The reader's text of an out-of-range number comes first, then the reader's value fault, and
    // otherwise a generic message.
    if (!in.outsideFloat().empty())
      pushOutsideFloat(in.outsideFloat().c_str(), expectedId, frameId);
    else if (!pushValueFault(in, expectedId, frameId))
      KtPushError("Error reading file");
    return false;
  }
  // A wrong id may be the next line's value, taken after an empty one.
  if (id != expectedId && pushValueFault(in, expectedId, frameId)) {
    in.skipLine();
    return false;
  }
  bool ok = checkValueId(id, expectedId);
  in.skipLine();
  value = float(v);
  return ok;
}

// ---- construction and copying ----

KaFrame::KaFrame(int id, int numValues) : id_(id) { resizeValues(numValues); }

// The elements are copied one by one because the source holds plain floats, not KaVar.
KaFrame::KaFrame(int id, const KtArray<float>& values) : id_(id) {
  values_.resize(values.count());
  for (int i = 0; i < values.count(); ++i) values_[i] = values[i];
}

KaFrame::KaFrame(int id, const KaVarArray& values) : values_(values), id_(id) {}

KaFrame::KaFrame(const KaFrame& other) { copyFrom(other); }

KaFrame& KaFrame::operator=(const KaFrame& other) {
  if (this != &other) copyFrom(other);
  return *this;
}

// The frame owns its tag list.
KaFrame::~KaFrame() { deleteTags(); }

#ifndef __SANITIZE_ADDRESS__
namespace {

// Never destroyed: frames of static objects may go after it.
KtSlotPool& framePool() {
  static KtSlotPool* pool = new KtSlotPool(sizeof(KaFrame));
  return *pool;
}

}  // namespace

void* KaFrame::operator new(size_t size) {
  // Only blocks of exactly KaFrame's size come from the pool, and delete chooses by the same size,
  // so each block returns to the allocator it came from. These overloads are built only without
  // AddressSanitizer.
  return size == sizeof(KaFrame) ? framePool().allocate() : ::operator new(size);
}

void KaFrame::operator delete(void* p, size_t size) {
  if (size == sizeof(KaFrame))
    framePool().deallocate(p);
  else
    ::operator delete(p);
}
#endif

void KaFrame::copyFrom(const KaFrame& other) {
  id_ = other.id_;
  // Everything is copied, including the timecode, the percentage, the tags and clientWord_.
  values_ = other.values_;
  master_ = other.master_;
  percentage_ = other.percentage_;
  copyUserTags(other.tags_, true);
  // copyUserTags keeps an empty list; a copy mirrors the source exactly.
  if (!other.tags_) deleteTags();
  clientWord_ = other.clientWord_;
}

void KaFrame::deleteTags() {
  delete tags_;
  tags_ = nullptr;
}

KaUserTagList* KaFrame::tagList() {
  // The list is created on first need, so a frame without tags holds only a null pointer.
  if (!tags_) tags_ = new KaUserTagList;
  return tags_;
}

void KaFrame::dropEmptyTagList() {
  // setUserTag calls this, so a frame whose last tag was removed holds no list.
  if (tags_ && tags_->isEmpty()) deleteTags();
}

bool KaFrame::operator==(const KaFrame& other) const {
  // Only the id and the values are compared; tags and timecodes are ignored.
  if (id_ != other.id_ || values_.count() != other.values_.count()) return false;
  for (int i = 0; i < values_.count(); ++i)
    if (!(values_[i].value == other.values_[i].value)) return false;
  return true;
}

// The id, the tags and the percentage do not affect emptiness.
bool KaFrame::isEmpty() const { return !master_.isSet() && values_.isEmpty(); }

void KaFrame::clear() {
  // The id, the tags and the percentage stay.
  values_.clear();
  master_.unset();
}

// ---- values ----

void KaFrame::resizeValues(int n) { values_.resize(n < 0 ? 0 : n); }

void KaFrame::fill(float v) {
  for (KaVar& x : values_) x.value = v;
}

void KaFrame::setValues(const KaVarArray& values) { values_ = values; }

void KaFrame::setValues(const KtArray<const KaSysVarValue*>& records) {
  values_.resize(records.count());
  // A null record gives 0.0.
  for (int i = 0; i < records.count(); ++i) values_[i] = records[i] ? records[i]->value : 0.0f;
}

bool KaFrame::selectValues(const KtArray<int>& ids) {
  // The ids are 1-based and all of them are checked first, so a bad id leaves the values
  // untouched.
  for (int id : ids)
    if (id < 1 || id > values_.count()) {
      KtPushError("Invalid system variable id %d.", id);
      return false;
    }
  KaVarArray selected(ids.count());
  // For example, ids {3, 1} on values [a, b, c] give [c, a]; an id may repeat.
  for (int i = 0; i < ids.count(); ++i) selected[i] = values_[ids[i] - 1];
  values_ = std::move(selected);
  return true;
}

// ---- timecodes ----

bool KaFrame::hasTimecode(const KtStr& name) const {
  uint32_t packed;
  float percentage;
  return timecode(name, packed, percentage);
}

bool KaFrame::timecode(const KtStr& name, uint32_t& packed, float& percentage) const {
  // The master timecode comes from the frame's own fields; any other name comes from its tag text.
  if (isMaster(name)) {
    if (!master_.isSet()) return false;
    packed = *master_.constValue();
    percentage = percentage_;
    return true;
  }
  if (!tags_) return false;
  KtStr text = KaUserTagList::value(*tags_, timecodeTagName(name));
  if (text.isNull()) return false;
  float fraction;
  bool drop;
  // A tag whose text does not parse counts as no timecode.
  if (!KtTimecodeParsePacked(text, packed, fraction, drop, false)) return false;
  // A negative fraction is stored as 0.
  percentage = fraction < 0.0f ? 0.0f : fraction;
  return true;
}

uint32_t KaFrame::packedTimecode(const KtStr& name) const {
  uint32_t packed = 0;
  float percentage;
  // If the name has no timecode, the result stays 0.
  timecode(name, packed, percentage);
  return packed;
}

float KaFrame::timecodePercentage(const KtStr& name) const {
  uint32_t packed;
  float percentage = 0.0f;
  return timecode(name, packed, percentage) ? percentage : 0.0f;
}

void KaFrame::setTimecode(const KtStr& name, uint32_t packed, float percentage) {
  if (isMaster(name)) {
    master_.set(packed);
    percentage_ = percentage;
    return;
  }
  KtStr text;
  // The packed value and the percentage become the tag's text; timecode() parses them back.
  KtTimecodeFormatPacked(text, packed, false, false, percentage);
  setUserTag(timecodeTagName(name), text);
}

void KaFrame::clearTimecode(const KtStr& name) {
  if (isMaster(name))
    master_.unset();
  else
    removeUserTag(timecodeTagName(name));
}

void KaFrame::timecodeNames(std::set<KtStr>& names) const {
  // "master" is always listed, even when no master timecode is set.
  names.insert(kMaster);
  if (!tags_) return;
  int prefix = int(strlen(kKaTimecodeTagPrefix));
  for (KtListReadCursor<KaUserTag> c(tags_); !c.atEnd(); c.next())
    if (isTimecodeTag(c.item().name)) names.insert(c.item().name.from(prefix));
}

void KaInterpolateFrameTimecodes(uint32_t& packed, float& percentage, const KaFrame& a, const KaFrame& b, float t) {
  // An unset master timecode counts as 0.
  uint32_t ta = a.masterTimecode().isSet() ? *a.masterTimecode().constValue() : 0;
  uint32_t tb = b.masterTimecode().isSet() ? *b.masterTimecode().constValue() : 0;
  // If the two timecodes differ, b is taken to lie one frame after a, so its percentage gains 1.
  float pb = b.percentage() + (ta == tb ? 0.0f : 1.0f);
  float p = (1.0f - t) * a.percentage() + t * pb;
  // Example: a at 0.5 and b at 0.25 with different timecodes. At t = 0.5, p = 0.875, which stays
  // on a's timecode. At t = 1, p = 1.25, which gives b's timecode with 0.25.
  if (p >= 1.0f) {
    packed = tb;
    percentage = p - 1.0f;
  } else {
    packed = ta;
    percentage = p;
  }
}

// ---- user tags ----

KtStr KaUserTagList::value(const KaUserTagList& list, const KtStr& name) {
  KaUserTag* tag = findTag(list, name);
  // A null string when the tag is absent.
  return tag ? tag->value : KtStr();
}

void KaUserTagList::set(KaUserTagList& list, const KtStr& name, const KtStr& value) {
  if (name.isNull()) return;  // every tag has a name
  KtDLListCursor c(&list);
  for (; !c.atEnd(); c.next())
    if (static_cast<KaUserTag*>(c.data())->name == name) break;
  if (!c.atEnd()) {
    // With an existing name, a null value removes the tag and any other value replaces the old
    // one.
    if (value.isNull())
      delete static_cast<KaUserTag*>(c.remove());
    else
      static_cast<KaUserTag*>(c.data())->value = value;
    return;
  }
  // A new name is appended only with a non-null value, so removing an absent tag changes nothing;
  // an empty but non-null value is stored.
  if (!value.isNull()) list.append(KaUserTag{name, value});
}

KtStr KaFrame::userTagValue(const KtStr& name) const { return tags_ ? KaUserTagList::value(*tags_, name) : KtStr(); }

void KaFrame::setUserTag(const KtStr& name, const KtStr& value) {
  // This avoids creating a list just to remove something from it.
  if (!tags_ && value.isNull()) return;
  KaUserTagList::set(*tagList(), name, value);
  dropEmptyTagList();
}

void KaFrame::copyUserTags(const KaUserTagList* list, bool withTimecodes) {
  // Deleting the own list first would destroy the source, so this case only filters it in place.
  if (list == tags_) {
    // Copying the own list: only the timecode filter can change it.
    if (list && !withTimecodes) {
      KtDLListCursor c(tags_);
      while (!c.atEnd()) {
        if (isTimecodeTag(static_cast<KaUserTag*>(c.data())->name))
          delete static_cast<KaUserTag*>(c.remove());
        c.next();
      }
    }
    return;
  }
  // Other sources replace every tag; a non-null empty source still leaves an empty list.
  deleteTags();
  if (!list) return;
  tags_ = new KaUserTagList;
  for (KtListReadCursor<KaUserTag> c(list); !c.atEnd(); c.next())
    if (withTimecodes || !isTimecodeTag(c.item().name)) tags_->append(c.item());
}

void KaFrame::mergeUserTags(const KaFrame& other, const std::set<KtStr>* excluded) {
  if (!other.tags_ || &other == this) return;
  for (KtListReadCursor<KaUserTag> c(other.tags_); !c.atEnd(); c.next()) {
    const KaUserTag& tag = c.item();
    // Excluded names are matched against the other frame's tag names.
    if (excluded && excluded->count(tag.name)) continue;
    KtStr target = tag.name;
    // A clashing name gets the first free suffix from 2: if "take" exists, "take2" is used, and
    // "take3" if that exists too.
    for (int n = 2; tags_ && findTag(*tags_, target); ++n) target = KtStr().sprintf("%s%d", tag.name.chars(), n);
    setUserTag(target, tag.value);
  }
}

int64_t KaFrame::tagBytes() const {
  int64_t bytes = 0;
  if (tags_)
    for (KtListReadCursor<KaUserTag> c(tags_); !c.atEnd(); c.next())
      bytes += int64_t(c.item().name.length()) + 1 + c.item().value.length() + 1;
  return bytes;
}

void KaAppendUserTag(std::string& text, const KaUserTag& tag) {
  // Gives :name "value" with a backslash before each backslash or quote, so the value say "hi"
  // becomes "say \"hi\"".
  text += ':';
  if (!tag.name.isNull()) text.append(tag.name.chars(), size_t(tag.name.length()));
  text += " \"";
  if (!tag.value.isNull())
    for (const char* c = tag.value.chars(); *c; ++c) {
      if (*c == '\\' || *c == '"') text += '\\';
      text += *c;
    }
  text += '"';
}

std::ostream& KaWriteUserTag(const KaUserTag& tag, std::ostream& out) {
  std::string text;
  KaAppendUserTag(text, tag);
  // A tag without a name is still written, but the stream is marked bad.
  if (tag.name.isNull()) out.setstate(std::ios::badbit);
  return out.write(text.data(), std::streamsize(text.size()));
}

bool KaIsSingleToken(const KtStr& text) {
  // A single token is non-empty and holds no blank, tab, newline or carriage return.
  if (text.isNull() || text.length() == 0) return false;
  return strpbrk(text.chars(), kTokenDelimiters) == nullptr;
}

// ---- text listing ----

namespace {

// " Results for frame " and the id.
void appendFrameNumber(std::string& text, int id, bool left) {
  char line[48];
  // The fixed text takes 19 bytes and the id at most 11 more, well inside 48.
  memcpy(line, " Results for frame ", 19);
  char number[16];
  std::to_chars_result r = std::to_chars(number, number + sizeof number, id);
  text.append(line, size_t(putPadded(line + 19, number, int(r.ptr - number), 4, left) - line));
}

// A blank and the timecode without rate and percentage.
void appendTimecode(std::string& text, uint32_t packed) {
  KtStr tc;
  KtTimecodeFormatPacked(tc, packed);
  text += ' ';
  text.append(tc.chars(), size_t(tc.length()));
}

// The line end of the head line, the tag line or the value header, and its line end.
void appendSecondLine(std::string& text, const KaUserTagList* tags) {
  text += '\n';
  // A frame with tags writes its tag line in place of the "Value # Description" header; the
  // readers parse a second line that starts with ':' as tags and skip any other second line.
  if (tags) {
    bool first = true;
    for (KtListReadCursor<KaUserTag> c(tags); !c.atEnd(); c.next()) {
      if (!first) text += "  ";
      KaAppendUserTag(text, c.item());
      first = false;
    }
  } else {
    text += "    Value      #   Description";
  }
  text += '\n';
}

bool putText(std::ostream& out, const std::string& text, const char* failure) {
  out.write(text.data(), std::streamsize(text.size()));
  if (!out.fail()) return true;
  KtPushError("%s", failure);
  return false;
}

}  // namespace

void KaFrame::appendText(std::string& text, bool leftAdjusted) const {
  // This builds the same text writeText produces on a plain-format stream, with the caller
  // choosing the alignment.
  appendFrameNumber(text, id_, leftAdjusted);
  if (master_.isSet()) appendTimecode(text, *master_.constValue());
  appendSecondLine(text, tags_);
  // The value lines go through a small buffer, a run of lines at a time.
  char lines[64 * kKaValueLineMax];
  for (int i = 0; i < values_.count();) {
    char* p = lines;
    // Each pass formats up to 64 lines, the buffer's capacity, before appending them.
    for (int end = std::min(values_.count(), i + 64); i < end; ++i)
      p = KaPutValueLine(p, values_[i].value, i + 1, leftAdjusted);
    text.append(lines, size_t(p - lines));
  }
}

bool KaFrame::writeText(std::ostream& out) const {
  std::string text;
  if (KaIsPlainFormat(out)) {
    appendFrameNumber(text, id_, (out.flags() & std::ios::adjustfield) == std::ios::left);
    if (!putText(out, text, "Unable to write frame number.")) return false;
  } else {
    // A stream with unusual formatting gets the frame number through its own formatting.
    out << " Results for frame " << std::setw(4) << id_;
    if (out.fail()) {
      KtPushError("Unable to write frame number.");
      return false;
    }
  }
  if (master_.isSet()) {
    text.clear();
    appendTimecode(text, *master_.constValue());
    if (!putText(out, text, "Unable to write timecode.")) return false;
  }
  text.clear();
  appendSecondLine(text, tags_);
  if (!putText(out, text, "Unable to write system variable header.")) return false;
  for (int i = 0; i < values_.count(); ++i)
    if (!values_[i].write(out, i + 1)) {
      KtPushError("Unable to write system variable.");
      return false;
    }
  return true;
}

bool KaFrame::readFrameHead(KaTextReader& in) {
  clear();
  // The 19 characters of " Results for frame " are skipped without being checked.
  in.ignore(19);
  int id = 0;
  if (!in.readInt(id)) {
    KtPushError("Error reading file.");
    clear();
    return false;
  }
  // Ids run from 1 to kKaMaxFrameId; on success the rest of the head line is still unread.
  if (id < 1 || id > kKaMaxFrameId) {
    KtPushError("Invalid frame id %d.", id);
    clear();
    return false;
  }
  id_ = id;
  return true;
}

bool KaFrame::readText(std::istream& in, int numValues) {
  KaTextReader reader(in, false);
  return readText(reader, numValues);
}

bool KaFrame::readText(KaTextReader& in, int numValues, KaVarSlab* slab) {
  if (!readFrameHead(in)) return false;

  const char *begin, *end;
  // This reads what is left of the head line after the id.
  if (!in.readLine(begin, end)) {
    KtPushError("Error reading file.");
    clear();
    return false;
  }
  // The rest of the head line: white space alone, or a timecode.
  const char* p = begin;
  while (p < end && isspace(static_cast<unsigned char>(*p))) ++p;
  if (p < end) {
    KtStr rest(begin, unsigned(end - begin));
    rest.trimLeft();
    rest.trimRight();
    uint32_t packed;
    if (!KtTimecodeParsePacked(rest, packed, false)) {
      KtPushError("Unable to convert \"%s\" to timecode.", KtQuoteForMessage(rest).chars());
      clear();
      return false;
    }
    master_.set(packed);
  }

  if (!in.readLine(begin, end)) {
    KtPushError("Unexpected end of file encountered.");
    clear();
    return false;
  }
  // Any second line that does not start with ':' is the value header and is ignored.
  if (end > begin && begin[0] == ':') {
    // A tag string cannot carry a NUL: a save would cut the line there.
    if (memchr(begin, '\0', size_t(end - begin))) {
      KtPushError("A tag line holds a NUL character.");
      KtPushError("Unable to read tag value pair.");
      clear();
      return false;
    }
    KtStr line(begin, unsigned(end - begin));
    // The emptiness test comes before the trimming: white space after the last
    // tag is an invalid tag.
    while (!line.isNull() && line.length() > 0) {
      line.trimLeft();
      bool failed = false;
      bool hasValue = false;
      KtStr name, value;
      if (line.length() == 0 || line[0] != ':') {
        KtPushError("Invalid tag.");
        failed = true;
      } else {
        line.erase(0, 1);
        if (!KtParseToken(line, kTokenDelimiters, name)) {
          KtPushError("Unable to read tag.");
          failed = true;
        } else {
          if (!line.isNull()) line.trimLeft();
          if (line.isNull() || line.length() == 0 || line[0] == ':') {
            // A tag without a value is skipped.
          } else if (line[0] == '"' ? KtParseDoubleQuoted(line, value) : KtParseToken(line, kTokenDelimiters, value)) {
            hasValue = true;
          } else {
            KtPushError("Unable to read value for tag \"%s\".", KtQuoteForMessage(name).chars());
            failed = true;
          }
        }
      }
      if (failed) {
        KtPushError("Unable to read tag value pair.");
        clear();
        return false;
      }
      // A repeated name overwrites the value set earlier.
      if (hasValue) setUserTag(name, value);
    }
  }
  return readValueLines(in, numValues, slab);
}

// Reads numValues value lines. Without a slab, or for a count too large for
// one, the values grow with the lines read, so that a count from a file sizes
// nothing before its lines are there.
bool KaFrame::readValueLines(KaTextReader& in, int numValues, KaVarSlab* slab) {
  if (slab && numValues <= kKaSlabValues)
    slab->give(values_, numValues);
  else
    values_.resize(numValues < 4096 ? numValues : 4096);
  for (int i = 0; i < numValues; ++i) {
    // The array grows by doubling until past half the count and then jumps to the full count: for
    // 10000 values it goes 4096, 8192, 10000.
    if (i == values_.count()) values_.resize(i > numValues / 2 ? numValues : 2 * i);
    if (!values_[i].read(in, i + 1, id_)) {
      if (i == 0)
        KtPushError("Unable to read first system variable.");
      else
        KtPushError("Unable to the read system variable after system variable id %d.", i);
      // After a failure the values read so far are dropped.
      clear();
      return false;
    }
  }
  return true;
}

bool KaFrame::readPrediction(std::istream& in) {
  KaTextReader reader(in, false);
  if (!readFrameHead(reader)) return false;
  // The rest of the head line and the header line.
  for (int line = 0; line < 2; ++line) {
    reader.skipLine();
    // The head line must be followed by more input, but the header line may be the last one.
    if (reader.fail() || (!reader.good() && line == 0)) {
      KtPushError("Unexpected end of file encountered.");
      clear();
      return false;
    }
  }
  // The value lines run to the first line that does not read; what that line
  // pushed is dropped, and only that. A number a float cannot hold is a value
  // line that fails.
  KtMessageStack saved = KtGlobalMessages();
  KaVarArray read;
  for (;;) {
    KaVar v;
    bool ok = v.read(reader, read.count() + 1, id_);
    // The end of input stops the loop quietly; "1e40 3" leaves the out-of-range text set and
    // becomes an error, and so does a wrong id on a readable line.
    if (reader.fail() && reader.outsideFloat().empty()) break;
    if (!ok) {
      if (read.count() == 0)
        KtPushError("Unable to read first system variable.");
      else
        KtPushError("Unable to the read system variable after system variable id %d.", read.count());
      clear();
      return false;
    }
    read.append(v);
  }
  KtGlobalMessages() = saved;
  // The value count is whatever number of lines read.
  values_ = std::move(read);
  return true;
}

// ---- binary record ----

bool KaReadBytes(std::istream& in, KtArray<unsigned char>& buffer, uint32_t n) {
  // Large counts come from files: the buffer grows with the bytes that arrive.
  const uint32_t kStep = 1u << 20;
  uint32_t got = 0;
  // At first the buffer takes at most 1 MiB, whatever the count says.
  buffer.resize(int(n < kStep ? n : kStep));
  while (got < n) {
    uint32_t want = n - got < kStep ? n - got : kStep;
    // It grows one chunk at a time, so a 3 MiB count reaches 2 MiB and then 3 MiB only as the
    // bytes arrive.
    if (uint64_t(got) + want > uint64_t(buffer.count())) buffer.resize(int(got + want));
    in.read(reinterpret_cast<char*>(buffer.data() + got), std::streamsize(want));
    got += uint32_t(in.gcount());
    // A short read ends the read with an error, and the buffer may then be longer than the bytes
    // received.
    if (in.gcount() != std::streamsize(want)) {
      KtPushError("Error reading %u bytes.", n);
      return false;
    }
  }
  return true;
}

bool KaFrame::writeBinary(std::ostream& out, int recordSize, bool fileHasTimecodes) const {
  KtArray<unsigned char> scratch;
  return writeBinary(out, recordSize, fileHasTimecodes, scratch);
}

bool KaFrame::writeBinary(std::ostream& out, int recordSize, bool fileHasTimecodes,
                          KtArray<unsigned char>& scratch) const {
  int64_t tagBlock = 1 + tagBytes();
  // Layout: a 4-byte id; with timecodes, a flag byte and 5 bytes when a timecode is set; 4 bytes
  // per value; a 2-byte block length; and the block, which is a count byte and the tags. For 3
  // values, a set timecode and no tags that is 4 + 6 + 12 + 2 + 1 = 25 bytes.
  int64_t need = 4 + (fileHasTimecodes ? (master_.isSet() ? 6 : 1) : 0) + 4 * int64_t(values_.count()) + 2 + tagBlock;
  // The block length must fit in 16 bits and the tag count in one byte.
  if (recordSize < 0 || need > recordSize || tagBlock > 65535 || userTagCount() > 255) {
    KtPushError("Frame %d does not fit a binary record of %d bytes.", id_, recordSize);
    return false;
  }
  scratch.resize(recordSize);
  unsigned char* p = scratch.data();
  // The bytes after the tags stay zero up to recordSize.
  memset(p, 0, size_t(recordSize));
  putU32(p, uint32_t(id_));
  p += 4;
  if (fileHasTimecodes) {
    *p++ = master_.isSet() ? 1 : 0;
    if (master_.isSet()) {
      KtTimecode tc;
      KtTimecodeUnpack(*master_.constValue(), tc);
      *p++ = static_cast<unsigned char>(tc.hour);
      *p++ = static_cast<unsigned char>(tc.minute);
      *p++ = static_cast<unsigned char>(tc.second);
      *p++ = static_cast<unsigned char>(tc.frame);
      *p++ = static_cast<unsigned char>(tc.fps);
    }
  }
  // The values are stored big-endian.
  copySwappedWords(p, reinterpret_cast<const unsigned char*>(values_.data()), values_.count());
  p += 4 * values_.count();
  *p++ = static_cast<unsigned char>(tagBlock >> 8);
  *p++ = static_cast<unsigned char>(tagBlock);
  *p++ = static_cast<unsigned char>(userTagCount());
  if (tags_)
    for (KtListReadCursor<KaUserTag> c(tags_); !c.atEnd(); c.next()) {
      const KtStr& name = c.item().name;
      const KtStr& value = c.item().value;
      // Each name and value is copied with its terminating NUL.
      memcpy(p, name.chars(), size_t(name.length()) + 1);
      p += name.length() + 1;
      memcpy(p, value.chars(), size_t(value.length()) + 1);
      p += value.length() + 1;
    }
  // The whole record is written, padding included, so every record in the file has the same size.
  out.write(reinterpret_cast<const char*>(scratch.data()), recordSize);
  return !out.fail();
}

bool KaFrame::readBinary(std::istream& in, int numValues, bool fileHasTimecodes, int recordSize) {
  KtArray<unsigned char> scratch;
  return readBinary(in, numValues, fileHasTimecodes, recordSize, scratch);
}

bool KaFrame::readBinary(std::istream& in, int numValues, bool fileHasTimecodes, int recordSize,
                         KtArray<unsigned char>& scratch) {
  clear();
  // A negative size becomes 0, which the record reader then reports as a missing frame id.
  if (recordSize < 0) recordSize = 0;
  if (!KaReadBytes(in, scratch, uint32_t(recordSize))) return false;
  return readBinaryRecord(scratch.data(), recordSize, numValues, fileHasTimecodes);
}

bool KaFrame::readBinaryRecord(const unsigned char* record, int recordSize, int numValues, bool fileHasTimecodes,
                               KaVarSlab* slab) {
  clear();
  const unsigned char* p = record;
  const unsigned char* end = p + recordSize;
  if (end - p < 4) {
    KtPushError("Unable to read frame id.");
    return false;
  }
  // The id is read as signed, so a word with the top bit set is negative and is rejected.
  int id = int32_t(getU32(p));
  p += 4;
  if (id < 1 || id > kKaMaxFrameId) {
    KtPushError("Invalid frame id %d.", id);
    clear();
    return false;
  }
  id_ = id;

  if (fileHasTimecodes) {
    if (p == end) {
      KtPushError("Unable to read existence of timecode.");
      return false;
    }
    if (*p++) {
      static const char* const parts[] = {"hour", "minute", "second", "frame", "frame_rate"};
      // The first of the five timecode bytes that is missing is named in the message.
      for (int i = 0; i < 5; ++i)
        if (p + i == end) {
          KtPushError("Unable to read timecode (%s).", parts[i]);
          return false;
        }
      if (!validTimecodeBytes(p)) {
        KtPushError("Invalid timecode %02d:%02d:%02d:%02d/%d.", p[0], p[1], p[2], p[3], p[4]);
        return false;
      }
      // The five checked bytes are packed into the master timecode.
      master_.set(KtTimecodePackFields(p[0], p[1], p[2], p[3], p[4]));
      p += 5;
    }
  }

  if (numValues < 0 || int64_t(numValues) * 4 > end - p) {
    // Callers check the record size against the value count; this is the backstop.
    KtPushError("Unable to read sys var value.");
    return false;
  }
  if (slab)
    slab->give(values_, numValues);
  else
    values_.resize(numValues);
  // The big-endian file words become host floats.
  copySwappedWords(values_.data(), p, numValues);
  p += 4 * int64_t(numValues);

  // With fewer than 2 bytes left after the values the record has no tags, and the read succeeds.
  if (end - p < 2) return true;
  int blockLength = (p[0] << 8) | p[1];
  p += 2;
  // A block length that runs past the record is ignored along with the tags, and the read still
  // succeeds.
  if (end - p < blockLength) return true;
  // A block must hold at least its count byte.
  if (blockLength == 0) {
    KtPushError("Unable to read the number of user tag values.");
    return false;
  }
  const unsigned char* blockEnd = p + blockLength;
  int count = *p++;
  for (int i = 0; i < count; ++i) {
    // The search for each NUL stops at the block's end, so a string that runs past the block fails
    // instead of reading beyond it.
    const unsigned char* zero = static_cast<const unsigned char*>(memchr(p, 0, size_t(blockEnd - p)));
    if (!zero) {
      KtPushError("Unable to read the user tag.");
      return false;
    }
    KtStr name(reinterpret_cast<const char*>(p), unsigned(zero - p));
    p = zero + 1;
    zero = static_cast<const unsigned char*>(memchr(p, 0, size_t(blockEnd - p)));
    if (!zero) {
      KtPushError("Unable to read the user value.");
      return false;
    }
    KtStr value(reinterpret_cast<const char*>(p), unsigned(zero - p));
    p = zero + 1;
    // Each tag goes through setUserTag, so a repeated name keeps its last value.
    setUserTag(name, value);
  }
  return true;
}

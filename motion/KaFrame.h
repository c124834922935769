#pragma once
// KaFrame is one sample of a motion: the values of the system variables (value i
// belongs to system variable i + 1), the frame id, an optional master timecode
// with its sub-frame percentage, and free-form user tags (name and value texts,
// unique names, kept in the order their names were first set). Further named
// timecodes live in the user tags "$$tc_<name>".
// The frame owns its values (which may share a block with other frames: see
// KaVarArray) and its tag list; the list exists only while the frame has tags. Readers and writers push their failures on the global message
// stack and return false; they never throw and never size anything by a count
// read from a file without checking it.

#include <cstdint>
#include <iosfwd>
#include <set>
#include <string>

#include "base/KtArray.h"
#include "base/KtList.h"
#include "math/KtOptional.h"
#include "base/KtStr.h"

class KaTextReader;

// The value of one system variable in a frame.
class KaVar {
public:
  KaVar() = default;
  KaVar(float v) : value(v) {}  // NOLINT: a value stands for its variable
  operator float() const { return value; }

  // One value line: four blanks, the value (8 significant digits, or the 9
  // that read back as the same float when 8 do not; width 9), a blank, the id
  // (width 3), a line end; padded on the side the stream's adjustment selects.
  bool write(std::ostream& out, int id) const;
  // One value line of the frame with id frameId. A wrong id pushes "Invalid id
  // for system variable <id>." and still stores the value. A number outside
  // the float range fails the stream as an unreadable one does and pushes
  // "Value <number> of system variable <expectedId> in frame <frameId> is
  // outside the float range.", the number as the file writes it (the stream
  // reading of other number formats, which keeps no text, quotes the number
  // it read, and counts one beyond the double range as unreadable). The reader
  // of the file's text names a value field that holds no number, an empty one
  // included ("Value "abc" of system variable <expectedId> in frame <frameId>
  // is not a number.", the text as KtQuoteForMessage quotes it), a number of
  // more than 127 characters, and the end of the input where a value should
  // be; any other stream failure pushes "Error reading file". These leave the
  // value alone. True only when none of these happened.
  bool read(std::istream& in, int expectedId, int frameId);
  bool read(KaTextReader& in, int expectedId, int frameId);

  float value = 0.0f;
};

struct KaVarBlock;
class KaVarSlab;

// KaVarArray holds the values of a frame, contiguous. Its storage is its own
// block, or a slice of a block that a KaVarSlab shares among many frames; a
// shared block goes with the last slice taken from it. A copy always gets
// storage of its own, and so does a slice that grows. Counts are never
// negative; a failed allocation ends the process with the array allocation
// message. Not for use from more than one thread.
class KaVarArray {
public:
  KaVarArray() = default;
  // n values 0.0.
  explicit KaVarArray(int n) { resize(n); }
  KaVarArray(const KaVarArray& other) { assign(other.data_, other.count_); }
  KaVarArray(KaVarArray&& other) noexcept;
  KaVarArray& operator=(const KaVarArray& other);
  KaVarArray& operator=(KaVarArray&& other) noexcept;
  ~KaVarArray() { release(); }

  int count() const { return count_; }
  int size() const { return count_; }
  bool isEmpty() const { return count_ == 0; }
  KaVar* data() { return data_; }
  const KaVar* data() const { return data_; }
  KaVar& operator[](int i) { return data_[i]; }
  const KaVar& operator[](int i) const { return data_[i]; }
  KaVar* begin() { return data_; }
  KaVar* end() { return data_ + count_; }
  const KaVar* begin() const { return data_; }
  const KaVar* end() const { return data_ + count_; }

  // Sets the count to n (0 when negative): kept values unchanged, new ones 0.0.
  void resize(int n);
  // Adds v at the end.
  void append(const KaVar& v) {
    int n = count_;
    resize(n + 1);
    data_[n] = v;
  }
  // No values, no storage.
  void clear() { release(); }
  // The values become copies of the n values at `values`.
  void assign(const KaVar* values, int n);
  // Whether the values live in a block shared with other frames.
  bool isShared() const { return block_ != nullptr; }

private:
  friend class KaVarSlab;
  void release();
  // Own storage for at least n values, the current ones kept.
  void reserveOwn(int n);

  KaVar* data_ = nullptr;
  int count_ = 0;
  int capacity_ = 0;
  KaVarBlock* block_ = nullptr;  // the shared block, or null for own storage
};

// KaVarSlab gives frames their values out of large shared blocks, so that a
// reader allocates once for thousands of frames; blocks grow from 64 KiB to
// 4 MiB, are mapped on their own and faulted in whole when made, and from
// 2 MiB up are offered huge pages (KtMapHugeArea). The
// slab holds a reference to its current block until it goes. Arrays too
// large for a block get storage of their own.
class KaVarSlab {
public:
  KaVarSlab() = default;
  ~KaVarSlab();
  KaVarSlab(const KaVarSlab&) = delete;
  KaVarSlab& operator=(const KaVarSlab&) = delete;

  // The array becomes n values 0.0 (0 when n is negative).
  void give(KaVarArray& values, int n);

private:
  KaVarBlock* block_ = nullptr;
  int used_ = 0;
  size_t nextBytes_ = 64 * 1024;
};

// A user tag; the tag list owns its records.
struct KaUserTag {
  KtStr name;
  KtStr value;
};

// A frame's user tags in the order their names were first set; names are unique.
struct KaUserTagList : KtList<KaUserTag> {
  // The value of the first tag of that name (exact comparison), or the null string.
  static KtStr value(const KaUserTagList& list, const KtStr& name);
  // Found: a non-null value replaces the tag's, a null value removes the tag.
  // Not found: a non-null value appends a new tag, a null value does nothing.
  // A null name changes nothing.
  static void set(KaUserTagList& list, const KtStr& name, const KtStr& value);
};

// One (system-variable id, value) record of an analysed frame.
struct KaSysVarValue {
  int id = 0;
  float value = 0.0f;
};

// A frame as the analysis ships it: a frame id and value records in variable
// order. The records are not owned.
struct KaAnalyzedFrame {
  int id = 0;
  KtArray<const KaSysVarValue*> records;
};

const int kKaMaxFrameId = 10000000;
// The most values per frame that readers take from a slab at once.
const int kKaSlabValues = 1 << 18;
// Name prefix of the user tags that hold named timecodes.
extern const char* const kKaTimecodeTagPrefix;

class KaFrame {
public:
  KaFrame() = default;
  KaFrame(int id, int numValues);
  KaFrame(int id, const KtArray<float>& values);
  KaFrame(int id, const KaVarArray& values);
  KaFrame(const KaFrame& other);
  KaFrame& operator=(const KaFrame& other);
  ~KaFrame();

#ifndef __SANITIZE_ADDRESS__
  // Frames made one by one with new come from a slot pool (KtSlotPool): a
  // read makes one per record. Under AddressSanitizer they come from the
  // global allocator, so that a freed frame used again is reported.
  static void* operator new(size_t size);
  static void operator delete(void* p, size_t size);
#endif

  // Equal ids and values (a NaN value makes frames unequal); timecodes and tags
  // are not compared.
  bool operator==(const KaFrame& other) const;
  bool operator!=(const KaFrame& other) const { return !(*this == other); }
  bool isValid() const { return true; }
  // No master timecode and no values.
  bool isEmpty() const;
  // Empties the values and unsets the master timecode; id, percentage and tags stay.
  void clear();

  int id() const { return id_; }
  void setId(int id) { id_ = id; }
  KaVarArray& values() { return values_; }
  const KaVarArray& values() const { return values_; }
  int numValues() const { return values_.count(); }
  const KtOptional<uint32_t>& masterTimecode() const { return master_; }
  float percentage() const { return percentage_; }
  void setPercentage(float p) { percentage_ = p; }
  // Null while the frame has no tags.
  const KaUserTagList* userTags() const { return tags_; }
  int userTagCount() const { return tags_ ? int(tags_->count()) : 0; }
  uintptr_t clientWord() const { return clientWord_; }
  void setClientWord(uintptr_t w) { clientWord_ = w; }

  // Values.
  // n values (none for n < 0): kept values unchanged, new values 0.0.
  void resizeValues(int n);
  void setNumValues(int n) { resizeValues(n); }
  void fill(float v);
  void setValues(const KaVarArray& values);
  // Value i becomes the value of record i; the ids are not looked at.
  void setValues(const KtArray<const KaSysVarValue*>& records);
  // Entry i becomes the old value of system variable ids[i]. False, with nothing
  // changed and "Invalid system variable id %d." pushed, when an id is not in
  // 1 .. numValues().
  bool selectValues(const KtArray<int>& ids);

  // Timecodes: "master" is the frame's own; any other name N is the tag "$$tc_N".
  bool hasTimecode(const KtStr& name) const;
  // False when there is no such timecode; a tag without a fraction gives 0.
  bool timecode(const KtStr& name, uint32_t& packed, float& percentage) const;
  // Requires: hasTimecode(name).
  uint32_t packedTimecode(const KtStr& name) const;
  float timecodePercentage(const KtStr& name) const;
  void setTimecode(const KtStr& name, uint32_t packed, float percentage);
  void clearTimecode(const KtStr& name);
  // Adds "master" and the name of every timecode tag.
  void timecodeNames(std::set<KtStr>& names) const;

  // User tags. A null value removes the tag; the list comes and goes with its tags.
  KtStr userTagValue(const KtStr& name) const;
  void setUserTag(const KtStr& name, const KtStr& value);
  void removeUserTag(const KtStr& name) { setUserTag(name, KtStr()); }
  // Replaces the tags by copies of the list's (without "$$tc_" tags unless
  // withTimecodes); a given list always leaves a list, even an empty one.
  void copyUserTags(const KaUserTagList* list, bool withTimecodes);
  // Adds the other frame's tags in order, skipping excluded names; a name taken
  // here gets the first free numbered form (x2, x3, ...).
  void mergeUserTags(const KaFrame& other, const std::set<KtStr>* excluded = nullptr);

  // The frame listing (head line, tag or header line, value lines).
  bool writeText(std::ostream& out) const;
  // Appends the listing as writeText writes it to a stream of plain number
  // format (KaIsPlainFormat), left-adjusted or right-adjusted.
  void appendText(std::string& text, bool leftAdjusted) const;
  // Reads a listing of numValues value lines; on failure the frame is cleared.
  bool readText(std::istream& in, int numValues);
  // The same from a reader, the values taken from the slab when one is given.
  bool readText(KaTextReader& in, int numValues, KaVarSlab* slab = nullptr);
  // One binary record of exactly recordSize bytes. False, writing nothing, when
  // the frame does not fit the record.
  bool writeBinary(std::ostream& out, int recordSize, bool fileHasTimecodes) const;
  bool writeBinary(std::ostream& out, int recordSize, bool fileHasTimecodes, KtArray<unsigned char>& scratch) const;
  bool readBinary(std::istream& in, int numValues, bool fileHasTimecodes, int recordSize);
  bool readBinary(std::istream& in, int numValues, bool fileHasTimecodes, int recordSize,
                  KtArray<unsigned char>& scratch);
  // The same from a record of recordSize bytes in memory, the values taken
  // from the slab when one is given.
  bool readBinaryRecord(const unsigned char* record, int recordSize, int numValues, bool fileHasTimecodes,
                        KaVarSlab* slab = nullptr);
  // The single frame of a prediction file: value lines up to the first line that
  // is not one. Messages of that last line are dropped.
  bool readPrediction(std::istream& in);

  // Bytes of the tags in a binary tag block: the sum of name + 1 + value + 1.
  int64_t tagBytes() const;

private:
  // Clears the frame and reads "Frame" and its id from the head line; false with a message.
  bool readFrameHead(KaTextReader& in);
  void copyFrom(const KaFrame& other);
  void deleteTags();
  KaUserTagList* tagList();
  void dropEmptyTagList();
  bool readValueLines(KaTextReader& in, int numValues, KaVarSlab* slab);

  KaVarArray values_;
  int id_ = 0;
  KtOptional<uint32_t> master_;
  float percentage_ = 0.0f;
  KaUserTagList* tags_ = nullptr;
  uintptr_t clientWord_ = 0;
};

// The master timecode between two frames at t in [0, 1], from their stored
// master values (set or not) and percentages.
void KaInterpolateFrameTimecodes(uint32_t& packed, float& percentage, const KaFrame& a, const KaFrame& b, float t);

// Reads exactly n bytes into the buffer (resized to n); "Error reading <n> bytes."
// when the stream ends first. Requires: n <= INT32_MAX.
bool KaReadBytes(std::istream& in, KtArray<unsigned char>& buffer, uint32_t n);

// KaUserTagList::value and KaUserTagList::set.
inline KtStr KaUserTagValue(const KaUserTagList& list, const KtStr& name) { return KaUserTagList::value(list, name); }
inline void KaSetUserTagValue(KaUserTagList& list, const KtStr& name, const KtStr& value) {
  KaUserTagList::set(list, name, value);
}
// ":name "value"" with backslashes doubled and double quotes escaped.
std::ostream& KaWriteUserTag(const KaUserTag& tag, std::ostream& out);
void KaAppendUserTag(std::string& text, const KaUserTag& tag);
// Whether the stream formats numbers plainly: blank fill, left or right
// adjustment, decimal, no sign, point or case flags. The listings format such
// numbers themselves.
bool KaIsPlainFormat(const std::ostream& out);
// The room one value line needs: at most 32 characters, and blanks beyond.
const int kKaValueLineMax = 40;
// Writes a value line (KaVar::write) for a plain-format stream at p, which
// has kKaValueLineMax characters of room; returns its end.
char* KaPutValueLine(char* p, float value, int id, bool left);
// Non-empty and free of blanks, tabs, line feeds and carriage returns.
bool KaIsSingleToken(const KtStr& text);

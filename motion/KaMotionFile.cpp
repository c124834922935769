// The motion files: text, binary and prediction forms.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <istream>
#include <limits>
#include <memory>
#include <ostream>
#include <string>

#include "base/KtCompStream.h"
#include "base/KtFileUtil.h"
#include "base/KtHugeArea.h"
#include "base/KtMessageStack.h"
#include "base/KtRBTree.h"
#include "base/KtStrUtil.h"
#include "base/KtTimecode.h"
#include "motion/KaMotion.h"
#include "motion/KaTextReader.h"

const char* const kKaMotionFileId = "Kem System Variable File";
const char* const kKaMotionBinaryFileId = "Kem System Variable File Binary";
const char* const kKaMotionPredictionFileId = "Kem System Variable Prediction File";

namespace {

const float kProgramVersion = 1.0f;
const std::streamsize kWholeFileLine = std::numeric_limits<std::streamsize>::max();
// Text is formatted in blocks of about this size.
const size_t kTextBlock = 64 * 1024;
// Below the size from which a standard file stream writes past its buffer, so
// that its own buffer decides when the data reaches the file, as with small
// writes: a file system that refuses data shows it at the same place.
const size_t kStreamPiece = 1000;
// The largest record the binary writer can produce beyond the values: id,
// timecode, tag block length, a full tag block and the spare byte.
const int64_t kMaxRecordOverhead = 4 + 6 + 2 + 65535 + 1;

uint32_t getFileU32(const unsigned char* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

void putFileU32(unsigned char* p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v >> 24);
  p[1] = static_cast<unsigned char>(v >> 16);
  p[2] = static_cast<unsigned char>(v >> 8);
  p[3] = static_cast<unsigned char>(v);
}

// Header line 1: at most 80 characters.
bool readHeaderLine(std::istream& in, char (&line)[81]) {
  if (!in.getline(line, sizeof line)) {
    KtPushError("Error reading file.");
    return false;
  }
  return true;
}

// "v" (or any character) and the version; false after a message.
bool readVersion(std::istream& in, float* version) {
  char c;
  in.get(c);
  double v = 0.0;
  if (!(in >> v)) {
    KtPushError("Unable to read datafile version number.");
    return false;
  }
  if (std::floor(v) != std::floor(double(kProgramVersion))) {
    KtPushError("Unsupported datafile version %.2f.  Application uses version %.2f.", v, double(kProgramVersion));
    return false;
  }
  if (version) *version = float(v);
  return true;
}

// Skips one whole line; false when not even a line end was left.
bool skipLine(std::istream& in) {
  in.ignore(kWholeFileLine, '\n');
  return !in.fail() && in.gcount() > 0;
}

bool validFrameCount(int n) { return n >= 0 && n <= kKaMaxFrameId; }

bool validTimecode(uint32_t packed) {
  KtTimecode tc;
  KtTimecodeUnpack(packed, tc);
  return tc.hour <= 23 && tc.minute <= 59 && tc.second <= 59 && tc.fps <= 30 &&
         tc.frame <= (tc.fps > 0 ? tc.fps - 1 : 29);
}

// Frame ids during a read are compared as integers carried in the element pointers.
int compareIds(const void* key, const void* element) {
  intptr_t a = reinterpret_cast<intptr_t>(key), b = reinterpret_cast<intptr_t>(element);
  return a < b ? -1 : a > b ? 1 : 0;
}

void* idKey(int id) { return reinterpret_cast<void*>(intptr_t(id)); }

// Writes the text through the stream in small pieces; false when the stream failed.
bool writeThroughBuffer(std::ostream& out, const std::string& text) {
  for (size_t at = 0; at < text.size() && !out.fail(); at += kStreamPiece)
    out.write(text.data() + at, std::streamsize(std::min(kStreamPiece, text.size() - at)));
  return !out.fail();
}

// KaRecordBlocks hands out the binary records of a motion body, read many at
// a time: exactly the body's bytes, never more. It takes what the stream has
// at hand and waits only while not one whole record has arrived, so that a
// decompressor's output is read while it makes more. Records larger than a
// block are read one by one, their buffer growing with the bytes that arrive.
class KaRecordBlocks {
public:
  KaRecordBlocks(std::istream& in, int numRecords, int recordSize)
      : in_(in), left_(numRecords), recordSize_(recordSize) {
    auto* compressed = dynamic_cast<KtCompIFStream*>(&in);
    if (compressed && compressed->compressed()) pipe_ = compressed;
  }
  ~KaRecordBlocks() {
#ifdef __SANITIZE_ADDRESS__
    std::free(block_);
#else
    KtUnmapHugeArea(block_, blockBytes_);
#endif
  }
  KaRecordBlocks(const KaRecordBlocks&) = delete;
  KaRecordBlocks& operator=(const KaRecordBlocks&) = delete;

  // The next record; null after "Error reading <size> bytes." when the data ends first.
  const unsigned char* next() {
    if (at_ == count_) {
      if (left_ == 0) return nullptr;
      if (recordSize_ > kRecordBlock) {
        at_ = 0;
        count_ = 0;
        if (!KaReadBytes(in_, large_, uint32_t(recordSize_))) return nullptr;
        count_ = 1;
        --left_;
      } else if (!fill()) {
        KtPushError("Error reading %u bytes.", uint32_t(recordSize_));
        return nullptr;
      }
    }
    const unsigned char* records = recordSize_ > kRecordBlock ? large_.data() : block_;
    return records + size_t(recordSize_) * size_t(at_++);
  }

private:
  static const int kRecordBlock = 2 << 20;

  // Refills the block with at least one whole record; false when the data ends first.
  bool fill() {
    if (!block_) {
      // As large as the records announced, up to a block: mapped and faulted
      // in at once (from the allocator under AddressSanitizer, which then
      // checks its bounds).
      blockBytes_ = size_t(std::max(1, std::min(left_, kRecordBlock / recordSize_))) * size_t(recordSize_);
#ifdef __SANITIZE_ADDRESS__
      block_ = static_cast<unsigned char*>(std::malloc(blockBytes_));
#else
      block_ = static_cast<unsigned char*>(KtMapHugeArea(blockBytes_, true));
#endif
      if (!block_) KtArrayAllocFailed(blockBytes_, blockBytes_);
    }
    // The bytes of a record begun by the last fill move to the front.
    size_t used = size_t(count_) * size_t(recordSize_);
    size_t begun = filled_ - used;
    if (begun > 0) std::memmove(block_, block_ + used, begun);
    filled_ = begun;
    at_ = count_ = 0;
    size_t want = size_t(std::min(left_, kRecordBlock / recordSize_)) * size_t(recordSize_);
    // Straight from the stream's buffer into the block: a file buffer reads
    // large requests into the destination itself, and a pipe is read in
    // large blocks while the decompressor goes on. Never past the records.
    while (filled_ < size_t(recordSize_)) {
      std::streamsize got = 0;
      try {
        char* at = reinterpret_cast<char*>(block_ + filled_);
        got = pipe_ ? pipe_->readBlock(at, std::streamsize(want - filled_))
                    : in_.rdbuf()->sgetn(at, std::streamsize(want - filled_));
      } catch (...) {
        // A file buffer reports a failed read by throwing; the stream would turn it into its bad state.
        in_.setstate(std::ios::badbit);
        return false;
      }
      if (got <= 0) {
        in_.setstate(std::ios::eofbit);
        return false;
      }
      filled_ += size_t(got);
    }
    count_ = int(filled_ / size_t(recordSize_));
    left_ -= count_;
    return true;
  }

  std::istream& in_;
  KtCompIFStream* pipe_ = nullptr;  // a decompressor's stream, read a block at a time
  int left_;  // records not yet in the block
  int recordSize_;
  int at_ = 0;
  int count_ = 0;                   // whole records in the block
  size_t filled_ = 0;               // bytes in the block
  unsigned char* block_ = nullptr;  // records up to kRecordBlock bytes, many at a time
  size_t blockBytes_ = 0;
  KtArray<unsigned char> large_;    // a larger record
};

// Opens a motion file for reading; on failure "Unable to open file '%s'." unless
// the stream reported a failure of its own.
bool openForReading(KtCompIFStream& in, const char* fileName, bool always) {
  KtMessageMark mark;
  in.open(fileName);
  if (in.good()) return true;
  if (always || !mark.newError())
    KtPushError("Unable to open file '%s'.", KtEscapeForMessage(fileName).chars());
  return false;
}

}  // namespace

// ---- headers ----

bool readMotionFileHeader(std::istream& in, float* version, int* format) {
  if (format) *format = 0;
  char line[81];
  if (!readHeaderLine(in, line)) return false;
  int kind;
  if (strcmp(line, kKaMotionBinaryFileId) == 0) {
    kind = kKaMotionFormatBinary;
  } else if (strcmp(line, kKaMotionFileId) == 0) {
    kind = kKaMotionFormatText;
  } else {
    KtPushError("Invalid datafile header id.");
    return false;
  }
  float v = 0.0f;
  if (!readVersion(in, &v)) return false;
  if (kind == kKaMotionFormatBinary) {
    char end;
    in.get(end);
  }
  if (version) *version = v;
  if (format) *format = kind;
  return true;
}

bool writeMotionFileHeader(std::ostream& out, int format) {
  out << (format == kKaMotionFormatText ? kKaMotionFileId : kKaMotionBinaryFileId) << '\n';
  if (out.fail()) {
    KtPushError("Unable to write data file id.");
    return false;
  }
  // The listings rely on the fixed, left-adjusted mode this leaves behind.
  std::streamsize precision = out.precision();
  out << 'v' << std::fixed << std::left << std::setprecision(2) << double(kProgramVersion) << '\n';
  out.precision(precision);
  if (out.fail()) {
    KtPushError("Unable to write data file version.");
    return false;
  }
  return true;
}

bool readPredictionFileHeader(std::istream& in, float* version) {
  char line[81];
  if (!readHeaderLine(in, line)) return false;
  if (strncmp(line, kKaMotionPredictionFileId, strlen(kKaMotionPredictionFileId)) != 0) {
    KtPushError("Invalid datafile header id.");
    return false;
  }
  return readVersion(in, version);
}

// ---- blocks and counts ----

bool KaReadSizedBlock(std::istream& in, KtArray<unsigned char>& buffer) {
  unsigned char length[4];
  if (!in.read(reinterpret_cast<char*>(length), 4)) return false;
  uint32_t n = getFileU32(length);
  if (n > uint32_t(INT32_MAX)) {
    KtPushError("Error reading %u bytes.", n);
    return false;
  }
  return KaReadBytes(in, buffer, n);
}

bool KaMotion::readCounts(std::istream& in, int& numFrames, int& numSysVars, int format) {
  return format == kKaMotionFormatText ? readTextCounts(in, numFrames, numSysVars)
                                       : readBinaryCounts(in, numFrames, numSysVars);
}

bool KaMotion::readTextCounts(std::istream& in, int& numFrames, int& numSysVars) {
  if (!(in >> numFrames)) {
    KtPushError("Unable to read number of frames.");
    return false;
  }
  if (!(in >> numSysVars)) {
    KtPushError("Unable to read number of variables.");
    return false;
  }
  in.ignore(kWholeFileLine, '\n');
  return true;
}

bool KaMotion::readBinaryCounts(std::istream& in, int& numFrames, int& numSysVars) {
  KtArray<unsigned char> block;
  if (!KaReadSizedBlock(in, block)) {
    KtPushError("Unexpected end of file.");
    return false;
  }
  if (block.count() < 4) {
    KtPushError("Unable to read number of frames.");
    return false;
  }
  numFrames = int32_t(getFileU32(block.data()));
  if (block.count() < 8) {
    KtPushError("Unable to read number of system variables.");
    return false;
  }
  numSysVars = int32_t(getFileU32(block.data() + 4));
  return true;
}

bool KaMotion::readBinaryStats(std::istream& in, bool& hasTimecodes, uint32_t& recordSize) {
  KtArray<unsigned char> block;
  if (!KaReadSizedBlock(in, block)) {
    KtPushError("Unexpected end of file.");
    return false;
  }
  if (block.count() < 1) {
    KtPushError("Unable to read existence of timecode.");
    return false;
  }
  hasTimecodes = block[0] != 0;
  if (block.count() < 5) {
    KtPushError("Unable to read frame size.");
    return false;
  }
  recordSize = getFileU32(block.data() + 1);
  return true;
}

// ---- reading ----

bool KaMotion::readInto(std::istream& in, KaMotion& into, bool ownsStream) {
  float version;
  int format;
  if (!readMotionFileHeader(in, &version, &format)) {
    KtPushError("Unable to validate datafile header.");
    KtPushError("Not a valid Kem System Variable File.");
    return false;
  }
  into.format_ = format;
  return into.readBody(in, format, ownsStream);
}

bool KaMotion::read(std::istream& in) {
  KaMotion m;
  if (!readInto(in, m, false)) return false;
  takeFrom(m);
  return true;
}

bool KaMotion::load(const char* fileName) {
  KtCompIFStream in;
  if (!openForReading(in, fileName, false)) return false;
  KaMotion m;
  bool ok = readInto(in, m, true);
  // A decompressor that failed may have cut the data short: that is a failed read too.
  bool closed = in.closeChecked();
  if (!ok || !closed) {
    KtPushError("Unable to read file '%s'.", KtEscapeForMessage(fileName).chars());
    return false;
  }
  takeFrom(m);
  return true;
}

bool KaMotion::readBody(std::istream& in, int format) { return readBody(in, format, false); }

bool KaMotion::readBody(std::istream& in, int format, bool ownsStream) {
  if (format == kKaMotionFormatText) return readTextBody(in, ownsStream);
  if (format == kKaMotionFormatBinary) return readBinaryBody(in);
  KtPushError("Unknown motion file format %d.", format);
  return false;
}

bool KaMotion::readTextBody(std::istream& in) { return readTextBody(in, false); }

bool KaMotion::readTextBody(std::istream& in, bool ownsStream) {
  clear();
  int numFrames = 0, numSysVars = 0;
  if (!readTextCounts(in, numFrames, numSysVars)) {
    clear();
    return false;
  }
  if (!validFrameCount(numFrames)) {
    KtPushError("Invalid frame count");
    return false;
  }
  if (numSysVars < 0) {
    KtPushError("Invalid number of system variables %d.", numSysVars);
    return false;
  }
  numSysVars_ = numSysVars;
  KaTextReader reader(in, ownsStream);
  return readFrames(numFrames, [&](KaFrame& f, KaVarSlab& slab) { return f.readText(reader, numSysVars, &slab); });
}

bool KaMotion::readBinaryBody(std::istream& in) {
  clear();
  int numFrames = 0, numSysVars = 0;
  bool hasTimecodes = false;
  uint32_t recordSize = 0;
  bool ok = readBinaryCounts(in, numFrames, numSysVars);
  if (ok) ok = readBinaryStats(in, hasTimecodes, recordSize);
  if (!ok) {
    KtPushError("Unable to read stats.");
    return false;
  }
  if (!validFrameCount(numFrames)) {
    KtPushError("Invalid frame count");
    return false;
  }
  if (numSysVars < 0) {
    KtPushError("Invalid number of system variables %d.", numSysVars);
    return false;
  }
  int64_t values = 4 * int64_t(numSysVars);
  if (recordSize < values + 4 + (hasTimecodes ? 1 : 0) || recordSize > values + kMaxRecordOverhead ||
      recordSize > uint32_t(INT32_MAX)) {
    KtPushError("Invalid frame size %u for %d system variables.", recordSize, numSysVars);
    return false;
  }
  numSysVars_ = numSysVars;
  KaRecordBlocks records(in, numFrames, int(recordSize));
  return readFrames(numFrames, [&](KaFrame& f, KaVarSlab& slab) {
    const unsigned char* record = records.next();
    return record && f.readBinaryRecord(record, int(recordSize), numSysVars, hasTimecodes, &slab);
  });
}

// Reads the frames in file order, refusing duplicate ids, then puts them in id
// order. Frames are added as they arrive; the count sizes nothing. Their
// values share the blocks of one slab.
template <class ReadFrame>
bool KaMotion::readFrames(int numFrames, ReadFrame readFrame) {
  KaVarSlab slab;
  // Ids in increasing order need no look-up; the first one out of order starts
  // the id set.
  std::unique_ptr<KtRBTree> seen;
  bool ordered = true;
  for (int i = 0; i < numFrames; ++i) {
    KaFrame* f = new KaFrame;
    if (!readFrame(*f, slab)) {
      delete f;
      if (i == 0)
        KtPushError("Unable to read first frame.");
      else
        KtPushError("Unable to read frame.  Last successfully read frame was %d.", frames_.last()->id());
      clear();
      return false;
    }
    int id = f->id();
    bool duplicate = false;
    if (ordered && !frames_.isEmpty() && id <= frames_.last()->id()) {
      ordered = false;
      seen.reset(new KtRBTree(compareIds));
      for (KaFrame* g : frames_) seen->insertUnique(idKey(g->id()));
    }
    if (!ordered) {
      uint32_t before = seen->count();
      seen->insertUnique(idKey(id));
      duplicate = seen->count() == before;
    }
    if (duplicate) {
      KtPushError("Duplicate frame #%d in file.", id);
      delete f;
      clear();
      return false;
    }
    frames_.append(f);
    if ((i + 1) % 20 == 0 && KtCheckCanceled()) {
      clear();
      return false;
    }
  }
  if (!ordered)
    std::sort(frames_.begin(), frames_.end(), [](const KaFrame* a, const KaFrame* b) { return a->id() < b->id(); });
  computeAllTimecodePercentages();
  return true;
}

// ---- writing ----

int64_t KaMotion::binaryRecordSize() const {
  int64_t tags = 0;
  for (KaFrame* f : frames_) tags = std::max(tags, f->tagBytes());
  int64_t size = 4 * int64_t(numSysVars_) + (hasTimecode("master") ? 11 : 5) + (tags > 0 ? tags + 3 : 2);
  return size > INT32_MAX ? -1 : size;
}

bool KaMotion::checkWritable(int format) const {
  if (format != kKaMotionFormatText && format != kKaMotionFormatBinary) {
    KtPushError("Unknown motion file format %d.", format);
    return false;
  }
  bool text = format == kKaMotionFormatText;
  bool ordered = true;
  for (int i = 0; i < frames_.count(); ++i) {
    const KaFrame* f = frames_[i];
    int id = f->id();
    if (id < 1 || id > kKaMaxFrameId) {
      KtPushError("Frame id %d is outside 1 to %d.", id, kKaMaxFrameId);
      return false;
    }
    if (i > 0 && id <= frames_[i - 1]->id()) ordered = false;
    if (f->numValues() != numSysVars_) {
      KtPushError("Frame %d has %d values, but the motion has %d system variables.", id, f->numValues(),
                  numSysVars_);
      return false;
    }
    if (f->masterTimecode().isSet() && !validTimecode(*f->masterTimecode().constValue())) {
      KtPushError("Frame %d has an invalid timecode.", id);
      return false;
    }
    if (text) {
      for (int k = 0; k < f->numValues(); ++k)
        if (!std::isfinite(f->values()[k].value)) {
          KtPushError("Frame %d has a value that is not a finite number (system variable %d).", id, k + 1);
          return false;
        }
      if (const KaUserTagList* tags = f->userTags())
        for (KtListReadCursor<KaUserTag> c(tags); !c.atEnd(); c.next()) {
          const KaUserTag& tag = c.item();
          if (!KaIsSingleToken(tag.name)) {
            KtPushError("Frame %d has the user tag name \"%s\", which is not a single word.", id,
                        tag.name.isNull() ? "" : KtQuoteForMessage(tag.name).chars());
            return false;
          }
          if (!tag.value.isNull() && tag.value.find('\n')) {
            KtPushError("The value of the user tag \"%s\" of frame %d holds a line end.",
                        KtQuoteForMessage(tag.name).chars(), id);
            return false;
          }
        }
    } else {
      if (f->userTagCount() > 255) {
        KtPushError("Frame %d has %d user tags; a binary motion file holds at most 255.", id, f->userTagCount());
        return false;
      }
      int64_t block = 1 + f->tagBytes();
      if (block > 65535) {
        KtPushError("The user tags of frame %d take %lld bytes; a binary motion file holds at most 65535.", id,
                    static_cast<long long>(block));
        return false;
      }
    }
  }
  if (!ordered) {
    KtArray<int> ids;
    for (const KaFrame* f : frames_) ids.append(f->id());
    std::sort(ids.begin(), ids.end());
    for (int i = 1; i < ids.count(); ++i)
      if (ids[i] == ids[i - 1]) {
        KtPushError("Frame %d appears more than once.", ids[i]);
        return false;
      }
  }
  if (!text && binaryRecordSize() < 0) {
    KtPushError("The frames of the motion are too large for a binary motion file.");
    return false;
  }
  return true;
}

bool KaMotion::write(std::ostream& out) const {
  if (!checkWritable(format_)) return false;
  if (!writeMotionFileHeader(out, format_)) return false;
  return writeBody(out, format_);
}

bool KaMotion::save(const char* fileName) const {
  if (!checkWritable(format_)) {
    KtPushError("Unable to save file \"%s\".", KtEscapeForMessage(fileName).chars());
    return false;
  }
  if (!KtCheckWritable(fileName)) return false;
  KtCompOFStream out(fileName);
  if (!out.good()) {
    KtPushError("Unable to save file \"%s\".", KtEscapeForMessage(fileName).chars());
    return false;
  }
  // A frame found unwritable mid-way keeps the old file.
  if (!writeMotionFileHeader(out, format_) || !writeBody(out, format_)) out.setstate(std::ios::failbit);
  if (!out.closeChecked()) {
    KtPushError("Unable to save file \"%s\".", KtEscapeForMessage(fileName).chars());
    return false;
  }
  return true;
}

bool KaMotion::writeBody(std::ostream& out, int format) const {
  if (format == kKaMotionFormatText) return writeText(out);
  if (format == kKaMotionFormatBinary) return writeBinary(out);
  return true;
}

bool KaMotion::writeText(std::ostream& out) const {
  out << frames_.count() << '\n';
  if (out.fail()) {
    KtPushError("Unable to write number of frames.");
    return false;
  }
  out << numSysVars_ << '\n';
  if (out.fail()) {
    KtPushError("Unable to write number of system variables.");
    return false;
  }
  if (!KaIsPlainFormat(out)) {
    for (KaFrame* f : frames_)
      if (!f->writeText(out) || out.fail()) {
        KtPushError("Unable to write frame.");
        return false;
      }
    return true;
  }
  // The listings are formatted here, a block of frames at a time.
  bool left = (out.flags() & std::ios::adjustfield) == std::ios::left;
  std::string text;
  text.reserve(kTextBlock + 4096);
  for (int i = 0; i < frames_.count(); ++i) {
    frames_[i]->appendText(text, left);
    if (text.size() < kTextBlock && i + 1 < frames_.count()) continue;
    if (!writeThroughBuffer(out, text)) {
      KtPushError("Unable to write frame.");
      return false;
    }
    text.clear();
  }
  return true;
}

bool KaMotion::writeBinary(std::ostream& out) const {
  bool hasTimecodes = hasTimecode("master");
  int64_t recordSize = binaryRecordSize();
  if (recordSize < 0) {
    KtPushError("The frames of the motion are too large for a binary motion file.");
    return false;
  }
  unsigned char block[8];
  putFileU32(block, 8);
  out.write(reinterpret_cast<const char*>(block), 4);
  putFileU32(block, uint32_t(frames_.count()));
  putFileU32(block + 4, uint32_t(numSysVars_));
  out.write(reinterpret_cast<const char*>(block), 8);
  if (out.fail()) {
    KtPushError("Unable to write number of frames.");
    return false;
  }
  putFileU32(block, 5);
  out.write(reinterpret_cast<const char*>(block), 4);
  block[0] = hasTimecodes ? 1 : 0;
  putFileU32(block + 1, uint32_t(recordSize));
  out.write(reinterpret_cast<const char*>(block), 5);
  if (out.fail()) {
    KtPushError("Unable to write frame size.");
    return false;
  }
  KtArray<unsigned char> scratch;
  for (KaFrame* f : frames_)
    if (!f->writeBinary(out, int(recordSize), hasTimecodes, scratch) || out.fail()) {
      KtPushError("Unable to write frame %d.", f->id());
      return false;
    }
  return true;
}

std::ostream& KaWriteMotionListing(std::ostream& out, const KaMotion& motion) {
  for (KaFrame* f : motion.frames()) {
    f->writeText(out);
    out << '\n';
  }
  return out;
}

// ---- prediction files ----

bool KaMotion::readPrediction(std::istream& in) {
  if (!readPredictionFileHeader(in, nullptr)) {
    KtPushError("Unable to validate datafile header.");
    KtPushError("Not a valid Kem System Variable Prediction File.");
    return false;
  }
  KaFrame* f = new KaFrame;
  if (!f->readPrediction(in)) {
    KtPushError("Unable to read frame.");
    delete f;
    return false;
  }
  clear();
  numSysVars_ = f->numValues();
  frames_.append(f);
  return true;
}

bool KaMotion::loadPrediction(const char* fileName) {
  KtCompIFStream in;
  if (!openForReading(in, fileName, true)) return false;
  KaMotion m;
  m.format_ = format_;
  bool ok = m.readPrediction(in);
  bool closed = in.closeChecked();
  if (!ok || !closed) return false;
  takeFrom(m);
  return true;
}

bool KaIsPredictionFile(const char* fileName) {
  KtCompIFStream in;
  if (!openForReading(in, fileName, true)) return false;
  return readPredictionFileHeader(in, nullptr);
}

// ---- file queries ----

bool KaReadMotionFileHeader(const char* fileName, float* version, int* format) {
  KtCompIFStream in;
  if (!openForReading(in, fileName, true)) return false;
  return readMotionFileHeader(in, version, format);
}

bool KaReadMotionFileCounts(const char* fileName, int& numFrames, int& numSysVars) {
  KtCompIFStream in;
  if (!openForReading(in, fileName, true)) return false;
  int format;
  if (!readMotionFileHeader(in, nullptr, &format)) {
    KtPushError("Unable to validate datafile header.");
    KtPushError("Not a valid Kem System Variable File.");
    KtPushError("Unable to read file '%s'.", KtEscapeForMessage(fileName).chars());
    return false;
  }
  return KaMotion::readCounts(in, numFrames, numSysVars, format);
}

int KaSkipTextFrame(std::istream& in, int numSysVars) {
  in.ignore(19);
  int id = 0;
  if (!(in >> id)) {
    KtPushError("Unable to read frame number.");
    return 0;
  }
  if (id < 1 || id > kKaMaxFrameId) {
    KtPushError("Invalid frame id %d.", id);
    return 0;
  }
  // The rest of the head line, the tag or header line, the value lines.
  for (int64_t line = 0; line < int64_t(numSysVars) + 2; ++line)
    if (!skipLine(in)) {
      KtPushError("File read error.");
      return 0;
    }
  return id;
}

int KaReadBinaryFrameId(std::istream& in, int recordSize) {
  KtArray<unsigned char> record;
  if (recordSize < 0 || !KaReadBytes(in, record, uint32_t(recordSize))) return 0;
  if (record.count() < 4) {
    KtPushError("Unable to read frame id.");
    return 0;
  }
  int id = int32_t(getFileU32(record.data()));
  if (id < 1 || id > kKaMaxFrameId) {
    KtPushError("Invalid frame id %d.", id);
    return 0;
  }
  return id;
}

namespace {

// Opens the file and reads up to the first frame: header, counts and, for a
// binary file, the stats. Calls `frame(id)` for each frame id in file order
// until it answers false. False after a message on any failure.
template <class Visit>
bool walkFrameIds(const char* fileName, bool checkCount, Visit frame) {
  KtCompIFStream in;
  if (!openForReading(in, fileName, true)) return false;
  int format;
  if (!readMotionFileHeader(in, nullptr, &format)) {
    KtPushError("Unable to validate datafile header.");
    KtPushError("Invalid Kem System Variable File.");
    return false;
  }
  int numFrames = 0, numSysVars = 0;
  if (!KaMotion::readCounts(in, numFrames, numSysVars, format)) return false;
  if (checkCount && !validFrameCount(numFrames)) {
    KtPushError("Invalid number of frames (%d) in the motion.", numFrames);
    return false;
  }
  bool binary = format == kKaMotionFormatBinary;
  bool hasTimecodes = false;
  uint32_t recordSize = 0;
  if (binary) {
    if (!KaMotion::readBinaryStats(in, hasTimecodes, recordSize)) return false;
    if (recordSize > uint32_t(INT32_MAX)) {
      KtPushError("Invalid frame size %u for %d system variables.", recordSize, numSysVars);
      return false;
    }
  }
  for (int i = 0; i < numFrames; ++i) {
    int id = binary ? KaReadBinaryFrameId(in, int(recordSize)) : KaSkipTextFrame(in, numSysVars);
    if (id == 0) return false;
    if (!frame(id)) break;
  }
  return true;
}

}  // namespace

bool KaReadMotionFileFrameIds(const char* fileName, KtArray<int>& ids) {
  ids.clear();
  return walkFrameIds(fileName, true, [&ids](int id) {
    ids.append(id);
    return true;
  });
}

bool KaMotionFileHasFrame(const char* fileName, int frameId) {
  // Files may hold their frames out of id order, so the whole file is searched.
  bool found = false;
  walkFrameIds(fileName, false, [&found, frameId](int id) {
    found = id == frameId;
    return !found;
  });
  return found;
}

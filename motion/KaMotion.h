#pragma once
// KaMotion is a sequence of frames in strictly increasing id order, each with the
// motion's number of system variables, plus the format word (1 text, 2 binary)
// that decides how the motion is saved. The motion owns its frames; callers read
// them by index. Look-ups bisect, so they rely on the id order; the editing
// operations that can break it (appending, shifting and renumbering ids, merging)
// leave keeping it to the caller, as said at each.
// The file functions read and write the text, binary and prediction forms. A read
// that fails leaves the motion exactly as it was; a save checks every frame before
// the output is opened and writes nothing unreadable. Failures are pushed on the
// global message stack; nothing throws.

#include <cstdint>
#include <iosfwd>
#include <set>

#include "base/KtArray.h"
#include "base/KtStr.h"
#include "motion/KaFrame.h"

const int kKaMotionFormatText = 1;
const int kKaMotionFormatBinary = 2;

class KaMotion {
public:
  KaMotion() = default;
  // numFrames frames with ids 1 .. numFrames, each of numSysVars values 0.0.
  KaMotion(int numSysVars, int numFrames);
  // One frame of the records' values with id 0.
  explicit KaMotion(const KaAnalyzedFrame& frame);
  KaMotion(const KaMotion& other);
  // Clears, then copies the number of system variables, the format and every frame.
  KaMotion& operator=(const KaMotion& other);
  ~KaMotion();

  int format() const { return format_; }
  void setFormat(int format) { format_ = format; }
  int numSysVars() const { return numSysVars_; }
  int frameCount() const { return frames_.count(); }
  KaFrame* frame(int index) const { return frames_[index]; }
  const KtDArray<KaFrame*>& frames() const { return frames_; }
  bool isValid() const { return true; }
  // Checks every frame (KaFrame::isValid, which accepts every frame); true when all pass.
  bool checkFrames() const;
  // Deletes every frame and sets the number of system variables to 0; the format stays.
  void clear();

  // ---- queries; -1 stands for no frame ----
  // Index of the first frame whose id is at least id; frameCount() when none.
  int lowerBound(int id) const;
  KaFrame* findFrame(int id) const;
  // The id n frames after id (n = 0: id itself). Requires: n >= 0.
  int stepFrameId(int id, int n) const;
  // The id n frames before id (n = 0: id itself). Requires: n >= 0.
  int stepFrameIdBack(int id, int n) const;
  // id when it has a frame, else the nearer neighbour; at equal distance the next
  // one for direction 0, the previous one for 1. Any other direction aborts.
  int nearestFrameId(int id, int direction) const;
  // Frames with ids in [from, to].
  int countFrames(int from, int to) const;
  // The last id of the run of consecutive ids that starts at id; -1 when id has no frame.
  int lastIdOfRun(int id) const;
  int nextMissingFrameId(int id) const;
  // Appends the ids strictly between the frames from and to that have no frame.
  void missingFrameIds(KtArray<int>& out, int from, int to) const;
  bool operator==(const KaMotion& other) const;
  bool operator!=(const KaMotion& other) const { return !(*this == other); }
  int64_t sizeEstimate() const { return sizeEstimate(frameCount(), numSysVars_); }
  static int64_t frameSizeEstimate(int numSysVars) { return 4 * int64_t(numSysVars) + 28; }
  static int64_t sizeEstimate(int numFrames, int numSysVars) { return numFrames * frameSizeEstimate(numSysVars); }
  // "master": whether any frame has its own timecode; else whether the name is a
  // timecode name of some frame.
  bool hasTimecode(const KtStr& name) const;
  void timecodeNames(std::set<KtStr>& names) const;

  // ---- adding and changing frames (always copies) ----
  // Appends at the end; the first frame sets the number of system variables.
  // Requires: the id is above the last one.
  KaFrame* appendFrame(const KaFrame& frame);
  // Inserts in id order. Requires: no frame has the id yet.
  KaFrame* insertFrame(const KaFrame& frame);
  // Assigns the frame (values, id, timecode, tags) to the motion's frame of
  // the same id and returns that frame; null, nothing changed, when there is none.
  KaFrame* replaceFrame(const KaFrame& frame);
  void setNumSysVars(int n);
  // Keeps the listed system variables (1-based ids) in the listed order. False,
  // with nothing changed, when an id is out of range.
  bool selectSysVars(const KtArray<int>& ids);
  // Adds or replaces the analysed frame; false with a message when its record
  // count differs from the number of system variables of a motion with frames.
  bool setAnalyzedFrame(const KaAnalyzedFrame& frame);
  void removeUserTag(const KtStr& name);
  // Spreads the frames that share one value of the timecode over that timecode frame.
  void computeTimecodePercentages(const KtStr& name);
  void computeAllTimecodePercentages();

  // ---- editing by id ranges; the caller keeps the ids increasing and unique ----
  // Adds delta to the ids of the frames from the frame from through the frame to.
  void shiftFrameIds(int from, int to, int delta);
  // exact: the frames from .. to (both ids of frames) take ids in order. Otherwise
  // each frame in range takes ids[its old id - from].
  void renumberFrames(int from, int to, const KtArray<int>& ids, bool exact);
  // Reverses the frames in range; each takes the id from + to - its id.
  void reverseFrames(int from, int to);
  // Copies the frames in range into the empty destination.
  void extractFrames(KaMotion& destination, int from, int to) const;
  // Assigns or inserts copies of the frames from .. to (ids of frames) in the destination.
  void copyFramesTo(int from, int to, KaMotion& destination) const;
  // Appends copies of the source frames, the first renumbered to startId and the
  // others at their distances.
  void appendMotion(const KaMotion& source, int startId);
  // The same after the last frame (at 1 for an empty motion); returns the start id.
  int appendMotion(const KaMotion& source);
  // Takes the source's frames, merged by id (the source's first at equal ids).
  void mergeFrames(KaMotion& source);
  // Deletes the listed ids (ascending); with renumber every frame moves down by
  // the number of listed ids at or below it. Returns the number of ids used.
  int deleteFrames(const KtArray<int>& ids, bool renumber);
  int deleteFrame(int id, bool renumber);
  int deleteOddFrames(int from, int to, bool renumber);
  int deleteEvenFrames(int from, int to, bool renumber);
  // lo, lo + step, ... up to hi (lo and hi the smaller and larger of a and b).
  // Nothing when step < 1.
  int deleteEveryNthFrame(int a, int b, int step, bool renumber);
  // 1 .. lo - 1 and hi + 1 .. the last id. Nothing when the motion is empty or hi
  // lies beyond the last id.
  int deleteFramesOutside(int a, int b, bool renumber);
  // Gives the frame oldId the id newId, in order. Null, with nothing changed, when
  // oldId has no frame or newId has one.
  KaFrame* moveFrame(int oldId, int newId);

  // ---- files ----
  // Reads a text or binary motion file (compressed ones too); sets the format word.
  bool load(const char* fileName);
  // Writes the file in the format of the format word, compressed by its extension.
  bool save(const char* fileName) const;
  bool loadPrediction(const char* fileName);
  // Header, then the body; on failure the motion is unchanged.
  bool read(std::istream& in);
  // Checks every frame, then writes the header and the body.
  bool write(std::ostream& out) const;
  bool readPrediction(std::istream& in);
  // Reads a body of the format into the motion, which must be empty; on failure
  // the motion is left cleared.
  bool readBody(std::istream& in, int format);
  bool readTextBody(std::istream& in);
  bool readBinaryBody(std::istream& in);
  bool writeBody(std::ostream& out, int format) const;
  bool writeText(std::ostream& out) const;
  bool writeBinary(std::ostream& out) const;
  // Whether every frame can be written in the format and read back; pushes a
  // message naming the first frame that cannot.
  bool checkWritable(int format) const;
  // The record size the binary writer uses; -1 when it would not fit 32 bits.
  int64_t binaryRecordSize() const;
  static bool readCounts(std::istream& in, int& numFrames, int& numSysVars, int format);
  static bool readTextCounts(std::istream& in, int& numFrames, int& numSysVars);
  static bool readBinaryCounts(std::istream& in, int& numFrames, int& numSysVars);
  static bool readBinaryStats(std::istream& in, bool& hasTimecodes, uint32_t& recordSize);

private:
  void deleteFrameObjects();
  void takeFrom(KaMotion& other);
  KaFrame* insertAt(int index, KaFrame* frame);
  void compact();
  // Reads numFrames frames, each by readFrame(frame, slab).
  template <class ReadFrame>
  bool readFrames(int numFrames, ReadFrame readFrame);
  // ownsStream: nothing reads the stream after the body, so that the text
  // reader may read ahead of it.
  bool readBody(std::istream& in, int format, bool ownsStream);
  bool readTextBody(std::istream& in, bool ownsStream);
  // Header and body into `into`, which is empty; the caller commits it.
  static bool readInto(std::istream& in, KaMotion& into, bool ownsStream);

  uint64_t stamp_ = 0x987654;  // 0 once destroyed, to spot a dangling motion
  int format_ = kKaMotionFormatText;
  KtDArray<KaFrame*> frames_;
  int numSysVars_ = 0;
};

// ---- file functions ----

extern const char* const kKaMotionFileId;
extern const char* const kKaMotionBinaryFileId;
extern const char* const kKaMotionPredictionFileId;

bool readMotionFileHeader(std::istream& in, float* version, int* format);
bool writeMotionFileHeader(std::ostream& out, int format);
bool readPredictionFileHeader(std::istream& in, float* version);

// A u32 length and that many bytes; false without a message when the length is missing.
bool KaReadSizedBlock(std::istream& in, KtArray<unsigned char>& buffer);
// The frame id of the next text listing, which is skipped; 0 on failure.
int KaSkipTextFrame(std::istream& in, int numSysVars);
// The frame id of the next binary record, which is skipped; 0 on failure.
int KaReadBinaryFrameId(std::istream& in, int recordSize);
// Every frame listing followed by an empty line, without header or counts.
std::ostream& KaWriteMotionListing(std::ostream& out, const KaMotion& motion);

bool KaReadMotionFileHeader(const char* fileName, float* version, int* format);
bool KaReadMotionFileCounts(const char* fileName, int& numFrames, int& numSysVars);
// The ids of all frames in file order.
bool KaReadMotionFileFrameIds(const char* fileName, KtArray<int>& ids);
bool KaMotionFileHasFrame(const char* fileName, int frameId);
bool KaIsPredictionFile(const char* fileName);

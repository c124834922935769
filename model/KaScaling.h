#pragma once
// The body scalings of one graphic model and the graphic scaling file.
//
// KaBodyScaling says how one body's geometry is scaled: along the three axes
// that the rows of `rotation` give, by one factor per axis (`scaling`), with an
// origin-to-origin correction vector, a second body id (the weighted body id,
// stored but not interpreted here) and the ids of child bodies. Copies are deep.
//
// KaScaling holds the scalings of one model indexed by body id (an entry is a
// scaling or null) and owns every one of them, together with the INCLUDE
// records of its file. Its body count is a recorded number, set by reading,
// assignment and combining only: adding, removing, moving and clearing leave
// it as it is. Body ids that could size the table are checked against
// kKaMaxBodyId first.
//
// The "Kem Graphic Scaling File" (version 1.0) stores a KaScaling: one record
// per body scaling, then the origin-to-origin vectors, then INCLUDE blocks
// that name other scaling files with a body id offset. Loading with merging
// reads every included file (to any depth, cycles refused through one
// KtIncludeGuard per chain) and combines them into this set, which then holds
// no include records. Failures go to the global message stack; nothing here
// throws or ends the process.

#include <iosfwd>

#include "base/KtArray.h"
#include "base/KtList.h"
#include "base/KtStr.h"
#include "math/KtCoordSystem.h"
#include "math/KtPoint.h"
#include "math/KtRotMatrix.h"

class KtIncludeGuard;

class KaBodyScaling {
public:
  // Ids 0, no children, the identity rotation, zero vectors.
  KaBodyScaling() = default;
  KaBodyScaling(int id, int weightedId) : bodyId(id), weightedBodyId(weightedId) {}

  void setRotation(const KtRotMatrix& r) { rotation = r; }
  // Both ids, the child ids in order, the rotation and both vectors equal;
  // floats compared exactly (a NaN is never equal).
  bool operator==(const KaBodyScaling& other) const;
  bool operator!=(const KaBodyScaling& other) const { return !(*this == other); }

  // out = Ri × S × R: R the rotation, S = diag(sx, sy, sz, 1), Ri the rigid
  // inverse of R. A point p maps to p × out: scaled along the scaling axes.
  void scalingMatrix(KtCoordSystem& out) const;

  int bodyId = 0;
  int weightedBodyId = 0;
  KtArray<int> childIds;
  KtRotMatrix rotation;
  KtPoint scaling;
  KtPoint originToOrigin;
};

// Writes the scaling for a person, one field a line, each line ended by a
// flushing line end; the last line, "<---", has none.
std::ostream& operator<<(std::ostream& out, const KaBodyScaling& s);

// An INCLUDE block of a scaling file.
class KaScalingInclude {
public:
  KaScalingInclude() = default;
  KaScalingInclude(const KtStr& name, int offset) : fileName(name), bodyIdOffset(offset) {}
  bool operator==(const KaScalingInclude& other) const {
    return fileName == other.fileName && bodyIdOffset == other.bodyIdOffset;
  }

  KtStr fileName;
  int bodyIdOffset = 0;
};

class KaScaling {
public:
  static const char* const kFileHeader;  // "Kem Graphic Scaling File"
  static constexpr float kFileVersion = 1.0f;

  // No entries, body count 0, no include records, body id offset 0.
  KaScaling() = default;
  ~KaScaling();
  KaScaling(const KaScaling&) = delete;
  // Deep copy of the scalings, the body count and the include records.
  KaScaling& operator=(const KaScaling& other);
  // Equal body counts, table sizes, entries (both null or equal scalings) and
  // include records in order.
  bool operator==(const KaScaling& other) const;
  bool operator!=(const KaScaling& other) const { return !(*this == other); }

  // The table: entry i is the scaling of body i or null.
  int tableSize() const { return bodyScalings_.count(); }
  bool hasBodyScaling(int id) const { return id >= 0 && id < tableSize() && bodyScalings_[id]; }
  // The scaling at id; null when there is none.
  KaBodyScaling* bodyScaling(int id) const { return hasBodyScaling(id) ? bodyScalings_[id] : nullptr; }
  // The highest id of at least 1 that holds a scaling; 0 when there is none.
  int maxBodyId() const;
  int bodyCount() const { return bodyCount_; }

  // Stores a copy at its body id, growing the table as needed. Refused with a
  // message, nothing stored: an id below 0 or above kKaMaxBodyId ("Invalid body
  // id %d."), an id that already holds a scaling ("There is already a body
  // scaling for body %d.").
  bool addBodyScaling(const KaBodyScaling& s);
  // Deletes the scaling at id, when there is one.
  void removeBodyScaling(int id);
  // Moves the scaling at `from` to `to` and gives it that body id; the table
  // grows as needed. Refused with "Invalid body id %d." for a `to` below 0 or
  // above kKaMaxBodyId. Requires: a scaling at `from`, none at `to` (otherwise
  // nothing happens).
  bool moveBodyScaling(int from, int to);

  const KtList<KaScalingInclude>& includes() const { return includes_; }
  void addInclude(const KtStr& fileName, int bodyIdOffset);
  void clearIncludes();
  // Deletes every scaling and include record; the table is left empty. The
  // body count stays.
  void clear();

  // The offset under which a set loaded for an INCLUDE record is combined.
  int bodyIdOffset() const { return bodyIdOffset_; }
  void setBodyIdOffset(int offset) { bodyIdOffset_ = offset; }

  // This set becomes `first` plus the scalings of `second` with `offset` added
  // to their body ids (a negative offset: first's maxBodyId). The body count
  // becomes first's plus the scalings added; second's include records are not
  // taken over. A clash ("Combining would result in two scalings for body %d")
  // stops it, leaving the scalings stored before. Either argument may be this set.
  bool combine(const KaScaling& first, const KaScaling& second, int offset);

  // ---- the graphic scaling file ----

  // Reads the two header lines and accepts exactly version 1.0; the version is
  // stored when a place is given. False with the reason pushed.
  static bool checkHeader(std::istream& in, float* version = nullptr);
  // checkHeader of the named file; "Unable to open file \"%s\"." when it cannot be opened.
  static bool fileVersion(const char* fileName, float* version = nullptr);

  // Reads a scaling file, replacing this set once the header is accepted; with
  // `merge`, the included files are merged in. Stops at the first error; what
  // the set holds then depends on where it stopped (see KaScalingFile.cpp).
  // True when no error was pushed.
  bool read(std::istream& in, bool merge);
  // Loads the file of every include record and combines them into this set,
  // which then holds no include records. On failure ("Unable to include
  // sub-scaling." on top) the set is unchanged.
  bool mergeIncludes();
  // Opens and reads a file; "Unable to read \"%s\"." on top of any read error.
  // The file is read into a fresh set: on any failure this set is unchanged.
  bool load(const char* fileName, bool merge);
  // Writes the file. Refused before anything is written, with a message, when
  // the set holds what would not read back (a scaling at id 0, a value that is
  // not a finite number, an include name on more than one line). True when
  // written and the stream is good.
  bool write(std::ostream& out) const;
  // Creates and writes a file; "Unable to save \"%s\"." when a write or the
  // close failed.
  bool save(const char* fileName) const;

private:
  bool readGuarded(std::istream& in, bool merge, KtIncludeGuard& guard);
  // Reads the body records; records gets their number, which a repeated id
  // makes larger than the body count.
  bool readRecords(std::istream& in, int& firstOriginId, int& records);
  // One origin-to-origin vector per body record.
  bool readOrigins(std::istream& in, int firstOriginId, int records);
  bool readIncludes(std::istream& in);
  bool mergeIncludesGuarded(KtIncludeGuard& guard);
  bool loadGuarded(const char* fileName, bool merge, KtIncludeGuard& guard);
  bool checkWritable() const;
  // Stores s at its body id, deleting a scaling already there; the table grows
  // by at least 50 entries. Requires: a valid body id.
  void storeRead(KaBodyScaling* s);
  // Grows the table to n entries (new ones null) when it is shorter.
  void growTo(int n);

  KtDArray<KaBodyScaling*> bodyScalings_;
  int bodyCount_ = 0;
  KtList<KaScalingInclude> includes_;
  int bodyIdOffset_ = 0;
};

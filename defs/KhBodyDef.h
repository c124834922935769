#pragma once
// KhBodyDef is a body definition: the geometry a problem definition leaves open.
// It holds, for each body, the base matrix and the type-one length and vector,
// for each real, fixed, double and artificial marker its position in its body's
// local frame (artificial markers as two consecutive entries per pair), and the
// INCLUDE records of a file read without merging them.
// The body definition owns every body, marker and include record it holds; the
// problem definition it refers to is not owned. It reads and writes the
// "Kem Model File" format, always against a problem definition, which says which
// body names exist and which bodies carry a type-one vector. Where a problem
// definition is missing (a null pointer) an empty one stands in.
// Failures go to the global message stack; nothing here throws or aborts on bad
// input. Reading never validates; the checks never change the body definition.

#include <iosfwd>
#include <set>

#include "base/KtArray.h"
#include "base/KtList.h"
#include "base/KtStr.h"
#include "defs/KhBDBody.h"
#include "defs/KhBDInclude.h"
#include "defs/KhBDMarker.h"

class KhProbDef;
class KhPDDBodyMap;
class KtIncludeGuard;

// The header id of the file, made once.
const KtStr& KhBodyDefFileId();
const float kKhBodyDefFileVersion = 1.0f;

class KhBodyDef {
public:
  // No problem definition, camera count 0, strict, nothing held.
  KhBodyDef() = default;
  KhBodyDef(const KhBodyDef& other);
  // Copies the problem-definition reference, the camera count and deep copies of
  // the bodies, markers and include records; not the strict flag.
  KhBodyDef& operator=(const KhBodyDef& other);
  ~KhBodyDef();

  // Deletes every body, marker and include record; the problem-definition
  // reference, camera count and strict flag stay.
  void clear();
  void clearIncludes() { includes_.clear(); }

  // Same bodies, markers and include records (file names and suffixes), pairwise.
  bool operator==(const KhBodyDef& other) const;
  bool operator!=(const KhBodyDef& other) const { return !(*this == other); }
  static bool bodiesEqual(const KtDArray<KhBDBody*>& a, const KtDArray<KhBDBody*>& b);
  static bool markersEqual(const KtDArray<KhBDMarker*>& a, const KtDArray<KhBDMarker*>& b);

  // ---- fields ----
  const KhProbDef* probDef() const { return probDef_; }
  void setProbDef(const KhProbDef* p) { probDef_ = p; }
  int cameraCount() const { return cameraCount_; }
  void setCameraCount(int n) { cameraCount_ = n; }
  // Strict: checkBodyCount pushes errors; otherwise warnings.
  bool isStrict() const { return strict_; }
  void setStrict(bool on) { strict_ = on; }
  const KtDArray<KhBDBody*>& bodies() const { return bodies_; }
  const KtDArray<KhBDMarker*>& realMarkers() const { return realMarkers_; }
  const KtDArray<KhBDMarker*>& fixedMarkers() const { return fixedMarkers_; }
  const KtDArray<KhBDMarker*>& doubleMarkers() const { return doubleMarkers_; }
  const KtDArray<KhBDMarker*>& artificialMarkers() const { return artificialMarkers_; }
  const KtList<KhBDInclude>& includes() const { return includes_; }

  // ---- queries ----
  bool hasNoBodiesOrMarkers() const;
  // hasNoBodiesOrMarkers and no include records.
  bool isEmpty() const;
  // Real + fixed + double + artificial entries.
  int markerCount() const;
  // The highest id over all markers; 0 when there is none.
  int lastMarkerId() const;
  // The last real marker's id; 0 when there is none.
  int lastRealMarkerId() const;
  // Searches real, fixed, double and artificial markers in this order.
  KhBDMarker* findMarker(int id) const;
  KhBDBody* findBody(const char* name) const;
  // The id of the first body whose name equals name ignoring case; -1 when none.
  static int probDefBodyId(const KtStr& name, const KtDArray<KhPDDBodyMap*>& bodies);
  // For each body with a later namesake: that body, then each later namesake.
  // The list does not own the bodies.
  void duplicateBodies(KtList<KhBDBody*>& out) const;

  // ---- edits: arguments are copied ----
  void addBody(const KhBDBody& body);
  // Null entries stay null.
  void setBodies(const KtDArray<KhBDBody*>& bodies);
  void setRealMarkers(const KtDArray<KhBDMarker*>& markers);
  void setFixedMarkers(const KtDArray<KhBDMarker*>& markers);
  void setDoubleMarkers(const KtDArray<KhBDMarker*>& markers);
  void setArtificialMarkers(const KtDArray<KhBDMarker*>& markers);
  void clearFixedMarkers() { fixedMarkers_.deleteAll(); }
  void clearDoubleMarkers() { doubleMarkers_.deleteAll(); }
  // Inserts before the first real marker whose id is not below the marker's; that
  // marker and the later real ones, and every fixed, double and artificial
  // marker, get their id raised by one.
  void addRealMarker(const KhBDMarker& marker);
  // Appends with the id unchanged.
  void appendRealMarker(const KhBDMarker& marker);
  // Deletes the first real marker with that id; nothing happens when there is none.
  void removeRealMarker(int id);
  // Nothing happens when there is no real marker.
  void removeLastRealMarker();
  void addArtificialPair(const KhBDMarker& first, const KhBDMarker& second);
  void appendIncludeSuffix(const KtStr& suffix);

  // ---- renumbering and removal ----
  // Every id becomes map[id - 1] (0 for an id outside 1 to the map's size); then
  // each array is sorted by id, equal ids keeping their order.
  void applyMarkerIdMap(const KtArray<int>& map);
  // Deletes the markers whose ids are listed, keeping the order of the rest.
  void removeMarkers(const KtArray<int>& ids);
  static void removeMarkersFromArray(KtDArray<KhBDMarker*>& markers, const std::set<int>& ids);
  // Deletes the bodies whose names (exact comparison) are listed.
  void removeBodies(const KtArray<KtStr>& names);

  // ---- combining ----
  // Replaces destination's entries (deleting them) by copies of a's with ids +
  // offsetA followed by copies of b's with ids + offsetB; null stays null.
  static void concatMarkers(KtDArray<KhBDMarker*>& destination, const KtDArray<KhBDMarker*>& a,
                            const KtDArray<KhBDMarker*>& b, int offsetA, int offsetB);
  // Makes this body definition's bodies a's with suffixA and b's with suffixB, and
  // each marker kind a's then b's, renumbered so that two definitions numbered
  // from 1 (real, fixed, double, artificial) give one numbered the same way.
  // a or b may be this object. The problem definition, camera count and include
  // records stay.
  void merge(const KhBodyDef& a, const KhBodyDef& b, const KtStr& suffixA, const KtStr& suffixB);

  // ---- checks ----
  // The first entry has id 1; false for an empty array.
  bool realIdsStartAtOne() const { return firstIdIsOne(realMarkers_); }
  bool fixedIdsStartAtOne() const { return firstIdIsOne(fixedMarkers_); }
  bool doubleIdsStartAtOne() const { return firstIdIsOne(doubleMarkers_); }
  bool artificialIdsStartAtOne() const { return firstIdIsOne(artificialMarkers_); }
  // Each id is the first one plus its index; true for an empty array.
  bool realIdsConsecutive() const { return idsConsecutive(realMarkers_); }
  bool fixedIdsConsecutive() const { return idsConsecutive(fixedMarkers_); }
  bool doubleIdsConsecutive() const { return idsConsecutive(doubleMarkers_); }
  bool artificialIdsConsecutive() const { return idsConsecutive(artificialMarkers_); }
  // The first marker of the first non-empty kind has id 1; true without markers.
  bool markerIdsStartAtOne() const;
  // Each kind consecutive, and each non-empty kind after the real markers going
  // on from the last id before it.
  bool markerIdsConsecutive() const;
  // 0 for equal counts, -1 when the problem definition has more, 1 when fewer.
  // Without an argument the own problem definition is used.
  int compareBodyCount(const KhProbDef* p = nullptr) const;
  int compareMarkerCount(const KhProbDef* p = nullptr) const;
  // Pushes the error of the first failing test against the own problem definition.
  void validate() const;
  // Pushes two errors (warnings when not strict) when count differs from p's body count.
  void checkBodyCount(int count, const KhProbDef* p) const;
  // True when d fits p: equal marker counts per kind and every body of p in d;
  // otherwise false with the reason pushed.
  static bool checkAgainstProbDef(const KhProbDef* p, const KhBodyDef& d);

  // ---- file (KhBodyDefFile.cpp) ----
  // Reads and checks the two header lines; false with the reason pushed.
  static bool checkHeader(std::istream& in);
  // Replaces the contents by the stream's, looking each body name up in p with the
  // suffix appended and storing it without. On an error the body definition is
  // left empty; a cancelled read keeps what was read under the warning
  // "Read aborted.". INCLUDE records are read, not merged. True when the whole
  // stream was read.
  bool read(std::istream& in, const KhProbDef* p, const KtStr& suffix);
  // Reads the INCLUDE blocks that end the stream; the include records are replaced
  // only when every block was read.
  bool readIncludes(std::istream& in);
  // Loads and merges every included file under its suffix, in order. On failure
  // the body definition is unchanged and the messages lie under "Unable to include
  // sub-body def data."; INCLUDE cycles fail. The merged result has camera count 0.
  bool mergeIncludes(const KhProbDef* p);
  // Opens the plain file and reads it, then merges its includes on request.
  // False with the messages stacked, "Unable to read '<name>'." on top after a
  // reading error. The file is read into a fresh definition that this one takes
  // over only on success: after any failure the contents are as they were.
  bool load(const char* fileName, const KhProbDef* p, const KtStr& suffix, bool withIncludes);
  bool loadFile(const char* fileName, const KhProbDef* p, bool withIncludes);
  bool loadFile(const char* fileName, bool withIncludes);
  // Reads with no suffix, merges on request, then checkBodyCount.
  void readAndCheck(std::istream& in, const KhProbDef* p, bool withIncludes);
  // The same against the own problem definition. Returns true when an error is on
  // top of the message stack afterwards, that is on failure.
  bool readAndCheck(std::istream& in, bool withIncludes);
  // The file exists, opens and has a valid header.
  static bool isBodyDefFile(const char* fileName);
  // Writes the file against p. A body definition that would not read back against
  // p (see checkWritable) writes nothing and sets the stream's fail state.
  void write(std::ostream& out, const KhProbDef* p) const;
  void write(std::ostream& out) const;
  // Creates the plain file and writes it; false with the reason stacked, the file
  // named on top, when it cannot be written or written back. An existing file is
  // left alone when the body definition cannot be written.
  bool save(const char* fileName, const KhProbDef* p) const;
  // Pushes the first reason why a file written against p would not read back as
  // this body definition: an empty slot, a body name on more than one line or with
  // white space at an end, a body p lacks, a number that is no finite float, a
  // type-one length written as zero, an id beyond the readable range, an odd
  // artificial entry count, an include value that cannot be written.
  bool checkWritable(const KhProbDef* p) const;

private:
  template <class M>
  static bool firstIdIsOne(const KtDArray<M*>& table) {
    return !table.isEmpty() && table[0] && table[0]->id == 1;
  }
  template <class M>
  static bool idsConsecutive(const KtDArray<M*>& table) {
    if (table.isEmpty()) return true;
    if (!table[0]) return false;
    long long first = table[0]->id;
    for (int i = 1; i < table.count(); ++i)
      if (!table[i] || table[i]->id != first + i) return false;
    return true;
  }
  // Takes over the records, includes, problem definition and camera count of
  // other, replacing these; other is left without its tables.
  void takeRecords(KhBodyDef& other);
  static void copyBodies(KtDArray<KhBDBody*>& target, const KtDArray<KhBDBody*>& source);
  static void copyMarkers(KtDArray<KhBDMarker*>& target, const KtDArray<KhBDMarker*>& source);

  bool loadGuarded(const char* fileName, const KhProbDef* p, const KtStr& suffix, bool withIncludes,
                   KtIncludeGuard& guard);
  bool mergeIncludesGuarded(const KhProbDef* p, KtIncludeGuard& guard);
  bool readBodies(std::istream& in, const KhProbDef& p, const KtStr& suffix);

  const KhProbDef* probDef_ = nullptr;
  int cameraCount_ = 0;
  bool strict_ = true;
  KtDArray<KhBDBody*> bodies_;
  KtDArray<KhBDMarker*> realMarkers_;
  KtDArray<KhBDMarker*> fixedMarkers_;
  KtDArray<KhBDMarker*> doubleMarkers_;
  KtDArray<KhBDMarker*> artificialMarkers_;
  KtList<KhBDInclude> includes_;
};

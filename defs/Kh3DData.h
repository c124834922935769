#pragma once
// Kh3DData holds one frame of 3D marker positions: a frame id and a point table
// in which slot id - 1 holds the position of point id, or null when that point
// is missing from the frame. The object owns the points and deletes them; copies
// are deep. Both fields are public: callers read the slot count (which counts
// the null slots too), test slots and resize the table, setting new slots to null.
// Its text form is the 3D point results file, a fixed layout without a data-file
// header, read and written as a plain file. No operation returns a result:
// failures are errors on the global message stack, which the caller tests.
// Point ids run from 1 to kMaxPointId; a larger id is refused with an error and
// never sizes the table.

#include <iosfwd>

#include "base/KtArray.h"
#include "math/KtPoint.h"

class Kh3DData {
public:
  // The highest point id the table takes.
  static const int kMaxPointId = 100000;

  // Frame id 0, no slots.
  Kh3DData() = default;
  Kh3DData(const Kh3DData& other);
  // Clears this object first, then copies.
  Kh3DData& operator=(const Kh3DData& other);
  ~Kh3DData();

  // Stores a new point in slot id - 1.
  // Requires: the slot exists and is empty. An id outside the table pushes
  // "Invalid point id %d." and stores nothing; a point already there is replaced.
  void setPointXYZ(int id, float x, float y, float z);
  void setPoint(int id, const KtPoint& p) { setPointXYZ(id, p.x, p.y, p.z); }
  // Adds one null slot at the end.
  void appendEmptyPoint();
  // Deletes every point, sets the frame id to 0 and releases the table.
  void clear();

  // True for an id from 1 to kMaxPointId; otherwise pushes "Invalid point id %ld."
  // (below 1) or the limit message and answers false.
  static bool checkPointId(long id);

  // Replaces the object by the file form read from the stream. On failure the
  // object is cleared, except that a missing column heading keeps the frame id.
  // Point lines may come in any order; the table ends at the highest id read.
  void read(std::istream& in);
  // Writes the file form; stops at the first stream failure with its message.
  void write(std::ostream& out) const;
  // Opens the plain file and reads it into a fresh object, taken over only
  // when the whole file was read: after any failure ("Unable to open
  // '<name>'." or a read error) the object is unchanged.
  void load(const char* fileName);
  // Writes the plain file after KtCheckWritable; a failed open, write or close
  // is an error ("Unable to write \"%s\"." on top of a write failure).
  void save(const char* fileName) const;

  int frameId = 0;
  KtDArray<KtPoint*> points;
};

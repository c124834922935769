#pragma once
// KaVertex is a point of a model element with its ordered list of vertex
// effects. The vertex owns its effects: copies clone them, clear() and the
// destructor delete them. Vertices live by value in the elements' arrays.
// read and write handle the version-1 vertex entry: x y z, then effect entries
// (a code and the effect's fields), ended by -1; tokens may be split over lines.
// Failures go to the global message stack; nothing here throws.

#include <iosfwd>

#include "base/KtArray.h"
#include "base/KtList.h"
#include "math/KtPoint.h"
#include "model/Ka_VertexEffect.h"

class KtCoordSystem;

class KaVertex : public KtPoint {
public:
  KaVertex() = default;
  KaVertex(float px, float py, float pz) : KtPoint(px, py, pz) {}
  explicit KaVertex(const KtPoint& p) : KtPoint(p) {}
  KaVertex(const KaVertex&) = default;
  KaVertex(KaVertex&&) noexcept = default;
  KaVertex& operator=(const KaVertex&) = default;
  KaVertex& operator=(KaVertex&&) noexcept = default;
  virtual ~KaVertex() { clear(); }

  // Copies x, y and z; the effects stay.
  void setPoint(const KtPoint& p);
  // True when x, y and z are exactly equal; effects are not compared.
  bool samePoint(const KtPoint& p) const { return x == p.x && y == p.y && z == p.z; }

  // Appends the effect; the vertex owns it from now on.
  void addEffect(Ka_VertexEffect* effect);
  // Takes the effect out without deleting it (the last effect moves into its
  // slot); the caller owns it again. An effect not held changes nothing.
  void removeEffect(Ka_VertexEffect* effect);
  // When a flex effect is already there, adds the weight to it and returns false:
  // the caller keeps the new effect. Otherwise appends it (now owned) and returns true.
  bool addFlexEffect(KaVertexFlexEffect* effect);
  // The same, merging into the first flex2 effect towards the same body.
  bool addFlex2Effect(KaVertexFlex2Effect* effect);
  void replaceFlex2BodyId(int oldId, int newId);
  // Appends each flex2 body id not yet in the list (as a new cell the list owns).
  void collectFlex2BodyIds(KtList<int>& ids) const;
  // False when two flex2 effects name the same body.
  bool hasDistinctFlex2Bodies() const;
  // Scales the flex2 weights down to a sum of 1 when they add up to more.
  void normalizeFlex2Weights();
  // Moves the point by m (row-vector convention, row 3 the origin); effects stay.
  void transform(const KtCoordSystem& m);
  // The point becomes 0, 0, 0 and every effect is deleted.
  void clear();

  // Reads a vertex entry. The point changes only when all three coordinates were
  // read; effects read before a failure stay. A flex or flex2 effect that merges
  // into one already there raises *mergedCount (when given). An unknown effect
  // code stops the entry with an error and the stream still good.
  void read(std::istream& in, int* mergedCount = nullptr);
  // Writes the entry in the stream's number format and ends the line. An effect
  // without a version-1 code (a blend) is left out, with a note on standard output.
  void write(std::ostream& out) const;

  KaVertexEffects effects;
};

// The unit normal of the vertex loop by Newell's method; zero when degenerate.
KtPoint KaPolygonNormal(const KtArray<KaVertex>& vertices);

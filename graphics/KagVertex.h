#pragma once
// KagVertex is a vertex of a graphic body: its position (the KtPoint base), a
// normal the body sets, and its effects (Kag_VertexEffect.h), which it owns.
// Elements point at vertices they do not own: a body keeps one vertex per
// position in its vertex set (ordered by KagCompareVertexPosition) and bones
// hold theirs by value. Copies clone the effects.
//
// Flex weights say how much of the vertex follows which body: a flex effect
// its body's parent, a flex2 effect another body, the rest its own body.
// flexWeights, setFlexWeights and moveFlexWeight express them as a map from
// body id to weight and back. toModelVertex converts back to model data.
// read takes the version-1 vertex text from a stdio stream; failures go to the
// message stack.

#include <cstdint>
#include <cstdio>
#include <map>

#include "base/KtArray.h"
#include "graphics/Kag_VertexEffect.h"
#include "math/KtPoint.h"

class KaVertex;
class KagSliderGroup;

class KagVertex : public KtPoint {
public:
  static constexpr uint64_t kStamp = 0x11937A;

  KagVertex() = default;
  // The position and the effects of the model vertex; a blend effect finds its
  // slider group by name among `groups` (null entries skipped). An unknown
  // effect kind writes "Unknown vertex effect" on standard output and is skipped.
  KagVertex(const KaVertex& vertex, const KtDArray<KagSliderGroup*>& groups);
  KagVertex(const KagVertex& other);
  KagVertex(KagVertex&& other) noexcept;
  KagVertex& operator=(const KagVertex& other);
  virtual ~KagVertex();

  bool isValid() const { return stamp == kStamp; }

  // Appends the effect; the vertex owns it.
  void addEffect(Kag_VertexEffect* effect);
  // Deletes the effect when held, moving the last one into its slot; an effect
  // not held changes nothing.
  void removeEffect(Kag_VertexEffect* effect);
  bool hasEffects() const { return !effects.isEmpty(); }
  bool hasEffect(const Kag_VertexEffect* effect) const;
  // Every effect carries the live stamp.
  bool effectsValid() const;
  bool hasDuplicateEffects() const;
  // Sum of the flex and flex2 weights.
  float flexWeightSum() const;
  void replaceFlex2BodyId(int oldId, int newId);
  // Deletes the flex2 effects towards `body`, and every flex effect when
  // `body` is `parent`. The list order is not kept.
  void removeEffectsOfBody(int body, int parent);
  // Deletes every flex and flex2 effect; the others keep their order.
  void removeFlexEffects();
  void setNormal(const KtPoint& n) { normal = n; }
  // Position := base, then each effect applies itself with the matrix.
  void applyEffects(const KtPoint& base, const float* matrix);

  // Adds the flex weights to `out` (flex under `parent`, flex2 under its body
  // unless that is `own`); then `own` gets 1 when `out` is empty, or the rest
  // of 1 unless that rest is exactly 0.
  void flexWeights(std::map<int, float>& out, int own, int parent) const;
  // Replaces the flex effects by the map's entries: `own` is skipped, `parent`
  // gives a flex effect, any other key a flex2 effect towards it.
  void setFlexWeights(const std::map<int, float>& weights, int own, int parent);
  // Moves the weight of body `from` onto body `to`, then expresses the effects
  // against `newParent`.
  void moveFlexWeight(int from, int to, int own, int oldParent, int newParent);

  // Fills a model vertex: the position, a model flex or flex2 effect per flex
  // effect and for the rest of the weight (ids mapped through `idTable` when
  // given, -1 outside it; ids mapping to `skip` are left out, `outParent` gets
  // flex effects), and a model blend effect per blend effect that has a slider
  // (its group appended to `usedGroups` once). Morph and bulge are not written.
  // The output's previous effects are dropped.
  void toModelVertex(KaVertex& out, int own, int skip, int parent, int outParent, const KtArray<int>* idTable,
                     KtDArray<KagSliderGroup*>& usedGroups) const;

  // One line: x y z, then the effect code: -1 none, 0 a bulge and 1 a morph
  // effect on the following lines. False with an error on the message stack;
  // the position read before a failure stays.
  bool read(FILE* in);

  KtDArray<Kag_VertexEffect*> effects;
  uint64_t stamp = kStamp;
  KtPoint normal;

private:
  void copyEffects(const KagVertex& other);
  void deleteEffects();
};

// -1, 0 or 1 by z, then y, then x, for two KagVertex pointers. It orders a
// body's vertex set (KtRBTree).
int KagCompareVertexPosition(const void* a, const void* b);

// Calls toModelVertex for every output element i with vertices[i]. Requires:
// `vertices` holds at least out.count() vertices.
void KagVerticesToModelData(KtDArray<KaVertex>& out, KagVertex* const* vertices, int own, int skip, int parent,
                            int outParent, const KtArray<int>* idTable, KtDArray<KagSliderGroup*>& usedGroups);

// Something done to each vertex of a walk, which it may change.
class KagVertexVisitor {
public:
  virtual ~KagVertexVisitor() = default;
  virtual void visit(KagVertex& vertex) = 0;
};

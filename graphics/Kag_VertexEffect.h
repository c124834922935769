#pragma once
// Kag_VertexEffect is the drawable form of a model vertex effect
// (Ka_VertexEffect): the same kind codes (0 morph, 1 bulge, 2 flex, 3 flex2,
// 4 blend) and fields, plus a reader of the version-1 polygon text from a
// stdio stream and an apply step the body runs while it deforms a vertex.
// Only the flex effect moves a vertex here; morph and bulge data are carried,
// and the body applies flex2 and blend itself. An effect lives in exactly one
// KagVertex, which owns it. The blend effect points at a slider group it does
// not own. The model-data stream read and write of the base do nothing.
//
// KagTextLine is the line scanner of that text: one line of at most 80
// characters per read (a longer line comes in pieces, the rest with the next
// read), scanned by float and integer tokens that advance a cursor.

#include <cstdio>

#include "math/KtPoint.h"
#include "model/Ka_VertexEffect.h"

class KagVertex;
class KagSliderGroup;

class KagTextLine {
public:
  // The next line (up to 80 characters); false at end of input.
  bool read(FILE* in);
  // Skips blanks; then an optional sign, digits, a fraction and an exponent.
  // The value is strtod of the text from the token's start (0 when none).
  float floatToken();
  // Skips blanks and then digits only (no sign); the value is strtol of the
  // text at the cursor as it was before the call.
  int intToken();
  // strtol of the text left after the cursor.
  long rest() const;

private:
  char buffer_[81] = {};
  const char* cursor_ = buffer_;
};

class Kag_VertexEffect : public Ka_VertexEffect {
public:
  // The stdio reader; false when the text does not hold the effect.
  using Ka_VertexEffect::read;
  void read(std::istream&) override {}
  void write(std::ostream&) const override {}
  Kag_VertexEffect* clone() const override = 0;
  virtual bool read(FILE* in) = 0;
  // Moves the vertex by the effect under the matrix (16 floats, column-major).
  virtual void apply(KagVertex& vertex, const float* matrix) const = 0;

protected:
  explicit Kag_VertexEffect(int kind) : Ka_VertexEffect(kind) {}
};

class KagVertexMorphL1V2Effect : public Kag_VertexEffect {
public:
  KagVertexMorphL1V2Effect() : Kag_VertexEffect(kMorph) {}
  explicit KagVertexMorphL1V2Effect(const KaVertexMorphL1V2Effect& m);
  KagVertexMorphL1V2Effect(const KagVertexMorphL1V2Effect& o);
  Kag_VertexEffect* clone() const override { return new KagVertexMorphL1V2Effect(*this); }
  // Line 1: op x y z; line 2: vn (integer), lv, uv.
  bool read(FILE* in) override;
  void apply(KagVertex&, const float*) const override {}

  KtPoint op;
  int vn = 0;
  float lv = 0;
  float uv = 0;
};

class KagVertexBulgeEffect : public Kag_VertexEffect {
public:
  KagVertexBulgeEffect() : Kag_VertexEffect(kBulge) {}
  explicit KagVertexBulgeEffect(const KaVertexBulgeEffect& b);
  KagVertexBulgeEffect(const KagVertexBulgeEffect& o);
  Kag_VertexEffect* clone() const override { return new KagVertexBulgeEffect(*this); }
  // Line 1: bo x y z; line 2: bc x y z; line 3: br, vn (integer), fv.
  bool read(FILE* in) override;
  void apply(KagVertex&, const float*) const override {}

  KtPoint bo;
  KtPoint bc;
  float br = 0;
  int vn = 0;
  float fv = 0;
};

// The vertex follows the parent of its body by `weight`.
class KagVertexFlexEffect : public Kag_VertexEffect {
public:
  explicit KagVertexFlexEffect(float w) : Kag_VertexEffect(kFlex), weight(w) {}
  KagVertexFlexEffect(const KagVertexFlexEffect& o) : Kag_VertexEffect(kFlex), weight(o.weight) {}
  Kag_VertexEffect* clone() const override { return new KagVertexFlexEffect(*this); }
  // One "%g" into the weight.
  bool read(FILE* in) override;
  // p' = w·(m[0..10] applied to p − origin) + (1 − w)·p, all from the old p.
  void apply(KagVertex& vertex, const float* m) const override;

  float weight;
};

// The vertex follows the body `bodyId` by `weight`.
class KagVertexFlex2Effect : public Kag_VertexEffect {
public:
  KagVertexFlex2Effect(float w, int body) : Kag_VertexEffect(kFlex2), weight(w), bodyId(body) {}
  KagVertexFlex2Effect(const KagVertexFlex2Effect& o)
      : Kag_VertexEffect(kFlex2), weight(o.weight), bodyId(o.bodyId) {}
  Kag_VertexEffect* clone() const override { return new KagVertexFlex2Effect(*this); }
  // One "%g" into the weight; the body id is not read.
  bool read(FILE* in) override;
  void apply(KagVertex&, const float*) const override {}

  float weight;
  int bodyId;
};

// The vertex moves by `offset` times the value of slider `sliderIndex` of
// `sliderGroup` (null, with index -1, when the model named no such group).
class KagVertexBlendEffect : public Kag_VertexEffect {
public:
  KagVertexBlendEffect() : Kag_VertexEffect(kBlend) {}
  KagVertexBlendEffect(const KagVertexBlendEffect& o)
      : Kag_VertexEffect(kBlend), offset(o.offset), sliderIndex(o.sliderIndex), sliderGroup(o.sliderGroup) {}
  Kag_VertexEffect* clone() const override { return new KagVertexBlendEffect(*this); }
  // Reads nothing.
  bool read(FILE*) override { return true; }
  void apply(KagVertex&, const float*) const override {}

  KtPoint offset;
  int sliderIndex = -1;
  KagSliderGroup* sliderGroup = nullptr;
};

// The body that a Flex effect (the parent of the vertex's body, `parentId`) or
// a Flex2 effect (the body it names) ties the vertex to, and its weight; false
// for the other kinds.
bool KagFlexTarget(const Kag_VertexEffect& effect, int parentId, int& target, float& weight);

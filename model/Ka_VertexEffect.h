#pragma once
// Vertex effects: small records that say how a vertex follows more than its own
// body (a flex towards the parent body, a flex towards another body, a slider
// blend) or carry deformation data the model only stores (bulge, morph).
// Every effect knows its kind; a copy always takes its own class's kind.
// Each effect reads and writes its own fields of the version-1 vertex entry
// (the code before them is the vertex's business, see KaVertex) and reports
// failures on the global message stack. KaVertexEffects is the owning array of
// effect pointers a vertex holds.

#include <cstdint>
#include <iosfwd>

#include "base/KtArray.h"
#include "base/KtStr.h"
#include "math/KtPoint.h"

class Ka_VertexEffect {
public:
  // The kinds. Note the crossing with the file codes: morph is code 1, bulge code 0.
  enum Kind { kMorph = 0, kBulge = 1, kFlex = 2, kFlex2 = 3, kBlend = 4 };
  static constexpr uint64_t kTag = 0x821714;

  virtual ~Ka_VertexEffect() { tag = 0; }
  // Fills the fields from the stream; a failure pushes an error.
  virtual void read(std::istream& in) = 0;
  // Writes the fields in the stream's number format.
  virtual void write(std::ostream& out) const = 0;
  // A new heap copy; the caller owns it.
  virtual Ka_VertexEffect* clone() const = 0;

  // The version-1 code of a kind: bulge 0, morph 1, flex 2, flex2 3; -1 for a kind without one.
  static int fileCode(int kind);

  uint64_t tag = kTag;
  int kind;

protected:
  explicit Ka_VertexEffect(int k) : kind(k) {}
  // Derived copies pass their own kind; assignment keeps kind and tag.
  Ka_VertexEffect(const Ka_VertexEffect&) = delete;
  Ka_VertexEffect& operator=(const Ka_VertexEffect&) { return *this; }
};

// Morph data: carried unchanged.
class KaVertexMorphL1V2Effect : public Ka_VertexEffect {
public:
  KaVertexMorphL1V2Effect() : Ka_VertexEffect(kMorph) {}
  KaVertexMorphL1V2Effect(const KaVertexMorphL1V2Effect& o)
      : Ka_VertexEffect(kMorph), op(o.op), vn(o.vn), lv(o.lv), uv(o.uv) {}
  KaVertexMorphL1V2Effect& operator=(const KaVertexMorphL1V2Effect&) = default;
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;
  Ka_VertexEffect* clone() const override { return new KaVertexMorphL1V2Effect(*this); }

  KtPoint op;
  int vn = 0;
  float lv = 0;
  float uv = 0;
};

// Bulge data: carried unchanged.
class KaVertexBulgeEffect : public Ka_VertexEffect {
public:
  KaVertexBulgeEffect() : Ka_VertexEffect(kBulge) {}
  KaVertexBulgeEffect(const KaVertexBulgeEffect& o)
      : Ka_VertexEffect(kBulge), bo(o.bo), bc(o.bc), br(o.br), vn(o.vn), fv(o.fv) {}
  KaVertexBulgeEffect& operator=(const KaVertexBulgeEffect&) = default;
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;
  Ka_VertexEffect* clone() const override { return new KaVertexBulgeEffect(*this); }

  KtPoint bo;
  KtPoint bc;
  float br = 0;
  int vn = 0;
  float fv = 0;
};

// The vertex follows the parent of its body by `weight`.
class KaVertexFlexEffect : public Ka_VertexEffect {
public:
  explicit KaVertexFlexEffect(float w = 0) : Ka_VertexEffect(kFlex), weight(w) {}
  KaVertexFlexEffect(const KaVertexFlexEffect& o) : Ka_VertexEffect(kFlex), weight(o.weight) {}
  KaVertexFlexEffect& operator=(const KaVertexFlexEffect&) = default;
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;
  Ka_VertexEffect* clone() const override { return new KaVertexFlexEffect(*this); }

  float weight;
};

// The vertex follows the body `bodyId` by `weight`.
class KaVertexFlex2Effect : public Ka_VertexEffect {
public:
  explicit KaVertexFlex2Effect(float w = 0, int body = 0) : Ka_VertexEffect(kFlex2), weight(w), bodyId(body) {}
  KaVertexFlex2Effect(const KaVertexFlex2Effect& o) : Ka_VertexEffect(kFlex2), weight(o.weight), bodyId(o.bodyId) {}
  KaVertexFlex2Effect& operator=(const KaVertexFlex2Effect&) = default;
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;
  Ka_VertexEffect* clone() const override { return new KaVertexFlex2Effect(*this); }

  float weight;
  int bodyId;
};

// The vertex moves by `offset` times the value of the slider `slider` of the
// slider group `sliderGroup`. It has no version-1 form: read and write do nothing.
class KaVertexBlendEffect : public Ka_VertexEffect {
public:
  KaVertexBlendEffect() : Ka_VertexEffect(kBlend) {}
  KaVertexBlendEffect(const KaVertexBlendEffect& o)
      : Ka_VertexEffect(kBlend), offset(o.offset), sliderGroup(o.sliderGroup), slider(o.slider) {}
  KaVertexBlendEffect& operator=(const KaVertexBlendEffect&) = default;
  void read(std::istream&) override {}
  void write(std::ostream&) const override {}
  Ka_VertexEffect* clone() const override { return new KaVertexBlendEffect(*this); }

  KtPoint offset;
  KtStr sliderGroup;
  KtStr slider;
};

// The effects of one vertex, in order of addition. The array owns them: copies
// clone every effect, assignment and clear() delete the old ones first, and the
// destructor deletes what is left. Null slots are allowed and skipped.
class KaVertexEffects : public KtDArray<Ka_VertexEffect*> {
public:
  KaVertexEffects() = default;
  KaVertexEffects(const KaVertexEffects& other);
  KaVertexEffects(KaVertexEffects&& other) noexcept = default;
  KaVertexEffects& operator=(const KaVertexEffects& other);
  KaVertexEffects& operator=(KaVertexEffects&& other) noexcept;
  ~KaVertexEffects() override { clear(); }

  // Deletes every effect and empties the array.
  void clear() { deleteAll(); }
};

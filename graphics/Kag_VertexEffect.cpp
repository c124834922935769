/*
 * Reads the version-1 vertex effect text and moves vertices by the flex effect. KagTextLine holds
 * one fgets line and a cursor that floatToken and intToken advance; the morph and bulge readers
 * read their lines and tokens in a fixed order and return false at the first missing line, keeping
 * the fields already read. The flex and flex2 readers take one %g straight from the stream with
 * fscanf, without a line. KagFlexTarget reduces both flex kinds to a target body and a weight.
 */
#include "graphics/Kag_VertexEffect.h"

#include <cctype>
#include <cstdlib>

#include "graphics/KagVertex.h"

bool KagTextLine::read(FILE* in) {
  // The reset means a failed read leaves an empty line, on which every token yields 0.
  cursor_ = buffer_;
  buffer_[0] = '\0';
  if (!std::fgets(buffer_, sizeof buffer_, in)) {
    buffer_[0] = '\0';
    return false;
  }
  return true;
}

float KagTextLine::floatToken() {
  while (std::isspace(static_cast<unsigned char>(*cursor_))) ++cursor_;
  const char* start = cursor_;
  auto digits = [this] {
    while (std::isdigit(static_cast<unsigned char>(*cursor_))) ++cursor_;
  };
  // Example: on " -1.5e3x" the cursor stops at 'x' and the value is -1500.
  if (*cursor_ == '-' || *cursor_ == '+') ++cursor_;
  digits();
  if (*cursor_ == '.') {
    ++cursor_;
    digits();
  }
  if (*cursor_ == 'e' || *cursor_ == 'E') {
    ++cursor_;
    if (*cursor_ == '-' || *cursor_ == '+') ++cursor_;
    digits();
  }
  // strtod parses from the token's start on its own terms; a lone "-" moves the cursor past the
  // sign and yields 0.
  return float(std::strtod(start, nullptr));
}

int KagTextLine::intToken() {
  // Example: on " 12 0.5" the value is 12 and the cursor stops before " 0.5".
  const char* before = cursor_;
  while (std::isspace(static_cast<unsigned char>(*cursor_))) ++cursor_;
  while (std::isdigit(static_cast<unsigned char>(*cursor_))) ++cursor_;
  return int(std::strtol(before, nullptr, 10));
}

// Does not move the cursor.
long KagTextLine::rest() const { return std::strtol(cursor_, nullptr, 10); }

namespace {

void readPoint(KagTextLine& line, KtPoint& p) {
  p.x = line.floatToken();
  p.y = line.floatToken();
  p.z = line.floatToken();
}

}  // namespace

KagVertexMorphL1V2Effect::KagVertexMorphL1V2Effect(const KaVertexMorphL1V2Effect& m)
    : Kag_VertexEffect(kMorph), op(m.op), vn(m.vn), lv(m.lv), uv(m.uv) {}

KagVertexMorphL1V2Effect::KagVertexMorphL1V2Effect(const KagVertexMorphL1V2Effect& o)
    : Kag_VertexEffect(kMorph), op(o.op), vn(o.vn), lv(o.lv), uv(o.uv) {}

bool KagVertexMorphL1V2Effect::read(FILE* in) {
  KagTextLine line;
  if (!line.read(in)) return false;
  readPoint(line, op);
  if (!line.read(in)) return false;
  vn = line.intToken();
  lv = line.floatToken();
  uv = line.floatToken();
  return true;
}

KagVertexBulgeEffect::KagVertexBulgeEffect(const KaVertexBulgeEffect& b)
    : Kag_VertexEffect(kBulge), bo(b.bo), bc(b.bc), br(b.br), vn(b.vn), fv(b.fv) {}

KagVertexBulgeEffect::KagVertexBulgeEffect(const KagVertexBulgeEffect& o)
    : Kag_VertexEffect(kBulge), bo(o.bo), bc(o.bc), br(o.br), vn(o.vn), fv(o.fv) {}

bool KagVertexBulgeEffect::read(FILE* in) {
  KagTextLine line;
  if (!line.read(in)) return false;
  readPoint(line, bo);
  if (!line.read(in)) return false;
  readPoint(line, bc);
  if (!line.read(in)) return false;
  br = line.floatToken();
  vn = line.intToken();
  fv = line.floatToken();
  return true;
}

bool KagVertexFlexEffect::read(FILE* in) { return std::fscanf(in, "%g", &weight) == 1; }

void KagVertexFlexEffect::apply(KagVertex& vertex, const float* m) const {
  // The copy keeps the old position, so all three outputs are computed from it.
  KtPoint p = vertex;
  // m[12..14] is subtracted before the rows m[0..2], m[4..6] and m[8..10] are applied. Example:
  // with w = 0.25, q.x = 4 and p.x = 0, the new x is 1.
  float dx = p.x - m[12], dy = p.y - m[13], dz = p.z - m[14];
  float qx = m[0] * dx + m[1] * dy + m[2] * dz;
  float qy = m[4] * dx + m[5] * dy + m[6] * dz;
  float qz = m[8] * dx + m[9] * dy + m[10] * dz;
  float w = weight;
  vertex.x = w * qx + (1 - w) * p.x;
  vertex.y = w * qy + (1 - w) * p.y;
  vertex.z = w * qz + (1 - w) * p.z;
}

bool KagVertexFlex2Effect::read(FILE* in) { return std::fscanf(in, "%g", &weight) == 1; }

bool KagFlexTarget(const Kag_VertexEffect& effect, int parentId, int& target, float& weight) {
  if (effect.kind == Ka_VertexEffect::kFlex) {
    // A flex effect carries no body id; its target is the parent id the caller passes in.
    target = parentId;
    weight = static_cast<const KagVertexFlexEffect&>(effect).weight;
    return true;
  }
  if (effect.kind == Ka_VertexEffect::kFlex2) {
    const auto& flex2 = static_cast<const KagVertexFlex2Effect&>(effect);
    target = flex2.bodyId;
    weight = flex2.weight;
    return true;
  }
  return false;
}

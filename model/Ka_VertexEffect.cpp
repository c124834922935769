/*
 * Reads and writes each effect's fields of the version-1 vertex entry, maps kinds to file codes
 * and gives the effect array its deep copies. Each read tries its groups of fields in order, stops
 * at the first that fails and pushes one error naming it; fields read before then keep their new
 * values. Morph and bulge writes end the line and push an error when the stream has failed, while
 * flex and flex2 writes leave the line open for the vertex entry to go on.
 */
#include "model/Ka_VertexEffect.h"

#include <istream>
#include <ostream>

#include "base/KtMessageStack.h"
#include "base/KtSStream.h"
#include "model/KaRecordIO.h"

namespace {

// Three exact floats joined by three spaces; the caller adds any separator around them.
void writeEffectPoint(std::ostream& out, const KtPoint& p) {
  KtWriteFloatExact(out, p.x) << "   ";
  KtWriteFloatExact(out, p.y) << "   ";
  KtWriteFloatExact(out, p.z);
}

}  // namespace

int Ka_VertexEffect::fileCode(int kind) {
  switch (kind) {
    case kBulge:
      return 0;
    case kMorph:
      return 1;
    case kFlex:
      return 2;
    case kFlex2:
      return 3;
    default:
      return -1;
  }
}

void KaVertexMorphL1V2Effect::read(std::istream& in) {
  if (!KaReadPoint(in, op)) {
    KtPushError("Unable to read op x,y,z coords for morph effect.");
    return;
  }
  // Short-circuit evaluation stops at the first failed field, so a bad vn leaves lv and uv as they
  // were.
  if (!(in >> vn) || !KtReadFloat(in, lv) || !KtReadFloat(in, uv))
    KtPushError("Unable to read vn, lv and uv for morph effect.");
}

void KaVertexMorphL1V2Effect::write(std::ostream& out) const {
  writeEffectPoint(out, op);
  out << "   " << vn << "   ";
  KtWriteFloatExact(out, lv) << "   ";
  KtWriteFloatExact(out, uv) << std::endl;
  if (!out) KtPushError("Unable to write morph effect data.");
}

void KaVertexBulgeEffect::read(std::istream& in) {
  if (!KaReadPoint(in, bo)) {
    KtPushError("Unable to read bo x,y,z coords for bulge effect.");
    return;
  }
  if (!KaReadPoint(in, bc)) {
    KtPushError("Unable to read bc x,y,z coords for bulge effect.");
    return;
  }
  if (!KtReadFloat(in, br) || !(in >> vn) || !KtReadFloat(in, fv))
    KtPushError("Unable to read br, vn and fv for bulge effect.");
}

void KaVertexBulgeEffect::write(std::ostream& out) const {
  writeEffectPoint(out, bo);
  out << "   ";
  writeEffectPoint(out, bc);
  out << "   ";
  KtWriteFloatExact(out, br) << "   " << vn << "   ";
  KtWriteFloatExact(out, fv) << std::endl;
  if (!out) KtPushError("Unable to write effect data.");
}

void KaVertexFlexEffect::read(std::istream& in) {
  if (!KtReadFloat(in, weight)) KtPushError("Unable to read weight for flex effect.");
}

// No separator or line end, so the vertex writer controls the spacing around the weight.
void KaVertexFlexEffect::write(std::ostream& out) const { KtWriteFloatExact(out, weight); }

void KaVertexFlex2Effect::read(std::istream& in) {
  if (!KtReadFloat(in, weight)) {
    KtPushError("Unable to read weight for flex2 effect.");
    return;
  }
  // Reached only after the weight was read, so a failed weight leaves bodyId untouched.
  if (!(in >> bodyId)) KtPushError("Unable to read body ID for flex2 effect.");
}

void KaVertexFlex2Effect::write(std::ostream& out) const { KtWriteFloatExact(out, weight) << " " << bodyId; }

KaVertexEffects::KaVertexEffects(const KaVertexEffects& other) : KtDArray<Ka_VertexEffect*>() {
  resize(other.count());
  for (int i = 0; i < other.count(); ++i) (*this)[i] = other[i] ? other[i]->clone() : nullptr;
}

KaVertexEffects& KaVertexEffects::operator=(const KaVertexEffects& other) {
  // Without this check clear() would delete the effects about to be cloned.
  if (this == &other) return *this;
  clear();
  resize(other.count());
  for (int i = 0; i < other.count(); ++i) (*this)[i] = other[i] ? other[i]->clone() : nullptr;
  return *this;
}

KaVertexEffects& KaVertexEffects::operator=(KaVertexEffects&& other) noexcept {
  if (this == &other) return *this;
  clear();
  KtDArray<Ka_VertexEffect*>::operator=(std::move(other));
  return *this;
}

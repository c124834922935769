#pragma once
// Helpers of the model element tests: records as written, effects and vertex
// loops as short text.
#include <sstream>
#include <string>

#include "tests/support/TestSupport.h"
#include "model/KaVertex.h"

namespace elementtest {

// What the element's write gives on a fresh stream, in fixed notation when asked.
template <class Element>
std::string written(const Element& e, bool fixed = false) {
  std::ostringstream out;
  if (fixed) out << std::fixed;
  e.write(out);
  return out.str();
}

inline std::string pointText(const KtPoint& p) {
  std::ostringstream s;
  s << p.x << "," << p.y << "," << p.z;
  return s.str();
}

// "flex 0.75 flex2 0.25@4 bulge ... morph ..." in the vertex's order.
inline std::string effectsText(const KaVertex& v) {
  std::ostringstream s;
  for (const Ka_VertexEffect* e : v.effects) {
    if (s.tellp() > 0) s << " ";
    if (!e) {
      s << "null";
      continue;
    }
    switch (e->kind) {
      case Ka_VertexEffect::kFlex:
        s << "flex " << static_cast<const KaVertexFlexEffect*>(e)->weight;
        break;
      case Ka_VertexEffect::kFlex2: {
        const KaVertexFlex2Effect* f = static_cast<const KaVertexFlex2Effect*>(e);
        s << "flex2 " << f->weight << "@" << f->bodyId;
        break;
      }
      case Ka_VertexEffect::kBulge: {
        const KaVertexBulgeEffect* b = static_cast<const KaVertexBulgeEffect*>(e);
        s << "bulge " << pointText(b->bo) << " " << pointText(b->bc) << " " << b->br << " " << b->vn << " " << b->fv;
        break;
      }
      case Ka_VertexEffect::kMorph: {
        const KaVertexMorphL1V2Effect* m = static_cast<const KaVertexMorphL1V2Effect*>(e);
        s << "morph " << pointText(m->op) << " " << m->vn << " " << m->lv << " " << m->uv;
        break;
      }
      default:
        s << "kind" << e->kind;
    }
  }
  return s.str();
}

// The points of a vertex array, "x,y,z" joined by blanks.
template <class Array>
std::string pointsText(const Array& vertices) {
  std::string s;
  for (const auto& v : vertices) {
    if (!s.empty()) s += " ";
    s += pointText(v);
  }
  return s;
}

}  // namespace elementtest

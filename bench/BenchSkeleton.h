#pragma once
// The synthetic skeleton of the whole-body benchmarks: 40 bodies, 60 system
// variables and 80 real markers. "Hips" moves and turns freely below
// "ReferenceSystemZero"; three chains of 13 bodies hang from it, every chain
// body turning about one axis and the first five of each chain about a second
// one too; each body carries two markers. benchSkeletonValue gives a smooth
// motion over frame ids: translations of some ten units, turns within a radian.

#include <cmath>

#include "defs/KhBodyDef.h"
#include "defs/KhProbDef.h"

const int kChains = 3;
const int kChainLength = 13;
const int kRootVars = 6;

inline void buildSkeleton(KhProbDef& p, KhBodyDef& b) {
  int nextVar = 1;
  KtDArray<KhPDDSysVar> vars;
  auto newVar = [&]() {
    vars.append(KhPDDSysVar(nextVar, KtStr().sprintf("var %d", nextVar)));
    return nextVar++;
  };
  KhPDDBodyMap* hips = p.addBodyMap("Hips", kKhReferenceSystemZero, 1);
  for (int t = 0; t < kRootVars; ++t) hips->setTransformMap(t, newVar());
  KhBDBody body;
  body.name = "Hips";
  body.baseMatrix(3, 1) = 1.0f;
  b.addBody(body);
  for (int c = 0; c < kChains; ++c) {
    KtStr parent = "Hips";
    for (int k = 0; k < kChainLength; ++k) {
      KtStr name = KtStr().sprintf("chain%d_%02d", c, k);
      KhPDDBodyMap* m = p.addBodyMap(name, parent, p.bodies().count() + 1);
      m->setTransformMap(3 + (k % 3), newVar());
      if (k < 5) m->setTransformMap(3 + ((k + 1) % 3), newVar());
      body = KhBDBody();
      body.name = name;
      body.baseMatrix(3, 1) = 0.3f;
      body.baseMatrix(3, 0) = c == 0 ? 0.0f : (c == 1 ? 0.1f : -0.1f);
      b.addBody(body);
      parent = name;
    }
  }
  p.addSysVars(vars);
  int id = 0;
  for (const KhPDDBodyMap* m : p.bodies()) {
    for (int k = 0; k < 2; ++k) {
      ++id;
      p.appendRealMarker(KhPDDRealMarker(id, 1.0f, m->name));
      b.appendRealMarker(KhBDMarker(id, k ? -0.05f : 0.05f, 0.1f + 0.05f * k, 0.02f * k));
    }
  }
}

// The value of system variable k + 1 at frame id.
inline double benchSkeletonValue(int id, int k) {
  return k < 3 ? 10.0 * std::sin(id * 0.01 + k) : std::sin(id * 0.02 * (k % 7 + 1));
}

#pragma once
// The synthetic skeleton of the fitting benchmarks: a chain of n bones below
// "ReferenceSystemZero", each 0.3 along Y from its parent, turned by three
// rotation records about X, Y and Z (one variable each) and carrying three
// Fixed markers that sit near the bone and are measured a little off.
// The caller owns the tree: KpBone::unfoldAll, then KpBone::deleteTree.

#include <cstdio>

#include "analysis_kit/KtDofAxis.h"
#include "analysis_kit/KtVectorN.h"
#include "base/KtDoubleLinkedList.h"
#include "fitting/KpBone.h"
#include "fitting/KtMarkerRecord.h"

inline KpBone* buildBenchChain(int n) {
  KpBone* root = new KpBone("ReferenceSystemZero", "ReferenceSystemZero", KtPose(), nullptr, 0);
  char name[32], parent[32] = "ReferenceSystemZero";
  for (int i = 0; i < n; ++i) {
    std::snprintf(name, sizeof name, "bone%02d", i);
    KpBone* b = new KpBone(name, parent, KtPose(KtVector3d(0, 0.3, 0)), root, i + 1);
    KtDoubleLinkedList records;
    for (int axis = 0; axis < 3; ++axis) records.append(new KtDofAxis(KtDofAxis::kRotate, axis, 3 * i + axis + 1));
    b->addDofs(records);
    for (int k = 0; k < 3; ++k) {
      KtVector3d local(k == 0 ? 0.05 : 0, k == 1 ? 0.05 : 0.1, k == 2 ? 0.05 : 0);
      KtMarkerRecord* m = new KtMarkerRecord(3 * i + k + 1, kMarkerFixed, local, b);
      m->measured = KtVector3d(0.01 * k, 0.3 * (i + 1), 0.02 * i);
    }
    std::snprintf(parent, sizeof parent, "%s", name);
  }
  root->buildEvaluationOrder();
  return root;
}

// The start values of the benchmarks: a spread of turns between −0.3 and 0.3.
inline void benchStart(KtVectorN& x) {
  for (uint32_t i = 0; i < x.count; ++i) x[i] = 0.1 * double(i % 7) - 0.3;
}

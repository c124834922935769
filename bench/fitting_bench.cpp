// Times the marker-fit objective of family B on chains of 5, 15 and 30 bones,
// each bone turned by three rotation records about X, Y and Z (one variable
// each) and carrying three Fixed markers, and prints nanoseconds per call.
// Usage: fitting_bench [calls per chain]

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "analysis/KtActiveSet.h"
#include "analysis/KtDofAxis.h"
#include "analysis/KtMarkerRecord.h"
#include "analysis/KtVectorN.h"
#include "base/KtDoubleLinkedList.h"
#include "fitting/KhpMarkerFitError.h"
#include "fitting/KpBone.h"

namespace {

// A chain of n bones below "ReferenceSystemZero", each 0.3 along Y from its
// parent; the markers sit near the bone and are measured a little off.
KpBone* buildChain(int n) {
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

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  long calls = argc > 1 ? std::atol(argv[1]) : 200000;
  if (calls <= 0) {
    std::fprintf(stderr, "usage: fitting_bench [calls per chain > 0]\n");
    return 1;
  }
  double checksum = 0;
  std::printf("calls per chain:                          %ld\n", calls);
  for (int bones : {5, 15, 30}) {
    KpBone* root = buildChain(bones);
    KtActiveSet set(3 * bones);
    KpBone::prepareChain(root, set);
    KtVectorN x(uint32_t(3 * bones));
    for (uint32_t i = 0; i < x.count; ++i) x[i] = 0.1 * double(i % 7) - 0.3;
    auto start = std::chrono::steady_clock::now();
    for (long c = 0; c < calls; ++c) {
      x[uint32_t(c % x.count)] += 1e-9;
      checksum += KhpMarkerFitErrorB(root, x, set, nullptr, 2000.0, 0.0);
    }
    double seconds = secondsSince(start);
    std::printf("KhpMarkerFitErrorB, %2d bones, 3 rotations and 3 markers each: %8.1f ns per call\n", bones,
                seconds * 1e9 / double(calls));
    KtActiveSet scratch;
    KpBone::unfoldAll(root, scratch);
    KpBone::deleteTree(root);
  }
  std::printf("(checksum %g)\n", checksum);
  return 0;
}

#pragma once
// Helpers shared by the fitting tests: a skeleton under "ReferenceSystemZero"
// that deletes its whole name tree at the end, records added by hand, and the
// row-rotation and comparison helpers of the analysis tests.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis_kit/KtDofAxis.h"
#include "analysis_kit/KtPose.h"
#include "analysis_kit/KtVectorN.h"
#include "fitting/KpBone.h"
#include "fitting/KtActiveSet.h"
#include "fitting/KtMarkerRecord.h"
#include "tests/analysis/AnalysisTestSupport.h"

inline const char* const kRoot = "ReferenceSystemZero";

// A skeleton whose bones join the root's name tree; the whole tree goes at the end.
struct Skeleton {
  Skeleton() : root(new KpBone(kRoot, kRoot, KtPose(), nullptr, 0)) {}
  ~Skeleton() { KpBone::deleteTree(root->nameTreeRoot()); }
  Skeleton(const Skeleton&) = delete;
  Skeleton& operator=(const Skeleton&) = delete;

  KpBone* add(const char* name, const char* parent, const KtPose& pose = KtPose(), int32_t id = 0) {
    return new KpBone(name, parent, pose, root, id);
  }
  KpBone* root;
};

// Appends one record to the bone: a variable record (var >= 1 or 0) or, for
// var −1, a constant one.
inline KtDofAxis* addDof(KpBone* bone, int32_t kind, int32_t axis, int32_t var, double constant = 0) {
  KtDofAxis* record = var == -1 ? new KtDofAxis(kind, axis, -1, nullptr, &constant) : new KtDofAxis(kind, axis, var);
  KtDoubleLinkedList list;
  list.append(record);
  bone->addDofs(list);
  return record;
}

inline const int32_t kRotate = KtDofAxis::kRotate;
inline const int32_t kTranslate = 0;

// A pose turned by angle about axis and moved by t.
inline KtPose poseOf(int axis, double angle, const KtVector3d& t) { return KtPose(rowRotation(axis, angle), t); }

// The names along the evaluation list from the head.
inline std::vector<std::string> orderNames(KpBone* bone) {
  std::vector<std::string> names;
  for (KpBone* b = bone->firstInOrder(); b; b = b->next) names.push_back(b->name.chars());
  return names;
}

// The bones of a name subtree, counted without the code under test.
inline int treeSize(const KpBone* b) { return b ? 1 + treeSize(b->left) + treeSize(b->right) : 0; }

inline ::testing::AssertionResult posesEqual(const KtPose& a, const KtPose& b) {
  if (a.rotation == b.rotation && a.translation == b.translation && a.hasRotation == b.hasRotation)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "poses differ";
}

inline ::testing::AssertionResult posesNear(const KtPose& a, const KtPose& b, double tol) {
  if (::testing::AssertionResult r = matrixNear(a.rotation, b.rotation, tol); !r) return r;
  return vectorNear(a.translation, b.translation, tol);
}

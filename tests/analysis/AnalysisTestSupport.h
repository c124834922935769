#pragma once
// Helpers shared by the analysis tests: rotations written out from their
// definition (independent of the code under test), conversions from Eigen's
// column-vector matrices, random rotations, comparisons that name the
// failing element, the chains of marker records and dependent bones as
// vectors, pinhole cameras, problem and body definitions built in code, and
// the two-group problem of the analysis manager's tests.

#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <cmath>
#include <random>
#include <sstream>
#include <vector>

#include "analysis/KpCamera.h"
#include "fitting/KtActiveSet.h"
#include "fitting/KtMarkerRecord.h"
#include "analysis_kit/KtMatrix3d.h"
#include "analysis_kit/KtVectorN.h"
#include "analysis_kit/KtVector3d.h"
#include "tests/support/TestSupport.h"
#include "defs/KhBodyDef.h"
#include "defs/KhProbDef.h"
#include "defs/KhSysVarLimits.h"

// The right-handed rotation of row vectors by a about axis 0, 1 or 2, element by element.
inline KtMatrix3d rowRotation(int axis, double a) {
  double c = std::cos(a), s = std::sin(a);
  KtMatrix3d r(1.0);
  double* m = r.m;
  if (axis == 0) m[4] = c, m[5] = s, m[7] = -s, m[8] = c;
  if (axis == 1) m[0] = c, m[2] = -s, m[6] = s, m[8] = c;
  if (axis == 2) m[0] = c, m[1] = s, m[3] = -s, m[4] = c;
  return r;
}

// a · b written out.
inline KtMatrix3d product(const KtMatrix3d& a, const KtMatrix3d& b) {
  KtMatrix3d out(0.0);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      for (int k = 0; k < 3; ++k) out.m[3 * r + c] += a.m[3 * r + k] * b.m[3 * k + c];
  return out;
}

// Our row-vector matrix of a column-vector (Eigen) matrix: its transpose.
inline KtMatrix3d fromColumnForm(const Eigen::Matrix3d& columnForm) {
  KtMatrix3d m;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m.m[3 * r + c] = columnForm(c, r);
  return m;
}

inline Eigen::Vector3d toEigen(const KtVector3d& v) { return Eigen::Vector3d(v.x, v.y, v.z); }
inline KtVector3d fromEigen(const Eigen::Vector3d& v) { return KtVector3d(v.x(), v.y(), v.z()); }

inline ::testing::AssertionResult vectorNear(const KtVector3d& a, const KtVector3d& b, double tol) {
  if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol)
    return ::testing::AssertionSuccess();
  std::ostringstream s;
  s.precision(17);
  KtPrintVector3d(a, s) << " vs ";
  KtPrintVector3d(b, s);
  return ::testing::AssertionFailure() << s.str();
}

inline ::testing::AssertionResult matrixNear(const KtMatrix3d& a, const KtMatrix3d& b, double tol) {
  for (int i = 0; i < 9; ++i)
    if (!(std::fabs(a.m[i] - b.m[i]) <= tol))
      return ::testing::AssertionFailure() << "element " << i << ": " << a.m[i] << " vs " << b.m[i];
  return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult allFinite(const KtVector3d& v) {
  if (std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << v.x << " " << v.y << " " << v.z;
}

// Random values from a fixed seed.
class RandomSource {
public:
  double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng_); }
  KtVector3d vector(double lo, double hi) { return KtVector3d(uniform(lo, hi), uniform(lo, hi), uniform(lo, hi)); }
  KtVector3d unitVector() {
    Eigen::Vector3d v(normal_(rng_), normal_(rng_), normal_(rng_));
    return fromEigen(v.normalized());
  }
  Eigen::Quaterniond rotation() {
    Eigen::Vector4d v(normal_(rng_), normal_(rng_), normal_(rng_), normal_(rng_));
    v.normalize();
    return Eigen::Quaterniond(v[0], v[1], v[2], v[3]);
  }

private:
  std::mt19937 rng_{20240611};
  std::normal_distribution<double> normal_{0, 1};
};

// The records from head along the creation chain, or along the taking-part chain.
inline std::vector<KtMarkerRecord*> markerChain(KtMarkerRecord* head, bool takingPart) {
  std::vector<KtMarkerRecord*> records;
  for (KtMarkerRecord* r = head; r; r = takingPart ? r->nextTakingPart : r->nextInBone) records.push_back(r);
  return records;
}

// The bones on the dependents list of variable v, head first.
inline std::vector<KpBone*> dependentsOf(const KtActiveSet& s, int v) {
  std::vector<KpBone*> bones;
  for (KtActiveSetNode* node = s.dependents[v - 1]; node; node = node->next) bones.push_back(node->bone);
  return bones;
}

// The camera of testsupport::pinholeDLT, its coefficients widened.
inline KpCamera pinholeCamera(testsupport::Vec3 eye, testsupport::Vec3 target, double f,
                              const KhLensDistortion& lens = KhLensDistortion()) {
  KtDArray<float> dlt = testsupport::pinholeDLT(eye, target, f);
  double L[KpCamera::kNumDLT];
  for (int k = 0; k < KpCamera::kNumDLT; ++k) L[k] = dlt[k];
  return KpCamera(L, lens);
}

// A body-definition base matrix: rows 0-2 the rotation, row 3 the translation.
inline KtCoordSystem baseMatrix(const KtMatrix3d& r, const KtVector3d& t) {
  KtCoordSystem m;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m(i, j) = float(r.m[3 * i + j]);
  m(3, 0) = float(t.x);
  m(3, 1) = float(t.y);
  m(3, 2) = float(t.z);
  return m;
}

// A problem definition, its body definition and limits, built in code: each
// body gets a body-definition twin and each marker its local position.
struct TestProblem {
  KhProbDef p;
  KhBodyDef b;
  KhSysVarLimits limits;

  // Variables 1 .. n named "var1" ...
  void vars(int n) {
    KtDArray<KhPDDSysVar> list;
    for (int i = 1; i <= n; ++i) list.append(KhPDDSysVar(i, KtStr().sprintf("var%d", i)));
    p.addSysVars(list);
  }
  // transforms: {transformation number 1-6, variable}; the body definition
  // twin gets the base matrix.
  KhPDDBodyMap* body(const char* name, const char* parent, std::initializer_list<std::pair<int, int>> transforms,
                     const KtCoordSystem& base = KtCoordSystem()) {
    KhPDDBodyMap* m = p.addBodyMap(name, parent, p.bodies().count() + 1);
    for (const auto& t : transforms) m->setTransformMap(t.first - 1, t.second);
    KhBDBody twin;
    twin.name = name;
    twin.baseMatrix = base;
    twin.typeOneLength = 1.0f;
    b.addBody(twin);
    return m;
  }
  void real(int id, const char* on, const KtVector3d& at = KtVector3d::zeros(), float weight = 1) {
    p.appendRealMarker(KhPDDRealMarker(id, weight, on));
    b.appendRealMarker(local(id, at));
  }
  void fix(int id, const char* on, const KtVector3d& at = KtVector3d::zeros()) {
    setAppended(p, &KhProbDef::setFixMarkers, p.fixMarkers(), new KhPDDFixMarker(id, 1, on));
    setAppended(b, &KhBodyDef::setFixedMarkers, b.fixedMarkers(), new KhBDMarker(local(id, at)));
  }
  void doubled(int id, int of, const char* on, const KtVector3d& at = KtVector3d::zeros()) {
    setAppended(p, &KhProbDef::setDoubleMarkers, p.doubleMarkers(), new KhPDDDoubleMarker(id, 1, on, of));
    setAppended(b, &KhBodyDef::setDoubleMarkers, b.doubleMarkers(), new KhBDMarker(local(id, at)));
  }
  void pair(int id, int second, const char* first, const char* other, const KtVector3d& at = KtVector3d::zeros(),
            const KtVector3d& otherAt = KtVector3d::zeros()) {
    p.appendArtificialMarker(KhPDDArtificialMarker(id, second, 1, first, other));
    b.addArtificialPair(local(id, at), local(second, otherAt));
  }

  static KhBDMarker local(int id, const KtVector3d& at) {
    return KhBDMarker(id, float(at.x), float(at.y), float(at.z));
  }
  // Replaces a table by copies of its records and one more.
  template <class Owner, class M>
  static void setAppended(Owner& owner, void (Owner::*set)(const KtDArray<M*>&), const KtDArray<M*>& current,
                          M* added) {
    KtDArray<M*> table;
    for (M* m : current) table.append(m ? new M(*m) : nullptr);
    table.append(added);
    (owner.*set)(table);
    table.deleteAll();
  }
};

// p · r.
inline KtVector3d rowTimes(const KtVector3d& p, const KtMatrix3d& r) {
  KtVector3d out;
  KtMatrix3d::transformRow(out, r, p);
  return out;
}

// A value vector of the listed values.
inline KtVectorN values(std::initializer_list<double> list) {
  KtVectorN x(uint32_t(list.size()));
  uint32_t i = 0;
  for (double v : list) x[i++] = v;
  return x;
}

// Two groups: Root (translate X by variable 1, base offset) with Child (rotate
// Z by variable 2 on a rotated, offset base), and Other (translate Y by
// variable 3 on a rotated base). Variable 4 moves nothing.
struct TwoGroups : TestProblem {
  static constexpr double kChildTilt = 0.4;
  static constexpr double kOtherTurn = 0.7;
  TwoGroups() {
    vars(4);
    body("Root", "ReferenceSystemZero", {{1, 1}}, baseMatrix(KtMatrix3d(1.0), KtVector3d(0, 0, 1)));
    body("Child", "Root", {{6, 2}}, baseMatrix(rowRotation(0, kChildTilt), KtVector3d(0, 2, 0)));
    body("Other", "ReferenceSystemZero", {{2, 3}}, baseMatrix(rowRotation(1, kOtherTurn), KtVector3d(0, 0, 0)));
    real(1, "Root", KtVector3d(1, 2, 3));
    real(2, "Child", KtVector3d(1, 0, 0));
    real(3, "Other", KtVector3d(0, 0, 5));
    fix(4, "Child", KtVector3d(0, 1, 1));
  }
  // The forward kinematics written out: a point p of a bone maps to p · R + t.
  KtVector3d expected(int id, const KtVectorN& x) const {
    KtVector3d rootT(x[0], 0, 1);
    KtMatrix3d childR = product(rowRotation(2, x[1]), rowRotation(0, kChildTilt));
    KtVector3d childT = KtVector3d(0, 2, 0) + rootT;
    KtMatrix3d otherR = rowRotation(1, kOtherTurn);
    KtVector3d otherT = otherR.row(1) * x[2];
    switch (id) {
      case 1: return KtVector3d(1, 2, 3) + rootT;
      case 2: return rowTimes(KtVector3d(1, 0, 0), childR) + childT;
      case 3: return rowTimes(KtVector3d(0, 0, 5), otherR) + otherT;
      default: return rowTimes(KtVector3d(0, 1, 1), childR) + childT;
    }
  }
};

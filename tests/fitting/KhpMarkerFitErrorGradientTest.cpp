// The gradient and second-order functions of the marker-fit objective: their
// value against the value functions, their gradient against central
// differences on random skeletons, the known small cases, and the
// second-order matrix against its defining sum.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "FittingTestSupport.h"
#include "fitting/KhpMarkerFitError.h"
#include "tests/support/TestSupport.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

using Value = double (*)(KpBone*, const KtVectorN&, const KtActiveSet&, const KtVectorN*, double, double);
using Gradient = double (*)(KpBone*, const KtVectorN&, const KtActiveSet&, KtVectorN&, const KtVectorN*, double,
                            double);

struct Family {
  const char* name;
  Value value;
  Gradient gradient;
};
const Family kFamilies[] = {{"B", KhpMarkerFitErrorB, KhpMarkerFitErrorGradientB},
                            {"A", KhpMarkerFitErrorA, KhpMarkerFitErrorGradientA}};

// An n × n matrix as row pointers.
struct Matrix {
  explicit Matrix(uint32_t n) : cells(n * n, 7.0), rows(n) {
    for (uint32_t i = 0; i < n; ++i) rows[i] = cells.data() + i * n;
  }
  double** data() { return rows.data(); }
  double at(uint32_t i, uint32_t j) const { return rows[i][j]; }
  std::vector<double> cells;
  std::vector<double*> rows;
};

KtMarkerRecord* mark(KpBone* bone, uint32_t type, const KtVector3d& local, double weight,
                     KtMarkerRecord* pair = nullptr) {
  KtMarkerRecord* m = new KtMarkerRecord(0, type, local, bone, pair);
  m->weight = weight;
  return m;
}

void setGradientRay(KtMarkerRecord* m, uint32_t k, double weight, const KtVector3d& point, const KtVector3d& direction,
            double perRayWeight) {
  m->rays[k] = KtRay(weight, point, direction);
  m->rayWeights[k] = perRayWeight;
  if (m->rayCount < k + 1) m->rayCount = k + 1;
}

// One bone "B1" under the root with one record on variable 1 and a Fixed
// marker at local (1, 0, 0) measured at (0, 1, 0).
struct OneRecord : Skeleton {
  OneRecord(int32_t kind, int32_t axis) : set(1) {
    KpBone* b1 = add("B1", kRoot);
    addDof(b1, kind, axis, 1);
    mark(b1, kMarkerFixed, KtVector3d(1, 0, 0), 1)->measured = KtVector3d(0, 1, 0);
    root->buildEvaluationOrder();
    KpBone::prepareChain(root, set);
  }
  KtActiveSet set;
};

// A random skeleton of 2 to 5 bones over eight variables, with every kind of
// record and the marker types whose terms the gradient follows exactly.
class RandomBody : public Skeleton {
public:
  static constexpr uint32_t kVariables = 8;

  explicit RandomBody(unsigned seed) : random(seed), set(kVariables), x(kVariables), reference(kVariables) {
    int count = 2 + int(random() % 4);
    for (int i = 0; i < count; ++i) {
      KpBone* parent = bones.empty() || uniform(0, 1) < 0.3 ? root : bones[random() % bones.size()];
      std::string name = "bone" + std::to_string(i);
      KpBone* b = add(name.c_str(), parent->name.chars(), poseOf(int(random() % 3), uniform(-2, 2), point(1)));
      bones.push_back(b);
      addRecords(b);
      deform(b);
      for (int k = 1 + int(random() % 2); k > 0; --k)
        mark(b, kMarkerFixed, point(1), uniform(0.5, 2))->measured = point(2);
    }
    addMarkers();
    root->buildEvaluationOrder();
    KpBone::prepareChainNoFold(root);
    for (uint32_t i = 0; i < kVariables; ++i) {
      x[i] = uniform(-1, 1);
      reference[i] = uniform(-1, 1);
      set.value[i] = uniform(0.5, 2);
      if (i != 7 && uniform(0, 1) < 0.8) set.activate(int32_t(i + 1));
      bound(i);
    }
  }
  ~RandomBody() {
    for (KtMarkerRecord* r : loose) delete r;
  }

  double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); }
  KtVector3d point(double r) { return KtVector3d(uniform(-r, r), uniform(-r, r), uniform(-r, r)); }
  KtVector3d unit() {
    KtVector3d v = point(1);
    v.normalize();
    return v;
  }
  KpBone* anyBone() { return bones[random() % bones.size()]; }
  int32_t anyVariable() { return 1 + int32_t(random() % kVariables); }

  std::mt19937 random;
  std::vector<KpBone*> bones;
  std::vector<KtMarkerRecord*> loose;
  KtActiveSet set;
  KtVectorN x;
  KtVectorN reference;

private:
  // Rotations and translations on plain variables, two-term expressions and constants.
  void addRecords(KpBone* b) {
    for (int k = 1 + int(random() % 3); k > 0; --k) {
      int32_t kind = random() % 2 ? kRotate : kTranslate;
      int32_t axis = int32_t(random() % 3);
      double roll = uniform(0, 1);
      if (roll < 0.6) {
        addDof(b, kind, axis, anyVariable());
      } else if (roll < 0.8) {
        uint32_t terms[2] = {uint32_t(anyVariable()), uint32_t(anyVariable())};
        double coefficients[3] = {uniform(-1, 1), uniform(-2, 2), uniform(-2, 2)};
        KtDoubleLinkedList list;
        list.append(new KtDofAxis(kind, axis, -3, terms, coefficients));
        b->addDofs(list);
      } else {
        addDof(b, kind, axis, -1, uniform(-1, 1));
      }
    }
  }
  // Some bones twist or stretch their markers.
  void deform(KpBone* b) {
    double roll = uniform(0, 1);
    if (roll < 0.5) return;
    b->bodyType = roll < 0.75 ? 1 : 2;
    b->axis = unit();
    b->twistVariable = anyVariable();
    b->stretchVariable = anyVariable();
    b->foreArmLength = uniform(0.5, 2);
    b->stretchLength = uniform(0.5, 2);
  }
  void addMarkers() {
    // A Real pair without rays, an Artificial pair, direction markers.
    KtMarkerRecord* real = mark(anyBone(), kMarkerReal, point(1), uniform(0.5, 2));
    mark(anyBone(), kMarkerReal, point(1), uniform(0.5, 2), real);
    KtMarkerRecord* artificial = mark(anyBone(), kMarkerArtificial, point(1), uniform(0.5, 2));
    mark(anyBone(), kMarkerArtificial, point(1), uniform(0.5, 2), artificial);
    mark(anyBone(), kMarkerGlobalDirection, unit(), uniform(0.5, 2))->measured = unit();
    KtMarkerRecord* direction = mark(anyBone(), kMarkerDirectionPair, unit(), uniform(0.5, 2));
    mark(anyBone(), kMarkerDirectionPair, unit(), uniform(0.5, 2), direction);
    // A Generated marker following a point that no variable moves.
    KtMarkerRecord* still = new KtMarkerRecord(0, kMarkerFixed, point(1), nullptr);
    still->world = point(2);
    loose.push_back(still);
    mark(anyBone(), kMarkerGenerated, point(1), uniform(0.5, 2), still);
    // A Double and a Duplicate of a Fixed.
    KtMarkerRecord* fixed = mark(anyBone(), kMarkerFixed, point(1), uniform(0.5, 2));
    fixed->measured = point(2);
    mark(anyBone(), kMarkerDouble, point(1), uniform(0.5, 2), fixed);
    KtMarkerRecord* other = mark(anyBone(), kMarkerFixed, point(1), uniform(0.5, 2));
    other->measured = point(2);
    mark(anyBone(), kMarkerDuplicate, point(1), uniform(0.5, 2), other);
    // Real markers seen by rays, each with a component marker measured against it.
    for (uint32_t rays : {1u, 2u}) {
      KtMarkerRecord* seen = mark(anyBone(), kMarkerReal, point(1), uniform(0.5, 2));
      for (uint32_t k = 0; k < rays; ++k) setGradientRay(seen, k, uniform(0.5, 2), point(2), unit(), uniform(0.5, 2));
      seen->measured = point(2);
      KtMarkerRecord* component = mark(anyBone(), kMarkerOneGlobalComponent, point(1), uniform(0.5, 2));
      component->reference = seen;
      component->direction = unit();
      seen->addDependent(component);
    }
    // Components of themselves and of a Fixed.
    KtMarkerRecord* own = mark(anyBone(), kMarkerOneGlobalComponent, point(1), uniform(0.5, 2));
    own->measured = point(2);
    own->direction = unit();
    KtMarkerRecord* ofFixed = mark(anyBone(), kMarkerOneGlobalComponent, point(1), uniform(0.5, 2));
    ofFixed->reference = fixed;
    ofFixed->direction = unit();
  }
  // Bounds at least 0.1 away from x, on either side.
  void bound(uint32_t i) {
    double v = x[i];
    double near = uniform(0.1, 0.5) * (random() % 2 ? 1 : -1);
    set.lowerState[i] = random() % 2 ? -1.0 : uniform(1, 5);
    set.upperState[i] = random() % 2 ? -1.0 : uniform(1, 5);
    switch (random() % 4) {
      case 0:
        set.boundKind[i] = KtActiveSet::kUpperOnly;
        set.upperBound[i] = v + near;
        break;
      case 1:
        set.boundKind[i] = KtActiveSet::kLowerOnly;
        set.lowerBound[i] = v + near;
        break;
      case 2: {
        // Around v, above it or below it.
        set.boundKind[i] = KtActiveSet::kBothBounds;
        double side = double(int(random() % 3) - 1);
        double lower = side == 0 ? v - uniform(0.1, 0.5) : side > 0 ? v + uniform(0.1, 0.5) : v - uniform(1, 2);
        set.lowerBound[i] = lower;
        set.upperBound[i] = side == 0 ? v + uniform(0.1, 0.5) : side > 0 ? lower + 1 : v - uniform(0.1, 0.5);
        break;
      }
      default:
        break;
    }
  }
};

}  // namespace

TEST(KhpMarkerFitErrorGradient, MatchesCentralDifferencesOnRandomSkeletons) {
  const double h = 1e-6;
  for (unsigned seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE(seed);
    RandomBody body(seed);
    for (const Family& family : kFamilies) {
      SCOPED_TRACE(family.name);
      const double boundWeight = 7, referenceWeight = 0.3;
      KtVectorN g(RandomBody::kVariables);
      double value = family.gradient(body.root, body.x, body.set, g, &body.reference, boundWeight, referenceWeight);
      EXPECT_EQ(value, family.value(body.root, body.x, body.set, &body.reference, boundWeight, referenceWeight));
      for (uint32_t i = 0; i < RandomBody::kVariables; ++i) {
        if (!body.set.active[i]) {
          EXPECT_EQ(g[i], 0.0) << i;
          continue;
        }
        KtVectorN y = body.x;
        y[i] = body.x[i] + h;
        double up = family.value(body.root, y, body.set, &body.reference, boundWeight, referenceWeight);
        y[i] = body.x[i] - h;
        double down = family.value(body.root, y, body.set, &body.reference, boundWeight, referenceWeight);
        double slope = (up - down) / (2 * h);
        EXPECT_LE(std::fabs(2 * g[i] - slope), 1e-5 * std::max(1.0, std::fabs(g[i])))
            << "variable " << i << ": " << 2 * g[i] << " against " << slope;
      }
      // x is left alone and the pair weights and mode words are back.
      for (KpBone* b : body.bones)
        for (KtMarkerRecord* m = b->markers; m; m = m->nextInBone) {
          EXPECT_GT(m->weight, 0);
          EXPECT_TRUE(m->type != kMarkerArtificial || m->rayCount == 0);
        }
    }
  }
}

TEST(KhpMarkerFitErrorGradient, KnownSmallCases) {
  for (const Family& family : kFamilies) {
    SCOPED_TRACE(family.name);
    KtVectorN g(1);
    // A quarter of 2 − 2 sin θ by Z at 0; the same marker moved along X.
    OneRecord turned(kRotate, 2);
    EXPECT_EQ(family.gradient(turned.root, values({0}), turned.set, g, nullptr, 0, 0), 2.0);
    EXPECT_EQ(g[0], -1.0);
    OneRecord moved(kTranslate, 0);
    EXPECT_EQ(family.gradient(moved.root, values({0}), moved.set, g, nullptr, 0, 0), 2.0);
    EXPECT_EQ(g[0], 1.0);

    // A root alone: only the reference and bound parts, 10 · (3 − 1) for the bound.
    Skeleton alone;
    alone.root->buildEvaluationOrder();
    KtActiveSet set(2);
    set.activate(1);
    set.activate(2);
    set.boundKind[0] = KtActiveSet::kBothBounds;
    set.lowerBound[0] = -1;
    set.upperBound[0] = 1;
    set.value[1] = 0.5;
    KtVectorN g2(2);
    KtVectorN reference = values({3, 1});
    EXPECT_EQ(family.gradient(alone.root, values({3, 4}), set, g2, &reference, 10, 2), 40.0 + 9);
    EXPECT_EQ(g2[0], 20.0);
    EXPECT_EQ(g2[1], 3.0);  // 2 · 0.5 · (4 − 1)
  }
}

TEST(KhpMarkerFitErrorGradient, RecordsShareTheirBonesDerivative) {
  // parent turns about Z (variable 1); child, at (0, 1, 0) from it, moves along
  // X by the expression 0.5 + 2 x2 + 3 x3, turns by a constant, and by
  // variable 4, which is not active.
  Skeleton s;
  KpBone* parent = s.add("parent", kRoot);
  KpBone* child = s.add("child", "parent", KtPose(KtVector3d(0, 1, 0)));
  addDof(parent, kRotate, 2, 1);
  uint32_t terms[2] = {2, 3};
  double coefficients[3] = {0.5, 2, 3};
  KtDoubleLinkedList list;
  list.append(new KtDofAxis(kTranslate, 0, -3, terms, coefficients));
  child->addDofs(list);
  addDof(child, kRotate, 1, -1, 0.4);
  addDof(child, kRotate, 0, 4);
  addDof(child, kTranslate, 7, 1);  // an axis code outside 0-2 moves nothing
  KtMarkerRecord* m = mark(child, kMarkerFixed, KtVector3d(0, 0, 0), 2);
  m->measured = KtVector3d(1, 3, 0);
  s.root->buildEvaluationOrder();
  KpBone::prepareChainNoFold(s.root);
  KtActiveSet set(4);
  for (int32_t v = 1; v <= 3; ++v) set.activate(v);

  for (const Family& family : kFamilies) {
    SCOPED_TRACE(family.name);
    // At 0 the marker sits at (0.5, 1, 0): (p − m) = (−0.5, −2, 0).
    KtVectorN g(4);
    EXPECT_EQ(family.gradient(s.root, values({0, 0, 0, 0}), set, g, nullptr, 0, 0), 4.25);
    // Along X the share is −0.5 per unit of the expression; the parent's turn
    // about Z moves the marker by (−1, 0.5, 0).
    EXPECT_DOUBLE_EQ(g[1], -1.0);
    EXPECT_DOUBLE_EQ(g[2], -1.5);
    EXPECT_DOUBLE_EQ(g[0], 0.5 - 1.0);
    EXPECT_EQ(g[3], 0.0);  // not active
    KtDofAxis* outside = child->dofs->next->next->next;
    EXPECT_TRUE(vectorNear(outside->direction, KtVector3d(0, 0, 0), 0));
  }
}

TEST(KhpMarkerFitErrorGradient, PairsMoveBothBones) {
  // A Real pair without rays and a DirectionPair across two bones: the pair
  // term lands on both bones, as a force for the points and a pure moment for
  // the directions; the value holds each pair term once.
  Skeleton s;
  KpBone* a = s.add("a", kRoot, KtPose(KtVector3d(1, 0, 0)));
  KpBone* b = s.add("b", kRoot, KtPose(KtVector3d(0, 2, 0)));
  KtMarkerRecord* p1 = mark(a, kMarkerReal, KtVector3d(0, 0, 0), 1);
  KtMarkerRecord* p2 = mark(b, kMarkerReal, KtVector3d(0, 0, 0), 2, p1);
  KtMarkerRecord* d1 = mark(a, kMarkerDirectionPair, KtVector3d(1, 0, 0), 1);
  KtMarkerRecord* d2 = mark(b, kMarkerDirectionPair, KtVector3d(0, 1, 0), 3, d1);
  s.root->buildEvaluationOrder();
  KpBone::prepareChainNoFold(s.root);
  KtActiveSet set;
  KtVectorN g;
  // Sum: 3 · |(1, −2, 0)|² − 2 · 0; weights 3 + 2.
  EXPECT_EQ(KhpMarkerFitErrorGradientB(s.root, KtVectorN(), set, g, nullptr, 0, 0), 3.0);
  EXPECT_TRUE(vectorNear(a->force, KtVector3d(3, -6, 0), 0));
  EXPECT_TRUE(vectorNear(b->force, KtVector3d(-3, 6, 0), 0));
  // Moments: the pair point's p × g, plus W/4 · (other direction × own direction).
  EXPECT_TRUE(vectorNear(a->moment, KtVector3d::cross(p2->world, KtVector3d(3, -6, 0)) + KtVector3d(0, 0, -1), 0));
  EXPECT_TRUE(vectorNear(b->moment, KtVector3d::cross(p1->world, KtVector3d(-3, 6, 0)) + KtVector3d(0, 0, 1), 0));
  for (KtMarkerRecord* r : {p1, p2, d1, d2}) EXPECT_GT(r->weight, 0);
}

TEST(KhpMarkerFitErrorHessian, OneBoneByHand) {
  // Z turn (variable 1), then X shift (variable 2); a Real marker with two
  // rays at (1, 1, 0) measured at (2, 1, 0) with weight 2 feeds the sums.
  Skeleton s;
  KpBone* b = s.add("b", kRoot);
  addDof(b, kRotate, 2, 1);
  addDof(b, kTranslate, 0, 2);
  KtMarkerRecord* m = mark(b, kMarkerReal, KtVector3d(1, 1, 0), 2);
  setGradientRay(m, 0, 1, KtVector3d(0, 0, 0), KtVector3d(1, 0, 0), 1);
  setGradientRay(m, 1, 1, KtVector3d(0, 0, 0), KtVector3d(0, 1, 0), 1);
  m->measured = KtVector3d(2, 1, 0);
  s.root->buildEvaluationOrder();
  KpBone::prepareChainNoFold(s.root);
  KtActiveSet set(3);
  set.activate(1);
  set.activate(2);
  KtVectorN x = values({0, 0, 0}), g(3);
  Matrix h(3);
  double value = KhpMarkerFitErrorHessianB(s.root, x, set, g, h.data(), nullptr, 0, 0);
  EXPECT_EQ(value, KhpMarkerFitErrorB(s.root, x, set, nullptr, 0, 0));
  // Σ u J(p)·J(m) over u = 2: turn·turn 2 · (−1, 1, 0)·(−1, 2, 0) = 6,
  // shift·shift 2, turn of p against the shift of m −2; all over 2.
  const double expected[3][3] = {{3, -1, 0}, {-1, 1, 0}, {0, 0, 1}};
  for (uint32_t i = 0; i < 3; ++i)
    for (uint32_t j = 0; j < 3; ++j) EXPECT_EQ(h.at(i, j), expected[i][j]) << i << ", " << j;

  // Family A feeds none of its terms: only the unit row of the inactive variable stays.
  value = KhpMarkerFitErrorHessianA(s.root, x, set, g, h.data(), nullptr, 0, 0);
  EXPECT_EQ(value, KhpMarkerFitErrorA(s.root, x, set, nullptr, 0, 0));
  for (uint32_t i = 0; i < 3; ++i)
    for (uint32_t j = 0; j < 3; ++j) EXPECT_EQ(h.at(i, j), i == 2 && j == 2 ? 1.0 : 0.0) << i << ", " << j;
}

TEST(KhpMarkerFitErrorHessian, ChainAgainstItsDefiningSum) {
  // upper: Z turn (1), X shift (2); lower, at (0, 1, 0) below it: X turn (3),
  // Y shift (4), Z shift by variable 5, which is not active. Real markers with
  // two rays on both bones feed the sums; a Fixed one on lower does not.
  Skeleton s;
  KpBone* upper = s.add("upper", kRoot, poseOf(1, 0.3, KtVector3d(0.2, 0, 0)));
  KpBone* lower = s.add("lower", "upper", poseOf(0, -0.4, KtVector3d(0, 1, 0)));
  addDof(upper, kRotate, 2, 1);
  addDof(upper, kTranslate, 0, 2);
  addDof(lower, kRotate, 0, 3);
  addDof(lower, kTranslate, 1, 4);
  addDof(lower, kTranslate, 2, 5);
  struct Term {
    KpBone* bone;
    KtVector3d local, measured;
    double weight;
  };
  const Term terms[] = {{upper, {0.5, 0.2, 0}, {0.4, 0.9, -0.3}, 1.5},
                        {lower, {0.1, 0.6, -0.2}, {-0.3, 1.8, 0.4}, 2.5},
                        {lower, {-0.4, 0.1, 0.3}, {0.2, 1.1, 0.9}, 0.5}};
  std::vector<KtMarkerRecord*> fed;
  for (const Term& t : terms) {
    KtMarkerRecord* m = mark(t.bone, kMarkerReal, t.local, t.weight);
    setGradientRay(m, 0, 1, KtVector3d(0, 0, 0), KtVector3d(1, 0, 0), 1);
    setGradientRay(m, 1, 1, KtVector3d(0, 0, 0), KtVector3d(0, 1, 0), 1);
    m->measured = t.measured;
    fed.push_back(m);
  }
  mark(lower, kMarkerFixed, KtVector3d(0, 0, 1), 3)->measured = KtVector3d(1, 1, 1);
  s.root->buildEvaluationOrder();
  KpBone::prepareChainNoFold(s.root);
  KtActiveSet set(5);
  for (int32_t v = 1; v <= 4; ++v) set.activate(v);
  KtVectorN x = values({0.3, -0.2, 0.7, 0.1, 0.4}), g(5);
  Matrix h(5);
  double value = KhpMarkerFitErrorHessianB(s.root, x, set, g, h.data(), nullptr, 0, 0);
  EXPECT_EQ(value, KhpMarkerFitErrorB(s.root, x, set, nullptr, 0, 0));
  KtVectorN g2(5);
  KhpMarkerFitErrorGradientB(s.root, x, set, g2, nullptr, 0, 0);
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(g[i], g2[i]);

  // Each pair of records that moves a term's point adds u J_col(p)·J_row(m),
  // the row being the later record of one bone or the ancestor's record.
  KpBoneForwardKinematics(s.root, x);
  auto motion = [](const KtDofAxis* r, const KtVector3d& q) {
    return r->kind == kRotate ? KtVector3d::cross(r->direction, q - r->jointPosition) : r->direction;
  };
  double sums[5][5] = {};
  double weightSum = 3;
  for (const KtMarkerRecord* m : fed) {
    weightSum += m->weight;
    std::vector<std::pair<const KtDofAxis*, const KpBone*>> chain;
    for (const KpBone* b : {upper, lower}) {
      for (const KtDofAxis* r = b->dofs; r; r = r->next) chain.push_back({r, b});
      if (b == m->bone) break;
    }
    for (size_t i = 0; i < chain.size(); ++i)
      for (size_t j = i; j < chain.size(); ++j) {
        bool sameBone = chain[i].second == chain[j].second;
        const KtDofAxis* row = sameBone ? chain[j].first : chain[i].first;
        const KtDofAxis* col = sameBone ? chain[i].first : chain[j].first;
        sums[row->var - 1][col->var - 1] +=
            m->weight * KtVector3d::dot(motion(col, m->world), motion(row, m->measured));
      }
  }
  for (uint32_t i = 0; i < 5; ++i)
    for (uint32_t j = 0; j < 5; ++j) {
      double expected = i == j ? sums[i][i] / weightSum : (sums[i][j] + sums[j][i]) / weightSum;
      if (i == 4 || j == 4) expected = i == j ? 1.0 : 0.0;
      EXPECT_NEAR(h.at(i, j), expected, 1e-14) << i << ", " << j;
    }

  // Reference and violated bounds add their weights on the diagonal.
  set.boundKind[0] = KtActiveSet::kUpperOnly;
  set.upperBound[0] = 0;
  set.value[1] = 4;
  KtVectorN reference = values({0, 0, 0, 0, 0});
  Matrix penalised(5);
  KhpMarkerFitErrorHessianB(s.root, x, set, g, penalised.data(), &reference, 10, 0.5);
  for (uint32_t i = 0; i < 5; ++i) {
    double extra = i == 0 ? 10 + 0.5 : i == 1 ? 2 : i == 4 ? 0 : 0.5;
    EXPECT_NEAR(penalised.at(i, i), h.at(i, i) + extra, 1e-14) << i;
  }
}

TEST(KhpMarkerFitErrorGradient, RayFootsMoveWithBothMembersOfAPair) {
  // A Real marker o seen by one ray along X, its Double d and a component
  // marker measured against o, on three bones. Where the two feet on the ray
  // coincide, the terms of the pair do not depend on their shared
  // measurement to first order, so the gradient is exact there; the
  // component term passes its share on to both members of the pair.
  Skeleton s;
  KpBone* a = s.add("a", kRoot, KtPose(KtVector3d(0.5, 1, 0)));
  KpBone* b = s.add("b", kRoot, KtPose(KtVector3d(0.5, 0, 1)));
  KpBone* c = s.add("c", kRoot, KtPose(KtVector3d(2, 1, 1)));
  addDof(a, kTranslate, 0, 1);
  addDof(a, kRotate, 2, 2);
  addDof(b, kTranslate, 0, 3);
  addDof(b, kRotate, 1, 4);
  addDof(c, kTranslate, 2, 5);
  addDof(c, kTranslate, 0, 6);
  KtMarkerRecord* o = mark(a, kMarkerReal, KtVector3d(0, 0, 0), 1.5);
  setGradientRay(o, 0, 2, KtVector3d(0, 0, 0), KtVector3d(1, 0, 0), 0.75);
  mark(b, kMarkerDouble, KtVector3d(0, 0, 0), 0.5, o);
  KtMarkerRecord* l = mark(c, kMarkerOneGlobalComponent, KtVector3d(0, 0, 0), 2);
  l->reference = o;
  l->direction = KtVector3d(M_SQRT1_2, M_SQRT1_2, 0);
  o->addDependent(l);
  s.root->buildEvaluationOrder();
  KpBone::prepareChainNoFold(s.root);
  KtActiveSet set(6);
  for (int32_t v = 1; v <= 6; ++v) set.activate(v);
  const KtVectorN x(6);
  const double h = 1e-6;
  for (const Family& family : kFamilies) {
    SCOPED_TRACE(family.name);
    KtVectorN g(6);
    double value = family.gradient(s.root, x, set, g, nullptr, 0, 0);
    EXPECT_EQ(value, family.value(s.root, x, set, nullptr, 0, 0));
    for (uint32_t i = 0; i < 6; ++i) {
      KtVectorN y = x;
      y[i] = h;
      double up = family.value(s.root, y, set, nullptr, 0, 0);
      y[i] = -h;
      double down = family.value(s.root, y, set, nullptr, 0, 0);
      EXPECT_NEAR(2 * g[i], (up - down) / (2 * h), 1e-6) << i;
    }
    // The feet move along the ray with both members' shifts along X.
    EXPECT_NE(g[0], 0.0);
    EXPECT_NE(g[2], 0.0);
  }
}

}  // namespace ZTCL_TEST_FILE_ID

// The marker-fit objective of both families: posing with the quadrant
// cosine, twist and stretch, the error of every marker type, rays and pairs,
// and the reference and bound penalties.

#include <gtest/gtest.h>

#include <cmath>

#include "FittingTestSupport.h"
#include "fitting/KhpMarkerFitError.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

// Two bones under the root: a at (1, 0, 0) and b at (0, 2, 0); a comes first
// in the evaluation list. Markers added with mark() take part once select() ran.
struct TwoBones : Skeleton {
  TwoBones() { root->buildEvaluationOrder(); }
  KtMarkerRecord* mark(KpBone* bone, uint32_t type, const KtVector3d& local, double weight,
                       KtMarkerRecord* pair = nullptr) {
    KtMarkerRecord* m = new KtMarkerRecord(0, type, local, bone, pair);
    m->weight = weight;
    return m;
  }
  void select() {
    a->selectFitMarkers();
    b->selectFitMarkers();
  }
  double errorB() { return KhpMarkerFitErrorB(root, x, set, nullptr, 0, 0); }
  double errorA() { return KhpMarkerFitErrorA(root, x, set, nullptr, 0, 0); }

  KpBone* a = add("a", kRoot, KtPose(KtVector3d(1, 0, 0)));
  KpBone* b = add("b", kRoot, KtPose(KtVector3d(0, 2, 0)));
  KtVectorN x;
  KtActiveSet set;
};

void setRay(KtMarkerRecord* m, uint32_t k, double weight, const KtVector3d& point, const KtVector3d& direction,
            double perRayWeight = 1) {
  m->rays[k] = KtRay(weight, point, direction);
  m->rayWeights[k] = perRayWeight;
  if (m->rayCount < k + 1) m->rayCount = k + 1;
}

}  // namespace

TEST(KhpMarkerFitError, OneTurnedMarkerGivesTwoInBothFamilies) {
  Skeleton s;
  KpBone* b1 = s.add("B1", kRoot);
  addDof(b1, kRotate, 2, 1);
  KtMarkerRecord* m = new KtMarkerRecord(1, kMarkerFixed, KtVector3d(1, 0, 0), b1);
  m->measured = KtVector3d(0, 1, 0);
  s.root->buildEvaluationOrder();
  KtActiveSet set(1);
  KpBone::prepareChain(s.root, set);
  ASSERT_EQ(s.root->next, b1);

  KtVectorN x = values({0});
  EXPECT_EQ(KhpMarkerFitErrorB(s.root, x, set, nullptr, 0, 0), 2.0);
  EXPECT_EQ(KhpMarkerFitErrorA(s.root, x, set, nullptr, 0, 0), 2.0);
  EXPECT_TRUE(vectorNear(m->world, KtVector3d(1, 0, 0), 0));
  // A quarter turn brings the marker onto its measurement.
  x[0] = M_PI / 2;
  EXPECT_NEAR(KhpMarkerFitErrorB(s.root, x, set, nullptr, 0, 0), 0, 1e-30);
}

TEST(KhpMarkerFitError, WeightsAverageTheSquaredDistances) {
  TwoBones s;
  KtMarkerRecord* far = s.mark(s.a, kMarkerFixed, KtVector3d(0, 0, 0), 1);
  far->measured = KtVector3d(1, 2, 0);  // squared distance 4
  KtMarkerRecord* on = s.mark(s.b, kMarkerFixed, KtVector3d(1, 1, 1), 3);
  on->measured = KtVector3d(1, 3, 1);  // squared distance 0
  s.select();
  EXPECT_EQ(s.errorB(), 1.0);
  EXPECT_EQ(s.errorA(), 1.0);

  // Inactive bones are neither posed nor scored; a root alone scores 0.
  s.b->active = 0;
  s.b->world = KtPose(KtVector3d(9, 9, 9));
  EXPECT_EQ(s.errorB(), 4.0);
  EXPECT_TRUE(vectorNear(s.b->world.translation, KtVector3d(9, 9, 9), 0));
  s.a->active = 0;
  EXPECT_EQ(s.errorB(), 0.0);
}

TEST(KhpMarkerFitError, BoundsAndReferenceArePenalties) {
  Skeleton s;
  s.root->buildEvaluationOrder();
  KtActiveSet set(1);
  set.activate(1);
  set.boundKind[0] = KtActiveSet::kBothBounds;
  set.lowerBound[0] = -1;
  set.upperBound[0] = 1;
  KtVectorN x = values({3});
  EXPECT_EQ(KhpMarkerFitErrorB(s.root, x, set, nullptr, 10, 0), 40.0);
  EXPECT_EQ(KhpMarkerFitErrorA(s.root, x, set, nullptr, 10, 0), 40.0);
  EXPECT_EQ(x[0], 3.0);  // a penalty, not a projection

  struct Row {
    int32_t kind;
    double lowerWeight, upperWeight, value, expected;
  };
  // Bounds [−1, 1]; boundWeight 10.
  const Row rows[] = {
      {KtActiveSet::kBothBounds, 2, -1, -3, 8},     // own lower weight
      {KtActiveSet::kBothBounds, -1, 0, 3, 0},      // a weight of 0 stays 0
      {KtActiveSet::kBothBounds, -1, -1, 0.5, 0},   // inside
      {KtActiveSet::kUpperOnly, -1, 3, 2, 3},       // own upper weight
      {KtActiveSet::kUpperOnly, -1, -1, -5, 0},     // no lower bound
      {KtActiveSet::kLowerOnly, -1, -1, -2, 10},    // default weight
      {KtActiveSet::kLowerOnly, -1, -1, 5, 0},      // no upper bound
      {KtActiveSet::kNoBound, -1, -1, 100, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    set.boundKind[0] = row.kind;
    set.lowerState[0] = row.lowerWeight;
    set.upperState[0] = row.upperWeight;
    x[0] = row.value;
    EXPECT_EQ(KhpMarkerFitErrorB(s.root, x, set, nullptr, 10, 0), row.expected);
  }

  // The reference term: referenceWeight · Σ value_i (x_i − ref_i)², active variables only.
  KtActiveSet two(2);
  two.activate(1);
  two.value[0] = 0.5;
  KtVectorN reference = values({1, 100});
  KtVectorN y = values({3, 0});
  EXPECT_EQ(KhpMarkerFitErrorB(s.root, y, two, &reference, 10, 2), 4.0);
  EXPECT_EQ(KhpMarkerFitErrorA(s.root, y, two, &reference, 10, 2), 4.0);
  two.clear();
  EXPECT_EQ(KhpMarkerFitErrorB(s.root, y, two, &reference, 10, 2), 0.0);
}

TEST(KhpMarkerFitError, RotationCosinesFollowTheQuadrantRule) {
  EXPECT_NEAR(KhpQuadrantCosine(2, std::sin(2.0)), -0.41614683654714, 1e-12);
  EXPECT_NEAR(KhpQuadrantCosine(4, std::sin(4.0)), -0.65364362086361, 1e-12);
  for (double v : {-7.0, -2.0, -0.5, 0.0, 1.0, 1.6, 3.0, 3.2, 5.0, 6.0, 7.0, 100.0})
    EXPECT_NEAR(KhpQuadrantCosine(v, std::sin(v)), std::cos(v), 1e-7) << v;
  double huge = KhpQuadrantCosine(1e300, std::sin(1e300));
  EXPECT_NEAR(std::fabs(huge), std::sqrt(1 - std::sin(1e300) * std::sin(1e300)), 0);

  // The posing uses it: a marker at (1, 0, 0) turned about Z lands on (cos, sin, 0),
  // also on an inactive bone.
  Skeleton s;
  KpBone* b = s.add("b", kRoot);
  addDof(b, kRotate, 2, 1);
  KtMarkerRecord* m = new KtMarkerRecord(1, kMarkerFixed, KtVector3d(1, 0, 0), b);
  s.root->buildEvaluationOrder();
  b->selectFitMarkers();
  b->active = 0;
  KhpPoseMarkers(s.root, values({2}));
  EXPECT_NEAR(m->world.x, -0.41614683654714, 1e-12);
  KhpPoseMarkers(s.root, values({4}));
  EXPECT_NEAR(m->world.x, -0.65364362086361, 1e-12);
  EXPECT_NEAR(m->world.y, std::sin(4.0), 1e-15);
}

TEST(KhpMarkerFitError, PosingAgreesWithForwardKinematics) {
  Skeleton s;
  KpBone* hip = s.add("hip", kRoot, poseOf(2, 0.3, KtVector3d(0, 1, 0)));
  KpBone* knee = s.add("knee", "hip", poseOf(1, 0.7, KtVector3d(0, 0, 1)));
  KpBone* lost = s.add("lost", "nowhere", KtPose(KtVector3d(3, 0, 0)));
  s.root->local = poseOf(0, 0.2, KtVector3d(1, 1, 1));
  addDof(hip, kRotate, 0, 1);
  addDof(hip, kTranslate, 1, 2);
  addDof(knee, kRotate, 1, 3);
  addDof(knee, kRotate, 2, -1, 2.5);
  addDof(lost, kRotate, 2, 1);
  s.root->buildEvaluationOrder();
  for (double angle : {0.4, 2.0, -2.5, 4.0, 5.5}) {
    KtVectorN x = values({angle, 0.3, -angle});
    KhpPoseMarkers(s.root, x);
    KtPose posed[] = {hip->world, knee->world, lost->world};
    KpBoneForwardKinematics(s.root, x);
    EXPECT_TRUE(posesNear(posed[0], hip->world, 1e-14)) << angle;
    EXPECT_TRUE(posesNear(posed[1], knee->world, 1e-14)) << angle;
    EXPECT_TRUE(posesNear(posed[2], lost->world, 1e-14)) << angle;
  }

  // The objective poses a bone without parent from the root as well.
  KtMarkerRecord* m = new KtMarkerRecord(1, kMarkerFixed, KtVector3d(0, 0, 0), lost);
  lost->selectFitMarkers();
  KtVectorN x = values({0.4, 0.3, -0.4});
  KpBoneForwardKinematics(s.root, x);
  m->measured = lost->world.translation + KtVector3d(0, 0, 2);
  KtActiveSet none;
  EXPECT_NEAR(KhpMarkerFitErrorB(s.root, x, none, nullptr, 0, 0), 4, 1e-13);
  EXPECT_NEAR(KhpMarkerFitErrorA(s.root, x, none, nullptr, 0, 0), 4, 1e-13);
}

TEST(KhpMarkerFitError, TwistAndStretchDeformTheMarkerPoint) {
  Skeleton s;
  KpBone* b = s.add("b", kRoot);
  b->axis = KtVector3d(1, 0, 0);
  b->twistVariable = 1;
  b->foreArmLength = 2;
  b->stretchVariable = 2;
  b->stretchLength = 4;
  KtMarkerRecord* m = new KtMarkerRecord(1, kMarkerFixed, KtVector3d(2, 1, 0), b);
  s.root->buildEvaluationOrder();
  b->selectFitMarkers();
  const double c = std::cos(0.7), sn = std::sin(0.7);
  const struct {
    uint32_t bodyType;
    KtVector3d expected;
  } rows[] = {{0, {2, 1, 0}}, {1, {2, c, sn}}, {2, {2.25, 1, 0}}, {3, {2.25, 1, 0}}};
  for (const auto& row : rows) {
    b->bodyType = row.bodyType;
    KhpPoseMarkers(s.root, values({0.7, 0.5}));
    EXPECT_TRUE(vectorNear(m->world, row.expected, 1e-15)) << row.bodyType;
  }
}

TEST(KhpMarkerFitError, OneRayMeasuresARealMarkerInFamilyB) {
  TwoBones s;
  KtMarkerRecord* real = s.mark(s.a, kMarkerReal, KtVector3d(0, 2, 3), 3);
  setRay(real, 0, 2, KtVector3d(0, 0, 0), KtVector3d(1, 0, 0));
  KtMarkerRecord* fixed = s.mark(s.b, kMarkerFixed, KtVector3d(0, 0, 0), 1);
  fixed->measured = KtVector3d(0, 3, 0);
  s.select();
  // Prediction (1, 2, 3), foot (1, 0, 0): 3 · 2 · 13 against 1 · 1.
  EXPECT_DOUBLE_EQ(s.errorB(), (78.0 + 1) / 7);
  EXPECT_TRUE(vectorNear(real->measured, KtVector3d(1, 0, 0), 0));
}

TEST(KhpMarkerFitError, RaysOfARealMarkerInFamilyA) {
  TwoBones s;
  KtMarkerRecord* real = s.mark(s.a, kMarkerReal, KtVector3d(0, 2, 3), 5);
  setRay(real, 0, 1, KtVector3d(0, 0, 0), KtVector3d(1, 0, 0), 2);
  setRay(real, 1, 3, KtVector3d(0, 0, 0), KtVector3d(0, 1, 0), 1);
  s.select();
  // Family B scores a marker of two rays against its measured position as it is.
  EXPECT_EQ(s.errorB(), 14.0);
  // Family A: feet (1, 0, 0) and (0, 2, 0) with squared distances 13 and 10.
  EXPECT_EQ(s.errorA(), 12.0);
  EXPECT_TRUE(vectorNear(real->rayPoints[0], KtVector3d(1, 0, 0), 0));
  EXPECT_TRUE(vectorNear(real->rayPoints[1], KtVector3d(0, 2, 0), 0));
  EXPECT_TRUE(vectorNear(real->measured, KtVector3d(0.25, 1.5, 0), 0));
  // A ray count past the room for rays reads only the rays there are.
  for (uint32_t k = 2; k < KtMarkerRecord::kMaxRays; ++k) setRay(real, k, 1, KtVector3d(0, 0, 0), KtVector3d(0, 0, 1));
  double full = s.errorA();
  real->rayCount = 100000;
  EXPECT_EQ(s.errorA(), full);
}

TEST(KhpMarkerFitError, APairWithOneRayMeetsOnTheRay) {
  TwoBones s;
  KtMarkerRecord* real = s.mark(s.a, kMarkerReal, KtVector3d(0, 1, 0), 1);
  KtMarkerRecord* twin = s.mark(s.b, kMarkerDouble, KtVector3d(3, -2, 2), 3, real);
  setRay(real, 0, 2, KtVector3d(0, 0, 0), KtVector3d(1, 0, 0));
  s.select();
  // Predictions (1, 1, 0) and (3, 0, 2), feet x = 1 and 3, meeting at x = 2.5.
  EXPECT_DOUBLE_EQ(s.errorB(), 4.0);
  EXPECT_TRUE(vectorNear(real->measured, KtVector3d(2.5, 0, 0), 0));
  EXPECT_EQ(real->weight, 1.0);
  EXPECT_EQ(twin->weight, 3.0);

  EXPECT_DOUBLE_EQ(s.errorA(), 3.75);
  EXPECT_TRUE(vectorNear(real->rayPoints[0], KtVector3d(2.5, 0, 0), 0));
  EXPECT_EQ(real->weight, 1.0);
  EXPECT_EQ(twin->weight, 3.0);
}

TEST(KhpMarkerFitError, APairWithoutRaysIsScoredOnce) {
  TwoBones s;
  KtMarkerRecord* p1 = s.mark(s.a, kMarkerReal, KtVector3d(0, 2, 0), 1);     // (1, 2, 0)
  KtMarkerRecord* p2 = s.mark(s.b, kMarkerReal, KtVector3d(1, 0, 0), 2, p1);  // (1, 2, 0) + ...
  p2->localCoordinates = KtVector3d(1, 2, 0);                                 // (1, 4, 0): distance² 4
  KtMarkerRecord* still = s.mark(s.b, kMarkerFixed, KtVector3d(0, 0, 0), 1);
  still->measured = KtVector3d(0, 2, 0);
  s.select();
  // (1 + 2) · 4 once, against the weights 3 and 1.
  EXPECT_EQ(s.errorB(), 3.0);
  EXPECT_EQ(s.errorA(), 3.0);
  EXPECT_EQ(p1->weight, 1.0);
  EXPECT_EQ(p2->weight, 2.0);
}

TEST(KhpMarkerFitError, EveryMarkerTypeScoresByItsRule) {
  // a is at (1, 0, 0), b at (0, 2, 0); each case adds its markers and gives
  // the error of family B and of family A.
  struct Case {
    const char* name;
    void (*build)(TwoBones& s);
    double errorB, errorA;
  };
  const Case cases[] = {
      {"GlobalDirection",
       [](TwoBones& s) { s.mark(s.a, kMarkerGlobalDirection, {0, 0, 1}, 2)->measured = {0, 0.6, 0.8}; }, -0.8,
       -0.8},
      {"DirectionPair",
       [](TwoBones& s) {
         KtMarkerRecord* d1 = s.mark(s.a, kMarkerDirectionPair, {1, 0, 0}, 1);
         s.mark(s.b, kMarkerDirectionPair, {0.6, 0.8, 0}, 3, d1);
       },
       -0.6, -0.6},
      {"Artificial",
       [](TwoBones& s) {
         KtMarkerRecord* a1 = s.mark(s.a, kMarkerArtificial, {0, 0, 0}, 1);  // (1, 0, 0)
         s.mark(s.b, kMarkerArtificial, {1, 0, 2}, 2, a1);                    // (1, 2, 2)
       },
       8.0, 8.0},
      {"Scaling", [](TwoBones& s) { s.mark(s.a, kMarkerScaling, {0, 0, 0}, 1); }, 0.0, 0.0},
      {"Generated",
       [](TwoBones& s) {
         KtMarkerRecord* g = s.mark(s.a, kMarkerFixed, {0, 0, 0}, 0);
         s.mark(s.b, kMarkerGenerated, {0, 0, 0}, 2, g);
       },
       5.0, 5.0},
      {"Double of a Fixed",
       [](TwoBones& s) {
         KtMarkerRecord* f = s.mark(s.a, kMarkerFixed, {0, 0, 0}, 0);
         f->measured = {0, 2, 1};
         s.mark(s.b, kMarkerDouble, {0, 0, 0}, 2, f);
       },
       1.0, 1.0},
      // The Reals below sit on an inactive bone, so that they are neither posed nor scored.
      {"Duplicate of a Real without rays",
       [](TwoBones& s) {
         KtMarkerRecord* r = s.mark(s.a, kMarkerReal, {0, 0, 0}, 1);
         s.a->active = 0;
         r->world = {1, 0, 0};
         s.mark(s.b, kMarkerDuplicate, {0, 0, 0}, 2, r);
       },
       5.0, 5.0},
      {"Duplicate of a Real with rays",
       [](TwoBones& s) {
         KtMarkerRecord* r = s.mark(s.a, kMarkerReal, {0, 0, 0}, 1);
         setRay(r, 0, 3, {0, 0, 0}, {0, 0, 1}, 5);
         s.a->active = 0;
         r->rayPoints[0] = {0, 0, 0};
         r->measured = {0, 1, 0};
         s.mark(s.b, kMarkerDuplicate, {0, 0, 0}, 2, r);
       },
       // B: the measured position, the weight 2 · 3. A: the per-ray point with its weight 5.
       1.0, 4.0},
      {"Component of itself",
       [](TwoBones& s) {
         KtMarkerRecord* c = s.mark(s.b, kMarkerOneGlobalComponent, {0, 0, 0}, 2);
         c->measured = {5, 5, 5};
         c->direction = {0, 1, 0};
       },
       27.0, 27.0},
      {"Component of a Real without rays",
       [](TwoBones& s) {
         KtMarkerRecord* r = s.mark(s.a, kMarkerReal, {0, 0, 0}, 1);
         r->measured = {5, 5, 5};
         KtMarkerRecord* c = s.mark(s.b, kMarkerOneGlobalComponent, {0, 0, 0}, 2);
         c->reference = r;
         c->direction = {0, 1, 0};
       },
       0.0, 0.0},
      {"Component of a Real with rays",
       [](TwoBones& s) {
         KtMarkerRecord* r = s.mark(s.a, kMarkerReal, {0, 0, 0}, 2);
         setRay(r, 0, 1, {0, 0, 1}, {1, 0, 0});
         setRay(r, 1, 3, {0, 0, 2}, {1, 0, 0});
         s.a->active = 0;  // the per-ray points stay as set
         r->rayPoints[0] = {0, 0, 1};
         r->rayPoints[1] = {0, 0, 2};
         r->measured = {0, 0, 4};
         KtMarkerRecord* c = s.mark(s.b, kMarkerOneGlobalComponent, {0, -2, 0}, 4);
         c->reference = r;
         c->direction = {0, 0, 1};
       },
       // B: 4 · 3 · 16 over 4. A: weights 1 · 4 / 2 and 3 · 4 / 2: (2 · 1 + 6 · 4) / (8 / 3).
       48.0, 9.75},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TwoBones s;
    c.build(s);
    s.select();
    EXPECT_DOUBLE_EQ(s.errorB(), c.errorB);
    EXPECT_DOUBLE_EQ(s.errorA(), c.errorA);
    // Every weight and mode word is back as it was after a full pass.
    for (KpBone* bone : {s.a, s.b})
      for (KtMarkerRecord* m = bone->markers; m; m = m->nextInBone) {
        EXPECT_GE(m->weight, 0);
        EXPECT_TRUE(m->type != kMarkerArtificial || m->rayCount == 0);
      }
  }
}

}  // namespace ZTCL_TEST_FILE_ID

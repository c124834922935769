#include "motion/KaRetargetMotion.h"

#include <gtest/gtest.h>

#include <cmath>

#include "motion/KaBodyPose.h"
#include "tests/motion/MappingTestSupport.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

using mappingtest::addBody;
using mappingtest::bodyMap;
using mappingtest::codes;
using mappingtest::motionOf;
using mappingtest::values;

// Root, body 1 under it and body 2 under body 1, at the origins given.
void fillChain(KaModel& m, KtPoint first, KtPoint second) {
  m.addRootBody();
  addBody(m, 1, 0, "upper", first);
  addBody(m, 2, 1, "lower", second);
}

KtCoordSystem turnedAboutX(float angle, KtPoint origin = KtPoint()) {
  KtCoordSystem m;
  m.rotateX(angle);
  m.setOrigin(origin);
  return m;
}

// The ids of the body map's transforms in list order.
std::string ids(const KaUnlockedBodyMap& map) {
  std::string s;
  for (KtListReadCursor<KaUnlockedTransform*> c(&map.transforms()); !c.atEnd(); c.next())
    s += (s.empty() ? "" : " ") + std::to_string(c.item()->sysVarId());
  return s;
}

void expectNear(const KtCoordSystem& got, const KtCoordSystem& want, const char* what) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(got.m[i], want.m[i], 1e-4f) << what << " element " << i;
}

// E · (F · D) for the target and source bodies of the id and the source pose F.
KtCoordSystem expectedPose(const KaModel& target, const KaModel& source, int id, const KtCoordSystem& f) {
  auto toRoot = [](const KaBody& b) {
    return b.parent() ? KaBodyToRootMatrix(*b.parent()) : KtCoordSystem::identity;
  };
  const KaBody& t = *target.body(id);
  const KaBody& s = *source.body(id);
  KtCoordSystem d, inverse;
  KtCoordSystem::multiply(d, t.matrix(), toRoot(t));
  KtCoordSystem::scaledInverse(inverse, toRoot(s));
  KtCoordSystem::multiply(d, d, inverse);
  KtCoordSystem::scaledInverse(inverse, s.matrix());
  KtCoordSystem::multiply(d, d, inverse);
  KtCoordSystem fd = f, e, x;
  fd *= d;
  KtCoordSystem::scaledInverse(e, d);
  KtCoordSystem::multiply(x, e, fd);
  return x;
}

// Source and target chains whose rest matrices are all the identity; the
// tests change what they need.
struct Retarget {
  KaModel source, target;
  KaUnlockedMapping sourceMapping, out;
  KaMotion retargeted;

  Retarget() {
    fillChain(source, KtPoint(), KtPoint());
    fillChain(target, KtPoint(), KtPoint());
  }
  void run(const KaMotion& motion) { KaRetargetMotion(out, retargeted, target, source, sourceMapping, motion); }
};

TEST(KaRetargetMotionTest, SameRestWithoutBodyMapsHandlesNoBody) {
  for (bool translatedRest : {false, true}) {
    Retarget r;
    if (translatedRest) r.target.body(2)->setMatrix(turnedAboutX(0.0f, KtPoint(0, 2, 0)));
    r.out.addBodyMapCopy(bodyMap(5, {1, 0, 0, 0, 0, 0}));
    r.run(motionOf({{4, values({1, 2})}, {9, values({3, 4})}}));
    EXPECT_EQ(r.out.bodyMapCount(), 1);
    EXPECT_EQ(r.retargeted.numSysVars(), 0);
    ASSERT_EQ(r.retargeted.frameCount(), 2);
    EXPECT_EQ(r.retargeted.frame(0)->id(), 4);
    EXPECT_EQ(r.retargeted.frame(1)->id(), 9);
    EXPECT_EQ(r.retargeted.frame(1)->numValues(), 0);
  }
}

TEST(KaRetargetMotionTest, TranslatedBodiesGetConsecutiveVariables) {
  Retarget r;
  r.sourceMapping.addBodyMapCopy(bodyMap(1, {1, 2, 3, 4, 5, 6}));
  r.sourceMapping.addBodyMapCopy(bodyMap(2, {7, 0, 0, 0, 0, 0}));
  KaMotion motion = motionOf({{1, values({0.5f, -1, 2, 0.1f, 0.2f, 0.3f, 4})}});
  r.run(motion);
  struct Row {
    int bodyId;
    const char* ids;
  } rows[] = {{1, "1 2 3 4 5 6"}, {2, "7 8 9 10 11 12"}};
  for (const Row& row : rows) {
    const KaUnlockedBodyMap* map = r.out.bodyMap(row.bodyId);
    ASSERT_NE(map, nullptr) << row.bodyId;
    EXPECT_EQ(codes(*map), "tx ty tz rz ry rx");
    EXPECT_EQ(ids(*map), row.ids);
  }
  EXPECT_EQ(r.out.numSysVars(), 12);
  ASSERT_EQ(r.retargeted.numSysVars(), 12);

  // With equal rests each body moves exactly as its source did.
  const KaFrameValues& got = r.retargeted.frame(0)->values();
  for (int id : {1, 2}) {
    KtCoordSystem want, have;
    KaBodyCoordSystem(want, motion.frame(0)->values(), KaReadOnlyBodyMapWrapper(r.sourceMapping.bodyMap(id)));
    KaBodyCoordSystem(have, got, KaReadOnlyBodyMapWrapper(r.out.bodyMap(id)));
    expectNear(have, want, id == 1 ? "body 1" : "body 2");
  }
  EXPECT_NEAR(got[6], 4.0f, 1e-5f);

  // Retargeted in place, the motion gets the same values.
  Retarget inPlace;
  inPlace.sourceMapping = r.sourceMapping;
  KaRetargetMotion(inPlace.out, motion, inPlace.target, inPlace.source, inPlace.sourceMapping, motion);
  EXPECT_EQ(motion, r.retargeted);
}

TEST(KaRetargetMotionTest, RotationOnlySourceGivesLockedTranslations) {
  Retarget r;
  r.sourceMapping.addBodyMapCopy(bodyMap(2, {0, 0, 0, 0, 0, 1}));  // RZ on variable 1
  r.run(motionOf({{1, values({0.7f})}, {2, values({-0.4f})}}));
  ASSERT_NE(r.out.bodyMap(2), nullptr);
  EXPECT_EQ(r.out.bodyMap(1), nullptr);
  EXPECT_EQ(codes(*r.out.bodyMap(2)), "tx ty tz rz ry rx");
  EXPECT_EQ(ids(*r.out.bodyMap(2)), "0 0 0 1 2 3");
  const float want[] = {0.7f, -0.4f};
  for (int i = 0; i < 2; ++i) {
    const KaFrameValues& v = r.retargeted.frame(i)->values();
    ASSERT_EQ(v.count(), 3);
    EXPECT_NEAR(v[0], want[i], 1e-5f) << "rz, frame " << i;
    EXPECT_NEAR(v[1], 0.0f, 1e-5f) << "ry, frame " << i;
    EXPECT_NEAR(v[2], 0.0f, 1e-5f) << "rx, frame " << i;
  }
}

TEST(KaRetargetMotionTest, RestDifferenceIsHandledInEveryFrame) {
  Retarget r;
  r.target.body(1)->setMatrix(turnedAboutX(0.5f, KtPoint(0, 0, 1)));
  r.sourceMapping.addBodyMapCopy(bodyMap(2, {1, 0, 0, 0, 2, 3}));  // TX, RY and RZ move
  KaMotion motion = motionOf({{1, values({0.3f, 0.2f, 0.9f})}, {2, values({-1, -0.6f, 0.1f})}});
  r.run(motion);
  // Body 1, turned at rest without a source body map: locked translations and
  // rotations 1-3, whose values give E · D (the identity) in every frame.
  ASSERT_NE(r.out.bodyMap(1), nullptr);
  EXPECT_EQ(ids(*r.out.bodyMap(1)), "0 0 0 1 2 3");
  // Body 2 is turned at rest through its parent and translates: 4-9.
  ASSERT_NE(r.out.bodyMap(2), nullptr);
  EXPECT_EQ(ids(*r.out.bodyMap(2)), "4 5 6 7 8 9");
  ASSERT_EQ(r.retargeted.numSysVars(), 9);
  for (int i = 0; i < 2; ++i) {
    const KaFrameValues& v = r.retargeted.frame(i)->values();
    KtCoordSystem have, f;
    KaBodyCoordSystem(have, v, KaReadOnlyBodyMapWrapper(r.out.bodyMap(1)));
    expectNear(have, expectedPose(r.target, r.source, 1, KtCoordSystem::identity), "body 1");
    KaBodyCoordSystem(have, v, KaReadOnlyBodyMapWrapper(r.out.bodyMap(2)));
    KaBodyCoordSystem(f, motion.frame(i)->values(), KaReadOnlyBodyMapWrapper(r.sourceMapping.bodyMap(2)));
    expectNear(have, expectedPose(r.target, r.source, 2, f), "body 2");
  }
}

}  // namespace

}  // namespace ZTCL_TEST_FILE_ID

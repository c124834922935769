#include "motion/KaInterpolateFrames.h"

#include <gtest/gtest.h>

#include "math/KtQuaternion.h"
#include "tests/motion/MappingTestSupport.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

using mappingtest::bodyMap;
using mappingtest::values;

// TX TY TZ on 1-3, RX RY RZ on 4-6, in the order TX TY TZ RZ RY RX.
KaUnlockedBodyMap fullMap() { return bodyMap(1, {1, 2, 3, 4, 5, 6}); }

KaFrame frameOf(int id, std::initializer_list<float> v) { return KaFrame(id, values(v)); }

TEST(KaInterpolateFramesTest, EndsGiveTheFramesValues) {
  KaUnlockedBodyMap map = fullMap();
  KaFrame a = frameOf(1, {1, 2, 3, 0.3f, -0.2f, 0.5f});
  KaFrame b = frameOf(2, {-1, 0, 4, -0.4f, 0.6f, 1.5f});
  for (float t : {0.0f, 1.0f}) {
    KaFrame out = frameOf(9, {9, 9, 9, 9, 9, 9});
    KaInterpolateBodyTransforms(out, a, b, KaWritableBodyMapWrapper(&map), t);
    const KaFrame& want = t == 0.0f ? a : b;
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(out.values()[i], want.values()[i], 1e-4f) << "t " << t << " value " << i;
  }
}

TEST(KaInterpolateFramesTest, RotationsTurnAlongTheShortestWayOrLinearly) {
  // All three free: the orientation lies on the rotation from a's to b's.
  KaUnlockedBodyMap map = fullMap();
  KaFrame a = frameOf(1, {0, 0, 0, 0.3f, -0.2f, 0.5f});
  KaFrame b = frameOf(2, {2, 0, 0, -0.4f, 0.6f, 1.5f});
  KaFrame out = frameOf(3, {0, 0, 0, 0, 0, 0});
  KaInterpolateBodyTransforms(out, a, b, KaWritableBodyMapWrapper(&map), 0.3f);
  KtRotMatrix ra, rb, got;
  KaReadOnlyBodyMapWrapper reader(&map);
  KaBodyRotationMatrix(ra, a.values(), reader);
  KaBodyRotationMatrix(rb, b.values(), reader);
  KaBodyRotationMatrix(got, out.values(), reader);
  EXPECT_TRUE(got.isNear(KtInterpolateRotation(ra, rb, 0.3f)));
  EXPECT_NEAR(out.values()[0], 0.6f, 1e-6f);

  // Only RZ free: its amount is the linear blend, even across a large turn.
  KaUnlockedBodyMap onlyZ = bodyMap(1, {0, 0, 0, 0, 0, 1});
  KaFrame za = frameOf(1, {0.0f}), zb = frameOf(2, {5.0f}), zout = frameOf(3, {0.0f});
  KaInterpolateBodyTransforms(zout, za, zb, KaWritableBodyMapWrapper(&onlyZ), 0.25f);
  EXPECT_FLOAT_EQ(zout.values()[0], 1.25f);

  // A locked variable keeps its value; three rotations of which one is
  // locked still turn along the shortest way through the free ones.
  KaLockedSysVarSet locked;
  locked.present = true;
  locked.ids = {1};
  KaFrame lout = frameOf(3, {7, 0, 0, 0, 0, 0});
  KaInterpolateBodyTransforms(lout, a, b, KaWritableBodyMapWrapper(&map, &locked), 0.5f);
  EXPECT_EQ(lout.values()[0], 7.0f);

  // Three rotations about two axes have no order: the rotation values stay.
  KaUnlockedBodyMap twoAxes(1);
  twoAxes.appendTransform(kKaCodeRX, 1);
  twoAxes.appendTransform(kKaCodeRZ, 2);
  twoAxes.appendTransform(kKaCodeRX, 3);
  KaFrame ta = frameOf(1, {0, 0, 0}), tb = frameOf(2, {1, 1, 1}), tout = frameOf(3, {4, 4, 4});
  KaInterpolateBodyTransforms(tout, ta, tb, KaWritableBodyMapWrapper(&twoAxes), 0.5f);
  EXPECT_EQ(mappingtest::joined(tout.values()), "4 4 4");
}

TEST(KaInterpolateFramesTest, AttributesBlendOrCopy) {
  KaUnlockedBodyMap map = bodyMap(1, {0, 0, 0, 0, 0, 0});
  map.attributes().append(KaBodyMapAttribute("only", 0, 1));
  map.attributes().append(KaBodyMapAttribute("both", 0, 2));
  map.attributes().append(KaBodyMapAttribute("count", 0, 3));
  KaFrame a = frameOf(1, {0}), b = frameOf(2, {0});
  a.setUserTag("body1.only", "2.5");
  a.setUserTag("body1.both", "1");
  b.setUserTag("body1.both", "3");
  a.setUserTag("body1.count", "1");
  b.setUserTag("body1.count", "4");
  for (float t : {0.0f, 0.5f, 1.0f}) {
    KaFrame out = frameOf(3, {0});
    KaInterpolateBodyTransforms(out, a, b, KaWritableBodyMapWrapper(&map), t);
    EXPECT_EQ(std::string(out.userTagValue("body1.only").chars()), "2.5") << t;
    double both = 0;
    ASSERT_TRUE(out.userTagValue("body1.both").toDouble(both));
    EXPECT_DOUBLE_EQ(both, 1.0 + 2.0 * t);
  }
}

TEST(KaInterpolateFramesTest, NearerFrameGivesTimecodeAndTags) {
  KaUnlockedMapping mapping;
  KaFrame a = frameOf(1, {0, 10}), b = frameOf(2, {4, 20});
  a.setTimecode("master", 100, 0.0f);
  a.setUserTag("from", "a");
  b.setUserTag("from", "b");
  struct Row {
    float t;
    const char* from;
    bool hasMaster;
  };
  for (Row row : {Row{0.5f, "b", false}, Row{0.49f, "a", true}}) {
    KaFrame out = frameOf(5, {0, 0, 0});
    KaInterpolateFrames(out, a, b, mapping, false, row.t);
    EXPECT_EQ(std::string(out.userTagValue("from").chars()), row.from) << row.t;
    EXPECT_EQ(out.masterTimecode().isSet(), row.hasMaster) << row.t;
    EXPECT_NEAR(out.values()[0], 4.0f * row.t, 1e-6f);
    EXPECT_NEAR(out.values()[1], 10.0f + 10.0f * row.t, 1e-5f);
    EXPECT_EQ(out.values()[2], 0.0f);  // a and b hold no third value
  }

  // Merged: a's tags, then b's under a numbered name; both master timecodes blend.
  b.setTimecode("master", 100, 0.0f);
  KaFrame out = frameOf(5, {0, 0});
  KaInterpolateFrames(out, a, b, mapping, true, 0.5f);
  EXPECT_EQ(std::string(out.userTagValue("from").chars()), "a");
  EXPECT_EQ(std::string(out.userTagValue("from2").chars()), "b");
  EXPECT_TRUE(out.masterTimecode().isSet());
}

TEST(KaInterpolateFramesTest, SplineRefitsTheFramesBetweenKeys) {
  KaUnlockedBodyMap map = fullMap();
  KaMotion motion;
  // Key 1 at rest turned 3.0 about Z, key 11 ten inches along X and turned 4.0;
  // frame 5 is missing.
  motion.appendFrame(frameOf(1, {0, 0, 0, 0, 0, 3.0f}));
  for (int id = 2; id <= 10; ++id)
    if (id != 5) motion.appendFrame(frameOf(id, {9, 9, 9, 9, 9, 9}));
  motion.appendFrame(frameOf(11, {10, 0, 0, 0, 0, 4.0f}));
  KtDArray<int> keys;
  keys.append(1);
  keys.append(11);
  KaSplineBodyMotion(motion, keys, KaWritableBodyMapWrapper(&map));
  EXPECT_EQ(mappingtest::joined(motion.frame(0)->values()), "0 0 0 0 0 3");
  EXPECT_EQ(mappingtest::joined(motion.findFrame(11)->values()), "10 0 0 0 0 4");
  EXPECT_EQ(motion.findFrame(5), nullptr);
  EXPECT_EQ(motion.frameCount(), 10);
  // Each frame takes the one before as its reference, so the Z turn keeps
  // counting past pi, across the gap at 5 too.
  for (int id : {2, 4, 6, 10}) {
    const KaFrameValues& v = motion.findFrame(id)->values();
    EXPECT_NEAR(v[0], float(id - 1), 1e-4f) << id;
    EXPECT_NEAR(v[1], 0.0f, 1e-4f) << id;
    EXPECT_NEAR(v[5], 3.0f + 0.1f * float(id - 1), 1e-4f) << id;
    EXPECT_NEAR(v[3], 0.0f, 1e-4f) << id;
  }
}

TEST(KaInterpolateFramesTest, SplineWithUnsoundKeysDoesNothing) {
  KaUnlockedBodyMap map = fullMap();
  for (std::initializer_list<int> keyList : {std::initializer_list<int>{}, {1, 1, 3}, {3, 1}, {1, 4}}) {
    KaMotion motion;
    for (int id = 1; id <= 3; ++id) motion.appendFrame(frameOf(id, {float(id), 0, 0, 0, 0, 0}));
    KaMotion before = motion;
    KtDArray<int> keys;
    for (int k : keyList) keys.append(k);
    KaSplineBodyMotion(motion, keys, KaWritableBodyMapWrapper(&map));
    EXPECT_TRUE(motion == before) << mappingtest::joined(keys);
  }
}

}  // namespace

}  // namespace ZTCL_TEST_FILE_ID

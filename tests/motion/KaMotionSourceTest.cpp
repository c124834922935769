/*
 * Tests KaMotionSource, whose motion, model and mapping pointers the tests set directly. Its
 * retiming members must give the same frames as the free KaRetimeFrames functions called with the
 * same arguments. Its frame-id and body-matrix queries are checked against which of those pointers
 * are set.
 */
#include "motion/KaMotionSource.h"

#include <gtest/gtest.h>

#include <cmath>

#include "motion/KaRetimeFrames.h"
#include "tests/motion/MappingTestSupport.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

using mappingtest::addBody;
using mappingtest::addBodyMaps;
using mappingtest::bodyMap;
using mappingtest::countingMotion;
using mappingtest::idValues;
using mappingtest::values;
using motiontest::takeMessages;

TEST(KaMotionSourceTest, RetimingMembersUseTheNamedServices) {
  KaMotion motion = countingMotion(1, 20);
  KaMotionSource source;
  source.motion = &motion;
  KaMotion member, named;
  EXPECT_TRUE(source.retime(3, 5, 5, member));
  EXPECT_TRUE(KaRetimeFrames(source, 3, 5, 5, named, nullptr, nullptr, nullptr));
  // idValues compares both the frame ids and the values, so the member and the free function must
  // agree on both.
  EXPECT_EQ(idValues(member), idValues(named));

  KaMotion bySpeeds, eased;
  EXPECT_TRUE(source.retimeWithSpeeds(3, 9, 7, bySpeeds, nullptr, nullptr, 0.2f, 1.0f));
  EXPECT_TRUE(KaRetimeFramesEased(source, 3, 9, 7, eased, nullptr, nullptr, 0.2f, 1.0f));
  EXPECT_EQ(idValues(bySpeeds), idValues(eased));

  // The count from the average speed: (5 - 3) / 0.5 + 1.5, five frames.
  KaMotion byAverage, five;
  EXPECT_TRUE(source.retimeByAverageSpeed(3, 5, byAverage, nullptr, nullptr, 0.5f, 0.5f));
  // The average-speed count works out to 5.5, and it matches an explicit count of five, so the
  // fraction is dropped.
  EXPECT_TRUE(KaRetimeFramesEased(source, 3, 5, 5, five, nullptr, nullptr, 0.5f, 0.5f));
  EXPECT_EQ(idValues(byAverage), idValues(five));

  const float nan = std::nanf("");
  // A NaN or negative average speed is rejected with a message and leaves the output with no
  // frames.
  for (float speed : {nan, -1.0f}) {
    KaMotion out;
    EXPECT_FALSE(source.retimeByAverageSpeed(3, 5, out, nullptr, nullptr, 1, speed));
    EXPECT_EQ(takeMessages(), "Invalid retiming speeds.");
    EXPECT_EQ(out.frameCount(), 0);
  }
}

TEST(KaMotionSourceTest, FrameIdsAndBodyMatrices) {
  KaMotionSource empty;
  // With no motion, every frame-id query returns -1, and setting only the model keeps it that way.
  EXPECT_EQ(empty.firstFrameId(), -1);
  EXPECT_EQ(empty.lastFrameId(), -1);
  EXPECT_EQ(empty.nextFrameId(1), -1);

  KaModel model;
  model.addRootBody();
  addBody(model, 1, 0, "hips", KtPoint(0, 0, 1));
  KaBodyArrayTable<KaBody> bodies(model.bodies);
  KaUnlockedMapping mapping;
  addBodyMaps(mapping, {bodyMap(1, {1, 0, 0, 0, 0, 0})});
  KaMotion motion = countingMotion(2, 4, 3);
  KaMotionSource source;
  source.model = &bodies;
  EXPECT_EQ(source.firstFrameId(), -1);
  source.motion = &motion;
  EXPECT_EQ(source.firstFrameId(), 2);
  EXPECT_EQ(source.lastFrameId(), 4);
  // The motion has frames 2 and 4 only, so the next id after 2 is 4.
  EXPECT_EQ(source.nextFrameId(2), 4);

  KtCoordSystem m;
  EXPECT_TRUE(source.bodyMatrix(m, 1, 2));  // no mapping: at rest
  EXPECT_TRUE(KtPointsNear(m.origin(), KtPoint(0, 0, 1)));
  source.mapping = &mapping;
  // With the mapping, the value of variable 1 at frame 2 becomes an x translation, which moves the
  // rest origin (0, 0, 1) to (2, 0, 1).
  EXPECT_TRUE(source.bodyMatrix(m, 1, 2));
  EXPECT_TRUE(KtPointsNear(m.origin(), KtPoint(2, 0, 1)));
  EXPECT_TRUE(source.bodyMatrix(m, 1, 3));  // no such frame
  // A frame that is not in the motion still reports success, but the result is the identity.
  EXPECT_EQ(m, KtCoordSystem::identity);
  // The root, id 0, always gives the identity.
  EXPECT_TRUE(source.bodyMatrix(m, 0, 2));
  EXPECT_EQ(m, KtCoordSystem::identity);
  // An id with no body fails and also leaves the identity in the output.
  EXPECT_FALSE(source.bodyMatrix(m, 7, 2));
  EXPECT_EQ(m, KtCoordSystem::identity);
}

}  // namespace

}  // namespace ZTCL_TEST_FILE_ID

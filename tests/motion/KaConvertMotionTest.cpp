/*
 * Tests motion conversion in three forms: convertMotion between two locked mappings,
 * KaConvertFrames between two models with their mappings, and the helpers KaResampleMotion and
 * KaBodyHasMotion. Small models and body maps come from the mapping test helpers. Messages pushed
 * by a failing call are drained with takeMessages, and the expected text joins stacked messages
 * with " | ". The Conversion fixture gives the source a mapped tail that the target lacks, so one
 * fixture drives the checks for missing, unmapped and moving bodies. Every failing case shown also
 * expects the output motion to hold no frames.
 */
#include "motion/KaConvertMotion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/motion/MappingTestSupport.h"
#include "tests/support/SmallStack.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

using mappingtest::addBody;
using mappingtest::addChain;
using mappingtest::addBodyMaps;
using mappingtest::bodyMap;
using mappingtest::joined;
using mappingtest::values;
using motiontest::takeMessages;

// Joins the frame ids with single spaces, so one comparison checks both the count and the order of
// output frames, e.g. "3 7".
std::string idText(const KaMotion& motion) {
  std::string s;
  for (int i = 0; i < motion.frameCount(); ++i) s += (s.empty() ? "" : " ") + std::to_string(motion.frame(i)->id());
  return s;
}

// Variables 1 to 5 come through unchanged. Variable 6 is locked and comes out 0. Variables 7 and 8
// only feed a combined translation, so they come out 0 as well. The first frame's master timecode,
// percentage, user tag and named "camera" timecode reach the output. The second frame had no
// timecode and still has none.
TEST(KaConvertMotionTest, ConvertOntoItselfKeepsTheSimpleVariables) {
  // Hips: simple transforms on 1-6, RZ (6) locked. Leg: TX a combination of 7
  // and 8, the rest without variables.
  KaLockedMapping mapping;
  KaUnlockedBodyMap leg = bodyMap(2, {0, 0, 0, 0, 0, 0});
  KtDArray<int> terms;
  terms.append(7);
  terms.append(8);
  KtDArray<float> coefficients;
  coefficients.append(1.0f);
  coefficients.append(0.5f);
  // TX of the leg becomes a combination that pairs coefficient 1.0 with variable 7 and 0.5 with
  // variable 8.
  leg.replaceTransform(0, KaCombTranslation(0, coefficients, terms, 0.0f));
  addBodyMaps(mapping, {bodyMap(1, {1, 2, 3, 4, 5, 6}), leg});
  mapping.lockedSet().present = true;
  mapping.lockedSet().ids = {6};
  // The highest variable used, 8, sets the count even though the hips only reach 6.
  ASSERT_EQ(mapping.numSysVars(), 8);

  KaMotion source;
  KaFrame first(3, values({1, 2, 3, 4, 5, 6, 7, 8}));
  first.setTimecode("master", 0x01020304, 0.25f);
  first.setUserTag("take", "one");
  first.setTimecode("camera", 0x01020305, 0.0f);
  source.appendFrame(first);
  source.appendFrame(KaFrame(7, values({-1, -2, -3, -4, -5, -6, -7, -8})));
  KaMotion out;
  convertMotion(out, source, mapping, mapping);
  EXPECT_EQ(takeMessages(), "");
  ASSERT_EQ(idText(out), "3 7");
  EXPECT_EQ(joined(out.frame(0)->values()), "1 2 3 4 5 0 0 0");
  EXPECT_EQ(joined(out.frame(1)->values()), "-1 -2 -3 -4 -5 0 0 0");
  EXPECT_EQ(*out.frame(0)->masterTimecode().constValue(), 0x01020304u);
  EXPECT_EQ(out.frame(0)->percentage(), 0.25f);
  EXPECT_EQ(std::string(out.frame(0)->userTagValue("take").chars()), "one");
  EXPECT_TRUE(out.frame(0)->hasTimecode("camera"));
  EXPECT_FALSE(out.frame(1)->masterTimecode().isSet());
}

// The source drives the two bodies' RX from variables 1 and 2, while the target drives both from
// variable 1. Frame values 2 and 4 give (2 + 4) / 2 = 3. Values -1 and 0.5 give -0.25.
TEST(KaConvertMotionTest, TwoRotationsFeedingOneVariableGiveTheirMean) {
  KaLockedMapping source, target;
  addBodyMaps(source, {bodyMap(1, {0, 0, 0, 1, 0, 0}), bodyMap(2, {0, 0, 0, 2, 0, 0})});
  addBodyMaps(target, {bodyMap(1, {0, 0, 0, 1, 0, 0}), bodyMap(2, {0, 0, 0, 1, 0, 0})});
  KaMotion motion, out;
  motion.appendFrame(KaFrame(1, values({2, 4})));
  motion.appendFrame(KaFrame(2, values({-1, 0.5f})));
  convertMotion(out, motion, source, target);
  EXPECT_EQ(joined(out.frame(0)->values()), "3");
  EXPECT_EQ(joined(out.frame(1)->values()), "-0.25");
}

TEST(KaConvertMotionTest, IncompatibleMappingsAddNoFrame) {
  KaUnlockedBodyMap shortMap(1);
  // Only five transforms, with 6 before 5, so this map cannot match a six-transform map of the
  // same body.
  for (int code : {1, 2, 3, 6, 5}) shortMap.appendTransform(code, code);
  struct Row {
    std::initializer_list<KaUnlockedBodyMap> source;
    std::initializer_list<KaUnlockedBodyMap> target;
    const char* first;
  } rows[] = {
      {{bodyMap(1, {1, 2, 3, 4, 5, 6})}, {bodyMap(1, {1, 2, 3, 4, 5, 6}), bodyMap(2, {7, 0, 0, 0, 0, 0})},
       "Could not find mapping for body id 2."},
      {{bodyMap(1, {1, 2, 3, 4, 5, 6})}, {shortMap}, "The body maps for body 1 do not match."},
      {{bodyMap(1, {1, 2, 3, 4, 5, 0})}, {bodyMap(1, {1, 2, 3, 4, 5, 6})}, "The body maps for body 1 do not match."},
  };
  // The rows cover three cases: a target body the source has no map for, a target map with
  // different transforms, and a source map whose RZ has no variable where the target's has one.
  for (const Row& row : rows) {
    KaLockedMapping source, target;
    addBodyMaps(source, row.source);
    addBodyMaps(target, row.target);
    KaMotion motion, out;
    // Seven values, enough for any variable the rows use.
    motion.appendFrame(KaFrame(1, values({1, 2, 3, 4, 5, 6, 7})));
    convertMotion(out, motion, source, target);
    EXPECT_EQ(takeMessages(), std::string("Unable to convert motion. | Body mappings are incompatible. | ") + row.first);
    EXPECT_EQ(out.frameCount(), 0);
  }
}

// Root, "hips" (1) at originX along X, and with tail a "tail" (3) under the hips.
void buildModel(KaModel& model, float originX, bool tail) {
  model.addRootBody();
  addBody(model, 1, 0, "hips", KtPoint(originX, 0, 0));
  if (tail) addBody(model, 3, 1, "tail", KtPoint(0, 1, 0));
}

// The source has hips and a tail (body 3, RZ on variable 7), so its frames carry seven values. The
// target has hips only and maps six variables. Each test builds its own Conversion and adds frames
// before calling run.
struct Conversion {
  KaModel sourceModel, targetModel;
  KaUnlockedMapping sourceMapping;
  KaLockedMapping targetMapping;
  KaMotion motion, out;
  Conversion(float sourceX, float targetX) {
    buildModel(sourceModel, sourceX, true);
    buildModel(targetModel, targetX, false);
    addBodyMaps(sourceMapping, {bodyMap(1, {1, 2, 3, 4, 5, 6}), bodyMap(3, {0, 0, 0, 0, 0, 7})});
    addBodyMaps(targetMapping, {bodyMap(1, {1, 2, 3, 4, 5, 6})});
  }
  void addFrame(int id, std::initializer_list<float> v) { motion.appendFrame(KaFrame(id, values(v))); }
  // Forwards to KaConvertFrames, which takes options before warnOnly, in the reverse order from
  // run's parameters; scale and options default to 1 and default fit options.
  void run(bool align, bool checkMotion, bool warnOnly, float scale = 1.0f, KaFitOptions options = KaFitOptions()) {
    KaConvertFrames(out, sourceModel, sourceMapping, motion, targetModel, targetMapping, align, checkMotion, options,
                    warnOnly, scale);
  }
};

// ASSERT_EQ stops the helper on a count mismatch before any indexing; each value must then lie
// within 1e-4, and a failure names its index.
void expectNear(const KaFrameValues& got, std::initializer_list<float> want) {
  ASSERT_EQ(got.count(), int(want.size()));
  int i = 0;
  for (float w : want) {
    EXPECT_NEAR(got[i], w, 1e-4f) << i;
    ++i;
  }
}

TEST(KaConvertMotionTest, ConvertFramesChecksBodiesMissingFromTheTarget) {
  // The tail stands still: with checkMotion it need not exist in the target.
  Conversion still(0, 0);
  // The tail's value is 0.5 in both frames, so checkMotion treats it as standing still.
  still.addFrame(1, {1, 2, 3, 0.1f, 0.2f, 0.3f, 0.5f});
  still.addFrame(2, {0, 0, 1, 0, 0, -0.3f, 0.5f});
  // The user tag on the source frame must reach the output frame.
  still.motion.frame(0)->setUserTag("take", "one");
  still.run(false, true, false);
  EXPECT_EQ(takeMessages(), "");
  ASSERT_EQ(idText(still.out), "1 2");
  expectNear(still.out.frame(0)->values(), {1, 2, 3, 0.1f, 0.2f, 0.3f});
  expectNear(still.out.frame(1)->values(), {0, 0, 1, 0, 0, -0.3f});
  EXPECT_EQ(std::string(still.out.frame(0)->userTagValue("take").chars()), "one");

  // Without checkMotion it must exist.
  Conversion strict(0, 0);
  strict.addFrame(1, {0, 0, 0, 0, 0, 0, 0.5f});
  strict.run(false, false, false);
  EXPECT_EQ(takeMessages(), "Body tail exists in the source but does not exist in the target.");
  EXPECT_EQ(strict.out.frameCount(), 0);

  // A moving tail is an error, or with warnOnly a warning, and the rest converts.
  Conversion moving(0, 0);
  // The tail goes from 0.5 to 0.7, which counts as motion.
  moving.addFrame(1, {1, 0, 0, 0, 0, 0, 0.5f});
  moving.addFrame(2, {2, 0, 0, 0, 0, 0, 0.7f});
  moving.run(false, true, false);
  EXPECT_EQ(takeMessages(true), "Body tail has motion in the source but does not exist in the target.");
  EXPECT_EQ(moving.out.frameCount(), 0);
  // The same frames again with warnOnly set: the message becomes a warning and both frames
  // convert.
  moving.run(false, true, true);
  EXPECT_EQ(takeMessages(true), "Warning: Body tail has motion in the source but does not exist in the target.");
  ASSERT_EQ(idText(moving.out), "1 2");
  EXPECT_NEAR(moving.out.frame(1)->values()[0], 2.0f, 1e-5f);
}

TEST(KaConvertMotionTest, ConvertFramesChecksMappedBodiesAndBodyIds) {
  Conversion unmapped(0, 0);
  // Clearing the target mapping leaves the hips mapped only in the source.
  unmapped.targetMapping.clear();
  unmapped.addFrame(1, {0, 0, 0, 0, 0, 0, 0});
  unmapped.run(false, false, false);
  EXPECT_EQ(takeMessages(), "Body hips is mapped in the source but is not mapped in the target.");
  // The hips' TX goes from 0 in frame 1 to 1 in frame 2, so with checkMotion the hips count as
  // moving and the message changes.
  unmapped.addFrame(2, {1, 0, 0, 0, 0, 0, 0});
  unmapped.run(false, true, false);
  EXPECT_EQ(takeMessages(), "Body hips has motion in the source but is not mapped in the target.");
  EXPECT_EQ(unmapped.out.frameCount(), 0);

  Conversion beyond(0, 0);
  // Body 40 exists in neither model. Variable 8 makes the frames below need eight values.
  addBodyMaps(beyond.sourceMapping, {bodyMap(40, {0, 0, 0, 0, 0, 8})});
  addBodyMaps(beyond.targetMapping, {bodyMap(40, {0, 0, 0, 0, 0, 7})});
  beyond.addFrame(1, {0, 0, 0, 0, 0, 0, 0, 0});
  beyond.run(false, true, false);
  EXPECT_EQ(takeMessages(), "The source dof specifies a body id (40) that doesn't exist in the source model.");
  // A target body map past the target model's bodies is skipped.
  beyond.sourceMapping.removeBodyMap(40);
  beyond.run(false, true, false);
  EXPECT_EQ(takeMessages(), "");
  EXPECT_EQ(beyond.out.frameCount(), 1);
}

// Alignment compares rest origins after scaling the source: 1 × 2 = 2 matches the target's 2. The
// hips' TX of 0.5 scales to 1, and the rotation 0.2 stays as it is.
TEST(KaConvertMotionTest, AlignedRestPosesScaleTheSource) {
  // Source hips at (1, 0, 0), scaled by 2: the target's must be at (2, 0, 0).
  Conversion aligned(1, 2);
  aligned.addFrame(1, {0.5f, 0, 0, 0, 0, 0.2f, 0});
  aligned.addFrame(2, {0, 0, 0, 0, 0, 0, 0});
  aligned.run(true, true, false, 2.0f);
  EXPECT_EQ(takeMessages(), "");
  ASSERT_EQ(aligned.out.frameCount(), 2);
  expectNear(aligned.out.frame(0)->values(), {1, 0, 0, 0, 0, 0.2f});

  // A leaf whose source stands still keeps the values it is built with.
  Conversion still(1, 2);
  // With a single frame the hips show no motion, so the output keeps the zeros the target frame
  // starts with, not 1 and 0.2.
  still.addFrame(1, {0.5f, 0, 0, 0, 0, 0.2f, 0});
  still.run(true, true, false, 2.0f);
  EXPECT_EQ(takeMessages(), "");
  expectNear(still.out.frame(0)->values(), {0, 0, 0, 0, 0, 0});

  // The source origin 1 scaled by 2 gives 2, which does not equal the target's 1, so the
  // conversion stops with no frames.
  Conversion apart(1, 1);
  apart.addFrame(1, {0, 0, 0, 0, 0, 0, 0});
  apart.run(true, true, false, 2.0f);
  EXPECT_EQ(takeMessages(),
            "The origin of body hips is not in the same position in the source and target models. | The source body "
            "has a global position of [ 2  0  0 ], but the target body has a global position of [ 1  0  0 ]\n");
  EXPECT_EQ(apart.out.frameCount(), 0);
}

TEST(KaConvertMotionTest, FailedFitsStopOrWarn) {
  // The target hips only turn about Z; the source turns about X.
  Conversion c(0, 0);
  c.targetMapping.clear();
  addBodyMaps(c.targetMapping, {bodyMap(1, {0, 0, 0, 0, 0, 1})});
  // Both frames turn the source hips 1 radian about X, which a target with only RZ cannot
  // reproduce.
  c.addFrame(1, {0, 0, 0, 1.0f, 0, 0, 0});
  c.addFrame(2, {0, 0, 0, 1.0f, 0, 0, 0});
  KaFitOptions options;
  options.check = true;
  // warnOnly is set, yet the fit failure still stops the conversion; stopOnFailure, left at its
  // default here, decides this. rfind at position 0 checks only the message's prefix.
  c.run(false, false, true, 1.0f, options);
  std::string stopped = takeMessages(true);
  EXPECT_EQ(stopped.rfind("Could not convert frame 1 | Couldn't accurately set the position of body hips | "
                          "Rotation would be off by 1 radians.",
                          0),
            0u)
      << stopped;
  EXPECT_EQ(c.out.frameCount(), 0);

  // With stopOnFailure off, the same failure is left as a warning on the message stack and both
  // frames are kept.
  options.stopOnFailure = false;
  c.run(false, false, true, 1.0f, options);
  EXPECT_TRUE(KtGlobalMessages().top()->isWarning());
  std::string warned = takeMessages(true);
  EXPECT_EQ(warned.rfind("Warning: Couldn't accurately set the position of body hips | Rotation would be off", 0), 0u)
      << warned;
  EXPECT_EQ(idText(c.out), "1 2");
}

TEST(KaConvertMotionTest, ResampleAndMotionChecks) {
  KaMotion source;
  for (int id = 1; id <= 9; ++id) source.appendFrame(KaFrame(id, values({float(id)})));
  struct Row {
    float a, b;
    const char* values;
  } rows[] = {{30, 60, "2 4 6 8"}, {60, 30, "1 1 2 2 3 3 4 4 5 5 6 6 7 7 8 8 9 9"}, {30, 30, "1 2 3 4 5 6 7 8 9"}};
  for (const Row& row : rows) {
    KaMotion out;
    KaResampleMotion(out, source, row.a, row.b);
    std::string got;
    for (int i = 0; i < out.frameCount(); ++i) {
      EXPECT_EQ(out.frame(i)->id(), i + 1);
      got += (got.empty() ? "" : " ") + joined(out.frame(i)->values());
    }
    EXPECT_EQ(got, row.values) << row.a << " to " << row.b;
  }
  // Zero, negative, NaN, infinite and tiny rates are all refused with the same message and an
  // empty output.
  for (float b : {0.0f, -30.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                  1e-9f}) {
    KaMotion out;
    KaResampleMotion(out, source, 30, b);
    EXPECT_EQ(takeMessages(), "Invalid frame rate.") << b;
    EXPECT_EQ(out.frameCount(), 0);
  }
  // An empty source resamples to an empty motion and pushes no message.
  KaMotion empty, out;
  KaResampleMotion(out, empty, 30, 60);
  EXPECT_EQ(out.frameCount(), 0);
  EXPECT_EQ(takeMessages(), "");

  KaUnlockedMapping mapping;
  addBodyMaps(mapping, {bodyMap(1, {1, 0, 0, 0, 0, 0})});
  // Body 1's TX reads variable 1. An empty motion has no motion. Values 1 to 9 change, so there is
  // motion. Body 2 has no map, so it has no motion.
  EXPECT_FALSE(KaBodyHasMotion(1, mapping, empty));
  EXPECT_TRUE(KaBodyHasMotion(1, mapping, source));
  EXPECT_FALSE(KaBodyHasMotion(2, mapping, source));
  KaMotion nan;
  nan.appendFrame(KaFrame(1, values({std::nanf("")})));
  nan.appendFrame(KaFrame(2, values({std::nanf("")})));
  // Two NaN frames still count as motion.
  EXPECT_TRUE(KaBodyHasMotion(1, mapping, nan));
}

}  // namespace

TEST(KaConvertMotionTest, ConvertsOverADeepChainOnASmallStack) {
  // The rest and posed world tables and the fit go down the whole chain, far
  // deeper than a 1 MB stack would take one call per level; the deepest body
  // takes the source's pose.
  const int depth = 10000;
  KaModel sourceModel, targetModel;
  addChain(sourceModel, depth);
  addChain(targetModel, depth);
  KaUnlockedMapping sourceMapping;
  KaLockedMapping targetMapping;
  addBodyMaps(sourceMapping, {bodyMap(depth, {1, 2, 3, 4, 5, 6})});
  addBodyMaps(targetMapping, {bodyMap(depth, {1, 2, 3, 4, 5, 6})});
  KaMotion motion, out;
  motion.appendFrame(KaFrame(1, values({1, 2, 3, 0.1f, 0.2f, 0.3f})));
  // The lambda captures by reference, so the frames written on the small stack can be checked
  // afterwards.
  testsupport::onSmallStack([&] {
    KaConvertFrames(out, sourceModel, sourceMapping, motion, targetModel, targetMapping, true, false, KaFitOptions(),
                    false, 1.0f);
  });
  EXPECT_EQ(takeMessages(), "");
  ASSERT_EQ(out.frameCount(), 1);
  expectNear(out.frame(0)->values(), {1, 2, 3, 0.1f, 0.2f, 0.3f});
}

// Each target body takes as its source the first source body of the same name. Both target twins
// therefore take source body 1, and "alone" has no source at all.
TEST(KaConvertMotionTest, BodiesOfOneNameMeetTheFirstOfThatName) {
  // Two bodies named "twin" on each side; only the first of each is mapped.
  KaModel sourceModel, targetModel;
  for (KaModel* m : {&sourceModel, &targetModel}) {
    m->addRootBody();
    addBody(*m, 1, 0, "twin");
    addBody(*m, 2, 0, "twin");
  }
  addBody(targetModel, 3, 0, "alone");
  KaUnlockedMapping sourceMapping;
  KaLockedMapping targetMapping;
  addBodyMaps(sourceMapping, {bodyMap(1, {1, 2, 3, 4, 5, 6})});
  addBodyMaps(targetMapping, {bodyMap(1, {1, 2, 3, 4, 5, 6})});

  // The constructor takes the target model first and the source model second.
  KaConversionContext context(targetModel, sourceModel, targetMapping);
  EXPECT_EQ(context.sources[1], sourceModel.body(1));
  EXPECT_EQ(context.sources[2], sourceModel.body(1));
  EXPECT_EQ(context.sources[3], nullptr);

  KaMotion motion, out;
  motion.appendFrame(KaFrame(1, values({1, 2, 3, 0.1f, 0.2f, 0.3f})));
  KaConvertFrames(out, sourceModel, sourceMapping, motion, targetModel, targetMapping, false, false, KaFitOptions(),
                  false, 1.0f);
  EXPECT_EQ(takeMessages(), "");
  ASSERT_EQ(out.frameCount(), 1);
  expectNear(out.frame(0)->values(), {1, 2, 3, 0.1f, 0.2f, 0.3f});
}

}  // namespace ZTCL_TEST_FILE_ID

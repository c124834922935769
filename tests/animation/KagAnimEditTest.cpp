// Motion editing through an animation: filling, easing, fitting,
// interpolating, splining, smoothing, in-betweening mapped bodies and
// retiming; the palette's tint colour.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "animation/KagAnim.h"
#include "graphics/KagBody.h"
#include "graphics/KagMaterial.h"
#include "graphics/KagModel.h"
#include "math/KtFColor.h"
#include "math/KtInterpCurve.h"
#include "model/Ka_MatAttr.h"
#include "motion/KaFrame.h"
#include "motion/KaMotion.h"
#include "motion/KaUnlockedBodyMap.h"
#include "motion/KaUnlockedMapping.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

// Frames 1, 4 and 5 with values 0, 3 and 10.
KaMotion sparseMotion() {
  KaMotion motion;
  const std::pair<int, float> frames[] = {{1, 0}, {4, 3}, {5, 10}};
  for (auto [id, v] : frames) {
    KaFrame f(id, 1);
    f.values()[0].value = v;
    motion.appendFrame(f);
  }
  return motion;
}

// Pairs each frame's id with its first variable, in the motion's frame order, so that a whole
// motion can be compared with one expected list.
std::vector<std::pair<int, float>> contents(const KaMotion& motion) {
  std::vector<std::pair<int, float>> out;
  for (int i = 0; i < motion.frameCount(); ++i) out.emplace_back(motion.frame(i)->id(), motion.frame(i)->values()[0].value);
  return out;
}

// Records what the edit callbacks receive: `frames` collects each frame or pass number passed in,
// and `stopAt` names the number at which the callback refuses. The default -1 never matches the
// positive numbers used here, so the callback keeps going.
struct Calls {
  std::vector<int> frames;
  int stopAt = -1;
};

// Matches the callback signature the edits take. Returning false tells the edit to stop, and the
// edit then reports false.
bool record(KagAnim*, KaMotion&, void* data, int frame) {
  auto* calls = static_cast<Calls*>(data);
  calls->frames.push_back(frame);
  return frame != calls->stopAt;
}

}  // namespace

// Frames 1, 4 and 5 hold 0, 3 and 10. Filling from 1 adds frames 2 and 3 on the line from 0 to 3,
// giving 1 and 2. In every row the output also holds the motion's own frames, even where nothing
// is filled.
TEST(KagAnimEdit, FillFramesInterpolatesBetweenFramesWithData) {
  KaMotion motion = sparseMotion();
  KagAnim anim(nullptr, nullptr, nullptr, nullptr);
  anim.setMotion(&motion);
  using Frames = std::vector<std::pair<int, float>>;
  const Frames filled = {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 10}};
  struct Row {
    const char* name;
    int from, to;
    Frames expected;
  } rows[] = {
      {"whole range", 1, 5, filled},
      // Filling starts at the first frame with data at or after `from`.
      {"from inside a gap", 2, 5, {{1, 0}, {4, 3}, {5, 10}}},
      {"nothing to fill", 4, 5, {{1, 0}, {4, 3}, {5, 10}}},
      {"empty range", 5, 1, {{1, 0}, {4, 3}, {5, 10}}},
      // No frame with data after 5: no in-between frames there.
      {"past the last frame", 1, 9, filled},
      {"starting past the last frame", 7, 9, {{1, 0}, {4, 3}, {5, 10}}},
  };
  // Each row gets a fresh output and a fresh record of calls, so earlier rows leave nothing
  // behind.
  for (const Row& row : rows) {
    KaMotion out;
    Calls calls;
    EXPECT_TRUE(anim.fillFrames(row.from, row.to, out, record, &calls)) << row.name;
    auto got = contents(out);
    ASSERT_EQ(got.size(), row.expected.size()) << row.name;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].first, row.expected[i].first) << row.name;
      EXPECT_NEAR(got[i].second, row.expected[i].second, 1e-5f) << row.name;
    }
  }
  KaMotion out;
  // A null callback is accepted and still fills all five frames.
  EXPECT_TRUE(anim.fillFrames(1, 5, out, nullptr, nullptr));
  EXPECT_EQ(out.frameCount(), 5);
}

TEST(KagAnimEdit, CallbackFollowsAndStops) {
  KaMotion motion = sparseMotion();
  KagAnim anim(nullptr, nullptr, nullptr, nullptr);
  anim.setMotion(&motion);
  KaMotion out;
  Calls calls;
  // The callback runs only for generated in-between frames, here 2 and 3, and never for frames
  // copied from the motion.
  EXPECT_TRUE(anim.fillFrames(1, 5, out, record, &calls));
  EXPECT_EQ(calls.frames, (std::vector<int>{2, 3}));

  KaMotion stopped;
  Calls stop;
  stop.stopAt = 2;
  // Refusing at frame 2 makes the edit return false. Frame 2 is not kept and nothing after it is
  // copied, so only frame 1 remains.
  EXPECT_FALSE(anim.fillFrames(1, 5, stopped, record, &stop));
  ASSERT_EQ(stopped.frameCount(), 1);
  EXPECT_EQ(stopped.frame(0)->id(), 1);

  // Through a KagCallback record: without a function it always goes on.
  KagCallback empty;
  KaMotion through;
  // `KagCallback::call` receives the record as its data pointer and forwards to the record's
  // function.
  EXPECT_TRUE(anim.fillFrames(1, 5, through, KagCallback::call, &empty));
  EXPECT_EQ(through.frameCount(), 5);
  struct Context {
    int calls = 0;
  } context;
  // The record's first member is handed to the function as its first argument. That is how the
  // lambda reaches `context`.
  KagCallback refuse{&context, [](void* c, KaMotion&, void*, int) {
                       ++static_cast<Context*>(c)->calls;
                       return false;
                     },
                     nullptr};
  KaMotion refused;
  // The function refuses at once, so it runs exactly once and the fill reports false.
  EXPECT_FALSE(anim.fillFrames(1, 5, refused, KagCallback::call, &refuse));
  EXPECT_EQ(context.calls, 1);
}

TEST(KagAnimEdit, Helpers) {
  // By the sum in the next line's comment, steps of 1 and 1 give 10 / 1 + 1.5 = 11.5. Like 5.5
  // below, this is truncated to a whole count.
  EXPECT_EQ(KagFrameCount(0, 10, 1, 1), 11);
  EXPECT_EQ(KagFrameCount(0, 10, 2, 3), 5);  // 10 / 2.5 + 1.5 = 5.5
  KtCoordSystem a;
  a.rotateZ(0.4f);
  a.setOrigin(KtPoint(1, 2, 3));
  KtCoordSystem out;
  // Continuing from a system to the same system repeats it unchanged.
  KtExtrapolateCoordSystem(out, a, a);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(out.m[i], a.m[i], 1e-5f) << i;
  // A quarter turn and a step from the identity continue to a half turn and two steps.
  KtCoordSystem b;
  b.rotateZ(float(M_PI / 2));
  b.setOrigin(KtPoint(1, 0, 0));
  KtCoordSystem half;
  half.rotateZ(float(M_PI));
  half.setOrigin(KtPoint(2, 0, 0));
  // The origin continues by the same difference, 0 to 1 to 2 along x. It is not b composed with
  // itself, which would have turned the step onto y.
  KtExtrapolateCoordSystem(out, KtCoordSystem::identity, b);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(out.m[i], half.m[i], 1e-5f) << i;
}

namespace {

// An easing that pulls samples toward the start.
class Square : public KtInterpCurve {
public:
  // Never empty, so the edits always apply it. Each `clone` returns a new heap object.
  bool isEmpty() const override { return false; }
  float value(float t) const override { return t * t; }
  KtInterpCurve* clone() const override { return new Square; }
};

// Root 0, "arm" 1 under it and "hand" 2 under the arm. The arm moves by
// variables 1-3 (TX, TY, TZ) and turns by 6, 5, 4 (RZ, RY, RX); the hand
// moves along x by variable 7.
class KagAnimEditBodyTest : public ::testing::Test {
protected:
  // The model holds the three bodies by id. Only the arm and the hand get body maps, so the root
  // is a body with no map.
  void SetUp() override {
    model.bodies().resize(3);
    root = new KagBody;
    root->setId(0);
    arm = new KagBody;
    arm->setId(1);
    hand = new KagBody;
    hand->setId(2);
    // The hand sits two units up the arm's y axis in its parent's frame.
    hand->localTransform.setOrigin(KtPoint(0, 2, 0));
    root->addChild(arm);
    arm->addChild(hand);
    model.bodies()[0] = root;
    model.bodies()[1] = arm;
    model.bodies()[2] = hand;
    auto* armMap = new KaUnlockedBodyMap(1);
    // Each pair is a transform code followed by the motion variable it reads. Codes 4 and 6
    // therefore swap variables, so the arm's z turn is variable 6.
    const int codes[6][2] = {{1, 1}, {2, 2}, {3, 3}, {6, 6}, {5, 5}, {4, 4}};
    for (auto [code, id] : codes) armMap->appendTransform(code, id);
    mapping.addBodyMap(armMap);
    auto* handMap = new KaUnlockedBodyMap(2);
    // The hand has a single transform, code 1, driven by variable 7.
    handMap->appendTransform(1, 7);
    mapping.addBodyMap(handMap);
  }

  // Frames with the listed ids; variable v of frame f is value(f, v).
  static KaMotion frames(std::initializer_list<int> ids, const std::function<float(int, int)>& value) {
    // Every frame gets seven variables. Variable numbers start at 1 here and are shifted to the
    // 0-based value array.
    KaMotion m;
    for (int id : ids) {
      KaFrame f(id, 7);
      for (int v = 1; v <= 7; ++v) f.values()[v - 1].value = value(id, v);
      m.appendFrame(f);
    }
    m.setNumSysVars(7);
    return m;
  }
  // Expects the frame to exist; a missing id would dereference null.
  static float at(const KaMotion& m, int id, int v) { return m.findFrame(id)->values()[v - 1].value; }
  // Variable v of each listed frame.
  static std::vector<float> track(const KaMotion& m, std::initializer_list<int> ids, int v) {
    std::vector<float> out;
    for (int id : ids) out.push_back(at(m, id, v));
    return out;
  }
  // Compares value by value within 1e-4 and names the row and entry on failure.
  static void expectTrack(const std::vector<float>& got, const std::vector<float>& want, const char* what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-4f) << what << " entry " << i;
  }
  // Builds an animation over the fixture's model and mapping with `motion` as its source. The
  // caller must keep the motion alive while the animation is used.
  std::unique_ptr<KagAnim> animOver(KaMotion& motion) {
    auto anim = std::make_unique<KagAnim>(&model, &mapping, &motion, nullptr);
    anim->setMotion(&motion);
    return anim;
  }

  KagModel model;
  KagBody *root, *arm, *hand;
  KaUnlockedMapping mapping;
};

// Translations 10 f + v, rotations 0.
float linear(int f, int v) { return v <= 3 || v == 7 ? 10.0f * f + v : 0.0f; }
// Used for destination motions, so any value an edit writes stands out against zero.
float zero(int, int) { return 0.0f; }

}  // namespace

// The diffuse colour falls back to white (1, 1, 1) both when the material has no diffuse attribute
// and when there is no override material at all.
TEST(KagAnimEdit, DiffuseColorOfTheOverrideMaterial) {
  KagMaterial lit, plain;
  KaMatDiffuseAttr* diffuse = lit.addDiffuseAttr();
  diffuse->r = 0.25f;
  diffuse->g = 0.5f;
  diffuse->b = 0.75f;
  struct Row {
    const char* name;
    KagMaterial* material;
    float r, g, b;
  } rows[] = {
      {"diffuse attribute", &lit, 0.25f, 0.5f, 0.75f},
      {"no diffuse attribute", &plain, 1, 1, 1},
      {"no override material", nullptr, 1, 1, 1},
  };
  for (const Row& row : rows) {
    // Only the override material is set; every other attribute keeps its default.
    KagAnimDrawAttr_t attr;
    attr.overrideMaterial = row.material;
    KtFColor c = KagMaterialDiffuseColor(attr);
    EXPECT_EQ(c.r, row.r) << row.name;
    EXPECT_EQ(c.g, row.g) << row.name;
    EXPECT_EQ(c.b, row.b) << row.name;
  }
}

// On an animation with no palette, setting a tint clears `paletteDirty` instead of leaving it set.
TEST(KagAnimEdit, PaletteTint) {
  KagAnim empty;
  empty.paletteDirty = 1;
  empty.setPaletteTint(KtFColor(1, 0, 0), 0.5f);
  EXPECT_EQ(empty.paletteDirty, 0);

  KagAnim anim;
  // The palette has to be built before there are materials to tint.
  anim.buildPalette();
  anim.setPaletteTint(KtFColor(1, 0.5f, 0), 0.5f);
  for (KagMaterial* m : anim.paletteMaterials) {
    EXPECT_EQ(m->tintColor().g, 0.5f);
    EXPECT_EQ(m->tintAmount(), 0.5f);
  }
  // Materials without display lists always need compiling.
  EXPECT_EQ(anim.paletteDirty, 1);
  anim.clearPaletteTint();
  for (KagMaterial* m : anim.paletteMaterials) EXPECT_EQ(m->tintAmount(), 0.0f);
}

// Easing copies motion frames into an existing destination over the range given. The two frame
// lists differ on purpose, so that a frame missing on either side can be seen being skipped.
TEST_F(KagAnimEditBodyTest, EaseWholeFrames) {
  // The motion lacks frame 4, the destination frame 3.
  KaMotion motion = frames({1, 2, 3, 5, 6}, linear);
  auto anim = animOver(motion);
  KaMotion out = frames({1, 2, 4, 5, 6}, zero);
  Calls calls;
  // A null body with no recursion edits every mapped variable.
  EXPECT_TRUE(anim->easeFrameRange(out, nullptr, false, 1, 6, nullptr, record, &calls));
  EXPECT_EQ(calls.frames, (std::vector<int>{2, 3, 4, 5}));
  // Without easing every frame takes the motion's frame of its own number.
  expectTrack(track(out, {1, 2, 4, 5, 6}, 1), {0, 21, 0, 51, 0}, "skips frames without a record");
  // Writing into frame 2 keeps its id.
  EXPECT_EQ(out.findFrame(2)->id(), 2);

  // Frame 2 of `linear` holds 21 for x and 27 for the hand, 10 more per frame.
  KaMotion full = frames({1, 2, 3, 4, 5}, linear);
  anim = animOver(full);
  Square square;
  KaMotion eased = frames({1, 2, 3, 4, 5}, zero);
  EXPECT_TRUE(anim->easeFrameRange(eased, nullptr, false, 1, 5, &square, nullptr, nullptr));
  // t * t over four steps: samples at 1.25, 2 and 3.25.
  expectTrack(track(eased, {1, 2, 3, 4, 5}, 7), {0, 19.5f, 27, 39.5f, 0}, "eased");

  // A curve far outside [0, 1] lands on no frame.
  struct Wild : Square {
    // Every sample lands at 1e30, which is no frame number, so no frame is written. The edit still
    // reports success.
    float value(float) const override { return 1e30f; }
  } wild;
  KaMotion untouched = frames({1, 2, 3, 4, 5}, zero);
  EXPECT_TRUE(anim->easeFrameRange(untouched, nullptr, false, 1, 5, &wild, nullptr, nullptr));
  // The result is compared as a whole motion, not track by track.
  EXPECT_TRUE(untouched == frames({1, 2, 3, 4, 5}, zero));

  KaMotion stopped = frames({1, 2, 3, 4, 5}, zero);
  Calls stop;
  stop.stopAt = 3;
  EXPECT_FALSE(anim->easeFrameRange(stopped, nullptr, false, 1, 5, nullptr, record, &stop));
  // Frame 2 was written with 21 before the callback refused at 3. Frames 3 and 4 keep their zeros.
  expectTrack(track(stopped, {2, 3, 4}, 1), {21, 0, 0}, "stopped");
}

// The samples match the previous test: 1.25, 2 and 3.25. The arm's x reads 11 + 0.25 × 10 = 13.5,
// then 21, then 31 + 2.5 = 33.5, while the hand's variable 7 reads 19.5, 27 and 39.5.
TEST_F(KagAnimEditBodyTest, EaseOneBodyLeavesTheOthers) {
  KaMotion motion = frames({1, 2, 3, 4, 5}, linear);
  auto anim = animOver(motion);
  Square square;
  struct Row {
    const char* name;
    KagBody* body;
    bool recursive;
    std::vector<float> arm, hand;
  } rows[] = {
      // Frame 3 lands on a whole frame: only the body's variables take it.
      {"arm", arm, false, {0, 13.5f, 21, 33.5f, 0}, {0, 0, 0, 0, 0}},
      {"arm and hand", arm, true, {0, 13.5f, 21, 33.5f, 0}, {0, 19.5f, 27, 39.5f, 0}},
      {"root without a body map, recursive", root, true, {0, 13.5f, 21, 33.5f, 0}, {0, 19.5f, 27, 39.5f, 0}},
      {"root alone", root, false, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
  };
  // Every row writes into a fresh zeroed copy, while the animation's source motion stays the same.
  for (const Row& row : rows) {
    KaMotion out = frames({1, 2, 3, 4, 5}, zero);
    EXPECT_TRUE(anim->easeFrameRange(out, row.body, row.recursive, 1, 5, &square, nullptr, nullptr)) << row.name;
    expectTrack(track(out, {1, 2, 3, 4, 5}, 1), row.arm, row.name);
    expectTrack(track(out, {1, 2, 3, 4, 5}, 7), row.hand, row.name);
  }
}

// Fitting solves the body's variables at one frame so that its matrix matches the target, and
// writes them into the animation's motion.
TEST_F(KagAnimEditBodyTest, FitBodyAtFrame) {
  // Frame 1 holds the arm turned a full turn and a bit about z.
  const float turned = float(2 * M_PI) + 0.1f;
  KaMotion motion = frames({1, 2, 3}, [&](int f, int v) { return f == 1 && v == 6 ? turned : 0.0f; });
  auto anim = animOver(motion);
  KtCoordSystem target;
  target.rotateZ(0.1f);
  target.setOrigin(KtPoint(1, 2, 3));

  // Seeded from the frame before, the angle stays near that frame's.
  EXPECT_TRUE(anim->fitBodyAtFrame(*arm, target, 2, true));
  KtCoordSystem got;
  // Rebuilds the arm's matrix from the frame's variables through the entry for 1, the arm's id.
  KagAnim::bodyMapMatrix(got, motion.findFrame(2), anim->bodyMapEntry(1));
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(got.m[i], target.m[i], 1e-4f) << i;
  // Seeding keeps the angle at 2π + 0.1 from frame 1 rather than 0.1, and both give the same
  // matrix.
  EXPECT_NEAR(at(motion, 2, 6), turned, 1e-4f);
  EXPECT_TRUE(anim->fitBodyAtFrame(*arm, target, 3, false));
  // Without a seed, frame 3 gets the plain 0.1.
  EXPECT_NEAR(at(motion, 3, 6), 0.1f, 1e-4f);

  // The hand can only move along x, so only the target's x of 1 is matched.
  EXPECT_TRUE(anim->fitBodyAtFrame(*hand, target, 2, false));
  EXPECT_NEAR(at(motion, 2, 7), 1.0f, 1e-5f);
  KaMotion before = motion;
  // The root has no body map and frame 9 does not exist, so both fits fail and leave the motion as
  // it was.
  EXPECT_FALSE(anim->fitBodyAtFrame(*root, target, 2, false));
  EXPECT_FALSE(anim->fitBodyAtFrame(*arm, target, 9, false));
  EXPECT_TRUE(motion == before);
}

// Each row interpolates in place between the end frames' values, by frame number.
TEST_F(KagAnimEditBodyTest, InterpolateBodyTree) {
  // The arm's x and the hand's x off their straight lines between frames 1 and 5.
  auto bent = [](int f, int v) {
    // Both arrays are indexed directly by frame number. Entry 0 is never read, and entry 6 is read
    // only by the later `gap` motion.
    const float armX[] = {0, 0, 7, 7, 7, 8, 9}, handX[] = {0, 0, 5, 5, 5, 4, 4};
    return v == 1 ? armX[f] : v == 7 ? handX[f] : 0.0f;
  };
  // No motion is attached; `interpolateBodyTree` is given its motion and mapping directly.
  KagAnim anim(&model, &mapping, nullptr, nullptr);
  Square square;
  struct Row {
    const char* name;
    bool recursive;
    const KtInterpCurve* easing;
    std::vector<float> arm, hand;
  } rows[] = {
      {"arm", false, nullptr, {0, 2, 4, 6, 8}, {0, 5, 5, 5, 4}},
      {"arm and hand", true, nullptr, {0, 2, 4, 6, 8}, {0, 1, 2, 3, 4}},
      {"eased", false, &square, {0, 0.5f, 2, 4.5f, 8}, {0, 5, 5, 5, 4}},
  };
  // The arm goes from 0 to 8 over four frames, giving 0, 2, 4, 6 and 8. Under `Square` the
  // fraction is squared: 0.0625, 0.25 and 0.5625 times 8 give 0.5, 2 and 4.5. The hand only
  // changes when recursion takes in the arm's child.
  for (const Row& row : rows) {
    KaMotion motion = frames({1, 2, 3, 4, 5}, bent);
    anim.interpolateBodyTree(*arm, motion, mapping, 1, 5, row.recursive, row.easing);
    expectTrack(track(motion, {1, 2, 3, 4, 5}, 1), row.arm, row.name);
    expectTrack(track(motion, {1, 2, 3, 4, 5}, 7), row.hand, row.name);
  }

  KaMotion gap = frames({1, 2, 4, 5, 6}, bent);
  KaWritableBodyMapWrapper armEntry(mapping.bodyMap(1));
  // With frame 3 absent, frames 2 and 4 still take 2 and 6 by frame number, and the result is 5,
  // equal to the end frame.
  EXPECT_EQ(KagInterpolateBodyFrames(gap, 1, 5, armEntry, nullptr), 5);
  expectTrack(track(gap, {2, 4}, 1), {2, 6}, "frames between");
  KaMotion before = gap;
  // An end frame that is missing gives -1 and changes nothing.
  EXPECT_EQ(KagInterpolateBodyFrames(gap, 1, 3, armEntry, nullptr), -1);
  EXPECT_TRUE(gap == before);
}

TEST_F(KagAnimEditBodyTest, Splines) {
  // The arm's x at keys 1, 3 and 5 is 0, 2, 4; 9 between them.
  auto keyed = [](int f, int v) { return v == 1 ? (f % 2 ? float(f - 1) : 9.0f) : 0.0f; };
  KtDArray<int> keys;
  for (int k : {1, 3, 5}) keys.append(k);
  KagAnim anim(&model, &mapping, nullptr, nullptr);
  KaMotion motion = frames({1, 2, 3, 4, 5}, keyed);
  // Recursing from the root, which has no map, still reaches the arm.
  anim.splineBodyTree(*root, motion, mapping, keys, true);
  expectTrack(track(motion, {1, 2, 3, 4, 5}, 1), {0, 1, 2, 3, 4}, "spline tree");

  // Through the destination's keys.
  KaMotion still = frames({1, 2, 3, 4, 5}, zero);
  auto animated = animOver(still);
  KtList<KagBody*> bodies;
  bodies.append(arm);
  KaMotion out = frames({1, 2, 3, 4, 5}, [&](int f, int v) { return keyed(f, v) + (v == 7 ? 3.0f : 0.0f); });
  // Only the listed arm is splined. Its key values come from `out` itself, so the animation's
  // all-zero motion plays no part.
  animated->splineBodiesThroughKeys(out, keys, bodies, false);
  expectTrack(track(out, {1, 2, 3, 4, 5}, 1), {0, 1, 2, 3, 4}, "through keys");
  expectTrack(track(out, {1, 2, 3, 4, 5}, 7), {3, 3, 3, 3, 3}, "hand not listed");

  // Relative: the keys' offsets from the motion are splined and added onto it.
  KaMotion curved = frames({1, 2, 3, 4, 5}, [](int f, int v) { return v == 1 ? float(f * f) : 0.0f; });
  auto curvedAnim = animOver(curved);
  KaMotion edited = curved;
  edited.findFrame(1)->values()[0].value += 2;
  edited.findFrame(5)->values()[0].value += 2;
  KtDArray<int> ends;
  ends.append(1);
  ends.append(5);
  // Offsets at the keys are 2 and 2, so the spline adds a constant 2 to f² = 1, 4, 9, 16 and 25.
  curvedAnim->splineBodiesThroughKeys(edited, ends, bodies, true);
  expectTrack(track(edited, {1, 2, 3, 4, 5}, 1), {3, 6, 11, 18, 27}, "relative");

  // A key the destination lacks: nothing changes.
  KaMotion gap = frames({1, 2, 4, 5}, keyed);
  KaMotion before = gap;
  // Key 3 is missing, so the call leaves even the present frames alone.
  animated->splineBodiesThroughKeys(gap, keys, bodies, false);
  EXPECT_TRUE(gap == before);
}

// One pass weighs each frame with its two neighbours on each side. The spike of 6 gives 3 at frame
// 4, 2 one frame away and -0.5 two frames away, which means weights of 1/2, 1/3 and -1/12.
TEST_F(KagAnimEditBodyTest, SmoothMotion) {
  // A spike of the arm's x at frame 4.
  auto spike = [](int f, int v) { return v == 1 && f == 4 ? 6.0f : 0.0f; };
  KaMotion motion = frames({1, 2, 3, 4, 5, 6, 7, 8}, spike);
  auto anim = animOver(motion);
  const auto ids = {1, 2, 3, 4, 5, 6, 7, 8};

  KaMotion copy;
  // Zero passes copy the motion unchanged.
  EXPECT_TRUE(anim->smoothMotion(copy, arm, false, 1, 8, 0, nullptr, nullptr));
  EXPECT_TRUE(copy == motion);

  KaMotion once;
  Calls calls;
  EXPECT_TRUE(anim->smoothMotion(once, arm, false, 1, 8, 1, record, &calls));
  // Frames 1, 2, 7 and 8 are ends of the window and stay.
  expectTrack(track(once, ids, 1), {0, 0, 2, 3, 2, -0.5f, 0, 0}, "one pass");
  // The callback receives the pass number, not a frame.
  EXPECT_EQ(calls.frames, (std::vector<int>{1}));

  // The second pass smooths the first one's result.
  KaMotion twice;
  Calls both;
  EXPECT_TRUE(anim->smoothModelMotion(twice, true, 1, 8, 2, record, &both));
  // The second pass at frame 4 gives 0.5 × 3 + (1/3)(2 + 2) − (1/12)(0 − 0.5) = 1.5 + 1.3333 +
  // 0.0417 = 2.875.
  EXPECT_NEAR(at(twice, 4, 1), 2.875f, 1e-4f);
  EXPECT_EQ(both.frames, (std::vector<int>{1, 1, 2, 2}));  // arm and hand, per pass
  // Smoothing leaves the animation pointing at its own motion once the passes are done.
  EXPECT_EQ(anim->motion, &motion);

  KaMotion stopped;
  Calls stop;
  stop.stopAt = 2;
  // Refusing at pass 2 returns false and runs no third pass.
  EXPECT_FALSE(anim->smoothMotion(stopped, arm, false, 1, 8, 3, record, &stop));
  EXPECT_EQ(stop.frames, (std::vector<int>{1, 2}));
  EXPECT_EQ(anim->motion, &motion);

  KaMotion short_;
  // Frames 1 to 4 leave no frame with two neighbours on each side inside the range, so nothing
  // changes.
  EXPECT_TRUE(anim->smoothMotion(short_, arm, false, 1, 4, 1, nullptr, nullptr));
  EXPECT_TRUE(short_ == motion);

  // Frame 6 missing: only frames whose whole window is there change.
  KaMotion gap = frames({1, 2, 3, 4, 5, 7, 8}, spike);
  anim = animOver(gap);
  KaMotion out;
  // Frame 3's window 1 to 5 is complete, so it becomes 2. The windows of frames 4 and 5 include
  // the missing frame 6, so they stay.
  EXPECT_TRUE(anim->smoothMotion(out, arm, false, 1, 8, 1, nullptr, nullptr));
  expectTrack(track(out, {1, 2, 3, 4, 5, 7, 8}, 1), {0, 0, 2, 6, 0, 0, 0}, "gap");
}

// The motion's offsets from the reference at the end frames, 2 and 6, are spread over the range
// and added back onto the reference. The offsets 2, 3, 4, 5 and 6 plus f give 3, 5, 7, 9 and 11.
// Eased, the offset is 2 + 4t², so the middle frames get 2.25 + 2 = 4.25, 3 + 3 = 6 and 4.25 + 4 =
// 8.25.
TEST_F(KagAnimEditBodyTest, InterpolateMappedBodies) {
  // The reference moves the arm along x by f; the motion adds 2 at frame 1 and 6 at frame 5.
  KaMotion reference = frames({1, 2, 3, 4, 5}, [](int f, int v) { return v == 1 ? float(f) : 0.0f; });
  // A map whose body the model lacks must not disturb the rows.
  mapping.addBodyMap(new KaUnlockedBodyMap(9));  // no such body in the model
  Square square;
  struct Row {
    const char* name;
    std::initializer_list<int> ids;
    bool withMapping;
    const KtInterpCurve* easing;
    std::vector<float> arm;
  } rows[] = {
      {"spread", {1, 2, 3, 4, 5}, true, nullptr, {3, 5, 7, 9, 11}},
      {"eased", {1, 2, 3, 4, 5}, true, &square, {3, 4.25f, 6, 8.25f, 11}},
      {"frame without data", {1, 2, 4, 5}, true, nullptr, {3, 5, 9, 11}},
      {"no mapping", {1, 2, 3, 4, 5}, false, nullptr, {3, 2, 3, 4, 11}},
  };
  // The hand's variable is 0 in both motions, so its offset is zero and it stays 0 in every row.
  auto edited = [](int f, int v) { return v == 1 ? float(f) + (f == 1 ? 2 : f == 5 ? 6 : 0) : 0.0f; };
  for (const Row& row : rows) {
    KaMotion motion = frames(row.ids, edited);
    auto anim = animOver(motion);
    if (!row.withMapping) anim->setMapping(nullptr);
    // Without a mapping the call changes nothing.
    anim->interpolateMappedBodies(&reference, 1, 5, 1, row.easing);
    std::vector<float> arm, hand;
    for (int i = 0; i < motion.frameCount(); ++i) {
      arm.push_back(motion.frame(i)->values()[0].value);
      hand.push_back(motion.frame(i)->values()[6].value);
    }
    expectTrack(arm, row.arm, row.name);
    expectTrack(hand, std::vector<float>(arm.size(), 0.0f), row.name);
  }
}

// Retiming replaces a run of frames by more or fewer frames and shifts the later frames after
// them.
TEST_F(KagAnimEditBodyTest, Retime) {
  KaMotion motion = frames({1, 2, 3, 4, 5}, linear);
  auto anim = animOver(motion);
  struct Seen {
    KagAnim* anim = nullptr;
    std::vector<int> frames;
    bool refuse = false;
  };
  auto follow = [](KagAnim* a, KaMotion&, void* data, int frame) {
    auto* seen = static_cast<Seen*>(data);
    seen->anim = a;
    seen->frames.push_back(frame);
    return !seen->refuse;
  };
  auto ids = [](const KaMotion& m) {
    std::vector<int> out;
    for (int i = 0; i < m.frameCount(); ++i) out.push_back(m.frame(i)->id());
    return out;
  };

  // Frames 2..4 stretched to five frames; the later frame follows them.
  KaMotion out;
  Seen seen;
  // Frames 2 to 4 hold 21, 31 and 41. Stretched over five frames at half-frame steps, they give
  // 21, 26, 31, 36 and 41, and the old frame 5 (51) moves to 7.
  EXPECT_TRUE(anim->retimeFrames(2, 4, 5, out, nullptr, follow, &seen));
  EXPECT_EQ(ids(out), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
  // The callback runs only for the new inner frames 3, 4 and 5, and receives the animation itself
  // as its first argument.
  EXPECT_EQ(seen.frames, (std::vector<int>{3, 4, 5}));
  EXPECT_EQ(seen.anim, anim.get());
  expectTrack(track(out, {2, 3, 4, 5, 6, 7}, 1), {21, 26, 31, 36, 41, 51}, "stretched");

  KaMotion eased;
  Seen easedSeen;
  // Equal speeds of 0.5 at both ends reproduce the even spacing exactly.
  EXPECT_TRUE(anim->retimeFramesEased(2, 4, 5, eased, follow, &easedSeen, 0.5f, 0.5f));
  EXPECT_EQ(easedSeen.frames, (std::vector<int>{3, 4, 5}));
  expectTrack(track(eased, {2, 3, 4, 5, 6, 7}, 1), {21, 26, 31, 36, 41, 51}, "even speeds");

  KaMotion stopped;
  Seen refused;
  refused.refuse = true;
  // Refusing at the first inner frame leaves only the frames written before it, 1 and 2, and
  // returns false.
  EXPECT_FALSE(anim->retimeFrames(2, 4, 5, stopped, nullptr, follow, &refused));
  EXPECT_EQ(refused.frames, (std::vector<int>{3}));
  EXPECT_EQ(ids(stopped), (std::vector<int>{1, 2}));
}

}  // namespace ZTCL_TEST_FILE_ID

/*
 * Checks KagVertex end to end: reading a position and effect code from text, converting to and
 * from model vertices (KaVertex) with slider-group lookups, flex-weight bookkeeping, editing the
 * effect list, applying a flex transform, and ordering by position. The test fixture keeps a
 * message stack that takeMessages drains, so every test can compare the exact error text a read
 * reported. readVertex writes text to a file, reads one vertex from it, and can hand back whatever
 * the read left unconsumed.
 */
#include "graphics/KagVertex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "graphics/KagSlider.h"
#include "model/KaVertex.h"
#include "modelfile/KaModelText.h"
#include "tests/support/TestSupport.h"

namespace ZTCL_TEST_FILE_ID {

using testsupport::takeMessages;

namespace {

class KagVertexTest : public testsupport::MessageStackTest {};

bool readVertex(KagVertex& v, const std::string& text, std::string* rest = nullptr) {
  // The optional rest string collects every character after the read, which shows how far it got.
  return testsupport::readFromFile(text, [&](FILE* in) {
    bool ok = v.read(in);
    if (rest) {
      rest->clear();
      for (int c; (c = std::fgetc(in)) != EOF;) rest->push_back(char(c));
    }
    return ok;
  });
}

// Collects flexWeights into a map, so results can be compared as whole sets of body id and weight.
std::map<int, float> weights(const KagVertex& v, int own, int parent) {
  std::map<int, float> m;
  v.flexWeights(m, own, parent);
  return m;
}

TEST_F(KagVertexTest, ReadsPositionAndEffectCode) {
  KagVertex v;
  // The fourth number is the effect code; -1 adds no effect.
  EXPECT_TRUE(readVertex(v, "1.5 -2 3e-1 -1\n"));
  EXPECT_EQ(v.x, 1.5f);
  EXPECT_EQ(v.y, -2.0f);
  EXPECT_EQ(v.z, 0.3f);
  EXPECT_FALSE(v.hasEffects());

  // A line that ends after z reads code 0: a bulge on the next three lines.
  KagVertex b;
  // The bulge lines give bo, then bc, then br, vn and fv, as the checks below pick out: bo.y is
  // 0.25, bc.z is 6, and the last line gives 0.75, 12 and 0.125.
  EXPECT_TRUE(readVertex(b, "1 2 3\n0.5 0.25 1\n4 5 6\n0.75 12 0.125\n"));
  ASSERT_EQ(b.effects.count(), 1);
  ASSERT_EQ(b.effects[0]->kind, Ka_VertexEffect::kBulge);
  const auto* bulge = static_cast<const KagVertexBulgeEffect*>(b.effects[0]);
  EXPECT_EQ(bulge->bo.y, 0.25f);
  EXPECT_EQ(bulge->bc.z, 6.0f);
  EXPECT_EQ(bulge->br, 0.75f);
  EXPECT_EQ(bulge->vn, 12);
  EXPECT_EQ(bulge->fv, 0.125f);

  KagVertex m;
  // Code 1 reads a morph from two lines: op, then a line whose first value is vn and whose last
  // value is uv.
  EXPECT_TRUE(readVertex(m, "0 0 0 1\n1 2 3\n7 0.5 0.25\n"));
  ASSERT_EQ(m.effects.count(), 1);
  const auto* morph = static_cast<const KagVertexMorphL1V2Effect*>(m.effects[0]);
  EXPECT_EQ(morph->kind, Ka_VertexEffect::kMorph);
  EXPECT_EQ(morph->op.z, 3.0f);
  EXPECT_EQ(morph->vn, 7);
  EXPECT_EQ(morph->uv, 0.25f);
  EXPECT_EQ(takeMessages(), "");
}

TEST_F(KagVertexTest, ReadFailures) {
  struct Row {
    const char* text;
    const char* message;
  } rows[] = {
      {"1 2 3 5\n", "Invalid body element vertex effect id 5."},
      {"1 2 3 0\n1 2 3\n4 5 6\n", "Unable to read Buldge effect."},
      {"1 2 3 0\n", "Unable to read Buldge effect."},
      {"1 2 3 1\n1 2 3\n", "Unable to read MorphL1V2 effect."},
      {"", "Unable to read vertex."},
  };
  // Each row must fail, keep no effect, and report exactly its message; the texts are compared
  // verbatim.
  for (const Row& r : rows) {
    KagVertex v;
    EXPECT_FALSE(readVertex(v, r.text)) << r.text;
    EXPECT_FALSE(v.hasEffects()) << r.text;
    EXPECT_EQ(takeMessages(), r.message) << r.text;
    // When there was text, the three position values read before the failure are kept.
    if (*r.text) {
      EXPECT_EQ(v.z, 3.0f) << r.text;  // the position read stays
    }
  }
}

TEST_F(KagVertexTest, LongLineIsTakenInPieces) {
  // 100 characters: the position and the code within the first 80, then blanks
  // and a tail that the next read gets.
  std::string line = "1 2 3 -1";
  // Padding to column 80 puts the second vertex just past the part of the line that one read
  // takes.
  line += std::string(80 - line.size(), ' ');
  line += "9 8 7 -1";
  line += std::string(100 - line.size(), ' ');
  ASSERT_EQ(line.size(), 100u);
  KagVertex v;
  std::string rest;
  EXPECT_TRUE(readVertex(v, line + "\n", &rest));
  EXPECT_EQ(v.x, 1.0f);
  EXPECT_EQ(v.z, 3.0f);
  // The read stops after 80 characters, and the remainder, newline included, stays in the stream
  // for the next read.
  EXPECT_EQ(rest, line.substr(80) + "\n");
  KagVertex next;
  EXPECT_TRUE(readVertex(next, rest));
  EXPECT_EQ(next.x, 9.0f);
}

TEST_F(KagVertexTest, ConvertsModelEffects) {
  KaMDSliderGroup r;
  r.name = "face";
  KtDArray<KtStr> names;
  names.append("smile");
  names.append("blink");
  r.setSliders(names);
  KagSliderGroup group;
  group.buildFromRecord(r);
  KtDArray<KagSliderGroup*> groups;
  // Slot 0 holds no group, so the name lookup for "face" has to pass over a null entry.
  groups.append(nullptr);
  groups.append(&group);

  KaVertex m(1, 2, 3);
  // Of the seven model effects, the two with weight 0 are dropped. The NaN flex, the 0.5 flex2,
  // both blends and the morph are kept, which gives five.
  m.addEffect(new KaVertexFlexEffect(0.0f));
  m.addEffect(new KaVertexFlexEffect(NAN));
  m.addEffect(new KaVertexFlex2Effect(0.0f, 4));
  m.addEffect(new KaVertexFlex2Effect(0.5f, 4));
  auto* blend = new KaVertexBlendEffect;
  blend->offset = KtPoint(0, 1, 0);
  blend->sliderGroup = "face";
  blend->slider = "smile";
  m.addEffect(blend);
  auto* stray = new KaVertexBlendEffect;
  stray->sliderGroup = "body";
  stray->slider = "smile";
  m.addEffect(stray);
  m.addEffect(new KaVertexMorphL1V2Effect);

  KagVertex v(m, groups);
  EXPECT_EQ(v.z, 3.0f);
  ASSERT_EQ(v.effects.count(), 5);
  EXPECT_EQ(v.effects[0]->kind, Ka_VertexEffect::kFlex);
  EXPECT_TRUE(std::isnan(static_cast<KagVertexFlexEffect*>(v.effects[0])->weight));
  EXPECT_EQ(static_cast<KagVertexFlex2Effect*>(v.effects[1])->bodyId, 4);
  const auto* b = static_cast<KagVertexBlendEffect*>(v.effects[2]);
  // The blend naming group "face" and slider "smile" resolves to that group and to slider index 0.
  EXPECT_EQ(b->sliderGroup, &group);
  EXPECT_EQ(b->sliderIndex, 0);
  const auto* s = static_cast<KagVertexBlendEffect*>(v.effects[3]);
  // A group name that no group matches leaves the blend with no group and slider -1.
  EXPECT_EQ(s->sliderGroup, nullptr);
  EXPECT_EQ(s->sliderIndex, -1);
  EXPECT_EQ(v.effects[4]->kind, Ka_VertexEffect::kMorph);
  EXPECT_TRUE(v.effectsValid());

  // Back to model data: no morph, no blend without a target; the rest of the
  // weight (NaN here) goes to the own body.
  KaVertex out;
  KtDArray<KagSliderGroup*> used;
  // The remainder 1 - NaN - 0.5 is NaN and goes to own body 1 as an extra flex2. The one resolved
  // blend puts its group into used once.
  v.toModelVertex(out, 1, -99, 0, 0, nullptr, used);
  EXPECT_EQ(out.z, 3.0f);
  ASSERT_EQ(used.count(), 1);
  EXPECT_EQ(used[0], &group);
  ASSERT_EQ(out.effects.count(), 4);
  EXPECT_EQ(out.effects[0]->kind, Ka_VertexEffect::kFlex);
  EXPECT_EQ(out.effects[1]->kind, Ka_VertexEffect::kFlex2);
  const auto* mb = static_cast<KaVertexBlendEffect*>(out.effects[2]);
  EXPECT_EQ(mb->sliderGroup, "face");
  EXPECT_EQ(mb->slider, "smile");
  EXPECT_EQ(mb->offset.y, 1.0f);
  const auto* own = static_cast<KaVertexFlex2Effect*>(out.effects[3]);
  EXPECT_EQ(own->bodyId, 1);
  EXPECT_TRUE(std::isnan(own->weight));
}

TEST_F(KagVertexTest, UnknownModelEffectIsReportedOnStandardOutput) {
  struct Odd : KaVertexFlexEffect {
    // Kind 9 matches no known effect, so conversion prints a line and keeps nothing.
    Odd() { kind = 9; }
  };
  KaVertex m;
  m.addEffect(new Odd);
  testing::internal::CaptureStdout();
  KagVertex v(m, KtDArray<KagSliderGroup*>());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Unknown vertex effect\n");
  EXPECT_FALSE(v.hasEffects());
}

TEST_F(KagVertexTest, ToModelVertexMapsIdsAndSkips) {
  KagVertex v;
  v.addEffect(new KagVertexFlexEffect(0.25f));    // towards parent 2
  v.addEffect(new KagVertexFlex2Effect(0.5f, 3));  // towards body 3
  v.addEffect(new KagVertexBulgeEffect);
  KtArray<int> table(4);
  table[0] = 10;
  table[1] = 11;
  table[2] = 12;
  table[3] = 13;
  KaVertex out;
  KtDArray<KagSliderGroup*> used;
  // Own body 1 maps to 11; parent 2 to 12, written as a flex since it is the output parent.
  v.toModelVertex(out, 1, 13, 2, 12, &table, used);
  ASSERT_EQ(out.effects.count(), 2);
  EXPECT_EQ(out.effects[0]->kind, Ka_VertexEffect::kFlex);
  EXPECT_EQ(static_cast<KaVertexFlexEffect*>(out.effects[0])->weight, 0.25f);
  const auto* rest = static_cast<KaVertexFlex2Effect*>(out.effects[1]);
  EXPECT_EQ(rest->bodyId, 11);
  EXPECT_EQ(rest->weight, 0.25f);

  // Weights summing to exactly 1 leave no entry for the own body; converting
  // again replaces what the output held.
  v.addEffect(new KagVertexFlex2Effect(0.25f, 3));
  // Now 0.25 + 0.5 + 0.25 = 1, so the own body gets no remainder; with no blend, used is left
  // empty.
  v.toModelVertex(out, 1, -1, 2, 2, nullptr, used);
  ASSERT_EQ(out.effects.count(), 3);
  for (const Ka_VertexEffect* e : out.effects) EXPECT_NE(e->kind, Ka_VertexEffect::kBulge);
  EXPECT_TRUE(used.isEmpty());

  // An id outside the table maps to -1.
  KagVertex far;
  far.addEffect(new KagVertexFlex2Effect(0.5f, 7));
  // Body 7 lies past the four-entry table. The remainder 0.5 for the own body is the second
  // effect.
  far.toModelVertex(out, 1, -5, 2, 12, &table, used);
  ASSERT_EQ(out.effects.count(), 2);
  EXPECT_EQ(static_cast<KaVertexFlex2Effect*>(out.effects[0])->bodyId, -1);

  KtDArray<KaVertex> many(2);
  KagVertex* list[] = {&v, &far};
  // Converts each listed vertex into the matching model slot with the same ids; the counts match
  // the single conversions above.
  KagVerticesToModelData(many, list, 1, -5, 2, 2, nullptr, used);
  EXPECT_EQ(many[0].effects.count(), 3);
  EXPECT_EQ(many[1].effects.count(), 2);
}

TEST_F(KagVertexTest, FlexWeights) {
  KagVertex plain;
  // Without effects the own body holds the whole weight of 1.
  EXPECT_EQ(weights(plain, 5, 2), (std::map<int, float>{{5, 1.0f}}));

  KagVertex one;
  one.addEffect(new KagVertexFlexEffect(0.25f));
  // The own body gets whatever the flex leaves: 1 - 0.25 = 0.75.
  EXPECT_EQ(weights(one, 5, 2), (std::map<int, float>{{2, 0.25f}, {5, 0.75f}}));

  KagVertex full;
  full.addEffect(new KagVertexFlexEffect(0.25f));
  full.addEffect(new KagVertexFlex2Effect(0.75f, 7));
  full.addEffect(new KagVertexFlex2Effect(0.5f, 5));  // towards its own body: passed over
  // Body 2 and body 7 already share 0.25 + 0.75 = 1, so the own body gets no entry.
  EXPECT_EQ(weights(full, 5, 2), (std::map<int, float>{{2, 0.25f}, {7, 0.75f}}));
  // The sum counts every flex effect, including the one towards the own body: 0.25 + 0.75 + 0.5.
  EXPECT_EQ(full.flexWeightSum(), 1.5f);

  // setFlexWeights: own skipped, parent a flex, others flex2; weight 0 kept.
  KagVertex set;
  set.addEffect(new KagVertexMorphL1V2Effect);
  // Non-flex effects stay in front. The new effects follow the map's key order: flex2 for body 1,
  // then a flex for parent 2, and own body 5 adds nothing.
  set.setFlexWeights({{1, 0.0f}, {2, 0.25f}, {5, 0.5f}}, 5, 2);
  ASSERT_EQ(set.effects.count(), 3);
  EXPECT_EQ(set.effects[0]->kind, Ka_VertexEffect::kMorph);
  EXPECT_EQ(static_cast<KagVertexFlex2Effect*>(set.effects[1])->bodyId, 1);
  EXPECT_EQ(set.effects[2]->kind, Ka_VertexEffect::kFlex);
}

TEST_F(KagVertexTest, MoveFlexWeight) {
  // from = to only re-expresses the effects against the new parent.
  KagVertex v;
  v.addEffect(new KagVertexFlexEffect(0.25f));
  v.addEffect(new KagVertexFlex2Effect(0.5f, 8));
  // The flex towards 2 becomes a flex2 for body 2. The flex2 towards 8 becomes a flex with weight
  // 0.5, since 8 is now the parent.
  v.moveFlexWeight(2, 2, 5, 2, 8);
  ASSERT_EQ(v.effects.count(), 2);
  EXPECT_EQ(v.effects[0]->kind, Ka_VertexEffect::kFlex2);
  EXPECT_EQ(static_cast<KagVertexFlex2Effect*>(v.effects[0])->bodyId, 2);
  EXPECT_EQ(v.effects[1]->kind, Ka_VertexEffect::kFlex);
  EXPECT_EQ(static_cast<KagVertexFlexEffect*>(v.effects[1])->weight, 0.5f);

  // Moving body 2's weight onto body 8 adds them up under the parent 8.
  v.moveFlexWeight(2, 8, 5, 8, 8);
  EXPECT_EQ(weights(v, 5, 8), (std::map<int, float>{{5, 0.25f}, {8, 0.75f}}));
  ASSERT_EQ(v.effects.count(), 1);
  EXPECT_EQ(v.effects[0]->kind, Ka_VertexEffect::kFlex);
}

TEST_F(KagVertexTest, EffectListOperations) {
  KagVertex v;
  auto* a = new KagVertexFlexEffect(0.1f);
  auto* b = new KagVertexFlex2Effect(0.2f, 3);
  auto* c = new KagVertexBlendEffect;
  auto* d = new KagVertexFlex2Effect(0.3f, 4);
  v.addEffect(a);
  v.addEffect(b);
  v.addEffect(c);
  v.addEffect(d);
  EXPECT_FALSE(v.hasDuplicateEffects());

  KagVertexFlexEffect stranger(0.5f);
  // An effect the vertex does not hold is ignored.
  v.removeEffect(&stranger);
  EXPECT_EQ(v.effects.count(), 4);
  // Removal swaps the last effect into the freed slot, so order is not preserved.
  v.removeEffect(b);  // the last one moves in
  ASSERT_EQ(v.effects.count(), 3);
  EXPECT_EQ(v.effects[1], d);
  EXPECT_FALSE(v.hasEffect(b));

  v.replaceFlex2BodyId(4, 9);
  EXPECT_EQ(d->bodyId, 9);
  v.removeEffectsOfBody(9, 1);  // d goes, the flex stays: 9 is not the parent
  ASSERT_EQ(v.effects.count(), 2);
  EXPECT_TRUE(v.hasEffect(a));
  // Body 1 is the parent here, so the plain flex is removed as well.
  v.removeEffectsOfBody(1, 1);
  ASSERT_EQ(v.effects.count(), 1);
  EXPECT_EQ(v.effects[0], c);

  // Copying clones each effect instead of sharing the pointers.
  KagVertex copy(v);
  EXPECT_NE(copy.effects[0], c);
  EXPECT_EQ(copy.effects[0]->kind, Ka_VertexEffect::kBlend);
  // Only flex effects go; the blend stays.
  v.removeFlexEffects();
  EXPECT_EQ(v.effects.count(), 1);
}

TEST_F(KagVertexTest, FlexApply) {
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // A turn of 90 degrees about z (column-major) with its origin at (1, 0, 0).
  const float turn[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1};
  struct Row {
    float weight;
    const float* m;
    KtPoint expected;
  } rows[] = {
      {1.0f, identity, {2, 3, 4}},
      {0.0f, turn, {2, 3, 4}},
      {1.0f, turn, {3, -1, 4}},   // Rᵀ(p - t) with p - t = (1, 3, 4)
      {0.5f, turn, {2.5f, 1, 4}},
  };
  for (const Row& r : rows) {
    KagVertex v;
    v.addEffect(new KagVertexFlexEffect(r.weight));
    // A default bulge is added to each row, and the expected points do not change because of it.
    v.addEffect(new KagVertexBulgeEffect);
    v.applyEffects(KtPoint(2, 3, 4), r.m);
    EXPECT_FLOAT_EQ(v.x, r.expected.x) << r.weight;
    EXPECT_FLOAT_EQ(v.y, r.expected.y) << r.weight;
    EXPECT_FLOAT_EQ(v.z, r.expected.z) << r.weight;
  }
}

TEST_F(KagVertexTest, EffectReadsFromText) {
  KagVertexFlexEffect f(0);
  EXPECT_TRUE(testsupport::readFromFile("0.375\n", [&](FILE* in) { return f.read(in); }));
  EXPECT_EQ(f.weight, 0.375f);
  EXPECT_FALSE(testsupport::readFromFile("x\n", [&](FILE* in) { return f.read(in); }));
  KagVertexFlex2Effect f2(0, 6);
  EXPECT_TRUE(testsupport::readFromFile("0.5 9\n", [&](FILE* in) { return f2.read(in); }));
  EXPECT_EQ(f2.weight, 0.5f);
  // A flex2 read takes the weight; the body id given before, 6, is still there after reading "0.5
  // 9".
  EXPECT_EQ(f2.bodyId, 6);
  KagVertexBlendEffect b;
  // A blend read needs no input and succeeds on an empty file.
  EXPECT_TRUE(testsupport::readFromFile("", [&](FILE* in) { return b.read(in); }));
}

TEST(KagCompareVertexPosition, OrdersByZThenYThenX) {
  KagVertex a, b;
  a.x = 5;
  b.z = 1;
  // z decides first, so a's larger x does not matter once b.z is 1.
  EXPECT_EQ(KagCompareVertexPosition(&a, &b), -1);
  EXPECT_EQ(KagCompareVertexPosition(&b, &a), 1);
  b.z = 0;
  b.y = 1;
  EXPECT_EQ(KagCompareVertexPosition(&a, &b), -1);
  b.y = 0;
  b.x = 5;
  // With all three coordinates equal the comparison returns 0.
  EXPECT_EQ(KagCompareVertexPosition(&a, &b), 0);
}

}  // namespace

}  // namespace ZTCL_TEST_FILE_ID

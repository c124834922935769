/*
 * Exercises KaVertex's text entry format in both directions, its effect list and its geometry
 * helpers. Each read test feeds a string through KaVertex::read and compares four results: the
 * point, the effects as rendered by effectsText, the count of merged effects, and the messages
 * drained by takeMessages. Write tests compare exact text from the written helper. Other cases
 * check deep copies, flex2 weight and body id handling, gap filling on removal, and the results of
 * transform and KaPolygonNormal.
 */
#include "model/KaVertex.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "ElementTestSupport.h"
#include "math/KtCoordSystem.h"

namespace ZTCL_TEST_FILE_ID {

using elementtest::effectsText;
using testsupport::takeMessages;

namespace {

// Renders a vertex through the shared elementtest writer with its second argument set to true, so
// every write test here compares the same layout.
std::string written(const KaVertex& v) { return elementtest::written(v, true); }

}  // namespace

TEST(KaVertex, ReadsEntries) {
  // Each row is one entry as text with the point, effects, merge count and messages it must
  // produce. The rows show the codes: 0 reads a bulge, 1 a morph, 2 a flex, 3 a flex2, and -1 ends
  // the list. A message joined by ' | ' names the effect first, then the field that failed.
  struct Row {
    const char* entry;
    KtPoint point;
    const char* effects;
    // How many read effects were folded into an earlier one: in the second row flex 0.25 and flex
    // 0.5 become one flex 0.75, so merged is 1.
    int merged;
    const char* messages;
  } rows[] = {
      {"0 0 0 -1", {0, 0, 0}, "", 0, ""},
      {"1 2 3\n2\n0.25 2 0.5 -1", {1, 2, 3}, "flex 0.75", 1, ""},
      {"1 2 3 3 0.25 4 3 0.5 4 3 0.125 5 -1", {1, 2, 3}, "flex2 0.75@4 flex2 0.125@5", 1, ""},
      {"1 2 3 1 1 2 3 7 0.5 0.25 -1", {1, 2, 3}, "morph 1,2,3 7 0.5 0.25", 0, ""},
      {"1 2 3 0 1 2 3 4 5 6 0.5 9 0.75 -1", {1, 2, 3}, "bulge 1,2,3 4,5,6 0.5 9 0.75", 0, ""},
      {"1 2 3 2 0.5 7", {1, 2, 3}, "flex 0.5", 0, "Unknown vertex effect type - 7."},
      {"1 2 3 2 0.5 0 1 2 3 4 5 6 0.5\n", {1, 2, 3}, "flex 0.5", 0,
       "Unable to read bulge effect. | Unable to read br, vn and fv for bulge effect."},
      {"1 2 3 0 1 2", {1, 2, 3}, "", 0, "Unable to read bulge effect. | Unable to read bo x,y,z coords for bulge effect."},
      {"1 2 3 0 1 2 3 4", {1, 2, 3}, "", 0,
       "Unable to read bulge effect. | Unable to read bc x,y,z coords for bulge effect."},
      {"1 2 3 1 1 2 x", {1, 2, 3}, "", 0, "Unable to read morph effect. | Unable to read op x,y,z coords for morph effect."},
      {"1 2 3 1 1 2 3 4 0.5", {1, 2, 3}, "", 0,
       "Unable to read morph effect. | Unable to read vn, lv and uv for morph effect."},
      {"1 2 3 2 w", {1, 2, 3}, "", 0, "Unable to read flex effect. | Unable to read weight for flex effect."},
      {"1 2 3 3 w", {1, 2, 3}, "", 0, "Unable to read flex2 effect. | Unable to read weight for flex2 effect."},
      {"1 2 3 3 0.5", {1, 2, 3}, "", 0, "Unable to read flex2 effect. | Unable to read body ID for flex2 effect."},
      {"1 2 3 2 0.5", {1, 2, 3}, "flex 0.5", 0, "Unable to read effect type."},
      {"1 2", {0, 0, 0}, "", 0, "Unable to read x,y and z."},
      {"1 2 1e39 -1", {0, 0, 0}, "", 0, "Unable to read x,y and z."},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.entry);
    std::istringstream in(r.entry);
    KaVertex v;
    int merged = 0;
    // read reports merges through the pointer; later tests call it without one. Effects read
    // before a failure stay on the vertex, as the rows ending in a bad code or lacking the -1
    // show.
    v.read(in, &merged);
    // When x, y and z cannot all be read the point stays at zero, even if some numbers came first
    // ('1 2') or one overflows a float ('1e39').
    EXPECT_EQ(v.x, r.point.x);
    EXPECT_EQ(v.y, r.point.y);
    EXPECT_EQ(v.z, r.point.z);
    EXPECT_EQ(effectsText(v), r.effects);
    EXPECT_EQ(merged, r.merged);
    // takeMessages drains the collected messages, so each row starts from an empty log.
    EXPECT_EQ(takeMessages(), r.messages);
  }
}

TEST(KaVertex, UnknownCodeLeavesTheStreamReadable) {
  // Reading stops at the unknown code 7 without consuming the following token and without setting
  // a fail bit, so the caller can go on reading the same stream.
  std::istringstream in("1 2 3 2 0.5 7 more");
  KaVertex v;
  v.read(in);
  EXPECT_TRUE(in.good());
  std::string next;
  in >> next;
  EXPECT_EQ(next, "more");
  // Drains the unknown-type message so it does not leak into the next test.
  takeMessages();
}

TEST(KaVertex, WritesEntries) {
  KaVertex v(1, 2, 3);
  v.addEffect(new KaVertexFlexEffect(0.5f));
  v.addEffect(new KaVertexFlex2Effect(0.25f, 4));
  // Coordinates print with six decimals separated by three spaces, then each effect as its code
  // and values, ending in -1 and a newline; an empty effect list writes only the -1.
  EXPECT_EQ(written(v), "1.000000   2.000000   3.000000   2 0.500000 3 0.250000 4 -1\n");
  EXPECT_EQ(written(KaVertex()), "0.000000   0.000000   0.000000   -1\n");

  // Values that six decimals cannot carry get the digits that read back equal.
  KaVertex fine(0.1234567f, 1e-7f, -2.5f);
  // 0.1234567f is not exactly representable, so nine significant digits are written where six
  // decimals would read back as a different float; 1e-7f likewise switches to exponent form.
  EXPECT_EQ(written(fine), "0.123456702   1.00000001e-07   -2.500000   -1\n");
  EXPECT_EQ(takeMessages(), "");
}

TEST(KaVertex, EveryEffectReadsBackAsWritten) {
  // A large coordinate and weights such as 1/3 check that no written value loses precision on the
  // way back.
  KaVertex v(0.1f, -7.25f, 1e6f);
  KaVertexBulgeEffect* bulge = new KaVertexBulgeEffect();
  bulge->bo = KtPoint(1.5f, 2, 3);
  bulge->bc = KtPoint(4, 5, 6.125f);
  bulge->br = 0.3f;
  bulge->vn = 11;
  bulge->fv = 0.7f;
  KaVertexMorphL1V2Effect* morph = new KaVertexMorphL1V2Effect();
  morph->op = KtPoint(-1, -2, -3);
  morph->vn = 5;
  morph->lv = 0.2f;
  morph->uv = 0.9f;
  v.addEffect(bulge);
  v.addEffect(morph);
  v.addEffect(new KaVertexFlexEffect(1.0f / 3));
  v.addEffect(new KaVertexFlex2Effect(0.6f, 12));

  std::string text = written(v);
  std::istringstream in(text);
  KaVertex back;
  back.read(in);
  EXPECT_EQ(takeMessages(), "");
  // Comparing effectsText of both vertices checks the kind, order and every field of each effect
  // after one write and read.
  EXPECT_EQ(effectsText(back), effectsText(v));
  EXPECT_EQ(back.x, v.x);
  EXPECT_EQ(back.y, v.y);
  EXPECT_EQ(back.z, v.z);
}

TEST(KaVertex, BlendEffectIsLeftOutOfTheEntryWithANote) {
  KaVertex v(1, 2, 3);
  KaVertexBlendEffect* blend = new KaVertexBlendEffect();
  blend->offset = KtPoint(1, 1, 1);
  blend->sliderGroup = "face";
  blend->slider = "smile";
  v.addEffect(new KaVertexFlexEffect(0.5f));
  v.addEffect(blend);
  v.addEffect(new KaVertexFlex2Effect(0.25f, 4));

  // The writer reports a blend effect on standard output instead of writing it, so the captured
  // text shows it was skipped.
  testing::internal::CaptureStdout();
  std::string text = written(v);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Unknown effect type\n");
  // The entry equals that of a vertex holding just the flex and flex2, and reading it back yields
  // those two only.
  EXPECT_EQ(text, "1.000000   2.000000   3.000000   2 0.500000 3 0.250000 4 -1\n");

  std::istringstream in(text);
  KaVertex back;
  back.read(in);
  EXPECT_EQ(effectsText(back), "flex 0.5 flex2 0.25@4");
  EXPECT_EQ(takeMessages(), "");

  // The blend's copy keeps its offset and names.
  KaVertex copy(v);
  // The copy holds the blend at the same index 1 as the original, as a new object of its own.
  const KaVertexBlendEffect* c = static_cast<const KaVertexBlendEffect*>(copy.effects[1]);
  EXPECT_NE(c, blend);
  EXPECT_EQ(c->kind, Ka_VertexEffect::kBlend);
  EXPECT_EQ(c->sliderGroup, "face");
  EXPECT_EQ(c->slider, "smile");
  EXPECT_EQ(c->offset.x, 1);
}

TEST(KaVertex, Flex2Weights) {
  struct Row {
    // a and b are the two flex2 weights before normalising; wantA and wantB are what they must
    // become.
    float a, b, wantA, wantB;
  } rows[] = {{0.6f, 0.6f, 0.5f, 0.5f}, {0.3f, 0.4f, 0.3f, 0.4f}, {0.5f, 0.5f, 0.5f, 0.5f}};
  for (const Row& r : rows) {
    KaVertex v;
    KaVertexFlex2Effect* a = new KaVertexFlex2Effect(r.a, 1);
    KaVertexFlex2Effect* b = new KaVertexFlex2Effect(r.b, 2);
    v.addEffect(a);
    v.addEffect(new KaVertexFlexEffect(0.9f));  // not a flex2: neither counted nor scaled
    v.addEffect(b);
    // Weights are scaled only when their sum exceeds 1: 0.6 + 0.6 = 1.2 scales each by 1/1.2 to
    // 0.5, while 0.3 + 0.4 = 0.7 and 0.5 + 0.5 = 1 are left as they are.
    v.normalizeFlex2Weights();
    EXPECT_FLOAT_EQ(a->weight, r.wantA) << r.a << " " << r.b;
    EXPECT_FLOAT_EQ(b->weight, r.wantB) << r.a << " " << r.b;
  }
}

TEST(KaVertex, Flex2BodyIds) {
  KaVertex v;
  v.addEffect(new KaVertexFlex2Effect(0.1f, 4));
  v.addEffect(new KaVertexFlex2Effect(0.1f, 2));
  // Bodies 4 and 2 differ; the third effect repeats body 4, which makes the check false.
  EXPECT_TRUE(v.hasDistinctFlex2Bodies());
  v.addEffect(new KaVertexFlex2Effect(0.1f, 4));  // added directly, so not merged
  EXPECT_FALSE(v.hasDistinctFlex2Bodies());

  KtList<int> ids;
  ids.append(2);
  // Only ids the list lacks are appended: 2 is already present, so of 4, 2, 4 a single 4 is added,
  // giving two entries.
  v.collectFlex2BodyIds(ids);
  EXPECT_EQ(ids.count(), 2u);
  EXPECT_EQ(ids.at(1), 4);

  // Every flex2 towards body 4 is retargeted, not just the first.
  v.replaceFlex2BodyId(4, 9);
  EXPECT_EQ(effectsText(v), "flex2 0.1@9 flex2 0.1@2 flex2 0.1@9");

  // Merging adds into the first flex2 towards the same body; the caller keeps the new one.
  KaVertexFlex2Effect extra(0.5f, 2);
  // false means the weight went into an existing effect: 0.1 + 0.5 = 0.6 on the flex2 towards body
  // 2, and extra is not taken, so it stays with this stack frame.
  EXPECT_FALSE(v.addFlex2Effect(&extra));
  EXPECT_EQ(effectsText(v), "flex2 0.1@9 flex2 0.6@2 flex2 0.1@9");
}

TEST(KaVertex, CopiesOwnTheirEffects) {
  KaVertex v(1, 2, 3);
  v.addEffect(new KaVertexFlexEffect(0.5f));
  v.addEffect(new KaVertexFlex2Effect(0.25f, 4));
  {
    KaVertex* copy = new KaVertex(v);
    // The copy constructor clones each effect, so deleting the copy leaves v's effects intact.
    EXPECT_NE(copy->effects[0], v.effects[0]);
    delete copy;
  }
  KaVertex assigned(9, 9, 9);
  assigned.addEffect(new KaVertexFlexEffect(0.1f));
  // Assignment drops the target's own flex 0.1 and takes clones of v's effects and its point.
  assigned = v;
  EXPECT_EQ(effectsText(v), "flex 0.5 flex2 0.25@4");
  EXPECT_EQ(effectsText(assigned), "flex 0.5 flex2 0.25@4");
  EXPECT_EQ(assigned.x, 1);

  // Effect copies take their own class's kind.
  KaVertexFlex2Effect f(0.5f, 3);
  // A copied effect gets its kind from its class, not from the source's kind field.
  f.kind = 99;
  KaVertexFlex2Effect g(f);
  EXPECT_EQ(g.kind, Ka_VertexEffect::kFlex2);

  // clear removes all effects and resets the point to zero.
  v.clear();
  EXPECT_EQ(effectsText(v), "");
  EXPECT_EQ(v.x, 0);
}

TEST(KaVertex, RemoveEffectMovesTheLastIntoTheGap) {
  KaVertex v;
  KaVertexFlexEffect* first = new KaVertexFlexEffect(0.1f);
  v.addEffect(first);
  v.addEffect(new KaVertexFlex2Effect(0.2f, 1));
  v.addEffect(new KaVertexFlex2Effect(0.3f, 2));
  // Removing the first of three moves the last, flex2 0.3@2, into slot 0, so order is not kept.
  v.removeEffect(first);
  EXPECT_EQ(effectsText(v), "flex2 0.3@2 flex2 0.2@1");
  KaVertexFlexEffect stranger(1);
  // An effect that is not in the list is ignored.
  v.removeEffect(&stranger);
  EXPECT_EQ(v.effects.count(), 2);
  // removeEffect only unlinks the effect; the caller still owns it and deletes it here.
  delete first;
}

TEST(KaVertex, TransformAndNormal) {
  KtCoordSystem m(1.0f);
  m(0, 0) = 0;
  m(0, 1) = 1;  // x axis turned onto y
  m(1, 0) = -1;
  m(1, 1) = 0;
  m(3, 0) = 10;  // origin
  KaVertex v(1, 2, 3);
  v.addEffect(new KaVertexFlexEffect(0.5f));
  // The matrix acts on a row vector with row 3 as the translation: (1, 2, 3) gives x = 1*0 +
  // 2*(-1) + 10 = 8 and y = 1*1 + 2*0 = 1, with z staying 3. The effects are kept as they were.
  v.transform(m);
  EXPECT_FLOAT_EQ(v.x, 8);
  EXPECT_FLOAT_EQ(v.y, 1);
  EXPECT_FLOAT_EQ(v.z, 3);
  EXPECT_EQ(effectsText(v), "flex 0.5");

  KtDArray<KaVertex> square;
  square.append(KaVertex(0, 0, 0));
  square.append(KaVertex(1, 0, 0));
  square.append(KaVertex(1, 1, 0));
  square.append(KaVertex(0, 1, 0));
  // The unit square runs counter-clockwise seen from +z, so its normal is (0, 0, 1).
  KtPoint n = KaPolygonNormal(square);
  EXPECT_FLOAT_EQ(n.z, 1);
  EXPECT_FLOAT_EQ(n.x, 0);
  // An empty polygon gives a zero vector.
  KtPoint none = KaPolygonNormal(KtDArray<KaVertex>());
  EXPECT_EQ(none.x, 0);
  EXPECT_EQ(none.z, 0);
}

}  // namespace ZTCL_TEST_FILE_ID

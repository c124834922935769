/*
 * Exercises KaMotion, an id-sorted array of frames. The tests cover lookups and stepping by id,
 * missing-id queries, construction and copying, inserting, merging analysed frames, selecting
 * system variables, user tags, timecode percentages, deletion by list and by pattern, and edits
 * over id ranges. The helpers give each frame one value equal to its starting id. That lets a test
 * tell frames that were moved (origins) from frames that were renumbered (ids). Error paths are
 * checked through the text that takeMessages pulls from the message stack.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "base/KtMessageStack.h"
#include "base/KtTimecode.h"
#include "motion/KaMotion.h"
#include "tests/motion/MotionTestSupport.h"

namespace ZTCL_TEST_FILE_ID {

using motiontest::takeMessages;

namespace {

// A motion with one value per frame: the value is the frame's original id.
KaMotion motionWithIds(std::vector<int> ids) {
  KaMotion m;
  for (int id : ids) {
    // One system variable per frame, so the value at index 0 can carry the id.
    KaFrame f(id, 1);
    f.values()[0] = float(id);
    m.appendFrame(f);
  }
  return m;
}

std::vector<int> ids(const KaMotion& m) {
  std::vector<int> out;
  for (int i = 0; i < m.frameCount(); ++i) out.push_back(m.frame(i)->id());
  return out;
}

// The original ids, carried in the values.
std::vector<int> origins(const KaMotion& m) {
  std::vector<int> out;
  // The float value is turned back into the id it was built from.
  for (int i = 0; i < m.frameCount(); ++i) out.push_back(int(m.frame(i)->values()[0].value));
  return out;
}

// Both ends are included: range(1, 4) gives 1, 2, 3, 4.
std::vector<int> range(int from, int to) {
  std::vector<int> out;
  for (int i = from; i <= to; ++i) out.push_back(i);
  return out;
}

// The editing calls take a KtArray, so the vector is copied into one.
KtArray<int> array(std::vector<int> v) {
  KtArray<int> a;
  for (int x : v) a.append(x);
  return a;
}

}  // namespace

// With frames 2, 4 and 8, stepping from an id that has no frame counts from the frames on that
// side: step(5,1) gives 8 and back(9,2) gives 4. A step of 0 returns the id unchanged.
// nearestFrameId takes the closest frame, and the direction only breaks ties: 3 lies between 2 and
// 4, giving 4 for direction 0 and 2 for direction 1. countFrames includes both bounds and gives 0
// when they are reversed. lowerBound gives the index of the first id at or above its argument, or
// the frame count.
TEST(KaMotion, LookUpsOnFrames248) {
  KaMotion m = motionWithIds({2, 4, 8});
  EXPECT_EQ(m.findFrame(4), m.frame(1));
  EXPECT_EQ(m.findFrame(5), nullptr);
  EXPECT_EQ(m.findFrame(9), nullptr);

  struct Row {
    const char* what;
    int got;
    int expected;
  } rows[] = {
      {"step(4,1)", m.stepFrameId(4, 1), 8},       {"step(5,1)", m.stepFrameId(5, 1), 8},
      {"step(8,1)", m.stepFrameId(8, 1), -1},      {"step(5,0)", m.stepFrameId(5, 0), 5},
      {"step(1,1)", m.stepFrameId(1, 1), 2},       {"step(2,2)", m.stepFrameId(2, 2), 8},
      {"step(9,1)", m.stepFrameId(9, 1), -1},      {"back(4,1)", m.stepFrameIdBack(4, 1), 2},
      {"back(5,1)", m.stepFrameIdBack(5, 1), 4},   {"back(2,1)", m.stepFrameIdBack(2, 1), -1},
      {"back(9,2)", m.stepFrameIdBack(9, 2), 4},   {"near(3,0)", m.nearestFrameId(3, 0), 4},
      {"near(3,1)", m.nearestFrameId(3, 1), 2},    {"near(6,0)", m.nearestFrameId(6, 0), 8},
      {"near(6,1)", m.nearestFrameId(6, 1), 4},    {"near(7,1)", m.nearestFrameId(7, 1), 8},
      {"near(1,0)", m.nearestFrameId(1, 0), 2},    {"near(9,0)", m.nearestFrameId(9, 0), 8},
      {"near(4,1)", m.nearestFrameId(4, 1), 4},    {"count(3,8)", m.countFrames(3, 8), 2},
      {"count(9,20)", m.countFrames(9, 20), 0},    {"count(8,3)", m.countFrames(8, 3), 0},
      {"count(all)", m.countFrames(INT32_MIN, INT32_MAX), 3},
      {"lower(5)", m.lowerBound(5), 2},            {"lower(9)", m.lowerBound(9), 3},
      {"lastIdOfRun(2)", m.lastIdOfRun(2), 2},
  };
  // The row's name labels each failure.
  for (const Row& row : rows) EXPECT_EQ(row.got, row.expected) << row.what;
  EXPECT_EQ(KaMotion().nearestFrameId(3, 0), -1);
  // Only directions 0 and 1 are valid; any other value aborts.
  EXPECT_DEATH(m.nearestFrameId(3, 2), "Invalid search direction.");
}

// nextMissingFrameId gives the first id above its argument that has no frame. From 4, id 5 has a
// frame, so the answer is 6. lastIdOfRun follows consecutive ids, so 1 runs to 3.
TEST(KaMotion, RunsAndMissingIds) {
  KaMotion m = motionWithIds({1, 2, 3, 5, 9});
  EXPECT_EQ(m.nextMissingFrameId(0), 4);
  EXPECT_EQ(m.nextMissingFrameId(3), 4);
  EXPECT_EQ(m.nextMissingFrameId(4), 6);
  EXPECT_EQ(m.nextMissingFrameId(5), 6);
  EXPECT_EQ(m.lastIdOfRun(1), 3);
  EXPECT_EQ(m.lastIdOfRun(9), 9);

  KtArray<int> missing;
  m.missingFrameIds(missing, 2, 9);
  // Only the gaps strictly between the two ids are listed.
  EXPECT_EQ(std::vector<int>(missing.begin(), missing.end()), (std::vector<int>{4, 6, 7, 8}));
  m.missingFrameIds(missing, 4, 9);  // 4 has no frame: nothing
  m.missingFrameIds(missing, 5, 5);
  // The array keeps its four entries, so the last two calls neither added to it nor cleared it.
  EXPECT_EQ(missing.count(), 4);
}

TEST(KaMotion, ConstructionCopyAndCompare) {
  KaMotion m(3, 4);
  EXPECT_EQ(ids(m), range(1, 4));
  EXPECT_EQ(m.numSysVars(), 3);
  EXPECT_EQ(m.format(), kKaMotionFormatText);
  // frameSizeEstimate(3) is 4 * (3 + 7) = 40, and four frames give 160.
  EXPECT_EQ(m.sizeEstimate(), 4 * 4 * (3 + 7));
  EXPECT_EQ(KaMotion::frameSizeEstimate(3), 40);

  m.setFormat(kKaMotionFormatBinary);
  m.frame(2)->setUserTag("take", "1");
  KaMotion copy(m);
  EXPECT_TRUE(copy == m);
  EXPECT_EQ(copy.format(), kKaMotionFormatBinary);
  EXPECT_EQ(copy.frame(2)->userTagValue("take"), "1");
  // The copy holds its own frames, not pointers to the source's.
  EXPECT_NE(copy.frame(0), m.frame(0));

  copy = copy;
  EXPECT_EQ(copy.frameCount(), 4);
  copy.frame(1)->values()[0] = 1.0f;
  EXPECT_FALSE(copy == m);

  copy.clear();
  EXPECT_EQ(copy.frameCount(), 0);
  // clear drops the system variable count with the frames, but the format stays binary.
  EXPECT_EQ(copy.numSysVars(), 0);
  EXPECT_EQ(copy.format(), kKaMotionFormatBinary);

  KaSysVarValue r1{1, 0.5f}, r2{2, 1.5f};
  KaAnalyzedFrame analysed;
  analysed.id = 7;
  analysed.records.append(&r1);
  analysed.records.append(&r2);
  KaMotion single(analysed);
  // A motion built from an analysed frame takes its variable count from the records, and its
  // single frame gets id 0, not the analysed id 7.
  EXPECT_EQ(ids(single), std::vector<int>{0});
  EXPECT_EQ(single.numSysVars(), 2);
}

TEST(KaMotion, AddingFrames) {
  KaMotion m;
  m.appendFrame(KaFrame(2, 3));
  // The first appended frame sets the motion's variable count.
  EXPECT_EQ(m.numSysVars(), 3);
  m.appendFrame(KaFrame(6, 3));
  m.insertFrame(KaFrame(4, 3));
  m.insertFrame(KaFrame(1, 3));
  m.insertFrame(KaFrame(9, 3));
  // insertFrame puts each frame in id order: at the front, between two frames, or at the end.
  EXPECT_EQ(ids(m), (std::vector<int>{1, 2, 4, 6, 9}));

  // Appending one by one keeps the array growing geometrically.
  KaMotion big;
  for (int i = 1; i <= 100000; ++i) big.appendFrame(KaFrame(i, 0));
  EXPECT_EQ(big.frameCount(), 100000);
  EXPECT_EQ(big.findFrame(77777)->id(), 77777);

  KaSysVarValue r1{1, 0.5f}, r2{2, 1.5f}, r3{3, 2.5f};
  KaAnalyzedFrame analysed;
  analysed.id = 5;
  analysed.records.append(&r1);
  analysed.records.append(&r2);
  analysed.records.append(&r3);
  // An analysed frame with a new id is inserted in order.
  EXPECT_TRUE(m.setAnalyzedFrame(analysed));
  EXPECT_EQ(ids(m), (std::vector<int>{1, 2, 4, 5, 6, 9}));
  r1.value = 9.0f;
  analysed.id = 4;
  EXPECT_TRUE(m.setAnalyzedFrame(analysed));
  // An existing id is overwritten in place. The records are pointers, so the changed r1 is what
  // gets read.
  EXPECT_EQ(m.findFrame(4)->values()[0].value, 9.0f);
  analysed.records.resize(2);
  // A record count different from the motion's variable count fails and leaves a message.
  EXPECT_FALSE(m.setAnalyzedFrame(analysed));
  EXPECT_EQ(takeMessages(),
            "The shipped analyzed frame's number of system variables (2) does not match the current motion's number "
            "of system variables (3).");

  m.setNumSysVars(4);
  // setNumSysVars resizes the values of every frame.
  EXPECT_EQ(m.frame(5)->numValues(), 4);
  m.frame(0)->values()[3] = 7.0f;
  EXPECT_TRUE(m.selectSysVars(array({4, 1})));
  EXPECT_EQ(m.numSysVars(), 2);
  // selectSysVars takes 1-based ids in the new order, so old variable 4, holding 7, becomes index
  // 0.
  EXPECT_EQ(m.frame(0)->values()[0].value, 7.0f);
  EXPECT_FALSE(m.selectSysVars(array({3})));
  EXPECT_EQ(takeMessages(), "Invalid system variable id 3.");
  // An id above the current count is rejected, and the motion keeps its two variables.
  EXPECT_EQ(m.numSysVars(), 2);

  m.frame(0)->setUserTag("take", "a");
  m.frame(3)->setUserTag("take", "b");
  m.frame(3)->setUserTag("scene", "c");
  m.removeUserTag("take");
  EXPECT_EQ(m.frame(0)->userTags(), nullptr);
  // Removing the only tag leaves userTags null; frame 3 keeps its other tag.
  EXPECT_EQ(m.frame(3)->userTagCount(), 1);
}

TEST(KaMotion, ReplaceFrameAssignsTheFrameOfItsId) {
  KaMotion m = motionWithIds({2, 4, 8});
  KaFrame* four = m.findFrame(4);
  KaFrame replacement(4, 1);
  replacement.values()[0] = 40.0f;
  replacement.setTimecode("master", KtTimecodePackFields(1, 2, 3, 4, 30), 0.5f);
  replacement.setUserTag("take", "t2");
  // replaceFrame copies into the frame already stored for that id and returns it, so the pointer
  // taken before stays valid.
  EXPECT_EQ(m.replaceFrame(replacement), four);
  EXPECT_EQ(origins(m), (std::vector<int>{2, 40, 8}));
  EXPECT_TRUE(four->hasTimecode("master"));
  EXPECT_EQ(four->percentage(), 0.5f);
  EXPECT_EQ(four->userTagValue("take"), "t2");

  // A frame against itself stays as it is.
  EXPECT_EQ(m.replaceFrame(*four), four);
  // Replacing a frame with itself keeps its data.
  EXPECT_EQ(four->userTagValue("take"), "t2");

  // No frame of that id: null, nothing changed.
  for (int id : {1, 5, 9}) {
    KaFrame missing(id, 1);
    EXPECT_EQ(m.replaceFrame(missing), nullptr) << id;
  }
  EXPECT_EQ(ids(m), (std::vector<int>{2, 4, 8}));
  // Ids before, between and after the frames, and an empty motion, all give null.
  EXPECT_EQ(KaMotion().replaceFrame(replacement), nullptr);
}

TEST(KaMotion, CheckFramesAcceptsEveryFrame) {
  EXPECT_TRUE(KaMotion().checkFrames());
  KaMotion m = motionWithIds({1, 3});
  m.frame(0)->values()[0] = std::nanf("");
  m.frame(1)->resizeValues(0);
  // NaN values and frames with fewer values than the motion's count still pass.
  EXPECT_TRUE(m.checkFrames());
}

TEST(KaMotion, TimecodeNames) {
  KaMotion empty;
  std::set<KtStr> names;
  empty.timecodeNames(names);
  EXPECT_TRUE(names.empty());

  KaMotion m = motionWithIds({1, 2});
  m.timecodeNames(names);
  // Frames without any timecode still report the master name, while hasTimecode is false until a
  // frame sets one.
  EXPECT_EQ(names, std::set<KtStr>{"master"});
  EXPECT_FALSE(m.hasTimecode("master"));
  m.frame(1)->setTimecode("cam", 1, 0.0f);
  m.frame(0)->setTimecode("master", 1, 0.0f);
  EXPECT_TRUE(m.hasTimecode("master"));
  EXPECT_TRUE(m.hasTimecode("cam"));
  EXPECT_FALSE(m.hasTimecode("other"));
}

TEST(KaMotion, TimecodePercentages) {
  // Frames get ids 1 to n and no variables. A negative code leaves the frame without timecodes.
  // Otherwise both timecodes start at 0.7, and the camera one packs the code modulo 30 as its
  // frames field.
  auto build = [](std::vector<int> codes) {
    KaMotion m;
    for (size_t i = 0; i < codes.size(); ++i) {
      KaFrame f(int(i) + 1, 0);
      if (codes[i] >= 0) {
        f.setTimecode("master", uint32_t(codes[i]), 0.7f);
        f.setTimecode("cam", KtTimecodePackFields(1, 0, 0, codes[i] % 30, 0), 0.7f);
      }
      m.appendFrame(f);
    }
    return m;
  };
  auto percentages = [](const KaMotion& m, const char* name) {
    std::vector<float> out;
    for (KaFrame* f : m.frames()) out.push_back(f->timecodePercentage(name));
    return out;
  };
  auto expectNear = [](std::vector<float> got, std::vector<float> want, const char* what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    // Named timecodes keep four decimals in their tag text.
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-4) << what << " frame " << i;
  };
  // The k-th of n frames that share a code gets (k + 0.5) / n, so runs of three give 1/6, 1/2 and
  // 5/6.
  const float s = 1.0f / 6, h = 0.5f, f = 5.0f / 6;

  KaMotion m = build({10, 10, 10, 11, 11, 11, 12, 12, 12});
  m.computeAllTimecodePercentages();
  expectNear(percentages(m, "master"), {s, h, f, s, h, f, s, h, f}, "master");
  expectNear(percentages(m, "cam"), {s, h, f, s, h, f, s, h, f}, "cam");
  // The second frame has camera code 10 and percentage 0.5, which is written into the tag text.
  EXPECT_EQ(m.frame(1)->userTagValue("$$tc_cam"), "01:00:00:10.5000");

  // Frames without the timecode are skipped and end a run.
  m = build({10, 10, 10, -1, 11, 11, 11, 12, 12, 12});
  m.computeTimecodePercentages("master");
  // The frame with no timecode reads 0.
  expectNear(percentages(m, "master"), {s, h, f, 0, s, h, f, s, h, f}, "gap");

  // A single change (its first run uncounted) and an open last run change nothing.
  m = build({10, 10, 10, 11, 11, 11});
  m.computeTimecodePercentages("master");
  expectNear(percentages(m, "master"), {0.7f, 0.7f, 0.7f, 0.7f, 0.7f, 0.7f}, "single change");

  // 120 frames per second over a 30 frames per second timecode.
  std::vector<int> codes;
  for (int i = 0; i < 16; ++i) codes.push_back(100 + i / 4);
  m = build(codes);
  m.computeTimecodePercentages("master");
  std::vector<float> want;
  // Runs of four give (k + 0.5) / 4: 0.125, 0.375, 0.625 and 0.875.
  for (int i = 0; i < 16; ++i) want.push_back(0.125f + 0.25f * float(i % 4));
  expectNear(percentages(m, "master"), want, "120 over 30");
}

TEST(KaMotion, DeleteFramesRenumbersByTheListedIdsBelow) {
  KaMotion m = motionWithIds(range(1, 6));
  // When renumbering, each remaining id drops by the number of listed ids below it: 5 becomes 3
  // and 6 becomes 4.
  EXPECT_EQ(m.deleteFrames(array({2, 4}), true), 2);
  EXPECT_EQ(ids(m), range(1, 4));
  EXPECT_EQ(origins(m), (std::vector<int>{1, 3, 5, 6}));

  m = motionWithIds(range(1, 6));
  EXPECT_EQ(m.deleteFrames(array({2, 4}), false), 2);
  EXPECT_EQ(ids(m), (std::vector<int>{1, 3, 5, 6}));

  // Listed ids without frames still count; ids past the last frame do not.
  m = motionWithIds({2, 5, 6});
  // The count is 3 because 1, 3 and 5 count but 9, beyond frame 6, does not. Frame 6 has 1, 3 and
  // 5 below it, so it becomes 3.
  EXPECT_EQ(m.deleteFrames(array({1, 3, 5, 9}), true), 3);
  EXPECT_EQ(ids(m), (std::vector<int>{1, 3}));
  EXPECT_EQ(origins(m), (std::vector<int>{2, 6}));

  EXPECT_EQ(KaMotion().deleteFrames(array({1}), true), 0);
  // An empty motion or an empty list deletes nothing and returns 0.
  EXPECT_EQ(m.deleteFrames(KtArray<int>(), true), 0);
}

TEST(KaMotion, DeleteByPattern) {
  struct Row {
    const char* name;
    int (*op)(KaMotion&);
    std::vector<int> ids;
    std::vector<int> origins;
  } rows[] = {
      {"even", [](KaMotion& m) { return m.deleteEvenFrames(1, 10, false); }, {1, 3, 5, 7, 9}, {1, 3, 5, 7, 9}},
      {"even renumbered", [](KaMotion& m) { return m.deleteEvenFrames(1, 10, true); }, range(1, 5), {1, 3, 5, 7, 9}},
      {"odd from 2 to 8", [](KaMotion& m) { return m.deleteOddFrames(2, 8, false); }, {1, 2, 4, 6, 8, 9, 10},
       {1, 2, 4, 6, 8, 9, 10}},
      {"every third", [](KaMotion& m) { return m.deleteEveryNthFrame(9, 3, 3, false); }, {1, 2, 4, 5, 7, 8, 10},
       {1, 2, 4, 5, 7, 8, 10}},
      {"step 0", [](KaMotion& m) { return m.deleteEveryNthFrame(1, 10, 0, false); }, range(1, 10), range(1, 10)},
      {"outside", [](KaMotion& m) { return m.deleteFramesOutside(7, 4, true); }, range(1, 4), range(4, 7)},
      {"outside past the end", [](KaMotion& m) { return m.deleteFramesOutside(4, 11, true); }, range(1, 10),
       range(1, 10)},
      {"one", [](KaMotion& m) { return m.deleteFrame(10, true); }, range(1, 9), range(1, 9)},
      {"odd to the end of ids", [](KaMotion& m) { return m.deleteOddFrames(1, INT32_MAX, true); }, range(1, 5),
       {2, 4, 6, 8, 10}},
  };
  // Each row starts from frames 1 to 10. The odd-frames row keeps 2 to 10 and renumbers them 1 to
  // 5, so an end of INT32_MAX is accepted. Bounds may be given high then low, as (7, 4) keeps 4 to
  // 7. A range reaching past the last frame leaves the motion untouched, and a step of 0 deletes
  // nothing.
  for (const Row& row : rows) {
    KaMotion m = motionWithIds(range(1, 10));
    row.op(m);
    EXPECT_EQ(ids(m), row.ids) << row.name;
    EXPECT_EQ(origins(m), row.origins) << row.name;
  }
}

TEST(KaMotion, EditingRanges) {
  KaMotion m = motionWithIds(range(1, 5));
  m.reverseFrames(1, 5);
  EXPECT_EQ(ids(m), range(1, 5));
  // Reversing moves the frames but keeps the ids in order.
  EXPECT_EQ(origins(m), (std::vector<int>{5, 4, 3, 2, 1}));

  m = motionWithIds({2, 4, 6, 8});
  // Ids are mirrored over the sum of the bounds: 10 - 4 = 6 and 10 - 6 = 4.
  m.reverseFrames(3, 7);  // frames 4 and 6, mirrored over 3 + 7
  EXPECT_EQ(ids(m), (std::vector<int>{2, 4, 6, 8}));
  EXPECT_EQ(origins(m), (std::vector<int>{2, 6, 4, 8}));
  m.reverseFrames(3, 5);  // one frame: the mirrored id
  EXPECT_EQ(ids(m), (std::vector<int>{2, 4, 6, 8}));

  m = motionWithIds(range(1, 5));
  m.shiftFrameIds(4, 5, 10);
  EXPECT_EQ(ids(m), (std::vector<int>{1, 2, 3, 14, 15}));
  // Reversed bounds, or an end past the last id, shift nothing.
  m.shiftFrameIds(3, 1, 10);
  m.shiftFrameIds(3, 99, 10);
  EXPECT_EQ(ids(m), (std::vector<int>{1, 2, 3, 14, 15}));

  m = motionWithIds(range(1, 5));
  m.renumberFrames(2, 4, array({20, 30, 40}), true);
  EXPECT_EQ(ids(m), (std::vector<int>{1, 20, 30, 40, 5}));
  m = motionWithIds({1, 3, 4, 7});
  // Without the flag, the array is indexed by id minus the start: id 3 takes index 1 (11) and id 4
  // takes index 2 (12). Ids 2, 5 and 6 have no frames.
  m.renumberFrames(2, 6, array({0, 11, 12, 13, 14}), false);
  EXPECT_EQ(ids(m), (std::vector<int>{1, 11, 12, 7}));
  m.renumberFrames(1, 9, array({5}), false);  // indices past the array are left alone
  EXPECT_EQ(ids(m), (std::vector<int>{5, 11, 12, 7}));

  KaMotion src = motionWithIds({1, 3, 5, 7});
  KaMotion part;
  src.extractFrames(part, 2, 6);
  // Only frames whose ids lie in the range are copied, and the variable count comes along.
  EXPECT_EQ(ids(part), (std::vector<int>{3, 5}));
  EXPECT_EQ(part.numSysVars(), 1);

  KaMotion dest = motionWithIds({2, 5});
  dest.frame(1)->values()[0] = 0.0f;
  src.copyFramesTo(3, 7, dest);
  EXPECT_EQ(ids(dest), (std::vector<int>{2, 3, 5, 7}));
  // copyFramesTo inserts new ids in order and overwrites an existing id's values: frame 5's 0
  // becomes 5.
  EXPECT_EQ(dest.findFrame(5)->values()[0].value, 5.0f);

  KaMotion a = motionWithIds({1, 2});
  // The appended frames start one past the last id and keep their gaps: 10 becomes 3 and 12
  // becomes 5. The first new id is returned.
  EXPECT_EQ(a.appendMotion(motionWithIds({10, 12})), 3);
  EXPECT_EQ(ids(a), (std::vector<int>{1, 2, 3, 5}));
  // A motion may append itself; with start 20 it maps ids 1, 2, 3 and 5 to 20, 21, 22 and 24.
  a.appendMotion(a, 20);
  EXPECT_EQ(ids(a), (std::vector<int>{1, 2, 3, 5, 20, 21, 22, 24}));
  KaMotion b;
  EXPECT_EQ(b.appendMotion(KaMotion(2, 2)), 1);
  // Appending to an empty motion starts at id 1 and takes the source's variable count.
  EXPECT_EQ(b.numSysVars(), 2);

  KaMotion left = motionWithIds({1, 4, 6});
  KaMotion right = motionWithIds({2, 4, 9});
  right.frame(1)->values()[0] = 40.0f;
  left.mergeFrames(right);
  EXPECT_EQ(ids(left), (std::vector<int>{1, 2, 4, 4, 6, 9}));
  // Merging keeps both frames with id 4, with the incoming one (40) first, and leaves the source
  // empty.
  EXPECT_EQ(origins(left), (std::vector<int>{1, 2, 40, 4, 6, 9}));
  EXPECT_EQ(right.frameCount(), 0);

  m = motionWithIds({1, 2, 3});
  ASSERT_NE(m.moveFrame(1, 7), nullptr);
  EXPECT_EQ(ids(m), (std::vector<int>{2, 3, 7}));
  // Moving onto an id that already has a frame, or moving an id that has no frame, gives null and
  // changes nothing.
  EXPECT_EQ(m.moveFrame(2, 3), nullptr);
  EXPECT_EQ(m.moveFrame(4, 5), nullptr);
  EXPECT_EQ(ids(m), (std::vector<int>{2, 3, 7}));
}

}  // namespace ZTCL_TEST_FILE_ID

/*
 * Tests for KagSliderGroup: building from a KaMDSliderGroup record, setting sliders directly,
 * setting values and writing back with toRecord. index lists slider positions in the byte order of
 * their names. findSlider returns a slider's position in sliders, or -1 for an unknown or empty
 * name.
 */
#include "graphics/KagSlider.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modelfile/KaModelText.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

// A record with the group name and the slider names in the given order.
KaMDSliderGroup record(const char* name, const std::vector<const char*>& sliders) {
  KaMDSliderGroup r;
  r.name = name;
  KtDArray<KtStr> names;
  for (const char* s : sliders) names.append(s);
  r.setSliders(names);
  return r;
}

TEST(KagSliderGroup, BuildsFromRecordWithNameIndex) {
  KagSliderGroup g;
  g.buildFromRecord(record("face", {"b", "a", "c"}));
  EXPECT_EQ(g.name, "face");
  // Building from a record sets id to -1, numbers the sliders by position and sets each value to
  // 0.
  EXPECT_EQ(g.id, -1);
  ASSERT_EQ(g.sliders.count(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(g.sliders[i].id, i);
    EXPECT_EQ(g.sliders[i].value, 0.0f);
  }
  EXPECT_EQ(g.sliders[0].name, "b");
  ASSERT_EQ(g.index.count(), 3);
  // index is sorted by name: a is at position 1, b at 0, c at 2.
  EXPECT_EQ(g.index[0], 1);
  EXPECT_EQ(g.index[1], 0);
  EXPECT_EQ(g.index[2], 2);
  EXPECT_EQ(g.findSlider("a"), 1);
  EXPECT_EQ(g.findSlider("b"), 0);
  EXPECT_EQ(g.findSlider("c"), 2);
  EXPECT_EQ(g.findSlider("d"), -1);
  EXPECT_EQ(g.findSlider(KtStr()), -1);
}

TEST(KagSliderGroup, CaseMattersAndUpperCaseSortsFirst) {
  KagSliderGroup g;
  // Comparison is by byte, so upper case sorts first: A, Z, a, z.
  g.buildFromRecord(record("g", {"a", "Z", "A", "z"}));
  EXPECT_EQ(g.index[0], 2);  // "A"
  EXPECT_EQ(g.index[1], 1);  // "Z"
  EXPECT_EQ(g.index[2], 0);  // "a"
  EXPECT_EQ(g.index[3], 3);  // "z"
  EXPECT_EQ(g.findSlider("Z"), 1);
  EXPECT_EQ(g.findSlider("z"), 3);
}

TEST(KagSliderGroup, EmptyGroupAndDuplicateNames) {
  KagSliderGroup empty;
  EXPECT_EQ(empty.findSlider("a"), -1);
  empty.buildFromRecord(record("none", {}));
  EXPECT_EQ(empty.findSlider("a"), -1);

  KagSliderGroup twice;
  twice.buildFromRecord(record("g", {"x", "y", "x"}));
  // With a duplicate name, either position may be returned.
  int found = twice.findSlider("x");
  EXPECT_TRUE(found == 0 || found == 2) << found;
}

TEST(KagSliderGroup, SetSlidersKeepsFieldsAndReindexes) {
  KtDArray<KagSlider> sliders(3);
  const char* names[] = {"m", "k", "l"};
  for (int i = 0; i < 3; ++i) {
    sliders[i].id = 10 + i;
    sliders[i].name = names[i];
    sliders[i].value = 0.5f * float(i);
  }
  KagSliderGroup g;
  // setSliders keeps each slider's id, name and value and rebuilds the index.
  g.setSliders(sliders);
  ASSERT_EQ(g.sliders.count(), 3);
  EXPECT_EQ(g.sliders[2].id, 12);
  EXPECT_EQ(g.sliders[2].value, 1.0f);
  EXPECT_EQ(g.findSlider("k"), 1);
  EXPECT_EQ(g.findSlider("l"), 2);
  EXPECT_EQ(g.findSlider("m"), 0);

  KaMDSliderGroup out;
  g.name = "back";
  // toRecord writes the group name and the slider names in stored order.
  g.toRecord(out);
  EXPECT_EQ(out.name, "back");
  ASSERT_EQ(out.sliders.count(), 3);
  EXPECT_EQ(out.sliders[0], "m");
  EXPECT_EQ(out.sliders[1], "k");
  EXPECT_EQ(out.sliderIndex("l"), 2);
}

TEST(KagSliderGroup, SetValuesStopsAtTheShorterArray) {
  KagSliderGroup g;
  g.buildFromRecord(record("g", {"a", "b", "c"}));
  KtArray<float> two(2);
  two[0] = 0.25f;
  two[1] = 0.75f;
  // Values are copied up to the shorter length: with two values the third slider keeps 0, and with
  // four values the extra one is ignored.
  g.setValues(two);
  EXPECT_EQ(g.sliders[0].value, 0.25f);
  EXPECT_EQ(g.sliders[1].value, 0.75f);
  EXPECT_EQ(g.sliders[2].value, 0.0f);
  KtArray<float> four(4, 1.0f);
  g.setValues(four);
  EXPECT_EQ(g.sliders[2].value, 1.0f);
}

// Many names that share long prefixes and differ in their last bytes, each
// found at its position; longer names and the names of the group's earlier
// sliders are not found.
TEST(KagSliderGroup, EveryNameOfALargeGroupIsFoundAndNoOther) {
  const int n = 3000;
  KtDArray<KagSlider> sliders(n);
  std::vector<std::string> names;
  for (int i = 0; i < n; ++i) {
    names.push_back("face_rig_upper_lip_corner_" + std::to_string(i % 7) + "_" + std::to_string(i));
    sliders[i].id = i;
    sliders[i].name = names.back().c_str();
  }
  KagSliderGroup g;
  g.setSliders(sliders);
  for (int i = 0; i < n; ++i) {
    const std::string& name = names[size_t(i)];
    ASSERT_EQ(g.findSlider(name.c_str()), i) << name;
    // A byte appended or prepended must not match, so the lookup compares whole names, not
    // prefixes.
    EXPECT_EQ(g.findSlider((name + "x").c_str()), -1) << name;
    EXPECT_EQ(g.findSlider(("x" + name).c_str()), -1) << name;
  }
  EXPECT_EQ(g.findSlider(""), -1);

  // Rebuilding from a record replaces the old index: only the record's two names are found.
  g.buildFromRecord(record("other", {"face_rig_upper_lip_corner_0_0", "new"}));
  EXPECT_EQ(g.findSlider("face_rig_upper_lip_corner_0_0"), 0);
  EXPECT_EQ(g.findSlider("face_rig_upper_lip_corner_1_1"), -1);
  EXPECT_EQ(g.findSlider("new"), 1);
}

}  // namespace

}  // namespace ZTCL_TEST_FILE_ID

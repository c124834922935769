// Binding a mapping's blend-effect entries to the model's slider groups, the
// animation's slider set-up and its body-map table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animation/KagAnim.h"
#include "animation/KagSliderGroupMap.h"
#include "base/KtMessageStack.h"
#include "graphics/KagBody.h"
#include "graphics/KagModel.h"
#include "graphics/KagSlider.h"
#include "motion/KaUnlockedBodyMap.h"
#include "motion/KaUnlockedMapping.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

// Builds a slider group whose sliders take their list positions as indexes. For "face" that gives
// blink 0, smile 1 and frown 2, which the expected (sliderIndex, sysVarId) pairs below rely on.
// The group is then appended to the model's group list.
KagSliderGroup* addGroup(KagModel& model, const char* name, std::vector<const char*> sliders) {
  auto* group = new KagSliderGroup;
  group->name = name;
  KtDArray<KagSlider> list;
  for (const char* s : sliders) {
    KagSlider slider;
    slider.name = s;
    list.append(slider);
  }
  group->setSliders(list);
  model.sliderGroups().append(group);
  return group;
}

// Adds one blend-effect entry to the mapping: a group name and its (slider name, system variable
// id) pairs, in the order given.
void addEntry(KaUnlockedMapping& mapping, const char* group, std::vector<std::pair<const char*, int>> sliders) {
  KtArray<KaUnlockedMapping::SliderVar> list;
  for (auto& s : sliders) {
    KaUnlockedMapping::SliderVar v;
    v.name = s.first;
    v.sysVarId = s.second;
    list.append(v);
  }
  mapping.addBlendEffectMap(group, list);
}

// Newest first: (is error, text).
std::vector<std::pair<bool, std::string>> messages() {
  std::vector<std::pair<bool, std::string>> out;
  for (const KtMessage* m = KtGlobalMessages().top(); m; m = m->next())
    out.emplace_back(m->isError(), std::string(m->text().chars()));
  return out;
}

// Flattens a group map's bindings to (sliderIndex, sysVarId) pairs, so they can be compared with a
// vector literal.
std::vector<std::pair<int, int>> pairs(const KagSliderGroupMap& map) {
  std::vector<std::pair<int, int>> out;
  for (const KagSliderMap& s : map.sliders) out.emplace_back(s.sliderIndex, s.sysVarId);
  return out;
}

class KagSliderSetupTest : public ::testing::Test {
protected:
  // Clears the global message stack so each test counts only its own messages. The mapping's face
  // entry names "nose", which the group lacks, so every set-up from it leaves a warning.
  void SetUp() override {
    KtGlobalMessages().clear();
    model.bodies().resize(1);
    model.bodies()[0] = new KagBody;
    model.bodies()[0]->setId(0);
    face = addGroup(model, "face", {"blink", "smile", "frown"});
    addEntry(mapping, "face", {{"smile", 1}, {"nose", 5}, {"frown", 2}});
  }
  void TearDown() override { KtGlobalMessages().clear(); }

  KagModel model;
  KagSliderGroup* face = nullptr;
  KaUnlockedMapping mapping;
};

}  // namespace

TEST_F(KagSliderSetupTest, MissingSliderWarnsAndIsLeftOut) {
  KagAnim anim(&model, &mapping, nullptr, nullptr);
  ASSERT_EQ(anim.sliderGroupMaps.count(), 1);
  EXPECT_EQ(anim.sliderGroupMaps[0].group, face);
  // Smile sits at index 1 and maps to variable 1; frown sits at 2 and maps to 2. Nose is dropped
  // with a warning that is not an error.
  EXPECT_EQ(pairs(anim.sliderGroupMaps[0]), (std::vector<std::pair<int, int>>{{1, 1}, {2, 2}}));
  EXPECT_EQ(messages(), (std::vector<std::pair<bool, std::string>>{
                            {false, "The mapping specifies slider nose, which doesn't exist in the model."}}));
}

// One unknown group is enough to empty the whole table, not just its own entry. Only the two
// newest messages are checked.
TEST_F(KagSliderSetupTest, MissingGroupEmptiesTheTable) {
  addEntry(mapping, "hands", {{"thumb", 3}});
  KagAnim anim(&model, &mapping, nullptr, nullptr);
  EXPECT_EQ(anim.sliderGroupMaps.count(), 0);
  auto stack = messages();
  ASSERT_EQ(stack.size(), 3u);
  EXPECT_EQ(stack[0], std::make_pair(true, std::string("Unable to set up sliders.")));
  EXPECT_EQ(stack[1],
            std::make_pair(true, std::string("The mapping specifies a slider group that doesn't exist in the model.")));
}

// The error pushed before set-up stays below the new nose warning, and both bindings are still
// made.
TEST_F(KagSliderSetupTest, AnOlderErrorDoesNotStopTheSetUp) {
  KtPushError("an older error");
  KagAnim anim(&model, nullptr, nullptr, nullptr);
  anim.setMapping(&mapping);
  ASSERT_EQ(anim.sliderGroupMaps.count(), 1);
  EXPECT_EQ(pairs(anim.sliderGroupMaps[0]).size(), 2u);
  auto stack = messages();
  ASSERT_EQ(stack.size(), 2u);
  EXPECT_EQ(stack[1], std::make_pair(true, std::string("an older error")));
}

// Body maps for ids 3 and 7 give a table of 8 entries, indexed by body id, with null in the gaps.
// Lookups at 8 or -1 return an entry whose map is null. With no model no slider maps are built
// until setModel is called. Clearing the mapping empties both tables, and an empty mapping still
// yields one null body-map entry.
TEST_F(KagSliderSetupTest, TablesFollowMappingAndModel) {
  auto* three = new KaUnlockedBodyMap(3);
  auto* seven = new KaUnlockedBodyMap(7);
  mapping.addBodyMap(three);
  mapping.addBodyMap(seven);
  KagAnim anim(nullptr, &mapping, nullptr, nullptr);
  EXPECT_EQ(anim.sliderGroupMaps.count(), 0);  // no model
  ASSERT_EQ(anim.bodyMaps.count(), 8);
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(anim.bodyMaps[i].bodyMap(), i == 3 ? three : i == 7 ? seven : nullptr) << i;
  EXPECT_EQ(anim.bodyMapEntry(7).bodyMap(), seven);
  EXPECT_EQ(anim.bodyMapEntry(8).bodyMap(), nullptr);
  EXPECT_EQ(anim.bodyMapEntry(-1).bodyMap(), nullptr);
  anim.setModel(&model);
  EXPECT_EQ(anim.sliderGroupMaps.count(), 1);
  anim.setMapping(nullptr);
  EXPECT_EQ(anim.bodyMaps.count(), 0);
  EXPECT_EQ(anim.sliderGroupMaps.count(), 0);
  KaUnlockedMapping empty;
  anim.setMapping(&empty);
  ASSERT_EQ(anim.bodyMaps.count(), 1);
  EXPECT_EQ(anim.bodyMaps[0].bodyMap(), nullptr);
}

// Two groups share the name "face", so binding must pick the first, index 0. Name matching is
// case-sensitive for both groups and sliders, and each miss adds one message. A group with no
// sliders still binds, silently.
TEST(KagSliderGroupMap, BindCases) {
  KagModel model;
  addGroup(model, "face", {"smile"});
  addGroup(model, "face", {"smile"});
  addGroup(model, "bare", {});
  struct Row {
    const char* name;
    const char* group;
    std::vector<std::pair<const char*, int>> sliders;
    int boundGroup;  // index in the model, -1 unbound
    std::vector<std::pair<int, int>> expected;
    int messages;
  } rows[] = {
      {"first of equal names", "face", {{"smile", 4}}, 0, {{0, 4}}, 0},
      {"case matters", "face", {{"Smile", 4}}, 0, {}, 1},
      {"no sliders listed", "bare", {}, 2, {}, 0},
      {"no such group", "Face", {{"smile", 4}}, -1, {}, 1},
  };
  for (const Row& row : rows) {
    KtGlobalMessages().clear();
    KaUnlockedMapping mapping;
    addEntry(mapping, row.group, row.sliders);
    KagSliderGroupMap map;
    // This seed entry shows that bind replaces the slider list rather than appending to it.
    map.sliders.append(KagSliderMap{9, 9});  // replaced by the binding
    map.bind(*mapping.blendEffectMaps().at(0), model.sliderGroups());
    EXPECT_EQ(map.group, row.boundGroup < 0 ? nullptr : model.sliderGroups()[row.boundGroup]) << row.name;
    EXPECT_EQ(pairs(map), row.expected) << row.name;
    EXPECT_EQ(int(messages().size()), row.messages) << row.name;
  }
  KtGlobalMessages().clear();
  KagModel none;
  KaUnlockedMapping mapping;
  addEntry(mapping, "face", {});
  KagSliderGroupMap map;
  // With no groups in the model at all, bind leaves the group null and pushes an error.
  map.bind(*mapping.blendEffectMaps().at(0), none.sliderGroups());
  EXPECT_EQ(map.group, nullptr);
  EXPECT_TRUE(KtGlobalMessages().hasError());
  KtGlobalMessages().clear();
}

}  // namespace ZTCL_TEST_FILE_ID

#include "animation/KagAnim.h"

#include <gtest/gtest.h>

#include "graphics/KagBody.h"
#include "graphics/KagModel.h"
#include "motion/KaFrame.h"
#include "motion/KaMotion.h"
#include "motion/KaUnlockedBodyMap.h"
#include "motion/KaUnlockedMapping.h"

namespace {

// Body 0 with body 1 under it.
void makeModel(KagModel& model) {
  model.bodies().resize(3);
  auto* root = new KagBody;
  root->setId(0);
  auto* arm = new KagBody;
  arm->setId(1);
  root->addChild(arm);
  model.bodies()[0] = root;
  model.bodies()[1] = arm;
}

}  // namespace

TEST(KagAnim, BodyRecordsFollowTheModelTable) {
  KagModel model;
  makeModel(model);
  KagAnim anim(&model, nullptr, nullptr, nullptr);
  EXPECT_EQ(anim.magic, KagAnim::kMagic);
  EXPECT_EQ(anim.frame, &anim.ownFrame);
  ASSERT_EQ(anim.bodyData.count(), 2);
  ASSERT_NE(anim.bodyRecord(1), nullptr);
  EXPECT_EQ(anim.bodyRecord(1)->bodyId, 1);
  for (int id : {-1, 2, 3, 100000}) EXPECT_EQ(anim.bodyRecord(id), nullptr) << id;
  KagAnim empty;
  EXPECT_EQ(empty.bodyData.count(), 0);
  EXPECT_EQ(empty.currentFrameRecord(false), nullptr);
}

TEST(KagAnim, ShadowDecision) {
  KagModel model;
  makeModel(model);
  struct Row {
    const char* name;
    uint8_t noShadows, hidden, recordFlags, recordCast, recordWire, animCast, animWire;
    int id;
    bool casts;
  } rows[] = {
      {"defaults", 0, 0, 0, 1, 0, 1, 0, 1, true},
      {"no shadows", 1, 0, 0, 1, 0, 1, 0, 1, false},
      {"hidden body", 0, 1, 0, 1, 0, 1, 0, 1, false},
      {"animation says no", 0, 0, 0, 1, 0, 0, 0, 1, false},
      {"animation wireframe", 0, 0, 0, 1, 0, 1, 1, 1, false},
      {"record says no over the animation", 0, 0, 1, 0, 0, 1, 0, 1, false},
      {"record says yes over the animation", 0, 0, 1, 1, 0, 0, 0, 1, true},
      {"record wireframe", 0, 0, 1, 1, 1, 1, 0, 1, false},
      {"record flags unused without hasFlags", 0, 0, 0, 0, 1, 1, 0, 1, true},
      {"id without a record", 0, 1, 0, 1, 0, 1, 0, 7, true},
  };
  for (const Row& row : rows) {
    KagAnim anim(&model, nullptr, nullptr, nullptr);
    anim.noShadows = row.noShadows;
    KagAnimBodyData_t& record = *anim.bodyRecord(1);
    record.hidden = row.hidden;
    record.drawAttr.hasFlags = row.recordFlags;
    record.drawAttr.castShadows = row.recordCast;
    record.drawAttr.wireframe = row.recordWire;
    anim.drawAttr.castShadows = row.animCast;
    anim.drawAttr.wireframe = row.animWire;
    EXPECT_EQ(anim.bodyCastsShadow(row.id), row.casts) << row.name;
  }
}

TEST(KagAnim, BodyMatrixFromTheMappingAtTheCurrentFrame) {
  KagModel model;
  makeModel(model);
  KaMotion motion(1, 2);
  motion.frame(1)->values()[0] = 2.5f;
  KaUnlockedMapping mapping;
  auto* map = new KaUnlockedBodyMap(1);
  map->appendTransform(1, 1);  // TX by variable 1
  ASSERT_TRUE(mapping.addBodyMap(map));
  KagAnim anim(&model, nullptr, nullptr, nullptr);
  anim.setMotion(&motion);
  KtCoordSystem m(0.0f);

  // Without a mapping there is no pose.
  anim.ownFrame = 2;
  ASSERT_NE(anim.currentFrameRecord(false), nullptr);
  EXPECT_FALSE(anim.bodyMatrix(m, *model.body(1), anim.currentFrameRecord(false)));
  EXPECT_EQ(m, KtCoordSystem(0.0f));

  anim.mapping = &mapping;
  ASSERT_TRUE(anim.bodyMatrix(m, *model.body(1), anim.currentFrameRecord(false)));
  EXPECT_FLOAT_EQ(m(3, 0), 2.5f);
  EXPECT_FALSE(anim.bodyMatrix(m, *model.body(0), anim.currentFrameRecord(false)));
  EXPECT_FALSE(anim.bodyMatrix(m, *model.body(1), nullptr));
  anim.ownFrame = 3;
  EXPECT_EQ(anim.currentFrameRecord(false), nullptr);
}

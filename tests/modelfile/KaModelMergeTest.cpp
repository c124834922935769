#include <gtest/gtest.h>

#include <string>

#include "modelfile/KaModel.h"
#include "tests/modelfile/ModelTestSupport.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

using KaModelMergeTest = testsupport::MessageStackTest;
using modeltest::polygonOf;

using testsupport::takeMessages;

KaMaterial colored(int id, const char* name, float r, float g, float b) {
  KaMaterial m;
  m.id = id;
  m.name = name;
  m.addAttribute(KaMatDiffuseAttr(r, g, b));
  return m;
}

// The root, "arm" (1) and "hand" (2, under arm); skin (1) differs from every
// material of destination(), paint (2) equals its skin_2. The arm's polygons
// use paint and the unknown material 9; the hand's vertex flexes towards
// bodies 3 and 13.
void source(KaModel& m) {
  m.reset();
  m.createBody(1, 0, "arm", KtCoordSystem::identity);
  KtCoordSystem moved;
  moved.setOrigin(KtPoint(0, 5, 0));
  m.createBody(2, 1, "hand", moved);
  m.addMaterial(colored(1, "skin", 0, 0, 1));
  m.addMaterial(colored(2, "paint", 0, 1, 0));
  m.addPolygon(1, polygonOf(1, 3, 2));
  m.addPolygon(1, polygonOf(1, 3, 9));
  KaPolygon p = polygonOf(2, 3, 1);
  p.vertices[0].addEffect(new KaVertexFlex2Effect(0.5f, 3));
  p.vertices[1].addEffect(new KaVertexFlex2Effect(0.5f, 13));
  m.addPolygon(2, p);
  KaBone bone;
  bone.bodyId = 2;
  bone.materialId = 1;
  m.addBone(bone);
  KaMDSliderGroup g;
  g.name = "face";
  m.sliderGroups.append(new KaMDSliderGroup(g));
}

void destination(KaModel& m) {
  m.reset();
  m.createBody(1, 0, "torso", KtCoordSystem::identity);
  m.addMaterial(colored(1, "skin", 1, 0, 0));
  m.addMaterial(colored(2, "skin_2", 0, 1, 0));
}

std::string materials(const KaModel& m) {
  std::string s;
  for (KtListReadCursor<KaMaterial*> c(&m.materials); !c.atEnd(); c.next())
    s += (s.empty() ? "" : " ") + std::string(c.item()->name.chars()) + ":" + std::to_string(c.item()->id);
  return s;
}


}  // namespace

TEST_F(KaModelMergeTest, MergesBodiesElementsAndMaterials) {
  KaModel src, dest;
  source(src);
  destination(dest);
  dest.merge(src, 10, nullptr);
  ASSERT_EQ(takeMessages(), "");
  EXPECT_EQ(materials(dest), "skin:1 skin_2:2 skin_3:3");
  EXPECT_EQ(modeltest::bodiesText(dest), "0:ReferenceSystemZero<-1 1:torso<0 11:arm<0 12:hand<11");
  ASSERT_TRUE(dest.body(12)->parent() == dest.body(11));
  EXPECT_EQ(dest.body(12)->matrix().origin().y, 5);

  const KaBody* arm = dest.body(11);
  ASSERT_EQ(arm->polygons.count(), 2);
  EXPECT_EQ(arm->polygons[0]->materialId, 2);  // shared with skin_2
  EXPECT_EQ(arm->polygons[1]->materialId, 0);  // no such source material
  EXPECT_EQ(arm->polygons[0]->bodyId, 11);
  const KaBody* hand = dest.body(12);
  ASSERT_EQ(hand->bones.count(), 1);
  EXPECT_EQ(hand->bones[0]->bodyId, 12);
  EXPECT_EQ(hand->bones[0]->materialId, 3);
  // Every reference moves exactly once: 3 becomes 13 and 13 becomes 23.
  const KaPolygon* p = hand->polygons[0];
  EXPECT_EQ(static_cast<KaVertexFlex2Effect*>(p->vertices[0].effects[0])->bodyId, 13);
  EXPECT_EQ(static_cast<KaVertexFlex2Effect*>(p->vertices[1].effects[0])->bodyId, 23);
  // The source is untouched.
  EXPECT_EQ(static_cast<KaVertexFlex2Effect*>(src.body(2)->polygons[0]->vertices[0].effects[0])->bodyId, 3);
  EXPECT_EQ(dest.sliderGroups.count(), 1u);

  // The same ids again clash; a new offset without a suffix clashes by name.
  dest.merge(src, 10, nullptr);
  EXPECT_EQ(takeMessages(),
            "Using the specified body id offset (10) would result in a duplicate body id for body 11 (arm).");
  dest.merge(src, 20, nullptr);
  EXPECT_EQ(takeMessages(), "Using the specified body suffix ()  would result in a duplicate body name (arm).");
  // Slider groups follow only a merge that succeeded.
  EXPECT_EQ(dest.sliderGroups.count(), 1u);
  EXPECT_EQ(modeltest::bodiesText(dest), "0:ReferenceSystemZero<-1 1:torso<0 11:arm<0 12:hand<11");

  // With a suffix, a material name taken twice gets a number.
  KaModel other;
  destination(other);
  other.addMaterial(colored(3, "skin_b", 0.5f, 0, 0));
  other.merge(src, 100, "_b");
  EXPECT_EQ(takeMessages(), "");
  EXPECT_EQ(materials(other), "skin:1 skin_2:2 skin_b:3 skin_b_2:4");
  EXPECT_EQ(modeltest::bodiesText(other), "0:ReferenceSystemZero<-1 1:torso<0 101:arm_b<0 102:hand_b<101");
}

TEST_F(KaModelMergeTest, OffsetsThatLeaveTheIdRangeAreRefused) {
  struct Row {
    int offset;
    const char* messages;
  } rows[] = {
      {2147483647,
       "Using the specified body id offset (2147483647) would result in an invalid body id for body 2147483648 "
       "(arm)."},
      {-1, "Using the specified body id offset (-1) would result in a duplicate body id for body 0 (arm)."},
      {-2, "Using the specified body id offset (-2) would result in an invalid body id for body -1 (arm)."},
      {1000000, "Using the specified body id offset (1000000) would result in an invalid body id for body 1000001 "
                "(arm)."},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.offset);
    KaModel src, dest;
    source(src);
    dest.reset();
    dest.merge(src, r.offset, "_x");
    EXPECT_EQ(takeMessages(), r.messages);
    EXPECT_EQ(dest.numBodies(), 0);
    EXPECT_EQ(dest.polygons.count(), 0);
    EXPECT_EQ(dest.sliderGroups.count(), 0u);
  }
  // A flex2 reference pushed out of range refuses its body before it is added.
  KaModel src, dest;
  source(src);
  dest.reset();
  dest.merge(src, 999990, nullptr);
  EXPECT_EQ(takeMessages(),
            "Using the specified body id offset (999990) would result in an invalid body id for body 1000003 (hand).");
  EXPECT_EQ(modeltest::bodiesText(dest), "0:ReferenceSystemZero<-1 999991:arm<0");
  EXPECT_EQ(dest.body(999991)->polygons.count(), 2);
}

TEST_F(KaModelMergeTest, IntoAnEmptyModelEverythingKeepsItsIdAndName) {
  KaModel src, dest;
  source(src);
  dest.reset();
  dest.merge(src, 0, nullptr);
  EXPECT_EQ(takeMessages(), "");
  EXPECT_EQ(modeltest::bodiesText(dest), modeltest::bodiesText(src));
  EXPECT_EQ(materials(dest), "skin:1 paint:2");
  // Into a copy of itself: the first body clashes.
  dest.merge(src, 0, nullptr);
  EXPECT_EQ(takeMessages(),
            "Using the specified body id offset (0) would result in a duplicate body id for body 1 (arm).");
  // A source without a root adds its materials and slider groups only.
  KaModel rootless, into;
  rootless.addMaterial(colored(4, "glass", 1, 1, 1));
  into.reset();
  into.merge(rootless, 0, nullptr);
  EXPECT_EQ(takeMessages(), "");
  EXPECT_EQ(materials(into), "glass:1");
}

}  // namespace ZTCL_TEST_FILE_ID

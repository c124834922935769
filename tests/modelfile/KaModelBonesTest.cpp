/*
 * Checks how KaModel builds bones from its body tree and how KaFlexiblePolygonNormal computes a
 * polygon normal. Each bone test builds a small tree with createBody, calls makeBones or
 * makeBonesBelow, and compares the results as text. The text compared is the bone start and end
 * points per body, or the body ids in the model's bone list. The two flags of makeBones decide
 * whether leaves get new bones and whether those leaf bones have zero length. One test repeats the
 * build on a very deep chain to check the order and count of bones.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "modelfile/KaModel.h"
#include "tests/modelfile/ModelTestSupport.h"
#include "tests/support/SmallStack.h"

namespace ZTCL_TEST_FILE_ID {

using namespace modeltest;

namespace {

// Prints x, y and z separated by commas, so a whole list of bones can be compared as one string.
std::string pointText(const KtPoint& p) {
  std::ostringstream s;
  s << p.x << "," << p.y << "," << p.z;
  return s.str();
}

// The body ids of the model's bone list, joined by " ".
std::string boneBodies(const KaModel& m) {
  std::string s;
  for (const KaBone* bone : m.bones) s += (s.empty() ? "" : " ") + std::to_string(bone->bodyId);
  return s;
}

// The body's bones as "start>end" joined by " ".
std::string bonesOf(const KaBody& b) {
  std::string s;
  for (const KaBone* bone : b.bones)
    s += (s.empty() ? "" : " ") + pointText(bone->start) + ">" + pointText(bone->end);
  return s;
}

}  // namespace

// Body 1 has two children, at (-4,10,0) and (4,10,0). It gets one bone from its origin to their
// mean (0,10,0), then one bone from that point to each child. Body 3's two children both sit at
// (1,1,1), so it gets only one bone.
TEST(KaModelBones, BonesFollowTheTree) {
  KaModel m;
  m.reset();
  m.createBody(1, 0, "spine", translation(0, 1, 0));
  m.createBody(2, 1, "left", translation(-4, 10, 0));
  m.createBody(3, 1, "right", translation(4, 10, 0));
  m.createBody(4, 2, "hand", translation(0, 10, 0));
  m.createBody(5, 3, "a", translation(1, 1, 1));
  m.createBody(6, 3, "b", translation(1, 1, 1));
  KaBone old;
  old.bodyId = 1;
  m.addBone(old);
  old.bodyId = 4;
  m.addBone(old);
  // With the leaf flag off, the old bone of leaf 4 stays, while the old bone of body 1 is replaced
  // by new ones. The total is 3 (body 1) + 1 + 1 + 1 = 6.
  m.makeBones(7, false, false);
  EXPECT_EQ(bonesOf(*m.bodies[1]), "0,0,0>0,10,0 0,10,0>-4,10,0 0,10,0>4,10,0");
  EXPECT_EQ(bonesOf(*m.bodies[2]), "0,0,0>0,10,0");
  EXPECT_EQ(bonesOf(*m.bodies[3]), "0,0,0>1,1,1");
  // A leaf keeps its bones without the leaf flag.
  EXPECT_EQ(bonesOf(*m.bodies[4]), "0,0,0>0,0,0");
  EXPECT_EQ(m.bodies[5]->bones.count(), 0);
  EXPECT_EQ(m.bodies[0]->bones.count(), 0);
  EXPECT_EQ(m.bodies[1]->bones[0]->materialId, 7);
  EXPECT_EQ(m.bones.count(), 6);

  // With the leaf flag on, a leaf's bone runs from its origin along its own translation, so body 5
  // gets 0,0,0>1,1,1. The third flag turns leaf bones into zero-length ones. The three leaves 4, 5
  // and 6 bring the total to 8.
  m.makeBones(7, true, false);
  EXPECT_EQ(bonesOf(*m.bodies[4]), "0,0,0>0,10,0");
  EXPECT_EQ(bonesOf(*m.bodies[5]), "0,0,0>1,1,1");
  m.makeBones(7, true, true);
  EXPECT_EQ(bonesOf(*m.bodies[5]), "0,0,0>0,0,0");
  EXPECT_EQ(m.bones.count(), 8);
}

TEST(KaModelBones, BoneListInPreOrder) {
  // root: A (1) and B (2); A: A1 (3); B: B1 (4).
  KaModel m;
  m.reset();
  m.createBody(1, 0, "A", translation(-1, 1, 0));
  m.createBody(2, 0, "B", translation(1, 1, 0));
  m.createBody(3, 1, "A1", translation(0, 2, 0));
  m.createBody(4, 2, "B1", translation(0, 3, 0));
  m.makeBones(7, true, false);
  EXPECT_EQ(boneBodies(m), "1 3 2 4");
  EXPECT_EQ(bonesOf(*m.bodies[2]), "0,0,0>0,3,0");

  // The bones of bodies left alone keep their places before the new ones,
  // and every body lists exactly its own bones.
  KaModel k;
  k.reset();
  k.createBody(1, 0, "A", translation(-1, 1, 0));
  k.createBody(2, 0, "B", translation(1, 1, 0));
  k.createBody(3, 1, "A1", translation(0, 2, 0));
  k.createBody(4, 2, "B1", translation(0, 3, 0));
  for (int id : {2, 4, 1, 3}) {
    KaBone old;
    old.bodyId = id;
    k.addBone(old);
  }
  k.makeBones(7, false, false);
  // The old list order was 2 4 1 3. The leaf bones 4 and 3 keep that relative order, and the new
  // bones for 1 and 2 follow in pre-order.
  EXPECT_EQ(boneBodies(k), "4 3 1 2");
  k.makeBones(7, true, true);
  EXPECT_EQ(boneBodies(k), "1 3 2 4");
  for (int id = 1; id <= 4; ++id) {
    ASSERT_EQ(k.bodies[id]->bones.count(), 1) << id;
    // Each body's bone sits at its pre-order index in the model's list: body 1 at 0, 3 at 1, 2 at
    // 2 and 4 at 3.
    EXPECT_EQ(k.bodies[id]->bones[0], k.bones[id == 1 ? 0 : id == 3 ? 1 : id == 2 ? 2 : 3]) << id;
  }

  // Below a given body only its subtree gets bones.
  KaModel b;
  b.reset();
  b.createBody(1, 0, "A", translation(-1, 1, 0));
  b.createBody(2, 0, "B", translation(1, 1, 0));
  b.createBody(3, 1, "A1", translation(0, 2, 0));
  b.createBody(4, 3, "A2", translation(0, 3, 0));
  b.createBody(5, 1, "A3", translation(0, 4, 0));
  // Body 1 itself gets no bone, and body 2 lies outside the subtree.
  b.makeBonesBelow(1, 7, true, false);
  EXPECT_EQ(boneBodies(b), "3 4 5");
}

TEST(KaModelBones, DeepChainOnASmallStack) {
  // Far deeper than a 1 MB stack would take one call per body.
  const int depth = 100000;
  KaModel m;
  m.reset();
  for (int id = 1; id <= depth; ++id) m.createBody(id, id - 1, "b", translation(0, 1, 0));
  testsupport::onSmallStack([&] {
    // The second call replaces the bones made by the first, so the count stays at one bone per
    // non-root body.
    m.makeBones(7, true, false);
    m.makeBones(7, true, false);
  });
  ASSERT_EQ(m.bones.count(), depth);
  bool inOrder = true;
  for (int i = 0; i < depth; ++i) inOrder = inOrder && m.bones[i]->bodyId == i + 1;
  EXPECT_TRUE(inOrder);
  EXPECT_EQ(bonesOf(*m.bodies[1]), "0,0,0>0,1,0");
  EXPECT_EQ(m.bodies[depth]->bones.count(), 1);
}

TEST(KaModelBones, FlexiblePolygonNormal) {
  KtDArray<KaFlexibleVertex> v;
  for (KtPoint p : {KtPoint(0, 0, 0), KtPoint(1, 0, 0), KtPoint(1, 1, 0)}) {
    KaFlexibleVertex f;
    f.setPoint(p);
    v.append(f);
  }
  // The vertices run counterclockwise in the xy plane, which gives the unit normal +z.
  EXPECT_EQ(pointText(KaFlexiblePolygonNormal(v)), "0,0,1");
  v.resize(2);
  // With only two vertices no plane is defined, and the zero vector comes back.
  EXPECT_EQ(pointText(KaFlexiblePolygonNormal(v)), "0,0,0");
}

}  // namespace ZTCL_TEST_FILE_ID

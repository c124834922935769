#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "modelfile/KaModel.h"
#include "tests/modelfile/ModelTestSupport.h"

using namespace modeltest;

namespace {

std::string pointText(const KtPoint& p) {
  std::ostringstream s;
  s << p.x << "," << p.y << "," << p.z;
  return s.str();
}

// The body's bones as "start>end" joined by " ".
std::string bonesOf(const KaBody& b) {
  std::string s;
  for (const KaBone* bone : b.bones)
    s += (s.empty() ? "" : " ") + pointText(bone->start) + ">" + pointText(bone->end);
  return s;
}

}  // namespace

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

  m.makeBones(7, true, false);
  EXPECT_EQ(bonesOf(*m.bodies[4]), "0,0,0>0,10,0");
  EXPECT_EQ(bonesOf(*m.bodies[5]), "0,0,0>1,1,1");
  m.makeBones(7, true, true);
  EXPECT_EQ(bonesOf(*m.bodies[5]), "0,0,0>0,0,0");
  EXPECT_EQ(m.bones.count(), 8);
}

TEST(KaModelBones, FlexiblePolygonNormal) {
  KtDArray<KaFlexibleVertex> v;
  for (KtPoint p : {KtPoint(0, 0, 0), KtPoint(1, 0, 0), KtPoint(1, 1, 0)}) {
    KaFlexibleVertex f;
    f.setPoint(p);
    v.append(f);
  }
  EXPECT_EQ(pointText(KaFlexiblePolygonNormal(v)), "0,0,1");
  v.resize(2);
  EXPECT_EQ(pointText(KaFlexiblePolygonNormal(v)), "0,0,0");
}

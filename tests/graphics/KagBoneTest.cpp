/*
 * Tests KagBone, a prism around the segment between two points. Construction only stores the end
 * points and side count. build() creates two rings of vertices and the cap and side polygons, and
 * bounds, materials, visitors and drawing all work from those. The tests check the counts and
 * order of vertices and polygons, the smallest side count, how side materials are handed out, that
 * copies drop built geometry, and which GL calls each draw mode makes, as logged by
 * GLCallRecorder.
 */
#include "graphics/KagBone.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <utility>

#include "graphics/KagMaterial.h"
#include "graphics/KagPolygon.h"
#include "model/KaBone.h"
#include "tests/support/GLCallRecorder.h"
#include "tests/support/GLTestContext.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

TEST(KagBone, BuildsAPrism) {
  // The default side count is four.
  KagBone bone(KtPoint(0, 0, 0), KtPoint(0, 0, 2));
  EXPECT_EQ(bone.sides, 4);
  EXPECT_TRUE(bone.polygons.isEmpty());
  // Before build the bounds are inverted, with min above max, so the box is empty.
  EXPECT_EQ(bone.minX(), 3.4028235e38f);
  EXPECT_EQ(bone.maxZ(), -3.4028235e38f);
  // With four sides there are two rings of four vertices and two caps plus four sides, so 8
  // vertices and 6 polygons.
  bone.build();
  ASSERT_EQ(bone.boneVertices.count(), 8);
  ASSERT_EQ(bone.polygons.count(), 6);
  const KagPolygon& startCap = *bone.polygons[0];
  const KagPolygon& endCap = *bone.polygons[1];
  ASSERT_EQ(startCap.count, 4);
  // The start cap begins at vertex 3, the last of the first ring. The end cap begins at vertex 4,
  // the first of the second ring.
  EXPECT_EQ(startCap.vertices[0], &bone.boneVertices[3]);
  EXPECT_EQ(endCap.vertices[0], &bone.boneVertices[4]);
  // The caps face away from each other along the segment, the sides outwards.
  EXPECT_LT(startCap.faceNormal.z * endCap.faceNormal.z, 0.0f);
  // The last side closes the prism by joining vertex 3 back to 0 in the first ring and the
  // matching pair 4 and 7 in the second.
  const KagPolygon& side = *bone.polygons[5];
  EXPECT_EQ(side.vertices[0], &bone.boneVertices[3]);
  EXPECT_EQ(side.vertices[1], &bone.boneVertices[0]);
  EXPECT_EQ(side.vertices[2], &bone.boneVertices[4]);
  EXPECT_EQ(side.vertices[3], &bone.boneVertices[7]);
  EXPECT_NEAR(side.faceNormal.z, 0.0f, 1e-6);

  float box[6];
  // outlineBounds with four sides and kWidth gives the same x extent that minX and maxX report
  // after build. The z range is exactly the segment's ends.
  bone.outlineBounds(box[0], box[1], box[2], box[3], box[4], box[5], 4, KagBone::kWidth);
  EXPECT_EQ(bone.minX(), box[0]);
  EXPECT_EQ(bone.maxX(), box[1]);
  EXPECT_EQ(bone.minZ(), 0.0f);
  EXPECT_EQ(bone.maxZ(), 2.0f);
  // A bone has no vertex array to expose, so vertices() returns null and leaves n as passed.
  EXPECT_FALSE(bone.isDeformable());
  int n = -1;
  EXPECT_EQ(bone.vertices(n), nullptr);
  EXPECT_EQ(n, -1);

  KagBone thin(KtPoint(0, 0, 0), KtPoint(1, 0, 0));
  // A side count below three is raised to three by build: 3 sides give 6 vertices and 3 + 2 = 5
  // polygons.
  thin.sides = 2;
  thin.build();
  EXPECT_EQ(thin.sides, 3);
  EXPECT_EQ(thin.boneVertices.count(), 6);
  EXPECT_EQ(thin.polygons.count(), 5);
}

TEST(KagBone, SideMaterialsAndCopies) {
  KagMaterial bodyMaterial, e0, e1;
  KtArray<KagMaterial*> sideMaterials(2);
  sideMaterials[0] = &e0;
  sideMaterials[1] = &e1;
  KaBone model;
  model.end = KtPoint(0, 1, 0);
  KagBone bone;
  bone.material = &bodyMaterial;
  bone.sideMaterials = &sideMaterials;
  // Builds from the model's end points, with the start left at its default, and then assigns
  // materials.
  bone.setFromModelData(model);
  ASSERT_EQ(bone.polygons.count(), 6);
  // The caps take the body material. Side i takes sideMaterials[i], and sides past the array's end
  // take its last entry.
  KagMaterial* expected[] = {&bodyMaterial, &bodyMaterial, &e0, &e1, &e1, &e1};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(bone.polygons[i]->material, expected[i]) << i;
  // Without side materials, applyMaterials gives the body material to every polygon.
  bone.sideMaterials = nullptr;
  bone.applyMaterials();
  for (int i = 0; i < 6; ++i) EXPECT_EQ(bone.polygons[i]->material, &bodyMaterial) << i;
  EXPECT_TRUE(bone.isValid());

  // A copy keeps the end points but not the built geometry or the material.
  KagBone copy(bone);
  EXPECT_TRUE(copy.polygons.isEmpty());
  EXPECT_TRUE(copy.boneVertices.isEmpty());
  EXPECT_EQ(copy.material, nullptr);
  EXPECT_EQ(copy.end.y, 1.0f);
  copy.build();
  EXPECT_EQ(copy.polygons.count(), 6);

  // Bones held in a growing array keep their geometry.
  KtDArray<KagBone> bones;
  bones.append(bone);
  bones[0].build();
  // The vertex address is taken after build, before the appends that grow the array.
  KagVertex* first = &bones[0].boneVertices[0];
  for (int i = 0; i < 8; ++i) bones.append(KagBone());
  EXPECT_EQ(bones[0].polygons.count(), 6);
  EXPECT_EQ(bones[0].polygons[2]->vertices[0], first);

  // Adds a flex2 effect with body id 3 to each vertex visited and counts the visits.
  struct Counter : KagVertexVisitor {
    int n = 0;
    void visit(KagVertex& v) override {
      ++n;
      v.addEffect(new KagVertexFlex2Effect(0.5f, 3));
    }
  } counter;
  bone.visitVertices(counter);
  EXPECT_EQ(counter.n, 8);
  // Effects that refer to body 3 are renumbered to 4. The last vertex shows the change.
  bone.replaceFlex2BodyId(3, 4);
  EXPECT_EQ(static_cast<KagVertexFlex2Effect*>(bone.boneVertices[7].effects[0])->bodyId, 4);
}

TEST(KagBone, DrawsFlatAndOutline) {
  // Skips the test when no GL context can be made.
  ZTCL_REQUIRE_GL();
  KagBone bone(KtPoint(0, 0, 0), KtPoint(0, 0, 1));
  bone.build();  // no materials: draws in the current state
  // Only the listed GL functions are logged.
  testgl::GLCallRecorder rec({"glBegin", "glEnd", "glNormal3fv", "glPushAttrib", "glPopAttrib", "glPolygonMode",
                              "glColor4ub", "glCallList"});
  bone.drawSmooth();
  // One primitive and one normal per polygon. With no material, no display list is called.
  EXPECT_EQ(rec.primitives().size(), 6u);
  EXPECT_EQ(rec.count("glNormal3fv"), 6);
  EXPECT_EQ(rec.count("glCallList"), 0);

  rec.clear();
  // The outline is drawn between a push and pop of the polygon attribute bit, with both faces set
  // to line mode.
  bone.drawOutline();
  ASSERT_GE(rec.calls().size(), 3u);
  EXPECT_EQ(rec.calls()[0].name, "glPushAttrib");
  EXPECT_EQ(rec.calls()[0].args, (std::vector<double>{double(GL_POLYGON_BIT)}));
  EXPECT_EQ(rec.calls()[1].name, "glPolygonMode");
  EXPECT_EQ(rec.calls()[1].args, (std::vector<double>{double(GL_FRONT_AND_BACK), double(GL_LINE)}));
  EXPECT_EQ(rec.calls().back().name, "glPopAttrib");
  EXPECT_EQ(rec.primitives().size(), 6u);

  // An override colour draws every polygon unlit in it.
  bone.overrideColor.set(0x0000FF);
  rec.clear();
  bone.drawFlat();
  EXPECT_EQ(rec.count("glColor4ub"), 1);
  EXPECT_EQ(rec.calls()[0].args, (std::vector<double>{255, 0, 0, 255}));
  bone.overrideColor.unset();

  // With a material per polygon, each is applied unless it is already current.
  KagMaterial m;
  // m needs a display list so that applying it shows up as a glCallList.
  m.buildDisplayList();
  bone.material = &m;
  bone.applyMaterials();
  rec.clear();
  bone.drawFlat();
  // All six polygons share m, but only the first applies it, because from then on it is current.
  EXPECT_EQ(rec.count("glCallList"), 1);
  EXPECT_EQ(KagMaterial::current(), &m);
  // Leaves no current material for later tests.
  KagMaterial::unbindCurrent();
}

}  // namespace

}  // namespace ZTCL_TEST_FILE_ID

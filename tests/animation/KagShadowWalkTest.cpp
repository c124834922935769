#include "animation/KagShadowWalk.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include "animation/KagAnim.h"
#include "graphics/KagBody.h"
#include "graphics/KagModel.h"
#include "graphics/KagPolygon.h"
#include "graphics/KagShadow.h"
#include "graphics/KagVertex.h"
#include "graphics/KgGL.h"
#include "model/KaLight.h"
#include "motion/KaFrame.h"
#include "motion/KaMotion.h"
#include "motion/KaUnlockedBodyMap.h"
#include "motion/KaUnlockedMapping.h"
#include "tests/support/BodyTestSupport.h"
#include "tests/support/GLCallRecorder.h"
#include "tests/support/GLTestContext.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

// A unit triangle in the z = 0 plane, facing +z.
void addTriangle(KagBody& body) {
  using testbody::addVertex;
  testbody::addPolygon(body, {addVertex(body, 0, 0, 0), addVertex(body, 1, 0, 0), addVertex(body, 0, 1, 0)});
}

// Body 0; body 1 (shadow data, at x = 1) under it; body 2 (a triangle but no
// shadow data) under body 0, and body 3 (shadow data) under body 2.
struct Scene {
  KagModel model;
  Scene() {
    testbody::fillBodyTable(model, 4);
    body(0).addChild(&body(1));
    body(0).addChild(&body(2));
    body(2).addChild(&body(3));
    body(1).localTransform.setOrigin(KtPoint(1, 0, 0));
    for (int id : {1, 2, 3}) addTriangle(body(id));
    body(1).createShadowData();
    body(3).createShadowData();
  }
  KagBody& body(int id) { return *model.bodies()[id]; }
};

void pointLight(KaLight& light, float x, float y, float z) {
  light.addAttribute(KaLightDiffuseAttr(0.25f, 0.5f, 1));
  light.addAttribute(KaLightPosAttr(x, y, z, 1));
}

}  // namespace

TEST(KagShadowWalk, UpdatePassTakesTheLightIntoEachBody) {
  ZTCL_REQUIRE_GL();
  Scene scene;
  KagAnim anim(&scene.model, nullptr, nullptr, nullptr);
  anim.matrix.setOrigin(KtPoint(10, 0, 0));
  KaLight light;
  pointLight(light, 0, 0, 5);
  light.visibleShadowVolumes = true;
  KagShadowParams params;
  params.animation = &anim;
  int depth = KgMatrixStackDepth(0);
  KagShadowUpdateForLight(params, light);
  EXPECT_EQ(KgMatrixStackDepth(0), depth);
  EXPECT_EQ(params.light, nullptr);
  EXPECT_EQ(params.visibleVolumes, 1);
  EXPECT_FLOAT_EQ(params.colour[1], 0.5f);
  // Eye light (10, 0, 5) seen from body 1 at x = 11 and body 3 at x = 10.
  const KaLightPosAttr& one = scene.body(1).shadowData->lightPosition;
  const KaLightPosAttr& three = scene.body(3).shadowData->lightPosition;
  EXPECT_NEAR(one.x, -1, 1e-5);
  EXPECT_NEAR(one.z, 5, 1e-5);
  EXPECT_NEAR(one.w, 1, 1e-6);
  EXPECT_NEAR(three.x, 0, 1e-5);
  EXPECT_EQ(scene.body(1).shadowData->faces[0].lit, 1);
  EXPECT_EQ(scene.body(3).shadowData->faces[0].lit, 1);

  // A light given in eye coordinates is taken as it is.
  light.eyeCoordinates = true;
  KagShadowUpdateForLight(params, light);
  EXPECT_NEAR(one.x, -11, 1e-5);

  // A body that casts no shadow is left alone.
  anim.bodyRecord(3)->hidden = 1;
  light.position()->x = 20;
  KagShadowUpdateForLight(params, light);
  EXPECT_NEAR(one.x, 9, 1e-5);
  EXPECT_NEAR(three.x, -10, 1e-5);
}

TEST(KagShadowWalk, PoseAndChildAnimationsJoinTheMatrices) {
  ZTCL_REQUIRE_GL();
  Scene scene;
  Scene other;
  KaMotion motion(1, 1);
  motion.frame(0)->values()[0] = 2;
  KaUnlockedMapping mapping;
  auto* map = new KaUnlockedBodyMap(1);
  map->appendTransform(1, 1);
  ASSERT_TRUE(mapping.addBodyMap(map));
  KagAnim anim(&scene.model, &mapping, nullptr, nullptr);
  anim.setMotion(&motion);
  anim.setFrame(1);
  KagAnim child(&other.model, nullptr, nullptr, nullptr);
  child.matrix.setOrigin(KtPoint(0, 3, 0));
  anim.addChild(&child);
  KaLight light;
  pointLight(light, 0, 0, 5);
  light.eyeCoordinates = true;
  KagShadowParams params;
  params.animation = &anim;
  KagShadowUpdateForLight(params, light);
  // Body 1 stands at x = 1 + 2 for the frame; the child's body 1 at (1, 3).
  EXPECT_NEAR(scene.body(1).shadowData->lightPosition.x, -3, 1e-5);
  EXPECT_NEAR(other.body(1).shadowData->lightPosition.x, -1, 1e-5);
  EXPECT_NEAR(other.body(1).shadowData->lightPosition.y, -3, 1e-5);
}

TEST(KagShadowWalk, DrawPassSkipsBodiesWithoutShadowDataAndKeepsTheStack) {
  ZTCL_REQUIRE_GL();
  Scene scene;
  KagAnim anim(&scene.model, nullptr, nullptr, nullptr);
  KaLight light;
  pointLight(light, 0, 0, 5);
  KagShadowParams params;
  params.animation = &anim;
  params.nearCaps = 1;
  KagShadowUpdateForLight(params, light);
  int depth = KgMatrixStackDepth(0);
  testgl::GLCallRecorder rec({"glBegin", "glEnd", "glVertex*", "glPushMatrix", "glPopMatrix"});
  KagShadowDrawVolumes(params);
  EXPECT_EQ(KgMatrixStackDepth(0), depth);
  EXPECT_EQ(rec.count("glPushMatrix"), 5);  // the animation and its four bodies
  EXPECT_EQ(rec.count("glPopMatrix"), 5);
  // Bodies 1 and 3 send their near caps; body 2 has no shadow data and sends nothing.
  std::vector<testgl::GLPrimitive> primitives = rec.primitives();
  ASSERT_EQ(primitives.size(), 2u);
  EXPECT_EQ(primitives[0].mode, unsigned(GL_POLYGON));
  EXPECT_EQ(params.light, nullptr);

  // The animation's shadow switch turns on skipping of lit faces, and no body casts.
  anim.noShadows = 1;
  rec.clear();
  KagShadowDrawVolumes(params);
  EXPECT_EQ(params.skipLitFaces, 1);
  EXPECT_EQ(rec.count("glBegin"), 0);
}

TEST(KagShadowWalk, LightWithoutPositionUpdatesNothing) {
  ZTCL_REQUIRE_GL();
  Scene scene;
  KagAnim anim(&scene.model, nullptr, nullptr, nullptr);
  KaLight light;
  light.addAttribute(KaLightDiffuseAttr(1, 0, 0));
  KagShadowParams params;
  params.animation = &anim;
  KagShadowUpdateForLight(params, light);
  EXPECT_EQ(scene.body(1).shadowData->lightPosition.w, 0);
  EXPECT_EQ(scene.body(1).shadowData->faces[0].lit, 0);
  EXPECT_EQ(params.light, nullptr);
}

}  // namespace ZTCL_TEST_FILE_ID

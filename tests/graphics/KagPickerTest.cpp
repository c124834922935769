#include "graphics/KagPicker.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <vector>

#include "graphics/KgGL.h"
#include "tests/support/GLTestContext.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

// Stand-ins: the picker only keeps the pointers.
KagBody* body(int n) { return reinterpret_cast<KagBody*>(0x1000 + 16 * n); }
KagDrawable* drawable(int n) { return reinterpret_cast<KagDrawable*>(0x9000 + 16 * n); }

TEST(KagPicker, HandsOutOneRecordPerBodyUnderTheCurrentOwner) {
  KagPicker picker;
  EXPECT_FALSE(picker.isPicking());
  EXPECT_EQ(picker.currentOwner(), nullptr);
  EXPECT_EQ(picker.addBody(body(0)), 0);
  picker.pushOwner(drawable(1));
  picker.pushOwner(drawable(2));
  EXPECT_EQ(picker.addBody(body(1)), 1);
  picker.popOwner();
  EXPECT_EQ(picker.addBody(body(2)), 2);
  picker.popOwner();
  picker.popOwner();  // nothing left: no effect
  EXPECT_EQ(picker.currentOwner(), nullptr);

  const KagDrawable* owners[] = {nullptr, drawable(2), drawable(1)};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(picker.record(i).owner, owners[i]) << i;
    EXPECT_EQ(picker.record(i).body, body(i)) << i;
    EXPECT_EQ(picker.record(i).depth, FLT_MAX) << i;
  }
  EXPECT_EQ(picker.usedCount(), 3);
}

TEST(KagPicker, GrowsPastItsFirstRecords) {
  KagPicker picker;
  picker.pushOwner(drawable(3));  // left on the stack: the picker frees it
  for (int i = 0; i < 300; ++i) ASSERT_EQ(picker.addBody(body(i)), i);
  EXPECT_EQ(picker.record(299).body, body(299));
  EXPECT_EQ(picker.record(260).owner, drawable(3));
  EXPECT_FALSE(KagPicker::instance().isPicking());
  KagNullElementOp(body(1));
}

// An orthographic ±10 projection over the whole window: eye z 10 lies at
// depth 0, z 0 at 0.5 and z -10 at 1. Window pixel (320, 240) is the origin.
void orthoProjection() {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-10, 10, -10, 10, -10, 10);
  glMatrixMode(GL_MODELVIEW);
}

// A square of half side h around (x, y) at depth z.
void square(float x, float y, float z, float h = 1) {
  glBegin(GL_QUADS);
  glVertex3f(x - h, y - h, z);
  glVertex3f(x + h, y - h, z);
  glVertex3f(x + h, y + h, z);
  glVertex3f(x - h, y + h, z);
  glEnd();
}

// Draws a body's square under the name the picker hands out for it.
void drawBody(KagPicker& picker, KagBody* b, float x, float y, float z) {
  KgLoadName(unsigned(picker.addBody(b)));
  square(x, y, z);
}

TEST(KagPicker, PicksTheBodiesUnderThePointWithTheirDepths) {
  ZTCL_REQUIRE_GL();
  orthoProjection();
  std::vector<float> projection = testgl::getFloats(GL_PROJECTION_MATRIX, 16);
  KagPicker picker;
  picker.beginPick(320, 240);
  EXPECT_TRUE(picker.isPicking());
  EXPECT_EQ(picker.usedCount(), 0);
  EXPECT_EQ(testgl::getFloats(GL_MATRIX_MODE, 1)[0], float(GL_MODELVIEW));
  picker.pushOwner(drawable(1));
  drawBody(picker, body(0), 0, 0, 0);  // under the point, depth 0.5
  drawBody(picker, body(1), 5, 5, 0);  // away from it
  drawBody(picker, body(2), 0, 0, 5);  // under the point, depth 0.25
  picker.popOwner();
  picker.endPick();
  EXPECT_FALSE(picker.isPicking());
  EXPECT_EQ(testgl::getFloats(GL_PROJECTION_MATRIX, 16), projection);
  EXPECT_EQ(testgl::getFloats(GL_MATRIX_MODE, 1)[0], float(GL_MODELVIEW));
  EXPECT_EQ(std::vector<float>(picker.savedProjection(), picker.savedProjection() + 16), projection);

  EXPECT_EQ(picker.hitCount(), 2);
  EXPECT_TRUE(picker.isHit(0));
  EXPECT_FALSE(picker.isHit(1));
  KtArray<KagPickAnimBody> hits = picker.hits();
  ASSERT_EQ(hits.count(), 2);
  EXPECT_EQ(hits[0].body, body(0));
  EXPECT_EQ(hits[1].body, body(2));
  EXPECT_EQ(hits[0].owner, drawable(1));
  EXPECT_NEAR(hits[0].depth, 0.5f, 1e-4f);
  EXPECT_NEAR(hits[1].depth, 0.25f, 1e-4f);
}

TEST(KagPicker, EachRecordIsListedOnceWithItsLastDepth) {
  ZTCL_REQUIRE_GL();
  orthoProjection();
  KagPicker picker;
  picker.beginPick(320, 240);
  square(0, 0, 0);  // under the name pushed at the start only: no record
  drawBody(picker, body(0), 0, 0, 0);
  KgLoadName(7);  // names no record of this pick
  square(0, 0, 0);
  KgLoadName(0);
  square(0, 0, 5);  // record 0 again, nearer
  picker.endPick();
  EXPECT_EQ(picker.hitCount(), 1);
  KtArray<KagPickAnimBody> hits = picker.hits();
  ASSERT_EQ(hits.count(), 1);
  EXPECT_EQ(hits[0].body, body(0));
  EXPECT_NEAR(hits[0].depth, 0.25f, 1e-4f);
}

TEST(KagPicker, HitRecordsGiveDepthsFromZeroToOne) {
  KagPicker picker;
  for (int i = 0; i < 3; ++i) picker.addBody(body(i));
  // {name count, zmin, zmax, names...}; name 9 is no record, and the last
  // record runs past the 14 entries handed over.
  const uint32_t buffer[] = {1, 0, 5, 0, 2, 0xFFFFFFFF, 0xFFFFFFFF, 9, 1, 3, 0x80000000, 0, 2, 2, 2};
  picker.readHits(buffer, 14, 3);
  EXPECT_EQ(picker.hitCount(), 2);
  EXPECT_EQ(picker.record(0).depth, 0.0f);
  EXPECT_EQ(picker.record(1).depth, 1.0f);
  EXPECT_EQ(picker.record(2).depth, FLT_MAX);
  EXPECT_EQ(picker.hits().count(), 2);
}

TEST(KagPicker, PickBoxAndOverflow) {
  ZTCL_REQUIRE_GL();
  orthoProjection();
  KagPicker picker;
  // A square whose edge lies 0.2 units (6.4 pixels) right of the point.
  auto pickNearSquare = [&picker] {
    picker.beginPick(320, 240);
    drawBody(picker, body(0), 1.2f, 0, 0);
    picker.endPick();
    return picker.hitCount();
  };
  EXPECT_EQ(pickNearSquare(), 0);
  picker.setPickBoxSize(20, 20);
  EXPECT_EQ(pickNearSquare(), 1);

  // One hit needs four entries: with three the buffer overflows and nothing is hit.
  EXPECT_FALSE(KagPicker::setSelectBufferSize(0));
  ASSERT_TRUE(KagPicker::setSelectBufferSize(3));
  EXPECT_EQ(pickNearSquare(), 0);
  EXPECT_EQ(picker.hits().count(), 0);
  ASSERT_TRUE(KagPicker::setSelectBufferSize(50000));
  EXPECT_EQ(KagPicker::selectBufferSize(), 50000);
  EXPECT_EQ(pickNearSquare(), 1);
}

TEST(KagPicker, EveryPickStartsAtTheFirstRecord) {
  ZTCL_REQUIRE_GL();
  orthoProjection();
  KagPicker picker;
  EXPECT_EQ(picker.recordCount(), 250);
  picker.beginPick(320, 240);
  for (int i = 0; i < 251; ++i) picker.addBody(body(i));
  EXPECT_EQ(picker.recordCount(), 275);
  picker.endPick();
  // The records shrink to those used, so the next one past them grows by 25.
  EXPECT_EQ(picker.recordCount(), 251);
  picker.beginPick(320, 240);
  EXPECT_EQ(picker.usedCount(), 0);
  EXPECT_EQ(picker.addBody(body(1)), 0);
  picker.endPick();
  EXPECT_EQ(picker.recordCount(), 1);
  EXPECT_EQ(picker.hitCount(), 0);
}

TEST(KagPicker, BeginAndEndOnlyPairUp) {
  ZTCL_REQUIRE_GL();
  orthoProjection();
  std::vector<float> projection = testgl::getFloats(GL_PROJECTION_MATRIX, 16);
  KagPicker picker;
  picker.endPick();  // no pick: GL is left alone
  EXPECT_EQ(testgl::getFloats(GL_PROJECTION_MATRIX, 16), projection);
  EXPECT_EQ(testgl::getFloats(GL_RENDER_MODE, 1)[0], float(GL_RENDER));
  picker.beginPick(320, 240);
  picker.beginPick(0, 0);  // already picking: ignored
  drawBody(picker, body(0), 0, 0, 0);
  picker.endPick();
  EXPECT_EQ(picker.hitCount(), 1);
  EXPECT_EQ(testgl::getFloats(GL_PROJECTION_MATRIX, 16), projection);
}

}  // namespace

}  // namespace ZTCL_TEST_FILE_ID

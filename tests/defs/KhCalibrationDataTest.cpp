/*
 * Tests KhCalibrationData: conversion from and back to KhCalibrationFileData, resizing the camera
 * count, per-camera DLT frames, equality, camera-matrix conversions, projection against
 * back-projected rays, rigid transforms and image shifts. Cameras come from pinholeDLT with an eye
 * position, a target and a focal value. twoCameras gives the fixed pair most tests use.
 * Coefficients are indexed dlt[k][camera], eleven per camera, reported as L1 to L11. sameDLT
 * compares two cameras' coefficients with a relative tolerance.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "DefsTestSupport.h"
#include "defs/KhCalibrationData.h"
#include "defs/KhCalibrationFileData.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

// All eleven coefficients are equal, so any one of them identifies the frame.
KtDArray<float> filled(float value) { return KtDArray<float>(11, value); }

// Two cameras looking at the origin from different sides.
KhCalibrationData twoCameras() {
  KhCalibrationData c;
  c.setNumCameras(2);
  c.setCameraDLT(0, pinholeDLT({3000, 400, 1500}, {0, 0, 0}, 600));
  c.setCameraDLT(1, pinholeDLT({-500, 2800, 900}, {0, 0, 0}, 450));
  return c;
}

void project(const KhCalibrationData& c, int i, Vec3 p, float& u, float& v) {
  const float q[3] = {float(p.x), float(p.y), float(p.z)};
  c.project(q, i, u, v);
}

// Distance from p to the line origin + t direction, in double.
double distanceToRay(Vec3 p, const float o[3], const float d[3]) {
  // Distance is |w × d| / |d|, so d need not be of unit length.
  Vec3 w = p - Vec3{o[0], o[1], o[2]};
  Vec3 dir{d[0], d[1], d[2]};
  Vec3 c = cross(w, dir);
  return std::sqrt(dot(c, c) / dot(dir, dir));
}

::testing::AssertionResult sameDLT(const KhCalibrationData& a, int i, const KhCalibrationData& b, int j,
                                   double relative) {
  for (int k = 0; k < 11; ++k) {
    double x = a.dlt[k][i], y = b.dlt[k][j];
    // The scale is floored at 1e-3 so that near-zero coefficients still get a small absolute
    // tolerance. For x = 0, y = 1e-9 and relative 1e-6, the allowed difference is 1e-9.
    double scale = std::fmax(1e-3, std::fmax(std::fabs(x), std::fabs(y)));
    // Written as a negated <= so that a NaN on either side fails.
    if (!(std::fabs(x - y) <= relative * scale))
      return ::testing::AssertionFailure() << "L" << k + 1 << ": " << x << " vs " << y;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace

TEST(KhCalibrationData, BuiltFromFileData) {
  KhCalibrationData empty;
  EXPECT_TRUE(empty.isEmpty());
  EXPECT_EQ(empty.numCameras, 0);

  KhCalibrationFileData file;
  file.setNumCameras(3);
  file.setCameraDLT(0, pinholeDLT({3000, 0, 1000}, {0, 0, 0}, 500));
  file.extra[0].K = 0.5f;
  file.extra[0].distortion.scaleX = 3;  // replaced by the distortion made from K
  file.frames[2].append(filled(1));
  file.frames[2].append(filled(2));

  // Camera 1 gets no coefficients and stays invalid, while camera 2 becomes valid through its
  // stored frames, with frame 1 selected.
  KhCalibrationData c(file);
  EXPECT_FALSE(c.isEmpty());
  ASSERT_EQ(c.numCameras, 3);
  EXPECT_TRUE(c.isCameraValid(0));
  EXPECT_FALSE(c.isCameraValid(1));
  EXPECT_TRUE(c.isCameraValid(2));
  EXPECT_EQ(c.extra[0].distortion, KhLensDistortion(0.5f));
  // The centre recovered from the coefficients matches the eye position passed to pinholeDLT.
  EXPECT_NEAR(c.centre[0].x, 3000, 0.01);
  EXPECT_NEAR(c.centre[0].z, 1000, 0.01);
  EXPECT_EQ(c.centre[1].x, 0);
  EXPECT_EQ(c.dlt[0][2], 1.0f);

  EXPECT_EQ(c.numFrames(2), 2);
  KtDArray<int> ids = c.frameIds(2);
  ASSERT_EQ(ids.count(), 2);
  EXPECT_EQ(ids[1], 2);
  c.selectFrame(5);
  // An index past the last of the two frames selects the last one here, and 0 goes back to the
  // first.
  EXPECT_EQ(c.dlt[0][2], 2.0f);
  c.selectFrame(0);
  EXPECT_EQ(c.dlt[0][2], 1.0f);
  // A camera without stored frames gives null.
  EXPECT_EQ(c.frameDLT(1, 1), nullptr);

  // Back to file data: frames, extras and coefficients.
  KhCalibrationFileData back;
  c.toFileData(back);
  EXPECT_EQ(back.numCameras, 3);
  EXPECT_EQ(back.frames[2].count(), 2);
  EXPECT_EQ(back.extra[0].K, 0.5f);
  EXPECT_EQ(back.dlt[3][0], file.dlt[3][0]);
  // Converting back and rebuilding yields equal data, so the round trip keeps frames, extras and
  // coefficients.
  EXPECT_TRUE(KhCalibrationData(back) == c);

  c.invalidateAll();
  EXPECT_TRUE(c.isEmpty());
}

TEST(KhCalibrationData, CamerasAndFramesChange) {
  KhCalibrationData c;
  c.setNumCameras(3);
  for (int i = 0; i < 3; ++i) {
    c.setCameraDLT(i, pinholeDLT(ringEye(i, 3), {0, 0, 0}, 500));
    c.setK(i, 0.01f);
    c.extra[i].region = KhImageRegion(0, 512, 0, 440);
  }
  // Growing adds invalid cameras with zero coefficients, K, region and axis. Shrinking cuts every
  // per-camera array to the new count.
  c.setNumCameras(5);
  for (int i = 3; i < 5; ++i) {
    EXPECT_FALSE(c.isCameraValid(i));
    EXPECT_EQ(c.dlt[6][i], 0);
    EXPECT_EQ(c.extra[i].K, 0);
    EXPECT_TRUE(c.extra[i].region.isZero());
    EXPECT_EQ(c.wAxis[i].z, 0);
  }
  c.setNumCameras(2);
  EXPECT_EQ(c.numCameras, 2);
  EXPECT_EQ(c.valid.count(), 2);
  EXPECT_EQ(c.extra.count(), 2);

  // Clearing keeps the region only.
  c.clearCamera(1);
  EXPECT_FALSE(c.isCameraValid(1));
  EXPECT_EQ(c.extra[1].distortion, KhLensDistortion());
  EXPECT_EQ(c.extra[1].region, KhImageRegion(0, 512, 0, 440));

  // Storing frames: the next id appends, a smaller one overwrites.
  c.storeFrameDLT(0, 1);
  c.setCameraDLT(0, filled(7));
  c.storeFrameDLT(0, 2);
  EXPECT_EQ(c.numFrames(0), 2);
  c.setCameraDLT(0, filled(8));
  c.storeFrameDLT(0, 1);
  EXPECT_EQ(c.numFrames(0), 2);
  // Frame 1 was stored before the 7s and then overwritten with the 8s, while frame 2 still holds
  // the 7s.
  EXPECT_EQ((*c.frameDLT(0, 1))[4], 8.0f);
  EXPECT_EQ((*c.frameDLT(0, 2))[4], 7.0f);

  // K: 0 restores the defaults; applyK only acts on a K that is not 0.
  c.extra[0].K = 0;
  c.extra[0].distortion.radial3 = 1;
  // With K = 0, applyK leaves the hand-set radial3 untouched.
  c.applyK(0);
  EXPECT_EQ(c.extra[0].distortion.radial3, 1.0f);
  c.extra[0].K = NAN;
  // NaN counts as a K that is not 0, and it flows into radial1.
  c.applyK(0);
  EXPECT_TRUE(std::isnan(c.extra[0].distortion.radial1));
  // setK with 0 resets the whole distortion to the default.
  c.setK(0, 0);
  EXPECT_EQ(c.extra[0].distortion, KhLensDistortion());
}

// Equality ignores image regions and derived geometry such as the centre, but covers validity,
// coefficients, K, distortion, frames and camera count. A NaN coefficient makes a copy unequal.
TEST(KhCalibrationData, EqualityIgnoresRegionsAndGeometry) {
  KhCalibrationData a = twoCameras();
  KhCalibrationData b = a;
  EXPECT_TRUE(a == b);
  b.extra[1].region = KhImageRegion(1, 2, 3, 4);
  b.centre[0] = KtPoint(9, 9, 9);
  EXPECT_TRUE(a == b);

  struct Row {
    const char* name;
    void (*change)(KhCalibrationData&);
  } rows[] = {
      {"valid", [](KhCalibrationData& c) { c.valid[1] = 0; }},
      {"coefficient", [](KhCalibrationData& c) { c.dlt[10][1] *= 2; }},
      {"K", [](KhCalibrationData& c) { c.extra[0].K = 0.1f; }},
      {"distortion", [](KhCalibrationData& c) { c.extra[0].distortion.centerY = 1; }},
      {"frames", [](KhCalibrationData& c) { c.storeFrameDLT(0, 1); }},
      {"camera count", [](KhCalibrationData& c) { c.setNumCameras(3); }},
      {"NaN", [](KhCalibrationData& c) { c.dlt[0][0] = NAN; }},
  };
  for (const Row& row : rows) {
    KhCalibrationData changed = a;
    row.change(changed);
    EXPECT_FALSE(changed == a) << row.name;
  }
}

TEST(KhCalibrationData, CameraMatrixSignRule) {
  KhCalibrationData c;
  c.setNumCameras(1);
  KtDArray<float> L(11);
  L[0] = 1, L[5] = 1, L[10] = 0.001f;
  c.setCameraDLT(0, L);
  KtCoordSystem p;
  c.cameraMatrix(p, 0);
  // With only L1 = L6 = 1 and L11 = 0.001, the diagonal holds the negated coefficients, and row 3
  // has -1 at column 2 and 1 at column 3.
  EXPECT_EQ(p(3, 2), -1.0f);
  EXPECT_EQ(p(3, 3), 1.0f);
  EXPECT_EQ(p(0, 0), -1.0f);
  EXPECT_EQ(p(1, 1), -1.0f);
  EXPECT_EQ(p(2, 2), -0.001f);
  EXPECT_EQ(p(0, 3), 0.0f);

  // The matrix maps (x, y, z, 1) to (u_d W, v_d W, W) up to the common sign.
  KhCalibrationData r = twoCameras();
  const float q[3] = {100, -200, 300};
  float h[3], row[4];
  r.projectHomogeneous(q, 1, h);
  r.cameraMatrix(p, 1);
  const float v[4] = {q[0], q[1], q[2], 1};
  KtCoordSystem::transformVector4(row, v, p);
  // Comparing ratios cancels any common sign or scale of the matrix.
  EXPECT_NEAR(row[0] / row[2], h[0] / h[2], 1e-3);
  EXPECT_NEAR(row[1] / row[2], h[1] / h[2], 1e-3);

  // Setting the matrix back, or the inverse matrix, restores the coefficients.
  KhCalibrationData s = r;
  s.setCameraMatrix(p, 1);
  EXPECT_TRUE(sameDLT(s, 1, r, 1, 1e-6));
  KtCoordSystem inv;
  r.inverseCameraMatrix(inv, 1);
  s.setInverseCameraMatrix(inv, 1);
  // The inverse path gets a looser tolerance than the direct one because it passes through a
  // matrix inversion.
  EXPECT_TRUE(sameDLT(s, 1, r, 1, 1e-4));
}

// Projecting a point and casting the ray back from its pixel passes within 0.05 of the point. This
// holds for camera 1 too, which has radial distortion, and each ray starts at the camera centre.
TEST(KhCalibrationData, ProjectionAndRaysAgree) {
  KhCalibrationData c = twoCameras();
  c.extra[1].distortion.radial1 = 1e-6f;
  const Vec3 points[] = {{0, 0, 0}, {250, -400, 600}, {-700, 300, 1200}, {40, 500, -300}};
  for (int i = 0; i < 2; ++i)
    for (Vec3 p : points) {
      float u, v, o[3], d[3];
      project(c, i, p, u, v);
      c.rayOf(i, u, v, o, d);
      EXPECT_EQ(o[0], c.centre[i].x);
      EXPECT_EQ(o[2], c.centre[i].z);
      // Float precision at a distance of a few metres.
      EXPECT_LT(distanceToRay(p, o, d), 0.05) << "camera " << i << " point " << p.x;
    }

  float o[3], d[3];
  // Pixel (256, 256) gives a ray along wAxis, and unitPoint lies one wAxis step from the centre.
  c.rayOf(0, 256, 256, o, d);
  EXPECT_EQ(d[0], c.wAxis[0].x);
  EXPECT_EQ(d[1], c.wAxis[0].y);
  EXPECT_EQ(d[2], c.wAxis[0].z);
  EXPECT_NEAR(c.unitPoint[0].x, c.centre[0].x + c.wAxis[0].x, 1e-3);

  // A point on the plane W = 0 projects to non-finite coordinates, silently.
  KhCalibrationData flat;
  flat.setNumCameras(1);
  KtDArray<float> L(11);
  L[0] = 1, L[5] = 1, L[10] = 0.001f;
  flat.setCameraDLT(0, L);
  const float onPlane[3] = {5, 5, -1000};
  float u, v;
  // Here W = L11 z + 1 = 0.001 · (-1000) + 1 = 0, so u divides by zero. The expected empty message
  // text shows that nothing is reported.
  flat.project(onPlane, 0, u, v);
  EXPECT_FALSE(std::isfinite(u));
  EXPECT_EQ(takeMessages(), "");
}

TEST(KhCalibrationData, CameraTransforms) {
  KhCalibrationData c = twoCameras();

  KhCalibrationData same = c;
  // Identity transforms in both forms leave the coefficients unchanged within 1e-5.
  same.transformCamera(KtCoordSystem(), 0);
  same.applyWorldTransform(KtCoordSystem(), 1);
  EXPECT_TRUE(sameDLT(same, 0, c, 0, 1e-5));
  EXPECT_TRUE(sameDLT(same, 1, c, 1, 1e-5));

  // A rigid motion M of the scene: the moved camera sees x · M where it saw x.
  KtCoordSystem m;
  m.rotateZ(0.3f);
  m.rotateX(-0.2f);
  m.translate(120, -40, 75);
  KhCalibrationData moved = c;
  moved.applyWorldTransform(m, 0);
  // Transforming the camera by A: it sees x where it saw x · A.
  KhCalibrationData turned = c;
  turned.transformCamera(m, 1);
  const Vec3 points[] = {{0, 0, 0}, {300, -200, 500}, {-400, 100, 900}};
  for (Vec3 p : points) {
    KtPoint x(float(p.x), float(p.y), float(p.z)), xm;
    // xm = x · M, the scene point after the rigid motion.
    KtCoordSystem::transformPoint(xm, x, m);
    float u0, v0, u1, v1;
    project(c, 0, p, u0, v0);
    project(moved, 0, {xm.x, xm.y, xm.z}, u1, v1);
    EXPECT_NEAR(u1, u0, 1e-2);
    EXPECT_NEAR(v1, v0, 1e-2);
    project(c, 1, {xm.x, xm.y, xm.z}, u0, v0);
    project(turned, 1, p, u1, v1);
    EXPECT_NEAR(u1, u0, 1e-2);
    EXPECT_NEAR(v1, v0, 1e-2);
  }

  // Moving the camera by t equals moving the world by -t.
  KtCoordSystem plus, minus;
  plus.translate(30, -60, 90);
  minus.translate(-30, 60, -90);
  KhCalibrationData a = c, b = c;
  a.transformCamera(plus, 0);
  b.applyWorldTransform(minus, 0);
  // Moving the camera by t and moving the world by -t give the same coefficients within a relative
  // 1e-4.
  EXPECT_TRUE(sameDLT(a, 0, b, 0, 1e-4));
}

TEST(KhCalibrationData, ShiftImageMovesProjectionsAndTheDistortionCentre) {
  KhCalibrationData c = twoCameras();
  c.setK(0, 2e-7f);
  KhCalibrationData shifted = c;
  // Shifting turns K into explicit distortion: K becomes 0, radial1 takes its value, and the
  // centre moves from 256, 256 by (10, -5) to 266, 251.
  shifted.shiftImage(0, 10, -5);
  EXPECT_EQ(shifted.extra[0].K, 0.0f);
  EXPECT_EQ(shifted.extra[0].distortion.centerX, 266.0f);
  EXPECT_EQ(shifted.extra[0].distortion.centerY, 251.0f);
  EXPECT_EQ(shifted.extra[0].distortion.radial1, 2e-7f);
  const Vec3 points[] = {{0, 0, 0}, {300, -200, 500}, {-400, 100, 900}};
  for (Vec3 p : points) {
    float u0, v0, u1, v1;
    project(c, 0, p, u0, v0);
    project(shifted, 0, p, u1, v1);
    // Every projected point moves by exactly the shift, even with radial distortion active.
    EXPECT_NEAR(u1 - u0, 10, 1e-2);
    EXPECT_NEAR(v1 - v0, -5, 1e-2);
  }
}

}  // namespace ZTCL_TEST_FILE_ID

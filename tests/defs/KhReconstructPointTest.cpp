/*
 * Tests the triangulation of one 3D point from 2D observations in several cameras. The first check
 * projects known points through ring calibrations and expects them back. The second builds cameras
 * with hand-set rays whose closest point is known. The third compares noisy results with an
 * independent Eigen least-squares solve. The last two pick cameras by flags or by frame entries
 * and reject bad references, with takeMessages checking the reported messages.
 */
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <random>
#include <vector>

#include "DefsTestSupport.h"
#include "defs/KhCalibrationData.h"
#include "defs/KhReconstructPoint.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

// n cameras on a ring around the origin, the odd ones with a small radial distortion.
KhCalibrationData ring(int n) {
  KhCalibrationData c;
  c.setNumCameras(n);
  for (int i = 0; i < n; ++i) {
    // Each camera looks at (0, 0, 400) from its place on the ring, and the third argument cycles
    // through five values from 550 to 590.
    c.setCameraDLT(i, pinholeDLT(ringEye(i, n), {0, 0, 400}, 550 + 10 * (i % 5)));
    // Only odd-indexed cameras get the distortion, so any ring of two or more cameras mixes
    // distorted and undistorted views.
    if (i % 2) c.extra[i].distortion.radial1 = 2e-7f;
  }
  return c;
}

// A camera whose every ray starts at `origin` along `direction`.
void setFixedRay(KhCalibrationData& c, int i, KtPoint origin, KtPoint direction) {
  c.valid[i] = 1;
  c.centre[i] = origin;
  // With the u and v axes zero, the image position adds nothing to the ray, so any observation
  // gives the same ray from the centre along wAxis.
  c.uAxis[i] = c.vAxis[i] = KtPoint();
  c.wAxis[i] = direction;
}

KtPoint2D observe(const KhCalibrationData& c, int i, const float p[3]) {
  KtPoint2D o;
  c.project(p, i, o.x, o.y);
  return o;
}

double gap(const float a[3], const float b[3]) {
  // Largest per-axis difference: for (0, 0, 0) and (0.01, -0.03, 0.02) it is 0.03.
  return std::fmax(std::fabs(a[0] - b[0]), std::fmax(std::fabs(a[1] - b[1]), std::fabs(a[2] - b[2])));
}

// Reference: the ray of an observed point worked out from the DLT in double,
// then the point nearest to all rays by a least-squares solve.
Eigen::Vector3d referenceTriangulation(const KhCalibrationData& c, const std::vector<int>& ids,
                                       const std::vector<KtPoint2D>& obs) {
  Eigen::Matrix3d a = Eigen::Matrix3d::Zero();
  Eigen::Vector3d b = Eigen::Vector3d::Zero();
  for (size_t k = 0; k < ids.size(); ++k) {
    // Camera ids are 1-based while the calibration arrays are indexed from 0.
    int i = ids[k] - 1;
    double L[11];
    for (int j = 0; j < 11; ++j) L[j] = c.dlt[j][i];
    // Observed -> ideal under a pure k1 distortion centred on (256, 256).
    double x = obs[k].x - 256.0, y = obs[k].y - 256.0;
    double radial = 1 + double(c.extra[i].distortion.radial1) * (x * x + y * y);
    double ud = x * radial, vd = -y * radial;
    // The ray is the intersection of the planes of constant u_d and v_d.
    Eigen::Vector3d n1(L[0] - ud * L[8], L[1] - ud * L[9], L[2] - ud * L[10]);
    Eigen::Vector3d n2(L[4] - vd * L[8], L[5] - vd * L[9], L[6] - vd * L[10]);
    Eigen::Matrix3d m;
    m << L[0], L[1], L[2], L[4], L[5], L[6], L[8], L[9], L[10];
    Eigen::Vector3d centre = m.colPivHouseholderQr().solve(Eigen::Vector3d(-10 * L[3], -10 * L[7], -1));
    Eigen::Vector3d d = n1.cross(n2).normalized();
    // I - d·dᵀ projects onto the plane normal to the ray, so it measures how far a point sits off
    // the ray.
    Eigen::Matrix3d proj = Eigen::Matrix3d::Identity() - d * d.transpose();
    // Summing P over the rays and P·centre into b gives the normal equations Σ P (x - centre) = 0,
    // whose solution minimises the summed squared distances to all rays.
    a += proj;
    b += proj * centre;
  }
  return a.colPivHouseholderQr().solve(b);
}

}  // namespace

TEST(KhReconstructPoint, ProjectedPointsComeBack) {
  for (int n : {2, 3, 8, 40}) {
    SCOPED_TRACE(n);
    KhCalibrationData c = ring(n);
    // The first point is the one every camera aims at; the other two lie well off that axis.
    const float points[][3] = {{0, 0, 400}, {350, -220, 900}, {-600, 480, 50}};
    for (const float* p : points) {
      std::vector<KtPoint2D> obs;
      std::vector<int> ids;
      for (int i = 0; i < n; ++i) {
        obs.push_back(observe(c, i, p));
        ids.push_back(i + 1);
      }
      float out[3];
      // The observations are exact projections, so both the point and the reported error should be
      // near zero.
      float error = KhReconstructPoint(obs.data(), ids.data(), unsigned(n), c, out);
      EXPECT_LT(gap(out, p), 0.05);
      EXPECT_LT(error, 0.05);
    }
  }
  EXPECT_EQ(takeMessages(), "");
}

TEST(KhReconstructPoint, ClosedFormAndLeastSquaresOnKnownRays) {
  KhCalibrationData c;
  c.setNumCameras(4);
  // Skew lines: through the origin along x, and through (0, 0, 2) along y.
  setFixedRay(c, 0, KtPoint(0, 0, 0), KtPoint(2, 0, 0));
  setFixedRay(c, 1, KtPoint(0, 0, 2), KtPoint(0, 3, 0));
  const KtPoint2D centreOfImage[4] = {{256, 256}, {256, 256}, {256, 256}, {256, 256}};
  const int skew[2] = {1, 2};
  float out[3];
  // The closest points of the two rays are (0, 0, 0) and (0, 0, 2). Their midpoint (0, 0, 1) lies
  // at distance 1 from each ray, hence the expected error of 1.
  float error = KhReconstructPoint(centreOfImage, skew, 2, c, out);
  EXPECT_FLOAT_EQ(out[0], 0);
  EXPECT_FLOAT_EQ(out[1], 0);
  EXPECT_FLOAT_EQ(out[2], 1);
  EXPECT_FLOAT_EQ(error, 1);

  // Three rays through (1, 2, 3): that point, error 0.
  setFixedRay(c, 0, KtPoint(1, 2, -7), KtPoint(0, 0, 1));
  setFixedRay(c, 1, KtPoint(-4, 2, 3), KtPoint(1, 0, 0));
  setFixedRay(c, 2, KtPoint(1, 0, 1), KtPoint(0, 1, 1));
  const int three[3] = {1, 2, 3};
  // The rays reach (1, 2, 3) at t = 10, 5 and 2 along their directions: (1, 2, -7) + 10·z, (-4, 2,
  // 3) + 5·x, (1, 0, 1) + 2·(0, 1, 1).
  error = KhReconstructPoint(centreOfImage, three, 3, c, out);
  EXPECT_NEAR(out[0], 1, 1e-5);
  EXPECT_NEAR(out[1], 2, 1e-5);
  EXPECT_NEAR(out[2], 3, 1e-5);
  EXPECT_NEAR(error, 0, 1e-5);

  // Move the third ray: the error is the largest distance to a ray, not a sum or mean.
  setFixedRay(c, 2, KtPoint(1.5f, 0, 1), KtPoint(0, 1, 1));
  error = KhReconstructPoint(centreOfImage, three, 3, c, out);
  const KtPoint o[3] = {KtPoint(1, 2, -7), KtPoint(-4, 2, 3), KtPoint(1.5f, 0, 1)};
  // The directions are unit length, so |w × d| is the distance from the result to each ray.
  const KtPoint d[3] = {KtPoint(0, 0, 1), KtPoint(1, 0, 0), KtPoint(0, 1 / std::sqrt(2.0f), 1 / std::sqrt(2.0f))};
  double largest = 0, sum = 0;
  for (int k = 0; k < 3; ++k) {
    Vec3 w{out[0] - o[k].x, out[1] - o[k].y, out[2] - o[k].z};
    Vec3 x = cross(w, Vec3{d[k].x, d[k].y, d[k].z});
    double dist = std::sqrt(dot(x, x));
    largest = std::fmax(largest, dist);
    sum += dist;
  }
  EXPECT_GT(largest, 0.1);
  EXPECT_NEAR(error, largest, 1e-5);
  // The sum is clearly larger than the largest distance, so an error equal to the largest cannot
  // be the sum.
  EXPECT_GT(sum, largest + 0.01);
}

TEST(KhReconstructPoint, NoisyObservationsMatchAnIndependentLeastSquares) {
  // The fixed seed makes the noisy trials the same on every run.
  std::mt19937 random(7);
  std::uniform_real_distribution<float> noise(-0.4f, 0.4f), place(-600, 600);
  for (int n : {3, 8, 200}) {
    SCOPED_TRACE(n);
    KhCalibrationData c = ring(n);
    double worst = 0;
    for (int trial = 0; trial < 20; ++trial) {
      // The +400 centres the random points on the cameras' common aim point.
      const float p[3] = {place(random), place(random), place(random) + 400};
      std::vector<KtPoint2D> obs;
      std::vector<int> ids;
      for (int i = 0; i < n; ++i) {
        KtPoint2D o = observe(c, i, p);
        obs.push_back(KtPoint2D(o.x + noise(random), o.y + noise(random)));
        ids.push_back(i + 1);
      }
      float out[3];
      KhReconstructPoint(obs.data(), ids.data(), unsigned(n), c, out);
      Eigen::Vector3d ref = referenceTriangulation(c, ids, obs);
      for (int k = 0; k < 3; ++k) worst = std::fmax(worst, std::fabs(out[k] - ref[k]));
    }
    // Single precision over a scene of a few metres.
    EXPECT_LT(worst, 0.005);
  }
}

TEST(KhReconstructPoint, FromObservationsUsesTheFlaggedCameras) {
  KhCalibrationData c = ring(4);
  const float p[3] = {120, -80, 500};
  KtPoint2D all[4];
  for (int i = 0; i < 4; ++i) all[i] = observe(c, i, p);
  // Any read of these NaN entries would turn the result into NaN, so the equal results below show
  // that only cameras 2 and 4 are used.
  all[0] = all[2] = KtPoint2D(NAN, NAN);  // never looked at
  KtDArray<int> flags(4);
  flags[1] = flags[3] = 1;
  float viaFlags[3], direct[3];
  float e1 = KhReconstructPointFromObservations(all, flags, c, viaFlags);
  const KtPoint2D chosen[2] = {all[1], all[3]};
  const int ids[2] = {2, 4};
  float e2 = KhReconstructPoint(chosen, ids, 2, c, direct);
  // Exact equality holds because both calls do the same computation on the same inputs.
  EXPECT_EQ(e1, e2);
  EXPECT_EQ(gap(viaFlags, direct), 0);
  EXPECT_LT(gap(viaFlags, p), 0.05);

  // No cameras at all: a NaN point and error 0.
  KtDArray<int> none(4);
  float out[3];
  EXPECT_EQ(KhReconstructPointFromObservations(all, none, c, out), 0);
  EXPECT_TRUE(std::isnan(out[0]) && std::isnan(out[1]) && std::isnan(out[2]));
  // A calibration with no cameras at all gives the same empty result.
  KhCalibrationData empty;
  EXPECT_EQ(KhReconstructPointFromObservations(all, none, empty, out), 0);
  EXPECT_TRUE(std::isnan(out[2]));
  EXPECT_EQ(takeMessages(), "");
}

TEST(KhReconstructPoint, FromGlobsAndInvalidReferences) {
  KhCalibrationData c = ring(3);
  const float p[3] = {-50, 60, 300};
  Kh2DFrame frame(3);
  for (int i = 0; i < 3; ++i) {
    KtPoint2D o = observe(c, i, p);
    // A dummy entry comes first in each camera's list, so entry index 1 picks the real observation
    // and index 0 would pick the dummy.
    frame[i].append(Kh2DEntry{9, -1, -1});
    frame[i].append(Kh2DEntry{i, o.x, o.y});
  }
  const int entries[3] = {1, 1, 1};
  // Cameras are listed out of order, so each entry index is paired with the camera at the same
  // position, not with a fixed camera.
  const int cameras[3] = {3, 1, 2};
  float out[3];
  KhReconstructPointFromGlobs(frame, entries, cameras, 3, c, out);
  EXPECT_LT(gap(out, p), 0.05);
  EXPECT_EQ(takeMessages(), "");

  const int badEntries[2] = {1, 2};
  // Camera 1 has only entries 0 and 1, so entry 2 fails. The error and the point are both NaN, and
  // the message names the entry and the camera.
  EXPECT_TRUE(std::isnan(KhReconstructPointFromGlobs(frame, badEntries, cameras, 2, c, out)));
  EXPECT_TRUE(std::isnan(out[0]));
  EXPECT_EQ(takeMessages(), "No 2D entry 2 for camera 1 in the frame.");

  const KtPoint2D obs[2] = {{1, 2}, {3, 4}};
  const int badIds[2] = {1, 4};
  // The calibration has only three cameras, so id 4 is refused before any reconstruction.
  EXPECT_TRUE(std::isnan(KhReconstructPoint(obs, badIds, 2, c, out)));
  EXPECT_TRUE(std::isnan(out[1]));
  EXPECT_EQ(takeMessages(), "Invalid camera id 4 for the reconstruction.");
}

}  // namespace ZTCL_TEST_FILE_ID

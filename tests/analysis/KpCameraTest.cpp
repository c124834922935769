// The camera model: projection by the DLT formula with its factor 10, rays
// through projected points, the dump, and the DLT fit that rebuilds a camera.

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <vector>

#include "AnalysisTestSupport.h"
#include "analysis/KpCamera.h"
#include "analysis/KtBlob.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

// Points on both sides of the origin, with negative z too, so projection and rays are exercised at
// varied depths.
const KtVector3d kPoints[] = {{0, 0, 0},     {250, -400, 600}, {-700, 300, 1200}, {40, 500, -300},
                              {900, 900, 10}, {-350, -800, 450}, {120, -60, 1500}, {-1000, 200, -200}};

// Looking along +z from (0, 0, −1000), 0.5 pixel per unit at the origin.
KpCamera axisCamera(double L4 = 0, double L8 = 0) {
  // L[10] = 0.001 gives w = 1 + 0.001 z: 1 at z = 0, 2 at z = 1000, and 0 at the focal plane z =
  // −1000.
  const double L[11] = {0.5, 0, 0, L4, 0, 0.5, 0, L8, 0, 0, 0.001};
  return KpCamera(L, KhLensDistortion());
}

}  // namespace

TEST(KpCamera, ProjectsByTheDltFormula) {
  // A general projective camera: no pinhole structure assumed.
  const double L[11] = {0.41, -0.12, 0.07, 3.5, 0.05, 0.38, -0.16, -2.25, 1.1e-4, -2e-5, 2.3e-4};
  KpCamera camera(L, KhLensDistortion());
  for (const KtVector3d& p : kPoints) {
    double w = L[8] * p.x + L[9] * p.y + L[10] * p.z + 1;
    // Image centre 256, with y measured downward, so the second coordinate is subtracted.
    double x = 256 + (L[0] * p.x + L[1] * p.y + L[2] * p.z + 10 * L[3]) / w;
    double y = 256 - (L[4] * p.x + L[5] * p.y + L[6] * p.z + 10 * L[7]) / w;
    KpImagePoint image = camera.project(p);
    EXPECT_NEAR(image.x, x, 1e-9);
    EXPECT_NEAR(image.y, y, 1e-9);
  }
}

// Case 1: 0.5 × 100 = 50, giving 306; 0.5 × 50 = 25, giving 256 − 25 = 231. L4 = 1 adds 10 × 1,
// giving 266. L8 = −2 gives 256 − (10 × −2) = 276. At z = 1000, w = 2, so 50 / 2 = 25, giving 281.
TEST(KpCamera, ConstantTermsCarryAFactorOfTen) {
  struct {
    double L4, L8;
    KtVector3d point;
    double u, v;
  } cases[] = {
      {0, 0, {100, 50, 0}, 306, 231},
      {1, 0, {0, 0, 0}, 266, 256},
      {0, -2, {0, 0, 0}, 256, 276},
      {0, 0, {100, 0, 1000}, 281, 256},  // twice as far: half the step
  };
  for (const auto& c : cases) {
    double u, v;
    axisCamera(c.L4, c.L8).projectTo(c.point, u, v);
    EXPECT_NEAR(u, c.u, 1e-12) << c.L4 << " " << c.L8;
    EXPECT_NEAR(v, c.v, 1e-12) << c.L4 << " " << c.L8;
  }
}

TEST(KpCamera, RayOfAProjectedPointPassesThroughIt) {
  KhLensDistortion bent;
  bent.radial1 = 2e-7f;
  KpCamera cameras[] = {pinholeCamera({3000, 400, 1500}, {0, 0, 0}, 600),
                        pinholeCamera({-500, 2800, 900}, {0, 0, 400}, 450), axisCamera(),
                        pinholeCamera({3000, 400, 1500}, {0, 0, 0}, 600, bent)};
  for (const KpCamera& camera : cameras) {
    for (const KtVector3d& p : kPoints) {
      KpImagePoint image = camera.project(p);
      KtRay ray = camera.rayOf(image.x, image.y);
      EXPECT_EQ(ray.weight, 1.0);
      EXPECT_EQ(ray.point, camera.focalPoint);
      EXPECT_NEAR(ray.unitDirection.length(), 1, 1e-15);
      EXPECT_LT(KtRay::distance2(ray, p), 1e-12) << p.x << " " << p.y << " " << p.z;
    }
  }
  // Pixel (306, 231) is the image of (100, 50, 0) from the cases above, so the ray runs from (0,
  // 0, −1000) towards it.
  KtRay ray = axisCamera().rayOf(306, 231);
  EXPECT_TRUE(vectorNear(ray.point, KtVector3d(0, 0, -1000), 1e-12));
  KtVector3d d(100, 50, 1000);
  d.normalize();
  EXPECT_TRUE(vectorNear(ray.unitDirection, d, 1e-15));
}

TEST(KpCamera, DumpOfAnOrthogonalCamera) {
  std::ostringstream out;
  // 2 units per pixel at distance 1000 follows from the 0.5 pixel per unit at the origin.
  KpCameraDump(axisCamera(), out);
  // The elimination leaves negative zeros in the focal point.
  EXPECT_EQ(out.str(),
            "-0  -0  -1000   Focal point\n"
            "0  0  0   Image Center\n"
            "2  0  0   Per X Pixel Sensitivity\n"
            "0  2  0   Per Y Pixel Sensitivity\n"
            "A 1 pixel shift in the camera x direction corresponds to a movement\n"
            "of 2 units at a distance of 1000 units from the camera.\n"
            "A 1 pixel shift in the camera y direction corresponds to a movement\n"
            "of 2 units at a distance of 1000 units from the camera.\n"
            "Orthogonality Parameter = 90\n");
  std::ostringstream tilted;
  KpCameraDump(pinholeCamera({3000, 400, 1500}, {0, 0, 0}, 600), tilted);
  // A pinhole camera tilted off the axes still reports 90.
  EXPECT_NE(tilted.str().find("Orthogonality Parameter = 90\n"), std::string::npos) << tilted.str();
}

TEST(KpCamera, DltFitRebuildsTheCamera) {
  KpCamera cameras[] = {pinholeCamera({3000, 400, 1500}, {0, 0, 0}, 600),
                        pinholeCamera({-500, 2800, 900}, {0, 0, 400}, 450)};
  for (const KpCamera& camera : cameras) {
    std::vector<KtBlob> images;
    std::vector<std::vector<double> > world;
    for (const KtVector3d& p : kPoints) {
      KpImagePoint image = camera.project(p);
      images.push_back(KtBlob(image.x, image.y));
      world.push_back({p.x, p.y, p.z});
    }
    std::vector<const KtBlob*> imageRefs;
    std::vector<const double*> worldRefs;
    for (size_t i = 0; i < images.size(); ++i) {
      imageRefs.push_back(&images[i]);
      worldRefs.push_back(world[i].data());
    }
    // Eight exact correspondences fix the eleven coefficients. The returned array is
    // heap-allocated and released with std::free, after the camera has been built from it.
    double* L = KtDltFromPoints(int(images.size()), imageRefs.data(), worldRefs.data());
    KpCamera fitted(L, KhLensDistortion());
    std::free(L);
    for (size_t i = 0; i < images.size(); ++i) {
      KpImagePoint image = fitted.project(kPoints[i]);
      EXPECT_NEAR(image.x, images[i].x, 1e-6);
      EXPECT_NEAR(image.y, images[i].y, 1e-6);
    }
    EXPECT_TRUE(vectorNear(fitted.focalPoint, camera.focalPoint, 1e-6));
  }
}

}  // namespace ZTCL_TEST_FILE_ID

// Camera lists and point reconstruction: cameras of a calibration and of its
// frames, the K rule of the lens, blob rays through camera lists, the blob
// frame of 2D images and glob records, and the reconstruction forms.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "AnalysisTestSupport.h"
#include "analysis/KhpCameraList.h"
#include "analysis/KhpReconstruct.h"
#include "analysis/KpCamera.h"
#include "analysis/KtBlobFrameSet.h"
#include "defs/KhCalibrationData.h"
#include "defs/KhGlobData.h"

namespace ZTCL_TEST_FILE_ID {

using testsupport::pinholeDLT;

namespace {

// The world point that every reconstruction test expects to recover; imagesOf projects it into
// each camera, and foundPoint compares results against it.
const KtVector3d kPoint(250, -400, 600);

// Cameras 0, 1 and 3 are pinholes, camera 2 has no coefficients.
KhCalibrationData calibration() {
  KhCalibrationData c;
  // Four cameras, so that index 3 lies beyond the gap at index 2; the tests check that the gap
  // does not stop camera 3 from being built.
  c.setNumCameras(4);
  c.setCameraDLT(0, pinholeDLT({3000, 400, 1500}, {0, 0, 0}, 600));
  c.setCameraDLT(1, pinholeDLT({-500, 2800, 900}, {0, 0, 400}, 450));
  c.setCameraDLT(3, pinholeDLT({-2500, -1200, 1800}, {0, 0, 200}, 500));
  return c;
}

// Builds the expected camera straight from the KpCamera constructor, copying the eleven float
// coefficients into the double array it takes, so any extra step the list functions apply to
// coefficients or lens shows up as a difference.
KpCamera cameraOf(const KtDArray<float>& dlt, const KhLensDistortion& lens) {
  double L[11];
  for (int k = 0; k < 11; ++k) L[k] = dlt[k];
  return KpCamera(L, lens);
}

// The comparison is exact, field by field: focal point, lens, and all nine elements of
// directionToPixel, because both sides are built from the same coefficients. A null camera fails,
// so an expected camera that was not built is reported as "no camera".
testing::AssertionResult sameCamera(const KpCamera* a, const KpCamera& b) {
  if (!a) return testing::AssertionFailure() << "no camera";
  if (a->focalPoint != b.focalPoint || a->lens != b.lens) return testing::AssertionFailure() << "differ";
  for (int i = 0; i < 9; ++i)
    if (a->directionToPixel.m[i] != b.directionToPixel.m[i]) return testing::AssertionFailure() << "element " << i;
  return testing::AssertionSuccess();
}

// The images of kPoint in the calibration's cameras (0, 0 for camera 2).
KtArray<KtPoint2D> imagesOf(const KhCalibrationData& c) {
  KtArray<KtPoint2D> images(c.numCameras);
  for (int i = 0; i < c.numCameras; ++i) {
    if (!c.isCameraValid(i)) continue;
    // project takes a float array, so the double point is narrowed here.
    const float p[3] = {float(kPoint.x), float(kPoint.y), float(kPoint.z)};
    c.project(p, i, images[i].x, images[i].y);
  }
  return images;
}

// Builds the per-camera use flags that the reconstruction calls take, one int per camera index in
// order.
KtArray<int> flags(std::initializer_list<int> values) {
  KtArray<int> out;
  for (int v : values) out.append(v);
  return out;
}

// A reconstruction that found kPoint, with a small residual.
testing::AssertionResult foundPoint(float residual, const float out[3]) {
  const double p[3] = {kPoint.x, kPoint.y, kPoint.z};
  for (int i = 0; i < 3; ++i)
    if (!(std::fabs(out[i] - p[i]) < 0.05)) return testing::AssertionFailure() << "component " << i << ": " << out[i];
  if (!(residual < 0.05f)) return testing::AssertionFailure() << "residual " << residual;
  return testing::AssertionSuccess();
}

}  // namespace

// All-zero coefficients give no camera from both the double and the float entry points. A single
// nonzero value, even a NaN in L[10], is enough for a camera to be made.
TEST(KhpCameraList, MakeCameraNeedsACoefficient) {
  double L[11] = {};
  KhLensDistortion lens;
  EXPECT_EQ(KhpMakeCamera(L, lens), nullptr);
  const float zeros[11] = {};
  EXPECT_EQ(KhpCameraFromFrameDlt(zeros, lens), nullptr);
  L[10] = std::numeric_limits<double>::quiet_NaN();
  KpCamera* camera = KhpMakeCamera(L, lens);
  EXPECT_NE(camera, nullptr);
  KhpDeleteCamera(camera);
  // KhpDeleteCamera takes the pointer by reference and sets it to null after freeing.
  EXPECT_EQ(camera, nullptr);
}

// With K zero, the stored distortion is the lens. With K nonzero, the lens is KhLensDistortion(K)
// alone, and the stored radial2 of 1e-9 is dropped.
TEST(KhpCameraList, LensFollowsTheKValue) {
  KhCalibrationData c = calibration();
  c.extra[0].distortion.radial2 = 1e-9f;
  c.extra[0].K = 0;
  c.extra[1].distortion.radial2 = 1e-9f;
  c.extra[1].K = 3e-7f;
  EXPECT_EQ(KhpCameraLens(c, 0), c.extra[0].distortion);
  EXPECT_EQ(KhpCameraLens(c, 1), KhLensDistortion(3e-7f));

  KtArray<KpCamera*> cameras;
  // One entry per calibration camera, null where no coefficients were set. KhpDeleteCameras frees
  // the entries and empties the list.
  KhpCamerasOfCalibration(cameras, c);
  ASSERT_EQ(cameras.count(), 4);
  EXPECT_TRUE(sameCamera(cameras[0], cameraOf(pinholeDLT({3000, 400, 1500}, {0, 0, 0}, 600), c.extra[0].distortion)));
  EXPECT_TRUE(sameCamera(cameras[1], cameraOf(pinholeDLT({-500, 2800, 900}, {0, 0, 400}, 450), KhLensDistortion(3e-7f))));
  EXPECT_EQ(cameras[2], nullptr);
  EXPECT_NE(cameras[3], nullptr);
  KhpDeleteCameras(cameras);
  EXPECT_EQ(cameras.count(), 0);
}

TEST(KhpCameraList, FrameCamerasRepeatTheLastRecord) {
  KhCalibrationData c = calibration();
  KtDArray<float> first = pinholeDLT({3000, 0, 1000}, {0, 0, 0}, 500);
  KtDArray<float> second = pinholeDLT({2900, 300, 1000}, {0, 0, 0}, 500);
  // Only five values, fewer than the eleven a camera needs.
  KtDArray<float> shortRecord(5);
  c.frames[0].append(first);
  c.frames[0].append(second);
  c.frames[3].append(shortRecord);

  // Frame numbers start at 1 here: frame 2 is the second record, and frame 3, past the last
  // record, gives null. The caller owns the returned camera.
  std::unique_ptr<KpCamera> ofFrame(KhpCameraOfFrame(c, 0, 2));
  EXPECT_TRUE(sameCamera(ofFrame.get(), cameraOf(second, KhLensDistortion())));
  EXPECT_EQ(KhpCameraOfFrame(c, 0, 3), nullptr);
  EXPECT_EQ(KhpCameraOfFrame(c, 3, 1), nullptr);  // fewer than eleven values

  KhpFrameCameras frames;
  KtArray<KpCamera*> owners;
  // frames is indexed from 0 and holds one pointer per camera. owners holds each distinct camera
  // built: two here, one per record of camera 0. Frames past the last record reuse owners[1].
  // Camera 1 has calibration coefficients but no frame records, and camera 3 has only a short
  // record; both stay null, with no fallback to the calibration.
  KhpBuildFrameCameras(frames, owners, c, 4);
  ASSERT_EQ(frames.count(), 4);
  EXPECT_EQ(owners.count(), 2);
  EXPECT_TRUE(sameCamera(frames[0][0], cameraOf(first, KhLensDistortion())));
  EXPECT_TRUE(sameCamera(frames[1][0], cameraOf(second, KhLensDistortion())));
  for (int f = 0; f < 4; ++f) {
    ASSERT_EQ(frames[f].count(), 4) << f;
    if (f >= 1) {
      EXPECT_EQ(frames[f][0], owners[1]) << f;
    }
    EXPECT_EQ(frames[f][1], nullptr) << f;  // no per-frame records
    EXPECT_EQ(frames[f][3], nullptr) << f;
  }
  // frames only borrows pointers, so only owners is freed; both lists end empty.
  KhpClearFrameCameras(frames, owners);
  EXPECT_EQ(frames.count(), 0);
  EXPECT_EQ(owners.count(), 0);

  // Fewer frames than records.
  KhpBuildFrameCameras(frames, owners, c, 1);
  EXPECT_EQ(owners.count(), 1);
  EXPECT_EQ(frames[0][0], owners[0]);
  KhpClearFrameCameras(frames, owners);
}

TEST(KhpCameraList, BlobRaysThroughACameraList) {
  KhCalibrationData c = calibration();
  KtBlobFrameSet set;
  set.reset(2);
  set.setCameraCount(3);
  // Frames and cameras of the set count from 1; each blob sits at (300 + camera, 200 − frame).
  for (uint32_t f = 1; f <= 2; ++f)
    for (uint32_t cam = 1; cam <= 3; ++cam) {
      set.setBlobCount(f, cam, 1);
      KtBlob blob(300.0 + cam, 200.0 - f);
      blob.ray.weight = 0.5;
      set.setBlob(f, cam, 1, blob);
    }
  KtArray<KpCamera*> all;
  KhpCamerasOfCalibration(all, c);
  KtArray<KpCamera*> cameras;  // camera 3 of the set has none in the list
  cameras.append(all[0]);
  cameras.append(all[1]);
  // Set camera c takes cameras[c − 1]. Each blob's ray is computed, and its weight of 0.5 is kept.
  KhpSetBlobCameras(set, cameras);
  for (uint32_t f = 1; f <= 2; ++f) {
    const KtBlob& blob = set.blob(f, 2, 1);
    KtRay expected = cameras[1]->rayOf(blob.x, blob.y);
    EXPECT_EQ(blob.ray.point, expected.point);
    EXPECT_EQ(blob.ray.unitDirection, expected.unitDirection);
    EXPECT_EQ(blob.ray.weight, 0.5);
    // The set keeps only the computed ray, never the camera pointer, so the list can be freed
    // below without leaving blobs pointing at deleted cameras.
    EXPECT_EQ(blob.camera, nullptr);
    // Camera 3 has no entry in the two-camera list, and its blob keeps a ray with direction (0, 0,
    // 1).
    EXPECT_EQ(set.blob(f, 3, 1).ray.unitDirection, KtVector3d(0, 0, 1));
  }
  KhpDeleteCameras(all);

  // Builds its own cameras from the calibration. Blob (2, 1, 1) lies at (301, 198) and is seen
  // through calibration camera 0.
  KhpSetBlobCamerasFromCalibration(set, c);
  KpCamera* first = KhpCameraOfCalibration(c, 0);
  EXPECT_EQ(set.blob(2, 1, 1).ray.unitDirection, first->rayOf(301, 198).unitDirection);
  // Camera index 2 of the calibration has no coefficients: the ray of no camera.
  EXPECT_EQ(set.blob(1, 3, 1).ray.point, KtVector3d(0, 0, 0));
  KhpDeleteCamera(first);
}

TEST(KhpCameraList, BlobFrameFromImagesAndGlobRecords) {
  // Three cameras of images; entries read as pixel count, x, y, and the third camera gets none.
  Kh2DFrame images(3);
  images[0].append({11, 100.5f, 200});
  images[0].append({12, 110, 210});
  images[0].append({13, 120, 220});
  images[0].append({14, 130, 230});
  images[0].append({15, 140, 240});
  images[1].append({21, 300, 310});
  images[1].append({22, 320, 330});

  KhGlobRecord first, second, stray;
  first.cameraId = 1;
  for (short id : {2, 0, -3, 5, 3}) first.globIds.append(id);
  second.cameraId = 2;
  second.globIds.append(3);  // one id for two images
  stray.cameraId = 7;        // no image of that camera
  stray.globIds.append(1);
  // The null record is skipped, and camera id 7 matches no image, so its glob id has no effect.
  KtArray<KhGlobRecord*> records;
  records.append(&first);
  records.append(nullptr);
  records.append(&second);
  records.append(&stray);

  // Marker capacity 4 and marker count 3. The result is a single frame that the caller deletes.
  KtBlobFrameSet* set = KhpMakeBlobFrame(images, records, 4, 3);
  ASSERT_EQ(set->frameCount(), 1u);
  EXPECT_EQ(set->cameraCount(1), 3u);
  EXPECT_EQ(set->markerCapacity(1), 4u);
  EXPECT_EQ(set->markerCount(1), 3u);
  EXPECT_EQ(set->camera(1, 1).blobCount, 5u);
  EXPECT_EQ(set->camera(1, 2).blobCount, 2u);
  EXPECT_EQ(set->camera(1, 3).blobCount, 0u);

  // Blob b of camera c comes from image b − 1. Ids 0 and below keep the image and take no marker.
  // An id above the marker count, or a missing id, leaves the blob empty.
  struct {
    uint32_t c, b, numPixels;
    double x;
    uint32_t marker;
  } blobs[] = {
      {1, 1, 11, 100.5, 2}, {1, 2, 12, 110, 0}, {1, 3, 13, 120, 0},  // ids 0 and below: unassigned
      {1, 4, 0, 0, 0},                                                // id 5 above the marker count: left alone
      {1, 5, 15, 140, 3},   {2, 1, 21, 300, 3}, {2, 2, 0, 0, 0},     // no id
  };
  for (const auto& e : blobs) {
    const KtBlob& blob = set->blob(1, e.c, e.b);
    EXPECT_EQ(blob.numPixels, e.numPixels) << e.c << " " << e.b;
    EXPECT_EQ(blob.x, e.x) << e.c << " " << e.b;
    EXPECT_EQ(blob.marker, e.marker) << e.c << " " << e.b;
  }
  // Marker 3 gets two blobs (camera 1 image 5 and camera 2 image 1), marker 2 gets one, and marker
  // 1 gets none.
  EXPECT_EQ(set->marker(1, 3).count, 2u);
  EXPECT_EQ(set->marker(1, 2).count, 1u);
  EXPECT_EQ(set->marker(1, 1).count, 0u);
  delete set;
}

TEST(KhpReconstruct, TriangulateResidualIsTheLargestDistance) {
  KtRay rays[3] = {KtRay(1, KtVector3d(0, 0, 0), KtVector3d(1, 0, 0)),
                   KtRay(1, KtVector3d(0, 0, 0), KtVector3d(0, 1, 0)),
                   KtRay(1, KtVector3d(0, 0, 2), KtVector3d(0, 1, 0))};
  float out[3] = {9, 9, 9};
  // The two rays through the origin along x and y meet there, so the point is the origin with
  // residual 0.
  EXPECT_EQ(KhpTriangulate(rays, 2, out), 0.0f);
  EXPECT_EQ(out[0], 0.0f);
  EXPECT_EQ(out[2], 0.0f);
  // The least-squares point of all three is (0, 0, 2/3): 4/3 from the third ray.
  EXPECT_NEAR(KhpTriangulate(rays, 3, out), 4.0 / 3, 1e-6);
  EXPECT_NEAR(out[2], 2.0 / 3, 1e-6);
  // With no rays, the residual is 0.
  EXPECT_EQ(KhpTriangulate(rays, 0, out), 0.0f);
}

TEST(KhpReconstruct, FromCameras) {
  KhCalibrationData c = calibration();
  KtArray<KtPoint2D> images = imagesOf(c);
  KtArray<KpCamera*> cameras;
  KhpCamerasOfCalibration(cameras, c);
  float out[3] = {7, 7, 7};
  // Camera 2 has no camera: flagged, it still does not count.
  EXPECT_EQ(KhpReconstructFromCameras(images.data(), flags({1, 0, 1, 0}), cameras, out), 0.0f);
  // With only one usable camera, out keeps its 7s: nothing is written.
  EXPECT_EQ(out[0], 7.0f);
  float residual = KhpReconstructFromCameras(images.data(), flags({1, 1, 1, 1}), cameras, out);
  EXPECT_TRUE(foundPoint(residual, out));
  KhpDeleteCameras(cameras);
}

TEST(KhpReconstruct, FromCalibrationUsesValidCamerasAndTheStoredDistortion) {
  KhCalibrationData c = calibration();
  KtArray<KtPoint2D> images = imagesOf(c);
  // K is not applied here: the images carry no distortion, as stored.
  c.extra[0].K = 1e-6f;
  float out[3] = {7, 7, 7};
  // Camera 1 is flagged and camera 2 has no coefficients, so only one camera takes part: residual
  // 0 and out untouched.
  EXPECT_EQ(KhpReconstructFromCalibration(images.data(), flags({0, 1, 1, 0}), c, out), 0.0f);
  EXPECT_EQ(out[0], 7.0f);
  float residual = KhpReconstructFromCalibration(images.data(), flags({1, 1, 1, 1}), c, out);
  EXPECT_TRUE(foundPoint(residual, out));

  // The camera list applies K and misses the point.
  KtArray<KpCamera*> cameras;
  KhpCamerasOfCalibration(cameras, c);
  float bent[3];
  KhpReconstructFromCameras(images.data(), flags({1, 1, 1, 1}), cameras, bent);
  // The summed coordinate difference above one unit shows that K bends the rays enough to move the
  // point.
  EXPECT_GT(std::fabs(bent[0] - out[0]) + std::fabs(bent[1] - out[1]) + std::fabs(bent[2] - out[2]), 1.0f);
  KhpDeleteCameras(cameras);

  // An invalid camera does not take part even when flagged.
  c.valid[1] = 0;
  // With camera 1 invalid and camera 2 lacking coefficients, only camera 3 remains, which is too
  // few.
  EXPECT_EQ(KhpReconstructFromCalibration(images.data(), flags({0, 1, 1, 1}), c, out), 0.0f);
}

}  // namespace ZTCL_TEST_FILE_ID

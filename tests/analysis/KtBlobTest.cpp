// Blobs and blob frames: the construction forms, moving and restoring a blob,
// the dumps, the assignment of blobs to markers with its invariant through
// every resize, the coverage of frames and the marker point of a frame.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "AnalysisTestSupport.h"
#include "analysis/KpCamera.h"
#include "analysis/KtBlob.h"
#include "analysis/KtBlobFrameSet.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

const KtVector3d kZero(0, 0, 0);
const KtVector3d kAlongX(1, 0, 0);
const KtVector3d kAlongZ(0, 0, 1);

const KpCamera& testCamera() {
  static const KpCamera camera = pinholeCamera({3000, 400, 1500}, {0, 0, 0}, 600);
  return camera;
}

// Both directions of the assignment invariant, in every frame.
testing::AssertionResult invariantHolds(const KtBlobFrameSet& set) {
  // Frames, markers, cameras and blobs are all numbered from 1. marker.blobs is indexed by camera
  // − 1, and a blob number of 0 means the marker has no blob in that camera.
  for (uint32_t f = 1; f <= set.frameCount(); ++f) {
    const KtBlobFrame& frame = set.frame(f);
    for (uint32_t m = 1; m <= frame.markerCapacity; ++m) {
      const KtBlobMarker& marker = set.marker(f, m);
      uint32_t count = 0;
      for (uint32_t c = 1; c <= frame.cameraCount; ++c) {
        uint32_t b = marker.blobs[c - 1];
        if (!b) continue;
        ++count;
        // The blob named by the marker must exist in its camera and must point back at this same
        // marker.
        if (b > set.camera(f, c).blobCount || set.blob(f, c, b).marker != m)
          return testing::AssertionFailure() << "frame " << f << " marker " << m << " camera " << c << " blob " << b;
      }
      // marker.count must equal the number of cameras with a nonzero entry. For example, entries
      // {5, 0} must give count 1.
      if (count != marker.count)
        return testing::AssertionFailure() << "frame " << f << " marker " << m << " count " << marker.count;
    }
    // In the other direction, every blob with a nonzero marker must name a marker within the
    // capacity, and that marker's entry for this camera must be this blob.
    for (uint32_t c = 1; c <= frame.cameraCount; ++c)
      for (uint32_t b = 1; b <= set.camera(f, c).blobCount; ++b) {
        uint32_t m = set.blob(f, c, b).marker;
        if (m && (m > frame.markerCapacity || set.marker(f, m).blobs[c - 1] != b))
          return testing::AssertionFailure() << "frame " << f << " camera " << c << " blob " << b << " marker " << m;
      }
  }
  return testing::AssertionSuccess();
}

// frames x cameras x markers, every camera with `blobs` blobs.
void shape(KtBlobFrameSet& set, uint32_t frames, uint32_t cameras, uint32_t markers, uint32_t blobs) {
  set.reset(frames);
  // The camera count is set before the loop below fills in the blob count of each camera in each
  // frame. The marker count is set equal to the full capacity.
  set.setCameraCount(cameras);
  set.setMarkerCapacity(markers);
  set.setMarkerCount(markers);
  for (uint32_t f = 1; f <= frames; ++f)
    for (uint32_t c = 1; c <= cameras; ++c) set.setBlobCount(f, c, blobs);
}

// A blob whose ray runs from `from` through `to`.
KtBlob blobOnLine(const KtVector3d& from, const KtVector3d& to, double weight = 1) {
  KtBlob blob;
  // The direction is normalized because the ray is compared and used as a unit direction. The blob
  // has no camera, so anything computed from it rests on the ray alone.
  KtVector3d d = to - from;
  d.normalize();
  blob.ray = KtRay(weight, from, d);
  return blob;
}

}  // namespace

TEST(KtBlob, ConstructionForms) {
  const KpCamera* camera = &testCamera();
  // This is the camera's ray for pixel (300, 200). Every form that takes a camera is expected to
  // carry exactly this point and direction.
  KtRay cameraRay = camera->rayOf(300, 200);
  struct Case {
    const char* form;
    KtBlob blob;
    uint32_t numPixels;
    double x, y;
    // 1 for blobs built by the constructors and 0 for KtBlob::generated, which otherwise matches
    // the measured-with-weight case.
    int measured;
    double weight;
    KtVector3d point, direction;
    const KpCamera* camera;
  } cases[] = {
      {"none", KtBlob(), 0, 0, 0, 1, 1, kZero, kAlongX, nullptr},
      {"x, y", KtBlob(300.0, 200.0), 0, 300, 200, 1, 1, kZero, kAlongX, nullptr},
      {"pixels, x, y", KtBlob(7u, 300, 200), 7, 300, 200, 1, 1, kZero, kAlongZ, nullptr},
      {"measured with weight", KtBlob(camera, 7u, 300, 200, 0.25), 7, 300, 200, 1, 0.25, cameraRay.point,
       cameraRay.unitDirection, camera},
      {"generated", KtBlob::generated(camera, 7u, 300, 200, 0.25), 7, 300, 200, 0, 0.25, cameraRay.point,
       cameraRay.unitDirection, camera},
      {"no camera, weight", KtBlob(nullptr, 7u, 300, 200, 0.25), 7, 300, 200, 1, 0.25, kZero, kAlongZ, nullptr},
      {"camera, pixels, x, y", KtBlob(camera, 7u, 300, 200), 7, 300, 200, 1, 1, cameraRay.point,
       cameraRay.unitDirection, camera},
      {"camera, x, y", KtBlob(camera, 300.0, 200.0), 0, 300, 200, 1, 1, cameraRay.point, cameraRay.unitDirection,
       camera},
  };
  // Every form must start with x0, y0 equal to x, y and with no marker assigned. Without a camera,
  // the ray keeps kZero as its point, whatever the pixel count.
  for (const Case& c : cases) {
    const KtBlob& b = c.blob;
    EXPECT_EQ(b.numPixels, c.numPixels) << c.form;
    EXPECT_EQ(b.x, c.x) << c.form;
    EXPECT_EQ(b.y, c.y) << c.form;
    EXPECT_EQ(b.x0, c.x) << c.form;
    EXPECT_EQ(b.y0, c.y) << c.form;
    EXPECT_EQ(b.measured, c.measured) << c.form;
    EXPECT_EQ(b.ray.weight, c.weight) << c.form;
    EXPECT_EQ(b.ray.point, c.point) << c.form;
    EXPECT_EQ(b.ray.unitDirection, c.direction) << c.form;
    EXPECT_EQ(b.camera, c.camera) << c.form;
    EXPECT_EQ(b.marker, 0u) << c.form;
  }
}

TEST(KtBlob, FromAPointIsItsImageWithTheRayThroughIt) {
  const KtVector3d p(250, -400, 600);
  KtBlob blob(p, &testCamera());
  KpImagePoint image = testCamera().project(p);
  EXPECT_EQ(blob.x, image.x);
  EXPECT_EQ(blob.y, image.y);
  EXPECT_EQ(blob.x0, image.x);
  EXPECT_EQ(blob.camera, &testCamera());
  EXPECT_EQ(blob.ray.weight, 1.0);
  // A squared distance below 1e-12 from p to the ray means the ray passes through p.
  EXPECT_LT(KtRay::distance2(blob.ray, p), 1e-12);
}

TEST(KtBlob, MovingAndRestoringKeepTheRayInStep) {
  KtBlob blob(&testCamera(), 12u, 300, 200, 0.5);
  // This copy records the starting state, to compare against after restorePosition.
  KtBlob start = blob;
  // setPosition moves x, y and recomputes the ray from the camera at the new pixel. The ray's
  // weight of 0.5 carries over.
  blob.setPosition(280, 260);
  EXPECT_EQ(blob.x, 280);
  EXPECT_EQ(blob.ray.unitDirection, testCamera().rayOf(280, 260).unitDirection);
  EXPECT_EQ(blob.ray.weight, 0.5);
  // restorePosition goes back to the construction position, and the ray follows it back to the
  // starting ray.
  blob.restorePosition();
  EXPECT_EQ(blob.x, start.x);
  EXPECT_EQ(blob.y, start.y);
  EXPECT_EQ(blob.ray.point, start.ray.point);
  EXPECT_EQ(blob.ray.unitDirection, start.ray.unitDirection);
  EXPECT_EQ(blob.ray.weight, 0.5);

  // Dropping the camera leaves the ray of no camera, with its weight.
  blob.setCamera(nullptr);
  EXPECT_EQ(blob.ray.point, kZero);
  EXPECT_EQ(blob.ray.unitDirection, kAlongZ);
  EXPECT_EQ(blob.ray.weight, 0.5);
  // distance2 compares image positions. Here (300 − 303)² + (200 − 196)² = 9 + 16 = 25, since the
  // blob is back at (300, 200).
  EXPECT_EQ(blob.distance2(KtBlob(303.0, 196.0)), 25);
}

TEST(KtBlob, Dumps) {
  KtBlobFrameSet set;
  // The set has 2 frames, 2 cameras and 3 markers, with one blob per camera.
  shape(set, 2, 2, 3, 1);
  set.setBlob(1, 2, 1, KtBlob(9u, 12.5, 7));
  // The blob is assigned to marker 3, so its dump shows id 3.
  set.assignBlob(1, 2, 1, 3);
  std::ostringstream one;
  KtBlobDump(set.blob(1, 2, 1), one);
  EXPECT_EQ(one.str(), "id: 3  x: 12.5  y: 7  num pixels: 9  camera ptr: 0\n");

  std::ostringstream all;
  // The set dump writes frame by frame, then camera by camera. The order is frame 1 camera 1
  // (empty), frame 1 camera 2 (the set blob), then the two empty blobs of frame 2.
  KtBlobDump(set, all);
  const std::string empty = "id: 0  x: 0  y: 0  num pixels: 0  camera ptr: 0\n";
  EXPECT_EQ(all.str(), empty + one.str() + empty + empty);

  std::ostringstream withCamera;
  KtBlobDump(KtBlob(&testCamera(), 0.0, 0.0), withCamera);
  std::ostringstream address;
  // The pointer is printed the way the stream prints a void pointer, so the expected text is built
  // the same way instead of being hard-coded.
  address << static_cast<const void*>(&testCamera());
  EXPECT_NE(withCamera.str().find("  camera ptr: " + address.str() + "\n"), std::string::npos);
}

TEST(KtBlobFrameSet, ResetAndResizeOfFrames) {
  KtBlobFrameSet set;
  set.reset(0);
  EXPECT_EQ(set.frameCount(), 0u);
  shape(set, 3, 2, 4, 2);
  // Marker 4 of frame 2 gets a blob, to show below that growing the set keeps frame 2.
  set.assignBlob(2, 1, 2, 4);
  // Growing to 5 frames keeps the existing frames. Frame 5 starts with no cameras and no markers.
  set.resize(5);
  EXPECT_EQ(set.frameCount(), 5u);
  EXPECT_EQ(set.marker(2, 4).count, 1u);
  EXPECT_EQ(set.cameraCount(5), 0u);
  EXPECT_EQ(set.markerCapacity(5), 0u);
  EXPECT_EQ(set.markerCount(5), 0u);
  set.resize(1);
  EXPECT_EQ(set.frameCount(), 1u);
  // reset also clears the frames it keeps. Frame 1 had 2 cameras before this call and has none
  // afterwards.
  set.reset(2);
  EXPECT_EQ(set.cameraCount(1), 0u);

  // An empty camera asked for no blobs stays without an array.
  set.setCameraCount(1);
  set.setBlobCount(1, 1, 0);
  EXPECT_EQ(set.camera(1, 1).blobCount, 0u);
  EXPECT_EQ(set.camera(1, 1).blobs, nullptr);
}

TEST(KtBlobFrameSet, AssigningMovesBlobsBetweenMarkers) {
  KtBlobFrameSet set;
  shape(set, 1, 2, 5, 6);

  set.assignBlob(1, 1, 2, 3);
  // Giving marker 3 a second blob from the same camera replaces the first. Blob 2 is released,
  // because a marker holds one blob per camera.
  set.assignBlob(1, 1, 5, 3);
  EXPECT_EQ(set.blob(1, 1, 2).marker, 0u);
  EXPECT_EQ(set.blob(1, 1, 5).marker, 3u);
  EXPECT_EQ(set.marker(1, 3).count, 1u);
  EXPECT_EQ(set.marker(1, 3).blobs[0], 5u);
  EXPECT_TRUE(invariantHolds(set));

  // Camera 2's blob 1 joins marker 3, so the marker has one blob from each camera and a count of
  // 2.
  set.assignBlob(1, 2, 1, 3);
  EXPECT_EQ(set.marker(1, 3).count, 2u);
  // Moving blob 5 to marker 4 clears camera 1's entry in marker 3. Camera 2's blob stays there.
  set.assignBlob(1, 1, 5, 4);
  EXPECT_EQ(set.marker(1, 3).count, 1u);
  EXPECT_EQ(set.marker(1, 3).blobs[0], 0u);
  EXPECT_EQ(set.marker(1, 4).count, 1u);
  EXPECT_EQ(set.blob(1, 1, 5).marker, 4u);
  EXPECT_TRUE(invariantHolds(set));

  // Marker 0 only detaches; assigning a blob to its own marker changes nothing.
  set.assignBlob(1, 2, 1, 3);
  EXPECT_EQ(set.marker(1, 3).count, 1u);
  set.assignBlob(1, 2, 1, 0);
  EXPECT_EQ(set.marker(1, 3).count, 0u);
  EXPECT_EQ(set.blob(1, 2, 1).marker, 0u);
  EXPECT_TRUE(invariantHolds(set));

  // A new blob copied into an assigned place keeps the assignment.
  set.setBlob(1, 1, 5, KtBlob(3u, 10, 20));
  EXPECT_EQ(set.blob(1, 1, 5).marker, 4u);
  EXPECT_EQ(set.blob(1, 1, 5).numPixels, 3u);
  EXPECT_TRUE(invariantHolds(set));
}

TEST(KtBlobFrameSet, SetMarkerBlob) {
  KtBlobFrameSet set;
  shape(set, 1, 2, 3, 4);
  struct Step {
    uint32_t c, m, b;
    uint32_t count1, count2;  // markers 1 and 2 afterwards
  } steps[] = {
      {1, 1, 2, 1, 0},  // a blob for a marker without one
      {1, 1, 3, 1, 0},  // replaced: blob 2 loses its marker
      {2, 1, 1, 2, 0},
      {1, 2, 3, 1, 1},  // blob 3 moves from marker 1 to marker 2
      {1, 2, 3, 1, 1},  // again: nothing changes
      {2, 1, 0, 0, 1},  // cleared
      {2, 1, 0, 0, 1},  // cleared again: nothing
  };
  for (const Step& s : steps) {
    set.setMarkerBlob(1, s.c, s.m, s.b);
    // The failure message is the three step numbers run together. For example, 123 means camera 1,
    // marker 2, blob 3.
    EXPECT_EQ(set.marker(1, 1).count, s.count1) << s.c << s.m << s.b;
    EXPECT_EQ(set.marker(1, 2).count, s.count2) << s.c << s.m << s.b;
    EXPECT_TRUE(invariantHolds(set)) << s.c << s.m << s.b;
  }
  // Final state: blob 2 lost marker 1 at step 2, blob 3 ended on marker 2, and camera 2's blob 1
  // was cleared at step 6.
  EXPECT_EQ(set.blob(1, 1, 2).marker, 0u);
  EXPECT_EQ(set.blob(1, 1, 3).marker, 2u);
  EXPECT_EQ(set.blob(1, 2, 1).marker, 0u);
}

TEST(KtBlobFrameSet, ResizingKeepsTheInvariant) {
  KtBlobFrameSet set;
  shape(set, 2, 3, 4, 3);
  // Every camera's blob 3 goes to marker 1 and its blob 1 to marker 4, so each of these markers
  // starts with a count of 3.
  for (uint32_t c = 1; c <= 3; ++c) {
    set.assignBlob(1, c, 3, 1);
    set.assignBlob(1, c, 1, 4);
  }
  set.setBlobCount(1, 2, 2);  // camera 2 loses blob 3 of marker 1
  EXPECT_EQ(set.marker(1, 1).count, 2u);
  // blobs[1] is camera 2's entry, cleared together with the blob it named.
  EXPECT_EQ(set.marker(1, 1).blobs[1], 0u);
  EXPECT_TRUE(invariantHolds(set));

  set.setCameraCount(2);  // camera 3 goes with its blobs of markers 1 and 4
  // Marker 1 falls from 2 to 1, keeping only camera 1. Marker 4 falls from 3 to 2.
  EXPECT_EQ(set.marker(1, 1).count, 1u);
  EXPECT_EQ(set.marker(1, 4).count, 2u);
  EXPECT_TRUE(invariantHolds(set));

  set.setMarkerCapacity(3);  // marker 4 goes; its blobs are free again
  EXPECT_EQ(set.blob(1, 1, 1).marker, 0u);
  EXPECT_EQ(set.blob(1, 2, 1).marker, 0u);
  EXPECT_TRUE(invariantHolds(set));

  // The cameras and markers grow again. The new marker 6 gets an entry for the new camera 4 in
  // every frame.
  set.setCameraCount(4);
  set.setMarkerCapacity(6);
  set.setBlobCount(2, 4, 2);
  set.assignBlob(2, 4, 2, 6);
  EXPECT_EQ(set.marker(2, 6).count, 1u);
  // blobs[3] is camera 4's entry of marker 6 in frame 1, where nothing was assigned, so it must
  // read 0.
  EXPECT_EQ(set.marker(1, 6).blobs[3], 0u);
  EXPECT_TRUE(invariantHolds(set));

  // Markers made before any camera still get a blob number per camera.
  KtBlobFrameSet late;
  late.reset(1);
  // The capacity is set while the frame has no cameras. The later setCameraCount must still give
  // each marker three entries, and the third one is checked below.
  late.setMarkerCapacity(2);
  late.setCameraCount(3);
  late.setBlobCount(1, 3, 1);
  late.assignBlob(1, 3, 1, 2);
  EXPECT_EQ(late.marker(1, 2).blobs[2], 1u);
  EXPECT_TRUE(invariantHolds(late));
}

TEST(KtBlobFrameSet, CoverageCountsMeasuredAssignedBlobs) {
  KtBlobFrameSet set;
  shape(set, 3, 2, 2, 2);
  set.assignBlob(1, 1, 1, 1);
  set.assignBlob(1, 2, 1, 1);
  set.assignBlob(1, 1, 2, 2);
  set.assignBlob(2, 1, 1, 2);
  set.assignBlob(2, 2, 2, 2);
  // Frame 2 now has two assigned blobs, but only one of them counts.
  set.blob(2, 2, 2).measured = 0;  // generated: not counted
  double ratios[3] = {-1, -1, -1};
  // ratios gets one entry per frame from 1 to 3. Frame 1 has 3 measured assigned blobs out of 4,
  // giving 0.75. Frame 2 has 1 out of 4, giving 0.25. Frame 3 has none, giving 0.
  EXPECT_EQ(set.coverage(1, 3, ratios), 0.75);
  EXPECT_EQ(ratios[0], 0.75);
  EXPECT_EQ(ratios[1], 0.25);
  EXPECT_EQ(ratios[2], 0);
  double one = -1;
  EXPECT_EQ(set.coverage(2, 2, &one), 0.25);
  EXPECT_EQ(one, 0.25);

  KtBlobFrameSet none;
  none.reset(1);
  // A frame with no cameras or markers gives 0, both as the result and as its ratio.
  EXPECT_EQ(none.coverage(1, 1, &one), 0);
  EXPECT_EQ(one, 0);
}

TEST(KtBlobFrameSet, MarkerPoint) {
  const KtVector3d target(1, 2, 3);
  KtBlobFrameSet set;
  shape(set, 1, 3, 2, 1);
  // The three rays come from points shifted along x, y and z, and all of them pass through target.
  set.setBlob(1, 1, 1, blobOnLine(KtVector3d(10, 2, 3), target));
  set.setBlob(1, 2, 1, blobOnLine(KtVector3d(1, -8, 3), target));
  set.setBlob(1, 3, 1, blobOnLine(KtVector3d(1, 2, 30), target));
  KtVector3d out(9, 9, 9);
  // With no blob assigned here, and with only one at the next call, markerPoint writes the zero
  // vector. Starting out at (9, 9, 9) shows that it is overwritten.
  KtBlobFrameSet::markerPoint(out, set, 1, 1);
  EXPECT_EQ(out, kZero);
  set.assignBlob(1, 2, 1, 1);
  KtBlobFrameSet::markerPoint(out, set, 1, 1);
  EXPECT_EQ(out, kZero);
  set.assignBlob(1, 1, 1, 1);
  // Two assigned rays meet at target, so the point lands on it to within 1e-12.
  KtBlobFrameSet::markerPoint(out, set, 1, 1);
  EXPECT_TRUE(vectorNear(out, target, 1e-12));
  set.assignBlob(1, 3, 1, 1);
  KtBlobFrameSet::markerPoint(out, set, 1, 1);
  EXPECT_TRUE(vectorNear(out, target, 1e-12));
}

TEST(KtBlobFrameSet, MarkerPointTakesTheFirst150Cameras) {
  const uint32_t cameras = 160;
  KtBlobFrameSet set;
  shape(set, 1, cameras, 1, 1);
  for (uint32_t c = 1; c <= cameras; ++c) {
    // The cameras after the 150th aim at another point.
    KtVector3d target = c <= 150 ? KtVector3d(1, 2, 3) : KtVector3d(50, 50, 50);
    // The start points circle the origin at radius 100, and the heights step by 10 through c % 7,
    // so no two rays coincide.
    KtVector3d from(100 * std::cos(0.1 * c), 100 * std::sin(0.1 * c), 10.0 * (c % 7));
    set.setBlob(1, c, 1, blobOnLine(from, target));
    set.assignBlob(1, c, 1, 1);
  }
  // All 160 blobs are assigned in the set. Only markerPoint stops at the first 150, which is why
  // the result ignores the other target.
  EXPECT_EQ(set.marker(1, 1).count, cameras);
  KtVector3d out;
  KtBlobFrameSet::markerPoint(out, set, 1, 1);
  EXPECT_TRUE(vectorNear(out, KtVector3d(1, 2, 3), 1e-9));
}

}  // namespace ZTCL_TEST_FILE_ID

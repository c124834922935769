// Blob track smoothing on hand-made blob frame sets: tracks seen in every
// frame (moved onto the spline, nothing generated), a single sighting
// extended as a constant, a one-frame gap filled at the middle of its Hermite
// segment, the modes' choice of filling and moving, and the progress output.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "analysis/KtBandSpline.h"
#include "analysis/KtSmoothBlobTracks.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

// A set of `frames` frames, `cameras` cameras and one marker, seen by camera
// c at frame f where xs[c][f − 1] is not NaN (y = 2x + 1 there).
struct Scene {
  Scene(uint32_t frames, uint32_t cameras) {
    set.reset(frames);
    set.setCameraCount(cameras);
    set.setMarkerCapacity(1);
    set.setMarkerCount(1);
  }
  void see(uint32_t f, uint32_t c, double x) {
    uint32_t b = set.camera(f, c).blobCount + 1;
    set.setBlobCount(f, c, b);
    set.setBlob(f, c, b, KtBlob(nullptr, 10, x, 2 * x + 1, 1.0));
    set.assignBlob(f, c, b, 1);
  }
  const KtBlob* markerBlob(uint32_t f, uint32_t c) {
    uint32_t b = set.marker(f, 1).blobs[c - 1];
    return b ? &set.blob(f, c, b) : nullptr;
  }
  KtBlobFrameSet set;
};

std::string smooth(Scene& s, int mode, int first, int last, bool verbose, double decay) {
  testing::internal::CaptureStdout();
  KtSmoothBlobTracks(s.set, mode, first, last, 100, 10, verbose, 0.5, 1e-3, decay);
  return testing::internal::GetCapturedStdout();
}

std::vector<double> noisySine(int n) {
  std::vector<double> x(n);
  for (int i = 0; i < n; ++i) x[i] = 100 + 20 * std::sin(i / 4.0) + ((i * 7919) % 13 - 6) * 0.3;
  return x;
}

}  // namespace

TEST(KtSmoothBlobTracks, TrackSeenInEveryFrameIsMovedOntoTheSpline) {
  const int n = 30;
  std::vector<double> x = noisySine(n);
  // The spline the operation must reproduce.
  std::vector<double> t(n), y(n), fx(n), fy(n), sx(n), sy(n);
  std::vector<int32_t> states(n);
  for (int i = 0; i < n; ++i) t[i] = i + 1, y[i] = 2 * x[i] + 1;
  KtBandSplineSmooth(n, t.data(), x.data(), states.data(), fx.data(), sx.data(), 100, 10, false, 0.5, 1e-3);
  KtBandSplineSmooth(n, t.data(), y.data(), states.data(), fy.data(), sy.data(), 100, 10, false, 0.5, 1e-3);
  KtBandSplineFree(n);

  for (int mode : {0, 1, 2, 3}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    Scene s(n, 1);
    for (int f = 1; f <= n; ++f) s.see(f, 1, x[f - 1]);
    EXPECT_EQ(smooth(s, mode, 1, n, false, 4), ".");
    bool moved = mode == 2 || mode == 3;
    for (int f = 1; f <= n; ++f) {
      ASSERT_EQ(s.set.camera(f, 1).blobCount, 1u) << "frame " << f;
      const KtBlob& b = s.set.blob(f, 1, 1);
      EXPECT_EQ(b.measured, 1);
      EXPECT_EQ(b.marker, 1u);
      EXPECT_DOUBLE_EQ(b.x, moved ? fx[f - 1] : x[f - 1]) << "frame " << f;
      EXPECT_DOUBLE_EQ(b.y, moved ? fy[f - 1] : y[f - 1]) << "frame " << f;
      EXPECT_LE(std::fabs(b.x - x[f - 1]), 0.5 + 1e-9);
      EXPECT_EQ(b.x0, x[f - 1]);
    }
  }
}

TEST(KtSmoothBlobTracks, SingleSightingIsExtendedAsAConstant) {
  const double decay = 4;
  for (int mode : {1, 2, 3}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    Scene s(6, 1);
    s.see(3, 1, 50);
    smooth(s, mode, 1, 6, false, decay);
    for (uint32_t f = 1; f <= 6; ++f) {
      const KtBlob* b = s.markerBlob(f, 1);
      if (mode == 3 && f != 3) {
        EXPECT_EQ(b, nullptr) << "frame " << f;
        EXPECT_EQ(s.set.camera(f, 1).blobCount, 0u);
        continue;
      }
      ASSERT_NE(b, nullptr) << "frame " << f;
      EXPECT_EQ(b->x, 50);
      EXPECT_EQ(b->y, 101);
      if (f == 3) {
        EXPECT_EQ(b->measured, 1);
        continue;
      }
      double d = std::fabs(double(f) - 3);
      EXPECT_EQ(b->measured, 0);
      EXPECT_EQ(b->numPixels, 1u);
      EXPECT_EQ(b->marker, 1u);
      EXPECT_DOUBLE_EQ(b->ray.weight, 1 / ((2 * d / decay) * (2 * d / decay) + 1)) << "frame " << f;
      EXPECT_EQ(s.set.marker(f, 1).count, 1u);
    }
  }
}

TEST(KtSmoothBlobTracks, OneFrameGapGetsTheMiddleOfItsSegment) {
  // Samples at frames 1..4 and 6..9 around a gap at 5; the range is the samples'.
  const int n = 9;
  std::vector<double> x = noisySine(n);
  std::vector<double> t, xs, fx(8), sx(8);
  std::vector<int32_t> states(8);
  for (int f = 1; f <= n; ++f)
    if (f != 5) t.push_back(f), xs.push_back(x[f - 1]);
  KtBandSplineSmooth(8, t.data(), xs.data(), states.data(), fx.data(), sx.data(), 100, 10, false, 0.5, 1e-3);
  KtBandSplineFree(8);

  const double decay = 3;
  Scene s(n, 2);
  for (int f = 1; f <= n; ++f) {
    // A blob of no marker in each camera, the marker's behind it in camera 1.
    s.see(f, 2, x[f - 1]);
    s.set.assignBlob(f, 2, 1, 0);
    s.see(f, 1, 0);
    s.set.assignBlob(f, 1, 1, 0);
    if (f != 5) s.see(f, 1, x[f - 1]);
  }
  smooth(s, 1, 1, n, false, decay);
  ASSERT_EQ(s.set.camera(5, 1).blobCount, 2u);
  const KtBlob* b = s.markerBlob(5, 1);
  ASSERT_EQ(b, &s.set.blob(5, 1, 2));
  double w[4];
  KtHermiteBasis(w, 2, 0.5);
  EXPECT_NEAR(b->x, KtHermiteEvaluate(w, sx[3], fx[3], fx[4], sx[4]), 1e-12);
  EXPECT_EQ(b->measured, 0);
  EXPECT_DOUBLE_EQ(b->ray.weight, 1 / ((1 / decay) * (1 / decay) + 1));
  EXPECT_EQ(s.set.blob(5, 1, 1).marker, 0u);
  // No other frame got a blob, and camera 2 had no marker blobs at all.
  for (int f = 1; f <= n; ++f) {
    if (f != 5) {
      EXPECT_EQ(s.set.camera(f, 1).blobCount, 2u) << "frame " << f;
    }
    EXPECT_EQ(s.set.camera(f, 2).blobCount, 1u) << "frame " << f;
  }
}

TEST(KtSmoothBlobTracks, GapsBeforeAndAfterFollowTheEndSlopes) {
  // Two samples (frames 3 and 5): slope (x5 − x3) / 2 carried out to 1 and 7.
  Scene s(7, 1);
  s.see(3, 1, 10);
  s.see(5, 1, 14);
  smooth(s, 1, 1, 7, false, 2);
  struct Row {
    uint32_t frame;
    double x, d;
  } rows[] = {{1, 6, 2}, {2, 8, 1}, {4, 12, 1}, {6, 16, 1}, {7, 18, 2}};
  for (const Row& r : rows) {
    const KtBlob* b = s.markerBlob(r.frame, 1);
    ASSERT_NE(b, nullptr) << "frame " << r.frame;
    EXPECT_DOUBLE_EQ(b->x, r.x) << "frame " << r.frame;
    EXPECT_DOUBLE_EQ(b->y, 2 * r.x + 1) << "frame " << r.frame;
    double e = r.frame == 4 ? r.d / 2 : r.d;  // the ends fall off twice as fast
    EXPECT_DOUBLE_EQ(b->ray.weight, 1 / (e * e + 1)) << "frame " << r.frame;
  }
}

TEST(KtSmoothBlobTracks, ProgressOutputAndRange) {
  Scene s(5, 2);
  for (int f = 1; f <= 5; ++f) s.see(f, 1, f);
  s.see(2, 2, 7);
  EXPECT_EQ(smooth(s, 0, 1, 5, false, 2), "..");
  EXPECT_EQ(smooth(s, 0, 1, 5, true, 2), "  Marker 1\nCam 1 5 5 L 5 L \nCam 2 1 \n");
  // Outside the frames: nothing at all.
  EXPECT_EQ(smooth(s, 1, 0, 5, true, 2), "");
  EXPECT_EQ(smooth(s, 1, 2, 6, true, 2), "");
  EXPECT_EQ(smooth(s, 1, 4, 3, true, 2), "");
  EXPECT_EQ(s.set.camera(1, 2).blobCount, 0u);
}

}  // namespace ZTCL_TEST_FILE_ID

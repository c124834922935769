/*
 * For each marker and camera, collects the frames where the marker has a blob into a Track, with
 * the frame number as time. It fits x and y with the band spline, or with fewer than three samples
 * copies them and uses a secant slope. Filling then puts a Hermite blob in each frame between two
 * samples, and a blob on the end slope line before the first and after the last. Moving writes the
 * fitted values back onto the measured blobs. Camera models are gathered before any blob is
 * appended.
 */
#include "analysis/KtSmoothBlobTracks.h"

#include <algorithm>
#include <iostream>
#include <vector>

#include "analysis/KtBandSpline.h"

namespace {

// The blob number of marker m in camera c of frame f; 0 for none or out of range.
uint32_t markerBlob(const KtBlobFrameSet& set, uint32_t f, uint32_t c, uint32_t m) {
  const KtBlobFrame& frame = set.frame(f);
  // Marker, camera and blob numbers are 1-based; a blob number above the camera's count counts as
  // none.
  if (c > frame.cameraCount || m > frame.markerCapacity) return 0;
  uint32_t b = frame.markers[m - 1].blobs[c - 1];
  return b <= frame.cameras[c - 1].blobCount ? b : 0;
}

// Appends a generated blob to camera c of frame f and gives it to marker m.
void appendBlob(KtBlobFrameSet& set, uint32_t f, uint32_t c, uint32_t m, const KpCamera* camera, double x, double y,
                double weight) {
  if (c > set.cameraCount(f) || m > set.markerCapacity(f)) return;
  // The count grows first so that blob number b exists when it is set and assigned.
  uint32_t b = set.camera(f, c).blobCount + 1;
  set.setBlobCount(f, c, b);
  set.setBlob(f, c, b, KtBlob::generated(camera, 1, x, y, weight));
  set.assignBlob(f, c, b, m);
}

// The samples of one track and their fit.
struct Track {
  explicit Track(size_t n) : t(n), x(n), y(n), fx(n), fy(n), sx(n), sy(n), states(n) {}
  std::vector<double> t, x, y, fx, fy, sx, sy;
  std::vector<int32_t> states;
};

// Adds 0.1 before truncating, so a time such as 4.9999 still gives frame 5.
uint32_t frameOf(double t) { return uint32_t(t + 0.1); }

}  // namespace

void KtSmoothBlobTracks(KtBlobFrameSet& set, int mode, int first, int last, int window, int overlap, bool verbose,
                        double delta, double lambda, double decay) {
  if (first < 1 || last < first || uint32_t(last) > set.frameCount()) return;
  const bool fill = mode == 1 || mode == 2, move = mode == 2 || mode == 3;
  const uint32_t f0 = uint32_t(first), f1 = uint32_t(last);
  const int n = last - first + 1;
  // These counts come from the first frame of the range and are used for every frame.
  const uint32_t cameras = set.cameraCount(f0), markers = set.markerCount(f0);
  std::ostream& out = std::cout;

  // Each camera's model: that of its first blob in the range.
  std::vector<const KpCamera*> models(cameras, nullptr);
  for (uint32_t c = 1; c <= cameras; ++c) {
    for (uint32_t f = f0; f <= f1; ++f) {
      if (c <= set.cameraCount(f) && set.camera(f, c).blobCount > 0) {
        models[c - 1] = set.blob(f, c, 1).camera;
        break;
      }
    }
  }

  // n is the range length, which bounds every track's sample count k.
  KtBandSplineAlloc(n);
  Track track((size_t(n)));
  for (uint32_t m = 1; m <= markers; ++m) {
    if (verbose) out << "  Marker " << m << std::endl;
    for (uint32_t c = 1; c <= cameras; ++c) {
      if (verbose) out << "Cam " << c << ' ' << std::flush;
      int k = 0;
      for (uint32_t f = f0; f <= f1; ++f) {
        uint32_t b = markerBlob(set, f, c, m);
        if (b == 0) continue;
        const KtBlob& blob = set.blob(f, c, b);
        track.t[k] = f;
        track.x[k] = blob.x;
        track.y[k] = blob.y;
        ++k;
      }
      if (k > 0 && verbose) out << k << ' ' << std::flush;
      if (k > 2) {
        KtBandSplineSmooth(k, track.t.data(), track.x.data(), track.states.data(), track.fx.data(), track.sx.data(),
                           window, overlap, verbose, delta, lambda);
        KtBandSplineSmooth(k, track.t.data(), track.y.data(), track.states.data(), track.fy.data(), track.sy.data(),
                           window, overlap, verbose, delta, lambda);
      } else {
        for (int i = 0; i < k; ++i) track.fx[i] = track.x[i], track.fy[i] = track.y[i];
        double slopeX = 0, slopeY = 0;
        // With one sample the slopes stay 0, so the extensions hold that position.
        if (k == 2) {
          double h = track.t[1] - track.t[0];
          slopeX = (track.x[1] - track.x[0]) / h;
          slopeY = (track.y[1] - track.y[0]) / h;
        }
        for (int i = 0; i < k; ++i) track.sx[i] = slopeX, track.sy[i] = slopeY;
      }

      if (k > 0 && fill) {
        // k > 0 means the camera had a blob in the range, so models holds the camera of one of
        // them.
        const KpCamera* model = models[c - 1];
        for (int i = 0; i + 1 < k; ++i) {
          double h = track.t[i + 1] - track.t[i];
          // Only frames strictly between samples are filled: samples at frames 3 and 7 fill 4, 5
          // and 6, and neighbouring frames fill none.
          for (uint32_t g = frameOf(track.t[i]) + 1; g < frameOf(track.t[i + 1]); ++g) {
            double w[4];
            KtHermiteBasis(w, h, (g - track.t[i]) / h);
            double x = KtHermiteEvaluate(w, track.sx[i], track.fx[i], track.fx[i + 1], track.sx[i + 1]);
            double y = KtHermiteEvaluate(w, track.sy[i], track.fy[i], track.fy[i + 1], track.sy[i + 1]);
            // The weight depends on the nearer sample: with decay 2, frame 5 between 3 and 7 has d
            // = 1 and weight 0.5.
            double d = std::min(g - track.t[i], track.t[i + 1] - g) / decay;
            appendBlob(set, g, c, m, model, x, y, 1 / (d * d + 1));
          }
        }
        const uint32_t head = frameOf(track.t[0]), tail = frameOf(track.t[k - 1]);
        for (uint32_t g = f0; g < head; ++g) {
          // Half the decay makes end weights fall twice as fast: with decay 4, two frames before
          // the first sample give e = 1 and weight 0.5.
          double d = track.t[0] - g, e = d / (decay / 2);
          appendBlob(set, g, c, m, model, track.fx[0] - d * track.sx[0], track.fy[0] - d * track.sy[0],
                     1 / (e * e + 1));
        }
        for (uint32_t g = tail + 1; g <= f1; ++g) {
          double d = g - track.t[k - 1], e = d / (decay / 2);
          appendBlob(set, g, c, m, model, track.fx[k - 1] + d * track.sx[k - 1], track.fy[k - 1] + d * track.sy[k - 1],
                     1 / (e * e + 1));
        }
      }
      // Filling only touched frames without a sample of this track, so markerBlob still finds each
      // measured blob.
      if (move) {
        for (int i = 0; i < k; ++i) {
          uint32_t f = frameOf(track.t[i]);
          set.blob(f, c, markerBlob(set, f, c, m)).setPosition(track.fx[i], track.fy[i]);
        }
      }
      if (verbose)
        out << std::endl;
      else
        out << '.' << std::flush;
    }
  }
  KtBandSplineFree(n);
}

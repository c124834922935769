// Fits the system variables of a 40-body skeleton with 80 markers to 1,000
// synthetic frames through the analysis manager's fitAllA and prints frames
// per second. Each frame's markers sit where the frame's known values put
// them and are seen along the rays of three fixed eyes; a frame is fitted
// from the previous frame's solution (the tracking form, refined), the first
// one from zero with restarts, outside the timing. The restart form is timed
// on its own over the first frames, each from zero. Printed beside: the mean
// final error and, for the tracking form, the largest distance of a fitted
// value from the known one.
// Usage: group_fit_bench [frames]
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "analysis/KhpAnalyzeManager.h"
#include "analysis_kit/KtRay.h"
#include "base/KtMessageStack.h"
#include "bench/BenchSkeleton.h"
#include "defs/KhSysVarLimits.h"
#include "fitting/KtMarkerRecord.h"

namespace {

const KtVector3d kEyes[3] = {KtVector3d(30, 2, 8), KtVector3d(-20, 3, 25), KtVector3d(5, 4, -30)};
// Gradient tolerance, smallest step, first step and line tolerance.
const float kSettings[4] = {1e-9f, 1e-12f, 0.03f, 5e-5f};

KtVectorN frameValues(int id, int count) {
  KtVectorN x(static_cast<uint32_t>(count));
  for (int k = 0; k < count; ++k) x[uint32_t(k)] = benchSkeletonValue(id, k);
  return x;
}

// The markers of a frame as the rays of the eyes through their positions.
void measure(KhpAnalyzeManager& m, const std::vector<KtVector3d>& positions) {
  for (int n = 1; n <= m.numMarkers(); ++n) {
    KtMarkerRecord* r = m.markerRecord(n);
    const KtVector3d& at = positions[size_t(n - 1)];
    for (int k = 0; k < 3; ++k) {
      KtVector3d d = at - kEyes[k];
      r->rays[k] = KtRay(1.0, kEyes[k], d * (1 / d.length()));
      r->rayWeights[k] = r->weight / 3;
    }
    r->rayCount = 3;
    r->measured = at;
  }
}

double largestDeviation(const KtVectorN& a, const KtVectorN& b) {
  double worst = 0;
  for (uint32_t i = 0; i < a.count; ++i) worst = std::fmax(worst, std::fabs(a[i] - b[i]));
  return worst;
}

}  // namespace

int main(int argc, char** argv) {
  int frames = argc > 1 ? std::atoi(argv[1]) : 1000;
  if (frames <= 0) {
    std::fprintf(stderr, "usage: group_fit_bench [frames > 0]\n");
    return 1;
  }
  KhProbDef p;
  KhBodyDef b;
  buildSkeleton(p, b);
  KhSysVarLimits limits;
  KhpAnalyzeManager m;
  m.setup(p, b, limits, kSettings);
  if (!m.isReady()) {
    KtFlushMessages();
    return 1;
  }
  const int vars = p.lastSysVarId();

  // Marker positions of every frame from the known values.
  std::vector<std::vector<KtVector3d>> positions(size_t(frames) + 1);
  std::vector<KtVectorN> known;
  for (int f = 0; f <= frames; ++f) {
    known.push_back(frameValues(f + 1, vars));
    KtVectorN x = known.back();
    m.calcPredicted(x);
    for (int n = 1; n <= m.numMarkers(); ++n) positions[size_t(f)].push_back(*m.predictedPosition(n));
  }

  // Frame 0 from zero with restarts, untimed; frames 1 .. frames tracked.
  KtVectorN x(static_cast<uint32_t>(vars));
  measure(m, positions[0]);
  double startError = m.fitAllA(x, false, nullptr, 0.0);
  double sum = 0, worst = 0;
  auto start = std::chrono::steady_clock::now();
  for (int f = 1; f <= frames; ++f) {
    measure(m, positions[size_t(f)]);
    sum += m.fitAllA(x, true, nullptr, 0.0);
    worst = std::fmax(worst, largestDeviation(x, known[size_t(f)]));
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  int restartFrames = frames < 20 ? frames : 20;
  double restartSum = 0;
  auto restartStart = std::chrono::steady_clock::now();
  for (int f = 1; f <= restartFrames; ++f) {
    measure(m, positions[size_t(f)]);
    KtVectorN y(static_cast<uint32_t>(vars));
    restartSum += m.fitAllA(y, false, nullptr, 0.0);
  }
  double restartSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - restartStart).count();

  std::printf("skeleton: %d bodies, %d system variables, %d markers in %d group(s); 3 rays per marker\n",
              p.bodies().count(), vars, m.numMarkers(), m.numGroups());
  std::printf("first frame from zero with restarts: error %.3g\n", startError);
  std::printf("fitAllA refined, tracking: %8.1f frames/s over %d frames (mean error %.3g, largest value error %.3g)\n",
              frames / seconds, frames, sum / frames, worst);
  // From zero the angles may land whole turns away or in another minimum: only the error is shown.
  std::printf("fitAllA with restarts:     %8.1f frames/s over %d frames from zero (mean error %.3g)\n",
              restartFrames / restartSeconds, restartFrames, restartSum / restartFrames);
  return 0;
}

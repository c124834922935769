// The fitting operations of the analysis manager over its body groups and the
// loading of measured data into the marker records.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "analysis/KhpAnalyzeManager.h"
#include "analysis/KhpRawCaptureData.h"
#include "analysis/KpCamera.h"
#include "analysis/KtBlobFrameSet.h"
#include "analysis_kit/KtRay.h"
#include "fitting/KhpMinimizer.h"
#include "fitting/KpBone.h"
#include "fitting/KtMarkerRecord.h"
#include "tests/analysis/AnalysisTestSupport.h"
#include "tests/support/TestSupport.h"

namespace ZTCL_TEST_FILE_ID {

using testsupport::MessageStackTest;
using testsupport::takeMessages;

namespace {

// Tolerance, smallest step, first step and line tolerance of the minimisers.
const float kFitSettings[4] = {1e-12f, 1e-12f, 0.03f, 1e-7f};
// The frame every test measures and fits back to. The fourth variable moves no body (see the limit
// test below), so a fit leaves whatever value it holds.
const KtVectorN kKnown = values({0.7, 0.3, -1.2, 0});

// The manager of the two-group problem, set up.
struct Fixture {
  TwoGroups t;
  KhpAnalyzeManager m;
  Fixture() {
    // setup reads the problem, the body definition, the limits and the four minimiser settings. If
    // it fails, the messages explain why.
    m.setup(t.p, t.b, t.limits, kFitSettings);
    EXPECT_TRUE(m.isReady()) << takeMessages();
  }

  // Every marker measured where the known frame puts it; real markers seen
  // along two rays that cross there, weighted as the ray loading weighs them.
  void measureKnownFrame() {
    // A mutable copy, since kKnown is const.
    KtVectorN x = kKnown;
    m.calcPredicted(x);
    // Marker ids are 1-based and run up to numMarkers.
    for (int n = 1; n <= m.numMarkers(); ++n) {
      // Measuring at the predicted position makes every residual zero at kKnown, so a perfect fit
      // has error near 0.
      KtVector3d at = *m.predictedPosition(n);
      m.setMeasuredPosition(n, at);
      // The fixed marker gets only a measured position, no rays.
      if (m.markerType(n) != kMarkerReal) continue;
      // Each ray starts at an eye and points straight at the marker, so the two rays cross exactly
      // at the measured position.
      const KtVector3d eyes[2] = {KtVector3d(40, 5, 30), KtVector3d(-10, 35, 20)};
      for (int k = 0; k < 2; ++k) {
        KtVector3d d = at - eyes[k];
        // The direction is normalised before it goes into the ray; the ray's own weight is 1.0.
        m.setMarkerRay(n, k, KtRay(1.0, eyes[k], d * (1 / d.length())));
        // Each ray's weight is set to 0.5, as the ray loading does for a ray of weight 1 (see the
        // raw-frame test).
        m.markerRecord(n)->rayWeights[k] = 0.5;
      }
      // Set after the rays, and only then are both rays counted.
      m.setMarkerRayCount(n, 2);
    }
  }
};

::testing::AssertionResult valuesNear(const KtVectorN& a, const KtVectorN& b, double tol) {
  for (uint32_t i = 0; i < a.count && i < b.count; ++i)
    if (!(std::fabs(a[i] - b[i]) <= tol))
      return ::testing::AssertionFailure() << "x" << i + 1 << ": " << a[i] << " vs " << b[i];
  return ::testing::AssertionSuccess();
}

}  // namespace

class KhpAnalyzeManagerFitTest : public MessageStackTest {};

// Every fitting entry point must recover kKnown from all zeros. Variable 4 starts at 42 and must
// stay 42.
TEST_F(KhpAnalyzeManagerFitTest, FitsTheGroupsBackToAKnownFrame) {
  struct Row {
    const char* name;
    double (*fit)(KhpAnalyzeManager&, KtVectorN&);
  };
  const Row rows[] = {
      {"fitAllA refined", [](KhpAnalyzeManager& m, KtVectorN& x) { return m.fitAllA(x, true, nullptr, 0.0); }},
      {"fitAllB refined", [](KhpAnalyzeManager& m, KtVectorN& x) { return m.fitAllB(x, true, nullptr, 0.0); }},
      {"fitAllA restarts", [](KhpAnalyzeManager& m, KtVectorN& x) { return m.fitAllA(x, false, nullptr, 0.0); }},
      {"fitAllB restarts", [](KhpAnalyzeManager& m, KtVectorN& x) { return m.fitAllB(x, false, nullptr, 0.0); }},
      {"fitAllByLevel A", [](KhpAnalyzeManager& m, KtVectorN& x) { return m.fitAllByLevel(x, true); }},
  };
  for (const Row& row : rows) {
    Fixture f;
    f.measureKnownFrame();
    KtVectorN x = values({0, 0, 0, 42});
    double error = row.fit(f.m, x);
    // The data are exact, so the returned error must all but vanish.
    EXPECT_LT(error, 1e-8) << row.name;
    EXPECT_TRUE(valuesNear(x, values({0.7, 0.3, -1.2, 42}), 1e-5)) << row.name;
    // The error is recomputed independently at the fitted x, with the objective weight 2000.
    EXPECT_LT(f.m.fitError(x, 2000.0), 1e-8) << row.name;
  }
  EXPECT_EQ(takeMessages(), "");
}

TEST_F(KhpAnalyzeManagerFitTest, TheGradientVectorIsAReferenceByGlobalId) {
  // The reference pulls with weight w; at the known values it leaves the fit
  // there, at zero it draws every variable off.
  Fixture f;
  f.measureKnownFrame();
  KtVectorN x = values({0.1, 0.1, 0.1, 0});
  KtVectorN reference = kKnown;
  // A reference at the true values with weight 10 pulls towards where the data already point, so
  // the fit still lands on kKnown.
  EXPECT_LT(f.m.fitAllA(x, true, &reference, 10.0), 1e-8);
  EXPECT_TRUE(valuesNear(x, kKnown, 1e-5));

  KtVectorN zero = values({0, 0, 0, 0});
  x = values({0.1, 0.1, 0.1, 0});
  // Group 1, mode 1, with a reference of all zeros. The data pull variable 3 towards -1.2 and the
  // reference pulls it towards 0. Starting from 0.1 it settles strictly between, with a residual
  // error above 1e-3.
  KhpFitResult r = f.m.fitGroup(x, 1, 1, true, &zero, 10.0);
  // The result reports the reference weight it was given.
  EXPECT_EQ(r.weight, 10.0);
  EXPECT_GT(r.error, 1e-3);
  EXPECT_GT(x[2], -1.2 + 1e-3);
  EXPECT_LT(x[2], 0.0);
  // Group 1 owns variable 3 only.
  EXPECT_EQ(x[0], 0.1);
  EXPECT_EQ(x[1], 0.1);
}

TEST_F(KhpAnalyzeManagerFitTest, AModeOutsideOneToThreeKeepsTheValues) {
  Fixture f;
  f.measureKnownFrame();
  for (int mode : {0, 4, -1}) {
    KtVectorN x = values({1.5, -2, 3, 4});
    // Modes 0, 4 and -1 lie outside 1 to 3: nothing is fitted, the error is 0, the weight is
    // echoed back, and x keeps its exact values.
    KhpFitResult r = f.m.fitGroup(x, 0, mode, true, nullptr, 0.25);
    EXPECT_EQ(r.error, 0.0) << mode;
    EXPECT_EQ(r.weight, 0.25) << mode;
    EXPECT_TRUE(valuesNear(x, values({1.5, -2, 3, 4}), 0)) << mode;
  }
  // A group outside the manager neither.
  KtVectorN x = values({1, 2, 3, 4});
  // Group 2 does not exist in a two-group manager, so the call is the same no-op.
  EXPECT_EQ(f.m.fitGroup(x, 2, 1, true, nullptr, 1).error, 0.0);
  EXPECT_TRUE(valuesNear(x, values({1, 2, 3, 4}), 0));
}

TEST_F(KhpAnalyzeManagerFitTest, WithoutGroupsTheMeansAreNotANumber) {
  // A manager that was never set up has no groups. Each mean comes back NaN and x is left as it
  // was.
  KhpAnalyzeManager m;
  KtVectorN x = values({1, 2});
  EXPECT_TRUE(std::isnan(m.fitAll(x, 1, true, nullptr, 0)));
  EXPECT_TRUE(std::isnan(m.fitAllByLevel(x, false)));
  EXPECT_TRUE(std::isnan(m.fitError(x, 1)));
  EXPECT_TRUE(valuesNear(x, values({1, 2}), 0));
}

TEST_F(KhpAnalyzeManagerFitTest, ClampToBoundsMovesOnlyTheHardBoundsOfEachGroup) {
  TwoGroups t;
  KhSysVarLimit hard(1);
  hard.mode = KhSysVarLimit::kUpper;
  hard.upper = 0.5f;
  t.limits.appendCopy(hard);
  KhSysVarLimit both(3);
  both.mode = KhSysVarLimit::kBoth;
  both.lower = -1;
  both.upper = 1;
  t.limits.appendCopy(both);
  KhpAnalyzeManager m;
  m.setup(t.p, t.b, t.limits, kFitSettings);
  KtVectorN x = values({2, 9, -5, 9});
  // Worked values: variable 1 has an upper bound of 0.5, so 2 becomes 0.5. Variable 3 is bounded
  // to [-1, 1], so -5 becomes -1. Variables 2 and 4 have no limit and keep 9.
  m.clampToBounds(x);
  EXPECT_TRUE(valuesNear(x, values({0.5, 9, -1, 9}), 0));
}

TEST_F(KhpAnalyzeManagerFitTest, ApplyLimitReachesTheGroupUnderTheLocalIndex) {
  Fixture f;
  KtActiveSet& other = f.m.group(1).activeSet;
  KhSysVarLimit limit(3);
  limit.mode = KhSysVarLimit::kBoth;
  limit.lower = -2;
  limit.upper = 4;
  // Global variable 3 is local index 0 in the arrays of group 1's set, and the bounds must land
  // there.
  f.m.applyLimit(limit);
  EXPECT_EQ(other.boundKind[0], KtActiveSet::kBothBounds);
  EXPECT_EQ(other.lowerBound[0], -2.0);
  EXPECT_EQ(other.upperBound[0], 4.0);
  EXPECT_EQ(f.m.boundKind(3), KtActiveSet::kBothBounds);

  // Variable 4 moves no body: nothing changes anywhere.
  std::ostringstream before, after;
  for (int g = 0; g < 2; ++g) f.m.group(g).activeSet.print(before);
  limit.id = 4;
  f.m.applyLimit(limit);
  limit.id = 9;
  f.m.applyLimit(limit);
  for (int g = 0; g < 2; ++g) f.m.group(g).activeSet.print(after);
  EXPECT_EQ(before.str(), after.str());
}

TEST_F(KhpAnalyzeManagerFitTest, AttachRealMarkersTakesOnlyRecordsThatDoNotTakePart) {
  Fixture f;
  KtMarkerRecord* root = f.m.markerRecord(1);
  KtMarkerRecord* child = f.m.markerRecord(2);
  KtMarkerRecord* fixed = f.m.markerRecord(4);
  // All three records are taken out of group 0's chains first.
  for (KtMarkerRecord* r : {root, child, fixed}) KtMarkerRecord::detach(*r, f.m.group(0).activeSet);
  // Flagged but out of its chain: attachRealMarkers must not look at it.
  child->takingPart = 1;
  f.m.attachRealMarkers();

  // Walks the bone's fit-marker chain, looking for the record itself.
  auto inChain = [](KtMarkerRecord* r) {
    for (KtMarkerRecord* q : markerChain(r->bone->fitMarkers, true))
      if (q == r) return true;
    return false;
  };
  EXPECT_TRUE(inChain(root));
  EXPECT_TRUE(root->takingPart);
  EXPECT_FALSE(inChain(child));
  // Not a real marker.
  EXPECT_FALSE(inChain(fixed));
  EXPECT_FALSE(fixed->takingPart);
  // Re-attaching root makes variable 1 active again.
  EXPECT_TRUE(f.m.isVariableActive(1));
}

TEST_F(KhpAnalyzeManagerFitTest, DumpMarkersWritesEveryGlobalIdInOrder) {
  Fixture f;
  std::ostringstream expected, out;
  // The expected text is the record dump of ids 1 to 4, in id order.
  for (int n = 1; n <= 4; ++n) KtMarkerRecordDump(*f.m.markerRecord(n), expected);
  f.m.dumpMarkers(out);
  EXPECT_EQ(out.str(), expected.str());
  // Marker 3 is the first of its group.
  EXPECT_NE(out.str().find("Marker Id = 1"), out.str().rfind("Marker Id = 1"));
}

TEST_F(KhpAnalyzeManagerFitTest, MarkerAveragingAndThePairReportRunOverEveryGroup) {
  // The measured positions lie 0.1 off along Z: the mean delta moves each
  // marker there, in both groups.
  Fixture f;
  f.measureKnownFrame();
  KtVectorN x = kKnown;
  f.m.calcPredicted(x);
  KtVector3d local3 = *f.m.localCoordinates(3);
  KtVector3d local1 = *f.m.localCoordinates(1);
  // Markers 1 and 3, one in each group, are measured 0.1 higher in Z than predicted.
  for (int n : {1, 3}) f.m.setMeasuredPosition(n, *f.m.predictedPosition(n) + KtVector3d(0, 0, 0.1));
  // Accumulating must come before averaging, which works from what was accumulated.
  f.m.accumulateMarkers(x);
  testing::internal::CaptureStdout();
  // The averaging prints nothing. It moves each marker's local coordinates so that the recomputed
  // prediction meets the shifted measurement.
  f.m.averageMarkers(0, 0.0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_FALSE(vectorNear(*f.m.localCoordinates(1), local1, 1e-3));
  EXPECT_FALSE(vectorNear(*f.m.localCoordinates(3), local3, 1e-3));
  f.m.calcPredicted(x);
  for (int n : {1, 3}) EXPECT_TRUE(vectorNear(*f.m.predictedPosition(n), *f.m.measuredPosition(n), 1e-9)) << n;

  // The pair report: one line per marker of both groups.
  f.m.accumulateMarkers(x);
  testing::internal::CaptureStdout();
  f.m.reportMarkerPairs(1, 0.0);
  std::string report = testing::internal::GetCapturedStdout();
  // Four lines: one per marker across both groups.
  EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 4) << report;
}

TEST_F(KhpAnalyzeManagerFitTest, PrintStatisticsReportsEveryGroupOnStandardError) {
  Fixture f;
  f.measureKnownFrame();
  KtVectorN x = values({0, 0, 0, 0});
  // One fit is run so there are statistics to report.
  f.m.fitAllA(x, true, nullptr, 0);
  testing::internal::CaptureStderr();
  f.m.printStatistics();
  std::string text = testing::internal::GetCapturedStderr();
  // The report goes to standard error, twelve lines for the two groups, including the 1D search
  // count line.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 12) << text;
  EXPECT_NE(text.find("1D searches:"), std::string::npos);
  // Group 0's search count reads zero after printing.
  EXPECT_EQ(f.m.group(0).minimizer->searchCount, 0u);
}

namespace {

// Two cameras, three points for markers 1 to 3, all seen by both cameras.
struct RawScene {
  // Marker 1 and 2 have their own points; any other n gives the third point.
  static KtVector3d point(int n) {
    return n == 1 ? KtVector3d(120, -80, 300) : n == 2 ? KtVector3d(-200, 150, 50) : KtVector3d(30, 260, -90);
  }
  KhpRawCaptureData raw;
  KpCamera* cameras[2];
  RawScene() {
    // Eyes 0 and 1 of a three-eye ring, both looking at the origin.
    const testsupport::Vec3 eyes[2] = {testsupport::ringEye(0, 3), testsupport::ringEye(1, 3)};
    // Two frames, with 1-based frame numbers: index 0 is frame 1 and index 1 is frame 2.
    raw.frames.resize(2);
    for (int c = 0; c < 2; ++c) {
      cameras[c] = new KpCamera(pinholeCamera(eyes[c], {0, 0, 0}, 500));
      // raw takes the cameras into cameraOwners; the test never deletes them itself.
      raw.cameraOwners.append(cameras[c]);
    }
    // Frame 1 labels nothing; frame 2 holds the images.
    raw.globs.addRecord(1, 1, 0);
    KhpRawFrame& frame = raw.frames[1];
    frame.images.resize(2);
    for (int c = 0; c < 2; ++c) {
      frame.cameras.append(cameras[c]);
      // Blobs: markers 3, 1, an unlabelled one, the fixed marker 4 (not
      // counted), then marker 2.
      KtList<int> ids;
      for (int n : {3, 1, 0, 4, 2}) {
        double u = 0, v = 0;
        // The unlabelled blob (id 0) is projected from 400 above marker 1 in Z, so it matches none
        // of the scene points.
        cameras[c]->projectTo(point(n == 0 ? 1 : n) + KtVector3d(0, 0, n == 0 ? 400 : 0), u, v);
        // Blob entries are numbered 1, 2, ... in append order.
        frame.images[c].append(Kh2DEntry{frame.images[c].count() + 1, float(u), float(v)});
        ids.append(n);
      }
      // The label list follows the blob order, one record per camera (numbered c + 1).
      raw.globs.addRecord(2, c + 1, 0)->setGlobIds(ids);
    }
    // Id 4 gives the fixed marker's measured 3D point. Id 17 matches no marker.
    frame.points.append(KhpRawPoint{4, 1.5f, -2.5f, 3.25f});
    frame.points.append(KhpRawPoint{17, 0, 0, 0});
  }
};

}  // namespace

TEST_F(KhpAnalyzeManagerFitTest, LoadRawFrameGivesTheRecordsRaysThroughTheKnownPoints) {
  // Both loading modes are run, each on a fresh manager.
  for (bool weighted : {true, false}) {
    Fixture f;
    RawScene scene;
    // The -7 marks weights that loading did not touch. Weighted loading overwrites them with half
    // the ray weight, and unweighted loading leaves them.
    for (int n = 1; n <= 3; ++n) f.m.markerRecord(n)->rayWeights[0] = -7;
    ASSERT_TRUE(f.m.loadRawFrame(scene.raw, 2, weighted));
    EXPECT_EQ(takeMessages(), "");
    for (int n = 1; n <= 3; ++n) {
      KtMarkerRecord* r = f.m.markerRecord(n);
      ASSERT_EQ(r->rayCount, 2u) << n;
      KtVector3d p;
      // The closest point of the two rays recovers the scene point, to within 0.01.
      KtRay::closestPoint(p, r->rays, 2);
      EXPECT_TRUE(vectorNear(p, RawScene::point(n), 0.01)) << n;
      EXPECT_TRUE(vectorNear(r->measured, RawScene::point(n), 0.01)) << n;
      EXPECT_EQ(r->rayWeights[0], weighted ? 0.5 * r->rays[0].weight : -7) << n;
    }
    // Records keep their local ids.
    EXPECT_EQ(f.m.markerRecord(1)->id, 1);
    EXPECT_EQ(f.m.markerRecord(2)->id, 2);
    // Marker 3 keeps local id 1 in group 1, and fixed marker 4 keeps local id 3 in group 0.
    EXPECT_EQ(f.m.markerRecord(3)->id, 1);
    EXPECT_EQ(f.m.markerRecord(4)->id, 3);
    // The 3D point of the fixed marker.
    EXPECT_TRUE(vectorNear(*f.m.measuredPosition(4), KtVector3d(1.5, -2.5, 3.25), 0));
    EXPECT_EQ(f.m.markerRayCount(4), 2u);
  }
}

TEST_F(KhpAnalyzeManagerFitTest, LoadingAFrameWithoutImagesLeavesNoRays) {
  Fixture f;
  RawScene scene;
  // Frame 2 gives rays; frame 1 has no images, so loading it afterwards leaves every real marker
  // with none.
  ASSERT_TRUE(f.m.loadRawFrame(scene.raw, 2));
  ASSERT_TRUE(f.m.loadRawFrame(scene.raw, 1));
  for (int n = 1; n <= 3; ++n) EXPECT_EQ(f.m.markerRayCount(n), 0u) << n;
  EXPECT_EQ(f.m.markerRecord(3)->id, 1);

  // Only frames 1 and 2 exist. Frames 0, 3 and -1 fail and leave a message.
  for (int frame : {0, 3, -1}) {
    EXPECT_FALSE(f.m.loadRawFrame(scene.raw, frame));
    EXPECT_NE(takeMessages().find("not in the raw capture data"), std::string::npos) << frame;
  }
  // A blob frame set without frames changes nothing.
  KtBlobFrameSet empty;
  // An empty blob frame set must leave the records' local ids as they are.
  f.m.assignRays(empty, true);
  EXPECT_EQ(f.m.markerRecord(3)->id, 1);
}

}  // namespace ZTCL_TEST_FILE_ID

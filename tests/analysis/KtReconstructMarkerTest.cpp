// Marker positions from blobs: rays and weights into the marker record, the
// measured position of two or more rays, taking records into the fit and out
// of it, the 150-ray limit, and the reprojection-weighted point of two to
// four blobs against a least-squares reference.

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <vector>

#include "AnalysisTestSupport.h"
#include "analysis/KtBlob.h"
#include "analysis/KtBlobFrameSet.h"
#include "analysis/KtReconstructMarker.h"
#include "analysis_kit/KtPose.h"
#include "fitting/KpBone.h"
#include "fitting/KtActiveSet.h"
#include "fitting/KtMarkerRecord.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

const KtVector3d kOrigin(0, 0, 0);
// Every ray built by frameOf passes through kTarget.
const KtVector3d kTarget(1, 2, 3);

// A bone below the root moved by variable 1, without users yet.
struct Limb {
  // The bone hangs under root at level 1 and gets one axis driven by variable 1. Both bones start
  // inactive.
  Limb() {
    bone.parent = &root;
    bone.level = 1;
    KtDoubleLinkedList axes;
    axes.append(new KtDofAxis(1, 0, 1));
    bone.addDofs(axes);
    root.active = bone.active = 0;
  }
  KtMarkerRecord* record(int32_t id) { return new KtMarkerRecord(id, kMarkerReal, kOrigin, &bone); }
  bool inFit(KtMarkerRecord* r) const {
    // Whether r takes part is read from the bone's chain of fit markers.
    std::vector<KtMarkerRecord*> fit = markerChain(bone.fitMarkers, true);
    return std::find(fit.begin(), fit.end(), r) != fit.end();
  }
  KpBone root{"ReferenceSystemZero", "ReferenceSystemZero", KtPose(), nullptr, 0};
  KpBone bone{"arm", "ReferenceSystemZero", KtPose(), nullptr, 1};
  // A set of one variable. isActive(1) tells whether the record's presence in the fit switched
  // variable 1 on.
  KtActiveSet variables{1};
};

// One frame, `cameras` cameras with one blob each on a ray through kTarget
// (weight 1 + c / 4), `markers` markers; seenBy[m - 1] lists the cameras that
// see marker m.
void frameOf(KtBlobFrameSet& set, uint32_t cameras, const std::vector<std::vector<uint32_t> >& seenBy) {
  set.reset(1);
  set.setCameraCount(cameras);
  set.setMarkerCapacity(uint32_t(seenBy.size()));
  set.setMarkerCount(uint32_t(seenBy.size()));
  for (uint32_t c = 1; c <= cameras; ++c) {
    set.setBlobCount(1, c, 1);
    KtBlob blob;
    // The start points lie on a circle of radius 10 at 0.7·c radians and rise by 0.5 per camera,
    // so the rays cross only at kTarget.
    KtVector3d from(10 * std::cos(0.7 * c), 10 * std::sin(0.7 * c), 0.5 * c);
    KtVector3d d = kTarget - from;
    d.normalize();
    // The ray weight is 1 + c/4: 1.25, 1.5, 1.75 and 2.0 for cameras 1 to 4.
    blob.ray = KtRay(1 + c / 4.0, from, d);
    set.setBlob(1, c, 1, blob);
  }
  for (uint32_t m = 1; m <= seenBy.size(); ++m)
    for (uint32_t c : seenBy[m - 1]) set.assignBlob(1, c, 1, m);
}

}  // namespace

TEST(KtReconstructMarker, OneCameraGivesOneRayAndKeepsThePosition) {
  KtBlobFrameSet set;
  // Marker 1 is seen by camera 2 alone, so it gets one ray.
  frameOf(set, 3, {{2}});
  KtMarkerRecord record(1, kMarkerReal, kOrigin, nullptr);
  record.measured = KtVector3d(7, 7, 7);
  record.weight = 4;
  KtReconstructMarker(set.frame(1), record, nullptr, true, false);
  EXPECT_EQ(record.rayCount, 1u);
  EXPECT_EQ(record.rays[0].point, set.blob(1, 2, 1).ray.point);
  // The ray weight is the record weight 4 times camera 2's ray weight 1.5.
  EXPECT_EQ(record.rayWeights[0], 4 * 1.5);
  // A single ray gives no closest point, so measured keeps its earlier value.
  EXPECT_EQ(record.measured, KtVector3d(7, 7, 7));
}

TEST(KtReconstructMarker, TwoOrMoreRaysGiveTheirClosestPoint) {
  KtBlobFrameSet set;
  frameOf(set, 4, {{1, 3, 4}, {}});
  KtMarkerRecord record(1, kMarkerReal, kOrigin, nullptr);
  // A weight of 6 over 3 rays gives 2 per ray. Cameras 1, 3 and 4 have ray weights 1.25, 1.75 and
  // 2.0.
  record.weight = 6;
  KtReconstructMarker(set.frame(1), record, nullptr, true, false);
  EXPECT_EQ(record.rayCount, 3u);
  EXPECT_TRUE(vectorNear(record.measured, kTarget, 1e-12));
  // The record's weight shared among the rays, times each ray's own weight.
  const double expected[3] = {2 * 1.25, 2 * 1.75, 2 * 2.0};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(record.rayWeights[i], expected[i]) << i;
    // The copied rays keep each blob's own weight, which is the expected value halved.
    EXPECT_EQ(record.rays[i].weight, expected[i] / 2) << i;
  }

  KtMarkerRecord plain(1, kMarkerReal, kOrigin, nullptr);
  // The weights are preset to −1 to show that the call with the fourth argument false leaves them
  // untouched while it still builds the rays and the point.
  for (double& w : plain.rayWeights) w = -1;
  KtReconstructMarker(set.frame(1), plain, nullptr, false, false);
  EXPECT_EQ(plain.rayCount, 3u);
  EXPECT_EQ(plain.rayWeights[0], -1);
  EXPECT_TRUE(vectorNear(plain.measured, kTarget, 1e-12));
}

TEST(KtReconstructMarker, EnteringAndLeavingTheFit) {
  struct Case {
    const char* name;
    bool seen, paired, takingPart, withVariables, enter;
    bool takingPartAfter;
  } cases[] = {
      {"unseen, taking part, enter", false, false, true, true, true, false},
      {"unseen, taking part, enter clear", false, false, true, true, false, true},
      {"unseen, taking part, no variables", false, false, true, false, true, true},
      {"unseen, not taking part", false, false, false, true, true, false},
      {"unseen with a pair, not taking part", false, true, false, true, true, true},
      {"unseen with a pair, taking part", false, true, true, true, true, true},
      {"seen, not taking part, enter", true, false, false, true, true, true},
      {"seen, not taking part, enter clear", true, false, false, true, false, false},
  };
  for (const Case& c : cases) {
    KtBlobFrameSet set;
    // Marker 1 is unseen, and marker 2 is seen by camera 1.
    frameOf(set, 2, {{}, {1}});
    Limb limb;
    // The record id picks the marker: 2 is seen and 1 is not.
    KtMarkerRecord* record = limb.record(c.seen ? 2 : 1);
    if (c.paired) new KtMarkerRecord(3, kMarkerReal, kOrigin, &limb.bone, record);
    // attach puts the record into the fit with the variable set. Otherwise takingPart starts at 0.
    if (c.takingPart)
      KtMarkerRecord::attach(*record, limb.variables);
    else
      record->takingPart = 0;
    // In the rows, an unseen record leaves the fit only when enter is true and a variable set is
    // given, unless it is paired, in which case it enters. A seen record enters only when enter is
    // true.
    KtReconstructMarker(set.frame(1), *record, c.withVariables ? &limb.variables : nullptr, true, c.enter);
    EXPECT_EQ(record->takingPart != 0, c.takingPartAfter) << c.name;
    EXPECT_EQ(limb.inFit(record), c.takingPartAfter) << c.name;
    // Variable 1's active state follows the record in every row.
    EXPECT_EQ(limb.variables.isActive(1), c.takingPartAfter) << c.name;
  }
}

TEST(KtReconstructMarker, FrameFormsWalkTheMarkers) {
  KtBlobFrameSet set;
  // Marker 1 is seen by cameras 1 and 2, marker 2 is unseen, and marker 3 is seen by camera 3 but
  // has a null record.
  frameOf(set, 3, {{1, 2}, {}, {3}});
  Limb limb;
  KtMarkerRecord* seen = limb.record(1);
  KtMarkerRecord* lost = limb.record(2);
  seen->takingPart = 0;
  KtMarkerRecord::attach(*lost, limb.variables);
  KtMarkerRecord* records[3] = {seen, lost, nullptr};
  KtReconstructFrame(set, 1, records, limb.variables);
  EXPECT_TRUE(limb.inFit(seen));
  EXPECT_FALSE(limb.inFit(lost));
  EXPECT_TRUE(vectorNear(seen->measured, kTarget, 1e-12));
  // Camera 2's entry is 0.5 per ray times its ray weight 1.5.
  EXPECT_EQ(seen->rayWeights[1], 0.5 * 1.5);

  // Without a variable set nothing enters; unweighted leaves the weights.
  seen->rayWeights[1] = -1;
  // Both unweighted forms leave the −1 in place. The weighted form without variables writes 0.75
  // again but takes nothing out of the fit.
  KtReconstructFrameUnweighted(set, 1, records);
  EXPECT_EQ(seen->rayWeights[1], -1);
  KtReconstructFrameUnweighted(set, 1, records, limb.variables);
  EXPECT_EQ(seen->rayWeights[1], -1);
  KtReconstructFrame(set, 1, records);
  EXPECT_EQ(seen->rayWeights[1], 0.5 * 1.5);
  EXPECT_FALSE(limb.inFit(lost));

  // KtEnterMarkers takes the first 2 records, putting lost back into the fit and keeping seen.
  KtEnterMarkers(2, records, limb.variables);
  EXPECT_TRUE(limb.inFit(lost));
  EXPECT_TRUE(limb.inFit(seen));
}

TEST(KtReconstructMarker, AtMost150Rays) {
  const uint32_t cameras = 170;
  KtBlobFrameSet set;
  std::vector<uint32_t> all;
  for (uint32_t c = 1; c <= cameras; ++c) all.push_back(c);
  frameOf(set, cameras, {all});
  // The cameras after the 150th see something else.
  for (uint32_t c = 151; c <= cameras; ++c) set.blob(1, c, 1).ray.point = KtVector3d(40, 40, 40);
  KtMarkerRecord record(1, kMarkerReal, kOrigin, nullptr);
  // A weight of 150 over 150 rays is 1 per ray, so the 150th weight equals camera 150's own ray
  // weight.
  record.weight = 150;
  KtReconstructMarker(set.frame(1), record, nullptr, true, false);
  EXPECT_EQ(record.rayCount, 150u);
  EXPECT_EQ(record.rayWeights[149], set.blob(1, 150, 1).ray.weight);
  // The point stays on kTarget to within 1e-9, so the moved rays of cameras 151 to 170 played no
  // part.
  EXPECT_TRUE(vectorNear(record.measured, kTarget, 1e-9));
}

namespace {

// Four cameras at separate positions, so that their rays through a point cross at clearly
// different angles.
const KpCamera kCameras[4] = {pinholeCamera({3000, 400, 1500}, {0, 0, 0}, 600),
                              pinholeCamera({-500, 2800, 900}, {0, 0, 400}, 450),
                              pinholeCamera({-2500, -1200, 1800}, {0, 0, 200}, 500),
                              pinholeCamera({800, -3000, 600}, {0, 0, 0}, 700)};

Eigen::Vector3d eigen(const KtVector3d& v) { return Eigen::Vector3d(v.x, v.y, v.z); }

double imageError(const KtBlob& blob, const Eigen::Vector3d& p) {
  KpImagePoint image = blob.camera->project(KtVector3d(p.x(), p.y(), p.z()));
  // This is the squared pixel distance between the blob and the image of p in the blob's camera.
  return (image.x - blob.x) * (image.x - blob.x) + (image.y - blob.y) * (image.y - blob.y);
}

// The points q_i on the rays with the least spread Σ |q_i − mean|², by a
// least-squares solve of the spread over the ray parameters, then the mean of
// the q_i weighted by each blob's reprojection error (of the other ray's point
// for two blobs, of the mean for more).
Eigen::Vector3d reference(const std::vector<KtBlob>& blobs) {
  int n = int(blobs.size());
  Eigen::MatrixXd a = Eigen::MatrixXd::Zero(3 * n, n);
  Eigen::VectorXd b = Eigen::VectorXd::Zero(3 * n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      // Row block i holds q_i − mean, written as Σ_j c_ij (point_j + t_j·dir_j) with c_ij = δ_ij −
      // 1/n. For n = 2 the coefficients are ±0.5.
      double c = (i == j) - 1.0 / n;
      a.block(3 * i, j, 3, 1) = c * eigen(blobs[j].ray.unitDirection);
      b.segment(3 * i, 3) -= c * eigen(blobs[j].ray.point);
    }
  // QR with column pivoting gives the least-squares t of this 3n by n system, which minimizes the
  // spread.
  Eigen::VectorXd t = a.colPivHouseholderQr().solve(b);
  std::vector<Eigen::Vector3d> q;
  Eigen::Vector3d mean = Eigen::Vector3d::Zero();
  for (int i = 0; i < n; ++i) {
    q.push_back(eigen(blobs[i].ray.point) + t[i] * eigen(blobs[i].ray.unitDirection));
    mean += q.back() / n;
  }
  Eigen::Vector3d sum = Eigen::Vector3d::Zero();
  double total = 0;
  for (int i = 0; i < n; ++i) {
    // A blob whose image disagrees more gives its own q_i a larger share of the weighted mean.
    double e = imageError(blobs[i], n == 2 ? q[1 - i] : mean);
    sum += e * q[i];
    total += e;
  }
  return sum / total;
}

KtVector3d blobPoint(const std::vector<KtBlob>& b) {
  KtVector3d out;
  // Only sizes 2 to 4 match a KtBlobPoint overload. For any other size, out is returned without a
  // call.
  if (b.size() == 2) KtBlobPoint(out, b[0], b[1]);
  if (b.size() == 3) KtBlobPoint(out, b[0], b[1], b[2]);
  if (b.size() == 4) KtBlobPoint(out, b[0], b[1], b[2], b[3]);
  return out;
}

}  // namespace

TEST(KtBlobPoint, ExactImagesGiveThePoint) {
  const KtVector3d p(250, -400, 600);
  for (size_t n = 2; n <= 4; ++n) {
    std::vector<KtBlob> blobs;
    // Each blob is p's exact image in camera i, with the ray through p.
    for (size_t i = 0; i < n; ++i) blobs.push_back(KtBlob(p, &kCameras[i]));
    EXPECT_TRUE(vectorNear(blobPoint(blobs), p, 1e-6)) << n;
  }
}

TEST(KtBlobPoint, NoisyImagesWeighByReprojection) {
  const KtVector3d p(-300, 150, 400);
  // These are pixel offsets added to each camera's exact image.
  const double noise[4][2] = {{0.8, -0.3}, {-0.5, 1.1}, {0.2, 0.6}, {-1.0, -0.4}};
  for (size_t n = 2; n <= 4; ++n) {
    std::vector<KtBlob> blobs;
    for (size_t i = 0; i < n; ++i) {
      KpImagePoint image = kCameras[i].project(p);
      blobs.push_back(KtBlob(&kCameras[i], image.x + noise[i][0], image.y + noise[i][1]));
    }
    KtVector3d out = blobPoint(blobs);
    Eigen::Vector3d expected = reference(blobs);
    EXPECT_LT((eigen(out) - expected).norm(), 1e-6) << n;
    // With offsets of at most 1.1 pixels, the point stays within 10 units of p.
    EXPECT_LT((eigen(out) - eigen(p)).norm(), 10.0) << n;
  }
}

TEST(KtBlobPoint, ParallelRaysFallBackToTheirClosestPoint) {
  std::vector<KtBlob> blobs(3);
  // Three parallel rays along z through x = 0, 1 and 2 have no crossing point. The expected result
  // is the finite point (1, 0, 0).
  for (int i = 0; i < 3; ++i) blobs[i].ray = KtRay(1, KtVector3d(i, 0, 0), KtVector3d(0, 0, 1));
  KtVector3d out = blobPoint(blobs);
  EXPECT_TRUE(allFinite(out));
  EXPECT_TRUE(vectorNear(out, KtVector3d(1, 0, 0), 1e-12));
}

}  // namespace ZTCL_TEST_FILE_ID

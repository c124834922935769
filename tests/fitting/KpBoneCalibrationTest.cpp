// Marker calibration: the deltas summed over frames and averaged onto the
// markers, pairs moved through their bones' orientations, the printed
// reports, and the bone report.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "FittingTestSupport.h"
#include "fitting/KhpMarkerFitError.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

// Creates a marker record on bone and sets its weight; pair is handed to the record's constructor.
KtMarkerRecord* mark(KpBone* bone, int32_t id, uint32_t type, const KtVector3d& local, double weight = 1,
                     KtMarkerRecord* pair = nullptr) {
  KtMarkerRecord* m = new KtMarkerRecord(id, type, local, bone, pair);
  m->weight = weight;
  return m;
}

// Sums as a run of frames would leave them.
void sums(KtMarkerRecord* m, const KtVector3d& s, double w) {
  // Sets the sums directly so averaging can be tested without posing frames.
  m->shiftSum = s;
  m->weightSum = w;
}

std::string captured(const std::function<void()>& run) {
  // Returns whatever run wrote to standard output, so reports can be compared as text.
  testing::internal::CaptureStdout();
  run();
  return testing::internal::GetCapturedStdout();
}

// Two bones under the root at the origin, a before b in the evaluation list.
struct TwoBones : Skeleton {
  TwoBones() {
    a = add("a", kRoot);
    b = add("b", kRoot);
  }
  void prepare() {
    root->buildEvaluationOrder();
    KpBone::prepareChainNoFold(root);
    // Markers are posed at x after the chain is prepared, so each test adds its markers first and
    // then calls prepare.
    KhpPoseMarkers(root, x);
  }
  KpBone* a;
  KpBone* b;
  KtVectorN x;
};

}  // namespace

TEST(KpBoneCalibration, FramesAverageOntoTheMarker) {
  TwoBones s;
  KtMarkerRecord* m = mark(s.a, 7, kMarkerFixed, KtVector3d(0, 0, 0));
  s.prepare();
  // With the marker at the origin, the frames measured at 1 and 3 add deltas of 1 and 3 to
  // shiftSum and a weight of 1 each to weightSum.
  for (double at : {1.0, 3.0}) {
    m->measured = KtVector3d(at, 0, 0);
    KpBone::accumulateMarkerPositions(s.root, s.x);
  }
  EXPECT_TRUE(vectorNear(m->shiftSum, KtVector3d(4, 0, 0), 0));
  EXPECT_EQ(m->weightSum, 2.0);
  // (1 + 3) / (2 + 2).
  EXPECT_EQ(captured([&] { KpBone::averageMarkerPositions(s.root, 0, 2); }), "");
  EXPECT_TRUE(vectorNear(m->localCoordinates, KtVector3d(1, 0, 0), 0));
  EXPECT_TRUE(vectorNear(m->localShift, KtVector3d(1, 0, 0), 0));
  EXPECT_EQ(m->weightSum, 0.0);
  // Removing the shift puts the marker back at its local origin.
  KpBone::unshiftMarkers(s.root);
  EXPECT_TRUE(vectorNear(m->localCoordinates, KtVector3d(0, 0, 0), 0));

  // A zero weight sum with prior 0 leaves the sums undivided.
  sums(m, KtVector3d(0, 2, 0), 0);
  // A first argument of 1 prints the header and, per marker, its delta followed by its id, here 0,
  // 2, 0 and 7.
  EXPECT_EQ(captured([&] { KpBone::averageMarkerPositions(s.root, 1, 0); }), "Marker deltas\n0  2  0  7\n");
}

TEST(KpBoneCalibration, AveragingByType) {
  TwoBones s;
  KtMarkerRecord* direction = mark(s.a, 1, kMarkerGlobalDirection, KtVector3d(1, 0, 0));
  KtMarkerRecord* scaling = mark(s.a, 2, kMarkerScaling, KtVector3d(0, 0, 0));
  KtMarkerRecord* generated = mark(s.b, 3, kMarkerGenerated, KtVector3d(1, 1, 1));
  s.prepare();
  sums(direction, KtVector3d(0, 1, 0), 1);
  sums(scaling, KtVector3d(5, 5, 5), 1);
  sums(generated, KtVector3d(0, 0, 3), 2);
  // Averaging with prior 1: the direction marker moves by (0, 1, 0) / 2 and is then normalised;
  // the generated marker moves by (0, 0, 3) / 3 to (1, 1, 2); the scaling marker is skipped.
  std::string out = captured([&] { KpBone::averageMarkerPositions(s.root, 1, 1); });
  // The direction stays a unit vector: (1, 0, 0) + (0, 0.5, 0) normalised.
  double r = 1 / std::sqrt(1.25);
  EXPECT_TRUE(vectorNear(direction->localCoordinates, KtVector3d(r, 0.5 * r, 0), 1e-15));
  EXPECT_TRUE(vectorNear(generated->localCoordinates, KtVector3d(1, 1, 2), 0));
  EXPECT_TRUE(vectorNear(scaling->localCoordinates, KtVector3d(0, 0, 0), 0));
  EXPECT_EQ(scaling->weightSum, 1.0);  // untouched
  std::ostringstream expected;
  // The printed delta of the direction marker is its new unit vector minus (1, 0, 0), hence r − 1;
  // the scaling marker prints no line.
  expected << "Marker deltas\n" << r - 1 << "  " << 0.5 * r << "  0  1\n0  0  1  3\n";
  EXPECT_EQ(out, expected.str());

  // Prior 0: (1, 0, 0) with (0, 1, 0) ends on the diagonal.
  direction->localCoordinates = KtVector3d(1, 0, 0);
  sums(direction, KtVector3d(0, 1, 0), 1);
  // With prior 0 the whole shift applies: (1, 1, 0), normalised onto the diagonal.
  KpBone::averageMarkerPositions(s.root, 0, 0);
  EXPECT_TRUE(vectorNear(direction->localCoordinates, KtVector3d(M_SQRT1_2, M_SQRT1_2, 0), 1e-15));

  // Without markers taking part: only the header.
  Skeleton bare;
  bare.add("lonely", kRoot);
  bare.root->buildEvaluationOrder();
  EXPECT_EQ(captured([&] { KpBone::averageMarkerPositions(bare.root, 1, 2); }), "Marker deltas\n");
}

TEST(KpBoneCalibration, OffsetsGoOnAtOnce) {
  TwoBones s;
  KtMarkerRecord* fixed = mark(s.a, 1, kMarkerFixed, KtVector3d(0, 0, 0));
  fixed->measured = KtVector3d(0, 0, 2);
  KtMarkerRecord* a1 = mark(s.a, 2, kMarkerArtificial, KtVector3d(0, 0, 0));
  mark(s.b, 3, kMarkerArtificial, KtVector3d(2, 0, 0), 1, a1);
  s.prepare();
  // With 0 as the last argument, the Fixed marker goes straight to its measured offset (0, 0, 2)
  // and the Artificial marker stays.
  KpBone::accumulateMarkerOffsets(s.root, s.x, 0);
  EXPECT_TRUE(vectorNear(fixed->localCoordinates, KtVector3d(0, 0, 2), 0));
  EXPECT_TRUE(vectorNear(a1->localCoordinates, KtVector3d(0, 0, 0), 0));
  KpBone::unshiftMarkers(s.root);
  EXPECT_TRUE(vectorNear(fixed->localCoordinates, KtVector3d(0, 0, 0), 0));
  // With Artificial markers: each moves to the mid-point of the pair.
  KpBone::accumulateMarkerOffsets(s.root, s.x, 1);
  EXPECT_TRUE(vectorNear(a1->localCoordinates, KtVector3d(1, 0, 0), 0));
}

TEST(KpBoneCalibration, PairsMoveTogetherThroughTheirOrientations) {
  // m on a, whose orientation turns a quarter about Z; its pair q on b.
  TwoBones s;
  s.a->hasOrientation = 1;
  // The quarter turn about Z carries a's shift into the frame of b and back, which gives the signs
  // traced below.
  s.a->orientation = rowRotation(2, M_PI / 2);
  KtMarkerRecord* m = mark(s.a, 1, kMarkerFixed, KtVector3d(0, 0, 0));
  KtMarkerRecord* q = mark(s.b, 2, kMarkerFixed, KtVector3d(0, 0, 0), 1, m);
  KtMarkerRecord* artificial = mark(s.b, 3, kMarkerArtificial, KtVector3d(0, 0, 0));
  KtMarkerRecord* twin = mark(s.b, 4, kMarkerDouble, KtVector3d(0, 0, 0));
  s.prepare();
  sums(m, KtVector3d(2, 0, 0), 1);
  sums(q, KtVector3d(0, 4, 0), 1);
  sums(artificial, KtVector3d(1, 1, 1), 1);
  sums(twin, KtVector3d(1, 1, 1), 1);
  std::string out = captured([&] { KpBone::reportMarkerPairs(s.root, 1, 1); });
  // Shares 2 and 2: m's own (1, 0, 0) halved plus q's (0, 2, 0) carried onto a
  // and halved, (−1, 0, 0): (−0.5, 0, 0); q gets it carried back, (0, 0.5, 0).
  EXPECT_TRUE(vectorNear(m->localCoordinates, KtVector3d(-0.5, 0, 0), 1e-15));
  EXPECT_TRUE(vectorNear(q->localCoordinates, KtVector3d(0, 0.5, 0), 1e-15));
  // The Artificial marker's sums are cleared and it does not move; the Double marker's weight sum
  // is left at 1.
  EXPECT_EQ(artificial->weightSum, 0.0);
  EXPECT_TRUE(vectorNear(artificial->localCoordinates, KtVector3d(0, 0, 0), 0));
  EXPECT_EQ(twin->weightSum, 1.0);
  std::ostringstream turned;
  // The expected shift text is printed with KtPrintVector3d so that its number format matches the
  // report.
  KtPrintVector3d(m->localShift, turned);
  EXPECT_EQ(out.substr(0, 18), " Paired Marker :  ");
  EXPECT_NE(out.find("  2\n"), std::string::npos) << out;
  EXPECT_NE(out.find("1 shifted " + turned.str() + " to " + turned.str() + "\n"), std::string::npos) << out;
  // q, visited after m, has nothing left to move.
  EXPECT_NE(out.find("2 shifted 0  0  0 to "), std::string::npos) << out;
}

TEST(KpBoneCalibration, BoneReport) {
  Skeleton s;
  // The bone sits at (0, 1, 0) from its parent, has graphics id 12 and turns about Z by variable
  // 3.
  KpBone* arm = s.add("arm", kRoot, KtPose(KtVector3d(0, 1, 0)), 12);
  addDof(arm, kRotate, 2, 3);
  mark(arm, 5, kMarkerFixed, KtVector3d(1, 2, 3));
  arm->mass = 2.5;
  // hand is appended to arm's children by hand, and the report lists it as a graphic child.
  arm->children.append(s.add("hand", "arm"));
  const std::string head =
      "arm     Body Name\n"
      "ReferenceSystemZero     Parent Name\n"
      "12    Graphics ID Number\n"
      "1  0  0\n0  1  0\n0  0  1\n0  1  0    Base 4 x 4 rel to Parent\n";
  const std::string tail =
      "2.5  Mass\n"
      "0  0  0  Local Mass Center\n"
      "0  0  0\n0  0  0\n0  0  0 Local Inertia Tensor\n"
      "Transformations\n"
      "Rotate     ZAxis  3\n"
      "\n"
      "Markers Attached\n"
      "Marker Id = 5\nMarker Type = Fixed\nLocal Coordinates = 1  2  3\nAttached to arm\nWeight = 1\n"
      " Body has 1 graphic children\n"
      "   hand\n";
  std::ostringstream rigid;
  KpBone::printReport(arm, rigid);
  EXPECT_EQ(rigid.str(), head + "Rigid    : Body Type\n" + tail);

  // Body type 1 inserts the twist variable, the fore-arm length and the axis between the head and
  // the common tail.
  arm->bodyType = 1;
  arm->twistVariable = 4;
  arm->foreArmLength = 0.5;
  arm->axis = KtVector3d(1, 0, 0);
  std::ostringstream foreArm;
  KpBone::printReport(arm, foreArm);
  EXPECT_EQ(foreArm.str(), head + "ForeArm  : Body Type\n4   Axial Rotation Driving Variable\n0.5   Fore Arm Length\n"
                                  "1  0  0   Fore Arm Direction\n" + tail);

  // Body type 2 prints the stretch variable and length, and the same axis as the stretch
  // direction.
  arm->bodyType = 2;
  arm->stretchVariable = 6;
  arm->stretchLength = 3;
  std::ostringstream stretch;
  KpBone::printReport(arm, stretch);
  EXPECT_EQ(stretch.str(), head + "Stretch  : Body Type\n6   Axial Stretch Driving Variable\n3   Stretch Length\n"
                                  "1  0  0   Stretch Direction\n" + tail);
}

}  // namespace ZTCL_TEST_FILE_ID

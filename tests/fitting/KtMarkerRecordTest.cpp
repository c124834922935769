// Marker records: construction on a bone, pairs, the local and world
// transforms through a bone's twist and stretch, the targets of every type,
// attaching and detaching with their effect on the active set, the flag walks
// and the dump.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <sstream>
#include <vector>

#include "analysis_kit/KtPose.h"
#include "analysis_kit/KtVectorN.h"
#include "fitting/KpBone.h"
#include "fitting/KtActiveSet.h"
#include "fitting/KtMarkerRecord.h"
#include "tests/analysis/AnalysisTestSupport.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

const KtVector3d kZero(0, 0, 0);

// An arbitrary rotation built from turns about three axes, plus a translation off the origin, so
// the rigid transforms and round trips below run through a general pose.
KtPose somePose() {
  return KtPose(product(rowRotation(0, 0.4), product(rowRotation(2, -1.3), rowRotation(1, 0.9))),
                KtVector3d(1, -2, 0.5));
}

// root (level 0) <- thigh (level 1, variable 1) <- shank (level 2, variable 2,
// twisting with variable 3 about X over length 2).
struct ThighAndShank {
  // The member initializers have already run here, so these pointers refer to this object's own
  // three bones; the axis lists give the thigh and shank one variable each, and the twist fields
  // below add variable 3 to the shank.
  ThighAndShank() {
    thigh.parent = &root;
    thigh.level = 1;
    shank.parent = &thigh;
    shank.level = 2;
    KtDoubleLinkedList thighAxes, shankAxes;
    thighAxes.append(new KtDofAxis(1, 0, 1));
    shankAxes.append(new KtDofAxis(1, 2, 2));
    thigh.addDofs(thighAxes);
    shank.addDofs(shankAxes);
    // Body type 1 makes the bone twist, as in the transform test, where 2 stretches and 3 does
    // both.
    shank.bodyType = 1;
    shank.twistVariable = 3;
    shank.foreArmLength = 2;
    shank.axis = KtVector3d(1, 0, 0);
    // No users yet, as the preparation of the chain leaves bones without markers.
    root.active = thigh.active = shank.active = 0;
  }
  KpBone root{"ReferenceSystemZero", "ReferenceSystemZero", KtPose(), nullptr, 0};
  KpBone thigh{"thigh", "ReferenceSystemZero", KtPose(), nullptr, 1};
  KpBone shank{"shank", "thigh", KtPose(), nullptr, 2};
};

}  // namespace

TEST(KtMarkerRecord, ConstructionHangsTheRecordOnItsBone) {
  KpBone bone("hand", "arm", KtPose(), nullptr, 7);
  // These records are created with new and never deleted here; the bone's markerStore counts them,
  // and deleting a bone is shown below to destroy the records on it.
  KtMarkerRecord* first = new KtMarkerRecord(3, kMarkerFixed, KtVector3d(1, 2, 3), &bone);
  KtMarkerRecord* second = new KtMarkerRecord(4, kMarkerReal, kZero, &bone);
  // With false, markerChain walks bone.markers; the records come out in construction order, so
  // each new record is added at the tail. fitMarkers stays null until attach.
  EXPECT_EQ(markerChain(bone.markers, false), std::vector<KtMarkerRecord*>({first, second}));
  EXPECT_EQ(bone.markerStore.count(), 2u);
  EXPECT_EQ(bone.fitMarkers, nullptr);

  // A new record starts with initialLocal equal to the given local point, a zero shift, weight 1,
  // no links, no rays and takingPart set to 1.
  EXPECT_EQ(first->tag, KtMarkerRecord::kTag);
  EXPECT_EQ(first->id, 3);
  EXPECT_EQ(first->type, uint32_t(kMarkerFixed));
  EXPECT_EQ(first->localCoordinates, KtVector3d(1, 2, 3));
  EXPECT_EQ(first->initialLocal, KtVector3d(1, 2, 3));
  EXPECT_EQ(first->localShift, kZero);
  EXPECT_EQ(first->bone, &bone);
  EXPECT_EQ(first->savedBone, &bone);
  EXPECT_EQ(first->weight, 1.0);
  EXPECT_EQ(first->pair, nullptr);
  EXPECT_EQ(first->reference, nullptr);
  EXPECT_EQ(first->dependents, nullptr);
  EXPECT_EQ(first->rayCount, 0u);
  EXPECT_EQ(first->takingPart, 1);
  // Every ray slot starts with weight 1 even though rayCount is 0.
  for (const KtRay& ray : first->rays) ASSERT_EQ(ray.weight, 1.0);

  // A null bone is accepted, and the record then hangs on no chain.
  KtMarkerRecord loose(1, kMarkerReal, kZero, nullptr);
  EXPECT_EQ(loose.bone, nullptr);
}

TEST(KtMarkerRecord, PairsPointBothWaysAndDestructionClearsTheOther) {
  auto first = std::make_unique<KtMarkerRecord>(1, kMarkerDouble, kZero, nullptr);
  // Passing a partner as the fifth argument links both records to each other.
  KtMarkerRecord second(2, kMarkerDouble, kZero, nullptr, first.get());
  EXPECT_EQ(first->pair, &second);
  EXPECT_EQ(second.pair, first.get());
  first.reset();
  EXPECT_EQ(second.pair, nullptr);

  // Placement new into static storage keeps the bytes readable after the destructor has run.
  alignas(KtMarkerRecord) static unsigned char storage[sizeof(KtMarkerRecord)];
  KtMarkerRecord* placed = new (storage) KtMarkerRecord(3, kMarkerReal, kZero, nullptr, &second);
  EXPECT_EQ(second.pair, placed);
  placed->~KtMarkerRecord();
  EXPECT_EQ(second.pair, nullptr);
  uint32_t tag;
  // The test reads the tag from the first bytes of the object; the destructor has zeroed it, so
  // the destroyed record no longer carries kTag.
  std::memcpy(&tag, storage, sizeof tag);
  EXPECT_EQ(tag, 0u);

  // Records on two bones: destroying one bone clears the pair on the other.
  KpBone* left = new KpBone("left", "root", KtPose(), nullptr, 1);
  KpBone right("right", "root", KtPose(), nullptr, 2);
  KtMarkerRecord* a = new KtMarkerRecord(4, kMarkerDouble, kZero, left);
  KtMarkerRecord* b = new KtMarkerRecord(5, kMarkerDouble, kZero, &right, a);
  // Deleting the bone destroys record a, and a's destructor clears b's pair although b sits on a
  // different bone.
  delete left;
  EXPECT_EQ(b->pair, nullptr);
}

TEST(KtMarkerRecord, TransformsThroughTwistAndStretch) {
  KtVectorN x(4);
  x[1] = M_PI / 2;  // twist variable 2
  x[3] = 2;         // stretch variable 4
  KtPose identity;
  KtVector3d out;

  KpBone twisting("forearm", "arm", KtPose(), nullptr, 1);
  twisting.bodyType = 1;
  twisting.twistVariable = 2;
  twisting.foreArmLength = 4;
  twisting.axis = KtVector3d(1, 0, 0);
  // Axial coordinate 2 of length 4: half the variable, a quarter turn about X.
  KtMarkerRecord::toWorld(out, identity, twisting, x, KtVector3d(2, 1, 0));
  // X stays 2, and the other two coordinates (1, 0) turn by π/4 to about (0.7071, 0.7071).
  EXPECT_TRUE(vectorNear(out, KtVector3d(2, std::cos(M_PI / 4), std::sin(M_PI / 4)), 1e-15));

  KpBone stretching("spine", "pelvis", KtPose(), nullptr, 2);
  stretching.bodyType = 2;
  stretching.stretchVariable = 4;
  stretching.stretchLength = 4;
  stretching.axis = KtVector3d(0, 0, 1);
  KtMarkerRecord::toWorld(out, identity, stretching, x, KtVector3d(1, 0, 2));
  // With the stretch variable at 2 and a length of 4, the axial coordinate 2 is expected to become
  // 3, and the off-axis coordinate 1 stays as it is.
  EXPECT_TRUE(vectorNear(out, KtVector3d(1, 0, 3), 1e-15));

  KpBone rigid("head", "neck", KtPose(), nullptr, 3);
  KtPose pose = somePose();
  KtVector3d p(0.3, -0.2, 1.1), expected;
  // A bone left at its default body type acts as rigid: the world point is the row transform of p
  // by the pose rotation, plus the translation.
  KtMatrix3d::transformRow(expected, pose.rotation, p);
  KtMarkerRecord::toWorld(out, pose, rigid, x, p);
  EXPECT_TRUE(vectorNear(out, expected + pose.translation, 1e-15));

  // toLocal undoes toWorld, also with both deformations on one bone.
  KpBone both("both", "root", KtPose(), nullptr, 4);
  both.bodyType = 3;
  both.twistVariable = 2;
  both.stretchVariable = 4;
  both.foreArmLength = 3;
  both.stretchLength = 5;
  // The axis is (1,2,2)/3, whose length is 3/3 = 1, so both deformations run along a direction
  // that matches no coordinate axis.
  both.axis = KtVector3d(1, 2, 2) * (1.0 / 3);
  KpBone* bones[] = {&twisting, &stretching, &rigid, &both};
  for (KpBone* bone : bones) {
    KtVector3d world, back;
    KtMarkerRecord::toWorld(world, pose, *bone, x, p);
    KtMarkerRecord::toLocal(back, pose, *bone, x, world);
    EXPECT_TRUE(vectorNear(back, p, 1e-14)) << bone->name;
  }
  KtMarkerRecord* onBoth = new KtMarkerRecord(1, kMarkerReal, p, &both);
  KtVector3d world, back;
  KtMarkerRecord::toWorld(world, pose, both, x, p);
  // The overload that takes a record is expected to give the same point as the bone overload when
  // the record sits on that bone.
  KtMarkerRecord::toLocal(back, pose, *onBoth, x, world);
  EXPECT_TRUE(vectorNear(back, p, 1e-14));

  // A driving variable outside the values counts as 0.
  twisting.twistVariable = 9;
  KtMarkerRecord::toWorld(out, identity, twisting, x, KtVector3d(2, 1, 0));
  // An exact comparison: with no twist applied, the point passes through untouched, with no
  // rounding at all.
  EXPECT_EQ(out, KtVector3d(2, 1, 0));
}

TEST(KtMarkerRecord, TargetsOfEveryType) {
  // A quarter turn about Z followed by a shift of 10 along X; the lambda below inverts this pose.
  KtPose pose(rowRotation(2, M_PI / 2), KtVector3d(10, 0, 0));
  KtVectorN x(1);
  const KtVector3d local(1, 1, 1), unchanged(7, 7, 7);
  // The local point of a world position: (q − t) turned back by −90° about Z.
  auto localOf = [](const KtVector3d& q) { return KtVector3d(q.y, -(q.x - 10), q.z); };

  // One case of computePosition: the record's type, the pair it may have with that pair's type and
  // ray count, the record's own ray count, and the localShift expected afterwards.
  struct Row {
    const char* name;
    uint32_t type;
    bool withPair;
    uint32_t pairType;
    uint32_t pairRays;
    uint32_t rays;
    KtVector3d shift;
  };
  // The world positions the record and its pair hold for this test, and the measured positions
  // they would be fitted to; the target of each case is one of these or a value derived from them.
  const KtVector3d measured(12, 3, 4), world(11, 5, 2), pairMeasured(14, 1, 0), pairWorld(13, 1, 6);
  const KtVector3d mid = (world + pairWorld) * 0.5;
  KtVector3d sum = world + pairWorld;
  sum.normalize();
  KtVector3d turnedBack;
  // The measured vector is rotated without the translation; this is the expected target of a
  // global direction record.
  KtPose::rotateColumn(turnedBack, pose.rotation, measured);
  KtVector3d turnedSum;
  KtPose::rotateColumn(turnedSum, pose.rotation, sum);

  // Each expected shift is the target's local point minus the record's local (1,1,1). For example,
  // measured (12,3,4) maps to local (3,−2,4), so the shift is (2,−3,3). The value "unchanged"
  // means computePosition left localShift alone.
  const Row table[] = {
      {"real with rays", kMarkerReal, false, 0, 0, 2, localOf(measured) - local},
      {"real without rays, paired", kMarkerReal, true, kMarkerReal, 0, 0, localOf(mid) - local},
      {"real without rays or pair", kMarkerReal, false, 0, 0, 0, unchanged},
      {"fixed", kMarkerFixed, false, 0, 0, 0, localOf(measured) - local},
      {"double, fixed pair", kMarkerDouble, true, kMarkerFixed, 0, 0, localOf(pairMeasured) - local},
      {"double, pair with rays", kMarkerDouble, true, kMarkerReal, 3, 0, localOf(pairMeasured) - local},
      {"double, unobserved pair", kMarkerDouble, true, kMarkerReal, 0, 0, localOf(mid) - local},
      {"double without pair", kMarkerDouble, false, 0, 0, 0, unchanged},
      {"artificial", kMarkerArtificial, true, kMarkerArtificial, 0, 0, localOf(mid) - local},
      {"scaling", kMarkerScaling, true, kMarkerFixed, 0, 0, unchanged},
      {"global direction", kMarkerGlobalDirection, false, 0, 0, 0, turnedBack - local},
      {"direction pair", kMarkerDirectionPair, true, kMarkerDirectionPair, 0, 0, turnedSum - local},
      {"duplicate, fixed pair", kMarkerDuplicate, true, kMarkerFixed, 0, 0, localOf(pairMeasured) - local},
      {"duplicate, unobserved pair", kMarkerDuplicate, true, kMarkerReal, 0, 0, localOf(pairWorld) - local},
      {"generated", kMarkerGenerated, true, kMarkerFixed, 0, 0, localOf(pairWorld) - local},
      {"unknown type", 10, true, kMarkerFixed, 0, 0, unchanged},
  };
  for (const Row& row : table) {
    KtMarkerRecord r(1, row.type, local, nullptr);
    std::unique_ptr<KtMarkerRecord> pair;
    if (row.withPair) {
      // The pair is declared after r, so it is destroyed first at the end of each pass, and its
      // destructor clears r.pair while r still exists.
      pair = std::make_unique<KtMarkerRecord>(2, row.pairType, kZero, nullptr, &r);
      pair->measured = pairMeasured;
      pair->world = pairWorld;
      pair->rayCount = row.pairRays;
    }
    r.measured = measured;
    r.world = world;
    r.rayCount = row.rays;
    // The shift is preset to (7,7,7) so that a case where computePosition writes nothing shows up
    // as that value.
    r.localShift = unchanged;
    KtMarkerRecord::computePosition(r, pose, x);
    EXPECT_TRUE(vectorNear(r.localShift, row.shift, 1e-13)) << row.name;
  }
}

TEST(KtMarkerRecord, ArtificialPairSharesOneMidpoint) {
  KtPose pose = somePose();
  KtVectorN x;
  KtMarkerRecord a(1, kMarkerArtificial, KtVector3d(0, 0, 0), nullptr);
  KtMarkerRecord b(2, kMarkerArtificial, KtVector3d(0, 0, 0), nullptr, &a);
  a.world = KtVector3d(1, 2, 3);
  b.world = KtVector3d(-3, 0, 5);
  KtMarkerRecord::computePosition(a, pose, x);
  KtMarkerRecord::computePosition(b, pose, x);
  // Both records of the artificial pair get the same shift, that is, the midpoint of their two
  // world positions in local terms.
  EXPECT_TRUE(vectorNear(a.localShift, b.localShift, 1e-15));
  KtVector3d world;
  KpBone rigid("rigid", "root", KtPose(), nullptr, 1);
  KtMarkerRecord::toWorld(world, pose, rigid, x, a.localShift);
  // The midpoint of (1,2,3) and (−3,0,5) is (−1,1,4). Both local points are zero, so the shift is
  // the whole local target, and mapping it back through the pose returns that midpoint.
  EXPECT_TRUE(vectorNear(world, KtVector3d(-1, 1, 4), 1e-14));
}

TEST(KtMarkerRecord, OneGlobalComponentProjectsOntoThePlane) {
  KtPose identity;
  KtVectorN x;
  KtMarkerRecord r(1, kMarkerOneGlobalComponent, kZero, nullptr);
  r.world = KtVector3d(1, 2, 3);
  r.direction = KtVector3d(0, 0, 1);
  r.measured = KtVector3d(0, 0, 5);
  KtMarkerRecord::computePosition(r, identity, x);
  // The X and Y components come from the world position (1,2,3); only the component along the
  // direction comes from the measured (0,0,5).
  EXPECT_EQ(r.localShift, KtVector3d(1, 2, 5));

  KtMarkerRecord reference(2, kMarkerReal, kZero, nullptr);
  reference.measured = KtVector3d(9, 9, -1);
  r.reference = &reference;
  r.localShift = KtVector3d(7, 7, 7);
  KtMarkerRecord::computePosition(r, identity, x);
  EXPECT_EQ(r.localShift, KtVector3d(7, 7, 7));  // the reference has no rays
  reference.rayCount = 1;
  KtMarkerRecord::computePosition(r, identity, x);
  // Once the reference has a ray, its measured value along Z (−1) replaces the record's own.
  EXPECT_EQ(r.localShift, KtVector3d(1, 2, -1));
}

TEST(KtMarkerRecord, AttachAndDetachKeepChainsCountersAndVariables) {
  ThighAndShank s;
  KtActiveSet set(4);
  KtMarkerRecord* knee = new KtMarkerRecord(1, kMarkerReal, kZero, &s.shank);
  KtMarkerRecord* ankle = new KtMarkerRecord(2, kMarkerReal, kZero, &s.shank);
  // takingPart is cleared by hand so that attach setting it again can be seen.
  knee->takingPart = ankle->takingPart = 0;

  KtMarkerRecord::attach(*knee, set);
  EXPECT_EQ(markerChain(s.shank.fitMarkers, true), std::vector<KtMarkerRecord*>({knee}));
  EXPECT_EQ(knee->takingPart, 1);
  EXPECT_EQ(s.shank.active, 1u);
  EXPECT_EQ(s.thigh.active, 1u);
  EXPECT_EQ(s.root.active, 0u);  // the root is never counted
  // Variables 1, 2 and 3 become active: the thigh's, the shank's and the shank's twist. The root
  // adds none.
  EXPECT_EQ(set.activeCount, 3);
  EXPECT_EQ(dependentsOf(set, 1), std::vector<KpBone*>({&s.thigh, &s.shank}));
  EXPECT_EQ(dependentsOf(set, 2), std::vector<KpBone*>({&s.shank}));
  EXPECT_EQ(dependentsOf(set, 3), std::vector<KpBone*>({&s.shank}));
  // Index 3 is variable 4, which no bone uses, so it stays inactive.
  EXPECT_EQ(set.active[3], 0);

  // A second record on the same bone only joins the chain; a repeated attach changes nothing.
  KtMarkerRecord::attach(*ankle, set);
  KtMarkerRecord::attach(*ankle, set);
  // The later record is placed at the head of the chain, and a second attach of the same record
  // does not add it twice.
  EXPECT_EQ(markerChain(s.shank.fitMarkers, true), std::vector<KtMarkerRecord*>({ankle, knee}));
  EXPECT_EQ(s.shank.active, 1u);

  KtMarkerRecord::detach(*knee, set);
  EXPECT_EQ(markerChain(s.shank.fitMarkers, true), std::vector<KtMarkerRecord*>({ankle}));
  EXPECT_EQ(knee->takingPart, 0);
  // The ankle still holds the shank in the fit, so no counter or variable drops.
  EXPECT_EQ(set.activeCount, 3);
  KtMarkerRecord::detach(*knee, set);
  EXPECT_EQ(s.shank.active, 1u);

  KtMarkerRecord::detach(*ankle, set);
  EXPECT_EQ(s.shank.fitMarkers, nullptr);
  EXPECT_EQ(s.shank.active, 0u);
  EXPECT_EQ(s.thigh.active, 0u);
  EXPECT_EQ(set.activeCount, 0);
  // Once the last record is gone, every variable's list of dependent bones is empty again.
  for (int v = 1; v <= 4; ++v) EXPECT_EQ(set.dependents[v - 1], nullptr) << v;
}

TEST(KtMarkerRecord, AttachTakesThePairAlong) {
  ThighAndShank s;
  KtActiveSet set(4);
  KtMarkerRecord* onShank = new KtMarkerRecord(1, kMarkerDouble, kZero, &s.shank);
  KtMarkerRecord* onThigh = new KtMarkerRecord(2, kMarkerDouble, kZero, &s.thigh, onShank);
  onShank->takingPart = onThigh->takingPart = 0;
  // Attaching one record of a pair also puts its partner on its own bone's chain.
  KtMarkerRecord::attach(*onShank, set);
  EXPECT_EQ(markerChain(s.thigh.fitMarkers, true), std::vector<KtMarkerRecord*>({onThigh}));
  EXPECT_EQ(onThigh->takingPart, 1);
  EXPECT_EQ(s.thigh.active, 2u);  // once for the shank's chain, once for its own
  EXPECT_EQ(dependentsOf(set, 1), std::vector<KpBone*>({&s.thigh, &s.shank}));

  KtMarkerRecord::detach(*onShank, set);
  EXPECT_EQ(s.thigh.fitMarkers, nullptr);
  EXPECT_EQ(s.thigh.active, 0u);
  EXPECT_EQ(set.activeCount, 0);
  // Detaching the shank's record takes its partner off the thigh as well.
  EXPECT_EQ(onThigh->takingPart, 0);
}

TEST(KtMarkerRecord, FlagWalksFollowDependentsAndPairs) {
  KtMarkerRecord head(1, kMarkerReal, kZero, nullptr);
  std::vector<std::unique_ptr<KtMarkerRecord>> records;
  for (int i = 0; i < 3; ++i) {
    records.push_back(std::make_unique<KtMarkerRecord>(10 + i, kMarkerReal, kZero, nullptr));
    records.push_back(std::make_unique<KtMarkerRecord>(20 + i, kMarkerReal, kZero, nullptr, records.back().get()));
  }
  KtMarkerRecord deep(30, kMarkerReal, kZero, nullptr);
  // The head reaches records 10–12 directly, the records 20–22 only through their pairs, and deep
  // only through record 10.
  for (int i = 0; i < 3; ++i) head.addDependent(records[2 * i].get());
  records[0]->addDependent(&deep);
  // A loop back to the head ends the walk.
  deep.addDependent(&head);
  // A record that lists itself is the second loop the walk must end on.
  records[2]->addDependent(records[2].get());
  for (auto& r : records) r->takingPart = 0;
  deep.takingPart = 0;

  KtMarkerRecordListMarkChanged(head.dependents);
  for (auto& r : records) EXPECT_EQ(r->takingPart, 1) << r->id;
  EXPECT_EQ(deep.takingPart, 1);
  KtMarkerRecordListClearChanged(head.dependents);
  for (auto& r : records) EXPECT_EQ(r->takingPart, 0) << r->id;
  EXPECT_EQ(deep.takingPart, 0);
}

TEST(KtMarkerRecord, Dump) {
  KpBone thigh("LeftThigh", "Pelvis", KtPose(), nullptr, 1);
  KpBone shank("LeftShank", "LeftThigh", KtPose(), nullptr, 2);
  KtMarkerRecord* knee = new KtMarkerRecord(5, kMarkerReal, KtVector3d(0.1, -2.5, 1.0 / 3), &thigh);
  KtMarkerRecord* other = new KtMarkerRecord(6, kMarkerDouble, kZero, &shank, knee);
  knee->weight = 0.75;
  std::ostringstream s;
  KtMarkerRecordDump(*knee, s);
  EXPECT_EQ(s.str(),
            "Marker Id = 5\nMarker Type = Real\nLocal Coordinates = 0.1  -2.5  0.33333333333333\n"
            "Attached to LeftThigh\nWeight = 0.75\nPair marker Id = 6   attached to body LeftShank\n");
  // The dump puts the stream's precision back to the default of 6.
  EXPECT_EQ(s.precision(), 6);

  other->type = 12;
  other->pair = knee->pair = nullptr;
  std::ostringstream t;
  KtMarkerRecordDump(*other, t);
  // A type with no name prints as an empty string, and with the pair links cleared the pair line
  // is left out.
  EXPECT_EQ(t.str(), "Marker Id = 6\nMarker Type = \nLocal Coordinates = 0  0  0\nAttached to LeftShank\nWeight = 1\n");
}

}  // namespace ZTCL_TEST_FILE_ID

// Chain kinematics: forward kinematics and the rest pose, folding constant
// bones into their parents and unfolding them, active counts, the variables
// and dependents of a chain, and the preparation of a chain for fitting.

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "FittingTestSupport.h"
#include "fitting/KhpMarkerFitError.h"
#include "fitting/KhpMinimizer.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

const double kPi = 3.14159265358979323846;

// Turns the set's 0-based order entries into 1-based variable numbers, reading only the first
// activeCount slots, so expectations read as variable numbers: order {0, 2} gives {1, 3}.
std::vector<int> activeVariables(const KtActiveSet& s) {
  std::vector<int> v;
  for (int k = 0; k < s.activeCount; ++k) v.push_back(s.order[k] + 1);
  return v;
}

// root <- hip (variable 1 about X) <- shaft (constant: 0.5 rad about Y, 2 along
// Z) <- knee (variable 2 about Z, a marker) <- foot (variable 3 along Y, a
// marker); shaft also carries the side bone toe (constant, no markers).
struct Leg : Skeleton {
  // addDof takes the bone, the kind, the axis row and the variable, with -1 plus a fifth value
  // making a constant record. The records and markers must be in place before buildEvaluationOrder
  // links parents and the evaluation list that kinematics walk.
  Leg() {
    addDof(hip, kRotate, 0, 1);
    addDof(shaft, kRotate, 1, -1, 0.5);
    addDof(shaft, kTranslate, 2, -1, 2.0);
    addDof(knee, kRotate, 2, 2);
    addDof(foot, kTranslate, 1, 3);
    addDof(toe, kRotate, 0, -1, 0.25);
    // Only knee and foot carry markers. That is why knee cannot fold, while shaft (constant) and
    // toe (nothing below it) can.
    kneeMarker = new KtMarkerRecord(1, kMarkerFixed, KtVector3d(0.1, 0.2, 0.3), knee);
    footMarker = new KtMarkerRecord(2, kMarkerFixed, KtVector3d(0, 0, 1), foot);
    root->buildEvaluationOrder();
  }
  // Default member initialisers run before the constructor body, so every bone exists when the
  // body adds records. The last argument is the bone's id, 1 to 5 in declaration order.
  KpBone* hip = add("hip", kRoot, poseOf(2, 0.3, KtVector3d(0, 1, 0)), 1);
  KpBone* shaft = add("shaft", "hip", poseOf(0, -0.2, KtVector3d(0.5, 0, 0)), 2);
  KpBone* knee = add("knee", "shaft", poseOf(1, 0.7, KtVector3d(0, 0, 1)), 3);
  KpBone* foot = add("foot", "knee", KtPose(KtVector3d(0, -1, 0)), 4);
  KpBone* toe = add("toe", "shaft", poseOf(2, 1.0, KtVector3d(1, 1, 1)), 5);
  KtMarkerRecord* kneeMarker;
  KtMarkerRecord* footMarker;
};

// Runs forward kinematics with x, then copies each bone's world pose along the evaluation list.
// Later kinematics calls therefore cannot change a saved snapshot.
std::map<std::string, KtPose> worldPoses(KpBone* root, const KtVectorN& x) {
  KpBoneForwardKinematics(root, x);
  std::map<std::string, KtPose> poses;
  for (KpBone* b = root; b; b = b->next) poses[b->name.chars()] = b->world;
  return poses;
}

}  // namespace

TEST(KpBoneChain, ForwardKinematicsTurnsTheRowsAndWritesTheRecords) {
  Skeleton s;
  KpBone* arm = s.add("arm", kRoot, KtPose(KtVector3d(1, 2, 3)));
  // addDof returns the record, so the test can read what kinematics writes into it. turn and
  // ignored both read variable 1.
  KtDofAxis* turn = addDof(arm, kRotate, 2, 1);
  KtDofAxis* shift = addDof(arm, kTranslate, 0, 2);
  KtDofAxis* ignored = addDof(arm, kRotate, 5, 1);
  s.root->buildEvaluationOrder();

  // π/2 about Z maps row 0 to row 1 and row 1 to −row 0.
  KpBoneForwardKinematics(s.root, values({kPi / 2, 3}));
  // arm's local rotation is the identity, so after the π/2 turn about Z the rows are (0,1,0),
  // (−1,0,0), (0,0,1). The shift of 3 then runs along the new row 0, taking (1,2,3) to (1,5,3).
  const KtMatrix3d& r = arm->world.rotation;
  EXPECT_TRUE(vectorNear(r.row(0), KtVector3d(0, 1, 0), 1e-15));
  EXPECT_TRUE(vectorNear(r.row(1), KtVector3d(-1, 0, 0), 1e-15));
  EXPECT_TRUE(vectorNear(r.row(2), KtVector3d(0, 0, 1), 0));
  EXPECT_EQ(arm->world.hasRotation, 1);
  // The translation moves along row 0 as the turn left it.
  EXPECT_TRUE(vectorNear(arm->world.translation, KtVector3d(1, 5, 3), 1e-15));

  // The turn's record holds the row it turned about and the position at that moment. Its moment is
  // cross((1,2,3), (0,0,1)) = (2,−1,0).
  EXPECT_TRUE(vectorNear(turn->direction, KtVector3d(0, 0, 1), 0));
  EXPECT_TRUE(vectorNear(turn->jointPosition, KtVector3d(1, 2, 3), 0));
  EXPECT_TRUE(vectorNear(turn->moment, KtVector3d::cross(KtVector3d(1, 2, 3), KtVector3d(0, 0, 1)), 0));
  // The shift's direction is row 0 after the turn, which shows records apply in order. A
  // translation record leaves jointPosition at zero.
  EXPECT_TRUE(vectorNear(shift->direction, KtVector3d(0, 1, 0), 1e-15));
  EXPECT_TRUE(vectorNear(shift->jointPosition, KtVector3d(0, 0, 0), 0));
  EXPECT_TRUE(vectorNear(ignored->direction, KtVector3d(0, 0, 0), 0));  // axis code 5: untouched

  // The rest pose leaves the records out.
  s.root->poseRest();
  // poseRest drops both records, so arm's world pose returns to its local pose.
  EXPECT_TRUE(posesEqual(arm->world, arm->local));
}

// The expected poses are built by hand, in record order, and compared with the kinematics result.
TEST(KpBoneChain, ForwardKinematicsMatchesTheComposedPoses) {
  Leg s;
  KtVectorN x = values({0.4, -1.1, 0.3});
  KpBoneForwardKinematics(s.hip, x);  // any bone of the list finds the head
  KtPose hip = s.hip->local;
  // The variable turn multiplies onto the local rotation from the left, so it acts about the
  // bone's own X row.
  hip.rotation = product(rowRotation(0, 0.4), hip.rotation);
  KtPose shaft = s.shaft->local;
  // compose places shaft's local pose in hip's world frame before shaft's own records act.
  shaft.compose(hip);
  shaft.rotation = product(rowRotation(1, 0.5), shaft.rotation);
  // The constant 2 along Z runs along row 2 of the rotation that the constant 0.5 rad turn about Y
  // has just produced.
  shaft.translation += shaft.rotation.row(2) * 2.0;
  EXPECT_TRUE(posesNear(s.hip->world, hip, 1e-14));
  EXPECT_TRUE(posesNear(s.shaft->world, shaft, 1e-14));
}

TEST(KpBoneChain, AMissingParentPosesTheBoneFromTheHead) {
  Skeleton s;
  s.root->local = poseOf(0, 0.3, KtVector3d(4, 5, 6));
  KpBone* lost = s.add("lost", "nowhere", poseOf(1, 0.2, KtVector3d(1, 0, 0)));
  s.root->buildEvaluationOrder();
  // With no parent found, the bone stays parentless and comes directly after the head in the
  // evaluation list.
  ASSERT_EQ(lost->parent, nullptr);
  ASSERT_EQ(s.root->next, lost);
  KtPose expected = lost->local;
  // The orphan is placed in the head's frame, so both kinematics and the rest pose give local
  // composed with the head's local pose.
  expected.compose(s.root->local);
  KpBoneForwardKinematics(s.root, KtVectorN());
  EXPECT_TRUE(posesNear(lost->world, expected, 1e-15));
  s.root->poseRest();
  EXPECT_TRUE(posesNear(lost->world, expected, 1e-15));
}

TEST(KpBoneChain, ARecordWithVariableZeroHasTheValueZero) {
  Skeleton s;
  KpBone* b = s.add("b", kRoot);
  KtDofAxis* zero = addDof(b, kTranslate, 0, 0);
  s.root->buildEvaluationOrder();
  // Variable numbers are 1-based, so the value 7 belongs to variable 1. Variable 0 reads 0
  // whatever the vector holds.
  EXPECT_EQ(KpDofValue(*zero, values({7})), 0.0);
  KpBoneForwardKinematics(s.root, values({7}));
  EXPECT_TRUE(vectorNear(b->world.translation, KtVector3d(0, 0, 0), 0));
  // Marker posing reads the record the same way and leaves the translation at zero.
  KhpPoseMarkers(s.root, values({7}));
  EXPECT_TRUE(vectorNear(b->world.translation, KtVector3d(0, 0, 0), 0));
  // It counts as constant for folding.
  EXPECT_EQ(b->hasVariableDof(), 0);
  // A variable past the value vector counts as 0 too.
  KtDofAxis far(kTranslate, 0, 9);
  // Variable 9 lies past the length-1 vector and also reads 0.
  EXPECT_EQ(KpDofValue(far, values({7})), 0.0);
}

TEST(KpBoneChain, ConstantBonesFoldAndUnfoldAllRestoresTheChain) {
  Leg s;
  KtVectorN x = values({0.4, -1.1, 0.3});
  // The world poses and local poses are snapshotted before any folding. They are later compared
  // with the folded and the restored chain.
  std::map<std::string, KtPose> before = worldPoses(s.root, x);
  std::map<std::string, KtPose> locals;
  for (KpBone* b = s.root; b; b = b->next) locals[b->name.chars()] = b->local;

  KtActiveSet set(3);
  // prepareChain folds the chain, fills the set with the chain's variables and builds their
  // dependents, as the checks below show.
  KpBone::prepareChain(s.root, set);
  // shaft (constant) and toe (no markers below it) fold into hip.
  EXPECT_EQ(orderNames(s.root), std::vector<std::string>({kRoot, "hip", "knee", "foot"}));
  // An unfolded count of 0 marks a folded bone, which leaves the evaluation list.
  EXPECT_EQ(s.shaft->unfolded, 0u);
  EXPECT_EQ(s.toe->unfolded, 0u);
  EXPECT_EQ(s.knee->parent, s.hip);
  EXPECT_STREQ(s.knee->parentName.chars(), "hip");
  ASSERT_EQ(s.hip->children.count(), 2);
  EXPECT_EQ(s.hip->children[0], s.shaft);
  EXPECT_EQ(s.hip->children[1], s.toe);
  ASSERT_EQ(s.shaft->children.count(), 2);  // handed over knee and toe
  EXPECT_EQ(s.shaft->children[0], s.knee);
  // fixedPose gives shaft's pose with its constant records applied. Folding composes this into
  // knee's local pose, so knee keeps its world pose without shaft.
  KtPose fixed;
  s.shaft->fixedPose(fixed);
  KtPose knee = locals["knee"];
  knee.compose(fixed);
  EXPECT_TRUE(posesEqual(s.knee->local, knee));

  // The folded chain poses the remaining bones where they were.
  std::map<std::string, KtPose> after = worldPoses(s.root, x);
  for (const char* name : {"hip", "knee", "foot"}) EXPECT_TRUE(posesNear(after[name], before[name], 1e-14)) << name;

  // All three variables stay active after the fold.
  EXPECT_EQ(activeVariables(set), std::vector<int>({1, 2, 3}));
  // Each variable lists the bones at and below the one it moves, deepest first. Variable 1 on hip
  // reaches hip, knee and foot.
  EXPECT_EQ(dependentsOf(set, 1), std::vector<KpBone*>({s.foot, s.knee, s.hip}));
  EXPECT_EQ(dependentsOf(set, 2), std::vector<KpBone*>({s.foot, s.knee}));
  EXPECT_EQ(dependentsOf(set, 3), std::vector<KpBone*>({s.foot}));

  // Making variable 3 unavailable before unfoldAll shows that unfoldAll re-collects the variables
  // only among those still available.
  set.available[2] = 0;
  set.clear();
  KpBone::unfoldAll(s.root, set);
  EXPECT_EQ(activeVariables(set), std::vector<int>({1, 2}));
  EXPECT_EQ(orderNames(s.root), std::vector<std::string>({kRoot, "hip", "shaft", "knee", "toe", "foot"}));
  for (KpBone* b = s.root; b; b = b->next) {
    EXPECT_TRUE(posesEqual(b->local, locals[b->name.chars()])) << b->name.chars();
    // After unfolding, every bone is back in the list with its count at 1 and its fold history
    // emptied.
    EXPECT_EQ(b->unfolded, 1u);
    EXPECT_EQ(b->children.count(), 0);
  }
  EXPECT_EQ(s.knee->parent, s.shaft);
  EXPECT_EQ(s.toe->parent, s.shaft);
  EXPECT_STREQ(s.knee->parentName.chars(), "shaft");
}

TEST(KpBoneChain, FoldingRefusals) {
  Leg s;
  // heel hangs from shaft with no records and no markers.
  KpBone* heel = s.add("heel", "shaft");
  s.root->buildEvaluationOrder();
  s.root->markActiveBones();
  // foot, with its own marker, counts 1, and knee and hip count 2. toe, with no markers at or
  // below it, counts 0.
  EXPECT_EQ(s.hip->active, 2u);
  EXPECT_EQ(s.knee->active, 2u);
  EXPECT_EQ(s.foot->active, 1u);
  EXPECT_EQ(s.toe->active, 0u);
  EXPECT_EQ(s.root->active, 3u);  // the head's own value only grows

  EXPECT_EQ(s.root->foldIntoParent(), 0);  // no parent
  EXPECT_EQ(s.knee->foldIntoParent(), 0);  // markers
  EXPECT_EQ(s.hip->foldIntoParent(), 0);   // active with a variable record
  // An inactive bone folds whatever its records.
  addDof(s.toe, kRotate, 1, 2);
  // toe is inactive, so it folds even though it now carries a variable record.
  EXPECT_EQ(s.toe->foldIntoParent(), 1);
  EXPECT_EQ(s.toe->foldIntoParent(), 0);  // already folded
  // heel also folds into shaft, after toe, so shaft's children list holds toe then heel.
  EXPECT_EQ(heel->foldIntoParent(), 1);
  // Unfolding undoes only the parent's last fold.
  EXPECT_EQ(s.knee->unfoldFromParent(), 0);  // not folded
  // toe is not shaft's most recent fold while heel is still folded, so toe cannot unfold yet.
  // Folds undo last-in, first-out.
  EXPECT_EQ(s.toe->unfoldFromParent(), 0);
  EXPECT_EQ(heel->unfoldFromParent(), 1);
  EXPECT_EQ(s.toe->unfoldFromParent(), 1);
  EXPECT_EQ(s.toe->unfoldFromParent(), 0);
  // Once both have unfolded, shaft's children list is empty again.
  EXPECT_EQ(s.shaft->children.count(), 0);
}

TEST(KpBoneChain, OrientationsFollowTheFixedRotationOfAFold) {
  Leg s;
  KtActiveSet set(3);
  // The orientation flags are set before preparation, so the folds write each bone's fixed
  // rotation into it.
  s.toe->hasOrientation = 1;
  s.shaft->hasOrientation = 1;
  KpBone::prepareChain(s.root, set);
  KtPose shaftFixed, toeFixed;
  s.shaft->fixedPose(shaftFixed);
  s.toe->fixedPose(toeFixed);
  // Both checks are exact, because the fold stores the fixed rotation itself.
  EXPECT_TRUE(matrixNear(s.shaft->orientation, shaftFixed.rotation, 0));
  EXPECT_TRUE(matrixNear(s.toe->orientation, toeFixed.rotation, 0));
  KpBone::unfoldAll(s.root, set);

  // A bone folded into another carries its orientation along when that one folds.
  Leg t;
  t.toe->hasOrientation = 1;
  t.root->markActiveBones();
  KtPose first, second;
  t.toe->fixedPose(first);
  // toe is folded by hand into shaft first, and shaft later into hip.
  ASSERT_EQ(t.toe->foldIntoParent(), 1);
  t.root->buildEvaluationOrder();
  t.shaft->fixedPose(second);
  ASSERT_EQ(t.shaft->foldIntoParent(), 1);
  // toe's orientation is its own fixed rotation times shaft's fixed rotation, applied when shaft
  // folds. shaft's own orientation stays the identity because its flag is not set.
  EXPECT_TRUE(matrixNear(t.toe->orientation, product(first.rotation, second.rotation), 1e-15));
  EXPECT_TRUE(matrixNear(t.shaft->orientation, KtMatrix3d(1.0), 0));
  // hip's children list shows toe handed over ahead of shaft.
  ASSERT_EQ(t.hip->children.count(), 2);
  EXPECT_EQ(t.hip->children[0], t.toe);
  EXPECT_EQ(t.hip->children[1], t.shaft);
}

TEST(KpBoneChain, UnfoldingGivesHandedOverMarkersBackToTheirBone) {
  Skeleton s;
  KpBone* parent = s.add("parent", kRoot);
  KpBone* folded = s.add("folded", "parent", poseOf(2, 0.6, KtVector3d(1, 2, 0)));
  // folded has a constant translation, so its fixed pose is not the identity.
  addDof(folded, kTranslate, 0, -1, 0.5);
  // parent carries one marker of its own, which must stay with it.
  new KtMarkerRecord(1, kMarkerFixed, KtVector3d(0, 0, 1), parent);
  s.root->buildEvaluationOrder();
  s.root->markActiveBones();
  ASSERT_EQ(folded->foldIntoParent(), 1);

  // Markers attached to the folded bone in the parent's coordinates, at the
  // tail of the parent's chain and in its store.
  KtPose fixed;
  folded->fixedPose(fixed);
  KtVector3d local(0.3, -0.2, 0.9);
  // inParent is fixed.translation plus fixed.rotation applied to local, which expresses local in
  // parent coordinates.
  KtVector3d inParent = fixed.translation;
  KtPose::accumulateRotated(fixed.rotation, local, inParent);
  KtMarkerRecord* a = new KtMarkerRecord(2, kMarkerFixed, inParent, parent);
  KtMarkerRecord* b = new KtMarkerRecord(3, kMarkerFixed, inParent, parent);
  // folded->markers points at a, the first of the markers handed over at the tail of parent's
  // chain.
  folded->markers = a;

  EXPECT_EQ(folded->unfoldFromParent(), 1);
  // After the unfold, parent keeps only its own marker, in both its chain and its store.
  EXPECT_EQ(markerChain(parent->markers, false).size(), 1u);
  EXPECT_EQ(parent->markerStore.count(), 1u);
  EXPECT_EQ(folded->markerStore.count(), 2u);
  EXPECT_EQ(markerChain(folded->markers, false), std::vector<KtMarkerRecord*>({a, b}));
  EXPECT_EQ(markerChain(parent->fitMarkers, true).size(), 1u);
  EXPECT_EQ(markerChain(folded->fitMarkers, true), std::vector<KtMarkerRecord*>({a, b}));
  for (KtMarkerRecord* m : {a, b}) {
    EXPECT_EQ(m->bone, folded);
    // Unfolding maps each coordinate back through the fixed pose into folded's frame, recovering
    // local to within rounding.
    EXPECT_TRUE(vectorNear(m->localCoordinates, local, 1e-15));
  }
  // Each record has one owner: the tree frees each once.
}

TEST(KpBoneChain, PreparationSavesTheBaseAndSelectsEveryMarker) {
  Leg s;
  // A paired marker and a dependent marker are added on the root. All flags are then cleared and
  // knee's marker is disturbed, so that preparation must restore them.
  KtMarkerRecord* pairOnRoot = new KtMarkerRecord(3, kMarkerDouble, KtVector3d(0, 0, 0), s.root, s.kneeMarker);
  KtMarkerRecord* dependent = new KtMarkerRecord(4, kMarkerFixed, KtVector3d(0, 0, 0), s.root);
  s.kneeMarker->addDependent(dependent);
  s.kneeMarker->takingPart = 0;
  pairOnRoot->takingPart = 0;
  dependent->takingPart = 0;
  s.kneeMarker->localCoordinates = KtVector3d(5, 5, 5);
  s.kneeMarker->savedBone = nullptr;

  // The no-fold preparation keeps all six bones and saves each bone's parent and base pose.
  KpBone::prepareChainNoFold(s.root);
  EXPECT_EQ(orderNames(s.root).size(), 6u);
  EXPECT_EQ(s.knee->savedParent, s.shaft);
  EXPECT_TRUE(posesEqual(s.knee->base, s.knee->local));
  // The marker's current coordinates become its initial ones, and its bone is saved again.
  EXPECT_TRUE(vectorNear(s.kneeMarker->initialLocal, KtVector3d(5, 5, 5), 0));
  EXPECT_EQ(s.kneeMarker->savedBone, s.knee);
  EXPECT_EQ(s.kneeMarker->takingPart, 1);
  // Markers on the root, reached through knee's marker as pair and dependent, are switched back on
  // too.
  EXPECT_EQ(pairOnRoot->takingPart, 1);
  EXPECT_EQ(dependent->takingPart, 1);
  EXPECT_EQ(markerChain(s.knee->fitMarkers, true), std::vector<KtMarkerRecord*>({s.kneeMarker}));
  EXPECT_EQ(s.root->fitMarkers, nullptr);  // the root is not walked

  // The minimiser selects markers the same way.
  s.footMarker->takingPart = 0;
  // With its only marker off, foot selects no fit markers.
  s.foot->selectFitMarkers();
  EXPECT_EQ(s.foot->fitMarkers, nullptr);
  KhpMinimizer minimizer;
  minimizer.root = s.root;
  KtMarkerRecord* records[] = {s.footMarker, nullptr};
  // The minimiser's selection switches footMarker back on, which puts it into foot's fit markers.
  minimizer.selectMarkers(2, records);
  EXPECT_EQ(markerChain(s.foot->fitMarkers, true), std::vector<KtMarkerRecord*>({s.footMarker}));
}

TEST(KpBoneChain, VariablesComeFromActiveBonesOnly) {
  Leg s;
  s.knee->bodyType = 3;
  // With body type 3, the twist and stretch variables count as variables of the bone, as variables
  // 4 and 5 below show.
  s.knee->twistVariable = 4;
  s.knee->stretchVariable = 5;
  const uint32_t terms[] = {6, 7};
  const double coefficients[] = {1, 2, 3};
  KtDoubleLinkedList list;
  // The expression record (variable −3) contributes its term variables 6 and 7.
  list.append(new KtDofAxis(kTranslate, 0, -3, terms, coefficients));
  s.foot->addDofs(list);
  KtActiveSet set(8);
  // Variable 8 is active beforehand and is missing afterwards, so collectVariables replaces the
  // set's contents.
  set.activate(8);
  s.root->markActiveBones();
  // An inactive foot contributes none of its variables 3, 6 and 7.
  s.foot->active = 0;
  KpBone::collectVariables(s.root, set);
  EXPECT_EQ(activeVariables(set), std::vector<int>({1, 2, 4, 5}));
  s.foot->active = 1;
  KpBone::collectVariables(s.root, set);
  EXPECT_EQ(activeVariables(set), std::vector<int>({1, 2, 3, 4, 5, 6, 7}));
  KpBone::buildVariableDependents(s.root, set);
  // Variable 1 on hip reaches every bone below it, listed deepest first, including the folded-away
  // toe and shaft, since nothing was folded here.
  EXPECT_EQ(dependentsOf(set, 1), std::vector<KpBone*>({s.foot, s.toe, s.knee, s.shaft, s.hip}));
  EXPECT_EQ(dependentsOf(set, 6), std::vector<KpBone*>({s.foot}));
}

}  // namespace ZTCL_TEST_FILE_ID

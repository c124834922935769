/*
 * Tests for turning problem and body definitions into a KpBone tree and marker records.
 * KhpBuildBoneTree roots the tree at a ReferenceSystemZero bone and gives each bone a base pose
 * plus a linked list of degree-of-freedom axes in the body's transformation order.
 * KhpBuildMarkerRecords then builds an array indexed by marker id minus one, hangs each record on
 * its bone, counts the marker kinds and links pairs. KhpSetMarkerLocalPositions fills local
 * coordinates from the body definition afterwards, and KhpBuildCheckedMarkerRecords does both
 * after comparing real-marker counts. On failure the tree builder returns null and the record
 * builder frees its array.
 */
#include "analysis/KhpBuildBoneTree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis_kit/KtDofAxis.h"
#include "fitting/KpBone.h"
#include "tests/analysis/AnalysisTestSupport.h"
#include "tests/support/TestSupport.h"

namespace ZTCL_TEST_FILE_ID {

using testsupport::MessageStackTest;
using testsupport::takeMessages;

namespace {

// A tree and its record array, released at the end.
struct Built {
  // Runs after a failed ASSERT too. It is also reached with records still null, as after a failed
  // record build.
  ~Built() {
    KhpFreeRecordArray(records);
    KpBone::deleteTree(root);
  }
  KpBone* bone(const char* name) const { return KpBone::findByName(root, name); }
  // Counts and the array are written into this object's members; a null mask keeps every marker.
  bool buildRecords(const KhProbDef& p, const KtArray<int>* mask = nullptr) {
    return KhpBuildMarkerRecords(p, root, total, real, fix, doubles, artificial, records, mask);
  }

  KpBone* root = nullptr;
  KtMarkerRecord** records = nullptr;
  // The -1 start values show whether the builder actually wrote each count.
  int32_t total = -1, real = -1, fix = -1, doubles = -1, artificial = -1;
};

struct AxisRow {
  int kind;
  int axis;
  int var;
};

// Axes in list order, which is the order the builder applied the transformation codes.
std::vector<AxisRow> axesOf(const KpBone* bone) {
  std::vector<AxisRow> rows;
  for (const KtDofAxis* a = bone->dofs; a; a = a->next) rows.push_back({a->kind, a->axis, a->var});
  return rows;
}

bool operator==(const AxisRow& a, const AxisRow& b) { return a.kind == b.kind && a.axis == b.axis && a.var == b.var; }
std::ostream& operator<<(std::ostream& out, const AxisRow& a) {
  return out << "{" << a.kind << " " << a.axis << " " << a.var << "}";
}

}  // namespace

class KhpBuildBoneTreeTest : public MessageStackTest {};

// Each case builds a one-body tree and checks the base pose the body receives. The root itself
// must never carry a rotation.
TEST_F(KhpBuildBoneTreeTest, BasePosesLeaveOutIdentityRotationsAndZeroTranslations) {
  const KtMatrix3d turn = rowRotation(2, 0.3);
  KtMatrix3d scaledTurn = turn;
  scaledTurn *= 2.0;
  struct Case {
    const char* name;
    KtCoordSystem base;
    int hasRotation;
    KtMatrix3d rotation;
    KtVector3d translation;
  } cases[] = {
      {"identity", KtCoordSystem(), 0, KtMatrix3d(1.0), KtVector3d(0, 0, 0)},
      {"translation only", baseMatrix(KtMatrix3d(1.0), KtVector3d(1, 2, 3)), 0, KtMatrix3d(1.0), KtVector3d(1, 2, 3)},
      {"rotation only", baseMatrix(turn, KtVector3d(0, 0, 0)), 1, turn, KtVector3d(0, 0, 0)},
      {"both", baseMatrix(turn, KtVector3d(0, -4, 0)), 1, turn, KtVector3d(0, -4, 0)},
      // The rotation is rebuilt orthonormal from the matrix's first two columns.
      {"scaled rotation", baseMatrix(scaledTurn, KtVector3d(0, 0, 0)), 1, turn, KtVector3d(0, 0, 0)},
  };
  for (const Case& c : cases) {
    TestProblem t;
    t.body("B", "ReferenceSystemZero", {}, c.base);
    Built built;
    built.root = KhpBuildBoneTree(t.p, t.b);
    ASSERT_NE(built.root, nullptr) << c.name << ": " << takeMessages();
    const KtPose& pose = built.bone("B")->local;
    EXPECT_EQ(pose.hasRotation, c.hasRotation) << c.name;
    EXPECT_TRUE(matrixNear(pose.rotation, c.rotation, 1e-6)) << c.name;
    EXPECT_TRUE(vectorNear(pose.translation, c.translation, 0)) << c.name;
    EXPECT_EQ(built.root->name, "ReferenceSystemZero");
    EXPECT_EQ(built.root->local.hasRotation, 0);
  }
}

TEST_F(KhpBuildBoneTreeTest, AxesFollowTheTransformationOrder) {
  TestProblem t;
  t.vars(6);
  // The default order 1 2 3 6 5 4: translate X, Y, Z, rotate Z, Y, X.
  KhPDDBodyMap* all = t.body("All", "ReferenceSystemZero", {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}});
  all->id = 42;
  // Codes outside 1-6 are skipped; variable 0 gives no axis.
  KhPDDBodyMap* some = t.body("Some", "All", {{4, 2}, {1, 0}});
  // Order 7, 0, 4, 1, -3, 2: codes 7, 0 and -3 are skipped. Code 4 becomes the expression axis,
  // code 1 maps to variable 0 and yields nothing, and code 2 is the constant axis.
  for (int k = 0; k < 6; ++k) some->order[k] = std::vector<int>{7, 0, 4, 1, -3, 2}[size_t(k)];
  KhVarMapping constant;
  constant.var = -1;
  constant.constant = 0.25f;
  // A mapping with var -1 makes a constant axis, which reads back with var -1 and constant 0.25.
  some->setMappingByNumber(2, constant);
  KhVarMapping expression;
  expression.constant = 0.5f;
  expression.appendTerm(3, 2.0f);
  expression.appendTerm(1, -1.0f);
  some->setMappingByNumber(4, expression);

  Built built;
  built.root = KhpBuildBoneTree(t.p, t.b);
  ASSERT_NE(built.root, nullptr) << takeMessages();
  KpBone* bone = built.bone("All");
  EXPECT_EQ(bone->id, 42);
  // The default order turns codes 1 2 3 6 5 4 into these six axes. The body id 42 is carried onto
  // the bone.
  EXPECT_EQ(axesOf(bone), (std::vector<AxisRow>{{0, 0, 1}, {0, 1, 2}, {0, 2, 3}, {1, 2, 6}, {1, 1, 5}, {1, 0, 4}}));
  EXPECT_EQ(bone->dofStore.count(), 6);

  bone = built.bone("Some");
  ASSERT_EQ(axesOf(bone), (std::vector<AxisRow>{{1, 0, -3}, {0, 1, -1}}));
  const KtDofAxis& combined = *bone->dofs;
  // The expression axis lists its terms' variable ids in append order. Coefficient slot 0 holds
  // the constant 0.5, followed by 2.0 and -1.0.
  EXPECT_EQ(combined.termIds[0], 3u);
  EXPECT_EQ(combined.termIds[1], 1u);
  EXPECT_EQ(combined.coefficients[0], 0.5);
  EXPECT_EQ(combined.coefficients[1], 2.0);
  EXPECT_EQ(combined.coefficients[2], -1.0);
  EXPECT_EQ(combined.next->constant(), 0.25);
}

// Type 1 adds twist (variable 5), type 2 adds stretch (variable 6), and type 3 adds both. For the
// shown cases, length 2.5 becomes the forearm length, while a zero length gives 1.0 where the type
// uses it.
TEST_F(KhpBuildBoneTreeTest, TwistAndStretchBodiesGetTheirVariablesAxisAndLength) {
  struct Case {
    int type;
    float length;
    int twistVariable, stretchVariable;
    double foreArmLength, stretchLength;
  } cases[] = {
      {0, 2.5f, 0, 0, 0, 0},
      {1, 2.5f, 5, 0, 2.5, 0},
      {2, 0.0f, 0, 6, 0, 1.0},
      {3, 0.0f, 5, 6, 1.0, 1.0},
  };
  for (const Case& c : cases) {
    TestProblem t;
    t.vars(6);
    KhPDDBodyMap* m = t.body("Arm", "ReferenceSystemZero", {});
    m->type = c.type;
    m->typeOneVar = 5;
    m->typeTwoVar = 6;
    // The first body is copied with the test's length and direction, and the copy replaces the
    // body list.
    KhBDBody body = *t.b.bodies()[0];
    body.typeOneLength = c.length;
    body.typeOneDirection = KtPoint(0, 3, 4);
    KtDArray<KhBDBody*> bodies;
    bodies.append(&body);
    t.b.setBodies(bodies);

    Built built;
    built.root = KhpBuildBoneTree(t.p, t.b);
    ASSERT_NE(built.root, nullptr) << takeMessages();
    const KpBone* arm = built.bone("Arm");
    EXPECT_EQ(arm->bodyType, uint32_t(c.type));
    EXPECT_EQ(arm->twistVariable, c.twistVariable) << c.type;
    EXPECT_EQ(arm->stretchVariable, c.stretchVariable) << c.type;
    EXPECT_EQ(arm->foreArmLength, c.foreArmLength) << c.type;
    EXPECT_EQ(arm->stretchLength, c.stretchLength) << c.type;
    // The direction (0,3,4) has length 5, so any nonzero type gets the unit axis (0,0.6,0.8); type
    // 0 keeps a zero axis.
    EXPECT_TRUE(vectorNear(arm->axis, c.type ? KtVector3d(0, 0.6, 0.8) : KtVector3d(0, 0, 0), 1e-15)) << c.type;
  }
}

// Both failures return null, with nothing left for the caller to free, and leave exactly one
// message.
TEST_F(KhpBuildBoneTreeTest, FailuresDeleteTheTree) {
  {
    TestProblem t;
    t.body("A", "ReferenceSystemZero", {});
    KhBDBody stray;
    stray.name = "Z";
    t.b.addBody(stray);
    EXPECT_EQ(KhpBuildBoneTree(t.p, t.b), nullptr);
    EXPECT_EQ(takeMessages(), "Model data file references body 'Z'\nbut this body is not in the problem definition file.");
  }
  {
    TestProblem t;
    t.body("A", "ReferenceSystemZero", {});
    // The only marker has id 2, so ids do not start at 1.
    t.real(2, "A");
    EXPECT_EQ(KhpBuildBoneTree(t.p, t.b), nullptr);
    EXPECT_EQ(takeMessages(), "The marker ids do not start at 1 in the problem definition.");
  }
}

// A body named like the reference frame is the root itself, not a second bone. Its variable
// mapping gives the root no axes.
TEST_F(KhpBuildBoneTreeTest, ABodyNamedLikeTheReferenceFrameKeepsTheRoot) {
  TestProblem t;
  t.vars(1);
  t.body("ReferenceSystemZero", "ReferenceSystemZero", {{1, 1}});
  t.body("A", "ReferenceSystemZero", {{2, 1}});
  Built built;
  built.root = KhpBuildBoneTree(t.p, t.b);
  ASSERT_NE(built.root, nullptr) << takeMessages();
  EXPECT_EQ(built.bone("ReferenceSystemZero"), built.root);
  EXPECT_EQ(built.root->dofs, nullptr);
  EXPECT_NE(built.bone("A"), nullptr);
}

// Ids 1 to 8, one per marker kind case. Marker 4 doubles marker 1 and the two are paired both
// ways. Marker 5 doubles marker 1 too but finds it already paired, and marker 6 names a marker 99
// that does not exist. The artificial pair 7/8 link to each other.
TEST_F(KhpBuildBoneTreeTest, RecordsByIdWithTheirTypesWeightsAndPairs) {
  TestProblem t;
  t.body("A", "ReferenceSystemZero", {});
  t.body("B", "A", {});
  t.real(1, "A", KtVector3d(1, 2, 3), 0.5f);
  t.real(2, "B", KtVector3d(4, 5, 6));
  t.fix(3, "B", KtVector3d(7, 8, 9));
  t.doubled(4, 1, "A");
  // A second double of marker 1 finds it paired already and gets no pair.
  t.doubled(5, 1, "B");
  t.doubled(6, 99, "B");
  t.pair(7, 8, "A", "B", KtVector3d(0, 0, 1), KtVector3d(0, 0, -1));

  Built built;
  built.root = KhpBuildBoneTree(t.p, t.b);
  ASSERT_NE(built.root, nullptr) << takeMessages();
  ASSERT_TRUE(built.buildRecords(t.p)) << takeMessages();
  EXPECT_EQ(built.total, 8);
  EXPECT_EQ(built.real, 2);
  EXPECT_EQ(built.fix, 1);
  EXPECT_EQ(built.doubles, 3);
  EXPECT_EQ(built.artificial, 2);

  KtMarkerRecord** r = built.records;
  struct Row {
    uint32_t type;
    const char* bone;
    double weight;
    int pairId;
  } rows[] = {
      {kMarkerReal, "A", 0.5, 4},  {kMarkerReal, "B", 1, 0},   {kMarkerFixed, "B", 1, 0},
      {kMarkerDouble, "A", 1, 1},  {kMarkerDouble, "B", 1, 0}, {kMarkerDouble, "B", 1, 0},
      {kMarkerArtificial, "A", 1, 8}, {kMarkerArtificial, "B", 1, 7},
  };
  for (int id = 1; id <= 8; ++id) {
    const Row& row = rows[id - 1];
    ASSERT_NE(r[id - 1], nullptr) << id;
    EXPECT_EQ(r[id - 1]->id, id);
    EXPECT_EQ(r[id - 1]->type, row.type) << id;
    EXPECT_EQ(r[id - 1]->bone, built.bone(row.bone)) << id;
    EXPECT_EQ(r[id - 1]->weight, row.weight) << id;
    EXPECT_EQ(r[id - 1]->pair ? r[id - 1]->pair->id : 0, row.pairId) << id;
    // Local coordinates stay zero until KhpSetMarkerLocalPositions runs.
    EXPECT_TRUE(vectorNear(r[id - 1]->localCoordinates, KtVector3d(0, 0, 0), 0)) << id;
  }

  // Artificial marker 8 takes the second point of its pair, (0,0,-1).
  KhpSetMarkerLocalPositions(t.b, built.records, built.total);
  EXPECT_TRUE(vectorNear(r[0]->localCoordinates, KtVector3d(1, 2, 3), 0));
  EXPECT_TRUE(vectorNear(r[2]->localCoordinates, KtVector3d(7, 8, 9), 0));
  EXPECT_TRUE(vectorNear(r[7]->localCoordinates, KtVector3d(0, 0, -1), 0));
}

TEST_F(KhpBuildBoneTreeTest, StrayBodyDefinitionMarkersAreSkipped) {
  TestProblem t;
  t.body("A", "ReferenceSystemZero", {});
  t.real(1, "A");
  t.real(2, "A");
  Built built;
  built.root = KhpBuildBoneTree(t.p, t.b);
  ASSERT_TRUE(built.buildRecords(t.p));
  KtMarkerRecord* second = built.records[1];
  // The slot for id 2 is emptied, so an entry for id 2 must be passed over rather than written
  // through a null record.
  built.records[1] = nullptr;
  KhBodyDef b;
  // Ids 0, -4 and 3 lie outside the two records, and so does 1000. Only the last entry, id 1, may
  // land.
  for (int id : {0, -4, 2, 3, 1000}) b.appendRealMarker(KhBDMarker(id, 9, 9, 9));
  b.appendRealMarker(KhBDMarker(1, 1, 1, 1));
  KhpSetMarkerLocalPositions(b, built.records, built.total);
  EXPECT_TRUE(vectorNear(built.records[0]->localCoordinates, KtVector3d(1, 1, 1), 0));
  EXPECT_TRUE(vectorNear(second->localCoordinates, KtVector3d(0, 0, 0), 0));
}

// Each case fails partway: the array is freed and nulled, and exactly one message is left.
TEST_F(KhpBuildBoneTreeTest, RecordFailuresFreeTheArray) {
  struct Case {
    const char* name;
    void (*fill)(TestProblem&);
    const char* message;
  } cases[] = {
      {"one id twice",
       [](TestProblem& t) {
         t.real(1, "A");
         t.fix(1, "A");
       },
       "Multiple instances of marker 1 in model data file."},
      {"no such body",
       [](TestProblem& t) {
         t.real(1, "A");
         t.real(2, "Nowhere");
       },
       "Couldn't find body 'Nowhere' for marker 2."},
      {"second point on no body",
       [](TestProblem& t) { t.pair(1, 2, "A", "Gone"); },
       "Couldn't find body 'Gone' for marker 2."},
  };
  for (const Case& c : cases) {
    TestProblem t;
    t.body("A", "ReferenceSystemZero", {});
    c.fill(t);
    Built built;
    // The tree is built by hand so that only the record step is exercised.
    built.root = new KpBone("ReferenceSystemZero", "ReferenceSystemZero", KtPose(), nullptr, 0);
    new KpBone("A", "ReferenceSystemZero", KtPose(), built.root, 1);
    built.root->buildEvaluationOrder();
    EXPECT_FALSE(built.buildRecords(t.p)) << c.name;
    EXPECT_EQ(built.records, nullptr) << c.name;
    EXPECT_EQ(takeMessages(), c.message) << c.name;
    // What was made stays on its bone.
    EXPECT_NE(built.bone("A")->markers, nullptr) << c.name;
  }
}

TEST_F(KhpBuildBoneTreeTest, AMaskLeavesMarkersOutAndTheCheckedFormComparesFirst) {
  TestProblem t;
  t.body("A", "ReferenceSystemZero", {});
  t.real(1, "A", KtVector3d(1, 0, 0));
  t.real(2, "A", KtVector3d(2, 0, 0));
  t.fix(3, "A", KtVector3d(3, 0, 0));
  KtDArray<int> mask;
  // The mask keeps marker 1 and drops marker 2. Marker 3 lies beyond the mask's two entries and is
  // left out too.
  for (int f : {1, 0}) mask.append(f);
  {
    Built built;
    built.root = KhpBuildBoneTree(t.p, t.b);
    ASSERT_TRUE(built.buildRecords(t.p, &mask));
    EXPECT_NE(built.records[0], nullptr);
    EXPECT_EQ(built.records[1], nullptr);
    EXPECT_EQ(built.records[2], nullptr);
  }
  {
    Built built;
    built.root = KhpBuildBoneTree(t.p, t.b);
    // With matching real-marker counts, the checked form builds the records and fills local
    // coordinates in one call.
    KhpBuildCheckedMarkerRecords(t.p, t.b, built.root, built.total, built.real, built.fix, built.doubles,
                                 built.artificial, built.records);
    EXPECT_EQ(takeMessages(), "");
    EXPECT_TRUE(vectorNear(built.records[2]->localCoordinates, KtVector3d(3, 0, 0), 0));
  }
  {
    KhBodyDef fewer = t.b;
    fewer.removeRealMarker(2);
    Built built;
    built.root = KhpBuildBoneTree(t.p, t.b);
    KhpBuildCheckedMarkerRecords(t.p, fewer, built.root, built.total, built.real, built.fix, built.doubles,
                                 built.artificial, built.records);
    // With a count mismatch the message appears, yet the records exist; their local coordinates
    // were never filled, so they stay zero.
    EXPECT_EQ(takeMessages(), "The number of real markers in the problem definition and body definition do not match.");
    ASSERT_NE(built.records, nullptr);
    EXPECT_TRUE(vectorNear(built.records[0]->localCoordinates, KtVector3d(0, 0, 0), 0));
  }
}

}  // namespace ZTCL_TEST_FILE_ID

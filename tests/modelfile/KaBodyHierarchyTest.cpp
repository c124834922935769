/*
 * Checks KaBodyHierarchy, a separate linked copy of a model's body tree, and the KaModel helpers
 * that walk, rename or move a body's subtree. Hierarchies are filled from a model, from a raw
 * array of KaBodyObj pointers, from a saved file or from a stream. Each failure is checked both by
 * its message and by the state left behind. The subtree tests build the limbs model, attach
 * polygons and bones, and check ids, materials, accumulated matrices, table moves, names, leaves,
 * flex2 cleanup and id swaps.
 */
#include "modelfile/KaBodyHierarchy.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "modelfile/KaModel.h"
#include "tests/modelfile/ModelTestSupport.h"

namespace ZTCL_TEST_FILE_ID {

using namespace modeltest;

namespace {

// Heap-allocates a loose body with the given ids; the caller owns it and frees it through
// deleteAll on the array.
KaBodyObj* bodyObj(int id, int parentId) {
  KaBodyObj* b = new KaBodyObj;
  b->setId(id);
  b->setParentId(parentId);
  return b;
}

// An arm (hand, thumb) and a leg below the root.
void limbs(KaModel& m) {
  // reset leaves only the root with id 0, so the four created bodies make five entries, indexed by
  // id.
  m.reset();
  m.createBody(1, 0, "arm", translation(1, 0, 0));
  m.createBody(2, 1, "hand", translation(0, 1, 0));
  m.createBody(3, 1, "thumb", KtCoordSystem::identity);
  m.createBody(4, 0, "leg", KtCoordSystem::identity);
}

}  // namespace

TEST(KaBodyHierarchy, FromAModelIsALinkedCopy) {
  KaModel m;
  limbs(m);
  // A factor set on the model's hand must not reach the hierarchy, which reads back 1.0.
  m.bodies[2]->setFactor(3.0f);
  KaBodyHierarchy h;
  m.bodyHierarchy(h);
  EXPECT_EQ(h.bodyCount, 5);
  ASSERT_EQ(h.bodies.count(), 5);
  EXPECT_EQ(h.bodies[0]->childCount(), 2);
  // Children keep creation order: arm's second child is thumb.
  EXPECT_EQ(h.bodies[1]->child(1), h.bodies[3]);
  EXPECT_EQ(h.bodies[2]->parent(), h.bodies[1]);
  EXPECT_EQ(h.bodies[2]->matrix(), translation(0, 1, 0));
  EXPECT_EQ(h.bodies[2]->factor(), 1.0f);
  EXPECT_STREQ(h.bodies[4]->name().chars(), "leg");
  // Renaming in the hierarchy leaves the model's body untouched, so the two do not share bodies.
  h.bodies[4]->setName("changed");
  EXPECT_STREQ(m.bodies[4]->name().chars(), "leg");
  // The copy constructor builds new bodies and links their parents inside the copy.
  KaBodyHierarchy copy(h);
  EXPECT_EQ(copy.bodyCount, 5);
  EXPECT_NE(copy.bodies[1], h.bodies[1]);
  EXPECT_EQ(copy.bodies[3]->parent(), copy.bodies[1]);

  KaModel rootOnly;
  rootOnly.reset();
  // Filling an existing hierarchy replaces its contents: only the root remains, without children.
  rootOnly.bodyHierarchy(h);
  EXPECT_EQ(h.bodyCount, 1);
  EXPECT_EQ(h.bodies[0]->childCount(), 0);
}

TEST(KaBodyHierarchy, MissingParentsEmptyIt) {
  struct Case {
    int parentId;
    const char* message;
  } cases[] = {{-1, "Body 4 has an invalid parent id."},
               {9, "Could not find parent body 9 for child body 4."},
               {2, "Could not find parent body 2 for child body 4."}};
  for (const Case& c : cases) {
    // Bodies sit at the index of their id, with null slots 2 and 3; each case gives body 4 a
    // parent that is negative, past the table, or a null slot.
    KtDArray<KaBodyObj*> source;
    source.append(bodyObj(0, -1));
    source.append(bodyObj(1, 0));
    source.append(nullptr);
    source.append(nullptr);
    source.append(bodyObj(4, c.parentId));
    KaBodyHierarchy h;
    // On any bad parent, assign returns false, logs a message and leaves the hierarchy empty with
    // a bodyCount of 0.
    EXPECT_FALSE(h.assign(source));
    EXPECT_EQ(testsupport::takeMessages(), c.message);
    EXPECT_EQ(h.bodies.count(), 0);
    EXPECT_EQ(h.bodyCount, 0);
    source.deleteAll();
  }
  // One entry only: copied, nothing checked.
  KtDArray<KaBodyObj*> one;
  one.append(bodyObj(0, -7));
  KaBodyHierarchy h;
  // With a single body no parent is checked, so even parent -7 is accepted.
  EXPECT_TRUE(h.assign(one));
  EXPECT_EQ(h.bodyCount, 1);
  one.deleteAll();
}

TEST(KaBodyHierarchy, ReadFromAFileAndAStream) {
  KaModel m;
  limbs(m);
  testsupport::TempDir dir;
  std::string file = dir / "limbs.kem";
  m.save(file.c_str());
  KaBodyHierarchy h;
  // The file written by save reads back to the same five bodies.
  KaReadBodyHierarchy(h, file.c_str());
  EXPECT_EQ(h.bodyCount, 5);
  std::istringstream in(written(m));
  KaBodyHierarchy fromStream;
  KaReadBodyHierarchy(fromStream, in);
  EXPECT_EQ(testsupport::takeMessages(), "");
  ASSERT_EQ(fromStream.bodyCount, 5);
  EXPECT_EQ(fromStream.bodies[3]->parent(), fromStream.bodies[1]);
  // A file that does not load leaves the hierarchy as it was.
  KaReadBodyHierarchy(h, (dir / "missing.kem").c_str());
  EXPECT_NE(testsupport::takeMessages(), "");
  // The count stays at 5 from the earlier read even though the log is not empty.
  EXPECT_EQ(h.bodyCount, 5);
}

TEST(KaBodyHierarchy, SubtreeWalks) {
  KaModel m;
  limbs(m);
  // polygonOf's third argument is the material id; leg's polygon with material 7 lies outside the
  // arm subtree.
  m.addPolygon(1, polygonOf(1, 3, 2));
  m.addPolygon(2, polygonOf(2, 3, 3));
  KaBone bone;
  bone.bodyId = 3;
  bone.materialId = 2;
  m.addBone(bone);
  m.addPolygon(4, polygonOf(4, 3, 7));
  std::set<int> ids, materials;
  int largest = 0;
  // collectIds walks the arm and its descendants, gathering body ids, the largest one, and the
  // material ids of their polygons and bones.
  KaModel::collectIds(m.bodies[1], ids, largest, materials);
  EXPECT_EQ(ids, (std::set<int>{1, 2, 3}));
  EXPECT_EQ(largest, 3);
  EXPECT_EQ(materials, (std::set<int>{2, 3}));

  // Each pair maps an old material id to a new one; only elements inside the arm's subtree change,
  // so leg keeps 7.
  KaModel::remapMaterialIds(m.bodies[1], {{2, 20}, {3, 30}});
  EXPECT_EQ(m.polygons[0]->materialId, 20);
  EXPECT_EQ(m.polygons[1]->materialId, 30);
  EXPECT_EQ(m.bones[0]->materialId, 20);
  EXPECT_EQ(m.polygons[2]->materialId, 7);

  KtCoordSystem acc;
  KaModel::accumulateToRoot(acc, m.bodies[1]);
  EXPECT_EQ(acc, translation(1, 0, 0));
  acc = KtCoordSystem();
  // Matrices combine from the body up to the root: hand's (0, 1, 0) after arm's (1, 0, 0) gives
  // (1, 1, 0); the root alone gives identity.
  KaModel::accumulateToRoot(acc, m.bodies[2]);
  EXPECT_EQ(acc, translation(1, 1, 0));
  acc = KtCoordSystem();
  KaModel::accumulateToRoot(acc, m.bodies[0]);
  EXPECT_EQ(acc, KtCoordSystem::identity);

  KtDArray<KaBody*> other(5);
  for (KaBody*& b : other) b = nullptr;
  KaBody* arm = m.bodies[1];
  // Moves the arm subtree's entries, by id, from one table to the other and leaves nulls behind;
  // leg at slot 4 stays.
  KaModel::moveBodyEntries(m.bodies, other, arm);
  EXPECT_EQ(other[1], arm);
  EXPECT_EQ(m.bodies[2], nullptr);
  EXPECT_NE(m.bodies[4], nullptr);
  KaModel::moveBodyEntries(other, m.bodies, arm);
  EXPECT_EQ(m.bodies[2]->id(), 2);

  std::set<KtStr> names;
  // The root's ReferenceSystemZero name is left out, leaving the four limb names.
  m.collectBodyNames(names);
  EXPECT_EQ(names.size(), 4u);
  EXPECT_EQ(names.count(KtStr("ReferenceSystemZero")), 0u);
  KtList<KaBody*> leaves;
  m.leafBodies(leaves);
  std::string s;
  for (KtListReadCursor<KaBody*> c(&leaves); !c.atEnd(); c.next()) s += std::string(c.item()->name().chars()) + " ";
  // Leaves are bodies without children, in table order.
  EXPECT_EQ(s, "hand thumb leg ");
}

TEST(KaBodyHierarchy, DanglingFlex2AndSwappedIds) {
  KaModel m;
  limbs(m);
  KaPolygon p = polygonOf(2, 3);
  p.vertices[0].addEffect(new KaVertexFlex2Effect(0.5f, 4));
  p.vertices[0].addEffect(new KaVertexFlex2Effect(0.2f, 9));
  p.vertices[0].addEffect(new KaVertexFlex2Effect(0.1f, 8));
  p.vertices[1].addEffect(new KaVertexFlexEffect(0.5f));
  m.addPolygon(2, p);
  // Returns false when every flex2 points at an id in the set, as 8 and 9 are listed here.
  EXPECT_FALSE(KaModel::removeDanglingFlex2(m.bodies[0], {0, 1, 2, 3, 4, 8, 9}));
  // Walking the arm subtree with only 0 to 4 valid removes the flex2 towards 9 and 8 and returns
  // true; the flex2 towards 4 and the plain flex stay.
  EXPECT_TRUE(KaModel::removeDanglingFlex2(m.bodies[1], {0, 1, 2, 3, 4}));
  ASSERT_EQ(m.polygons[0]->vertices[0].effects.count(), 1);
  EXPECT_EQ(static_cast<KaVertexFlex2Effect*>(m.polygons[0]->vertices[0].effects[0])->bodyId, 4);
  EXPECT_EQ(m.polygons[0]->vertices[1].effects.count(), 1);

  KaBody* hand = m.bodies[2];
  KaBody* leg = m.bodies[4];
  // Swapping exchanges the table slots, the bodies' ids and the body id of their polygons.
  m.swapBodyIds(2, 4);
  EXPECT_EQ(m.bodies[4], hand);
  EXPECT_EQ(m.bodies[2], leg);
  EXPECT_EQ(hand->id(), 4);
  EXPECT_EQ(m.polygons[0]->bodyId, 4);
  // An id with no body leaves everything in place.
  m.swapBodyIds(2, 40);
  EXPECT_EQ(m.bodies[2], leg);
}

}  // namespace ZTCL_TEST_FILE_ID

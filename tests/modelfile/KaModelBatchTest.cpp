/*
 * Tests KaModel's batch operations on element lists: adding, replacing, taking and removing
 * polygons, bones and other kinds by body. It also covers removing a whole body and turning a
 * geometry object's triangle lists into strip meshes. The model keeps each element both in a
 * model-wide array and in its body's list, so most checks compare the two. RecordingIndexer
 * watches which element removePolygon moves into a freed slot, and Triangles supplies mesh data
 * through the Kt_GeoObj interface.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modelfile/KaModel.h"
#include "tests/modelfile/ModelTestSupport.h"

namespace ZTCL_TEST_FILE_ID {

using namespace modeltest;

namespace {

// Polygons of bodies 3 and 5 told apart by their material ids.
void fourPolygons(KaModel& m) {
  // Adds in alternating body order with material ids 1 to 4, so materialsOf shows which polygons
  // remain and in what order.
  m.reset();
  m.createBody(3, 0, "c", KtCoordSystem::identity);
  m.createBody(5, 0, "e", KtCoordSystem::identity);
  m.addPolygon(3, polygonOf(3, 3, 1));
  m.addPolygon(5, polygonOf(5, 3, 2));
  m.addPolygon(3, polygonOf(3, 3, 3));
  m.addPolygon(5, polygonOf(5, 3, 4));
}

// Concatenates the material ids of an array's elements as digits, e.g. '912'.
template <class T>
std::string materialsOf(const KtDArray<T*>& a) {
  std::string s;
  for (const T* e : a) s += std::to_string(e->materialId);
  return s;
}

template <class T>
std::string materialsOf(const KtList<T*>& l) {
  std::string s;
  for (KtListReadCursor<T*> c(&l); !c.atEnd(); c.next()) s += std::to_string(c.item()->materialId);
  return s;
}

// A recording indexer over a search indexer.
class RecordingIndexer : public KaElementIndexer<KaPolygon> {
public:
  // Lookups go to a search indexer over the model's array, remove is ignored, and insert records
  // each element with its new index.
  explicit RecordingIndexer(const KtDArray<KaPolygon*>* a) : search(a) {}
  int indexOf(const KaPolygon* e) const override { return search.indexOf(e); }
  void remove(const KaPolygon*) override {}
  void insert(const KaPolygon* e, int i) override { inserted.push_back({e, i}); }
  KaElementSearchIndexer<KaPolygon> search;
  std::vector<std::pair<const KaPolygon*, int>> inserted;
};

// Exposes a mesh array through meshes so a test can fill triangle data directly.
class Triangles : public Kt_GeoObj {
public:
  KtArray<KtTMeshData>& meshes() override { return meshes_; }
  KtArray<KtTMeshData> meshes_;
};

}  // namespace

TEST(KaModelBatch, AddAndSetCopyTheElements) {
  KaModel m;
  m.reset();
  m.createBody(3, 0, "c", KtCoordSystem::identity);
  KaPolygon a = polygonOf(7, 3, 1), b = polygonOf(7, 4, 2);
  KtDArray<KaPolygon*> given;
  given.append(&a);
  given.append(&b);
  m.addPolygon(3, polygonOf(3, 3, 9));
  // addPolygons copies each given polygon into body 3 and sets the copy's bodyId, while the
  // originals keep 7.
  m.addPolygons(3, given);
  ASSERT_EQ(m.polygons.count(), 3);
  EXPECT_EQ(materialsOf(m.polygons), "912");
  EXPECT_EQ(m.bodies[3]->polygons.count(), 3);
  EXPECT_EQ(m.bodies[3]->polygons[2], m.polygons[2]);
  EXPECT_EQ(m.polygons[1]->bodyId, 3);
  EXPECT_EQ(m.polygons[2]->bodyId, 3);
  EXPECT_EQ(a.bodyId, 7);
  EXPECT_NE(m.polygons[1], &a);

  // Body 3's list is replaced by two new copies, which keep bodyId 7; the model array keeps the
  // three earlier polygons and grows to five.
  m.setPolygons(3, given);
  EXPECT_EQ(m.polygons.count(), 5);
  ASSERT_EQ(m.bodies[3]->polygons.count(), 2);
  EXPECT_EQ(m.bodies[3]->polygons[0], m.polygons[3]);
  EXPECT_EQ(m.polygons[3]->bodyId, 7);
  // An id that names no body changes nothing.
  m.addPolygons(4, given);
  m.setPolygons(99, given);
  EXPECT_EQ(m.polygons.count(), 5);
}

TEST(KaModelBatch, TakeKeepsTheOthersInOrder) {
  KaModel m;
  fourPolygons(m);
  KtList<KaPolygon*> taken;
  // Taken polygons leave the model array in their order, and the others keep theirs.
  m.takePolygons(taken, 3);
  EXPECT_EQ(materialsOf(taken), "13");
  EXPECT_EQ(materialsOf(m.polygons), "24");
  // The body still lists them until the caller replaces its list.
  EXPECT_EQ(m.bodies[3]->polygons.count(), 2);
  for (KtListReadCursor<KaPolygon*> c(&taken); !c.atEnd(); c.next()) delete c.item();
  // The taken polygons were deleted just above, so the body's list is cleared before anything
  // reads it again.
  m.bodies[3]->clearPolygons();

  KtDArray<KaBone*> bones;
  KaBone b1, b2, b3;
  b1.bodyId = 1, b2.bodyId = 2, b3.bodyId = 3;
  b1.materialId = 1, b2.materialId = 2, b3.materialId = 3;
  bones.append(&b1);
  bones.append(&b2);
  bones.append(&b3);
  KtList<KaBone*> some;
  // Bones of bodies 1 and 3 move to the list, and the array keeps the rest in order.
  KaModel::takeBonesOfBodies(bones, some, {1, 3});
  EXPECT_EQ(materialsOf(some), "13");
  EXPECT_EQ(materialsOf(bones), "2");
  // Appends the list's entries in list order.
  KaModel::appendFromList(bones, some);
  EXPECT_EQ(materialsOf(bones), "213");
}

TEST(KaModelBatch, RemoveKindDeletesTheBodysElementsOnly) {
  KaModel m;
  fourPolygons(m);
  // Deletes body 3's polygons from both the model array and the body's list.
  m.removePolygons(3);
  EXPECT_EQ(materialsOf(m.polygons), "24");
  EXPECT_EQ(m.bodies[3]->polygons.count(), 0);
  EXPECT_EQ(m.bodies[5]->polygons.count(), 2);
  m.removePolygons(40);
  // A body without strips changes nothing, just like the unknown id 40 before it.
  m.removeTMeshes(4);
  EXPECT_EQ(m.polygons.count(), 2);
}

TEST(KaModelBatch, RemovePolygonMovesTheLastIntoItsPlace) {
  KaModel m;
  m.reset();
  m.createBody(1, 0, "a", KtCoordSystem::identity);
  m.addPolygon(1, polygonOf(1, 3, 1));
  m.addPolygon(1, polygonOf(1, 3, 2));
  m.addPolygon(1, polygonOf(1, 3, 3));
  KaPolygon* c = m.polygons[2];
  RecordingIndexer indexer(&m.polygons);
  // Deleting index 0 moves the last polygon, material 3, into slot 0, and the indexer is told its
  // new index.
  m.removePolygon(1, 0, indexer);
  EXPECT_EQ(materialsOf(m.polygons), "32");
  ASSERT_EQ(indexer.inserted.size(), 1u);
  EXPECT_EQ(indexer.inserted[0].first, c);
  EXPECT_EQ(indexer.inserted[0].second, 0);
  EXPECT_EQ(m.bodies[1]->polygons.count(), 2);
  // The last of the model array: nothing moves.
  RecordingIndexer second(&m.polygons);
  int bodyIndex = m.bodies[1]->polygons.indexOf(m.polygons[1]);
  // The polygon is found in the body's list by pointer; it is last in the model array, so no move
  // is reported.
  m.removePolygon(1, bodyIndex, second);
  EXPECT_TRUE(second.inserted.empty());
  EXPECT_EQ(materialsOf(m.polygons), "3");
  // Outside the list, or no body: nothing.
  m.removePolygon(1, 5);
  m.removePolygon(8, 0);
  EXPECT_EQ(m.polygons.count(), 1);

  KaElementSearchIndexer<KaPolygon> search(&m.polygons);
  EXPECT_EQ(search.indexOf(c), 0);
  KtDArray<KaPolygon*> empty;
  // The search indexer scans the array and reports -1 when the element is absent.
  EXPECT_EQ(KaElementSearchIndexer<KaPolygon>(&empty).indexOf(c), -1);
  KaElementMapIndexer<KaPolygon> map;
  // The map indexer is filled from the array and forgets an element once it is removed.
  map.fill(m.polygons);
  EXPECT_EQ(map.indexOf(c), 0);
  map.remove(c);
  EXPECT_EQ(map.indexOf(c), -1);
}

TEST(KaModelBatch, RemoveBodyDeletesItsElementsAndRelinksChildren) {
  KaModel m;
  m.reset();
  m.addMaterial(materialOf(1, "skin"));
  m.createBody(1, 0, "arm", KtCoordSystem::identity);
  m.createBody(2, 1, "hand", KtCoordSystem::identity);
  m.createBody(3, 1, "thumb", KtCoordSystem::identity);
  m.createBody(4, 0, "leg", KtCoordSystem::identity);
  m.addPolygon(1, polygonOf(1, 3, 1));
  m.addTexturedPolygon(1, elementAt<KaTexturedPolygon>(1, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 1));
  m.addTMesh(1, elementAt<KaTMesh>(1, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 1));
  m.addTexturedTMesh(1, elementAt<KaTexturedTMesh>(1, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 1));
  KaFlexiblePolygon flex;
  flex.bodyId = 1;
  KtDArray<KaFlexiblePolygon*> flexes;
  flexes.append(&flex);
  m.setFlexiblePolygons(1, flexes);
  KaBone bone;
  bone.bodyId = 1;
  m.addBone(bone);
  m.addPolygon(4, polygonOf(4, 3, 1));

  // Removing arm deletes all its elements of every kind, and its children are appended under the
  // root after leg.
  m.removeBody(m.bodies[1]);
  EXPECT_EQ(bodiesText(m), "0:ReferenceSystemZero<-1 2:hand<0 3:thumb<0 4:leg<0");
  EXPECT_EQ(m.polygons.count(), 1);
  EXPECT_EQ(m.texturedPolygons.count() + m.tMeshes.count() + m.texturedTMeshes.count() +
                m.flexiblePolygons.count() + m.bones.count(),
            0);
  const KaBodyObj* root = m.bodies[0];
  ASSERT_EQ(root->childCount(), 3);
  EXPECT_EQ(root->child(0)->id(), 4);
  EXPECT_EQ(root->child(1)->id(), 2);
  EXPECT_EQ(root->child(2)->id(), 3);
  EXPECT_EQ(root->child(1)->parent(), root);

  // The rest still saves and loads.
  testsupport::TempDir dir;
  std::string file = dir / "rest.kem";
  m.save(file.c_str());
  KaModel back;
  back.load(file.c_str());
  EXPECT_EQ(testsupport::takeMessages(), "");
  EXPECT_EQ(bodiesText(back), bodiesText(m));

  // Removing the highest body cuts the table; the root stays.
  m.removeBody(m.bodies[4]);
  EXPECT_EQ(m.bodies.count(), 4);
  m.removeBody(m.bodies[3]);
  m.removeBody(m.bodies[2]);
  // Removing 3 and 2 leaves only the root.
  EXPECT_EQ(m.bodies.count(), 1);
  // The root cannot be removed.
  m.removeBody(m.bodies[0]);
  EXPECT_EQ(m.bodies.count(), 1);
}

TEST(KaModelBatch, TriangleStripsBecomeMeshes) {
  Triangles object;
  KtTMeshData r;
  r.points.append(KtPoint(0, 0, 0));
  r.points.append(KtPoint(1, 0, 0));
  r.points.append(KtPoint(0, 1, 0));
  r.points.append(KtPoint(1, 1, 0));
  // Indices are taken three at a time as triangles: (0, 1, 2), (2, 1, 3) and (0, 1, 9), whose 9 is
  // past the four points and is skipped.
  for (int i : {0, 1, 2, 2, 1, 3, 0, 1, 9}) r.indices.append(i);
  object.meshes_.append(r);
  object.placement = translation(0, 0, 5);
  KaModel m;
  m.reset();
  m.createBody(2, 0, "b", KtCoordSystem::identity);
  // Each triangle becomes a three-vertex strip with three swap flags in material 6 on body 2, its
  // points moved by the object's placement: point 3 at (1, 1, 0) ends at (1, 1, 5).
  m.addTriangleStrips(2, 6, object);
  ASSERT_EQ(m.tMeshes.count(), 2);
  EXPECT_EQ(m.bodies[2]->tMeshes.count(), 2);
  const KaTMesh* second = m.tMeshes[1];
  EXPECT_EQ(second->materialId, 6);
  EXPECT_EQ(second->bodyId, 2);
  ASSERT_EQ(second->vertices.count(), 3);
  EXPECT_EQ(second->vertices[2].x, 1);
  EXPECT_EQ(second->vertices[2].y, 1);
  EXPECT_EQ(second->vertices[2].z, 5);
  EXPECT_EQ(second->swapFlags.count(), 3);
  EXPECT_EQ(second->swapFlags[0], 0);

  KaBody* made = m.createBodyWithStrips(3, 2, "c", KtCoordSystem::identity, 1, object);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->tMeshes.count(), 2);
  // A taken id: null, no strips added.
  EXPECT_EQ(m.createBodyWithStrips(3, 0, "d", KtCoordSystem::identity, 1, object), nullptr);
  EXPECT_EQ(testsupport::takeMessages(), "Duplicate body id 3.");
  EXPECT_EQ(m.tMeshes.count(), 4);
}

}  // namespace ZTCL_TEST_FILE_ID

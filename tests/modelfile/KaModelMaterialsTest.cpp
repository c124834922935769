/*
 * Checks how KaModel finds and prunes materials. A material counts as used when a polygon, bone or
 * muscle refers to its id, except in bodyMaterials, which looks at one body's polygons and bones
 * only. removeUnusedMaterials drops the rest and, when asked, gives the survivors new ids while
 * rewriting the ids held by polygons.
 */
#include <gtest/gtest.h>

#include <string>

#include "modelfile/KaModel.h"
#include "tests/modelfile/ModelTestSupport.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

using KaModelMaterialsTest = testsupport::MessageStackTest;
using modeltest::materialOf;
using modeltest::polygonOf;

// Lists materials as name:id in list order.
std::string listed(const KtList<KaMaterial*>& list) {
  std::string s;
  for (KtListReadCursor<KaMaterial*> c(&list); !c.atEnd(); c.next())
    s += (s.empty() ? "" : " ") + std::string(c.item()->name.chars()) + ":" + std::to_string(c.item()->id);
  return s;
}

// The root and body 1.
void bodiesOf(KaModel& m) {
  m.reset();
  m.createBody(1, 0, "b", KtCoordSystem::identity);
}

}  // namespace

TEST_F(KaModelMaterialsTest, UsedAndUnused) {
  KaModel m;
  bodiesOf(m);
  m.createBody(2, 0, "c", KtCoordSystem::identity);
  for (int id : {1, 2, 3, 4}) m.addMaterial(materialOf(id, ("m" + std::to_string(id)).c_str()));
  m.addPolygon(1, polygonOf(1, 3, 1));
  KaBone bone;
  bone.bodyId = 2;
  bone.materialId = 2;
  m.addBone(bone);
  KaMuscle muscle;
  muscle.materialId = 3;
  m.muscles.append(new KaMuscle(muscle));

  KtList<KaMaterial*> used, unused;
  m.usedMaterials(used);
  m.unusedMaterials(unused);
  // m1 is used by the polygon, m2 by the bone and m3 by the muscle. They are listed in the model's
  // material order.
  EXPECT_EQ(listed(used), "m1:1 m2:2 m3:3");
  EXPECT_EQ(listed(unused), "m4:4");
  // The list is appended to.
  m.usedMaterials(used);
  EXPECT_EQ(listed(used), "m1:1 m2:2 m3:3 m1:1 m2:2 m3:3");
  // A body's materials: muscles are not looked at; an unknown body gives none.
  KtList<KaMaterial*> one, two, none;
  m.bodyMaterials(one, 1);
  m.bodyMaterials(two, 2);
  // No body has id 99.
  m.bodyMaterials(none, 99);
  EXPECT_EQ(listed(one), "m1:1");
  EXPECT_EQ(listed(two), "m2:2");
  EXPECT_EQ(none.count(), 0u);
  KaDeleteRecords(m.muscles);
}

TEST_F(KaModelMaterialsTest, RemoveUnusedRenumbersInIdOrder) {
  // The rows give the material ids added in order, the ids given to one polygon each, the renumber
  // flag, and the expected materials and polygon ids.
  struct Row {
    std::vector<int> ids;
    std::vector<int> usedIds;
    bool renumber;
    const char* materials;
    const char* userIds;
  } rows[] = {
      {{1, 4, 7}, {1, 7}, true, "m1:1 m7:2", "1 2"},
      {{1, 4, 7}, {1, 7}, false, "m1:1 m7:7", "1 7"},
      {{1, 5, 9}, {1, 5, 9}, true, "m1:1 m5:5 m9:9", "1 5 9"},
      // Out of order: the list order stays, ids follow ascending old ids.
      {{7, 1, 3}, {7, 1}, true, "m7:2 m1:1", "2 1"},
      {{7, 3, 2}, {7, 3}, true, "m7:2 m3:1", "2 1"},
  };
  // Take ids 7, 1, 3 with 7 and 1 used. Material 3 is removed, and the survivors in ascending
  // old-id order, 1 then 7, become 1 and 2. The list order m7, m1 stays, and the polygons follow
  // to 2 and 1. With 1, 5, 9 all used, nothing is removed and the ids stay as they are even with
  // renumbering on.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.materials);
    KaModel m;
    bodiesOf(m);
    for (int id : r.ids) m.addMaterial(materialOf(id, ("m" + std::to_string(id)).c_str()));
    for (int id : r.usedIds) m.addPolygon(1, polygonOf(1, 3, id));
    m.removeUnusedMaterials(r.renumber);
    EXPECT_EQ(listed(m.materials), r.materials);
    std::string users;
    for (const KaPolygon* p : m.polygons) users += (users.empty() ? "" : " ") + std::to_string(p->materialId);
    EXPECT_EQ(users, r.userIds);
  }
}

}  // namespace ZTCL_TEST_FILE_ID

/*
 * Checks KaBody, covering the following. Its text record is written, then read back through
 * KaBodyObj, and each failing field reports a message that the fixture's message stack collects.
 * Element lists grow in fixed steps, and a removal fills the hole with the last entry. Further
 * tests cover deep copies, setId carrying the new id to children and elements, the vertex and
 * flex2 collectors, ancestry, child management and dump output. Helpers build polygons from
 * points, name list slots by their index in a vector of known elements, and delete the heap
 * elements the test allocated.
 */
#include "model/KaBody.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "ElementTestSupport.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

using KaBodyTest = testsupport::MessageStackTest;

using testsupport::takeMessages;

// Each point becomes a KaVertex; the polygon is on the heap and the caller deletes it.
KaPolygon* polygonOf(int body, std::initializer_list<KtPoint> points) {
  KaPolygon* p = new KaPolygon;
  p->bodyId = body;
  KtDArray<KaVertex> vertices;
  for (const KtPoint& pt : points) vertices.append(KaVertex(pt));
  p->setVertices(vertices);
  return p;
}

// Which of the given elements stand in the list's array, by position: their
// index in `known` or "-" for null.
template <class T>
std::string slots(const KaBodyElementList<T>& list, const std::vector<T*>& known) {
  std::string s;
  for (T* e : list) {
    if (!s.empty()) s += " ";
    // k stays -1 for a non-null element missing from known. For known {a, b, c}, a list holding c
    // then b gives "2 1".
    int k = -1;
    for (size_t i = 0; i < known.size(); ++i)
      if (known[i] == e) k = int(i);
    s += e ? std::to_string(k) : "-";
  }
  return s;
}

template <class T>
void deleteAll(std::vector<T*>& elements) {
  for (T* e : elements) delete e;
  // Cleared after deleting so the vector keeps no dangling pointers.
  elements.clear();
}

}  // namespace

TEST_F(KaBodyTest, WritesTheRecordWithAndWithoutParent) {
  KaBody parent;
  parent.setName("spine");
  parent.setId(6);
  KaBody body;
  body.setName("left arm");
  body.setId(7);
  body.setParentId(6);
  KtCoordSystem m;
  // Row 3 holds the origin, so this moves it to x=10; it is written as the last matrix line.
  m(3, 0) = 10;
  body.setMatrix(m);
  const std::string rows =
      "  1.000000  0.000000  0.000000\n"
      "  0.000000  1.000000  0.000000\n"
      "  0.000000  0.000000  1.000000\n"
      "  10.000000  0.000000  0.000000\n";
  // Without a parent pointer, <NOT_YET_ASSIGNED> stands where the parent's name goes, though
  // parent id 6 is still written.
  EXPECT_EQ(elementtest::written(body), "   X\n left arm\n 7\n <NOT_YET_ASSIGNED>\n 6\n" + rows);
  body.setParent(&parent);
  EXPECT_EQ(elementtest::written(body), "   X\n left arm\n 7\n spine\n 6\n" + rows);
  EXPECT_EQ(takeMessages(), "");

  // The stream keeps fixed notation and its own precision.
  std::ostringstream out;
  // Precision 3 set beforehand must survive write, while fixed notation is left on.
  out.precision(3);
  body.write(out);
  EXPECT_EQ(out.precision(), 3);
  EXPECT_TRUE(out.flags() & std::ios::fixed);
}

TEST_F(KaBodyTest, ReadsBackWhatItWrites) {
  KaBody body;
  body.setName("two\nlines");
  body.setId(12);
  body.setParentId(3);
  KtCoordSystem m;
  // Values with many digits, a tiny negative value and a large value must still read back equal to
  // m.
  m(0, 1) = 0.1234567f;
  m(2, 2) = -1e-7f;
  m(3, 1) = 12345.678f;
  body.setMatrix(m);
  body.setFactor(2.5f);
  std::string text = elementtest::written(body);

  std::istringstream in(text);
  in.ignore(100, '\n');  // the letter line is the framing's
  KaBodyObj back;
  back.read(in);
  EXPECT_EQ(takeMessages(), "");
  // The newline in the name is written as a blank, so the name reads back as one line.
  EXPECT_STREQ(back.name().chars(), "two lines");
  EXPECT_EQ(back.id(), 12);
  EXPECT_EQ(back.parentId(), 3);
  EXPECT_EQ(back.matrix(), m);
  // The factor is not part of the record, so 2.5 comes back as 1.0.
  EXPECT_EQ(back.factor(), 1.0f);
}

TEST_F(KaBodyTest, ReadSkipsWholeLinesAndReportsEachField) {
  // A 300-character parent-name line must be skipped whole, whatever its length.
  const std::string longName(300, 'p');
  struct Row {
    std::string text;
    const char* messages;
  } rows[] = {
      {"  left  arm  \n 4 trailing words\n" + longName + "\n 2\n1 0 0\n0 1 0\n0 0 1\n5 6 7\n", ""},
      {"", "Unable to read name."},
      {"name\nx\n", "Unable to read id."},
      {"name\n4\nparent\nx\n", "Unable to read parent id."},
      {"name\n4\nparent\n2\n1 0 0 0 1 x\n", "Unable to read matrix."},
      // A last line without a line end reads like any other.
      {"name\n4\nparent\n2\n1 0 0 0 1 0 0 0 1 5 6 7", ""},
  };
  // Each row reads into a fresh KaBodyObj; the message names the first field that failed.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    std::istringstream in(r.text);
    KaBodyObj b;
    b.read(in);
    EXPECT_EQ(takeMessages(), r.messages);
  }
  std::istringstream in(rows[0].text);
  KaBodyObj b;
  b.read(in);
  // The name line loses its outer blanks but keeps its inner ones, and the words after the id go
  // with their line.
  EXPECT_STREQ(b.name().chars(), "left  arm");
  EXPECT_EQ(b.id(), 4);
  EXPECT_EQ(b.parentId(), 2);
  EXPECT_EQ(b.matrix().origin().x, 5);
  EXPECT_EQ(b.matrix().origin().z, 7);
  // The fourth column is not in the record and stays 1.
  EXPECT_EQ(b.matrix()(3, 3), 1);

  // Rows read before a failure stay; the rest is the identity.
  std::istringstream partial("name\n4\nparent\n2\n2 0 0 0 3 x\n");
  KaBodyObj p;
  // Even from a non-identity start, the elements after the failure come out as identity.
  p.setMatrix(KtCoordSystem(5.0f));
  p.read(partial);
  EXPECT_EQ(takeMessages(), "Unable to read matrix.");
  EXPECT_EQ(p.matrix()(0, 0), 2);
  EXPECT_EQ(p.matrix()(1, 1), 3);
  EXPECT_EQ(p.matrix()(2, 2), 1);
}

TEST_F(KaBodyTest, WriteFailuresAreReported) {
  KaBody body;
  std::ostringstream out;
  body.write(out);  // a null name
  EXPECT_EQ(takeMessages(), "Unable to write name and id.");
  body.setName("b");
  std::ostringstream bad;
  bad.setstate(std::ios::badbit);
  // A stream already in a bad state gives the same message as a null name.
  body.write(bad);
  EXPECT_EQ(takeMessages(), "Unable to write name and id.");
}

TEST_F(KaBodyTest, SingleAddsGrowByTheListStep) {
  KaBody body;
  std::vector<KaPolygon*> polygons;
  for (int i = 0; i < 101; ++i) {
    polygons.push_back(new KaPolygon);
    body.addPolygon(polygons.back());
    // Capacity jumps from 100 to 200 at the 101st single add.
    EXPECT_EQ(body.polygons.size(), i < 100 ? 100 : 200);
  }
  EXPECT_EQ(body.polygons.count(), 101);
  // Slots between count and size hold null; index 101 is the first unused one.
  EXPECT_EQ(body.polygons[101], nullptr);
  KaBone a, b;
  body.addBone(&a);
  body.addBone(&b);
  // Bones grow one slot per add, while flexible polygons take a step of 50.
  EXPECT_EQ(body.bones.size(), 2);
  KaFlexiblePolygon f;
  body.addFlexiblePolygon(&f);
  EXPECT_EQ(body.flexiblePolygons.size(), 50);
  // shrinkToFit cuts each capacity down to its count.
  body.shrinkToFit();
  EXPECT_EQ(body.polygons.size(), 101);
  EXPECT_EQ(body.flexiblePolygons.size(), 1);
  EXPECT_EQ(body.bones.size(), 2);
  deleteAll(polygons);
}

TEST_F(KaBodyTest, ArrayAddsGrowByWholeStepsAfterTheUsedEntries) {
  KaBody body;
  std::vector<KaTexturedPolygon*> owned;
  for (int i = 0; i < 130; ++i) owned.push_back(new KaTexturedPolygon);
  for (int i = 0; i < 10; ++i) body.addTexturedPolygon(owned[size_t(i)]);
  // Ten single adds take one step of 50 slots.
  EXPECT_EQ(body.texturedPolygons.size(), 50);
  KtDArray<KaTexturedPolygon*> batch;
  for (int i = 10; i < 130; ++i) batch.append(owned[size_t(i)]);
  // 10 used plus 120 new gives 130, rounded up to whole steps of 50: 150.
  body.addTexturedPolygons(batch);
  EXPECT_EQ(body.texturedPolygons.size(), 150);
  EXPECT_EQ(body.texturedPolygons.count(), 130);
  for (int i = 0; i < 150; ++i) EXPECT_EQ(body.texturedPolygons[i], i < 130 ? owned[size_t(i)] : nullptr) << i;

  // Replacing a list takes the array as it is.
  body.setTexturedPolygons(batch);
  EXPECT_EQ(body.texturedPolygons.size(), 120);
  EXPECT_EQ(body.texturedPolygons.count(), 120);
  deleteAll(owned);
}

TEST_F(KaBodyTest, RemovalsMoveTheLastEntryIn) {
  std::vector<KaPolygon*> p = {new KaPolygon, new KaPolygon, new KaPolygon};
  KaBody body;
  KtDArray<KaPolygon*> abc;
  for (KaPolygon* e : p) abc.append(e);
  body.setPolygons(abc);
  // Removing index 0 of [0, 1, 2] moves the last entry, 2, into slot 0, giving "2 1".
  body.removePolygon(0);
  EXPECT_EQ(slots(body.polygons, p), "2 1");
  body.setPolygons(abc);
  // Removing the last entry moves nothing.
  body.removePolygon(2);
  EXPECT_EQ(slots(body.polygons, p), "0 1");
  body.setPolygons(abc);
  body.removePolygonByPointer(p[1]);
  EXPECT_EQ(slots(body.polygons, p), "0 2");
  // Pointers and indices the body does not hold change nothing.
  KaPolygon stranger;
  body.removePolygonByPointer(&stranger);
  body.removePolygon(5);
  body.removePolygon(-1);
  EXPECT_EQ(slots(body.polygons, p), "0 2");
  EXPECT_EQ(body.polygons.count(), 2);
  deleteAll(p);
}

TEST_F(KaBodyTest, HasGeometryIgnoresBones) {
  KaBody body;
  KaBone bone;
  body.addBone(&bone);
  // A bone alone does not count as geometry; a TMesh does until the TMeshes are cleared.
  EXPECT_FALSE(body.hasGeometry());
  KaTMesh mesh;
  body.addTMesh(&mesh);
  EXPECT_TRUE(body.hasGeometry());
  body.clearTMeshes();
  EXPECT_FALSE(body.hasGeometry());
}

TEST_F(KaBodyTest, CopyHoldsNewEqualElementsInTheSamePositions) {
  KaBody body;
  body.setName("b");
  body.setId(4);
  body.setFactor(3);
  KaPolygon* p = polygonOf(4, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
  KtDArray<KaPolygon*> withNull;
  withNull.append(p);
  // The copy must keep this null entry in its slot.
  withNull.append(nullptr);
  body.setPolygons(withNull);
  KaBone* bone = new KaBone;
  bone->end = KtPoint(0, 0, 1);
  body.addBone(bone);
  KaBody other;
  body.setParent(&other);
  // Parent and child links are set so the copy can be shown to drop them.
  body.addChild(&other);

  KaBody copy(body);
  EXPECT_STREQ(copy.name().chars(), "b");
  EXPECT_EQ(copy.id(), 4);
  EXPECT_EQ(copy.factor(), 3);
  EXPECT_EQ(copy.parent(), nullptr);
  EXPECT_EQ(copy.childCount(), 0);
  ASSERT_EQ(copy.polygons.size(), 2);
  EXPECT_EQ(copy.polygons[1], nullptr);
  // The copy holds a new polygon with equal vertices, and changing it leaves the original alone.
  ASSERT_NE(copy.polygons[0], p);
  EXPECT_EQ(elementtest::pointsText(copy.polygons[0]->vertices), "1,2,3 4,5,6 7,8,9");
  copy.polygons[0]->vertices[0].x = 99;
  EXPECT_EQ(p->vertices[0].x, 1);
  ASSERT_EQ(copy.bones.count(), 1);
  EXPECT_NE(copy.bones[0], bone);
  EXPECT_EQ(copy.bones[0]->end.z, 1);

  // The test frees both the copy's elements and the originals itself.
  delete copy.polygons[0];
  delete copy.bones[0];
  delete p;
  delete bone;
}

TEST_F(KaBodyTest, SetIdCarriesElementsChildrenAndMeshFlexes) {
  KaBody body;
  body.setId(3);
  KaBody child;
  child.setParentId(3);
  body.addChild(&child);
  KaPolygon polygon;
  KaTMesh mesh;
  mesh.bodyId = 3;
  mesh.vertices.append(KaVertex(0, 0, 0));
  mesh.vertices[0].addEffect(new KaVertexFlex2Effect(0.5f, 3));
  // One flex2 effect names the body's old id 3; the other names body 8.
  mesh.vertices[0].addEffect(new KaVertexFlex2Effect(0.25f, 8));
  KaFlexiblePolygon flexible;
  KaBone bone;
  body.addPolygon(&polygon);
  body.addTMesh(&mesh);
  body.addFlexiblePolygon(&flexible);
  body.addBone(&bone);
  // setId(9) reaches the child's parent id, each element's body id and the flex2 effect naming 3;
  // the effect naming 8 stays.
  body.setId(9);
  EXPECT_EQ(body.id(), 9);
  EXPECT_EQ(child.parentId(), 9);
  EXPECT_EQ(polygon.bodyId, 9);
  EXPECT_EQ(mesh.bodyId, 9);
  EXPECT_EQ(flexible.bodyId, 9);
  EXPECT_EQ(bone.bodyId, 9);
  EXPECT_EQ(elementtest::effectsText(mesh.vertices[0]), "flex2 0.5@9 flex2 0.25@8");
  // Only effects naming body 8 are rewritten.
  body.replaceFlex2Body(8, 5);
  EXPECT_EQ(elementtest::effectsText(mesh.vertices[0]), "flex2 0.5@9 flex2 0.25@5");
}

TEST_F(KaBodyTest, CollectorsWalkTheElementsInOrder) {
  KaBody body;
  KaPolygon* p = polygonOf(1, {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
  p->vertices[1].addEffect(new KaVertexFlex2Effect(0.5f, 7));
  KaTexturedPolygon* tp = new KaTexturedPolygon;
  tp->setVertices(p->vertices);
  tp->vertices[0].x = 10;
  tp->vertices[0].addEffect(new KaVertexFlex2Effect(0.5f, 4));
  KaTMesh* mesh = new KaTMesh;
  mesh->vertices.append(KaVertex(20, 0, 0));
  mesh->vertices[0].addEffect(new KaVertexFlex2Effect(0.5f, 7));
  KaTexturedTMesh* tmesh = new KaTexturedTMesh;
  tmesh->vertices.append(KaVertex(30, 0, 0));
  // The elements are added in reverse, so the expected order shows what the collectors follow:
  // polygons, textured polygons, TMeshes, textured TMeshes.
  body.addTexturedTMesh(tmesh);
  body.addTMesh(mesh);
  body.addTexturedPolygon(tp);
  body.addPolygon(p);

  KtList<KaVertex*> vertices;
  body.collectVertices(vertices);
  std::string xs;
  for (KtListReadCursor<KaVertex*> c(&vertices); !c.atEnd(); c.next()) xs += std::to_string(int(c.item()->x)) + " ";
  // "1 2 3" comes from the polygon, "10 2 3" from the textured polygon's copied vertices, then 20
  // and 30.
  EXPECT_EQ(xs, "1 2 3 10 2 3 20 30 ");
  KtList<int> ids;
  body.collectFlex2Bodies(ids);
  std::string idText;
  for (KtListReadCursor<int> c(&ids); !c.atEnd(); c.next()) idText += std::to_string(c.item()) + " ";
  // Body 7 is named by more than one effect but is listed once; the ids keep the order in which
  // they are first seen.
  EXPECT_EQ(idText, "7 4 ");
  delete p;
  delete tp;
  delete mesh;
  delete tmesh;
}

TEST_F(KaBodyTest, DescentFollowsTheParentsUpToTheRoot) {
  KaBody root, b3, b5, b6;
  root.setId(0);
  b3.setId(3);
  b5.setId(5);
  b6.setId(6);
  b3.setParent(&root);
  b5.setParent(&b3);
  b6.setParent(&b5);
  // isDescendantOf climbs parent pointers; a body is not its own descendant.
  EXPECT_TRUE(b5.isDescendantOf(b3));
  EXPECT_TRUE(b5.isDescendantOf(root));
  EXPECT_FALSE(b5.isDescendantOf(b5));
  EXPECT_FALSE(b5.isDescendantOf(b6));
  EXPECT_TRUE(b6.isDescendantOf(b3));
  EXPECT_FALSE(root.isDescendantOf(b3));
  EXPECT_FALSE(b3.isDescendantOf(b5));
  // A chain that ends before the root answers false.
  KaBody loose;
  loose.setId(8);
  EXPECT_FALSE(loose.isDescendantOf(b3));
}

TEST_F(KaBodyTest, ChildrenCopyIntoAndReset) {
  KaBody parent, a, b, c;
  for (KaBody* x : {&a, &b, &c}) parent.addChild(x);
  parent.removeChild(&a);
  // Removing a body that is not a child, here the parent itself, changes nothing.
  parent.removeChild(&parent);
  ASSERT_EQ(parent.childCount(), 2);
  EXPECT_EQ(parent.child(0), &b);
  EXPECT_EQ(parent.child(1), &c);

  KaBody source;
  source.setName("src");
  source.setId(11);
  source.setParentId(2);
  source.setFactor(4);
  KtCoordSystem m;
  m(3, 2) = 5;
  source.setMatrix(m);
  // copyInto takes the name, ids and matrix but not the factor, and the new id 11 reaches the
  // remaining children's parent ids.
  KaGenericBody::copyInto(source, parent);
  EXPECT_STREQ(parent.name().chars(), "src");
  EXPECT_EQ(parent.id(), 11);
  EXPECT_EQ(parent.parentId(), 2);
  EXPECT_EQ(parent.matrix(), m);
  EXPECT_EQ(parent.factor(), 1);
  EXPECT_EQ(b.parentId(), 11);

  parent.setParent(&a);
  // reset clears the id, parent id, parent pointer and matrix, but keeps the name and children.
  parent.reset();
  EXPECT_EQ(parent.id(), -1);
  EXPECT_EQ(parent.parentId(), -1);
  EXPECT_EQ(parent.parent(), nullptr);
  EXPECT_EQ(parent.matrix(), KtCoordSystem::identity);
  EXPECT_STREQ(parent.name().chars(), "src");
  EXPECT_EQ(parent.childCount(), 2);
}

TEST_F(KaBodyTest, DumpPrintsNameIdsParentChildrenAndMatrix) {
  KaBody parent, body, a, b;
  parent.setName("hips");
  body.setName("spine");
  body.setId(2);
  body.setParentId(1);
  a.setName("neck");
  body.addChild(&a);
  body.addChild(&b);
  std::ostringstream noParent;
  body.dump(noParent);
  std::ostringstream matrix;
  KtPrintCoordSystem(matrix, KtCoordSystem::identity);
  // Without a parent the dump shows [parent unassigned]; an unnamed child prints as NULL in the
  // comma-separated list.
  EXPECT_EQ(noParent.str(), "---\nName:\tspine\nId:\t2\nParent Id:\t1\nParent Name:\t[parent unassigned]\n"
                            "Num Children:\t2\nneck,NULL\n" +
                                matrix.str() + "\n\n");
  body.setParent(&parent);
  std::ostringstream withParent;
  body.dump(withParent);
  EXPECT_NE(withParent.str().find("Parent Name:\thips\n"), std::string::npos);
  std::ostringstream unnamed;
  b.dump(unnamed);
  // "---\n" (4), "Name:\t" (6) and "NULL\n" (5) make the 15 characters compared.
  EXPECT_EQ(unnamed.str().substr(0, 15), "---\nName:\tNULL\n");
}

}  // namespace ZTCL_TEST_FILE_ID

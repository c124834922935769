/*
 * Tests spreadFlexEffects, which gives the edge neighbours of flexed vertices weaker copies of
 * their effects one ring per call, and KaVertexCellGraph, which collects the triangle corners of a
 * mesh strip into grid cells with their neighbours.
 */
#include "modelfile/KaVertexCellGraph.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "modelfile/KaModel.h"
#include "tests/modelfile/ModelTestSupport.h"

namespace ZTCL_TEST_FILE_ID {

using namespace modeltest;

TEST(KaVertexCellGraph, SpreadingGoesOneRingPerCall) {
  KaModel m;
  m.reset();
  m.createBody(1, 0, "a", KtCoordSystem::identity);
  m.createBody(2, 0, "b", KtCoordSystem::identity);
  KaPolygon quad = elementAt(1, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
  quad.vertices[0].addEffect(new KaVertexFlex2Effect(0.5f, 7));
  m.addPolygon(1, quad);
  // Body 2: a flex neighbour gives a flex effect; a bulge vertex stays.
  KaPolygon tri = elementAt(2, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  tri.vertices[0].addEffect(new KaVertexFlexEffect(0.5f));
  tri.vertices[2].addEffect(new KaVertexBulgeEffect());
  m.addPolygon(2, tri);
  KtList<int> all;
  // An empty body list changes every body, as the checks that follow show.
  m.spreadFlexEffects(all, 0.001f);
  const KtDArray<KaVertex>& q = m.polygons[0]->vertices;
  // Vertices 1 and 3 share an edge with vertex 0 and get its flex2 at half its weight, 0.25;
  // vertex 2, the opposite corner, waits a call.
  EXPECT_EQ(effectsOf(q[1]), "flex2 0.25>7");
  EXPECT_EQ(effectsOf(q[3]), "flex2 0.25>7");
  EXPECT_EQ(effectsOf(q[2]), "");
  const KtDArray<KaVertex>& t = m.polygons[1]->vertices;
  EXPECT_EQ(effectsOf(t[1]), "flex 0.25");
  // The bulge vertex keeps only its own effect and gains no flex.
  EXPECT_EQ(effectsOf(t[2]), "other");
  m.spreadFlexEffects(all, 0.001f);
  // The second call reaches vertex 2, while vertex 0 keeps its own weight 0.5.
  EXPECT_EQ(effectsOf(q[2]), "flex2 0.25>7");
  EXPECT_EQ(effectsOf(q[0]), "flex2 0.5>7");

  // Only listed bodies change.
  KaModel listed;
  listed.reset();
  listed.createBody(1, 0, "a", KtCoordSystem::identity);
  listed.addPolygon(1, quad);
  KtList<int> other;
  other.append(3);
  // Body 1 is not in the list {3}, so its vertices stay as they were.
  listed.spreadFlexEffects(other, 0.001f);
  EXPECT_EQ(effectsOf(listed.polygons[0]->vertices[1]), "");
}

TEST(KaVertexCellGraph, MeshesJoinTheirTriangles) {
  KaSetGridCellSize(0.001f);
  KaTMesh strip = elementAt<KaTMesh>(1, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 2, 0}});
  // The flag is set on the fifth vertex, which forms the third triangle.
  strip.swapFlags[4] = 1;
  KaVertexCellGraph graph;
  graph.addTMesh(strip.vertices, strip.swapFlags);
  // Triangles (0,1,2), (2,1,3), (2,3,4): a corner is listed once per triangle.
  const auto& c2 = graph.cells[KaPointGridKey::of(strip.vertices[2])];
  EXPECT_EQ(c2.vertices.size(), 3u);
  const auto& c4 = graph.cells[KaPointGridKey::of(strip.vertices[4])];
  EXPECT_EQ(c4.neighbours.size(), 2u);
  // Vertex 0 lies in one triangle, and vertex 4 touches only vertices 2 and 3.
  EXPECT_EQ(graph.cells[KaPointGridKey::of(strip.vertices[0])].vertices.size(), 1u);

  KaTMesh two = elementAt<KaTMesh>(1, {{0, 0, 0}, {1, 0, 0}});
  KaVertexCellGraph empty;
  empty.addTMesh(two.vertices, two.swapFlags);
  // Two vertices make no triangle, so no cell is made.
  EXPECT_TRUE(empty.cells.empty());
}

}  // namespace ZTCL_TEST_FILE_ID

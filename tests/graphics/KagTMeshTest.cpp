/*
 * Checks how KagTMesh turns a strip of vertex pointers with one swap flag per vertex into
 * triangles, face normals, a flipped strip, bounds and GL calls. The Strip fixture owns five
 * vertices, hands the mesh pointers to them, and maps each output polygon back to vertex indices
 * by pointer arithmetic. Every test calls setStrip before reading hasSwaps, faceNormals or
 * polygons, and setStrip can be called again to rebuild the same mesh.
 */
#include "graphics/KagTMesh.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "base/KtRBTree.h"
#include "graphics/KagPolygon.h"
#include "graphics/KagVertex.h"
#include "model/KaTMesh.h"
#include "tests/support/GLCallRecorder.h"
#include "tests/support/GLTestContext.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

// Five vertices of a zig-zag strip in z = 0: (0,0) (0,1) (1,0) (1,1) (2,0).
struct Strip {
  // Vertex i sits at (i / 2, i % 2), so index 3 is (1, 1) and index 4 is (2, 0), all with normal
  // +z.
  KagVertex v[5];
  KtArray<KagVertex*> pointers{5};
  Strip() {
    for (int i = 0; i < 5; ++i) {
      v[i].x = float(i / 2);
      v[i].y = float(i % 2);
      v[i].normal = KtPoint(0, 0, 1);
      pointers[i] = &v[i];
    }
  }
  // One flag per vertex; only swapAt is set to 1, and the tests read every other entry as no swap.
  KtArray<int> flags(int swapAt = -1) const {
    KtArray<int> f(5);
    if (swapAt >= 0) f[swapAt] = 1;
    return f;
  }
  // Pointer subtraction against v gives the index, so this holds only for meshes built from this
  // fixture's pointers.
  std::vector<std::array<int, 3>> triangles(const KagTMesh& mesh) const {
    KtDArray<KagPolygon> out;
    mesh.toPolygons(out);
    std::vector<std::array<int, 3>> t;
    for (const KagPolygon& p : out) {
      std::array<int, 3> idx{};
      for (int k = 0; k < 3; ++k) idx[size_t(k)] = int(p.vertices[k] - v);
      t.push_back(idx);
    }
    return t;
  }
};

using Triangles = std::vector<std::array<int, 3>>;

TEST(KagTMesh, TrianglesFollowTheSwapFlags) {
  Strip s;
  KagTMesh mesh;
  mesh.setStrip(s.pointers, s.flags());
  EXPECT_EQ(mesh.hasSwaps, 0);
  // Without swaps, triangle k takes vertices k, k+1 and k+2, and every second one is reordered to
  // keep its winding: (1, 2, 3) comes out as (2, 1, 3).
  EXPECT_EQ(s.triangles(mesh), (Triangles{{0, 1, 2}, {2, 1, 3}, {2, 3, 4}}));
  // A swap at vertex 3 keeps vertex 1 in place of vertex 2, so the last triangle becomes (3, 1, 4)
  // instead of (2, 3, 4).
  mesh.setStrip(s.pointers, s.flags(3));
  EXPECT_EQ(mesh.hasSwaps, 1);
  EXPECT_EQ(s.triangles(mesh), (Triangles{{0, 1, 2}, {2, 1, 3}, {3, 1, 4}}));

  // Each triangle's normal is the strip's face normal of its last vertex.
  KtDArray<KagPolygon> out;
  // The material pointer is only compared, never dereferenced; it is set back to null after the
  // checks.
  mesh.material = reinterpret_cast<KagMaterial*>(&s);
  mesh.toPolygons(out);
  for (int i = 0; i < out.count(); ++i) {
    // Triangle i ends at vertex i + 2, hence the offset of 2 into faceNormals.
    EXPECT_EQ(out[i].faceNormal.z, mesh.faceNormals[i + 2].z);
    EXPECT_EQ(out[i].material, mesh.material);
  }
  mesh.material = nullptr;
}

TEST(KagTMesh, FaceNormals) {
  Strip s;
  KagTMesh mesh;
  mesh.setStrip(s.pointers, s.flags());
  // One face normal per vertex, not per triangle.
  ASSERT_EQ(mesh.faceNormals.count(), 5);
  // (v2 - v1) × (v0 - v1) for (0, 1, 2): the strip alternates, the normals do not.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(mesh.faceNormals[i].z, -1.0f) << i;

  // Two vertices make no triangle; their face normals exist but have zero z.
  KtArray<KagVertex*> two(2);
  two[0] = &s.v[0];
  two[1] = &s.v[1];
  mesh.setStrip(two, KtArray<int>());
  ASSERT_EQ(mesh.faceNormals.count(), 2);
  EXPECT_EQ(mesh.faceNormals[0].z, 0.0f);
  EXPECT_TRUE(s.triangles(mesh).empty());

  // Fewer flags than vertices: the missing ones are 0.
  mesh.setStrip(s.pointers, KtArray<int>(1));
  // setStrip pads the one-entry flag array to the vertex count, so three triangles still come out.
  EXPECT_EQ(mesh.swapFlags.count(), 5);
  EXPECT_EQ(s.triangles(mesh).size(), 3u);
}

TEST(KagTMesh, FlipReversesVerticesAndNegatesNormalsInPlace) {
  Strip s;
  // Lifting vertex 4 tilts the normal at index 4, so the check below can tell whether flip
  // reorders the normals.
  s.v[4].z = 1;  // makes the last normal differ
  KagTexturedTMesh mesh;
  mesh.setStrip(s.pointers, s.flags(1));
  KtArray<KaTextureCoords> pairs(5);
  for (int i = 0; i < 5; ++i) pairs[i] = KaTextureCoords(float(i), 0);
  mesh.setTextureCoords(pairs);
  KtArray<KtPoint> before = mesh.faceNormals;
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(before[i].x, before[2].x);
    EXPECT_EQ(before[i].z, before[2].z);
  }
  EXPECT_NE(before[4].x, before[2].x);
  // flip reverses the vertices and texture coordinates and moves the swap at 1 to 5 - 1 - 1 = 3.
  // The normals stay at their indices and are only negated.
  mesh.flip();
  EXPECT_EQ(mesh.vertices[0], &s.v[4]);
  EXPECT_EQ(mesh.swapFlags[3], 1);
  EXPECT_EQ(mesh.texCoords[0].s, 4.0f);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(mesh.faceNormals[i].x, -before[i].x) << i;
    EXPECT_EQ(mesh.faceNormals[i].z, -before[i].z) << i;
  }
  EXPECT_EQ(mesh.minZ(), 0.0f);
  EXPECT_EQ(mesh.maxZ(), 1.0f);
  EXPECT_EQ(mesh.maxX(), 2.0f);
  // An empty mesh reports the largest float as its minimum and its negative as its maximum.
  KagTMesh empty;
  EXPECT_EQ(empty.minY(), 3.4028235e38f);
  EXPECT_EQ(empty.maxX(), -3.4028235e38f);
}

TEST(KagTMesh, FromModelDataAndTexturedTriangles) {
  KtRBTree set(KagCompareVertexPosition);
  KtDArray<KagSliderGroup*> groups;
  KaTexturedTMesh model;
  const float pos[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
  for (auto& p : pos) {
    model.vertices.append(KaVertex(p[0], p[1], 0));
    model.swapFlags.append(0);
  }
  // A flex effect on one vertex is enough to make the converted mesh deformable.
  model.vertices[3].addEffect(new KaVertexFlexEffect(0.5f));
  KtArray<KaTextureCoords> pairs(4);
  for (int i = 0; i < 4; ++i) pairs[i] = KaTextureCoords(float(i), 0.5f);
  model.setTextureCoords(pairs);
  KagTexturedTMesh mesh;
  // The four positions are all distinct, so the shared set gains four vertices.
  mesh.fromModelData(model, set, groups);
  EXPECT_EQ(mesh.count, 4);
  EXPECT_TRUE(mesh.isDeformable());
  EXPECT_EQ(set.count(), 4u);
  ASSERT_EQ(mesh.texCoords.count(), 4);
  int n = 0;
  // Read through the base interface, vertices(n) gives the mesh's own pointer array and its
  // length.
  const Kag_BodyElement& element = mesh;
  EXPECT_EQ(element.vertices(n), mesh.vertices.data());
  EXPECT_EQ(n, 4);

  KtDArray<KagTexturedPolygon*> out;
  mesh.toTexturedPolygons(out);
  ASSERT_EQ(out.count(), 2);
  // Second triangle: (2, 1, 3).
  EXPECT_EQ(out[1]->texCoords[0].s, 2.0f);
  EXPECT_EQ(out[1]->texCoords[1].s, 1.0f);
  EXPECT_EQ(out[1]->texCoords[2].s, 3.0f);
  EXPECT_EQ(out[1]->kind, Kag_BodyElement::kTexturedPolygon);
  // The test owns both the polygons and the vertices the set collected, and frees them here.
  out.deleteAll();
  set.destroyNodes(set.root(), [](void* v, void*) { delete static_cast<KagVertex*>(v); });
}

TEST(KagTMesh, DrawsUnderTheSwapRule) {
  ZTCL_REQUIRE_GL();
  Strip s;
  KagTMesh plain;
  plain.setStrip(s.pointers, s.flags());
  // Only the named GL calls are recorded, so the sequences below contain nothing else.
  testgl::GLCallRecorder rec({"glBegin", "glEnd", "glNormal3fv", "glVertex3fv", "glTexCoord2fv"});
  plain.drawSmooth();
  auto prims = rec.primitives();
  ASSERT_EQ(prims.size(), 1u);
  EXPECT_EQ(prims[0].mode, unsigned(GL_TRIANGLE_STRIP));
  EXPECT_EQ(prims[0].vertices().size(), 5u);
  // Smooth drawing sends the vertex normal (0, 0, 1) first; the outline below sends the face
  // normal (0, 0, -1).
  EXPECT_EQ(prims[0].calls[0].args, (std::vector<double>{0, 0, 1}));
  rec.clear();
  plain.drawOutline();  // its flat drawing: the face normals
  ASSERT_EQ(rec.primitives().size(), 1u);
  EXPECT_EQ(rec.primitives()[0].calls[0].args, (std::vector<double>{0, 0, -1}));

  plain.setStrip(s.pointers, s.flags(3));
  rec.clear();
  plain.drawSmooth();
  plain.drawFlat();
  plain.drawOutline();
  plain.drawUntextured();
  // With a swap flag set, none of the four plain draw calls emits anything.
  EXPECT_EQ(rec.sequence(), "");

  KagTexturedTMesh textured(plain);
  KtArray<KaTextureCoords> pairs(5);
  for (int i = 0; i < 5; ++i) pairs[i] = KaTextureCoords(float(i), 0.25f);
  textured.setTextureCoords(pairs);
  rec.clear();
  textured.drawFlat();
  std::string each = " glNormal3fv glTexCoord2fv glVertex3fv";
  std::string expected = "glBegin";
  for (int i = 0; i < 5; ++i) expected += each;
  EXPECT_EQ(rec.sequence(), expected + " glEnd");
  // Calls run glBegin, then normal, tex coord and vertex for each vertex, so call 5 is vertex 1's
  // coordinate pair (1, 0.25).
  EXPECT_EQ(rec.calls()[5].args, (std::vector<double>{1, 0.25}));
  rec.clear();
  textured.drawSmooth();
  EXPECT_EQ(rec.count("glTexCoord2fv"), 5);
  rec.clear();
  textured.drawUntextured();  // the plain smooth strip: nothing with swaps
  EXPECT_EQ(rec.sequence(), "");
}

}  // namespace

}  // namespace ZTCL_TEST_FILE_ID

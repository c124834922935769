/*
 * Tests reading and writing the text records of triangle meshes, textured triangle meshes and
 * flexible polygons. Each record is read from the fields that follow its type letter, and written
 * with that letter, so the round trips strip the first character before reading back. Per vertex,
 * a plain mesh stores a swap flag, x y z and an effect list closed by -1; a textured mesh puts an
 * s t pair first; a flexible polygon puts a mode first. The error tables check the message each
 * failure reports and that the per-vertex arrays stay the same length as the vertices.
 */
#include "model/KaTMesh.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "ElementTestSupport.h"
#include "model/KaFlexiblePolygon.h"

namespace ZTCL_TEST_FILE_ID {

using elementtest::effectsText;
using elementtest::pointsText;
using elementtest::written;
using testsupport::takeMessages;

TEST(KaTMesh, WritesAndReadsBack) {
  KaTMesh mesh;
  mesh.bodyId = 1;
  mesh.materialId = 1;
  mesh.vertices.resize(3);
  mesh.swapFlags.resize(3);
  // The written header is the type letter T, then the body id, material id and vertex count, and
  // each vertex line ends with the -1 that closes its effect list.
  std::string text = written(mesh);
  EXPECT_EQ(text,
            "T  1  1  3\n"
            "0  0.000000   0.000000   0.000000   -1\n"
            "0  0.000000   0.000000   0.000000   -1\n"
            "0  0.000000   0.000000   0.000000   -1\n");

  // The second vertex has swap flag 1, and its 2 0.5 before the closing -1 reads back as a flex
  // effect with value 0.5.
  std::istringstream in("4 2 3  0 1 0 0 -1  1 0 1 0 2 0.5 -1  0 1 1 0 -1");
  KaTMesh read;
  read.read(in);
  EXPECT_EQ(takeMessages(), "");
  EXPECT_EQ(read.bodyId, 4);
  EXPECT_EQ(read.materialId, 2);
  EXPECT_EQ(pointsText(read.vertices), "1,0,0 0,1,0 1,1,0");
  ASSERT_EQ(read.swapFlags.count(), 3);
  EXPECT_EQ(read.swapFlags[1], 1);
  EXPECT_EQ(effectsText(read.vertices[1]), "flex 0.5");
  std::string again = written(read);
  std::istringstream back(again.substr(1));
  KaTMesh copy;
  copy.read(back);
  EXPECT_EQ(written(copy), again);
}

// Failures nested inside a vertex read are joined with " | ", outer message first.
TEST(KaTMesh, ReadErrors) {
  struct Row {
    const char* record;
    bool textured;
    const char* messages;
  } rows[] = {
      {"1 1 -1", false, "Unable to read the number of vertices."},
      {"1 1 2000000000  0 1 0 0 -1", false, "Unable to read swap flag."},
      {"1 1 2  0 1 0 0 -1  0 1 0", false, "Unable to read vertex. | Unable to read x,y and z."},
      {"1 1 2000000000  0.5 0.5 0 1 0 0 -1", true, "Unable to read texture coordinates."},
      {"1 1 1  0.5 0.5 x", true, "Unable to read swap flag."},
      {"x", true, "Unable to read body id."},
      {"1 x", false, "Unable to read material id."},
  };
  // A huge vertex count is not refused up front; reading stops when the stream runs out, so fewer
  // than 3 vertices remain.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.record);
    std::istringstream in(r.record);
    if (r.textured) {
      KaTexturedTMesh m;
      m.read(in);
      EXPECT_EQ(m.textureCoords()->count(), m.vertices.count());
      EXPECT_LT(m.vertices.count(), 3);
    } else {
      KaTMesh m;
      m.read(in);
      EXPECT_EQ(m.swapFlags.count(), m.vertices.count());
      EXPECT_LT(m.vertices.count(), 3);
    }
    EXPECT_EQ(takeMessages(), r.messages);
  }
}

TEST(KaTexturedTMesh, PairsTravelWithTheVertices) {
  // Each textured vertex is read as s t, swap flag, x y z, then its effects up to -1.
  std::istringstream in("2 3 2  0.25 0.5 1 1 0 0 -1  0.75 1 0 2 0 0 -1");
  KaTexturedTMesh mesh;
  mesh.read(in);
  EXPECT_EQ(takeMessages(), "");
  std::string text = written(mesh);
  EXPECT_EQ(text,
            "t  2  3  2\n"
            "0.250000  0.500000  1  1.000000   0.000000   0.000000   -1\n"
            "0.750000  1.000000  0  2.000000   0.000000   0.000000   -1\n");

  KaTexturedTMesh copy(mesh);
  // The copy holds its own pair array, not a pointer to the original's.
  EXPECT_NE(copy.textureCoords(), mesh.textureCoords());
  EXPECT_EQ(written(copy), text);

  // Without pairs the mesh still writes one (0 0) per vertex.
  KaTexturedTMesh bare;
  bare.bodyId = 1;
  bare.materialId = 1;
  bare.vertices.resize(1);
  bare.swapFlags.resize(1);
  EXPECT_EQ(bare.textureCoords(), nullptr);
  EXPECT_EQ(written(bare), "t  1  1  1\n0.000000  0.000000  0  0.000000   0.000000   0.000000   -1\n");
  KaTexturedTMesh bareCopy(bare);
  EXPECT_EQ(bareCopy.textureCoords(), nullptr);

  // Setting pairs gives exactly one per vertex.
  KtDArray<KaTextureCoords> pairs;
  pairs.append(KaTextureCoords(0.5f, 0.5f));
  pairs.append(KaTextureCoords(0.1f, 0.1f));
  // Two pairs set on a one-vertex mesh are cut to one, keeping the first.
  bare.setTextureCoords(pairs);
  ASSERT_EQ(bare.textureCoords()->count(), 1);
  EXPECT_EQ((*bare.textureCoords())[0].s, 0.5f);
}

TEST(KaTMesh, SetBodyIdCarriesFlex2Effects) {
  KaTMesh mesh;
  mesh.bodyId = 2;
  mesh.vertices.resize(2);
  mesh.swapFlags.resize(2);
  mesh.vertices[0].addEffect(new KaVertexFlex2Effect(0.5f, 2));
  mesh.vertices[1].addEffect(new KaVertexFlex2Effect(0.5f, 7));
  KaTMesh copy(mesh);
  // Only the flex2 effect that points at the old body id 2 is moved to 5; the one pointing at 7
  // stays, and the original mesh keeps 2.
  copy.setBodyId(5);
  EXPECT_EQ(copy.bodyId, 5);
  EXPECT_EQ(effectsText(copy.vertices[0]), "flex2 0.5@5");
  EXPECT_EQ(effectsText(copy.vertices[1]), "flex2 0.5@7");
  EXPECT_EQ(effectsText(mesh.vertices[0]), "flex2 0.5@2");
}

TEST(KaFlexiblePolygon, WritesAndReadsBack) {
  // The fields read are body id, material id, vertex count and other body id, then per vertex the
  // mode, x y z and effects up to -1.
  std::istringstream in("1 2 2 5  3 0 0 0 2 0.5 -1  1 1 0 0 -1");
  KaFlexiblePolygon p;
  p.read(in);
  EXPECT_EQ(takeMessages(), "");
  EXPECT_EQ(p.bodyId, 1);
  EXPECT_EQ(p.materialId, 2);
  EXPECT_EQ(p.otherBodyId, 5);
  ASSERT_EQ(p.vertices.count(), 2);
  EXPECT_EQ(p.vertices[0].mode, 3);
  std::string text = written(p);
  EXPECT_EQ(text,
            "f   1   2   2   5\n"
            " 3\n"
            "0.000000   0.000000   0.000000   2 0.500000 -1\n"
            " 1\n"
            "1.000000   0.000000   0.000000   -1\n");
  std::istringstream back(text.substr(1));
  KaFlexiblePolygon again;
  again.read(back);
  EXPECT_EQ(written(again), text);

  // Copy construction and assignment both copy the effect lists, so clearing the copy's effects
  // leaves p's in place.
  KaFlexiblePolygon copy(p);
  copy.vertices[0].effects.clear();
  EXPECT_EQ(effectsText(p.vertices[0]), "flex 0.5");
  copy = p;
  EXPECT_EQ(copy.vertices[0].mode, 3);
  EXPECT_EQ(effectsText(copy.vertices[0]), "flex 0.5");
}

TEST(KaFlexiblePolygon, ReadErrors) {
  struct Row {
    const char* record;
    const char* messages;
  } rows[] = {
      {"x", "Unable to read body id."},
      {"1 x", "Unable to read material id."},
      {"1 2 -1 0", "Unable to read number of vertices."},
      {"1 2 1 x", "Unable to read other body id."},
      {"1 2 2000000000 3  0 0 0 0 -1", "Unable to read flexible vertex. | Unable to read mode."},
      {"1 2 1 3  0 0 0", "Unable to read flexible vertex. | Unable to read x,y and z."},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.record);
    std::istringstream in(r.record);
    KaFlexiblePolygon p;
    p.read(in);
    EXPECT_LT(p.vertices.count(), 3);
    EXPECT_EQ(takeMessages(), r.messages);
  }
}

}  // namespace ZTCL_TEST_FILE_ID

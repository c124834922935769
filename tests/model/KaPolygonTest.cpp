/*
 * Tests for polygon records: reading vertices with their effect codes, removing repeated vertices
 * with their warnings, writing the F, SF, P and SP lines, texture pairs that follow their vertices
 * through removal and reversal, copies with body id changes, and the s-then-t order of texture
 * coordinates. A record holds the body id, the material id and the vertex count, then for each
 * vertex x y z, its effects, and -1. Textured records put an s t pair before each vertex. Helpers
 * build vertex lists from points and print coordinate pairs as "s/t", so results compare as
 * strings.
 */
#include "model/KaPolygon.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "ElementTestSupport.h"

namespace ZTCL_TEST_FILE_ID {

using elementtest::effectsText;
using elementtest::pointsText;
using elementtest::written;

namespace {

std::string markedMessages() { return testsupport::takeMessages(true); }


// Wraps each point in a KaVertex with no effects, keeping the given order.
KtDArray<KaVertex> loop(std::initializer_list<KtPoint> points) {
  KtDArray<KaVertex> out;
  for (const KtPoint& p : points) out.append(KaVertex(p));
  return out;
}

std::string pairsText(const KtArray<KaTextureCoords>& coords) {
  std::ostringstream s;
  // Prints pairs as "s/t" separated by blanks; (0.5, 0.25) gives "0.5/0.25".
  for (const KaTextureCoords& c : coords) s << (s.tellp() > 0 ? " " : "") << c.s << "/" << c.t;
  return s.str();
}

}  // namespace

TEST(KaPolygon, ReadRemovesDuplicateVertices) {
  const std::string dup = "Warning: Duplicate vertex removed in polygon.";
  const std::string degenerate = "Warning: Degnerate polygon in model.";
  struct Row {
    const char* record;
    const char* points;
    std::string messages;
  } rows[] = {
      {"1 2 3  1 0 0 -1  2 0 0 -1  3 0 0 -1", "1,0,0 2,0,0 3,0,0", ""},
      {"1 2 4  1 0 0 -1  2 0 0 -1  2 0 0 -1  3 0 0 -1", "1,0,0 2,0,0 3,0,0", dup},
      {"1 2 5  1 0 0 -1  2 0 0 -1  2 0 0 -1  2 0 0 -1  3 0 0 -1", "1,0,0 2,0,0 3,0,0", dup + " | " + dup},
      {"1 2 4  1 0 0 -1  2 0 0 -1  3 0 0 -1  1 0 0 -1", "1,0,0 2,0,0 3,0,0", dup},
      {"1 2 3  1 0 0 -1  2 0 0 -1  1 0 0 -1", "1,0,0 2,0,0", degenerate + " | " + dup},
      {"1 2 0", "", degenerate},
  };
  // One warning is left for each removed vertex, and a final vertex equal to the first is removed
  // too. In the fifth row the closing copy goes first and only then is the two-vertex polygon
  // found degenerate, so the degenerate warning is the newest. Every row shows vertexCount
  // following the removals.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.record);
    std::istringstream in(r.record);
    KaPolygon p;
    p.read(in);
    EXPECT_EQ(pointsText(p.vertices), r.points);
    EXPECT_EQ(p.vertexCount, p.vertices.count());
    EXPECT_EQ(p.bodyId, 1);
    EXPECT_EQ(p.materialId, 2);
    EXPECT_EQ(markedMessages(), r.messages);
  }
}

TEST(KaPolygon, ReadErrors) {
  struct Row {
    const char* record;
    const char* messages;
  } rows[] = {
      {"x", "Unable to read body id."},
      {"1 x", "Unable to read material id."},
      {"1 2 x", "Unable to read the number of vertices."},
      {"1 2 -3 1 0 0 -1", "Unable to read the number of vertices."},
      // A count beyond the entries that follow allocates nothing ahead.
      {"1 2 2000000000  1 0 0 -1  2 0 0 -1", "Unable to read vertex. | Unable to read x,y and z."},
      {"1 2 3  1 0 0 -1  2 0", "Unable to read vertex. | Unable to read x,y and z."},
      // An unknown effect code leaves the stream good: the polygon goes on.
      {"1 2 3  1 0 0 9  2 0 0 -1  3 0 0 -1", "Unknown vertex effect type - 9."},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.record);
    std::istringstream in(r.record);
    KaPolygon p;
    p.read(in);
    EXPECT_EQ(p.vertexCount, p.vertices.count());
    // A count of 2000000000 with two entries reads until the entries run out. No row keeps more
    // than the three vertices it supplies.
    EXPECT_LT(p.vertices.count(), 4);
    EXPECT_EQ(testsupport::takeMessages(true), r.messages);
  }
}

TEST(KaPolygon, WritesAndReadsBack) {
  std::istringstream in("3 2 3  0 0 0 2 0.5 -1  1 0 0 -1  1 1 0 3 0.25 7 -1");
  KaPolygon p;
  p.read(in);
  ASSERT_EQ(markedMessages(), "");
  std::string text = written(p);
  // Coordinates and effect values are written with six decimals. Effects follow the coordinates in
  // the order they were read, and each vertex line ends in -1.
  EXPECT_EQ(text,
            "F   3   2   3\n"
            "0.000000   0.000000   0.000000   2 0.500000 -1\n"
            "1.000000   0.000000   0.000000   -1\n"
            "1.000000   1.000000   0.000000   3 0.250000 7 -1\n");
  std::istringstream again(text.substr(1));
  KaPolygon back;
  back.read(again);
  EXPECT_EQ(written(back), text);

  p.sFlag = 1;
  // A nonzero sFlag puts an S in front of the record tag.
  EXPECT_EQ(written(p).substr(0, 15), "SF   3   2   3\n");
}

TEST(KaPolygon, TexturedPolygonKeepsPairsWithTheirVertices) {
  std::istringstream in(
      "3 2 4\n"
      "0.1 0.2  1 0 0 -1\n"
      "0.3 0.4  2 0 0 -1\n"
      "0.5 0.6  2 0 0 -1\n"
      "0.7 0.8  3 0 0 -1\n");
  KaTexturedPolygon p;
  p.read(in);
  EXPECT_EQ(markedMessages(), "Warning: Duplicate vertex removed in polygon.");
  EXPECT_EQ(pointsText(p.vertices), "1,0,0 2,0,0 3,0,0");
  // The second of the two equal vertices is removed, and its pair 0.5/0.6 goes with it, so pairs
  // and vertices stay aligned by index.
  EXPECT_EQ(pairsText(p.textureCoords), "0.1/0.2 0.3/0.4 0.7/0.8");

  std::string text = written(p);
  EXPECT_EQ(text,
            "P   3   2   3\n"
            "0.100000   0.200000   1.000000   0.000000   0.000000   -1\n"
            "0.300000   0.400000   2.000000   0.000000   0.000000   -1\n"
            "0.700000   0.800000   3.000000   0.000000   0.000000   -1\n");
  p.sFlag = 1;
  EXPECT_EQ(written(p).substr(0, 15), "SP   3   2   3\n");

  p.reverseVertices();
  EXPECT_EQ(pointsText(p.vertices), "3,0,0 2,0,0 1,0,0");
  // Reversing the vertices reverses the pairs with them.
  EXPECT_EQ(pairsText(p.textureCoords), "0.7/0.8 0.3/0.4 0.1/0.2");

  KaTexturedPolygon copy(p);
  EXPECT_EQ(written(copy), written(p));

  // A closing duplicate takes its pair too.
  std::istringstream closing("1 1 4  0 0 1 0 0 -1  0 1 2 0 0 -1  1 1 3 0 0 -1  1 0 1 0 0 -1");
  KaTexturedPolygon q;
  q.read(closing);
  // The fourth vertex equals the first and is removed, and its pair 1/0 is removed with it.
  EXPECT_EQ(pairsText(q.textureCoords), "0/0 0/1 1/1");
  markedMessages();
}

TEST(KaPolygon, RemoveDuplicateVertices) {
  KtPoint p1(1, 0, 0), p2(2, 0, 0), p3(3, 0, 0);
  KtDArray<KaVertex> v = loop({p1, p1, p1, p2});
  KtDArray<KaTextureCoords> c;
  for (int i = 0; i < 4; ++i) c.append(KaTextureCoords(float(i), 0));
  // Passing the pair array trims it at the same positions as the vertices; here pair 1/0 goes with
  // the removed vertex.
  EXPECT_TRUE(KaPolygon::removeDuplicateVertices(v, &c));
  EXPECT_EQ(pointsText(v), "1,0,0 1,0,0 2,0,0");
  EXPECT_EQ(pairsText(c), "0/0 2/0 3/0");

  struct Row {
    std::initializer_list<KtPoint> points;
    bool removed;
    const char* left;
  } rows[] = {
      {{p1, p2, p3}, false, "1,0,0 2,0,0 3,0,0"},
      {{p1, p2, p3, p1}, true, "1,0,0 2,0,0 3,0,0"},
      {{p1, p1, p1, p1}, true, "1,0,0"},
      {{p1, p1, p2, p2, p3}, true, "1,0,0 2,0,0 3,0,0"},
      {{p1, p2, p2, p2, p2, p3}, true, "1,0,0 2,0,0 2,0,0 3,0,0"},
      {{p1}, false, "1,0,0"},
      {{}, false, ""},
  };
  // The rows pin the exact result for runs of equal neighbours and for a closing copy of the first
  // vertex. One vertex or none returns false and changes nothing.
  for (const Row& r : rows) {
    KtDArray<KaVertex> vertices = loop(r.points);
    EXPECT_EQ(KaPolygon::removeDuplicateVertices(vertices), r.removed) << r.left;
    EXPECT_EQ(pointsText(vertices), r.left);
  }
  EXPECT_EQ(markedMessages(), "");
}

TEST(KaPolygon, CopiesAndBodyIds) {
  KaPolygon p;
  p.bodyId = 4;
  p.materialId = 2;
  p.sFlag = 1;
  KtDArray<KaVertex> v = loop({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
  v[1].addEffect(new KaVertexFlex2Effect(0.5f, 4));
  v[2].addEffect(new KaVertexFlex2Effect(0.5f, 6));
  // setVertices also sets vertexCount to the new vertex count, 3.
  p.setVertices(v);
  EXPECT_EQ(p.vertexCount, 3);

  KaPolygon copy(p);
  copy.replaceBodyId(4, 8);
  EXPECT_EQ(copy.bodyId, 8);
  // replaceBodyId changes the polygon's own body id and each effect that names the old body, 4 to
  // 8 here. The original keeps 4, so the copy owns its own effects.
  EXPECT_EQ(effectsText(copy.vertices[1]), "flex2 0.5@8");
  EXPECT_EQ(effectsText(p.vertices[1]), "flex2 0.5@4");
  EXPECT_EQ(copy.sFlag, 1);

  copy.setBodyId(3);
  EXPECT_EQ(copy.bodyId, 3);
  // setBodyId changes only the polygon's id and leaves the body ids inside effects alone.
  EXPECT_EQ(effectsText(copy.vertices[1]), "flex2 0.5@8");

  KaTexturedPolygon textured(p, KtDArray<KaTextureCoords>(3, KaTextureCoords(0.5f, 0.25f)));
  EXPECT_EQ(pairsText(textured.textureCoords), "0.5/0.25 0.5/0.25 0.5/0.25");
  const KaTextureCoords pairs[] = {{1, 2}, {3, 4}, {5, 6}};
  // copyTextureCoords takes one pair per vertex from the array, three here.
  textured.copyTextureCoords(pairs);
  EXPECT_EQ(pairsText(textured.textureCoords), "1/2 3/4 5/6");

  p.clear();
  // clear resets the body id, the count and the vertex list together.
  EXPECT_EQ(p.bodyId, 0);
  EXPECT_EQ(p.vertexCount, 0);
  EXPECT_EQ(p.vertices.count(), 0);
}

TEST(KaTextureCoords, OrderBySThenT) {
  KaTextureCoords a(0.5f, 0.2f), b(0.5f, 0.3f), c(0.6f, 0.0f);
  // Pairs are ordered by s, and t decides only when s is equal: a and b differ only in t.
  EXPECT_TRUE(a < b);
  EXPECT_TRUE(b < c);
  EXPECT_TRUE(a < c);
  EXPECT_FALSE(b < a);
  EXPECT_FALSE(c < b);
  // The order is strict, so a pair is never less than itself.
  EXPECT_FALSE(a < a);
}

}  // namespace ZTCL_TEST_FILE_ID

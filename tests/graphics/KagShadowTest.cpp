/*
 * Tests for the stencil shadow data of a body. createShadowData turns each polygon or strip
 * triangle into a face with edges, pairs each edge with the reversed edge of a neighbouring face,
 * and splits the faces into groups that are closed or open and rigid or not. KagShadowUpdateGroup
 * classifies faces as lit for a homogeneous light in body coordinates and marks edges as
 * silhouettes where lit and unlit neighbours meet or where no neighbour exists.
 * KagShadowNearPlaneInVolume decides whether the near rectangle lies inside a group's shadow. The
 * GL tests record what KagShadowDrawGroups sends for sides, near and far caps, and visible
 * volumes.
 */
#include "graphics/KagShadow.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "graphics/KagBody.h"
#include "graphics/KagPolygon.h"
#include "graphics/KagTMesh.h"
#include "graphics/KagVertex.h"
#include "graphics/Kag_VertexEffect.h"
#include "graphics/KgGL.h"
#include "tests/support/BodyTestSupport.h"
#include "tests/support/GLCallRecorder.h"
#include "tests/support/GLTestContext.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

using testbody::addPolygon;
using testbody::addVertex;

// A closed cube from -1 to 1: six quads, counter-clockwise seen from outside.
void makeCube(KagBody& body) {
  KagVertex* c[8];
  // Bits 0, 1 and 2 of i pick x, y and z as ±1, so corner 0 is (-1,-1,-1) and corner 7 is (1,1,1).
  for (int i = 0; i < 8; ++i) c[i] = addVertex(body, (i & 1) ? 1 : -1, (i & 2) ? 1 : -1, (i & 4) ? 1 : -1);
  // E.g. {0,4,6,2} is the face x = -1; its first two edges (0,0,2) and (0,2,2) cross to (-4,0,0),
  // which points outward. Every cube edge is walked once in each direction by its two faces.
  const int faces[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
  for (const auto& f : faces) addPolygon(body, {c[f[0]], c[f[1]], c[f[2]], c[f[3]]});
}

// bodyLight is homogeneous: w = 1 is a point light at (x,y,z), and w = 0 is a light at infinity in
// that direction.
void setLight(KagShadowParams& params, float x, float y, float z, float w) {
  params.bodyLight[0] = x;
  params.bodyLight[1] = y;
  params.bodyLight[2] = z;
  params.bodyLight[3] = w;
}

int countLit(const KagShadow& shadow) {
  int n = 0;
  // Sums the lit flags, which the tests treat as 0 or 1.
  for (const KagShadowFace& face : shadow.faces) n += face.lit;
  return n;
}

// Counts half-edges, so a shared silhouette edge counts once from each face; the cube's six
// silhouette edges give 12.
int countSilhouette(const KagShadow& shadow) {
  int n = 0;
  for (const KagShadowFace& face : shadow.faces)
    for (const KagShadowEdge& edge : face.edges) n += edge.silhouette;
  return n;
}

// The edge of `face` that runs from b to a, or null.
const KagShadowEdge* opposite(const KagShadowFace& face, const KagShadowEdge& edge) {
  // A linear search, enough for faces of three or four edges.
  for (const KagShadowEdge& other : face.edges)
    if (other.a == edge.b && other.b == edge.a) return &other;
  return nullptr;
}

// A near rectangle of half width 0.5 at distance `near`, seen through the identity.
KagShadowParams nearParams(float near) {
  KagShadowParams params;
  params.nearLeft = -0.5f;
  params.nearRight = 0.5f;
  params.nearBottom = -0.5f;
  params.nearTop = 0.5f;
  // With inverseModelView left at its default, this places the rectangle at z = -near.
  params.nearDistance = near;
  return params;
}

// Classifies every group for the light as an update would, and stores the light for drawing.
void classify(KagShadow& shadow, KagShadowParams& params, float x, float y, float z, float w) {
  // bodyLight is set before the updates that read it; lightPosition is then copied from it for the
  // drawing calls.
  setLight(params, x, y, z, w);
  for (KagShadowGroup& group : shadow.groups) KagShadowUpdateGroup(group, true, params);
  shadow.lightPosition.set(params.bodyLight);
}

// The primitives a drawing pass sends.
std::vector<testgl::GLPrimitive> drawnPrimitives(KagShadow& shadow, KagShadowParams& params) {
  // The glVertex* pattern catches both glVertex3fv near points and glVertex4fv points at infinity.
  testgl::GLCallRecorder rec({"glBegin", "glEnd", "glVertex*"});
  KagShadowDrawGroups(shadow, params);
  return rec.primitives();
}

// A cube body with its shadow data.
struct CubeShadow {
  KagBody body;
  // A reference into body.shadowData. Members initialise in declaration order, so body exists
  // before build runs in the initializer.
  KagShadow& shadow;
  CubeShadow() : shadow(build(body)) {}
  static KagShadow& build(KagBody& b) {
    makeCube(b);
    b.createShadowData();
    return *b.shadowData;
  }
};

// A body of one unit triangle facing +z, with its shadow data.
void makeTriangle(KagBody& body) {
  // Counter-clockwise seen from +z, so the face normal is +z.
  addPolygon(body, {addVertex(body, 0, 0, 0), addVertex(body, 1, 0, 0), addVertex(body, 0, 1, 0)});
  body.createShadowData();
}

}  // namespace

TEST(KagShadow, CubeLitFromOutsideHasSixSilhouetteEdgesPairedBothWays) {
  KagBody body;
  makeCube(body);
  body.createShadowData();
  KagShadow& shadow = *body.shadowData;
  EXPECT_EQ(shadow.body, &body);
  ASSERT_EQ(shadow.faces.count(), 6);
  ASSERT_EQ(shadow.groups.count(), 1);
  EXPECT_EQ(shadow.groups[0].faces.count(), 6);
  // All twelve cube edges are paired, so the one group is closed. No vertex has effects, so the
  // group is rigid.
  EXPECT_EQ(shadow.groups[0].closed, 1);
  EXPECT_EQ(shadow.groups[0].rigid, 1);
  // Before any classification no edge is marked as a silhouette.
  EXPECT_EQ(countSilhouette(shadow), 0);
  // Each rigid face's fixedNormal points at the faceNormal of the polygon it came from: face i
  // from element i.
  for (const KagShadowFace& face : shadow.faces) EXPECT_EQ(face.fixedNormal, &static_cast<KagPolygon*>(body.elements[int(&face - shadow.faces.data())])->faceNormal);

  KagShadowParams params = nearParams(1);
  // A point light at (5,5,5) is outside the +x, +y and +z faces, so 3 faces are lit.
  setLight(params, 5, 5, 5, 1);
  KagShadowUpdateGroup(shadow.groups[0], true, params);
  EXPECT_EQ(countLit(shadow), 3);
  // The six edges between lit and unlit faces are silhouettes, counted from both sides: 12.
  EXPECT_EQ(countSilhouette(shadow), 12);
  for (const KagShadowFace& face : shadow.faces)
    for (const KagShadowEdge& edge : face.edges) {
      ASSERT_NE(edge.neighbour, nullptr);
      const KagShadowEdge* other = opposite(*edge.neighbour, edge);
      ASSERT_NE(other, nullptr);
      EXPECT_EQ(other->neighbour, &face);
      EXPECT_EQ(other->silhouette, edge.silhouette);
      // Pairing is symmetric, and an edge is a silhouette exactly when its two faces differ in
      // lit.
      EXPECT_EQ(edge.silhouette, edge.neighbour->lit != face.lit);
    }

  // A rebuild replaces the data; the clear deletes it.
  body.createShadowData();
  EXPECT_NE(body.shadowData, nullptr);
  EXPECT_EQ(body.shadowData->faces.count(), 6);
  body.clear();
  EXPECT_EQ(body.shadowData, nullptr);
}

TEST(KagShadow, SinglePolygonIsOneOpenGroupAlwaysNearClipped) {
  KagBody body;
  addPolygon(body, {addVertex(body, 0, 0, 0), addVertex(body, 1, 0, 0), addVertex(body, 1, 1, 0),
                    addVertex(body, 0, 1, 0)});
  body.createShadowData();
  KagShadow& shadow = *body.shadowData;
  ASSERT_EQ(shadow.groups.count(), 1);
  // Its four edges have no neighbour, so the group is open and all four are silhouettes before any
  // classification.
  EXPECT_EQ(shadow.groups[0].closed, 0);
  EXPECT_EQ(shadow.groups[0].rigid, 1);
  EXPECT_EQ(countSilhouette(shadow), 4);
  KagShadowParams params = nearParams(1);
  // Far to the side: the rectangle is nowhere near the shadow, yet an open group counts as clipped.
  params.inverseModelView.setOrigin(KtPoint(100, 0, 0));
  setLight(params, 0, 0, 5, 1);
  EXPECT_TRUE(KagShadowNearPlaneInVolume(shadow.groups[0], params));
  KagShadowUpdateGroup(shadow.groups[0], true, params);
  EXPECT_EQ(shadow.faces[0].lit, 1);
  // The update stores the same answer in nearClipped.
  EXPECT_EQ(shadow.groups[0].nearClipped, 1);
  EXPECT_EQ(countSilhouette(shadow), 4);
}

TEST(KagShadow, TrianglesPairOnlyAcrossOppositeEdges) {
  struct Row {
    const char* name;
    bool opposite;
    int paired;
    int silhouette;
    int groups;
  } rows[] = {{"opposite directions", true, 2, 4, 1}, {"same direction", false, 0, 6, 2}};
  for (const Row& row : rows) {
    KagBody body;
    KagVertex* a = addVertex(body, 0, 0, 0);
    KagVertex* b = addVertex(body, 1, 0, 0);
    KagVertex* c = addVertex(body, 0, 1, 0);
    KagVertex* d = addVertex(body, 1, -1, 0);
    addPolygon(body, {a, b, c});
    // {b, a, d} walks the shared edge from b to a, the reverse of the first triangle, so the edge
    // pairs; {a, b, d} walks it the same way, so it stays unpaired.
    if (row.opposite)
      addPolygon(body, {b, a, d});
    else
      addPolygon(body, {a, b, d});
    body.createShadowData();
    const KagShadow& shadow = *body.shadowData;
    int paired = 0;
    for (const KagShadowFace& face : shadow.faces)
      for (const KagShadowEdge& edge : face.edges) paired += edge.neighbour != nullptr;
    // Opposite: the shared edge pairs from both faces (2), and the other 4 edges are silhouettes.
    // Same direction: nothing pairs, all 6 are silhouettes, and the faces form 2 groups.
    EXPECT_EQ(paired, row.paired) << row.name;
    EXPECT_EQ(countSilhouette(shadow), row.silhouette) << row.name;
    EXPECT_EQ(shadow.groups.count(), row.groups) << row.name;
    const KagShadowEdge& shared = shadow.faces[0].edges[0];  // a to b
    // Without classification, a paired edge is not a silhouette and an unpaired one is.
    EXPECT_EQ(shared.silhouette, row.opposite ? 0 : 1) << row.name;
  }
}

TEST(KagShadow, StripFacesFollowTheSlotRule) {
  struct Row {
    const char* name;
    int count;
    int swapAt;
    std::vector<std::vector<int>> faces;
  } rows[] = {
      {"two vertices", 2, -1, {}},
      {"no swaps", 6, -1, {{0, 1, 2}, {2, 1, 3}, {2, 3, 4}, {4, 3, 5}}},
      {"swap at vertex 3", 6, 3, {{0, 1, 2}, {2, 1, 3}, {2, 3, 4}, {2, 4, 5}}},
  };
  for (const Row& row : rows) {
    KagBody body;
    KtArray<KagVertex*> strip;
    KtArray<int> flags;
    for (int i = 0; i < row.count; ++i) {
      // The vertices zigzag: even i at (i/2, 0), odd i at (i/2, 1).
      strip.append(addVertex(body, float(i / 2), float(i % 2), 0));
      // Only vertex swapAt is flagged.
      flags.append(i == row.swapAt ? 1 : 0);
    }
    auto* mesh = new KagTMesh;
    // With the flag at vertex 3, the last face keeps vertex 2 where vertex 3 would go: {2,4,5}
    // instead of {4,3,5}.
    mesh->setStrip(strip, flags);
    body.addElement(mesh);
    body.createShadowData();
    const KagShadow& shadow = *body.shadowData;
    // n strip vertices give n - 2 faces; two vertices give no face and therefore no group.
    ASSERT_EQ(shadow.faces.count(), int(row.faces.size())) << row.name;
    for (size_t f = 0; f < row.faces.size(); ++f) {
      const KagShadowFace& face = shadow.faces[int(f)];
      ASSERT_EQ(face.vertices.count(), 3) << row.name;
      for (int k = 0; k < 3; ++k) EXPECT_EQ(face.vertices[k], strip[row.faces[f][size_t(k)]]) << row.name << " face " << f;
      // Face f points at faceNormals[f + 2], the entry of vertex f + 2 that completes the face.
      EXPECT_EQ(face.fixedNormal, &mesh->faceNormals[int(f) + 2]) << row.name;
    }
    EXPECT_EQ(shadow.groups.count(), row.faces.empty() ? 0 : 1) << row.name;
  }
}

TEST(KagShadow, OneDeformableVertexMakesEveryGroupNonRigid) {
  KagBody body;
  addPolygon(body, {addVertex(body, 0, 0, 0), addVertex(body, 1, 0, 0), addVertex(body, 0, 1, 0)});
  KagVertex* bent = addVertex(body, 5, 0, 0);
  addPolygon(body, {bent, addVertex(body, 6, 0, 0), addVertex(body, 5, 1, 0)});
  // The flex effect is on a vertex of the second triangle only.
  bent->addEffect(new KagVertexFlexEffect(0.5f));
  body.createShadowData();
  const KagShadow& shadow = *body.shadowData;
  ASSERT_EQ(shadow.groups.count(), 2);
  // Both groups become non-rigid, even the first, whose vertices have no effects.
  EXPECT_EQ(shadow.groups[0].rigid, 0);
  EXPECT_EQ(shadow.groups[1].rigid, 0);
  // Face 1, which holds the bent vertex, has no fixedNormal, while face 0 keeps one.
  EXPECT_NE(shadow.faces[0].fixedNormal, nullptr);
  EXPECT_EQ(shadow.faces[1].fixedNormal, nullptr);

  // Without a fixed normal the face is classified from its positions.
  KagShadowParams params = nearParams(1);
  setLight(params, 0, 0, 5, 1);
  // A light at z = 5 is on the +z side of the triangle, so the face is lit; at z = -5 it is not.
  EXPECT_TRUE(KagShadowFaceIsLit(shadow.faces[1], params));
  setLight(params, 0, 0, -5, 1);
  EXPECT_FALSE(KagShadowFaceIsLit(shadow.faces[1], params));
  // A directional light (0,0,-1,0) lies on the -z side, like the point light at z = -5, so the
  // face is unlit.
  setLight(params, 0, 0, -1, 0);
  EXPECT_FALSE(KagShadowFaceIsLit(shadow.faces[1], params));
}

TEST(KagShadow, NearTestOfClosedCubeFindsTheRectangleInItsShadow) {
  KagBody body;
  makeCube(body);
  body.createShadowData();
  const KagShadowGroup& group = body.shadowData->groups[0];
  struct Row {
    const char* name;
    float light[4];
    float shiftX;
    bool inVolume;
  } rows[] = {
      // The rectangle lies at z = -5 in body coordinates.
      {"behind the cube", {0, 0, 10, 1}, 0, true},
      {"beside the cube", {0, 0, 10, 1}, 10, false},
      {"behind, directional light", {0, 0, 1, 0}, 0, true},
      {"beside, directional light", {0, 0, 1, 0}, 3, false},
      {"light on the rectangle's side", {0, 0, -10, 1}, 0, false},
  };
  for (const Row& row : rows) {
    KagShadowParams params = nearParams(5);
    // shiftX moves the eye sideways in body coordinates. The directional shadow keeps the cube's x
    // range -1..1, so a shift of 3 (rectangle 2.5..3.5) lies outside it. The point light's shadow
    // widens towards z = -5, and a shift of 10 is clear of it.
    params.inverseModelView.setOrigin(KtPoint(row.shiftX, 0, 0));
    setLight(params, row.light[0], row.light[1], row.light[2], row.light[3]);
    EXPECT_EQ(KagShadowNearPlaneInVolume(group, params), row.inVolume) << row.name;
  }
}

TEST(KagShadow, CutPointsKeepsThePositiveSide) {
  KtDArray<KtPoint> q;
  q.append(KtPoint(-1, -1, 0));
  q.append(KtPoint(1, -1, 0));
  q.append(KtPoint(1, 1, 0));
  q.append(KtPoint(-1, 1, 0));
  const float point[3] = {0, 0, 0};
  const float normal[3] = {1, 0, 0};
  // Cutting by the plane x = 0 with normal +x keeps the half x ≥ 0, still as four points.
  KagShadowCutPoints(q, point, normal);
  ASSERT_EQ(q.count(), 4);
  for (const KtPoint& p : q) EXPECT_GE(p.x, 0);
  const float far[3] = {5, 0, 0};
  // The plane x = 5 lies beyond every remaining point, so nothing stays.
  KagShadowCutPoints(q, far, normal);
  EXPECT_TRUE(q.isEmpty());
}

// ---- passes through GL ----

TEST(KagShadowGL, SmallLightMovesDoNotReclassifyRigidGroups) {
  ZTCL_REQUIRE_GL();
  CubeShadow cube;
  KagShadow& shadow = cube.shadow;
  KagShadowParams params = nearParams(1);
  KaLightPosAttr light(5, 5, 5, 1);
  // KagShadowUpdateBody reads the light through params.light, takes it into bodyLight and
  // classifies the faces.
  params.light = &light;
  KagShadowUpdateBody(shadow, params);
  EXPECT_EQ(countLit(shadow), 3);
  EXPECT_FLOAT_EQ(shadow.lightPosition.x, 5);
  // A point light keeps w = 1 in body coordinates.
  EXPECT_FLOAT_EQ(params.bodyLight[3], 1);

  // A wrong lit flag shows whether the face was classified again.
  struct Row {
    const char* name;
    float dx;
    bool reclassified;
  } rows[] = {{"moved by 0.0005", 0.0005f, false}, {"moved by 0.01", 0.01f, true}};
  // Face 0's correct flag; each row corrupts it before updating.
  const uint8_t right = shadow.faces[0].lit;
  for (const Row& row : rows) {
    const uint8_t wrong = !right;
    shadow.faces[0].lit = wrong;
    float before = shadow.lightPosition.x;
    // A move of 0.0005 leaves both the stored lightPosition and the faces untouched; a move of
    // 0.01 stores the new position and classifies again.
    light.x += row.dx;
    KagShadowUpdateBody(shadow, params);
    EXPECT_EQ(shadow.faces[0].lit != wrong, row.reclassified) << row.name;
    EXPECT_EQ(shadow.lightPosition.x != before, row.reclassified) << row.name;
  }
  // Reclassifying after the 0.01 move restores the counts from before the corruption.
  EXPECT_EQ(countLit(shadow), 3);
  EXPECT_EQ(countSilhouette(shadow), 12);

  // The light is taken into body coordinates by the inverse model-view matrix.
  KgTranslatef(1, 0, 0);
  KagShadowUpdateBody(shadow, params);
  // Translating the model-view matrix by +1 in x moves the light by -1 in body coordinates.
  EXPECT_NEAR(shadow.lightPosition.x, light.x - 1, 1e-5);
  EXPECT_NEAR(params.inverseModelView(3, 0), -1, 1e-6);
  // Restores the identity so later tests start from it.
  KgLoadIdentity();
}

TEST(KagShadowGL, DirectionalLightSidesMeetAtOnePointAtInfinity) {
  ZTCL_REQUIRE_GL();
  CubeShadow cube;
  KagShadow& shadow = cube.shadow;
  KagShadowParams params = nearParams(1);
  // The directional light (1,2,3,0) lights the +x, +y and +z faces.
  classify(shadow, params, 1, 2, 3, 0);
  // Marked as near clipped, which makes the closed pass below skip this group.
  shadow.groups[0].nearClipped = 1;
  params.sides = 1;
  {
    std::vector<testgl::GLPrimitive> primitives = drawnPrimitives(shadow, params);
    // Twelve side triangles, each ending at the light direction negated, (-1,-2,-3,0): one shared
    // point at infinity.
    ASSERT_EQ(primitives.size(), 12u);
    for (const testgl::GLPrimitive& p : primitives) {
      EXPECT_EQ(p.mode, unsigned(GL_TRIANGLES));
      std::vector<testgl::GLCall> v = p.vertices();
      ASSERT_EQ(v.size(), 3u);
      EXPECT_EQ(v[0].name, "glVertex3fv");
      EXPECT_EQ(v[2].name, "glVertex4fv");
      EXPECT_EQ(v[2].args, (std::vector<double>{-1, -2, -3, 0}));
    }
  }
  {
    // Far caps: lit faces send only their near caps, unlit faces nothing.
    params.farCaps = 1;
    params.nearCaps = 1;
    std::vector<testgl::GLPrimitive> primitives = drawnPrimitives(shadow, params);
    // Three primitives in all: the quads of the three lit faces, none with a point at infinity.
    ASSERT_EQ(primitives.size(), 3u);
    for (const testgl::GLPrimitive& p : primitives) {
      EXPECT_EQ(p.mode, unsigned(GL_POLYGON));
      ASSERT_EQ(p.vertices().size(), 4u);
      for (const testgl::GLCall& v : p.vertices()) EXPECT_EQ(v.name, "glVertex3fv");
    }
  }
  {
    // The closed pass draws only closed groups that are not near clipped.
    params.closedPass = 1;
    testgl::GLCallRecorder rec({"glBegin"});
    KagShadowDrawGroups(shadow, params);
    EXPECT_EQ(rec.count("glBegin"), 0);
  }
}

TEST(KagShadowGL, PointLightCapsAndSidesGoToInfinity) {
  ZTCL_REQUIRE_GL();
  KagBody body;
  makeTriangle(body);
  KagShadow& shadow = *body.shadowData;
  KagShadowParams params = nearParams(1);
  struct Row {
    const char* name;
    float lightZ;
  } rows[] = {
      {"lit", 2},
      {"unlit", -2},
  };
  for (const Row& row : rows) {
    // A light at z = 2 is on the triangle's +z side (lit); at z = -2 it is behind the triangle
    // (unlit).
    classify(shadow, params, 0, 0, row.lightZ, 1);
    params.sides = 1;
    params.nearCaps = 1;
    params.farCaps = 1;
    std::vector<testgl::GLPrimitive> primitives = drawnPrimitives(shadow, params);
    // Two caps and three sides.
    ASSERT_EQ(primitives.size(), 5u) << row.name;
    // Lit: near cap in order then far cap reversed; unlit: far cap in order then near cap reversed.
    std::vector<testgl::GLCall> second = primitives[row.lightZ > 0 ? 1 : 0].vertices();
    std::vector<testgl::GLCall> first = primitives[row.lightZ > 0 ? 0 : 1].vertices();
    ASSERT_EQ(second.size(), 3u);
    ASSERT_EQ(first.size(), 3u);
    if (row.lightZ > 0) {
      // Lit: vertex 1 of the near cap is (1,0,0). The reversed far cap starts at the last vertex
      // (0,1,0), moved away from the light to (0,1,0) - (0,0,2) with w = 0.
      EXPECT_EQ(first[1].args, (std::vector<double>{1, 0, 0})) << row.name;
      EXPECT_EQ(second[0].args, (std::vector<double>{0, 1, -2, 0})) << row.name;
    } else {
      // Unlit: the far cap starts at (0,0,0) - (0,0,-2) = (0,0,2,0), and the reversed near cap
      // starts at (0,1,0).
      EXPECT_EQ(second[0].args, (std::vector<double>{0, 0, 2, 0})) << row.name;
      EXPECT_EQ(first[0].args, (std::vector<double>{0, 1, 0})) << row.name;
    }
    for (size_t s = 2; s < 5; ++s) {
      EXPECT_EQ(primitives[s].mode, unsigned(GL_POLYGON)) << row.name;
      std::vector<testgl::GLCall> v = primitives[s].vertices();
      ASSERT_EQ(v.size(), 4u);
      // A far point is its near point moved away from the light.
      const std::vector<double>& nearPoint = v[row.lightZ > 0 ? 1 : 0].args;
      const std::vector<double>& farPoint = v[row.lightZ > 0 ? 2 : 3].args;
      // E.g. the near point (1,0,0) with the light at z = 2 gives the far point (1,0,-2,0).
      EXPECT_EQ(farPoint, (std::vector<double>{nearPoint[0], nearPoint[1], nearPoint[2] - row.lightZ, 0})) << row.name;
    }
  }
}

TEST(KagShadowGL, VisibleVolumesWrapEachGroupAndMaskTheLines) {
  ZTCL_REQUIRE_GL();
  KagBody body;
  makeTriangle(body);
  KagShadow& shadow = *body.shadowData;
  KagShadowParams params = nearParams(1);
  classify(shadow, params, 0, 0, 2, 1);
  params.sides = 1;
  params.silhouetteLines = 1;
  params.visibleVolumes = 1;
  params.colour[0] = 1;
  params.colour[1] = 0.5f;
  params.colour[2] = 0;
  // Clears the colour masks first, so the values read back are the ones the visible-volume pass
  // set.
  KgSetColorMasks(0, 0);
  testgl::GLCallRecorder rec({"glPushAttrib", "glPopAttrib", "glColor4ub", "glColorMask", "glDisable",
                              "glBlendFunc", "glBegin"});
  KagShadowDrawGroups(shadow, params);
  uint32_t clearMask = 0, setMask = 0;
  KgGetColorMasks(clearMask, setMask);
  // Resets the masks so later drawing does not inherit them.
  KgSetColorMasks(0, 0);
  EXPECT_EQ(clearMask, 0xFF000000u);
  EXPECT_EQ(setMask, 0x3F000000u);

  const std::vector<testgl::GLCall>& calls = rec.calls();
  ASSERT_GE(calls.size(), 4u);
  EXPECT_EQ(calls.front().name, "glPushAttrib");
  EXPECT_EQ(calls.front().args, (std::vector<double>{0xFFFFF}));
  EXPECT_EQ(calls.back().name, "glPopAttrib");
  EXPECT_EQ(calls[1].name, "glColorMask");
  // The first call after the outer push turns on writes to all four colour channels.
  EXPECT_EQ(calls[1].args, (std::vector<double>{1, 1, 1, 1}));
  std::vector<std::vector<double>> colours;
  for (const testgl::GLCall& c : calls)
    if (c.name == "glColor4ub") colours.push_back(c.args);
  ASSERT_EQ(colours.size(), 4u);  // the light, then one line per open edge
  // The colour (1, 0.5, 0) becomes bytes 255, 128, 0 with full alpha.
  EXPECT_EQ(colours[0], (std::vector<double>{255, 128, 0, 255}));
  for (size_t i = 1; i < colours.size(); ++i) EXPECT_EQ(colours[i], (std::vector<double>{255, 0, 255, 0x3F}));
  EXPECT_EQ(rec.count("glBlendFunc"), 1);
  // Each line: its own attribute push with the stencil test off.
  int linePushes = 0;
  for (size_t i = 0; i + 1 < calls.size(); ++i)
    if (calls[i].name == "glPushAttrib" && calls[i].args[0] == 0x6101) {
      ++linePushes;
      EXPECT_EQ(calls[i + 1].name, "glDisable");
      EXPECT_EQ(calls[i + 1].args[0], double(GL_STENCIL_TEST));
    }
  // Three lines for the triangle's three unpaired edges. The four pops close those three line
  // pushes and the outer push.
  EXPECT_EQ(linePushes, 3);
  EXPECT_EQ(rec.count("glPopAttrib"), 4);
}

}  // namespace ZTCL_TEST_FILE_ID

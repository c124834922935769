/*
 * Builds bodies from model geometry records and checks what the build leaves: vertex sharing
 * within a material group, dropped duplicate positions and degenerate polygons, flex and blend
 * vertex effects, refusal of bad indices with a message, splitting of partly translucent textured
 * strips, welding, conversion back to model data, and hashed welding that matches the ordered map.
 * The fixture holds a parent "pelvis", the body under test ("thigh", id 2) and "spine" (id 3) in a
 * table indexed by id, plus one material "skin" and three texture coordinates. Every build goes
 * through build(), which passes these tables. Vertex and texture indices in the records count from
 * 1.
 */
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "graphics/KagBody.h"
#include "graphics/KagMaterial.h"
#include "graphics/KagPolygon.h"
#include "graphics/KagSlider.h"
#include "graphics/KagTMesh.h"
#include "graphics/KagVertex.h"
#include "graphics/Kag_VertexEffect.h"
#include "model/KaMaterial.h"
#include "model/KaPolygon.h"
#include "model/KaTMesh.h"
#include "graphics/KgTexture.h"
#include "graphics/KgTextureImage.h"
#include "modelfile/KaModelText.h"
#include "tests/support/BodyTestSupport.h"
#include "tests/support/TestSupport.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

// Copies the values in order into the array type that the model records hold.
KtDArray<int> ints(std::vector<int> v) {
  KtDArray<int> out;
  for (int i : v) out.append(i);
  return out;
}

// Each pair is a vertex index followed by a texture coordinate index, both counted from 1.
KtDArray<KaMDTVertexIndex> pairsOf(std::vector<std::pair<int, int>> v) {
  KtDArray<KaMDTVertexIndex> out;
  for (auto [vi, ti] : v) out.append(KaMDTVertexIndex{vi, ti});
  return out;
}

KaMaterial named(const char* name) {
  KaMaterial m;
  m.name = name;
  return m;
}

using testbody::newVertex;

// Returns a heap-allocated set, which callers keep in a unique_ptr.
KaMDVertexGroup* vertexSet(std::vector<KtPoint> points) {
  auto* set = new KaMDVertexGroup;
  for (const KtPoint& p : points) set->coordinates.append(p);
  return set;
}

// A body (with a parent "pelvis" and another body "spine", id 3, in the
// table) and what a GEOMETRY record hands it.
struct KagBodyBuild : testsupport::MessageStackTest {
  KagBody pelvis, body, spine;
  KtDArray<KagBody*> bodies;
  KtDArray<KagMaterial*> materials;
  KtDArray<KagSliderGroup*> sliders;
  KtDArray<KaTextureCoords> texCoords;
  KagMaterial skin{named("skin")};

  void SetUp() override {
    testsupport::MessageStackTest::SetUp();
    pelvis.setId(1);
    pelvis.setName("pelvis");
    body.setId(2);
    body.setName("thigh");
    spine.setId(3);
    spine.setName("spine");
    pelvis.addChild(&body);
    // Four slots, so each body sits at the index equal to its id, 1 to 3.
    bodies.resize(4);
    bodies[1] = &pelvis;
    bodies[2] = &body;
    bodies[3] = &spine;
    materials.append(&skin);
    // Texture coordinates 1, 2 and 3 have s of 0, 1 and 2, so index 3 reads back as s = 2.
    for (int i = 0; i < 3; ++i) texCoords.append(KaTextureCoords(float(i), 0));
  }
  void TearDown() override {
    // Empties the pelvis's child list before the members are destroyed, so the pelvis no longer
    // points at body by then.
    pelvis.children.resize(0);
    testsupport::MessageStackTest::TearDown();
  }
  bool build(const KaMDGeometry& g, const KaMDVertexGroup* set) {
    // A build appends to whatever body already holds; the first test relies on a second call
    // adding after the first.
    return body.buildFromModelData(g.materialGroups, set, texCoords, bodies, materials, sliders);
  }
  // Valid only where element i is a KagPolygon or a type read through it.
  KagPolygon* polygon(int i) { return static_cast<KagPolygon*>(body.elements[i]); }
};

KaMDMaterialGroup group(const char* material) {
  KaMDMaterialGroup g;
  g.material = material;
  return g;
}

// Index 4 repeats the coordinates of index 1.
std::vector<KtPoint> square() { return {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {1, 1, 0}}; }

// In one group, index 4 has the same coordinates as index 1, so five indices give four vertices
// and both polygons start at the same vertex.
TEST_F(KagBodyBuild, EqualCoordinatesShareAVertexWithinAGroupOnly) {
  KaMDMaterialGroup g = group("skin");
  g.polygons.append(ints({1, 2, 3}));
  g.polygons.append(ints({4, 2, 5}));
  KaMDGeometry geometry;
  geometry.addMaterialGroup(g);
  std::unique_ptr<KaMDVertexGroup> set(vertexSet(square()));
  ASSERT_TRUE(build(geometry, set.get()));
  EXPECT_EQ(body.vertices.count(), 4);
  ASSERT_EQ(body.elementCount, 2);
  EXPECT_EQ(polygon(0)->vertices[0], polygon(1)->vertices[0]);
  EXPECT_EQ(polygon(0)->material, &skin);

  // A second group does not share; a second record appends after the first's vertices.
  KaMDMaterialGroup other = group("missing");
  other.polygons.append(ints({1, 2, 3}));
  geometry.addMaterialGroup(other);
  ASSERT_TRUE(build(geometry, set.get()));
  // The second build makes group one again with 4 new vertices, plus 3 for the new group: 4 + 4 +
  // 3 = 11 vertices and 2 + 2 + 1 = 5 elements.
  EXPECT_EQ(body.vertices.count(), 4 + 4 + 3);
  ASSERT_EQ(body.elementCount, 5);
  // Element 2 is the first of the second build, and it starts at vertex 4, the first one after the
  // first build's four.
  EXPECT_EQ(polygon(2)->vertices[0], body.vertices[4]);
  EXPECT_NE(polygon(4)->vertices[0], polygon(2)->vertices[0]);
  // A material name absent from the table leaves the material null, and no message is given.
  EXPECT_EQ(polygon(4)->material, nullptr);
  EXPECT_EQ(testsupport::takeMessages(), "");
}

// {1,2,3,1} loses its repeated last index and keeps 3, while {1,2,4} has only two positions and is
// dropped, leaving 3 elements in the order polygon, textured polygon, strip.
TEST_F(KagBodyBuild, DuplicatePositionsAreDroppedAndDegeneratePolygonsToo) {
  KaMDMaterialGroup g = group("skin");
  g.polygons.append(ints({1, 2, 3, 1}));
  g.polygons.append(ints({1, 2, 4}));  // 4 repeats 1: two distinct positions left
  g.triangleStrips.append(ints({1, 2, 3, 5}));
  g.texturedPolygons.append(pairsOf({{1, 1}, {2, 2}, {3, 3}}));
  KaMDGeometry geometry;
  geometry.addMaterialGroup(g);
  std::unique_ptr<KaMDVertexGroup> set(vertexSet(square()));
  ASSERT_TRUE(build(geometry, set.get()));
  ASSERT_EQ(body.elementCount, 3);
  EXPECT_EQ(polygon(0)->count, 3);
  EXPECT_EQ(body.elements[1]->kind, Kag_BodyElement::kTexturedPolygon);
  auto* t = static_cast<KagTexturedPolygon*>(body.elements[1]);
  EXPECT_EQ(t->texCoords[2].s, 2.0f);
  auto* strip = static_cast<KagTMesh*>(body.elements[2]);
  EXPECT_EQ(strip->kind, Kag_BodyElement::kTMesh);
  EXPECT_EQ(strip->count, 4);
  EXPECT_EQ(strip->swapFlags[3], 0);
}

// pelvis is the parent, so it gives a plain flex effect; spine is another body, so it gives a
// flex2 effect that carries id 3. The weight 0 entry, the entry for index 4 (whose position
// belongs to v1) and the entry for index 9 add nothing to any vertex.
TEST_F(KagBodyBuild, FlexEffectsFollowTheNamedBody) {
  KaMDMaterialGroup g = group("skin");
  g.polygons.append(ints({1, 2, 3}));
  g.polygons.append(ints({4, 2, 5}));
  KaMDGeometry geometry;
  geometry.addMaterialGroup(g);
  std::unique_ptr<KaMDVertexGroup> set(vertexSet(square()));
  KaMDVEffects effects;
  KaMDFlexVEffects toParent;
  toParent.body = "pelvis";
  toParent.weights.append({0.5f, 1});
  toParent.weights.append({0.0f, 2});  // weight 0: nothing
  toParent.weights.append({0.5f, 4});  // reached through index 1's position: nothing
  toParent.weights.append({0.5f, 9});  // outside the set: skipped
  effects.addFlex(toParent);
  KaMDFlexVEffects toSpine;
  toSpine.body = "spine";
  toSpine.weights.append({0.25f, 3});
  effects.addFlex(toSpine);
  KaMDBlendVEffects blend;
  blend.sliderGroup = "face";
  blend.sliderName = "smile";
  blend.vectors.append({1, 2, 3, 5});
  blend.vectors.append({1, 2, 3, 0});
  effects.addBlend(blend);
  set->addEffects(effects);
  ASSERT_TRUE(build(geometry, set.get()));

  KagVertex* v1 = polygon(0)->vertices[0];
  KagVertex* v2 = polygon(0)->vertices[1];
  KagVertex* v3 = polygon(0)->vertices[2];
  KagVertex* v5 = polygon(1)->vertices[2];
  ASSERT_EQ(v1->effects.count(), 1);
  EXPECT_EQ(v1->effects[0]->kind, Ka_VertexEffect::kFlex);
  EXPECT_EQ(static_cast<KagVertexFlexEffect*>(v1->effects[0])->weight, 0.5f);
  EXPECT_EQ(v2->effects.count(), 0);
  ASSERT_EQ(v3->effects.count(), 1);
  ASSERT_EQ(v3->effects[0]->kind, Ka_VertexEffect::kFlex2);
  EXPECT_EQ(static_cast<KagVertexFlex2Effect*>(v3->effects[0])->bodyId, 3);
  ASSERT_EQ(v5->effects.count(), 1);
  // With no slider groups in the table, "face" is not found, so the blend has a null group and
  // index -1. Of the two vectors, only the one ending in 5 gives a blend, and it goes to v5.
  auto* b = static_cast<KagVertexBlendEffect*>(v5->effects[0]);
  EXPECT_EQ(b->sliderGroup, nullptr);
  EXPECT_EQ(b->sliderIndex, -1);
  EXPECT_EQ(b->offset.z, 3.0f);
}

// Each case puts a valid group before the bad one; the whole build must fail, leave no elements or
// vertices, and report exactly the message.
TEST_F(KagBodyBuild, BadIndicesBuildNothing) {
  struct Case {
    const char* what;
    std::vector<int> polygon;
    std::vector<std::pair<int, int>> textured;
    bool withSet;
    std::string message;
  } cases[] = {
      {"vertex 4 of 3", {1, 2, 4}, {}, true, "A POLYGON references a vertex (4) that does not exist."},
      {"texture 9 of 3", {}, {{1, 1}, {2, 9}, {3, 3}}, true,
       "A TEXTURED_POLYGON references a texture coordinate (9) that does not exist."},
      {"vertex 0", {}, {{0, 1}, {2, 2}, {3, 3}}, true,
       "A TEXTURED_POLYGON references a vertex (0) that does not exist."},
      {"no vertex set", {1, 2, 3}, {}, false, "GEOMETRY for body \"thigh\" has elements but no VERTICES set."},
  };
  for (const Case& c : cases) {
    KaMDMaterialGroup fine = group("skin");
    fine.polygons.append(ints({1, 2, 3}));
    KaMDMaterialGroup g = group("skin");
    if (!c.polygon.empty()) g.polygons.append(ints(c.polygon));
    if (!c.textured.empty()) g.texturedPolygons.append(pairsOf(c.textured));
    KaMDGeometry geometry;
    geometry.addMaterialGroup(fine);
    geometry.addMaterialGroup(g);
    std::unique_ptr<KaMDVertexGroup> set(vertexSet({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
    // The "no vertex set" case passes a null set.
    EXPECT_FALSE(build(geometry, c.withSet ? set.get() : nullptr)) << c.what;
    EXPECT_EQ(testsupport::takeMessages(), c.message) << c.what;
    EXPECT_EQ(body.elementCount, 0) << c.what;
    EXPECT_EQ(body.vertices.count(), 0) << c.what;
  }
}

// A 4 × 4 texture whose texel (3, 3) alone is clear when `clear` is set.
struct CornerTexture {
  KgTexture2d texture;
  KagMaterial material{named("glass")};
  explicit CornerTexture(bool clear) {
    texture.allocateImage(4, 4, 4);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) texture.image()[size_t(y) * KgImageRowBytes(4, 4) + size_t(x) * 4 + 3] = 255;
    if (clear) texture.image()[size_t(3) * KgImageRowBytes(4, 4) + 3 * 4 + 3] = 0;
    texture.scanTranslucency();
    material.addTexture(&texture);
  }
  // Takes the texture off the material before both members are destroyed.
  ~CornerTexture() { material.clearTextures(); }
};

// With no clear texel the strip stays one opaque textured strip; with one clear texel, splitting
// gives two textured polygons, exactly one of them translucent, over four distinct positions and
// no more.
TEST_F(KagBodyBuild, PartlyTranslucentTexturedStripsBecomeTriangles) {
  for (bool clear : {false, true}) {
    CornerTexture corner(clear);
    materials.append(&corner.material);
    KaMDMaterialGroup g = group("glass");
    // Two triangles: the lower-left one misses texel (3, 3), the other covers it.
    g.texturedTriangleStrips.append(pairsOf({{1, 1}, {2, 2}, {3, 3}, {4, 4}}));
    KaMDGeometry geometry;
    geometry.addMaterialGroup(g);
    // Replaces the fixture's texture coordinates with the four corners, so each vertex maps to the
    // matching corner of the texture.
    texCoords.resize(0);
    for (KtPoint p : {KtPoint(0, 0, 0), KtPoint(1, 0, 0), KtPoint(0, 1, 0), KtPoint(1, 1, 0)})
      texCoords.append(KaTextureCoords(p.x, p.y));
    std::unique_ptr<KaMDVertexGroup> set(vertexSet({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}));
    // Starts each pass from an empty body.
    body.clear();
    ASSERT_TRUE(build(geometry, set.get()));
    body.splitMixedTranslucentStrips();
    if (!clear) {
      ASSERT_EQ(body.elementCount, 1);
      EXPECT_EQ(body.elements[0]->kind, Kag_BodyElement::kTexturedTMesh);
      EXPECT_FALSE(static_cast<KagTexturedTMesh*>(body.elements[0])->translucent);
    } else {
      ASSERT_EQ(body.elementCount, 2);
      std::multiset<int> flags;
      for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(body.elements[i]->kind, Kag_BodyElement::kTexturedPolygon);
        flags.insert(static_cast<KagTexturedPolygon*>(body.elements[i])->translucent);
      }
      EXPECT_EQ(flags, (std::multiset<int>{0, 1}));
      std::set<std::vector<float>> positions;
      for (KagVertex* v : body.vertices) positions.insert({v->x, v->y, v->z});
      EXPECT_EQ(positions.size(), size_t(body.vertices.count()));
      EXPECT_EQ(body.vertices.count(), 4);
      EXPECT_TRUE(body.isValid());
    }
    // Removes the glass material appended above before corner is destroyed, leaving only skin.
    materials.resize(1);
  }
}

TEST_F(KagBodyBuild, WeldingSharesFlexWeights) {
  // Two vertices at one position, one following the parent fully, one not at all.
  auto* a = new KagVertex;
  a->addEffect(new KagVertexFlexEffect(1.0f));
  auto* b = new KagVertex;
  auto* c = newVertex(1, 0, 0);
  auto* d = newVertex(0, 1, 0);
  for (KagVertex* v : {a, b, c, d}) body.vertices.append(v);
  body.vertices.append(newVertex(5, 5, 5));  // used by nothing
  KtArray<KagVertex*> first, second;
  for (KagVertex* v : {a, c, d}) first.append(v);
  for (KagVertex* v : {b, c, d}) second.append(v);
  auto* p = new KagPolygon;
  p->setVertices(first);
  body.addElement(p);
  auto* q = new KagPolygon;
  q->setVertices(second);
  body.addElement(q);
  body.weldVertices();
  // Five vertices become three: a and b merge, and the one at (5, 5, 5) that no element uses is
  // dropped.
  ASSERT_EQ(body.vertices.count(), 3);
  EXPECT_EQ(p->vertices[0], q->vertices[0]);
  KagVertex* merged = p->vertices[0];
  ASSERT_EQ(merged->effects.count(), 1);
  // 0.5 is the mean of a's weight 1.0 and b's 0, since b has no effect.
  EXPECT_FLOAT_EQ(static_cast<KagVertexFlexEffect*>(merged->effects[0])->weight, 0.5f);

  body.removeElements(KtArray<Kag_BodyElement*>(1, q));
  EXPECT_EQ(body.elementCount, 1);
  // p still uses all three vertices, so none of them goes.
  body.removeUnusedVertices();
  EXPECT_EQ(body.vertices.count(), 3);
}

// The polygon and the strip share indices 1, 2 and 3 in one group, so the body ends up with 4
// vertices.
TEST_F(KagBodyBuild, ElementsConvertBackToModelData) {
  KaMDMaterialGroup g = group("skin");
  g.texturedTriangleStrips.append(pairsOf({{1, 1}, {2, 2}, {3, 3}, {5, 3}}));
  g.polygons.append(ints({1, 2, 3}));
  KaMDGeometry geometry;
  geometry.addMaterialGroup(g);
  std::unique_ptr<KaMDVertexGroup> set(vertexSet(square()));
  ASSERT_TRUE(build(geometry, set.get()));
  ASSERT_EQ(body.elementCount, 2);

  KaPolygon model;
  // Vertex 1 of the polygon is index 2, at (1, 0, 0).
  KagPolygonToModelData(*polygon(0), model, 2, 1);
  EXPECT_EQ(model.bodyId, 2);
  EXPECT_EQ(model.materialId, int(skin.id()));
  ASSERT_EQ(model.vertexCount, 3);
  EXPECT_EQ(model.vertices[1].x, 1.0f);

  auto& strip = *static_cast<KagTexturedTMesh*>(body.elements[1]);
  // Sets a swap flag by hand, to show that the conversion copies the flags.
  strip.swapFlags[3] = 1;
  KaTexturedTMesh mesh;
  KagTMeshToModelData(strip, mesh, 2, 1);
  EXPECT_EQ(mesh.vertices.count(), 4);
  EXPECT_EQ(mesh.swapFlags.count(), 4);
  EXPECT_EQ(mesh.swapFlags[3], 1);
  ASSERT_NE(mesh.textureCoords(), nullptr);
  // Texture coordinate 1 of the strip is index 2, whose s is 1.
  EXPECT_EQ((*mesh.textureCoords())[1].s, 1.0f);

  // Re-adding a copy pools its vertices in the vertex set.
  Kag_BodyElement* copy = body.readdElement(strip);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->kind, Kag_BodyElement::kTexturedTMesh);
  EXPECT_EQ(body.elementCount, 3);
  // The copy's 4 vertices join the body only once the vertex set is committed, giving 4 + 4.
  body.commitVertexSet();
  EXPECT_EQ(body.vertices.count(), 4 + 4);
}

// What a build leaves: every vertex position in order, then per element its
// kind and its vertices as numbers into the body's vertex array.
std::vector<std::vector<float>> buildOutput(KagBody& body) {
  std::vector<std::vector<float>> out;
  std::map<const KagVertex*, int> number;
  for (int i = 0; i < body.vertices.count(); ++i) {
    const KagVertex* v = body.vertices[i];
    number[v] = i;
    out.push_back({v->x, v->y, v->z});
  }
  for (int i = 0; i < body.elementCount; ++i) {
    Kag_BodyElement* e = body.elements[i];
    std::vector<float> row{-1.0f, float(e->kind)};
    // Polygons and textured polygons are read as KagPolygon; every other kind is read as KagTMesh.
    const KtArray<KagVertex*>& vs = e->kind == Kag_BodyElement::kPolygon || e->kind == Kag_BodyElement::kTexturedPolygon
                                        ? static_cast<KagPolygon*>(e)->vertices
                                        : static_cast<KagTMesh*>(e)->vertices;
    for (const KagVertex* v : vs) row.push_back(float(number.at(v)));
    out.push_back(row);
  }
  return out;
}

// Welding goes through a hash of the coordinates; a vertex set holding a NaN
// keeps the ordered map it replaced. The same geometry built both ways (the
// second set has a NaN appended that no element uses) must leave the same
// vertices in the same order and the same elements: equal coordinates weld,
// 0 and -0 included, within each material group.
TEST_F(KagBodyBuild, HashedWeldingLeavesWhatTheOrderedMapLeft) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // A grid of quads, each with its own four corners, so that neighbours weld;
  // the first column sits at -0 and its neighbour's corners at 0.
  std::vector<KtPoint> points;
  KaMDGeometry geometry;
  KaMDMaterialGroup skinGroup = group("skin"), otherGroup = group("other");
  const int side = 12;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      int first = int(points.size()) + 1;
      // Column 0 starts at -0, and each quad is 0.5 wide, so quads in a row share edges at x =
      // 0.5, 1.0 and so on.
      float x0 = x == 0 ? -0.0f : float(x) * 0.5f, x1 = float(x + 1) * 0.5f;
      points.push_back({x0, float(y), 0});
      points.push_back({x1, float(y), 0});
      // Column 3's top-right corner is lifted to z = 1, so it does not weld with its neighbour.
      points.push_back({x1, float(y + 1), x == 3 ? 1.0f : 0.0f});
      // Column 1's top-left corner is put at 0, so it meets column 0's top-left at -0.
      points.push_back({x == 1 ? 0.0f : x0, float(y + 1), 0});
      // Example: x = 0, y = 0 goes to "other", since 0 % 3 == 0, and is a textured polygon, since
      // 0 % 5 == 0; its texture indices run 1, 2, 3, 1.
      KaMDMaterialGroup& g = (x + y) % 3 == 0 ? otherGroup : skinGroup;
      if ((x + y) % 5 == 0) {
        KtDArray<KaMDTVertexIndex> textured;
        for (int k = 0; k < 4; ++k) textured.append(KaMDTVertexIndex{first + k, 1 + k % 3});
        g.texturedPolygons.append(textured);
      } else if ((x + y) % 7 == 0) {
        g.triangleStrips.append(ints({first, first + 1, first + 3, first + 2}));
      } else {
        g.polygons.append(ints({first, first + 1, first + 2, first + 3}));
      }
    }
  // Indices that repeat a position already taken, in both groups.
  skinGroup.polygons.append(ints({1, 5, 6, 4}));
  otherGroup.triangleStrips.append(ints({2, 3, 9, 10, 14}));
  geometry.addMaterialGroup(skinGroup);
  geometry.addMaterialGroup(otherGroup);

  // Runs twice: once on the 12 × 12 × 4 = 576-point grid with its geometry, and once on the
  // five-point square with its own two polygons, picked below by point count.
  for (const std::vector<KtPoint>& fixture : {points, square()}) {
    KaMDGeometry squareGeometry;
    KaMDMaterialGroup g = group("skin");
    g.polygons.append(ints({1, 2, 3}));
    g.polygons.append(ints({4, 2, 5}));
    squareGeometry.addMaterialGroup(g);
    const KaMDGeometry& used = fixture.size() == points.size() ? geometry : squareGeometry;

    std::unique_ptr<KaMDVertexGroup> plain(vertexSet(fixture));
    std::vector<KtPoint> withNaN = fixture;
    // The NaN is the last index, and no element uses it.
    withNaN.push_back({nan, 0, 0});
    std::unique_ptr<KaMDVertexGroup> ordered(vertexSet(withNaN));

    // The build through the set with a NaN gives the expected output, and the build without it
    // must match.
    ASSERT_TRUE(build(used, ordered.get()));
    std::vector<std::vector<float>> expected = buildOutput(body);
    body.clear();
    ASSERT_TRUE(build(used, plain.get()));
    std::vector<std::vector<float>> got = buildOutput(body);
    body.clear();
    EXPECT_EQ(got, expected);
    // More than four rows proves that something was built; the square alone gives 4 vertex rows
    // plus 2 element rows.
    EXPECT_GT(expected.size(), 4u);
  }
  EXPECT_EQ(testsupport::takeMessages(), "");
}

}  // namespace

}  // namespace ZTCL_TEST_FILE_ID

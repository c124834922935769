/*
 * Tests how a body turns its elements into render elements and draws them. RenderBody builds a
 * body from helper-made vertices, polygons and strips. Each test calls rebuildRenderElements (or
 * the tree variant), then inspects what it produced: the element kinds, the per-polygon index
 * records, the shared arrays drawPositions, drawNormals and drawTexCoords, and the opaque and
 * translucent lists. Later tests change override colours and materials after a rebuild and check
 * which changes rebuild the lists and which leave the same element pointers. The last test needs a
 * GL context and counts recorded GL calls while drawing.
 */
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "graphics/KagBody.h"
#include "graphics/KagMaterial.h"
#include "graphics/KagPolygon.h"
#include "graphics/KagTMesh.h"
#include "graphics/KagVertex.h"
#include "graphics/Kag_BodyRenderElement.h"
#include "tests/support/BodyTestSupport.h"
#include "tests/support/GLCallRecorder.h"
#include "tests/support/GLTestContext.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

// A body with vertices on a grid and elements added by the helpers below.
struct RenderBody {
  KagBody body;
  // Adds a vertex through the shared support helper and then sets its normal, so a test can give a
  // vertex a normal that differs from its face normal.
  KagVertex* vertex(float x, float y, float z, KtPoint normal = KtPoint(0, 0, 1)) {
    KagVertex* v = testbody::addVertex(body, x, y, z);
    v->normal = normal;
    return v;
  }
  // A polygon of `n` fresh vertices around x0 (a fan in z = 0).
  KagPolygon* polygon(int n, KagMaterial* m, float x0 = 0) {
    std::vector<KagVertex*> vs;
    // x alternates between x0 and x0 + 1 while y climbs, so every vertex of the fan is distinct;
    // for n = 3 and x0 = 5 they are (5, 0, 0), (6, 1, 0) and (5, 2, 0).
    for (int i = 0; i < n; ++i) vs.push_back(vertex(x0 + float(i % 2), float(i), 0));
    return polygonOf(vs, m);
  }
  KagPolygon* polygonOf(const std::vector<KagVertex*>& vs, KagMaterial* m) { return testbody::addPolygon(body, vs, m); }
  // Builds a triangle strip from the given vertices, passing an empty second array to setStrip,
  // sets its material and adds it to the body as an element.
  KagTMesh* strip(const std::vector<KagVertex*>& vs, KagMaterial* m) {
    auto* s = new KagTMesh;
    KtArray<KagVertex*> list;
    for (KagVertex* v : vs) list.append(v);
    s->setStrip(list, KtArray<int>());
    s->material = m;
    body.addElement(s);
    return s;
  }
  // Kinds of the render elements from the last rebuild, in order, so a test can compare the whole
  // sequence in one check.
  std::vector<int> kinds() const {
    std::vector<int> out;
    for (int i = 0; i < body.renderElementCount; ++i) out.push_back(body.renderElements[i]->kind);
    return out;
  }
};

// Alpha 0.5 is what the translucency tests use to make a material translucent; the same material
// is returned so the call can be nested.
KagMaterial* translucentMaterial(KagMaterial& m) {
  m.setAlpha(0.5f);
  return &m;
}

TEST(KagBodyRender, PolygonGroupsFollowMaterialRunsUntilGrouped) {
  KagMaterial a, b;
  RenderBody r;
  r.polygon(3, &a);
  r.polygon(3, &b, 5);
  r.polygon(3, &a, 10);
  r.body.rebuildRenderElements();
  // The materials run a, b, a, so before grouping each polygon starts its own group of kind 2.
  EXPECT_EQ(r.kinds(), (std::vector<int>{2, 2, 2}));
  // Grouping reorders the elements so that equal materials sit together; the checks below show the
  // order becomes a, a, b, which leaves two groups.
  r.body.groupElementsByMaterial();
  r.body.rebuildRenderElements();
  EXPECT_EQ(r.kinds(), (std::vector<int>{2, 2}));
  EXPECT_EQ(r.body.elements[0]->material, &a);
  EXPECT_EQ(r.body.elements[1]->material, &a);
  EXPECT_EQ(r.body.elements[2]->material, &b);
  auto* first = static_cast<KagPolyGroupRenderElement*>(r.body.renderElements[0]);
  EXPECT_EQ(first->groupPolygons.count(), 2);
}

TEST(KagBodyRender, TexturedGroupsSplitOnTheirOwnFlag) {
  KagMaterial m;
  RenderBody r;
  for (int i = 0; i < 3; ++i) {
    // The textured polygon is copied from the plain one just added; the plain one is then removed
    // from the body and the textured one added in its place.
    auto* t = new KagTexturedPolygon(*r.polygon(3, &m, float(5 * i)));
    t->setTextureCoords(KtArray<KaTextureCoords>(3, KaTextureCoords(0.5f, float(i))));
    // Only the third polygon is translucent, so the three polygons split into groups of two and
    // one even though all share material m.
    t->translucent = i == 2;
    r.body.removeElement(r.body.elements[r.body.elementCount - 1]);
    r.body.addElement(t);
  }
  r.body.rebuildRenderElements();
  EXPECT_EQ(r.kinds(), (std::vector<int>{3, 3}));
  EXPECT_TRUE(r.body.renderElements[0]->isTextured());
  auto* first = static_cast<KagTPolyGroupRenderElement*>(r.body.renderElements[0]);
  // The second record's first entry indexes drawTexCoords, two floats per entry; polygon i was
  // given t = i, so the t read back must be 1.
  EXPECT_EQ(first->groupPolygons.count(), 2);
  // Each texture pair is its own array entry.
  EXPECT_EQ(r.body.drawTexCoords[2 * first->indexRecords[1][1] + 1], 1.0f);
}

TEST(KagBodyRender, VertexArrayEntriesShareEqualUses) {
  RenderBody r;
  KagVertex* shared = r.vertex(0, 0, 0);
  r.polygonOf({shared, r.vertex(1, 0, 0), r.vertex(1, 1, 0)}, nullptr);
  r.polygonOf({shared, r.vertex(1, 1, 0), r.vertex(0, 1, 0)}, nullptr);
  r.body.rebuildRenderElements();
  // Five vertices, the shared one used twice with one normal; records index the same entry.
  auto* group = static_cast<KagPolyGroupRenderElement*>(r.body.renderElements[0]);
  // Both polygons have no material and land in one group.
  ASSERT_EQ(r.body.renderElementCount, 1);
  // A record holds the vertex count and then the entry indices, so slot 1 is the first vertex of
  // each polygon; both start with the shared vertex.
  EXPECT_EQ(group->indexRecords[0][1], group->indexRecords[1][1]);
  std::vector<uint32_t> all;
  for (int k = 0; k < 2; ++k)
    for (uint32_t j = 1; j <= group->indexRecords[k][0]; ++j) all.push_back(group->indexRecords[k][j]);
  // Five distinct vertex uses give entries 0 to 4; a second entry for the shared vertex would push
  // the largest index to 5.
  EXPECT_EQ(*std::max_element(all.begin(), all.end()), 4u);
  // Entries are three floats each; the third vertex of the second polygon is (0, 1, 0).
  const float* p = r.body.drawPositions + 3 * group->indexRecords[1][3];
  EXPECT_EQ(std::vector<float>(p, p + 3), (std::vector<float>{0, 1, 0}));
}

TEST(KagBodyRender, StripVerticesGetSmoothAndFlatEntries) {
  RenderBody r;
  // The strip lies in z = 0, so its face normals are (0, 0, ±1); the first
  // vertex has a tilted normal, the others the face normal.
  KagVertex* tilted = r.vertex(0, 0, 0, KtPoint(1, 0, 0));
  std::vector<KagVertex*> vs{tilted, r.vertex(1, 0, 0), r.vertex(0, 1, 0), r.vertex(1, 1, 0)};
  KagTMesh* s = r.strip(vs, nullptr);
  // faceNormals is read after setStrip; copying it into the last three vertices makes their smooth
  // and flat normals equal.
  for (int i = 1; i < 4; ++i) vs[size_t(i)]->normal = s->faceNormals[i];
  r.body.rebuildRenderElements();
  ASSERT_EQ(r.kinds(), (std::vector<int>{1}));
  auto* e = static_cast<KagTMeshRenderElement*>(r.body.renderElements[0]);
  ASSERT_EQ(e->indexCount, 4);
  // Only the tilted vertex differs from its face normal, so only it gets a separate flat entry.
  EXPECT_NE(e->smoothIndices[0], e->flatIndices[0]);
  for (int i = 1; i < 4; ++i) EXPECT_EQ(e->smoothIndices[i], e->flatIndices[i]) << i;
  // The smooth entry carries the vertex's own tilted normal (1, 0, 0).
  const float* n = r.body.drawNormals + 3 * e->smoothIndices[0];
  EXPECT_EQ(std::vector<float>(n, n + 3), (std::vector<float>{1, 0, 0}));
}

TEST(KagBodyRender, GroupRecordsHoldCountThenIndices) {
  KagMaterial m;
  RenderBody r;
  r.polygon(4, &m);
  r.polygon(3, &m, 5);
  r.polygon(5, &m, 10);
  r.body.rebuildRenderElements();
  ASSERT_EQ(r.body.renderElementCount, 1);
  auto* group = static_cast<KagPolyGroupRenderElement*>(r.body.renderElements[0]);
  // Slot 0 of each record is the polygon's vertex count: 4, 3 and 5 here.
  EXPECT_EQ(group->indexRecords[0][0], 4u);
  EXPECT_EQ(group->indexRecords[1][0], 3u);
  EXPECT_EQ(group->indexRecords[2][0], 5u);
  // Assignment copies record for record.
  KagPolyGroupRenderElement copy(false);
  copy = *group;
  ASSERT_EQ(copy.groupPolygons.count(), 3);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(copy.groupPolygons[k], group->groupPolygons[k]);
    // The copy holds its own record arrays (different pointers), compared by content below; j runs
    // from 0 so the count slot is compared too.
    EXPECT_NE(copy.indexRecords[k], group->indexRecords[k]);
    for (uint32_t j = 0; j <= group->indexRecords[k][0]; ++j) EXPECT_EQ(copy.indexRecords[k][j], group->indexRecords[k][j]);
  }
}

TEST(KagBodyRender, TranslucencyRuleAndOverrides) {
  KagMaterial opaque, glass;
  translucentMaterial(glass);
  RenderBody r;
  r.polygon(3, &opaque);
  r.polygon(3, &glass, 5);
  r.body.rebuildRenderElements();
  EXPECT_EQ(r.body.opaqueElements.count(), 1);
  EXPECT_EQ(r.body.translucentElements.count(), 1);
  // The glass polygon is the second render element and is flagged translucent with value 1.
  EXPECT_EQ(r.body.renderElements[1]->translucent, 1u);

  // An override colour makes everything opaque, whatever its alpha.
  r.body.setOverrideColor(0x80FFFFFF);
  EXPECT_EQ(r.body.translucentElements.count(), 0);
  EXPECT_EQ(r.body.opaqueElements.count(), 2);
  Kag_BodyRenderElement* before = r.body.renderElements[0];
  r.body.clearOverrideColor();
  EXPECT_EQ(r.body.translucentElements.count(), 1);
  before = r.body.renderElements[0];
  // The second clear must leave the element pointer unchanged.
  r.body.clearOverrideColor();  // nothing set: no rebuild
  EXPECT_EQ(r.body.renderElements[0], before);

  // An opaque override material moves the translucent element.
  r.body.setMaterialOverride(&opaque, false, false);
  EXPECT_EQ(r.body.translucentElements.count(), 0);
  r.body.clearMaterialOverride(false);
  EXPECT_EQ(r.body.translucentElements.count(), 1);
}

TEST(KagBodyRender, TranslucentOverrideOnTranslucentBodyDoesNotRebuild) {
  KagMaterial glass, other;
  translucentMaterial(glass);
  translucentMaterial(other);
  RenderBody r;
  r.polygon(3, &glass);
  r.body.rebuildRenderElements();
  Kag_BodyRenderElement* before = r.body.renderElements[0];
  // Both materials are translucent, so swapping one for the other keeps the same split and the
  // test expects the same render element, meaning no rebuild.
  r.body.setMaterialOverride(&other, true, false);
  EXPECT_EQ(r.body.overrideMaterial, &other);
  EXPECT_EQ(r.body.renderElements[0], before);
}

TEST(KagBodyRender, AlphaOneTranslucentMaterialGoesByOwnFlag) {
  // Alpha attribute 1 with a translucent flag: only a textured polygon with its own flag is translucent.
  KagMaterial m;
  m.addAlphaAttr()->value = 0.5f;
  // computeTranslucent derives the flag from the alpha attribute, and alpha 0.5 sets it.
  m.computeTranslucent();
  ASSERT_TRUE(m.isTranslucent());
  static_cast<Ka_MatFAttr*>(m.findAttr(Ka_MatAttr::kAlpha))->value = 1.0f;  // flag stays until recomputed
  RenderBody r;
  r.polygon(3, &m);
  auto* t = new KagTexturedPolygon(*r.polygon(3, &m, 5));
  t->translucent = 1;
  r.body.removeElement(r.body.elements[1]);
  r.body.addElement(t);
  r.body.rebuildRenderElements();
  // The plain polygon using the material is counted opaque, while the textured one with its own
  // flag set is the single translucent element.
  EXPECT_EQ(r.body.opaqueElements.count(), 1);
  ASSERT_EQ(r.body.translucentElements.count(), 1);
  EXPECT_EQ(r.body.translucentElements[0], t);
}

TEST(KagBodyRender, SubtreeFlagAndDominantMaterial) {
  KagMaterial a, b, glass;
  translucentMaterial(glass);
  RenderBody root, child;
  root.polygon(3, &a);
  root.polygon(3, &b, 5);
  root.polygon(3, &b, 10);
  child.polygon(3, &glass);
  root.body.addChild(&child.body);
  // The tree rebuild also covers the child, and the translucent glass below the root marks both
  // bodies' subtreeTranslucent.
  root.body.rebuildRenderElementsTree();
  EXPECT_TRUE(root.body.subtreeTranslucent);
  EXPECT_TRUE(child.body.subtreeTranslucent);
  root.body.chooseDominantMaterial();
  // b is used by two of the root's three polygons, so it is chosen over a.
  EXPECT_EQ(root.body.dominantMaterial, &b);
  // clearGeometry drops the elements, the render elements and the draw arrays together; afterwards
  // no dominant material is found.
  root.body.clearGeometry();
  EXPECT_EQ(root.body.elementCount, 0);
  EXPECT_EQ(root.body.renderElementCount, 0);
  EXPECT_EQ(root.body.drawPositions, nullptr);
  root.body.chooseDominantMaterial();
  EXPECT_EQ(root.body.dominantMaterial, nullptr);
  // Empties root's child list so it no longer refers to the child when both locals are destroyed.
  root.body.children.resize(0);
}

TEST(KagBodyRenderGL, OneMaterialAppliedOnceAndGroupsDrawPolygons) {
  ZTCL_REQUIRE_GL();
  KagMaterial m;
  // The material is compiled and then no material is left bound, so drawing must apply it; the
  // test expects exactly one glCallList across both elements.
  m.compile();
  KagMaterial::unbindCurrent();
  RenderBody r;
  r.polygon(4, &m);
  r.polygon(3, &m, 5);
  r.polygon(5, &m, 10);
  KtArray<KagVertex*> list;
  list.append(r.vertex(0, 0, 5));
  list.append(r.vertex(1, 0, 5));
  list.append(r.vertex(0, 1, 5));
  r.strip({list[0], list[1], list[2]}, &m);
  r.body.rebuildRenderElements();
  // The three polygons sharing m form one group and the strip forms the second render element.
  ASSERT_EQ(r.body.renderElementCount, 2);
  glEnableClientState(GL_VERTEX_ARRAY);
  // Both elements draw their indices from drawPositions, which is bound here as the vertex array.
  glVertexPointer(3, GL_FLOAT, 0, r.body.drawPositions);
  {
    testgl::GLCallRecorder rec({"glCallList", "glDrawElements"});
    for (int i = 0; i < r.body.renderElementCount; ++i) r.body.renderElements[i]->drawSmooth();
    EXPECT_EQ(rec.count("glCallList"), 1);
    // Four glDrawElements calls: one for each of the three polygons in the group and one for the
    // strip.
    EXPECT_EQ(rec.count("glDrawElements"), 4);
    rec.clear();
    for (int i = 0; i < r.body.renderElementCount; ++i) r.body.renderElements[i]->drawOutline();
    // Drawing outlines issues no glDrawElements calls.
    EXPECT_EQ(rec.count("glDrawElements"), 0);
  }
  glDisableClientState(GL_VERTEX_ARRAY);
  KagMaterial::unbindCurrent();
}

}  // namespace

}  // namespace ZTCL_TEST_FILE_ID

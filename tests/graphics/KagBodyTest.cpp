/*
 * Unit tests for KagBody as a whole: construction and clear, validity stamps, bounds from elements
 * and bones, the hierarchy and world matrices, scalings, per-vertex deformation effects, normals,
 * element storage, materials and texturing, model-data import, and the free list helpers. BodyTree
 * builds a model whose body table is indexed by id, and the matrix, scaling and Flex2 tests look
 * bodies up there. DeformFixture adds one vertex and stores rest world transforms before any
 * deformation, so Flex2 has a rest pose to compare against. The last test builds small RGBA
 * textures and checks which texture-coordinate polygons are found to cover a clear texel.
 */
#include "graphics/KagBody.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "base/KtDoubleLinkedList.h"
#include "graphics/KagMaterial.h"
#include "graphics/KagModel.h"
#include "graphics/KagPolygon.h"
#include "graphics/KagSlider.h"
#include "graphics/KagTMesh.h"
#include "graphics/KagVertex.h"
#include "graphics/Kag_VertexEffect.h"
#include "graphics/KgTexture.h"
#include "graphics/KgTextureImage.h"
#include "model/KaBodyObj.h"
#include "model/KaBone.h"
#include "model/KaPolygon.h"
#include "model/KaScaling.h"
#include "tests/support/BodyTestSupport.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

using testbody::addPolygon;
using testbody::addVertex;

void expectPoint(const KtPoint& p, float x, float y, float z, const char* what) {
  EXPECT_NEAR(p.x, x, 1e-5) << what;
  EXPECT_NEAR(p.y, y, 1e-5) << what;
  EXPECT_NEAR(p.z, z, 1e-5) << what;
}

// A coordinate system that only translates by (x, y, z).
KtCoordSystem translation(float x, float y, float z) {
  KtCoordSystem m;
  m.setOrigin(KtPoint(x, y, z));
  return m;
}

// A model whose body table has `slots` slots: body 0 at the root and `ids` under it.
struct BodyTree {
  KagModel model;
  // The table gets `slots` entries, so every id added later must be below that; only the root is
  // given the model directly.
  explicit BodyTree(int slots, std::vector<int> ids = {}) {
    model.bodies().resize(slots);
    auto* root = new KagBody;
    root->setId(0);
    root->model = &model;
    model.bodies()[0] = root;
    for (int id : ids) add(id, 0);
  }
  // Links the new body under the body at `parent`, which must already be in the table, and stores
  // it at its own id.
  KagBody* add(int id, int parent) {
    auto* b = new KagBody;
    b->setId(id);
    model.bodies()[parent]->addChild(b);
    model.bodies()[id] = b;
    return b;
  }
  KagBody& operator[](int id) { return *model.bodies()[id]; }
};

TEST(KagBody, NewBodyAndClear) {
  KagBody body;
  EXPECT_EQ(body.id(), -1);
  EXPECT_EQ(body.parentId(), -1);
  EXPECT_EQ(body.childCount(), 0);
  EXPECT_EQ(body.factor(), 1.0f);
  KtCoordSystem m(0.0f);
  // getMatrix overwrites the zero-filled system with the identity.
  EXPECT_EQ(body.getMatrix(m), KtCoordSystem());
  EXPECT_EQ(body.componentKind(), Kag_ModelComponent::kBody);
  EXPECT_TRUE(body.isValid());

  // A linked parent's id wins over the stored one.
  KagBody parent;
  parent.setId(7);
  body.setParentId(3);
  body.setParent(&parent);
  EXPECT_EQ(body.parentId(), 7);

  KagMaterial material;
  body.setId(5);
  body.setName("arm");
  body.setFactor(2.0f);
  body.localTransform = translation(1, 2, 3);
  KagBody child;
  body.addChild(&child);
  EXPECT_EQ(child.parentId(), 5);
  addPolygon(body, {addVertex(body, 0, 0, 0), addVertex(body, 1, 0, 0), addVertex(body, 0, 1, 0)}, &material);
  body.bones.append(KagBone(KtPoint(0, 0, 0), KtPoint(0, 0, 1)));
  body.bones.last().build();
  // Allocated with malloc; after clear the pointer is expected to be null.
  body.drawPositions = static_cast<float*>(std::malloc(9 * sizeof(float)));
  body.overrideMaterial = &material;
  body.hidden = 1;
  body.pickable = 0;

  // clear keeps the id, the bones and the override material but resets geometry, children, parent,
  // name, factor, transforms and the hidden and pickable flags; the parent id becomes 0, not -1.
  body.clear();
  EXPECT_TRUE(body.isValid());
  EXPECT_EQ(body.vertices.count(), 0);
  EXPECT_EQ(body.elementCount, 0);
  EXPECT_EQ(body.elements.count(), 0);
  EXPECT_EQ(body.childCount(), 0);
  EXPECT_EQ(body.parent(), nullptr);
  EXPECT_EQ(body.parentId(), 0);
  EXPECT_EQ(body.id(), 5);
  EXPECT_TRUE(body.name().isNull());
  EXPECT_EQ(body.factor(), 1.0f);
  EXPECT_EQ(body.localTransform, KtCoordSystem());
  EXPECT_EQ(body.baseTransform, KtCoordSystem(0.0f));
  EXPECT_EQ(body.bones.count(), 1);
  EXPECT_EQ(body.overrideMaterial, &material);
  EXPECT_EQ(body.drawPositions, nullptr);
  EXPECT_EQ(body.hidden, 0);
  EXPECT_EQ(body.pickable, 1);
  // Bounds come from the bone that stayed.
  EXPECT_TRUE(body.boundsValid);
  // The top z bound is the remaining bone's maxZ plus kBoneMargin.
  EXPECT_EQ(body.bounds[5], body.bones[0].maxZ() + KagBody::kBoneMargin);
}

TEST(KagBody, ElementChecks) {
  KagBody body;
  KagMaterial material;
  KagPolygon* p = addPolygon(body, {addVertex(body, 0, 0, 0), addVertex(body, 1, 0, 0), addVertex(body, 0, 1, 0)},
                             &material);
  // Spare slots beyond the element count are null and are not looked at.
  ASSERT_EQ(body.elements.count(), KagBody::kElementStep);
  EXPECT_EQ(body.elements[1], nullptr);
  EXPECT_TRUE(body.elementsValid());
  EXPECT_FALSE(body.firstElementWithoutMaterial());

  // A missing material makes the elements invalid and is reported with the element's kind.
  p->material = nullptr;
  EXPECT_FALSE(body.elementsValid());
  int kind = -1;
  EXPECT_TRUE(body.firstElementWithoutMaterial(&kind));
  EXPECT_EQ(kind, Kag_BodyElement::kPolygon);
  p->material = &material;

  // A zeroed vertex stamp fails both the element check and the whole-body check.
  body.vertices[1]->stamp = 0;
  EXPECT_FALSE(body.elementsValid());
  EXPECT_FALSE(body.isValid());
  body.vertices[1]->stamp = KagVertex::kStamp;

  body.vertices[0]->addEffect(new KagVertexFlexEffect(1.0f));
  // A cleared effect tag fails the vertex check until the tag is restored.
  body.vertices[0]->effects[0]->tag = 0;
  EXPECT_FALSE(body.verticesValid());
  body.vertices[0]->effects[0]->tag = Ka_VertexEffect::kTag;
  EXPECT_TRUE(body.verticesValid());

  // A broken child makes the parent invalid.
  KagBody child;
  body.addChild(&child);
  child.stamp = 0;
  EXPECT_FALSE(body.isValid());
  child.stamp = KagBody::kStamp;
  // The child keeps the default id -1, which is why hasChildWithId(-1) finds it.
  EXPECT_TRUE(body.hasChildWithId(-1));
  EXPECT_FALSE(body.hasChildWithId(3));
}

TEST(KagBody, Bounds) {
  KagBody none;
  // With no elements and no bones, every axis defaults to -1..1.
  none.computeBodyBounds();
  for (int a = 0; a < 3; ++a) {
    EXPECT_EQ(none.bounds[2 * a], -1.0f);
    EXPECT_EQ(none.bounds[2 * a + 1], 1.0f);
  }
  none.boundsValid = 0;
  // With boundsValid cleared, boundsSize and boundsReach recompute first: size 2 and reach 1 for
  // the default box.
  EXPECT_EQ(none.boundsSize(), 2.0f);
  EXPECT_EQ(none.boundsReach(), 1.0f);

  // Bones widen by 0.06; a later bone compares against the widened minimum.
  KagBody boned;
  boned.bones.append(KagBone());
  std::copy_n(std::begin({0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f}), 6, boned.bones[0].bounds);
  boned.computeBodyBounds();
  const float widened[6] = {-0.06f, 1.06f, -0.06f, 1.06f, -0.06f, 1.06f};
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(boned.bounds[i], widened[i]) << i;
  boned.bones.append(KagBone());
  std::copy_n(std::begin({-0.05f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f}), 6, boned.bones[1].bounds);
  // The second bone's -0.05 lies inside the first bone's widened -0.06, so the minimum stays
  // -0.06.
  boned.computeBodyBounds();
  EXPECT_FLOAT_EQ(boned.bounds[0], -0.06f);

  // Elements give their exact extents and hide the bones.
  KagMaterial material;
  addPolygon(boned, {addVertex(boned, -2, 0, 0), addVertex(boned, 0, 3, 0), addVertex(boned, 0, 0, 0.5f)}, &material);
  boned.boundsValid = 0;
  // The element box is x -2..0, y 0..3, z 0..0.5; 3 is both the largest span and the bound
  // farthest from zero.
  EXPECT_EQ(boned.boundsSize(), 3.0f);
  EXPECT_EQ(boned.boundsReach(), 3.0f);
  const float exact[6] = {-2, 0, 0, 3, 0, 0.5f};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(boned.bounds[i], exact[i]) << i;
  float b[6];
  // With elements present the result is the exact element box and the bones add nothing.
  boned.boundsWithBones(b[0], b[1], b[2], b[3], b[4], b[5], 0, 0.15f);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(b[i], exact[i]) << i;

  // Without elements, the bones' outlines widened by 0.06; without either, empty.
  KagBody bonesOnly;
  bonesOnly.addBone(KagBone(KtPoint(0, 0, 0), KtPoint(0, 0, 2)));
  bonesOnly.boundsWithBones(b[0], b[1], b[2], b[3], b[4], b[5], 0, 0.5f);
  float o[6];
  bonesOnly.bones[0].outlineBounds(o[0], o[1], o[2], o[3], o[4], o[5], 4, 0.5f);
  // Each side is the bone outline computed with 4 and 0.5, pushed outward by 0.06.
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(b[i], o[i] + (i % 2 ? 0.06f : -0.06f)) << i;
  none.boundsWithBones(b[0], b[1], b[2], b[3], b[4], b[5], 0, 0.5f);
  // A body with neither elements nor bones reports an inverted box: minimum KtLargestFloat,
  // maximum its negation.
  EXPECT_EQ(b[0], KtLargestFloat);
  EXPECT_EQ(b[1], -KtLargestFloat);
  // Empty bounds reach nowhere.
  none.computeBodyBounds();
  none.bounds[0] = KtLargestFloat;
  EXPECT_EQ(none.boundsReach(), 0.0f);
}

TEST(KagBody, Hierarchy) {
  BodyTree tree(6, {1});
  tree.add(2, 1);
  tree.add(3, 2);
  tree.add(4, 1);
  // findBody searches only below the body it is called on, so body 4, which hangs under 1, is not
  // found from 2.
  EXPECT_EQ(tree[0].findBody(3), &tree[3]);
  EXPECT_EQ(tree[1].findBody(4), &tree[4]);
  EXPECT_EQ(tree[2].findBody(4), nullptr);

  EXPECT_TRUE(tree[3].isDescendantOf(tree[1]));
  EXPECT_TRUE(tree[3].isDescendantOf(tree[2]));
  EXPECT_TRUE(tree[1].isAncestorOf(tree[3]));
  EXPECT_FALSE(tree[3].isAncestorOf(tree[1]));
  EXPECT_FALSE(tree[4].isDescendantOf(tree[2]));
  // A direct child of body 0 descends from no body, and none from body 0.
  EXPECT_FALSE(tree[1].isDescendantOf(tree[0]));
  EXPECT_FALSE(tree[3].isDescendantOf(tree[0]));
  // A chain that ends before body 0.
  KagBody loose, looseChild;
  loose.setId(8);
  loose.addChild(&looseChild);
  EXPECT_TRUE(looseChild.isDescendantOf(loose));
  EXPECT_FALSE(looseChild.isDescendantOf(tree[1]));
  EXPECT_FALSE(KagBody().isDescendantOf(tree[1]));

  // The results of every body ORed together.
  struct Probe : KagBody {
    int flags() { return (hidden ? 1 : 0) | (freeze ? 2 : 0); }
  };
  Probe top, left, right, leaf;
  top.addChild(&left);
  top.addChild(&right);
  left.addChild(&leaf);
  leaf.hidden = 1;
  right.freeze = 1;
  // applyToSubtree includes the body itself and applyToDescendants only those below it, so leaf
  // gives 1 for its subtree but 0 for its descendants.
  auto op = static_cast<KagBody::Operation>(&Probe::flags);
  EXPECT_EQ(top.applyToSubtree(op), 3);
  EXPECT_EQ(left.applyToSubtree(op), 1);
  EXPECT_EQ(top.applyToDescendants(op), 3);
  EXPECT_EQ(leaf.applyToDescendants(op), 0);
  EXPECT_EQ(right.applyToSubtree(op), 2);

  KaBodyObj obj;
  tree[3].setName("hand");
  tree[3].localTransform = translation(1, 2, 3);
  // The body object gets the id, the parent's id, the name and the local matrix.
  tree[3].toBodyObject(obj);
  EXPECT_EQ(obj.id(), 3);
  EXPECT_EQ(obj.parentId(), 2);
  EXPECT_EQ(obj.name(), "hand");
  EXPECT_EQ(obj.matrix(), translation(1, 2, 3));
  KtRotMatrix r(0.0f);
  // The rotation part of a pure translation is the identity, which replaces the zero-filled
  // matrix.
  tree[3].localRotation(r);
  EXPECT_EQ(r, KtRotMatrix());
}

TEST(KagBody, WorldMatrices) {
  BodyTree tree(4, {1});
  tree.add(2, 1);
  tree[0].localTransform = translation(5, 5, 5);
  tree[0].setFactor(3.0f);
  KtCoordSystem out;
  // Body 0's own translation and factor do not enter any world matrix: its result is the identity,
  // and body 1's is just its own translation.
  KagGetBodyWorldMatrix(tree[0], out);
  EXPECT_EQ(out, KtCoordSystem());
  tree[1].localTransform = translation(0, 1, 0);
  KagGetBodyWorldMatrix(tree[1], out);
  EXPECT_EQ(out, translation(0, 1, 0));

  // The parent's factor scales what lies below it, origin included, before its own matrix.
  tree[1].localTransform = KtCoordSystem();
  tree[1].setFactor(2.0f);
  tree[2].localTransform = translation(1, 0, 0);
  KagGetBodyWorldMatrix(tree[2], out);
  expectPoint(out.origin(), 2, 0, 0, "scaled origin");
  // m[0] carries the parent's factor 2, while m[15] stays 1.
  EXPECT_EQ(out.m[0], 2.0f);
  EXPECT_EQ(out.m[15], 1.0f);
  tree[1].localTransform = translation(0, 0, 7);
  KagGetBodyWorldMatrix(tree[2], out);
  expectPoint(out.origin(), 2, 0, 7, "then the parent's own matrix");

  // Model-data bodies answer the same way.
  KaBodyObj a, b;
  a.setId(1);
  a.setFactor(2.0f);
  b.setId(2);
  b.setMatrix(translation(1, 0, 0));
  b.setParent(&a);
  KagGetBodyWorldMatrix(b, out);
  expectPoint(out.origin(), 2, 0, 0, "generic bodies");

  // Rest and posed matrices from the root down.
  KagBody root;
  root.localTransform = translation(1, 0, 0);
  // Given the identity, a root's world matrix equals its local transform.
  root.computeWorldMatrix(KtCoordSystem());
  EXPECT_EQ(root.worldMatrix, root.localTransform);
  tree[1].localTransform = translation(0, 1, 0);
  tree[2].localTransform = translation(1, 0, 0);
  tree[0].localTransform = KtCoordSystem();
  // Rest world for body 2 is (1, 0, 0) on top of body 1's (0, 1, 0), giving (1, 1, 0); body 2 also
  // reports the tree's model afterwards, which add never set.
  tree[0].updateRestWorldTransforms();
  expectPoint(tree[2].restWorldTransform.origin(), 1, 1, 0, "rest world");
  EXPECT_EQ(tree[2].model, &tree.model);
  tree[0].computeWorldMatrix(KtCoordSystem());
  // The (0, 0, 1) passed to body 1 carries into body 2's world, which ends at (1, 1, 1) even
  // though body 2 itself gets the identity.
  tree[1].computeWorldMatrix(translation(0, 0, 1));
  tree[2].computeWorldMatrix(KtCoordSystem());
  expectPoint(tree[2].worldMatrix.origin(), 1, 1, 1, "posed world");

  KtDArray<KtCoordSystem> matrices(4);
  matrices[0] = translation(0, 0, 10);
  // Starting from entry 0, each body's entry combines its parent's entry with its own local
  // transform; slot 3 has no body and stays the identity.
  KagComputeBodyMatrices(matrices, tree[0]);
  expectPoint(matrices[1].origin(), 0, 1, 10, "body 1");
  expectPoint(matrices[2].origin(), 1, 1, 10, "body 2");
  EXPECT_EQ(matrices[3], KtCoordSystem());
  // Ids past the array are skipped.
  KtDArray<KtCoordSystem> small(2);
  KagComputeBodyMatrices(small, tree[0]);
  expectPoint(small[1].origin(), 0, 1, 0, "short table");
}

TEST(KagBody, Scalings) {
  BodyTree tree(5, {1, 2, 4});
  KagBody& body = tree[1];
  addVertex(body, 1, 2, 3);
  addVertex(body, -4, 0.5f, 2);
  addVertex(tree[2], 7, 7, 7);
  addVertex(tree[4], 8, 8, 8);
  // The two constructor values are the body id and the weighted body id, as the inversion check
  // below shows.
  KaBodyScaling same(1, 0);
  same.scaling = KtPoint(1, 1, 1);
  body.undoScaling(same, tree.model.bodies());
  expectPoint(*body.vertices[0], 1, 2, 3, "unit scaling");
  expectPoint(*body.vertices[1], -4, 0.5f, 2, "unit scaling");

  // Child ids outside the table or on empty slots are skipped.
  KaBodyScaling s(1, 0);
  s.scaling = KtPoint(2, 1, 1);
  s.childIds = KtArray<int>(3);
  s.childIds[0] = -1;
  s.childIds[1] = 99;
  s.childIds[2] = 3;
  tree[2].localTransform = translation(2, 0, 0);
  body.undoScaling(s, tree.model.bodies());
  // Undo divides x by 2, taking 1 to 0.5.
  expectPoint(*body.vertices[0], 0.5f, 2, 3, "scaled back along x");
  expectPoint(*tree[2].vertices[0], 7, 7, 7, "untouched");
  expectPoint(*tree[4].vertices[0], 8, 8, 8, "untouched");
  // Id 3 is an empty slot and 99 is past the table, so body 2's origin is untouched.
  EXPECT_EQ(tree[2].localTransform, translation(2, 0, 0));

  // A named child: its origin is scaled back, its vertices follow.
  s.childIds = KtArray<int>(1, 2);
  body.undoScaling(s, tree.model.bodies());
  expectPoint(tree[2].localTransform.origin(), 1, 0, 0, "child origin");
  EXPECT_EQ(tree[2].baseTransform, tree[2].localTransform);
  // Through the old frame's inverse (5, 7, 7), scaled back (2.5, 7, 7), then the new frame.
  expectPoint(*tree[2].vertices[0], 3.5f, 7, 7, "child vertex");

  // Placing and restoring an origin.
  KaBodyScaling place(4, 0);
  place.originToOrigin = KtPoint(3, 2, 1);
  tree[4].localTransform = translation(9, 9, 9);
  // The old origin (9, 9, 9) is saved, and the local, base and rest world origins all move to (3,
  // 2, 1).
  tree[4].setOriginFromScaling(place);
  expectPoint(tree[4].savedOrigin, 9, 9, 9, "saved");
  expectPoint(tree[4].localTransform.origin(), 3, 2, 1, "placed");
  expectPoint(tree[4].baseTransform.origin(), 3, 2, 1, "placed base");
  expectPoint(tree[4].restWorldTransform.origin(), 3, 2, 1, "rest updated");
  tree[4].restoreSavedOrigin();
  expectPoint(tree[4].localTransform.origin(), 9, 9, 9, "restored");
  // Restoring brings back the local origin but leaves the rest world transform at the placed
  // origin.
  expectPoint(tree[4].restWorldTransform.origin(), 3, 2, 1, "rest not updated");

  KaBodyScaling forward(4, 6), back;
  forward.scaling = KtPoint(2, 0, 4);
  forward.childIds = KtArray<int>(2, 5);
  back.childIds = KtArray<int>(1, 1);
  KagInvertBodyScaling(tree[4], forward, back);
  // Each factor becomes its reciprocal, except a zero factor, which becomes 1.
  expectPoint(back.scaling, 0.5f, 1, 0.25f, "reciprocals");
  EXPECT_EQ(back.bodyId, 4);
  EXPECT_EQ(back.weightedBodyId, 6);
  // back's single child id is replaced by forward's two.
  EXPECT_EQ(back.childIds.count(), 2);
  // The origin comes from body 4's base transform, which the restore put back at (9, 9, 9).
  expectPoint(back.originToOrigin, 9, 9, 9, "base origin");
}

struct DeformFixture {
  BodyTree tree{10, {1, 2}};
  KagBody& body = tree[1];
  // Declared after tree and body, so both exist when the vertex is added to body 1.
  KagVertex* v = addVertex(body, 1, 2, 3);
  DeformFixture() {
    v->normal = KtPoint(0, 0, 1);
    tree[0].updateRestWorldTransforms();
  }
  // Gives every body in the table a world matrix, with an identity argument, skipping empty slots.
  void pose() {
    for (KagBody* b : tree.model.bodies())
      if (b) b->computeWorldMatrix(KtCoordSystem());
  }
};

TEST(KagBody, DeformationEffects) {
  KagSliderGroup group;
  group.sliders.resize(2);
  {
    DeformFixture f;
    auto* blend = new KagVertexBlendEffect;
    blend->offset = KtPoint(0, 0, 2);
    blend->sliderIndex = 1;
    blend->sliderGroup = &group;
    f.v->addEffect(blend);
    // The blend effect gives the vertex a record and makes the body report frame effects.
    f.body.buildEffectVertices();
    ASSERT_EQ(f.body.effectVertices.count(), 1);
    EXPECT_EQ(f.body.hasFrameEffects, 1);
    // Slider 1 is still 0, so the offset adds nothing.
    f.body.deformAllVertices();
    expectPoint(*f.v, 1, 2, 3, "slider at 0");
    group.sliders[1].value = 1.0f;
    f.body.boundsValid = 1;
    // The offset (0, 0, 2) times slider value 1 lifts z from 3 to 5 and marks the bounds invalid.
    f.body.deformAllVertices();
    expectPoint(*f.v, 1, 2, 5, "slider at 1");
    EXPECT_EQ(f.body.boundsValid, 0);
    // Each pass starts again from the stored base, so the offset is not applied twice.
    f.body.deformAllVertices();
    expectPoint(*f.v, 1, 2, 5, "no accumulation");
    // A frozen body skips deformation entirely, leaving even a changed normal as it is.
    f.body.freeze = 1;
    group.sliders[1].value = 0.5f;
    f.v->normal = KtPoint(9, 9, 9);
    f.body.deformAllVertices();
    expectPoint(*f.v, 1, 2, 5, "frozen");
    expectPoint(f.v->normal, 9, 9, 9, "frozen normal");
    f.body.freeze = 0;
    f.body.resetAllVertices();
    // Reset restores both the base position and the base normal.
    expectPoint(*f.v, 1, 2, 3, "reset");
    expectPoint(f.v->normal, 0, 0, 1, "reset normal");
  }
  {
    // Flex with the identity and weight 1 stays; a translated matrix moves by it.
    DeformFixture f;
    f.v->addEffect(new KagVertexFlexEffect(1.0f));
    f.body.buildEffectVertices();
    KtCoordSystem identity;
    f.body.deformAllVertices(&identity);
    expectPoint(*f.v, 1, 2, 3, "flex identity");
    KtCoordSystem turned;
    turned.rotateZ(float(M_PI / 2));
    f.body.deformAllVertices(&turned);
    // The expected point takes the first two matrix rows against (1, 2, 3); z stays 3 under a turn
    // about z.
    KtPoint expected(KtDot(KtPoint(turned.m[0], turned.m[1], turned.m[2]), KtPoint(1, 2, 3)),
                     KtDot(KtPoint(turned.m[4], turned.m[5], turned.m[6]), KtPoint(1, 2, 3)), 3);
    expectPoint(*f.v, expected.x, expected.y, expected.z, "flex turned");
    // The normal lies along the axis of the turn and is unchanged.
    expectPoint(f.v->normal, 0, 0, 1, "normal along the axis");
    KtCoordSystem moved = translation(0.5f, 0, 0);
    f.body.deformAllVertices(&moved);
    expectPoint(*f.v, 0.5f, 2, 3, "flex translated");
    // With no matrix argument the flex effect leaves the vertex at its base.
    f.body.deformAllVertices();
    expectPoint(*f.v, 1, 2, 3, "flex needs a matrix");
  }
  {
    // Flex2 follows the other body's motion from its rest pose.
    DeformFixture f;
    f.v->addEffect(new KagVertexFlex2Effect(0.5f, 2));
    f.body.buildEffectVertices();
    f.pose();
    f.body.deformAllVertices();
    expectPoint(*f.v, 1, 2, 3, "flex2 at rest");
    f.tree[2].worldMatrix = translation(0, 4, 0);
    f.body.deformAllVertices();
    // Body 2 moved (0, 4, 0) from its rest pose; weight 0.5 lifts y by half of that, from 2 to 4.
    expectPoint(*f.v, 1, 4, 3, "flex2 half of the motion");
  }
}

TEST(KagBody, DeformationOrderAndMissingTargets) {
  KagSliderGroup group;
  group.sliders.resize(1);
  group.sliders[0].value = 1.0f;
  DeformFixture f;
  // Listed Flex2, Flex, Blend: the displacements add up.
  f.v->addEffect(new KagVertexFlex2Effect(1.0f, 2));
  f.v->addEffect(new KagVertexFlexEffect(1.0f));
  auto* blend = new KagVertexBlendEffect;
  blend->offset = KtPoint(1, 0, 0);
  blend->sliderIndex = 0;
  blend->sliderGroup = &group;
  f.v->addEffect(blend);
  // Effects without a target.
  auto* noSlider = new KagVertexBlendEffect;
  noSlider->offset = KtPoint(100, 0, 0);
  noSlider->sliderGroup = &group;
  f.v->addEffect(noSlider);
  auto* noGroup = new KagVertexBlendEffect;
  noGroup->offset = KtPoint(100, 0, 0);
  noGroup->sliderIndex = 0;
  f.v->addEffect(noGroup);
  // Target 12 is past the ten-slot table and slot 5 is empty, so both add nothing.
  f.v->addEffect(new KagVertexFlex2Effect(1.0f, 12));
  f.v->addEffect(new KagVertexFlex2Effect(1.0f, 5));
  f.body.buildEffectVertices();
  f.pose();
  f.tree[2].worldMatrix = translation(0, 1, 0);
  KtCoordSystem moved = translation(0, 0, -1);
  f.body.deformAllVertices(&moved);
  // Each effect moves one axis by 1: the blend moves x, the Flex2 following body 2 moves y, and
  // the flex under (0, 0, -1) moves z. The blends without a slider or a group add nothing, or x
  // would be off by 100.
  expectPoint(*f.v, 2, 3, 4, "blend + flex + flex2");

  // A flex2 effect of a body without a model moves nothing.
  KagBody lone;
  KagVertex* w = addVertex(lone, 1, 1, 1);
  w->addEffect(new KagVertexFlex2Effect(1.0f, 0));
  lone.buildEffectVertices();
  lone.worldMatrix = translation(5, 5, 5);
  lone.boundsValid = 1;
  lone.deformAllVertices();
  expectPoint(*w, 1, 1, 1, "no model");
  // Nothing moved, so the bounds stay valid.
  EXPECT_EQ(lone.boundsValid, 1);

  // Kinds 0 and 1 get a record but no frame effects.
  KagBody shaped;
  addVertex(shaped, 0, 0, 0)->addEffect(new KagVertexMorphL1V2Effect);
  addVertex(shaped, 1, 0, 0)->addEffect(new KagVertexBulgeEffect);
  addVertex(shaped, 2, 0, 0);
  shaped.buildEffectVertices();
  // The third vertex has no effects and gets no record, so record 1 belongs to the bulge vertex.
  EXPECT_EQ(shaped.effectVertices.count(), 2);
  EXPECT_EQ(shaped.effectVertices[1].vertex, shaped.vertices[1]);
  EXPECT_EQ(shaped.hasFrameEffects, 0);
  shaped.vertices[0]->x = 5;
  // storeBaseVertices copies the current positions into the records.
  shaped.storeBaseVertices();
  expectPoint(shaped.effectVertices[0].basePosition, 5, 0, 0, "stored base");
  shaped.vertices[0]->x = 6;
  // Rebuilding resets the vertex to the stored base, undoing the later x = 6.
  shaped.rebuildEffectVertices();
  expectPoint(*shaped.vertices[0], 5, 0, 0, "rebuilt from the reset base");
}

TEST(KagBody, Normals) {
  KagBody body;
  KagMaterial material;
  KagVertex* a = addVertex(body, 0, 0, 0);
  KagVertex* b = addVertex(body, 1, 0, 0);
  KagVertex* c = addVertex(body, 1, 1, 0);
  KagVertex* d = addVertex(body, 0, 1, 0);
  KagVertex* lone = addVertex(body, 5, 5, 5);
  addPolygon(body, {a, b, c, d}, &material);
  // A strip over the same square, standing up out of it: a, b, d then c.
  auto* strip = new KagTMesh;
  KtArray<KagVertex*> corners(4);
  corners[0] = a;
  corners[1] = b;
  corners[2] = d;
  corners[3] = c;
  // Every entry of the second array is 0.
  strip->setStrip(corners, KtArray<int>(4, 0));
  strip->material = &material;
  body.addElement(strip);
  body.computeNormals();
  EXPECT_EQ(body.normalsValid, 1u);
  // Both elements face +z and the summed normals are normalised, so each corner ends at (0, 0, 1).
  for (KagVertex* v : {a, b, c, d}) expectPoint(v->normal, 0, 0, 1, "unit normal");
  // The lone vertex belongs to no element, and its zero sum stays zero rather than being
  // normalised.
  expectPoint(lone->normal, 0, 0, 0, "zero length");
  // Computing again starts from zero.
  body.computeNormals();
  expectPoint(a->normal, 0, 0, 1, "again");
}

TEST(KagBody, ElementStorage) {
  KagBody body;
  KagMaterial material;
  KagVertex* v = addVertex(body, 0, 0, 0);
  std::vector<Kag_BodyElement*> made;
  for (int i = 0; i < 501; ++i) made.push_back(addPolygon(body, {v, v, v}, &material));
  EXPECT_EQ(body.elementCount, 501);
  // 501 polygons need 1000 slots in steps of 500, and the slots beyond the count are null.
  ASSERT_EQ(body.elements.count(), 1000);
  for (int i = 501; i < 1000; ++i) ASSERT_EQ(body.elements[i], nullptr) << i;

  KagPolygon stranger;
  // A polygon never added is not found, and the count is unchanged.
  EXPECT_FALSE(body.removeElement(&stranger));
  EXPECT_EQ(body.elementCount, 501);

  // Listing some elements as opaque or translucent shows that removal also cleans those lists.
  body.opaqueElements.append(made[0]);
  body.opaqueElements.append(made[5]);
  body.translucentElements.append(made[7]);
  EXPECT_TRUE(body.removeElement(made[0]));
  EXPECT_EQ(body.elementCount, 500);
  EXPECT_EQ(body.elements.count(), 1000);
  // Removal moves the last element, made[500], into the gap and nulls its old slot.
  EXPECT_EQ(body.elements[0], made[500]);
  EXPECT_EQ(body.elements[500], nullptr);
  ASSERT_EQ(body.opaqueElements.count(), 1);
  EXPECT_EQ(body.opaqueElements[0], made[5]);
  // made[7] is only in the translucent list, so removing it from the opaque list reports false.
  EXPECT_FALSE(KagBody::removeFromElementList(body.opaqueElements, made[7]));
  EXPECT_TRUE(body.removeElement(made[7]));
  EXPECT_TRUE(body.translucentElements.isEmpty());
  // A null entry in use is only taken out.
  body.elements[3] = nullptr;
  delete made[3];
  // Slot 3 is among the 499 in use, and removing null drops it to 498.
  EXPECT_TRUE(body.removeElement(nullptr));
  EXPECT_EQ(body.elementCount, 498);
}

TEST(KagBody, MaterialsAndTexturing) {
  KagBody body;
  KagMaterial a, b, c;
  KagVertex* v0 = addVertex(body, 0, 0, 0);
  KagVertex* v1 = addVertex(body, 1, 0, 0);
  KagVertex* v2 = addVertex(body, 0, 1, 0);
  addPolygon(body, {v0, v1, v2}, &a);
  addPolygon(body, {v2, v1, v0}, &a);
  KagBone bone(KtPoint(0, 0, 0), KtPoint(1, 0, 0));
  bone.material = &b;
  body.addBone(bone);
  KtDArray<KagMaterial*> used;
  used.append(&c);
  // The list is reset first, so c is gone; the bone's material comes before the polygons', and a
  // appears once although two polygons use it.
  body.usedMaterials(used);
  ASSERT_EQ(used.count(), 2);
  EXPECT_EQ(used[0], &b);
  EXPECT_EQ(used[1], &a);
  EXPECT_TRUE(body.usesMaterial(&a));
  EXPECT_TRUE(body.usesMaterial(&b));
  EXPECT_FALSE(body.usesMaterial(&c));
  EXPECT_FALSE(body.usesMaterial(nullptr));

  // A polygon becomes textured with (0, 0) pairs in its slot; a bone is left.
  Kag_BodyElement* t = body.makeElementTextured(1);
  ASSERT_EQ(t->kind, Kag_BodyElement::kTexturedPolygon);
  EXPECT_EQ(body.elements[1], t);
  auto* tp = static_cast<KagTexturedPolygon*>(t);
  EXPECT_EQ(tp->material, &a);
  ASSERT_EQ(tp->texCoords.count(), 3);
  EXPECT_EQ(tp->texCoords[2].s, 0.0f);
  // The second polygon was given v2, v1, v0, so its first vertex is v2.
  EXPECT_EQ(tp->vertices[0], v2);
  EXPECT_EQ(body.makeElementTextured(2), nullptr);
  tp->texCoords[1].s = 0.5f;

  auto* strip = new KagTMesh;
  KtArray<KagVertex*> corners(3);
  corners[0] = v0;
  corners[1] = v1;
  corners[2] = v2;
  strip->setStrip(corners, KtArray<int>());
  strip->material = &c;
  body.addElement(strip);
  Kag_BodyElement* ts = body.makeElementTextured(2);
  // The strip in slot 2 becomes a textured strip with one pair per vertex.
  ASSERT_EQ(ts->kind, Kag_BodyElement::kTexturedTMesh);
  EXPECT_EQ(static_cast<KagTexturedTMesh*>(ts)->texCoords.count(), 3);
  EXPECT_TRUE(body.isValid());

  KtDoubleLinkedList pairs;
  body.collectTextureCoords(pairs);
  // Three pairs come from each textured element in element order, so pair 1 is the s = 0.5 set
  // earlier.
  ASSERT_EQ(pairs.count(), 6u);
  EXPECT_EQ(static_cast<KaTextureCoords*>(pairs[1])->s, 0.5f);
  while (!pairs.isEmpty()) delete static_cast<KaTextureCoords*>(pairs.removeAt(0));
}

TEST(KagBody, ModelDataAndVertexSet) {
  KagBody body;
  KagMaterial material;
  KtDArray<KagSliderGroup*> groups;
  KaPolygon square;
  KtArray<KaVertex> corners(4);
  corners[0] = KaVertex(0, 0, 0);
  corners[1] = KaVertex(1, 0, 0);
  corners[2] = KaVertex(1, 1, 0);
  corners[3] = KaVertex(0, 1, 0);
  square.setVertices(corners);
  // The slider group list is empty here.
  KagPolygon* p = body.addPolygon(square, &material, groups);
  KaPolygon other;
  KtArray<KaVertex> tri(3);
  tri[0] = KaVertex(1, 1, 0);
  tri[1] = KaVertex(2, 1, 0);
  tri[2] = KaVertex(1, 2, 0);
  other.setVertices(tri);
  KagPolygon* q = body.addPolygon(other, &material, groups);
  EXPECT_EQ(body.elementCount, 2);
  EXPECT_EQ(p->material, &material);
  // The shared corner is one vertex of the set.
  EXPECT_EQ(p->vertices[2], q->vertices[0]);
  KtDArray<KagVertex*> set;
  body.collectVertexSet(set);
  // Seven corners with one shared position give six vertices, each strictly ordered before the
  // next by KagCompareVertexPosition.
  ASSERT_EQ(set.count(), 6);
  for (int i = 1; i < set.count(); ++i) EXPECT_LT(KagCompareVertexPosition(set[i - 1], set[i]), 0);
  body.transformVertexSet(translation(0, 0, 2));
  // The set moves by (0, 0, 2), taking q's (2, 1, 0) to (2, 1, 2).
  expectPoint(*q->vertices[1], 2, 1, 2, "moved");
  // The clear deletes what the set still holds (checked by the leak checker).
  body.clear();
  EXPECT_EQ(body.vertexSet.count(), 0u);

  KaBone kaBone;
  kaBone.start = KtPoint(0, 0, 0);
  kaBone.end = KtPoint(0, 0, 3);
  body.addBoneFromModelData(kaBone, &material);
  ASSERT_EQ(body.bones.count(), 1);
  EXPECT_EQ(body.bones[0].material, &material);
  EXPECT_FALSE(body.bones[0].polygons.isEmpty());
  // The bone ends at z 3, and the bounds add 0.06 to that.
  EXPECT_NEAR(body.bounds[5], 3.06f, 1e-5);
  body.setBoneSides(6);
  body.refreshBones();
  // After six sides are set and the bones refreshed, the bone has 8 polygons.
  EXPECT_EQ(body.bones[0].polygons.count(), 8);
  KtArray<KagMaterial*> sides(1, &material);
  body.setBoneSideMaterials(&sides);
  EXPECT_EQ(body.bones[0].sideMaterials, &sides);

  struct Count : KagVertexVisitor {
    int n = 0;
    void visit(KagVertex&) override { ++n; }
  };
  KagBody child;
  addVertex(child, 0, 0, 0);
  addVertex(body, 0, 0, 0);
  body.addChild(&child);
  Count plain, withBones;
  body.visitVertices(plain, false);
  body.visitVertices(withBones, true);
  // The two vertices counted are this body's and the child's; with bones, the bone's vertices are
  // added to the count.
  EXPECT_EQ(plain.n, 2);
  EXPECT_EQ(withBones.n, 2 + body.bones[0].boneVertices.count());
  body.clearBones();
  EXPECT_TRUE(body.bones.isEmpty());
  // With no bones and no elements left, the bounds fall back to the default 1.
  EXPECT_EQ(body.bounds[5], 1.0f);
}

TEST(KagBody, VertexEffectsOfBodies) {
  KagBody body;
  body.setId(4);
  body.setParentId(2);
  KagVertex* v = addVertex(body, 0, 0, 0);
  v->addEffect(new KagVertexFlexEffect(0.25f));
  v->addEffect(new KagVertexFlex2Effect(0.5f, 7));
  v->addEffect(new KagVertexFlex2Effect(0.125f, 0));
  v->addEffect(new KagVertexFlex2Effect(0.125f, 7));
  std::map<int, float> sums;
  // The flex counts under the body id passed in, 4, with 0.25; the Flex2 effects aimed at 7 add up
  // to 0.5 + 0.125; the Flex2 aimed at body 0 adds no entry.
  KagSumBodyEffectWeights(sums, *v, 4);
  EXPECT_EQ(sums, (std::map<int, float>{{4, 0.25f}, {7, 0.625f}}));
  // Both Flex2 effects aimed at 7 are removed, leaving two effects.
  body.removeEffectsOfBody(7);
  ASSERT_EQ(v->effects.count(), 2);
  // The parent id 2 takes away the plain flex; the Flex2 aimed at body 0 remains.
  body.removeEffectsOfBody(2);
  ASSERT_EQ(v->effects.count(), 1);
  EXPECT_EQ(v->effects[0]->kind, Ka_VertexEffect::kFlex2);

  int calls = 0;
  KagTreeVisitContext context{[](void* data, void* arg) { *static_cast<int*>(arg) += *static_cast<int*>(data); },
                              &calls};
  int three = 3;
  KagForwardTreeVisit(&three, &context);
  KagTreeVisitContext none;
  KagForwardTreeVisit(&three, &none);
  // The visitor adds the data int to the arg int; the context with no function changes nothing, so
  // calls ends at 3.
  EXPECT_EQ(calls, 3);
}

TEST(KagBody, RemoveDuplicateVertices) {
  struct Row {
    std::vector<float> xs;
    std::vector<float> expected;
    bool removed;
  } rows[] = {
      {{0, 0, 0, 1}, {0, 0, 1}, true},
      {{0, 1, 2, 0}, {0, 1, 2}, true},
      {{0, 1, 2}, {0, 1, 2}, false},
      {{5}, {}, true},
      {{}, {}, false},
  };
  // Each row lists x positions, the survivors expected and the return value; every pair carries
  // its vertex's x as s, so the pairs must be dropped in step with the vertices.
  for (const Row& row : rows) {
    std::vector<KagVertex> store(row.xs.size());
    KtDArray<KagVertex*> list;
    KtDArray<KaTextureCoords> pairs;
    for (size_t i = 0; i < row.xs.size(); ++i) {
      store[i].x = row.xs[i];
      list.append(&store[i]);
      pairs.append(KaTextureCoords(row.xs[i], float(i)));
    }
    EXPECT_EQ(KagRemoveDuplicateVertices(list, &pairs), row.removed) << row.xs.size();
    ASSERT_EQ(list.count(), int(row.expected.size()));
    ASSERT_EQ(pairs.count(), list.count());
    for (int i = 0; i < list.count(); ++i) {
      EXPECT_EQ(list[i]->x, row.expected[size_t(i)]);
      EXPECT_EQ(pairs[i].s, row.expected[size_t(i)]);
    }
  }
}

TEST(KagBody, ListHelpers) {
  int items[3] = {30, 10, 20};
  int* pointers[3] = {&items[0], &items[1], &items[2]};
  KtArray<float> keys(3);
  keys[0] = 3;
  keys[1] = 1;
  keys[2] = 2;
  // Direction 0 sorts keys 0..2 ascending, and the pointers move with their keys.
  KagSortByValue(keys, pointers, 0, 0, 2);
  EXPECT_EQ(std::vector<float>(keys.begin(), keys.end()), (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(*pointers[0], 10);
  EXPECT_EQ(*pointers[2], 30);
  KagSortByValue(keys, pointers, 1, 0, 2);
  EXPECT_EQ(std::vector<float>(keys.begin(), keys.end()), (std::vector<float>{3, 2, 1}));
  EXPECT_EQ(*pointers[0], 30);
  // Ranges that do nothing.
  KagSortByValue(keys, pointers, 0, 2, 1);
  KagSortByValue(keys, pointers, 0, 3, 5);
  KagSortByValue(keys, pointers, 0, 0, -1);
  // A direction of 2 is neither order and leaves the keys as they are.
  KagSortByValue(keys, pointers, 2, 0, 2);
  EXPECT_EQ(std::vector<float>(keys.begin(), keys.end()), (std::vector<float>{3, 2, 1}));
  // A last index past the keys stops at the last one.
  KagSortByValue(keys, pointers, 0, 0, 7);
  EXPECT_EQ(std::vector<float>(keys.begin(), keys.end()), (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(*pointers[0], 10);

  // Large inputs in several orders finish with a shallow stack.
  const int n = 100000;
  std::mt19937 rng(7);
  for (int pattern = 0; pattern < 4; ++pattern) {
    KtArray<float> big(n);
    std::vector<int> payload(n);
    std::vector<int*> ptrs(n);
    for (int i = 0; i < n; ++i) {
      // Ascending, descending, random and strided keys.
      const float forms[4] = {float(i), float(n - i), float(rng() % 1000), float((i * 7919) % 1000)};
      float k = forms[pattern];
      big[i] = k;
      payload[size_t(i)] = int(k);
      ptrs[size_t(i)] = &payload[size_t(i)];
    }
    KagSortByValue(big, ptrs.data(), 0, 0, n - 1);
    for (int i = 1; i < n; ++i) ASSERT_LE(big[i - 1], big[i]) << pattern << " at " << i;
    // Each payload equals its key, so following a pointer must give the key now at that position.
    for (int i = 0; i < n; ++i) ASSERT_EQ(float(*ptrs[size_t(i)]), big[i]) << pattern;
  }

  int a, b, c;
  int* list[5] = {&c, &a, &b, &a, &c};
  int count = 5;
  KtArray<int*> remove(1, &b);
  // Every pointer in remove and every repeat is dropped, and the two survivors come back in
  // address order.
  KagRemovePointers(list, count, remove);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(list[0], std::min(&a, &c));
  EXPECT_EQ(list[1], std::max(&a, &c));

  KtArray<int*> seen;
  std::map<const int*, int> index;
  // An unseen pointer is appended and given the next index, null included, and a repeat gets its
  // first index back.
  EXPECT_EQ(KagIndexOfPointer(&b, seen, index), 0);
  EXPECT_EQ(KagIndexOfPointer(static_cast<int*>(nullptr), seen, index), 1);
  EXPECT_EQ(KagIndexOfPointer(&b, seen, index), 0);
  EXPECT_EQ(seen.count(), 2);
}

// A 4 × 4 RGBA texture, opaque but for the texels named.
struct Texture {
  KgTexture2d texture;
  KagMaterial material;
  explicit Texture(std::vector<std::pair<int, int>> clear) {
    texture.allocateImage(4, 4, 4);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) texture.image()[size_t(y) * KgImageRowBytes(4, 4) + size_t(x) * 4 + 3] = 255;
    for (auto [x, y] : clear) texture.image()[size_t(y) * KgImageRowBytes(4, 4) + size_t(x) * 4 + 3] = 0;
    // The texture's translucency is scanned after its alpha bytes are set.
    texture.scanTranslucency();
    material.addTexture(&texture);
  }
  // Clears the material's texture list before the members are destroyed.
  ~Texture() { material.clearTextures(); }
};

// A textured polygon with those texture pairs (the positions do not matter).
bool translucent(KagMaterial* material, std::vector<std::pair<float, float>> st) {
  std::vector<KagVertex> corners(st.size());
  KtArray<KagVertex*> list(int(st.size()));
  KtArray<KaTextureCoords> pairs(int(st.size()));
  for (size_t i = 0; i < st.size(); ++i) {
    list[int(i)] = &corners[i];
    pairs[int(i)] = KaTextureCoords(st[i].first, st[i].second);
  }
  KagTexturedPolygon p;
  p.setVertices(list);
  p.setTextureCoords(pairs);
  p.material = material;
  // The flag starts at 1, so the result shows what detectTranslucency decided.
  p.translucent = 1;
  p.detectTranslucency();
  return p.translucent;
}

TEST(KagBody, TexelTranslucency) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The lower-left triangle of the image: texel (3, 3) is in its box but outside it.
  std::vector<std::pair<float, float>> lowerLeft = {{0, 0}, {1, 0}, {0, 1}};
  Texture corner({{3, 3}});
  EXPECT_FALSE(translucent(&corner.material, lowerLeft));
  // The upper-right quarter of the image holds texel (3, 3).
  EXPECT_TRUE(translucent(&corner.material, {{0.5f, 0.5f}, {1, 0.5f}, {1, 1}, {0.5f, 1}}));
  // Beyond 1.0 the coordinates wrap.
  EXPECT_TRUE(translucent(&corner.material, {{1.75f, 1.75f}, {2, 1.75f}, {2, 2}, {1.75f, 2}}));
  // -0.25..0 wraps to 0.75..1, the same corner.
  EXPECT_TRUE(translucent(&corner.material, {{-0.25f, -0.25f}, {0, -0.25f}, {0, 0}, {-0.25f, 0}}));
  // 1.0..1.25 wraps to 0..0.25, the far corner from (3, 3).
  EXPECT_FALSE(translucent(&corner.material, {{1.0f, 1.0f}, {1.25f, 1.0f}, {1.25f, 1.25f}, {1.0f, 1.25f}}));
  Texture middle({{1, 1}});
  // Texel (1, 1) lies inside the lower-left triangle.
  EXPECT_TRUE(translucent(&middle.material, lowerLeft));

  // Boxes too large to walk, or not finite, count as covering every texel.
  for (float huge : {1e9f, -1e9f, inf, nan}) {
    EXPECT_TRUE(translucent(&corner.material, {{0, 0}, {huge, 0}, {0, huge}})) << huge;
    EXPECT_TRUE(translucent(&corner.material, {{0, 0}, {huge, huge}, {0, 1}})) << huge;
  }
  // A box of no width holds no texel, however long.
  EXPECT_FALSE(translucent(&corner.material, {{0.5f, 0}, {0.5f, 1e9f}, {0.5f, 5}}));
  Texture opaque({});
  // With no clear texel the textures are not translucent, and even a huge box or NaN stays opaque.
  EXPECT_FALSE(opaque.material.texturesTranslucent());
  EXPECT_FALSE(translucent(&opaque.material, {{0, 0}, {1e9f, 0}, {0, nan}}));
  // No material, or no texture pairs, counts as opaque.
  EXPECT_FALSE(translucent(nullptr, lowerLeft));
  EXPECT_FALSE(translucent(&corner.material, {}));
}

}  // namespace

}  // namespace ZTCL_TEST_FILE_ID

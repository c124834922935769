// The animation tree: moving children, finding them and their common
// positions, the first frame of a subtree, and settings, queries and light
// calls over a subtree.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "animation/KagAnim.h"
#include "graphics/KagBody.h"
#include "graphics/KagLight.h"
#include "graphics/KagMaterial.h"
#include "graphics/KagModel.h"
#include "graphics/KagVertex.h"
#include "graphics/Kag_VertexEffect.h"
#include "motion/KaFrame.h"
#include "motion/KaMotion.h"
#include "motion/KaUnlockedMapping.h"
#include "tests/support/BodyTestSupport.h"
#include "tests/support/GLTestContext.h"
#include "tests/animation/AnimTestSupport.h"

namespace ZTCL_TEST_FILE_ID {

using testbody::addPolygon;
using testbody::addVertex;

namespace {

using animtest::Marker;

using animtest::items;

// Copies the animation's child list into a std::vector so tests can compare it with == and gtest
// can print it when a check fails.
std::vector<KagAnim*> children(const KagAnim& a) { return {a.children.begin(), a.children.end()}; }

// Root 0 with bodies 1 and 2 under it.
void makeTwoChildModel(KagModel& model) {
  model.reset();
  model.addBody(model.body(0), 1);
  model.addBody(model.body(0), 2);
}

// Two positions are equal only when both the animation and the body pointer match; CommonPositions
// compares through this with EXPECT_TRUE.
bool operator==(const KagAnimBody_t& a, const KagAnimBody_t& b) { return a.anim == b.anim && a.body == b.body; }

}  // namespace

TEST(KagAnimTree, MoveFromABodyToAWholeAnimation) {
  KagModel model;
  makeTwoChildModel(model);
  KagAnim first(&model, nullptr, nullptr, nullptr), second(&model, nullptr, nullptr, nullptr);
  KagAnim child, other;
  Marker marker;
  // first gets other on the whole animation and child on body 2, and a marker drawable also sits
  // on body 2, so the move can be seen to take the child alone.
  ASSERT_TRUE(first.addChild(&other));
  ASSERT_TRUE(first.addChildToBody(2, &child));
  first.attachBodyDrawable(2, &marker);
  // With second at frame 9 and an offset of 4, the moved child must land on frame 9 - 4 = 5, which
  // the last check of this block confirms.
  second.setFrame(9);
  child.frameOffset = 4;

  // Body id -1 hangs the child on the whole animation; the last argument is its position among the
  // new parent's children.
  ASSERT_TRUE(child.moveTo(&second, -1, 0));
  EXPECT_EQ(children(first), std::vector<KagAnim*>{&other});
  EXPECT_TRUE(first.bodyRecord(2)->childAnims.isEmpty());
  EXPECT_EQ(items(first.bodyRecord(2)->drawables), std::vector<KagDrawable*>{&marker});
  // A child animation is also listed among its parent's drawables: first keeps only other there,
  // and second now lists child.
  EXPECT_EQ(items(first.drawables), std::vector<KagDrawable*>{&other});
  EXPECT_EQ(children(second), std::vector<KagAnim*>{&child});
  EXPECT_EQ(items(second.drawables), std::vector<KagDrawable*>{&child});
  EXPECT_EQ(child.parentAnim, &second);
  EXPECT_EQ(child.parentBody, nullptr);
  // parent, parentAnim and parentBody move together; parentBody is null for a child hung on the
  // whole animation.
  EXPECT_EQ(child.parent, &second);
  EXPECT_EQ(child.attachedBodyId, -1);
  EXPECT_EQ(*child.frame, 5);

  // And back onto a body, first in the drawing order.
  ASSERT_TRUE(child.moveTo(&first, 1, 0));
  // Index 0 puts child before other in first's single children list even though they hang on
  // different parts, and body 1's record lists it too.
  EXPECT_EQ(children(first), (std::vector<KagAnim*>{&child, &other}));
  EXPECT_TRUE(second.children.isEmpty());
  EXPECT_TRUE(second.drawables.isEmpty());
  EXPECT_EQ(items(first.bodyRecord(1)->childAnims), std::vector<KagAnim*>{&child});
  EXPECT_EQ(child.parentBody, model.body(1));
  EXPECT_EQ(child.indexInParent(), 0);
  EXPECT_EQ(other.indexInParent(), 1);
}

TEST(KagAnimTree, MoveWithoutAParentAndRefusedMoves) {
  KagModel model;
  makeTwoChildModel(model);
  KagAnim root(&model, nullptr, nullptr, nullptr), loose, grandchild;
  // A child without a parent is simply hung.
  EXPECT_EQ(loose.indexInParent(), -1);
  // Index -1 still succeeds and leaves loose as the only child of body 2, at index 0.
  ASSERT_TRUE(loose.moveTo(&root, 2, -1));
  EXPECT_EQ(loose.parentBody, model.body(2));
  EXPECT_EQ(loose.indexInParent(), 0);
  // An index of 5, past the end of loose's empty child list, still succeeds.
  ASSERT_TRUE(grandchild.moveTo(&loose, -1, 5));

  // Refused moves leave everything where it was.
  struct Row {
    const char* name;
    KagAnim* newParent;
    int bodyId;
  } rows[] = {
      {"no new parent", nullptr, -1},
      {"into itself", &loose, -1},
      {"below itself", &grandchild, -1},
      {"body without a record", &root, 7},
  };
  // After each refusal the whole state is checked: loose stays on root's body 2 and keeps
  // grandchild, so a refused move must leave no partial detach behind.
  for (const Row& row : rows) {
    EXPECT_FALSE(loose.moveTo(row.newParent, row.bodyId, 0)) << row.name;
    EXPECT_EQ(loose.parentAnim, &root) << row.name;
    EXPECT_EQ(items(root.bodyRecord(2)->childAnims), std::vector<KagAnim*>{&loose}) << row.name;
    EXPECT_EQ(children(loose), std::vector<KagAnim*>{&grandchild}) << row.name;
  }
}

TEST(KagAnimTree, FindingChildren) {
  KagModel model;
  makeTwoChildModel(model);
  KagAnim root(&model, nullptr, nullptr, nullptr);
  KagModel otherModel;
  makeTwoChildModel(otherModel);
  // a uses a second model, so ownsBody has to look at the models of descendants as well.
  KagAnim a(&otherModel, nullptr, nullptr, nullptr), b, c, d;
  KaMotion motion;
  ASSERT_TRUE(root.addChild(&a));
  ASSERT_TRUE(root.addChildToBody(2, &b));
  ASSERT_TRUE(root.addChildToBody(1, &c));
  ASSERT_TRUE(a.addChild(&d));

  // childCount(false) counts a, b and c directly under root; true adds d below a, giving 4.
  EXPECT_EQ(root.childCount(false), 3);
  EXPECT_EQ(root.childCount(true), 4);
  EXPECT_EQ(d.childCount(true), 0);
  KtList<KagAnim*> all;
  root.collectDescendants(all);
  // Depth first in children order: a is followed by its own child d before b and c come.
  EXPECT_EQ(items(all), (std::vector<KagAnim*>{&a, &d, &b, &c}));

  KtDArray<KagAnim*> anims;
  KtArray<int> ids;
  root.childrenOnBodies(anims, ids);
  // Children on bodies come in body order, c on body 1 before b on body 2, although b was added
  // first; a on the whole animation is left out.
  EXPECT_EQ(std::vector<KagAnim*>(anims.begin(), anims.end()), (std::vector<KagAnim*>{&c, &b}));
  EXPECT_EQ(std::vector<int>(ids.begin(), ids.end()), (std::vector<int>{1, 2}));
  EXPECT_TRUE(root.anyChildOnBody());
  // a's only child d hangs on the whole animation, so a has none on a body.
  EXPECT_FALSE(a.anyChildOnBody());

  EXPECT_TRUE(root.ownsBody(model.body(1)));
  // root owns otherModel's body 2 through its descendant a.
  EXPECT_TRUE(root.ownsBody(otherModel.body(2)));
  EXPECT_FALSE(a.ownsBody(model.body(1)));
  EXPECT_FALSE(root.ownsBody(nullptr));
  KagBody stranger;
  stranger.setId(1);
  // A body that matches only by id is not owned: the check goes by the body itself.
  EXPECT_FALSE(root.ownsBody(&stranger));

  // Empty only without model, mapping, motion and auxiliary object anywhere below.
  KagAnim top, mid, low;
  ASSERT_TRUE(top.addChild(&mid));
  ASSERT_TRUE(mid.addChild(&low));
  // Three animations with nothing set on them still count as empty.
  EXPECT_TRUE(top.isTreeEmpty());
  low.setMotion(&motion);
  EXPECT_FALSE(top.isTreeEmpty());
  // Clearing the motion again leaves the auxiliary object on mid as the only thing the next check
  // can find.
  low.setMotion(nullptr);
  int aux = 0;
  mid.setAuxObject(&aux);
  EXPECT_FALSE(top.isTreeEmpty());
}

TEST(KagAnimTree, CommonPositions) {
  KagModel model;
  makeTwoChildModel(model);
  KagAnim root(&model, nullptr, nullptr, nullptr), other;
  KagAnim on1(&model, nullptr, nullptr, nullptr), alsoOn1, on2, whole, below;
  ASSERT_TRUE(root.addChildToBody(1, &on1));
  ASSERT_TRUE(root.addChildToBody(1, &alsoOn1));
  ASSERT_TRUE(root.addChildToBody(2, &on2));
  ASSERT_TRUE(root.addChild(&whole));
  // below hangs on body 2 of on1's own model, one level deeper under root's body 1.
  ASSERT_TRUE(on1.addChildToBody(2, &below));
  KagBody* body1 = model.body(1);

  struct Row {
    const char* name;
    std::vector<KagAnim*> list;
    KagAnimBody_t expected;
  } rows[] = {
      {"empty list", {}, {nullptr, nullptr}},
      {"one", {&on2}, {&on2, nullptr}},
      {"same body", {&on1, &alsoOn1}, {&root, body1}},
      {"deeper on the same body", {&below, &alsoOn1}, {&root, body1}},
      {"different bodies", {&on1, &on2}, {&root, nullptr}},
      {"body and whole", {&on1, &whole}, {&root, nullptr}},
      {"ancestor and descendant", {&on1, &below}, {&on1, nullptr}},
      {"itself twice", {&whole, &whole}, {&whole, nullptr}},
      {"different trees", {&on1, &other}, {nullptr, nullptr}},
      // Only the animation is carried on: the body comes from the last comparison.
      {"three on the same body", {&on1, &alsoOn1, &below}, {&root, nullptr}},
      {"a stranger in the list", {&on1, &other, &on2}, {nullptr, nullptr}},
  };
  // Trace of "three on the same body": on1 and alsoOn1 give root on body 1, then root against
  // below gives root as below's ancestor with no body, so the body found in the first step is
  // lost.
  for (const Row& row : rows) {
    KtList<KagAnim*> list;
    for (KagAnim* a : row.list) list.append(a);
    // Every row checks the list form; rows of two also check that the pairwise form gives the same
    // answer.
    EXPECT_TRUE(KagAnim::commonPositionOfList(list) == row.expected) << row.name;
    if (row.list.size() == 2) {
      EXPECT_TRUE(KagAnim::commonPosition(row.list[0], row.list[1]) == row.expected) << row.name;
    }
  }
  // A one-element set gives that animation with no body; an empty set gives the default value.
  EXPECT_TRUE(KagAnim::commonPositionOfSet({&on1}) == (KagAnimBody_t{&on1, nullptr}));
  EXPECT_TRUE(KagAnim::commonPositionOfSet({}) == (KagAnimBody_t{}));
}

TEST(KagAnimTree, FirstFrameBound) {
  KaMotion motion;
  // One frame is enough for the child to count as having frames once the motion is set.
  motion.appendFrame(KaFrame(3, 1));
  struct Row {
    const char* name;
    int rootFirst, childOffset;
    bool childHasFrames;
    int expected;
  } rows[] = {
      {"plain", 1, 0, true, 1},
      {"child starts earlier", -10, -5, true, -4},
      {"child without frames", -10, -5, false, 1},
      {"first frame above", 4, -5, true, 4},
  };
  // The rows fit a bound that starts at 1, drops to a child's start shifted by its offset when
  // that child has frames (offset -5 gives -4 here), and never goes below the root's own
  // firstFrame (4 wins over -4).
  for (const Row& row : rows) {
    KagAnim root, child;
    root.firstFrame = row.rootFirst;
    child.frameOffset = row.childOffset;
    if (row.childHasFrames) child.setMotion(&motion);
    ASSERT_TRUE(root.addChild(&child));
    EXPECT_EQ(root.firstFrameBound(), row.expected) << row.name;
  }
}

TEST(KagAnimTree, SettingsReachTheSubtree) {
  struct Row {
    const char* name;
    std::function<void(KagAnim&, bool)> set;
    std::function<int(const KagAnim&)> get;
    bool alwaysWholeTree;
  } rows[] = {
      {"mark size", [](KagAnim& a, bool) { a.setMarkSizePercent(40); },
       [](const KagAnim& a) { return int(a.markSizePercent); }, true},
      {"mark hidden", [](KagAnim& a, bool) { a.setMarkHiddenBodies(40); },
       [](const KagAnim& a) { return int(a.markHiddenBodies); }, true},
      {"cull", [](KagAnim& a, bool r) { a.setCullBackFaces(40, r); },
       [](const KagAnim& a) { return int(a.drawAttr.cullBackFaces); }, false},
      {"late bones", [](KagAnim& a, bool r) { a.setLateBones(40, r); },
       [](const KagAnim& a) { return int(a.drawAttr.lateBones); }, false},
      {"normals", [](KagAnim& a, bool r) { a.setRecomputeNormals(40, r); },
       [](const KagAnim& a) { return int(a.drawAttr.recomputeNormals); }, false},
      {"extra", [](KagAnim& a, bool r) { a.setExtraDrawFlag(40, r); },
       [](const KagAnim& a) { return int(a.extraDrawFlag); }, false},
      {"bones", [](KagAnim& a, bool r) { a.setDrawBones(40, r); }, [](const KagAnim& a) { return int(a.drawBones); },
       false},
      {"elements", [](KagAnim& a, bool r) { a.setDrawElements(40, r); },
       [](const KagAnim& a) { return int(a.drawElements); }, false},
      {"wireframe", [](KagAnim& a, bool r) { a.setWireframe(40, r); },
       [](const KagAnim& a) { return int(a.drawAttr.wireframe); }, false},
      {"deform", [](KagAnim& a, bool r) { a.setDeformVertices(40, r); },
       [](const KagAnim& a) { return int(a.drawAttr.deformVertices); }, false},
      {"style", [](KagAnim& a, bool r) { a.setStyle(40, r); }, [](const KagAnim& a) { return a.drawAttr.style; },
       false},
      {"shading", [](KagAnim& a, bool r) { a.setSmoothShading(40, r); },
       [](const KagAnim& a) { return a.smoothShading; }, false},
  };
  // Each setting runs twice, non-recursive and then recursive, on a fresh three-level tree.
  for (const Row& row : rows) {
    for (bool recursive : {false, true}) {
      KagAnim root, child, grandchild;
      ASSERT_TRUE(root.addChild(&child));
      ASSERT_TRUE(child.addChild(&grandchild));
      child.hidden = 1;  // hidden children take the settings too
      row.set(root, recursive);
      // Mark size and mark hidden reach the whole tree even without the recursive flag; every
      // other setting reaches child and grandchild only when recursive.
      bool whole = recursive || row.alwaysWholeTree;
      // The root always takes the value 40, whatever the flag.
      EXPECT_EQ(row.get(root), 40) << row.name << recursive;
      EXPECT_EQ(row.get(child) == 40, whole) << row.name << recursive;
      EXPECT_EQ(row.get(grandchild) == 40, whole) << row.name << recursive;
    }
  }
}

TEST(KagAnimTree, MarksHidesAndOverrides) {
  KagModel model;
  makeTwoChildModel(model);
  KagAnim root(&model, nullptr, nullptr, nullptr), child(&model, nullptr, nullptr, nullptr);
  ASSERT_TRUE(root.addChildToBody(1, &child));

  // setShowMarks reaches the child too; both count 2 marks, which fits bodies 1 and 2, while body
  // 0's record shows none.
  root.setShowMarks(1);
  for (const KagAnim* a : {&root, &child}) {
    EXPECT_FALSE(a->bodyRecord(0)->showMark);
    EXPECT_EQ(a->markCount(), 2);
  }

  EXPECT_FALSE(root.anyBodyHidden(true));
  // Only the child hides a body, so the root's own check says no and the subtree check says yes.
  child.hideBody(2);
  EXPECT_FALSE(root.anyBodyHidden(false));
  EXPECT_TRUE(root.anyBodyHidden(true));
  // Non-recursive: the root's flag is set while the child keeps just its single hidden body.
  root.hideAllBodies(false);
  EXPECT_EQ(root.allBodiesHidden, 1);
  EXPECT_EQ(child.hiddenCount(), 1);
  // 4 fits the root's three bodies plus the child's one hidden body, so the count covers the
  // subtree.
  EXPECT_EQ(root.countHiddenBodies(), 4);
  root.hideAllBodies(true);
  EXPECT_EQ(child.allBodiesHidden, 1);
  root.showAllBodies(true);
  EXPECT_EQ(root.countHiddenBodies(), 0);
  EXPECT_EQ(child.allBodiesHidden, 0);
  // An animation without a model still records the flag.
  KagAnim empty;
  empty.allBodiesHidden = 0;
  empty.hideAllBodies(true);
  EXPECT_EQ(empty.allBodiesHidden, 1);

  KagMaterial material, kept;
  // Both animations get style, flags, a colour and material on body 2, and the material kept on
  // body 1.
  for (KagAnim* a : {&root, &child}) {
    KagAnimDrawAttr_t& attr = *a->bodyDrawAttr(2);
    attr.hasStyle = attr.hasFlags = 1;
    attr.overrideColor.set(7);
    attr.overrideMaterial = &material;
    a->bodyDrawAttr(1)->overrideMaterial = &kept;
  }
  model.body(2)->overrideMaterial = &material;
  model.body(1)->overrideMaterial = &kept;
  // Clearing non-recursively wipes style, flags and colour on the root's body 2 but leaves its
  // material and everything in the child.
  root.clearBodyOverrides(false);
  EXPECT_FALSE(root.bodyDrawAttr(2)->hasStyle || root.bodyDrawAttr(2)->hasFlags);
  EXPECT_FALSE(root.bodyDrawAttr(2)->overrideColor.isSet());
  EXPECT_EQ(root.bodyDrawAttr(2)->overrideMaterial, &material);
  EXPECT_TRUE(child.bodyDrawAttr(2)->overrideColor.isSet());
  // Forgetting a material drops every reference to it in the subtree's body records and in the
  // model's bodies, while kept stays everywhere.
  root.forgetMaterial(&material, true);
  for (const KagAnim* a : {&root, &child}) {
    EXPECT_EQ(a->bodyRecord(2)->drawAttr.overrideMaterial, nullptr);
    EXPECT_EQ(a->bodyRecord(1)->drawAttr.overrideMaterial, &kept);
  }
  EXPECT_EQ(model.body(2)->overrideMaterial, nullptr);
  EXPECT_EQ(model.body(1)->overrideMaterial, &kept);
  // kept is destroyed before model, so the model's body 1 must no longer point at it when the
  // model goes.
  model.body(1)->overrideMaterial = nullptr;
}

TEST(KagAnimTree, TurningDeformationOffResetsTheVertices) {
  KagModel model;
  makeTwoChildModel(model);
  KagBody& body = *model.body(1);
  // The blend effect makes body 1 keep an effect vertex, which is what turning deformation off
  // puts back.
  KagVertex* v = addVertex(body, 1, 2, 3);
  auto* blend = new KagVertexBlendEffect;
  v->addEffect(blend);
  body.buildEffectVertices();
  ASSERT_EQ(body.effectVertices.count(), 1);
  KagAnim root, child(&model, nullptr, nullptr, nullptr);
  ASSERT_TRUE(root.addChild(&child));

  v->x = 9;  // as a deformation leaves it
  // Non-recursive off leaves the vertex at 9, since the model belongs to child and root has none.
  root.setDeformVertices(0, false);
  EXPECT_EQ(v->x, 9);
  // Turning deformation on never resets the vertices.
  root.setDeformVertices(1, true);
  EXPECT_EQ(v->x, 9);
  // Recursive off reaches child and puts x back to 1, the value the vertex was made with.
  root.setDeformVertices(0, true);
  EXPECT_EQ(v->x, 1);
  EXPECT_EQ(child.drawAttr.deformVertices, 0);
}

TEST(KagAnimTree, QueriesFindAGrandchild) {
  struct Row {
    const char* name;
    std::function<void(KagAnim&, KagModel&)> make;
    std::function<bool(const KagAnim&)> query;
  } rows[] = {
      {"bones", [](KagAnim&, KagModel& m) { m.body(1)->bones.resize(1); },
       [](const KagAnim& a) { return a.treeHasBones(); }},
      {"elements",
       [](KagAnim&, KagModel& m) {
         KagBody& b = *m.body(1);
         addPolygon(b, {addVertex(b, 0, 0, 0), addVertex(b, 1, 0, 0), addVertex(b, 0, 1, 0)});
       },
       [](const KagAnim& a) { return a.treeHasElements(); }},
      {"no shadows", [](KagAnim& g, KagModel&) { g.noShadows = 1; },
       [](const KagAnim& a) { return a.treeHasNoShadows(); }},
      {"translucent model", [](KagAnim&, KagModel& m) { m.body(0)->subtreeTranslucent = true; },
       [](const KagAnim& a) { return a.needsTranslucentPass(); }},
      {"translucent drawable", [](KagAnim& g, KagModel&) { g.translucentDrawables.append(nullptr); },
       [](const KagAnim& a) { return a.needsTranslucentPass(); }},
      {"light on",
       [](KagAnim&, KagModel& m) {
         m.lights().append(new KagLight);
         m.lights().at(0)->on = true;
       },
       [](const KagAnim& a) { return a.treeHasLightsOn(); }},
  };
  // Each row starts from a tree whose root and child lack the feature, adds it only to the
  // grandchild or its model, and expects the root's subtree query to find it.
  for (const Row& row : rows) {
    KagModel model, plain;
    makeTwoChildModel(model);
    makeTwoChildModel(plain);
    // root uses a separate plain model, so the feature can come only from the grandchild's side.
    KagAnim root(&plain, nullptr, nullptr, nullptr), child, grandchild(&model, nullptr, nullptr, nullptr);
    ASSERT_TRUE(root.addChild(&child));
    ASSERT_TRUE(child.addChild(&grandchild));
    EXPECT_FALSE(row.query(root)) << row.name;
    row.make(grandchild, model);
    EXPECT_TRUE(row.query(root)) << row.name;
    // A default animation answers false for every query.
    EXPECT_FALSE(row.query(KagAnim())) << row.name;
  }

  // Poseable: one animation with model, mapping and motion together.
  KagModel model;
  makeTwoChildModel(model);
  KaUnlockedMapping mapping;
  KaMotion motion;
  // root has model and motion, child only a mapping: no single animation holds all three.
  KagAnim root(&model, nullptr, &motion, nullptr), child(nullptr, &mapping, nullptr, nullptr);
  ASSERT_TRUE(root.addChild(&child));
  EXPECT_FALSE(root.treeIsPoseable());
  child.setModel(&model);
  child.setMotion(&motion);
  // child alone now holds model, mapping and motion.
  EXPECT_TRUE(root.treeIsPoseable());
  EXPECT_TRUE(root.materialsValidInTree(true));
  EXPECT_TRUE(KagAnim().materialsValidInTree(true));
}

TEST(KagAnimTree, LightsOfTheWholeTree) {
  ZTCL_REQUIRE_GL();
  KagModel lit, dark;
  makeTwoChildModel(lit);
  makeTwoChildModel(dark);
  lit.lights().append(new KagLight);
  lit.lights().at(0)->on = true;
  // Only the grandchild's model has a light switched on.
  KagAnim root(&dark, nullptr, nullptr, nullptr), child, grandchild(&lit, nullptr, nullptr, nullptr);
  ASSERT_TRUE(root.addChild(&child));
  ASSERT_TRUE(child.addChild(&grandchild));
  root.enableLightsInTree();
  // The first light switched on in the tree ends up as GL_LIGHT0.
  EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
  root.disableLightsInTree();
  root.releaseLightIdsInTree();
  // GL_LIGHT0 is switched off by hand so later tests start with it off.
  glDisable(GL_LIGHT0);
}

}  // namespace ZTCL_TEST_FILE_ID

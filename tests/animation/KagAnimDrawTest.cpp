// Drawing an animation: the per-body set-up, the main and late passes, the
// attached drawables, the tree walks and the redraw entry points.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "animation/KagAnim.h"
#include "graphics/KagBody.h"
#include "graphics/KagBone.h"
#include "graphics/KagBodyDrawContext.h"
#include "graphics/KagMaterial.h"
#include "graphics/KagModel.h"
#include "graphics/KagPicker.h"
#include "graphics/KgDrawingArea.h"
#include "graphics/KgGL.h"
#include "motion/KaFrame.h"
#include "motion/KaMotion.h"
#include "motion/KaUnlockedBodyMap.h"
#include "motion/KaUnlockedMapping.h"
#include "tests/support/BodyTestSupport.h"
#include "tests/support/GLCallRecorder.h"
#include "tests/support/GLTestContext.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

// A drawable that logs "<name><+|-> owner" for every draw (owner: the
// picker's current owner, "anim" or "null") and keeps the model-view and
// projection matrices it was drawn under.
struct Logger : KagDrawable {
  // pickable defaults to false, so during a pick the picker leaves this drawable out unless asked
  // otherwise.
  Logger(const char* n, std::vector<std::string>* log, KagAnim* anim, bool pickable = false)
      : log(log), anim(anim), pickable(pickable) {
    name = n;
  }
  // Logs "+" or "-" for saveMatrix and names the owner: "anim" only when the picker's owner is the
  // animation given at construction, which may be a child animation. It also snapshots both
  // matrices at draw time, so tests can check where it was placed.
  void draw(bool saveMatrix) override {
    KagDrawable* owner = KagPicker::instance().currentOwner();
    const char* ownerName = owner == anim ? "anim" : owner ? "other" : "null";
    log->push_back(std::string(name.chars()) + (saveMatrix ? "+ " : "- ") + ownerName);
    KgGetModelViewMatrix(modelView.m);
    KgGetProjectionMatrix(projection.m);
    // Turns culling off so the test can check that the caller turns it back on after each entry.
    if (disablesCulling) KgSetBackFaceCulling(false);
  }
  bool isPickable() const override { return pickable; }
  std::vector<std::string>* log;
  KagAnim* anim;
  bool pickable;
  bool disablesCulling = false;
  KtCoordSystem modelView, projection;
};

// A drawing area that only knows its depth size.
struct DepthArea : KgDrawingArea {
  void redraw() override {}
  void endFrame() override {}
  void startFrame() override {}
  void makeCurrent() override {}
  void finishFrame() override {}
};

// The tolerance is tighter than animtest::expectNear's, since these matrices come from exact
// translations.
void expectNear(const KtCoordSystem& a, const KtCoordSystem& b, const std::string& what) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], 1e-5f) << what << " element " << i;
}

// Root 0 -> arm 1 -> hand 2, a unit square on each of arm and hand with a
// numbered material. The arm's TX is variable 1 of the motion's one frame.
class KagAnimDrawTest : public ::testing::Test {
protected:
  // Body 0 carries no geometry; bodies 1 and 2 each get the same unit square and share one
  // material.
  void SetUp() override {
    testbody::fillBodyTable(model, 3);
    body(0)->addChild(body(1));
    body(1)->addChild(body(2));
    material = new KagMaterial;
    material->addDiffuseAttr();
    model.materials().append(material);
    for (int i = 1; i < 3; ++i) {
      KagBody& b = *body(i);
      testbody::addPolygon(b,
                           {testbody::addVertex(b, 0, 0, 0), testbody::addVertex(b, 1, 0, 0),
                            testbody::addVertex(b, 1, 1, 0), testbody::addVertex(b, 0, 1, 0)},
                           material);
    }
    // Run once, after every polygon has been added to the model.
    model.rebuildRenderElements();
    // Only the arm gets a body map. The hand's lack of one is what makes drawBody refuse to pose
    // it.
    auto* arm = new KaUnlockedBodyMap(1);
    arm->appendTransform(1, 1);
    mapping.addBodyMap(arm);
    // Frame id 1 with one value; the value 3 is the arm's TX, so the posed arm sits at x = 3.
    KaFrame f(1, 1);
    f.values()[0].value = 3;
    motion.appendFrame(f);
    anim = std::make_unique<KagAnim>(&model, &mapping, &motion, nullptr);
    anim->setMotion(&motion);
    anim->setFrame(1);
  }
  // The picker is one shared instance, so a pick left open by a failed assertion would leak into
  // the next test.
  void TearDown() override {
    if (KagPicker::instance().isPicking()) KagPicker::instance().endPick();
  }

  KagBody* body(int id) { return model.bodies()[id]; }

  // Puts the body's switches back to their resting values, then runs drawBody.
  bool setUpBody(int id, KtCoordSystem* out = nullptr) {
    KagBody* b = body(id);
    // drawBody only ever turns switches on (see the end of DrawBodySetsTheSwitches). Without this
    // reset, a switch set by an earlier call would show up in the next expected string.
    b->hidden = b->selectionBox = b->boxMode = b->wireframe = b->flatShading = b->drawGeometry = 0;
    b->showBones = b->freeze = b->bonesOnlyWhilePicking = 0;
    b->axesMode = 0;
    b->outlineColor = 0;
    b->axisLength = 0;
    KagBodyDrawContext context;
    KtCoordSystem m;
    // Returns drawBody's result: true when the body was posed from the frame.
    return anim->drawBody(b, context, out ? *out : m);
  }

  KagModel model;
  KagMaterial* material = nullptr;
  KaUnlockedMapping mapping;
  KaMotion motion;
  std::unique_ptr<KagAnim> anim;
};

// The draw switches of a body as one string.
std::string switches(const KagBody& b) {
  std::ostringstream s;
  s << std::hex;
  if (b.hidden) s << "hidden ";
  if (b.selectionBox) s << "box:" << b.outlineColor << " ";
  if (b.axesMode) s << "axes:" << b.axesMode << " ";
  if (b.boxMode) s << "boxMode ";
  if (b.wireframe) s << "wire ";
  if (b.flatShading) s << "flat ";
  if (b.drawGeometry) s << "geometry ";
  if (b.showBones) s << "bones ";
  if (b.freeze) s << "freeze ";
  if (b.bonesOnlyWhilePicking) s << "lateBones ";
  s << std::dec << "size:" << b.axisLength;
  return s.str();
}

TEST_F(KagAnimDrawTest, DrawBodySetsTheSwitches) {
  ZTCL_REQUIRE_GL();
  struct Case {
    const char* what;
    int id;
    std::function<void(KagAnim&, KagAnimBodyData_t&)> setUp;
    bool picking;
    const char* expected;
  };
  // Each row builds a fresh animation, edits it and the body's record, runs drawBody once and
  // compares the switch string. Outcomes shown: a record's style wins only with hasStyle; a record
  // with hasFlags uses its own flags, so the animation's wireframe is ignored; deformVertices 0
  // gives freeze; a hidden marked body gets axes mode 2 and markSizePercent 50 gives axisLength
  // 50; markVariant 0 gives axes mode 1.
  const Case cases[] = {
      {"defaults", 1, [](KagAnim&, KagAnimBodyData_t&) {}, false, "geometry size:100"},
      {"style 1", 1, [](KagAnim& a, KagAnimBodyData_t&) { a.drawAttr.style = 1; }, false, "flat geometry size:100"},
      {"style 2", 1, [](KagAnim& a, KagAnimBodyData_t&) { a.drawAttr.style = 2; }, false,
       "boxMode geometry size:100"},
      {"the record's style", 1,
       [](KagAnim& a, KagAnimBodyData_t& r) {
         a.drawAttr.style = 1;
         r.drawAttr.hasStyle = 1;
         r.drawAttr.style = 2;
       },
       false, "boxMode geometry size:100"},
      {"wireframe", 1, [](KagAnim& a, KagAnimBodyData_t&) { a.drawAttr.wireframe = 1; }, false,
       "wire geometry size:100"},
      {"own flags draw solid", 1,
       [](KagAnim& a, KagAnimBodyData_t& r) {
         a.drawAttr.wireframe = 1;
         r.drawAttr.hasFlags = 1;
       },
       false, "geometry size:100"},
      {"own flags without deformation", 1,
       [](KagAnim&, KagAnimBodyData_t& r) {
         r.drawAttr.hasFlags = 1;
         r.drawAttr.deformVertices = 0;
       },
       false, "geometry freeze size:100"},
      {"no deformation", 1, [](KagAnim& a, KagAnimBodyData_t&) { a.drawAttr.deformVertices = 0; }, false,
       "geometry freeze size:100"},
      {"hidden, marked in variant 2", 1,
       [](KagAnim& a, KagAnimBodyData_t& r) {
         r.hidden = 1;
         r.showMark = 1;
         a.markSizePercent = 50;
       },
       false, "hidden axes:2 geometry size:50"},
      {"marked in variant 1", 1,
       [](KagAnim& a, KagAnimBodyData_t& r) {
         r.showMark = 1;
         a.markVariant = 0;
       },
       false, "axes:1 geometry size:100"},
      {"bones, no elements", 1,
       [](KagAnim& a, KagAnimBodyData_t&) {
         a.drawBones = 1;
         a.drawElements = 0;
       },
       false, "bones size:100"},
      {"late bones are the animation's", 1, [](KagAnim& a, KagAnimBodyData_t&) { a.drawAttr.lateBones = 1; },
       false, "geometry lateBones size:100"},
      {"a record's late bones do not count", 1,
       [](KagAnim&, KagAnimBodyData_t& r) {
         r.drawAttr.hasFlags = 1;
         r.drawAttr.lateBones = 1;
       },
       false, "geometry size:100"},
      {"selected current", 1,
       [](KagAnim&, KagAnimBodyData_t& r) {
         r.selected = 1;
         r.isCurrent = 1;
       },
       false, "box:ffff geometry size:100"},
      {"selected", 2, [](KagAnim&, KagAnimBodyData_t& r) { r.selected = 1; }, false,
       "box:ffffff geometry size:100"},
      {"current, not selected", 1, [](KagAnim&, KagAnimBodyData_t& r) { r.isCurrent = 1; }, false,
       "geometry size:100"},
      {"selected while picking", 1,
       [](KagAnim&, KagAnimBodyData_t& r) {
         r.selected = 1;
         r.isCurrent = 1;
       },
       true, "geometry size:100"},
      {"the root takes no style", 0,
       [](KagAnim& a, KagAnimBodyData_t& r) {
         a.drawAttr.style = 1;
         a.drawAttr.wireframe = 1;
         a.drawBones = 1;
         r.hidden = 1;
         r.showMark = 1;
         r.selected = 1;
       },
       false, "hidden box:ffffff axes:2 size:100"},
  };
  for (const Case& c : cases) {
    // A fresh animation per case keeps settings from one row out of the next.
    anim = std::make_unique<KagAnim>(&model, &mapping, &motion, nullptr);
    c.setUp(*anim, *anim->bodyRecord(c.id));
    // The pick is opened only around drawBody, so the picking row sees isPicking and the other
    // rows do not.
    if (c.picking) KagPicker::instance().beginPick(0, 0);
    setUpBody(c.id);
    if (c.picking) KagPicker::instance().endPick();
    EXPECT_EQ(switches(*body(c.id)), c.expected) << c.what;
  }

  // Switches are only ever set: one left on stays on.
  anim = std::make_unique<KagAnim>(&model, &mapping, &motion, nullptr);
  // Set by hand and not reset. The animation's wireframe is 0, yet the switch must remain 1.
  body(1)->wireframe = 1;
  KagBodyDrawContext context;
  KtCoordSystem m;
  anim->drawBody(body(1), context, m);
  EXPECT_EQ(body(1)->wireframe, 1);
}

TEST_F(KagAnimDrawTest, OverrideColoursAndMaterials) {
  ZTCL_REQUIRE_GL();
  KagMaterial animMaterial, recordMaterial, current, selected;
  KagAnimBodyData_t& record = *anim->bodyRecord(1);
  KagBody& arm = *body(1);

  // The packed colour goes to the body as it is, alpha byte included.
  anim->drawAttr.overrideColor.set(0x80FF0000);
  setUpBody(1);
  ASSERT_TRUE(arm.overrideColor.isSet());
  EXPECT_EQ(*arm.overrideColor.constValue(), 0x80FF0000u);
  // The record's colour takes precedence over the animation's.
  record.drawAttr.overrideColor.set(0xFF00FF00);
  setUpBody(1);
  EXPECT_EQ(*arm.overrideColor.constValue(), 0xFF00FF00u);
  setUpBody(0);
  EXPECT_FALSE(body(0)->overrideColor.isSet()) << "the root keeps its materials";

  // The body draw reads the top byte as alpha: a colour packed without one
  // (alpha 0) is left out of the opaque pass.
  for (uint32_t colour : {0xFF00FF00u, 0x0000FF00u}) {
    anim->drawAttr.overrideColor.set(colour);
    record.drawAttr.overrideColor.unset();
    testgl::GLCallRecorder rec({"glBegin"});
    anim->draw(true);
    EXPECT_EQ(rec.count("glBegin"), colour >> 24 ? 2 : 0) << std::hex << colour;
  }

  // Neither colour nor material: both removed.
  anim->drawAttr.overrideColor.unset();
  record.drawAttr.overrideColor.unset();
  // A material put on the body directly must be cleared by drawBody when neither the animation nor
  // the record asks for one.
  arm.setMaterialOverride(&animMaterial, false, true);
  setUpBody(1);
  EXPECT_FALSE(arm.overrideColor.isSet());
  EXPECT_EQ(arm.overrideMaterial, nullptr);

  anim->drawAttr.overrideMaterial = &animMaterial;
  setUpBody(1);
  EXPECT_EQ(arm.overrideMaterial, &animMaterial);
  // As with colours, the record's material beats the animation's.
  record.drawAttr.overrideMaterial = &recordMaterial;
  setUpBody(1);
  EXPECT_EQ(arm.overrideMaterial, &recordMaterial);

  // With selection materials the highlight wins, outside a pick only; the
  // drawables hook takes it off again after the body.
  KagAnim::selectionStyle = 1;
  KagAnim::currentSelectionMaterial = &current;
  KagAnim::selectionMaterial = &selected;
  record.selected = 1;
  record.drawAttr.overrideColor.set(0xFF0000FF);
  arm.clearOverrideColor();
  // Being current picks currentSelectionMaterial, and the record's override colour is dropped from
  // the body while the highlight is on.
  record.isCurrent = 1;
  setUpBody(1);
  EXPECT_EQ(arm.overrideMaterial, &current);
  EXPECT_FALSE(arm.overrideColor.isSet());
  KagBodyDrawContext context;
  // Drawing the body's drawables ends the body's turn and takes the highlight material off.
  anim->drawBodyDrawables(&arm, context, false);
  EXPECT_EQ(arm.overrideMaterial, nullptr);
  record.isCurrent = 0;
  setUpBody(1);
  EXPECT_EQ(arm.overrideMaterial, &selected);
  arm.clearMaterialOverride(true);
  // Inside a pick no selection material is applied, and the record's override colour reaches the
  // body again.
  KagPicker::instance().beginPick(0, 0);
  setUpBody(1);
  KagPicker::instance().endPick();
  EXPECT_EQ(arm.overrideMaterial, nullptr);
  EXPECT_TRUE(arm.overrideColor.isSet());
  KagAnim::selectionStyle = 0;
  KagAnim::currentSelectionMaterial = nullptr;
  KagAnim::selectionMaterial = nullptr;
  arm.clearOverrideColor();
  arm.clearMaterialOverride(true);
}

TEST_F(KagAnimDrawTest, DrawBodyPosesTheBodyAtTheCurrentFrame) {
  ZTCL_REQUIRE_GL();
  KtCoordSystem expected, m;
  // TX = 3 from the frame gives a pure translation of 3 along x.
  expected.setOrigin(KtPoint(3, 0, 0));
  testgl::GLCallRecorder rec({"glMultMatrixf"});
  EXPECT_TRUE(setUpBody(1, &m));
  expectNear(m, expected, "arm");
  ASSERT_EQ(rec.count("glMultMatrixf"), 1);
  // Element 12 of the column-major matrix is the x translation.
  EXPECT_EQ(rec.calls()[0].args[12], 3.0);

  // No body map, no frame record, no motion: not posed, matrix untouched.
  rec.clear();
  KtCoordSystem untouched;
  untouched.setOrigin(KtPoint(7, 7, 7));
  m = untouched;
  // The hand has no body map. Frame 2 has no record, and with no motion nothing can be posed
  // either. Each case must leave m as it was and call glMultMatrixf none of those times.
  EXPECT_FALSE(setUpBody(2, &m));
  anim->setFrame(2);
  EXPECT_FALSE(setUpBody(1, &m));
  anim->setFrame(1);
  anim->setMotion(nullptr);
  EXPECT_FALSE(setUpBody(1, &m));
  expectNear(m, untouched, "not posed");
  EXPECT_EQ(rec.count("glMultMatrixf"), 0);
  // The successful pose above multiplied the current model-view in place, so it is undone here.
  glLoadIdentity();
}

TEST_F(KagAnimDrawTest, MainDrawOrder) {
  ZTCL_REQUIRE_GL();
  std::vector<std::string> log;
  Logger onAnim("A", &log, anim.get()), onArm("B", &log, anim.get());
  anim->attachDrawable(&onAnim);
  ASSERT_TRUE(anim->attachBodyDrawable(1, &onArm));
  // A z offset of 5 makes the animation's own matrix visible in the recorded calls and in the
  // drawables' snapshots.
  anim->matrix.setOrigin(KtPoint(0, 0, 5));
  testgl::GLCallRecorder rec({"glPushMatrix", "glPopMatrix", "glMultMatrixf", "glEnable", "glDisable"});
  anim->draw(true);
  // Save, own matrix, culling, the model (root push, three bodies), then restore.
  std::vector<std::string> names;
  // Keeps the matrix calls plus enable and disable of GL_CULL_FACE only; other capability changes
  // are dropped from the sequence.
  for (const testgl::GLCall& c : rec.calls())
    if (c.name != "glEnable" && c.name != "glDisable") names.push_back(c.name);
    else if (c.args[0] == GL_CULL_FACE) names.push_back(c.name + "(cull)");
  ASSERT_GE(names.size(), 5u);
  EXPECT_EQ(names[0], "glPushMatrix");
  EXPECT_EQ(names[1], "glMultMatrixf");
  // Raw call 1 is the animation's glMultMatrixf, and element 14 is its z offset of 5.
  EXPECT_EQ(rec.calls()[1].args[14], 5.0);
  EXPECT_EQ(names[2], "glDisable(cull)");
  EXPECT_EQ(names[3], "glPushMatrix");
  EXPECT_EQ(names.back(), "glPopMatrix");
  EXPECT_EQ(*anim->cullState, 0);
  // The body's drawable under the animation as owner (the arm has children:
  // saved), the animation's under none.
  EXPECT_EQ(log, (std::vector<std::string>{"B+ anim", "A- null"}));
  EXPECT_EQ(KagPicker::instance().currentOwner(), nullptr);
  EXPECT_EQ(KgMatrixStackDepth(0), 1);
  // The arm's drawable sits on the arm posed at the frame, under the animation's matrix.
  EXPECT_EQ(onArm.modelView.m[12], 3.0f);
  EXPECT_EQ(onArm.modelView.m[14], 5.0f);

  // Without saveMatrix the animation's matrix stays; the translucent and
  // hidden-only passes cull.
  glLoadIdentity();
  rec.clear();
  // Without saveMatrix the animation's matrix is left on the stack, and the only push is the
  // root's.
  anim->redraw(false);
  EXPECT_EQ(testgl::getFloats(GL_MODELVIEW_MATRIX, 16)[14], 5.0f);
  EXPECT_EQ(rec.count("glPushMatrix"), 1) << "the root's only";
  glLoadIdentity();
  // With its last flag set, drawMain leaves cullState at 1, where draw left it at 0.
  anim->drawMain(true, false, false, true);
  EXPECT_EQ(*anim->cullState, 1);
  anim->detachDrawable(&onAnim);
  anim->detachBodyDrawable(1, &onArm);
}

TEST_F(KagAnimDrawTest, WhatTheMainDrawLeavesOut) {
  ZTCL_REQUIRE_GL();
  // B on the arm is drawn with the model, A on the animation after it.
  struct Case {
    const char* what;
    std::function<void(KagAnim&)> setUp;
    std::function<void(KagAnim&)> draw;
    const char* expected;
  };
  // plain is an ordinary draw; picked wraps the same draw in a pick at pixel 0,0.
  auto plain = [](KagAnim& a) { a.draw(true); };
  auto picked = [](KagAnim& a) {
    KagPicker::instance().beginPick(0, 0);
    a.draw(true);
    KagPicker::instance().endPick();
  };
  // The Loggers are not pickable, so any pick draws neither. hideAllBut(-1) hides every body,
  // which drops B but keeps A, and one selected body brings the model walk back. Frame -1 skips
  // the model only when a motion is set. The no-shadow walk draws the model only for a noShadows
  // animation, never its own drawables, and a normal pass then leaves that model out. The
  // hidden-only translucent pass draws B once the arm is hidden.
  const Case cases[] = {
      {"everything", [](KagAnim&) {}, plain, "B A"},
      {"not pickable, no pick", [](KagAnim& a) { a.pickable = 0; }, plain, "B A"},
      {"not pickable, picking", [](KagAnim& a) { a.pickable = 0; }, picked, ""},
      {"picking: drawables that are not pickable stay out", [](KagAnim&) {}, picked, ""},
      {"all hidden", [](KagAnim& a) { a.hideAllBut(-1); }, plain, "A"},
      {"all hidden, one selected",
       [](KagAnim& a) {
         a.hideAllBut(-1);
         a.bodyRecord(2)->selected = 1;
       },
       plain, "B A"},
      {"frame -1", [](KagAnim& a) { a.setFrame(-1); }, plain, "A"},
      {"frame -1 without a motion",
       [](KagAnim& a) {
         a.setMotion(nullptr);
         a.setFrame(-1);
       },
       plain, "B A"},
      {"no-shadow group", [](KagAnim&) {}, [](KagAnim& a) { a.drawNoShadowTree(true); }, ""},
      {"no-shadow group of a no-shadow animation", [](KagAnim& a) { a.noShadows = 1; },
       [](KagAnim& a) { a.drawNoShadowTree(true); }, "B"},
      {"no shadows, normal pass", [](KagAnim& a) { a.noShadows = 1; }, plain, "A"},
      {"translucent pass without translucency", [](KagAnim&) {}, [](KagAnim& a) { a.redrawTranslucent(true); },
       ""},
      {"hidden-only translucent pass", [](KagAnim& a) { a.hideBody(1); },
       [](KagAnim& a) { a.redrawTranslucentIfHidden(true); }, "B"},
      {"hidden-only pass without hidden bodies", [](KagAnim&) {},
       [](KagAnim& a) { a.redrawTranslucentIfHidden(true); }, ""},
      {"without drawables, on bodies too", [](KagAnim&) {}, [](KagAnim& a) { a.redrawWithoutDrawables(true); }, ""},
  };
  for (const Case& c : cases) {
    anim = std::make_unique<KagAnim>(&model, &mapping, &motion, nullptr);
    anim->setMotion(&motion);
    anim->setFrame(1);
    std::vector<std::string> log;
    Logger a("A", &log, anim.get()), b("B", &log, anim.get());
    anim->attachDrawable(&a);
    anim->attachBodyDrawable(1, &b);
    c.setUp(*anim);
    testgl::GLCallRecorder rec({"glPushMatrix", "glPopMatrix"});
    c.draw(*anim);
    std::string got;
    // Reduces entries to their first letters: "B+ anim" and "A- null" become "B A".
    for (const std::string& entry : log) got += (got.empty() ? "" : " ") + entry.substr(0, 1);
    EXPECT_EQ(got, c.expected) << c.what;
    // Every case must balance pushes and pops, leave no owner behind and restore drawDrawables to
    // 1 even after the pass that turns it off.
    EXPECT_EQ(rec.count("glPushMatrix"), rec.count("glPopMatrix")) << c.what;
    EXPECT_EQ(KagPicker::instance().currentOwner(), nullptr) << c.what;
    EXPECT_EQ(anim->drawDrawables, 1) << c.what;
    anim.reset();
  }
}

TEST_F(KagAnimDrawTest, DepthOffsetNeedsAKnownDepthSize) {
  ZTCL_REQUIRE_GL();
  std::vector<std::string> log;
  Logger reader("A", &log, anim.get());
  anim->attachDrawable(&reader);
  anim->depthOffset = 1;
  // A non-identity projection, so a wrong multiplication order would show in the comparison.
  glMatrixMode(GL_PROJECTION);
  glOrtho(-10, 10, -10, 10, -10, 10);
  glMatrixMode(GL_MODELVIEW);
  KtCoordSystem p;
  KgGetProjectionMatrix(p.m);
  struct Case {
    bool area;
    int depthSize;
    float shift;
  } cases[] = {{false, 0, 0}, {true, -1, 0}, {true, 8, -64.0f / 256}, {true, 24, -64.0f / 65536}};
  for (const Case& c : cases) {
    DepthArea area;
    area.setDepthSize(c.depthSize);
    if (c.area) KgDrawingArea::activate(&area);
    anim->draw(true);
    KtCoordSystem d, expected;
    // The shift goes into row 3, column 2 of an identity matrix, and the expected projection is p
    // multiplied by it.
    d(3, 2) = c.shift;
    KtCoordSystem::multiply(expected, p, d);
    expectNear(reader.projection, expected, "depth size " + std::to_string(c.depthSize));
    KtCoordSystem after;
    KgGetProjectionMatrix(after.m);
    // The projection must be back to p once draw returns.
    expectNear(after, p, "restored");
  }
  // The test expects no area to remain active once each DepthArea has gone out of scope.
  EXPECT_EQ(KgDrawingArea::current(), nullptr);
  anim->detachDrawable(&reader);
}

TEST_F(KagAnimDrawTest, DrawablesOnBodiesAndCulling) {
  ZTCL_REQUIRE_GL();
  std::vector<std::string> log;
  Logger a("A", &log, anim.get()), b("B", &log, anim.get()), c("C", &log, anim.get());
  Logger hidden("H", &log, anim.get());
  hidden.hidden = true;
  a.disablesCulling = true;
  // The hidden Logger sits third, so it is neither first nor last in the list.
  for (Logger* d : {&a, &b, &hidden, &c}) anim->attachBodyDrawable(1, d);
  *anim->cullState = 1;
  KagBodyDrawContext context;
  testgl::GLCallRecorder rec({"glEnable", "glDisable"});
  // Called outside draw, so no owner is set. With saveMatrix true every entry is drawn with "+",
  // the last included.
  anim->drawBodyDrawables(body(1), context, true);
  EXPECT_EQ(log, (std::vector<std::string>{"A+ null", "B+ null", "C+ null"}));
  // Culling is put back after each of the four entries.
  int putBack = 0;
  for (const testgl::GLCall& call : rec.calls())
    if (call.name == "glEnable" && call.args[0] == GL_CULL_FACE) ++putBack;
  // Four enables: one after each entry, the hidden one included, because A turned culling off
  // while cullState was 1.
  EXPECT_EQ(putBack, 4);
  log.clear();
  // With saveMatrix false the last entry gets "-".
  anim->drawBodyDrawables(body(1), context, false);
  EXPECT_EQ(log.back(), "C- null");
  log.clear();
  // drawDrawables 0 silences this call entirely.
  anim->drawDrawables = 0;
  anim->drawBodyDrawables(body(1), context, false);
  EXPECT_TRUE(log.empty());
  // The lookup is per body: another body or an id past the table answers false. hasDrawable sees
  // only the animation's own list, not bodies' lists.
  EXPECT_TRUE(anim->bodyHasDrawable(1, &b));
  EXPECT_FALSE(anim->bodyHasDrawable(2, &b));
  EXPECT_FALSE(anim->bodyHasDrawable(99, &b));
  EXPECT_FALSE(anim->hasDrawable(&b));
  for (Logger* d : {&a, &b, &hidden, &c}) anim->detachBodyDrawable(1, d);
  // Culling was turned back on above, so it is switched off again for the tests that follow.
  KgSetBackFaceCulling(false);
}

TEST_F(KagAnimDrawTest, AttachedDrawablesAndTheirList) {
  ZTCL_REQUIRE_GL();
  std::vector<std::string> log;
  Logger a("A", &log, anim.get()), b("B", &log, anim.get()), c("C", &log, anim.get()), t("T", &log, anim.get());
  Logger pickable("P", &log, anim.get(), true);
  for (Logger* d : {&a, &b, &c}) anim->attachDrawable(d);
  anim->attachTranslucentDrawable(&t);
  EXPECT_TRUE(anim->hasDrawable(&b));
  // The translucent list is separate; hasDrawable does not look into it.
  EXPECT_FALSE(anim->hasDrawable(&t));
  EXPECT_TRUE(anim->hasTranslucentDrawable(&t));
  anim->draw(true);
  // Only the last entry is drawn without saving the matrix.
  EXPECT_EQ(log, (std::vector<std::string>{"A+ null", "B+ null", "C- null"}));

  // A hidden last entry still takes the "last" flag.
  log.clear();
  // C is still last, so B keeps "+" even though C itself is not drawn.
  c.hidden = true;
  anim->draw(true);
  EXPECT_EQ(log, (std::vector<std::string>{"A+ null", "B+ null"}));

  // During a pick only pickable drawables draw.
  log.clear();
  anim->attachDrawable(&pickable);
  KagPicker::instance().beginPick(0, 0);
  anim->draw(true);
  KagPicker::instance().endPick();
  // Only the pickable entry draws, and being last it gets "-". The owner stays null for the
  // animation's own list.
  EXPECT_EQ(log, (std::vector<std::string>{"P- null"}));

  std::ostringstream out;
  anim->printDrawables(out);
  EXPECT_EQ(out.str(), "  The list of drawables on this animation are:\n    A\n    B\n    C\n    P\n");
  for (Logger* d : {&a, &b, &c, &pickable}) anim->detachDrawable(d);
  anim->detachTranslucentDrawable(&t);
  std::ostringstream none;
  anim->printDrawables(none);
  EXPECT_EQ(none.str(), "  There are no drawables on this animation.\n");
}

TEST_F(KagAnimDrawTest, LateWorkAndTheLatePass) {
  ZTCL_REQUIRE_GL();
  std::vector<std::string> log;
  Logger l1("L", &log, anim.get()), l2("M", &log, anim.get()), onArm("N", &log, anim.get());
  // A child animation with the same model but no mapping and no motion.
  KagAnim child(&model, nullptr, nullptr, nullptr);
  Logger childLate("K", &log, &child);

  EXPECT_FALSE(anim->hasLateWork(true));
  child.attachLateDrawable(&childLate);
  // The child is hung on body 2, the hand. hasLateWork(false) ignores it, while hasLateWork(true)
  // includes it.
  ASSERT_TRUE(anim->insertChild(&child, -1, 2));
  EXPECT_FALSE(anim->hasLateWork(false));
  EXPECT_TRUE(anim->hasLateWork(true));
  childLate.hidden = true;
  EXPECT_FALSE(anim->hasLateWork(true)) << "hidden late drawables are no work";
  childLate.hidden = false;
  // The animation's lateBones counts as late work on its own, children or not.
  anim->drawAttr.lateBones = 1;
  EXPECT_TRUE(anim->hasLateWork(false));
  anim->drawAttr.lateBones = 0;

  anim->attachLateDrawable(&l1);
  anim->attachLateDrawable(&l2);
  anim->attachBodyLateDrawable(1, &onArm);
  anim->matrix.setOrigin(KtPoint(0, 0, 5));
  // The animation's own late list comes first, each entry saved except none is last there. Then
  // come the bodies: the arm's drawable, last of its list with "-", and the child on the hand.
  anim->drawLate(true);
  // The animation's late drawables, then per body under its posed world matrix:
  // the arm's drawable (the last of its list), then the child on the hand.
  EXPECT_EQ(log, (std::vector<std::string>{"L+ null", "M+ null", "N- null", "K+ null"}));
  // x 3 from the posed arm, z 5 from the animation's matrix; the stack is back to depth 1
  // afterwards.
  EXPECT_EQ(onArm.modelView.m[12], 3.0f);
  EXPECT_EQ(onArm.modelView.m[14], 5.0f);
  EXPECT_EQ(KgMatrixStackDepth(0), 1);

  // Without a record at the current frame only the animation-wide part runs.
  log.clear();
  // Frame 5 has no record, so the per-body part, the child included, is skipped.
  anim->setFrame(5);
  anim->drawLate(true);
  EXPECT_EQ(log, (std::vector<std::string>{"L+ null", "M+ null"}));
  anim->detachLateDrawable(&l1);
  anim->detachLateDrawable(&l2);
  anim->detachBodyLateDrawable(1, &onArm);
  child.detachLateDrawable(&childLate);
  // The child is removed before it goes out of scope.
  anim->removeChild(&child);
}

TEST_F(KagAnimDrawTest, LateBonesWaitForTheLatePass) {
  ZTCL_REQUIRE_GL();
  body(1)->addBone(KagBone(KtPoint(0, 0, 0), KtPoint(0, 0, 1)));
  anim->drawBones = 1;
  testgl::GLCallRecorder rec({"glBegin", "glCallList"});
  anim->draw(true);
  // The squares use vertex arrays, so every glBegin here comes from the bone.
  int bone = rec.count("glBegin");  // the squares go through vertex arrays
  EXPECT_GT(bone, 0);
  rec.clear();
  anim->drawLate(true);
  EXPECT_EQ(rec.count("glBegin"), 0) << "no late work";

  // lateBones moves the bone out of the main pass and into the late pass, with the same call
  // count.
  anim->drawAttr.lateBones = 1;
  rec.clear();
  anim->draw(true);
  EXPECT_EQ(rec.count("glBegin"), 0) << "bones left to the late pass";
  rec.clear();
  anim->drawLate(true);
  EXPECT_EQ(rec.count("glBegin"), bone);

  // A selected current body's bones in the current selection material, taken off after.
  KagMaterial highlight;
  // Compiled so it has a display list whose number the recorder can match.
  highlight.compile();
  KagAnim::selectionStyle = 1;
  KagAnim::currentSelectionMaterial = &highlight;
  anim->bodyRecord(1)->selected = 1;
  anim->bodyRecord(1)->isCurrent = 1;
  rec.clear();
  anim->drawLate(true);
  bool applied = false;
  for (const testgl::GLCall& c : rec.calls())
    if (c.name == "glCallList" && c.args[0] == highlight.displayList()) applied = true;
  EXPECT_TRUE(applied);
  // The highlight is removed from the body after its bones are drawn.
  EXPECT_EQ(body(1)->overrideMaterial, nullptr);
  KagAnim::selectionStyle = 0;
  KagAnim::currentSelectionMaterial = nullptr;

  // Hidden bodies show no late bones.
  anim->hideBody(1);
  rec.clear();
  anim->drawLate(true);
  EXPECT_EQ(rec.count("glBegin"), 0);
  EXPECT_EQ(KgMatrixStackDepth(0), 1);
  highlight.deleteDisplayList();
}

TEST_F(KagAnimDrawTest, TreeWalks) {
  ZTCL_REQUIRE_GL();
  // The child on the arm has a model of its own: 0 -> 1 -> 2, no geometry.
  KagModel other;
  testbody::fillBodyTable(other, 3);
  other.bodies()[0]->addChild(other.bodies()[1]);
  other.bodies()[1]->addChild(other.bodies()[2]);
  std::vector<std::string> log;
  // onBody rides on the arm with its own three-body model. whole and hidden are children of the
  // entire animation, without models.
  KagAnim onBody(&other, nullptr, nullptr, nullptr), whole(nullptr, nullptr, nullptr, nullptr),
      hidden(nullptr, nullptr, nullptr, nullptr);
  Logger t("T", &log, anim.get()), u("U", &log, &onBody), v("V", &log, &whole), w("W", &log, &hidden);
  Logger d("D", &log, &onBody);
  ASSERT_TRUE(anim->insertChild(&onBody, -1, 1));
  ASSERT_TRUE(anim->addChild(&whole));
  ASSERT_TRUE(anim->addChild(&hidden));
  hidden.hidden = true;
  anim->matrix.setOrigin(KtPoint(0, 0, 5));
  onBody.matrix.setOrigin(KtPoint(0, 1, 0));

  // Nothing translucent anywhere: no walk at all.
  testgl::GLCallRecorder rec({"glPushMatrix"});
  // With no translucent drawable anywhere the walk pushes no matrix at all.
  anim->drawTranslucentTree(true);
  EXPECT_EQ(rec.count("glPushMatrix"), 0);

  anim->attachTranslucentDrawable(&t);
  onBody.attachTranslucentDrawable(&u);
  whole.attachTranslucentDrawable(&v);
  hidden.attachTranslucentDrawable(&w);
  onBody.attachDrawable(&d);
  // Drawing once poses the arm, which the walks below need for the arm's world matrix.
  anim->draw(true);  // poses the arm
  log.clear();
  anim->drawTranslucentTree(true);
  // W is skipped because its animation is hidden; the others come in tree order.
  EXPECT_EQ(log, (std::vector<std::string>{"T+ null", "U+ null", "V+ null"}));
  // The child on the arm draws under the arm's world matrix and its own.
  EXPECT_EQ(u.modelView.m[12], 3.0f);
  EXPECT_EQ(u.modelView.m[13], 1.0f);
  EXPECT_EQ(u.modelView.m[14], 5.0f);
  EXPECT_EQ(KgMatrixStackDepth(0), 1);

  // Without drawables anywhere; the flags come back.
  log.clear();
  // The walk turns drawables off and must put drawDrawables back to 1 on every animation it
  // visits.
  anim->drawTreeWithoutDrawables(true);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(anim->drawDrawables, 1);
  EXPECT_EQ(onBody.drawDrawables, 1);

  // Hidden bodies: only an animation with a hidden body draws.
  onBody.attachBodyDrawable(1, &d);
  // No animation has a hidden body yet, so nothing draws.
  anim->drawHiddenBodiesTree(true);
  EXPECT_TRUE(log.empty());
  onBody.hideBody(2);
  anim->drawHiddenBodiesTree(true);
  // "anim" here means the owner is onBody, the animation D was built with, and D sits on onBody's
  // body 1.
  EXPECT_EQ(log, (std::vector<std::string>{"D+ anim"}));
  EXPECT_EQ(d.modelView.m[12], 3.0f) << "under the parent's arm";
  EXPECT_EQ(d.modelView.m[13], 1.0f);
  EXPECT_EQ(KgMatrixStackDepth(0), 1);

  onBody.detachBodyDrawable(1, &d);
  onBody.detachDrawable(&d);
  // Children are removed before they go out of scope.
  for (KagAnim* a : {&onBody, &whole, &hidden}) anim->removeChild(a);
  anim->detachTranslucentDrawable(&t);
}

TEST_F(KagAnimDrawTest, RedrawEntryPoints) {
  ZTCL_REQUIRE_GL();
  KagMaterial own;
  anim->drawAttr.overrideMaterial = &own;
  // redraw must not compile the override material; draw compiles it once and reuses the list.
  anim->redraw(true);
  EXPECT_EQ(own.displayList(), 0u) << "redraw compiles nothing";
  anim->draw(true);
  unsigned list = own.displayList();
  EXPECT_NE(list, 0u);
  anim->draw(true);
  EXPECT_EQ(own.displayList(), list) << "compiled once";
  // The model's own materials are compiled only through compileMaterials, never by draw.
  EXPECT_EQ(material->displayList(), 0u) << "the model's materials wait for compileMaterials";

  KagAnim child(&model, &mapping, &motion, nullptr);
  ASSERT_TRUE(anim->addChild(&child));
  anim->setFrame(1);
  // drawAtFrame moves only this animation to frame 4; the child stays at frame 1.
  anim->drawAtFrame(true, 4);
  EXPECT_EQ(*anim->frame, 4);
  EXPECT_EQ(*child.frame, 1) << "children keep their frame";
  anim->redrawAtFrame(true, 1);
  EXPECT_EQ(*anim->frame, 1);

  anim->drawDrawables = 0;
  // drawDrawables was 0 before the call and stays 0: the flag is put back to its prior value, not
  // forced to 1.
  anim->redrawWithoutDrawables(true);
  EXPECT_EQ(anim->drawDrawables, 0);
  anim->removeChild(&child);
  anim->drawAttr.overrideMaterial = nullptr;
  // Deleted here because the material's display list was compiled by draw above.
  own.deleteDisplayList();
}

}  // namespace

}  // namespace ZTCL_TEST_FILE_ID

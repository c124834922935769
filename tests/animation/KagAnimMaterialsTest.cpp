// Draw attributes, material alpha and the display lists of an animation's materials.
#include <gtest/gtest.h>

#include <memory>

#include "animation/KagAnim.h"
#include "graphics/KagBody.h"
#include "graphics/KagMaterial.h"
#include "graphics/KagModel.h"
#include "graphics/KgGL.h"
#include "math/KtFColor.h"
#include "model/Ka_MatAttr.h"
#include "tests/support/GLTestContext.h"
#include "tests/support/BodyTestSupport.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

// A model of a root and one body, with one numbered material; the animation
// over it has its palette.
class KagAnimMaterialsTest : public ::testing::Test {
protected:
  // Builds two bodies with body 1 under body 0, and appends one material with a diffuse attribute
  // to the model. The assert requires that setting the model leaves the animation with a palette
  // of eight materials. A fatal failure here skips the test body.
  void SetUp() override {
    testbody::fillBodyTable(model, 2);
    model.bodies()[0]->addChild(model.bodies()[1]);
    material = new KagMaterial;
    material->addDiffuseAttr();
    model.materials().append(material);
    anim = std::make_unique<KagAnim>(&model, nullptr, nullptr, nullptr);
    anim->setModel(&model);
    ASSERT_EQ(anim->paletteMaterials.count(), 8);
  }

  // Every palette material's alpha is set to a.
  bool paletteAlpha(float a) const {
    // Returns false at the first palette material whose alpha is unset or not exactly a. The float
    // comparison is exact, which works here because the values tested are stored unchanged.
    for (KagMaterial* m : anim->paletteMaterials)
      if (!m->alpha().isSet() || *m->alpha().constValue() != a) return false;
    return true;
  }
  // A display list of 0 means the material is not compiled, so false means at least one palette
  // material lacks a list.
  bool paletteCompiled() const {
    for (KagMaterial* m : anim->paletteMaterials)
      if (m->displayList() == 0) return false;
    return true;
  }

  KagModel model;
  KagMaterial* material = nullptr;
  // Members are destroyed in reverse order, so the animation goes before the model it points to.
  std::unique_ptr<KagAnim> anim;
};

TEST_F(KagAnimMaterialsTest, AlphaReachesCompiledModelMaterialsOnlyAfterTheyAreReleased) {
  ZTCL_REQUIRE_GL();
  // Compiling without recursion gives the model's material a nonzero list.
  anim->compileMaterials(false);
  ASSERT_NE(material->displayList(), 0u);
  // Returns true because the palette changed. The compiled model material is left as it is, and
  // the repeat call at 61 returns false because nothing new is set.
  EXPECT_TRUE(anim->setMaterialAlpha(0, false, 0.5f));  // the palette takes it
  EXPECT_EQ(anim->materialAlpha, 0.5f);
  EXPECT_FALSE(material->alpha().isSet()) << "a compiled model material keeps its list and its alpha";
  EXPECT_TRUE(paletteAlpha(0.5f));
  EXPECT_FALSE(anim->setMaterialAlpha(0, false, 0.5f)) << "nothing changes";

  // Once released, the model material has list 0 and the palette is no longer fully compiled, so
  // the same alpha now reaches the model material.
  anim->releaseMaterials(false);
  EXPECT_EQ(material->displayList(), 0u);
  EXPECT_FALSE(paletteCompiled());
  EXPECT_TRUE(anim->setMaterialAlpha(0, false, 0.5f));
  EXPECT_EQ(*material->alpha().constValue(), 0.5f);
  EXPECT_FALSE(anim->setMaterialAlpha(0, false, 0.5f));
  // Clearing removes the model material's alpha, but the palette keeps 0.5. materialAlpha goes
  // back to -1, which the tests treat as no stored alpha, so a second clear returns false.
  EXPECT_TRUE(anim->clearMaterialAlpha(0, false));
  EXPECT_FALSE(material->alpha().isSet());
  EXPECT_TRUE(paletteAlpha(0.5f)) << "the palette keeps its alpha";
  EXPECT_EQ(anim->materialAlpha, -1.0f);
  EXPECT_FALSE(anim->clearMaterialAlpha(0, false));
}

TEST_F(KagAnimMaterialsTest, AlphaOverTheTreeAndReapplied) {
  // The grandchild has no model, so its override material is the only material it can set.
  KagAnim child(&model, nullptr, nullptr, nullptr), grandchild(nullptr, nullptr, nullptr, nullptr);
  KagMaterial own;
  ASSERT_TRUE(anim->addChild(&child));
  ASSERT_TRUE(child.addChild(&grandchild));
  grandchild.drawAttr.overrideMaterial = &own;

  // With recursion the alpha reaches the grandchild's stored value and its override material.
  EXPECT_TRUE(anim->setMaterialAlpha(7, true, 0.25f));
  EXPECT_EQ(grandchild.materialAlpha, 0.25f);
  EXPECT_EQ(*own.alpha().constValue(), 0.25f);
  EXPECT_TRUE(anim->hasExplicitAlpha(false)) << "the model's material";

  // The grandchild's override material alone has an alpha.
  material->clearAlpha();
  KagAnim lone(&model, nullptr, nullptr, nullptr);
  // With the model material cleared, the only alpha left is on the grandchild's override, so only
  // the recursive query finds it.
  EXPECT_FALSE(lone.hasExplicitAlpha(true));
  EXPECT_FALSE(anim->hasExplicitAlpha(false));
  EXPECT_TRUE(anim->hasExplicitAlpha(true));

  // Reapplying sets the stored alpha again, or removes it where none is stored.
  own.clearAlpha();
  // The stored 0.25 is set again on both the override and the model material. The grandchild,
  // whose stored value was reset to -1, removes its override's alpha instead.
  EXPECT_TRUE(anim->reapplyMaterialAlpha(0, true));
  EXPECT_EQ(*own.alpha().constValue(), 0.25f);
  EXPECT_EQ(*material->alpha().constValue(), 0.25f);
  grandchild.materialAlpha = -1.0f;
  EXPECT_TRUE(grandchild.reapplyMaterialAlpha(0, false));
  EXPECT_FALSE(own.alpha().isSet());

  EXPECT_TRUE(anim->clearMaterialAlpha(0, true));
  EXPECT_EQ(child.materialAlpha, -1.0f);
  // The palette still holds 0.5, yet the tree reports no explicit alpha.
  EXPECT_FALSE(anim->hasExplicitAlpha(true)) << "palettes are not asked";
  // Unlinks the locals before they are destroyed, so the fixture's animation keeps no pointers to
  // them.
  grandchild.drawAttr.overrideMaterial = nullptr;
  child.removeChild(&grandchild);
  anim->removeChild(&child);
}

TEST_F(KagAnimMaterialsTest, OverrideMaterialTintsThePalette) {
  KagMaterial coloured, plain;
  KaMatDiffuseAttr* diffuse = coloured.addDiffuseAttr();
  diffuse->r = 0.2f;
  diffuse->g = 0.4f;
  diffuse->b = 0.6f;
  KagAnim child(&model, nullptr, nullptr, nullptr);
  ASSERT_TRUE(anim->addChild(&child));
  anim->paletteDirty = 0;
  anim->drawAttr.paletteTint = 0.3f;

  struct Case {
    KagMaterial* material;
    float r, g, b, amount;
  } cases[] = {{&coloured, 0.2f, 0.4f, 0.6f, 0.3f}, {&plain, 1, 1, 1, 0.3f}, {nullptr, 0, 0, 0, 0}};
  for (const Case& c : cases) {
    anim->setOverrideMaterial(c.material, true);
    EXPECT_EQ(anim->drawAttr.overrideMaterial, c.material);
    EXPECT_EQ(child.drawAttr.overrideMaterial, c.material);
    for (KagMaterial* m : anim->paletteMaterials) {
      EXPECT_EQ(m->tintColor().r, c.r);
      EXPECT_EQ(m->tintColor().g, c.g);
      EXPECT_EQ(m->tintColor().b, c.b);
      EXPECT_EQ(m->tintAmount(), c.amount);
    }
    EXPECT_EQ(anim->paletteDirty, 1) << "uncompiled palette";
  }

  // Without a model only the pointer is stored.
  anim->setOverrideMaterial(&coloured, false);
  // After the model is removed, clearing the override leaves the palette's tint amount at the 0.3
  // from the coloured override.
  anim->setModel(nullptr);
  anim->setOverrideMaterial(nullptr, false);
  EXPECT_EQ(anim->drawAttr.overrideMaterial, nullptr);
  EXPECT_EQ(anim->paletteMaterials[0]->tintAmount(), 0.3f);
  anim->removeChild(&child);
}

TEST_F(KagAnimMaterialsTest, DrawAttributesCopiedOverTheTree) {
  KagAnim child(&model, nullptr, nullptr, nullptr);
  ASSERT_TRUE(anim->addChild(&child));
  child.drawAttr.overrideColor.set(0xFF0000FF);
  KagAnimDrawAttr_t attr;
  attr.hasStyle = 1;
  attr.style = 2;
  attr.wireframe = 1;
  attr.paletteTint = 0.75f;
  // Without recursion only the animation's own attributes change. With recursion the whole struct
  // is copied, so the child loses the colour set at 152.
  anim->assignDrawAttr(attr, false);
  EXPECT_EQ(anim->drawAttr.style, 2);
  EXPECT_EQ(child.drawAttr.style, 0);
  anim->assignDrawAttr(attr, true);
  EXPECT_EQ(child.drawAttr.style, 2);
  EXPECT_EQ(child.drawAttr.wireframe, 1);
  EXPECT_EQ(child.drawAttr.paletteTint, 0.75f);
  EXPECT_FALSE(child.drawAttr.overrideColor.isSet()) << "an unset colour is copied too";
  anim->removeChild(&child);
}

TEST_F(KagAnimMaterialsTest, DisplayListsComeAndGoWithCompileAndRelease) {
  ZTCL_REQUIRE_GL();
  KagMaterial current, selected, own, late;
  // These are static, so they are reset at the end, before the locals they point to are destroyed.
  KagAnim::currentSelectionMaterial = &current;
  KagAnim::selectionMaterial = &selected;
  KagAnim child(&model, nullptr, nullptr, nullptr);
  ASSERT_TRUE(anim->addChild(&child));
  child.drawAttr.overrideMaterial = &own;

  // The main draw compiles a dirty palette, and nothing else.
  anim->draw(true);
  EXPECT_EQ(anim->paletteDirty, 0);
  EXPECT_TRUE(paletteCompiled());
  EXPECT_EQ(material->displayList(), 0u);
  EXPECT_EQ(current.displayList(), 0u);

  anim->compileMaterials(true);
  for (KagMaterial* m : {material, &current, &selected, &own}) EXPECT_NE(m->displayList(), 0u);
  unsigned list = current.displayList();
  // A second compile keeps the list number already held by a selection material.
  anim->compileMaterials(false);
  EXPECT_EQ(current.displayList(), list) << "a compiled selection material is kept";

  anim->drawAttr.overrideMaterial = &late;  // never compiled: list 0
  anim->releaseMaterials(true);
  for (KagMaterial* m : {material, &current, &selected, &own, &late}) EXPECT_EQ(m->displayList(), 0u);
  EXPECT_FALSE(paletteCompiled());
  EXPECT_FALSE(KgPrintGLErrors("release"));

  anim->drawAttr.overrideMaterial = nullptr;
  child.drawAttr.overrideMaterial = nullptr;
  KagAnim::currentSelectionMaterial = nullptr;
  KagAnim::selectionMaterial = nullptr;
  anim->removeChild(&child);
}

}  // namespace

}  // namespace ZTCL_TEST_FILE_ID

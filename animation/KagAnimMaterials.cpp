// Draw attributes, material alpha and the display lists of an animation's materials.
#include "animation/KagAnim.h"
#include "graphics/KagMaterial.h"
#include "graphics/KagModel.h"
#include "math/KtFColor.h"
#include "model/Ka_MatAttr.h"

namespace {

// The selection materials and the override material, each when present.
template <class Fn>
void forOwnMaterials(const KagAnim& a, Fn fn) {
  // The two selection materials are shared statics, so every animation visits the same ones. Null
  // entries are skipped.
  for (KagMaterial* m : {KagAnim::currentSelectionMaterial, KagAnim::selectionMaterial, a.drawAttr.overrideMaterial})
    if (m) fn(m);
}

}  // namespace

// Replaces the whole attribute block, override material included. Unlike setOverrideMaterial, this
// leaves the palette tint unchanged.
void KagAnim::assignDrawAttr(const KagAnimDrawAttr_t& attr, bool recursive) {
  drawAttr = attr;
  if (recursive)
    for (KagAnim* child : children)
      if (child) child->assignDrawAttr(attr, true);
}

// With a model, the palette is tinted by the material's diffuse colour, at the strength in
// drawAttr.paletteTint. The colour is white when the material has no RGB diffuse attribute.
// Setting a null material clears the tint.
void KagAnim::setOverrideMaterial(KagMaterial* material, bool recursive) {
  drawAttr.overrideMaterial = material;
  if (model) {
    if (material) {
      KtFColor diffuse(1.0f, 1.0f, 1.0f);
      if (const auto* rgb = dynamic_cast<const Ka_MatRGBAttr*>(material->findAttr(Ka_MatAttr::kDiffuse)))
        diffuse = *rgb;
      setPaletteTint(diffuse, drawAttr.paletteTint);
    } else {
      clearPaletteTint();
    }
  }
  if (recursive)
    for (KagAnim* child : children)
      if (child) child->setOverrideMaterial(material, true);
}

bool KagAnim::applyMaterialAlpha(uint8_t flag, bool recursive, float alpha) {
  bool changed = model && model->setMaterialAlphas(alpha);
  // Each call is placed before the || so it still runs after changed has become true. With the
  // order reversed, the remaining materials would be skipped.
  forOwnMaterials(*this, [&](KagMaterial* m) { changed = m->setAlpha(alpha) || changed; });
  for (KagMaterial* m : paletteMaterials)
    if (m) changed = m->setAlpha(alpha) || changed;
  if (recursive)
    for (KagAnim* child : children)
      if (child) changed = child->applyMaterialAlpha(flag, true, alpha) || changed;
  return changed;
}

bool KagAnim::removeMaterialAlpha(uint8_t flag, bool recursive) {
  bool changed = model && model->clearMaterialAlphas();
  // The palette keeps its alpha.
  forOwnMaterials(*this, [&](KagMaterial* m) { changed = m->clearAlpha() || changed; });
  // -1 is the value that reapplyMaterialAlpha reads as no stored alpha.
  materialAlpha = -1.0f;
  if (recursive)
    for (KagAnim* child : children)
      if (child) changed = child->removeMaterialAlpha(flag, true) || changed;
  return changed;
}

// Only records the value. applyMaterialAlpha does the actual changes.
void KagAnim::storeMaterialAlpha(uint8_t flag, bool recursive, float alpha) {
  materialAlpha = alpha;
  if (recursive)
    for (KagAnim* child : children)
      if (child) child->storeMaterialAlpha(flag, true, alpha);
}

// The value is stored before it is applied, so reapplyMaterialAlpha later finds the same value.
// Render elements are rebuilt only on this animation's model, and only when something changed.
bool KagAnim::setMaterialAlpha(uint8_t flag, bool recursive, float alpha) {
  storeMaterialAlpha(flag, recursive, alpha);
  bool changed = applyMaterialAlpha(flag, recursive, alpha);
  if (changed && model) model->rebuildRenderElements();
  return changed;
}

bool KagAnim::clearMaterialAlpha(uint8_t flag, bool recursive) {
  bool changed = removeMaterialAlpha(flag, recursive);
  if (changed && model) model->rebuildRenderElements();
  return changed;
}

// Each animation is restored from its own stored value, not from this one's. An animation holding
// 0.5 gets 0.5 again, and one holding -1 has its alpha removed. No rebuild happens here.
bool KagAnim::reapplyMaterialAlpha(uint8_t flag, bool recursive) {
  bool changed =
      materialAlpha != -1.0f ? applyMaterialAlpha(flag, false, materialAlpha) : removeMaterialAlpha(flag, false);
  if (recursive)
    for (KagAnim* child : children)
      if (child) changed = child->reapplyMaterialAlpha(flag, true) || changed;
  return changed;
}

// Returns true at the first explicit alpha found on the model, on the own materials, or, when
// recursive, on any descendant. Palette materials are not checked.
bool KagAnim::hasExplicitAlpha(bool recursive) const {
  if (model && model->hasExplicitAlpha()) return true;
  bool found = false;
  forOwnMaterials(*this, [&](KagMaterial* m) { found = found || m->alpha().isSet(); });
  if (found) return true;
  if (recursive)
    for (const KagAnim* child : children)
      if (child && child->hasExplicitAlpha(true)) return true;
  return false;
}

void KagAnim::compileMaterials(bool recursive) {
  if (model) model->compileMaterials();
  forOwnMaterials(*this, [](KagMaterial* m) {
    // An own material is compiled only while it has no display list. compilePalette compiles every
    // non-null palette material regardless.
    if (m->displayList() < 1) m->compile();
  });
  compilePalette();
  if (recursive)
    for (KagAnim* child : children)
      if (child) child->compileMaterials(true);
}

void KagAnim::releaseMaterials(bool recursive) {
  if (model) model->deleteMaterialLists();
  forOwnMaterials(*this, [](KagMaterial* m) {
    // Only display lists that exist are deleted.
    if (m->displayList() >= 1) m->deleteDisplayList();
  });
  releasePaletteLists();
  if (recursive)
    for (KagAnim* child : children)
      if (child) child->releaseMaterials(true);
}

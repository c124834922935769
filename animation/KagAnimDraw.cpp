// Drawing an animation: the per-body draw set-up, the main and late passes,
// the drawables on bodies, the tree walks and the redraw entry points.
#include <algorithm>
#include <ostream>

#include "animation/KagAnim.h"
#include "graphics/KagBody.h"
#include "graphics/KagBodyDrawContext.h"
#include "graphics/KagMaterial.h"
#include "graphics/KagModel.h"
#include "graphics/KagPicker.h"
#include "graphics/KgDrawingArea.h"
#include "graphics/KgGL.h"
#include "graphics/KgTexture.h"
#include "motion/KaFrame.h"
#include "motion/KaUnlockedMapping.h"

namespace {

// A drawable may draw now when it is shown and, during a pick, pickable.
bool mayDraw(const KagDrawable* d) {
  // A null drawable never draws; during a pick, only pickable ones draw.
  return d && !d->hidden && (d->isPickable() || !KagPicker::instance().isPicking());
}

// Whether a live node follows the node.
bool liveAfter(const KtDLListNode* node) {
  // Nodes marked deleted are skipped, so a live entry followed only by deleted nodes counts as the
  // last.
  for (const KtDLListNode* n = node->next; n; n = n->next)
    if (!n->deleted) return true;
  return false;
}

// Every drawable of the list that may draw now: draw(true) while more
// entries follow, draw(last) for the last entry. after runs after every entry.
template <class After>
void drawList(const KtList<KagDrawable*>& list, bool last, After after) {
  // Example with list [A, B] and last false: A draws with true, B with false.
  for (KtListReadCursor<KagDrawable*> c(&list); !c.atEnd(); c.next()) {
    KagDrawable* d = c.item();
    if (mayDraw(d)) d->draw(liveAfter(c.node()) ? true : last);
    // after runs for every entry, including one that mayDraw rejected.
    after();
  }
}

void drawList(const KtList<KagDrawable*>& list, bool last) {
  drawList(list, last, [] {});
}

// The palette when it holds all eight materials, else null.
const KtArray<KagMaterial*>* fullPalette(const KagAnim& a) {
  // Any count other than eight yields null, and the bone materials are then left unset.
  return a.paletteMaterials.count() == 8 ? &a.paletteMaterials : nullptr;
}

// Pulls depth toward the viewer: the projection P becomes P × D, D the
// identity with z translation -64 / 2^bits. False, nothing pushed, without a
// current drawing area whose depth size is known.
bool pushDepthOffset() {
  KgDrawingArea* area = KgDrawingArea::current();
  if (!area || area->depthSize() < 0) return false;
  // The depth size is capped at 16 bits; e.g. a 24-bit buffer gives -64 / 65536 = -0.0009765625.
  int bits = std::min(area->depthSize(), 16);
  KgMatrixMode(1);
  KgPushMatrix();
  KtCoordSystem p, d, out;
  KgGetCurrentMatrix(p.m);
  // d is only changed at (3, 2) from the identity it is assumed to start as.
  d(3, 2) = -64.0f / float(1 << bits);
  KtCoordSystem::multiply(out, p, d);
  KgLoadMatrixf(out.m);
  // Matrix mode 0 is made current again, because drawMain's later pushes and multiplies must land
  // on that stack.
  KgMatrixMode(0);
  return true;
}

// Call only after pushDepthOffset returned true; otherwise this pops a matrix that was never
// pushed.
void popDepthOffset() {
  KgMatrixMode(1);
  KgPopMatrix();
  KgMatrixMode(0);
}

// Each texture with frames of the mapped materials shows the frame that its
// variable's value names (1-based, kept within the texture's frames).
void setTextureFrames(const KagModel& model, const KaUnlockedMapping& mapping, const KaFrame& record) {
  for (KtListReadCursor<KaUnlockedMapping::MaterialTextureIndexMap*> c(&mapping.materialTextureIndexMaps());
       !c.atEnd(); c.next()) {
    const KaUnlockedMapping::MaterialTextureIndexMap* map = c.item();
    KagMaterial* material = map ? model.material(map->materialId) : nullptr;
    // sysVarId is 1-based into the record's values; any id outside 1..numValues skips the map.
    if (!material || map->sysVarId < 1 || map->sysVarId > record.numValues()) continue;
    float value = record.values()[map->sysVarId - 1].value;
    for (int t = 0; t < material->textureCount(); ++t) {
      KgTexture* texture = material->texture(t);
      int frames = texture ? texture->frameCount() : 0;
      if (frames < 1) continue;
      // Example with 4 frames: a value of 2.7 gives 2 and frame index 1, 9 gives 4 and index 3,
      // and NaN or 0.5 gives 1 and index 0.
      int i = !(value >= 1.0f) ? 1 : value >= float(frames) ? frames : int(value);
      texture->setCurrentFrame(i - 1);
    }
  }
}

}  // namespace

// ---- the per-body set-up ----

bool KagAnim::callDrawBody(KagBody* body, KagBodyDrawContext* context, KtCoordSystem& matrix, void* anim) {
  // These static trampolines receive the animation back as the opaque data pointer that drawMain
  // stores in the context.
  return static_cast<KagAnim*>(anim)->drawBody(body, *context, matrix);
}

void KagAnim::callDrawBodyDrawables(KagBody* body, KagBodyDrawContext* context, bool saveLast, void* anim) {
  static_cast<KagAnim*>(anim)->drawBodyDrawables(body, *context, saveLast);
}

bool KagAnim::drawBody(KagBody* body, KagBodyDrawContext& context, KtCoordSystem& out) {
  // A body without a record is set up from default attributes; static, so the reference outlives
  // the call.
  static const KagAnimBodyData_t kNoRecord;
  const KagAnimBodyData_t* found = bodyRecord(body->id());
  const KagAnimBodyData_t& record = found ? *found : kNoRecord;

  // The animation's attributes, with the record's own in their place.
  int style = drawAttr.style;
  // Each field starts from the animation-wide value; the record replaces style only when hasStyle
  // is set, and the two flags only when hasFlags is set.
  uint8_t wireframe = drawAttr.wireframe;
  uint8_t deform = drawAttr.deformVertices;
  KtOptional<uint32_t> color = drawAttr.overrideColor;
  KagMaterial* material = drawAttr.overrideMaterial;
  const KagAnimDrawAttr_t& own = record.drawAttr;
  if (own.hasStyle) style = own.style;
  if (own.hasFlags) {
    wireframe = own.wireframe;
    deform = own.deformVertices;
  }
  if (own.overrideColor.isSet()) color = own.overrideColor;
  if (own.overrideMaterial) material = own.overrideMaterial;

  // Selection shows only outside a pick.
  bool selectionMaterial = false;
  // Selection style 0 outlines with a box, style 1 swaps in a highlight material, and any other
  // value shows nothing; the current selection gets its own colour or material.
  if (record.selected && !KagPicker::instance().isPicking()) {
    if (selectionStyle == 0) {
      body->selectionBox = 1;
      body->outlineColor = record.isCurrent ? currentSelectionColor : KagAnim::selectionColor;
    } else if (selectionStyle == 1) {
      body->setMaterialOverride(record.isCurrent ? currentSelectionMaterial : KagAnim::selectionMaterial, true,
                                context.invertHidden);
      // This keeps the colour and material logic below from replacing the highlight.
      selectionMaterial = true;
    }
  }
  // Flags are only ever set here, never cleared.
  if (!deform) body->freeze = 1;
  body->axisLength = markSizePercent;
  if (record.hidden) body->hidden = 1;
  if (record.showMark) body->axesMode = markVariant ? 2 : 1;
  // The body with id 0 takes none of the style, colour, material or display flags below.
  if (body->id() != 0) {
    if (style == 1) body->flatShading = 1;
    if (style == 2) body->boxMode = 1;
    if (wireframe) body->wireframe = 1;
    if (!selectionMaterial) {
      if (const uint32_t* c = color.constValue()) {
        body->setOverrideColor(*c);
      } else if (!material) {
        body->clearOverrideColor();
        body->clearMaterialOverride(context.invertHidden);
      } else {
        body->setMaterialOverride(material, !usePaletteMaterials, context.invertHidden);
      }
    }
    if (drawElements) body->drawGeometry = 1;
    if (drawBones) body->showBones = 1;
    if (drawAttr.lateBones) body->bonesOnlyWhilePicking = 1;
  }

  // On false, no matrix has been multiplied onto the stack.
  if (!mapping || !hasMotion()) return false;
  if (!bodyMatrix(out, *body, currentFrameRecord(false))) return false;
  // The matrix is both applied here and handed back through out.
  KgMultMatrixf(out.m);
  return true;
}

void KagAnim::drawBodyDrawables(KagBody* body, KagBodyDrawContext& context, bool saveLast) {
  KagAnimBodyData_t* record = bodyRecord(body->id());
  if (!record) return;
  if (drawDrawables) {
    // saveLast is handed on as last. Culling and shading are restored from *cullState, which
    // drawMain set, and from !smoothShading after each drawable. Afterwards the style-1 highlight
    // that drawBody put on a selected body is cleared, so it covers only this body's geometry and
    // drawables.
    drawList(record->drawables, saveLast, [this] {
      // A drawable may have changed them.
      KgSetBackFaceCulling(*cullState != 0);
      KgSetSmoothShading(!smoothShading);
    });
  }
  // The highlight material drawBody put on.
  if (selectionStyle == 1 && record->selected) body->clearMaterialOverride(context.invertHidden);
}

// ---- the passes ----

void KagAnim::drawMain(bool saveMatrix, bool translucentPass, bool noShadowGroup, bool hiddenOnly) {
  KagPicker& picker = KagPicker::instance();
  // A non-pickable animation draws nothing at all during a pick.
  if (!pickable && picker.isPicking()) return;
  // A translucent pass is skipped for a model without translucency, unless it is a hidden-only
  // pass.
  if (translucentPass && !hiddenOnly && !(model && model->hasTranslucency())) return;
  // The palette is compiled at most once after each change.
  if (paletteDirty) {
    compilePalette();
    paletteDirty = 0;
  }
  // Every push here must be balanced: the owner is popped at the end, the depth offset only if
  // offset is true, and the matrix only if saveMatrix is set.
  picker.pushOwner(this);
  bool offset = depthOffset && pushDepthOffset();
  if (saveMatrix) KgPushMatrix();
  // Without saveMatrix, the animation's matrix stays on the caller's stack.
  KgMultMatrixf(matrix.m);

  // The model draws only in the group matching its noShadows flag. Example: with noShadows set,
  // the normal pass (noShadowGroup false) skips it and drawNoShadowTree draws it.
  bool drawModel = (noShadows != 0) == noShadowGroup && model;
  // When every body is hidden, the model still draws if something is selected or a child hangs
  // from a body; hidden-only passes skip this check.
  if (drawModel && allBodiesHidden && !hiddenOnly)
    drawModel = anySelected() || anyChildOnBody();
  const KaFrame* record = nullptr;
  if (drawModel && hasMotion()) {
    // A frame below 1 yields no record, and the model is then not drawn.
    record = *frame >= 1 ? currentFrameRecord(false) : nullptr;
    drawModel = record != nullptr;
  }
  if (drawModel) {
    // Without a mapping, posing, slider values and texture frames all get a null record.
    if (!mapping) record = nullptr;
    // Posing is needed for late work, which uses the bodies' world matrices, or when elements draw
    // outside style 2.
    if (hasLateWork(true) || (drawAttr.style != 2 && drawElements)) poseBodyTree(model->body(0), record);
    applySliderValues(record);
    if (record) setTextureFrames(*model, *mapping, *record);

    KagBodyDrawContext context;
    context.preDraw = callDrawBody;
    context.preDrawData = this;
    context.postDraw = callDrawBodyDrawables;
    context.postDrawData = this;
    context.translucentPass = translucentPass;
    context.recomputeNormals = drawAttr.recomputeNormals != 0;
    context.axesWhenHidden = markHiddenBodies != 0;
    context.invertHidden = hiddenOnly;
    context.extraDrawFlag = extraDrawFlag;
    // Bone materials are used only when the palette is enabled and full.
    context.boneMaterials = usePaletteMaterials ? fullPalette(*this) : nullptr;

    // Hidden-only and translucent passes always cull; the choice is stored in *cullState so that
    // drawBodyDrawables restores the same value.
    uint8_t cull = hiddenOnly || translucentPass ? 1 : drawAttr.cullBackFaces;
    *cullState = cull;
    KgSetBackFaceCulling(cull != 0);
    KgSetSmoothShading(!smoothShading);
    model->draw(context);
  }

  // The animation's own drawables draw only in the opaque, shadowed pass, with a null owner pushed
  // above this animation for their duration.
  if (drawDrawables && !translucentPass && !noShadowGroup) {
    picker.pushOwner(nullptr);
    drawList(drawables, false);
    picker.popOwner();
  }
  if (offset) popDepthOffset();
  if (saveMatrix) KgPopMatrix();
  picker.popOwner();
}

// Late work is any shown late drawable, late bones on a model, or a shown late drawable on a
// record whose bodyId is not -1; with recursive set, the children are checked too.
bool KagAnim::hasLateWork(bool recursive) const {
  auto shown = [](const KtList<KagDrawable*>& list) {
    for (KtListReadCursor<KagDrawable*> c(&list); !c.atEnd(); c.next())
      if (c.item() && !c.item()->hidden) return true;
    return false;
  };
  if (shown(lateDrawables)) return true;
  if (drawAttr.lateBones && model) return true;
  for (const KagAnimBodyData_t& r : bodyData)
    if (r.bodyId != -1 && shown(r.lateDrawables)) return true;
  if (recursive)
    for (const KagAnim* child : children)
      if (child && child->hasLateWork(true)) return true;
  return false;
}

void KagAnim::drawLate(bool saveMatrix) {
  // A subtree with no late work returns before any matrix is pushed.
  if (!hasLateWork(true)) return;
  if (saveMatrix) KgPushMatrix();
  KgMultMatrixf(matrix.m);
  // Children hung from a body are not drawn here; the body loop below draws each record's
  // childAnims under that body's world matrix.
  for (KagAnim* child : children)
    if (child && !child->hidden && !child->parentBody) child->drawLate(true);
  drawList(lateDrawables, true);

  // With motion but no record for the current frame, the body loop is skipped; without motion,
  // bodies are posed with a null record.
  const KaFrame* record = hasMotion() ? currentFrameRecord(false) : nullptr;
  if (model && (!hasMotion() || record)) {
    poseBodyTree(model->body(0), record);
    // Late bones require both lateBones and drawBones.
    bool lateBones = drawAttr.lateBones && drawBones;
    for (KagAnimBodyData_t& r : bodyData) {
      KagBody* body = r.bodyId != -1 ? model->body(r.bodyId) : nullptr;
      // A body is visited only when it has late drawables, child animations, or late bones to
      // draw.
      if (!body || (r.lateDrawables.isEmpty() && r.childAnims.isEmpty() && !lateBones)) continue;
      KgPushMatrix();
      // worldMatrix comes from the poseBodyTree call just above.
      KgMultMatrixf(body->worldMatrix.m);
      for (KtListReadCursor<KagAnim*> c(&r.childAnims); !c.atEnd(); c.next())
        if (c.item()) c.item()->drawLate(true);
      drawList(r.lateDrawables, false);
      // Hidden records draw no bones; the highlight is put on only for the bone draw and cleared
      // right after, along with any colour override.
      if (!r.hidden && lateBones) {
        if (selectionStyle == 1 && r.selected)
          body->setMaterialOverride(r.isCurrent ? currentSelectionMaterial : KagAnim::selectionMaterial, true, false);
        else
          body->clearMaterialOverride(false);
        body->drawBones(true, false, fullPalette(*this), drawAttr.style == 2, drawAttr.wireframe != 0,
                        drawAttr.style == 1);
        body->clearMaterialOverride(false);
        body->clearOverrideColor();
      }
      KgPopMatrix();
    }
  }
  if (saveMatrix) KgPopMatrix();
}

// ---- tree walks ----

namespace {

// Each child that is not hidden, under the animation's matrix already in
// place: one hung from the whole animation walked with "more children
// follow", one hung from a body walked with false, under the body's world
// matrix when bodyMatrix.
void walkChildren(KagAnim& a, bool bodyMatrix, void (KagAnim::*walk)(bool)) {
  // n is read once, and the loop is also bound by the live count in case a walk shrinks the list.
  int n = a.children.count();
  for (int i = 0; i < n && i < a.children.count(); ++i) {
    KagAnim* child = a.children[i];
    if (!child || child->hidden) continue;
    // The flag reaches the child as saveMatrix and depends on index, not visibility. Example: with
    // unhung children [A, B, C], A and B get true and C gets false, even if C is hidden.
    if (!child->parentBody) {
      (child->*walk)(i + 1 < n);
      continue;
    }
    // A body-hung child runs inside its own push and pop, so it is walked with false; when
    // bodyMatrix is false, it sits under the animation's matrix alone.
    KgPushMatrix();
    if (bodyMatrix) KgMultMatrixf(child->parentBody->worldMatrix.m);
    (child->*walk)(false);
    KgPopMatrix();
  }
}

}  // namespace

void KagAnim::drawTranslucentTree(bool saveMatrix) {
  // When no translucent pass is needed, neither this animation nor its children are drawn here.
  if (!needsTranslucentPass()) return;
  // drawMain restores the matrix itself, so the animation's matrix is applied again below for the
  // drawables and children.
  drawMain(true, true, false, false);
  if (saveMatrix) KgPushMatrix();
  KgMultMatrixf(matrix.m);
  for (KtListReadCursor<KagDrawable*> c(&translucentDrawables); !c.atEnd(); c.next())
    if (mayDraw(c.item())) c.item()->draw(true);
  walkChildren(*this, true, &KagAnim::drawTranslucentTree);
  if (saveMatrix) KgPopMatrix();
}

void KagAnim::drawTreeWithoutDrawables(bool saveMatrix) {
  // The children of this walk are placed without their parent body's world matrix.
  redrawWithoutDrawables(true);
  if (saveMatrix) KgPushMatrix();
  KgMultMatrixf(matrix.m);
  walkChildren(*this, false, &KagAnim::drawTreeWithoutDrawables);
  if (saveMatrix) KgPopMatrix();
}

void KagAnim::drawHiddenBodiesTree(bool saveMatrix) {
  // Only animations with some hidden body draw in this pass, but children are walked regardless.
  redrawTranslucentIfHidden(true);
  if (saveMatrix) KgPushMatrix();
  KgMultMatrixf(matrix.m);
  walkChildren(*this, true, &KagAnim::drawHiddenBodiesTree);
  if (saveMatrix) KgPopMatrix();
}

void KagAnim::drawNoShadowTree(bool saveMatrix) {
  // Draws only models whose noShadows flag is set.
  drawMain(true, false, true, false);
  if (saveMatrix) KgPushMatrix();
  KgMultMatrixf(matrix.m);
  walkChildren(*this, true, &KagAnim::drawNoShadowTree);
  if (saveMatrix) KgPopMatrix();
}

// ---- redraw entry points ----

void KagAnim::draw(bool saveMatrix) {
  // The override material gets a display list before its first draw.
  compileOverrideMaterial();
  drawMain(saveMatrix, false, false, false);
}

void KagAnim::drawAtFrame(bool saveMatrix, int f) {
  // frame is written through a pointer, so the new frame stays set after the call.
  compileOverrideMaterial();
  *frame = f;
  drawMain(saveMatrix, false, false, false);
}

// Unlike draw, this leaves the override material uncompiled.
void KagAnim::redraw(bool saveMatrix) { drawMain(saveMatrix, false, false, false); }

void KagAnim::redrawAtFrame(bool saveMatrix, int f) {
  *frame = f;
  redraw(saveMatrix);
}

void KagAnim::redrawTranslucent(bool saveMatrix) { drawMain(saveMatrix, true, false, false); }

void KagAnim::redrawTranslucentIfHidden(bool saveMatrix) {
  // The check passes false, and the draw is translucent and hidden-only.
  if (anyBodyHidden(false))
    drawMain(saveMatrix, true, false, true);
}

void KagAnim::redrawWithoutDrawables(bool saveMatrix) {
  if (!drawDrawables) {
    drawMain(saveMatrix, false, false, false);
    return;
  }
  // drawDrawables is turned off only for this one drawMain call and restored to 1; if it was
  // already 0, it is left unchanged.
  drawDrawables = 0;
  drawMain(saveMatrix, false, false, false);
  drawDrawables = 1;
}

void KagAnim::compileOverrideMaterial() {
  KagMaterial* m = drawAttr.overrideMaterial;
  // Compiles only while the material has no display list (0).
  if (m && m->displayList() == 0) m->compile();
}

// ---- attached drawables ----

bool KagAnim::hasDrawable(const KagDrawable* d) const { return drawables.contains(const_cast<KagDrawable*>(d)); }

bool KagAnim::hasTranslucentDrawable(const KagDrawable* d) const {
  return translucentDrawables.contains(const_cast<KagDrawable*>(d));
}

// An id without a record answers false.
bool KagAnim::bodyHasDrawable(int bodyId, const KagDrawable* d) const {
  const KagAnimBodyData_t* record = bodyRecord(bodyId);
  return record && record->drawables.contains(const_cast<KagDrawable*>(d));
}

void KagAnim::printDrawables(std::ostream& out) const {
  if (drawables.isEmpty()) {
    out << "  There are no drawables on this animation.\n";
    return;
  }
  out << "  The list of drawables on this animation are:\n";
  for (KtListReadCursor<KagDrawable*> c(&drawables); !c.atEnd(); c.next()) {
    out << "    ";
    // A null name writes nothing (it would fail the stream).
    if (c.item() && !c.item()->name.isNull()) out << c.item()->name;
    out << "\n";
  }
}

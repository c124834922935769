// Drawing a graphic body: the tree passes, the body itself, bones, boxes and axes.

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "graphics/KagBody.h"
#include "graphics/KagBodyDrawContext.h"
#include "graphics/KagMaterial.h"
#include "graphics/KagPicker.h"
#include "graphics/KgArrow.h"
#include "graphics/KgGL.h"

namespace {

// Draws every element one by one, in its own shading mode. Callers use it after applying an
// override material or color.
void drawElements(KagBody& body, bool flat) {
  for (int i = 0; i < body.elementCount; ++i) {
    if (flat)
      body.elements[i]->drawFlat();
    else
      body.elements[i]->drawSmooth();
  }
}

// The opaque render elements from the shared vertex arrays.
void drawVertexArrays(KagBody& body, bool flat) {
  if (body.vertices.isEmpty()) return;
  // Client arrays are bound only when drawPositions exists. Otherwise each render element draws
  // without them.
  bool arrays = body.drawPositions != nullptr;
  if (arrays) {
    glEnableClientState(GL_VERTEX_ARRAY);
    if (!flat) glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, body.drawPositions);
    glNormalPointer(GL_FLOAT, 0, body.drawNormals);
    glTexCoordPointer(2, GL_FLOAT, 0, body.drawTexCoords);
  }
  bool texturesOn = false;
  bool normalsOn = false;
  bool unitChosen = false;
  for (int i = 0; i < body.renderElementCount; ++i) {
    Kag_BodyRenderElement* r = body.renderElements[i];
    if (r->translucent) continue;
    if (arrays) {
      bool textured = r->isTextured();
      if (textured != texturesOn) {
        // The client texture unit is selected before the first toggle of texture coordinates and,
        // in flat mode, before every toggle.
        if (flat || !unitChosen) glClientActiveTexture(GL_TEXTURE0);
        unitChosen = true;
        if (textured)
          glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        else
          glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        texturesOn = textured;
      }
      // In flat mode, the normal array is on only for triangle strips and is toggled as the
      // element kind changes.
      if (flat && r->isTriangleStrip() != normalsOn) {
        normalsOn = !normalsOn;
        if (normalsOn)
          glEnableClientState(GL_NORMAL_ARRAY);
        else
          glDisableClientState(GL_NORMAL_ARRAY);
      }
    }
    if (flat)
      r->drawFlat();
    else
      r->drawSmooth();
  }
  // Turns the texture coordinate, normal and vertex arrays back off after the loop.
  if (texturesOn) {
    glClientActiveTexture(GL_TEXTURE0);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  }
  if (arrays) {
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
  }
}

void drawBox(KagBody& body, const KagBodyDrawContext& context) {
  // The override material wins over the dominant one. Without either, no box is drawn.
  KagMaterial* m = body.overrideMaterial ? body.overrideMaterial : body.dominantMaterial;
  if (!m) return;
  m->setTexturesEnabled(false);
  m->computeTranslucent();
  // An override color makes the box opaque, so it is drawn only in the opaque pass.
  bool translucent = m->isTranslucent() && !body.overrideColor.isSet();
  if (translucent == context.translucentPass) {
    if (const uint32_t* c = body.overrideColor.constValue())
      KagSetColor(*c & 0xFFFFFF, 255);
    else
      m->apply();
    if (body.wireframe)
      body.drawOutlineBox();
    else
      body.drawBoundingBox();
  }
  // Textures are turned back on and translucency recomputed after the box, whether or not it was
  // drawn.
  m->setTexturesEnabled(true);
  m->computeTranslucent();
}

void drawGeometry(KagBody& body, const KagBodyDrawContext& context) {
  bool flat = body.flatShading;
  if (body.boxMode) {
    drawBox(body, context);
    return;
  }
  // Opaque pass: override material first, then override color, then the shared vertex arrays. A
  // translucent override material or color is left to the translucent pass.
  if (!context.translucentPass) {
    if (body.overrideMaterial) {
      if (body.overrideMaterial->isTranslucent()) return;
      KagApplyOverrideMaterial(body.overrideMaterial);
      drawElements(body, flat);
    } else if (const uint32_t* c = body.overrideColor.constValue()) {
      // The alpha sits in the top byte after KgMaskColor. Any alpha below 255 belongs to the
      // translucent pass.
      if ((KgMaskColor(*c) >> 24) != 255) return;
      KagSetColor(*c & 0xFFFFFF, 255);
      drawElements(body, flat);
    } else {
      drawVertexArrays(body, flat);
    }
    return;
  }
  // With an override, elements are drawn in the override instead of their own materials.
  bool useMaterials = true;
  if (body.overrideMaterial) {
    if (!body.overrideMaterial->isTranslucent()) return;
    KagApplyOverrideMaterial(body.overrideMaterial);
    useMaterials = false;
  } else if (const uint32_t* c = body.overrideColor.constValue()) {
    uint32_t alpha = KgMaskColor(*c) >> 24;
    if (alpha == 255) return;
    KagSetColor(*c & 0xFFFFFF, uint8_t(alpha));
    useMaterials = false;
  }
  // With invertHidden on a hidden body, its opaque elements are also drawn in this pass,
  // depth-sorted before the translucent ones.
  if (context.invertHidden && body.hidden) {
    KagSortElementsByDepth(body.worldMatrix, body.opaqueElements);
    KagDrawElementList(body.opaqueElements, useMaterials, flat);
  }
  KagSortElementsByDepth(body.worldMatrix, body.translucentElements);
  KagDrawElementList(body.translucentElements, useMaterials, flat);
}

void corner(const float* c, float x, float y, float z) {
  // The normal points from the box centre c toward the corner, so each corner shades outward.
  float n[3] = {x - c[0], y - c[1], z - c[2]};
  float unit[3];
  KgNormalize3(n, unit);
  KgNormal3fv(unit);
  float v[3] = {x, y, z};
  KgVertex3fv(v);
}

// The axis reach: how far the bounds reach from the origin on the side that reaches least.
float reach(float lo, float hi) {
  // Examples: bounds −3..5 give 3, bounds 2..7 give 7, bounds −6..−1 give 6.
  if (lo < 0 && hi > 0) return std::min(-lo, hi);
  if (lo >= 0) return std::fabs(hi);
  return std::fabs(lo);
}

void drawArrows(float length, float halfWidth, bool labels, const KtDArray<KagMaterial*>* materials) {
  static const char* const names[3] = {"X", "Y", "Z"};
  for (int axis = 0; axis < 3; ++axis) {
    // An axis beyond the materials' count gets no material applied and keeps whatever was current.
    if (materials && axis < materials->count()) KagApplyOverrideMaterial((*materials)[axis]);
    KgArrow arrow;
    arrow.length = length;
    arrow.direction[axis] = length;
    arrow.labelPosition[axis] = length;
    arrow.halfWidth = halfWidth;
    arrow.head = 1;
    arrow.lineWidth = 0;
    arrow.label = labels ? names[axis] : nullptr;
    KgDrawArrow(arrow);
  }
}

}  // namespace

void KagApplyOverrideMaterial(KagMaterial* material) { KagApplyMaterialIfNeeded(material); }

// With useMaterials off, the caller's override stays in effect for every element.
void KagDrawElementList(const KtDArray<Kag_BodyElement*>& list, bool useMaterials, bool flat) {
  for (Kag_BodyElement* e : list) {
    if (useMaterials) KagApplyMaterialIfNeeded(e->material);
    if (flat)
      e->drawFlat();
    else
      e->drawSmooth();
  }
}

void KagSortElementsByDepth(const KtCoordSystem& world, KtDArray<Kag_BodyElement*>& list) {
  // Lists with fewer than two elements need no sort.
  if (list.count() < 2) return;
  KtCoordSystem view;
  KgGetCurrentMatrix(view.m);
  KtArray<float> keys(list.count());
  for (int i = 0; i < list.count(); ++i) {
    const Kag_BodyElement* e = list[i];
    // The key is the z of the element's bounds centre, after the world matrix and then the current
    // GL matrix.
    KtPoint c((e->minX() + e->maxX()) / 2, (e->minY() + e->maxY()) / 2, (e->minZ() + e->maxZ()) / 2);
    c.transformBy(world);
    c.transformBy(view);
    keys[i] = c.z;
  }
  KagSortByValue(keys, list.data(), 0, 0, list.count() - 1);
}

void KagDrawAxisArrows(float size, bool labels, const KtDArray<KagMaterial*>* materials) {
  // size acts as a percentage: size 100 gives arrows 10 long and 0.15 half-wide.
  drawArrows(10.0f * size / 100.0f, 0.15f * size / 100.0f, labels, materials);
}

void KagBody::drawTree(KagBodyDrawContext& context, bool push) {
  // Without recursion, so that no depth of tree can exhaust the stack: each
  // entry is a body being drawn, whether it pushed a matrix and its next child.
  struct Entry {
    KagBody* body;
    bool push;
    int next;
  };
  std::vector<Entry> stack;
  auto enter = [&](KagBody* b, bool pushMatrix) {
    // In a translucent pass, a subtree with nothing translucent is skipped whole. No matrix is
    // pushed and nothing is stacked, so its children are never visited.
    if (!context.invertHidden && context.translucentPass && !b->subtreeTranslucent) return;
    if (pushMatrix) KgPushMatrix();
    KgMultMatrixf(b->baseTransform.m);
    if (context.preDraw) {
      KtCoordSystem pre;
      bool use = context.preDraw(b, &context, pre, context.preDrawData);
      // invertHidden flips which bodies count as hidden.
      bool isHidden = (b->hidden != 0) != context.invertHidden;
      // Deformation runs only for visible geometry that has effect records. preDraw's result
      // decides whether flex effects use pre.
      if (!isHidden && !b->boxMode && b->drawGeometry && !b->effectVertices.isEmpty()) {
        b->deformAllVertices(use ? &pre : nullptr);
        if (context.recomputeNormals) b->computeNormals();
      }
    }
    // The body's factor scales its own drawing and, through the matrix stack, its children.
    KgScalef(b->factor(), b->factor(), b->factor());
    if (context.invertHidden || !context.translucentPass || !b->translucentElements.isEmpty() ||
        b->hasTranslucentBones())
      b->drawSelf(context);
    if (context.postDraw) context.postDraw(b, &context, b->childCount() > 0, context.postDrawData);
    // Stacked after drawing, so children are entered while this body's matrix is still current.
    stack.push_back({b, pushMatrix, 0});
  };
  enter(this, push);
  while (!stack.empty()) {
    KagBody* b = stack.back().body;
    // next advances before the child is entered, so returning to this entry resumes with the
    // following child.
    int i = stack.back().next++;
    if (i < b->childCount()) {
      // The last child is drawn without its own push.
      if (b->children[i]) enter(b->children[i], i + 1 < b->childCount());
      continue;
    }
    bool pushed = stack.back().push;
    stack.pop_back();
    // Once the whole subtree is drawn, the body's draw flags are cleared, so they must be set
    // again before each draw.
    b->hidden = 0;
    b->pickable = 1;
    b->selectionBox = 0;
    b->axesMode = 0;
    b->boxMode = 0;
    b->wireframe = 0;
    b->flatShading = 0;
    b->drawGeometry = 0;
    b->showBones = 0;
    b->freeze = 0;
    b->bonesOnlyWhilePicking = 0;
    // Popped after the subtree, matching the push made when the body was entered.
    if (pushed) KgPopMatrix();
  }
}

void KagBody::drawSelf(KagBodyDrawContext& context) {
  bool isHidden = (hidden != 0) != context.invertHidden;
  if (!isHidden) {
    KagPicker& picker = KagPicker::instance();
    // A body is registered with the picker only when it has elements or bones to hit.
    if (picker.isPicking() && pickable && (elementCount > 0 || !bones.isEmpty()))
      KgLoadName(unsigned(picker.addBody(this)));
    if (wireframe && !boxMode) {
      KgSetPolygonMode(1);
      KgLineWidth(1);
    }
    if (showBones && (picker.isPicking() || !bonesOnlyWhilePicking))
      drawBones(false, context.translucentPass, context.boneMaterials, boxMode, wireframe, flatShading);
    if (drawGeometry && elementCount > 0) ::drawGeometry(*this, context);
    // Runs whenever wireframe is on, including box mode, where the polygon mode was not changed
    // above.
    if (wireframe) KgSetPolygonMode(2);
  }
  // Axes and the selection box draw only in the opaque pass. A hidden body shows axes only when
  // the context asks for them.
  if (axesMode != 0 && !context.translucentPass && (!hidden || context.axesWhenHidden)) drawAxes(axesMode == 2);
  if (selectionBox && !context.translucentPass) drawSelectionBox();
  // Clearing freeze here means a freeze lasts for one draw.
  freeze = 0;
}

void KagBody::drawAlone() {
  // Draws only this body, under its own transform, with a default context. Children are not
  // visited.
  KgPushMatrix();
  KgMultMatrixf(baseTransform.m);
  KagBodyDrawContext plain;
  drawSelf(plain);
  KgPopMatrix();
}

void KagBody::drawBones(bool all, bool translucentPass, const KtArray<KagMaterial*>* boneMaterials, bool alternative,
                        bool outline, bool flat) {
  for (KagBone& bone : bones) {
    // Unless all is set, each bone is drawn only in the pass that matches its translucency.
    if (!all && isBoneTranslucent(bone) != translucentPass) continue;
    if (boneMaterials) {
      // The side materials are attached only for this draw and detached afterwards.
      bone.sideMaterials = boneMaterials;
      bone.applyMaterials();
    }
    if (outline)
      bone.drawOutline();
    else if (alternative || flat)
      bone.drawFlat();
    else
      bone.drawSmooth();
    if (boneMaterials) {
      bone.sideMaterials = nullptr;
      bone.applyMaterials();
    }
  }
}

void KagBody::drawBoundingBox() {
  if (!boundsValid) computeBodyBounds();
  // With no elements and no bones there is nothing to box.
  if (elementCount == 0 && bones.isEmpty()) return;
  const float x0 = bounds[0], x1 = bounds[1], y0 = bounds[2], y1 = bounds[3], z0 = bounds[4], z1 = bounds[5];
  struct Face {
    float normal[3];
    float corners[4][3];
  };
  // Each face carries its normal and its four corners in order around the face.
  const Face faces[6] = {
      {{0, 0, -1}, {{x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}}},
      {{0, 0, 1}, {{x1, y1, z1}, {x0, y1, z1}, {x0, y0, z1}, {x1, y0, z1}}},
      {{-1, 0, 0}, {{x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}}},
      {{1, 0, 0}, {{x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}, {x1, y0, z0}}},
      {{0, 1, 0}, {{x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}, {x0, y1, z0}}},
      {{0, -1, 0}, {{x0, y0, z1}, {x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}}},
  };
  for (const Face& f : faces) {
    KgBeginPolygon();
    KgNormal3fv(f.normal);
    for (const auto& c : f.corners) KgVertex3fv(c);
    KgEndPolygon();
  }
}

void KagBody::drawBoundsOutline(float margin) {
  if (!boundsValid) computeBodyBounds();
  float b[6];
  if (elementCount == 0 && bones.isEmpty()) {
    // An empty body gets a cube from −2 to 2 on each axis.
    const float box[6] = {-2, 2, -2, 2, -2, 2};
    std::copy(box, box + 6, b);
  } else {
    // Even entries are minima and move down by margin, odd entries are maxima and move up.
    // Example: x bounds 0..4 with margin 0.5 become −0.5..4.5.
    for (int i = 0; i < 6; ++i) b[i] = bounds[i] + (i % 2 ? margin : -margin);
  }
  const float x0 = b[0], x1 = b[1], y0 = b[2], y1 = b[3], z0 = b[4], z1 = b[5];
  const float c[3] = {(x0 + x1) / 2, (y0 + y1) / 2, (z0 + z1) / 2};
  // Draws a loop at z0, a loop at z1, then four vertical edges joining them.
  KgBeginLineLoop();
  corner(c, x0, y0, z0);
  corner(c, x1, y0, z0);
  corner(c, x1, y1, z0);
  corner(c, x0, y1, z0);
  KgEndLineLoop();
  KgBeginLineLoop();
  corner(c, x1, y1, z1);
  corner(c, x0, y1, z1);
  corner(c, x0, y0, z1);
  corner(c, x1, y0, z1);
  KgEndLineLoop();
  const float edges[4][2] = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
  for (const auto& e : edges) {
    KgBeginLineStrip();
    corner(c, e[0], e[1], z0);
    corner(c, e[0], e[1], z1);
    KgEndLineStrip();
  }
}

void KagBody::drawOutlineBox() {
  KgLineWidth(1);
  drawBoundsOutline(0.0f);
}

void KagBody::drawSelectionBox() {
  KagSetColor(outlineColor & 0xFFFFFF, 255);
  KgLineWidth(1);
  // A margin of 0.5 sets the selection box half a unit outside the bounds.
  drawBoundsOutline(0.5f);
}

void KagBody::drawAxes(bool labels) {
  if (!boundsValid) computeBodyBounds();
  // Body id 0 gets fixed arrows at size 100.
  if (id() == 0) {
    KagDrawAxisArrows(100.0f, labels, axisGlyphs);
    return;
  }
  if (elementCount == 0) {
    KagDrawAxisArrows(axisLength, labels, axisGlyphs);
    return;
  }
  // d is the smallest reach over the three axes. Example: reaches 3, 7 and 6 give d = 3. With
  // axisLength 100, the arrows are 11 long and 0.1 half-wide.
  float d = std::min({reach(bounds[0], bounds[1]), reach(bounds[2], bounds[3]), reach(bounds[4], bounds[5])});
  drawArrows((d + 8.0f) * axisLength / 100.0f, 0.1f * axisLength / 100.0f, labels, axisGlyphs);
}

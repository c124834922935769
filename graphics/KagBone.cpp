/*
 * Turns a bone's endpoints and side count into an owned mesh and draws it. build clears the old
 * mesh, gets two rings of `sides` points from KaComputeBonePoints, copies them into boneVertices,
 * makes polygons whose corners point into that array, then hands out materials. Since polygons
 * hold addresses of boneVertices elements, the vertex array must not be resized while polygons
 * exist; clear deletes both together. Drawing compares against KagMaterial::current() to skip
 * re-applying the material already in effect.
 */
#include "graphics/KagBone.h"

#include <GL/gl.h>

#include <utility>

#include "graphics/KagMaterial.h"
#include "graphics/KagPicker.h"
#include "graphics/KagPolygon.h"
#include "graphics/KgGL.h"
#include "model/KaBone.h"

// bounds stay at their inverted defaults (min largest, max smallest) until build runs.
KagBone::KagBone(const KagBone& other)
    : Kag_BodyElement(kBone), sides(other.sides), start(other.start), end(other.end),
      sideMaterials(other.sideMaterials) {}

KagBone::KagBone(KagBone&& other) noexcept
    : Kag_BodyElement(other, kBone),
      boneVertices(std::move(other.boneVertices)),
      polygons(std::move(other.polygons)),
      overrideMaterial(other.overrideMaterial),
      overrideColor(other.overrideColor),
      sides(other.sides),
      start(other.start),
      end(other.end),
      sideMaterials(other.sideMaterials) {
  for (int i = 0; i < 6; ++i) bounds[i] = other.bounds[i];
}

KagBone::~KagBone() { clear(); }

void KagBone::clear() {
  polygons.deleteAll();
  boneVertices.clear();
  overrideMaterial = nullptr;
}

void KagBone::build() {
  clear();
  if (sides < 3) sides = 3;
  KtDArray<KtPoint> points;
  KaComputeBonePoints(points, start, end, sides, kWidth);
  // Anything other than two full rings leaves the bone with no polygons or vertices.
  if (points.count() != 2 * sides) return;
  // The argument order puts minX, minY, minZ in bounds[0..2] and maxX, maxY, maxZ in bounds[3..5].
  KtPointArrayBounds(bounds[0], bounds[3], bounds[1], bounds[4], bounds[2], bounds[5], points);
  boneVertices.resize(points.count());
  for (int k = 0; k < points.count(); ++k) {
    KagVertex& v = boneVertices[k];
    v.x = points[k].x;
    v.y = points[k].y;
    v.z = points[k].z;
  }
  int n = sides;
  auto add = [this](const KtArray<int>& corners) {
    auto* p = new KagPolygon;
    p->vertices.resize(corners.count());
    p->count = corners.count();
    for (int i = 0; i < corners.count(); ++i) p->vertices[i] = &boneVertices[corners[i]];
    KtTriangleNormal(p->faceNormal, *p->vertices[0], *p->vertices[1], *p->vertices[2]);
    polygons.append(p);
  };
  KtArray<int> cap(n);
  // Start cap corners run backwards so its winding faces the other way from the end cap; with n =
  // 4 they are 3, 2, 1, 0 and then 4, 5, 6, 7.
  for (int i = 0; i < n; ++i) cap[i] = n - 1 - i;
  add(cap);
  for (int i = 0; i < n; ++i) cap[i] = n + i;
  add(cap);
  KtArray<int> side(4);
  // Side i joins ring points i and i+1 with their partners in the end ring; with n = 4, side 3 is
  // 3, 0, 4, 7.
  for (int i = 0; i < n; ++i) {
    side[0] = i;
    side[1] = (i + 1) % n;
    side[2] = n + (i + 1) % n;
    side[3] = n + i;
    add(side);
  }
  applyMaterials();
}

void KagBone::setFromModelData(const KaBone& bone) {
  start = bone.start;
  end = bone.end;
  build();
}

void KagBone::applyMaterials() {
  KagMaterial* m = material;
  // Relies on build's order: polygons 0 and 1 are caps, side k is polygon k + 2. With side
  // materials A, B and four sides the sides get A, B, B, B.
  for (int i = 0; i < polygons.count(); ++i) {
    if (i < 2) {
      polygons[i]->material = material;
      continue;
    }
    int side = i - 2;
    if (sideMaterials && side < sideMaterials->count()) m = (*sideMaterials)[side];
    polygons[i]->material = m;
  }
}

void KagBone::outlineBounds(float& minX, float& maxX, float& minY, float& maxY, float& minZ, float& maxZ, int n,
                            float width) const {
  KtDArray<KtPoint> points;
  KaComputeBonePoints(points, start, end, n, width);
  KtPointArrayBounds(minX, maxX, minY, maxY, minZ, maxZ, points);
}

void KagBone::visitVertices(KagVertexVisitor& visitor) {
  for (KagVertex& v : boneVertices) visitor.visit(v);
}

void KagBone::replaceFlex2BodyId(int oldId, int newId) {
  for (KagVertex& v : boneVertices) v.replaceFlex2BodyId(oldId, newId);
  for (KagPolygon* p : polygons) p->replaceFlex2BodyId(oldId, newId);
}

void KagBone::drawFlat() {
  if (overrideMaterial && overrideMaterial != KagMaterial::current()) overrideMaterial->apply();
  if (const uint32_t* c = overrideColor.constValue()) KagSetColor(*c, 255);
  // With an override in effect the per-polygon materials are not applied, so the override's state
  // stays.
  bool overridden = overrideMaterial || overrideColor.isSet();
  for (KagPolygon* p : polygons) {
    if (!overridden && p->material && p->material != KagMaterial::current()) p->material->apply();
    p->drawFlat();
  }
}

void KagBone::drawOutline() {
  glPushAttrib(GL_POLYGON_BIT);
  KgSetPolygonMode(1);
  drawFlat();
  glPopAttrib();
}

/*
 * Builds and draws triangle strips. setStrip and fromModelData copy the vertex pointers, derive
 * swapFlags and hasSwaps from the flags, and then recompute the face normals, so the normals
 * always follow a new vertex list. forEachTriangle is the one walk that turns the strip and its
 * swap flags into triangles; the normals and both polygon conversions use it, while sendStrip
 * hands GL the raw vertex order. Textured strips use their per-vertex pairs only when there is one
 * for every vertex.
 */
#include "graphics/KagTMesh.h"

#include <GL/gl.h>

#include <utility>

#include "graphics/KagPolygon.h"
#include "graphics/KagVertex.h"
#include "model/KaTMesh.h"

KagTMesh::KagTMesh(const KagTMesh& other, int k)
    : Kag_BodyElement(other, k),
      vertices(other.vertices),
      swapFlags(other.swapFlags),
      hasSwaps(other.hasSwaps),
      faceNormals(other.faceNormals),
      count(other.count) {}

void KagTMesh::setFlags(const KtArray<int>& flags) {
  swapFlags.clear();
  swapFlags.resize(count);
  hasSwaps = 0;
  for (int i = 0; i < count && i < flags.count(); ++i) {
    swapFlags[i] = flags[i];
    if (flags[i]) hasSwaps = 1;
  }
}

void KagTMesh::setStrip(const KtArray<KagVertex*>& source, const KtArray<int>& flags) {
  vertices.clear();
  vertices = source;
  count = vertices.count();
  setFlags(flags);
  computeFaceNormals();
}

void KagTMesh::fromModelData(const KaTMesh& mesh, KtRBTree& vertexSet, const KtDArray<KagSliderGroup*>& groups) {
  int n = mesh.vertices.count();
  vertices.clear();
  vertices.resize(n);
  count = n;
  for (int i = 0; i < n; ++i) vertices[i] = KagPoolVertex(vertexSet, new KagVertex(mesh.vertices[i], groups));
  setFlags(mesh.swapFlags);
  computeFaceNormals();
}

template <class F>
void KagTMesh::forEachTriangle(F triangle) const {
  if (count < 3) return;
  // slot holds the two corners kept from earlier triangles, and r selects the one the next vertex
  // overwrites. Without swaps r alternates and the triangles run (0,1,2), (2,1,3), (2,3,4). A swap
  // flag on vertex 3 keeps slot 1 instead, so the triangle at 4 becomes (4,3,1).
  int slot[2] = {0, 1};
  int r = 0;
  for (int i = 2; i < count; ++i) {
    triangle(i, slot[0], slot[1]);
    if (swapFlags[i]) r = 1 - r;
    slot[r] = i;
    r = 1 - r;
  }
}

void KagTMesh::computeFaceNormals() {
  faceNormals.clear();
  faceNormals.resize(count);
  if (count < 3) return;
  forEachTriangle([this](int i, int a, int b) { KtTriangleNormal(faceNormals[i], *vertices[a], *vertices[b], *vertices[i]); });
  // Vertices 0 and 1 complete no triangle, so they take the first triangle's normal and sendStrip
  // has a face normal for every vertex.
  faceNormals[0] = faceNormals[2];
  faceNormals[1] = faceNormals[2];
}

void KagTMesh::toPolygons(KtDArray<KagPolygon>& out) const {
  forEachTriangle([&](int i, int a, int b) {
    KtArray<KagVertex*> corners(3);
    corners[0] = vertices[a];
    corners[1] = vertices[b];
    corners[2] = vertices[i];
    // append returns the new element's index, and the polygon is filled in place.
    int k = out.append(KagPolygon());
    out[k].setVertices(corners);
    out[k].faceNormal = faceNormals[i];
    out[k].material = material;
  });
}

void KagTMesh::replaceFlex2BodyId(int oldId, int newId) {
  for (int i = 0; i < count; ++i) vertices[i]->replaceFlex2BodyId(oldId, newId);
}

void KagTMesh::sendStrip(bool flat, const KaTextureCoords* pairs) const {
  glBegin(GL_TRIANGLE_STRIP);
  for (int i = 0; i < count; ++i) {
    // In flat mode each vertex carries the normal of the triangle it completes, which is the
    // vertex GL takes a strip triangle's flat normal from.
    glNormal3fv(flat ? &faceNormals[i].x : &vertices[i]->normal.x);
    if (pairs) glTexCoord2fv(&pairs[i].s);
    glVertex3fv(&vertices[i]->x);
  }
  glEnd();
}

void KagTMesh::drawSmooth() {
  if (!hasSwaps) sendStrip(false, nullptr);
}

void KagTMesh::drawFlat() {
  if (!hasSwaps) sendStrip(true, nullptr);
}

void KagTMesh::flip() {
  if (count > 1) {
    for (int i = 0; i < count / 2; ++i) {
      std::swap(vertices[i], vertices[count - 1 - i]);
      std::swap(swapFlags[i], swapFlags[count - 1 - i]);
    }
  }
  for (KtPoint& n : faceNormals) n = KtPoint(-n.x, -n.y, -n.z);
}

void KagTexturedTMesh::setTextureCoords(const KtArray<KaTextureCoords>& source) {
  copyPairs(texCoords, count, source);
}

void KagTexturedTMesh::fromModelData(const KaTexturedTMesh& mesh, KtRBTree& vertexSet,
                                     const KtDArray<KagSliderGroup*>& groups) {
  KagTMesh::fromModelData(mesh, vertexSet, groups);
  // A mesh without texture coordinates gets an empty source, so every pair becomes (0, 0).
  if (mesh.textureCoords())
    setTextureCoords(*mesh.textureCoords());
  else
    setTextureCoords(KtArray<KaTextureCoords>());
}

void KagTexturedTMesh::toTexturedPolygons(KtDArray<KagTexturedPolygon*>& out) const {
  const KaTextureCoords* p = pairs();
  forEachTriangle([&](int i, int a, int b) {
    KtArray<KagVertex*> corners(3);
    corners[0] = vertices[a];
    corners[1] = vertices[b];
    corners[2] = vertices[i];
    auto* t = new KagTexturedPolygon;
    t->setVertices(corners);
    KtArray<KaTextureCoords> tc(3);
    // Without a pair for every vertex, the corners get tc as constructed.
    if (p) {
      tc[0] = p[a];
      tc[1] = p[b];
      tc[2] = p[i];
    }
    t->setTextureCoords(tc);
    t->faceNormal = faceNormals[i];
    t->material = material;
    out.append(t);
  });
}

void KagTexturedTMesh::drawSmooth() { sendStrip(false, pairs()); }

void KagTexturedTMesh::drawFlat() { sendStrip(true, pairs()); }

void KagTexturedTMesh::drawUntextured() {
  if (!hasSwaps) sendStrip(false, nullptr);
}

void KagTexturedTMesh::flip() {
  KagTMesh::flip();
  // The pairs are reversed so they still match the reversed vertices.
  reversePairs(texCoords, count);
}

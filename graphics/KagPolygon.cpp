/*
 * Builds graphic polygons from model data or polygon text and sends them to GL. Every vertex
 * passes through KagPoolVertex, so polygons of one body share a single vertex object per position.
 * The normal is recomputed whenever the vertex loop changes, except in flip, which negates it. The
 * textured variant keeps one texture pair per vertex. It draws the pairs only when they cover
 * every vertex, and it can turn the model-view matrix so the polygon faces the viewer.
 */
#include "graphics/KagPolygon.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdlib>
#include <utility>

#include "base/KtMessageStack.h"
#include "base/KtRBTree.h"
#include "graphics/KagPicker.h"
#include "graphics/KagVertex.h"
#include "graphics/KgGL.h"
#include "math/KtPolygon.h"
#include "model/KaFlexiblePolygon.h"
#include "model/KaPolygon.h"

KagVertex* KagPoolVertex(KtRBTree& vertexSet, KagVertex* vertex) {
  // insertUnique returns the element already stored at an equal position, or the offered one once
  // it has been inserted.
  auto* held = static_cast<KagVertex*>(vertexSet.insertUnique(vertex, KagCompareVertexPosition));
  // After this, only the returned pointer is valid; the caller must not touch the offered vertex
  // again.
  if (held != vertex) delete vertex;
  return held;
}

// Copies pointers, not vertices: both polygons then refer to the same pooled vertices of the body.
KagPolygon::KagPolygon(const KagPolygon& other, int k)
    : Kag_BodyElement(other, k),
      vertices(other.vertices),
      count(other.count),
      faceNormal(other.faceNormal),
      facesViewer(other.facesViewer) {}

KagPolygon& KagPolygon::operator=(const KagPolygon& other) {
  Kag_BodyElement::operator=(other);
  vertices = other.vertices;
  count = other.count;
  faceNormal = other.faceNormal;
  facesViewer = other.facesViewer;
  return *this;
}

void KagPolygon::setCount(int n) {
  vertices.clear();
  // Leaves n slots that the caller fills; count always matches the slot count.
  vertices.resize(n);
  count = n;
}

void KagPolygon::setVertices(const KtArray<KagVertex*>& source) {
  vertices.clear();
  vertices = source;
  count = vertices.count();
  computeNormal();
}

void KagPolygon::computeNormal() {
  KtArray<KtPoint> points(count);
  // Copies each vertex's position into a KtPoint, because KtPolygonNormal works on plain points.
  for (int i = 0; i < count; ++i) points[i] = *vertices[i];
  KtPolygonNormal(faceNormal, points);
}

void KagPolygon::fromModelData(const KaPolygon& polygon, KtRBTree& vertexSet, const KtDArray<KagSliderGroup*>& groups) {
  int n = polygon.vertices.count();
  setCount(n);
  // Each model vertex becomes a new KagVertex bound to the slider groups, and is then replaced by
  // the pooled one when its position is already present.
  for (int i = 0; i < n; ++i) vertices[i] = KagPoolVertex(vertexSet, new KagVertex(polygon.vertices[i], groups));
  computeNormal();
}

void KagPolygon::fromFlexiblePolygon(const KaFlexiblePolygon& polygon, KtRBTree& vertexSet,
                                     const KtDArray<KagSliderGroup*>& groups) {
  int n = polygon.vertices.count();
  setCount(n);
  for (int i = 0; i < n; ++i) {
    auto* v = new KagVertex(polygon.vertices[i], groups);
    // The effect is added before pooling. If the position is already pooled, this vertex and its
    // effect are deleted and the pooled vertex is used as it is.
    if (polygon.vertices[i].mode < 0) v->addEffect(new KagVertexFlexEffect(1.0f));
    vertices[i] = KagPoolVertex(vertexSet, v);
  }
  computeNormal();
}

void KagPolygon::replaceFlex2BodyId(int oldId, int newId) {
  for (int i = 0; i < count; ++i) vertices[i]->replaceFlex2BodyId(oldId, newId);
}

// The base format has no per-vertex data besides the vertex itself, so the index is unused here.
bool KagPolygon::readVertex(KagVertex& vertex, int, FILE* in) { return vertex.read(in); }

bool KagPolygon::read(FILE* in, KtRBTree& vertexSet) {
  setCount(0);
  char line[81];
  // The count line fits in 80 characters plus the terminator.
  if (!std::fgets(line, sizeof line, in)) {
    KtPushError("Unable to read polygon vertex count.");
    return false;
  }
  // strtol gives 0 for a line without digits, which reads as a valid polygon with no vertices.
  long n = std::strtol(line, nullptr, 10);
  if (n < 0 || n > kMaxReadCount) {
    KtPushError("Invalid polygon vertex count %ld.", n);
    return false;
  }
  setCount(int(n));
  for (int i = 0; i < count; ++i) {
    auto* v = new KagVertex;
    if (!readVertex(*v, i, in)) {
      delete v;
      // Vertices read and pooled before the failure stay in the vertex set, which the body owns.
      setCount(0);
      return false;
    }
    vertices[i] = KagPoolVertex(vertexSet, v);
  }
  computeNormal();
  return true;
}

void KagPolygon::sendSmooth() const {
  KgBeginPolygon();
  for (int i = 0; i < count; ++i) {
    // Uses the per-vertex normal for smooth shading; sendFlat sends the single face normal
    // instead.
    glNormal3fv(&vertices[i]->normal.x);
    glVertex3fv(&vertices[i]->x);
  }
  KgEndPolygon();
}

void KagPolygon::sendFlat() const {
  KgBeginPolygon();
  glNormal3fv(&faceNormal.x);
  for (int i = 0; i < count; ++i) glVertex3fv(&vertices[i]->x);
  KgEndPolygon();
}

void KagPolygon::drawSmooth() { sendSmooth(); }

void KagPolygon::drawFlat() { sendFlat(); }

void KagPolygon::drawOutline() {
  // Unbinds the current material first, so the outline is drawn unlit in white.
  KagSetColor(0xFFFFFF, 255);
  KgBeginLineLoop();
  for (int i = 0; i < count; ++i) KgVertex3fv(&vertices[i]->x);
  KgEndLineLoop();
}

void KagPolygon::flip() {
  // Reverses the loop in place; with 5 vertices it swaps 0 with 4 and 1 with 3, and vertex 2 stays
  // in the middle.
  for (int i = 0; i < count / 2; ++i) std::swap(vertices[i], vertices[count - 1 - i]);
  // The reversed loop has the opposite Newell normal, so negating the normal gives the same result
  // as recomputing it.
  faceNormal = KtPoint(-faceNormal.x, -faceNormal.y, -faceNormal.z);
}

KagTexturedPolygon& KagTexturedPolygon::operator=(const KagTexturedPolygon& other) {
  KagPolygon::operator=(other);
  texCoords = other.texCoords;
  translucent = other.translucent;
  return *this;
}

void KagTexturedPolygon::setTextureCoords(const KtArray<KaTextureCoords>& source) {
  copyPairs(texCoords, count, source);
}

void KagTexturedPolygon::fromModelData(const KaTexturedPolygon& polygon, KtRBTree& vertexSet,
                                       const KtDArray<KagSliderGroup*>& groups) {
  KagPolygon::fromModelData(polygon, vertexSet, groups);
  facesViewer = polygon.sFlag != 0;
  setTextureCoords(polygon.textureCoords);
}

bool KagTexturedPolygon::readVertex(KagVertex& vertex, int index, FILE* in) {
  // Sized when the first vertex is read, so that index stays within range for every vertex.
  if (texCoords.count() != count) texCoords.resize(count);
  float s, t;
  // fscanf consumes only the two numbers, which leaves the rest of the line for vertex.read.
  if (std::fscanf(in, "%g %g", &s, &t) != 2) {
    KtPushError("Unable to read texture coordinates.");
    return false;
  }
  texCoords[index].s = s;
  texCoords[index].t = t;
  return vertex.read(in);
}

void KagTexturedPolygon::faceViewer() const {
  // Sums the positions and divides by the count; an empty polygon keeps c at its default value.
  KtPoint c;
  for (int i = 0; i < count; ++i) {
    c.x += vertices[i]->x;
    c.y += vertices[i]->y;
    c.z += vertices[i]->z;
  }
  if (count > 0) c = KtPoint(c.x / float(count), c.y / float(count), c.z / float(count));
  KgPushMatrix();
  float m[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, m);
  // Column 1 of the model-view matrix is the image of the y axis, and it is kept as the up axis.
  KtPoint u(m[4], m[5], m[6]);
  // w is perpendicular to both x and up; when up lies along x it has zero length, and the check
  // below returns.
  KtPoint w = KtCross(KtPoint(1, 0, 0), u);
  float len = KtLength(w);
  // An up axis along x leaves no plane to turn in.
  if (!(len > 0.0f) || !std::isfinite(len)) return;
  w = KtPoint(w.x / len, w.y / len, w.z / len);
  // Completes a right-handed frame with up and w. Columns 0 and 2 are replaced, so the polygon
  // turns only about its up axis.
  KtPoint x = KtCross(u, w);
  // Applies only the 3×3 part of m to the centroid, without the translation.
  auto apply = [&](KtPoint& out) {
    out.x = m[0] * c.x + m[4] * c.y + m[8] * c.z;
    out.y = m[1] * c.x + m[5] * c.y + m[9] * c.z;
    out.z = m[2] * c.x + m[6] * c.y + m[10] * c.z;
  };
  KtPoint before;
  apply(before);
  m[0] = x.x;
  m[1] = x.y;
  m[2] = x.z;
  m[8] = w.x;
  m[9] = w.y;
  m[10] = w.z;
  KtPoint after;
  apply(after);
  // Shifts the translation by the change in where the centroid lands, so the turn happens about
  // the centroid rather than about the origin.
  m[12] += before.x - after.x;
  m[13] += before.y - after.y;
  m[14] += before.z - after.z;
  KgLoadMatrixf(m);
}

void KagTexturedPolygon::drawSmooth() {
  bool turn = facesViewer != 0;
  if (turn) faceViewer();
  // Texture pairs are sent only when they cover every vertex, so texCoords[i] is never read past
  // its end.
  bool textured = texCoords.count() >= count;
  glBegin(GL_POLYGON);
  for (int i = 0; i < count; ++i) {
    glNormal3fv(&vertices[i]->normal.x);
    if (textured) glTexCoord2fv(&texCoords[i].s);
    glVertex3fv(&vertices[i]->x);
  }
  glEnd();
  if (turn) KgPopMatrix();
}

void KagTexturedPolygon::drawFlat() {
  bool textured = texCoords.count() >= count;
  KgBeginPolygon();
  glNormal3fv(&faceNormal.x);
  for (int i = 0; i < count; ++i) {
    if (textured) glTexCoord2fv(&texCoords[i].s);
    glVertex3fv(&vertices[i]->x);
  }
  KgEndPolygon();
}

void KagTexturedPolygon::flip() {
  KagPolygon::flip();
  // Reverses the pairs in the same way as the vertices, so each pair stays with its vertex.
  reversePairs(texCoords, count);
}

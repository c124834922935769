/*
 * Builds an indexed mesh from a body's elements, from a bone, or from another mesh's faces of one
 * material. Every vertex goes through vertexIndex, which appends it to vertices. While the global
 * sharing switch is on, vertexIndex first looks up the exact position in positions_, so equal
 * positions reuse one index. Faces are appended through addFace and name their corners by index;
 * addStrip turns strips into triangles with the same flip stepping that KaTMeshTriangleIterator
 * uses. splitFaces and computeVertexNormals work on the finished faces, and computeVertexNormals
 * fills normals with one entry per vertex.
 */
#include "modelfile/KaBodyMesh.h"

#include <cmath>

#include "math/KtPolygon.h"

namespace {

// One switch for every mesh in the process; vertexIndex reads it on each call, so changing it in
// the middle of a build changes how the rest of that mesh shares.
bool gSharing = true;

KtPoint plus(const KtPoint& a, const KtPoint& b) { return KtPoint(a.x + b.x, a.y + b.y, a.z + b.z); }
KtPoint minus(const KtPoint& a, const KtPoint& b) { return KtPoint(a.x - b.x, a.y - b.y, a.z - b.z); }

// A zero vector is returned as it is, since it has no direction to scale.
KtPoint scaledTo(const KtPoint& v, float length) {
  float l = KtLength(v);
  if (l == 0) return v;
  float f = length / l;
  return KtPoint(v.x * f, v.y * f, v.z * f);
}

bool isZero(const KtPoint& p) { return p.x == 0 && p.y == 0 && p.z == 0; }

bool hasNaN(const KtPoint& p) { return std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z); }

}  // namespace

void KaBodyMesh::setSharing(bool on) { gSharing = on; }
bool KaBodyMesh::sharing() { return gSharing; }

KaBodyMesh::KaBodyMesh(const KaBody& body)
    : bodyId(body.id()), parentId(body.parent() ? body.parent()->id() : -1) {
  for (const KaPolygon* p : body.polygons)
    if (p) addPolygon(*p);
  for (const KaTexturedPolygon* p : body.texturedPolygons)
    if (p) addTexturedPolygon(*p);
  for (const KaTMesh* m : body.tMeshes)
    if (m) addTMesh(*m);
  for (const KaTexturedTMesh* m : body.texturedTMeshes)
    if (m) addTexturedTMesh(*m);
}

KaBodyMesh::KaBodyMesh(const KaBone& bone) {
  const KtPoint& s = bone.start;
  const KtPoint& e = bone.end;
  KtPoint d = minus(e, s);
  KtPoint c[8];
  // A bone shorter than 1e-05 has no usable direction, so the else branch places fixed corners
  // instead.
  if (!(KtLength(d) < 1e-05f)) {
    KtPoint u;
    // u is some perpendicular of the bone and w = d x u is a second one, so u, w, -u and -w are
    // four directions around the axis; both are cut to length 0.25 before the corners are placed
    // at the start and at the end.
    KtPerpendicular(u, d);
    KtPoint w = KtCross(d, u);
    u = scaledTo(u, 0.25f);
    w = scaledTo(w, 0.25f);
    KtPoint nu(-u.x, -u.y, -u.z), nw(-w.x, -w.y, -w.z);
    c[0] = plus(s, u), c[1] = plus(s, w), c[2] = plus(s, nu), c[3] = plus(s, nw);
    c[4] = plus(e, u), c[5] = plus(e, w), c[6] = plus(e, nu), c[7] = plus(e, nw);
  } else {
    // Start corners sit 0.625 below the start in z and end corners 0.625 above the end, each ring
    // a diamond in x and y; for example, c[0] = s + (0.625, 0, -0.625).
    const float h = 0.625f;
    c[0] = plus(s, KtPoint(h, 0, -h)), c[1] = plus(s, KtPoint(0, h, -h));
    c[2] = plus(s, KtPoint(-h, 0, -h)), c[3] = plus(s, KtPoint(0, -h, -h));
    c[4] = plus(e, KtPoint(h, 0, h)), c[5] = plus(e, KtPoint(0, h, h));
    c[6] = plus(e, KtPoint(-h, 0, h)), c[7] = plus(e, KtPoint(0, -h, h));
  }
  // Indices into c: face 0 is the start ring in reverse and face 1 is the end ring, so the caps
  // face opposite ways; each other quad joins corners i and i+1 of the start ring with the same
  // corners of the end ring.
  static const int kQuads[6][4] = {{1, 0, 3, 2}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                   {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
  for (const auto& quad : kQuads) {
    KaPolygon p;
    p.materialId = bone.materialId;
    KtDArray<KaVertex> corners;
    for (int i : quad) corners.append(KaVertex(c[i]));
    p.setVertices(corners);
    addPolygon(p);
  }
}

// The copied faces' vertices are registered anew, so only vertices those faces name come into this
// mesh.
KaBodyMesh::KaBodyMesh(const KaBodyMesh& other, int materialId) {
  for (int i = 0; i < other.faces.count(); ++i)
    if (other.faces[i].materialId == materialId) copyFace(other, i);
}

int KaBodyMesh::vertexIndex(const KaVertex& vertex) {
  if (gSharing) {
    int found = indexOf(vertex);
    if (found >= 0) return found;
  }
  int index = vertices.append(vertex);
  // The first registration of a position stays in the index; a NaN position
  // is never found, so it is not recorded.
  if (!hasNaN(vertex)) positions_.emplace(KtPoint(vertex.x, vertex.y, vertex.z), index);
  return index;
}

// lower_bound finds the first key not below the position; that key counts only if all three
// coordinates are equal, so any other hit gives -1.
int KaBodyMesh::indexOf(const KtPoint& position) const {
  auto found = positions_.lower_bound(position);
  if (found == positions_.end()) return -1;
  const KtPoint& p = found->first;
  return p.x == position.x && p.y == position.y && p.z == position.z ? found->second : -1;
}

KaBodyMesh::Face& KaBodyMesh::addFace(int materialId, int indexCount) {
  Face face;
  face.materialId = materialId;
  face.indices.resize(indexCount);
  // append returns the new face's index; the reference points into faces and holds only until
  // faces grows again.
  return faces[faces.append(face)];
}

KaBodyMesh::Face& KaBodyMesh::addPolygon(const KaPolygon& polygon) {
  // Registered first: the face array may move while vertices are added.
  KtDArray<int> indices;
  for (const KaVertex& v : polygon.vertices) indices.append(vertexIndex(v));
  Face& face = addFace(polygon.materialId, 0);
  face.indices = indices;
  return face;
}

KaBodyMesh::Face& KaBodyMesh::addTexturedPolygon(const KaTexturedPolygon& polygon) {
  // The textured polygon is added as a plain polygon first; its pairs are then copied as they
  // stand, in the polygon's vertex order.
  Face& face = addPolygon(polygon);
  face.textureCoords = polygon.textureCoords;
  return face;
}

template <class Mesh>
void KaBodyMesh::addStrip(const Mesh& mesh, const KtDArray<KaTextureCoords>* coords) {
  int n = mesh.vertices.count();
  // a and b are strip positions of the two older corners, and flip chooses which one the new
  // corner replaces. With four vertices and no swap flags, k=2 gives (0,1,2) and a becomes 2; k=3
  // gives (2,1,3) and b becomes 3. A swap flag at 3 toggles flip first, so the triangle is still
  // (2,1,3), but a becomes 3 and corner 1 stays shared.
  int a = 0, b = 1, flip = 0;
  for (int k = 2; k < n; ++k) {
    if (k < mesh.swapFlags.count() && mesh.swapFlags[k] != 0) flip ^= 1;
    int ia = vertexIndex(mesh.vertices[a]);
    int ib = vertexIndex(mesh.vertices[b]);
    int ik = vertexIndex(mesh.vertices[k]);
    // A triangle with two corners at one index adds no face, but a and b still move on below.
    if (ia != ib && ib != ik && ia != ik) {
      Face& face = addFace(mesh.materialId, 3);
      face.indices[0] = ia, face.indices[1] = ib, face.indices[2] = ik;
      if (coords) {
        KaTextureCoords none;
        // Pairs are taken by strip position, not by mesh index; a corner past the end of the pair
        // array gets a default pair.
        for (int corner : {a, b, k}) face.textureCoords.append(corner < coords->count() ? (*coords)[corner] : none);
      }
    }
    (flip == 0 ? a : b) = k;
    flip ^= 1;
  }
}

void KaBodyMesh::addTMesh(const KaTMesh& mesh) { addStrip(mesh, nullptr); }

void KaBodyMesh::addTexturedTMesh(const KaTexturedTMesh& mesh) { addStrip(mesh, mesh.textureCoords()); }

void KaBodyMesh::copyFace(const KaBodyMesh& other, int faceIndex) {
  const Face& source = other.faces[faceIndex];
  KtDArray<int> indices;
  for (int i : source.indices) indices.append(vertexIndex(other.vertices[i]));
  Face& face = addFace(source.materialId, 0);
  face.indices = indices;
  face.textureCoords = source.textureCoords;
}

KtPoint KaBodyMesh::faceNormal(const Face& face) const {
  KtDArray<KtPoint> points;
  for (int i : face.indices) points.append(vertices[i]);
  KtPoint normal;
  return KtPolygonNormal(normal, points);
}

// Example with maximum 4 and a face of 7 indices: the face keeps 0-3; s=4 gives m=4 and the piece
// 0,3,4,5; s=6 gives m=3 and the piece 0,5,6; s=7 ends. Each piece shares index 0 and one edge
// with the piece before it.
int KaBodyMesh::splitFaces(int maximum) {
  int before = faces.count();
  if (maximum < 3) return before;
  for (int f = 0; f < before; ++f) {
    int n = faces[f].indices.count();
    if (n <= maximum) continue;
    // Copies: appending may move the face array.
    KtDArray<int> source = faces[f].indices;
    KtDArray<KaTextureCoords> pairs = faces[f].textureCoords;
    int materialId = faces[f].materialId;
    for (int s = maximum; s < n;) {
      // m is the piece size: maximum, or for the last piece the n+2-s indices made of s-1 through
      // n-1 plus index 0.
      int m = maximum < n + 2 - s ? maximum : n + 2 - s;
      Face piece;
      piece.materialId = materialId;
      KtDArray<int> at;
      at.append(0);
      for (int i = s - 1; i <= s + m - 3; ++i) at.append(i);
      for (int i : at) {
        piece.indices.append(source[i]);
        if (pairs.count() > 0) piece.textureCoords.append(i < pairs.count() ? pairs[i] : KaTextureCoords());
      }
      piece.normal = faceNormal(piece);
      if (!isZero(piece.normal)) faces.append(piece);
      s += m - 2;
    }
    // The original keeps its first maximum indices and the normal it already had; that normal is
    // not recomputed.
    faces[f].indices.resize(maximum);
    if (faces[f].textureCoords.count() > maximum) faces[f].textureCoords.resize(maximum);
  }
  return before;
}

void KaBodyMesh::computeVertexNormals() {
  // Old entries are zeroed before the array is sized to the vertex count, so earlier normals do
  // not leak into the sums.
  for (KtPoint& n : normals) n = KtPoint();
  normals.resize(vertices.count());
  for (Face& face : faces) {
    // Each face's normal is stored on the face and added once for every index it holds; a vertex
    // named twice by one face gets the normal twice.
    face.normal = faceNormal(face);
    for (int i : face.indices) {
      KtPoint& n = normals[i];
      n = plus(n, face.normal);
    }
  }
  for (KtPoint& n : normals) {
    float l = KtLength(n);
    // A vertex no face names, or whose normals cancel, keeps 0, 0, 0.
    if (l > 0 && std::isfinite(l)) n = KtPoint(n.x / l, n.y / l, n.z / l);
  }
}

// Steps as addStrip does but without skipping triangles with repeated corners; the swap flag of
// next_ is read after the triangle is written, which gives the same triangles because the flag
// only chooses which corner is replaced.
int KaTMeshTriangleIterator::next(int out[3]) {
  out[0] = a_, out[1] = b_, out[2] = next_;
  if (next_ < mesh_.swapFlags.count() && mesh_.swapFlags[next_] != 0) flip_ ^= 1;
  (flip_ == 0 ? a_ : b_) = next_;
  flip_ ^= 1;
  ++next_;
  return flip_;
}

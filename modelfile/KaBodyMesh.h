#pragma once
// KaBodyMesh gathers the surface of one body into an indexed mesh: a pool of
// vertices (positions with their effects) in which vertices at exactly equal
// positions share one index, and faces that name their vertices by 0-based
// index, with texture pairs and a material id. Built from a body's polygons,
// textured polygons and strips, from a bone (a square prism around it) or from
// the faces of one material of another mesh. The mesh owns copies of
// everything it holds; it never changes the body it was built from.
//
// Sharing is one process-wide switch, on by default; the version-2
// conversion turns it off for the length of a call. With sharing off every
// registration adds a vertex, while indexOf still answers the first vertex
// recorded at a position. NaN positions never match, not even themselves.
//
// KaTMeshTriangleIterator walks the triangles of a triangle strip.

#include <map>

#include "base/KtArray.h"
#include "math/KtPoint.h"
#include "model/KaBody.h"
#include "model/KaBone.h"
#include "model/KaPolygon.h"
#include "model/KaTMesh.h"
#include "model/KaTextureCoords.h"
#include "model/KaVertex.h"

class KaBodyMesh {
public:
  struct Face {
    // 0, 0, 0 until computed.
    KtPoint normal;
    // 0-based into the mesh's vertices, in the element's vertex order.
    KtDArray<int> indices;
    // One pair per index for textured faces; empty otherwise.
    KtDArray<KaTextureCoords> textureCoords;
    int materialId = 0;
  };

  // Order of the position index: x, then y, then z.
  struct PositionLess {
    bool operator()(const KtPoint& a, const KtPoint& b) const {
      if (a.x != b.x) return a.x < b.x;
      if (a.y != b.y) return a.y < b.y;
      return a.z < b.z;
    }
  };

  KaBodyMesh(int bodyId, int parentId) : bodyId(bodyId), parentId(parentId) {}
  // The body's polygons, textured polygons, meshes and textured meshes, each
  // kind in array order; flexible polygons and bones are left out. The ids
  // are the body's and its parent's (-1 without a parent).
  explicit KaBodyMesh(const KaBody& body);
  // Six quadrilaterals, eight corners, around the bone; ids -1.
  explicit KaBodyMesh(const KaBone& bone);
  // The faces of other whose material id is the given one, in order; ids -1.
  KaBodyMesh(const KaBodyMesh& other, int materialId);

  // Registers the vertex: the index of the vertex recorded at exactly its
  // position when sharing is on, else the index of an appended copy.
  int vertexIndex(const KaVertex& vertex);
  // The index recorded for exactly this position, or -1.
  int indexOf(const KtPoint& position) const;

  // The face appended; the reference holds until the next face is added.
  Face& addPolygon(const KaPolygon& polygon);
  Face& addTexturedPolygon(const KaTexturedPolygon& polygon);
  // The strip's triangles whose three indices differ; a textured strip's
  // faces take the pairs of their corners. Fewer than three vertices add nothing.
  void addTMesh(const KaTMesh& mesh);
  void addTexturedTMesh(const KaTexturedTMesh& mesh);
  // Appends a copy of other's face, its vertices registered in this mesh.
  // Requires: 0 <= faceIndex < other.faces.count().
  void copyFace(const KaBodyMesh& other, int faceIndex);
  // Cuts every face of more than `maximum` indices into a fan; pieces whose
  // normal is zero are dropped. Returns the face count before the call. A
  // maximum below 3 changes nothing.
  int splitFaces(int maximum);
  // One unit normal per vertex: the sum of the normals of the faces naming
  // it; a vertex without a usable sum gets 0, 0, 0. Face normals are stored.
  void computeVertexNormals();

  static void setSharing(bool on);
  static bool sharing();

  // Sets sharing for its lifetime and turns it on again at the end.
  class SharingScope {
  public:
    explicit SharingScope(bool on) { setSharing(on); }
    ~SharingScope() { setSharing(true); }
    SharingScope(const SharingScope&) = delete;
    SharingScope& operator=(const SharingScope&) = delete;
  };

  KtDArray<KaVertex> vertices;
  KtDArray<KtPoint> normals;
  KtDArray<Face> faces;
  int bodyId = -1;
  int parentId = -1;

private:
  Face& addFace(int materialId, int indexCount);
  template <class Mesh>
  void addStrip(const Mesh& mesh, const KtDArray<KaTextureCoords>* coords);
  KtPoint faceNormal(const Face& face) const;

  // The first vertex registered at each position.
  std::map<KtPoint, int, PositionLess> positions_;
};

// The triangles of a strip in the order addTMesh takes them; the strip is
// not copied and must outlive the iterator.
class KaTMeshTriangleIterator {
public:
  explicit KaTMeshTriangleIterator(const KaTMesh& mesh) : mesh_(mesh) {}
  // True while a triangle is left.
  bool more() const { return next_ < mesh_.vertices.count(); }
  // Writes the triangle (a, b, next), advances and returns the new flip.
  // Requires: more().
  int next(int out[3]);

private:
  const KaTMesh& mesh_;
  int flip_ = 0;
  int a_ = 0;
  int b_ = 1;
  int next_ = 2;
};

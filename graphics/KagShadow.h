#pragma once
// KagShadow is a graphic body's shadow data: its polygons and strip triangles
// as faces, each side an edge paired with the opposite edge of its neighbour
// face, and the faces grouped into connected pieces. For a light in body
// coordinates every face is lit or unlit; the edges between lit and unlit
// faces and the open edges are the silhouette, which a drawing pass extrudes
// to infinity (w = 0) and closes with caps of the faces themselves.
//
// The body owns its shadow data (KagBody::createShadowData, deleteShadowData).
// The data points into the body's elements and vertices without owning them,
// so it must be rebuilt when they change. The caller sets up stencil and depth
// state and fills the switches of KagShadowParams; this code only sends the
// geometry, and the colour mask and blend state of visible volumes. It never
// reports on the message stack.

#include <cstdint>
#include <vector>

#include "base/KtArray.h"
#include "math/KtCoordSystem.h"
#include "math/KtPoint.h"
#include "model/Ka_LightAttr.h"

class KagAnim;
class KagBody;
class KagVertex;
struct KagShadowFace;

// One side of a face, from a to b in the owner's vertex order.
struct KagShadowEdge {
  KagShadowFace* owner = nullptr;
  // The face across this side, whose edge runs b to a; null when open.
  KagShadowFace* neighbour = nullptr;
  KagVertex* a = nullptr;
  KagVertex* b = nullptr;
  uint8_t silhouette = 1;
};

struct KagShadowFace {
  KtDArray<KagShadowEdge> edges;
  KtDArray<KagVertex*> vertices;
  // The element's stored normal; null when a vertex of the face carries effects.
  const KtPoint* fixedNormal = nullptr;
  uint8_t lit = 0;
};

// A connected piece of the shadow data.
struct KagShadowGroup {
  KtDArray<KagShadowFace*> faces;
  // Every face's lit flag changes only when the light moves.
  uint8_t rigid = 1;
  // The shadow volume may contain part of the near rectangle.
  uint8_t nearClipped = 0;
  // Every edge of every face has a neighbour.
  uint8_t closed = 1;
};

class KagShadow {
public:
  KagShadow() = default;
  KagShadow(const KagShadow&) = delete;
  KagShadow& operator=(const KagShadow&) = delete;

  KtDArray<KagShadowGroup> groups;
  // Never resized once edges point at them.
  KtDArray<KagShadowFace> faces;
  KagBody* body = nullptr;
  // The last light position in body coordinates.
  KaLightPosAttr lightPosition;
};

// What one update or drawing pass hands down the bodies.
struct KagShadowParams {
  KagAnim* animation = nullptr;
  // The light of an update pass (eye coordinates); null in a drawing pass.
  KaLightPosAttr* light = nullptr;
  // The current body's light position (x, y, z, w) in body coordinates.
  float bodyLight[4] = {0, 0, 0, 0};
  // The light's diffuse colour.
  float colour[3] = {1, 1, 1};
  // Eye coordinates to the current body's coordinates.
  KtCoordSystem inverseModelView;
  // Draw the extruded silhouette.
  uint8_t sides = 0;
  // Draw the closed groups that are not near clipped instead of the others.
  uint8_t closedPass = 0;
  uint8_t farCaps = 0;
  uint8_t nearCaps = 0;
  // Draw each silhouette edge as a magenta line (debugging).
  uint8_t silhouetteLines = 0;
  uint8_t visibleVolumes = 0;
  uint8_t skipLitFaces = 0;
  // The near rectangle of the current projection.
  float nearLeft = 0;
  float nearRight = 0;
  float nearBottom = 0;
  float nearTop = 0;
  float nearDistance = 0;
};

// ---- building ----
// Fills the empty shadow from the body: faces, edges, groups.
void KagShadowBuild(KagShadow& shadow, KagBody& body);
// Faces of the body's polygons and strips, in element order.
void KagShadowCollectFaces(KagShadow& shadow, const KagBody& body);
// One face of the vertices; `normal` is the element's, dropped when a vertex carries effects.
void KagShadowAddPolygonFace(KagShadow& shadow, KagVertex* const* vertices, int count, const KtPoint* normal);
// The triangles of a strip under its swap flags; fewer than 3 vertices give none.
// `normals` (one per vertex, may be short or null) gives each triangle's fixed normal.
void KagShadowAddStripFaces(KagShadow& shadow, KagVertex* const* vertices, const int* swapFlags, int count,
                            const KtPoint* normals, int normalCount);
// One edge per face side, and opposite edges of different faces paired.
void KagShadowBuildEdges(KagShadow& shadow);
// Appends to the group the faces reached from `face` through paired edges,
// depth first; an open edge clears the group's closed flag. `visited` has one
// flag per face of the shadow. The walk keeps its own stack, so long chains of
// faces cannot exhaust the call stack.
void KagShadowGrowGroup(KagShadow& shadow, KagShadowGroup& group, KagShadowFace* face, std::vector<uint8_t>& visited);

// ---- classification ----
// Whether the face looks towards params.bodyLight.
bool KagShadowFaceIsLit(const KagShadowFace& face, const KagShadowParams& params);
// An edge is a silhouette edge when open or when its neighbour's lit flag differs.
void KagShadowFaceMarkSilhouette(KagShadowFace& face);
void KagShadowUpdateGroup(KagShadowGroup& group, bool lightChanged, KagShadowParams& params);
// Whether the group's shadow volume may contain part of the near rectangle;
// always true for an open group.
bool KagShadowNearPlaneInVolume(const KagShadowGroup& group, const KagShadowParams& params);
// Cuts the polygon q by the plane, keeping where (p - point) . normal > 0;
// q becomes the first kept loop, or empty.
void KagShadowCutPoints(KtDArray<KtPoint>& q, const float point[3], const float normal[3]);

// ---- passes (need a current GL context) ----
// Takes params.light into body coordinates by the current model-view matrix
// and updates every group; the stored light changes only when some component
// moved by 0.001 or more.
void KagShadowUpdateBody(KagShadow& shadow, KagShadowParams& params);
// Draws the groups of this pass (see closedPass) with the stored light.
void KagShadowDrawGroups(KagShadow& shadow, KagShadowParams& params);
void KagShadowDrawGroup(const KagShadowGroup& group, const KagShadowParams& params);

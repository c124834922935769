/*
 * Builds and draws stencil-style shadow volumes for a body. Building collects one face per polygon
 * and per strip triangle, pairs edges that run in opposite directions between faces, and splits
 * faces into connected groups; a group is open when any edge has no neighbour. Each frame,
 * KagShadowUpdateBody brings the light into body coordinates and reclassifies faces as lit or
 * unlit when that is needed. It then marks silhouette edges and tests whether the near rectangle
 * lies inside each group's volume. KagShadowDrawGroups draws the caps and side quads of the groups
 * that match the pass. Faces and edges hold raw pointers into the shadow's own arrays, so those
 * arrays must not grow once edges are built.
 */
#include "graphics/KagShadow.h"

#include <GL/gl.h>

#include <cmath>
#include <map>
#include <utility>

#include "graphics/KagBody.h"
#include "graphics/KagPicker.h"
#include "graphics/KagPolygon.h"
#include "graphics/KagTMesh.h"
#include "graphics/KagVertex.h"
#include "graphics/Kag_BodyElement.h"
#include "graphics/KgGL.h"
#include "math/KtPlaneCutter.h"
#include "math/KtPolygon.h"

void KagBody::createShadowData() {
  // Any earlier shadow data is freed first, so rebuilding never leaks the previous data.
  deleteShadowData();
  shadowData = new KagShadow;
  KagShadowBuild(*shadowData, *this);
}

// ---- building ----

void KagShadowBuild(KagShadow& shadow, KagBody& body) {
  shadow.body = &body;
  // Edges can be built only after every face exists, and groups only after edges have their
  // neighbours.
  KagShadowCollectFaces(shadow, body);
  KagShadowBuildEdges(shadow);
  // Checks all faces of the body together: a group is rigid only when no face anywhere in the body
  // has a moving normal.
  bool allFixed = true;
  for (const KagShadowFace& face : shadow.faces)
    if (!face.fixedNormal) allFixed = false;
  std::vector<uint8_t> visited(size_t(shadow.faces.count()), 0);
  for (KagShadowFace& face : shadow.faces) {
    int at = shadow.groups.append(KagShadowGroup());
    KagShadowGroup& group = shadow.groups[at];
    KagShadowGrowGroup(shadow, group, &face, visited);
    // A face that an earlier group already reached produces an empty group, and resize drops it
    // again.
    if (group.faces.isEmpty())
      shadow.groups.resize(at);
    else
      group.rigid = allFixed ? 1 : 0;
  }
}

void KagShadowCollectFaces(KagShadow& shadow, const KagBody& body) {
  for (int i = 0; i < body.elementCount; ++i) {
    const Kag_BodyElement* element = body.elements[i];
    if (!element) continue;
    // Both polygon kinds share the KagPolygon layout, so a single cast covers them.
    if (element->kind == Kag_BodyElement::kPolygon || element->kind == Kag_BodyElement::kTexturedPolygon) {
      auto* polygon = static_cast<const KagPolygon*>(element);
      KagShadowAddPolygonFace(shadow, polygon->vertices.data(), polygon->vertices.count(), &polygon->faceNormal);
    } else if (element->kind == Kag_BodyElement::kTMesh || element->kind == Kag_BodyElement::kTexturedTMesh) {
      auto* strip = static_cast<const KagTMesh*>(element);
      int count = strip->vertices.count();
      // A flag missing for a vertex counts as 0.
      std::vector<int> flags(size_t(count), 0);
      // Copies the swap flags into a buffer of full length, so KagShadowAddStripFaces can read a
      // flag for every vertex.
      for (int k = 0; k < count && k < strip->swapFlags.count(); ++k) flags[size_t(k)] = strip->swapFlags[k];
      KagShadowAddStripFaces(shadow, strip->vertices.data(), flags.data(), count, strip->faceNormals.data(),
                             strip->faceNormals.count());
    }
  }
}

static bool anyEffects(KagVertex* const* vertices, int count) {
  for (int i = 0; i < count; ++i)
    if (vertices[i] && vertices[i]->hasEffects()) return true;
  return false;
}

void KagShadowAddPolygonFace(KagShadow& shadow, KagVertex* const* vertices, int count, const KtPoint* normal) {
  int at = shadow.faces.append(KagShadowFace());
  KagShadowFace& face = shadow.faces[at];
  for (int i = 0; i < count; ++i) face.vertices.append(vertices[i]);
  // When any vertex has effects, its position can move, so no stored normal is used and the normal
  // is computed at each classification.
  face.fixedNormal = anyEffects(vertices, count) ? nullptr : normal;
}

void KagShadowAddStripFaces(KagShadow& shadow, KagVertex* const* vertices, const int* swapFlags, int count,
                            const KtPoint* normals, int normalCount) {
  // Fewer than three vertices make no triangle.
  if (count < 3) return;
  KagVertex* slot[2] = {vertices[0], vertices[1]};
  int replace = 0;
  for (int t = 2; t < count; ++t) {
    KagVertex* triangle[3] = {slot[0], slot[1], vertices[t]};
    // Without a stored normal for the vertex the triangle's normal is computed.
    KagShadowAddPolygonFace(shadow, triangle, 3, normals && t < normalCount ? &normals[t] : nullptr);
    slot[replace] = vertices[t];
    // A zero flag alternates the slot that is replaced. With 0..4 and all flags 0, this gives
    // (0,1,2), (2,1,3), (2,3,4), and each triangle keeps the strip's winding. A nonzero flag
    // replaces the same slot again.
    if (swapFlags[t] == 0) replace = 1 - replace;
  }
}

void KagShadowBuildEdges(KagShadow& shadow) {
  // Keys are vertex pointers; pooling makes faces that meet at a position share the same pointer.
  std::map<const KagVertex*, std::vector<KagShadowEdge*>> starting;
  for (KagShadowFace& face : shadow.faces) {
    int n = face.vertices.count();
    face.edges.resize(n);
    for (int i = 0; i < n; ++i) {
      KagShadowEdge& edge = face.edges[i];
      edge.owner = &face;
      edge.neighbour = nullptr;
      edge.a = face.vertices[i];
      // Edge i runs from vertex i to the next vertex, and the last edge closes the loop back to
      // vertex 0.
      edge.b = face.vertices[(i + 1) % n];
      // Every edge starts as a silhouette edge; only edges that get a neighbour below are cleared.
      edge.silhouette = 1;
    }
  }
  // Edges are listed only once every face has its edges, so the pointers stay put.
  for (KagShadowFace& face : shadow.faces)
    for (KagShadowEdge& edge : face.edges) starting[edge.a].push_back(&edge);
  for (KagShadowFace& face : shadow.faces) {
    for (KagShadowEdge& edge : face.edges) {
      auto found = starting.find(edge.b);
      if (found == starting.end()) continue;
      for (KagShadowEdge* other : found->second) {
        // A neighbour edge runs b to a in another face, which means the two faces share the edge
        // with consistent winding.
        if (other->b != edge.a || other->owner == &face) continue;
        if (!edge.neighbour && !other->neighbour) {
          edge.neighbour = other->owner;
          other->neighbour = &face;
          edge.silhouette = 0;
          other->silhouette = 0;
        }
        // Each edge looks at only the first opposite edge it finds. Edges that are already paired
        // are left as they are, so no edge gets more than one neighbour.
        break;
      }
    }
  }
}

void KagShadowGrowGroup(KagShadow& shadow, KagShadowGroup& group, KagShadowFace* face, std::vector<uint8_t>& visited) {
  // Each entry is a face whose edges are being followed and the next edge to follow.
  std::vector<std::pair<KagShadowFace*, int>> stack;
  auto enter = [&](KagShadowFace* f) {
    // The face's offset in shadow.faces indexes the visited flags, so f must point into that
    // array.
    uint8_t& seen = visited[size_t(f - shadow.faces.data())];
    if (seen) return;
    seen = 1;
    group.faces.append(f);
    stack.emplace_back(f, 0);
  };
  enter(face);
  while (!stack.empty()) {
    auto& top = stack.back();
    if (top.second >= top.first->edges.count()) {
      stack.pop_back();
      continue;
    }
    KagShadowFace* neighbour = top.first->edges[top.second++].neighbour;
    // An edge without a neighbour leaves a hole, so the group's volume is marked open.
    if (neighbour)
      enter(neighbour);
    else
      group.closed = 0;
  }
}

// ---- classification ----

bool KagShadowFaceIsLit(const KagShadowFace& face, const KagShadowParams& params) {
  int n = face.vertices.count();
  KtPoint normal, point;
  // A fixed normal's face has no vertex effects, so its first vertex gives a point on the plane.
  if (face.fixedNormal) {
    normal = *face.fixedNormal;
    if (n > 0) point = *face.vertices[0];
  } else if (n > 0) {
    // Newell's method, from the last vertex around to the first.
    float nx = 0, ny = 0, nz = 0;
    for (int i = 0; i < n; ++i) {
      const KagVertex& p = *face.vertices[(i + n - 1) % n];
      const KagVertex& c = *face.vertices[i];
      // Sums over edges from the previous vertex to the current one; the length of the result is
      // not normalised, because only the sign of d is used.
      nx += (p.y - c.y) * (p.z + c.z);
      ny += (p.z - c.z) * (p.x + c.x);
      nz += (p.x - c.x) * (p.y + c.y);
    }
    normal = KtPoint(nx, ny, nz);
    point = *face.vertices[n - 1];
  }
  const float* l = params.bodyLight;
  // d = n·L − (p·n)·L.w. For a point light (w = 1) this is n·(L − p); for a directional light (w =
  // 0) it is n·L.
  float d = normal.x * l[0] + normal.y * l[1] + normal.z * l[2] -
            (point.x * normal.x + point.y * normal.y + point.z * normal.z) * l[3];
  // Faces seen edge-on (d = 0) count as lit, and so does a face without vertices or a fixed
  // normal.
  return d >= 0;
}

void KagShadowFaceMarkSilhouette(KagShadowFace& face) {
  // An edge is a silhouette edge where the surface ends, or where the lit state changes across it.
  for (KagShadowEdge& edge : face.edges) edge.silhouette = !edge.neighbour || edge.neighbour->lit != face.lit;
}

void KagShadowUpdateGroup(KagShadowGroup& group, bool lightChanged, KagShadowParams& params) {
  if (lightChanged || !group.rigid) {
    bool changed = false;
    for (KagShadowFace* face : group.faces) {
      // A fixed normal's face cannot change while the light stays put, so it keeps its earlier
      // state.
      if (face->fixedNormal && !lightChanged) continue;
      uint8_t lit = KagShadowFaceIsLit(*face, params) ? 1 : 0;
      if (lit != face->lit) changed = true;
      face->lit = lit;
    }
    // Silhouettes are remarked only when some face changed state, because they depend only on the
    // lit flags.
    if (changed)
      for (KagShadowFace* face : group.faces) KagShadowFaceMarkSilhouette(*face);
  }
  // Recomputed on every update, because it depends on the view as well as on the light.
  group.nearClipped = KagShadowNearPlaneInVolume(group, params) ? 1 : 0;
}

void KagShadowCutPoints(KtDArray<KtPoint>& q, const float point[3], const float normal[3]) {
  KtPlaneCutter cutter(point, normal);
  cutter.addPolygon(q.data(), q.count(), nullptr);
  KtArray<KtArray<KtPoint>> lists;
  KtArray<void*> tags;
  cutter.results(lists, nullptr, tags);
  q.clear();
  // Keeps only the first piece the cutter returns; when nothing remains, q stays empty.
  if (lists.isEmpty()) return;
  for (const KtPoint& p : lists[0]) q.append(p);
}

namespace {

// The corners of a box's faces, counter-clockwise seen from outside, with the
// outward normals. Corner bit 0 picks max x, bit 1 max y, bit 2 max z.
const int kBoxFaces[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
const KtPoint kBoxNormals[6] = {KtPoint(-1, 0, 0), KtPoint(1, 0, 0), KtPoint(0, -1, 0),
                                KtPoint(0, 1, 0),  KtPoint(0, 0, -1), KtPoint(0, 0, 1)};

}  // namespace

bool KagShadowNearPlaneInVolume(const KagShadowGroup& group, const KagShadowParams& params) {
  // An open group has no closed volume to test against, so it is always treated as reaching the
  // near plane.
  if (!group.closed) return true;
  // The near rectangle in body coordinates.
  KtDArray<KtPoint> q;
  // Corners of the near rectangle at z = −nearDistance in eye space, taken around the rectangle in
  // order.
  const float corners[4][2] = {{params.nearLeft, params.nearTop},
                               {params.nearLeft, params.nearBottom},
                               {params.nearRight, params.nearBottom},
                               {params.nearRight, params.nearTop}};
  for (const auto& c : corners) {
    float eye[4] = {c[0], c[1], -params.nearDistance, 1}, body[4];
    KtCoordSystem::transformVector4(body, eye, params.inverseModelView);
    // Divides by the homogeneous w, because the inverse model-view can leave w different from 1.
    q.append(KtPoint(body[0] / body[3], body[1] / body[3], body[2] / body[3]));
  }

  // The group's bounding box as a closed shadow of its own.
  float lo[3] = {KtLargestFloat, KtLargestFloat, KtLargestFloat};
  float hi[3] = {-KtLargestFloat, -KtLargestFloat, -KtLargestFloat};
  // Every vertex of a face starts one of its edges, so edge.a covers all the group's vertices.
  for (const KagShadowFace* face : group.faces)
    for (const KagShadowEdge& edge : face->edges) {
      const float v[3] = {edge.a->x, edge.a->y, edge.a->z};
      for (int k = 0; k < 3; ++k) {
        if (v[k] < lo[k]) lo[k] = v[k];
        if (v[k] > hi[k]) hi[k] = v[k];
      }
    }
  // Faces without vertices leave no box, and no volume to hold the rectangle.
  if (lo[0] > hi[0]) return false;
  KagVertex boxCorners[8];
  // Corner i takes max x, y or z where bits 0, 1 and 2 of i are set; for example, corner 5 is (hi
  // x, lo y, hi z).
  for (int i = 0; i < 8; ++i) {
    boxCorners[i].x = (i & 1) ? hi[0] : lo[0];
    boxCorners[i].y = (i & 2) ? hi[1] : lo[1];
    boxCorners[i].z = (i & 4) ? hi[2] : lo[2];
  }
  KagShadow box;
  for (int f = 0; f < 6; ++f) {
    KagVertex* faceCorners[4];
    for (int k = 0; k < 4; ++k) faceCorners[k] = &boxCorners[kBoxFaces[f][k]];
    KagShadowAddPolygonFace(box, faceCorners, 4, &kBoxNormals[f]);
  }
  // The box faces share corner pointers and are wound counter-clockwise, so every box edge finds
  // its opposite edge and the box is closed.
  KagShadowBuildEdges(box);

  for (KagShadowFace& face : box.faces) {
    face.lit = KagShadowFaceIsLit(face, params) ? 1 : 0;
    if (!face.lit) continue;
    const KagVertex& corner = *face.vertices[0];
    const float point[3] = {corner.x, corner.y, corner.z};
    // Negating the outward normal makes the cut keep the part of the rectangle on the inside of
    // that face.
    const float normal[3] = {-face.fixedNormal->x, -face.fixedNormal->y, -face.fixedNormal->z};
    KagShadowCutPoints(q, point, normal);
    if (q.isEmpty()) return false;
  }

  const float* l = params.bodyLight;
  // Box faces are classified before this line, so silhouettes can be marked against the lit flags.
  for (KagShadowFace& face : box.faces) KagShadowFaceMarkSilhouette(face);
  for (const KagShadowFace& face : box.faces) {
    if (!face.lit) continue;
    for (const KagShadowEdge& edge : face.edges) {
      if (!edge.silhouette) continue;
      const KagVertex& a = *edge.a;
      const KagVertex& b = *edge.b;
      KtPoint ab(b.x - a.x, b.y - a.y, b.z - a.z);
      // away = a·w − L; for a point light this is the direction from the light to a.
      KtPoint away(a.x * l[3] - l[0], a.y * l[3] - l[1], a.z * l[3] - l[2]);
      // The side plane through the edge, containing the light direction; it is normalised when its
      // length is nonzero.
      KtPoint n(ab.y * away.z - ab.z * away.y, ab.z * away.x - ab.x * away.z, ab.x * away.y - ab.y * away.x);
      float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
      if (length > 0) n = KtPoint(n.x / length, n.y / length, n.z / length);
      const float point[3] = {a.x, a.y, a.z};
      const float normal[3] = {n.x, n.y, n.z};
      KagShadowCutPoints(q, point, normal);
      if (q.isEmpty()) return false;
    }
  }
  // Whatever is left of the rectangle lies inside the box's volume on every side.
  return !q.isEmpty();
}

// ---- passes ----

void KagShadowUpdateBody(KagShadow& shadow, KagShadowParams& params) {
  // Without a light there is nothing to classify, and the groups keep their previous state.
  if (!params.light) return;
  float modelView[16];
  KgGetModelViewMatrix(modelView);
  KtCoordSystem inverse;
  for (int i = 0; i < 16; ++i) inverse.m[i] = modelView[i];
  // The light is given in eye coordinates; the inverse model-view brings it into body coordinates.
  inverse.scaledInverse();
  const float eye[4] = {params.light->x, params.light->y, params.light->z, params.light->w};
  float body[4];
  KtCoordSystem::transformVector4(body, eye, inverse);
  KaLightPosAttr& stored = shadow.lightPosition;
  const float old[4] = {stored.x, stored.y, stored.z, stored.w};
  bool changed = false;
  for (int k = 0; k < 4; ++k)
    if (!(std::fabs(body[k] - old[k]) < 0.001f)) changed = true;
  if (changed) stored.set(body);
  params.inverseModelView = inverse;
  // bodyLight is taken from the stored position, so classification uses the same light as the
  // cached lit flags.
  stored.get(params.bodyLight);
  for (KagShadowGroup& group : shadow.groups) KagShadowUpdateGroup(group, changed, params);
}

void KagShadowDrawGroups(KagShadow& shadow, KagShadowParams& params) {
  shadow.lightPosition.get(params.bodyLight);
  for (const KagShadowGroup& group : shadow.groups) {
    // The closed pass takes closed groups that stay clear of the near plane; the other pass takes
    // open or near-clipped groups.
    bool draw = params.closedPass ? group.closed && !group.nearClipped : !group.closed || group.nearClipped;
    if (!draw) continue;
    if (params.visibleVolumes) {
      glPushAttrib(0xFFFFF);
      glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
      KagSetColorF(params.colour[0], params.colour[1], params.colour[2], 1.0f);
      KgSetColorMasks(0xFF000000u, 0x3F000000u);
      KgBlendFunc(6, 7);
    }
    KagShadowDrawGroup(group, params);
    if (params.visibleVolumes) glPopAttrib();
  }
}

namespace {

void sendPolygon(const KagShadowFace& face, bool reversed, const float* light, bool toInfinity) {
  int n = face.vertices.count();
  glBegin(GL_POLYGON);
  for (int i = 0; i < n; ++i) {
    // Reversed order flips the winding, so the cap faces outward from the volume.
    const KagVertex& v = *face.vertices[reversed ? n - 1 - i : i];
    // w = 0 sends the vertex to infinity in the direction away from the light.
    if (toInfinity)
      glVertex4f(v.x - light[0], v.y - light[1], v.z - light[2], 0);
    else
      glVertex3fv(&v.x);
  }
  glEnd();
}

void drawSilhouetteLine(const KagVertex& a, const KagVertex& b) {
  // Saves the touched state and then disables stencil and depth, so the line shows over
  // everything; the pop restores that state.
  glPushAttrib(GL_CURRENT_BIT | GL_DEPTH_BUFFER_BIT | GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT);
  glDisable(GL_STENCIL_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  KgDisableDepthTest();
  KagSetColor(0xFF00FF, 255);
  KgBeginLineStrip();
  KgVertex3fv(&a.x);
  KgVertex3fv(&b.x);
  KgEndLineStrip();
  glPopAttrib();
}

}  // namespace

void KagShadowDrawGroup(const KagShadowGroup& group, const KagShadowParams& params) {
  const float* l = params.bodyLight;
  // w = 0 means a directional light, whose far points all meet at one point at infinity.
  bool directional = l[3] == 0;
  for (const KagShadowFace* face : group.faces) {
    if (face->lit) {
      // With skipLitFaces set, lit faces send neither caps nor sides.
      if (params.skipLitFaces) continue;
      // A lit face is the near cap in its own winding and the far cap reversed; an unlit face uses
      // the opposite windings.
      if (params.nearCaps) sendPolygon(*face, false, l, false);
      if (params.farCaps) {
        if (directional) continue;
        sendPolygon(*face, true, l, true);
      }
    } else {
      if (params.farCaps) {
        if (directional) continue;
        sendPolygon(*face, false, l, true);
      }
      if (params.nearCaps) sendPolygon(*face, true, l, false);
    }
    if (!params.sides) continue;
    for (const KagShadowEdge& edge : face->edges) {
      if (!edge.silhouette) continue;
      const KagVertex& a = *edge.a;
      const KagVertex& b = *edge.b;
      // The far point is (v − L, 0) for a point light, and (−L, 0) for every vertex under a
      // directional light.
      float aFar[4] = {-l[0], -l[1], -l[2], 0};
      float bFar[4] = {-l[0], -l[1], -l[2], 0};
      if (!directional) {
        aFar[0] += a.x, aFar[1] += a.y, aFar[2] += a.z;
        bFar[0] += b.x, bFar[1] += b.y, bFar[2] += b.z;
      }
      if (params.silhouetteLines) drawSilhouetteLine(a, b);
      if (!directional) {
        glBegin(GL_POLYGON);
        // A lit face sends b then a, so the side's winding turns with the face's lit state.
        if (face->lit) {
          glVertex3fv(&b.x);
          glVertex3fv(&a.x);
          glVertex4fv(aFar);
          glVertex4fv(bFar);
        } else {
          glVertex3fv(&a.x);
          glVertex3fv(&b.x);
          glVertex4fv(bFar);
          glVertex4fv(aFar);
        }
        glEnd();
      } else {
        // Both far points coincide under a directional light, so each side becomes a triangle.
        glBegin(GL_TRIANGLES);
        if (face->lit) {
          glVertex3fv(&b.x);
          glVertex3fv(&a.x);
          glVertex4fv(aFar);
        } else {
          glVertex3fv(&a.x);
          glVertex3fv(&b.x);
          glVertex4fv(bFar);
        }
        glEnd();
      }
    }
  }
}

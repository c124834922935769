// Times the shadow data of closed meshes: building it from a body's triangles
// (KagBody::createShadowData) and one update pass for a moved point light
// (every group classified again, silhouettes marked and the near test run, as
// KagShadowUpdateBody does after reading the model-view matrix). The meshes
// are tori of 20,000 and 200,000 triangles.
#include <chrono>
#include <cmath>
#include <cstdio>

#include "graphics/KagBody.h"
#include "graphics/KagPolygon.h"
#include "graphics/KagShadow.h"
#include "graphics/KagVertex.h"

namespace {

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A torus of rings × segments quads, each split into two triangles facing out.
void makeTorus(KagBody& body, int rings, int segments) {
  const float kPi = 3.14159265f;
  KtArray<KagVertex*> grid;
  for (int i = 0; i < rings; ++i)
    for (int j = 0; j < segments; ++j) {
      float u = 2 * kPi * float(i) / float(rings), v = 2 * kPi * float(j) / float(segments);
      auto* p = new KagVertex;
      p->x = (3 + std::cos(v)) * std::cos(u);
      p->y = (3 + std::cos(v)) * std::sin(u);
      p->z = std::sin(v);
      body.vertices.append(p);
      grid.append(p);
    }
  auto at = [&](int i, int j) { return grid[(i % rings) * segments + (j % segments)]; };
  for (int i = 0; i < rings; ++i)
    for (int j = 0; j < segments; ++j) {
      KagVertex* a = at(i, j);
      KagVertex* b = at(i + 1, j);
      KagVertex* c = at(i + 1, j + 1);
      KagVertex* d = at(i, j + 1);
      KagVertex* const triangles[2][3] = {{a, b, c}, {a, c, d}};
      for (const auto& t : triangles) {
        KtArray<KagVertex*> corners;
        for (KagVertex* v : t) corners.append(v);
        auto* polygon = new KagPolygon;
        polygon->setVertices(corners);
        body.addElement(polygon);
      }
    }
}

}  // namespace

int main() {
  const int sizes[][2] = {{100, 100}, {500, 200}};
  for (const auto& size : sizes) {
    KagBody body;
    makeTorus(body, size[0], size[1]);
    double t0 = now();
    body.createShadowData();
    double t1 = now();
    KagShadow& shadow = *body.shadowData;
    KagShadowParams params;
    params.nearLeft = params.nearBottom = -0.1f;
    params.nearRight = params.nearTop = 0.1f;
    params.nearDistance = 0.1f;
    params.inverseModelView.setOrigin(KtPoint(0, 0, 20));
    const float lights[2][4] = {{10, 4, 8, 1}, {10.5f, 4, 8, 1}};
    double update = 0;
    for (const auto& light : lights) {
      for (int k = 0; k < 4; ++k) params.bodyLight[k] = light[k];
      shadow.lightPosition.set(light);
      double u0 = now();
      for (KagShadowGroup& group : shadow.groups) KagShadowUpdateGroup(group, true, params);
      update = now() - u0;
    }
    int silhouette = 0;
    for (const KagShadowFace& face : shadow.faces)
      for (const KagShadowEdge& edge : face.edges) silhouette += edge.silhouette;
    std::printf("%7d triangles: build %8.1f ms, update for a moved light %7.1f ms (%d groups, %d silhouette edges)\n",
                shadow.faces.count(), (t1 - t0) * 1e3, update * 1e3, shadow.groups.count(), silhouette);
  }
  return 0;
}

// Times flexVertices on 500,000 vertices in 30 bodies at the tolerances 0.001
// and 0.05, with the number of passes it took, and triangulate on 100 bodies
// of 1,000 quads; each at n and 2n, so that the growth shows.
#include <chrono>
#include <cstdio>

#include "base/KtMessageStack.h"
#include "modelfile/KaModel.h"

namespace {

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Cheap deterministic jitter in [-0.5, 0.5).
float jitter(unsigned& state) {
  state = state * 1664525u + 1013904223u;
  return float(state >> 8) / float(1u << 24) - 0.5f;
}

KaPolygon* polygonOf(int bodyId, const KtDArray<KaVertex>& v) {
  KaPolygon* p = new KaPolygon;
  p->bodyId = bodyId;
  p->setVertices(v);
  return p;
}

// `bodies` bodies side by side along x, each a strip of triangles on a grid
// of spacing 0.1 with a little noise; neighbouring bodies share their border
// column, so the seams hold vertices of two bodies at one place.
void flexModel(KaModel& m, int vertices, int bodies) {
  m.reset();
  unsigned state = 7;
  int perBody = vertices / bodies / 3;  // triangles per body
  int rows = 100;
  int columns = perBody / rows + 1;
  for (int b = 1; b <= bodies; ++b) {
    m.createBody(b, b == 1 ? 0 : b - 1, "b", KtCoordSystem::identity);
    float x0 = float(b - 1) * float(columns - 1) * 0.1f;
    KtDArray<KaPolygon*> polygons;
    for (int t = 0; t < perBody; ++t) {
      int c = t / rows, r = t % rows;
      KtDArray<KaVertex> v;
      for (int k = 0; k < 3; ++k) {
        int cc = c + (k == 1), rr = r + (k == 2);
        float noise = (cc == 0 || cc == columns - 1) ? 0.0f : 0.002f * jitter(state);
        v.append(KaVertex(x0 + float(cc) * 0.1f + noise, float(rr) * 0.1f, 0));
      }
      polygons.append(polygonOf(b, v));
    }
    m.addPolygons(b, polygons);
    polygons.deleteAll();
  }
}

int countMessages() {
  int n = 0;
  for (KtMessage* m = KtGlobalMessages().top(); m; m = m->next()) ++n;
  return n;
}

void benchFlex(int vertices, float tolerance) {
  KaModel m;
  flexModel(m, vertices, 30);
  KtList<int> all;
  double start = now();
  m.flexVertices(*m.bodies[0], all, tolerance);
  double seconds = now() - start;
  bool failed = KtGlobalMessages().hasError();
  int warnings = countMessages() - (failed ? 1 : 0);
  KtGlobalMessages().clear();
  std::printf("flexVertices  %7d vertices  tolerance %.3f  %8.3f s  %d passes%s\n", m.numElementVertices(),
              double(tolerance), seconds, warnings + 1, failed ? "  (did not converge)" : "");
}

void benchTriangulate(int bodies, int quads) {
  KaModel m;
  m.reset();
  for (int b = 1; b <= bodies; ++b) {
    m.createBody(b, 0, "b", KtCoordSystem::identity);
    KtDArray<KaPolygon*> polygons;
    for (int q = 0; q < quads; ++q) {
      KtDArray<KaVertex> v;
      float x = float(q);
      v.append(KaVertex(x, 0, 0));
      v.append(KaVertex(x + 1, 0, 0));
      v.append(KaVertex(x + 1, 1, 0));
      v.append(KaVertex(x, 1, 0));
      polygons.append(polygonOf(b, v));
    }
    m.addPolygons(b, polygons);
    polygons.deleteAll();
  }
  double start = now();
  m.triangulate();
  double seconds = now() - start;
  std::printf("triangulate   %3d bodies x %5d quads  %8.3f s  %d triangles\n", bodies, quads, seconds,
              m.polygons.count());
}

}  // namespace

int main() {
  for (float tolerance : {0.001f, 0.05f}) {
    benchFlex(500000, tolerance);
    benchFlex(1000000, tolerance);
  }
  benchTriangulate(100, 1000);
  benchTriangulate(100, 2000);
  return 0;
}

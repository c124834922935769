// Times the conversions between a graphic model and its version-2 records and
// the merge of two models, each at n and 2n, so that the growth shows:
// - fromModel: n = 200 bodies of 5,000 vertices (a 50 x 100 grid of quads),
//   every vertex with a flex2 effect towards the next body;
// - toModel: n = 300,000 triangles in one body;
// - merge: n = 1,000 bodies of 10 triangles each.
// Prints seconds and the time per item; linear growth keeps the latter flat.
#include <chrono>
#include <cstdio>
#include <string>

#include "base/KtMessageStack.h"
#include "modelfile/KaModel.h"
#include "modelfile/KaModelText.h"

namespace {

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void report(const char* what, long long items, const char* unit, double seconds) {
  std::printf("%-10s %9lld %-9s %8.3f s  %8.3f us/%s\n", what, items, unit, seconds, seconds * 1e6 / double(items),
              unit);
}

void addSkin(KaModel& m) {
  KaMaterial skin;
  skin.id = 1;
  skin.name = "skin";
  m.addMaterial(skin);
}

void gridModel(KaModel& m, int bodies) {
  const int columns = 50, rows = 100;
  m.reset();
  addSkin(m);
  for (int id = 1; id <= bodies; ++id) {
    m.createBody(id, id == 1 ? 0 : id - 1, ("body " + std::to_string(id)).c_str(), KtCoordSystem::identity);
    KaPolygon quad;
    quad.materialId = 1;
    KtDArray<KaVertex> corners(4);
    for (int r = 0; r + 1 < rows; ++r) {
      for (int c = 0; c + 1 < columns; ++c) {
        const int at[4][2] = {{r, c}, {r, c + 1}, {r + 1, c + 1}, {r + 1, c}};
        for (int k = 0; k < 4; ++k) {
          corners[k] = KaVertex(float(at[k][1]), float(at[k][0]), float(id));
          corners[k].addEffect(new KaVertexFlex2Effect(0.25f, id % bodies + 1));
        }
        quad.setVertices(corners);
        m.addPolygon(id, quad);
      }
    }
  }
}

void stripText(KaModelText& data, int triangles) {
  KaMDBody body;
  body.name = "body";
  body.parentName = "GLOBAL";
  data.addBody(body);
  KaMDMaterial skin;
  skin.name = "skin";
  data.addMaterial(skin);
  KaMDVertexGroup group;
  group.name = "body_vertices";
  for (int i = 0; i < triangles + 2; ++i) group.coordinates.append(KtPoint(float(i / 2), float(i % 2), 0));
  data.addVertexGroup(group);
  KaMDGeometry g;
  g.body = "body";
  g.vertices = "body_vertices";
  KaMDMaterialGroup mg;
  mg.material = "skin";
  KtDArray<int> t(3);
  for (int i = 0; i < triangles; ++i) {
    t[0] = i + 1, t[1] = i + 2, t[2] = i + 3;
    mg.polygons.append(t);
  }
  g.addMaterialGroup(mg);
  data.addGeometry(g);
}

void flatModel(KaModel& m, int bodies) {
  m.reset();
  addSkin(m);
  for (int id = 1; id <= bodies; ++id) {
    m.createBody(id, (id - 1) / 10, ("b" + std::to_string(id)).c_str(), KtCoordSystem::identity);
    for (int t = 0; t < 10; ++t) {
      KaPolygon p;
      p.materialId = 1;
      KtDArray<KaVertex> v;
      for (int k = 0; k < 3; ++k) v.append(KaVertex(float(t + k), float(k % 2), float(id)));
      p.setVertices(v);
      m.addPolygon(id, p);
    }
  }
}

}  // namespace

int main() {
  for (int scale : {1, 2}) {
    KaModel m;
    gridModel(m, 200 * scale);
    double start = now();
    KaModelText data;
    data.fromModel(m, true);
    report("fromModel", 200LL * scale, "bodies", now() - start);
  }
  for (int scale : {1, 2}) {
    KaModelText data;
    stripText(data, 300000 * scale);
    double start = now();
    KaModel m;
    data.toModel(m);
    report("toModel", 300000LL * scale, "polygons", now() - start);
  }
  for (int scale : {1, 2}) {
    KaModel source, destination;
    flatModel(source, 1000 * scale);
    destination.reset();
    double start = now();
    destination.merge(source, 0, "_m");
    report("merge", 1000LL * scale, "bodies", now() - start);
  }
  if (KtGlobalMessages().hasError()) {
    std::fprintf(stderr, "an operation failed\n");
    return 1;
  }
  return 0;
}

// Times KaPoseModel on a model of 500,000 vertices in 30 bodies (a spine of
// 10 with two limbs of 10), half of the vertices with a flex or a flex2
// effect, over 100 poses of a full mapping; then the same model posed without
// a mapping, where the effects are not looked at.
#include <chrono>
#include <cmath>
#include <cstdio>

#include "modelfile/KaModel.h"
#include "motion/KaPoseModel.h"

namespace {

const int kBodies = 30;
const int kVertices = 500000;
const int kPoses = 100;

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void buildModel(KaModel& m) {
  m.reset();
  for (int b = 1; b <= kBodies; ++b) {
    // Bodies 1-10 the spine, 11-20 and 21-30 limbs hanging from body 10.
    int parent = b == 1 ? 0 : (b == 11 || b == 21) ? 10 : b - 1;
    KtCoordSystem local;
    local.setOrigin(KtPoint(b > 20 ? -0.1f : b > 10 ? 0.1f : 0.0f, 0, 0.2f));
    m.createBody(b, parent, "b", local);
  }
  int triangles = kVertices / 3 / kBodies;
  int vertex = 0;
  for (int b = 1; b <= kBodies; ++b) {
    KtDArray<KaPolygon*> polygons;
    for (int t = 0; t < triangles; ++t) {
      KtDArray<KaVertex> v;
      for (int k = 0; k < 3; ++k, ++vertex) {
        float a = float(t) * 0.01f + float(k);
        KaVertex p(0.05f * std::cos(a), 0.05f * std::sin(a), 0.2f * float(t) / float(triangles));
        if (vertex % 4 == 1) p.addEffect(new KaVertexFlexEffect(0.5f));
        if (vertex % 4 == 3) p.addEffect(new KaVertexFlex2Effect(0.3f, b == 1 ? 2 : b - 1));
        v.append(p);
      }
      KaPolygon* polygon = new KaPolygon;
      polygon->bodyId = b;
      polygon->setVertices(v);
      polygons.append(polygon);
    }
    m.addPolygons(b, polygons);
    polygons.deleteAll();
  }
}

void buildMapping(KaUnlockedMapping& mapping, KaFrameValues& values) {
  int id = 0;
  for (int b = 1; b <= kBodies; ++b) {
    KaUnlockedBodyMap map(b);
    for (int code : {kKaCodeTX, kKaCodeTY, kKaCodeTZ, kKaCodeRZ, kKaCodeRY, kKaCodeRX}) map.appendTransform(code, ++id);
    mapping.addBodyMapCopy(map);
  }
  values.resize(id);
  for (int i = 0; i < id; ++i) values[i] = 0.01f * float(i % 7) - 0.03f;
}

void bench(const char* what, KaModel& m, const KaUnlockedMapping* mapping, const KaFrameValues& values) {
  double start = now();
  for (int i = 0; i < kPoses; ++i) KaPoseModel(m, mapping, values);
  double perPose = (now() - start) / kPoses;
  std::printf("KaPoseModel %-16s %d vertices  %8.2f ms per pose  %6.1f ns per vertex\n", what,
              m.numElementVertices(), perPose * 1e3, perPose * 1e9 / m.numElementVertices());
}

}  // namespace

int main() {
  KaModel m;
  buildModel(m);
  KaUnlockedMapping mapping;
  KaFrameValues values;
  buildMapping(mapping, values);
  bench("with mapping", m, &mapping, values);
  bench("without mapping", m, nullptr, values);
  return 0;
}

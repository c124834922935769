// Times building a graphic body from a GEOMETRY record of quads on a grid
// (neighbouring quads share corners) in ten material groups, then grouping
// its elements by material and building its vertex arrays and render
// elements, for 20,000 and for 200,000 quads.
#include <chrono>
#include <cstdio>

#include "graphics/KagBody.h"
#include "graphics/KagMaterial.h"
#include "graphics/KagSlider.h"
#include "model/KaMaterial.h"
#include "modelfile/KaModelText.h"

namespace {

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void run(int quads) {
  const int kGroups = 10;
  int side = 1;
  while (side * side < quads) ++side;
  KaMDVertexGroup set;
  for (int y = 0; y <= side; ++y)
    for (int x = 0; x <= side; ++x) set.coordinates.append(KtPoint(float(x), float(y), 0));
  KtDArray<KagMaterial*> materials;
  KaMDGeometry geometry;
  char name[16];
  for (int g = 0; g < kGroups; ++g) {
    KaMaterial m;
    std::snprintf(name, sizeof name, "m%d", g);
    m.name = name;
    materials.append(new KagMaterial(m));
    KaMDMaterialGroup group;
    group.material = name;
    geometry.addMaterialGroup(group);
  }
  // Quads go to the groups in turn, so the storage interleaves the materials.
  KtDArray<KaMDMaterialGroup*> groups;
  for (KtListReadCursor<KaMDMaterialGroup*> c(&geometry.materialGroups); !c.atEnd(); c.next()) groups.append(c.item());
  for (int q = 0; q < quads; ++q) {
    int x = q % side, y = q / side;
    int a = y * (side + 1) + x + 1;
    KtDArray<int> quad;
    quad.append(a);
    quad.append(a + 1);
    quad.append(a + side + 2);
    quad.append(a + side + 1);
    groups[q % kGroups]->polygons.append(quad);
  }
  KtDArray<KagBody*> bodies;
  KtDArray<KagSliderGroup*> sliders;
  KtDArray<KaTextureCoords> texCoords;
  KagBody body;
  double t0 = now();
  body.buildFromModelData(geometry.materialGroups, &set, texCoords, bodies, materials, sliders);
  double t1 = now();
  body.computeNormals();
  double t2 = now();
  body.groupElementsByMaterial();
  body.rebuildRenderElements();
  double t3 = now();
  std::printf("%7d quads: build %8.1f ms, normals %7.1f ms, group + vertex arrays %8.1f ms (%d vertices, %d render elements)\n",
              quads, (t1 - t0) * 1e3, (t2 - t1) * 1e3, (t3 - t2) * 1e3, body.vertices.count(), body.renderElementCount);
  body.clear();
  for (KagMaterial* m : materials) delete m;
}

}  // namespace

int main() {
  run(20000);
  run(200000);
  return 0;
}

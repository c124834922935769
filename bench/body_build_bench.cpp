// Times building a graphic body from a GEOMETRY record of quads on a grid in
// ten material groups (each a band of rows), then grouping its elements by material and building its
// vertex arrays and render elements, for 20,000 and for 200,000 quads. Each
// quad has four corners of its own in the vertex set, as exporters write them,
// so that the build welds neighbouring quads' corners into shared vertices.
// Beside the build: a rough weld of the same corners with numpy (np.unique of
// the coordinate rows), timed inside python; best and median of interleaved
// rounds, and their ratio.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "graphics/KagBody.h"
#include "graphics/KagMaterial.h"
#include "graphics/KagSlider.h"
#include "model/KaMaterial.h"
#include "modelfile/KaModelText.h"

namespace {

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

const int kRounds = 5;

// The numpy weld of the corners of `quads` quads laid out as run() lays them
// out: seconds inside python, or -1 when python or numpy is missing.
double numpyWeld(int quads) {
  std::string command =
      "/usr/bin/python3 -c \"\n"
      "import time, numpy as np\n"
      "q = " + std::to_string(quads) + "\n"
      "side = 1\n"
      "while side * side < q: side += 1\n"
      "i = np.arange(q)\n"
      "x = (i % side).astype(np.float32); y = (i // side).astype(np.float32)\n"
      "c = np.empty((q, 4, 3), np.float32)\n"
      "c[:, :, 2] = 0\n"
      "c[:, 0, 0] = x; c[:, 0, 1] = y; c[:, 1, 0] = x + 1; c[:, 1, 1] = y\n"
      "c[:, 2, 0] = x + 1; c[:, 2, 1] = y + 1; c[:, 3, 0] = x; c[:, 3, 1] = y + 1\n"
      "c = c.reshape(-1, 3)\n"
      "t = time.perf_counter()\n"
      "u, inverse = np.unique(c, axis=0, return_inverse=True)\n"
      "print(time.perf_counter() - t, len(u))\n"
      "\" 2>/dev/null";
  FILE* p = popen(command.c_str(), "r");
  if (!p) return -1;
  double seconds = -1;
  int unique = 0;
  if (std::fscanf(p, "%lf %d", &seconds, &unique) != 2) seconds = -1;
  if (pclose(p) != 0) return -1;
  return seconds;
}

// Builds the body once; the seconds of the build alone.
double run(int quads, bool report) {
  const int kGroups = 10;
  int side = 1;
  while (side * side < quads) ++side;
  KaMDVertexGroup set;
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
  // Each group takes a band of rows, so that neighbouring quads of a group
  // share corners once welded.
  KtDArray<KaMDMaterialGroup*> groups;
  for (KtListReadCursor<KaMDMaterialGroup*> c(&geometry.materialGroups); !c.atEnd(); c.next()) groups.append(c.item());
  for (int q = 0; q < quads; ++q) {
    float x = float(q % side), y = float(q / side);
    int a = set.coordinates.count() + 1;
    set.coordinates.append(KtPoint(x, y, 0));
    set.coordinates.append(KtPoint(x + 1, y, 0));
    set.coordinates.append(KtPoint(x + 1, y + 1, 0));
    set.coordinates.append(KtPoint(x, y + 1, 0));
    KtDArray<int> quad;
    for (int k = 0; k < 4; ++k) quad.append(a + k);
    groups[int(int64_t(q) * kGroups / quads)]->polygons.append(quad);
  }
  KtDArray<KagBody*> bodies;
  KtDArray<KagSliderGroup*> sliders;
  KtDArray<KaTextureCoords> texCoords;
  KagBody body;
  double t0 = now();
  body.buildFromModelData(geometry.materialGroups, &set, texCoords, bodies, materials, sliders);
  double t1 = now();
  if (report) {
    body.computeNormals();
    double t2 = now();
    body.groupElementsByMaterial();
    body.rebuildRenderElements();
    double t3 = now();
    std::printf("%7d quads: build %8.1f ms, normals %7.1f ms, group + vertex arrays %8.1f ms (%d vertices, %d render"
                " elements)\n",
                quads, (t1 - t0) * 1e3, (t2 - t1) * 1e3, (t3 - t2) * 1e3, body.vertices.count(),
                body.renderElementCount);
  }
  body.clear();
  for (KagMaterial* m : materials) delete m;
  return t1 - t0;
}

}  // namespace

int main() {
  run(20000, true);
  run(200000, true);
  // The build against the numpy weld, rounds interleaved.
  const int kQuads = 200000;
  std::vector<double> ours, theirs;
  for (int r = 0; r < kRounds; ++r) {
    ours.push_back(run(kQuads, false));
    double t = numpyWeld(kQuads);
    if (t > 0) theirs.push_back(t);
  }
  std::sort(ours.begin(), ours.end());
  std::sort(theirs.begin(), theirs.end());
  std::printf("%d quads, %d rounds: build (weld included) best %.1f ms, median %.1f ms\n", kQuads, kRounds,
              ours.front() * 1e3, ours[ours.size() / 2] * 1e3);
  if (theirs.empty()) {
    std::printf("numpy weld: python3 with numpy not found\n");
    return 0;
  }
  std::printf("numpy weld (np.unique of the corner rows) best %.1f ms, median %.1f ms\n", theirs.front() * 1e3,
              theirs[theirs.size() / 2] * 1e3);
  std::printf("ratio numpy / build: best %.2f, median %.2f\n", theirs.front() / ours.front(),
              theirs[theirs.size() / 2] / ours[ours.size() / 2]);
  return 0;
}

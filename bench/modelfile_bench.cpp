// Writes and reads a version-1 graphic model of 50 bodies and 200,000
// triangles (a fifth of them with flex effects towards another body), about
// 25 MB of text, plain and gzip-compressed, and prints MB/s and
// triangles/s of each, beside `cat` of the plain file and `gzip -dc` of the
// compressed one (and `gzip -9` of the plain one, which bounds the
// compressed write). Then writes and reads version-2 text of one VERTICES
// section of 1,000,000 points and a GEOMETRY of 500,000 POLYGONS lines, and
// prints MB/s beside `cat`. The files live in a temporary directory, removed
// at the end.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/KtFileUtil.h"
#include "base/KtMessageStack.h"
#include "modelfile/KaModel.h"
#include "modelfile/KaModelText.h"

namespace {

const int kBodies = 50;
const int kTriangles = 200000;
const double kMB = 1024.0 * 1024.0;

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A coordinate rounded to a thousandth, as modellers keep them (a number in
// fixed notation with six decimals then reads back as the same float).
float thousandths(double v) { return float(std::round(v * 1000.0) / 1000.0); }

// A skeleton of 50 bodies in a chain of five limbs under the root, one
// material, and triangles spread over the bodies on a unit sphere around each.
void buildModel(KaModel& m) {
  m.reset();
  for (int id = 1; id <= kBodies; ++id) {
    KtCoordSystem local;
    local(3, 1) = float(id % 10) * 2.5f;
    m.createBody(id, id % 10 == 1 ? 0 : id - 1, ("body " + std::to_string(id)).c_str(), local);
  }
  KaMaterial skin;
  skin.id = 1;
  skin.name = "skin";
  skin.addDiffuseAttr()->r = 0.8f;
  skin.addAlphaAttr()->value = 1;
  m.addMaterial(skin);
  KaPolygon p;
  p.materialId = 1;
  KtDArray<KaVertex> v(3);
  for (int t = 0; t < kTriangles; ++t) {
    int body = 1 + t % kBodies;
    for (int k = 0; k < 3; ++k) {
      double a = (t * 3 + k) * 0.0137, b = (t * 3 + k) * 0.0071;
      v[k].clear();
      v[k].setPoint(KtPoint(thousandths(std::cos(a) * std::sin(b)), thousandths(std::sin(a) * std::sin(b)),
                            thousandths(std::cos(b))));
      if (t % 5 == 0) v[k].addEffect(new KaVertexFlex2Effect(0.5f, 1 + (body + 7) % kBodies));
    }
    p.bodyId = body;
    p.setVertices(v);
    m.addPolygon(body, p);
  }
}

// The program's output to /dev/null, started without a shell; seconds or -1.
double runSeconds(const std::vector<const char*>& argv) {
  double t0 = now();
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_WRONLY);
    if (null < 0 || dup2(null, 1) < 0) _exit(127);
    std::vector<char*> args;
    for (const char* a : argv) args.push_back(const_cast<char*>(a));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return now() - t0;
}

void removeTree(const std::string& dir) { runSeconds({"rm", "-rf", dir.c_str()}); }

void report(const char* what, long long bytes, double seconds) {
  printf("  %-10s %8.1f MB/s  %10.0f triangles/s  (%.3f s)\n", what, bytes / kMB / seconds, kTriangles / seconds,
         seconds);
}

// Saves and loads one form; false on any failure. `bytes` is the size of the
// plain text, so that both forms report the rate of model text handled.
bool run(const KaModel& model, const std::string& path, const std::vector<const char*>& reference,
         const std::vector<const char*>& writeReference, long long& bytes) {
  double t0 = now();
  model.save(path.c_str());
  double write = now() - t0;
  if (KtGlobalMessages().hasError()) return false;
  if (bytes == 0) bytes = KtFileSize(path.c_str());

  runSeconds(reference);  // warms the page cache the same way for both readers
  double ref = runSeconds(reference);
  KaModel back;
  t0 = now();
  back.load(path.c_str());
  double read = now() - t0;
  if (KtGlobalMessages().hasError()) return false;

  printf("%s: %.1f MB on disk, %.1f MB of text, %d bodies, %d triangles\n", path.c_str(),
         KtFileSize(path.c_str()) / kMB, bytes / kMB, kBodies, kTriangles);
  report("write", bytes, write);
  report("read", bytes, read);
  printf("  %-10s %8.1f MB/s  (%.3f s)\n", reference[0] == std::string("cat") ? "cat" : "gzip -dc", bytes / kMB / ref,
         ref);
  if (!writeReference.empty()) {
    double w = runSeconds(writeReference);
    printf("  %-10s %8.1f MB/s  (%.3f s)\n", "gzip -9", bytes / kMB / w, w);
  }
  if (back.polygons.count() != kTriangles || back.numBodies() != kBodies) {
    printf("check failed: %d triangles, %d bodies read\n", back.polygons.count(), back.numBodies());
    return false;
  }
  return true;
}

const int kPoints = 1000000;
const int kPolygonLines = 500000;

// One body, one material, the vertex group of the points (on a unit sphere,
// in thousandths) and the quadrilaterals over them.
void buildText(KaModelText& data) {
  KaMDBody hips;
  hips.name = "hips";
  hips.parentName = "GLOBAL";
  for (int i = 0; i < 3; ++i) hips.coordinateSystem.rotationOrder[i] = 3 - i;
  data.addBody(hips);
  KaMDMaterial skin;
  skin.name = "skin";
  skin.diffuse.set(KtFColor(0.8f, 0.6f, 0.5f));
  data.addMaterial(skin);
  KaMDVertexGroup v;
  v.name = "hips_vertices";
  v.coordinates.resize(kPoints);
  for (int i = 0; i < kPoints; ++i) {
    double a = i * 0.0137, b = i * 0.0071;
    v.coordinates[i] = KtPoint(thousandths(std::cos(a) * std::sin(b)), thousandths(std::sin(a) * std::sin(b)),
                               thousandths(std::cos(b)));
  }
  data.addVertexGroup(v);
  KaMDGeometry g;
  g.body = "hips";
  g.vertices = "hips_vertices";
  KaMDMaterialGroup group;
  group.material = "skin";
  for (int p = 0; p < kPolygonLines; ++p) {
    KtDArray<int> quad;
    int first = (2 * p) % (kPoints - 3) + 1;
    for (int k = 0; k < 4; ++k) quad.append(first + k);
    group.polygons.append(quad);
  }
  g.addMaterialGroup(group);
  data.addGeometry(g);
}

// Saves and loads the version-2 text; false on any failure.
bool runText(const KaModelText& data, const std::string& path) {
  double t0 = now();
  if (!data.save(path.c_str())) return false;
  double write = now() - t0;
  long long bytes = KtFileSize(path.c_str());
  runSeconds({"cat", path.c_str()});
  double ref = runSeconds({"cat", path.c_str()});
  KaModelText back;
  t0 = now();
  if (!back.load(path.c_str(), false)) return false;
  double read = now() - t0;

  printf("%s: %.1f MB, %d points, %d polygon lines\n", path.c_str(), bytes / kMB, kPoints, kPolygonLines);
  printf("  %-10s %8.1f MB/s  (%.3f s)\n", "write", bytes / kMB / write, write);
  printf("  %-10s %8.1f MB/s  (%.3f s)\n", "read", bytes / kMB / read, read);
  printf("  %-10s %8.1f MB/s  (%.3f s)\n", "cat", bytes / kMB / ref, ref);
  const KaMDVertexGroup* v = back.vertexGroups.count() == 1 ? back.vertexGroups.at(0) : nullptr;
  const KaMDGeometry* g = back.geometry.count() == 1 ? back.geometry.at(0) : nullptr;
  if (!v || !g || v->coordinates.count() != kPoints || g->materialGroups.at(0)->polygons.count() != kPolygonLines) {
    printf("check failed\n");
    return false;
  }
  return true;
}

}  // namespace

int main() {
  char tmpl[] = "/tmp/modelfile_benchXXXXXX";
  if (!mkdtemp(tmpl)) {
    perror("mkdtemp");
    return 1;
  }
  std::string dir = tmpl;
  KaModel model;
  buildModel(model);
  std::string plain = dir + "/model.mdl", packed = dir + "/model.mdl.gz";
  long long bytes = 0;
  bool ok = run(model, plain, {"cat", plain.c_str()}, {}, bytes) &&
            run(model, packed, {"gzip", "-dc", packed.c_str()}, {"gzip", "-9", "-c", plain.c_str()}, bytes);
  if (ok) {
    KaModelText text;
    buildText(text);
    ok = runText(text, dir + "/model_v2.mdl");
  }
  if (!ok) KtFlushMessages();
  removeTree(dir);
  return ok ? 0 : 1;
}

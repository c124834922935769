// Saves and loads graphic mapping files of 200 and 2,000 body maps and prints
// the time of one load (the best of several), body maps/s and MB/s of each;
// then times KaBodyCoordSystem over every body map of the larger mapping for
// many frames and prints calls/s. The files live in a temporary directory,
// removed at the end.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

#include "base/KtFileUtil.h"
#include "base/KtMessageStack.h"
#include "motion/KaBodyPose.h"
#include "motion/KaUnlockedMapping.h"

namespace {

const int kSysVarsPerBody = 3;
const double kMB = 1024.0 * 1024.0;

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Body maps like those of a skeleton: every body turns about three axes, one
// body in ten also moves, and one in five drives a rotation through a
// combination of two variables.
KaUnlockedMapping buildMapping(int bodies) {
  KaUnlockedMapping m;
  static const int kOrders[3][6] = {{1, 2, 3, 6, 5, 4}, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 5, 4, 6}};
  int next = 1;
  for (int b = 1; b <= bodies; ++b) {
    const int* order = kOrders[b % 3];
    KaUnlockedBodyMap map(b);
    for (int i = 0; i < 6; ++i) {
      int code = order[i];
      bool moves = b % 10 == 1;
      if (code >= 4) {
        int id = next + code - 4;
        if (code == 6 && b % 5 == 0) {
          KtArray<int> ids;
          KtArray<float> coefficients;
          ids.append(id);
          ids.append(id > 1 ? id - 1 : id + 1);
          coefficients.append(0.75f);
          coefficients.append(0.25f);
          map.appendCombTransform(code, ids, coefficients, 0.1f);
        } else {
          map.appendTransform(code, id);
        }
      } else {
        map.appendTransform(code, moves ? next + kSysVarsPerBody + code - 1 : 0);
      }
    }
    next += kSysVarsPerBody + (b % 10 == 1 ? 3 : 0);
    m.addBodyMap(new KaUnlockedBodyMap(map));
  }
  m.updateNumSysVars();
  return m;
}

// Seconds of the fastest of `runs` loads, or -1 when a load fails.
double bestLoad(const std::string& path, int runs, int expectedBodies) {
  double best = -1;
  for (int r = 0; r < runs; ++r) {
    KaUnlockedMapping m;
    double t0 = now();
    bool ok = m.load(KtStr(path.c_str()), true);
    double t = now() - t0;
    if (!ok || m.bodyMapCount() != expectedBodies) {
      KtFlushMessages();
      return -1;
    }
    if (best < 0 || t < best) best = t;
  }
  return best;
}

}  // namespace

int main() {
  char pattern[] = "/tmp/mapping-bench-XXXXXX";
  if (!mkdtemp(pattern)) {
    std::perror("mkdtemp");
    return 1;
  }
  std::string dir = pattern;
  int status = 0;

  for (int bodies : {200, 2000}) {
    KaUnlockedMapping m = buildMapping(bodies);
    std::string path = dir + "/bench" + std::to_string(bodies) + ".map";
    if (!m.save(path.c_str())) {
      KtFlushMessages();
      status = 1;
      continue;
    }
    double bytes = double(KtFileSize(path.c_str()));
    double t = bestLoad(path, bodies < 1000 ? 20 : 5, bodies);
    if (t < 0) {
      status = 1;
      continue;
    }
    std::printf("load %5d body maps (%7.1f KB): %8.3f ms  %10.0f body maps/s  %7.1f MB/s\n", bodies, bytes / 1024.0,
                t * 1000.0, bodies / t, bytes / kMB / t);
  }

  KaUnlockedMapping m = buildMapping(2000);
  KaFrameValues values;
  for (int i = 0; i < m.numSysVars(); ++i) values.append(KaVar(float(std::sin(0.01 * i))));
  const int kFrames = 200;
  long long calls = 0;
  float sink = 0;
  KtCoordSystem cs;
  double t0 = now();
  for (int f = 0; f < kFrames; ++f) {
    values[f % values.count()] = KaVar(float(f) * 0.001f);
    for (KtListReadCursor<KaUnlockedBodyMap*> c(&m.bodyMaps()); !c.atEnd(); c.next()) {
      KaBodyCoordSystem(cs, values, KaReadOnlyBodyMapWrapper(c.item()));
      sink += cs.m[12];
      ++calls;
    }
  }
  double t = now() - t0;
  std::printf("KaBodyCoordSystem: %lld calls in %.3f s  %12.0f calls/s  (checksum %g)\n", calls, t, calls / t,
              double(sink));

  for (int bodies : {200, 2000}) KtUnlink((dir + "/bench" + std::to_string(bodies) + ".map").c_str());
  rmdir(dir.c_str());
  return status;
}

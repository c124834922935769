// Times loading graphic model files whose bodies form one long chain or hang
// as many children from one body, in both file versions, for 10,000 and
// 100,000 bodies: every body names its parent, so this measures the parent
// lookup and the walks over the tree that a load runs.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "base/KtMessageStack.h"
#include "graphics/KagModel.h"

namespace {

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string bodyName(int id) { return "body_" + std::to_string(id); }

// Body 1 under GLOBAL; body i under body i - 1 (chain) or under body 1 (children).
void writeVersionTwo(const std::string& path, int bodies, bool chain) {
  std::ofstream out(path);
  out << "Kem Graphic Model File\nv2.00\n";
  for (int id = 1; id <= bodies; ++id) {
    out << "BODY {\n  NAME: " << bodyName(id) << "\n  ID: " << id
        << "\n  COORDINATE_SYSTEM {\n    TRANSLATION: 0 1 0\n    ROTATION: 0 0 0 Z Y X\n  }\n  PARENT_NAME: "
        << (id == 1 ? std::string("GLOBAL") : bodyName(chain ? id - 1 : 1)) << "\n}\n";
  }
}

void writeVersionOne(const std::string& path, int bodies, bool chain) {
  std::ofstream out(path);
  out << "Kem Graphic Model File\nv1.30\n";
  for (int id = 1; id <= bodies; ++id) {
    int parent = id == 1 ? 0 : chain ? id - 1 : 1;
    out << "   X\n " << bodyName(id) << "\n " << id << "\n "
        << (parent == 0 ? std::string("ReferenceSystemZero") : bodyName(parent)) << "\n " << parent << "\n"
        << "  1.0  0.0  0.0\n  0.0  1.0  0.0\n  0.0  0.0  1.0\n  0.0  1.0  0.0\n";
  }
}

// Loads the case `rounds` times; prints the best and the median time.
void run(const char* version, int bodies, bool chain, int rounds) {
  char path[] = "/tmp/model_tree_benchXXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return;
  close(fd);
  if (version[0] == '2')
    writeVersionTwo(path, bodies, chain);
  else
    writeVersionOne(path, bodies, chain);
  std::vector<double> times;
  bool failed = false;
  int loaded = 0;
  for (int r = 0; r < rounds; ++r) {
    KagModel model;
    double t0 = now();
    model.load(path);
    times.push_back(now() - t0);
    failed = failed || KtGlobalMessages().hasError();
    KtGlobalMessages().clear();
    loaded = model.bodyCount();
  }
  std::sort(times.begin(), times.end());
  std::printf("version %s, %7d bodies %-9s load best %8.1f ms, median %8.1f ms%s (%d bodies)\n", version, bodies,
              chain ? "chain:" : "children:", times.front() * 1e3, times[times.size() / 2] * 1e3,
              failed ? " FAILED" : "", loaded);
  unlink(path);
}

}  // namespace

// Without arguments every case; "<version> <bodies> chain|children" runs one.
int main(int argc, char** argv) {
  if (argc == 4) {
    run(argv[1], std::atoi(argv[2]), std::string(argv[3]) == "chain", 1);
    return 0;
  }
  for (int bodies : {10000, 100000})
    for (const char* version : {"1", "2"}) {
      run(version, bodies, true, 3);
      run(version, bodies, false, 3);
    }
  return 0;
}

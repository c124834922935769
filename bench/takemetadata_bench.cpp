// Reads take meta data texts of n tags from memory, for n = 10,000 and
// 100,000, and prints the best of several runs side by side, so that the
// growth with n can be read: n distinct names in one block, and n lines that
// name the last of 9,999 numbered instances.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>

#include "base/KtMessageStack.h"
#include "defs/KhTakeMetaData.h"

namespace {

const int kRuns = 3;
const std::string kHeader = "Torva Studios Take Meta Data File\nv1.00\n";

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string distinctNames(int n) {
  std::string text = kHeader + "take {\n";
  for (int i = 0; i < n; ++i) text += "  n" + std::to_string(i) + "x: v\n";
  return text + "}\n";
}

std::string numberedInstances(int n) {
  std::string text = kHeader;
  for (int i = 0; i < n; ++i) text += "aa9999: x\n";
  return text;
}

double bestRead(const std::string& text) {
  double best = 1e30;
  for (int run = 0; run < kRuns; ++run) {
    std::istringstream in(text);
    KhTakeMetaData root;
    double start = now();
    KhReadTakeMetaData(root, in);
    best = std::min(best, now() - start);
    if (KtGlobalMessages().hasError()) {
      KtFlushMessages();
      return -1;
    }
  }
  return best;
}

}  // namespace

int main() {
  printf("%-28s %12s %12s\n", "take meta data read (s)", "n=10000", "n=100000");
  printf("%-28s %12.4f %12.4f\n", "distinct names", bestRead(distinctNames(10000)), bestRead(distinctNames(100000)));
  printf("%-28s %12.4f %12.4f\n", "numbered instance lines", bestRead(numberedInstances(10000)),
         bestRead(numberedInstances(100000)));
  return 0;
}

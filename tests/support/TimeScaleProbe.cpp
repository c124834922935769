// Prints testsupport::scaledMs of its argument at the scale CTest handed on,
// for the test that every test gets the scale CTest read (time_scale_handed_on.sh).
#include <cstdio>
#include <cstdlib>

#include "tests/support/TimeScale.h"

int main(int argc, char** argv) {
  if (argc != 2) return 1;
  std::printf("%d\n", testsupport::scaledMs(std::atoi(argv[1])));
  return 0;
}

// Prints testsupport::scaledMs of its argument at the scale of the environment,
// for the test that the time scale's readers agree.
#include <cstdio>
#include <cstdlib>

#include "tests/support/TimeScale.h"

int main(int argc, char** argv) {
  if (argc != 2) return 1;
  std::printf("%d\n", testsupport::scaledMs(std::atoi(argv[1])));
  return 0;
}

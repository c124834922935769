// The file after a.cpp in a unit: each line it prints changes there.
#include <cstdio>
#include <cstdlib>

struct Pair {
  char tag;
  int value;
};

void unitB() {
  std::printf("abs(-2.5) %g\n", static_cast<double>(abs(-2.5)));
  std::printf("labs(-3) %ld\n", labs(-3));
  std::printf("sizeof(Pair) %zu\n", sizeof(Pair));
}

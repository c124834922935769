// A library file that leaves one thing of each kind on for the files after it
// in a unit: b.cpp prints what changes (library_names_faults.sh compiles the
// files alone and as one unit).
#include <cstdlib>

#pragma pack(1)

using std::abs;

namespace {
// Another overload of the C library's labs(long).
long labs(int n) { return 100L * n; }
}  // namespace

long unitA() { return labs(1); }

// A library file made to break the rules check_library_names.py checks, with b.cpp.
#include <cstdlib>

#include "lib/Lib.h"

namespace {
int fail(int) { return 0; }
const char* const kM[] = {"a{", nullptr};
}  // namespace
int A::go() { return fail(1); }

// None of these is a fault: pragmas taken back, a using-declaration in a
// class, the C library's own atoi and the header's own libScale defined.
#pragma pack(push, 1)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic pop
#pragma pack(pop)
struct D : B {
  using B::f;
};
int atoi(const char* text) { return text[0]; }
int libScale(double x) { return 2 * x; }

// A library file made to break the rules check_library_names.py checks, with b.cpp.
namespace {
int fail(int) { return 0; }
const char* const kM[] = {"a{", nullptr};
}  // namespace
int A::go() { return fail(1); }

// The other file of the library made to break the rules (see a.cpp).
#define X 1
int fail(long x) { return 1; }
static const char* const kM[] = {"}", nullptr};
using namespace std;
#pragma GCC diagnostic ignored "-Wshadow"
#pragma pack(push, 2)
double atof(int n) { return n; }
int libScale(int n) { return n; }

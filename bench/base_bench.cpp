// Prints the time of building a string by single-character appends and of
// writing through an output string stream, at n and 10*n, so that the growth
// of the cost can be read off.
#include <chrono>
#include <cstdio>

#include "base/KtSStream.h"
#include "base/KtStr.h"

namespace {

double seconds(void (*fn)(long), long n) {
  auto t0 = std::chrono::steady_clock::now();
  fn(n);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void appendChars(long n) {
  KtStr s("");
  for (long i = 0; i < n; ++i) s.appendChar('x');
  if (s.length() != n) std::puts("wrong length");
}

void writeStream(long bytes) {
  KtOSStream out;
  const char line[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0\n";  // 64 bytes
  for (long i = 0; i < bytes / 64; ++i) out.write(line, 64);
  if (out.length() != size_t(bytes / 64 * 64)) std::puts("wrong length");
}

}  // namespace

int main() {
  for (long n : {100000L, 1000000L, 10000000L})
    std::printf("KtStr single appends   n=%-9ld %8.3f s\n", n, seconds(appendChars, n));
  for (long n : {1000000L, 10000000L, 100000000L})
    std::printf("KtOSStream write bytes=%-9ld %8.3f s\n", n, seconds(writeStream, n));
  return 0;
}

// Reads a 2048 x 2048 RGBA image (a PAM file) into a packed texture image and
// prints the time beside that of the image library's ReadImage alone on the
// same file, then the speed of the translucency scan in MB/s over the packed
// bytes of an all-opaque image (the scan reads every alpha byte). The file
// lives in a temporary directory, removed at the end.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include <magick/MagickCore.h>

#include "base/KtMessageStack.h"
#include "graphics/KgTextureImage.h"

namespace {

const int kSize = 2048;
const int kRuns = 5;
const double kMB = 1024.0 * 1024.0;

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A colour gradient with every alpha byte 255.
bool writeImage(const std::string& path) {
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  std::fprintf(out, "P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n", kSize, kSize);
  std::string row(size_t(kSize) * 4, '\0');
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      row[size_t(4 * x)] = char(x);
      row[size_t(4 * x + 1)] = char(y);
      row[size_t(4 * x + 2)] = char(x ^ y);
      row[size_t(4 * x + 3)] = char(255);
    }
    std::fwrite(row.data(), 1, row.size(), out);
  }
  return std::fclose(out) == 0;
}

// The best of kRuns of ReadImage and DestroyImage; -1 when it fails.
double readImageSeconds(const std::string& path) {
  double best = -1;
  for (int i = 0; i < kRuns; ++i) {
    ImageInfo* info = AcquireImageInfo();
    std::strncpy(info->filename, path.c_str(), MaxTextExtent - 1);
    ExceptionInfo* exception = AcquireExceptionInfo();
    double t0 = now();
    Image* image = ReadImage(info, exception);
    double t = now() - t0;
    if (image) DestroyImageList(image);
    DestroyExceptionInfo(exception);
    DestroyImageInfo(info);
    if (!image) return -1;
    if (best < 0 || t < best) best = t;
  }
  return best;
}

}  // namespace

int main() {
  char tmpl[] = "/tmp/graphics_benchXXXXXX";
  if (!mkdtemp(tmpl)) {
    std::perror("mkdtemp");
    return 1;
  }
  std::string dir = tmpl;
  std::string path = dir + "/image.pam";
  bool ok = writeImage(path);
  double bestPack = -1;
  uint8_t* image = nullptr;
  int width = 0, height = 0, channels = 0;
  for (int i = 0; ok && i < kRuns; ++i) {
    KgFreeImage(image);
    double t0 = now();
    image = KgReadTextureImage(path.c_str(), width, height, channels, false);
    double t = now() - t0;
    ok = image != nullptr;
    if (ok && (bestPack < 0 || t < bestPack)) bestPack = t;
  }
  double bestRead = ok ? readImageSeconds(path) : -1;
  ok = ok && bestRead > 0 && channels == 4;
  if (ok) {
    double fileMB = double(kSize) * kSize * 4 / kMB;
    std::printf("%d x %d RGBA image, %.1f MB of pixels (best of %d)\n", kSize, kSize, fileMB, kRuns);
    std::printf("  read and pack  %8.3f s  %8.1f MB/s\n", bestPack, fileMB / bestPack);
    std::printf("  ReadImage      %8.3f s  %8.1f MB/s\n", bestRead, fileMB / bestRead);
    size_t bytes = KgImageRowBytes(width, channels) * size_t(height);
    int scans = 20;
    bool translucent = false;
    double t0 = now();
    for (int i = 0; i < scans; ++i) translucent |= KgImageHasTranslucentPixels(image, width, height, channels);
    double t = now() - t0;
    std::printf("  translucency   %8.3f s  %8.1f MB/s  (%d scans, %s)\n", t / scans, bytes * scans / kMB / t, scans,
                translucent ? "translucent" : "opaque");
  }
  KgFreeImage(image);
  if (!ok) KtFlushMessages();
  unlink(path.c_str());
  rmdir(dir.c_str());
  return ok ? 0 : 1;
}

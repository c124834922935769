// Writes what the screen of $DISPLAY shows as a PNG file, for script tests
// whose picture is looked at: "xshot <file> [x y width height]", the whole
// root window without a rectangle. A file name ending in ".ppm" gets a binary
// PPM (P6) instead, whose pixels a script reads back with `binary scan`.
// Status 0 once written, 1 otherwise.
// "xshot --diff <a> <b>" compares two such files instead: it prints "same", or
// the box around the pixels that differ as "<width>x<height>+<x>+<y>" (the
// whole picture when the sizes differ); status 1 when a file cannot be read.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/support/RgbImage.h"

namespace {

int printDifference(const char* first, const char* second) {
  RgbImage a, b;
  if (!readPng(first, a) || !readPng(second, b)) {
    fprintf(stderr, "xshot: cannot read %s or %s\n", first, second);
    return 1;
  }
  int left = a.width, top = a.height, right = -1, bottom = -1;
  if (a.width != b.width || a.height != b.height) {
    left = top = 0, right = std::max(a.width, b.width) - 1, bottom = std::max(a.height, b.height) - 1;
  } else {
    for (int y = 0; y < a.height; ++y)
      for (int x = 0; x < a.width; ++x) {
        size_t at = (size_t(y) * a.width + x) * 3;
        if (memcmp(&a.pixels[at], &b.pixels[at], 3) == 0) continue;
        left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
      }
  }
  if (right < 0)
    printf("same\n");
  else
    printf("%dx%d+%d+%d\n", right - left + 1, bottom - top + 1, left, top);
  return 0;
}

bool isPpm(const std::string& name) { return name.size() > 4 && name.compare(name.size() - 4, 4, ".ppm") == 0; }

bool writePpm(const char* path, const RgbImage& image) {
  FILE* file = fopen(path, "wb");
  if (!file) return false;
  bool ok = fprintf(file, "P6\n%d %d\n255\n", image.width, image.height) > 0 &&
            fwrite(image.pixels.data(), 1, image.pixels.size(), file) == image.pixels.size();
  return fclose(file) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && strcmp(argv[1], "--diff") == 0) return printDifference(argv[2], argv[3]);
  if (argc != 2 && argc != 6) {
    fprintf(stderr, "usage: xshot <file> [x y width height] | xshot --diff <a> <b>\n");
    return 1;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    fprintf(stderr, "xshot: cannot open the display\n");
    return 1;
  }
  Window root = DefaultRootWindow(display);
  XWindowAttributes attributes;
  XGetWindowAttributes(display, root, &attributes);
  int x = 0, y = 0, width = attributes.width, height = attributes.height;
  if (argc == 6) {
    x = atoi(argv[2]);
    y = atoi(argv[3]);
    width = atoi(argv[4]);
    height = atoi(argv[5]);
  }
  bool ok = width > 0 && height > 0 && x >= 0 && y >= 0 && x + width <= attributes.width &&
            y + height <= attributes.height;
  RgbImage image;
  if (ok) image = grabWindow(display, root, x, y, width, height);
  ok = ok && image.width == width && (isPpm(argv[1]) ? writePpm(argv[1], image) : writePng(argv[1], image));
  XCloseDisplay(display);
  if (!ok) fprintf(stderr, "xshot: cannot write %s\n", argv[1]);
  return ok ? 0 : 1;
}

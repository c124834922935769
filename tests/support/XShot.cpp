// Writes what the screen of $DISPLAY shows as a PNG file, for script tests
// whose picture is looked at: "xshot <file> [x y width height]", the whole
// root window without a rectangle. A file name ending in ".ppm" gets a binary
// PPM (P6) instead, whose pixels a script reads back with `binary scan`.
// Status 0 once written, 1 otherwise.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/RgbImage.h"

namespace {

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
  if (argc != 2 && argc != 6) {
    fprintf(stderr, "usage: xshot <file> [x y width height]\n");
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

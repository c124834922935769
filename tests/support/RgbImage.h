#pragma once
// RgbImage is a picture of 8-bit red, green and blue, rows top first: what a
// test reads back from the screen and compares with a reference PNG file, and
// what the screenshot program writes. PNG files go through libpng; reading
// takes 8-bit RGB files only, the kind written here.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> pixels;  // 3 bytes a pixel

  bool operator==(const RgbImage& other) const {
    return width == other.width && height == other.height && pixels == other.pixels;
  }
  // Pixels that differ; every pixel when the sizes differ.
  long differences(const RgbImage& other) const {
    if (width != other.width || height != other.height) return long(width) * height;
    long count = 0;
    for (size_t i = 0; i < pixels.size(); i += 3)
      if (pixels[i] != other.pixels[i] || pixels[i + 1] != other.pixels[i + 1] || pixels[i + 2] != other.pixels[i + 2])
        ++count;
    return count;
  }
};

// The rectangle of the window as the screen shows it (children included);
// an empty image when it cannot be read.
inline RgbImage grabWindow(Display* display, Window window, int x, int y, int width, int height) {
  RgbImage image;
  XImage* x11 = XGetImage(display, window, x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
  if (!x11) return image;
  image.width = width;
  image.height = height;
  image.pixels.resize(size_t(width) * height * 3);
  unsigned char* out = image.pixels.data();
  for (int j = 0; j < height; ++j)
    for (int i = 0; i < width; ++i) {
      unsigned long pixel = XGetPixel(x11, i, j);
      *out++ = (pixel & x11->red_mask) >> __builtin_ctzl(x11->red_mask);
      *out++ = (pixel & x11->green_mask) >> __builtin_ctzl(x11->green_mask);
      *out++ = (pixel & x11->blue_mask) >> __builtin_ctzl(x11->blue_mask);
    }
  XDestroyImage(x11);
  return image;
}

inline bool writePng(const std::string& path, const RgbImage& image) {
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = png && info && !setjmp(png_jmpbuf(png));
  if (ok) {
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int j = 0; j < image.height; ++j)
      png_write_row(png, const_cast<png_bytep>(image.pixels.data() + size_t(j) * image.width * 3));
    png_write_end(png, nullptr);
  }
  png_destroy_write_struct(&png, &info);
  return fclose(file) == 0 && ok;
}

// False, with image empty, unless the file is an 8-bit RGB PNG.
inline bool readPng(const std::string& path, RgbImage& image) {
  image = RgbImage();
  FILE* file = fopen(path.c_str(), "rb");
  if (!file) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = png && info && !setjmp(png_jmpbuf(png));
  if (ok) {
    png_init_io(png, file);
    png_read_info(png, info);
    ok = png_get_bit_depth(png, info) == 8 && png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB &&
         png_get_interlace_type(png, info) == PNG_INTERLACE_NONE;
    if (ok) {
      image.width = int(png_get_image_width(png, info));
      image.height = int(png_get_image_height(png, info));
      image.pixels.resize(size_t(image.width) * image.height * 3);
      for (int j = 0; j < image.height; ++j)
        png_read_row(png, image.pixels.data() + size_t(j) * image.width * 3, nullptr);
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  fclose(file);
  if (!ok) image = RgbImage();
  return ok;
}

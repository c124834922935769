/*
 * Turns an image file into a packed byte buffer and answers questions about such buffers.
 * KgReadTextureImage checks the path, starts the image library on first use, reads the image,
 * chooses the channel count from its gray and matte flags and lets packPixels convert each sample
 * with toByte into rows sized by KgImageRowBytes. The alpha scans use that same row size, so all
 * of them must agree on the padding. KgCompareFileNames walks two names together and hands each
 * pair of digit runs to compareDigitRuns, which moves both pointers past the runs.
 */
#include "graphics/KgTextureImage.h"

#include <cstdlib>
#include <cstring>
#include <type_traits>

#include <magick/MagickCore.h>

#include "base/KtFileUtil.h"
#include "base/KtMessageStack.h"
#include "base/KtStrUtil.h"

namespace {

// toByte scales samples in 64-bit integers, which only holds for integer samples.
static_assert(std::is_integral<Quantum>::value, "the packer expects integer samples");

// The longest path the image library takes without cutting it.
const size_t kMaxPathLength = MaxTextExtent - 1;

void stopImageLibrary() { MagickCoreTerminus(); }

// The flag makes genesis run once per process and registers the terminus for exit.
void startImageLibrary() {
  static bool started = false;
  if (started) return;
  started = true;
  MagickCoreGenesis(nullptr, MagickFalse);
  std::atexit(stopImageLibrary);
}

// value × 255 cut to an integer, value = sample / range: exact in integers.
inline uint8_t toByte(Quantum sample) {
  // With a range of 65535, sample 32768 gives 32768 × 255 / 65535 = 127.
  return uint8_t(uint64_t(sample) * 255u / uint64_t(QuantumRange));
}

// Packs the image's pixels; null when they are not available or too many.
uint8_t* packPixels(Image* image, int channels, bool topRowFirst, ExceptionInfo* exception) {
  size_t columns = image->columns, rows = image->rows;
  // These limits keep columns × 4 and rows within int, the type of the width and height handed
  // back.
  if (columns == 0 || rows == 0 || columns > size_t(INT32_MAX) / 4 || rows > size_t(INT32_MAX)) return nullptr;
  size_t rowBytes = KgImageRowBytes(int(columns), channels);
  // Keeps rows × rowBytes, the buffer size and the last row offset, from overflowing.
  if (rows > SIZE_MAX / rowBytes) return nullptr;
  const PixelPacket* pixels = GetVirtualPixels(image, 0, 0, columns, rows, exception);
  if (!pixels) return nullptr;
  // calloc zeroes the padding bytes at the end of each row.
  uint8_t* packed = static_cast<uint8_t*>(std::calloc(rows, rowBytes));
  if (!packed) return nullptr;
  for (size_t r = 0; r < rows; ++r) {
    // For bottom-first output, packed row r comes from source row rows - 1 - r.
    const PixelPacket* p = pixels + (topRowFirst ? r : rows - 1 - r) * columns;
    uint8_t* out = packed + r * rowBytes;
    switch (channels) {
      case 1:
        for (size_t x = 0; x < columns; ++x) *out++ = toByte(p[x].red);
        break;
      case 2:
        for (size_t x = 0; x < columns; ++x) {
          *out++ = toByte(p[x].red);
          *out++ = toByte(Quantum(QuantumRange - p[x].opacity));
        }
        break;
      case 3:
        for (size_t x = 0; x < columns; ++x) {
          *out++ = toByte(p[x].red);
          *out++ = toByte(p[x].green);
          *out++ = toByte(p[x].blue);
        }
        break;
      default:
        for (size_t x = 0; x < columns; ++x) {
          *out++ = toByte(p[x].red);
          *out++ = toByte(p[x].green);
          *out++ = toByte(p[x].blue);
          *out++ = toByte(Quantum(QuantumRange - p[x].opacity));
        }
        break;
    }
  }
  return packed;
}

// A run of decimal digits compared as a number, without converting: leading
// zeros are skipped, then the longer run is larger, then the first differing digit.
int compareDigitRuns(const char*& a, const char*& b) {
  while (*a == '0' && *(a + 1) >= '0' && *(a + 1) <= '9') ++a;
  while (*b == '0' && *(b + 1) >= '0' && *(b + 1) <= '9') ++b;
  const char* ea = a;
  const char* eb = b;
  while (*ea >= '0' && *ea <= '9') ++ea;
  while (*eb >= '0' && *eb <= '9') ++eb;
  int result = 0;
  if (ea - a != eb - b)
    result = ea - a < eb - b ? -1 : 1;
  else
    for (const char *p = a, *q = b; p < ea && result == 0; ++p, ++q) result = *p - *q;
  // Both pointers end after their runs, so the caller resumes at what follows.
  a = ea;
  b = eb;
  return result;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

size_t KgImageRowBytes(int width, int channels) {
  // Width 5 with 3 channels gives 15 bytes, rounded up to 16.
  return (size_t(width) * size_t(channels) + 3) & ~size_t(3);
}

uint8_t* KgReadTextureImage(const char* path, int& width, int& height, int& channels, bool topRowFirst) {
  if (!path || std::strlen(path) > kMaxPathLength) {
    KtPushError("Unable to open \"%s\".", KtEscapeForMessage(path).chars());
    return nullptr;
  }
  // Only a regular file passes: a FIFO or device would block the library or never end.
  if (!KtCheckReadable(path)) return nullptr;
  startImageLibrary();
  ImageInfo* info = AcquireImageInfo();
  std::strcpy(info->filename, path);
  ExceptionInfo* exception = AcquireExceptionInfo();
  Image* image = ReadImage(info, exception);
  DestroyImageInfo(info);
  if (!image) {
    DestroyExceptionInfo(exception);
    KtPushError("Unable to open \"%s\".", KtEscapeForMessage(path).chars());
    return nullptr;
  }
  // Gray with matte gives 2 channels, gray 1, colour with matte 4, colour 3.
  bool gray = IsGrayImage(image, exception) != MagickFalse;
  bool matte = image->matte != MagickFalse;
  int count = gray ? (matte ? 2 : 1) : (matte ? 4 : 3);
  uint8_t* packed = packPixels(image, count, topRowFirst, exception);
  if (packed) {
    width = int(image->columns);
    height = int(image->rows);
    channels = count;
  } else {
    KtPushError("Unable to read values from image file.");
  }
  DestroyImageList(image);
  DestroyExceptionInfo(exception);
  return packed;
}

bool KgImageHasTranslucentPixels(const uint8_t* image, int width, int height, int channels) {
  if (!image || width <= 0 || height <= 0 || (channels != 2 && channels != 4)) return false;
  size_t rowBytes = KgImageRowBytes(width, channels);
  size_t step = size_t(channels);
  size_t end = size_t(width) * step;
  for (int r = 0; r < height; ++r) {
    // Points at the first pixel's alpha byte; stepping by channels reaches each pixel's alpha and
    // stops before the padding.
    const uint8_t* alpha = image + size_t(r) * rowBytes + step - 1;
    uint8_t all = 255;
    // The AND stays 255 only when every alpha in the row is 255.
    for (size_t i = 0; i < end; i += step) all &= alpha[i];
    if (all != 255) return true;
  }
  return false;
}

uint8_t KgImageAlphaAt(const uint8_t* image, int width, int, int channels, int x, int y) {
  if (channels != 2 && channels != 4) return 255;
  // Width 3 with 4 channels gives 12-byte rows; pixel (1, 2) has its alpha at 24 + 4 + 3 = 31.
  return image[size_t(y) * KgImageRowBytes(width, channels) + size_t(x) * size_t(channels) + size_t(channels) - 1];
}

void KgFreeImage(uint8_t* image) { std::free(image); }

int KgCompareFileNames(const char* a, const char* b) {
  while (*a) {
    if (isDigit(*a) && isDigit(*b)) {
      int r = compareDigitRuns(a, b);
      if (r != 0) return r;
      // compareDigitRuns has already advanced a and b, so the loop goes on without stepping.
      continue;
    }
    // Signed comparison puts bytes above 127 before plain ASCII characters.
    if (*a != *b) return int(static_cast<signed char>(*a)) - int(static_cast<signed char>(*b));
    ++a;
    ++b;
  }
  // a has run out; if b has more, a is its prefix and comes first.
  return *b ? -1 : 0;
}

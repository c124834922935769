#pragma once
// Texture images: an image file of any format the image library reads becomes
// a packed image of 8-bit channels, the layout the texture uploads hand to GL
// unchanged, and the names of numbered image sequences are put in natural order.
//
// A packed image has 1 (gray), 2 (gray, alpha), 3 (red, green, blue) or 4
// (red, green, blue, alpha) channels. Each byte is the channel value in 0..1
// times 255, cut to an integer; a row is channels × width bytes padded with
// zeros to a multiple of 4 (KgImageRowBytes); rows run bottom first unless the
// top row is asked for first. The caller owns the buffer and frees it with
// KgFreeImage.
//
// The image library is started once, before the first read, and stopped at
// exit. Only a regular file at the literal path is read: it passes
// KtCheckReadable first, so no format prefix or frame suffix that the library
// would parse out of a missing name changes what is opened; no delegate or
// policy is added.

#include <cstddef>
#include <cstdint>

// Bytes in one packed row: channels × width rounded up to a multiple of 4.
size_t KgImageRowBytes(int width, int channels);

// Reads the file at `path` into a new packed image; null with the reason on
// the message stack: KtCheckReadable's messages, or "Unable to open
// \"<path>\"." when no image can be read (also for a path of more than 4095
// characters, which is never cut), or
// "Unable to read values from image file." when its pixels are not available.
// The out values change only on success.
uint8_t* KgReadTextureImage(const char* path, int& width, int& height, int& channels, bool topRowFirst);

// Whether a pixel's alpha byte is below 255; false for 1 and 3 channels, a
// null image and an empty one.
bool KgImageHasTranslucentPixels(const uint8_t* image, int width, int height, int channels);
// The alpha byte of pixel (x, y) (row y as stored); 255 without an alpha channel.
// Requires: x and y inside the image.
uint8_t KgImageAlphaAt(const uint8_t* image, int width, int height, int channels, int x, int y);
// Frees a packed image; nothing for null.
void KgFreeImage(uint8_t* image);

// Natural order of file names: where both have a run of digits the runs
// compare as numbers (img2 before img10; img007 and img7 equal up to what
// follows), elsewhere characters compare as signed chars; a name that is a
// prefix of the other comes first. Negative, 0 or positive.
int KgCompareFileNames(const char* a, const char* b);

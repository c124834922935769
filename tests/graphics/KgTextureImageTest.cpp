/*
 * Tests the texture image reader. KgReadTextureImage returns a buffer of packed rows, each padded
 * to a multiple of four bytes, with the bottom row first unless topFirst is set. The fixture's
 * read helper copies that buffer into a string and frees it with KgFreeImage. A failed read
 * returns null, leaves the width, height and channels outputs as they were, and pushes messages
 * that takeMessages returns joined by " | ". Later cases check the alpha scans over such padded
 * buffers and the natural-order file name comparison.
 */
#include "graphics/KgTextureImage.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "tests/support/TestSupport.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

using testsupport::takeMessages;

// Fixture on the message stack test base; dir_ holds the Netpbm files each test writes.
class KgTextureImageTest : public testsupport::MessageStackTest {
protected:
  // Reads the file and returns the packed bytes (rows × row length).
  std::string read(const std::string& path, int& width, int& height, int& channels, bool topFirst = false) {
    // The outputs are passed through by reference so callers can check the reported size as well
    // as the bytes.
    uint8_t* image = KgReadTextureImage(path.c_str(), width, height, channels, topFirst);
    // No successful case expects an empty string, so a failed read shows up as a mismatch rather
    // than a crash.
    if (!image) return "";
    // The length is KgImageRowBytes(width, channels) times height, so the padding bytes are part
    // of the compared string; for example, 5 gray pixels give 8 bytes per row.
    std::string bytes(reinterpret_cast<const char*>(image), KgImageRowBytes(width, channels) * size_t(height));
    // The string holds its own copy, so the buffer can be freed here.
    KgFreeImage(image);
    return bytes;
  }

  testsupport::TempDir dir_;
};

// Pixels are written top row first and read back as padded rows with the bottom row first. gray5
// has 5 bytes in its row padded to 8, and rgb3 has 9 padded to 12. The 1×2 gray-alpha image has 2
// bytes per row padded to 4, with its second row first. The single rgba pixel is already 4 bytes.
TEST_F(KgTextureImageTest, PacksChannelsWithRowsPaddedToFourBytes) {
  struct {
    const char* name;
    int width, height, channels;
    std::string pixels;  // top row first
    std::string packed;  // bottom row first
  } cases[] = {
      {"gray5.pgm", 5, 1, 1, std::string("\x00\x40\x80\xC0\xFF", 5), std::string("\x00\x40\x80\xC0\xFF\0\0\0", 8)},
      {"rgb3.ppm", 3, 1, 3, std::string("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF", 9),
       std::string("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\0\0\0", 12)},
      {"gray-alpha.pam", 1, 2, 2, std::string("\x10\xFF\x20\x7F", 4), std::string("\x20\x7F\0\0\x10\xFF\0\0", 8)},
      {"rgba.pam", 1, 1, 4, std::string("\x01\x02\x03\xFE", 4), std::string("\x01\x02\x03\xFE", 4)},
  };
  for (const auto& c : cases) {
    testsupport::writeNetpbm(dir_ / c.name, c.width, c.height, c.channels, c.pixels);
    int width = 0, height = 0, channels = 0;
    EXPECT_EQ(read(dir_ / c.name, width, height, channels), c.packed) << c.name;
    EXPECT_EQ(width, c.width) << c.name;
    EXPECT_EQ(height, c.height) << c.name;
    EXPECT_EQ(channels, c.channels) << c.name;
  }
  // None of the cases may leave a message on the stack.
  EXPECT_EQ(takeMessages(), "");
}

TEST_F(KgTextureImageTest, EveryByteValueReadsBackExactly) {
  std::string pixels;
  // Each pixel holds v, 255-v, v, v, so every byte value appears in each channel. One row of 256
  // RGBA pixels is 1024 bytes, already a multiple of four, so the read must equal the input with
  // no padding and no row reordering.
  for (int v = 0; v < 256; ++v) pixels += {char(v), char(255 - v), char(v), char(v)};
  testsupport::writeNetpbm(dir_ / "all.pam", 256, 1, 4, pixels);
  int width = 0, height = 0, channels = 0;
  EXPECT_EQ(read(dir_ / "all.pam", width, height, channels), pixels);
}

TEST_F(KgTextureImageTest, RowsComeBottomFirstUnlessTheTopIsAskedFor) {
  // Colour rows (gray ones would read as a gray image).
  std::string top("\xFF\x00\x00\x00\xFF\x00", 6), bottom("\x00\x00\xFF\x10\x20\x30", 6);
  // Each row is 2 RGB pixels, 6 bytes padded to 8, which is why two zero bytes follow each row in
  // the expectations.
  testsupport::writeNetpbm(dir_ / "two.ppm", 2, 2, 3, top + bottom);
  int width = 0, height = 0, channels = 0;
  std::string pad(2, '\0');
  EXPECT_EQ(read(dir_ / "two.ppm", width, height, channels), bottom + pad + top + pad);
  EXPECT_EQ(read(dir_ / "two.ppm", width, height, channels, true), top + pad + bottom + pad);
}

TEST_F(KgTextureImageTest, FilesThatCannotBeReadGiveTheirMessages) {
  // The outputs start at 7 and are never reset, so the checks at the end show that none of the
  // four failures writes to them.
  int width = 7, height = 7, channels = 7;
  std::string missing = dir_ / "missing.ppm";
  EXPECT_EQ(KgReadTextureImage(missing.c_str(), width, height, channels, false), nullptr);
  // A missing file gives the open message plus the "File does not exist." detail.
  EXPECT_EQ(takeMessages(), "Unable to open \"" + missing + "\". | File does not exist.");

  testsupport::writeFile(dir_ / "junk.ppm", "not an image\n");
  std::string junk = dir_ / "junk.ppm";
  EXPECT_EQ(KgReadTextureImage(junk.c_str(), width, height, channels, false), nullptr);
  // An existing file that is not an image gives the open message alone.
  EXPECT_EQ(takeMessages(), "Unable to open \"" + junk + "\".");

  // A FIFO is refused before the image library could block on it.
  std::string fifo = dir_ / "fifo.ppm";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(KgReadTextureImage(fifo.c_str(), width, height, channels, false), nullptr);
  EXPECT_EQ(takeMessages(), "\"" + fifo + "\" is not a regular file.");

  // A path too long for the library is refused whole, never cut to a shorter one.
  std::string longPath(4096, 'a');
  EXPECT_EQ(KgReadTextureImage(longPath.c_str(), width, height, channels, false), nullptr);
  std::string message = takeMessages();
  // rfind from position 0 is a prefix test, so the message must start with the path's own
  // characters. The next check requires a single message with no " | " detail.
  EXPECT_EQ(message.rfind("Unable to open \"aaaa", 0), 0u) << message;
  EXPECT_EQ(message.find(" | "), std::string::npos) << message;
  EXPECT_EQ(width, 7);
  EXPECT_EQ(height, 7);
  EXPECT_EQ(channels, 7);
}

TEST_F(KgTextureImageTest, NamesAreTakenLiterally) {
  // Names the image library would otherwise parse as a format prefix or a frame selection.
  std::string pixels("\xFF\x00\x00\x00\xFF\x00", 6);
  // Each name is written as a 2×1 RGB image and must read back as 6 bytes plus 2 padding bytes,
  // with no message.
  for (const char* name : {"pam:two", "two.ppm[1]", "two[2x2].ppm"}) {
    testsupport::writeNetpbm(dir_ / name, 2, 1, 3, pixels);
    int width = 0, height = 0, channels = 0;
    EXPECT_EQ(read(dir_ / name, width, height, channels), pixels + std::string(2, '\0')) << name;
    EXPECT_EQ(takeMessages(), "") << name;
  }
  // The prefix of a missing name is not taken apart either.
  testsupport::writeNetpbm(dir_ / "real.ppm", 2, 1, 3, pixels);
  // real.ppm exists, so the reader would find it only by stripping "ppm:". The whole string must
  // instead be reported missing.
  std::string prefixed = "ppm:" + (dir_ / "real.ppm");
  int width = 0, height = 0, channels = 0;
  EXPECT_EQ(KgReadTextureImage(prefixed.c_str(), width, height, channels, false), nullptr);
  EXPECT_EQ(takeMessages(), "Unable to open \"" + prefixed + "\". | File does not exist.");
}

TEST_F(KgTextureImageTest, TranslucencyLooksAtAlphaBytesOnly) {
  // Rows of 3 gray-alpha pixels: 6 bytes padded to 8.
  uint8_t grayAlpha[16] = {9, 255, 9, 255, 9, 255, 0, 0, 9, 255, 9, 255, 9, 255, 0, 0};
  // Every alpha byte starts at 255, so nothing counts as translucent.
  EXPECT_FALSE(KgImageHasTranslucentPixels(grayAlpha, 3, 2, 2));
  // Index 13 is the alpha of pixel x=2 in row 1: row start 8, plus 2×2, plus 1.
  grayAlpha[13] = 254;
  EXPECT_TRUE(KgImageHasTranslucentPixels(grayAlpha, 3, 2, 2));
  // The arguments are buffer, width, height, channels, x, y. Here (2,1) reads the changed 254 and
  // (2,0) still reads 255.
  EXPECT_EQ(KgImageAlphaAt(grayAlpha, 3, 2, 2, 2, 1), 254);
  EXPECT_EQ(KgImageAlphaAt(grayAlpha, 3, 2, 2, 2, 0), 255);
  // Padding bytes are no pixels.
  grayAlpha[13] = 255;
  // Index 7 is the last padding byte of row 0.
  grayAlpha[7] = 0;
  EXPECT_FALSE(KgImageHasTranslucentPixels(grayAlpha, 3, 2, 2));

  uint8_t rgba[8] = {0, 0, 0, 255, 0, 0, 0, 255};
  EXPECT_FALSE(KgImageHasTranslucentPixels(rgba, 2, 1, 4));
  rgba[7] = 254;
  EXPECT_TRUE(KgImageHasTranslucentPixels(rgba, 2, 1, 4));
  // With width 1, height 2 and 4 channels, row 1 starts at byte 4, so its alpha is byte 7, which
  // was set to 254.
  EXPECT_EQ(KgImageAlphaAt(rgba, 1, 2, 4, 0, 1), 254);

  uint8_t rgb[4] = {0, 0, 0, 0};
  EXPECT_FALSE(KgImageHasTranslucentPixels(rgb, 1, 1, 3));
  // Three channels carry no alpha, so each pixel reads as 255.
  EXPECT_EQ(KgImageAlphaAt(rgb, 1, 1, 3, 0, 0), 255);
  // Zero height and a null buffer report no translucency, and freeing null is accepted.
  EXPECT_FALSE(KgImageHasTranslucentPixels(rgba, 2, 0, 4));
  EXPECT_FALSE(KgImageHasTranslucentPixels(nullptr, 2, 1, 4));
  KgFreeImage(nullptr);
}

// Only one.pam has a pixel whose alpha is below 255, so only it must report translucency.
TEST_F(KgTextureImageTest, ReadImagesScanAsTheirAlphaSays) {
  testsupport::writeNetpbm(dir_ / "opaque.pam", 2, 1, 4, std::string("\1\2\3\xFF\4\5\6\xFF", 8));
  testsupport::writeNetpbm(dir_ / "one.pam", 2, 1, 4, std::string("\1\2\3\xFF\4\5\6\xFE", 8));
  for (const char* name : {"opaque.pam", "one.pam"}) {
    int width = 0, height = 0, channels = 0;
    uint8_t* image = KgReadTextureImage((dir_ / name).c_str(), width, height, channels, false);
    ASSERT_NE(image, nullptr) << name;
    EXPECT_EQ(KgImageHasTranslucentPixels(image, width, height, channels), std::string(name) == "one.pam") << name;
    KgFreeImage(image);
  }
}

// Digit runs compare by value: img2 sorts before img10, img007 equals img7 until a later character
// decides, and a 24-digit number beats a 23-digit one. When one name is a prefix of the other, the
// shorter one sorts first.
TEST(KgCompareFileNames, SortsNumbersNaturally) {
  struct {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"img2", "img10", -1},
      {"img10", "img2", 1},
      {"img007", "img7", 0},
      {"img007a", "img7b", -1},
      {"img", "img1", -1},
      {"img1", "img", 1},
      {"abc", "abd", -1},
      {"", "", 0},
      {"a99999999999999999999999", "a100000000000000000000000", -1},
      {"img9.ppm", "img10.ppm", -1},
      {"b", "\xE9", 1},  // signed characters: bytes above 127 sort first
  };
  for (const auto& c : cases) {
    int r = KgCompareFileNames(c.a, c.b);
    // (r > 0) - (r < 0) reduces any return value to -1, 0 or 1, so only the sign is checked.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
  }
}

}  // namespace

}  // namespace ZTCL_TEST_FILE_ID

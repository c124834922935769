/*
 * Tests the texture registry and texture types. createTexture expands environment references in
 * the name, then reads one image file, a %N frame sequence or six cube faces. It registers the
 * result under a key holding the expanded path and returns the same texture while the file is
 * unchanged. Uploading to GL is a separate step, after which a texture binds to its unit and
 * KgTexture records which texture each unit holds. The fixture's TearDown unbinds every unit and
 * destroys every registered texture, so each test sees the registry count start at zero. Tests
 * from the GL marker on start with ZTCL_REQUIRE_GL.
 */
#include "tests/support/GLTestContext.h"

#include "graphics/KgTexture.h"

#include <GL/gl.h>
#include <sys/stat.h>
#include <utime.h>

#include <ctime>
#include <string>
#include <vector>

#include "graphics/KgExtensions.h"
#include "tests/support/GLCallRecorder.h"
#include "tests/support/TestSupport.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

using testsupport::takeMessages;

// One red RGB texel; every test image is made of these.
const std::string kRedTexel("\xFF\x00\x00", 3);

// A colour row of the width (gray rows would read as gray images).
std::string redPixels(int width, int height = 1) {
  std::string s;
  // Gives width × height texels at 3 bytes each, for example 12 bytes for a 2×2 image.
  for (int i = 0; i < width * height; ++i) s += kRedTexel;
  return s;
}

// Moves the file's modification time by the seconds.
void touch(const std::string& path, long seconds) {
  struct utimbuf times;
  // Access and modification times both become now plus the offset, so +100 puts the file's time
  // past the one seen when the texture was read.
  times.actime = times.modtime = std::time(nullptr) + seconds;
  // ASSERT in a void helper only returns from the helper; the calling test goes on.
  ASSERT_EQ(utime(path.c_str(), &times), 0);
}

std::vector<std::string> texts(const KtDArray<KtStr>& names) {
  std::vector<std::string> out;
  // Plain std::string vectors compare with EXPECT_EQ and print readably on failure.
  for (const KtStr& n : names) out.push_back(n.chars());
  return out;
}

KtDArray<KtStr> strs(std::initializer_list<const char*> names) {
  KtDArray<KtStr> out;
  for (const char* n : names) out.append(KtStr(n));
  return out;
}

int widthOf(const KgTexture* t) {
  const KgTexture2d* t2 = dynamic_cast<const KgTexture2d*>(t);
  // Anything that is not a KgTexture2d gives -1, so a wrong type fails the width check.
  return t2 ? t2->width() : -1;
}

// Each test starts and ends with an empty registry, no bound units and an
// empty message stack.
class KgTextureTest : public testsupport::MessageStackTest {
protected:
  void TearDown() override {
    // Units are cleared before the registry, so no unit still names a destroyed texture when the
    // next test starts.
    KgTexture::unbindAllUnits();
    destroyAllTextures();
    MessageStackTest::TearDown();
  }
  std::string path(const std::string& name) const { return dir_ / name; }
  void writeImage(const std::string& name, int width, int height = 1) {
    testsupport::writeNetpbm(path(name), width, height, 3, redPixels(width, height));
  }
  void writeCube(const std::string& stem, std::initializer_list<const char*> faces, int size = 4) {
    // One size×size image per suffix, named stem + suffix + ".ppm", for example sky_r.ppm.
    for (const char* face : faces) writeImage(stem + face + ".ppm", size, size);
  }

  testsupport::TempDir dir_;
};

TEST_F(KgTextureTest, AnUnchangedFileSharesOneTextureAndAChangedOneGetsANewOne) {
  writeImage("img.ppm", 2, 2);
  KgTexture* first = createTexture(path("img.ppm").c_str(), KgTexture::k2d);
  ASSERT_NE(first, nullptr) << takeMessages();
  // The same path with an unchanged file returns the same pointer and adds no entry.
  EXPECT_EQ(createTexture(path("img.ppm").c_str(), KgTexture::k2d), first);
  EXPECT_EQ(KgTextureCount(), 1);
  EXPECT_FALSE(first->fileChanged());
  EXPECT_EQ(first->textureType(), KgTexture::k2d);
  EXPECT_EQ(first->channels(), 3);
  // The file name is empty for a texture read from a single file.
  EXPECT_EQ(first->fileName().length(), 0);

  touch(path("img.ppm"), 100);
  EXPECT_TRUE(first->fileChanged());
  // After touch the file counts as changed, so a new texture is read while the stale one stays
  // registered.
  KgTexture* second = createTexture(path("img.ppm").c_str(), KgTexture::k2d);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_EQ(KgTextureCount(), 2);  // the old entry stays

  // The key for the current path removes one entry; repeating it finds nothing, so the count stays
  // at 1.
  destroyTexture(KgTextureKeyFor(path("img.ppm").c_str()));
  EXPECT_EQ(KgTextureCount(), 1);
  destroyTexture(KgTextureKeyFor(path("img.ppm").c_str()));  // nothing left under that key
  EXPECT_EQ(KgTextureCount(), 1);
  EXPECT_EQ(takeMessages(), "");
}

TEST_F(KgTextureTest, EnvironmentReferencesAreExpandedBeforeTheRegistryIsAsked) {
  writeImage("img.ppm", 2, 2);
  testsupport::ScopedEnv env("ZTCL_TEXTURE_DIR", dir_.path());
  KgTexture* viaVariable = createTexture("$ZTCL_TEXTURE_DIR/img.ppm", KgTexture::k2d);
  ASSERT_NE(viaVariable, nullptr) << takeMessages();
  // With the variable set to the temp directory, the expanded name equals the plain path, so the
  // registry hands back the same texture. The key stores the expanded path.
  EXPECT_EQ(createTexture(path("img.ppm").c_str(), KgTexture::k2d), viaVariable);
  EXPECT_EQ(KgTextureKeyFor("$ZTCL_TEXTURE_DIR/img.ppm").path, KtStr(path("img.ppm").c_str()));
}

TEST_F(KgTextureTest, FailuresLeaveTheRegistryEmpty) {
  writeImage("img.ppm", 2, 2);
  testsupport::writeFile(path("junk.ppm"), "junk\n");
  // A FIFO blocks neither the key's time nor the read.
  ASSERT_EQ(mkfifo(path("fifo.ppm").c_str(), 0600), 0);
  struct {
    std::string file;
    int type;
    std::string messages;
  } cases[] = {
      {path("img.ppm"), 3, "Not a valid texture type: 3"},
      {path("img.ppm"), -1, "Not a valid texture type: -1"},
      {path("none.ppm"), KgTexture::k2d,
       "Unable to open \"" + path("none.ppm") + "\". | File does not exist."},
      {path("junk.ppm"), KgTexture::kSphere,
       "Unable to read texture '" + path("junk.ppm") + "'. | Unable to open \"" + path("junk.ppm") + "\"."},
      {path("fifo.ppm"), KgTexture::k2d, "\"" + path("fifo.ppm") + "\" is not a regular file."},
  };
  // Types 3 and -1 fail on the type check alone. A missing file gives only the reader's messages,
  // while a junk file gets "Unable to read texture" ahead of the reader's message. The FIFO is
  // refused as not a regular file. None of these leaves an entry.
  for (const auto& c : cases) {
    EXPECT_EQ(createTexture(c.file.c_str(), c.type), nullptr) << c.file;
    EXPECT_EQ(takeMessages(), c.messages);
  }
  EXPECT_EQ(KgTextureCount(), 0);
}

TEST_F(KgTextureTest, CubeMapsNeedAContextThatSupportsThem) {
  writeCube("sky", {"_r", "_l", "_u", "_d", "_f", "_b"});
  testgl::releaseContext();
  // With no current context, the cube request fails with the support message and nothing is
  // registered.
  EXPECT_EQ(createTexture(path("sky.ppm").c_str(), KgTexture::kCube), nullptr);
  testgl::makeContextCurrent();
  EXPECT_EQ(takeMessages(), "System does not support cube mapping");
  EXPECT_EQ(KgTextureCount(), 0);
}

TEST_F(KgTextureTest, SequencesLoadTheirFramesInNaturalOrderOutsideTheRegistry) {
  ASSERT_EQ(mkdir(path("frames").c_str(), 0700), 0);
  testsupport::writeNetpbm(path("frames/img10.pam"), 10, 1, 4, std::string(39, '\x7F') + "\xFE");
  for (int n : {1, 2}) testsupport::writeNetpbm(path("frames/img" + std::to_string(n) + ".pam"), n, 1, 4,
                                                std::string(size_t(4 * n), '\xFF'));
  testsupport::writeFile(path("frames/notes.txt"), "not a frame\n");
  // The frames are img1, img2 and img10, with widths 1, 2 and 10, and natural order puts img10
  // last. notes.txt does not fit the pattern and is not read.
  KgTexture* t = createTexture(path("frames/img%N.pam").c_str(), KgTexture::k2d);
  ASSERT_NE(t, nullptr) << takeMessages();
  ASSERT_EQ(t->frameCount(), 3);
  EXPECT_EQ(widthOf(t->frame(0)), 1);
  EXPECT_EQ(widthOf(t->frame(1)), 2);
  EXPECT_EQ(widthOf(t->frame(2)), 10);
  EXPECT_TRUE(t->hasTranslucentPixels());  // the last frame has one alpha of 254
  // The sequence takes one entry; its frames take none.
  EXPECT_EQ(KgTextureCount(), 1);
  EXPECT_EQ(takeMessages(), "");
}

TEST_F(KgTextureTest, AFrameThatFailsDropsTheWholeSequence) {
  ASSERT_EQ(mkdir(path("frames").c_str(), 0700), 0);
  writeImage("frames/img1.ppm", 2);
  testsupport::writeFile(path("frames/img2.ppm"), "junk\n");
  // Frame img2 is junk, so the whole sequence fails with that frame's messages. No entry remains,
  // not even for the readable img1.
  EXPECT_EQ(createTexture(path("frames/img%N.ppm").c_str(), KgTexture::k2d), nullptr);
  std::string bad = path("frames/img2.ppm");
  EXPECT_EQ(takeMessages(), "Unable to read texture '" + bad + "'. | Unable to open \"" + bad + "\".");
  EXPECT_EQ(KgTextureCount(), 0);
}

TEST_F(KgTextureTest, NamesThatAreNoSequenceAreReadAsFiles) {
  // A percent sign not followed by N is part of the name.
  writeImage("img%d.ppm", 3);
  KgTexture* t = createTexture(path("img%d.ppm").c_str(), KgTexture::k2d);
  ASSERT_NE(t, nullptr) << takeMessages();
  // frameCount 0 marks a texture read from one file rather than a sequence.
  EXPECT_EQ(t->frameCount(), 0);
  EXPECT_EQ(widthOf(t), 3);
  // Without a directory part nothing is listed, so the name is read as it is.
  EXPECT_EQ(createTexture("zz%N.ppm", KgTexture::k2d), nullptr);
  EXPECT_EQ(takeMessages(), "Unable to open \"zz%N.ppm\". | File does not exist.");
  // A sequence whose directory holds no fitting file is read as a file name too.
  EXPECT_EQ(createTexture(path("none%N.ppm").c_str(), KgTexture::k2d), nullptr);
  EXPECT_EQ(takeMessages(), "Unable to open \"" + path("none%N.ppm") + "\". | File does not exist.");
}

TEST_F(KgTextureTest, CubeSequencesOfferEachCompleteFaceSet) {
  KgTextureCube cube;
  KgTexture2d plain;
  KtDArray<KtStr> entries = strs({"readme.txt", "sky_b.ppm", "sky_d.ppm", "sky_f.ppm", "sky_l.ppm", "sky_r.ppm",
                                  "sky_u.ppm", "x", "zz_b.ppm"});
  // A plain texture keeps all nine entries. A cube keeps one base name per complete set of six
  // face files, with the face suffix removed.
  EXPECT_EQ(texts(cube.sequenceFileNames(entries)), std::vector<std::string>({"sky.ppm"}));
  EXPECT_EQ(texts(plain.sequenceFileNames(entries)).size(), 9u);
  KtDArray<KtStr> noBack = strs({"readme.txt", "sky_d.ppm", "sky_f.ppm", "sky_l.ppm", "sky_r.ppm", "sky_u.ppm"});
  // Without sky_b no set is complete, so nothing is offered.
  EXPECT_TRUE(cube.sequenceFileNames(noBack).isEmpty());
  // Two sets one after the other, one without extension; a foreign extension breaks a set.
  KtDArray<KtStr> sets = strs({"a1_b", "a1_d", "a1_f", "a1_l", "a1_r", "a1_u", "a2_b.ppm", "a2_d.ppm", "a2_f.png",
                               "a2_l.ppm", "a2_r.ppm", "a2_u.ppm", "a3_b.ppm", "a3_d.ppm", "a3_f.ppm", "a3_l.ppm",
                               "a3_r.ppm", "a3_u.ppm"});
  // a1's faces have no extension and give "a1". a2 mixes .png with .ppm and is dropped. a3 is
  // complete and gives "a3.ppm".
  EXPECT_EQ(texts(cube.sequenceFileNames(sets)), std::vector<std::string>({"a1", "a3.ppm"}));
}

TEST(KgTextureCube, FaceFileNamesCarryTheFaceSuffixBeforeTheExtension) {
  struct {
    const char* path;
    int face;
    const char* name;
  } cases[] = {
      {"dir/sky.ppm", 0, "dir/sky_r.ppm"}, {"dir/sky.ppm", 1, "dir/sky_l.ppm"}, {"sky.ppm", 2, "sky_u.ppm"},
      {"sky.ppm", 3, "sky_d.ppm"},         {"/a/b.c.ppm", 4, "/a/b.c_f.ppm"},   {"sky", 5, "sky_b"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(KgTextureCube::faceFileName(c.path, c.face), KtStr(c.name)) << c.path << " " << c.face;
}

// ---- under GL ----

TEST_F(KgTextureTest, CubesReadSixFacesOfOneSize) {
  ZTCL_REQUIRE_GL();
  writeCube("sky", {"_r", "_l", "_d", "_f", "_b"});
  // The up face is missing, so the create fails with that file's open messages and no read prefix.
  EXPECT_EQ(createTexture(path("sky.ppm").c_str(), KgTexture::kCube), nullptr);
  // The readable check's messages alone.
  EXPECT_EQ(takeMessages(), "Unable to open \"" + path("sky_u.ppm") + "\". | File does not exist.");

  writeImage("sky_u.ppm", 4, 2);
  // A 4×2 up face is readable, but its size differs from the 4×4 faces, so the read fails with the
  // size message after the read prefix.
  EXPECT_EQ(createTexture(path("sky.ppm").c_str(), KgTexture::kCube), nullptr);
  EXPECT_EQ(takeMessages(), "Unable to read texture '" + path("sky_u.ppm") + "'. | Cube map faces differ in size.");
  EXPECT_EQ(KgTextureCount(), 0);

  writeImage("sky_u.ppm", 4, 4);
  // The +X face with a green top row: faces are stored top row first.
  testsupport::writeNetpbm(path("sky_r.ppm"), 4, 4, 3, std::string("\0\xFF\0", 3) + redPixels(15));
  KgTexture* t = createTexture(path("sky.ppm").c_str(), KgTexture::kCube);
  ASSERT_NE(t, nullptr) << takeMessages();
  KgTextureCube* cube = dynamic_cast<KgTextureCube*>(t);
  ASSERT_NE(cube, nullptr);
  EXPECT_EQ(cube->width(), 4);
  // The first 6 bytes of face 0 are its first two texels, green and then red, which shows the top
  // row comes first.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(cube->face(0)), 6), std::string("\0\xFF\0", 3) + kRedTexel);
  EXPECT_FALSE(t->fileChanged());
  // Touching any single face, here the back, marks the cube as changed.
  touch(path("sky_b.ppm"), 100);
  EXPECT_TRUE(t->fileChanged());

  t->upload();
  // Binding a cube enables cube mapping and R texture generation, and the +Y face holds the 4-wide
  // image. After unbinding, cube mapping is off while GL_NORMALIZE is still on.
  t->bindToUnit();
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_CUBE_MAP_ARB));
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_GEN_R));
  GLint size = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_CUBE_MAP_POSITIVE_Y_ARB, 0, GL_TEXTURE_WIDTH, &size);
  EXPECT_EQ(size, 4);
  KgTexture::unbindAllUnits();
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_CUBE_MAP_ARB));
  EXPECT_TRUE(glIsEnabled(GL_NORMALIZE));
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(KgTextureTest, OneRowUploadsAsAOneDimensionalTextureScaledToAPowerOfTwo) {
  ZTCL_REQUIRE_GL();
  // A 300×1 image uploads as GL_TEXTURE_1D, scaled from 300 to 256, with nearest filtering for
  // both minification and magnification.
  writeImage("row.ppm", 300);
  KgTexture* t = createTexture(path("row.ppm").c_str(), KgTexture::k2d);
  ASSERT_NE(t, nullptr) << takeMessages();
  EXPECT_FALSE(t->isUploaded());
  t->upload();
  ASSERT_TRUE(t->isUploaded());
  glBindTexture(GL_TEXTURE_1D, t->glName());
  GLint width = 0, minFilter = 0, magFilter = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_1D, 0, GL_TEXTURE_WIDTH, &width);
  glGetTexParameteriv(GL_TEXTURE_1D, GL_TEXTURE_MIN_FILTER, &minFilter);
  glGetTexParameteriv(GL_TEXTURE_1D, GL_TEXTURE_MAG_FILTER, &magFilter);
  glBindTexture(GL_TEXTURE_1D, 0);
  EXPECT_EQ(width, 256);
  EXPECT_EQ(minFilter, GL_NEAREST);
  EXPECT_EQ(magFilter, GL_NEAREST);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(KgTextureTest, ImagesUploadAsMipmapsAndSphereMapsAtAPowerOfTwo) {
  ZTCL_REQUIRE_GL();
  writeImage("plain.ppm", 4, 2);
  writeImage("sphere.ppm", 300, 200);
  KgTexture* plain = createTexture(path("plain.ppm").c_str(), KgTexture::k2d);
  KgTexture* sphere = createTexture(path("sphere.ppm").c_str(), KgTexture::kSphere);
  ASSERT_TRUE(plain && sphere) << takeMessages();
  plain->upload();
  sphere->upload();
  struct {
    KgTexture* texture;
    int level, width, height;
    GLint minFilter;
  } cases[] = {{plain, 0, 4, 2, GL_LINEAR_MIPMAP_LINEAR},
               {plain, 1, 2, 1, GL_LINEAR_MIPMAP_LINEAR},
               {sphere, 0, 256, 128, GL_LINEAR},
               {sphere, 1, 0, 0, GL_LINEAR}};
  for (const auto& c : cases) {
    glBindTexture(GL_TEXTURE_2D, c.texture->glName());
    GLint width = 0, height = 0, minFilter = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, c.level, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, c.level, GL_TEXTURE_HEIGHT, &height);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    EXPECT_EQ(width, c.width) << c.level;
    EXPECT_EQ(height, c.height) << c.level;
    EXPECT_EQ(minFilter, c.minFilter);
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  sphere->bindToUnit();
  // Binding the sphere map turns on S texture coordinate generation.
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_GEN_S));
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(KgTextureTest, UnitsBindOnceAndOnlyWithinRange) {
  ZTCL_REQUIRE_GL();
  writeImage("a.ppm", 2, 2);
  writeImage("b.ppm", 4, 4);
  KgTexture* a = createTexture(path("a.ppm").c_str(), KgTexture::k2d);
  KgTexture* b = createTexture(path("b.ppm").c_str(), KgTexture::k2d);
  ASSERT_TRUE(a && b) << takeMessages();
  a->upload();
  b->upload();
  // Units -1 and 5 are out of range, so binding leaves every unit empty.
  for (int unit : {-1, 5}) {
    a->setUnit(unit);
    a->bindToUnit();
    for (int u = 0; u < KgTexture::kUnits; ++u) EXPECT_EQ(KgTexture::boundTexture(u), nullptr) << unit;
  }
  a->setUnit(0);
  b->setUnit(1);
  a->bindToUnit();
  b->bindToUnit();
  EXPECT_EQ(KgTexture::boundTexture(0), a);
  EXPECT_EQ(KgTexture::boundTexture(1), b);
  GLint active = 0;
  glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &active);
  // After binding on units 0 and 1, the active unit is back at unit 0.
  EXPECT_EQ(active, GL_TEXTURE0_ARB);
  {
    // Already bound there: no GL call.
    testgl::GLCallRecorder rec({"glEnable"});
    b->bindToUnit();
    EXPECT_EQ(rec.count("glEnable"), 0);
  }
  // Without multitexture only unit 0 binds (the extension loader cannot open its library here).
  KgTexture::unbindAllUnits();
  // With no multitexture, unit 1 does not bind but unit 0 still does. The reset with no argument
  // restores the usual extensions before unit 1 is used again.
  KgResetGLExtensions("libztcl-no-such-library.so");
  b->bindToUnit();
  EXPECT_EQ(KgTexture::boundTexture(1), nullptr);
  b->setUnit(0);
  b->bindToUnit();
  EXPECT_EQ(KgTexture::boundTexture(0), b);
  KgResetGLExtensions();
  b->setUnit(1);
  KgTexture::unbindAllUnits();
  a->bindToUnit();
  b->bindToUnit();
  // Releasing one texture unbinds every unit.
  a->release();
  EXPECT_FALSE(a->isUploaded());
  EXPECT_EQ(KgTexture::boundTexture(1), nullptr);
  KgActiveTextureUnit(1);
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  KgActiveTextureUnit(0);
  // Releasing also drops the image, so image() returns null.
  EXPECT_EQ(dynamic_cast<KgTexture2d*>(a)->image(), nullptr);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(KgTextureTest, ASequenceBindsItsCurrentFrameKeptWithinTheFrames) {
  ZTCL_REQUIRE_GL();
  ASSERT_EQ(mkdir(path("frames").c_str(), 0700), 0);
  writeImage("frames/f1.ppm", 2, 2);
  writeImage("frames/f2.ppm", 4, 4);
  KgTexture* t = createTexture(path("frames/f%N.ppm").c_str(), KgTexture::k2d);
  ASSERT_NE(t, nullptr) << takeMessages();
  ASSERT_EQ(t->frameCount(), 2);
  // Uploading the sequence uploads each of its frames.
  t->upload();
  EXPECT_TRUE(t->frame(0)->isUploaded() && t->frame(1)->isUploaded());
  t->setUnit(1);
  struct {
    int current, frame;
  } cases[] = {{0, 0}, {1, 1}, {7, 1}, {-3, 0}};
  for (const auto& c : cases) {
    KgTexture::unbindAllUnits();
    t->setCurrentFrame(c.current);
    t->bindToUnit();
    // The unit records the frame, not the sequence. The current frame is kept within
    // 0..frameCount-1, so 7 binds frame 1 and -3 binds frame 0.
    EXPECT_EQ(KgTexture::boundTexture(1), t->frame(c.frame)) << c.current;
  }
}

}  // namespace

}  // namespace ZTCL_TEST_FILE_ID

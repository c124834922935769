#pragma once
// Textures that materials bind while elements are drawn: KgTexture2d (one
// image, drawn as a one-dimensional texture when it is one row high),
// KgTextureSphere (one image with sphere-map coordinates) and KgTextureCube
// (six face images with reflection-map coordinates).
//
// Every texture comes from createTexture, which reads the file and keeps the
// texture in one process-wide registry under the expanded path and the file's
// modification time: materials naming the same unchanged file share one
// object, and the registry owns it until destroyTexture. A file changed since
// gets a new texture under its new time; the old entry stays.
//
// A name whose base name holds "%N" stands for a numbered image sequence: the
// texture then owns one frame texture per file of its directory and binds the
// current frame. Frames never enter the registry and go with their sequence.
//
// Up to five textures are bound at once, one per texture unit, recorded in a
// process-wide table. Reading needs no GL context, except that a cube map is
// only made when the current one supports cube maps; uploading and binding
// need the current context. Failures go to the message stack; nothing here aborts.

#include <cstdint>

#include "base/KtArray.h"
#include "base/KtFileUtil.h"
#include "base/KtStr.h"
#include "base/KtTexture.h"

class KgTexture : public KtTexture {
public:
  // Texture types, as the model files' texture TYPE numbers them.
  enum Type { k2d = 0, kSphere = 1, kCube = 2 };
  // Texture units 0 to kUnits - 1 can be bound.
  static const int kUnits = 5;

  // Releases the texture: GL name, images and frames.
  ~KgTexture() override;

  // Whether the image (or any frame) has alpha bytes below 255, as last scanned.
  bool hasTranslucentPixels() const { return translucent_; }
  // Scans the image, the faces or the frames again.
  virtual void scanTranslucency() = 0;
  int textureType() const { return type_; }
  // Whether the texture has a GL texture name.
  bool isUploaded() const { return glName_ > 0; }
  // Whether a file read for the texture has another modification time now.
  virtual bool fileChanged() const = 0;

  // Reads the sequence that the name stands for, else the file(s) itself.
  // False with the reason on the message stack.
  virtual bool read(const char* path) = 0;
  // The candidate frame names among the directory's entries (in listing
  // order): every name for images; for cubes, each complete face set as
  // its stem with the extension ("sky_r.ppm" ... "sky_b.ppm" give "sky.ppm").
  virtual KtDArray<KtStr> sequenceFileNames(const KtDArray<KtStr>& entries) const = 0;
  // Recognises a sequence name and loads its frames, in natural order of the
  // file names, each as a texture of this one's type. False when the name is
  // no sequence or no file of its directory fits it; true otherwise, with the
  // frames loaded or, when one fails, no frames and its error on the stack.
  bool readSequence(const char* path);

  // Makes sure the texture has a GL name and hands the image (or each frame
  // not yet uploaded) to GL.
  void upload();
  // Binds the texture, or its current frame, on its unit (0 to 4 and below
  // the GL's unit count; units above 0 need multitexture); nothing when that
  // texture is bound there already.
  void bindToUnit();
  // Unbinds every unit that holds a texture and leaves unit 0 active.
  static void unbindAllUnits();
  // The texture bound on the unit, or null.
  static KgTexture* boundTexture(int unit);
  // Back to read-but-not-uploaded without images: unbinds every unit when
  // this texture is uploaded or bound, deletes its GL name, frees the images
  // and destroys the frames.
  void release();

  // The name as the model data writes it (before expansion).
  const KtStr& fileName() const { return fileName_; }
  void setFileName(const KtStr& name) { fileName_ = name; }
  int unit() const { return unit_; }
  void setUnit(int unit) { unit_ = unit; }
  unsigned glName() const { return glName_; }
  int channels() const { return channels_; }
  int frameCount() const { return frames_.count(); }
  KgTexture* frame(int i) const { return frames_[i]; }
  // The frame bound for a sequence; a value outside the frames binds the nearest one.
  int currentFrame() const { return currentFrame_; }
  void setCurrentFrame(int frame) { currentFrame_ = frame; }
  // Two settings kept for callers; nothing here reads them.
  int firstSetting() const { return firstSetting_; }
  void setFirstSetting(int value) { firstSetting_ = value; }
  int secondSetting() const { return secondSetting_; }
  void setSecondSetting(int value) { secondSetting_ = value; }

protected:
  explicit KgTexture(int type) : type_(type) {}

  virtual void uploadImage() = 0;
  virtual void bindImage() = 0;
  virtual void unbindImage() = 0;
  virtual void freeImages() = 0;
  // translucent = any frame's; false without frames.
  void scanFrames();
  // True while a frame texture reads its file: frames are never sequences.
  bool plainFile_ = false;
  bool translucent_ = false;
  int channels_ = 0;

private:
  friend KgTexture* KgMakeTexture(const char* path, int type, bool plainFile);
  // The texture that binding uses: this one, or its current frame's leaf.
  KgTexture* leaf();

  KtStr fileName_{""};
  int type_;
  int firstSetting_ = 1;
  int secondSetting_ = 0;
  unsigned glName_ = 0;
  int unit_ = 0;
  int currentFrame_ = 0;
  KtDArray<KgTexture*> frames_;
};

class KgTexture2d : public KgTexture {
public:
  KgTexture2d() : KgTexture(k2d) {}
  ~KgTexture2d() override;

  void scanTranslucency() override;
  bool fileChanged() const override;
  // Bottom row first.
  bool read(const char* path) override;
  KtDArray<KtStr> sequenceFileNames(const KtDArray<KtStr>& entries) const override;

  // Replaces the image by a zeroed one of that size, rows padded to 4 bytes.
  void allocateImage(int width, int height, int channels);
  int width() const { return width_; }
  int height() const { return height_; }
  uint8_t* image() { return image_; }
  const uint8_t* image() const { return image_; }

protected:
  explicit KgTexture2d(int type) : KgTexture(type) {}
  // Height 1: a one-dimensional texture of the largest power-of-two width
  // that GL takes, nearest filtering; else mipmaps.
  void uploadImage() override;
  void bindImage() override;
  void unbindImage() override;
  void freeImages() override;

  int width_ = -1;
  int height_ = -1;
  uint8_t* image_ = nullptr;
  KtFileTimeStamp stamp_;
};

// An image with sphere-map coordinate generation; read like a 2D texture.
class KgTextureSphere : public KgTexture2d {
public:
  KgTextureSphere() : KgTexture2d(kSphere) {}

protected:
  // One level at the largest power-of-two size GL takes.
  void uploadImage() override;
  void bindImage() override;
  void unbindImage() override;
};

// Six faces of one size, read from the name with "_r", "_l", "_u", "_d", "_f"
// and "_b" before the extension (+X, -X, +Y, -Y, +Z, -Z), top row first.
class KgTextureCube : public KgTexture {
public:
  KgTextureCube() : KgTexture(kCube) {}
  ~KgTextureCube() override;

  void scanTranslucency() override;
  bool fileChanged() const override;
  bool read(const char* path) override;
  KtDArray<KtStr> sequenceFileNames(const KtDArray<KtStr>& entries) const override;

  // The file of face 0-5: directory, base name, face suffix, extension.
  static KtStr faceFileName(const char* path, int face);
  int width() const { return width_; }
  int height() const { return height_; }
  const uint8_t* face(int i) const { return faces_[i]; }

protected:
  void uploadImage() override;
  void bindImage() override;
  void unbindImage() override;
  void freeImages() override;

private:
  int width_ = -1;
  int height_ = -1;
  uint8_t* faces_[6] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  KtDArray<KtFileTimeStamp> stamps_;
};

// A registry key: the expanded path and its modification time (0 when the
// file does not exist), ordered by path, then time.
struct KgTextureKey {
  KtStr path;
  int64_t time = 0;
  bool operator<(const KgTextureKey& other) const;
};

// The key under which createTexture files the name: environment references
// expanded, the file's current time.
KgTextureKey KgTextureKeyFor(const char* path);
// The registry's texture for the file, reading it when the key is new.
// Null with the reason on the message stack: "Not a valid texture type: <type>",
// "System does not support cube mapping" (no current GL context or no cube
// maps), "Insufficient memory to load texture.", or the read's errors.
KgTexture* createTexture(const char* path, int type);
// A texture of the type read from the path (already expanded) that no
// registry holds; the caller owns it. Null as createTexture. With plainFile,
// no sequence is recognised.
KgTexture* KgMakeTexture(const char* path, int type, bool plainFile);
// Removes the entry and destroys its texture; nothing when there is none.
void destroyTexture(const KgTextureKey& key);
// Empties the registry, destroying every texture.
void destroyAllTextures();
// The number of registry entries.
int KgTextureCount();

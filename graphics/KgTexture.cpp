/*
 * Loads image files as 2D, sphere-map or cube-map textures, sends them to GL and binds them on
 * texture units. KgMakeTexture builds the type and calls read, which either loads one file (six
 * face files for a cube) or, for a name containing %N, turns every matching file in the directory
 * into a child frame texture. createTexture caches results in a process-wide registry keyed by
 * expanded path and modification time, and the registry owns them. After reading, upload gives the
 * texture a GL name and sends its images, bindToUnit binds the current leaf frame, and gBound
 * records per unit what is bound so that release can unbind before deleting.
 */
#include "graphics/KgTexture.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>

#include "base/KtMessageStack.h"
#include "base/KtStrMatcher.h"
#include "base/KtStrUtil.h"
#include "graphics/KgExtensions.h"
#include "graphics/KgGL.h"
#include "graphics/KgTextureImage.h"

namespace {

// For each unit, the texture last bound there by bindToUnit, always a leaf and never owned. A
// match lets bindToUnit skip the GL calls, and release clears any entry pointing at the texture
// being released.
KgTexture* gBound[KgTexture::kUnits] = {nullptr, nullptr, nullptr, nullptr, nullptr};

// Set while the registry is torn down at exit: the GL context may be gone by
// then, so textures only free their memory.
bool gExiting = false;

struct Registry {
  std::map<KgTextureKey, KgTexture*> textures;
  // Runs during static destruction. The flag is set before any delete, so every release inside
  // skips GL.
  ~Registry() {
    gExiting = true;
    for (auto& entry : textures) delete entry.second;
  }
};

Registry& registry() {
  static Registry r;
  return r;
}

// The suffix order matches kFaceTargets: _r +X, _l -X, _u +Y, _d -Y, _f +Z, _b -Z. faceOf,
// faceFileName and KgTextureCube::uploadImage all index these arrays with the same face number.
const char* const kFaceSuffixes[6] = {"_r", "_l", "_u", "_d", "_f", "_b"};
const GLenum kFaceTargets[6] = {GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB, GL_TEXTURE_CUBE_MAP_NEGATIVE_X_ARB,
                                GL_TEXTURE_CUBE_MAP_POSITIVE_Y_ARB, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y_ARB,
                                GL_TEXTURE_CUBE_MAP_POSITIVE_Z_ARB, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z_ARB};

// Any channel count other than 1, 2 or 4 is sent as RGB.
GLenum pixelFormat(int channels) {
  switch (channels) {
    case 1:
      return GL_LUMINANCE;
    case 2:
      return GL_LUMINANCE_ALPHA;
    case 4:
      return GL_RGBA;
    default:
      return GL_RGB;
  }
}

// Binds the texture to the target and sets both filters and both wraps.
void bindWithParameters(GLenum target, unsigned name, GLint minFilter, GLint magFilter, GLint wrap) {
  glBindTexture(target, name);
  glTexParameteri(target, GL_TEXTURE_MIN_FILTER, minFilter);
  glTexParameteri(target, GL_TEXTURE_MAG_FILTER, magFilter);
  glTexParameteri(target, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(target, GL_TEXTURE_WRAP_T, wrap);
}

// Gives the largest power of two not above n. For n = 100, p doubles while p ≤ 50 and stops at 64.
// n = 1 gives 1, and n < 1 gives 0.
int floorPowerOfTwo(int n) {
  int p = 1;
  while (p <= n / 2) p *= 2;
  return n < 1 ? 0 : p;
}

// The largest power-of-two size, halving both sides, that the proxy target
// takes without an error; 0 by 0 when none.
void searchSize2d(GLenum proxy, GLenum format, int& width, int& height) {
  width = floorPowerOfTwo(width);
  height = floorPowerOfTwo(height);
  while (width > 0 && height > 0) {
    glTexImage2D(proxy, 0, GL_RGBA8, width, height, 0, format, GL_UNSIGNED_BYTE, nullptr);
    bool failed = glGetError() != GL_NO_ERROR;
    GLint taken = 0;
    glGetTexLevelParameteriv(proxy, 0, GL_TEXTURE_WIDTH, &taken);
    if (!failed && taken != 0) return;
    width /= 2;
    height /= 2;
  }
  width = height = 0;
}

// The image scaled to the size, rows padded to 4 bytes; null when the size is
// the image's own (or scaling fails). Free with KgFreeImage.
uint8_t* scaledImage(const uint8_t* image, int width, int height, int channels, int newWidth, int newHeight) {
  if (newWidth == width && newHeight == height) return nullptr;
  uint8_t* scaled = static_cast<uint8_t*>(std::calloc(size_t(newHeight), KgImageRowBytes(newWidth, channels)));
  if (!scaled) return nullptr;
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  GLenum format = pixelFormat(channels);
  if (gluScaleImage(format, width, height, GL_UNSIGNED_BYTE, image, newWidth, newHeight, GL_UNSIGNED_BYTE, scaled) !=
      0) {
    KgFreeImage(scaled);
    return nullptr;
  }
  return scaled;
}

// Uploads one image at the size found for it on a 2D target; the texture is bound.
void uploadSized(GLenum target, const uint8_t* image, int width, int height, int channels, int newWidth,
                 int newHeight) {
  // A size of 0 means the proxy search found nothing. A scale that was needed but failed uploads
  // nothing rather than data of the wrong size.
  if (newWidth <= 0 || newHeight <= 0) return;
  uint8_t* scaled = scaledImage(image, width, height, channels, newWidth, newHeight);
  if (!scaled && (newWidth != width || newHeight != height)) return;
  glTexImage2D(target, 0, GL_RGBA8, newWidth, newHeight, 0, pixelFormat(channels), GL_UNSIGNED_BYTE,
               scaled ? scaled : image);
  KgFreeImage(scaled);
}

// Orders entries with KgCompareFileNames, so numbered frames and cube faces come back sorted for
// the sequence readers.
int scandirOrder(const struct dirent** a, const struct dirent** b) {
  return KgCompareFileNames((*a)->d_name, (*b)->d_name);
}

// The directory's entries in natural order; none when it cannot be listed.
KtDArray<KtStr> listDirectory(const char* dir) {
  KtDArray<KtStr> names;
  struct dirent** entries = nullptr;
  int n = scandir(dir, &entries, nullptr, scandirOrder);
  if (n < 0) return names;
  for (int i = 0; i < n; ++i) {
    names.append(KtStr(entries[i]->d_name));
    // scandir allocates each entry and the array separately, so both are freed here once the name
    // is copied.
    std::free(entries[i]);
  }
  std::free(entries);
  return names;
}

// Which face suffix the base name ends in; -1 for none.
int faceOf(const KtStr& base) {
  if (base.length() < 3) return -1;
  KtStr ending = base.right(2);
  for (int face = 0; face < 6; ++face)
    if (ending == kFaceSuffixes[face]) return face;
  return -1;
}

// A null text counts as empty.
const char* textOf(const KtStr& s) { return s.isNull() ? "" : s.chars(); }

}  // namespace

// ---- KgTexture ----

// Each concrete class releases in its own destructor, where its images are
// still there to free.
KgTexture::~KgTexture() = default;

// Descends through nested frames, clamping each level's currentFrame_ into range: 7 with three
// frames picks frame 2, and -1 picks frame 0. A texture without frames is its own leaf.
KgTexture* KgTexture::leaf() {
  KgTexture* t = this;
  while (t->frames_.count() > 0) {
    int i = t->currentFrame_;
    if (i < 0) i = 0;
    if (i >= t->frames_.count()) i = t->frames_.count() - 1;
    t = t->frames_[i];
  }
  return t;
}

// Each frame rescans itself, and the sequence is translucent when any one frame is.
void KgTexture::scanFrames() {
  translucent_ = false;
  for (KgTexture* frame : frames_) {
    frame->scanTranslucency();
    if (frame->hasTranslucentPixels()) translucent_ = true;
  }
}

// The base name must contain '%' followed by 'N'. For "wave%N.png" the prefix is "wave", the
// suffix ".png" and the pattern "wave[0-9]*.png", with the prefix and suffix escaped so that only
// the part between them is a pattern. False means "not a sequence", and the caller then reads a
// plain file.
bool KgTexture::readSequence(const char* path) {
  KtStr base = KtBaseName(path);
  int percent = 0;
  if (base.isNull() || !base.find('%', &percent) || percent + 1 >= base.length() || base[percent + 1] != 'N')
    return false;
  KtStr prefix = base.left(percent);
  KtStr suffix = base.from(percent + 2);
  KtStrMatcher::escapeRegex(prefix);
  KtStrMatcher::escapeRegex(suffix);
  KtStrMatcher matcher;
  matcher.setPattern((prefix + "[0-9]*" + suffix).chars(), false);

  KtStr dir = KtDirName(path);
  // The subclass filters the listing: 2D keeps every entry, and a cube folds each group of six
  // face files into one stem name.
  KtDArray<KtStr> candidates = sequenceFileNames(listDirectory(dir.isNull() ? "" : dir.chars()));
  KtDArray<KtStr> names;
  for (const KtStr& name : candidates)
    if (matcher.match(name.chars())) names.append(dir + "/" + name);
  if (names.isEmpty()) return false;

  for (const KtStr& name : names) {
    // Frames are made with plainFile set, so a frame name is never itself read as a sequence.
    // Loading is all or nothing: if any frame fails, every frame already made is deleted, true is
    // still returned, and read then answers false through frameCount.
    KgTexture* frame = KgMakeTexture(name.chars(), type_, true);
    if (!frame) break;
    frames_.append(frame);
  }
  if (frames_.count() < names.count()) {
    for (KgTexture* frame : frames_) delete frame;
    frames_.clear();
  }
  scanTranslucency();
  return true;
}

// A sequence gets a GL name of its own even though only its frames carry images. Each frame
// uploads once, guarded by isUploaded.
void KgTexture::upload() {
  if (glName_ == 0) glName_ = KgGenTexture();
  if (frames_.isEmpty()) {
    uploadImage();
    return;
  }
  for (KgTexture* frame : frames_)
    if (!frame->isUploaded()) frame->upload();
}

void KgTexture::bindToUnit() {
  KgTexture* t = leaf();
  // A sequence binds its frame on the unit its material gave the sequence.
  int u = unit_;
  // The unit must be inside both gBound and the hardware's unit count. Without multitexturing,
  // only unit 0 is usable.
  if (u < 0 || u >= kUnits || u >= KgMaxTextureUnits()) return;
  bool multitexture = hasGLFeature(kKgMultitexture);
  if (!multitexture && u > 0) return;
  if (gBound[u] == t) return;
  if (multitexture) {
    // The active unit is switched back to 0 afterwards, so code that follows finds unit 0 active.
    KgActiveTextureUnit(u);
    t->bindImage();
    KgActiveTextureUnit(0);
  } else {
    t->bindImage();
  }
  gBound[u] = t;
}

// Empties every unit, not just one, and leaves unit 0 active.
void KgTexture::unbindAllUnits() {
  for (int u = 0; u < kUnits; ++u) {
    if (!gBound[u]) continue;
    KgActiveTextureUnit(u);
    gBound[u]->unbindImage();
    gBound[u] = nullptr;
  }
  KgActiveTextureUnit(0);
}

KgTexture* KgTexture::boundTexture(int unit) { return unit >= 0 && unit < kUnits ? gBound[unit] : nullptr; }

// gBound holds leaves, so this texture counts as bound only when it is itself a leaf on some unit.
// At exit the name is just forgotten with no GL call; otherwise every unit is unbound before the
// name is deleted.
void KgTexture::release() {
  bool bound = false;
  for (KgTexture* t : gBound) bound = bound || t == this;
  if (gExiting) {
    glName_ = 0;
  } else if (glName_ > 0 || bound) {
    unbindAllUnits();
    if (glName_ > 0) KgDeleteTexture(glName_);
    glName_ = 0;
  }
  // Clears this texture's own entries. This matters on the exit path, where unbindAllUnits did not
  // run.
  if (bound)
    for (KgTexture*& t : gBound)
      if (t == this) t = nullptr;
  // freeImages is virtual and is reached from the concrete destructors, where it still dispatches
  // to the subclass. Frames are deleted here, and each releases itself.
  freeImages();
  for (KgTexture* frame : frames_) delete frame;
  frames_.clear();
}

// ---- KgTexture2d ----

KgTexture2d::~KgTexture2d() { release(); }

void KgTexture2d::scanTranslucency() {
  if (frameCount() > 0)
    scanFrames();
  else
    translucent_ = KgImageHasTranslucentPixels(image_, width_, height_, channels_);
}

// Only the single file's stamp is checked; frames have stamps of their own.
bool KgTexture2d::fileChanged() const { return stamp_.changed(false); }

// Without plainFile_, a sequence is tried first. Otherwise the image is read into locals, so a
// failed read keeps the previous image; the stamp records the file once it has been read.
bool KgTexture2d::read(const char* path) {
  if (!plainFile_ && readSequence(path)) return frameCount() > 0;
  if (!KtCheckReadable(path)) return false;
  int width = 0, height = 0, channels = 0;
  uint8_t* image = KgReadTextureImage(path, width, height, channels, false);
  if (!image) {
    KtPushError("Unable to read texture '%s'.", KtEscapeForMessage(path).chars());
    return false;
  }
  KgFreeImage(image_);
  image_ = image;
  width_ = width;
  height_ = height;
  channels_ = channels;
  stamp_.setPath(path);
  stamp_.update(false);
  scanTranslucency();
  return true;
}

KtDArray<KtStr> KgTexture2d::sequenceFileNames(const KtDArray<KtStr>& entries) const { return entries; }

void KgTexture2d::allocateImage(int width, int height, int channels) {
  KgFreeImage(image_);
  // A negative height yields zero rows. The sizes are stored even when calloc gives null, and
  // uploadImage checks image_ before using them.
  image_ = static_cast<uint8_t*>(std::calloc(size_t(height > 0 ? height : 0), KgImageRowBytes(width, channels)));
  width_ = width;
  height_ = height;
  channels_ = channels;
}

void KgTexture2d::uploadImage() {
  if (!image_ || width_ <= 0 || height_ <= 0) return;
  GLenum format = pixelFormat(channels_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // Any height other than 1 goes to a mipmapped 2D texture, with gluBuild2DMipmaps rescaling to
  // the sizes it needs. A GLU failure is printed to standard error, not pushed as a message.
  if (height_ != 1) {
    bindWithParameters(GL_TEXTURE_2D, glName(), GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, GL_REPEAT);
    GLint code = gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA8, width_, height_, format, GL_UNSIGNED_BYTE, image_);
    if (code != 0) {
      const char* text = reinterpret_cast<const char*>(gluErrorString(GLenum(code)));
      std::fprintf(stderr, "GL_ERROR> code: 0x%x desc: %s\n", unsigned(code), text ? text : "");
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    return;
  }
  // A one-row image becomes a 1D texture with nearest filtering. For a width of 300 the proxy is
  // tried at 256, 128 and so on down to 1; if all are refused, size ends at 0 and nothing is sent.
  bindWithParameters(GL_TEXTURE_1D, glName(), GL_NEAREST, GL_NEAREST, GL_CLAMP);
  int size = floorPowerOfTwo(width_);
  for (; size >= 1; size /= 2) {
    glTexImage1D(GL_PROXY_TEXTURE_1D, 0, GL_RGBA8, size, 0, format, GL_UNSIGNED_BYTE, nullptr);
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(GL_PROXY_TEXTURE_1D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_PROXY_TEXTURE_1D, 0, GL_TEXTURE_HEIGHT, &h);
    if (w != 0 && h != 0) break;
  }
  if (size >= 1) {
    uint8_t* scaled = scaledImage(image_, width_, 1, channels_, size, 1);
    if (scaled || size == width_)
      glTexImage1D(GL_TEXTURE_1D, 0, GL_RGBA8, size, 0, format, GL_UNSIGNED_BYTE, scaled ? scaled : image_);
    KgFreeImage(scaled);
  }
  glBindTexture(GL_TEXTURE_1D, 0);
}

void KgTexture2d::bindImage() {
  // The same height-1 test as in uploadImage chooses the target, so binding uses the target the
  // image was sent to.
  GLenum target = height_ == 1 ? GL_TEXTURE_1D : GL_TEXTURE_2D;
  glEnable(target);
  glBindTexture(target, glName());
}

void KgTexture2d::unbindImage() {
  GLenum target = height_ == 1 ? GL_TEXTURE_1D : GL_TEXTURE_2D;
  glBindTexture(target, 0);
  glDisable(target);
}

void KgTexture2d::freeImages() {
  KgFreeImage(image_);
  image_ = nullptr;
}

// ---- KgTextureSphere ----

void KgTextureSphere::uploadImage() {
  if (!image_ || width_ <= 0 || height_ <= 0) return;
  GLenum format = pixelFormat(channels_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  int width = width_, height = height_;
  // Sphere maps take no mipmaps: the largest power-of-two size the proxy accepts is found, and the
  // image is scaled to that size.
  searchSize2d(GL_PROXY_TEXTURE_2D, format, width, height);
  bindWithParameters(GL_TEXTURE_2D, glName(), GL_LINEAR, GL_LINEAR, GL_REPEAT);
  uploadSized(GL_TEXTURE_2D, image_, width_, height_, channels_, width, height);
  glBindTexture(GL_TEXTURE_2D, 0);
}

void KgTextureSphere::bindImage() {
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, glName());
  // Texture coordinates s and t are generated as a sphere map, so geometry needs no texture
  // coordinates of its own; unbindImage turns this off again.
  glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
  glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
  glEnable(GL_TEXTURE_GEN_S);
  glEnable(GL_TEXTURE_GEN_T);
}

void KgTextureSphere::unbindImage() {
  glBindTexture(GL_TEXTURE_2D, 0);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);
}

// ---- KgTextureCube ----

KgTextureCube::~KgTextureCube() { release(); }

void KgTextureCube::scanTranslucency() {
  if (frameCount() > 0) {
    scanFrames();
    return;
  }
  translucent_ = false;
  // Stops at the first translucent face.
  for (int face = 0; face < 6 && !translucent_; ++face)
    translucent_ = KgImageHasTranslucentPixels(faces_[face], width_, height_, channels_);
}

bool KgTextureCube::fileChanged() const {
  for (const KtFileTimeStamp& stamp : stamps_)
    if (stamp.changed(false)) return true;
  return false;
}

// "dir/sky.png" with face 2 gives "dir/sky_u.png". A name with no directory gives "sky_u.png", and
// one with no extension gets no dot.
KtStr KgTextureCube::faceFileName(const char* path, int face) {
  KtStr dir, base, ext;
  KtSplitPath(path, &dir, &base, &ext);
  KtStr name(textOf(dir));
  if (name.length() > 0) name += "/";
  name += textOf(base);
  name += kFaceSuffixes[face];
  if (*textOf(ext)) {
    name += ".";
    name += ext;
  }
  return name;
}

bool KgTextureCube::read(const char* path) {
  if (!plainFile_ && readSequence(path)) return frameCount() > 0;
  // The old faces and stamps are dropped before reading, so a failure partway leaves only the
  // faces read so far. Each face after the first must match the first face's width, height and
  // channels, which the previous pass stored; a mismatch pushes both errors.
  freeImages();
  stamps_.clear();
  for (int face = 0; face < 6; ++face) {
    KtStr name = faceFileName(path, face);
    if (!KtCheckReadable(name.chars())) return false;
    int width = 0, height = 0, channels = 0;
    uint8_t* image = KgReadTextureImage(name.chars(), width, height, channels, true);
    if (image && face > 0 && (width != width_ || height != height_ || channels != channels_)) {
      KgFreeImage(image);
      image = nullptr;
      KtPushError("Cube map faces differ in size.");
    }
    if (!image) {
      KtPushError("Unable to read texture '%s'.", KtEscapeForMessage(name).chars());
      return false;
    }
    faces_[face] = image;
    width_ = width;
    height_ = height;
    channels_ = channels;
    KtFileTimeStamp stamp(name);
    stamp.update(false);
    stamps_.append(stamp);
  }
  scanTranslucency();
  return true;
}

// Groups runs of up to six consecutive entries that share a stem (the name less its two-character
// suffix) and an extension, each entry ending in a face suffix. The group is kept only when all
// six faces appear. Sorted entries sky1_b.png, sky1_d.png, sky1_f.png, sky1_l.png, sky1_r.png and
// sky1_u.png give "sky1.png", which faceFileName later expands back to the six files.
KtDArray<KtStr> KgTextureCube::sequenceFileNames(const KtDArray<KtStr>& entries) const {
  KtDArray<KtStr> names;
  int i = 0;
  while (i < entries.count()) {
    KtStr stem, ext;
    KtSplitPath(entries[i].chars(), nullptr, &stem, &ext);
    if (stem.isNull() || stem.length() < 3) {
      ++i;
      continue;
    }
    stem = stem.dropRight(2);
    bool seen[6] = {false, false, false, false, false, false};
    int run = 0;
    while (run < 6 && i + run < entries.count()) {
      KtStr base, e;
      KtSplitPath(entries[i + run].chars(), nullptr, &base, &e);
      int face = base.isNull() ? -1 : faceOf(base);
      if (face < 0 || std::strcmp(textOf(base.dropRight(2)), textOf(stem)) != 0 ||
          std::strcmp(textOf(e), textOf(ext)) != 0) break;
      seen[face] = true;
      ++run;
    }
    bool complete = true;
    for (bool s : seen) complete = complete && s;
    if (complete) names.append(*textOf(ext) ? stem + "." + ext : stem);
    // An entry without a face suffix ends the run at 0 and advances by one.
    i += run > 0 ? run : 1;
  }
  return names;
}

void KgTextureCube::uploadImage() {
  // read stores face 5 only after faces 0 to 4, so its presence means a full set.
  if (!faces_[5] || width_ <= 0 || height_ <= 0) return;
  GLenum format = pixelFormat(channels_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  for (int face = 0; face < 6; ++face) {
    int width = width_, height = height_;
    // The same size is searched for each face. All faces share the clamp-to-edge parameters of the
    // one cube name.
    searchSize2d(GL_PROXY_TEXTURE_CUBE_MAP_ARB, format, width, height);
    bindWithParameters(GL_TEXTURE_CUBE_MAP_ARB, glName(), GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE);
    uploadSized(kFaceTargets[face], faces_[face], width_, height_, channels_, width, height);
  }
}

void KgTextureCube::bindImage() {
  glBindTexture(GL_TEXTURE_CUBE_MAP_ARB, glName());
  glEnable(GL_TEXTURE_CUBE_MAP_ARB);
  // Reflection-map generation on s, t and r looks the cube up by reflected view direction.
  // GL_NORMALIZE keeps scaled normals at unit length for that calculation.
  glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP_ARB);
  glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP_ARB);
  glTexGeni(GL_R, GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP_ARB);
  glEnable(GL_TEXTURE_GEN_S);
  glEnable(GL_TEXTURE_GEN_T);
  glEnable(GL_TEXTURE_GEN_R);
  glEnable(GL_NORMALIZE);
}

void KgTextureCube::unbindImage() {
  glBindTexture(GL_TEXTURE_CUBE_MAP_ARB, 0);
  glDisable(GL_TEXTURE_CUBE_MAP_ARB);
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);
  glDisable(GL_TEXTURE_GEN_R);
}

void KgTextureCube::freeImages() {
  for (uint8_t*& face : faces_) {
    KgFreeImage(face);
    face = nullptr;
  }
}

// ---- the factory and the registry ----

bool KgTextureKey::operator<(const KgTextureKey& other) const {
  // Orders by path, then by modification time, so a file that changed on disk gets a new key and a
  // texture of its own.
  if (path < other.path) return true;
  if (other.path < path) return false;
  return time < other.time;
}

KgTextureKey KgTextureKeyFor(const char* path) {
  KgTextureKey key;
  // Environment variables are expanded before keying, and a null path counts as empty.
  key.path = KtExpandEnvVars(KtStr(path ? path : ""));
  key.time = int64_t(KtFileModTime(key.path.chars(), false));
  return key;
}

KgTexture* KgMakeTexture(const char* path, int type, bool plainFile) {
  KgTexture* texture = nullptr;
  switch (type) {
    case KgTexture::k2d:
      texture = new (std::nothrow) KgTexture2d;
      break;
    case KgTexture::kSphere:
      texture = new (std::nothrow) KgTextureSphere;
      break;
    case KgTexture::kCube:
      // A cube needs the cube-mapping feature; without it, an error is pushed and no texture is
      // made.
      if (!hasGLFeature(kKgCubeMapping)) {
        KtPushError("System does not support cube mapping");
        return nullptr;
      }
      texture = new (std::nothrow) KgTextureCube;
      break;
    default:
      KtPushError("Not a valid texture type: %d", type);
      return nullptr;
  }
  if (!texture) {
    KtPushError("Insufficient memory to load texture.");
    return nullptr;
  }
  texture->plainFile_ = plainFile;
  // A read that pushes an error after this mark fails too, even if read answered true; the
  // half-made texture is deleted.
  KtMessageMark mark;
  bool read = texture->read(path);
  if (!read || mark.newError()) {
    delete texture;
    return nullptr;
  }
  return texture;
}

// The result is owned by the registry, and later requests for the same key get the same pointer. A
// failed load is not stored, so the next request tries again.
KgTexture* createTexture(const char* path, int type) {
  KgTextureKey key = KgTextureKeyFor(path);
  auto& textures = registry().textures;
  auto found = textures.find(key);
  if (found != textures.end()) return found->second;
  KgTexture* texture = KgMakeTexture(key.path.chars(), type, false);
  if (texture) textures.emplace(key, texture);
  return texture;
}

void destroyTexture(const KgTextureKey& key) {
  auto& textures = registry().textures;
  auto found = textures.find(key);
  if (found == textures.end()) return;
  KgTexture* texture = found->second;
  // The entry is erased before the delete, so the map never holds a pointer to a texture whose
  // destructor is running.
  textures.erase(found);
  delete texture;
}

void destroyAllTextures() {
  auto& textures = registry().textures;
  while (!textures.empty()) destroyTexture(textures.begin()->first);
}

int KgTextureCount() { return int(registry().textures.size()); }

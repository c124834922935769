#pragma once
// KaTexture is a texture record of a material: where the image comes from (a
// file; explicit image data is never supported), the texture's kind and unit as
// the version-2 text names them, and the image file name. Records are values,
// copied and compared field by field.
// read and write handle the texture part of a version-1 material record (after
// its code 100); the kind and the unit are not part of it. File names are
// written quoted, with '"', '\' and a line end escaped by a backslash, so that every name
// the reader accepts reads back the same. Failures go to the global message stack.

#include <cstdint>
#include <iosfwd>

#include "base/KtStr.h"

class KaTexture {
public:
  static constexpr uint64_t kTag = 0x9827a;
  enum ImageSource { kFile = 0, kExplicit = 1 };

  KaTexture() = default;
  KaTexture(const KaTexture& other) { *this = other; }
  KaTexture& operator=(const KaTexture& other);
  ~KaTexture() { tag = 0; }
  // All four fields equal; file names compared as strings.
  bool operator==(const KaTexture& other) const;
  bool operator!=(const KaTexture& other) const { return !(*this == other); }

  // Leaves textureType and textureUnit as they were.
  void read(std::istream& in);
  void write(std::ostream& out) const;

  uint64_t tag = kTag;
  int imageSource = kFile;
  // 0 "2D_DECAL", 1 "2D_ENV", 2 "CUBE_ENV".
  int textureType = 0;
  // -1 when none is given.
  int textureUnit = -1;
  // Null when not set.
  KtStr fileName;
};

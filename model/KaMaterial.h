#pragma once
// KaMaterial says how the surfaces of a graphic model look: an ordered list of
// attributes (emission, ambient, diffuse and specular colours, shininess,
// alpha), texture records and a translucency flag, under the id and name that
// elements refer to. The material owns its attributes and deletes them in
// clear() and the destructor; copies are deep.
// read and write handle the version-1 'M' record after the letter; `version`
// must hold the file's version before read (textures need 1.10 or later).
// Failures go to the global message stack; a failed read keeps what was read.

#include <cstdint>
#include <iosfwd>

#include "base/KtArray.h"
#include "base/KtList.h"
#include "base/KtStr.h"
#include "model/KaTexture.h"
#include "model/Ka_MatAttr.h"

class KaMaterial {
public:
  static constexpr uint64_t kTag = 0xff0972;

  KaMaterial() = default;
  KaMaterial(const KaMaterial& other) { copyFrom(other); }
  KaMaterial& operator=(const KaMaterial& other);
  ~KaMaterial();

  // id 0, name null, every attribute deleted; version, textures and translucency stay.
  void clear();
  // Copies version, id, name and translucency, appends a copy of each of the
  // other's attributes and takes a copy of its textures.
  void copyFrom(const KaMaterial& other);

  // Appends a new attribute of the class that belongs to the given attribute's
  // kind, with its value, and returns it. A kind outside 0-5, or an attribute
  // that is not of its kind's family, appends nothing and returns null.
  Ka_MatAttr* addAttribute(const Ka_MatAttr& attribute);
  // Append a colour attribute of 0, 0, 0, or a scalar attribute of 0, and return it.
  KaMatEmissionAttr* addEmissionAttr();
  KaMatAmbientAttr* addAmbientAttr();
  KaMatDiffuseAttr* addDiffuseAttr();
  KaMatSpecularAttr* addSpecularAttr();
  KaMatShininessAttr* addShininessAttr();
  KaMatAlphaAttr* addAlphaAttr();

  // The same translucency and the same attributes in the same order (kinds and
  // values; a NaN never matches). Ids, names, versions and textures take no part.
  static bool sameAttributes(const KaMaterial& a, const KaMaterial& b);
  // The first material of the list with the same attributes as m (and, when
  // compareTextures, equal textures in the same order); null when none.
  static KaMaterial* findEqual(const KtList<KaMaterial*>& list, const KaMaterial& m, bool compareTextures);

  void read(std::istream& in);
  void write(std::ostream& out) const;

  uint64_t tag = kTag;
  // The version of the file being read; 0 until set.
  float version = 0;
  int id = 0;
  KtStr name;
  KtList<Ka_MatAttr*> attributes;
  KtDArray<KaTexture> textures;
  bool translucent = false;
};

// "bone_material" and "default_material".
KtStr KaBoneMaterialName();
KtStr KaDefaultMaterialName();
// Append the built-in attributes, then set the id and the name.
void KaSetBoneMaterial(KaMaterial& material, int id);
void KaSetDefaultMaterial(KaMaterial& material, int id);

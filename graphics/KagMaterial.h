#pragma once
// KagMaterial is the drawable form of one material of a graphic model: its
// attributes (emission, ambient, diffuse and specular colours, shininess,
// alpha; of two of one kind the later counts), an optional alpha value that
// overrides them, an optional unlit colour, a diffuse tint and the textures it
// binds. Compiling puts the lighting state into one GL display list and
// uploads the textures; applying calls the list, binds the textures and makes
// the material KagMaterial::current.
//
// The material owns its attributes and its display list. It does not own its
// textures: they belong to the texture registry (KgTexture.h) and may be
// shared by several materials. Every change of the attributes, the alpha
// value or the textures recomputes the translucent flag (see computeTranslucent).
// Destruction clears the material first, so a destroyed material is never
// left current. Failures go to the message stack.

#include <cstdint>
#include <cstdio>

#include "base/KtArray.h"
#include "base/KtList.h"
#include "base/KtStr.h"
#include "graphics/Kag_ModelComponent.h"
#include "math/KtFColor.h"
#include "math/KtOptional.h"
#include "model/Ka_MatAttr.h"

class KaMaterial;
class KaMDMaterial;
class KaTexture;
class KgTexture;

class KagMaterial : public Kag_ModelComponent {
public:
  static constexpr uint64_t kStamp = 0x12E2F1;

  // Id 0, no name, attributes, colours or textures.
  KagMaterial();
  // The model material's id and name, its translucent flag, clones of its
  // attributes and a texture for each of its texture records (addTextureRecord).
  explicit KagMaterial(const KaMaterial& material);
  // The record's name, the id given, an attribute for each value the record
  // sets (emission, ambient, diffuse, specular, shininess, alpha: the record's
  // alpha is an attribute, the alpha value stays unset) and a texture for each
  // entry (addTextureRecord: one that cannot be read only warns).
  KagMaterial(const KaMDMaterial& record, unsigned id);
  // Id, name, data-file version, unlit colour, alpha value, tint and texture
  // translucency, clones of the attributes, its own display list when the
  // source has one, and the same texture objects. Textures are enabled.
  KagMaterial(const KagMaterial& other);
  KagMaterial& operator=(const KagMaterial&) = delete;
  ~KagMaterial() override;

  bool isValid() const { return stamp_ == kStamp; }
  unsigned id() const { return id_; }
  void setId(unsigned id) { id_ = id; }
  const KtStr& name() const { return name_; }
  // The version of the version-1 file being read; readV1 needs it for textures.
  float dataFileVersion() const { return dataFileVersion_; }
  void setDataFileVersion(float version) { dataFileVersion_ = version; }

  // Attributes. The add functions append an attribute of that kind (black or
  // 0) for the caller to fill in, and setAttr copies a value into the first
  // attribute of its kind (or appends a clone): none of them recomputes the
  // translucent flag.
  const KtList<Ka_MatAttr*>& attributes() const { return attributes_; }
  // The first attribute of the kind, or null.
  Ka_MatAttr* findAttr(int kind) const;
  KaMatEmissionAttr* addEmissionAttr();
  KaMatAmbientAttr* addAmbientAttr();
  KaMatDiffuseAttr* addDiffuseAttr();
  KaMatSpecularAttr* addSpecularAttr();
  KaMatShininessAttr* addShininessAttr();
  KaMatAlphaAttr* addAlphaAttr();
  void setAttr(const Ka_MatAttr& attribute);
  // Appends a clone of each attribute, then recomputes.
  void copyAttributes(const KtList<Ka_MatAttr*>& list);
  // Deletes every attribute, then recomputes.
  void removeAttributes();

  // The alpha value, which overrides the alpha attributes. Both answer whether
  // anything changed, and recompute.
  const KtOptional<float>& alpha() const { return alpha_; }
  bool setAlpha(float alpha);
  bool clearAlpha();
  // The unlit colour (packed, red in the low byte): when set, the material
  // draws unlit in it, without display list content or textures.
  const KtOptional<uint32_t>& unlitColor() const { return unlitColor_; }
  void setUnlitColor(uint32_t rgb) { unlitColor_.set(rgb); }
  void clearUnlitColor() { unlitColor_.unset(); }
  // Blends the diffuse colour toward the tint by the amount (0 none, 1 all).
  // False when both amounts are 0 or nothing changes. The display list is not
  // rebuilt: a caller that gets true compiles again.
  bool setDiffuseTint(float red, float green, float blue, float amount);
  const KtFColor& tintColor() const { return tintColor_; }
  float tintAmount() const { return tintAmount_; }

  // The translucency rule, first match wins: an alpha value of 1 or more is
  // opaque; enabled textures with translucent pixels are translucent; so is a
  // first alpha attribute below 1; then an alpha value below 1; else opaque.
  // Stores and returns the result.
  bool computeTranslucent();
  bool isTranslucent() const { return translucent_; }
  // Some texture added since the last clear has translucent pixels.
  bool texturesTranslucent() const { return textureTranslucent_; }
  // Id 0, no attributes, not current, no display list.
  void clear();

  // Textures, in binding order.
  int textureCount() const { return textures_.count(); }
  KgTexture* texture(int i) const { return textures_[i]; }
  // Appends the texture (not owned); a texture with translucent pixels makes
  // the textures translucent. Recomputes.
  void addTexture(KgTexture* texture);
  // Adds the registry's texture for the record's file and type, named as the
  // record writes it and on the record's unit when not yet uploaded. A texture
  // that cannot be read does not fail: the top error becomes a warning, the
  // warning "Could not read texture." is pushed and nothing is added.
  void addTextureRecord(const KaTexture& record);
  // Forgets the textures (the registry keeps them); returns the new flag.
  bool clearTextures();
  // While false, apply binds no textures and translucency leaves them out.
  bool texturesEnabled() const { return texturesEnabled_; }
  void setTexturesEnabled(bool on);

  // GL; a current context is required.
  // A new display list of the lighting state (empty when the unlit colour is
  // set): GL's defaults, the attributes in order (shininess kept within
  // 0-128), the alpha value, the tinted diffuse colour.
  void buildDisplayList();
  // buildDisplayList, then each texture gets its position as unit and is
  // uploaded when it has no GL name yet.
  void compile();
  unsigned displayList() const { return displayList_; }
  void deleteDisplayList();
  void invalidate() { deleteDisplayList(); }
  // Unlit colour set: draws unlit in it (KagSetColor) and ends the current
  // material. Otherwise calls the display list, becomes current, unbinds
  // every unit and binds its textures when they are enabled.
  void apply();
  // The material applied last, or null.
  static KagMaterial* current() { return current_; }
  // Ends the current material: units unbound, lighting and 2D texturing off.
  static void unbindCurrent();

  // Fills a model material: id, name, copies of the attributes, a record per
  // texture (type, unit, file name) and the translucent flag.
  void toModelMaterial(KaMaterial& material) const;
  // Fills a MATERIAL record: the name, each attribute's value (a later one of
  // a kind wins) and an entry per texture (file name, type, unit). The alpha
  // value and the unlit colour are not part of it.
  void toMaterialRecord(KaMDMaterial& record) const;
  // A new material (the caller's) with the id and name, made from the
  // source's record with each diffuse component below 0.5 turned to 1 and
  // the others to 0.
  static KagMaterial* makeContrast(const KagMaterial& source, unsigned id, const KtStr& name);

  // The version-1 section: "M   <id>", a line per attribute (type code, then
  // the value(s) with six decimals, or the digits that read back the same),
  // "0". No name, no textures. False when a write fails.
  bool writeV1(FILE* out) const;
  // Reads a section whose letter "M" the caller has consumed, appending the
  // attributes (the translucent flag stays); a value that does not scan reads
  // as 0. Code 100 adds the 2D texture of the next word (files of version 1.10
  // and later). False with the reason on the message stack; what was read
  // before stays.
  bool readV1(FILE* in);

private:
  uint64_t stamp_ = kStamp;
  float dataFileVersion_ = 0;
  unsigned id_ = 0;
  KtStr name_;
  unsigned displayList_ = 0;
  KtList<Ka_MatAttr*> attributes_;
  KtOptional<uint32_t> unlitColor_;
  KtOptional<float> alpha_;
  KtFColor tintColor_;
  float tintAmount_ = 0;
  KtDArray<KgTexture*> textures_;
  bool texturesEnabled_ = true;
  bool textureTranslucent_ = false;
  bool translucent_ = false;

  static KagMaterial* current_;
};

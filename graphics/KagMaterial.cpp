/*
 * Holds a GL material as an attribute list plus textures, and caches its lit state in a display
 * list. Materials come from model materials, material records or the version-1 text form, and
 * convert back to the first two. translucent_ is recomputed after every change to alpha,
 * attributes, textures or the texture switch. compile builds the display list and uploads textures
 * and must run before apply; apply runs the list, binds the textures and records itself in
 * current_, which drawing code compares against to skip repeated applies.
 */
#include "graphics/KagMaterial.h"

#include <GL/gl.h>

#include <cctype>
#include <cmath>
#include <ios>
#include <string>

#include "base/KtFileUtil.h"
#include "base/KtMessageStack.h"
#include "base/KtSStream.h"
#include "graphics/KagPicker.h"
#include "graphics/KgGL.h"
#include "graphics/KgTexture.h"
#include "model/KaMaterial.h"
#include "model/KaTexture.h"
#include "modelfile/KaModelText.h"

// Set by apply on the lit path and cleared by unbindCurrent; clear resets it so it never keeps a
// destroyed material.
KagMaterial* KagMaterial::current_ = nullptr;

namespace {

// Appends and hands back the same pointer, so the add functions can set fields at once; the list
// keeps the attribute and removeAttributes frees it.
template <class A>
A* appendNew(KtList<Ka_MatAttr*>& list, A* a) {
  list.append(a);
  return a;
}

// The rest of the current line, of any length, without its line end.
KtStr restOfLine(FILE* in) {
  KtStr line;
  KtReadLine(in, line);
  return line;
}

// One "%d" from the stream; -1 when none scans.
int readInt(FILE* in) {
  // A -1 from here reaches readV1's default case and fails as an unknown code.
  int value = 0;
  return std::fscanf(in, "%d", &value) == 1 ? value : -1;
}

// One blank-separated word of any length; false at the end of the input.
bool readWord(FILE* in, std::string& word) {
  // Leading blanks are skipped; the character that ends the word is pushed back for the next read.
  word.clear();
  int c;
  while ((c = std::fgetc(in)) != EOF && std::isspace(c)) {
  }
  while (c != EOF && !std::isspace(c)) {
    word += char(c);
    c = std::fgetc(in);
  }
  if (c != EOF) std::ungetc(c, in);
  return !word.empty();
}

std::string number(float v) { return KtExactFloatText(v, std::ios::fixed, 6); }

void setColour(float out[4], const KtFColor& c, float alpha) {
  out[0] = c.r;
  out[1] = c.g;
  out[2] = c.b;
  out[3] = alpha;
}

}  // namespace

KagMaterial::KagMaterial() : Kag_ModelComponent(kMaterial) {}

// translucent_ is copied, but copyAttributes and each added texture recompute it from this
// material's own state.
KagMaterial::KagMaterial(const KaMaterial& material) : Kag_ModelComponent(kMaterial) {
  id_ = unsigned(material.id);
  name_ = material.name;
  translucent_ = material.translucent;
  copyAttributes(material.attributes);
  for (const KaTexture& record : material.textures) addTextureRecord(record);
}

KagMaterial::KagMaterial(const KaMDMaterial& record, unsigned id) : Kag_ModelComponent(kMaterial) {
  id_ = id;
  name_ = record.name;
  // Called only after isSet, so constValue is never dereferenced unset.
  auto colour = [](Ka_MatRGBAttr* a, const KtOptional<KtFColor>& value) {
    a->r = value.constValue()->r;
    a->g = value.constValue()->g;
    a->b = value.constValue()->b;
  };
  if (record.emission.isSet()) colour(addEmissionAttr(), record.emission);
  if (record.ambient.isSet()) colour(addAmbientAttr(), record.ambient);
  if (record.diffuse.isSet()) colour(addDiffuseAttr(), record.diffuse);
  if (record.specular.isSet()) colour(addSpecularAttr(), record.specular);
  if (record.shininess.isSet()) addShininessAttr()->value = *record.shininess.constValue();
  if (record.alpha.isSet()) addAlphaAttr()->value = *record.alpha.constValue();
  for (const KaMDTexture& entry : record.textures) {
    KaTexture texture;
    texture.imageSource = KaTexture::kFile;
    texture.textureType = entry.type;
    texture.textureUnit = entry.unit;
    texture.fileName = entry.name;
    addTextureRecord(texture);
  }
  computeTranslucent();
}

// Attributes are cloned but textures_ copies the pointers, so both materials share the same
// texture objects; a display list is made only when the source had one.
KagMaterial::KagMaterial(const KagMaterial& other)
    : Kag_ModelComponent(kMaterial),
      dataFileVersion_(other.dataFileVersion_),
      id_(other.id_),
      name_(other.name_),
      unlitColor_(other.unlitColor_),
      alpha_(other.alpha_),
      tintColor_(other.tintColor_),
      tintAmount_(other.tintAmount_),
      textureTranslucent_(other.textureTranslucent_) {
  copyAttributes(other.attributes_);
  // Compiled before the textures are copied: only the display list is built.
  if (other.displayList_ > 0) compile();
  textures_ = other.textures_;
}

KagMaterial::~KagMaterial() {
  clear();
  stamp_ = 0;
}

// First attribute of that kind in list order; null entries are skipped.
Ka_MatAttr* KagMaterial::findAttr(int kind) const {
  for (KtListReadCursor<Ka_MatAttr*> c(&attributes_); !c.atEnd(); c.next())
    if (c.item() && c.item()->kind == kind) return c.item();
  return nullptr;
}

// Each add function appends a new attribute even when one of that kind exists; setAttr is the one
// that replaces.
KaMatEmissionAttr* KagMaterial::addEmissionAttr() { return appendNew(attributes_, new KaMatEmissionAttr()); }
KaMatAmbientAttr* KagMaterial::addAmbientAttr() { return appendNew(attributes_, new KaMatAmbientAttr()); }
KaMatDiffuseAttr* KagMaterial::addDiffuseAttr() { return appendNew(attributes_, new KaMatDiffuseAttr()); }
KaMatSpecularAttr* KagMaterial::addSpecularAttr() { return appendNew(attributes_, new KaMatSpecularAttr()); }
KaMatShininessAttr* KagMaterial::addShininessAttr() { return appendNew(attributes_, new KaMatShininessAttr(0)); }
KaMatAlphaAttr* KagMaterial::addAlphaAttr() { return appendNew(attributes_, new KaMatAlphaAttr(0)); }

// Updates the first attribute of the same kind in place, else appends a clone, so the list gains
// at most one entry.
void KagMaterial::setAttr(const Ka_MatAttr& attribute) {
  if (Ka_MatAttr* a = findAttr(attribute.kind))
    a->setValueFrom(attribute);
  else
    attributes_.append(attribute.clone());
}

void KagMaterial::copyAttributes(const KtList<Ka_MatAttr*>& list) {
  for (KtListReadCursor<Ka_MatAttr*> c(&list); !c.atEnd(); c.next())
    if (c.item()) attributes_.append(c.item()->clone());
  computeTranslucent();
}

void KagMaterial::removeAttributes() {
  // removeLast yields the list's cell; both the attribute it holds and the cell are freed, until
  // the list is empty.
  while (Ka_MatAttr** cell = attributes_.removeLast()) {
    delete *cell;
    delete cell;
  }
  computeTranslucent();
}

bool KagMaterial::setAlpha(float alpha) {
  // True only when the value changes.
  if (alpha_.isSet() && *alpha_.constValue() == alpha) return false;
  alpha_.set(alpha);
  computeTranslucent();
  return true;
}

bool KagMaterial::clearAlpha() {
  if (!alpha_.isSet()) return false;
  alpha_.unset();
  computeTranslucent();
  return true;
}

bool KagMaterial::setDiffuseTint(float red, float green, float blue, float amount) {
  // A zero amount over a zero tint is no change whatever the colour. The tint is baked into the
  // display list, so it shows only after the next buildDisplayList.
  if (amount == 0 && tintAmount_ == 0) return false;
  if (red == tintColor_.r && green == tintColor_.g && blue == tintColor_.b && amount == tintAmount_) return false;
  tintColor_ = KtFColor(red, green, blue);
  tintAmount_ = amount;
  return true;
}

bool KagMaterial::computeTranslucent() {
  const Ka_MatFAttr* alphaAttr = dynamic_cast<const Ka_MatFAttr*>(findAttr(Ka_MatAttr::kAlpha));
  // Precedence: alpha_ at 1 or above forces opaque even over translucent textures; then enabled
  // translucent textures; then an alpha attribute below 1; then alpha_ below 1. For example alpha_
  // 1.0 with an alpha attribute of 0.5 is opaque.
  if (alpha_.isSet() && *alpha_.constValue() >= 1.0f)
    translucent_ = false;
  else if (texturesEnabled_ && textureTranslucent_)
    translucent_ = true;
  else if (alphaAttr && alphaAttr->value < 1.0f)
    translucent_ = true;
  else
    translucent_ = alpha_.isSet() && *alpha_.constValue() < 1.0f;
  return translucent_;
}

void KagMaterial::clear() {
  id_ = 0;
  removeAttributes();
  if (current_ == this) unbindCurrent();
  deleteDisplayList();
}

void KagMaterial::addTexture(KgTexture* texture) {
  textures_.append(texture);
  // textureTranslucent_ is only raised here; clearTextures lowers it.
  if (texture->hasTranslucentPixels()) textureTranslucent_ = true;
  computeTranslucent();
}

void KagMaterial::addTextureRecord(const KaTexture& record) {
  // The mark lets newError see only errors pushed during this load. Such an error is turned into a
  // warning, so a missing texture leaves the material without it instead of failing.
  KtMessageMark mark;
  KgTexture* texture = createTexture(record.fileName.isNull() ? "" : record.fileName.chars(), record.textureType);
  if (!texture || mark.newError()) {
    if (KtGlobalMessages().hasError()) KtGlobalMessages().top()->setWarning();
    KtPushWarning("Could not read texture.");
    return;
  }
  texture->setFileName(record.fileName);
  // compile later renumbers every unit by position anyway.
  if (!texture->isUploaded()) texture->setUnit(record.textureUnit);
  addTexture(texture);
}

bool KagMaterial::clearTextures() {
  textures_.clear();
  textureTranslucent_ = false;
  return computeTranslucent();
}

void KagMaterial::setTexturesEnabled(bool on) {
  texturesEnabled_ = on;
  computeTranslucent();
}

void KagMaterial::buildDisplayList() {
  deleteDisplayList();
  // A list id is allocated even for an unlit material, but nothing is compiled into it; apply
  // never calls it in that case.
  displayList_ = KgNewDisplayList();
  if (unlitColor_.isSet()) return;
  glNewList(displayList_, GL_COMPILE);
  glEnable(GL_LIGHTING);
  // Starts from GL's default material values, so missing attributes draw as GL would by default.
  KtFColor emission(0, 0, 0), ambient(0.2f, 0.2f, 0.2f), diffuse(0.8f, 0.8f, 0.8f), specular(0, 0, 0);
  float shininess = 0, alpha = 1.0f;
  // A later attribute of a kind overrides an earlier one.
  for (KtListReadCursor<Ka_MatAttr*> c(&attributes_); !c.atEnd(); c.next()) {
    const Ka_MatAttr* a = c.item();
    if (!a) continue;
    const Ka_MatRGBAttr* rgb = dynamic_cast<const Ka_MatRGBAttr*>(a);
    const Ka_MatFAttr* f = dynamic_cast<const Ka_MatFAttr*>(a);
    KtFColor colour = rgb ? KtFColor(rgb->r, rgb->g, rgb->b) : KtFColor();
    switch (a->kind) {
      case Ka_MatAttr::kEmission:
        if (rgb) emission = colour;
        break;
      case Ka_MatAttr::kAmbient:
        if (rgb) ambient = colour;
        break;
      case Ka_MatAttr::kDiffuse:
        if (rgb) diffuse = colour;
        break;
      case Ka_MatAttr::kSpecular:
        if (rgb) specular = colour;
        break;
      case Ka_MatAttr::kShininess:
        // GL takes 0 to 128; NaN counts as 0.
        if (f) shininess = f->value > 128.0f ? 128.0f : (f->value > 0 ? f->value : 0.0f);
        break;
      case Ka_MatAttr::kAlpha:
        if (f) alpha = f->value;
        break;
    }
  }
  // alpha_ overrides any alpha attribute, and alpha goes only into the diffuse colour.
  if (alpha_.isSet()) alpha = *alpha_.constValue();
  KtFColor tinted;
  KtFColor::blend(tinted, diffuse, tintColor_, tintAmount_);
  float v[4];
  setColour(v, emission, 1.0f);
  glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, v);
  setColour(v, ambient, 1.0f);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, v);
  setColour(v, tinted, alpha);
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, v);
  setColour(v, specular, 1.0f);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, v);
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, shininess);
  glEndList();
}

void KagMaterial::compile() {
  buildDisplayList();
  for (int i = 0; i < textures_.count(); ++i) {
    // Units follow position: the first texture is unit 0, the second unit 1.
    textures_[i]->setUnit(i);
    if (!textures_[i]->isUploaded()) textures_[i]->upload();
  }
}

void KagMaterial::deleteDisplayList() {
  if (displayList_ == 0) return;
  KgDeleteDisplayList(displayList_);
  displayList_ = 0;
}

void KagMaterial::apply() {
  // The unlit path only sets a colour; it leaves current_ and the bound textures as they were.
  if (unlitColor_.isSet()) {
    KagSetColor(*unlitColor_.constValue(), alpha_.isSet() ? KagAlphaByte(*alpha_.constValue()) : 255);
    return;
  }
  glCallList(displayList_);
  current_ = this;
  // All units are unbound before this material binds its own, so textures of the previous material
  // never stay bound.
  KgTexture::unbindAllUnits();
  if (!texturesEnabled_) return;
  for (KgTexture* texture : textures_) texture->bindToUnit();
}

void KagMaterial::unbindCurrent() {
  if (!current_) return;
  KgTexture::unbindAllUnits();
  current_ = nullptr;
  // Lighting and 2D texturing are switched off so drawing after this is unlit and untextured;
  // nothing happens when no material is current.
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
}

void KagMaterial::toModelMaterial(KaMaterial& material) const {
  // Appends to the given material without clearing it first.
  material.id = int(id_);
  material.name = name_;
  for (KtListReadCursor<Ka_MatAttr*> c(&attributes_); !c.atEnd(); c.next())
    if (c.item()) material.addAttribute(*c.item());
  for (const KgTexture* texture : textures_) {
    KaTexture record;
    record.imageSource = KaTexture::kFile;
    record.textureType = texture->textureType();
    record.textureUnit = texture->unit();
    record.fileName = texture->fileName();
    material.textures.append(record);
  }
  material.translucent = translucent_;
}

void KagMaterial::toMaterialRecord(KaMDMaterial& record) const {
  record.name = name_;
  record.setAttributeValues(attributes_);
  for (const KgTexture* texture : textures_) {
    KaMDTexture entry;
    entry.name = texture->fileName();
    entry.type = texture->textureType();
    entry.unit = texture->unit();
    record.textures.append(entry);
  }
}

KagMaterial* KagMaterial::makeContrast(const KagMaterial& source, unsigned id, const KtStr& name) {
  KaMDMaterial record;
  source.toMaterialRecord(record);
  record.name = name;
  // Each diffuse channel below 0.5 becomes 1 and the rest 0: (0.2, 0.7, 0.5) becomes (1, 0, 0).
  // Other attributes are kept; the caller owns the result.
  if (KtFColor* d = record.diffuse.value()) {
    auto flip = [](float c) { return c < 0.5f ? 1.0f : 0.0f; };
    *d = KtFColor(flip(d->r), flip(d->g), flip(d->b));
  }
  return new KagMaterial(record, id);
}

bool KagMaterial::writeV1(FILE* out) const {
  // Only colour and single-value attributes are written, each as its type id and values; textures
  // are not written.
  std::fprintf(out, "M   %u\n", id_);
  for (KtListReadCursor<Ka_MatAttr*> c(&attributes_); !c.atEnd(); c.next()) {
    const Ka_MatAttr* a = c.item();
    if (!a) continue;
    if (const Ka_MatRGBAttr* rgb = dynamic_cast<const Ka_MatRGBAttr*>(a))
      std::fprintf(out, "%d   %s   %s   %s\n", a->typeId(), number(rgb->r).c_str(), number(rgb->g).c_str(),
                   number(rgb->b).c_str());
    else if (const Ka_MatFAttr* f = dynamic_cast<const Ka_MatFAttr*>(a))
      std::fprintf(out, "%d   %s\n", a->typeId(), number(f->value).c_str());
  }
  std::fputs("0\n", out);
  return !std::ferror(out);
}

bool KagMaterial::readV1(FILE* in) {
  int materialId = 0;
  // The id is the first number on the rest of the current line.
  if (std::sscanf(restOfLine(in).chars(), "%d", &materialId) != 1) {
    KtPushError("Unable to read id.");
    return false;
  }
  id_ = unsigned(materialId);
  for (;;) {
    // Values are scanned from the rest of the code's line without a check, so missing ones stay 0.
    int code = readInt(in);
    float v[3] = {0, 0, 0};
    switch (code) {
      case KaMatEmissionAttr::kTypeId:
      case KaMatAmbientAttr::kTypeId:
      case KaMatDiffuseAttr::kTypeId:
      case KaMatSpecularAttr::kTypeId: {
        std::sscanf(restOfLine(in).chars(), "%f%f%f", &v[0], &v[1], &v[2]);
        Ka_MatRGBAttr* a = code == KaMatEmissionAttr::kTypeId  ? static_cast<Ka_MatRGBAttr*>(addEmissionAttr())
                           : code == KaMatAmbientAttr::kTypeId ? static_cast<Ka_MatRGBAttr*>(addAmbientAttr())
                           : code == KaMatDiffuseAttr::kTypeId ? static_cast<Ka_MatRGBAttr*>(addDiffuseAttr())
                                                               : static_cast<Ka_MatRGBAttr*>(addSpecularAttr());
        a->r = v[0];
        a->g = v[1];
        a->b = v[2];
        break;
      }
      case KaMatShininessAttr::kTypeId:
      case KaMatAlphaAttr::kTypeId:
        std::sscanf(restOfLine(in).chars(), "%f", &v[0]);
        if (code == KaMatShininessAttr::kTypeId)
          addShininessAttr()->value = v[0];
        else
          addAlphaAttr()->value = v[0];
        break;
      case 100: {
        // Code 100 names a texture file; it needs data file version 1.10 or later.
        if (dataFileVersion_ < 1.1f) {
          KtPushError(
              "The data file version (%.2f) does not support textures. Support for textures began with version 1.10.",
              double(dataFileVersion_));
          return false;
        }
        std::string fileName;
        // The file name is one blank-free word.
        if (!readWord(in, fileName)) {
          KtPushError("Could not read texture file name.");
          return false;
        }
        KtMessageMark mark;
        KgTexture* texture = createTexture(fileName.c_str(), KgTexture::k2d);
        if (!texture || mark.newError()) {
          KtPushError("Could not read texture.");
          return false;
        }
        texture->setFileName(fileName.c_str());
        addTexture(texture);
        break;
      }
      case 0:
        // Consumes the rest of the terminating line so the next record starts on a fresh line.
        restOfLine(in);
        return true;
      default:
        KtPushError("Unknown material attribute %d", code);
        return false;
    }
  }
}

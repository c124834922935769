/*
 * Implements material attributes, comparison, the text record and the built-in bone and default
 * materials. Attributes are owned pointers in a KtList: addAttribute and the add...Attr helpers
 * append through appendNew, and clear deletes the entries from the back. read decodes lines that
 * begin with a code until code 0, with a texture record after code 100 and the translucency flag
 * after code 101, and it uses `version` to decide whether textures are allowed. write emits the
 * same codes in the same layout, so its output reads back. The built-in materials are filled by
 * fillBuiltIn with fixed colours.
 */
#include "model/KaMaterial.h"

#include <istream>
#include <ostream>

#include "base/KtMessageStack.h"
#include "base/KtSStream.h"
#include "model/KaRecordIO.h"

namespace {

// The words of the write messages, by kind.
const char* const kKindWords[] = {"emission", "ambient", "diffuse", "specular", "shininess", "alpha"};

// The pointer comes back typed as its own class, so callers can set its fields without a cast.
template <class A>
A* appendNew(KtList<Ka_MatAttr*>& list, A* a) {
  list.append(a);
  return a;
}

// The attributes are appended in the order emission, ambient, diffuse, specular, shininess, alpha.
// Nothing is replaced, so any attributes already present stay in front and win first-of-kind
// lookups.
void fillBuiltIn(KaMaterial& m, const float (&colours)[4][3], float shininess, float alpha) {
  m.addAttribute(KaMatEmissionAttr(colours[0][0], colours[0][1], colours[0][2]));
  m.addAttribute(KaMatAmbientAttr(colours[1][0], colours[1][1], colours[1][2]));
  m.addAttribute(KaMatDiffuseAttr(colours[2][0], colours[2][1], colours[2][2]));
  m.addAttribute(KaMatSpecularAttr(colours[3][0], colours[3][1], colours[3][2]));
  m.addAttribute(KaMatShininessAttr(shininess));
  m.addAttribute(KaMatAlphaAttr(alpha));
}

}  // namespace

KaMaterial& KaMaterial::operator=(const KaMaterial& other) {
  // The self check is needed because clear would delete the attributes before copyFrom could read
  // them.
  if (this == &other) return *this;
  clear();
  // clear leaves the textures, but copyFrom assigns them, so this material's old textures are
  // replaced rather than kept.
  copyFrom(other);
  return *this;
}

KaMaterial::~KaMaterial() {
  clear();
  // Once destroyed, tag no longer equals kTag.
  tag = 0;
}

void KaMaterial::clear() {
  id = 0;
  name = KtStr();
  while (Ka_MatAttr** cell = attributes.removeLast()) {
    delete *cell;
    delete cell;
  }
}

// copyFrom appends without clearing, so on a non-empty material the other's attributes land after
// the existing ones; operator= clears first for that reason.
void KaMaterial::copyFrom(const KaMaterial& other) {
  if (this == &other) return;
  version = other.version;
  id = other.id;
  name = other.name;
  translucent = other.translucent;
  for (KtListReadCursor<Ka_MatAttr*> c(&other.attributes); !c.atEnd(); c.next())
    if (c.item()) addAttribute(*c.item());
  textures = other.textures;
}

Ka_MatAttr* KaMaterial::addAttribute(const Ka_MatAttr& a) {
  // Both casts are done up front, and each case uses the one for its family.
  const Ka_MatRGBAttr* c = dynamic_cast<const Ka_MatRGBAttr*>(&a);
  const Ka_MatFAttr* f = dynamic_cast<const Ka_MatFAttr*>(&a);
  switch (a.kind) {
    case Ka_MatAttr::kEmission:
      return c ? appendNew(attributes, new KaMatEmissionAttr(*c)) : nullptr;
    case Ka_MatAttr::kAmbient:
      return c ? appendNew(attributes, new KaMatAmbientAttr(*c)) : nullptr;
    case Ka_MatAttr::kDiffuse:
      return c ? appendNew(attributes, new KaMatDiffuseAttr(*c)) : nullptr;
    case Ka_MatAttr::kSpecular:
      return c ? appendNew(attributes, new KaMatSpecularAttr(*c)) : nullptr;
    case Ka_MatAttr::kShininess:
      return f ? appendNew(attributes, new KaMatShininessAttr(f->value)) : nullptr;
    case Ka_MatAttr::kAlpha:
      return f ? appendNew(attributes, new KaMatAlphaAttr(f->value)) : nullptr;
    default:
      return nullptr;
  }
}

// These start at zero; read fills in the values after appending.
KaMatEmissionAttr* KaMaterial::addEmissionAttr() { return appendNew(attributes, new KaMatEmissionAttr()); }
KaMatAmbientAttr* KaMaterial::addAmbientAttr() { return appendNew(attributes, new KaMatAmbientAttr()); }
KaMatDiffuseAttr* KaMaterial::addDiffuseAttr() { return appendNew(attributes, new KaMatDiffuseAttr()); }
KaMatSpecularAttr* KaMaterial::addSpecularAttr() { return appendNew(attributes, new KaMatSpecularAttr()); }
KaMatShininessAttr* KaMaterial::addShininessAttr() { return appendNew(attributes, new KaMatShininessAttr(0)); }
KaMatAlphaAttr* KaMaterial::addAlphaAttr() { return appendNew(attributes, new KaMatAlphaAttr(0)); }

bool KaMaterial::sameAttributes(const KaMaterial& a, const KaMaterial& b) {
  // The counts are checked first, so the paired walk below covers every entry of both lists.
  if (a.translucent != b.translucent || a.attributes.count() != b.attributes.count()) return false;
  KtListReadCursor<Ka_MatAttr*> ca(&a.attributes), cb(&b.attributes);
  for (; !ca.atEnd() && !cb.atEnd(); ca.next(), cb.next()) {
    const Ka_MatAttr* x = ca.item();
    const Ka_MatAttr* y = cb.item();
    // A null entry matches only a null entry at the same position.
    if (!x || !y) {
      if (x != y) return false;
      continue;
    }
    if (x->kind != y->kind) return false;
    // The kinds from emission to specular are the colour kinds.
    if (x->kind >= Ka_MatAttr::kEmission && x->kind <= Ka_MatAttr::kSpecular) {
      const Ka_MatRGBAttr* p = dynamic_cast<const Ka_MatRGBAttr*>(x);
      const Ka_MatRGBAttr* q = dynamic_cast<const Ka_MatRGBAttr*>(y);
      if (!p || !q || !(p->r == q->r && p->g == q->g && p->b == q->b)) return false;
    } else if (x->kind == Ka_MatAttr::kShininess || x->kind == Ka_MatAttr::kAlpha) {
      const Ka_MatFAttr* p = dynamic_cast<const Ka_MatFAttr*>(x);
      const Ka_MatFAttr* q = dynamic_cast<const Ka_MatFAttr*>(y);
      if (!p || !q || !(p->value == q->value)) return false;
    }
  }
  return true;
}

// With compareTextures false, the first material whose attributes match is returned even if its
// textures differ.
KaMaterial* KaMaterial::findEqual(const KtList<KaMaterial*>& list, const KaMaterial& m, bool compareTextures) {
  for (KtListReadCursor<KaMaterial*> c(&list); !c.atEnd(); c.next()) {
    KaMaterial* x = c.item();
    if (!x || !sameAttributes(*x, m)) continue;
    if (!compareTextures) return x;
    if (x->textures.count() != m.textures.count()) continue;
    bool same = true;
    // Each pair of textures is compared with KaTexture's ==.
    for (int i = 0; same && i < m.textures.count(); ++i) same = x->textures[i] == m.textures[i];
    if (same) return x;
  }
  return nullptr;
}

void KaMaterial::read(std::istream& in) {
  if (!(in >> id)) {
    KtPushError("Unable to read id.");
    return;
  }
  KtStr line;
  // readLine takes the rest of the line after the id, which holds the name.
  if (!line.readLine(in) || line.isNull()) {
    KtPushError("Unable to read material name.");
    return;
  }
  if (!KaCheckNameLine(line)) return;
  // Because blanks are removed, a name of only blanks is empty here, and for id 7 it becomes
  // material_7.
  name = line.removeWhitespace();
  if (name.length() == 0) name.sprintf("material_%d", id);

  for (;;) {
    int code = 0;
    if (!(in >> code)) {
      KtPushError("Unable to read material attribute type.");
      return;
    }
    float v[3] = {0, 0, 0};
    switch (code) {
      case 0:
        return;
      case KaMatEmissionAttr::kTypeId:
      case KaMatAmbientAttr::kTypeId:
      case KaMatDiffuseAttr::kTypeId:
      case KaMatSpecularAttr::kTypeId: {
        // The three values are read before anything is appended, so a failed read adds no partly
        // filled attribute.
        if (!KtReadFloat(in, v[0]) || !KtReadFloat(in, v[1]) || !KtReadFloat(in, v[2])) {
          KtPushError("Unable to read material %s attribute.", kKindWords[code - 1]);
          return;
        }
        Ka_MatAttr* a = code == KaMatEmissionAttr::kTypeId  ? static_cast<Ka_MatAttr*>(addEmissionAttr())
                        : code == KaMatAmbientAttr::kTypeId ? static_cast<Ka_MatAttr*>(addAmbientAttr())
                        : code == KaMatDiffuseAttr::kTypeId ? static_cast<Ka_MatAttr*>(addDiffuseAttr())
                                                            : static_cast<Ka_MatAttr*>(addSpecularAttr());
        // This static_cast is sound because each of the four add functions returns a colour class.
        Ka_MatRGBAttr* c = static_cast<Ka_MatRGBAttr*>(a);
        c->r = v[0];
        c->g = v[1];
        c->b = v[2];
        break;
      }
      case KaMatShininessAttr::kTypeId:
        if (!KtReadFloat(in, v[0])) {
          KtPushError("Unable to read material shininess attribute.");
          return;
        }
        addShininessAttr()->value = v[0];
        break;
      case KaMatAlphaAttr::kTypeId:
        if (!KtReadFloat(in, v[0])) {
          KtPushError("Unable to read material alpha attribute.");
          return;
        }
        addAlphaAttr()->value = v[0];
        break;
      case 100: {
        // The default version is 0, so a material whose version was never set refuses every
        // texture.
        if (double(version) < 1.10) {
          KtPushError(
              "The data file version (%.2f) does not support textures. Support for textures began with version 1.10.",
              double(version));
          return;
        }
        // The mark notices only errors pushed during this texture's read.
        KtMessageMark textureMark;
        // The texture is appended before it is read, so on failure the partly read texture stays
        // in the list.
        textures.append(KaTexture());
        textures.last().read(in);
        if (textureMark.newError()) {
          KtPushError("Unable to read texture data.");
          return;
        }
        break;
      }
      case 101: {
        // Any nonzero flag means translucent. A failed read leaves flag at 0, so translucent
        // becomes false, and the next code read fails with an error.
        int flag = 0;
        in >> flag;
        translucent = flag != 0;
        break;
      }
      default:
        KtPushError("Unknown material attribute %d.", code);
        return;
    }
  }
}

void KaMaterial::write(std::ostream& out) const {
  out << "M   " << id;
  if (!out) {
    KtPushError("Unable to write id.");
    return;
  }
  // A null name is refused, but an empty non-null name is written, and read then turns it into
  // material_<id>.
  if (name.isNull()) {
    KtPushError("Unable to write material name.");
    return;
  }
  // The reader drops every blank of the name, so a line end inside it is
  // written as a blank: the record stays whole and reads back the same.
  out << "  ";
  KaWriteOneLine(out, name);
  out << std::endl;
  if (!out) {
    KtPushError("Unable to write material name.");
    return;
  }
  out.setf(std::ios::fixed, std::ios::floatfield);
  // All attribute values are written in fixed notation with six digits.
  out.precision(6);
  for (KtListReadCursor<Ka_MatAttr*> c(&attributes); !c.atEnd(); c.next()) {
    const Ka_MatAttr* a = c.item();
    // Kinds outside 0-5 are skipped, which also keeps the kKindWords index in range.
    if (!a || a->kind < Ka_MatAttr::kEmission || a->kind > Ka_MatAttr::kAlpha) continue;
    const char* word = kKindWords[a->kind];
    out << a->typeId();
    if (!out) {
      KtPushError("Unable to write %s attribute type.", word);
      return;
    }
    // A colour writes three values and a scalar writes one; an attribute of any other family
    // writes only its code.
    if (const Ka_MatRGBAttr* rgb = dynamic_cast<const Ka_MatRGBAttr*>(a)) {
      KtWriteFloatExact(out << "   ", rgb->r);
      KtWriteFloatExact(out << "   ", rgb->g);
      KtWriteFloatExact(out << "   ", rgb->b);
    } else if (const Ka_MatFAttr* f = dynamic_cast<const Ka_MatFAttr*>(a)) {
      KtWriteFloatExact(out << "   ", f->value);
    }
    out << std::endl;
    if (!out) {
      KtPushError("Unable to write %s attribute data.", word);
      return;
    }
  }
  // Textures come after all the attributes, and each has its own error mark.
  for (const KaTexture& t : textures) {
    KtMessageMark mark;
    t.write(out);
    if (mark.newError()) {
      KtPushError("Unable to write texture data.");
      return;
    }
  }
  // The flag line appears only when the material is translucent; a fresh material that reads no
  // such line stays non-translucent.
  if (translucent) out << "101 1" << std::endl;
  out << "0" << std::endl;
}

KtStr KaBoneMaterialName() { return "bone_material"; }

KtStr KaDefaultMaterialName() { return "default_material"; }

// The bone material has no emission, ambient and diffuse grey of 0.7, black specular, shininess 30
// and alpha 1.
void KaSetBoneMaterial(KaMaterial& material, int id) {
  const float colours[4][3] = {{0, 0, 0}, {0.7f, 0.7f, 0.7f}, {0.7f, 0.7f, 0.7f}, {0, 0, 0}};
  fillBuiltIn(material, colours, 30, 1);
  // The id and name are set after filling. fillBuiltIn does not clear the material first, so pass
  // a cleared material to get exactly the built-in attributes.
  material.id = id;
  material.name = KaBoneMaterialName();
}

// The default material has no emission, ambient about 0.14, diffuse 0.5, specular about 0.196,
// shininess 60 and alpha 1.
void KaSetDefaultMaterial(KaMaterial& material, int id) {
  const float colours[4][3] = {
      {0, 0, 0}, {0.1402f, 0.1429f, 0.1429f}, {0.5f, 0.5f, 0.5f}, {0.1959f, 0.1959f, 0.1959f}};
  fillBuiltIn(material, colours, 60, 1);
  material.id = id;
  material.name = KaDefaultMaterialName();
}

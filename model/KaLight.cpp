/*
 * Implements lights and the lighting model: copying an attribute into the class that belongs to a
 * kind, the presets, lookups and the text records. Both classes keep a KtList of attribute
 * pointers they own. copyAs always builds a new object from the source's values, so a copied light
 * never shares attribute objects with its source. read loops over lines that begin with a code and
 * stops at code 0, appending each attribute it decodes. write gives a header line, then one line
 * for each attribute its record takes, then a closing 0, so read can parse what write produces.
 */
#include "model/KaLight.h"

#include <istream>
#include <ostream>

#include "base/KtMessageStack.h"
#include "base/KtSStream.h"

namespace {

// A new attribute of the class that belongs to `kind`, holding a's values;
// null when a is not of that class's family or the kind has no class.
Ka_LightAttr* copyAs(const Ka_LightAttr& a, int kind) {
  // The three colour kinds share the RGB family, so a colour can be rebuilt as another colour
  // kind. For example, an ambient attribute passed with kind kDiffuse becomes a KaLightDiffuseAttr
  // with the same r, g and b, which is how KaLightingModel::addAttribute turns unknown kinds into
  // diffuse colours.
  switch (kind) {
    case Ka_LightAttr::kDiffuse:
    case Ka_LightAttr::kAmbient:
    case Ka_LightAttr::kSpecular: {
      // The cast rejects an attribute whose kind field says colour but whose object is not an RGB
      // attribute; the null result then makes the caller append nothing.
      const Ka_LightRGBAttr* c = dynamic_cast<const Ka_LightRGBAttr*>(&a);
      if (!c) return nullptr;
      if (kind == Ka_LightAttr::kAmbient) return new KaLightAmbientAttr(c->r, c->g, c->b);
      if (kind == Ka_LightAttr::kSpecular) return new KaLightSpecularAttr(c->r, c->g, c->b);
      return new KaLightDiffuseAttr(c->r, c->g, c->b);
    }
    case Ka_LightAttr::kPosition: {
      const KaLightPosAttr* p = dynamic_cast<const KaLightPosAttr*>(&a);
      return p ? new KaLightPosAttr(p->x, p->y, p->z, p->w) : nullptr;
    }
    case Ka_LightAttr::kLocalViewer: {
      const KaLightLocalViewerAttr* v = dynamic_cast<const KaLightLocalViewerAttr*>(&a);
      return v ? new KaLightLocalViewerAttr(v->value) : nullptr;
    }
    case Ka_LightAttr::kAttenuation: {
      const KaLightAttenuationAttr* t = dynamic_cast<const KaLightAttenuationAttr*>(&a);
      // All three coefficients are copied, including the third, which neither record format
      // writes.
      return t ? new KaLightAttenuationAttr(t->constant, t->linear, t->third) : nullptr;
    }
    case Ka_LightAttr::kSpotDirection: {
      // Any vector attribute is accepted here and rebuilt as a spot direction.
      const Ka_LightVectorAttr* d = dynamic_cast<const Ka_LightVectorAttr*>(&a);
      return d ? new KaLightSpotDirectionAttr(d->x, d->y, d->z) : nullptr;
    }
    case Ka_LightAttr::kSpotLight: {
      const KaLightSpotLightAttr* s = dynamic_cast<const KaLightSpotLightAttr*>(&a);
      return s ? new KaLightSpotLightAttr(s->exponent, s->cutoff) : nullptr;
    }
    default:
      return nullptr;
  }
}

// Null results of copyAs are dropped here, so a failed copy leaves the list unchanged and never
// adds a null entry.
void append(KtList<Ka_LightAttr*>& list, Ka_LightAttr* a) {
  if (a) list.append(a);
}

// This is a linear scan from the front. When a kind appears more than once, the earliest entry
// wins and the later ones cannot be reached through the accessors.
Ka_LightAttr* firstOfKind(const KtList<Ka_LightAttr*>& list, int kind) {
  for (KtListReadCursor<Ka_LightAttr*> c(&list); !c.atEnd(); c.next())
    if (c.item() && c.item()->kind == kind) return c.item();
  return nullptr;
}

// removeLast hands over the list's cell that holds the pointer, so both the attribute and the cell
// are deleted. The loop ends when an empty list yields null.
void deleteAll(KtList<Ka_LightAttr*>& list) {
  while (Ka_LightAttr** cell = list.removeLast()) {
    delete *cell;
    delete cell;
  }
}

// Reads n numbers as floats; false when any could not be read.
bool readFloats(std::istream& in, float* values, int n) {
  // The loop stops at the first value that fails to read; values already read stay in the array,
  // but every caller discards them on failure.
  for (int i = 0; i < n; ++i)
    if (!KtReadFloat(in, values[i])) return false;
  return true;
}

// One record line: the code, then the values, three blanks between them.
bool writeLine(std::ostream& out, int code, const float* values, int n) {
  // The stream's precision stays at 6 after the call.
  out.precision(6);
  out << code;
  for (int i = 0; i < n; ++i) KtWriteFloatExact(out << "   ", values[i]);
  out << std::endl;
  // Success is judged from the stream state after endl, so a failure on any value or on the flush
  // shows up here.
  return bool(out);
}

// The on/off status: 0 or 1, anything else is a failure.
bool readSwitch(std::istream& in, bool& on) {
  // With the default stream flags, >> into a bool takes only 0 or 1, and an input such as 2 sets
  // failbit. `on` is changed only when the read succeeds.
  bool value = false;
  if (!(in >> value)) return false;
  on = value;
  return true;
}

}  // namespace

// ---- KaLight ----

KaLight::KaLight(const KaLight& other) : id(other.id), on(other.on), userFlag(other.userFlag) {
  // The copy goes through addAttribute, so local viewers in other are dropped and each copy is a
  // new object.
  for (KtListReadCursor<Ka_LightAttr*> c(&other.attributes); !c.atEnd(); c.next())
    if (c.item()) addAttribute(*c.item());
}

void KaLight::addAttribute(const Ka_LightAttr& attribute) {
  // A light never keeps a local viewer, whether it is added or copied.
  if (attribute.kind == Ka_LightAttr::kLocalViewer) return;
  // copyAs uses the attribute's own kind, so an object that does not match its kind yields null
  // and append skips it.
  append(attributes, copyAs(attribute, attribute.kind));
}

Ka_LightAttr* KaLight::attribute(int kind) const { return firstOfKind(attributes, kind); }

// The cast gives null when the first diffuse-kind entry is not an RGB object, even if a later
// entry is one.
Ka_LightRGBAttr* KaLight::diffuse() const {
  return dynamic_cast<Ka_LightRGBAttr*>(attribute(Ka_LightAttr::kDiffuse));
}

Ka_LightRGBAttr* KaLight::specular() const {
  return dynamic_cast<Ka_LightRGBAttr*>(attribute(Ka_LightAttr::kSpecular));
}

KaLightPosAttr* KaLight::position() const { return dynamic_cast<KaLightPosAttr*>(attribute(Ka_LightAttr::kPosition)); }

KaLightAttenuationAttr* KaLight::attenuation() const {
  return dynamic_cast<KaLightAttenuationAttr*>(attribute(Ka_LightAttr::kAttenuation));
}

Ka_LightVectorAttr* KaLight::spotDirection() const {
  return dynamic_cast<Ka_LightVectorAttr*>(attribute(Ka_LightAttr::kSpotDirection));
}

KaLightSpotLightAttr* KaLight::spotLight() const {
  return dynamic_cast<KaLightSpotLightAttr*>(attribute(Ka_LightAttr::kSpotLight));
}

// deleteAll empties the list, so a later read or preset starts from no attributes.
void KaLight::clear() {
  id = 0;
  on = false;
  userFlag = false;
  deleteAll(attributes);
}

// This preset differs from the directional one by a position w of 1 instead of 0 and by a black
// specular colour.
void KaLight::setPointLight() {
  attributes.append(new KaLightPosAttr(0, 0, 1, 1));
  attributes.append(new KaLightAmbientAttr(0, 0, 0));
  attributes.append(new KaLightDiffuseAttr(1, 1, 1));
  attributes.append(new KaLightSpecularAttr(0, 0, 0));
  attributes.append(new KaLightAttenuationAttr(1, 0, 0));
}

// The position comes last here. Because lookups take the first entry of each kind, running
// setPointLight and then this preset leaves position() returning the (0, 0, 1, 1) entry.
void KaLight::setDirectionalLight() {
  attributes.append(new KaLightAmbientAttr(0, 0, 0));
  attributes.append(new KaLightDiffuseAttr(1, 1, 1));
  attributes.append(new KaLightSpecularAttr(1, 1, 1));
  attributes.append(new KaLightAttenuationAttr(1, 0, 0));
  attributes.append(new KaLightPosAttr(0, 0, 1, 0));
}

// The spot preset points along (0, 0, -1), with exponent 0 and cutoff 20.
void KaLight::setSpotLight() {
  attributes.append(new KaLightPosAttr(0, 0, 1, 1));
  attributes.append(new KaLightSpotDirectionAttr(0, 0, -1));
  attributes.append(new KaLightSpotLightAttr(0, 20));
  attributes.append(new KaLightAmbientAttr(0, 0, 0));
  attributes.append(new KaLightDiffuseAttr(1, 1, 1));
  attributes.append(new KaLightSpecularAttr(0, 0, 0));
  attributes.append(new KaLightAttenuationAttr(1, 0, 0));
}

// There is no position entry, so position() returns null for this preset.
void KaLight::setAmbientLight() {
  attributes.append(new KaLightAmbientAttr(1, 1, 1));
  attributes.append(new KaLightDiffuseAttr(0, 0, 0));
  attributes.append(new KaLightSpecularAttr(0, 0, 0));
}

void KaLight::read(std::istream& in) {
  // Every failure pushes one error and returns; attributes appended before the failure stay in the
  // list.
  if (!(in >> id)) {
    KtPushError("Unable to read light id.");
    return;
  }
  if (!readSwitch(in, on)) {
    KtPushError("Unable to read light on/off status.");
    return;
  }
  // Each pass reads a code and then that code's values, and code 0 ends the record. For example,
  // id 12, status 1, a diffuse line and then 0 give an enabled light 12 with one diffuse
  // attribute.
  for (;;) {
    int code = 0;
    if (!(in >> code)) {
      KtPushError("Unable to read light attribute status.");
      return;
    }
    // The values are zeroed on each pass, so a record that reads two values leaves v[2] and v[3]
    // at 0.
    float v[4] = {0, 0, 0, 0};
    switch (code) {
      case 0:
        return;
      // The case labels are the classes' type ids as they appear in the file, not the kind numbers
      // that copyAs and the lookups use.
      case KaLightDiffuseAttr::kTypeId:
        if (!readFloats(in, v, 3)) {
          KtPushError("Unable to read light color attribute.");
          return;
        }
        attributes.append(new KaLightDiffuseAttr(v[0], v[1], v[2]));
        break;
      case KaLightAmbientAttr::kTypeId:
        if (!readFloats(in, v, 3)) {
          KtPushError("Unable to read light ambient attribute.");
          return;
        }
        attributes.append(new KaLightAmbientAttr(v[0], v[1], v[2]));
        break;
      case KaLightPosAttr::kTypeId:
        if (!readFloats(in, v, 4)) {
          KtPushError("Unable to read light position attribute.");
          return;
        }
        attributes.append(new KaLightPosAttr(v[0], v[1], v[2], v[3]));
        break;
      case KaLightSpotDirectionAttr::kTypeId:
        if (!readFloats(in, v, 3)) {
          KtPushError("Unable to read light spot direction attribute.");
          return;
        }
        attributes.append(new KaLightSpotDirectionAttr(v[0], v[1], v[2]));
        break;
      case KaLightSpotLightAttr::kTypeId: {
        if (!readFloats(in, v, 2)) {
          KtPushError("Unable to read light spot light attribute.");
          return;
        }
        // The exponent is clamped to 0 to 128: 200 becomes 128 and -3 becomes 0. A NaN passes
        // through unchanged but still warns, because NaN compares unequal to itself.
        float exponent = v[0] < 0.0f ? 0.0f : v[0] > 128.0f ? 128.0f : v[0];
        if (exponent != v[0]) {
          KtPushWarning("Spot light exponent (%f) should be between 0.0 and 128.0.  Value clipped to %f.", double(v[0]),
                        double(exponent));
          // This adds the light id as context to the warning just pushed.
          KtGlobalMessages().prependToTop("Warning while reading light id %i.", id);
        }
        // The cutoff in v[1] is stored as read, with no clamping.
        attributes.append(new KaLightSpotLightAttr(exponent, v[1]));
        break;
      }
      // Any code without a case ends the read with an error; the attributes already read are kept.
      default:
        KtPushError("Invalid light attribute.");
        return;
    }
  }
}

void KaLight::write(std::ostream& out) const {
  // The record letter is written here, although read starts after the letter.
  out << "I   " << id << "   " << (on ? 1 : 0) << std::endl;
  if (!out) {
    KtPushError("Unable to write id and flag indicating whether the light is on or off.");
    return;
  }
  // Fixed notation is set once for all the attribute lines and stays set on the stream afterwards.
  out.setf(std::ios::fixed, std::ios::floatfield);
  for (KtListReadCursor<Ka_LightAttr*> c(&attributes); !c.atEnd(); c.next()) {
    const Ka_LightAttr* a = c.item();
    if (!a) continue;
    switch (a->kind) {
      case Ka_LightAttr::kDiffuse:
      case Ka_LightAttr::kAmbient:
        // If the cast fails, the entry is skipped without an error.
        if (const Ka_LightRGBAttr* rgb = dynamic_cast<const Ka_LightRGBAttr*>(a)) {
          float v[3] = {rgb->r, rgb->g, rgb->b};
          bool diffuse = a->kind == Ka_LightAttr::kDiffuse;
          if (!writeLine(out, diffuse ? KaLightDiffuseAttr::kTypeId : KaLightAmbientAttr::kTypeId, v, 3)) {
            KtPushError(diffuse ? "Unable to write color attribute data." : "Unable to write ambient attribute data.");
            return;
          }
        }
        break;
      case Ka_LightAttr::kPosition:
        if (const KaLightPosAttr* p = dynamic_cast<const KaLightPosAttr*>(a)) {
          float v[4] = {p->x, p->y, p->z, p->w};
          if (!writeLine(out, KaLightPosAttr::kTypeId, v, 4)) {
            KtPushError("Unable to write position attribute data.");
            return;
          }
        }
        break;
      case Ka_LightAttr::kSpotDirection:
        if (const Ka_LightVectorAttr* d = dynamic_cast<const Ka_LightVectorAttr*>(a)) {
          float v[3] = {d->x, d->y, d->z};
          // The id comes from the object's virtual typeId, not from a class constant.
          if (!writeLine(out, d->typeId(), v, 3)) {
            KtPushError("Unable to write spot direction attribute data.");
            return;
          }
        }
        break;
      case Ka_LightAttr::kSpotLight:
        if (const KaLightSpotLightAttr* s = dynamic_cast<const KaLightSpotLightAttr*>(a)) {
          float v[2] = {s->exponent, s->cutoff};
          if (!writeLine(out, s->typeId(), v, 2)) {
            KtPushError("Unable to write spot light attribute data.");
            return;
          }
        }
        break;
      default:
        break;
    }
  }
  // This closing 0 is what read stops on. It is written even when there are no attributes, but not
  // after an earlier write error.
  out << "0" << std::endl;
}

// ---- KaLightingModel ----

KaLightingModel::KaLightingModel(const KaLightingModel& other) : id(other.id), on(other.on) {
  // Only the three lighting-model kinds are copied; every other entry of other is dropped.
  for (KtListReadCursor<Ka_LightAttr*> c(&other.attributes); !c.atEnd(); c.next()) {
    const Ka_LightAttr* a = c.item();
    if (a && (a->kind == Ka_LightAttr::kAmbient || a->kind == Ka_LightAttr::kLocalViewer ||
              a->kind == Ka_LightAttr::kAttenuation))
      append(attributes, copyAs(*a, a->kind));
  }
}

void KaLightingModel::addAttribute(const Ka_LightAttr& attribute) {
  int kind = attribute.kind;
  // For example, an RGB attribute whose kind is above kSpotLight is mapped to kDiffuse and becomes
  // a KaLightDiffuseAttr. A non-RGB attribute with such a kind makes copyAs return null, and
  // nothing is appended.
  if (kind < Ka_LightAttr::kAmbient || kind > Ka_LightAttr::kSpotLight) kind = Ka_LightAttr::kDiffuse;
  append(attributes, copyAs(attribute, kind));
}

Ka_LightRGBAttr* KaLightingModel::ambient() const {
  return dynamic_cast<Ka_LightRGBAttr*>(firstOfKind(attributes, Ka_LightAttr::kAmbient));
}

void KaLightingModel::clear() {
  id = 0;
  on = false;
  deleteAll(attributes);
}

void KaLightingModel::read(std::istream& in) {
  if (!(in >> id)) {
    KtPushError("Unable to read lighting model id.");
    return;
  }
  if (!readSwitch(in, on)) {
    KtPushError("Unable to read lighting model on/off status.");
    return;
  }
  for (;;) {
    int code = 0;
    if (!(in >> code)) {
      KtPushError("Unable to read lighting model attribute type.");
      return;
    }
    // Three slots are enough, because the ambient colour is the largest record here.
    float v[3] = {0, 0, 0};
    switch (code) {
      case 0:
        return;
      case KaLightLocalViewerAttr::kTypeId:
        if (!readFloats(in, v, 1)) {
          KtPushError("Unable to read lighting model local viewer attribute.");
          return;
        }
        attributes.append(new KaLightLocalViewerAttr(v[0]));
        break;
      case KaLightAttenuationAttr::kTypeId:
        if (!readFloats(in, v, 2)) {
          KtPushError("Unable to read lighting model attenuation attribute.");
          return;
        }
        // The record holds only the constant and linear terms, so the third coefficient is set to
        // 0.
        attributes.append(new KaLightAttenuationAttr(v[0], v[1], 0));
        break;
      case KaLightAmbientAttr::kTypeId:
        if (!readFloats(in, v, 3)) {
          KtPushError("Unable to read lighting model ambient attribute.");
          return;
        }
        attributes.append(new KaLightAmbientAttr(v[0], v[1], v[2]));
        break;
      default:
        KtPushError("Unknown lighting model attribute type %d.", code);
        return;
    }
  }
}

void KaLightingModel::write(std::ostream& out) const {
  out << "G   " << id << "   " << (on ? 1 : 0) << std::endl;
  if (!out) {
    KtPushError("Unable to write id and flag indicating whether the lighting model is on or off.");
    return;
  }
  out.setf(std::ios::fixed, std::ios::floatfield);
  for (KtListReadCursor<Ka_LightAttr*> c(&attributes); !c.atEnd(); c.next()) {
    const Ka_LightAttr* a = c.item();
    if (!a) continue;
    if (a->kind == Ka_LightAttr::kAmbient) {
      if (const Ka_LightRGBAttr* rgb = dynamic_cast<const Ka_LightRGBAttr*>(a)) {
        float v[3] = {rgb->r, rgb->g, rgb->b};
        if (!writeLine(out, KaLightAmbientAttr::kTypeId, v, 3)) {
          KtPushError("Unable to write ambient attribute data.");
          return;
        }
      }
    } else if (a->kind == Ka_LightAttr::kAttenuation) {
      if (const KaLightAttenuationAttr* t = dynamic_cast<const KaLightAttenuationAttr*>(a)) {
        // Only two coefficients are written, so a nonzero third coefficient reads back as 0.
        float v[2] = {t->constant, t->linear};
        if (!writeLine(out, KaLightAttenuationAttr::kTypeId, v, 2)) {
          KtPushError("Unable to write attenuation attribute data.");
          return;
        }
      }
    } else if (a->kind == Ka_LightAttr::kLocalViewer) {
      if (const KaLightLocalViewerAttr* l = dynamic_cast<const KaLightLocalViewerAttr*>(a)) {
        // The address of the float field serves as a one-value array.
        if (!writeLine(out, KaLightLocalViewerAttr::kTypeId, &l->value, 1)) {
          KtPushError("Unable to write local viewer attribute data.");
          return;
        }
      }
    }
  }
  // This is the closing 0 that read stops on.
  out << "0" << std::endl;
}

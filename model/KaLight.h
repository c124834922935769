#pragma once
// KaLight is a light of a graphic model: an id, an on/off switch, flags for the
// drawing code and an ordered list of attributes (colours, position, spot
// direction and cone, attenuation). KaLightingModel is the model-wide
// counterpart: ambient colour, local viewer and attenuation. Both own their
// attributes and delete them in clear() and the destructor; copies are deep but
// keep only the kinds each class takes (see the copy constructors).
// read and write handle the version-1 'I' and 'G' records after the letter;
// readers are called on fresh objects and append what they read. Failures go
// to the global message stack; an out-of-range spot exponent is clipped with a
// warning and reading goes on.

#include <iosfwd>

#include "base/KtList.h"
#include "model/Ka_LightAttr.h"

class KaLight {
public:
  KaLight() = default;
  // Copies id, on, userFlag and the attributes of kinds 0-3 and 5-7 (not a local viewer).
  KaLight(const KaLight& other);
  KaLight& operator=(const KaLight&) = delete;
  virtual ~KaLight() { clear(); }

  // Appends a copy of the attribute as the class of its kind: diffuse, ambient,
  // specular, position, attenuation, spot direction or spot light. A local
  // viewer, another kind, or an attribute that is not of its kind's class adds nothing.
  void addAttribute(const Ka_LightAttr& attribute);
  // The first attribute of the kind, or null.
  Ka_LightAttr* attribute(int kind) const;
  Ka_LightRGBAttr* diffuse() const;
  Ka_LightRGBAttr* specular() const;
  KaLightPosAttr* position() const;
  KaLightAttenuationAttr* attenuation() const;
  Ka_LightVectorAttr* spotDirection() const;
  KaLightSpotLightAttr* spotLight() const;

  // id 0, on and userFlag false, every attribute deleted. The drawing flags stay.
  void clear();

  // The presets append their attributes; nothing is cleared first.
  void setPointLight();
  void setDirectionalLight();
  void setSpotLight();
  void setAmbientLight();

  void read(std::istream& in);
  // Specular colours, attenuations and local viewers have no line in the record.
  void write(std::ostream& out) const;

  int id = 0;
  bool on = false;
  // The drawing code's: the position is given in eye coordinates.
  bool eyeCoordinates = false;
  // The drawing code's: shadow volumes of this light are drawn visibly.
  bool visibleShadowVolumes = false;
  // A flag for the light's user; copied with the light and reset by clear().
  bool userFlag = false;
  KtList<Ka_LightAttr*> attributes;
};

class KaLightingModel {
public:
  KaLightingModel() = default;
  // Copies id, on and the ambient, local-viewer and attenuation attributes.
  KaLightingModel(const KaLightingModel& other);
  KaLightingModel& operator=(const KaLightingModel&) = delete;
  virtual ~KaLightingModel() { clear(); }

  // Appends a copy as the class of its kind (1 to 7); kind 0 and unknown kinds
  // are copied as a diffuse colour when the attribute is a colour.
  void addAttribute(const Ka_LightAttr& attribute);
  // The first ambient colour, or null.
  Ka_LightRGBAttr* ambient() const;
  // id 0, on false, every attribute deleted.
  void clear();

  void read(std::istream& in);
  // Only ambient colours, attenuations and local viewers are written.
  void write(std::ostream& out) const;

  int id = 0;
  bool on = false;
  KtList<Ka_LightAttr*> attributes;
};

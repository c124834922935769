#pragma once
// The attributes of lights and lighting models: colours, position, spot
// direction and cone, attenuation and the local-viewer switch. Each attribute
// carries a kind (which attribute it is) and answers a type code, the number
// the version-1 file and the packed form use; pack writes the code and the
// values into a float buffer for the drawing code. Attributes own nothing.

#include "math/KtFColor.h"
#include "math/KtHomogenCoord.h"
#include "math/KtPoint.h"

class Ka_LightAttr {
public:
  enum Kind {
    kDiffuse = 0,
    kAmbient = 1,
    kSpecular = 2,
    kPosition = 3,
    kLocalViewer = 4,
    kAttenuation = 5,
    kSpotDirection = 6,
    kSpotLight = 7
  };

  explicit Ka_LightAttr(int k) : kind(k) {}
  Ka_LightAttr(const Ka_LightAttr&) = default;
  Ka_LightAttr& operator=(const Ka_LightAttr&) = default;
  virtual ~Ka_LightAttr() = default;

  virtual int typeId() const = 0;
  // Writes the type code as a float and the values; returns the position after them.
  virtual float* pack(float* out) const = 0;

  int kind;
};

// A colour attribute: r, g, b.
class Ka_LightRGBAttr : public Ka_LightAttr, public KtFColor {
public:
  Ka_LightRGBAttr(int k, float red, float green, float blue) : Ka_LightAttr(k), KtFColor(red, green, blue) {}
  float* pack(float* out) const override;
};

class KaLightDiffuseAttr : public Ka_LightRGBAttr {
public:
  static constexpr int kTypeId = 101;
  KaLightDiffuseAttr(float red, float green, float blue) : Ka_LightRGBAttr(kDiffuse, red, green, blue) {}
  int typeId() const override { return kTypeId; }
};

class KaLightAmbientAttr : public Ka_LightRGBAttr {
public:
  static constexpr int kTypeId = 2;
  KaLightAmbientAttr(float red, float green, float blue) : Ka_LightRGBAttr(kAmbient, red, green, blue) {}
  int typeId() const override { return kTypeId; }
};

// Shares the diffuse colour's type code.
class KaLightSpecularAttr : public Ka_LightRGBAttr {
public:
  static constexpr int kTypeId = 101;
  KaLightSpecularAttr(float red, float green, float blue) : Ka_LightRGBAttr(kSpecular, red, green, blue) {}
  int typeId() const override { return kTypeId; }
};

// A direction attribute: x, y, z.
class Ka_LightVectorAttr : public Ka_LightAttr, public KtPoint {
public:
  Ka_LightVectorAttr(int k, float px, float py, float pz) : Ka_LightAttr(k), KtPoint(px, py, pz) {}
  float* pack(float* out) const override;
};

class KaLightSpotDirectionAttr : public Ka_LightVectorAttr {
public:
  static constexpr int kTypeId = 103;
  KaLightSpotDirectionAttr(float px, float py, float pz) : Ka_LightVectorAttr(kSpotDirection, px, py, pz) {}
  int typeId() const override { return kTypeId; }
};

// The light position in homogeneous coordinates (w 0: a direction).
class KaLightPosAttr : public Ka_LightAttr, public KtHomogenCoord {
public:
  static constexpr int kTypeId = 102;
  KaLightPosAttr() : Ka_LightAttr(kPosition) {}
  KaLightPosAttr(float px, float py, float pz, float pw) : Ka_LightAttr(kPosition), KtHomogenCoord(px, py, pz, pw) {}
  int typeId() const override { return kTypeId; }
  float* pack(float* out) const override;
};

class KaLightLocalViewerAttr : public Ka_LightAttr {
public:
  static constexpr int kTypeId = 201;
  explicit KaLightLocalViewerAttr(float v) : Ka_LightAttr(kLocalViewer), value(v) {}
  int typeId() const override { return kTypeId; }
  float* pack(float* out) const override;

  float value;
};

// Constant and linear attenuation; `third` is kept and copied but neither
// packed nor written.
class KaLightAttenuationAttr : public Ka_LightAttr {
public:
  static constexpr int kTypeId = 202;
  KaLightAttenuationAttr(float c, float l, float t) : Ka_LightAttr(kAttenuation), constant(c), linear(l), third(t) {}
  int typeId() const override { return kTypeId; }
  float* pack(float* out) const override;

  float constant;
  float linear;
  float third;
};

class KaLightSpotLightAttr : public Ka_LightAttr {
public:
  static constexpr int kTypeId = 104;
  KaLightSpotLightAttr(float e, float c) : Ka_LightAttr(kSpotLight), exponent(e), cutoff(c) {}
  int typeId() const override { return kTypeId; }
  float* pack(float* out) const override;

  float exponent;
  float cutoff;
};

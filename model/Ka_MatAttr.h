#pragma once
// The attributes of a material: emission, ambient, diffuse and specular
// colours, shininess and alpha. Each concrete class has a fixed kind (0 to 5)
// and answers a fixed type code, the number the version-1 file stores (alpha
// is 7; no class answers 6). Attributes own nothing; a material owns its
// attributes.

#include "math/KtFColor.h"

class Ka_MatAttr {
public:
  enum Kind { kEmission = 0, kAmbient = 1, kDiffuse = 2, kSpecular = 3, kShininess = 4, kAlpha = 5 };

  explicit Ka_MatAttr(int k) : kind(k) {}
  Ka_MatAttr(const Ka_MatAttr&) = default;
  Ka_MatAttr& operator=(const Ka_MatAttr&) = default;
  virtual ~Ka_MatAttr() = default;

  virtual int typeId() const = 0;
  // Writes the type code as a float and the value; returns the position after them.
  virtual float* pack(float* out) const = 0;
  // A new heap copy of the same class, kind and value; the caller owns it.
  virtual Ka_MatAttr* clone() const = 0;
  // Takes the value of an attribute of the same family (colour or scalar); the
  // kind stays. An attribute of the other family changes nothing.
  virtual void setValueFrom(const Ka_MatAttr& other) = 0;

  int kind;
};

// A colour attribute: r, g, b.
class Ka_MatRGBAttr : public Ka_MatAttr, public KtFColor {
public:
  explicit Ka_MatRGBAttr(int k) : Ka_MatAttr(k) {}
  Ka_MatRGBAttr(int k, float red, float green, float blue) : Ka_MatAttr(k), KtFColor(red, green, blue) {}
  Ka_MatRGBAttr(int k, const KtFColor& c) : Ka_MatAttr(k), KtFColor(c.r, c.g, c.b) {}
  float* pack(float* out) const override;
  void setValueFrom(const Ka_MatAttr& other) override;
};

// A scalar attribute.
class Ka_MatFAttr : public Ka_MatAttr {
public:
  Ka_MatFAttr(int k, float v) : Ka_MatAttr(k), value(v) {}
  float* pack(float* out) const override;
  void setValueFrom(const Ka_MatAttr& other) override;

  float value;
};

class KaMatEmissionAttr : public Ka_MatRGBAttr {
public:
  static constexpr int kTypeId = 1;
  KaMatEmissionAttr() : Ka_MatRGBAttr(kEmission) {}
  KaMatEmissionAttr(float red, float green, float blue) : Ka_MatRGBAttr(kEmission, red, green, blue) {}
  explicit KaMatEmissionAttr(const KtFColor& c) : Ka_MatRGBAttr(kEmission, c) {}
  int typeId() const override { return kTypeId; }
  Ka_MatAttr* clone() const override { return new KaMatEmissionAttr(*this); }
};

class KaMatAmbientAttr : public Ka_MatRGBAttr {
public:
  static constexpr int kTypeId = 2;
  KaMatAmbientAttr() : Ka_MatRGBAttr(kAmbient) {}
  KaMatAmbientAttr(float red, float green, float blue) : Ka_MatRGBAttr(kAmbient, red, green, blue) {}
  explicit KaMatAmbientAttr(const KtFColor& c) : Ka_MatRGBAttr(kAmbient, c) {}
  int typeId() const override { return kTypeId; }
  Ka_MatAttr* clone() const override { return new KaMatAmbientAttr(*this); }
};

class KaMatDiffuseAttr : public Ka_MatRGBAttr {
public:
  static constexpr int kTypeId = 3;
  KaMatDiffuseAttr() : Ka_MatRGBAttr(kDiffuse) {}
  KaMatDiffuseAttr(float red, float green, float blue) : Ka_MatRGBAttr(kDiffuse, red, green, blue) {}
  explicit KaMatDiffuseAttr(const KtFColor& c) : Ka_MatRGBAttr(kDiffuse, c) {}
  int typeId() const override { return kTypeId; }
  Ka_MatAttr* clone() const override { return new KaMatDiffuseAttr(*this); }
};

class KaMatSpecularAttr : public Ka_MatRGBAttr {
public:
  static constexpr int kTypeId = 4;
  KaMatSpecularAttr() : Ka_MatRGBAttr(kSpecular) {}
  KaMatSpecularAttr(float red, float green, float blue) : Ka_MatRGBAttr(kSpecular, red, green, blue) {}
  explicit KaMatSpecularAttr(const KtFColor& c) : Ka_MatRGBAttr(kSpecular, c) {}
  int typeId() const override { return kTypeId; }
  Ka_MatAttr* clone() const override { return new KaMatSpecularAttr(*this); }
};

class KaMatShininessAttr : public Ka_MatFAttr {
public:
  static constexpr int kTypeId = 5;
  explicit KaMatShininessAttr(float v = 0) : Ka_MatFAttr(kShininess, v) {}
  int typeId() const override { return kTypeId; }
  Ka_MatAttr* clone() const override { return new KaMatShininessAttr(*this); }
};

class KaMatAlphaAttr : public Ka_MatFAttr {
public:
  static constexpr int kTypeId = 7;
  explicit KaMatAlphaAttr(float v = 0) : Ka_MatFAttr(kAlpha, v) {}
  int typeId() const override { return kTypeId; }
  Ka_MatAttr* clone() const override { return new KaMatAlphaAttr(*this); }
};

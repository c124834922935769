/*
 * Packs material attributes as type code then values, and copies values between attributes of one
 * family, where dynamic_cast decides the family.
 */
#include "model/Ka_MatAttr.h"

float* Ka_MatRGBAttr::pack(float* out) const {
  out[0] = float(typeId());
  out[1] = r;
  out[2] = g;
  out[3] = b;
  return out + 4;
}

void Ka_MatRGBAttr::setValueFrom(const Ka_MatAttr& other) {
  if (const Ka_MatRGBAttr* c = dynamic_cast<const Ka_MatRGBAttr*>(&other)) {
    r = c->r;
    g = c->g;
    b = c->b;
  }
}

// Shininess 32 packs as 5, 32.
float* Ka_MatFAttr::pack(float* out) const {
  out[0] = float(typeId());
  out[1] = value;
  return out + 2;
}

void Ka_MatFAttr::setValueFrom(const Ka_MatAttr& other) {
  if (const Ka_MatFAttr* f = dynamic_cast<const Ka_MatFAttr*>(&other)) value = f->value;
}

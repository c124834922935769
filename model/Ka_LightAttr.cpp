/*
 * Each pack writes the type code as a float, then the values, and returns the pointer past them so
 * successive calls fill one buffer.
 */
#include "model/Ka_LightAttr.h"

float* Ka_LightRGBAttr::pack(float* out) const {
  out[0] = float(typeId());
  out[1] = r;
  out[2] = g;
  out[3] = b;
  return out + 4;
}

float* Ka_LightVectorAttr::pack(float* out) const {
  out[0] = float(typeId());
  out[1] = x;
  out[2] = y;
  out[3] = z;
  return out + 4;
}

// Five floats: a direction (0, 0, 1, 0) packs as 102, 0, 0, 1, 0.
float* KaLightPosAttr::pack(float* out) const {
  out[0] = float(typeId());
  out[1] = x;
  out[2] = y;
  out[3] = z;
  out[4] = w;
  return out + 5;
}

float* KaLightLocalViewerAttr::pack(float* out) const {
  out[0] = float(typeId());
  out[1] = value;
  return out + 2;
}

float* KaLightAttenuationAttr::pack(float* out) const {
  out[0] = float(typeId());
  out[1] = constant;
  out[2] = linear;
  return out + 3;
}

float* KaLightSpotLightAttr::pack(float* out) const {
  out[0] = float(typeId());
  out[1] = exponent;
  out[2] = cutoff;
  return out + 3;
}

/*
 * Applies a light's attribute list to fixed-function GL light state, keeps the process-wide list
 * of registered light ids, and moves the light record to and from text. enable walks the
 * attributes in order and checks each one's dynamic type against its kind; a mismatch or unknown
 * kind aborts rather than returns. read parses one line at a time until the line whose code is 0.
 */
#include "graphics/KagLight.h"

#include <GL/gl.h>

#include <cstdlib>

#include "base/KtFileUtil.h"
#include "base/KtMessageStack.h"
#include "base/KtSStream.h"

namespace {

// Prints the message and value to stderr and ends the process.
[[noreturn]] void fatal(const char* what, int value) {
  std::fprintf(stderr, "%s %d\n", what, value);
  std::abort();
}

// Returns false so read can fail with `return failLight();`.
bool failLight() {
  KtPushError("Unable to read light record.");
  return false;
}

}  // namespace

KtList<int>& KagLightIds() {
  // Function-local static, made on first call and shared by every light.
  static KtList<int> ids;
  return ids;
}

// registeredId is left at 0, so destroying the copy removes nothing from the id list.
KagLight::KagLight(const KagLight& other) : KaLight(other), glLight(other.glLight), intensity(other.intensity) {}

KagLight::~KagLight() { releaseId(); }

void KagLight::enable(int index) {
  if (!on) return;
  // Eight is the number of lights fixed-function GL guarantees.
  if (index < 0 || index > 7) fatal("Invalid GL light index:", index);
  GLenum light = GLenum(GL_LIGHT0 + index);
  for (KtListReadCursor<Ka_LightAttr*> c(&attributes); !c.atEnd(); c.next()) {
    const Ka_LightAttr* a = c.item();
    if (!a) continue;
    switch (a->kind) {
      case Ka_LightAttr::kDiffuse:
      case Ka_LightAttr::kAmbient:
      case Ka_LightAttr::kSpecular: {
        const Ka_LightRGBAttr* rgb = dynamic_cast<const Ka_LightRGBAttr*>(a);
        if (!rgb) fatal("Unknown light attribute kind:", a->kind);
        // Indexed by kind, which holds only while kDiffuse, kAmbient and kSpecular are 0, 1 and 2.
        const GLenum names[] = {GL_DIFFUSE, GL_AMBIENT, GL_SPECULAR};
        // Only the colour is scaled: r 0.8 at intensity 0.5 gives 0.4, while alpha stays 1.
        const GLfloat colour[4] = {rgb->r * intensity, rgb->g * intensity, rgb->b * intensity, 1.0f};
        glLightfv(light, names[a->kind], colour);
        break;
      }
      case Ka_LightAttr::kPosition: {
        const KaLightPosAttr* p = dynamic_cast<const KaLightPosAttr*>(a);
        if (!p) fatal("Unknown light attribute kind:", a->kind);
        const GLfloat position[4] = {p->x, p->y, p->z, p->w};
        glLightfv(light, GL_POSITION, position);
        break;
      }
      // Accepted but sets no GL state.
      case Ka_LightAttr::kLocalViewer:
        break;
      case Ka_LightAttr::kAttenuation: {
        const KaLightAttenuationAttr* at = dynamic_cast<const KaLightAttenuationAttr*>(a);
        if (!at) fatal("Unknown light attribute kind:", a->kind);
        // Quadratic attenuation is not set, so it keeps the value the GL light already has.
        glLightf(light, GL_CONSTANT_ATTENUATION, at->constant);
        glLightf(light, GL_LINEAR_ATTENUATION, at->linear);
        break;
      }
      case Ka_LightAttr::kSpotDirection: {
        const Ka_LightVectorAttr* d = dynamic_cast<const Ka_LightVectorAttr*>(a);
        if (!d) fatal("Unknown light attribute kind:", a->kind);
        const GLfloat direction[3] = {d->x, d->y, d->z};
        glLightfv(light, GL_SPOT_DIRECTION, direction);
        break;
      }
      case Ka_LightAttr::kSpotLight: {
        const KaLightSpotLightAttr* s = dynamic_cast<const KaLightSpotLightAttr*>(a);
        if (!s) fatal("Unknown light attribute kind:", a->kind);
        glLightf(light, GL_SPOT_EXPONENT, s->exponent);
        glLightf(light, GL_SPOT_CUTOFF, s->cutoff);
        break;
      }
      default:
        fatal("Unknown light attribute kind:", a->kind);
    }
  }
  glEnable(light);
  glLight = int(light);
}

void KagLight::releaseId() {
  if (registeredId == 0) return;
  KtList<int>& ids = KagLightIds();
  // Deleted nodes are skipped and only the first matching entry is removed; the list stores heap
  // ints, freed here.
  for (KtDLListNode* node = ids.head(); node; node = node->next) {
    if (node->deleted || *static_cast<int*>(node->data) != registeredId) continue;
    delete static_cast<int*>(ids.remove(node));
    break;
  }
  // Reset even when no entry matched.
  registeredId = 0;
}

bool KagLight::write(FILE* out) const {
  // The record is the model light's.
  KtOSStream text;
  // The whole record is formatted in memory, then written in one call; ferror reports any failed
  // write.
  KaLight::write(text);
  std::fputs(text.str(), out);
  return !std::ferror(out);
}

bool KagLight::read(FILE* in) {
  KtStr line;
  int lightId = 0, lightOn = 0;
  if (!KtReadLine(in, line) || std::sscanf(line.chars(), "%d%d", &lightId, &lightOn) != 2) return failLight();
  id = lightId;
  // Any nonzero flag counts as on.
  on = lightOn != 0;
  for (;;) {
    int code = 0;
    if (!KtReadLine(in, line) || std::sscanf(line.chars(), "%d", &code) != 1) return failLight();
    float v[4] = {0, 0, 0, 0};
    switch (code) {
      case 0:
        return true;
      case KaLightAmbientAttr::kTypeId:
      case KaLightDiffuseAttr::kTypeId:
      case KaLightSpotDirectionAttr::kTypeId:
        // `%*d` skips the code already scanned from the same line.
        if (std::sscanf(line.chars(), "%*d%f%f%f", &v[0], &v[1], &v[2]) != 3) return failLight();
        if (code == KaLightAmbientAttr::kTypeId)
          addAttribute(KaLightAmbientAttr(v[0], v[1], v[2]));
        else if (code == KaLightDiffuseAttr::kTypeId)
          addAttribute(KaLightDiffuseAttr(v[0], v[1], v[2]));
        else
          addAttribute(KaLightSpotDirectionAttr(v[0], v[1], v[2]));
        break;
      case KaLightPosAttr::kTypeId:
        if (std::sscanf(line.chars(), "%*d%f%f%f%f", &v[0], &v[1], &v[2], &v[3]) != 4) return failLight();
        addAttribute(KaLightPosAttr(v[0], v[1], v[2], v[3]));
        break;
      case KaLightSpotLightAttr::kTypeId:
        if (std::sscanf(line.chars(), "%*d%f%f", &v[0], &v[1]) != 2) return failLight();
        addAttribute(KaLightSpotLightAttr(v[0], v[1]));
        break;
      default:
        break;
    }
  }
}

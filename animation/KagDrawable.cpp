/*
 * Keeps a drawable's link to a parent animation and to one body of that animation's model, and
 * builds the rotation from the attached body's orientation to the reference body's. The attached
 * body is stored by id and looked up through the parent's model on each use. The destructor
 * unhooks the drawable from any parent it still has.
 */
#include "animation/KagDrawable.h"

#include "animation/KagAnim.h"
#include "graphics/KagBody.h"
#include "graphics/KagModel.h"
#include "motion/KaBodyPose.h"
#include "motion/KaFrame.h"
#include "motion/KaUnlockedMapping.h"

namespace {

// The matrix with its origin row cleared.
KtCoordSystem rotationOf(const KtCoordSystem& m) {
  KtCoordSystem r = m;
  r.setOrigin(KtPoint(0, 0, 0));
  return r;
}

// out = m · out.
void premultiply(KtCoordSystem& out, const KtCoordSystem& m) { KtCoordSystem::multiply(out, m, out); }

}  // namespace

// The copy starts detached: the parent and the attached body id keep their defaults.
KagDrawable::KagDrawable(const KagDrawable& other)
    : KgDrawable(other), referenceBody(other.referenceBody), mode(other.mode) {}

KagDrawable::~KagDrawable() {
  if (parent) parent->forgetDrawable(this);
}

void KagDrawable::attach(KagAnim* p, KagBody* body) {
  parent = p;
  attachedBodyId = body ? body->id() : -1;
}

void KagDrawable::detach() {
  parent = nullptr;
  attachedBodyId = -1;
}

KagBody* KagDrawable::attachedBody() const {
  if (!parent || !parent->model || attachedBodyId < 0) return nullptr;
  return parent->model->body(attachedBodyId);
}

void KagDrawable::getAttachmentMatrix(KtCoordSystem& out) const {
  out = KtCoordSystem::identity;
  // An id of -1 skips the lookup, and a failed lookup also gives null; either way the attached
  // body counts as absent.
  const KagBody* a = attachedBodyId != -1 ? attachedBody() : nullptr;
  const KagBody* r = referenceBody;
  if (r != a) {
    if (a) {
      KtCoordSystem m = rotationOf(a->worldMatrix);
      KtCoordSystem::scaledInverse(m, m);
      premultiply(out, m);
    }
    if (r) premultiply(out, rotationOf(r->worldMatrix));
  } else if (mode == 2) {
    return;
  }
  // Reached when R and A differ, or are the same in a mode other than 2. Only mode 1 with a
  // reference body goes on to remove the motion turn.
  if (!r || mode != 1) return;
  if (!parent || !parent->mapping) return;
  const KaUnlockedBodyMap* map = parent->mapping->bodyMap(r->id());
  if (!map || !parent->hasMotion()) return;
  const KaFrame* frame = parent->currentFrameRecord(false);
  if (!frame) return;
  KtCoordSystem m;
  KaBodyCoordSystem(m, frame->values(), KaReadOnlyBodyMapWrapper(map));
  m = rotationOf(m);
  KtCoordSystem::scaledInverse(m, m);
  premultiply(out, m);
}

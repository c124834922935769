/*
 * Checks the attachment bookkeeping of a drawable and the rotation getAttachmentMatrix builds from
 * it. attach stores the parent animation and only the body's id, so attachedBody() looks the body
 * up again through the parent; detach clears both but keeps the reference body and the mode. The
 * expected matrices combine the reference body's rotation, the inverse rotation of the attached
 * body and, in mode 1, the inverse of the turn the mapping and motion give the reference body at
 * the current frame. The Rig fixture supplies two turned bodies and one frame of motion.
 */
#include "animation/KagDrawable.h"

#include <gtest/gtest.h>

#include "animation/KagAnim.h"
#include "graphics/KagBody.h"
#include "graphics/KagModel.h"
#include "motion/KaFrame.h"
#include "motion/KaMotion.h"
#include "motion/KaUnlockedBodyMap.h"
#include "motion/KaUnlockedMapping.h"
#include "motion/KaUnlockedTransform.h"
#include "tests/animation/AnimTestSupport.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

// A drawable that draws nothing.
using animtest::Marker;

// A rotation about z by a, then x by b, with an origin that must never reach the result.
KtCoordSystem turned(float a, float b, const KtPoint& origin) {
  KtCoordSystem m;
  m.rotateZ(a);
  m.rotateX(b);
  m.setOrigin(origin);
  return m;
}

// Keeps the rotation part by zeroing the origin.
KtCoordSystem rotationOnly(const KtCoordSystem& m) {
  KtCoordSystem r = m;
  r.setOrigin(KtPoint(0, 0, 0));
  return r;
}

// Rotations are orthonormal, so the inverse is the transpose.
KtCoordSystem inverseRotation(const KtCoordSystem& m) {
  KtCoordSystem r;
  KtCoordSystem::transposed(r, rotationOnly(m));
  return r;
}

// Wraps KtCoordSystem::multiply so expected matrices can be written as expressions.
KtCoordSystem product(const KtCoordSystem& a, const KtCoordSystem& b) {
  KtCoordSystem out;
  KtCoordSystem::multiply(out, a, b);
  return out;
}

// Bodies 1 (attached) and 2 (reference) under the root; body 2 turns about y
// by system variable 1, which is 0.7 in frame 4.
struct Rig {
  KagModel model;
  KaUnlockedMapping mapping;
  KaMotion motion;
  KagBody* a;
  KagBody* r;
  Rig() {
    model.reset();
    a = model.addBody(model.body(0), 1);
    r = model.addBody(model.body(0), 2);
    // Both world matrices carry origins, which every expected matrix drops.
    a->worldMatrix = turned(0.5f, 0.25f, KtPoint(1, 2, 3));
    r->worldMatrix = turned(-0.4f, 1.1f, KtPoint(4, 5, 6));
    auto* map = new KaUnlockedBodyMap(2);
    map->appendTransform(kKaCodeRY, 1);
    mapping.addBodyMap(map);
    KaFrame frame(4, 1);
    frame.values()[0] = 0.7f;
    motion.appendFrame(frame);
  }
  // The turn the mapping gives body 2 at frame 4, built directly for the expected values.
  KtCoordSystem motionTurn() const {
    KtCoordSystem m;
    m.rotateY(0.7f);
    return m;
  }
};

}  // namespace

TEST(KagDrawable, StartsDetachedAndAttachKeepsOnlyTheId) {
  Rig rig;
  KagAnim anim(&rig.model, nullptr, nullptr, nullptr);
  Marker d;
  EXPECT_TRUE(d.isValid());
  EXPECT_EQ(d.parent, nullptr);
  EXPECT_EQ(d.attachedBodyId, -1);
  EXPECT_EQ(d.referenceBody, nullptr);
  // A new drawable starts in mode 2 and not pickable.
  EXPECT_EQ(d.mode, 2);
  EXPECT_FALSE(d.isPickable());
  EXPECT_EQ(d.attachedBody(), nullptr);

  d.attach(&anim, rig.a);
  EXPECT_EQ(d.parent, &anim);
  EXPECT_EQ(d.attachedBodyId, 1);
  EXPECT_EQ(d.attachedBody(), rig.a);
  // Only the id is stored, so an id past the model's bodies finds nothing.
  d.attachedBodyId = 77;  // past the model's bodies
  EXPECT_EQ(d.attachedBody(), nullptr);
  d.attach(&anim, nullptr);
  EXPECT_EQ(d.attachedBodyId, -1);
  EXPECT_EQ(d.attachedBody(), nullptr);

  d.setReferenceBody(rig.r);
  d.mode = 1;
  // Detach clears parent and id but leaves the reference body and the mode.
  d.detach();
  EXPECT_EQ(d.parent, nullptr);
  EXPECT_EQ(d.attachedBodyId, -1);
  EXPECT_EQ(d.referenceBody, rig.r);
  EXPECT_EQ(d.mode, 1);

  // A copy keeps the reference body and the mode but hangs nowhere.
  d.attach(&anim, rig.a);
  d.name = "marker";
  d.hidden = true;
  Marker copy(d);
  EXPECT_EQ(copy.parent, nullptr);
  EXPECT_EQ(copy.attachedBodyId, -1);
  EXPECT_EQ(copy.referenceBody, rig.r);
  EXPECT_EQ(copy.mode, 1);
  EXPECT_TRUE(copy.hidden);
  EXPECT_STREQ(copy.name.chars(), "marker");
}

TEST(KagDrawable, AttachmentMatrix) {
  Rig rig;
  KagAnim anim(&rig.model, &rig.mapping, nullptr, nullptr);
  anim.setMotion(&rig.motion);
  // rotR and invA drop the origins; invS is the inverse of the frame-4 motion turn.
  const KtCoordSystem rotR = rotationOnly(rig.r->worldMatrix);
  const KtCoordSystem invA = inverseRotation(rig.a->worldMatrix);
  const KtCoordSystem invS = inverseRotation(rig.motionTurn());
  const KtCoordSystem identity;

  enum Attach { kNone, kAttachA, kAttachR, kDetached };
  struct Row {
    const char* name;
    Attach attach;
    bool reference;
    int mode;
    int frame;
    KtCoordSystem expected;
  } rows[] = {
      {"detached, no reference", kNone, false, 2, 4, identity},
      {"detached, no reference, mode 1", kNone, false, 1, 4, identity},
      {"attached only", kAttachA, false, 2, 4, invA},
      {"attached only, mode 1", kAttachA, false, 1, 4, invA},
      {"attached and reference", kAttachA, true, 2, 4, product(rotR, invA)},
      {"mode 1 adds the motion turn", kAttachA, true, 1, 4, product(invS, product(rotR, invA))},
      {"mode 1 without a frame record", kAttachA, true, 1, 5, product(rotR, invA)},
      {"same body, mode 2", kAttachR, true, 2, 4, identity},
      {"same body, mode 1: the motion turn alone", kAttachR, true, 1, 4, invS},
      {"reference only, hanging", kNone, true, 2, 4, rotR},
      {"after detach: the reference rotation", kDetached, true, 2, 4, rotR},
      {"after detach, mode 1 stops without a parent", kDetached, true, 1, 4, rotR},
  };
  // Attached to r with r as reference, r's rotation and its inverse cancel to the identity, so
  // mode 1 leaves invS alone; frame 5 has no record, so mode 1 adds nothing there.
  for (const Row& row : rows) {
    Marker d;
    d.mode = row.mode;
    if (row.reference) d.setReferenceBody(rig.r);
    switch (row.attach) {
      case kNone: d.attach(&anim, nullptr); break;
      case kAttachA: d.attach(&anim, rig.a); break;
      case kAttachR: d.attach(&anim, rig.r); break;
      case kDetached:
        d.attach(&anim, rig.a);
        d.detach();
        break;
    }
    anim.setFrame(row.frame);
    // Starts from an all-zero matrix so a call that wrote nothing could not match.
    KtCoordSystem out(0.0f);
    d.getAttachmentMatrix(out);
    EXPECT_TRUE(out.isNear(row.expected)) << row.name;
    KtPoint origin = out.origin();
    // The origin must be exactly zero, not merely near it.
    EXPECT_EQ(origin.x, 0.0f) << row.name;
    EXPECT_EQ(origin.y, 0.0f) << row.name;
    EXPECT_EQ(origin.z, 0.0f) << row.name;
  }
}

TEST(KagDrawable, MotionStepNeedsMappingEntryMotionAndFrame) {
  Rig rig;
  const KtCoordSystem expected = product(rotationOnly(rig.r->worldMatrix), inverseRotation(rig.a->worldMatrix));
  // Without a mapping, without a motion, and with frame fallback reaching back to frame 4.
  KagAnim bare(&rig.model, nullptr, nullptr, nullptr);
  bare.setMotion(&rig.motion);
  KagAnim noMotion(&rig.model, &rig.mapping, nullptr, nullptr);
  // Without a mapping, or without a motion, mode 1 adds no turn even at frame 4.
  for (KagAnim* anim : {&bare, &noMotion}) {
    anim->setFrame(4);
    Marker d;
    d.mode = 1;
    d.setReferenceBody(rig.r);
    d.attach(anim, rig.a);
    KtCoordSystem out;
    d.getAttachmentMatrix(out);
    EXPECT_TRUE(out.isNear(expected));
  }
  KagAnim fallback(&rig.model, &rig.mapping, nullptr, nullptr);
  fallback.setMotion(&rig.motion);
  // With frameFallback set, frame 9 falls back to frame 4's record, so the turn is added.
  fallback.frameFallback = 1;
  fallback.setFrame(9);
  Marker d;
  d.mode = 1;
  d.setReferenceBody(rig.r);
  d.attach(&fallback, rig.a);
  KtCoordSystem out;
  d.getAttachmentMatrix(out);
  EXPECT_TRUE(out.isNear(product(inverseRotation(rig.motionTurn()), expected)));
}

}  // namespace ZTCL_TEST_FILE_ID

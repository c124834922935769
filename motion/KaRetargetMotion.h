#pragma once
// Retargeting a motion from one model (the source) to another with the same
// body ids but other rest matrices (the target). Every target body that needs
// it gets a new body map: translations X, Y, Z (unlocked, on fresh system
// variables, only when the source body map translates at all) and rotations
// Z, Y, X on fresh system variables, numbered from 1 over the bodies in
// body-table order. The new motion's values give each such body the source
// body's motion expressed in its own rest frame. The output mapping only gains
// body maps; the output motion is replaced. Nothing here reports on the
// message stack.

#include "motion/KaMotion.h"
#include "motion/KaUnlockedMapping.h"

class KaModel;

// Entry code - 1 for codes 1-6 (TX, TY, TZ, RX, RY, RZ): the body map's
// transform of that code when it is a combination or a simple transform with
// a system variable; null otherwise, and all six null without a body map.
void KaUnlockedTransformsByCode(const KaUnlockedTransform* table[6], const KaUnlockedBodyMap* bodyMap);

// The output motion becomes a copy of the source motion with the new
// variables only; the new body maps are added to the output mapping. A body
// is left out when the source model has no body of its id, or when the source
// mapping has no body map for it and its rest orientation equals the source's.
// The output motion may be the source motion itself.
void KaRetargetMotion(KaUnlockedMapping& outMapping, KaMotion& outMotion, const KaModel& target,
                      const KaModel& source, const KaUnlockedMapping& sourceMapping, const KaMotion& sourceMotion);

#include "motion/KaBodyPose.h"

void KaBodyCoordSystem(KtCoordSystem& out, const KaFrameValues& values, const KaReadOnlyBodyMapWrapper& wrapper) {
  out = KtCoordSystem::identity;
  const KaUnlockedBodyMap* map = wrapper.bodyMap();
  if (!map) return;
  for (KtListReadCursor<KaUnlockedTransform*> c(&map->transforms()); !c.atEnd(); c.next()) c.item()->apply(values, out);
}

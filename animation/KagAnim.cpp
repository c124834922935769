#include "animation/KagAnim.h"

#include "graphics/KagBody.h"
#include "graphics/KagModel.h"
#include "motion/KaBodyPose.h"
#include "motion/KaFrame.h"
#include "motion/KaMotion.h"
#include "motion/KaUnlockedBodyMap.h"
#include "motion/KaUnlockedMapping.h"

KagAnim::KagAnim(KagModel* m, KaMotion* mo) : model(m), motion(mo) { rebuildBodyData(); }

KagAnim::~KagAnim() { magic = 0; }

void KagAnim::rebuildBodyData() {
  bodyData.clear();
  bodyIndex.clear();
  if (!model) return;
  KtDArray<KagBody*>& bodies = model->bodies();
  bodyIndex.resizeFill(bodies.count(), -1);
  for (int id = 0; id < bodies.count(); ++id) {
    if (!bodies[id]) continue;
    KagAnimBodyData_t record;
    record.bodyId = id;
    bodyIndex[id] = bodyData.append(record);
  }
}

KagAnimBodyData_t* KagAnim::bodyRecord(int id) {
  if (id < 0 || id >= bodyIndex.count() || bodyIndex[id] < 0 || bodyIndex[id] >= bodyData.count()) return nullptr;
  return &bodyData[bodyIndex[id]];
}

const KagAnimBodyData_t* KagAnim::bodyRecord(int id) const { return const_cast<KagAnim*>(this)->bodyRecord(id); }

KtCoordSystem& KagAnim::composeMatrix(KtCoordSystem& out) const { return out = matrix; }

KaFrame* KagAnim::currentFrameRecord() const { return motion ? motion->findFrame(*frame) : nullptr; }

bool KagAnim::bodyMatrix(KtCoordSystem& out, const KagBody& body, const KaFrame* f) const {
  if (!mapping || !motion || !f) return false;
  const KaUnlockedBodyMap* map = mapping->bodyMap(body.id());
  if (!map) return false;
  KaBodyCoordSystem(out, f->values(), KaReadOnlyBodyMapWrapper(map));
  return true;
}

bool KagAnim::bodyCastsShadow(int id) const {
  if (noShadows) return false;
  const KagAnimBodyData_t* record = bodyRecord(id);
  if (record && record->hidden) return false;
  const KagAnimDrawAttr_t& attr = record && record->drawAttr.hasFlags ? record->drawAttr : drawAttr;
  return attr.castShadows && !attr.wireframe;
}

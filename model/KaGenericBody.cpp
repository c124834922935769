#include "model/KaGenericBody.h"

#include "model/KaBodyObj.h"

void KaGenericBody::copyInto(const KaGenericBody& source, KaBodyObj& destination) {
  destination.setParentId(source.parentId());
  destination.setId(source.id());
  destination.setName(source.name());
  KtCoordSystem m;
  destination.setMatrix(source.getMatrix(m));
}

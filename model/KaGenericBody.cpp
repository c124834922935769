/*
 * Copies a body's parent id, id, name and matrix into a KaBodyObj, and multiplies local matrices
 * up the parent chain to give a body-to-root matrix.
 */
#include "model/KaGenericBody.h"

#include "model/KaBodyObj.h"

#include <set>

void KaGenericBody::copyInto(const KaGenericBody& source, KaBodyObj& destination) {
  destination.setParentId(source.parentId());
  destination.setId(source.id());
  destination.setName(source.name());
  KtCoordSystem m;
  destination.setMatrix(source.getMatrix(m));
}

KtCoordSystem KaBodyToRootMatrix(const KaGenericBody& body) {
  KtCoordSystem result(KtCoordSystem::identity);
  std::set<const KaGenericBody*> seen;
  KtCoordSystem local;
  // The walk stops on a null parent, at id 0 (so the root's matrix is never applied), or when a
  // body repeats.
  for (const KaGenericBody* b = &body; b && b->id() != 0 && seen.insert(b).second; b = b->parent())
    result *= b->getMatrix(local);
  return result;
}

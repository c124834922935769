/*
 * Gives a body's world matrix and moves points between body space and world space through it. The
 * reverse direction inverts that same matrix, and the bounds centre is refreshed before it is
 * used.
 */
#include "animation/KagBodyWorld.h"

#include "graphics/KagBody.h"

KtCoordSystem& KagBodyWorldMatrix(KtCoordSystem& out, const KagBody& body) {
  KagGetBodyWorldMatrix(body, out);
  return out;
}

KtPoint& KagBodyPointToWorld(KtPoint& out, const KagBody& body, const KtPoint& p) {
  KtCoordSystem m;
  KtCoordSystem::transformPoint(out, p, KagBodyWorldMatrix(m, body));
  return out;
}

KtPoint& KagBodyOriginToWorld(KtPoint& out, const KagBody& body) {
  return KagBodyPointToWorld(out, body, KtPoint(0, 0, 0));
}

KtPoint& KagWorldToBodyPoint(KtPoint& out, const KagBody& body, const KtPoint& p) {
  KtCoordSystem m;
  KagBodyWorldMatrix(m, body);
  m.scaledInverse();
  KtCoordSystem::transformPoint(out, p, m);
  return out;
}

KtPoint KagBodyBoundsCentre(KagBody& body) {
  // Stale bounds are recomputed here, which is why the body is taken non-const.
  if (!body.boundsValid) body.computeBodyBounds();
  const float* b = body.bounds;
  // Entries 0-1, 2-3 and 4-5 are paired per axis and each pair is averaged; e.g. x entries 2 and 6
  // give centre x 4.
  return KtPoint((b[0] + b[1]) / 2, (b[2] + b[3]) / 2, (b[4] + b[5]) / 2);
}

KtPoint& KagBodyCentreToWorld(KtPoint& out, KagBody& body) {
  return KagBodyPointToWorld(out, body, KagBodyBoundsCentre(body));
}

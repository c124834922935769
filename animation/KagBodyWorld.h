#pragma once
// A model body's rest-pose world matrix and point conversions between its
// space and the world. Points are row vectors: p' = p * M.

#include "math/KtCoordSystem.h"
#include "math/KtPoint.h"

class KagBody;

KtCoordSystem& KagBodyWorldMatrix(KtCoordSystem& out, const KagBody& body);
KtPoint& KagBodyPointToWorld(KtPoint& out, const KagBody& body, const KtPoint& p);
KtPoint& KagBodyOriginToWorld(KtPoint& out, const KagBody& body);
KtPoint& KagWorldToBodyPoint(KtPoint& out, const KagBody& body, const KtPoint& p);
// The centre of the body's bounds (computed first when stale) in the world.
KtPoint& KagBodyCentreToWorld(KtPoint& out, KagBody& body);
// The centre of the body's bounds, computing them first when stale.
KtPoint KagBodyBoundsCentre(KagBody& body);

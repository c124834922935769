#pragma once
// Moving polygons to the body that carries most of their vertices' flex
// weight: the dominant body of a vertex loop and the removal of flex2
// effects towards one body.

#include "base/KtArray.h"
#include "model/KaGenericBody.h"
#include "model/KaVertex.h"

// The body with the largest summed weight over the vertices: each flex2
// effect counts for its body, each flex effect for the body's parent, and
// the body itself gets 1 minus the others on each vertex. Ties go to the
// lower id; -1 (weight 0) when no total is above 0.
int KaDominantBody(const KtArray<KaVertex>& vertices, const KaGenericBody& body, float& weight);
// Removes and deletes every flex2 effect of the vertex towards the body.
void KaRemoveFlex2Effects(KaVertex& vertex, int bodyId);

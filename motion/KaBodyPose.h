#pragma once
// The pose of a body for a frame: the coordinate system that the transforms of
// its body map build from the frame's system-variable values, relative to the
// body's own rest matrix. Nothing here reports or owns anything.

#include "math/KtCoordSystem.h"
#include "motion/KaUnlockedBodyMap.h"

// out = the identity, to which every transform of the body map applies itself
// in list order; the identity for a wrapper without a body map. Ids past the
// values read as 0.0.
void KaBodyCoordSystem(KtCoordSystem& out, const KaFrameValues& values, const KaReadOnlyBodyMapWrapper& wrapper);

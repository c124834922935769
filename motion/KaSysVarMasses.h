#pragma once
// Mass weights of system variables: an estimate of how much mass each system
// variable of a mapping moves. A body's own mass is the volume of its bounding
// box (of its geometry, else of its bones' outlines), 1.0 for a body with
// neither; the masses are summed over each subtree and every transform of a
// body map adds its body's subtree mass to the weights of its variables
// (combinations by the absolute coefficient). Weights are indexed by system
// variable id - 1. Ids outside the weights and parent chains that never reach
// body 0 are skipped; nothing here reports on the message stack.

#include "base/KtArray.h"
#include "motion/KaUnlockedMapping.h"

class KaBody;
class KaModel;

struct KaBodyMass {
  int bodyId = 0;
  float mass = 0.0f;
};

// Fills the weights (sized to the mapping's number of system variables) for
// the model's bodies and the mapping. Without a body 0 each body keeps its own
// mass.
void KaComputeSysVarMasses(KtDArray<float>& weights, KaModel& model, const KaUnlockedMapping& mapping);
// Gives the first record of every body of the subtree below and including
// body the mass of that body's whole subtree (children arrays, each body
// once); returns the subtree's mass. Body 0 has no record and adds nothing.
float KaAccumulateBodyMasses(KtDArray<KaBodyMass>& masses, const KaBody& body);
// Resizes the weights to the mapping's number of system variables (new
// entries 0, the others kept) and adds the body masses of the body maps.
void KaDistributeBodyMasses(KtDArray<float>& weights, const KtDArray<KaBodyMass>& masses,
                            const KaUnlockedMapping& mapping);

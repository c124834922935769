#pragma once
// The marker-fit objective: for the variable values x of one body it poses the
// body's skeleton along the evaluation list from root (its head), predicts
// every marker that takes part, and returns the weighted mean square distance
// of the predictions from their targets, plus the reference and bound
// penalties of the active variables. Family B sees a marker observed by one
// ray; family A a marker observed by any number of rays.
// Side effects: the world pose of every active bone, the predicted (world)
// position of every marker taking part, the measured positions (family A also
// the per-ray points) of ray-observed markers, and weight signs that a pass
// flips on the first member of a pair and back on the second.
// Bounds are penalties, never projections. A bone whose parent is missing is
// posed from the root. Nothing is allocated, printed or reported; zero lengths
// or zero weight sums give non-finite values that the caller must avoid.

class KpBone;
class KtActiveSet;
class KtVectorN;

// Values read from the set: the active order, bound kinds, bounds, bound
// weights (negative: boundWeight) and per-variable reference weights (value).
// reference may be null; its term is referenceWeight · Σ value_i (x_i − ref_i)².
double KhpMarkerFitErrorB(KpBone* root, const KtVectorN& x, const KtActiveSet& set, const KtVectorN* reference,
                          double boundWeight, double referenceWeight);
double KhpMarkerFitErrorA(KpBone* root, const KtVectorN& x, const KtActiveSet& set, const KtVectorN* reference,
                          double boundWeight, double referenceWeight);

// Poses every bone after root (active or not) and predicts every marker taking
// part; no rays, no error.
void KhpPoseMarkers(KpBone* root, const KtVectorN& x);

// The cosine of angle from its sine: +√(1 − s²), negative in the second and
// third quadrant of |angle|.
double KhpQuadrantCosine(double angle, double sine);

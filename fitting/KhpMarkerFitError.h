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
// posed from the root. Nothing is printed; only the second-order functions
// allocate (their column records, freed before they return). Zero lengths
// give non-finite values that the caller must avoid, and a zero weight sum
// leaves the sum undivided.
// The gradient functions return the same value as the value function of their
// family, with the same side effects, and fill a gradient on the scale of half
// the derivative of that value (no factor 2), with 0 for every inactive
// variable. They also write each posed record's world direction (a rotation's
// moment too) and every posed bone's force and moment; the second-order
// functions add the bones' second-order sums and column lists. Within a term a
// measured point counts as fixed, except that the component terms measured
// against a ray foot pass their dependency on to the observed marker.

#include <cstdint>

#include "analysis_kit/KtVector3d.h"

class KpBone;
class KtActiveSet;
class KtVectorN;

// One column of the second-order matrix, made during the backward pass of one
// evaluation and gone when it returns: the sums over the terms below the
// column's bone of w·J and w·(m × J), J the motion of the predicted point by
// the variable.
class KhpHessianColumn {
public:
  // 1-based.
  uint32_t variable = 0;
  KtVector3d force = KtVector3d::zeros();
  KtVector3d moment = KtVector3d::zeros();
  KhpHessianColumn* next = nullptr;
};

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

// The value of the family's value function for the same arguments; gradient
// (its own count n, normally that of x) receives the half derivative.
double KhpMarkerFitErrorGradientB(KpBone* root, const KtVectorN& x, const KtActiveSet& set, KtVectorN& gradient,
                                  const KtVectorN* reference, double boundWeight, double referenceWeight);
double KhpMarkerFitErrorGradientA(KpBone* root, const KtVectorN& x, const KtActiveSet& set, KtVectorN& gradient,
                                  const KtVectorN* reference, double boundWeight, double referenceWeight);

// As the gradient functions, and matrix (n row pointers to n doubles each, n
// the gradient's count; null for none) receives a symmetric second-order
// approximation on the same scale, built from the point terms of Real markers
// with rays (family B; family A feeds none), plus the reference and violated
// bound weights on the diagonal; inactive variables get a unit row and column.
// When the column records cannot be allocated the matrix keeps only the
// diagonal terms and an error is on the message stack.
double KhpMarkerFitErrorHessianB(KpBone* root, const KtVectorN& x, const KtActiveSet& set, KtVectorN& gradient,
                                 double** matrix, const KtVectorN* reference, double boundWeight,
                                 double referenceWeight);
double KhpMarkerFitErrorHessianA(KpBone* root, const KtVectorN& x, const KtActiveSet& set, KtVectorN& gradient,
                                 double** matrix, const KtVectorN* reference, double boundWeight,
                                 double referenceWeight);

/*
 * Copies the samples into the curve's own array, which value reads through
 * KtFloatArraySampleInverted.
 */
#include "math/KtInterpCurve.h"

KtInterpFloatArrayCurve::KtInterpFloatArrayCurve(const KtArray<float>& samples) {
  samples_.resize(samples.count());
  for (int i = 0; i < samples.count(); ++i) samples_[i] = samples[i];
}

float KtInterpFloatArrayCurve::value(float t) const { return KtFloatArraySampleInverted(samples_, t); }

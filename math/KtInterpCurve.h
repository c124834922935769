#pragma once
// KtInterpCurve is an ease curve: a value for each parameter t in [0, 1].
// KtInterpFloatArrayCurve holds its curve as samples taken at equal steps of
// t; each sample stores one minus the curve's value there, so the samples 1
// and 0 make the identity. Curves own their samples; clone hands a new curve
// to the caller.

#include "base/KtArray.h"

class KtInterpCurve {
public:
  virtual ~KtInterpCurve() = default;
  virtual bool isEmpty() const = 0;
  // Requires: 0 <= t <= 1 and a curve that is not empty.
  virtual float value(float t) const = 0;
  virtual KtInterpCurve* clone() const = 0;
};

class KtInterpFloatArrayCurve : public KtInterpCurve {
public:
  KtInterpFloatArrayCurve() = default;
  explicit KtInterpFloatArrayCurve(const KtArray<float>& samples);

  bool isEmpty() const override { return samples_.count() == 0; }
  // 1 - the linear blend of the two samples around (n - 1) · t.
  float value(float t) const override;
  KtInterpCurve* clone() const override { return new KtInterpFloatArrayCurve(*this); }

  KtDArray<float>& samples() { return samples_; }
  const KtDArray<float>& samples() const { return samples_; }

private:
  KtDArray<float> samples_;
};
